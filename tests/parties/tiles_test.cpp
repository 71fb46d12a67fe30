// The khata and party rows of the lists, and the business switcher.
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/responsive/master_detail_host.h"
#include "features/common/account/business_switcher.h"
#include "features/common/kit/list_tiles.h"
#include "features/parties/party_roster.h"
#include "parties/parties_fixture.h"
#include "support/memory_language.h"
#include "support/painted_texts.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

using test::settle;

// A party and one khata in the fixture's business, read back as list rows.
struct TilesRows {
  // The khata has no entries, so its balance is set by SQL to the same amount as the party's. The
  // struct keeps a reference to the fixture, which has to outlive it.
  explicit TilesRows(test::PartiesFixture& f, qint64 balance = 450000) : f(f) {
    partyId = f.party("Zahid Khan", "customer", {"03001234567"}, balance);
    CreateKhataArgs a;
    a.actorUserId = "u1";
    a.businessId = "b1";
    a.khataNo = 12;
    a.partyId = partyId;
    a.openedAt = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    khataId = *f.container->read(khataRepoProvider).createKhata(OwnerPermissions(), a).id;
    f.db->connection().run("UPDATE khatas SET balance_paisa = ? WHERE id = ?", balance, khataId);
  }
  // Sets one column of the party. The column name goes into the SQL text itself and only the value
  // is bound, so pass nothing but literal column names.
  void setParty(const QString& column, const QString& value) {
    f.db->connection().run(QStringLiteral("UPDATE parties SET %1 = ? WHERE id = ?").arg(column), value, partyId);
  }
  // Reads both rows again on every call, so a change made by SQL shows up in the next item but not
  // in one taken earlier. The fields that come from neither row keep their defaults until a test
  // sets them.
  KhataBoardItem khata() const {
    KhataBoardItem item{*Phase1Queries(*f.db).getKhata(khataId), *Phase1Queries(*f.db).getParty(partyId)};
    return item;
  }
  // Like khata(), a new read each time; counts, labels and the last purchase are left for the test
  // to fill in.
  PartyListItem party() const {
    PartyListItem item{*Phase1Queries(*f.db).getParty(partyId)};
    return item;
  }
  test::PartiesFixture& f;
  QString partyId, khataId;
};

// A fixed afternoon, handed to the tile functions in place of the clock. Due dates lie at
// midnight, so a day count made from hours and not from dates would turn "Due today" into late.
const QDateTime kTilesNow(QDate(2026, 3, 10), QTime(15, 0));

