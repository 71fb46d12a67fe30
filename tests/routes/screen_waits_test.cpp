// Screen actions that read, wait (a question, a sheet, a date picker) and then write,
// through the program's own root, router and container: while the action waits the
// world moves. The row is put in the trash as a pull writes it, another device's change
// to it arrives, the page that started the action goes, or midnight passes. The write
// takes what stands at its own moment: nothing is written from the stale read, the user
// is told the row went (or sees it as it now is), no success is shown for a write that
// did not happen, and a change that arrived is never overwritten with what was read.
#include "screen_waits.h"

#include "core/l10n/language_notifier.h"

namespace qirvane {
namespace {

// Each entry is filled by position: a name, the route to open, the table and id of the row that
// moves, a step that brings the action to its wait, a step that answers it, the words of success,
// then the change another device sends with the column and value to find afterwards. Words for a
// row that went and extra checks may follow. An empty {} or nullptr holds a place so that a later
// member lands where it belongs, so a new member must not be put in the middle without going
// through the whole table.
std::vector<WaitingAction> waitingActions() {
  return {
      {"reminder_delete", "/reminder/rem-own", "reminders", "rem-own",
       [](ScreenWaits&, QWidget* p) {
         // This step ends with the question on screen and unanswered. The answer is a step of its
         // own, ScreenWaits::yes, which leaves room between the two for the world to move.
         ScreenWaits::page<ReminderDetailScreen>(p)->confirmDelete();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Reminder deleted"_s}, "UPDATE reminders SET note = 'Call the bank at noon', updated_at = 1718460000 WHERE id = ?",
       "note", "Call the bank at noon"},
      {"expense_delete", "/expenses", "expenses", "exp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ExpensesScreen>(p)->deleteRow(u"exp-1"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE expenses SET note = 'June rent', updated_at = 1718460000 WHERE id = ?", "note", "June rent",
       u"This expense was deleted"_s},
      // Hiding an expense category: a category that went meanwhile is said to have gone,
      // not to be the one that always stays.
      {"expense_category_delete", "/expenses/categories", "expense_categories", "ecat-1",
       [](ScreenWaits& w, QWidget* p) {
         // The category is read before the question and handed over by value, so the screen starts
         // from a copy that may be stale by the time the user says yes. The ASSERT guards the
         // dereference below; it leaves this lambda, not the function that called it.
         const auto category = w.app().read(expenseCategoryRepoProvider).get(u"ecat-1"_s);
         ASSERT_TRUE(category);
         ScreenWaits::page<ExpenseCategoriesScreen>(p)->deleteCategory(*category);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE expense_categories SET name = 'Shop rent', updated_at = 1718460000 WHERE id = ?", "name",
       "Shop rent"},
      {"investor_delete", "/tools/investor/inv-1/edit", "investors", "inv-1",
       [](ScreenWaits&, QWidget* p) {
         // deleteInvestor() hands back a coroutine. It is spawned and not awaited, because the
         // next line has to run while the delete is still suspended on its question.
         spawn(ScreenWaits::page<InvestorFormScreen>(p)->deleteInvestor(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE investors SET phone = '03001112223', updated_at = 1718460000 WHERE id = ?", "phone",
       "03001112223"},
      {"complaint_delete", "/complaint/complaint-1", "complaints", "complaint-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ComplaintDetailScreen>(p)->deleteComplaint();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE complaints SET title = 'Fan noise', updated_at = 1718460000 WHERE id = ?", "title", "Fan noise"},
      {"complaint_status_sheet", "/complaint/complaint-1", "complaints", "complaint-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ComplaintDetailScreen>(p)->changeStatus();
         // The wait here is a sheet and not a yes/no question, so it is found by its own type and
         // object name. The sheet appears some time after changeStatus() returns, hence the
         // polling.
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<ComplaintStatusSheet>(u"complaintStatusSheet"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         // The sheet is looked up again and not kept from the step before, since it may have gone
         // with its page in the meantime. If it went, nothing is pressed and the case goes on with
         // what the action did by itself.
         if (auto* sheet = findShown<ComplaintStatusSheet>(u"complaintStatusSheet"_s)) {
           sheet->choose(u"solving"_s);
           sheet->save();
         }
         settle();
       },
       {u"Status updated"_s}, "UPDATE complaints SET title = 'Fan noise', updated_at = 1718460000 WHERE id = ?", "title", "Fan noise"},
      {"supplier_payment_delete", "/supplier/{supplier}/payment/spay-1", "supplier_payments", "spay-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SupplierPaymentViewScreen>(p)->deletePayment();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Payment moved to Trash"_s}, "UPDATE supplier_payments SET note = 'Paid at the shop', updated_at = 1718460000 WHERE id = ?",
       "note", "Paid at the shop", u"This payment was deleted"_s},
      {"product_delete", "/product/product-000000", "products", "product-000000",
       [](ScreenWaits&, QWidget* p) {
         // The coroutine lambda captures nothing and takes the page as a parameter: parameters are
         // copied into the coroutine's frame, while captures would die with the temporary lambda
         // at the end of this statement. The QPointer turns null if the page is destroyed.
         spawn([](QPointer<ProductDetailScreen> s) -> QCoro::Task<> {
           if (s) co_await s->deleteProduct();
         }(ScreenWaits::page<ProductDetailScreen>(p)), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE products SET name = 'Ceiling fan 56 inch', updated_at = 1718460000 WHERE id = ?", "name",
       "Ceiling fan 56 inch"},
      {"employee_correct_balance", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         // Two waits follow each other here: the menu opens first, its row is chosen by object
         // name, and only then does the sheet come up. The case begins to wait at the sheet, not
         // at the menu.
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuCorrect"_s);
         ScreenWaits::balanceSheetShows();
       },
       ScreenWaits::correctBalanceTo(u"500"_s),
       {u"Balance corrected"_s},
       // His advance, written on another device, arrives while the sheet is open.
       "INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
       "SELECT 'etx-pulled', business_id, id, 'advance', 20000, 1718000000, 1718460000, 1718460000 FROM employees WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         // The figure is worked out again from the live lines, the pulled one included. 500 typed
         // is 50000 paisa. A correction sized from the balance read when the sheet opened would
         // leave the total off by the 20000 paisa advance that came in afterwards, so 50000 holds
         // only if the difference is taken at the time of writing.
         const qint64 balance = employeeFigures(t.app().read(employeeRepoProvider).liveTxnsOf(u"emp-1"_s)).totals.balancePaisa;
         EXPECT_EQ(balance, 50000) << "the balance is what was typed, the advance that arrived counted";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         // MAX picks the latest correction line. With no such line COALESCE gives 0, which is a
         // day around the start of 1970, so a correction that was never written fails the
         // comparison below and doesn't slip through.
         const qint64 day = t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM employee_txns WHERE employee_id = ? AND kind = 'adjust'"_s,
                                    u"emp-1"_s);
         // This matters when midnight passes during the wait: a sheet opened on the 10th and saved
         // on the 11th must still write the 10th.
         EXPECT_EQ(ScreenWaits::localDay(day), startDay) << "the correction takes the day the sheet showed";
       }},
      {"employee_left_job", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuLeft"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Done"_s}, "UPDATE employees SET phone = '03009998887', updated_at = 1718460000 WHERE id = ?", "phone",
       "03009998887"},
      {"employee_delete", "/employee/emp-1", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         // The same menu as for leaving the job, but another row: this action puts the employee's
         // own row in the trash, so the phone number that arrives meanwhile has to survive in the
         // row that is being deleted.
         ScreenWaits::page<EmployeeDetailScreen>(p)->openMenu();
         ScreenWaits::chooseRow(u"empMenuDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE employees SET phone = '03009998887', updated_at = 1718460000 WHERE id = ?", "phone",
       "03009998887"},
      {"customer_delete", "/customer/{customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         // Spawned for the same reason as the investor's delete: the task stays suspended on the
         // question while this step goes on to look for it.
         spawn(ScreenWaits::page<CustomerDetailScreen>(p)->deleteParty(), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE parties SET address = 'Block 4, Main Bazar', updated_at = 1718460000 WHERE id = ?", "address",
       "Block 4, Main Bazar"},
      {"loan_correct_balance", "/loan/loan-1", "loan_people", "loan-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanDetailScreen>(p)->correctBalance();
         ScreenWaits::balanceSheetShows();
       },
       ScreenWaits::correctBalanceTo(u"500"_s),
       {u"Balance corrected"_s},
       // A line given on another device arrives while the sheet is open.
       "INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, created_at, updated_at) "
       "SELECT 'ltx-pulled', business_id, id, 'given', 30000, 1718000000, 1718460000, 1718460000 FROM loan_people WHERE id = ?",
       nullptr, nullptr, u"This person was deleted"_s,
       [](ScreenWaits& t) {
         // As with the employee, the typed 500 is 50000 paisa and the 30000 given on the other
         // device is already among the lines. The correction must be the difference to the balance
         // with that line in it, or the total misses 50000 by 30000.
         EXPECT_EQ(t.app().read(loanRepoProvider).balanceOf(u"loan-1"_s), 50000) << "the balance is what was typed";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         // Only 'adjust' lines are looked at, because the line pulled in has a date of its own and
         // would otherwise be able to answer for the correction.
         const qint64 day = t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM loan_txns WHERE loan_person_id = ? AND kind = 'adjust'"_s,
                                    u"loan-1"_s);
         EXPECT_EQ(ScreenWaits::localDay(day), startDay) << "the correction takes the day the sheet showed";
       }},
      {"loan_delete", "/loan/loan-1", "loan_people", "loan-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LoanDetailScreen>(p)->deletePerson();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE loan_people SET phone = '03004445556', updated_at = 1718460000 WHERE id = ?", "phone", "03004445556"},
      {"supplier_opening_date", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits&, QWidget* p) {
         // The opening balance has its own menu, and its date row leads to a date picker. The
         // dialog is awaited by object name, as the picker is shown after the row's handler has
         // started.
         ScreenWaits::page<SupplierDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"supOpenDateRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       ScreenWaits::pickDayBefore, {u"Starting balance saved"_s}, nullptr, nullptr, nullptr, {}, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         // The row that moves is the supplier in parties, but the date is kept in
         // supplier_accounts, so it is read from there and from the live row only. The id in the
         // table is a placeholder, which placed() turns into the id this run uses.
         const qint64 asOf = t.count(u"SELECT COALESCE(opening_as_of, 0) FROM supplier_accounts WHERE party_id = ? AND deleted_at IS NULL"_s,
                                     t.placed(u"{supplier}"_s));
         // If the picker opened on the 10th and midnight passed before the day was picked, the day
         // before is still the 9th. Counting from the new today would store the 10th.
         EXPECT_EQ(ScreenWaits::localDay(asOf), startDay.addDays(-1)) << "the day picked, counted from the day the picker opened on";
       }},
      {"supplier_opening_remove", "/supplier/{supplier}", "parties", "{supplier}",
       [](ScreenWaits&, QWidget* p) {
         // This entry stops after the words of success: it names no change from another device and
         // no checks of its own.
         ScreenWaits::page<SupplierDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"supOpenDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Starting balance removed"_s}},
      {"wallet_opening_date", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits&, QWidget* p) {
         // Unlike the supplier's, this opening date lives in the wallets row itself. The name
         // pulled in and the date picked land in the same row, so writing back the whole row as it
         // was read would undo the new name.
         ScreenWaits::page<WalletDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"walOpenDateRow"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       ScreenWaits::pickDayBefore, {u"Starting balance saved"_s},
       "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         // A missing date reads as 0, a day near the start of 1970, and so can't pass for the day
         // picked.
         const qint64 asOf = t.count(u"SELECT COALESCE(opening_as_of, 0) FROM wallets WHERE id = ?"_s, u"wallet-bank"_s);
         EXPECT_EQ(ScreenWaits::localDay(asOf), startDay.addDays(-1)) << "the day picked, counted from the day the picker opened on";
       }},
      {"wallet_opening_remove", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<WalletDetailScreen>(p)->openOpeningMenu();
         ScreenWaits::chooseRow(u"walOpenDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Starting balance removed"_s},
       "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s},
      {"bare_stock_in_delete", "/products/stock-in/movement/move-bare", "stock_movements", "move-bare",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<BareStockInScreen>(p)->deleteStockIn();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE stock_movements SET note = 'From the godown', updated_at = 1718460000 WHERE id = ?", "note",
       "From the godown"},
      // Many lines: the question asks for the code e-mailed to the owner.
      {"wallet_delete_with_code", "/wallet/wallet-bank", "wallets", "wallet-bank",
       [](ScreenWaits& t, QWidget* p) {
         // The answer to the code is arranged before trash() is called, so that it is in place by
         // the time the dialog takes a code.
         t.codesAnswerYes();
         ScreenWaits::page<WalletDetailScreen>(p)->trash();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"emailCodeDialog"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         // The cast gives null both when the dialog has gone and when it is of another type. In
         // either case no code is typed and the account must be left as the wait left it.
         if (auto* d = qobject_cast<EmailCodeDialog*>(ScreenWaits::shownDialog(u"emailCodeDialog"_s))) {
           d->codeField()->setText(u"123456"_s);
           d->confirm();
         }
         settle();
       },
       {}, "UPDATE wallets SET name = 'Meezan bank', updated_at = 1718460000 WHERE id = ?", "name", "Meezan bank",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         // Two writes meet in one row here: the name from the other device and the deletion from
         // this one. Both are checked, since a delete that wrote back the row it had read would
         // pass the second check and lose the name.
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), u"Meezan bank"_s) << "the new name is kept";
         EXPECT_NE(t.count(u"SELECT COALESCE(deleted_at, 0) FROM wallets WHERE id = ?"_s, u"wallet-bank"_s), 0)
             << "the account is deleted once the code is taken";
       },
       [](ScreenWaits&, const QString& said) { EXPECT_FALSE(said.isEmpty()) << "the code taken, the user is told the account went"; }},
      // Money put in by hand, its day picked while the account goes.
      {"wallet_move", "/wallet/wallet-easypaisa/move", "wallets", "wallet-easypaisa",
       [](ScreenWaits&, QWidget*) {
         // The tile is searched for among the shown widgets and not through the page. It is taken
         // as a plain QWidget, which has no click(), so a mouse click is sent to it.
         auto* tile = findShown<QWidget>(u"walletMoveDate"_s);
         ASSERT_TRUE(tile);
         QTest::mouseClick(tile, Qt::LeftButton);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownDialog(u"datePickDialog"_s) != nullptr; }));
       },
       [](ScreenWaits& t) {
         // The day is picked first, since the picker is what the action waits on, and the amount
         // is typed into the form afterwards. If the form closed while the picker stood, there is
         // nothing to save and nothing is pressed.
         ScreenWaits::pickDayBefore(t);
         if (auto* form = ScreenWaits::shownScreen<WalletMoveScreen>()) {
           form->amountField()->setText(u"700"_s);
           form->save();
         }
         settle();
       },
       {}, "UPDATE wallets SET name = 'Easypaisa shop', updated_at = 1718460000 WHERE id = ?", "name", "Easypaisa shop",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-easypaisa"_s), u"Easypaisa shop"_s);
         // 700 typed is 70000 paisa. The count must be exactly 1, so money written twice fails as
         // surely as money not written.
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND source = 'manual' AND amount_paisa = 70000"_s,
                           u"wallet-easypaisa"_s),
                   1)
             << "the money put in is written";
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         // The manual line alone is asked for its date, and it has to be one day before the day
         // the form opened on, even when it is saved after midnight.
         EXPECT_EQ(ScreenWaits::localDay(t.count(u"SELECT COALESCE(MAX(tx_date), 0) FROM wallet_transactions WHERE wallet_id = ? "
                                                 "AND source = 'manual'"_s, u"wallet-easypaisa"_s)),
                   startDay.addDays(-1))
             << "the day picked, counted from the day the form opened on";
       }},
      // A transfer, the account it goes to picked while that account goes.
      {"wallet_transfer_pick", "/wallet/wallet-bank/transfer", "wallets", "wallet-easypaisa",
       [](ScreenWaits&, QWidget* p) {
         auto* form = ScreenWaits::page<WalletTransferScreen>(p);
         // The amount goes in before the picker opens, so that once an account is chosen the form
         // needs nothing but save(). pick(false) opens the picker for the account the money goes
         // to.
         form->amountField()->setText(u"900"_s);
         form->pick(false);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<AccountPickerSheet>() != nullptr; }));
       },
       [](ScreenWaits& t) {
         if (auto* picker = ScreenWaits::shownScreen<AccountPickerSheet>()) {
           // The wallet is read afresh at the moment of choosing, so a new name that arrived is in
           // the value handed over. If the read gives nothing, no account is chosen.
           if (const auto w = t.app().read(walletRepoProvider).getWallet(u"wallet-easypaisa"_s)) picker->choose(*w);
         }
         settle();
         // Save is pressed whether or not an account was chosen, provided the form still shows: a
         // form left without its account has to cope with it too.
         if (auto* form = ScreenWaits::shownScreen<WalletTransferScreen>()) form->save();
         settle();
       },
       {}, "UPDATE wallets SET name = 'Easypaisa shop', updated_at = 1718460000 WHERE id = ?", "name", "Easypaisa shop",
       u"This account was deleted"_s,
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM wallets WHERE id = ?"_s, u"wallet-easypaisa"_s), u"Easypaisa shop"_s);
         // 900 typed is 90000 paisa. Asking by the receiving wallet's id shows that the money
         // reached the account picked, and exactly once.
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM wallet_transactions WHERE wallet_id = ? AND source = 'transfer' AND amount_paisa = 90000"_s,
                           u"wallet-easypaisa"_s),
                   1)
             << "the transfer is written to the account picked";
       }},
      {"supplier_correction_remove", "/supplier/{supplier}", "supplier_corrections", "fix-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<SupplierDetailScreen>(p);
         // The rows are kept in a local list because the search and the index below must come from
         // the same list: tapRow() takes a position among the shown rows, and a second call could
         // give a list with other iterators.
         const QList<SupplierTimelineRow> rows = screen->shownRows();
         const auto card = std::find_if(rows.begin(), rows.end(), [](const SupplierTimelineRow& r) {
           return r.card.kind == SupplierTimelineCard::Kind::correction;
         });
         ASSERT_NE(card, rows.end()) << "the correction shows";
         // The distance from the start is the row's position: a correction found third gives 2.
         // The ASSERT above comes first, since for a missing card this would be one past the last
         // row.
         screen->tapRow(int(card - rows.begin()));
         ScreenWaits::chooseRow(u"supFixDeleteRow"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE supplier_corrections SET note = 'Counted again', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted again"},
      // A transfer taken back; its "Undo" pressed after another device restored it and
      // took it back again, or sent a change of it.
      {"stock_transfer_undo", "/products/stock-in/history", "stock_movements", "move-sent",
       [](ScreenWaits& t, QWidget* p) {
         // The snack's own time stands still while the world moves.
         t.time_.emplace(Clock::current().now().toMSecsSinceEpoch());
         auto* history = ScreenWaits::page<StockHistoryScreen>(p);
         // The list is on tab 1, so the rows are read from tab 1 and the row is opened with the
         // same number. The settle() lets the tab fill before its rows are asked for.
         history->goTab(1);
         settle();
         const QList<StockHistoryRow> rows = history->shownRows(1);
         const auto sent = std::find_if(rows.begin(), rows.end(), [](const StockHistoryRow& r) { return r.move.id() == u"move-sent"; });
         ASSERT_NE(sent, rows.end()) << "the transfer shows";
         history->openRow(1, int(sent - rows.begin()));
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<StockMovementDetail>() != nullptr; }));
         // Taking the transfer back is itself a question, and it is answered here in the first
         // step. The wait under test comes later, between the snack with its "Undo" and the press
         // on it.
         ScreenWaits::shownScreen<StockMovementDetail>()->takeBackButton()->click();
         ScreenWaits::confirmShows();
         ScreenWaits::yes(t);
         // The snack is polled, and each pointer is checked on the way, because at the first tries
         // there may be no host, no current snack or no button on it yet.
         ASSERT_TRUE(ScreenWaits::waitShown([p] {
           SnackBarHost* host = SnackBarHost::of(p->window());
           return host && host->current() && host->current()->actionButton();
         })) << "the take-back offers its undo";
       },
       [](ScreenWaits& t) {
         // The host is reached through the fixture's window and not through the page, which may
         // have gone during the wait. If the snack went too, nothing is pressed.
         SnackBarHost* host = SnackBarHost::of(t.window.get());
         if (host && host->current() && host->current()->actionButton()) host->current()->actionButton()->click();
         settle();
       },
       {}, "UPDATE stock_movements SET deleted_at = NULL, deleted_by = NULL, note = 'Sent back', updated_at = 1718460000 WHERE id = ?",
       "note", "Sent back", {}, {}, {}, {}, true},
      {"supplier_correction_edit", "/supplier/{supplier}", "supplier_corrections", "fix-1",
       [](ScreenWaits&, QWidget* p) {
         // The same card as in the removal, found the same way, but its edit row leads to the
         // balance sheet. What is typed there changes the correction's row, while the note that
         // arrived in that row has to stay.
         auto* screen = ScreenWaits::page<SupplierDetailScreen>(p);
         const QList<SupplierTimelineRow> rows = screen->shownRows();
         const auto card = std::find_if(rows.begin(), rows.end(), [](const SupplierTimelineRow& r) {
           return r.card.kind == SupplierTimelineCard::Kind::correction;
         });
         ASSERT_NE(card, rows.end()) << "the correction shows";
         screen->tapRow(int(card - rows.begin()));
         ScreenWaits::chooseRow(u"supFixEditRow"_s);
         ScreenWaits::balanceSheetShows();
       },
       ScreenWaits::correctBalanceTo(u"800"_s),
       {u"Balance corrected"_s}, "UPDATE supplier_corrections SET note = 'Counted again', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted again"},
      // The customer goes while the shop's side blocks the chat; the customer blocks it
      // from his side meanwhile.
      {"chat_block", "/chat?biz={biz}&party={customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ChatScreen>(p)->toggleBlock();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {},
       "UPDATE conversations SET blocked_by_party_at = 1718460000, updated_at = 1718460000 WHERE party_id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         // The row that moves is the customer, but both blocks are kept in the conversation, whose
         // id is built from the business and the customer. That is why the entry names no column
         // and value and checks them here.
         const QString id = conversationIdFor(t.biz.businessId, t.customerParty);
         EXPECT_NE(t.count(u"SELECT COALESCE(blocked_by_party_at, 0) FROM conversations WHERE id = ?"_s, id), 0)
             << "the customer's block stands";
         // The two blocks are two columns of one row. Either one alone would show that one side's
         // write had wiped out the other's, so both must be set.
         EXPECT_NE(t.count(u"SELECT COALESCE(blocked_by_staff_at, 0) FROM conversations WHERE id = ?"_s, id), 0)
             << "the shop's block is written";
       }},
      {"chat_delete", "/chat?biz={biz}&party={customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ChatScreen>(p)->deleteChat();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Chat deleted."_s}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString&) {
         // The clear marker may be kept in either settings table under the same key. Adding the
         // two counts gives 0 only when neither has it.
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM app_settings WHERE key = ?"_s,
                           u"chat_clear:"_s + conversationIdFor(t.biz.businessId, t.customerParty)) +
                       t.count(u"SELECT COUNT(*) FROM user_settings WHERE key = ?"_s,
                               u"chat_clear:"_s + conversationIdFor(t.biz.businessId, t.customerParty)),
                   0)
             << "no clear marker for the chat of a customer who went";
       }},
      // The customer of a new complaint, picked as he goes.
      {"complaint_party_pick", "/complaint-new", "parties", "{customer}",
       [](ScreenWaits&, QWidget*) {
         auto* tile = findShown<QPushButton>(u"complaintCustomer"_s);
         ASSERT_TRUE(tile);
         tile->click();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) {
         // The customer is chosen and the complaint is then filled in and saved as a user would do
         // it. The text is there so that an empty body can't be the reason why nothing is written.
         ScreenWaits::chooseParty(t.customerParty);
         if (auto* form = ScreenWaits::shownScreen<ComplaintNewScreen>()) {
           if (auto* body = form->findChild<QTextEdit*>(u"complaintBodyField"_s)) body->setPlainText(u"The fan is noisy"_s);
           form->save();
         }
         settle();
       },
       {}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString&) {
         // complaint-1 is left out because other entries of the table work on it. What remains are
         // complaints made by this action.
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM complaints WHERE party_id = ? AND id <> 'complaint-1'"_s, t.customerParty), 0)
             << "no complaint for the customer who went";
       }},
      // A new chat, its customer picked as he goes.
      {"chat_party_pick", "/chat-inbox", "parties", "{customer}",
       [](ScreenWaits& t, QWidget* p) {
         // The new chat is a coroutine that waits for the picker, so it is spawned and the picker
         // is then polled for. Choosing the customer is all the second step does; opening the chat
         // is left to the coroutine.
         spawn(newChatMessage(p, t.app(), t.biz.businessId), p);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) { ScreenWaits::chooseParty(t.customerParty); },
       {}, nullptr, nullptr, nullptr, {}, {},
       [](ScreenWaits& t, const QString& said) {
         const QString conversation = conversationIdFor(t.biz.businessId, t.customerParty);
         // A chat could open in any window, so all the top-level ones are searched. A chat counts
         // when it is visible and belongs to this customer; hidden ones and chats with others are
         // let through.
         for (QWidget* top : QApplication::topLevelWidgets())
           for (ChatScreen* chat : top->findChildren<ChatScreen*>())
             EXPECT_FALSE(chat->isVisible() && chat->conversationId() == conversation) << "no chat opened with a customer who went";
         EXPECT_EQ(said, kRowGoneWords) << "the user is told he went";
       }},
  };
}

