// The all-employees statement: sheet rows (period figures against the whole balance),
// the table's cells and totals, the period words, the pages, and the staff list's
// documents button.
#include "wallets/wallet_fixture.h"

#include <QToolButton>

#include "core/repos/employee_repo.h"
#include "documents/doc_fixture.h"
#include "features/employees/employees_screen.h"
#include "features/employees/employees_statement_pdf.h"
#include "core/auth/permission_providers.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeTxn;
using doctest::ReadPdf;

// Only the id, name, salary kind, rate and work text vary. The other positional arguments are
// fixed, with the times at the epoch, the status active and the business "biz", so the list must
// keep the exact order of the Employee constructor.
Employee staffRow(const QString& id, const QString& name, const QString& kind, qint64 rate, std::optional<QString> work) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return Employee(id, t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, name,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, work, std::nullopt,
                  std::nullopt, kind, rate, std::nullopt, false, false, false, 0, 5000, 480, 10000, std::nullopt,
                  std::nullopt, true, "active", std::nullopt, "[]", 0);
}

// The static counter runs on across tests, so no two records share an id (s1, s2 and so on). The
// amount is stored with the sign it is given, and the day becomes its own midnight.
EmployeeTxn staffRec(const QString& kind, qint64 paisa, QDate day) {
  static int n = 0;
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return EmployeeTxn(QStringLiteral("s%1").arg(++n), t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt,
                     "biz", "e", kind, paisa, QDateTime(day, QTime(0, 0)), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, false, std::nullopt, std::nullopt);
}

