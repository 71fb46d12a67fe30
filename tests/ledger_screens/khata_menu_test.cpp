// The ledger's khata menu: which rows a user sees for a khata's state and rights, and
// the call, discount, close and reopen rows driven to what they write.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/repos/call_repo.h"
#include "core/repos/entry_repo.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/khata/khata_calls.h"
#include "features/ledger/ledger_entries.h"
#include "features/ledger/ledger_screen.h"
#include "features/common/khata/settlement_sheets.h"
#include "features/parties/customer_detail_screen.h"
#include "ledger_screens_fixture.h"

namespace qirvane {
namespace {

// Opens the ledger's menu for khata k1, picks rows as a user would and checks both the sheets that
// follow and the rows they write. State comes from entries added through the repository or from
// SQL run on the tables, and rights from the fixture's denied set. A row's presence in the window
// tells whether the menu offers it, and the profile row stands for the menu as a whole. The later
// tests lay out table badges on bare rectangles, save pictures, and repeat the call rows from the
// customer page.
class KhataMenuTest : public test::LedgerScreensFixture {
 protected:
  // Amounts are in paisa, 100 to the rupee, so gave(150000) is the Rs 1,500 that the close sheet
  // names. The entry goes through the repository, and the balance checks below rely on it being
  // counted.
  void gave(qint64 paisa) {
    AddEntryArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.amountPaisa = paisa;
    a.businessId = QStringLiteral("biz");
    a.date = QDateTime(QDate(2024, 3, 4), QTime(10, 0));
    a.khataId = QStringLiteral("k1");
    a.type = QStringLiteral("gave");
    a.notify = false;
    ASSERT_TRUE(container->read(entryRepoProvider).addEntry(a).id);
  }
  // A ledger already on top of the stack is used again, so a test can reopen the menu after a
  // sheet without piling up a second page. The resize comes first so that the menu opens at the
  // width asked for.
  LedgerScreen* openMenu(int width = 1000) {
    window->resize(width, 760);
    if (!qobject_cast<LedgerScreen*>(stack->top())) {
      AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1"));
      test::settle(8);
    }
    auto* s = qobject_cast<LedgerScreen*>(stack->top());
    EXPECT_TRUE(s);
    test::click(s->findChild<QPushButton*>(QStringLiteral("ledgerMore")));
    test::settle();
    return s;
  }
  ActionSheetRow* row(const char* key) { return window->findChild<ActionSheetRow*>(QString::fromLatin1(key)); }
  // The default of -1 chooses the row itself; 0 chooses its first trailing button, which on the
  // next call row is the call history.
  void choose(const char* key, int trailing = -1) {
    ASSERT_TRUE(row(key)) << key;
    row(key)->choose(trailing);
    test::settle(8);
  }
  void closeMenu() {
    // Pops only when the menu is really open. Without this check a call after the menu had ended
    // would take nothing off in a way the test expects, so a missing profile row means there is
    // nothing to do.
    if (auto* r = row("menuProfile")) NavStack::of(r)->pop();
    test::settle();
  }
  QString status() { return *text("SELECT status FROM khatas WHERE id = 'k1'"); }
};

TEST_F(KhataMenuTest, RowsFollowTheKhataAndTheRights) {
  const char* all[] = {"menuNextCall", "menuCallHistory", "menuDiscount", "menuClose", "menuReopen", "menuCloseReceipt"};
  // In these cases the next call row and the call history row take each other's place: an open
  // khata with money owed by a customer gets the first, while a settled, closed or supplier khata,
  // or a user without log_calls, gets the second.
  struct Case {
    const char* name;
    qint64 balance;
    const char* status;
    const char* kind;
    QSet<QString> denied;
    QSet<QString> shown;
  } cases[] = {
      {"an owing customer", 50000, "open", "customer", {}, {"menuNextCall", "menuDiscount", "menuClose"}},
      {"a settled khata", 0, "open", "customer", {}, {"menuCallHistory", "menuDiscount", "menuClose"}},
      {"a supplier", 50000, "open", "supplier", {}, {"menuCallHistory", "menuDiscount", "menuClose"}},
      {"a closed khata", 0, "closed", "customer", {}, {"menuCallHistory", "menuReopen", "menuCloseReceipt"}},
      {"no calls may be logged", 50000, "open", "customer", {"log_calls"}, {"menuCallHistory", "menuDiscount", "menuClose"}},
      {"no right to close", 50000, "open", "customer", {"close_khata", "view_calls"}, {"menuNextCall"}},
      {"closed, no right to close or see statements", 0, "closed", "customer", {"close_khata", "khata_statement"},
       {"menuCallHistory"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run("UPDATE khatas SET balance_paisa = ?, status = ? WHERE id = 'k1'", c.balance, QString::fromLatin1(c.status));
    run("UPDATE parties SET kind = ? WHERE id = 'p1'", QString::fromLatin1(c.kind));
    // The set is replaced whole, so a right denied in one case is back for the next.
    denied = c.denied;
    test::settle();
    openMenu();
    // Each of the six keys is checked in both directions, so a row that should be hidden fails the
    // case just as a missing one does.
    for (const char* key : all) EXPECT_EQ(row(key) != nullptr, c.shown.contains(QString::fromLatin1(key))) << key;
    closeMenu();
  }
}

TEST_F(KhataMenuTest, NextCallRowShowsTheDateAndTheHistoryButton) {
  run("UPDATE khatas SET balance_paisa = 50000 WHERE id = 'k1'");
  openMenu();
  ASSERT_TRUE(row("menuNextCall"));
  EXPECT_EQ(row("menuNextCall")->action().label, "Next call");
  ASSERT_EQ(row("menuNextCall")->action().trailing.size(), 1);
  closeMenu();
  container->read(callRepoProvider)
      .showLater("owner", "biz", {"k1"}, std::nullopt, "no_answer", "p1", QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
  // Without view_calls the row stays, since logging is still allowed, but its history button goes;
  // the trailing list is therefore empty below.
  denied.insert(QStringLiteral("view_calls"));
  openMenu();
  EXPECT_EQ(row("menuNextCall")->action().label, QString::fromUtf8("Next call \u00B7 9 Mar"));
  EXPECT_TRUE(row("menuNextCall")->action().trailing.isEmpty());
  closeMenu();
}

TEST_F(KhataMenuTest, SavingANextCallEndsTheMenuAndClosingHistoryBringsItBack) {
  run("UPDATE khatas SET balance_paisa = 50000 WHERE id = 'k1'");
  openMenu();
  choose("menuNextCall", 0);  // the history button
  auto* history = window->findChild<CallHistorySheet*>();
  ASSERT_TRUE(history);
  NavStack::of(history)->pop();
  test::settle(8);
  ASSERT_TRUE(row("menuNextCall"));  // back in the menu
  choose("menuNextCall");
  auto* sheet = window->findChild<NextCallSheet*>();
  ASSERT_TRUE(sheet);
  // The reason tapped here is the one stored as outcome 'promised', which the count below looks
  // for.
  sheet->tapReason(1);
  sheet->tapTime(2);
  sheet->pressDone();
  test::settle(8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id = 'k1' AND outcome = 'promised' AND deleted_at IS NULL"), 1);
  // A saved call ends the menu for good, so the profile row is gone too, unlike after the history
  // sheet above.
  EXPECT_FALSE(row("menuProfile"));
  // A sheet left without a choice brings the menu back.
  openMenu();
  choose("menuNextCall");
  sheet = window->findChild<NextCallSheet*>();
  ASSERT_TRUE(sheet);
  NavStack::of(sheet)->pop();
  test::settle(8);
  EXPECT_TRUE(row("menuProfile"));
  closeMenu();
}

TEST_F(KhataMenuTest, DiscountCloseAndReopenWrite) {
  gave(150000);
  openMenu();
  choose("menuDiscount");
  auto* discount = window->findChild<KhataDiscountSheet*>();
  ASSERT_TRUE(discount);
  // The field takes rupees: "100" is stored as 10000 paisa, which brings the balance from 150000
  // to 140000.
  discount->findChild<QLineEdit*>(QStringLiteral("discAmount"))->setText(QStringLiteral("100"));
  discount->save();
  test::settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE khata_id = 'k1' AND settlement = 'discount' AND amount_paisa = 10000 "
                  "AND deleted_at IS NULL"),
            1);
  EXPECT_EQ(khataBalance(), 140000);

  openMenu();
  choose("menuClose");
  auto* close = window->findChild<CloseKhataSheet*>();
  ASSERT_TRUE(close);
  // Closing as a dead debt books what is still owed as an expense. After the discount that is
  // 150000 - 10000 = 140000 paisa.
  test::click(close->findChild<QPushButton*>(QStringLiteral("closeDead")));
  test::click(close->findChild<QPushButton*>(QStringLiteral("closeDo")));
  test::settle(8);
  EXPECT_EQ(status(), "closed");
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE amount_paisa = 140000 AND deleted_at IS NULL"), 1);

  openMenu();
  EXPECT_FALSE(row("menuDiscount"));
  choose("menuReopen");
  // The confirmation is a popup of its own, so it is asked from the application; its button is
  // then found by its text.
  auto* dialog = QApplication::activePopupWidget();
  ASSERT_TRUE(dialog);
  for (auto* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Reopen khata") test::click(b);
  test::settle(8);
  EXPECT_EQ(status(), "active");
  // Reopening takes the expense of the dead debt back but leaves the discount standing, so the
  // balance returns to 140000 and not to 150000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(khataBalance(), 140000);
  EXPECT_EQ(snackText(), "Khata reopened");
}

// Money received at an early close goes to the accounts chosen in the sheet; parts that
// do not add up write nothing. The sheet names the khata, and "Khata closed" offers the receipt.
TEST_F(KhataMenuTest, AnEarlyCloseTakesItsMoneyIntoTheChosenAccounts) {
  gave(150000);
  openMenu();
  choose("menuClose");
  auto* close = window->findChild<CloseKhataSheet*>();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->findChild<QLabel*>(QStringLiteral("closeLine"))->text(), QString("Ali Raza \u00B7 Khata #7 \u00B7 Rs 1,500"));
  test::click(close->findChild<QPushButton*>(QStringLiteral("closeEarly")));
  auto* split = close->findChild<QWidget*>(QStringLiteral("closeSplit"));
  ASSERT_TRUE(split);
  EXPECT_FALSE(split->isVisibleTo(close));  // nothing typed yet
  // Typed key by key because setText would not send the textEdited signal that a user's typing
  // does.
  QTest::keyClicks(close->findChild<QLineEdit*>(QStringLiteral("closeReceived")), QStringLiteral("1000"));
  test::settle();
  EXPECT_TRUE(split->isVisibleTo(close));
  // 60000 + 30000 is 90000 paisa, Rs 100 short of the Rs 1,000 typed, so the close is refused and
  // the khata stays active.
  close->setSplit(PaymentSplit{{PaymentLeg{walletRow("bank"), 60000}, PaymentLeg{walletRow("mobile"), 30000}}});
  test::click(close->findChild<QPushButton*>(QStringLiteral("closeDo")));
  test::settle();
  EXPECT_FALSE(close->closed());
  EXPECT_EQ(close->findChild<QLabel*>(QStringLiteral("closeMessage"))->text(), QString("The parts must add up to Rs 1,000"));
  EXPECT_EQ(status(), "active");
  close->setSplit(PaymentSplit{{PaymentLeg{walletRow("bank"), 60000}, PaymentLeg{walletRow("mobile"), 40000}}});
  test::click(close->findChild<QPushButton*>(QStringLiteral("closeDo")));
  test::settle(8);
  EXPECT_EQ(status(), "closed");
  EXPECT_EQ(walletBalance(QStringLiteral("bank")), 60000);
  EXPECT_EQ(walletBalance(QStringLiteral("mobile")), 40000);
  // The rest of the debt becomes a discount: 150000 owed less 100000 received leaves 50000.
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE khata_id = 'k1' AND settlement = 'discount' AND amount_paisa = 50000 "
                  "AND deleted_at IS NULL"),
            1);
  auto* host = SnackBarHost::of(window.get());
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), QString("Khata closed"));
  ASSERT_TRUE(host->current()->hasAction());
  EXPECT_EQ(host->current()->actionButton()->text(), QString("Receipt"));
}