// This list is built when the tests are registered, before a fixture is set up. No real ids exist
// then, so the table carries placeholders such as {customer}, which are filled in while a case
// runs.
std::vector<WaitCase> waitCases() { return waitCasesOf(waitingActions()); }

// One body serves the whole table: an action is added by adding an entry, and what is special
// about it goes into the entry's own checks.
TEST_P(ScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, ScreenWaits, ::testing::ValuesIn(waitCases()), waitCaseName);

// Deleting a prefilled expense while another device's list arrives: the delete takes the
// list as it is stored when the user says yes, so what came meanwhile is kept, and the
// open list shows it.
class TemplateDeleteWaits : public test::RouteFixture {};

// The stored list is written as a whole, not line by line, so a delete that saved the list it had
// read would drop what another device added. The test changes the list between the question and
// the yes, then compares both the store and the screen.
TEST_F(TemplateDeleteWaits, TheListStoredWhenTheUserSaysYesIsTheOneWritten) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  UserPrefs& prefs = container->read(userPrefsProvider);
  const std::optional<QString> shop = biz.businessId;
  // The templates differ in id and name only. The amount is the same for all, so the comparisons
  // below need no more than those two.
  const auto made = [](const char* id, const char* name) {
    ExpenseTemplate t;
    t.id = QString::fromLatin1(id);
    t.name = QString::fromLatin1(name);
    t.amountPaisa = 50000;
    return t;
  };
  // The list is saved before the page opens, so that the page starts from two templates, Rent and
  // then Tea.
  saveExpenseTemplates(prefs, shop, {made("tpl-rent", "Rent"), made("tpl-tea", "Tea")});
  AppRouter::instance().pushLocation(u"/expenses/templates"_s);
  ASSERT_TRUE(settle());
  auto* screen = qobject_cast<ExpenseTemplatesScreen*>(AppRouter::instance().view()->top());
  // The top of the view may be the screen itself or a widget that holds it, so the cast is tried
  // first and the search among its children second.
  if (!screen) screen = AppRouter::instance().view()->top()->findChild<ExpenseTemplatesScreen*>();
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->templates().size(), 2);
  // Position 1 is Tea, as the list was saved in that order. The value passed comes from the list
  // the screen read before the other device's arrives.
  screen->deleteTemplate(screen->templates().at(1));
  // The question shows up asynchronously, so it is polled for. If it never shows, runUntil gives
  // false and the test stops before anything else is changed.
  ASSERT_TRUE(test::runUntil([] {
    for (QWidget* w : QApplication::allWidgets())
      if (qobject_cast<QDialog*>(w) && w->objectName() == u"confirmDialog"_s && w->isVisible()) return true;
    return false;
  }));
  // Another device's list arrives while the question stands: one more, and Rent renamed.
  ExpenseTemplate rent = made("tpl-rent", "Shop rent");
  // The whole list is replaced, as an arriving one would do it: Rent has a new name, Tea is
  // unchanged and Fuel is new.
  saveExpenseTemplates(prefs, shop, {rent, made("tpl-tea", "Tea"), made("tpl-fuel", "Fuel")});
  settle();
  // The question is searched for again after the list has arrived and the screen has settled. This
  // also shows that the arrival did not close it.
  QDialog* question = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == u"confirmDialog"_s && d->isVisible()) question = d;
  ASSERT_TRUE(question);
  question->findChild<QPushButton*>(u"confirmYes"_s)->click();
  ASSERT_TRUE(settle());
  QStringList stored;
  for (const ExpenseTemplate& t : loadExpenseTemplates(*db, prefs, shop)) stored << t.id + u':' + t.name;
  // Shop rent, Tea and Fuel stand when the user says yes; taking out Tea leaves Shop rent and
  // Fuel. A write from the list read earlier would have left only Rent under its old name.
  EXPECT_EQ(stored, (QStringList{u"tpl-rent:Shop rent"_s, u"tpl-fuel:Fuel"_s}));
  QStringList shown;
  for (const ExpenseTemplate& t : screen->templates()) shown << t.id + u':' + t.name;
  EXPECT_EQ(shown, stored) << "the open list shows what is stored";
}