TEST(StaffStatementRules, SheetRowsCountThePeriodButTheWholeBalance) {
  const QList<EmployeeTxn> records{
      staffRec("opening", 50000, QDate(2025, 1, 1)),  staffRec("salary_due", 300000, QDate(2025, 3, 1)),
      staffRec("bonus_due", 20000, QDate(2025, 3, 31)), staffRec("salary_paid", 100000, QDate(2025, 3, 2)),
      staffRec("bonus_paid", 20000, QDate(2025, 4, 1)), staffRec("advance", 40000, QDate(2025, 3, 3)),
      staffRec("fine", 1000, QDate(2025, 3, 4)),        staffRec("received", 2000, QDate(2025, 3, 5)),
      staffRec("adjust", -3000, QDate(2025, 3, 6)),
  };
  // Worked by hand from the nine records and comes to 208000. What is written as due and money
  // received back add, while pay, advances and fines subtract. An "adjust" carries its own sign,
  // so -3000 goes in as it stands.
  const qint64 balance = 50000 + 300000 + 20000 - 100000 - 20000 - 40000 - 1000 + 2000 - 3000;
  const Employee e = staffRow("e", "Bilal", "monthly", 300000, std::nullopt);
  struct Case {
    const char* name;
    std::optional<QDate> from, to;
    qint64 earned, paid, advance;
  };
  // Both bounds are inclusive: March takes in the salary of the 1st and the bonus of the 31st,
  // 300000 + 20000, but not the bonus paid on 1 April. The opening amount is part of the balance
  // and never of what was earned, so all time also gives 320000. Up to 2 March the advance of the
  // 3rd is still outside.
  const Case cases[] = {
      {"all time", std::nullopt, std::nullopt, 320000, 120000, 40000},
      {"March", QDate(2025, 3, 1), QDate(2025, 3, 31), 320000, 100000, 40000},
      {"from April", QDate(2025, 4, 1), std::nullopt, 0, 20000, 0},
      {"to the 2nd of March", std::nullopt, QDate(2025, 3, 2), 300000, 100000, 0},
      {"a year with nothing", QDate(2030, 1, 1), QDate(2030, 12, 31), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EmployeeSheetRow r = employeeSheetRowFor(e, records, c.from, c.to);
    EXPECT_EQ(r.earnedPaisa, c.earned);
    EXPECT_EQ(r.paidPaisa, c.paid);
    EXPECT_EQ(r.advancePaisa, c.advance);
    EXPECT_EQ(r.balancePaisa, balance);  // whatever the period
  }
  // A missing bound is an open end, and each of the four combinations has its own wording. Dates
  // are written day first.
  EXPECT_EQ(employeesStatementPeriodText(std::nullopt, std::nullopt), "All time");
  EXPECT_EQ(employeesStatementPeriodText(QDate(2025, 3, 1), std::nullopt), "From 01/03/2025");
  EXPECT_EQ(employeesStatementPeriodText(std::nullopt, QDate(2025, 3, 31)), "To 31/03/2025");
  EXPECT_EQ(employeesStatementPeriodText(QDate(2025, 3, 1), QDate(2025, 3, 31)), "01/03/2025 - 31/03/2025");
}

TEST(StaffStatementRules, TableCellsTotalsAndCards) {
  // After the employee, the figures are earned, paid, advance and balance, in paisa. The three
  // rows cover a positive balance, nothing at all and a negative balance.
  const QList<EmployeeSheetRow> rows{
      {staffRow("a", "Asif", "weekly", 700000, QStringLiteral("  Cashier ")), 100000, 50000, 20000, 150000},
      {staffRow("b", "Bano", "monthly", 0, std::nullopt), 0, 0, 0, 0},
      {staffRow("c", "Chand", "hourly", 20000, std::nullopt), 5000, 1000, 0, -4000},
  };
  const EmployeesStatementTable t = employeesStatementTable(rows, "PKR");
  EXPECT_EQ(t.headers, (QStringList{"Employee", "Work", "Salary", "Earned", "Paid", "Advance", "Balance"}));
  ASSERT_EQ(t.rows.size(), 4);
  // The blanks around the work text are trimmed. Paisa are shown as rupees, so the weekly rate of
  // 700000 reads Rs 7,000, and a positive balance of 150000 is money still to pay.
  EXPECT_EQ(t.rows[0], (QStringList{"Asif", "Cashier", "Rs 7,000/week", "Rs 1,000", "Rs 500", "Rs 200", "Rs 1,500 to pay"}));
  // A zero rate and a zero balance become a dash, while zero movements are still written as Rs 0.
  EXPECT_EQ(t.rows[1], (QStringList{"Bano", "", "-", "Rs 0", "Rs 0", "Rs 0", "-"}));
  EXPECT_EQ(t.rows[2][2], "Rs 200/hour");
  EXPECT_EQ(t.rows[2][6], "Rs 40 advance");
  EXPECT_EQ(t.totalRow, 3);
  // Earned is 100000 + 0 + 5000 paisa, Rs 1,050, and paid is 50000 + 0 + 1000, Rs 510. The balance
  // cell stays blank because the two sides are kept apart in owedPaisa and heldPaisa instead of
  // being netted.
  EXPECT_EQ(t.rows[3], (QStringList{"Total", "", "", "Rs 1,050", "Rs 510", "Rs 200", ""}));
  EXPECT_EQ(t.owedPaisa, 150000);  // the zero balance adds to neither side
  // The held side is a positive size, taken from the balance of -4000.
  EXPECT_EQ(t.heldPaisa, 4000);
  EXPECT_EQ(t.paidPaisa, 51000);

  // With no employees there is no total row either, and totalRow is -1, which must not be used as
  // an index.
  const EmployeesStatementTable none = employeesStatementTable({}, "PKR");
  EXPECT_TRUE(none.rows.isEmpty());
  EXPECT_EQ(none.totalRow, -1);
}

TEST(StaffStatementPdf, EmptyPeriodAndLongStatements) {
  const pdf::ChromeInputs chrome = doctest::shopEnv().chrome;
  {
    ReadPdf pdf(buildEmployeesStatementPdfBytes(chrome, "PKR", kDefaultEmployeeFilter, {}, {}));
    ASSERT_EQ(pdf.pages(), 1);
    const QString text = pdf.text(0);
    // The expected strings have no spaces because the page text is matched with its words run
    // together.
    for (const char* s : {"AllEmployees", "SALARYTOPAY", "PAIDSOFAR", "Employees0", "AlltimeEmployee"})
      EXPECT_TRUE(text.contains(QLatin1String(s))) << s << " in " << text.toStdString();
    EXPECT_FALSE(text.contains("Total"));
    EXPECT_FALSE(text.contains("Figures"));
  }
  EmployeeListFilter march = kDefaultEmployeeFilter.copyWith({.from = QDate(2025, 3, 1), .to = QDate(2025, 3, 31)});
  QList<EmployeeSheetRow> many;
  // Ninety equal rows are enough to run past one page and keep the totals easy to work out.
  for (int i = 0; i < 90; ++i)
    many << EmployeeSheetRow{staffRow(QString::number(i), QStringLiteral("Worker %1").arg(i), "monthly", 2500000, std::nullopt),
                             2500000, 2000000, 0, 500000};
  const QByteArray bytes = buildEmployeesStatementPdfBytes(chrome, "PKR", march, many, {"Search: worker", "Working"});
  ReadPdf pdf(bytes);
  ASSERT_GE(pdf.pages(), 2);
  const QString first = pdf.text(0);
  for (const char* s : {"PAIDINTHISPERIOD", "OnlywhatmovedinthisperiodShowingSearch:worker|Working", "01/03/2025-31/03/2025"})
    EXPECT_TRUE(first.contains(QLatin1String(s))) << s << " in " << first.toStdString();
  // Later pages repeat the headings under the page header.
  const QString second = pdf.text(1);
  EXPECT_TRUE(second.contains("EmployeeWorkSalaryEarnedPaidAdvanceBalance")) << second.toStdString();
  // 90 x 2,500,000 paisa is Rs 2,250,000 earned, and 90 x 2,000,000 is Rs 1,800,000 paid. The
  // total row belongs after the last employee, hence the last page.
  EXPECT_TRUE(pdf.text(pdf.pages() - 1).contains("TotalRs2,250,000Rs1,800,000")) << pdf.text(pdf.pages() - 1).toStdString();
  doctest::savePages(bytes, "employees_statement");
}

class StaffStatementScreen : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The fixture owns the database, so the shared pointer given to the provider has a deleter
    // that does nothing; a normal one would delete it twice.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  // Created before SetUp runs and captured there by pointer, so later changes to the set reach the
  // permission override.
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
};

