// The customer portal: tab maths, the worked-out texts, the stored shop choice, the
// khata ledger (who may open it, its sections and paging) and the shell.
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <functional>

#include "comms/comms_fixture.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_guard.h"
#include "core/format/money_format.h"
#include "core/pdf/pdf_present.h"
#include "core/util/animation_speed.h"
#include "core/util/payload.h"
#include "features/portal/customer_docs.h"
#include "features/portal/customer_entry_detail.h"
#include "features/common/kit/stored_image.h"
#include "features/portal/customer_home_screen.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_ledger_screen.h"
#include "features/portal/customer_mode.h"
#include "features/portal/customer_shell.h"
#include "features/portal/customer_view_logic.h"
#include "features/portal/guarantees_screens.h"
#include "features/common/kit/shine_sweep.h"
#include "features/common/kit/sync_refresh_button.h"
#include "features/common/money/money_screen_kit.h"
#include "entry/app_root.h"
#include "core/text/auto_text.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

using namespace Qt::StringLiterals;

// A tab's index depends on which optional tabs are present, so ids and indexes are checked both
// ways for all four sets. With both optional tabs "shop" stands at index 2; without guarantees it
// moves to 1.
TEST(PortalTabs, IndexMathsOverEveryTabSet) {
  struct Case {
    bool g, s;
    QStringList ids;
  };
  const Case cases[] = {
      {false, false, {u"home"_s, u"chat"_s, u"more"_s}},
      {true, false, {u"home"_s, u"guarantees"_s, u"chat"_s, u"more"_s}},
      {false, true, {u"home"_s, u"shop"_s, u"chat"_s, u"more"_s}},
      {true, true, {u"home"_s, u"guarantees"_s, u"shop"_s, u"chat"_s, u"more"_s}},
  };
  for (const Case& c : cases) {
    const CustomerTabs tabs{c.g, c.s};
    SCOPED_TRACE(c.ids.join(u',').toStdString());
    EXPECT_EQ(tabs.ids(), c.ids);
    // The last tab is "more" in each set, so its index is the count minus one.
    EXPECT_EQ(tabs.more(), c.ids.size() - 1);
    for (int i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(tabs.logicalAt(i), c.ids[i]);
      EXPECT_EQ(tabs.indexOf(c.ids[i]), i);
    }
    // An index just past the end gives no value, whereas an id that is absent or unknown gives 0,
    // the home tab.
    EXPECT_FALSE(tabs.logicalAt(int(c.ids.size())).has_value());
    if (!c.g) {
      EXPECT_EQ(tabs.indexOf(u"guarantees"_s), 0);
    }
    if (!c.s) {
      EXPECT_EQ(tabs.indexOf(u"shop"_s), 0);
    }
    EXPECT_EQ(tabs.indexOf(u"nowhere"_s), 0);
  }
  // Guarantees need own khatas too; an unknown shop keeps its tab.
  EXPECT_EQ(customerTabsFrom(true, false, std::nullopt), (CustomerTabs{false, true}));
  // Unknown answers are not treated alike: in the first two arguments an unknown counts as no, so
  // guarantees stay away until both are known to be true, while an unknown third argument keeps
  // the shop tab.
  EXPECT_EQ(customerTabsFrom(true, std::nullopt, false), (CustomerTabs{false, false}));
  EXPECT_EQ(customerTabsFrom(true, true, true), (CustomerTabs{true, true}));
  EXPECT_EQ(customerTabsFrom(std::nullopt, true, true), (CustomerTabs{false, true}));
}

// Builds a row without a database. The constructor takes its values by position, so a column added
// to the table has to be added here at the same place.
db::Khata khataRow(const QString& name, qint64 no, std::optional<QString> prefix = std::nullopt) {
  return db::Khata(u"k"_s, QDateTime(), std::nullopt, QDateTime(), std::nullopt, std::nullopt, std::nullopt, u"biz"_s, u"p"_s,
                   name, no, prefix, std::nullopt, std::nullopt, u"open"_s, QDateTime(), std::nullopt, std::nullopt, 0,
                   true, false, false, std::nullopt);
}

// A khata with the plain name is told by its number, prefix included, while a named one shows its
// name as title and number and name as label. With the last argument true the item's name is
// withheld, and both texts become "Khata #12".
TEST(PortalTexts, KhataTitlesAndDescriptionRows) {
  const Strings& s = Strings::english();
  EXPECT_EQ(customerKhataTitle(s, khataRow(u"Khata"_s, 7, u"A-"_s), false), u"Khata #A-7"_s);
  EXPECT_EQ(customerKhataTitle(s, khataRow(u"Fridge"_s, 12), false), u"Fridge"_s);
  EXPECT_EQ(customerKhataLabel(s, khataRow(u"Fridge"_s, 12), false), u"#12 · Fridge"_s);
  EXPECT_EQ(customerKhataTitle(s, khataRow(u"Fridge"_s, 12), true), u"Khata #12"_s);
  EXPECT_EQ(customerKhataLabel(s, khataRow(u"Fridge"_s, 12), true), u"Khata #12"_s);

  using Row = CustomerDetailRow;
  // A line becomes a pair when there is text on both sides of the colon; otherwise it stays a
  // plain line without a key, as ":starts" and "ends:" do. Blank lines are dropped, and so is a
  // key in the given list, compared trimmed and without regard to case, so " Color " matches
  // "color".
  EXPECT_EQ(customerDescriptionRows(u" Color : Red\nSize: L\n\nplain line\n:starts\nends:"_s, {u"color"_s}),
            (QList<Row>{{u"Size"_s, u"L"_s}, {std::nullopt, u"plain line"_s}, {std::nullopt, u":starts"_s},
                        {std::nullopt, u"ends:"_s}}));
  EXPECT_EQ(customerDescriptionRows(u"Color: Red"_s, {}), (QList<Row>{{u"Color"_s, u"Red"_s}}));
}

// An unpaid installment due at midnight of the given day, with an id made from its sequence
// number.
db::Installment inst(qint64 seq, qint64 paisa, QDate due) {
  return db::Installment(u"i%1"_s.arg(seq), QDateTime(), std::nullopt, QDateTime(), std::nullopt, std::nullopt, std::nullopt,
                         u"biz"_s, u"plan"_s, seq, QDateTime(due, QTime(0, 0)), paisa, 0, u"pending"_s);
}

TEST(PortalTexts, PlanFactsTakeTheCommonestAmount) {
  const Strings& s = Strings::english();
  QList<db::Installment> twelve;
  // Eleven installments of 500000 and a last one of 550000: the plan must state the common amount,
  // not the last one or the average.
  for (int i = 1; i <= 12; ++i) twelve << inst(i, i == 12 ? 550000 : 500000, QDate(2025, i, 5));
  auto plan = [](const QString& freq) {
    return db::InstallmentPlan(u"plan"_s, QDateTime(), std::nullopt, QDateTime(), std::nullopt, std::nullopt, std::nullopt,
                               u"biz"_s, u"k"_s, std::nullopt, 0, 0, freq, u"active"_s);
  };
  const CustomerPlanFacts monthly = customerPlanFacts(s, plan(u"monthly"_s), twelve);
  EXPECT_EQ(monthly.installmentPaisa, 500000);
  EXPECT_EQ(monthly.dateText, u"Every month · day 5"_s);
  EXPECT_EQ(monthly.durationText, u"12 months"_s);
  const QList<db::Installment> tie{inst(1, 300, QDate(2025, 1, 2)), inst(2, 200, QDate(2025, 1, 9))};
  // With one installment of each amount there is no commonest one, and the first one's 300 is
  // expected.
  EXPECT_EQ(customerPlanFacts(s, plan(u"weekly"_s), tie), (CustomerPlanFacts{300, u"Weekly"_s, u"2 payments"_s}));
  // A frequency that has no wording of its own falls back to the date of the first installment,
  // written day first.
  EXPECT_EQ(customerPlanFacts(s, plan(u"daily"_s), tie).dateText, u"02/01/2025"_s);
}