TEST_F(KhataMenuTest, TableBadgesFollowTheTitleAndStayClearOfTheNote) {
  const Strings& s = stringsFor(AppLanguage::en);
  QFont base;
  base.setPixelSize(13);
  // The Type cell of a desktop table is narrow: the badges start beside the title and
  // run on into the Note cell, which keeps the rest for the note.
  const QRect type(200, 0, 90, 48);
  const QRect cell(300, 0, 220, 48);
  struct Case {
    bool edited, duplicate;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    // The trace number packs both flags: 0 for none, 1 for edited, 3 for edited and duplicate.
    SCOPED_TRACE(int(c.edited) + 2 * int(c.duplicate));
    LedgerRowView v;
    v.title = s[Txt::gave];
    v.note = QStringLiteral("Cement 5 bags");
    v.edited = c.edited;
    v.duplicate = c.duplicate;
    const LedgerTableTypeCell at = ledgerTableTypeLayout(v, s, type, cell, base);
    EXPECT_EQ(at.title.left(), type.left());
    EXPECT_TRUE(type.contains(at.title));
    EXPECT_EQ(at.badges.isEmpty(), !c.edited && !c.duplicate);
    EXPECT_TRUE(cell.contains(at.note) || at.note.isEmpty());
    if (!at.badges.isEmpty()) {
      // QRect::right() is the last pixel inside, so + 1 gives the first one after the title and 8
      // is the gap. A title ending at x 229 puts the badges at 238.
      EXPECT_EQ(at.badges.left(), at.title.right() + 1 + 8);
      EXPECT_TRUE(type.contains(at.badges.topLeft()));
      EXPECT_LE(at.badges.right(), cell.right());
      EXPECT_GT(at.note.left(), at.badges.right());
      EXPECT_FALSE(at.note.intersects(at.badges));
    } else {
      EXPECT_EQ(at.note, cell);
    }
  }
  // A Note cell too narrow for the badges leaves the note no room rather than drawing over them.
  LedgerRowView both;
  both.title = s[Txt::gave];
  both.edited = both.duplicate = true;
  // This cell ends at x 359, so the badges that start in the Type cell use up its width.
  const QRect narrowNote(300, 0, 60, 48);
  const LedgerTableTypeCell narrow = ledgerTableTypeLayout(both, s, type, narrowNote, base);
  EXPECT_LE(narrow.badges.right(), narrowNote.right());
  EXPECT_TRUE(narrow.note.isEmpty());
}