TEST(KhataTile, OnePillByTheFirstRuleThatApplies) {
  // The local time zone is fixed because the due dates and the current moment are both local
  // times.
  test::ScopedTimeZone tz("Asia/Karachi");
  test::PartiesFixture f;
  TilesRows rows(f);
  const Strings& s = currentStrings();
  const QString rs = "PKR";
  // One row per rule. The amounts are in paisa, and an empty dueOn means that the khata has no due
  // date.
  struct Case {
    const char* what;
    qint64 recovered, sale, discount, overdue, due;
    std::optional<QDate> dueOn;
    bool balances;
    KhataPill::Kind kind;
    QString text;
  };
  // The order is recovered, sale, discount, then due. In the late row, 7 March is 3 days before
  // the 10th and the text takes the overdue 450000 (Rs 4,500), not the due 100000. Without the
  // right to see balances the money pills are skipped, although all three amounts are set, and the
  // late text loses its amount.
  const QList<Case> cases{
      {"recovered beats sale", 100000, 50000, 0, 0, 0, std::nullopt, true, KhataPill::recovered, "Recovered " + formatPaisa(100000, rs)},
      {"sale", 0, 50000, 0, 0, 0, std::nullopt, true, KhataPill::sale, "Sale " + formatPaisa(50000, rs)},
      {"discount only", 0, 0, 2500, 0, 0, std::nullopt, true, KhataPill::discount, "Discount " + formatPaisa(2500, rs)},
      {"late with the overdue amount", 0, 0, 0, 450000, 100000, QDate(2026, 3, 7), true, KhataPill::due, "3d late \u00B7 Rs 4,500"},
      {"late without money rights", 100000, 50000, 2500, 450000, 0, QDate(2026, 3, 8), false, KhataPill::due, "2d late"},
      {"due ahead", 0, 0, 0, 0, 0, QDate(2026, 3, 14), true, KhataPill::due, "Due in 4d"},
      {"due today", 0, 0, 0, 0, 0, QDate(2026, 3, 10), true, KhataPill::due, "Due today"},
      {"no due date", 0, 0, 0, 0, 0, std::nullopt, true, KhataPill::none, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from a newly read item, so no amount is left over from the row before.
    KhataBoardItem item = rows.khata();
    item.recoveredPaisa = c.recovered;
    item.salePaisa = c.sale;
    item.discountPaisa = c.discount;
    item.overduePaisa = c.overdue;
    item.dueAmountPaisa = c.due;
    if (c.dueOn) item.effectiveDue = QDateTime(*c.dueOn, QTime(0, 0));
    // The balance of 450000 from the fixture stays in place for all cases; the date pills need
    // something to be owed.
    const KhataPill pill = khataTilePill(s, item, c.balances, kTilesNow, rs);
    EXPECT_EQ(pill.kind, c.kind);
    EXPECT_EQ(pill.text, c.text);
    const TileView view = khataTileView(s, item, rs, c.balances, true, {}, kTilesNow, false, false);
    EXPECT_EQ(view.amountPaisa.has_value(), c.balances) << "no amount at all without view_balances";
  }
  // A khata with nothing owed shows no due pill, even past its due date.
  f.db->connection().run("UPDATE khatas SET balance_paisa = 0 WHERE id = ?", rows.khataId);
  // Read again after the update, since the earlier items still hold the old balance.
  KhataBoardItem settled = rows.khata();
  settled.effectiveDue = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
  EXPECT_EQ(khataTilePill(s, settled, true, kTilesNow, rs).kind, KhataPill::none);
}

TEST(PartyTile, SubtitleBalanceAndNoSaleChip) {
  test::PartiesFixture f;
  TilesRows rows(f, 500000);
  // The singular must read "1 khata" in all three languages, so a plural form that leaks in shows
  // up here.
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    test::MemoryLanguage language(lang);
    EXPECT_EQ(partyTileSubtitle(currentStrings(), 1, std::nullopt), "1 khata") << appLanguageName(lang).toStdString();
  }
  const Strings& s = currentStrings();
  // The labels arrive as one string split by the character 0x1F. The blank and the empty one are
  // dropped, which leaves 10, 2, 7, 3 and 1. Sorted as numbers they begin 1, 2, 3, and the other
  // two become "+2"; sorted as text, 10 would come second.
  const QString labels = QStringList{"10", "2", " ", "7", "3", "", "1"}.join(QChar(0x1F));
  EXPECT_EQ(partyTileSubtitle(s, 5, labels), "5 khatas  \u00B7  #1 #2 #3 +2");
  // Labels that are not plain numbers are sorted too, and with only two there is no "+" part.
  EXPECT_EQ(partyTileSubtitle(s, 2, QStringList{"B-4", "A-1"}.join(QChar(0x1F))), "2 khatas  \u00B7  #A-1 #B-4");

  PartyListItem item = rows.party();
  // Of the balance of 500000, 200000 is hidden, so the row shows 300000.
  item.hiddenPaisa = 200000;
  item.lastBoughtOn = QDateTime::currentDateTime();
  const TileView shown = partyTileView(s, item, "PKR", true, true, {}, true);
  EXPECT_EQ(shown.amountPaisa.value_or(0), 300000) << "money in hidden groups is left out";
  EXPECT_EQ(shown.chip.value_or(QString()), "0 days \u00B7 no sale") << "the chip shows for a sale today too";
  const TileView hidden = partyTileView(s, item, "PKR", false, true, {}, true);
  // Without the right to see balances the amount is missing altogether, not zero, while the chip
  // stays because it tells no amount.
  EXPECT_FALSE(hidden.amountPaisa);
  EXPECT_TRUE(hidden.chip);
  // With no purchase on record there is nothing to count from, so the chip disappears.
  item.lastBoughtOn.reset();
  EXPECT_FALSE(partyTileView(s, item, "PKR", true, true, {}, true).chip);
}