// The customer "u1" with a party in "biz" and a khata there; the container reads its
// own database.
class PortalScreens : public CommsFixture {
 protected:
  // The shop belongs to "owner", so u1 is there purely as the customer behind party "me". Party
  // "other" is linked to u9 and supplies the rows that this customer must not see as their own.
  void SetUp() override {
    CommsFixture::SetUp();
    container->read(appModeProvider).set(u"customer"_s);
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Madina Store', "
        "'owner', 'PKR', 0, 0)"_s);
    customer(u"me"_s, u"Bilal"_s, u"u1"_s);
    customer(u"other"_s, u"Someone"_s, u"u9"_s);
    container->read(activeCustomerBusinessIdProvider).set(u"biz"_s);
  }
  // Each khata gets number 12 and starts with its entries marked as complete on the device. The
  // extra statement runs after the insert, so it can update the row just written.
  void khata(const QString& id, const QString& party, const QString& name, const QString& extra = {}) {
    run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, entries_local_complete, opened_at, created_at, "
        "updated_at) VALUES ('%1', 'biz', '%2', '%3', 12, 1, 0, 0, 0)"_s.arg(id, party, name));
    if (!extra.isEmpty()) run(extra);
  }
  // Ids are made of khata, type and counter, such as mine_gave0, and later tests address entries
  // by them. Amounts start at 10000 paisa and rise by one, and the times rise by a minute, so
  // entry 0 is the oldest and shows as Rs 100.
  void entries(const QString& khataId, int n, const QString& type = u"gave"_s) {
    for (int i = 0; i < n; ++i)
      run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, updated_at, "
          "client_created_at) VALUES ('"_s + khataId + u'_' + type + QString::number(i) + u"', 'biz', '"_s + khataId +
          u"', '"_s + type + u"', "_s + QString::number(10000 + i) + u", "_s + QString::number(1700000000 + i * 60) +
          u", 'rice', 0, 0, "_s + QString::number(1700000000 + i * 60) + u")"_s);
  }
  // Shows, renders and settles the screen, but the data may still be on its way, so callers wait
  // for what they need.
  std::unique_ptr<CustomerLedgerScreen> ledger(const QString& id, QSize size = {390, 844}) {
    auto screen = std::make_unique<CustomerLedgerScreen>(*container, id);
    screen->resize(size);
    screen->show();
    screen->renderNow();
    settle();
    return screen;
  }
};

TEST_F(PortalScreens, TheShopChoiceIsKeptOnTheDevice) {
  EXPECT_EQ(db->getSetting(ActiveCustomerBusinessNotifier::settingKey()), u"biz"_s);
  // A second notifier over the same database shows that the choice was really stored and not just
  // held in memory.
  ActiveCustomerBusinessNotifier other(db.get());
  other.load();
  EXPECT_EQ(other.value(), u"biz"_s);
  container->read(activeCustomerBusinessIdProvider).clear();
  EXPECT_FALSE(container->read(activeCustomerBusinessIdProvider).value());
  // Clearing removes the stored setting, so the next start finds no shop instead of an old one.
  EXPECT_FALSE(db->getSetting(ActiveCustomerBusinessNotifier::settingKey()));
}

TEST_F(PortalScreens, AKhataNotTheCustomersOwnShowsThePlaceholder) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  khata(u"hidden"_s, u"me"_s, u"Fan"_s, u"UPDATE khatas SET hidden_for_customer = 1 WHERE id = 'hidden'"_s);
  khata(u"trashed"_s, u"me"_s, u"Fan"_s, u"UPDATE khatas SET deleted_at = 5 WHERE id = 'trashed'"_s);
  khata(u"theirs"_s, u"other"_s, u"Fan"_s);
  // Hidden, deleted, someone else's and nonexistent khatas have to look exactly alike. Any
  // difference in title or content would tell the customer that a khata with that id exists.
  for (const QString& id : {u"hidden"_s, u"trashed"_s, u"theirs"_s, u"unknown"_s}) {
    SCOPED_TRACE(id.toStdString());
    auto screen = ledger(id);
    EXPECT_TRUE(test::waitFor([&] { return screen->titleText() == u"Khata"_s; }));
    EXPECT_TRUE(screen->showsPlaceholder());
    EXPECT_FALSE(screen->scrollArea()->isVisible());
  }
  auto mine = ledger(u"mine"_s);
  EXPECT_TRUE(test::waitFor([&] { return !mine->showsPlaceholder(); }));
  EXPECT_EQ(mine->titleText(), u"Fridge"_s);
  // The pay label carries the number as well as the name, because that is what the payment form
  // shows as its target.
  EXPECT_EQ(mine->payLabel(), u"#12 · Fridge"_s);
}

TEST_F(PortalScreens, TheLedgerSplitsEntriesAndPagesByFifty) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s, u"UPDATE khatas SET balance_paisa = 500000 WHERE id = 'mine'"_s);
  entries(u"mine"_s, 110);
  entries(u"mine"_s, 10, u"received"_s);
  // The note marks this entry as the profit line of a plan, which the ledger leaves out of both
  // lists. Of 120 entries 119 are left to show.
  run(u"UPDATE entries SET note = 'Installment profit' WHERE id = 'mine_gave0'"_s);
  auto screen = ledger(u"mine"_s, {1280, 800});
  ASSERT_TRUE(test::waitFor([&] { return screen->itemsList()->entries().size() + screen->paymentsList()->entries().size() > 0; }));
  EXPECT_EQ(screen->entryLimit(), 50);
  // Items and payments share one limit: the newest fifty entries are read first and then split
  // into the two lists.
  EXPECT_EQ(screen->itemsList()->entries().size() + screen->paymentsList()->entries().size(), 50);
  EXPECT_TRUE(screen->payButton()->isVisible());
  savePng(screen.get(), u"portal_ledger_wide"_s);
  // Each round scrolls to the end and grows the limit by fifty, from 50 to 100 to 150. The cap of
  // six rounds keeps a ledger that stops growing from looping forever.
  for (int i = 0; i < 6 && screen->entryLimit() < 150; ++i) {
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    screen->maybeGrow();
    screen->renderNow();
    // One less than the limit is enough, since the left-out profit line may be among the rows
    // read; 119 is the most there can be. So the wait is for 99 rows at a limit of 100 and for 119
    // at 150.
    EXPECT_TRUE(test::waitFor([&] { return screen->itemsList()->entries().size() + screen->paymentsList()->entries().size() >= qMin(119, screen->entryLimit() - 1); }));
  }
  // Everything but the markup line, items and payments apart.
  EXPECT_TRUE(test::waitFor([&] { return screen->itemsList()->entries().size() == 109; }));
  EXPECT_EQ(screen->paymentsList()->entries().size(), 10);
  EXPECT_EQ(screen->entryLimit(), 150);
}

