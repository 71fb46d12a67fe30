// The salary slip: the period's sums against the balance over every record, the file
// name, the roll width from the person statement's paper size, and the rows it prints.
#include <gtest/gtest.h>

#include <QImage>

#include <utility>

#include "documents/doc_fixture.h"
#include "core/pdf/pdf_png.h"
#include "features/employees/salary_slip_pdf.h"
#include "support/printed_texts.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeTxn;
using doctest::ReadPdf;

// Builds the worker through the positional constructor, so a change in the column order of
// Employee must be followed here argument by argument. Only name, pay kind, rate and work vary
// between tests; the id "e" is the one slipRec puts on its records. The rate is in paisa: 700000
// prints as Rs 7,000.
Employee slipWorker(const QString& name, const QString& kind, qint64 rate, std::optional<QString> work) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return Employee("e", t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, name,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, work, std::nullopt,
                  std::nullopt, kind, rate, std::nullopt, false, false, false, 0, 5000, 480, 10000, std::nullopt,
                  std::nullopt, true, "active", std::nullopt, "[]", 0);
}

// One khata record of worker "e", dated at local midnight of `day`. The counter is static, so ids
// keep rising across tests and no two records in a run share one. Amounts are passed positive
// whatever the kind, and the kind decides the sign in the balance; "adjust" is the exception and
// carries its own.
EmployeeTxn slipRec(const QString& kind, qint64 paisa, QDate day) {
  static int n = 0;
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return EmployeeTxn(QStringLiteral("t%1").arg(++n), t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz",
                     "e", kind, paisa, QDateTime(day, QTime(0, 0)), std::nullopt, std::nullopt, std::nullopt,
                     std::nullopt, false, std::nullopt, std::nullopt);
}

// The slip's period is the whole of March 2025, with both end days inside it.
const QDate kSlipFrom(2025, 3, 1);
const QDate kSlipTo(2025, 3, 31);

TEST(SalarySlipRules, PeriodSumsAgainstTheWholeBalance) {
  // Each kind appears inside the period, except "opening", and some records sit on or just past
  // its edges, so a slip in the date comparison or a kind put in the wrong sum changes a number
  // below.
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
  // Paid joins salary and bonus payments: 1000000 + 200000 = 1200000. The last figure is the
  // balance, which ignores the period: opening, dues, received and the signed adjustment add to
  // it, while payments, advances and fines take from it, giving 4540000 paisa, or Rs 45,400.
  EXPECT_EQ(s, (SalarySlipSums{3000000, 200000, 1200000, 500000, 30000, 20000,
                               100000 + 3000000 + 200000 - 1200000 - 500000 - 30000 + 20000 - 50000 + 3000000}));
  EXPECT_EQ(salarySlipSums({}, kSlipFrom, kSlipTo), SalarySlipSums{});
}

TEST(SalarySlipRules, FileNamesAndKindWords) {
  // A run of spaces becomes one hyphen, an underscore turns into a hyphen, and hyphens at the ends
  // are dropped. A name with no Latin letters or digits leaves nothing, so "employee" stands in.
  // The year and month come from the period's start.
  const std::pair<QString, QString> names[] = {
      {"Bilal  Ahmed Khan", "salary-bilal-ahmed-khan-2025-03.pdf"},
      {QString::fromUtf8("بلال احمد"), "salary-employee-2025-03.pdf"},
      {"--Ali_2--", "salary-ali-2-2025-03.pdf"},
  };
  for (const auto& n : names) EXPECT_EQ(salarySlipFileName(n.first, kSlipFrom), n.second);
  // An empty pay kind reads as monthly.
  const std::pair<QString, QString> kinds[] = {
      {"weekly", "week"}, {"daily", "day"}, {"hourly", "hour"}, {"monthly", "month"}, {"", "month"}};
  for (const auto& k : kinds) EXPECT_EQ(salarySlipKindWord(k.first), k.second);
}

