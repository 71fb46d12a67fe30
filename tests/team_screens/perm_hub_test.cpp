// The permission hub's search: every term must be found, labels that start with the
// query come first, search words find permissions their labels do not name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "core/auth/permissions.h"
#include "core/text/auto_text.h"
#include "support/test_env.h"
#include "features/team/perm_area_hub.h"
#include "features/team/perm_check_grid.h"

#include <QPushButton>
#include <algorithm>

namespace qirvane {
namespace {

QString label(const QString& key) { return permLabel(key, AppLanguage::en); }

TEST(PermAreaHubSearch, RanksLabelsThenKeysThenOtherWords) {
  PermHubInputs in;
  in.areas = kPermissionAreas();
  in.isOn = [](const QString&) { return false; };
  PermAreaHub hub(in);
  hub.refresh(AppLanguage::en, Strings::english());

  const QStringList stock = hub.results(QStringLiteral("stock"));
  QStringList stockArea;
  for (const PermArea& a : kPermissionAreas())
    if (a.titleEn == u"Stock") stockArea = a.keys();
  ASSERT_FALSE(stockArea.isEmpty());
  for (const QString& k : stockArea) EXPECT_TRUE(stock.contains(k)) << k.toStdString();
  int labelled = 0;
  while (labelled < stock.size() && label(stock[labelled]).toLower().contains(u"stock")) ++labelled;
  for (int i = labelled; i < stock.size(); ++i) EXPECT_FALSE(label(stock[i]).toLower().contains(u"stock")) << "labels first";

  const QStringList cash = hub.results(QStringLiteral("cash in"));
  ASSERT_GE(cash.size(), 2);
  EXPECT_TRUE(label(cash[0]).toLower().startsWith(u"cash in"));
  EXPECT_TRUE(label(cash[1]).toLower().startsWith(u"cash in"));

  EXPECT_TRUE(hub.results(QStringLiteral("delete entry")).contains(QStringLiteral("delete_entry")));
  EXPECT_TRUE(hub.results(QStringLiteral("  GOLAK ")).contains(QStringLiteral("view_wallets"))) << "search words, any case";
  EXPECT_TRUE(hub.results(QStringLiteral("   ")).isEmpty());

  // Typing shows the matches in place of the areas; nonsense shows "No results".
  hub.search()->setText(QStringLiteral("zzqx"));
  EXPECT_TRUE(hub.findChild<QLabel*>(QStringLiteral("hubNoResults")));
  EXPECT_FALSE(hub.areaShown(kPermissionAreas().first().id));
  hub.search()->setText(QStringLiteral("   "));
  EXPECT_TRUE(hub.areaShown(kPermissionAreas().first().id));
}

// Only the item-rates tile carries a line under it, in the hub's language, on its
// area's page and among the search results.
TEST(PermAreaHubSearch, TheItemRatesSwitchExplainsItselfUnderneath) {
  PermHubInputs in;
  in.areas = kPermissionAreas();
  in.isOn = [](const QString&) { return false; };
  PermAreaHub hub(in);
  QString area;
  for (const PermArea& a : kPermissionAreas())
    if (a.keys().contains(QStringLiteral("view_supplier_rates"))) area = a.id;
  hub.openArea(area);
  for (const Strings* s : {&Strings::english(), &Strings::romanUrdu()}) {
    hub.refresh(s->language(), *s);
    const auto* note = hub.findChild<AutoText*>(QStringLiteral("permNote_view_supplier_rates"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), (*s)[Txt::purchaseRatesOwnNote]);
  }
  EXPECT_EQ(hub.findChildren<AutoText*>(QRegularExpression(QStringLiteral("^permNote_"))).size(), 1);
  hub.closeArea();
  hub.refresh(AppLanguage::en, Strings::english());
  hub.search()->setText(QStringLiteral("view_supplier_rates"));
  ASSERT_TRUE(hub.keyTile(QStringLiteral("view_supplier_rates")));
  const auto* found = hub.keyTile(QStringLiteral("view_supplier_rates"))->findChild<AutoText*>(QStringLiteral("permNote_view_supplier_rates"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text(), Strings::english()[Txt::purchaseRatesOwnNote]);
}

// In a narrow tile the label stops at two lines, where it lives at one and the note at
// four, each ending in an ellipsis, in every language.
TEST(PermCheckTileLines, LongTextsStopAtTheirLinesWithAnEllipsis) {
  std::optional<PermInfo> info;
  for (const PermArea& a : kPermissionAreas())
    for (const PermGroup& g : a.groups)
      for (const PermInfo& i : g.items)
        if (i.key == u"view_supplier_rates") info = i;
  ASSERT_TRUE(info);
  const QString path = QStringLiteral("Suppliers and purchases \u203A Purchase bills \u203A Item rates and the buying history");
  struct Case {
    const Strings* strings;
    const char* part;
    int lines;
  };
  for (const Strings* s : {&Strings::english(), &Strings::romanUrdu(), &Strings::hinglish()})
    for (const Case& k : {Case{s, "permLabel_", 2}, Case{s, "permPath_", 1}, Case{s, "permNote_", 4}}) {
      QWidget window;
      auto* l = new QVBoxLayout(&window);
      auto* tile = new PermCheckTile(*info, &window);
      l->addWidget(tile);
      l->addStretch(1);
      tile->set(true, s->language(), *s, path);
      window.resize(110, 400);
      window.show();
      QApplication::processEvents();
      auto* text = tile->findChild<AutoText*>(QString::fromLatin1(k.part) + info->key);
      ASSERT_TRUE(text) << k.part;
      const std::string at = std::string(k.part) + " " + appLanguageName(s->language()).toStdString();
      EXPECT_EQ(text->item().lineCount(), k.lines) << at;
      EXPECT_TRUE(text->item().isElided()) << at;
      EXPECT_LE(text->geometry().bottom(), tile->height()) << at;
      if (k.lines == 4) test::savePng(&window, QStringLiteral("perm_tile_narrow_%1").arg(appLanguageName(s->language())));
    }
}

// A hub over the permission areas with a plain map of keys behind it, in a window of a
// given width.
struct HubBench {
  QHash<QString, bool> on;
  QList<QPair<QString, bool>> setAreas;
  QWidget window;
  PermAreaHub* hub = nullptr;
  explicit HubBench(int width) {
    PermHubInputs in;
    in.areas = kPermissionAreas();
    in.isOn = [this](const QString& k) { return on.value(k); };
    in.onToggle = [this](const QString& k, bool v) { on[k] = v; };
    in.onSetArea = [this](const PermArea& a, bool v) {
      setAreas.append({a.id, v});
      for (const QString& k : a.keys()) on[k] = v;
    };
    in.areaBadge = [](const QString& id) { return id == u"customers" ? QStringLiteral("All customers") : QString(); };
    in.areaExtras = [](const QString& id, QWidget* parent) -> QWidget* {
      if (id != u"employees") return nullptr;
      auto* w = new QLabel(QStringLiteral("extra"), parent);
      w->setObjectName(QStringLiteral("employeesExtra"));
      return w;
    };
    hub = new PermAreaHub(in, &window);
    window.resize(width, 900);
    hub->resize(width, 900);
    hub->refresh(AppLanguage::en, Strings::english());
  }
  static const PermArea& area(const QString& id) {
    for (const PermArea& a : kPermissionAreas())
      if (a.id == id) return a;
    return kPermissionAreas().first();
  }
};

// The front page: the hint, one card per area with its count and badge, three to a
// row under 520 px and four from it.
TEST(PermAreaHubCards, CardsCountTheirAreaAndStandThreeOrFourToARow) {
  struct Case {
    int width;
    int perRow;
  };
  for (const Case& c : {Case{400, 3}, Case{519, 3}, Case{520, 4}, Case{900, 4}}) {
    SCOPED_TRACE(c.width);
    HubBench b(c.width);
    EXPECT_EQ(b.hub->cardColumns(), c.perRow);
  }
  HubBench b(700);
  const auto* hint = b.hub->findChild<QLabel*>(QStringLiteral("hubHint"));
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->text(), Strings::english()[Txt::tapFeatureToSet]);
  const PermArea& stock = HubBench::area(QStringLiteral("stock"));
  b.on[stock.keys().first()] = true;
  b.on[stock.keys().last()] = true;
  b.hub->refresh(AppLanguage::en, Strings::english());
  for (const PermArea& a : kPermissionAreas()) {
    SCOPED_TRACE(a.id.toStdString());
    PermAreaCard* card = b.hub->areaCard(a.id);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->total(), a.keys().size());
    EXPECT_EQ(card->onCount(), a.id == u"stock" ? 2 : 0);
    EXPECT_EQ(card->badge(), a.id == u"customers" ? QStringLiteral("All customers") : QString());
  }
  // Typing hides the cards and the hint; spaces only bring them back.
  b.hub->search()->setText(QStringLiteral("stock"));
  EXPECT_TRUE(hint->isHidden());
  EXPECT_FALSE(b.hub->areaShown(QStringLiteral("stock")));
  b.hub->search()->setText(QStringLiteral("  "));
  EXPECT_FALSE(hint->isHidden());
  EXPECT_TRUE(b.hub->areaShown(QStringLiteral("stock")));
}

// A card opens its area's page: the area's groups in a grid with a search box only for
// large areas and group titles only where there are several; the page's "Select all"
// and "Clear" set the whole area; going back shows the new count on the card.
TEST(PermAreaHubPage, AnAreaPageSetsItsKeysAndTheCardFollows) {
  HubBench b(700);
  for (const PermArea& a : kPermissionAreas()) {
    SCOPED_TRACE(a.id.toStdString());
    b.hub->areaCard(a.id)->click();
    ASSERT_EQ(b.hub->openAreaId(), a.id);
    PermCheckGrid* grid = b.hub->areaGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(!grid->search()->isHidden(), a.keys().size() > 10);
    const auto titles = grid->findChildren<QLabel*>(QStringLiteral("gridGroup"));
    EXPECT_EQ(titles.size(), a.groups.size() > 1 ? a.groups.size() : 0);
    if (!titles.isEmpty()) {
      EXPECT_EQ(titles.first()->text(), a.groups.first().titleEn.toUpper());
    }
    for (const QString& k : a.keys()) EXPECT_TRUE(b.hub->keyTile(k)) << k.toStdString();
    b.hub->closeArea();
  }
  const PermArea& stock = HubBench::area(QStringLiteral("stock"));
  b.hub->openArea(stock.id);
  PermCheckGrid* grid = b.hub->areaGrid();
  grid->findChild<QPushButton*>(QStringLiteral("gridSelectAll"))->click();
  EXPECT_EQ(b.setAreas.last(), qMakePair(stock.id, true));
  EXPECT_EQ(b.hub->areaGrid()->count()->text(),
            QStringLiteral("%1 of %1 on").arg(stock.keys().size()));
  EXPECT_TRUE(b.hub->keyTile(stock.keys().first())->on());
  // A tap on a tile turns that one key off.
  b.hub->keyTile(stock.keys().first())->click();
  EXPECT_FALSE(b.on.value(stock.keys().first()));
  EXPECT_EQ(b.hub->areaGrid()->count()->text(),
            QStringLiteral("%1 of %2 on").arg(stock.keys().size() - 1).arg(stock.keys().size()));
  b.hub->closeArea();
  EXPECT_EQ(b.hub->areaCard(stock.id)->onCount(), stock.keys().size() - 1);
  EXPECT_TRUE(b.hub->findChild<QLabel*>(QStringLiteral("hubCount"))->text().startsWith(QString::number(stock.keys().size() - 1) + " of "));
  // The area's own controls stand on its page and wait hidden elsewhere.
  auto* extra = b.hub->findChild<QLabel*>(QStringLiteral("employeesExtra"));
  ASSERT_TRUE(extra);
  EXPECT_FALSE(extra->isVisibleTo(b.hub));
  b.hub->openArea(QStringLiteral("employees"));
  EXPECT_TRUE(extra->isVisibleTo(b.hub));
  b.hub->closeArea();
  EXPECT_FALSE(extra->isVisibleTo(b.hub));
}

// The grid's own search: search words find what labels do not name, any case and
// trailing spaces alike; nothing found shows "No results" and the count still counts
// every key of the area.
TEST(PermCheckGridSearch, SearchWordsCaseAndNoResults) {
  HubBench b(700);
  const PermArea& wallets = HubBench::area(QStringLiteral("wallets"));
  ASSERT_GT(wallets.keys().size(), 10);
  b.hub->openArea(wallets.id);
  PermCheckGrid* grid = b.hub->areaGrid();
  struct Case {
    const char* typed;
    const char* mustShow;  // a key that must stay; empty: none may
  };
  for (const Case& c : {Case{"golak", "view_wallets"}, Case{"", "view_wallets"}, Case{"zzqx", ""}}) {
    SCOPED_TRACE(c.typed);
    grid->search()->setText(QString::fromLatin1(c.typed));
    const auto* none = grid->findChild<QLabel*>(QStringLiteral("gridNoResults"));
    EXPECT_EQ(!none->isHidden(), std::string_view(c.mustShow).empty());
    if (*c.mustShow) {
      EXPECT_TRUE(grid->tile(QString::fromLatin1(c.mustShow)));
    } else {
      const auto tiles = grid->findChildren<PermCheckTile*>();
      EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](PermCheckTile* t) { return t->isHidden(); }));
    }
    EXPECT_TRUE(grid->count()->text().endsWith(QStringLiteral("of %1 on").arg(wallets.keys().size())));
  }
  PermInfo entry{QStringLiteral("add_entry"), QStringLiteral("Add entry"), QStringLiteral("Entry likhein")};
  EXPECT_TRUE(PermCheckGrid::matches(entry, QStringLiteral("ENTRY ").trimmed().toLower()));
  EXPECT_TRUE(PermCheckGrid::matches(entry, QStringLiteral("udhaar")));
  EXPECT_FALSE(PermCheckGrid::matches(entry, QStringLiteral("entry add"))) << "one piece of text, in its order";
  EXPECT_TRUE(PermCheckGrid::matches(entry, QString()));
}

}  // namespace
}  // namespace qirvane
