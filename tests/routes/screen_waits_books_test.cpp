// Book actions that wait on a question and then write, run through the table of waits:
// a khata moved to Trash from its menu, a khata's entry moved to Trash from its page and a way of payment deleted, each with
// the world moved while the question stands.
#include "screen_waits.h"

#include "features/ledger/entry_detail_screen.h"
#include "features/ledger/ledger_screen.h"
#include "features/payments/payment_methods_screen.h"

namespace qirvane {
namespace {

class BookScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // Money given on the first khata.
    run(u"INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, client_created_at, created_at, updated_at) "
        "VALUES ('ent-given', '%1', 'khata-000000', 'gave', 45000, 1718000000, 1718000000, 1718000000, 1718000000)"_s.arg(
            biz.businessId));
    // A way the shop takes payment.
    run(u"INSERT INTO payment_methods (id, business_id, label, position, created_at, updated_at) "
        "VALUES ('pm-easy', '%1', 'EasyPaisa', 1, 0, 0)"_s.arg(biz.businessId));
  }
};

std::vector<WaitingAction> bookWaitingActions() {
  return {
      {"khata_trash", "/ledger/khata-000000", "khatas", "khata-000000",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<LedgerScreen>(p)->openKhataMenu();
         ScreenWaits::chooseRow(u"menuTrash"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE khatas SET khata_no = 9001, updated_at = 1718460000 WHERE id = ?", "khata_no", "9001"},
      {"khata_entry_delete", "/ledger/khata-000000/entry/ent-given", "entries", "ent-given",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<EntryDetailScreen>(p)->remove();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE entries SET note = 'Given for the wedding', updated_at = 1718460000 WHERE id = ?", "note",
       "Given for the wedding", u"The entry was not deleted \u2014 This entry was deleted"_s},
      {"payment_method_delete", "/payment-methods", "payment_methods", "pm-easy",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<PaymentMethodsScreen>(p)->askDelete(u"pm-easy"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE payment_methods SET label = 'EasyPaisa shop', updated_at = 1718460000 WHERE id = ?", "label",
       "EasyPaisa shop"},
  };
}

TEST_P(BookScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, BookScreenWaits, ::testing::ValuesIn(waitCasesOf(bookWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
