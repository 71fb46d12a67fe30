// A month's salary slip shows that month's salary: the automatic salary of a period is
// written on its pay day in the next month, and the slip places it by the period it is
// for, on every pay day from the 1st to the 31st and across the year's end.
#include "money_fixture.h"

#include "core/repos/employee_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/time_util.h"
#include "features/employees/salary_slip_pdf.h"

namespace qirvane {
namespace {

class SalarySlipPeriodTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', "
                         "'u', 0, 0)");
    for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"})
      db->setCursor(t, QDateTime::currentDateTime());
    wallets = std::make_unique<WalletRepo>(*db);
    repo = std::make_unique<EmployeeRepo>(*db);
    addBankWalletsAB(*wallets);
  }
  // Each month's salary differs, so a slip that shows another month's is seen.
  static qint64 salaryFor(const QDate& periodMonth) { return 3000000 + periodMonth.month() * 10000; }
  std::unique_ptr<WalletRepo> wallets;
  std::unique_ptr<EmployeeRepo> repo;
};

TEST_F(SalarySlipPeriodTest, ASlipShowsTheSalaryOfTheMonthItNames) {
  const std::optional<int> payDays[] = {std::nullopt, 5, 28, 30, 31};
  int n = 0;
  for (const auto& payDay : payDays) {
    SCOPED_TRACE(payDay ? *payDay : 0);
    const QString id = QStringLiteral("e%1").arg(n++);
    db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, "
                         "joining_date, created_at, updated_at) VALUES (?, 'biz', 'Ali', 'monthly', 0, 1, ?, 0, 0)",
                         id, toUnixSeconds(QDateTime(QDate(2023, 11, 1), QTime(0, 0))));
    if (payDay) db->connection().run("UPDATE employees SET pay_day = ? WHERE id = ?", qint64(*payDay), id);
    // The program starts every morning from December to April; on the 1st the salary
    // becomes the one of the month just ended, which is written on its pay day.
    for (QDate d(2023, 12, 1); d <= QDate(2024, 4, 30); d = d.addDays(1)) {
      if (d.day() == 1)
        db->connection().run("UPDATE employees SET salary_paisa = ? WHERE id = ?", salaryFor(d.addMonths(-1)), id);
      clock.setNow(QDateTime(d, QTime(9, 0)).toMSecsSinceEpoch());
      repo->postAutoSalary("biz", "u");
    }
    const QList<db::EmployeeTxn> records = repo->liveTxnsOf(id);
    for (QDate month(2023, 11, 1); month <= QDate(2024, 3, 1); month = month.addMonths(1)) {
      SCOPED_TRACE(month.toString(Qt::ISODate).toStdString());
      const QDate last = month.addDays(month.daysInMonth() - 1);
      EXPECT_EQ(salarySlipSums(records, month, last).salary, salaryFor(month));
    }
    // A slip over two months shows both, and each month is on one slip only.
    EXPECT_EQ(salarySlipSums(records, QDate(2024, 1, 1), QDate(2024, 2, 29)).salary,
              salaryFor(QDate(2024, 1, 1)) + salaryFor(QDate(2024, 2, 1)));
  }
}

}  // namespace
}  // namespace qirvane
