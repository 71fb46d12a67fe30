// Money and stock actions that wait on a question and then write, run through the table
// of waits: an expense deleted from its page, a repeating expense deleted, a Cash & Bank
// entry deleted from its page and from the wallet's list, and a supplier's bill deleted,
// each with the world moved while the question stands.
#include "screen_waits.h"

#include "features/common/money/wallet_cards.h"
#include "features/expenses/expense_detail_screen.h"
#include "features/expenses/expense_recurring_screens.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/wallets/wallet_tx_detail_screen.h"

namespace qirvane {
namespace {

class StockScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // Money put into the bank by hand.
    run(u"INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, created_at, "
        "updated_at) VALUES ('wtx-hand', '%1', 'wallet-bank', 'in', 70000, 1718000000, 'manual', 1718000000, 1718000000)"_s.arg(
            biz.businessId));
  }
};

std::vector<WaitingAction> stockWaitingActions() {
  return {
      {"expense_detail_delete", "/expense/exp-1", "expenses", "exp-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ExpenseDetailScreen>(p)->deleteExpense();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE expenses SET note = 'June rent', updated_at = 1718460000 WHERE id = ?", "note", "June rent",
       u"This expense was deleted"_s},
      {"repeating_expense_delete", "/expenses/recurring", "recurring_expenses", "rexp-1",
       [](ScreenWaits& t, QWidget* p) {
         const auto row = t.app().read(recurringExpenseRepoProvider).get(u"rexp-1"_s);
         ASSERT_TRUE(row);
         ScreenWaits::page<ExpenseRecurringScreen>(p)->deleteTemplate(*row);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE recurring_expenses SET label = 'Shop and store rent', updated_at = 1718460000 WHERE id = ?",
       "label", "Shop and store rent"},
      {"wallet_entry_delete", "/wallet/wallet-bank/tx/wtx-hand", "wallet_transactions", "wtx-hand",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<WalletTxDetailScreen>(p)->remove();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE wallet_transactions SET note = 'Cheque cleared', updated_at = 1718460000 WHERE id = ?", "note",
       "Cheque cleared", u"This entry was deleted"_s},
      {"wallet_list_entry_delete", "/wallet/wallet-bank", "wallet_transactions", "wtx-hand",
       [](ScreenWaits&, QWidget* p) {
         auto* wallet = ScreenWaits::page<WalletDetailScreen>(p);
         WalletResultRow* row = nullptr;
         ASSERT_TRUE(ScreenWaits::waitShown([&] { return (row = wallet->rowFor(u"wtx-hand"_s)) != nullptr; })) << "the entry shows";
         ASSERT_TRUE(row->holdable());
         row->hold();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE wallet_transactions SET note = 'Cheque cleared', updated_at = 1718460000 WHERE id = ?", "note",
       "Cheque cleared"},
      // The bill and the payments written with it go together, or nothing goes.
      {"supplier_bill_delete", "/supplier/{supplier}", "supplier_purchases", "pur-1",
       [](ScreenWaits& t, QWidget* p) {
         spawn([](QWidget* page, ProviderContainer* c) -> QCoro::Task<> { co_await confirmDeleteBill(page, c, u"pur-1"_s); }(p, &t.app()), p);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Bill moved to Trash"_s},
       "UPDATE supplier_purchases SET note = 'Second lot of fans', updated_at = 1718460000 WHERE id = ?", "note", "Second lot of fans"},
  };
}

TEST_P(StockScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, StockScreenWaits, ::testing::ValuesIn(waitCasesOf(stockWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