TEST(ListTiles, TheMatchedFieldFollowsTheContactRight) {
  test::PartiesFixture f;
  TilesRows rows(f);
  rows.setParty("whatsapp", "03219998888");
  rows.setParty("email", "zahid@shop.pk");
  rows.setParty("cnic_number", "35202-1234567-1");
  rows.setParty("profession", "Tailor");
  rows.setParty("address", "Anarkali Bazaar");
  // Read after all the columns are set, because the row is a snapshot.
  const db::Party party = *Phase1Queries(*f.db).getParty(rows.partyId);
  // The matching phone is handed in by the caller, not looked up in the party row, and so is the
  // item note.
  const std::optional<QString> phone = QStringLiteral("03001234567");
  const std::optional<QString> note = QStringLiteral("Washing machine");
  struct Case {
    QString query;
    std::optional<QString> matchedPhone;
    bool contacts;
    QString icon, value;
  };
  // Without the contact right the phone and the WhatsApp number never match, so "0321" finds
  // nothing, but the email and the card number still do. Case is ignored: "ZAHID@" finds the
  // email. A blank query matches nothing, even when a phone is handed in.
  const QList<Case> cases{
      {"0300", phone, true, "round/phone", "03001234567"},
      {"0321", std::nullopt, true, "round/chat", "03219998888"},
      {"0321", std::nullopt, false, "", ""},
      {"ZAHID@", phone, false, "round/email", "zahid@shop.pk"},
      {"35202", phone, false, "round/badge", "35202-1234567-1"},
      {"tail", std::nullopt, false, "round/work", "Tailor"},
      {"bazaar", std::nullopt, false, "round/location_on", "Anarkali Bazaar"},
      {"washing", std::nullopt, false, "round/inventory_2", "Washing machine"},
      {"  ", phone, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query.toStdString());
    const std::optional<TileMatch> m = tileMatchedField(c.query, party, c.matchedPhone, c.contacts, note);
    EXPECT_EQ(m ? m->icon : QString(), c.icon);
    EXPECT_EQ(m ? m->value : QString(), c.value);
  }
  // The item note is a khata's: a party row never matches it.
  EXPECT_FALSE(tileMatchedField("washing", party, std::nullopt, true));
}

// In a split, the row of the chosen detail takes the highlight and gives it up as
// soon as another row is chosen, without waiting for the mouse to pass over it.
TEST(ListTiles, TheHighlightFollowsTheSplitsSelection) {
  test::PartiesFixture f;
  TilesRows rows(f);
  QWidget window;
  // Wide enough for the host to show list and detail side by side, which the ASSERT below makes
  // sure of.
  window.resize(1280, 700);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  auto* tile = new PartyTile(*f.container, rows.party(), "PKR", [] {});
  column->addWidget(tile);
  column->addStretch(1);
  auto* host = new MasterDetailHost(list, [](const std::optional<QString>&) { return new QWidget; });
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(host);
  window.show();
  settle();
  ASSERT_TRUE(host->inSplit());
  EXPECT_FALSE(tile->highlighted());
  // The row recognises itself by the party id in the path of the chosen detail.
  host->select("/customer/" + rows.partyId);
  settle();
  EXPECT_TRUE(tile->highlighted());
  // The other path belongs to no row in the list, so the highlight has to go out and not merely
  // move on.
  host->select(QStringLiteral("/customer/another"));
  settle();
  EXPECT_FALSE(tile->highlighted());
}

TEST(ListTiles, TapPeekRemoveAndTheContextMenu) {
  test::PartiesFixture f;
  TilesRows rows(f);
  // Removed before the tile is built, so its first view already lacks the amount.
  f.perms.remove("view_balances");
  int taps = 0, peeks = 0, removes = 0;
  KhataTile tile(*f.container, rows.khata(), "PKR", [&] { ++taps; }, [&] { ++peeks; }, [&] { ++removes; }, "");
  // The clicks below are measured from the right edge, so the width has to be exactly 420.
  tile.resize(420, kTileHeight);
  tile.show();
  settle();
  tile.grab();
  ASSERT_TRUE(tile.view().peek && tile.view().remove);
  EXPECT_FALSE(tile.view().amountPaisa) << "no money without view_balances";
  // The first click hits the body of the row, the next lies 24 from the right edge on the remove
  // button, and the last lies 58 from it on the quick view. Each counter ends at 1, so a click on
  // a button does not open the row as well.
  QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(100, kTileHeight / 2));
  QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(420 - 24, kTileHeight / 2));
  QTest::mouseClick(&tile, Qt::LeftButton, {}, QPoint(420 - 58, kTileHeight / 2));
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(removes, 1);
  EXPECT_EQ(peeks, 1);
  QStringList labels;
  for (const SheetAction& a : tile.menuActions()) labels << a.label;
  // The menu offers opening and the quick view; removing is not in it, although the tile has a
  // remove button.
  EXPECT_EQ(labels, (QStringList{"Open", "Details"}));
  // "Open" runs the same callback as a click on the row, which takes the counter from 1 to 2.
  tile.menuActions().first().onSelect();
  EXPECT_EQ(taps, 2);

  PartyTile plain(*f.container, rows.party(), "PKR", [&] { ++taps; });
  EXPECT_FALSE(plain.view().peek);
  EXPECT_EQ(plain.menuActions().size(), 1) << "no Details without a quick view";
  EXPECT_FALSE(plain.view().amountPaisa);
  // The rows follow a change of the permission.
  f.perms.insert("view_balances");
  // f.perms is a plain set that announces nothing, so the provider has to be invalidated before
  // the tiles learn of the change.
  f.container->invalidate(hasPermProvider(QStringLiteral("view_balances")));
  settle();
  EXPECT_TRUE(plain.view().amountPaisa);
  EXPECT_TRUE(tile.view().amountPaisa);
}

