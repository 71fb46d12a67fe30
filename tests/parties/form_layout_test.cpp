#include <gtest/gtest.h>
#include <QLabel>
#include <QCoreApplication>
#include <QCheckBox>

#include "features/common/people/party_form_settings.h"

namespace qirvane {
namespace {

QStringList ids(const PartyFormLayout& l) {
  QStringList out;
  for (const LayoutEntry& e : l) out << e.id;
  return out;
}

TEST(PartyFormLayout, DefaultsPerKind) {
  EXPECT_EQ(ids(defaultPartyFormLayout(QStringLiteral("customer"))),
            (QStringList{"photo", "name", "address", "phone", "whatsapp", "cnic", "profession", "email", "groups", "extras"}));
  EXPECT_EQ(ids(defaultPartyFormLayout(QStringLiteral("supplier"))),
            (QStringList{"photo", "name", "shopName", "address", "phone", "whatsapp", "cnic", "email", "opening", "extras"}));
  EXPECT_EQ(partyFormSectionsFor(QStringLiteral("loan")).size(), 11);
  EXPECT_EQ(partyFormLayoutKey(QStringLiteral("customer"), QStringLiteral("B")), QStringLiteral("party.form.layout.customer:B"));
}

TEST(PartyFormLayout, ParsingHealsStoredLayouts) {
  const QString customer = QStringLiteral("customer");
  struct Case {
    const char* stored;
    QStringList order;
    QStringList off;
  };
  const QList<Case> cases = {
      // "email" missing comes back at its catalogue index 7.
      {R"([{"id":"photo"},{"id":"name"},{"id":"address"},{"id":"phone"},{"id":"whatsapp"},{"id":"cnic"},{"id":"profession"},{"id":"groups"},{"id":"extras"}])",
       {"photo", "name", "address", "phone", "whatsapp", "cnic", "profession", "email", "groups", "extras"}, {}},
      // A shorter list: missing ones at their index, or at the end.
      {R"([{"id":"extras"},{"id":"name"}])",
       {"photo", "extras", "address", "phone", "whatsapp", "cnic", "profession", "email", "groups", "name"}, {}},
      // Mandatory sections stay on; only a real false switches off; the first of duplicates wins; unknown ids drop.
      {R"([{"id":"phone","on":false},{"id":"cnic","on":"no"},{"id":"email","on":false},{"id":"email","on":true},{"id":"opening"},{"id":"note"}])",
       {"photo", "name", "address", "phone", "whatsapp", "cnic", "profession", "email", "groups", "extras"}, {"email"}},
      {"not json", ids(defaultPartyFormLayout(customer)), {}},
      {R"({"id":"name"})", ids(defaultPartyFormLayout(customer)), {}},
      {"", ids(defaultPartyFormLayout(customer)), {}},
  };
  for (const Case& c : cases) {
    const PartyFormLayout l = parsePartyFormLayout(QString::fromUtf8(c.stored), customer);
    EXPECT_EQ(ids(l).join(","), c.order.join(",")) << c.stored;
    QStringList off;
    for (const LayoutEntry& e : l)
      if (!e.on) off << e.id;
    EXPECT_EQ(off, c.off) << c.stored;
  }
  EXPECT_EQ(ids(parsePartyFormLayout(std::nullopt, customer)), ids(defaultPartyFormLayout(customer)));
}

TEST(PartyFormLayout, EncodeRoundTripsAndDragMovesLikeAList) {
  PartyFormLayout l = defaultPartyFormLayout(QStringLiteral("customer"));
  l[2].on = false;
  const QString text = encodePartyFormLayout(l);
  EXPECT_TRUE(text.startsWith(QStringLiteral(R"([{"id":"photo","on":true})")));
  EXPECT_EQ(parsePartyFormLayout(text, QStringLiteral("customer")), l);
  // Dragging index 1 to index 4 lands at index 3.
  const PartyFormLayout moved = reorderPartyFormLayout(l, 1, 4);
  EXPECT_EQ(moved[3].id, QStringLiteral("name"));
  EXPECT_EQ(reorderPartyFormLayout(l, 99, 0), l);
  EXPECT_EQ(reorderPartyFormLayout(l, 0, -5)[0].id, QStringLiteral("photo"));
}

}  // namespace
}  // namespace qirvane

#include <QListWidget>

