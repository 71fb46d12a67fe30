// Screen actions of the people and tools pages that wait and then write, run through the
// table of waits: a zakat working's delete, an investor's line and an employee's line
// deleted (from the line's page and from the book's list), each with the world moved while its question stands.
#include "screen_waits.h"

#include "core/repos/investor_repo.h"
#include "db/tables/investor_txns.h"
#include "db/tables/zakat_records.h"
#include "features/employees/employee_detail_screen.h"
#include "features/employees/employee_txn_detail_screen.h"
#include "features/tools/investor_detail_screen.h"
#include "features/tools/investor_txn_detail_screen.h"
#include "features/tools/zakat_screen.h"

namespace qirvane {
namespace {

// The entries of the table below name their rows by id (zk-1, itx-1, etx-1), and SetUp puts those
// rows in before each case. An id changed here must change in the table and in the lambdas too.
class PeopleScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    // The base goes first because the inserts below read biz.businessId. The zakat figures agree
    // with each other: 10000000 paisa at 250 basis points is 250000. All three rows start with
    // updated_at 0, below the 1718460000 that the table's updates write.
    ScreenWaits::SetUp();
    // A zakat working saved on the zakat page.
    run(u"INSERT INTO zakat_records (id, business_id, as_of_date, worth_paisa, zakat_paisa, rate_bp, paid, created_at, updated_at) "
        "VALUES ('zk-1', '%1', 1718000000, 10000000, 250000, 250, 0, 0, 0)"_s.arg(biz.businessId));
    // A line on the investor's book and one on the employee's.
    run(u"INSERT INTO investor_txns (id, business_id, investor_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('itx-1', '%1', 'inv-1', 'adjust', 150000, 1718000000, 0, 0)"_s.arg(biz.businessId));
    // The line hangs on emp-1, which this method does not insert. The employee entries open that
    // employee's page and look the line up by etx-1.
    run(u"INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('etx-1', '%1', 'emp-1', 'fine', 20000, 1718000000, 0, 0)"_s.arg(biz.businessId));
  }
};

// An entry holds the page to open, the row at stake, a lambda that goes as far as the confirm
// question and stops there, the answer to it, and the words expected. After these come another
// device's update of the same row, then the column and value by which that update is recognised.
std::vector<WaitingAction> peopleWaitingActions() {
  return {
      {"zakat_delete", "/tools/zakat", "zakat_records", "zk-1",
       [](ScreenWaits& t, QWidget* p) {
         const auto record = query::queryOne<db::ZakatRecordsTable>(t.app().read(dbProvider).connection(),
                                                                    u"SELECT * FROM zakat_records WHERE id = ?"_s, u"zk-1"_s);
         // A failed ASSERT returns from this lambda alone, which is enough to keep the empty
         // record from being dereferenced below.
         ASSERT_TRUE(record);
         ScreenWaits::page<ZakatScreen>(p)->confirmDelete(*record);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE zakat_records SET note = 'Paid at the mosque', updated_at = 1718460000 WHERE id = ?", "note",
       "Paid at the mosque"},
      {"investor_line_delete", "/tools/investor/inv-1", "investor_txns", "itx-1",
       [](ScreenWaits& t, QWidget* p) {
         const auto investor = t.app().read(investorRepoProvider).getInvestor(u"inv-1"_s);
         ASSERT_TRUE(investor);
         // The screen's coroutine is spawned and not awaited, since it would stay open until the
         // screen closes. The test waits for the screen to show instead, and settles before it
         // presses delete.
         spawn(openInvestorTxnDetail(p, *investor, u"itx-1"_s), p, u"open line"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<InvestorTxnDetailScreen>() != nullptr; }));
         settle();
         ScreenWaits::shownScreen<InvestorTxnDetailScreen>()->remove();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE investor_txns SET note = 'Counted twice', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted twice"},
      {"employee_line_delete", "/employee/emp-1", "employee_txns", "etx-1",
       [](ScreenWaits& t, QWidget* p) {
         const auto employee = t.app().read(employeeRepoProvider).getEmployee(u"emp-1"_s);
         ASSERT_TRUE(employee);
         spawn(openEmployeeTxnDetail(p, *employee, u"etx-1"_s), p, u"open line"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<EmployeeTxnDetailScreen>() != nullptr; }));
         settle();
         ScreenWaits::shownScreen<EmployeeTxnDetailScreen>()->remove();
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE employee_txns SET note = 'Late twice', updated_at = 1718460000 WHERE id = ?", "note",
       "Late twice"},
      {"investor_list_line_delete", "/tools/investor/inv-1", "investor_txns", "itx-1",
       [](ScreenWaits& t, QWidget* p) {
         const auto line = query::queryOne<db::InvestorTxnsTable>(t.app().read(dbProvider).connection(),
                                                                  u"SELECT * FROM investor_txns WHERE id = ?"_s, u"itx-1"_s);
         ASSERT_TRUE(line);
         // This entry deletes the same line as investor_line_delete, but through the menu of the
         // investor's page, so the line's own screen is not opened.
         ScreenWaits::page<InvestorDetailScreen>(p)->openLineMenu(*line);
         ScreenWaits::chooseRow(u"invLineDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE investor_txns SET note = 'Counted twice', updated_at = 1718460000 WHERE id = ?",
       "note", "Counted twice"},
      {"employee_list_line_delete", "/employee/emp-1", "employee_txns", "etx-1",
       [](ScreenWaits&, QWidget* p) {
         // The menu is opened with 0 and not with a row read from the database, so the case
         // depends on etx-1 being the line that 0 picks.
         ScreenWaits::page<EmployeeDetailScreen>(p)->openLineMenu(0);
         ScreenWaits::chooseRow(u"empLineDelete"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {u"Deleted"_s}, "UPDATE employee_txns SET note = 'Late twice', updated_at = 1718460000 WHERE id = ?", "note",
       "Late twice"},
  };
}

TEST_P(PeopleScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

// The table is built when the tests are registered, before any SetUp has run. That is why its
// entries hold literals and lambdas, and read the app and the database inside the lambdas.
INSTANTIATE_TEST_SUITE_P(Actions, PeopleScreenWaits, ::testing::ValuesIn(waitCasesOf(peopleWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