// Checks nothing by itself; it saves pictures of the rows to look at, in every mix of theme,
// language and width: 2 x 3 x 2 = 12.
TEST(ListTiles, Pictures) {
  test::ScopedTimeZone tz("Asia/Karachi");
  test::PartiesFixture f;
  TilesRows rows(f);
  rows.setParty("email", "zahid@shop.pk");
  KhataBoardItem late = rows.khata();
  // The widgets take no current time as an argument, so these dates are set relative to today and
  // the texts stay the same on any day.
  late.effectiveDue = QDateTime(QDate::currentDate().addDays(-3), QTime(0, 0));
  late.overduePaisa = 450000;
  late.itemNote = "Washing machine";
  KhataBoardItem recovered = rows.khata();
  recovered.recoveredPaisa = 250000;
  // The two parts add up to the recovered total: 200000 + 50000 = 250000.
  recovered.recoveredNormalPaisa = 200000;
  recovered.recoveredAdvancePaisa = 50000;
  recovered.isInstallment = true;
  PartyListItem person = rows.party();
  person.activeKhatas = 5;
  person.khataLabels = QStringList{"10", "2", "7", "3", "1"}.join(QChar(0x1F));
  person.lastBoughtOn = QDateTime::currentDateTime().addDays(-12);
  for (const bool dark : {false, true}) {
    // The theme and the language are set before the page is built, so its colours and texts follow
    // them.
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {390, 720}) {
        QWidget page;
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, sky().card);
        page.setPalette(pal);
        auto* l = new QVBoxLayout(&page);
        // The four rows go from both buttons, through the quick view alone and a search match, to
        // a party without any button.
        l->addWidget(new KhataTile(*f.container, late, "PKR", [] {}, [] {}, [] {}, "", &page));
        l->addWidget(new KhataTile(*f.container, recovered, "PKR", [] {}, [] {}, {}, "", &page));
        l->addWidget(new PartyTile(*f.container, person, "PKR", [] {}, [] {}, "zahid@", &page));
        l->addWidget(new PartyTile(*f.container, rows.party(), "PKR", [] {}, {}, "", &page));
        l->addStretch(1);
        page.resize(width, 360);
        page.show();
        settle();
        // Theme, language and width are all part of the name, so no picture overwrites another.
        test::savePng(&page, QStringLiteral("tiles_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(width));
      }
    }
  }
}

// ---- roster texts ----

TEST(PartyRosterTexts, CountsAgreeWithTheirNumberAndTheTitleIsTranslated) {
  struct Case {
    QString kind;
    qint64 n;
    QString text;
  };
  // Only 1 takes the singular; 0 is counted with the plural.
  const QList<Case> cases{{"customer", 1, "1 customer"},   {"customer", 0, "0 customers"}, {"customer", 12, "12 customers"},
                          {"guarantor", 1, "1 guarantor"}, {"guarantor", 2, "2 guarantors"}};
  for (const Case& c : cases) EXPECT_EQ(partyKindCount(Strings::english(), c.kind, c.n), c.text);
  // Keeps the title from falling back to English in the Roman Urdu strings.
  EXPECT_EQ(Strings::romanUrdu()[Txt::customers], "Gahak");
}

// ---- business switcher ----

