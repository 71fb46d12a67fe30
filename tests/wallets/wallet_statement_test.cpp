// The statement of one account: opening row, running balance and closing card under
// the layout switches and filters, notes, the "Showing" line, file names, and the
// document's pages as pictures.
#include "wallet_fixture.h"

#include <QDir>
#include <QFile>

#include "core/pdf/pdf_png.h"
#include "support/printed_texts.h"
#include "features/common/documents/wallet_statement_pdf.h"

namespace qirvane {
namespace {

using test::WalletFixture;

// Builds the account the statement tests share, in memory and with no database. The opening amount
// is passed twice, as the opening balance and as the current one; 500000 paisa is Rs 5,000. The
// constructor takes its fields by position, so the order of the arguments matters.
db::Wallet account(const QString& kind = "bank", std::optional<QDateTime> openingAsOf = std::nullopt,
                   qint64 opening = 500000) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::Wallet("a", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", kind, "HBL",
                    QString("Habib Bank"), QString("4321"), QString("Ali Traders"), std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt, "[]", opening, openingAsOf, opening, false, 0, false);
}

// One movement on account "a", the id account() uses. A single time, ten in the morning of the
// given day, fills all of its time fields, and the amount is in paisa.
db::WalletTransaction leg(const QString& id, QDate day, const QString& dir, qint64 amount, const QString& source = "manual",
                          std::optional<QString> note = std::nullopt, std::optional<QString> sourceId = std::nullopt) {
  const QDateTime t(day, QTime(10, 0));
  return db::WalletTransaction(id, t, QString("u1"), t, std::nullopt, std::nullopt, std::nullopt, "biz", "a", dir,
                               amount, t, source, sourceId, std::nullopt, note);
}

// The sum most tests here rest on: 5,000 opening + 1,000 in - 300 out = 5,700 closing. "now" is
// fixed because a period without an end runs up to it.
WalletStatementInput input() {
  WalletStatementInput in{account(QStringLiteral("bank"), QDateTime(QDate(2025, 3, 1), QTime(0, 0))), "HBL"};
  in.rows = {leg("1", QDate(2025, 3, 2), "in", 100000, "manual", QString("sale")),
             leg("2", QDate(2025, 3, 3), "out", 30000, "transfer", QString("to bank"))};
  in.opening = 500000;
  in.now = QDateTime(QDate(2025, 3, 10), QTime(12, 0));
  return in;
}

// Sets both switches outright, so the tests don't depend on what the defaults say about these two
// columns.
pdf::PdfDocConfig layout(bool note, bool balance) {
  auto c = pdf::PdfDocConfig::defaultsFor("statement_wallet");
  c.colNote = note;
  c.colBalance = balance;
  return c;
}

// The opening row takes its date from the account's opening day, 1 March, and leaves In and Out
// empty. The balance then runs 5,000, 6,000, 5,700.
TEST(WalletStatementTest, OpeningRunningAndClosing) {
  const auto t = walletStatementTable(input(), layout(true, true));
  EXPECT_EQ(t.period, "All time");
  ASSERT_TRUE(t.openingRow);
  EXPECT_EQ(t.headers, (QStringList{"Date", "Note", "In (+)", "Out (-)", "Balance"}));
  EXPECT_EQ(t.rows[0], (QStringList{"01/03/2025", "Opening balance", "", "", "Rs 5,000"}));
  // The note of a transfer is followed by the name of its source.
  EXPECT_EQ(t.rows[2][1], "to bank - Transfer");
  EXPECT_EQ(t.rows.last().last(), "Rs 5,700");
  EXPECT_EQ(t.closing, 570000);  // the last running balance
}

TEST(WalletStatementTest, FiltersAndSwitches) {
  WalletStatementInput in = input();
  // The table doesn't drop rows by the filter. Both rows are still counted, so the balance runs 0
  // + 1,000 - 300 = 700 even under "Money in only". The caller has to pass rows that are already
  // filtered; the filter here sets the "Showing" line and removes the opening row.
  in.filter.direction = "in";
  in.filter.createdBy = "m9";
  auto t = walletStatementTable(in, layout(true, true));
  EXPECT_FALSE(t.openingRow);
  EXPECT_TRUE(t.narrowed);
  EXPECT_EQ(t.showing, QString::fromUtf8("Money in only \u00B7 Added by"));
  EXPECT_EQ(t.rows.last().last(), "Rs 700");  // from zero
  EXPECT_EQ(t.closing, 70000);

  in = input();
  // A start date narrows the period but keeps the opening row, now dated with the first day of the
  // period and not the account's opening day. The end is taken from "now".
  in.filter.from = QDateTime(QDate(2025, 3, 2), QTime(0, 0));
  t = walletStatementTable(in, layout(true, true));
  EXPECT_EQ(t.period, "02/03/2025 - 10/03/2025");
  EXPECT_EQ(t.rows[0][0], "02/03/2025");

  in = input();
  // The missing right wins over the layout, which still asks for the balance column. The opening
  // row goes too, as it would give the balance away.
  in.balanceAllowed = false;
  t = walletStatementTable(in, layout(true, true));
  EXPECT_FALSE(t.openingRow);
  EXPECT_FALSE(t.headers.contains("Balance"));

  // With no balance column the opening amount moves into the note. With neither column there is no
  // place to print it, so the row is left out.
  t = walletStatementTable(input(), layout(true, false));
  ASSERT_TRUE(t.openingRow);
  EXPECT_EQ(t.rows[0][1], "Opening balance: Rs 5,000");
  t = walletStatementTable(input(), layout(false, false));
  EXPECT_FALSE(t.openingRow);
}

TEST(WalletStatementTest, NotesUnderMasksAndNames) {
  // The two flags work apart: the first masks khata entries, the second personal expenses. A
  // masked note is replaced by the name of its source, so neither "dinner" nor "Ali paid" is
  // printed. A note of spaces alone counts as empty and gets the source's name too.
  EXPECT_EQ(stmtNoteCell("dinner", "expense", false, true), "Personal expense");
  EXPECT_EQ(stmtNoteCell("Ali paid", "entry", true, false), "Khata entry");
  EXPECT_EQ(stmtNoteCell("  ", "manual", false, false), "By hand");
  EXPECT_EQ(walletAccountSubEn(account()), "Habib Bank **4321");
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const db::Wallet urdu("u", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "bank",
                        QString::fromUtf8("\u0645\u06CC\u0632\u0627\u0646"), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, "[]", 0, std::nullopt, 0, false, 0, false);
  // A name with no Latin letters leaves nothing to build a file name from, so "bank" stands in.
  // Otherwise the name is lowercased, and a run of spaces and signs such as " / " becomes one
  // hyphen.
  EXPECT_EQ(walletStatementFileName(urdu, urdu.name()), "qirvane-bank-statement.pdf");
  EXPECT_EQ(walletStatementFileName(account("cash"), "Cash in hand"), "qirvane-cash-in-hand-statement.pdf");
  EXPECT_EQ(walletStatementFileName(account(), "HBL / Shop"), "qirvane-hbl-shop-statement.pdf");
}

class WalletStatementDocTest : public WalletFixture {};

TEST_F(WalletStatementDocTest, PagesAsPictures) {
  WalletStatementInput in = input();
  // Enough rows to run past one page, three to a day from 4 March. Every third row goes out and
  // every fourth comes from a khata entry, so the pages show a mix.
  for (int i = 0; i < 70; ++i)
    in.rows << leg(QString::number(100 + i), QDate(2025, 3, 4).addDays(i / 3), i % 3 ? "in" : "out", 1000 + i * 250,
                   i % 4 ? "manual" : "entry", QString("Line %1").arg(i));
  pdf::ChromeInputs chrome;
  pdf::PdfBusinessInfo biz;
  biz.name = "Ali Traders";
  biz.address = "Main Bazar, Lahore";
  chrome.business = biz;
  const QByteArray bytes = buildWalletStatementPdfBytes(chrome, in);
  ASSERT_FALSE(bytes.isEmpty());
  const auto pngs = pdf::renderPdfToPngs(bytes, 100);
  ASSERT_GE(pngs.pages.size(), 2);  // the column header repeats on the later pages
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR);
  // QFile::open() does not create missing folders, so the folder has to exist first.
  QDir().mkpath(dir);
  for (int i = 0; i < pngs.pages.size(); ++i) {
    QFile f(dir + QStringLiteral("/wallet_statement_page%1.png").arg(i + 1));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngs.pages[i]);
  }
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// Two accounts in one statement: one with the familiar 5,700 closing, one whose balance the viewer
// may not see. The hidden balance also empties the Total's balance cell, while the In and Out
// totals are still printed.
TEST(WalletsStatementTest, SummaryRowsLabelsAndSections) {
  WalletsStatementInput in;
  in.now = QDateTime(QDate(2025, 3, 10), QTime(12, 0));
  WalletAccountSlice bank{account(), "HBL"};
  bank.rows = {leg("1", QDate(2025, 3, 2), "in", 100000), leg("2", QDate(2025, 3, 3), "out", 30000)};
  bank.opening = 500000;
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  const db::Wallet cashRow("c", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "cash", "Cash",
                           std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           std::nullopt, "[]", 0, std::nullopt, 0, true, 0, false);
  WalletAccountSlice cash{cashRow, "Cash in hand"};
  cash.balanceAllowed = false;
  in.slices = {bank, cash};
  const auto s = walletsStatementSummary(in);
  EXPECT_EQ(s.period, "All time");
  ASSERT_EQ(s.rows.size(), 3);
  EXPECT_EQ(s.rows[0], (QStringList{"HBL - Habib Bank **4321", "Rs 1,000", "Rs 300", "Rs 5,700"}));
  EXPECT_EQ(s.rows[1], (QStringList{"Cash in hand", "", "", ""}));  // no balance right, nothing moved
  EXPECT_EQ(s.rows[2], (QStringList{"Total", "Rs 1,000", "Rs 300", ""}));  // not every balance may be shown
  QStringList headers;
  // The column titles come back through the last argument and the rows as the result.
  const auto rows = walletSliceRows(in, bank, layout(true, true), &headers);
  EXPECT_EQ(rows.first()[1], "Opening balance");
  EXPECT_EQ(rows.last().last(), "Rs 5,700");
  // Both movements are manual, so the filter fits them both. The count goes from three to two only
  // because the opening row is gone.
  in.filter.source = "manual";
  const auto filtered = walletSliceRows(in, bank, layout(true, true), &headers);
  EXPECT_EQ(filtered.size(), 2);  // a filtered statement has no opening row
}