// The look sheet's switch, its write refused (a full disk, a locked file): the switch
// shows the stored choice again, and the theme stays.
class LookSheetRefused : public test::RouteFixture {};

// A press on a checkable button changes its look before the choice is stored. When the store
// refuses, the button must be set back, or it would show a theme that isn't in force.
TEST_F(LookSheetRefused, TheThemeSwitchShowsTheStoredChoiceAgain) {
  boot({1280, 800}, u"owner"_s, appmode::kShopkeeper, u"/"_s);
  AppRouter::instance().pushLocation(u"/home-layout"_s);
  ASSERT_TRUE(settle());
  auto* look = findShown<QAbstractButton>(u"hlLookBtn"_s);
  ASSERT_TRUE(look);
  look->click();
  ASSERT_TRUE(test::runUntil([] { return findShown<QPushButton>(u"hlLook_dark"_s) != nullptr; }));
  auto* light = findShown<QPushButton>(u"hlLook_light"_s);
  auto* dark = findShown<QPushButton>(u"hlLook_dark"_s);
  // The test leans on light being the stored choice at the start. Without this check the last ones
  // could pass or fail for the wrong reason.
  ASSERT_TRUE(light->isChecked());
  // The refusal is set once the sheet is open and covers the theme's key alone, so starting up and
  // opening the page can still write their own settings.
  test::refuseWrites(db->connection(), u"app_settings"_s, u"theme_mode"_s);
  QTest::mouseClick(dark, Qt::LeftButton);
  settle();
  EXPECT_TRUE(light->isChecked()) << "the stored choice shows";
  EXPECT_FALSE(dark->isChecked());
  // The buttons and the theme are checked apart: the switch could go back while the program had
  // already taken the dark theme.
  EXPECT_EQ(container->read(themeModeProvider).value(), ThemeMode::light);
  // The words are taken from the current strings and not spelled out, so the check follows the
  // language in use.
  EXPECT_EQ(test::shownSnack(), currentStrings()[Txt::somethingWentWrong]);
  // The refusal is lifted again at the end. After it was set there are only EXPECTs in this body,
  // which don't leave the test on failure, so a failed check above still gets here.
  test::allowAllWrites(db->connection());
}

}  // namespace
}  // namespace qirvane