TEST_F(PortalScreens, TheShellKeepsTheSelectedTabAcrossTabChanges) {
  CustomerShell shell(*container);
  shell.resize(390, 844);
  shell.show();
  settle();
  // No pull of products yet: the shop tab stands.
  ASSERT_TRUE(test::waitFor([&] { return shell.navItems().size() == 4; }));
  // The tabs are home, shop, chat and more, so Messages stands at 2.
  EXPECT_EQ(container->read(customerShellIndexProvider).goToMessages(), 2);
  shell.renderNow();
  EXPECT_EQ(shell.displayedId(), u"chat"_s);
  EXPECT_TRUE(shell.navItems()[2]->selected());
  EXPECT_FALSE(shell.bottomBar()->isHidden());
  // The shop hides its products: Messages stays selected at its new index.
  run(u"INSERT INTO customer_visibility_settings (id, business_id, scope, setting_key, value, created_at, updated_at) "
      "VALUES ('v1', 'biz', 'all', 'show_products', 0, 0, 0)"_s);
  db->announce({u"customer_visibility_settings"_s});
  EXPECT_TRUE(test::waitFor([&] { return shell.navItems().size() == 3; }));
  // Without the shop tab the same index 2 would mean "more". The stored index therefore has to
  // move to 1 together with the tab.
  EXPECT_EQ(container->read(customerShellIndexProvider).value(), 1);
  EXPECT_EQ(shell.displayedId(), u"chat"_s);
  // At 600 pixels the shell counts as wide and shows the sidebar at its fixed width.
  shell.resize(600, 800);
  settle();
  shell.renderNow();
  EXPECT_TRUE(shell.wide());
  EXPECT_FALSE(shell.sidebar()->isHidden());
  EXPECT_EQ(shell.sidebar()->width(), CustomerShell::kSidebarWidth);
}

TEST_F(PortalScreens, TheRouteGuardDecidesWhetherTheShellOpens) {
  // Uses the app's real root widget, so the guard, the router and the shell run together.
  QWidget* root = createRootWidget(nullptr, container.get());
  root->resize(1280, 800);
  root->show();
  settle();
  // The verdict is set before the navigation because the guard asks for it when a location is
  // entered.
  setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
  AppRouter::instance().go(u"/customer"_s);
  settle();
  EXPECT_TRUE(test::waitFor([&] { return root->findChild<CustomerShell*>() != nullptr; }));
  eachLook([&](const QString& suffix, QSize size) {
    root->resize(size);
    settle();
    savePng(root, u"portal_shell"_s + suffix);
  });
  // The location is entered again with the other verdict, and the guard must redirect it even
  // though the shell was open a moment ago.
  setDesktopVerdictSource([] { return DesktopRouteVerdict::toBlocked; });
  AppRouter::instance().go(u"/customer"_s);
  settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), u"/access-blocked"_s);
  setDesktopVerdictSource({});
  // The router must forget its view before the root that holds it is deleted, or it would keep a
  // dangling pointer. The verdict source is global as well and is cleared for the tests that
  // follow.
  AppRouter::instance().setView(nullptr);
  delete root;
}

TEST(PortalTexts, HomeChipsCountWholeDaysLate) {
  const Strings& s = Strings::english();
  // The clock stands half an hour past midnight, so a due time of 23:59 the day before is 31
  // minutes old and still counts as one day late. Calendar dates are compared, not hours. A due
  // time in the future gives 0, not a negative count.
  const QDateTime now(QDate(2025, 6, 11), QTime(0, 30));
  EXPECT_EQ(customerDaysLate(QDateTime(QDate(2025, 6, 10), QTime(23, 59)), now), 1);
  EXPECT_EQ(customerDaysLate(QDateTime(QDate(2025, 6, 12), QTime(0, 0)), now), 0);
  CustomerKhataCard card{khataRow(u"Fridge"_s, 1)};
  card.effectiveDue = QDateTime(QDate(2025, 6, 10), QTime(9, 0));
  card.overduePaisa = 300000;
  EXPECT_EQ(customerKhataChipLabel(card, false, u"PKR"_s, s, now), u"1 day late  ·  Rs 3,000"_s);
  // The settled flag wins over the overdue amount that is still set on the card.
  EXPECT_EQ(customerKhataChipLabel(card, true, u"PKR"_s, s, now), u"Settled"_s);
  card.overduePaisa = 0;
  // With nothing overdue the chip names the next due date and amount, and with neither there is no
  // chip at all.
  card.nextDuePaisa = 50000;
  card.effectiveDue = QDateTime(QDate(2025, 6, 20), QTime(9, 0));
  EXPECT_EQ(customerKhataChipLabel(card, false, u"PKR"_s, s, now), u"Due 20 Jun  ·  Rs 500"_s);
  card.nextDuePaisa = 0;
  EXPECT_FALSE(customerKhataChipLabel(card, false, u"PKR"_s, s, now));
  // The two home buttons share one size: 15 while both fit, smaller for a long label.
  EXPECT_EQ(customerTwinSize(700, {u"Pay"_s, u"Chat"_s}), 15);
  // The longest label decides the size for both buttons, so that the short one does not stand
  // larger beside it.
  EXPECT_LT(customerTwinSize(300, {u"Pay"_s, u"Shop se chat karein abhi"_s}), 15);
  EXPECT_EQ(customerTwinSize(100, {u"Pay"_s}), 15);
  struct Tone {
    int days;
    CustomerDueTone tone;
  };
  // A due date before today is late, today up to three days ahead is soon, and from the fourth day
  // it is later. The time of day plays no part.
  for (const Tone& t : {Tone{-1, CustomerDueTone::late}, Tone{0, CustomerDueTone::soon}, Tone{3, CustomerDueTone::soon},
                        Tone{4, CustomerDueTone::later}})
    EXPECT_EQ(customerDueTone(QDateTime(now.date().addDays(t.days), QTime(18, 0)), now), t.tone) << t.days;
}

