// The staff documents. The salary slip: the period's sums against the balance over every
// record, the file name, the roll width from the person statement's paper size and the rows
// it prints. The all-employees statement: sheet rows, the table's cells and totals, the
// period words, the pages, and the staff list's documents button.
#include "wallets/wallet_fixture.h"

#include <QToolButton>

#include "core/repos/employee_repo.h"
#include "documents/doc_fixture.h"
#include "features/employees/employees_screen.h"
#include "features/employees/employees_statement_pdf.h"
#include "features/employees/salary_slip_pdf.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeTxn;
using doctest::ReadPdf;

Employee slipWorker(const QString& name, const QString& kind, qint64 rate, std::optional<QString> work) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return Employee("e", t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, name,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, work, std::nullopt,
                  std::nullopt, kind, rate, std::nullopt, false, false, false, 0, 5000, 480, 10000, std::nullopt,
                  std::nullopt, true, "active", std::nullopt, "[]", 0);
}

EmployeeTxn slipRec(const QString& kind, qint64 paisa, QDate day) {
  static int n = 0;
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return EmployeeTxn(QStringLiteral("t%1").arg(++n), t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz",
                     "e", kind, paisa, QDateTime(day, QTime(0, 0)), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, false, std::nullopt, std::nullopt);
}

const QDate kSlipFrom(2025, 3, 1);
const QDate kSlipTo(2025, 3, 31);

TEST(SalarySlipRules, PeriodSumsAgainstTheWholeBalance) {
  const QList<EmployeeTxn> records{
      slipRec("opening", 100000, QDate(2025, 1, 1)),    // balance only
      slipRec("salary_due", 3000000, QDate(2025, 3, 1)),
      slipRec("bonus_due", 200000, QDate(2025, 3, 10)),
      slipRec("salary_paid", 1000000, QDate(2025, 3, 15)),
      slipRec("bonus_paid", 200000, QDate(2025, 3, 31)),  // on `to`: counted
      slipRec("advance", 500000, QDate(2025, 3, 5)),
      slipRec("fine", 30000, QDate(2025, 3, 6)),
      slipRec("received", 20000, QDate(2025, 3, 7)),
      slipRec("adjust", -50000, QDate(2025, 3, 8)),     // balance only
      slipRec("salary_due", 3000000, QDate(2025, 4, 1)),  // the day after: balance only
  };
  const SalarySlipSums s = salarySlipSums(records, kSlipFrom, kSlipTo);
  EXPECT_EQ(s, (SalarySlipSums{3000000, 200000, 1200000, 500000, 30000, 20000,
                               100000 + 3000000 + 200000 - 1200000 - 500000 - 30000 + 20000 - 50000 + 3000000}));
  EXPECT_EQ(salarySlipSums({}, kSlipFrom, kSlipTo), SalarySlipSums{});
}

TEST(SalarySlipRules, FileNamesAndKindWords) {
  const std::pair<QString, QString> names[] = {
      {"Bilal  Ahmed Khan", "salary-bilal-ahmed-khan-2025-03.pdf"},
      {QString::fromUtf8("بلال احمد"), "salary-employee-2025-03.pdf"},
      {"--Ali_2--", "salary-ali-2-2025-03.pdf"},
  };
  for (const auto& n : names) EXPECT_EQ(salarySlipFileName(n.first, kSlipFrom), n.second);
  const std::pair<QString, QString> kinds[] = {
      {"weekly", "week"}, {"daily", "day"}, {"hourly", "hour"}, {"monthly", "month"}, {"", "month"}};
  for (const auto& k : kinds) EXPECT_EQ(salarySlipKindWord(k.first), k.second);
}