#include "core/prefs/user_prefs.h"
#include "parties/parties_fixture.h"

namespace qirvane {
namespace {

TEST(PartyFormCustomizePage, EveryChangeIsStoredAndKindsStaySeparate) {
  test::PartiesFixture f;
  UserPrefs& prefs = f.container->read(userPrefsProvider);
  PartyFormCustomizePage page(*f.container, "b1", "supplier", defaultPartyFormLayout("supplier"));
  auto stored = [&](const QString& kind) { return parsePartyFormLayout(prefs.get(partyFormLayoutKey(kind, "b1")), kind); };
  page.setOn("cnic", false);
  EXPECT_FALSE(stored("supplier")[6].on);
  EXPECT_TRUE(stored("customer")[5].on);  // customers keep theirs
  page.setOn("phone", false);             // mandatory: ignored
  for (const LayoutEntry& e : stored("supplier")) {
    if (e.id == "phone") {
      EXPECT_TRUE(e.on);
    }
  }
  page.reorder(1, 4);
  EXPECT_EQ(stored("supplier")[3].id, "name");
  EXPECT_EQ(page.findChild<QListWidget*>("partyCustomizeList")->item(3)->data(Qt::UserRole).toString(), "name");
  page.resetToDefault();
  EXPECT_EQ(stored("supplier"), defaultPartyFormLayout("supplier"));
}

// Each row is keyed by its section: a switch at its end, or a lock for the sections
// always shown; a tap on a switch is stored. The list shows every row without
// scrolling and the body keeps to 720 on a wide window.
TEST(PartyFormCustomizePage, RowsEndInASwitchOrALockAndThePageScrollsWhole) {
  test::PartiesFixture f;
  UserPrefs& prefs = f.container->read(userPrefsProvider);
  PartyFormCustomizePage page(*f.container, "b1", "customer", defaultPartyFormLayout("customer"));
  page.resize(1280, 500);
  page.show();
  QCoreApplication::processEvents();
  const struct {
    const char* id;
    bool locked;
  } rows[] = {{"name", true}, {"phone", true}, {"cnic", false}, {"email", false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    auto* row = page.findChild<QWidget*>(QStringLiteral("partyCustomize_") + r.id);
    ASSERT_TRUE(row);
    auto* sw = row->findChild<QCheckBox*>(QStringLiteral("partyCustomizeSwitch_") + r.id);
    EXPECT_EQ(sw != nullptr, !r.locked);
    EXPECT_EQ(row->findChild<QLabel*>("partyCustomizeLock") != nullptr, r.locked);
    ASSERT_TRUE(row->findChild<QLabel*>("partyCustomizeHandle"));
    // The switch or lock stands at the row's end, after the handle.
    QWidget* end = sw ? static_cast<QWidget*>(sw) : row->findChild<QLabel*>("partyCustomizeLock");
    EXPECT_GT(end->geometry().left(), row->findChild<QLabel*>("partyCustomizeHandle")->geometry().right());
  }
  page.findChild<QCheckBox*>("partyCustomizeSwitch_cnic")->click();
  QCoreApplication::processEvents();
  for (const LayoutEntry& e : parsePartyFormLayout(prefs.get(partyFormLayoutKey("customer", "b1")), "customer"))
    if (e.id == "cnic") {
      EXPECT_FALSE(e.on);
    }
  auto* list = page.findChild<QListWidget*>("partyCustomizeList");
  EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  const QRect last = list->visualItemRect(list->item(list->count() - 1));
  EXPECT_LE(last.bottom(), list->viewport()->height());
  EXPECT_LE(page.findChild<QWidget*>("partyCustomizeBody")->width(), 720);
  // A name given less room than it needs keeps to one line and is cut with an ellipsis;
  // the whole name stays its tooltip, and the row asks no width for it.
  QLabel* name = nullptr;  // the row as drawn now (the switch above made the rows again)
  for (QWidget* row : page.findChildren<QWidget*>("partyCustomize_whatsapp"))
    if (row->isVisibleTo(&page)) name = row->findChild<QLabel*>("partyCustomizeName");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->minimumSizeHint().width(), 0);
  name->resize(60, name->height());
  EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
  EXPECT_EQ(name->toolTip(), "WhatsApp number");
  name->resize(400, name->height());
  EXPECT_EQ(name->text(), "WhatsApp number");
}

}  // namespace
}  // namespace qirvane