TEST(BusinessSwitcher, ListsTheModesBusinessesAndSwitches) {
  test::PartiesFixture f;
  auto& c = f.db->connection();
  // Inserted after b1 but with an earlier created_at, so the expected order can only come from
  // sorting by age.
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b0', 'u1', 'Older shop', 'PKR', -10, 0)");
  c.run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('b9', 'u9', 'Employer', 'PKR', 5, 0)");
  // u1 works in b9 but does not own it. It must stay out of the owner's list and appear only in
  // employee mode.
  c.run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
        "VALUES ('m1', 'b9', 'u1', 'employee', '{}', 0, 0)");
  QStringList ids;
  for (const db::Business& b : switcherBusinesses(*f.container)) ids << b.id();
  EXPECT_EQ(ids, (QStringList{"b0", "b1"})) << "owned businesses, oldest first";

  QWidget window;
  window.resize(390, 700);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  // The third argument is the active business, which gets the mark. The last one stands for the
  // employee mode, where the button for adding a business is missing.
  auto* sheet = new BusinessSwitcherSheet(*f.container, switcherBusinesses(*f.container), QString("b1"), false);
  // A page has to lie below the sheet, so that one page is left when the sheet closes.
  stack->replaceAll(new QWidget, "home");
  auto closed = stack->pushPage(sheet, "switcher");
  window.show();
  settle();
  EXPECT_TRUE(sheet->findChild<QPushButton*>("bizAdd"));
  EXPECT_TRUE(sheet->findChild<QPushButton*>("bizRow_b1")->findChild<QWidget*>("bizActiveMark"));
  EXPECT_FALSE(sheet->findChild<QPushButton*>("bizRow_b0")->findChild<QWidget*>("bizActiveMark"));
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur}) {
      test::MemoryLanguage language(lang);
      // The pictures use sheets of their own; the one on the stack is still needed for the click
      // further down.
      BusinessSwitcherSheet look(*f.container, switcherBusinesses(*f.container), QString("b1"), false);
      look.setAutoFillBackground(true);
      QPalette pal = look.palette();
      pal.setColor(QPalette::Window, sky().card);
      pal.setColor(QPalette::WindowText, sky().ink);
      pal.setColor(QPalette::ButtonText, sky().ink);
      look.setPalette(pal);
      look.resize(390, 320);
      look.show();
      settle();
      test::savePng(&look, QStringLiteral("business_switcher_%1_%2").arg(dark ? "dark" : "light", appLanguageName(lang)));
    }
  }
  // Choosing b0 does two things: it becomes the active business, and the sheet leaves the stack,
  // so only the home page is left.
  test::click(sheet->findChild<QPushButton*>("bizRow_b0"));
  settle();
  EXPECT_EQ(f.container->read(activeBusinessIdProvider).value().value_or(QString()), "b0");
  EXPECT_EQ(stack->count(), 1) << "choosing closes the sheet";

  // The list follows the app mode for the same user: in employee mode the owned businesses b0 and
  // b1 disappear and b9 takes their place.
  f.container->read(appModeProvider).set(appmode::kEmployee);
  ids.clear();
  for (const db::Business& b : switcherBusinesses(*f.container)) ids << b.id();
  EXPECT_EQ(ids, QStringList{"b9"}) << "an employee sees the businesses they work in";
  // An empty list without an active business must still build, and an employee gets no button to
  // add one.
  BusinessSwitcherSheet employee(*f.container, {}, std::nullopt, true);
  EXPECT_FALSE(employee.findChild<QPushButton*>("bizAdd"));
}

// The row's texts at their sizes in logical pixels, halves kept (16.5 is not 17).
TEST(ListTiles, TextsPaintedAtTheirSizes) {
  // The view is filled by hand, so this test covers the painting alone, with no database or
  // widget.
  TileView view;
  view.name = QStringLiteral("Green Valley Store");
  view.subtitle = QStringLiteral("2 khatas");
  view.amountPaisa = 250000;
  view.currency = QStringLiteral("PKR");
  // A paint device that remembers the texts drawn on it and their fonts, so sizes can be read
  // without comparing pixels.
  test::PaintedTexts device(QSize(420, kTileHeight));
  {
    // The inner block ends the painter before the device is asked what was painted.
    QPainter p(&device);
    paintTile(&p, QRect(0, 0, 420, kTileHeight), view, QFont());
  }
  const struct {
    QString text;
    qreal px;
    int weight;
  } cases[] = {
      {view.subtitle, 12.5, 400},
      {formatPaisa(250000, QStringLiteral("PKR")), 15.5, 800},
  };
  for (const auto& c : cases) {
    // Stops here if the text was not painted, since there would be no font to read; the message
    // lists the texts that were.
    ASSERT_TRUE(device.painted(c.text)) << c.text.toStdString() << " among " << device.texts().join(u'|').toStdString();
    // The size is compared as a fraction, so 12.5 rounded to 12 or 13 fails.
    EXPECT_DOUBLE_EQ(test::PaintedTexts::pxOf(device.fontOf(c.text)), c.px) << c.text.toStdString();
    EXPECT_EQ(device.fontOf(c.text).weight(), c.weight) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace qirvane