TEST_F(PortalScreens, GuaranteesKeepSettledKhatasUnlessTheShopHidesThem) {
  run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('gulf', 'Gulf Traders', "
      "'owner2', 'AED', 0, 0)"_s);
  // The same user is a party in two shops. The helper creates the party in "biz", so the row is
  // moved to the second shop afterwards.
  customer(u"meAsGuarantor"_s, u"Bilal"_s, u"u1"_s);
  run(u"UPDATE parties SET business_id = 'gulf' WHERE id = 'meAsGuarantor'"_s);
  // The three khatas cover the cases: g1 is settled at zero, g2 is below zero, and g3 is owed at a
  // shop with another currency.
  khata(u"g1"_s, u"other"_s, u"Khata"_s, u"UPDATE khatas SET balance_paisa = 0 WHERE id = 'g1'"_s);
  khata(u"g2"_s, u"other"_s, u"Fan"_s, u"UPDATE khatas SET balance_paisa = -50000 WHERE id = 'g2'"_s);
  khata(u"g3"_s, u"other"_s, u"Car"_s, u"UPDATE khatas SET business_id = 'gulf', balance_paisa = 90000 WHERE id = 'g3'"_s);
  for (const char* k : {"g1", "g2"})
    run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) VALUES "
        "('l_%1', 'biz', '%1', 'me', 0, 0)"_s.arg(QLatin1String(k)));
  run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) VALUES "
      "('l_g3', 'gulf', 'g3', 'meAsGuarantor', 0, 0)"_s);
  // This shop hides settled guarantees, so g1 drops out and two remain. The negative g2 stays,
  // which shows that settled means exactly zero here.
  run(u"INSERT INTO customer_visibility_settings (id, business_id, scope, setting_key, value, created_at, updated_at) "
      "VALUES ('v2', 'biz', 'all', 'show_settled_guarantees', 0, 0, 0)"_s);
  db->announce({u"customer_visibility_settings"_s, u"khata_guarantors"_s});
  GuaranteesList list(*container, u"  Bilal "_s);
  list.resize(390, 844);
  list.show();
  ASSERT_TRUE(test::waitFor([&] { return list.kept().size() == 2; }));
  // Amounts in different currencies cannot be added up, so the summary is kept for each currency,
  // here AED for the second shop and PKR for the first.
  EXPECT_EQ(list.summaryCurrencies(), (QStringList{u"AED"_s, u"PKR"_s}));
  // A single paisa owed makes g1 unsettled, and it has to come back into the open list by itself.
  run(u"UPDATE khatas SET balance_paisa = 1 WHERE id = 'g1'"_s);
  EXPECT_TRUE(test::waitFor([&] { return list.kept().size() == 3; }));
  settle();
  savePng(&list, u"portal_guarantees_390"_s);

  // The shop hides the item while the list is open: the card's title drops it.
  const auto subs = [&] {
    QStringList out;
    for (auto* l : list.findChildren<QLabel*>(u"guaranteeCardSub"_s))
      if (l->isVisibleTo(&list)) out << l->text();
    return out.join(u" | "_s);
  };
  ASSERT_TRUE(subs().contains(u"Car"_s)) << subs().toStdString();
  // The setting belongs to the second shop, so just its card may change: the item's name goes and
  // the shop's name stands in its place.
  run(u"INSERT INTO customer_visibility_settings (id, business_id, scope, setting_key, value, created_at, updated_at) "
      "VALUES ('v3', 'gulf', 'all', 'show_item', 0, 0, 0)"_s);
  db->announce({u"customer_visibility_settings"_s});
  EXPECT_TRUE(test::waitFor([&] { return subs().contains(u"Gulf Traders"_s) && !subs().contains(u"Car"_s); }))
      << subs().toStdString();
}

// The guarantees tab is an app bar titled "Guaranteeing" over the list, with a sync button
// in the bar where a phone pulls the list down.
TEST_F(PortalScreens, TheGuaranteesTabCanRunASync) {
  GuaranteesTabScreen tab(*container);
  tab.resize(390, 844);
  tab.show();
  tab.renderNow();
  auto* bar = tab.findChild<WalletAppBar*>(u"guaranteesBar"_s);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->title(), u"Guaranteeing"_s);
  // As a tab the page has nothing to go back to, so the bar's back button is hidden.
  EXPECT_FALSE(bar->findChild<QWidget*>(u"walletBack"_s)->isVisibleTo(&tab));
  auto* refresh = qobject_cast<SyncRefreshButton*>(tab.refreshButton());
  ASSERT_TRUE(refresh);
  EXPECT_TRUE(refresh->isVisibleTo(&tab));
  EXPECT_TRUE(bar->isAncestorOf(refresh));
  // Nothing guaranteed: the text stands 120 below the top of the list.
  settle();
  auto* empty = tab.findChild<QLabel*>(u"guaranteesEmpty"_s);
  ASSERT_TRUE(empty && empty->isVisibleTo(&tab));
  // The position is mapped into the list's own coordinates, so the height of the bar does not
  // count in the 120.
  EXPECT_EQ(empty->mapTo(tab.list(), QPoint(0, 0)).y(), 120);
  savePng(&tab, u"portal_guarantees_tab_390"_s);
}

TEST_F(PortalScreens, TheGuarantorViewCallsAndChatsThroughTheSharedLinks) {
  khata(u"g1"_s, u"other"_s, u"Khata"_s, u"UPDATE khatas SET balance_paisa = 120000 WHERE id = 'g1'"_s);
  run(u"INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) VALUES ('ph', 'biz', 'other', "
      "'0092 300-1234567', 0, 0)"_s);
  {
    // A khata not on the device yet: the turning ring, no text.
    GuarantorKhataDetailScreen waiting(*container, u"not-here-yet"_s);
    waiting.show();
    waiting.renderNow();
    // The khata may still arrive with a sync, so an unknown id shows as waiting and not as an
    // error.
    const auto* ring = waiting.findChild<QWidget*>(u"guarantorSpinner"_s);
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisibleTo(&waiting));
    EXPECT_FALSE(waiting.findChild<QLabel*>(u"guarantorMessage"_s)->isVisibleTo(&waiting));
  }
  GuarantorKhataDetailScreen screen(*container, u"g1"_s);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(test::waitFor([&] { return !screen.loading(); }));
  screen.renderNow();
  EXPECT_FALSE(screen.findChild<QWidget*>(u"guarantorSpinner"_s)->isVisibleTo(&screen));
  EXPECT_EQ(screen.titleText(), u"Someone"_s);
  // The call link keeps the number as stored, minus spaces and dashes. The chat link needs the
  // international form without the leading zeros, so 0092 becomes 92.
  EXPECT_EQ(screen.callLink(), QUrl(u"tel:00923001234567"_s));
  EXPECT_EQ(screen.chatLink().toString(), u"https://wa.me/923001234567"_s);
  // A WhatsApp number of its own takes the place of the phone number in the chat link. It is
  // stored in local form, and its leading 0 is turned into the country code 92.
  run(u"UPDATE parties SET whatsapp = '0300 7654321' WHERE id = 'other'"_s);
  EXPECT_TRUE(test::waitFor([&] {
    screen.renderNow();
    return screen.chatLink().toString() == u"https://wa.me/923007654321"_s;
  }));
  settle();
  savePng(&screen, u"portal_guarantor_390"_s);
  // A shop that hides guarantees from this user shows only the refusal.
  run(u"INSERT INTO customer_visibility_settings (id, business_id, scope, setting_key, value, created_at, updated_at) "
      "VALUES ('v3', 'biz', 'all', 'show_guarantees', 0, 0, 0)"_s);
  db->announce({u"customer_visibility_settings"_s});
  // The setting arrives while the screen is open and must turn the shown details into the refusal
  // without a reopening.
  EXPECT_TRUE(test::waitFor([&] { return screen.refused(); }));
}

TEST_F(PortalScreens, LedgerLooks) {
  // Sets a balance, a due date and a description line, so the pictures show those parts of the
  // ledger as well as the two lists.
  khata(u"mine"_s, u"me"_s, u"Fridge"_s,
        u"UPDATE khatas SET balance_paisa = 1250000, due_date = %1, description = 'Colour: Red' WHERE id = 'mine'"_s.arg(
            QDateTime(QDate(2025, 6, 13), QTime(12, 0)).toSecsSinceEpoch()));
  entries(u"mine"_s, 3);
  entries(u"mine"_s, 2, u"received"_s);
  run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, guarantor_name, created_at, updated_at) "
      "VALUES ('lg', 'biz', 'mine', 'other', 'Someone', 0, 0)"_s);
  auto screen = ledger(u"mine"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->paymentsList()->entries().size() == 2; }));
  // One screen is resized for all looks, so it also has to take over a new language, theme and
  // width while it is open.
  eachLook([&](const QString& suffix, QSize size) {
    screen->resize(size);
    screen->renderNow();
    settle();
    savePng(screen.get(), u"portal_ledger"_s + suffix);
  });
}