TEST(SalarySlipPdf, RollWidthFollowsThePersonStatementPaper) {
  // Points per millimetre: 58 mm is about 164.4 pt and 80 mm about 226.8 pt.
  constexpr double kMm = 72.0 / 25.4;
  struct Case {
    const char* paper;
    double width;
  };
  // Only "58mm" gives the narrow roll; sheet sizes such as a4 fall back to the 80 mm one.
  const Case cases[] = {{"58mm", 58 * kMm}, {"80mm", 80 * kMm}, {"a4", 80 * kMm}, {"a5", 80 * kMm}, {"letter", 80 * kMm}};
  const Employee e = slipWorker("Bilal Ahmed", "monthly", 3000000, QStringLiteral("Cashier"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paper);
    pdf::ChromeInputs chrome = doctest::shopEnv().chrome;
    chrome.business->settingsJson =
        QStringLiteral(R"({"pdf_docs":{"statement_person":{"paper_size":"%1"}}})").arg(QLatin1String(c.paper));
    ReadPdf pdf(buildSalarySlipPdfBytes(chrome, "PKR", std::nullopt, e, kSlipFrom, {}, kSlipTo));
    // Asserted rather than expected, since the size checks below need a first page.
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
  // 90 minutes print as 1.5 hours.
  att.workedMinutes = 90;
  struct Case {
    const char* name;
    std::optional<AttendanceTally> attendance;
    QList<EmployeeTxn> records;
    // These strings are written without spaces to match the text as ReadPdf gives it, and the
    // match is case-sensitive, so "Paid" is not found in "topayhim".
    QStringList shown, hidden;
  };
  // The balances in paisa are 100000 - 300000 - 5000 = -205000, printed without its sign as Rs
  // 2,050 held by him; 100000 - 100000 = 0, which takes the "to pay him" wording; and 250000 +
  // 1000 = 251000, or Rs 2,510. The second case dates both records outside March, so they reach
  // the balance but no period row.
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

// The slip as printed: the title block, the name, each row's label and value at their
// sizes and weights, and the rules between the groups 1 pt thick.
TEST(SalarySlipPdf, TextsAndRulesPrintAtTheirSizes) {
  const pdf::ChromeInputs chrome = doctest::shopEnv().chrome;
  const Employee e = slipWorker("Bilal Ahmed", "weekly", 700000, QStringLiteral("Cashier"));
  // One due record and no attendance keep the slip short: 250000 paisa is the whole balance, Rs
  // 2,500.
  const QByteArray bytes = buildSalarySlipPdfBytes(chrome, "PKR", std::nullopt, e, kSlipFrom,
                                                   {slipRec("salary_due", 250000, QDate(2025, 3, 31))}, kSlipTo);
  test::expectPrinted(bytes,
                      {{"SALARY SLIP", 11, true},
                       {"01/03/2025 - 31/03/2025", 7.5, false},
                       {"Bilal Ahmed", 10.5, true},
                       {"Cashier", 8.5, false},
                       {"Salary rate", 8.5, false},
                       {"Rs 7,000 / week", 9, false},
                       {"Balance (to pay him)", 9.5, true},
                       {"Rs 2,500", 10.5, true, 0, 1}},
                      "salary slip");
  // The rules: grey lines across the content, as many pixels high as 1 pt at 4 pixels a point.
  const QImage page = QImage::fromData(pdf::rasterFirstPageWhitePng(bytes, 288));
  QList<int> rules;  // the height of each band of rows drawn across most of the width
  // Counts the consecutive inked rows of the band being crossed; it is zero between bands.
  int run = 0;
  for (int y = 0; y < page.height(); ++y) {
    int inked = 0;
    for (int x = 0; x < page.width(); ++x)
      if (qGray(page.pixel(x, y)) < 200) ++inked;
    // A row counts as part of a rule when more than three quarters of it is inked, which lines of
    // text with their gaps do not reach. The first row below that closes the band, storing its
    // height and resetting the run in one step.
    if (inked > page.width() * 3 / 4) ++run;
    else if (run > 0) rules << std::exchange(run, 0);
  }
  ASSERT_EQ(rules.size(), 2);
  // 1 pt at 4 pixels a point is 4 pixels; 3 to 5 pass, leaving room for a blurred edge row.
  for (int h : rules) EXPECT_NEAR(h, 4, 1);
}

}  // namespace
}  // namespace qirvane