// Unlike the tests on ready-made input, this one gathers its statement from stored accounts and
// movements, so it needs the fixture's database.
class WalletsStatementDocTest : public WalletFixture {};

TEST_F(WalletsStatementDocTest, PagesAsPictures) {
  bank("a", "Ali Traders", 500000);
  db->connection().exec("UPDATE wallets SET provider_name = 'HBL', account_no_last4 = '4321' WHERE id = 'a'");
  bank("j", "JazzCash", 0, "mobile_wallet");
  // Every third movement (0, 3, 6, 9) goes to "j" and the other eight to "a"; even ones go out,
  // odd ones come in. "j" starts at nothing and its first movement is Rs 10 out, so it dips below
  // zero.
  for (int i = 0; i < 12; ++i)
    repo().addManual("u1", 1000 + i * 300, "biz", i % 2 ? "in" : "out", QString("Line %1").arg(i),
                     QDateTime(QDate(2025, 3, 1).addDays(i), QTime(10, 0)), i % 3 ? "a" : "j");
  const auto in = walletsStatementInputFor(*container, repo().listWallets("biz"), {}, std::nullopt);
  const QByteArray bytes = buildWalletsStatementPdfBytes(pdf::ChromeInputs{}, in);
  const auto pngs = pdf::renderPdfToPngs(bytes, 100);
  ASSERT_GE(pngs.pages.size(), 1);
  const QString dir = QStringLiteral(QIRVANE_TEST_PNG_DIR);
  QDir().mkpath(dir);
  for (int i = 0; i < pngs.pages.size(); ++i) {
    // A name of its own, as these pages are written to the same folder as the single account's.
    QFile f(dir + QStringLiteral("/wallets_statement_page%1.png").arg(i + 1));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pngs.pages[i]);
  }
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