TEST_F(PortalScreens, AnEntryIsDisputedOnceAndOnlyOnTheCustomersOwnKhata) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  khata(u"theirs"_s, u"other"_s, u"Fan"_s);
  entries(u"mine"_s, 1);
  entries(u"theirs"_s, 1);
  // Knowing the id of someone else's entry must not help: the sheet shows no amount and refuses to
  // report it.
  CustomerEntryDetail foreign(*container, u"PKR"_s, u"theirs_gave0"_s);
  EXPECT_FALSE(foreign.amountLabel()->isVisibleTo(&foreign));
  EXPECT_FALSE(foreign.submit());

  CustomerEntryDetail sheet(*container, u"PKR"_s, u"mine_gave0"_s);
  EXPECT_EQ(sheet.amountLabel()->text(), u"Rs 100"_s);
  EXPECT_TRUE(sheet.kindLabel()->text().startsWith(u"Purchase · "_s));
  sheet.openForm();
  // A reason of blanks counts as none, so nothing may be written for it.
  sheet.reasonField()->setPlainText(u"   "_s);
  EXPECT_FALSE(sheet.submit());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM disputes"_s), 0);
  sheet.reasonField()->setPlainText(u" Wrong amount "_s);
  EXPECT_TRUE(sheet.submit());
  // The dispute stores the trimmed reason, the customer's party in this shop and the signed-in
  // user, which are two different ids.
  EXPECT_EQ(text(u"SELECT reason || '/' || party_id || '/' || created_by FROM disputes"_s), u"Wrong amount/me/u1"_s);
  // A second submit on the same sheet is refused, and a sheet opened anew finds the dispute in the
  // database and offers no report button. Both guards are needed to keep the count at one.
  EXPECT_FALSE(sheet.submit());
  CustomerEntryDetail again(*container, u"PKR"_s, u"mine_gave0"_s);
  EXPECT_TRUE(test::waitFor([&] { return again.disputeBox()->text().endsWith(u"Wrong amount"_s); }));
  EXPECT_FALSE(again.reportButton()->isVisibleTo(&again));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM disputes"_s), 1);
}

// The sheet reads its entry again at each render: an entry that reaches the device
// after the sheet opened, or that the shop changed meanwhile, shows at the next render,
// and the dispute of an entry that arrived late is followed too.
TEST_F(PortalScreens, TheEntrySheetReadsItsEntryAgainAtEachRender) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  // The two small functions write the entry and its dispute on demand, so a case can let them
  // arrive before or after the sheet opens.
  const auto arrive = [this] { entries(u"mine"_s, 1); };
  const auto dispute = [this] {
    run(u"INSERT INTO disputes (id, business_id, entry_id, party_id, reason, created_at, updated_at) VALUES ('d1', 'biz', "
        "'mine_gave0', 'me', 'Not mine', 0, 0)"_s);
  };
  const struct {
    const char* name;
    bool there;                     // the entry is on the device when the sheet opens
    std::function<void()> change;   // while the sheet is open
    bool byDispute;                 // the render comes from the dispute's watch, else from opening the form
    const char* amount;
  } cases[] = {
      {"arrives after opening", false, arrive, false, "Rs 100"},
      {"changed by the shop", true, [this] { run(u"UPDATE entries SET amount_paisa = 25000, type = 'received'"_s); }, false,
       "Rs 250"},
      {"arrives, then is disputed", false, [&] { arrive(); dispute(); }, true, "Rs 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Disputes and entries are emptied first, because all cases use the same ids.
    run(u"DELETE FROM disputes"_s);
    run(u"DELETE FROM entries"_s);
    if (c.there) arrive();
    CustomerEntryDetail sheet(*container, u"PKR"_s, u"mine_gave0"_s);
    EXPECT_EQ(sheet.amountLabel()->isVisibleTo(&sheet), c.there);
    c.change();
    // The dispute case must render on its own through its watch, so the test does nothing but
    // wait. In the other cases no table is announced, and opening the form is what makes the sheet
    // read its entry again.
    if (c.byDispute) {
      EXPECT_TRUE(test::waitFor([&] { return sheet.disputeBox()->text().endsWith(u"Not mine"_s); }));
      EXPECT_FALSE(sheet.reportButton()->isVisibleTo(&sheet));
    } else {
      sheet.openForm();
      EXPECT_TRUE(sheet.submitButton()->isVisibleTo(&sheet));
    }
    EXPECT_TRUE(sheet.amountLabel()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.amountLabel()->text(), QString::fromLatin1(c.amount));
    // The document bar cannot be built without an entry, so a sheet that opened too early has to
    // add it later.
    EXPECT_NE(sheet.docBar(), nullptr);
  }
  // The kind read last decides the document: the changed entry is a payment now.
  run(u"DELETE FROM entries"_s);
  arrive();
  CustomerEntryDetail sheet(*container, u"PKR"_s, u"mine_gave0"_s);
  EXPECT_EQ(sheet.docTitle(), u"Invoice"_s);
  run(u"UPDATE entries SET type = 'received'"_s);
  // Opening the form renders again, and the title has to follow the new type: an entry of type
  // "gave" is documented by an invoice, one of type "received" by a receipt.
  sheet.openForm();
  EXPECT_EQ(sheet.docTitle(), u"Receipt"_s);
  ASSERT_NE(sheet.docBar(), nullptr);
}

// A report that cannot be written says so and leaves the form as it was, usable again.
TEST_F(PortalScreens, ADisputeThatCannotBeWrittenKeepsTheForm) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  entries(u"mine"_s, 1);
  CustomerEntryDetail sheet(*container, u"PKR"_s, u"mine_gave0"_s);
  sheet.show();
  sheet.openForm();
  sheet.reasonField()->setPlainText(u"Wrong amount"_s);
  // The database refuses the insert, as it would when writing fails in use, and the trigger stays
  // until it is dropped further down.
  run(u"CREATE TEMP TRIGGER refuse_dispute BEFORE INSERT ON disputes BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  EXPECT_FALSE(sheet.submit());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM disputes"_s), 0);
  EXPECT_EQ(sheet.reasonField()->toPlainText(), u"Wrong amount"_s);
  // The button must come back enabled and with its text, or the kept reason could not be sent
  // again.
  EXPECT_TRUE(sheet.submitButton()->isEnabled());
  EXPECT_FALSE(sheet.submitButton()->text().isEmpty());
  // The same sheet submits again without being reopened, so the failed attempt must not have
  // marked the entry as disputed.
  run(u"DROP TRIGGER refuse_dispute"_s);
  EXPECT_TRUE(sheet.submit());
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM disputes"_s), 1);
}

// The shop's change of an entry shows in its open sheet.
TEST_F(PortalScreens, AnOpenEntrySheetFollowsTheShopsEdit) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  entries(u"mine"_s, 1);
  CustomerEntryDetail sheet(*container, u"PKR"_s, u"mine_gave0"_s);
  EXPECT_EQ(sheet.amountLabel()->text(), u"Rs 100"_s);
  run(u"UPDATE entries SET amount_paisa = 25000, type = 'received' WHERE id = 'mine_gave0'"_s);
  // The statement alone changes the row; the announcement names the table so that the open sheet
  // reads it again. Here nothing is opened or rendered by hand.
  db->announce({u"entries"_s});
  EXPECT_TRUE(test::waitFor([&] { return sheet.amountLabel()->text() == u"Rs 250"_s; })) << sheet.amountLabel()->text().toStdString();
  EXPECT_TRUE(sheet.kindLabel()->text().startsWith(u"Paid · "_s));
}