TEST_F(KhataMenuTest, Pictures) {
  gave(150000);
  const QString id = *container->read(entryRepoProvider)
                          .addEntry([] {
                            AddEntryArgs a;
                            a.actorUserId = QStringLiteral("owner");
                            a.amountPaisa = 45000;
                            a.businessId = QStringLiteral("biz");
                            a.date = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
                            a.khataId = QStringLiteral("k1");
                            a.type = QStringLiteral("gave");
                            a.notify = false;
                            return a;
                          }())
                          .id;
  run("UPDATE entries SET is_edited = 1, duplicate_flag = 1, note = 'Cement 5 bags and a long note about the delivery' "
      "WHERE id = ?",
      id);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    for (AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      language.notifier().setValue(lang);
      for (int width : {1200, 420}) {
        openMenu(width);
        test::settle();
        // "Statement" and "Profile" are the same words in every language.
        EXPECT_EQ(row("menuStatement")->action().label, "Statement");
        EXPECT_EQ(row("menuProfile")->action().label, "Profile");
        test::savePng(window.get(),
                      QStringLiteral("khata_menu_%1_%2_%3").arg(dark ? "dark" : "light").arg(int(lang)).arg(width));
        closeMenu();
        // The ledger is popped as well, because openMenu would otherwise keep the same page for
        // the next width and language.
        stack->pop();
        test::settle();
      }
    }
  }
  language.notifier().setValue(AppLanguage::en);
}