using test::expectPrinted;

// What a statement prints, read back from the page: each text's size in points, its
// weight and its letter spacing.
TEST(WalletStatementLooks, TextsPrintAtTheirSizes) {
  // The figures are those of input(), so the texts looked for are its total in, 1,000, and its
  // closing balance, 5,700.
  WalletStatementInput one = input();
  expectPrinted(buildWalletStatementPdfBytes(pdf::ChromeInputs{}, one),
                {{"Account Statement", 15, true},
                 {"TOTAL IN", 6.5, false, 0.4},
                 {"TOTAL OUT", 6.5, false, 0.4},
                 {"CLOSING BALANCE", 6.5, false, 0.4},
                 {"Rs 1,000", 11.5, true},
                 {"Rs 5,700", 11.5, true}},
                "one account");
  WalletsStatementInput all;
  all.now = QDateTime(QDate(2025, 3, 10), QTime(12, 0));
  WalletAccountSlice bank{account(), "HBL"};
  bank.rows = {leg("1", QDate(2025, 3, 2), "in", 100000), leg("2", QDate(2025, 3, 3), "out", 30000)};
  bank.opening = 500000;
  // With a single account the overall closing balance equals that account's own, so the same "Rs
  // 5,700" stands for both.
  all.slices = {bank};
  expectPrinted(buildWalletsStatementPdfBytes(pdf::ChromeInputs{}, all),
                {{"All Accounts Statement", 15, true},
                 {"TOTAL IN", 6.5, false, 0.4},
                 {"Accounts", 7.5, false, 0, 1},
                 {"All time", 8.5, true},
                 {"- Habib Bank **4321", 8.5, false, 0, 1},
                 {"Rs 5,700", 11, true, 0, 3},
                 {"In", 7.5, false, 0, 1}},
                "all accounts");
}

}  // namespace
}  // namespace qirvane