TEST_F(PortalScreens, AnEntrysDocumentBarFollowsItsKind) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  entries(u"mine"_s, 1);
  entries(u"mine"_s, 1, u"received"_s);
  // A received entry with a settlement records a discount and no money handed over, so it is shown
  // as settled and has neither invoice nor receipt.
  run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, settlement, created_at, updated_at, "
      "client_created_at) VALUES ('mine_settled', 'biz', 'mine', 'received', 500, 0, 'discount', 0, 0, 0)"_s);
  const struct {
    const char* entry;
    const char* title;  // empty: no bar
    const char* kind;
  } cases[] = {
      {"mine_gave0", "Invoice", "Purchase"},
      {"mine_received0", "Receipt", "Paid"},
      {"mine_settled", "", "Settled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CustomerEntryDetail sheet(*container, u"PKR"_s, QString::fromLatin1(c.entry));
    EXPECT_TRUE(sheet.kindLabel()->text().startsWith(QString::fromLatin1(c.kind) + u" · "_s));
    // The bar is expected exactly where the table names a title.
    EXPECT_EQ(sheet.docBar() != nullptr, *c.title != 0);
    EXPECT_EQ(sheet.docTitle(), QString::fromLatin1(c.title));
    // A settled entry can still be reported.
    EXPECT_TRUE(sheet.reportButton()->isVisibleTo(&sheet));
  }
}

TEST_F(PortalScreens, ADisputeCarriesItsScreenshotOnlyWhenOneWasStaged) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  entries(u"mine"_s, 2);
  const QString key = u"biz/biz/dispute_screenshot/5b0c5f36-1f8e-4a59-9a51-2f0d8d2b3c11.jpg"_s;
  const struct {
    const char* entry;
    bool staged;
  } cases[] = {{"mine_gave0", true}, {"mine_gave1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CustomerEntryDetail sheet(*container, u"PKR"_s, QString::fromLatin1(c.entry));
    sheet.openForm();
    EXPECT_TRUE(sheet.screenshotButton()->isVisibleTo(&sheet));
    if (c.staged) {
      // The staged key is set directly, so the file chooser and the staging play no part in this
      // test.
      sheet.setStagedScreenshot(key);
      sheet.resize(390, 640);
      sheet.show();
      settle();
      savePng(&sheet, u"portal_entry_sheet_390"_s);
    }
    sheet.reasonField()->setPlainText(u"Not mine"_s);
    ASSERT_TRUE(sheet.submit());
    // A dispute without a picture stores NULL, which coalesce turns into a text that can be
    // compared.
    const QString stored =
        text(u"SELECT coalesce(screenshot_url, '') FROM disputes WHERE entry_id = '%1'"_s.arg(QString::fromLatin1(c.entry)));
    EXPECT_EQ(stored, c.staged ? key : QString());
    // The outbox holds one row per dispute by the second round, so the one with the highest seq is
    // read. Without a picture the payload must give no value for the key.
    const Payload out = Payload::parse(text(u"SELECT payload_json FROM outbox WHERE table_name = 'disputes' ORDER BY seq DESC LIMIT 1"_s).toUtf8());
    EXPECT_EQ(out.optStr(u"screenshot_url"_s), c.staged ? std::optional<QString>(key) : std::nullopt);
  }
}

TEST_F(PortalScreens, StatementsListTheKhatasTheCustomerIsShownOnly) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  khata(u"hidden"_s, u"me"_s, u"Fan"_s, u"UPDATE khatas SET hidden_for_customer = 1 WHERE id = 'hidden'"_s);
  khata(u"grouped"_s, u"me"_s, u"Iron"_s, u"UPDATE khatas SET in_hidden_group = 1 WHERE id = 'grouped'"_s);
  khata(u"trashed"_s, u"me"_s, u"Fan"_s, u"UPDATE khatas SET deleted_at = 5 WHERE id = 'trashed'"_s);
  khata(u"theirs"_s, u"other"_s, u"Fan"_s);
  // Four khatas are left out, each for its own reason: hidden from the customer, in a hidden
  // group, deleted, or belonging to another party.
  EXPECT_EQ(customerStatementKhataIds(*container, u"me"_s), QStringList{u"mine"_s});

  // The home's statement buttons stand while the customer's party is known.
  CustomerHomeScreen home(*container);
  home.resize(390, 844);
  home.show();
  home.renderNow();
  // The party is found after the home opens, and a render is what puts it on screen, so the
  // condition renders at each try.
  EXPECT_TRUE(test::waitFor([&] {
    home.renderNow();
    return home.statementPdfButton()->isVisibleTo(&home);
  }));
  EXPECT_EQ(home.statementPdfButton()->toolTip(), u"Statement PDF"_s);
  // A khata card leads with its mark in a 38-pixel tile and ends in a column at most 168 wide.
  EXPECT_TRUE(test::waitFor([&] {
    home.renderNow();
    return home.findChild<QLabel*>(u"custKhataCardTile"_s) != nullptr;
  }));
  EXPECT_EQ(home.findChild<QLabel*>(u"custKhataCardTile"_s)->size(), QSize(38, 38));
  EXPECT_EQ(home.findChild<QWidget*>(u"custKhataCardEnd"_s)->maximumWidth(), 168);
  // Whether a PNG can be made depends on the platform, so the button is compared with that answer
  // and not with a fixed one.
  EXPECT_EQ(home.statementPngButton()->isVisibleTo(&home), pdf::docPngSupported());
  auto screen = ledger(u"mine"_s);
  EXPECT_TRUE(test::waitFor([&] { return screen->statementPdfButton()->isVisibleTo(screen.get()); }));
  EXPECT_EQ(screen->statementPdfButton()->toolTip(), u"Statement · PDF"_s);
  auto foreign = ledger(u"theirs"_s);
  EXPECT_TRUE(test::waitFor([&] { return foreign->showsPlaceholder(); }));
  // The placeholder must not leave a way to print a statement of someone else's khata.
  EXPECT_FALSE(foreign->statementPdfButton()->isVisibleTo(foreign.get()));
}

// The home's title bar carries the shop's logo before its name only when the shop has one.
TEST_F(PortalScreens, TheHomeBarShowsTheShopsLogoWhenItHasOne) {
  CustomerHomeScreen home(*container);
  home.resize(390, 844);
  home.show();
  EXPECT_TRUE(test::waitFor([&] {
    home.renderNow();
    return home.titleText() == u"Madina Store"_s;
  }));
  EXPECT_FALSE(home.shopLogo()->isVisibleTo(&home));
  run(u"UPDATE businesses SET logo_url = 'biz/biz/business_logo/a.jpg', updated_at = 1 WHERE id = 'biz'"_s);
  // The home is already open when the logo is set, so the bar has to follow the announced change
  // and make room for a 28-pixel logo.
  db->announce({u"businesses"_s});
  EXPECT_TRUE(test::waitFor([&] {
    home.renderNow();
    return home.shopLogo()->isVisibleTo(&home);
  }));
  EXPECT_EQ(home.shopLogo()->size(), QSize(28, 28));
}