TEST_F(KhataMenuTest, CustomerMenuCallRows) {
  run("UPDATE khatas SET balance_paisa = 50000 WHERE id = 'k1'");
  auto* page = new CustomerDetailScreen(*container, QStringLiteral("p1"), std::nullopt, std::nullopt);
  stack->pushPage(page, QStringLiteral("CustomerDetailScreen"));
  test::settle(8);
  // The task ends with the menu, so it is started and kept while the test works the rows.
  auto menu = test::startVoid(page->openMenu());
  test::settle();
  ASSERT_TRUE(row("custMenuNextCall"));
  EXPECT_EQ(row("custMenuNextCall")->action().trailing.size(), 1);
  EXPECT_FALSE(row("custMenuCallHistory"));
  choose("custMenuNextCall", 0);  // the history button; closing it brings the menu back
  auto* history = window->findChild<CallHistorySheet*>();
  ASSERT_TRUE(history);
  NavStack::of(history)->pop();
  test::settle(8);
  ASSERT_TRUE(row("custMenuNextCall"));
  choose("custMenuNextCall");  // one owed khata: its sheet at once
  auto* sheet = window->findChild<NextCallSheet*>();
  ASSERT_TRUE(sheet);
  sheet->tapTime(2);
  sheet->pressDone();
  test::settle(8);
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id = 'k1' AND deleted_at IS NULL"), 1);
  EXPECT_FALSE(row("custMenuNextCall"));
  // With log_calls gone the next call row gives way to a plain history row, as in the ledger's own
  // menu.
  denied.insert(QStringLiteral("log_calls"));
  auto again = test::startVoid(page->openMenu());
  test::settle();
  EXPECT_FALSE(row("custMenuNextCall"));
  EXPECT_TRUE(row("custMenuCallHistory"));
  if (auto* r = row("custMenuCallHistory")) NavStack::of(r)->pop();
  test::settle();
}

}  // namespace
}  // namespace qirvane
