/*
 * Exercises the customer detail page against a seeded in-memory style setup: rows are written with
 * plain SQL through the parties fixture, a CustomerDetailScreen is built on them, and its named
 * child widgets are then read or clicked. The plain fixture shows the page on its own; the actions
 * fixture derives from it and hosts the page in a routed NavStack, so that snack bars, sheets,
 * dialogs and the router's location can be observed too. settle() stands between an action and its
 * check, because pages load and react through the event loop and coroutines. Rights live in the
 * fixture's permission set and in most tests are changed before a page is opened. Results are
 * checked twice where it matters, in the widgets and in the stored rows. The picture tests assert
 * nothing and only save renderings.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/pdf/pdf_present.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "core/format/money_format.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/tag_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/people/party_balance_card.h"
#include "features/parties/customer_detail_screen.h"
#include "features/parties/customer_khata_row.h"
#include "features/parties/customer_detail_widgets.h"
#include "features/common/kit/highlight_pulse.h"
#include "parties/parties_fixture.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/time_zone.h"
#include "support/event_wait.h"
#include "support/routed_stack.h"

namespace qirvane {
namespace {

using test::settle;

// Member order matters here: C++ builds members top to bottom and destroys them in reverse. The
// time zone and the virtual clock are therefore in force before the fixture creates its data, and
// `party` can be initialised last by calling into `f`.
class CustomerTabsTest : public ::testing::Test {
 protected:
  // The khata number is also bound as updated_at, so a higher number means a later update. An
  // empty description is stored as NULL rather than as an empty string. opened_at is in seconds:
  // 1,735,700,000 is 02:53:20 UTC on 1 January 2025, or 07:53:20 in Karachi, which is why the
  // tests expect 01/01/2025. A zone more than three hours west of UTC would show the day before,
  // hence the fixed zone.
  void khata(const QString& id, qint64 no, qint64 balance, const QString& name = "Khata", const QString& desc = {}) {
    f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, name, khata_no, description, balance_paisa, opened_at, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, ?, ?, ?, ?, ?, 0, ?)",
                           id, party, name, no, desc.isEmpty() ? QVariant() : QVariant(desc), balance, qint64(1'735'700'000), no);
  }
  // Dereferences the query result without a check, so the id must already have been inserted by
  // khata().
  db::Khata row(const QString& id) {
    return *query::queryOne<db::KhatasTable>(f.db->connection(), "SELECT * FROM khatas WHERE id = ?", id);
  }
  test::ScopedTimeZone tz{"Asia/Karachi"};
  ScopedVirtualTime time;
  test::PartiesFixture f;
  QString party = f.party("Zahid", "customer", {"03001234567"});
};

// Shows which text wins as a khata's title. Item names come first, at most three of them, with the
// rest counted: five items give "A · B · C +2". Without items a khata still named "Khata" takes
// its description, and failing that its number; any other name is used as it stands. The number
// moves to the subtitle unless the title already carries it, and a zero balance adds "Settled".
TEST_F(CustomerTabsTest, CardTextsFollowItemsNamesAndNumbers) {
  const Strings& s = currentStrings();
  khata("k1", 7, 5000);
  khata("k2", 8, 0, "Khata", "Fridge on installments");
  khata("k3", 9, 100, "Wedding order");
  struct Case {
    QString id;
    QStringList items;
    QString title, subtitle;
  };
  const QList<Case> cases = {
      {"k1", {}, "Khata #7", "3 Entries \u00B7 01/01/2025"},
      {"k1", {"Fan", "Iron"}, "Fan \u00B7 Iron", "#7 \u00B7 3 Entries \u00B7 01/01/2025"},
      {"k1", {"A", "B", "C", "D", "E"}, "A \u00B7 B \u00B7 C +2", "#7 \u00B7 3 Entries \u00B7 01/01/2025"},
      {"k2", {}, "Fridge on installments", "#8 \u00B7 3 Entries \u00B7 01/01/2025 \u00B7 Settled"},
      {"k3", {}, "Wedding order", "#9 \u00B7 3 Entries \u00B7 01/01/2025"},
  };
  // The entry count is passed in as 3, not counted from the database, so the "3 Entries" in the
  // expected texts does not depend on any stored entries.
  for (const Case& c : cases) {
    const KhataCardText t = khataCardText(s, row(c.id), c.items, 3);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.subtitle, c.subtitle);
  }
  // The balances are 5000, 0 and 100, which fixes the meaning of the filter index: 0 keeps the two
  // that are not zero, 1 keeps all three, 2 keeps the single settled one.
  const QList<db::Khata> all{row("k1"), row("k2"), row("k3")};
  EXPECT_EQ(filterKhatas(all, 0).size(), 2);
  EXPECT_EQ(filterKhatas(all, 1).size(), 3);
  EXPECT_EQ(filterKhatas(all, 2).size(), 1);
}

TEST_F(CustomerTabsTest, FilterSearchAndTheHiddenGroupNotice) {
  khata("k1", 7, 5000);
  khata("k2", 8, 0, "Khata", "Fridge");
  khata("k3", 9, 100);
  CustomerDetailScreen page(*f.container, party, std::nullopt, std::nullopt);
  page.resize(420, 900);
  page.show();
  settle();
  // Collects the ids of the khata rows now on the page. "custKhata_" is ten characters long, so
  // mid(10) leaves the bare id. The list is sorted because findChildren follows the widget tree,
  // and the comparison should not depend on that order.
  auto cards = [&] {
    QStringList ids;
    for (QAbstractButton* b : page.findChildren<QAbstractButton*>())
      if (b->objectName().startsWith("custKhata_")) ids << b->objectName().mid(10);
    ids.sort();
    return ids;
  };
  EXPECT_EQ(cards(), (QStringList{"k1", "k3"}));  // active: balance not zero
  page.setKhataFilter(2);
  EXPECT_EQ(cards(), QStringList{"k2"});
  page.setKhataFilter(1);
  // The typed text is applied only after a pause of 220 ms. At 219 the query is still empty, and
  // one more millisecond applies it, trimmed to "#fridge". It finds k2 by its description
  // "Fridge", so neither the letter case nor the leading # prevents a match.
  page.onKhataSearch("  #fridge ");
  time.advance(219);
  settle();
  EXPECT_EQ(page.khataQuery(), "");
  time.advance(1);
  settle();
  EXPECT_EQ(page.khataQuery(), "#fridge");
  EXPECT_EQ(cards(), QStringList{"k2"});
  // Filter and search work together: k2 is the only match for the query, but its balance is zero,
  // so the filter for open balances leaves nothing and the empty-list label appears.
  page.setKhataFilter(0);
  EXPECT_TRUE(page.findChild<QLabel*>("custKhatasNone"));
  // Khatas in a hidden group leave the list and show the notice.
  f.db->connection().run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('g1', 'b1', 'Old', 1, 0, 0)");
  f.db->connection().run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES ('m1', 'b1', 'g1', 'k1', 0, 0), ('m2', 'b1', 'g1', 'k3', 0, 0)");
  // The khata row carries its own in_hidden_group flag beside the membership rows, and the test
  // writes both by hand so that they agree.
  f.db->connection().run("UPDATE khatas SET in_hidden_group = 1 WHERE id IN ('k1', 'k3')");
  // Clearing the search goes through the same 220 ms pause, so the clock has to be moved on before
  // the notice is looked up.
  page.onKhataSearch("");
  time.advance(220);
  settle();
  auto* notice = page.findChild<QLabel*>("custHiddenText");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), "2 khatas of this customer are hidden in a group");
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// Adds a window with a NavStack to the tab fixture, for tests that need navigation, snack bars or
// sheets. Both belong to the fixture object, so they are made anew for each test.
class CustomerActionsTest : public CustomerTabsTest {
 protected:
  void SetUp() override {
    stack = test::routedStack(window, *f.container, {420, 860});
    settle();
  }
  // The router is a single shared instance that outlives the test. Its view is cleared here
  // because TearDown runs before the fixture's members, the window among them, are destroyed.
  void TearDown() override { AppRouter::instance().setView(nullptr); }
  // Builds a page with neither a highlight nor a starting tab and pushes it on the stack. Calling
  // it again puts a new page on top without popping the earlier one, which the tests use to see a
  // page built under changed rights.
  CustomerDetailScreen* open(const QString& id) {
    auto* page = new CustomerDetailScreen(*f.container, id, std::nullopt, std::nullopt);
    stack->pushPage(page, "CustomerDetailScreen");
    settle();
    return page;
  }
  // Returns the message of a visible snack bar, the last one in findChildren order if several are
  // visible, or an empty string when none is. Hidden bars are skipped, so a message that has gone
  // does not count.
  QString snack() {
    QString shown;
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) shown = bar->message();
    return shown;
  }
  QWidget window;
  NavStack* stack = nullptr;
};

// Walks through the conditions in the order the page checks them: a linked login first, then an
// amount owed, then the time since the last reminder. Each step removes just one obstacle, so the
// message shown belongs to the next one.
TEST_F(CustomerActionsTest, RemindersNeedALoginSomethingOwedAndTheCooldown) {
  auto* page = open(party);
  auto r1 = test::startVoid(page->remind());
  settle();
  EXPECT_EQ(snack(), "This customer has no app login yet");
  f.db->connection().run("UPDATE parties SET linked_user_id = 'cust1' WHERE id = ?", party);
  settle();
  auto r2 = test::startVoid(page->remind());
  settle();
  EXPECT_EQ(snack(), currentStrings()[Txt::ptyNothingToRemind]);
  // The two refusals must not only show a message but also leave no notification behind.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM notifications"), 0);
  khata("k1", 7, 120000);
  // The customer's total is set to the same 120000 as the khata, since the khata row is inserted
  // directly and the two figures have to agree.
  f.db->connection().run("UPDATE parties SET balance_paisa = 120000 WHERE id = ?", party);
  settle();
  auto r3 = test::startVoid(page->remind());
  settle();
  EXPECT_EQ(snack(), "Reminder sent");
  // The virtual clock barely moves between the sent reminder and this one, so the cooldown is
  // still almost whole. Only the beginning of the message is compared, which leaves whatever
  // follows the hours free.
  auto r4 = test::startVoid(page->remind());
  settle();
  EXPECT_TRUE(snack().startsWith("You can remind again in 16h")) << snack().toStdString();
}

TEST_F(CustomerActionsTest, ADeepLinkToThePartyPulsesItsCard) {
  // The third constructor argument is the highlight target. Both pages are locals with the window
  // as parent; they are destroyed when the test body ends, before the window, and Qt removes a
  // destroyed child from its parent, so nothing is deleted twice.
  CustomerDetailScreen linked(*f.container, party, QString("party"), std::nullopt, &window);
  settle();
  auto* pulse = linked.findChild<HighlightPulse*>("custHeroPulse");
  ASSERT_TRUE(pulse);
  EXPECT_TRUE(pulse->isActive());
  CustomerDetailScreen plain(*f.container, party, std::nullopt, std::nullopt, &window);
  settle();
  // The pulse widget exists on a page without a highlight as well; only its active state differs.
  EXPECT_FALSE(plain.findChild<HighlightPulse*>("custHeroPulse")->isActive());
}

// Each khata is one row: a status tile, the title over its number and status, the
// amount at the end in the colour of its sign. A tap opens the khata's ledger.
TEST_F(CustomerActionsTest, KhataRowsShowNumberStatusAndBalanceAndOpenTheLedger) {
  khata("k1", 7, 5000);
  khata("k2", 8, 0, "Wedding order");
  khata("k3", 9, -2500);
  auto* page = open(party);
  // Filter 1 lists all khatas. The default would leave out k2, whose balance is zero.
  page->setKhataFilter(1);
  settle();
  struct Case {
    QString id, icon, title, subtitle;
    qint64 balance;
  };
  for (const Case& c : {Case{"k1", "outlined/receipt_long", "Khata #7", "0 Entries \u00B7 01/01/2025", 5000},
                        Case{"k2", "outlined/check_circle", "Wedding order", "#8 \u00B7 0 Entries \u00B7 01/01/2025 \u00B7 Settled", 0},
                        Case{"k3", "outlined/receipt_long", "Khata #9", "0 Entries \u00B7 01/01/2025", -2500}}) {
    SCOPED_TRACE(c.id.toStdString());
    auto* row = page->findChild<CustomerKhataRow*>("custKhata_" + c.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->view().icon, c.icon);
    EXPECT_EQ(row->view().title, c.title);
    EXPECT_EQ(row->view().subtitle, c.subtitle);
    // The amount is formatted from the absolute balance, so -2500 and 2500 give the same text. The
    // sign survives only in the colour, which is why the colour is checked beside it.
    EXPECT_EQ(row->view().amount, formatPaisa(std::abs(c.balance), QStringLiteral("PKR")));
    EXPECT_EQ(row->view().amountColor, money().forAmount(c.balance));
    EXPECT_LE(row->height(), 80);  // one row, not a stacked two-line button
  }
  // Searches by class as well as by name: the ids must belong to the row widget and not to
  // ordinary push buttons.
  EXPECT_TRUE(page->findChildren<QPushButton*>(QRegularExpression("^custKhata_")).isEmpty());
  // Without "view_balances" the rows carry no amount.
  f.perms.remove("view_balances");
  // Sets the filter again once the right is gone, then looks the rows up afresh instead of reusing
  // earlier pointers, which a rebuilt list could have left behind.
  page->setKhataFilter(1);
  settle();
  EXPECT_FALSE(page->findChild<CustomerKhataRow*>("custKhata_k1")->view().amount);
  // The route is built from the khata's id, k3, and not from its number 9. Opening the ledger
  // still works without the right to see balances.
  QTest::mouseClick(page->findChild<CustomerKhataRow*>("custKhata_k3"), Qt::LeftButton);
  settle();
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/ledger/k3");
}

// A long amount shrinks to the room it has instead of wrapping or being cut.
TEST(CustomerKhataRowTest, AmountShrinksToFitNarrowRows) {
  // The last field of the view is left at its default because the test reads only sizes and text.
  CustomerKhataRow row({"outlined/receipt_long", "Fan \u00B7 Iron \u00B7 Kettle", "#7 \u00B7 3 Entries", "Rs 12,345,678,901", {}});
  struct Case {
    int width;
    bool shrunk;
  };
  for (const Case& c : {Case{640, false}, Case{300, true}}) {
    // The height comes from the row's own size hint, so width is the only thing that varies. 16
    // pixels is the full size of the amount: at 640 it is kept, at 300 the font drops below it.
    row.resize(c.width, row.sizeHint().height());
    EXPECT_EQ(row.amountPixelSize() < 16, c.shrunk) << c.width;
  }
  // Shrinking touches only the drawing. text() still returns title, subtitle and the whole amount,
  // one per line, even though the row is at its narrow width here.
  EXPECT_EQ(row.text(), "Fan \u00B7 Iron \u00B7 Kettle\n#7 \u00B7 3 Entries\nRs 12,345,678,901");
}

// The balance card counts the customer's khatas: one "account", more "accounts".
TEST_F(CustomerActionsTest, BalanceCardCountsOneAccountOrMany) {
  struct Case {
    int khatas;
    AppLanguage lang;
    QString text;
  };
  for (const Case& c : {Case{1, AppLanguage::en, "1 account"}, Case{1, AppLanguage::ur, "1 account"},
                        Case{1, AppLanguage::hi, "1 account"}, Case{2, AppLanguage::en, "2 accounts"},
                        Case{2, AppLanguage::ur, "2 accounts"}}) {
    SCOPED_TRACE(c.text.toStdString() + " " + appLanguageName(c.lang).toStdString());
    // Khatas of the previous case are removed first, since ids start at k0 in each round and the
    // count on the card has to be exactly this case's number.
    f.db->connection().run("DELETE FROM khatas");
    for (int i = 0; i < c.khatas; ++i) khata("k" + QString::number(i), i + 1, 1000);
    // The language must be in place before the page is built, and it lasts until the end of the
    // round. The Urdu and Hindi cases expect the same words as English, "account" and "accounts".
    test::MemoryLanguage language(c.lang);
    auto* page = open(party);
    auto* card = page->findChild<PartyBalanceCard*>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->countText().toStdString(), c.text.toStdString());
  }
}

// The khatas tab of a customer with three khatas and of one with a single khata, for review.
// On a wide window the two columns keep to 1100 together, centred, with a 380 left one.
TEST_F(CustomerTabsTest, TwoColumnsKeepTo1100Centred) {
  // At 1000 the columns take the whole width. At 1600 they stop at 1100, which leaves 500 over, or
  // 250 on each side.
  const struct {
    int width;
    int columns;
  } cases[] = {{1000, 1000}, {1600, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    CustomerDetailScreen page(*f.container, party, std::nullopt, std::nullopt);
    page.resize(c.width, 800);
    page.show();
    settle();
    auto* pair = page.findChild<QWidget*>("custDetailColumns");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->width(), c.columns);
    const int left = pair->mapTo(&page, QPoint(0, 0)).x();
    // Compares the left margin with what remains on the right of the pair. One pixel of difference
    // is allowed because an odd remainder cannot be halved exactly.
    EXPECT_NEAR(left, page.width() - left - pair->width(), 1);
    EXPECT_EQ(page.findChild<QWidget*>("custDetailLeft")->width(), 380);
  }
}

// Saves 24 pictures: two themes, three languages, two window sizes and two customers. The khatas
// cover a positive, a zero and a negative balance so that each look appears.
TEST_F(CustomerTabsTest, KhataTabPictures) {
  khata("k1", 7, 500000);
  khata("k2", 8, 0, "Khata", "Fridge on installments");
  khata("k3", 9, -250000, "Wedding order");
  const QString amna = f.party("Amna Bibi", "customer", {"03004445556"});
  f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, opened_at, created_at, updated_at) "
                         "VALUES ('a1', 'b1', ?, 'Khata', 1, 300000, 1735700000, 0, 1)", amna);
  for (const bool dark : {false, true}) {
    // Theme and language are scoped objects declared outside the page, so they are set before it
    // is built and are still in force when it is destroyed.
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // The width goes through a separate arg() call because the form of arg() that takes
        // several values at once accepts only strings.
        const QString suffix = QStringLiteral("%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width());
        for (const auto& [who, name] : {std::pair{party, QStringLiteral("customer_khatas_")}, std::pair{amna, QStringLiteral("customer_one_khata_")}}) {
          CustomerDetailScreen page(*f.container, who, std::nullopt, std::nullopt);
          page.resize(size);
          page.show();
          settle();
          // Shows all khatas, so that the settled one is in the picture too.
          page.setKhataFilter(1);
          settle();
          // renderNow() comes after the last settle() and right before saving, so the picture
          // shows the page with the filter already applied.
          page.renderNow();
          test::savePng(&page, name + suffix);
        }
      }
    }
  }
}

// Zahid stands guarantor for two live khatas of Amna; a third guarantee points at a
// deleted khata and counts nowhere.
class CustomerGuaranteesTest : public CustomerTabsTest {
 protected:
  // The base fixture has no SetUp of its own to call. The live khatas hold 500000 and 200000,
  // together 700000; the deleted one holds 900000, so counting it by mistake would give 1600000
  // and could not go unnoticed. Its guarantor row is an ordinary live one: only the khata itself
  // is marked as deleted.
  void SetUp() override {
    amna = f.party("Amna Bibi", "customer", {"03004445556"});
    auto& c = f.db->connection();
    for (const auto& [id, no, balance, deleted] : {std::tuple{"g1", 11, 500000, false}, std::tuple{"g2", 12, 200000, false},
                                                   std::tuple{"g3", 13, 900000, true}}) {
      c.run("INSERT INTO khatas (id, business_id, party_id, name, khata_no, balance_paisa, opened_at, created_at, updated_at, deleted_at) "
            "VALUES (?, 'b1', ?, 'Khata', ?, ?, 1735700000, 0, ?, ?)",
            QString(id), amna, qint64(no), qint64(balance), qint64(no), deleted ? QVariant(qint64(5)) : QVariant());
      c.run("INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, updated_at) "
            "VALUES (?, 'b1', ?, ?, 0, 0)",
            QStringLiteral("kg-") + id, QString(id), party);
    }
  }
  QString amna;
};

// Runs once with and once without the right to see balances. Both rounds open the page through its
// fourth argument, which names the starting tab.
TEST_F(CustomerGuaranteesTest, TheTabOpensWithItsHeadingAndTheGuaranteedTotals) {
  struct Case {
    bool balances;
    qint64 shownPaisa;  // what the summary card shows, -1 for a hidden amount
  };
  for (const Case& c : {Case{true, 700000}, Case{false, -1}}) {
    SCOPED_TRACE(c.balances);
    // Starts each round from the full set of rights, so what one case removed does not carry over
    // into the next.
    f.perms = test::allPartyPerms();
    if (!c.balances) f.perms.remove("view_balances");
    CustomerDetailScreen page(*f.container, party, std::nullopt, QString("guarantees"));
    page.resize(420, 900);
    page.show();
    settle();
    // Confirms that the name "guarantees" led to tab index 1 before anything inside the tab is
    // looked up.
    ASSERT_EQ(page.effectiveTab(), 1);
    auto* tab = page.findChild<QWidget*>("custGuaranteesTab");
    ASSERT_TRUE(tab);
    auto* title = tab->findChild<QLabel*>("custGuaranteesTitle");
    auto* subtitle = tab->findChild<QLabel*>("custGuaranteesSubtitle");
    ASSERT_TRUE(title && subtitle);
    EXPECT_EQ(title->text(), "Guaranteeing for others");
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(subtitle->text(), "All khatas this customer has given guarantee for");
    auto* card = tab->findChild<PartyBalanceCard*>("custGuaranteeSummary");
    ASSERT_TRUE(card);
    // The card keeps the real total of 700000 even when balances are hidden. Only the displayed
    // text becomes a dash and the colour muted, so the figure itself is checked the same way in
    // both rounds.
    EXPECT_EQ(card->shown().balancePaisa, 700000) << "the deleted khata stays out of the totals";
    EXPECT_EQ(card->shown().khataCount, 2);
    EXPECT_EQ(card->amountText(), c.shownPaisa < 0 ? QStringLiteral("—") : formatPaisa(c.shownPaisa, QStringLiteral("PKR")));
    EXPECT_EQ(card->amountColor(), c.balances ? money().positive : sky().muted) << "the shop is owed: shop-side colour";
    // Heading, then the totals, then the rows of the guaranteed khatas.
    EXPECT_LT(title->mapTo(&page, QPoint()).y(), card->mapTo(&page, QPoint()).y());
    auto* row = tab->findChild<CustomerKhataRow*>("custGuarantee_g1");
    ASSERT_TRUE(row);
    EXPECT_LT(card->mapTo(&page, QPoint()).y(), row->mapTo(&page, QPoint()).y());
    EXPECT_EQ(row->view().amount.has_value(), c.balances);
    EXPECT_FALSE(tab->findChild<QWidget*>("custGuarantee_g3"));
  }
}

// Saves 12 pictures of the guarantees tab: two themes, three languages and two sizes. The
// fixture's SetUp has already provided the guaranteed khatas.
TEST_F(CustomerGuaranteesTest, Pictures) {
  for (const bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        CustomerDetailScreen page(*f.container, party, std::nullopt, QString("guarantees"));
        page.resize(size);
        page.show();
        settle();
        page.renderNow();
        test::savePng(&page, QStringLiteral("customer_guarantees_%1_%2_%3")
                                 .arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
      }
    }
  }
}

// The review line of the details tab: "Review" until one is written, edited in its own
// dialog, an emptied text taking it away; without the edit right it cannot be tapped.
TEST_F(CustomerActionsTest, TheReviewIsEditedFromTheDetailsTab) {
  // The rating is set beforehand so that the test can tell whether saving the review text disturbs
  // the stars.
  f.db->connection().run("UPDATE parties SET rating = 4 WHERE id = ?", party);
  auto* page = open(party);
  page->setTab(2);
  settle();
  // Looks the button up anew on each call, because saving may rebuild the tab and an older pointer
  // could then be stale.
  const auto review = [&] { return page->findChild<QToolButton*>("custReview"); };
  // Dialogs are searched among all widgets of the application and not under the page, and only a
  // visible one counts, so a closed dialog still awaiting deletion is passed over.
  const auto dialog = []() -> QDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "custReviewDialog" && d->isVisible()) return d;
    return nullptr;
  };
  ASSERT_TRUE(review());
  EXPECT_EQ(review()->text(), currentStrings()[Txt::review]);
  // The order matters: the first round stores a text, the second empties it again. Surrounding
  // spaces are trimmed, so "  Pays on the 5th  " is stored as "Pays on the 5th".
  for (const char* typed : {"  Pays on the 5th  ", ""}) {
    SCOPED_TRACE(typed);
    review()->click();
    QDialog* d = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (d = dialog()) != nullptr; }, 2000));
    auto* field = d->findChild<QTextEdit*>("custReviewField");
    ASSERT_TRUE(field);
    field->setPlainText(QString::fromUtf8(typed));
    d->findChild<QPushButton*>("custReviewSave")->click();
    settle();
    settle();
    const QString stored = query::scalar<QString>(f.db->connection(), "SELECT IFNULL(rating_note, '<none>') FROM parties WHERE id = '" + party + "'");
    EXPECT_EQ(stored, *typed ? QString("Pays on the 5th") : QString("<none>"));
    EXPECT_EQ(f.count("SELECT rating FROM parties WHERE id = '" + party + "'"), 4);  // the stars stay
    ASSERT_TRUE(review());
    EXPECT_EQ(review()->text(), *typed ? QString("Pays on the 5th") : currentStrings()[Txt::review]);
  }
  // Rights are changed first and a new page is opened afterwards, so the button is judged on a
  // page built under those rights. Without the edit right it is still there, only disabled.
  f.perms.remove("edit_customer");
  auto* other = open(party);
  other->setTab(2);
  settle();
  auto* locked = other->findChild<QToolButton*>("custReview");
  ASSERT_TRUE(locked);
  EXPECT_FALSE(locked->isEnabled());
  // The right to rate alone opens the stars and the review, and a star is stored.
  f.perms.insert("rate_customer");
  auto* rater = open(party);
  rater->setTab(2);
  settle();
  ASSERT_TRUE(rater->findChild<QToolButton*>("custReview"));
  EXPECT_TRUE(rater->findChild<QToolButton*>("custReview")->isEnabled());
  // The stored rating was 4, so a 2 afterwards can only come from this click.
  auto* star = rater->findChild<QToolButton*>("custStar2");
  ASSERT_TRUE(star && star->isEnabled());
  star->click();
  settle();
  EXPECT_EQ(f.count("SELECT rating FROM parties WHERE id = '" + party + "'"), 2);
}

// Stands in for the image picker. The coroutine awaits nothing, so its result is ready at once: no
// image bytes, only the storage key that the page is expected to save.
QCoro::Task<std::optional<PartyImagePick>> pickedPhoto() {
  co_return PartyImagePick{QByteArray(), QStringLiteral("biz/b1/party_photo/new.jpg")};
}

// The avatar on the customer's page: with the edit right and no photo a tap picks one;
// a stored photo opens its preview, offering change and delete only with the right.
TEST_F(CustomerActionsTest, TheAvatarOpensOrPicksThePhoto) {
  int picks = 0;
  // Replaces the picker in the container. The function itself is no coroutine, so the count goes
  // up the moment it is called. It refers to the local counter and must not be called once the
  // test body has ended.
  f.container->read(partyImageSeamProvider).pick = [&](QWidget*, QString, QString kind) {
    ++picks;
    EXPECT_EQ(kind, "party_photo");
    return pickedPhoto();
  };
  const auto shownNamed = [](const char* name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
  };
  struct Case {
    const char* name;
    bool photo, right;
    bool enabled, picked, preview, editable;
  };
  // The table follows two rules. The avatar can be tapped if there is a photo or the edit right; a
  // tap opens the preview if there is a photo and the picker if there is none. Change and delete
  // need both a photo and the right.
  const Case cases[] = {{"no photo, may edit", false, true, true, true, false, false},
                        {"no photo, may not", false, false, false, false, false, false},
                        {"photo, may edit", true, true, true, false, true, true},
                        {"photo, may not", true, false, true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    f.db->connection().run(c.photo ? "UPDATE parties SET photo_url = 'biz/b1/party_photo/a.jpg' WHERE id = ?"
                                   : "UPDATE parties SET photo_url = NULL WHERE id = ?",
                           party);
    if (c.right) f.perms << "edit_customer";
    else f.perms.remove("edit_customer");
    // Reset per case, so the check below sees only this case's tap.
    picks = 0;
    auto* page = open(party);
    auto* avatar = page->findChild<QToolButton*>("custAvatar");
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->isEnabled(), c.enabled);
    // With a disabled avatar there is nothing to click. This page stays on the stack and the next
    // case opens its own on top.
    if (!c.enabled) continue;
    avatar->click();
    settle();
    EXPECT_EQ(picks, c.picked ? 1 : 0);
    if (c.picked) {
      // The picker's key must reach the customer's row, which shows that the result was saved and
      // not merely displayed.
      EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE photo_url = 'biz/b1/party_photo/new.jpg'"), 1);
    }
    QWidget* close = nullptr;
    if (c.preview) {
      ASSERT_TRUE(test::waitFor([&] { return shownNamed("imagePreview") != nullptr; }, 2000));
      EXPECT_EQ(shownNamed("viewerDelete") != nullptr, c.editable);
      EXPECT_EQ(shownNamed("viewerChange") != nullptr, c.editable);
      close = shownNamed("viewerClose");
    }
    if (close) QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
    // Any dialog still open is rejected before the page is popped. The lookups above search the
    // whole application, so a preview left over from one case would be found by the next.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    settle();
    stack->pop();
    settle();
  }
}

TEST_F(CustomerActionsTest, DetailsShowTheCnicPhotosOnDemand) {
  f.db->connection().run("UPDATE parties SET cnic_photo_url = 'biz/b1/cnic_photo/a.jpg' WHERE id = ?", party);
  auto* page = open(party);
  page->setTab(2);
  settle();
  // The thumbnails are not merely hidden before the toggle is clicked: the widget does not exist
  // yet.
  EXPECT_FALSE(page->findChild<QWidget*>("custCnicThumb_cnic_front"));
  auto* toggle = page->findChild<QToolButton*>("custCnicPhotos");
  ASSERT_TRUE(toggle);
  toggle->click();
  settle();
  EXPECT_TRUE(page->findChild<QWidget*>("custCnicThumb_cnic_front"));
  // Only the front photo has been stored, so the back gets no thumbnail.
  EXPECT_FALSE(page->findChild<QWidget*>("custCnicThumb_cnic_back"));
  {
    // The card holds the picture with its caption on a band at its foot.
    auto* card = page->findChild<QPushButton*>("custCnicCard_cnic_front");
    auto* band = page->findChild<QLabel*>("custCnicBand_cnic_front");
    ASSERT_TRUE(card && band);
    EXPECT_EQ(band->parentWidget(), card);
    EXPECT_EQ(band->text(), currentStrings()[Txt::cnicFront]);
    // The band is a direct child of the card, so its geometry is in the card's coordinates and can
    // be compared with the card's own rectangle.
    EXPECT_EQ(band->geometry().bottom(), card->rect().bottom());
    EXPECT_TRUE(card->findChild<R2Image*>());
  }
  // Deleting the picture from its preview asks first: "Cancel" keeps it, "Delete" takes it away.
  const auto shownAction = [](const char* name) -> QWidget* {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
  };
  const auto confirm = []() -> QDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "confirmDialog" && d->isVisible()) return d;
    return nullptr;
  };
  // "Cancel" has to come first: it leaves the photo in place for the second round, which then
  // deletes it.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    // Fetched again in each round, as the tab may have been rebuilt since the last one.
    auto* thumb = page->findChild<QWidget*>("custCnicThumb_cnic_front");
    ASSERT_TRUE(thumb);
    thumb->findChild<QPushButton*>()->click();
    QWidget* remove = nullptr;
    // The assignment inside the condition keeps the widget that ended the wait, so it need not be
    // searched for a second time.
    ASSERT_TRUE(test::waitFor([&] { return (remove = shownAction("viewerDelete")) != nullptr; }, 2000));
    QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
    QDialog* question = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (question = confirm()) != nullptr; }, 2000));
    EXPECT_EQ(question->findChild<AutoText*>("confirmMessage")->text(), currentStrings()[Txt::removeThisPhoto]);
    // Counted while the question is still open: nothing may be removed before it is answered.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE cnic_photo_url IS NOT NULL"), 1);
    question->findChild<QPushButton*>(yes ? "confirmYes" : "confirmNo")->click();
    settle();
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE cnic_photo_url IS NOT NULL"), yes ? 0 : 1);
  }
  // With nobody signed in there is nobody to record a removal under: Delete asks nothing.
  f.db->connection().run("UPDATE parties SET cnic_photo_url = 'biz/b1/cnic_photo/a.jpg' WHERE id = ?", party);
  // The row was changed with plain SQL, so the change is announced by hand to make the open page
  // show the photo again.
  f.db->announce({"parties"});
  settle();
  auto* thumb = page->findChild<QWidget*>("custCnicThumb_cnic_front");
  ASSERT_TRUE(thumb);
  forgetLastKnownUserId();
  // The last known user is shared beyond this test. The guard restores it on every way out,
  // including a failed ASSERT, which returns from the body early.
  const auto signedBackIn = qScopeGuard([] { setLastKnownUserId(QStringLiteral("u1")); });
  thumb->findChild<QPushButton*>()->click();
  QWidget* remove = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (remove = shownAction("viewerDelete")) != nullptr; }, 2000));
  QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
  settle();
  // Proving that no dialog appears takes waiting: the search runs for 300 ms and is expected to
  // end without a result.
  EXPECT_FALSE(QTest::qWaitFor([&] { return confirm() != nullptr; }, 300));
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE cnic_photo_url IS NOT NULL"), 1);
}

// A customer in many groups: the chips wrap inside the card on a narrow page.
// The details tab's further phone, WhatsApp number and e-mail each end with their own
// action: dialling, the chat, a mail. Without the contact right none of them shows.
TEST_F(CustomerActionsTest, DetailRowsDialChatAndMail) {
  // A registry local to the test takes the place of the shared one, so the links the page opens
  // are recorded here and do not start another program. The handler answers true, as a successful
  // launch would.
  PluginRegistry registry;
  PluginRegistry* previous = PluginRegistry::instance();
  PluginRegistry::setInstance(&registry);
  QStringList opened;
  registry.registrarFor(QStringLiteral("UrlLauncherPlugin"))
      ->channel(channels::urlLauncher())
      .onSync(QStringLiteral("launch"), [&opened](const QVariantMap& a) -> QVariant {
        opened << a.value(QStringLiteral("url")).toString();
        return true;
      });
  // The second phone number is what gives the details tab a further row to dial; the button
  // custDial2 belongs to it.
  const QString many = f.party("Bilal", "customer", {"03001234567", "03217654321"});
  f.db->connection().run("UPDATE parties SET whatsapp = '03331112222', email = 'bilal@shop.pk' WHERE id = ?", many);
  auto* page = open(many);
  page->setTab(2);
  settle();
  const struct {
    const char* button;
    const char* url;
  } cases[] = {
      {"custDial2", "tel:03217654321"},
      {"custWhatsAppOpen", "https://wa.me/923331112222"},
      {"custMailOpen", "mailto:bilal%40shop.pk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    opened.clear();
    auto* b = page->findChild<QToolButton*>(QString::fromLatin1(c.button));
    ASSERT_TRUE(b);
    b->click();
    settle();
    ASSERT_EQ(opened.size(), 1);
    // Only the beginning is compared, so the page may append more to the link, such as a prepared
    // text.
    EXPECT_TRUE(opened[0].startsWith(QString::fromLatin1(c.url))) << opened[0].toStdString();
  }
  f.perms.remove("view_customer_contact");
  auto* hidden = open(many);
  hidden->setTab(2);
  settle();
  EXPECT_FALSE(hidden->findChild<QToolButton*>("custDial2"));
  EXPECT_FALSE(hidden->findChild<QToolButton*>("custWhatsAppOpen"));
  PluginRegistry::setInstance(previous);
}

TEST_F(CustomerActionsTest, GroupChipsWrapInsideTheCard) {
  // Six groups with fairly long names are more than one line can hold in the 420-wide window,
  // which forces the chips to wrap.
  TagRepo& tags = f.container->read(tagRepoProvider);
  for (const char* name : {"Main bazaar street", "Wholesale buyers", "Sunday market", "Old customers", "Mosque road", "Friends"})
    tags.addMember("b1", tags.create("b1", "u1", QString::fromUtf8(name)), party, "u1");
  auto* page = open(party);
  page->setTab(2);
  settle();
  auto* card = page->findChild<QWidget*>("custGroupsCard");
  ASSERT_TRUE(card);
  EXPECT_LE(card->width(), window.width());
  QSet<int> rows;
  // The underscore at the end of the prefix matters: it leaves out the chip's inner parts, whose
  // names begin with custGroupChipName_ and custGroupChipRemove_.
  for (QWidget* chip : card->findChildren<QWidget*>())
    if (chip->objectName().startsWith("custGroupChip_")) {
      // The mapped point lies one pixel past the chip's last column, so it may equal the card's
      // width but not exceed it.
      EXPECT_LE(chip->mapTo(card, QPoint(chip->width(), 0)).x(), card->width()) << chip->objectName().toStdString();
      // The set keeps one entry per distinct y, so its size is the number of chip rows. More than
      // one means that they wrapped.
      rows.insert(chip->y());
    }
  EXPECT_GT(rows.size(), 1);
}

TEST_F(CustomerActionsTest, MenuEntriesFollowRightsAndDeleteGoesHome) {
  f.perms << "customer_statement" << "edit_business";
  auto* page = open(party);
  // The statement's picture is offered only where this machine can make one.
  const QString asImage = currentStrings()[Txt::sendAsImage];
  // The support flag is shared, so it is set explicitly for each round before the menu is opened;
  // the menu is opened anew to pick up the value.
  for (const bool png : {false, true}) {
    pdf::DocPngSupport::instance().set(png);
    auto shown = test::startVoid(page->openMenu());
    settle();
    auto* row = window.findChild<ActionSheetRow*>("custMenuStatement");
    ASSERT_TRUE(row);
    bool offered = false, settings = false;
    // The statement entry can carry several small buttons at its end. Both wanted ones are looked
    // for across all of them, so their order does not matter.
    for (const SheetTrailing& t : row->action().trailing) {
      offered = offered || t.tooltip == asImage;
      settings = settings || (t.icon == "outlined/settings" && t.tooltip == "Customize");
    }
    EXPECT_EQ(offered, png);
    EXPECT_TRUE(settings);
    // The sheet is closed through the NavStack that holds the row, so the next round finds the row
    // of its own menu.
    if (NavStack* nav = NavStack::of(row)) nav->pop();
    settle();
    settle();
  }
  auto menu = test::startVoid(page->openMenu());
  settle();
  EXPECT_TRUE(window.findChild<QWidget*>("custMenuStatement"));
  EXPECT_TRUE(window.findChild<QWidget*>("custMenuEdit"));
  EXPECT_TRUE(window.findChild<QWidget*>("custMenuDelete"));
  EXPECT_FALSE(window.findChild<QWidget*>("custMenuMove"));  // no transfer service
  QPointer<CustomerDetailScreen> alive(page);
  ASSERT_TRUE(alive);
  // Started directly instead of through the menu entry. The call waits at its question, so the
  // test goes on while it is pending and the dialog can be answered below.
  auto del = test::startVoid(page->deleteParty());
  settle();
  QDialog* confirm = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) confirm = d;
  ASSERT_TRUE(confirm);
  confirm->accept();
  settle();
  // Deleting only stamps deleted_at; the row itself stays in the table.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL"), 1);
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/");
}

// The customer went to the trash elsewhere while the question was open: the refusal
// is shown and the page stays, instead of going home as if this delete had worked.
TEST_F(CustomerActionsTest, ARefusedDeleteSaysWhyAndStays) {
  auto* page = open(party);
  const QString before = AppRouter::instance().currentLocation();
  auto del = test::startVoid(page->deleteParty());
  settle();
  QDialog* confirm = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) confirm = d;
  ASSERT_TRUE(confirm);
  // Moves the customer to the trash while the question is open, so the page's own delete then
  // meets a customer that is already gone.
  ASSERT_EQ(f.container->read(partyRepoProvider).moveToTrash(party, "u1"), LedgerResult::Written);
  // Counted after the first move, which may have queued changes of its own. Any difference later
  // would come from the refused delete.
  const qint64 outbox = f.count("SELECT COUNT(*) FROM outbox");
  confirm->accept();
  settle();
  EXPECT_EQ(snack(), currentStrings()[Txt::deletedFindInTrash]);
  EXPECT_EQ(AppRouter::instance().currentLocation(), before);
  EXPECT_EQ(stack->top(), page);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbox"), outbox);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A member's page follows the owner's change of rights while it is open, and a deep
// link's highlight is not played again by the rebuilds that follow.
TEST(CustomerPageRights, TheActionRowFollowsRightsAndThePulsePlaysOnce) {
  // Builds its own fixture in place of the shared one because it needs a staff member whose rights
  // can be changed while the page is open.
  test::ScopedTimeZone tz{"Asia/Karachi"};
  ScopedVirtualTime time;
  test::PartiesFixture f(QStringLiteral("staffparty"), true);
  const QString party = f.party("Zahid", "customer", {"03001234567"});
  f.setStaffRights({"view_customers"});
  settle();
  // The pulse has to be caught while it plays, so animations run at normal speed here. The virtual
  // clock then keeps it from finishing by itself. Instant mode is switched on again at the end
  // because the setting is shared.
  AnimationSpeed::setInstant(false);
  CustomerDetailScreen page(*f.container, party, QString("party"), std::nullopt);
  page.resize(420, 860);
  page.show();
  settle();
  // A QPointer becomes null when its widget is destroyed. A rebuild that replaced the pulse
  // therefore shows up as a failed check and not as a dangling pointer.
  QPointer<HighlightPulse> pulse = page.findChild<HighlightPulse*>("custHeroPulse");
  ASSERT_TRUE(pulse);
  EXPECT_TRUE(pulse->isPlaying());
  struct Case {
    QStringList rights;
    bool remind, call, newKhata;
  };
  // Each call replaces the whole set of rights: the third case lists only the contact right, so
  // the reminder and the new-khata button allowed by the second must disappear again.
  for (const Case& c : {Case{{"send_reminders"}, true, false, false},
                        Case{{"send_reminders", "view_customer_contact", "add_khata"}, true, true, true},
                        Case{{"view_customer_contact"}, false, true, false}}) {
    SCOPED_TRACE(c.rights.join(",").toStdString());
    f.setStaffRights(c.rights);
    settle();
    EXPECT_EQ(page.findChild<QToolButton*>("custActRemind") != nullptr, c.remind);
    EXPECT_EQ(page.findChild<QToolButton*>("custHeroCall") != nullptr, c.call);
    EXPECT_EQ(page.findChild<QWidget*>("custNewKhata") != nullptr, c.newKhata);
    ASSERT_TRUE(pulse) << "the rebuild replaced the highlight and played it again";
    // Also rules out a second pulse being created beside the one that survived.
    EXPECT_EQ(page.findChild<HighlightPulse*>("custHeroPulse"), pulse.data());
    EXPECT_TRUE(pulse->isVisible());
  }
  AnimationSpeed::setInstant(true);
}

// A new group typed in the add-to-group sheet is made with the customer in it, or not at
// all: a refused membership leaves no empty group, and the sheet keeps the name for a retry.
TEST_F(CustomerActionsTest, ANewGroupComesWithItsMemberOrNotAtAll) {
  auto* page = open(party);
  page->setTab(2);
  settle();
  auto* add = page->findChild<QPushButton*>("custGroupAdd");
  ASSERT_TRUE(add);
  add->click();
  QLineEdit* name = nullptr;
  // Waits until the field both exists and is visible, since the sheet may create it before showing
  // it.
  ASSERT_TRUE(test::waitFor([&] { return (name = window.findChild<QLineEdit*>("custNewGroupName")) && name->isVisible(); }, 2000));
  name->setText("Wholesale");
  // The trigger makes SQLite refuse each new membership row while groups can still be inserted.
  // The group is written in the same operation, so a count of zero below shows that it was undone
  // together with the refused membership.
  f.db->connection().run("CREATE TRIGGER refuse_party_tags BEFORE INSERT ON party_tags BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  window.findChild<QPushButton*>("custNewGroupAdd")->click();
  settle();
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM tags WHERE deleted_at IS NULL"), 0) << "no group without its member";
  EXPECT_EQ(snack(), currentStrings()[Txt::somethingWentWrong]);
  ASSERT_TRUE(name->isVisible());
  EXPECT_EQ(name->text(), "Wholesale");
  f.db->connection().run("DROP TRIGGER refuse_party_tags");
  // The retry uses the same open sheet and the name kept in it, now that memberships can be stored
  // again.
  window.findChild<QPushButton*>("custNewGroupAdd")->click();
  settle();
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM tags WHERE deleted_at IS NULL"), 1);
  EXPECT_EQ(f.count(QString("SELECT COUNT(*) FROM party_tags WHERE party_id = '%1' AND deleted_at IS NULL").arg(party)), 1);
}

// In the add-to-group sheet each tap on a group's chip is stored at once and the chip
// follows it; a refused write leaves the chip as the membership stands.
TEST_F(CustomerActionsTest, AGroupChipInTheSheetAddsRemovesAndShowsARefusal) {
  const QString tag = f.container->read(tagRepoProvider).create("b1", "u1", "Wholesale");
  auto* page = open(party);
  page->setTab(2);
  settle();
  page->findChild<QPushButton*>("custGroupAdd")->click();
  FilterChip* chip = nullptr;
  ASSERT_TRUE(test::waitFor([&] { return (chip = window.findChild<FilterChip*>("custGroupPick_" + tag)) && chip->isVisible(); }, 2000));
  // Counts live memberships only, because rows with deleted_at set belong to removed ones.
  auto member = [&] {
    return f.count(QString("SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1' AND party_id = '%2' AND deleted_at IS NULL").arg(tag, party));
  };
  struct Case {
    const char* name;
    bool refuse;
    bool selected;
    qint64 members;
  };
  // The cases build on each other: the customer starts outside the group, the first tap adds, the
  // second removes, and the third tries to add again and is refused. The trigger is created only
  // for the last case, as the first one needs its insert to succeed.
  const Case cases[] = {{"add", false, true, 1}, {"remove", false, false, 0}, {"refused add", true, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refuse)
      f.db->connection().run("CREATE TRIGGER refuse_party_tags BEFORE INSERT ON party_tags BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    test::click(chip);
    settle();
    // The same chip pointer is used throughout, so the chip has to change its state in place.
    EXPECT_EQ(chip->isSelected(), c.selected);
    EXPECT_EQ(member(), c.members);
    if (c.refuse) {
      EXPECT_EQ(snack(), currentStrings()[Txt::somethingWentWrong]);
    }
  }
  f.db->connection().run("DROP TRIGGER refuse_party_tags");
}

// Only a chip's delete mark takes the customer out of a group; the chips follow a
// group renamed or deleted elsewhere while the page is open.
TEST_F(CustomerActionsTest, GroupChipsRemoveByTheirMarkAndFollowTheGroups) {
  TagRepo& tags = f.container->read(tagRepoProvider);
  const QString a = tags.create("b1", "u1", "Wholesale"), b = tags.create("b1", "u1", "Bazaar");
  tags.addMember("b1", a, party, "u1");
  tags.addMember("b1", b, party, "u1");
  auto* page = open(party);
  page->setTab(2);
  settle();
  auto member = [&](const QString& tag) {
    return f.count(QString("SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1' AND party_id = '%2' AND deleted_at IS NULL").arg(tag, party));
  };
  auto* name = page->findChild<QLabel*>("custGroupChipName_" + a);
  ASSERT_TRUE(name);
  // The name is a label inside the chip, so this click lands on the chip's body and not on its
  // delete mark.
  QTest::mouseClick(name, Qt::LeftButton);
  settle();
  EXPECT_EQ(member(a), 1) << "a tap on the name keeps the customer in the group";
  auto* mark = page->findChild<QToolButton*>("custGroupChipRemove_" + a);
  ASSERT_TRUE(mark);
  mark->click();
  settle();
  EXPECT_EQ(member(a), 0);
  EXPECT_FALSE(page->findChild<QWidget*>("custGroupChip_" + a));
  // Plain SQL plus an announcement stands for a change made elsewhere: the open page learns of it
  // through the announcement of the table's name.
  f.db->connection().run("UPDATE tags SET name = 'Bazaar road' WHERE id = ?", b);
  f.db->announce({"tags"});
  settle();
  ASSERT_TRUE(page->findChild<QLabel*>("custGroupChipName_" + b));
  EXPECT_EQ(page->findChild<QLabel*>("custGroupChipName_" + b)->text(), "Bazaar road");
  // Any value other than NULL marks the group as deleted. The membership row is left untouched, so
  // the chip must go because of the group alone.
  f.db->connection().run("UPDATE tags SET deleted_at = 9 WHERE id = ?", b);
  f.db->announce({"tags"});
  settle();
  EXPECT_FALSE(page->findChild<QWidget*>("custGroupChip_" + b));
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The colour a fill of `top` at `alpha` gives over `under`.
QColor over(QColor top, qreal alpha, const QColor& under) {
  // Mixes channel by channel on a scale from 0 to 1. With alpha 0.14, white over black gives 0.14
  // in each channel, about 36 of 255. The result is opaque, like a pixel read back from a rendered
  // widget.
  return QColor::fromRgbF(top.redF() * alpha + under.redF() * (1 - alpha), top.greenF() * alpha + under.greenF() * (1 - alpha),
                          top.blueF() * alpha + under.blueF() * (1 - alpha));
}
// Allows a difference of 6 out of 255 in each channel, which absorbs rounding and smoothed edges:
// 100 and 106 match, 100 and 107 do not. Alpha is ignored.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

// The card's quick actions are soft accent tiles with their label under them, one
// button each; a login shows its dot on the tile's corner; the call button is round.
// In the details tab the alerts entry is a row of caption and value, and "Add group" a
// chip with its plus.
TEST_F(CustomerActionsTest, TheQuickActionsAreTilesAndTheAlertsARow) {
  // A linked login is what makes the dot on the login tile appear.
  f.db->connection().run("UPDATE parties SET linked_user_id = 'cust1' WHERE id = ?", party);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    test::ThemeScope theme(dark);
    auto* page = open(party);
    page->renderNow();
    settle();
    test::savePng(page, QStringLiteral("customer_hero_%1").arg(dark ? "dark" : "light"));
    const QColor soft = over(sky().accent, 0.14, sky().card);
    auto* login = page->findChild<cust_ui::ActionTile*>("custActLogin");
    auto* remind = page->findChild<cust_ui::ActionTile*>("custActRemind");
    ASSERT_TRUE(login && remind);
    EXPECT_EQ(login->tileRect().size(), QSizeF(46, 46));
    EXPECT_EQ(login->text(), currentStrings()[Txt::login]);
    const QImage tile = login->grab().toImage();
    const QRectF box = login->tileRect();
    // The point lies 4 pixels in from the left edge at half height: clear of the icon in the
    // middle and of the corners, so it shows the tile's plain fill.
    EXPECT_TRUE(near(tile.pixelColor(QPoint(int(box.left()) + 4, int(box.center().y()))), soft))
        << tile.pixelColor(QPoint(int(box.left()) + 4, int(box.center().y()))).name().toStdString();
    EXPECT_TRUE(near(tile.pixelColor(QPoint(int(box.right()) - 3, int(box.top()) + 5)), money().positive)) << "the login dot on the corner";
    // The reminder tile is sampled at the same spot, which shows that the dot belongs to the login
    // tile alone.
    EXPECT_FALSE(near(remind->grab().toImage().pixelColor(QPoint(int(box.right()) - 3, int(box.top()) + 5)), money().positive));
    // WhatsApp's tile carries the brand's own mark, not a chat bubble.
    auto* wa = page->findChild<cust_ui::ActionTile*>("custActWhatsApp");
    ASSERT_TRUE(wa);
    const QImage drawn = wa->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect mark = QRectF(wa->tileRect().center() - QPointF(11, 11), QSizeF(22, 22)).toRect();
    // The expected picture starts as a copy of the drawn one. The middle 22 by 22 pixels are
    // painted over with the tile's own fill colour, and the mark is drawn on top, so the
    // comparison concerns the mark only.
    QImage want = drawn.copy();
    {
      // The inner block ends the painter before the pixels of its image are compared.
      QPainter p(&want);
      p.fillRect(mark, drawn.pixelColor(QPoint(int(wa->tileRect().left()) + 4, int(wa->tileRect().center().y()))));
      p.drawPixmap(mark, WhatsAppIcon::mark(22, 1.0));
    }
    int differ = 0;
    // bottom() and right() of a QRect are the last pixels inside it, hence <=. Fewer than a
    // twentieth may differ: of 22 × 22 = 484 pixels that is a limit of 24, so 23 still pass.
    for (int y = mark.top(); y <= mark.bottom(); ++y)
      for (int x = mark.left(); x <= mark.right(); ++x) differ += near(drawn.pixelColor(x, y), want.pixelColor(x, y)) ? 0 : 1;
    EXPECT_LT(differ, mark.width() * mark.height() / 20);
    // The label under the tile is part of the button.
    int pressed = 0;
    QObject::connect(remind, &QToolButton::clicked, remind, [&pressed] { ++pressed; });
    // Clicks 4 pixels above the bottom edge, on the label and well below the tile.
    QTest::mouseClick(remind, Qt::LeftButton, {}, QPoint(remind->width() / 2, remind->height() - 4));
    EXPECT_EQ(pressed, 1);
    auto* call = page->findChild<cust_ui::RoundAction*>("custHeroCall");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->size(), QSize(36, 36));
    const QImage round = call->grab().toImage();
    // The button's circle has its centre at 18, 18 and a radius of 18. The point 4, 18 is 14 away
    // from the centre and so inside; 1, 1 is about 24 away and so outside.
    EXPECT_TRUE(near(round.pixelColor(QPoint(4, 18)), soft));
    EXPECT_FALSE(near(round.pixelColor(QPoint(1, 1)), soft)) << "round, not square";

    page->setTab(2);
    settle();
    // The tabs share the bar equally; only the current one is filled.
    auto* khatasTab = page->findChild<cust_ui::PageTab*>("custTab0");
    auto* detailsTab = page->findChild<cust_ui::PageTab*>("custTab2");
    ASSERT_TRUE(khatasTab && detailsTab);
    // One pixel of difference is allowed, since the bar's width may not divide evenly among the
    // tabs.
    EXPECT_LE(std::abs(khatasTab->width() - detailsTab->width()), 1);
    EXPECT_FALSE(khatasTab->current());
    EXPECT_TRUE(detailsTab->current());
    auto* row = page->findChild<QPushButton*>("custAlertsRow");
    ASSERT_TRUE(row);
    auto* caption = row->findChild<QLabel*>("custAlertsCaption");
    auto* value = row->findChild<QLabel*>("custAlertsValue");
    ASSERT_TRUE(caption && value);
    EXPECT_EQ(caption->text(), currentStrings()[Txt::customerAlerts]);
    EXPECT_EQ(value->text(), currentStrings()[Txt::allOn]);
    EXPECT_GT(value->y(), caption->y());
    auto* add = page->findChild<QPushButton*>("custGroupAdd");
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), currentStrings()[Txt::addGroup]);
    EXPECT_FALSE(add->icon().isNull());
    page->renderNow();
    test::savePng(page, QStringLiteral("customer_details_groups_%1").arg(dark ? "dark" : "light"));
    // Takes the page off while its theme is still in force; the next round opens a new one under
    // the other theme.
    stack->pop();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