TEST_F(PortalScreens, TheInvitationShinesOnlyWhileShownAndMotionIsAllowed) {
  // The card is made without a parent, so the smart pointer is its sole owner.
  std::unique_ptr<ShopInviteCard> card(newOpenYourShopCard(nullptr));
  card->resize(360, 92);
  // Both switches apply to the whole process. Their values are kept here and put back at the end,
  // so the order of the tests does not matter.
  const bool instant = AnimationSpeed::instant();
  const bool effects = QApplication::isEffectEnabled(Qt::UI_General);
  AnimationSpeed::setInstant(false);
  QApplication::setEffectEnabled(Qt::UI_General, true);
  card->show();
  card->repaint();
  EXPECT_TRUE(card->shine()->running());
  // Mid-sweep the arrow is pushed along with the band.
  EXPECT_TRUE(test::waitFor([&] { return card->shine()->nudge() > 2.5; }, 5000));
  // Painted again at this moment so that the picture catches the arrow while it is pushed aside.
  card->repaint();
  savePng(card.get(), u"portal_invite_card_shine"_s);
  card->hide();
  // The sweep must stop with the card hidden, since a running animation would go on using the
  // processor for nothing.
  EXPECT_FALSE(card->shine()->running());
  // With animations set to instant the same card shows again without a sweep, and its arrow rests
  // at 0 instead of stopping halfway.
  AnimationSpeed::setInstant(true);
  card->show();
  card->repaint();
  EXPECT_FALSE(card->shine()->running());
  EXPECT_EQ(card->shine()->nudge(), 0);
  savePng(card.get(), u"portal_invite_card"_s);
  AnimationSpeed::setInstant(instant);
  QApplication::setEffectEnabled(Qt::UI_General, effects);
}

TEST_F(PortalScreens, TheMoreListFollowsOwnKhatasAndHiddenComplaints) {
  CustomerMoreScreen more(*container);
  more.resize(390, 844);
  more.show();
  more.renderNow();
  settle();
  const Strings& s = Strings::english();
  // No khata of one's own: no Pay row.
  EXPECT_FALSE(more.rowTitles().contains(s[Txt::pay]));
  // The complaints row stands unless the shop switches it off, so it appears before there is any
  // setting or khata.
  EXPECT_TRUE(test::waitFor([&] {
    more.renderNow();
    return more.rowTitles().contains(s[Txt::complaints]);
  }));
  khata(u"mine"_s, u"me"_s, u"Fridge"_s);
  EXPECT_TRUE(test::waitFor([&] {
    more.renderNow();
    return more.rowTitles().contains(s[Txt::pay]);
  }));
  // The setting has the scope "party" and names "me", so hiding must also work for a single
  // customer and not just for the whole shop.
  run(u"INSERT INTO customer_visibility_settings (id, business_id, scope, party_id, setting_key, value, created_at, "
      "updated_at) VALUES ('v4', 'biz', 'party', 'me', 'show_complaints', 0, 0, 0)"_s);
  db->announce({u"customer_visibility_settings"_s});
  EXPECT_TRUE(test::waitFor([&] {
    more.renderNow();
    return !more.rowTitles().contains(s[Txt::complaints]);
  }));
  // Rows come and go above it, but signing out stays the last one.
  EXPECT_EQ(more.rowTitles().last(), s[Txt::signOut]);
  settle();
  savePng(&more, u"portal_more_390"_s);
  // The privacy row names its page in every language.
  for (const AppLanguage lang : {AppLanguage::ur, AppLanguage::hi}) {
    // The language applies while this object lives, and the list has to be rendered again to take
    // its texts in the new one.
    Language scope(*container, lang);
    more.renderNow();
    EXPECT_TRUE(more.rowTitles().contains(u"Privacy Policy"_s)) << more.rowTitles().join(u" | "_s).toStdString();
  }
}

// Long names and notes in each language keep to their lines on a narrow window: a one-line
// label ends in an ellipsis inside its own width (the whole text in its tooltip), a text of
// at most two lines stops at two, and a figure too wide for its share is drawn smaller.
struct LongTexts {
  // One set of texts for each language. The person's name goes to both parties, khata name and
  // note go to all khatas, and the shop name goes to the bar.
  AppLanguage language;
  QString person;
  QString khata;
  QString note;
  QString shop;
};

const LongTexts kLongTexts[] = {
    {AppLanguage::en, u"Muhammad Bilal Ahmed Qureshi the Second of Anarkali Bazaar"_s,
     u"Double door refrigerator with the water dispenser and ice maker"_s,
     u"Colour silver, delivered to the upper floor with the stand and the voltage guard"_s,
     u"Madina General Store and Electronics of the Old City"_s},
    {AppLanguage::ur, u"Haji Ghulam Rasool Sahab Karyana Walay Anarkali Bazaar Lahore"_s,
     u"Do darwazay wala fridge pani aur barf ki machine ke saath"_s,
     u"Rang chandi jaisa, oopar wali manzil par stand aur voltage guard ke saath pohnchaya"_s,
     u"Madina General Store aur Electronics Purana Shehar"_s},
    {AppLanguage::hi, u"Ramesh Kumar Sharma Kirana Bhandar Wale Bhaiya Chandni Chowk"_s,
     u"Do darwaze wala fridge paani aur baraf ki machine ke saath"_s,
     u"Rang chandi jaisa, upar wali manzil par stand aur voltage guard ke saath pahunchaya"_s,
     u"Madina General Store aur Electronics Purana Shahar"_s},
};

// The label holds the text already shortened, so three things are checked: it ends in the
// ellipsis, it fits the width inside the margins, and the tooltip still has the full text. Being
// void, the helper can use ASSERT, which ends the helper but not the calling test.
void expectCutToOneLine(const QLabel* label, const QString& full, const char* what) {
  ASSERT_TRUE(label) << what;
  EXPECT_TRUE(label->text().endsWith(u'…')) << what << ": " << label->text().toStdString();
  EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << what;
  EXPECT_EQ(label->toolTip(), full) << what;
}

// Checks both the limit that was set and the lines really laid out, since a limit alone would not
// prove that the layout keeps to it.
void expectAtMostTwoLines(AutoText* text, const char* what) {
  ASSERT_TRUE(text) << what;
  EXPECT_EQ(text->content().maxLines, 2) << what;
  EXPECT_LE(text->item().lineCount(), 2) << what;
}

// The invitation card's subtitle wraps onto two lines at most, a longer one ending in an
// ellipsis, in each language's words, even where a taller card would have room for more.
TEST(PortalTexts, TheInvitationKeepsItsSubtitleToTwoLines) {
  for (const QString& sub : {u"Give udhaar and track payments, just like this shop, with reminders, statements and backups"_s,
                             u"Udhaar dein aur payments ka hisaab rakhein, bilkul is dukaan ki tarah, yaad dihani aur statement ke saath"_s,
                             u"Udhaar dijiye aur payments ka hisaab rakhiye, bilkul is dukaan ki tarah, reminder aur statement ke saath"_s}) {
    SCOPED_TRACE(sub.toStdString());
    ShopInviteCard card(u"outlined/storefront"_s, u"Get the free Qirvane app for your shop"_s, sub, {});
    // At 140 pixels the card is taller than it needs to be, so a third line would have room and
    // would be noticed.
    card.resize(300, 140);
    QImage image(card.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // DrawChildren alone leaves out the window background, so the white text stands out against
    // the black image.
    card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // White text in the column between the icon tile and the arrow.
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 72; x < card.width() - 52; ++x) {
        // Keeps the lowest row that has an almost white pixel, which is where the last line of
        // text ends.
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() > 200 && c.blue() > 200) last = y;
      }
    // The card's text starts 13 below its top: the title's line, 3 of space and two lines of 12.5.
    const int twoLinesDown = 13 + 20 + 3 + 2 * 19;
    // The title's line ends at 13 + 20 = 33, so white below 40 can come from the subtitle alone.
    // Two lines of it end at 74 at the latest, and a third would pass that mark.
    EXPECT_GT(last, 40) << "the subtitle is drawn";
    EXPECT_LE(last, twoLinesDown) << "the subtitle stays within two lines";
  }
}

