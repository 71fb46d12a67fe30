// Screen actions of the staff and comms pages that wait and then write, run through the
// table of waits: the attendance register's "Clear the whole day", "Weekly off for
// everyone", a row's menu and its "In and out" sheet; a section's delete and its
// customers picked; customers added to a group; an employee's balance corrected from
// his line. Each with the world moved while its question, sheet or picker stands.
#include "screen_waits.h"

#include <string>

#include "core/db/tables/people_capital_rules.h"
#include "core/providers/clock_step.h"
#include "features/comms/chat_screen.h"
#include "features/comms/group_detail_screen.h"
#include "features/comms/sections_manager_screen.h"
#include "features/comms/tags_manager_screen.h"
#include "features/common/kit/calc_kit.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_punches.h"
#include "features/employees/employee_txn_detail_screen.h"
#include "features/tools/investor_profit_screen.h"

namespace qirvane {
namespace {

// Today, as the register opens on it.
QDate markDay() { return QDate::currentDate(); }

// The id of the employee's mark of today: the register's row of the day.
const char* todayMark() {
  static const std::string id = attendanceIdFor(u"emp-1"_s, markDay()).toStdString();
  return id.c_str();
}

// Another customer than the fixture's, by its place among the customers.
QString otherCustomer(ScreenWaits& t, int n) {
  return t.value(u"SELECT id FROM parties WHERE kind = 'customer' AND id <> ? ORDER BY id LIMIT 1 OFFSET %1"_s.arg(n),
                 t.customerParty);
}

class StaffScreenWaits : public ScreenWaits {
 public:
  void SetUp() override {
    ScreenWaits::SetUp();
    // The employee is paid by the hour; he was in from nine to ten today.
    run(u"UPDATE employees SET salary_kind = 'hourly' WHERE id = 'emp-1'"_s);
    EmployeeRepo repo(*db);
    const auto e = repo.getEmployee(u"emp-1"_s);
    ASSERT_TRUE(e);
    AttendanceMark m;
    m.status = u"present"_s;
    m.punches = encodePunches({{QDateTime(markDay(), QTime(9, 0)), QDateTime(markDay(), QTime(10, 0))}});
    repo.markDay(u"owner"_s, QDateTime(markDay(), QTime(0, 0)), *e, m);
    // A section with the customer in it, another one, and the customer in the group.
    run(u"INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('sec-1', '%1', 'Market', 0, 0)"_s.arg(
        biz.businessId));
    run(u"INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('sec-2', '%1', 'Bazaar', 0, 0)"_s.arg(
        biz.businessId));
    run(u"UPDATE parties SET section_id = 'sec-1' WHERE id = '%1'"_s.arg(customerParty));
    run(u"INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) "
        "VALUES ('pt-1', '%1', 'tag-1', '%2', 0, 0)"_s.arg(biz.businessId, customerParty));
    // The employee's balance: a fine and a correction of it.
    run(u"INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('etx-0', '%1', 'emp-1', 'fine', 20000, 1718000000, 0, 0)"_s.arg(biz.businessId));
    run(u"INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('etx-fix', '%1', 'emp-1', 'adjust', 50000, 1718000000, 0, 0)"_s.arg(biz.businessId));
    // The investor's money in the shop, for a share of the profit.
    run(u"INSERT INTO investor_txns (id, business_id, investor_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES ('itx-cap', '%1', 'inv-1', 'invest_in', 500000, 1718000000, 0, 0)"_s.arg(biz.businessId));
  }
};

// Answers the name prompt with a new name, when it is still there.
void renamed(ScreenWaits& t) { ScreenWaits::answerName(u"Old town"_s)(t); }

// A name asked for a row that went is not asked again.
void notAskedAgain(ScreenWaits&, const QString&) {
  EXPECT_FALSE(findShown<QLineEdit>(u"nameField"_s)) << "the name is asked again for a row that went";
}

AttendanceScreen* register_(QWidget* p) {
  auto* screen = ScreenWaits::page<AttendanceScreen>(p);
  EXPECT_TRUE(ScreenWaits::waitShown([screen] { return screen->dayReady() && !screen->shownEmployees().isEmpty(); }));
  return screen;
}

// The day's mark of the employee as stored, live or not: "" when there is none.
QString markOn(ScreenWaits& t, const QDate& day, const char* column = "status") {
  return t.value(u"SELECT COALESCE(MAX(%1), '') FROM employee_attendance WHERE employee_id = 'emp-1' AND day = ? AND deleted_at IS NULL"_s.arg(
                     QLatin1String(column)),
                 QString::number(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch()));
}

// The register hears the clock: its marks were armed before the test's clock took over,
// so they are read now, as their timer does when it fires.
void clockRead(ScreenWaits& t) {
  t.app().read(clockStepProvider).check();
  settle();
}

void clickShown(const QString& name) {
  if (auto* w = findShown<QWidget>(name)) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
    else QTest::mouseClick(w, Qt::LeftButton);
  }
  settle();
}

// Ticks and unticks customers in the open picker, then saves it, when it is still there.
void pickToggling(const QStringList& ids) {
  if (auto* picker = ScreenWaits::shownScreen<RichPartyPicker>()) {
    for (const QString& id : ids) picker->toggle(id);
    picker->save();
  }
  settle();
}

std::vector<WaitingAction> staffWaitingActions() {
  return {
      // "Clear the whole day" takes the day shown when it was asked: a page left on today
      // that moved on at midnight meanwhile clears the day the question counted.
      {"attendance_clear_day", "/attendance", "employee_attendance", todayMark(),
       [](ScreenWaits&, QWidget* p) {
         spawn(register_(p)->clearEveryone(), p, u"clear day"_s);
         ScreenWaits::confirmShows();
       },
       [](ScreenWaits& t) {
         clockRead(t);
         ScreenWaits::yes(t);
       },
       {}, "UPDATE employee_attendance SET note = 'Came late', updated_at = 1718460000 WHERE id = ?", "note", "Came late", {}, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         EXPECT_EQ(markOn(t, startDay), QString()) << "the day the question counted is cleared";
       }},
      // "Weekly off for everyone": an employee trashed while the sheet stood gets no
      // setting; one changed meanwhile keeps the change.
      {"attendance_week_off_all", "/attendance", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         spawn(register_(p)->weekOffForAll(), p, u"week offs"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"empWeekOffSave"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         clickShown(u"empWeekOffRow4"_s);
         clickShown(u"empWeekOffSave"_s);
       },
       {u"Weekly off set for 1"_s}, "UPDATE employees SET designation = 'Cashier', updated_at = 1718460000 WHERE id = ?", nullptr,
       nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(designation, '') FROM employees WHERE id = ?"_s, u"emp-1"_s), u"Cashier"_s);
         EXPECT_EQ(t.value(u"SELECT COALESCE(week_offs, '') FROM employees WHERE id = ?"_s, u"emp-1"_s), u"4"_s)
             << "the days picked are set";
       }},
      // A row's menu: "Holiday" chosen after midnight passed marks the day the menu was
      // opened on; for an employee trashed meanwhile nothing is marked.
      {"attendance_row_menu", "/attendance", "employees", "emp-1",
       [](ScreenWaits&, QWidget* p) {
         spawn(register_(p)->rowMenu(u"emp-1"_s), p, u"row menu"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<ActionSheetRow>(u"attRowHoliday"_s) != nullptr; }));
       },
       [](ScreenWaits& t) {
         clockRead(t);
         if (auto* row = findShown<ActionSheetRow>(u"attRowHoliday"_s)) row->choose();
         settle();
       },
       {}, "UPDATE employees SET designation = 'Cashier', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(designation, '') FROM employees WHERE id = ?"_s, u"emp-1"_s), u"Cashier"_s);
         EXPECT_EQ(markOn(t, markDay()), u"holiday"_s);
       },
       {},
       [](ScreenWaits& t, const QDate& startDay) {
         EXPECT_EQ(markOn(t, startDay), u"holiday"_s) << "the day the menu was opened on is marked";
         EXPECT_EQ(markOn(t, startDay.addDays(1)), QString()) << "the new day is not marked";
       }},
      // "In and out" saved as it was shown: a day cleared elsewhere meanwhile is not
      // brought back with the times the sheet copied; a note that arrived stays.
      {"attendance_times_sheet", "/attendance", "employee_attendance", todayMark(),
       [](ScreenWaits&, QWidget* p) {
         spawn(register_(p)->editTimes(u"emp-1"_s), p, u"times"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QWidget>(u"empTimesSave"_s) != nullptr; }));
       },
       [](ScreenWaits& t) {
         clockRead(t);
         clickShown(u"empTimesSave"_s);
       },
       {},
       "UPDATE employee_attendance SET note = 'Came late', updated_at = 1718460000 WHERE id = ?", "note", "Came late", {}, {}, {},
       [](ScreenWaits& t, const QDate& startDay) {
         EXPECT_EQ(markOn(t, startDay), u"present"_s) << "the times stay on their day";
         EXPECT_EQ(markOn(t, startDay.addDays(1)), QString()) << "the new day is not marked";
       }},
      {"section_delete", "/sections", "sections", "sec-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SectionsManagerScreen>(p)->deleteSection(u"sec-1"_s);
         ScreenWaits::confirmShows();
       },
       ScreenWaits::yes, {}, "UPDATE sections SET name = 'Main market', updated_at = 1718460000 WHERE id = ?", "name", "Main market"},
      // The section's customers picked: the customer taken out of it and another put in.
      // One another device moved to another section meanwhile stays where it went; a
      // section deleted meanwhile takes nobody in and lets nobody out.
      {"section_members", "/sections", "sections", "sec-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SectionsManagerScreen>(p)->editMembers(u"sec-1"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) { pickToggling({t.customerParty, otherCustomer(t, 2)}); }, {},
       "UPDATE parties SET section_id = 'sec-2', updated_at = 1718460000 WHERE section_id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(section_id, '') FROM parties WHERE id = ?"_s, t.customerParty), u"sec-2"_s)
             << "the customer moved elsewhere meanwhile stays there";
         EXPECT_EQ(t.value(u"SELECT COALESCE(section_id, '') FROM parties WHERE id = ?"_s, otherCustomer(t, 2)), u"sec-1"_s);
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.value(u"SELECT COALESCE(section_id, '') FROM parties WHERE id = ?"_s, t.customerParty), u"sec-1"_s)
             << "nobody let out of a section that went";
         EXPECT_EQ(t.value(u"SELECT COALESCE(section_id, '') FROM parties WHERE id = ?"_s, otherCustomer(t, 2)), QString());
       }},
      // Customers added to the group: one another device added while the picker stood
      // stays a member.
      {"group_members_add", "/group/tag-1", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<GroupDetailScreen>(p)->addMembers();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<RichPartyPicker>() != nullptr; }));
       },
       [](ScreenWaits& t) { pickToggling({otherCustomer(t, 2)}); }, {},
       "INSERT INTO party_tags (id, business_id, tag_id, party_id, created_at, updated_at) SELECT 'pt-9', business_id, id, "
       "(SELECT id FROM parties WHERE kind = 'customer' ORDER BY id LIMIT 1 OFFSET 5), 1718460000, 1718460000 FROM tags WHERE id = ?",
       nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM party_tags WHERE id = 'pt-9' AND deleted_at IS NULL AND tag_id = ?"_s, u"tag-1"_s), 1)
             << "the member added meanwhile stays";
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = 'tag-1' AND deleted_at IS NULL AND party_id = ?"_s,
                           otherCustomer(t, 2)),
                   1)
             << "the one picked is added";
       },
       [](ScreenWaits& t, const QString&) {
         EXPECT_EQ(t.count(u"SELECT COUNT(*) FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL"_s, u"tag-1"_s), 1)
             << "the group that went takes no members";
       }},
      // The balance corrected to 800 from the correction's own page: another line that
      // changed while the sheet stood counts, so the balance stands at what was typed.
      {"employee_correction_edit", "/employee/emp-1", "employee_txns", "etx-fix",
       [](ScreenWaits& t, QWidget* p) {
         const auto employee = t.app().read(employeeRepoProvider).getEmployee(u"emp-1"_s);
         ASSERT_TRUE(employee);
         spawn(openEmployeeTxnDetail(p, *employee, u"etx-fix"_s), p, u"open line"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return ScreenWaits::shownScreen<EmployeeTxnDetailScreen>() != nullptr; }));
         settle();
         ScreenWaits::shownScreen<EmployeeTxnDetailScreen>()->edit();
         ScreenWaits::balanceSheetShows();
       },
       ScreenWaits::correctBalanceTo(u"800"_s),
       {u"Balance corrected"_s},
       "UPDATE employee_txns SET amount_paisa = 30000, updated_at = 1718460000 WHERE id = 'etx-0' AND ? IS NOT NULL", nullptr, nullptr,
       {},
       [](ScreenWaits& t) {
         const qint64 balance = employeeBalanceWithout(t.app().read(employeeRepoProvider).liveTxnsOf(u"emp-1"_s), QString());
         EXPECT_EQ(std::llabs(balance), 80000) << "the balance stands at what was typed: " << balance;
       }},
      {"section_rename", "/sections", "sections", "sec-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<SectionsManagerScreen>(p)->renameSection(u"sec-1"_s);
         ScreenWaits::namePromptShows();
       },
       renamed, {}, "UPDATE sections SET name = 'Main market', updated_at = 1718460000 WHERE id = ?", nullptr, nullptr, {},
       [](ScreenWaits& t) {
         EXPECT_EQ(t.value(u"SELECT name FROM sections WHERE id = ?"_s, u"sec-1"_s), u"Old town"_s) << "the name typed after it stands";
       },
       notAskedAgain},
      {"groups_list_rename", "/tags", "tags", "tag-1",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<TagsManagerScreen>(p)->renameGroup(u"tag-1"_s);
         ScreenWaits::namePromptShows();
       },
       renamed, {}, "UPDATE tags SET color = '#2e7d32', updated_at = 1718460000 WHERE id = ?", "color", "#2e7d32", {}, {},
       notAskedAgain},
      // The profit calculation saved under the name asked for: an investor trashed or a
      // stake changed while the name was asked leaves the shown result stale, and nothing
      // is saved from it.
      {"profit_split_save", "/tools/investor-profit", "investors", "inv-1",
       [](ScreenWaits&, QWidget* p) {
         auto* screen = ScreenWaits::page<InvestorProfitScreen>(p);
         ASSERT_TRUE(ScreenWaits::waitShown([screen] { return !screen->shownInvestors().isEmpty(); }));
         screen->toggle(u"inv-1"_s);
         screen->profitField()->setText(u"10000"_s);
         ASSERT_EQ(screen->calculate(), QString());
         spawn(screen->saveFlow(), screen, u"save split"_s);
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QLineEdit>(u"splitNameField"_s) != nullptr; }));
       },
       [](ScreenWaits&) {
         if (auto* field = findShown<QLineEdit>(u"splitNameField"_s)) {
           field->setText(u"June"_s);
           clickShown(u"splitNameSave"_s);
         }
         settle();
       },
       {u"Calculation saved"_s}, "UPDATE investors SET phone = '03001112223', updated_at = 1718460000 WHERE id = ?", "phone",
       "03001112223"},
      // The chat reported to the team: a customer another device deleted while the
      // reason was asked takes no report.
      {"chat_report", "/chat?biz={biz}&party={customer}", "parties", "{customer}",
       [](ScreenWaits&, QWidget* p) {
         ScreenWaits::page<ChatScreen>(p)->reportChat();
         ASSERT_TRUE(ScreenWaits::waitShown([] { return findShown<QPushButton>(u"chatReportSend"_s) != nullptr; }));
       },
       [](ScreenWaits&) { clickShown(u"chatReportSend"_s); }, {u"Reported. Our team will review it."_s},
       "UPDATE parties SET name = 'Asif Traders', updated_at = 1718460000 WHERE id = ?", "name", "Asif Traders"},
  };
}

TEST_P(StaffScreenWaits, TheWriteTakesWhatStandsWhenItIsMade) { theWriteTakesWhatStands(); }

INSTANTIATE_TEST_SUITE_P(Actions, StaffScreenWaits, ::testing::ValuesIn(waitCasesOf(staffWaitingActions())), waitCaseName);

}  // namespace
}  // namespace qirvane
