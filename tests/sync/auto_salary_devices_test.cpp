// The automatic salary on two devices of one owner: both derive the same record for a
// period, so a month is paid once even when both write it before they meet, also the
// month whose first day was paid under the daily kind before the kind changed.
#include "core/repos/employee_repo.h"
#include "core/util/clock.h"
#include "sync/two_devices.h"

namespace qirvane::test {
namespace {

class AutoSalaryDevicesTest : public TwoDevicesTest {
 protected:
  void TearDown() override { Clock::setCurrent(nullptr); }
  static QString paid(Device& d) {
    return query::scalar<QString>(
        d.db->connection(),
        QStringLiteral("SELECT IFNULL(GROUP_CONCAT(x, ' '), '') FROM (SELECT date(period_start, 'unixepoch', 'localtime') || '..' || "
                       "date(period_end, 'unixepoch', 'localtime') || '=' || amount_paisa AS x FROM employee_txns WHERE "
                       "employee_id = 'emp-d' AND auto = 1 AND deleted_at IS NULL ORDER BY period_start, period_end)"));
  }
  void at(const QDate& day) { clock.setNow(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch()); }
  VirtualTime clock;
};

TEST_F(AutoSalaryDevicesTest, AMonthAfterADailyFirstDayIsPaidOnceByBothDevices) {
  Clock::setCurrent(&clock);
  at(QDate(2026, 3, 2));
  converge();
  EmployeeRepo staffOne(*one.db), staffTwo(*two.db);
  NewEmployee e;
  e.id = QStringLiteral("emp-d");
  e.name = QStringLiteral("Danish");
  e.salaryKind = SalaryKind::daily;
  e.salaryPaisa = 100000;
  e.autoAdd = true;
  e.payDay = 1;
  e.joiningDate = QDateTime(QDate(2026, 2, 27), QTime(0, 0));
  e.queueApproval = false;
  staffOne.createEmployee(owner, biz, e);
  staffOne.markDay(owner, QDateTime(QDate(2026, 3, 1), QTime(0, 0)), *staffOne.getEmployee(e.id.value()), AttendanceMark{"present"});
  ASSERT_EQ(staffOne.postAutoSalary(biz, owner).created.size(), 1);
  converge();
  EXPECT_TRUE(staffTwo.postAutoSalary(biz, owner).created.isEmpty());

  // Made monthly; a month later both devices write the month before they sync.
  db::EmployeesCompanion monthly;
  monthly.id = e.id.value();
  monthly.salaryKind = QStringLiteral("monthly");
  monthly.salaryPaisa = qint64(3000000);
  ASSERT_TRUE(staffOne.updateEmployee(owner, monthly, *staffOne.getEmployee(e.id.value()), std::nullopt, false).ok());
  converge();
  at(QDate(2026, 4, 2));
  const AutoSalaryResult first = staffOne.postAutoSalary(biz, owner);
  const AutoSalaryResult second = staffTwo.postAutoSalary(biz, owner);
  ASSERT_EQ(first.created.size(), 1);
  ASSERT_EQ(second.created.size(), 1);
  EXPECT_EQ(first.created.first().txnId, second.created.first().txnId);
  converge();
  for (Device* d : {&one, &two}) EXPECT_EQ(paid(*d), "2026-03-01..2026-03-01=100000 2026-03-01..2026-03-31=3000000");
  EXPECT_TRUE(staffOne.postAutoSalary(biz, owner).created.isEmpty());
  EXPECT_TRUE(staffTwo.postAutoSalary(biz, owner).created.isEmpty());
  expectSameRows();
}

}  // namespace
}  // namespace qirvane::test