TEST_F(PortalScreens, LongTextsKeepToTheirLinesInEveryLanguage) {
  khata(u"mine"_s, u"me"_s, u"Fridge"_s, u"UPDATE khatas SET balance_paisa = 1250000 WHERE id = 'mine'"_s);
  // The plan has three unpaid installments, thirty days apart, with amounts large enough to
  // overflow their cells at a normal font size.
  run(u"INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
      "VALUES ('plan', 'biz', 'mine', 'active', 0, 0)"_s);
  for (int i = 1; i <= 3; ++i)
    run(u"INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, created_at, "
        "updated_at) VALUES ('i%1', 'biz', 'plan', %1, %2, 99999999999, 0, 0, 0)"_s.arg(i).arg(1750000000 + i * 2592000));
  khata(u"g1"_s, u"other"_s, u"Khata"_s, u"UPDATE khatas SET balance_paisa = 120000 WHERE id = 'g1'"_s);
  // Just under ten billion rupees, which no normal figure column on a 320-pixel window can hold at
  // full size.
  run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
      "client_created_at) VALUES ('big', 'biz', 'g1', 'gave', 999999999999, 1700000000, 0, 0, 1700000000)"_s);
  run(u"INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) VALUES "
      "('lg1', 'biz', 'g1', 'me', 0, 0)"_s);
  for (const LongTexts& c : kLongTexts) {
    SCOPED_TRACE(appLanguageName(c.language).toStdString());
    MemoryLanguage language(c.language);
    // The new names replace those of the round before. Both parties get the same one, so the
    // greeting and the debtor's name are each tested with it.
    run(u"UPDATE parties SET name = '%1', updated_at = updated_at + 1 WHERE id IN ('me', 'other')"_s.arg(c.person));
    run(u"UPDATE khatas SET name = '%1', description = '%2', updated_at = updated_at + 1"_s.arg(c.khata, c.note));
    run(u"UPDATE businesses SET name = '%1', updated_at = updated_at + 1 WHERE id = 'biz'"_s.arg(c.shop));
    const QString tag = u"_"_s + appLanguageName(c.language) + u"_320"_s;

    CustomerHomeScreen home(*container);
    home.resize(320, 844);
    home.show();
    // Waits for this round's khata name, since a card that still showed the last language would
    // let the checks pass on old texts.
    ASSERT_TRUE(test::waitFor([&] {
      home.renderNow();
      auto* title = home.findChild<QLabel*>(u"custKhataCardTitle"_s);
      return title && title->toolTip().contains(c.khata);
    }));
    settle();
    expectCutToOneLine(home.findChild<QLabel*>(u"custHomeGreeting"_s), c.person + u" 🤝"_s, "greeting");
    const QLabel* title = home.findChild<QLabel*>(u"custKhataCardTitle"_s);
    // The full title may hold more than the name, so it is compared with its own tooltip; that the
    // name is in it was checked by the wait above.
    expectCutToOneLine(title, title->toolTip(), "khata title");
    const QLabel* sub = home.findChild<QLabel*>(u"custKhataCardSub"_s);
    ASSERT_TRUE(sub);
    expectCutToOneLine(sub, sub->toolTip(), "khata line");
    EXPECT_TRUE(sub->toolTip().startsWith(c.note));
    expectCutToOneLine(home.findChild<QLabel*>(u"walletTitle"_s), c.shop, "bar title");
    savePng(&home, u"portal_home_long"_s + tag);

    auto ledgerScreen = ledger(u"mine"_s, {320, 844});
    ASSERT_TRUE(test::waitFor([&] {
      ledgerScreen->renderNow();
      return ledgerScreen->findChild<AutoText*>(u"custPlanValue0"_s) != nullptr;
    }));
    settle();
    // The plan shows three facts side by side, each a caption over a value, and on this width each
    // of them has to wrap within its own cell.
    for (int i = 0; i < 3; ++i) {
      expectAtMostTwoLines(ledgerScreen->findChild<AutoText*>(u"custPlanLabel%1"_s.arg(i)), "plan caption");
      expectAtMostTwoLines(ledgerScreen->findChild<AutoText*>(u"custPlanValue%1"_s.arg(i)), "plan value");
    }
    expectAtMostTwoLines(ledgerScreen->findChild<AutoText*>(u"custPlanDoorText"_s), "plan door");
    // The long khata name keeps the page to the window, and a render again leaves one set of cells.
    EXPECT_EQ(ledgerScreen->width(), 320);
    expectCutToOneLine(ledgerScreen->findChild<QLabel*>(u"walletTitle"_s), c.khata, "ledger bar title");
    // Rendering builds the plan's cells anew, so the old ones have to be gone once events have
    // settled. Two sets would overlap and make lookups by name find the wrong one.
    ledgerScreen->renderNow();
    settle();
    EXPECT_EQ(ledgerScreen->findChildren<AutoText*>(u"custPlanValue0"_s).size(), 1);
    savePng(ledgerScreen.get(), u"portal_ledger_long"_s + tag);

    GuarantorKhataDetailScreen guarantor(*container, u"g1"_s);
    guarantor.resize(320, 844);
    guarantor.show();
    ASSERT_TRUE(test::waitFor([&] { return !guarantor.loading(); }));
    guarantor.renderNow();
    settle();
    AutoText* banner = guarantor.findChild<AutoText*>(u"guarantorBannerText"_s);
    expectAtMostTwoLines(banner, "banner");
    // The text is too long for two lines here, so it must really have been cut and not just happen
    // to fit.
    EXPECT_TRUE(banner->item().isElided());
    expectCutToOneLine(guarantor.findChild<QLabel*>(u"guarantorDebtorName"_s), c.person, "debtor");
    expectCutToOneLine(guarantor.findChild<QLabel*>(u"walletTitle"_s), c.person, "guarantor bar title");
    const QLabel* given = guarantor.findChild<QLabel*>(u"figureAmount0"_s);
    ASSERT_TRUE(given);
    // A figure is never shortened with an ellipsis, because cut digits would state a wrong amount.
    // It keeps its whole text and is drawn in a smaller font.
    EXPECT_EQ(given->text(), formatPaisa(999999999999, u"PKR"_s));
    EXPECT_LE(given->fontMetrics().horizontalAdvance(given->text()), given->contentsRect().width());
    // Below three quarters of 15.5 points, about 11.6, which shows that the font was really
    // reduced to make the figure fit.
    EXPECT_LT(given->font().pointSizeF(), 15.5 * 0.75);
    savePng(&guarantor, u"portal_guarantor_long"_s + tag);
  }
}

}  // namespace
}  // namespace qirvane::test
