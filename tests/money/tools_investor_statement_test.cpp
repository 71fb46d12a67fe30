// The investor statements: the ledger table (columns by the switches, brought forward,
// running figures, totals), the file name, the period text, and both documents as pages.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/pdf/pdf_png.h"
#include "features/tools/investor_statement.h"
#include "support/printed_texts.h"

namespace qirvane {
namespace {

// The year is fixed at 2025 and the time is local, so the days printed in the tables do not depend
// on the machine's zone.
QDateTime stAt(int month, int day, int h = 0, int m = 0) { return QDateTime(QDate(2025, month, day), QTime(h, m)); }

// Every line belongs to investor "a", the id stInvestor gives as well. Amounts are in paisa while
// the tables print rupees: 5'000'000 prints as Rs 50,000.
db::InvestorTxn stLine(const QString& id, const QString& kind, qint64 amount, QDateTime date,
                     std::optional<QString> wallet = std::nullopt, std::optional<QString> note = std::nullopt) {
  return db::InvestorTxn(id, {}, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "biz", "a", kind, amount,
                         date, wallet, std::nullopt, note);
}

db::Investor stInvestor(const QString& name, qint64 stored = 0, const QString& kind = "sleeping") {
  return db::Investor("a", stAt(1, 1), std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "biz", name,
                      QString("0300 1234567"), std::nullopt, QString("Nadeem Cloth"), kind, "none", 0, stored,
                      std::nullopt, "[]", 0);
}

// Every column and row switch the tables below depend on is set here by hand, so a change of the
// defaults does not change the expected rows. The account column is off and gets its own test.
pdf::PdfDocConfig stConfig() {
  pdf::PdfDocConfig c;
  c.istmColType = c.istmColNote = c.istmColIn = c.istmColOut = c.istmColCapital = c.istmColProfitDue = true;
  c.istmColAccount = false;
  c.istmShowOpening = c.istmTotalsRow = true;
  return c;
}

TEST(InvestorStatement, LedgerTableCases) {
  // The lines are handed over out of date order, so the table must sort them before it can carry a
  // running figure.
  const QList<db::InvestorTxn> lines = {stLine("3", "invest_in", 5'000'000, stAt(4, 5)),
                                        stLine("1", "opening", 10'000'000, stAt(3, 1)),
                                        stLine("2", "profit_add", 2'000'000, stAt(3, 10))};
  InvestorTxnFilter april;
  april.from = stAt(4, 1, 15);  // only its day counts
  InvestorTxnFilter aprilProfit = april;
  aprilProfit.group = InvestorKindGroup::profit;

  // Seven headers, as the account column is switched off. Its place would be between Details and
  // In.
  const QStringList head{"Date", "Type", "Details", "In (+)", "Out (-)", "Investment", "Profit to pay"};
  const struct {
    const char* what;
    pdf::PdfDocConfig config;
    InvestorTxnFilter filter;
    // Goes in as the last argument of the table builder. The case that sets it also narrows the
    // kinds, so a figure carried over from all kinds would not match the lines shown.
    bool without;
    QStringList headers;
    // The March lines come to Rs 100,000 of investment and Rs 20,000 of profit, which open the
    // April table. The Rs 50,000 of 5 April lifts the first to 150,000. In the total row the In
    // and Out cells sum the shown lines only, while the running columns repeat the closing
    // figures.
    QList<QStringList> rows;
  } cases[] = {
      {"brought forward, then April",
       stConfig(),
       april,
       false,
       head,
       {{"01/04/2025", "Brought forward", "Everything before this day", "", "", "Rs 100,000", "Rs 20,000"},
        {"05/04/2025", "Money added", "", "Rs 50,000", "", "Rs 150,000", "Rs 20,000"},
        {"", "Total", "", "Rs 50,000", "Rs 0", "Rs 150,000", "Rs 20,000"}}},
      {"narrowed to profit: nothing brought forward, running from 0",
       stConfig(),
       aprilProfit,
       true,
       head,
       {}},
      {"no investment column: the details carry the figure",
       [] {
         // The brought-forward investment has no column of its own here, so it moves into the
         // details text. The profit keeps its column, so it is not repeated there.
         auto c = stConfig();
         c.istmColCapital = false;
         return c;
       }(),
       april,
       false,
       {"Date", "Type", "Details", "In (+)", "Out (-)", "Profit to pay"},
       {{"01/04/2025", "Brought forward", "Brought forward: Rs 100,000", "", "", "Rs 20,000"},
        {"05/04/2025", "Money added", "", "Rs 50,000", "", "Rs 20,000"},
        {"", "Total", "", "Rs 50,000", "Rs 0", "Rs 20,000"}}},
      {"no running or details column: no brought-forward row, no Total word",
       [] {
         // With both running columns and the details gone there is no cell left for a carried
         // figure, so its row goes too. The total row stays, as In and Out still have sums to
         // show.
         auto c = stConfig();
         c.istmColCapital = c.istmColProfitDue = c.istmColNote = c.istmColType = false;
         return c;
       }(),
       april,
       false,
       {"Date", "In (+)", "Out (-)"},
       {{"05/04/2025", "Rs 50,000", ""}, {"", "Rs 50,000", "Rs 0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const InvestorKhataTable t = buildInvestorKhataTable({}, c.config, "PKR", c.filter, lines, c.without);
    EXPECT_EQ(t.headers, c.headers);
    EXPECT_EQ(t.rows, c.rows);
    // Only the closing total is bold, not the brought-forward row. An empty table is skipped,
    // because its size less one would ask for row -1.
    if (!c.rows.isEmpty()) {
      EXPECT_EQ(t.boldRows, QSet<int>{int(c.rows.size()) - 1});
    }
  }
  // The money columns are the right-aligned ones.
  EXPECT_EQ(buildInvestorKhataTable({}, stConfig(), "PKR", {}, lines, false).rightAligned, (QSet<int>{3, 4, 5, 6}));
}

TEST(InvestorStatement, LedgerEdgesAccountsAndSigns) {
  auto c = stConfig();
  c.istmColAccount = true;
  // The wallet "gone" is not in the map passed below. Its cell shows "-", the same as a line that
  // names no wallet at all.
  const QList<db::InvestorTxn> lines = {
      stLine("1", "invest_in", 100'000, stAt(3, 31, 23, 59), QString("w1"), QString("  first  ")),
      stLine("2", "profit_to_invest", 1'000'000, stAt(4, 1, 0, 0), QString("gone")),
      stLine("3", "adjust", -50'000, stAt(4, 2), std::nullopt),
      stLine("4", "bonus", 7, stAt(4, 3))};
  InvestorTxnFilter april;
  april.from = stAt(4, 1);
  const InvestorKhataTable t =
      buildInvestorKhataTable({{"w1", "Cash in hand"}}, c, "PKR", april, lines, false);
  // One row brought forward, three April lines and the total. It is an ASSERT because the rows are
  // read by index right after, and with the account column on, the running figures sit at 6 and 7.
  ASSERT_EQ(t.rows.size(), 5);
  // 23:59 the day before is brought forward; midnight of the first day is shown.
  EXPECT_EQ(t.rows[0].mid(6), (QStringList{"Rs 1,000", "Rs 0"}));
  // profit kept as investment fills neither side but moves both running figures
  EXPECT_EQ(t.rows[1], (QStringList{"01/04/2025", "Profit kept as investment", "", "-", "", "", "Rs 11,000",
                                    "-Rs 10,000"}));
  // A negative correction goes in the Out column without its sign: -50'000 paisa prints as Rs 500,
  // and the investment falls from Rs 11,000 to 10,500. The profit to pay is left alone.
  EXPECT_EQ(t.rows[2].mid(1), (QStringList{"Correction", "", "-", "", "Rs 500", "Rs 10,500", "-Rs 10,000"}));
  // A kind the code does not know is still listed, under the plain word "Entry", but it fills
  // neither side and leaves both running figures as they were.
  EXPECT_EQ(t.rows[3].mid(1), (QStringList{"Entry", "", "-", "", "", "Rs 10,500", "-Rs 10,000"}));
  // the account of a named wallet, and the trimmed note, when all lines are shown
  const InvestorKhataTable all = buildInvestorKhataTable({{"w1", "Cash in hand"}}, c, "PKR", {}, lines, false);
  // Without a start date there is nothing to bring forward, so row 0 is already the first ledger
  // line.
  EXPECT_EQ(all.rows[0].mid(1, 3), (QStringList{"Money added", "first", "Cash in hand"}));
  // nothing shown and nothing brought forward: headers only
  InvestorTxnFilter later;
  // The window lies before the first line, so there is no earlier figure to open with either.
  // Neither the brought-forward row nor the total is then written.
  later.from = stAt(1, 1);
  later.to = stAt(1, 2);
  const InvestorKhataTable none = buildInvestorKhataTable({}, c, "PKR", later, lines, false);
  EXPECT_FALSE(none.headers.isEmpty());
  EXPECT_TRUE(none.rows.isEmpty());
  EXPECT_TRUE(none.boldRows.isEmpty());
}

TEST(InvestorStatement, NamesAndPeriods) {
  // Letters are lowered and a run of other characters becomes a single hyphen, so " & " gives one
  // and not three.
  EXPECT_EQ(investorSafeName("Star Traders & Co"), "star-traders-co");
  // A name written wholly in another script leaves nothing to build a file name from, so a fixed
  // word takes its place.
  EXPECT_EQ(investorSafeName(QString::fromUtf8("\u0646\u062f\u06cc\u0645")), "investor");
  EXPECT_EQ(investorSafeName(" Ali "), "-ali-");  // leading and trailing hyphens stay
  EXPECT_EQ(investorPeriodText(std::nullopt, std::nullopt), "All time");
  // An open start is printed as a word. Only when both ends are open does the text become "All
  // time".
  EXPECT_EQ(investorPeriodText(std::nullopt, stAt(3, 5)), "Start - 05/03/2025");
  EXPECT_EQ(investorPeriodText(stAt(3, 1), stAt(3, 5)), "01/03/2025 - 05/03/2025");
  EXPECT_EQ(investorKindLabelEn("profit_pay"), "Profit paid");
  // The label, like the line effects, matches the kind with its exact case, and anything else
  // reads "Entry".
  EXPECT_EQ(investorKindLabelEn("Profit_pay"), "Entry");
}

// The statement as printed: its title, the cards' spaced capitals over their 11.5-point
// figures, and the calculations' own title at the title's size.
TEST(InvestorStatement, TextsPrintAtTheirSizes) {
  // A single line of 500'000 paisa is what makes the Rs 5,000 looked for among the printed
  // figures.
  const QList<db::InvestorTxn> lines{stLine("1", "invest_in", 500'000, stAt(1, 1))};
  const QList<InvestorCalcRecord> calcs = {{stAt(3, 1), "March", 2500, 125'000}};
  test::expectPrinted(buildInvestorStatementPdfBytes({}, calcs, "PKR", {}, stInvestor("Asad"), lines, 0, {}, stConfig()),
                      {{"Investor Statement", 15, true},
                       {"INVESTMENT", 6.5, false, 0.4},
                       {"PROFIT ADDED", 6.5, false, 0.4},
                       {"Rs 5,000", 11.5, true},
                       {"Calculations he was in", 15, true}},
                      "investor statement");
}

TEST(InvestorStatement, BothDocumentsAsPages) {
  QList<db::InvestorTxn> lines;
  // One line a day from 1 January to 31 March, every third a profit and the others investments,
  // from 10'000 up to 18'900 paisa.
  for (int i = 0; i < 90; ++i)
    lines << stLine(QString::number(1000 + i), i % 3 ? "invest_in" : "profit_add", 10'000 + i * 100, stAt(1, 1).addDays(i));
  auto c = stConfig();
  c.istmAllDetail = true;
  InvestorTxnFilter f;
  f.from = stAt(2, 1);
  f.group = InvestorKindGroup::moneyOut;
  // No line reaches 500'000 paisa, so this filter leaves the first document without ledger rows,
  // and it must still come out as a page.
  f.minPaisa = 500'000;
  const QList<InvestorCalcRecord> calcs = {{stAt(3, 1), "March", 2500, 125'000}, {stAt(2, 1), "", 7500, 375'000}};
  const QByteArray one = buildInvestorStatementPdfBytes({}, calcs, "PKR", f, stInvestor("Asad"), lines, 0, {}, c);
  const QByteArray none = buildInvestorStatementPdfBytes({}, {}, "PKR", {}, stInvestor("Empty", 80'000), {}, 80'000, {}, c);
  // The key has to equal the id stInvestor gives, since that is how the sheet rows find an
  // investor's lines.
  InvestorLinesById byId{{"a", lines}};
  InvestorListFilter window;
  window.from = stAt(2, 1);
  const auto rows = investorSheetRows({stInvestor("Asad", 0, "working")}, byId, window);
  ASSERT_EQ(rows.size(), 1);
  // The window opens on 1 February, so the 31 January lines drop out and 28 + 31 = 59 remain.
  EXPECT_EQ(rows[0].period.lineCount, 90 - 31);
  const QByteArray all = buildAllInvestorsStatementPdfBytes({}, "PKR", rows, window, {"Shopkeeper"}, {}, c);
  const QByteArray empty = buildAllInvestorsStatementPdfBytes({}, "PKR", {}, {}, {}, {}, c);
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR);
  QDir().mkpath(dir);
  const struct {
    const char* name;
    QByteArray bytes;
    // A lower bound, so small changes of layout do not fail the test. Only the sheet with an
    // investor's detail has to run past one page.
    int minPages;
  } docs[] = {{"one", one, 1}, {"one_empty", none, 1}, {"all", all, 2}, {"all_empty", empty, 1}};
  for (const auto& d : docs) {
    SCOPED_TRACE(d.name);
    ASSERT_FALSE(d.bytes.isEmpty());
    const auto pngs = pdf::renderPdfToPngs(d.bytes, 80);
    // Every case asks for at least one page, so stopping here also keeps first() below from being
    // called on an empty list.
    ASSERT_GE(pngs.pages.size(), d.minPages);
    // Only the first page of each document is kept, and it replaces the picture from the run
    // before.
    QFile file(dir + QStringLiteral("/investor_statement_%1.png").arg(d.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngs.pages.first());
  }
}

}  // namespace
}  // namespace qirvane