TEST_F(StaffStatementScreen, TheDocumentsButtonNeedsBothRightsAndRows) {
  auto open = [&] {
    auto s = std::make_unique<EmployeesScreen>(*container);
    s->resize(390, 844);
    s->show();
    settle();
    s->renderNow();
    return s;
  };
  {
    auto s = open();
    EXPECT_TRUE(s->papersButton()->isVisibleTo(s.get()));
    // An empty list leaves the button in view but disabled; a missing right, tested further down,
    // hides it.
    EXPECT_FALSE(s->papersButton()->isEnabled());  // no rows yet
  }
  NewEmployee e;
  e.name = QStringLiteral("Bilal");
  e.queueApproval = false;
  container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  {
    auto s = open();
    // The screen is drawn again on each try, so the button can take up the new row whenever it
    // arrives.
    ASSERT_TRUE(test::waitFor([&] {
      s->renderNow();
      return s->papersButton()->isEnabled();
    }));
  }
  for (const char* right : {"employee_papers", "view_employee_money"}) {
    SCOPED_TRACE(right);
    denied_->clear();
    denied_->insert(QString::fromLatin1(right));
    container->invalidate(hasPermProvider(QString::fromLatin1(right)));
    auto s = open();
    EXPECT_FALSE(s->papersButton()->isVisibleTo(s.get()));
  }
}

}  // namespace
}  // namespace qirvane