TEST(SalarySlipPdf, RollWidthFollowsThePersonStatementPaper) {
  constexpr double kMm = 72.0 / 25.4;
  struct Case {
    const char* paper;
    double width;
  };
  const Case cases[] = {{"58mm", 58 * kMm}, {"80mm", 80 * kMm}, {"a4", 80 * kMm}, {"a5", 80 * kMm}, {"letter", 80 * kMm}};
  const Employee e = slipWorker("Bilal Ahmed", "monthly", 3000000, QStringLiteral("Cashier"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    pdf::ChromeInputs chrome = doctest::shopEnv().chrome;
    chrome.business->settingsJson =
        QStringLiteral(R"({"pdf_docs":{"statement_person":{"paper_size":"%1"}}})").arg(QLatin1String(c.paper));
    ReadPdf pdf(buildSalarySlipPdfBytes(chrome, "PKR", std::nullopt, e, kSlipFrom, {}, kSlipTo));
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_NEAR(pdf.size(0).width(), c.width, 0.6);
    // The page is cut to its content, not left at the long first pass.
    EXPECT_GT(pdf.size(0).height(), 150);
    EXPECT_LT(pdf.size(0).height(), 900);
  }
}

TEST(SalarySlipPdf, RowsFollowTheAttendanceTheSumsAndTheBalanceSign) {
  const pdf::ChromeInputs chrome = doctest::shopEnv().chrome;
  const Employee e = slipWorker("Bilal Ahmed", "weekly", 700000, QStringLiteral("  Cashier  "));
  AttendanceTally att;
  att.present = 20;
  att.half = 2;
  att.workedMinutes = 90;
  struct Case {
    const char* name;
    std::optional<AttendanceTally> attendance;
    QList<EmployeeTxn> records;
    QStringList shown, hidden;
  };
  const Case cases[] = {
      {"attendance and an advance held",
       att,
       {slipRec("salary_due", 100000, QDate(2025, 3, 2)), slipRec("advance", 300000, QDate(2025, 3, 3)),
        slipRec("fine", 5000, QDate(2025, 3, 4))},
       {"SALARYSLIP", "01/03/2025-31/03/2025", "BilalAhmed", "Cashier", "Salaryrate", "/week", "Present20", "Halfdays2",
        "Hours1.5", "Salary", "Fine-Rs50", "Advancetaken", "Balance(advancewithhim)Rs2,050"},
       {"Absent", "Leave", "Paid", "Moneyreturned", "Bonus"}},
      {"no attendance, nothing in the period, zero balance",
       std::nullopt,
       {slipRec("salary_due", 100000, QDate(2025, 2, 2)), slipRec("salary_paid", 100000, QDate(2025, 4, 2))},
       {"Balance(topayhim)Rs0"},
       {"Present", "Hours", "Advancetaken", "Fine"}},
      {"owed to him",
       std::nullopt,
       {slipRec("salary_due", 250000, QDate(2025, 3, 31)), slipRec("received", 1000, QDate(2025, 3, 1))},
       {"SalaryRs2,500", "MoneyreturnedRs10", "Balance(topayhim)Rs2,510"},
       {"Present"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadPdf pdf(buildSalarySlipPdfBytes(chrome, "PKR", c.attendance, e, kSlipFrom, c.records, kSlipTo));
    const QString text = pdf.text(0);
    for (const QString& s : c.shown) EXPECT_TRUE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
    for (const QString& s : c.hidden) EXPECT_FALSE(text.contains(s)) << s.toStdString() << " in " << text.toStdString();
  }
  doctest::savePages(buildSalarySlipPdfBytes(chrome, "PKR", att, e, kSlipFrom, cases[0].records, kSlipTo), "salary_slip");
}

Employee staffRow(const QString& id, const QString& name, const QString& kind, qint64 rate, std::optional<QString> work) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return Employee(id, t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, name,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, work, std::nullopt,
                  std::nullopt, kind, rate, std::nullopt, false, false, false, 0, 5000, 480, 10000, std::nullopt,
                  std::nullopt, true, "active", std::nullopt, "[]", 0);
}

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
  const qint64 balance = 50000 + 300000 + 20000 - 100000 - 20000 - 40000 - 1000 + 2000 - 3000;
  const Employee e = staffRow("e", "Bilal", "monthly", 300000, std::nullopt);
  struct Case {
    const char* name;
    std::optional<QDate> from, to;
    qint64 earned, paid, advance;
  };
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
  EXPECT_EQ(employeesStatementPeriodText(std::nullopt, std::nullopt), "All time");
  EXPECT_EQ(employeesStatementPeriodText(QDate(2025, 3, 1), std::nullopt), "From 01/03/2025");
  EXPECT_EQ(employeesStatementPeriodText(std::nullopt, QDate(2025, 3, 31)), "To 31/03/2025");
  EXPECT_EQ(employeesStatementPeriodText(QDate(2025, 3, 1), QDate(2025, 3, 31)), "01/03/2025 - 31/03/2025");
}

TEST(StaffStatementRules, TableCellsTotalsAndCards) {
  const QList<EmployeeSheetRow> rows{
      {staffRow("a", "Asif", "weekly", 700000, QStringLiteral("  Cashier ")), 100000, 50000, 20000, 150000},
      {staffRow("b", "Bano", "monthly", 0, std::nullopt), 0, 0, 0, 0},
      {staffRow("c", "Chand", "hourly", 20000, std::nullopt), 5000, 1000, 0, -4000},
  };
  const EmployeesStatementTable t = employeesStatementTable(rows, "PKR");
  EXPECT_EQ(t.headers, (QStringList{"Employee", "Work", "Salary", "Earned", "Paid", "Advance", "Balance"}));
  ASSERT_EQ(t.rows.size(), 4);
  EXPECT_EQ(t.rows[0], (QStringList{"Asif", "Cashier", "Rs 7,000/week", "Rs 1,000", "Rs 500", "Rs 200", "Rs 1,500 to pay"}));
  EXPECT_EQ(t.rows[1], (QStringList{"Bano", "", "-", "Rs 0", "Rs 0", "Rs 0", "-"}));
  EXPECT_EQ(t.rows[2][2], "Rs 200/hour");
  EXPECT_EQ(t.rows[2][6], "Rs 40 advance");
  EXPECT_EQ(t.totalRow, 3);
  EXPECT_EQ(t.rows[3], (QStringList{"Total", "", "", "Rs 1,050", "Rs 510", "Rs 200", ""}));
  EXPECT_EQ(t.owedPaisa, 150000);  // the zero balance adds to neither side
  EXPECT_EQ(t.heldPaisa, 4000);
  EXPECT_EQ(t.paidPaisa, 51000);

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
    for (const char* s : {"AllEmployees", "SALARYTOPAY", "PAIDSOFAR", "Employees0", "AlltimeEmployee"})
      EXPECT_TRUE(text.contains(QLatin1String(s))) << s << " in " << text.toStdString();
    EXPECT_FALSE(text.contains("Total"));
    EXPECT_FALSE(text.contains("Figures"));
  }
  EmployeeListFilter march = kDefaultEmployeeFilter.copyWith({.from = QDate(2025, 3, 1), .to = QDate(2025, 3, 31)});
  QList<EmployeeSheetRow> many;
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
  EXPECT_TRUE(pdf.text(pdf.pages() - 1).contains("TotalRs2,250,000Rs1,800,000")) << pdf.text(pdf.pages() - 1).toStdString();
  doctest::savePages(bytes, "employees_statement");
}

class StaffStatementScreen : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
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
    EXPECT_FALSE(s->papersButton()->isEnabled());  // no rows yet
  }
  NewEmployee e;
  e.name = QStringLiteral("Bilal");
  e.queueApproval = false;
  container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  {
    auto s = open();
    ASSERT_TRUE(QTest::qWaitFor([&] {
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
