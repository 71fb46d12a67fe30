// The expense report document: its table (category paths, stored names, who added
// it, the counted total under the rows), its bars, what a viewer without the right
// to personal expenses gets, and the whole document with its file name.
#include "support/printed_texts.h"
#include "wallets/wallet_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/pdf/pdf_doc_config.h"
#include "features/expenses/expense_report_pdf.h"
#include "features/history/ready_docs_screen.h"
#include "support/await.h"

namespace qirvane {
namespace {

// Drives the expense report from stored rows to finished PDF bytes, over one small set of March
// 2024 expenses that SetUp writes with plain SQL. input() describes the report,
// readExpenseReportData() turns it into rows, groups and totals, and the table and bar functions
// shape these for print. Two tests skip those steps and call buildExpenseReportPdfBytes(), which
// does its work asynchronously and is awaited. The expected numbers all come from the rows in
// SetUp, so changing an amount there changes several tests.
class ExpenseReportPdfTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    category("home", "Home", std::nullopt, true);
    category("rent", "Rent");
    category("power", "Power", QStringLiteral("rent"));
    category("gone", "Old shelf");
    // The category is marked deleted but its row stays. categories() reads it like the others,
    // which is how e5 can still be labelled "Old shelf".
    db->connection().run(QStringLiteral("UPDATE expense_categories SET deleted_at = 5 WHERE id = 'gone'"));
    // March: rent 5,000 (u1), power 1,200 (u2, due), home 900 (personal), a row with only a stored name.
    expense("e1", "rent", 500000, QDate(2024, 3, 2), "u1");
    expense("e2", "power", 120000, QDate(2024, 3, 5), "u2", QStringLiteral("due"));
    expense("e3", "home", 90000, QDate(2024, 3, 6), "u1");
    // No category id, just a stored text with spaces around it; the table is expected to show it
    // trimmed, as "Tea". The creator "nobody" has no entry in the names map either.
    expense("e4", std::nullopt, 30000, QDate(2024, 3, 7), "nobody", std::nullopt, QStringLiteral("  Tea  "));
    expense("e5", "gone", 10000, QDate(2024, 3, 8), "u1");
  }
  // A missing parent is bound as an empty QVariant, which is SQL NULL, so the category is a
  // top-level one. The values must stay in the order of the question marks.
  void category(const char* id, const char* name, std::optional<QString> parent = std::nullopt, bool personal = false) {
    db->connection().run(QStringLiteral("INSERT INTO expense_categories (id, business_id, parent_id, name, is_personal, hidden, position, "
                                        "created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, 0, 0, 0, 0)"),
                         QString::fromUtf8(id), parent ? QVariant(*parent) : QVariant(), QString::fromUtf8(name), personal ? 1 : 0);
  }
  // The day is stored as noon local time, well inside the day limits that input() sets. Each note
  // is "note " plus the id, so a test can look for one expense in the printed text.
  void expense(const char* id, std::optional<QString> category, qint64 paisa, const QDate& day, const char* by,
               std::optional<QString> status = std::nullopt, std::optional<QString> text = std::nullopt) {
    db->connection().run(QStringLiteral("INSERT INTO expenses (id, business_id, category_id, category, amount_paisa, expense_date, status, "
                                        "note, created_by, created_at, updated_at) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
                         QString::fromUtf8(id), category ? QVariant(*category) : QVariant(), text ? QVariant(*text) : QVariant(), paisa,
                         QDateTime(day, QTime(12, 0)).toSecsSinceEpoch(), status ? QVariant(*status) : QVariant(),
                         QStringLiteral("note ") + QString::fromUtf8(id), QString::fromUtf8(by));
  }
  QList<db::ExpenseCategory> categories() {
    return query::queryList<db::ExpenseCategoriesTable>(db->connection(), QStringLiteral("SELECT * FROM expense_categories ORDER BY id"));
  }
  // personalIds is filled for both kinds of viewer, hideIds just for the one without the right.
  // With true, e3 is therefore listed but left out of the paid total; with false it isn't read
  // into the rows at all.
  ExpenseReportInput input(bool canSeePersonal) {
    ExpenseReportInput in;
    in.businessId = QStringLiteral("biz");
    in.categories = categories();
    in.currency = QStringLiteral("PKR");
    in.filter.from = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    in.filter.to = QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    in.personalIds = {QStringLiteral("home")};
    if (!canSeePersonal) in.hideIds = in.personalIds;
    return in;
  }
};

TEST_F(ExpenseReportPdfTest, TheTableListsEveryRowAndCountsOnlyThePaidOnes) {
  const ExpenseReportInput in = input(true);
  const ExpenseReportData data = readExpenseReportData(db->connection(), in);
  const ExpenseReportLabels labels = expenseReportLabels(currentStrings(), in.categories);
  // Names are known for u1 alone, so the rows added by u2 and "nobody" must show "-" rather than a
  // raw id.
  QHash<QString, QString> names{{QStringLiteral("u1"), QStringLiteral("Amna")}};
  const ExpenseReportTable t = expenseReportTable(data, labels, QStringLiteral("PKR"), true, names);
  EXPECT_EQ(t.headers, (QStringList{"Date", "Category", "Note", "Added by", "Amount"}));
  // Five expenses and the total row. This is an ASSERT because the lines below index up to
  // rows[5].
  ASSERT_EQ(t.rows.size(), 6);
  struct Row {
    const char* date;
    const char* category;
    const char* by;
  };
  // In date order. Power is a child of Rent and gets its whole path, here with a plain ">" between
  // the two names.
  const Row rows[] = {{"02/03/2024", "Rent", "Amna"},        {"05/03/2024", "Rent > Power", "-"}, {"06/03/2024", "Home", "Amna"},
                      {"07/03/2024", "Tea", "-"},            {"08/03/2024", "Old shelf", "Amna"}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.rows[i][0], QString::fromUtf8(rows[i].date));
    EXPECT_EQ(t.rows[i][1], QString::fromUtf8(rows[i].category));
    EXPECT_EQ(t.rows[i][3], QString::fromUtf8(rows[i].by));
    // U+2212 is the typographic minus sign: spending is printed as a plain amount, not as a
    // negative one.
    EXPECT_FALSE(t.rows[i][4].contains(QChar(0x2212)));
  }
  // The due power bill and the uncounted personal row are listed but not added.
  EXPECT_EQ(data.totals.paidPaisa, 500000 + 30000 + 10000);
  EXPECT_EQ(t.rows[5][1], "Total");
  EXPECT_EQ(t.rows[5][4], formatPaisaAscii(540000, u"PKR"));
  // Without the column the cells shift left.
  EXPECT_EQ(expenseReportTable(data, labels, "PKR", false, names).rows[0].size(), 4);
  // Nothing matched: no total row.
  EXPECT_TRUE(expenseReportTable(ExpenseReportData{}, labels, "PKR", true, names).rows.isEmpty());
}

TEST_F(ExpenseReportPdfTest, AViewerWithoutTheRightGetsNoPersonalRow) {
  const ExpenseReportData data = readExpenseReportData(db->connection(), input(false));
  for (const auto& e : data.rows) EXPECT_NE(e.categoryId().value_or(QString()), "home");
  // e1, e2, e4 and e5 remain. e4 has no category id, so the loop above reads the id with a
  // fallback.
  EXPECT_EQ(data.rows.size(), 4);
  EXPECT_FALSE(data.groups.contains("home"));
}

TEST_F(ExpenseReportPdfTest, BarsLargestFirstWithOldAndUnknownKeysAndTheRest) {
  const ExpenseReportLabels labels = expenseReportLabels(currentStrings(), categories());
  // The empty key becomes "Old categories" and "ghost", which matches no category, becomes
  // "Other". The input is a hash without order, so the function has to sort by amount itself.
  const auto bars = expenseReportBars({{"rent", 500}, {"", 700}, {"ghost", 100}}, labels);
  EXPECT_EQ(bars, (QList<std::pair<QString, qint64>>{{"Old categories", 700}, {"Rent", 500}, {"Other", 100}}));
  QHash<QString, qint64> many;
  // Keys k00 to k11 with amounts 100 down to 89. None of them is a known category, yet they are
  // not merged by label: the ten largest keep a bar each, and k10 and k11 make up the eleventh.
  for (int i = 0; i < 12; ++i) many.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), 100 - i);
  const auto cut = expenseReportBars(many, labels);
  ASSERT_EQ(cut.size(), 11);
  EXPECT_EQ(cut.last(), (std::pair<QString, qint64>{labels.rest, 90 + 89}));
}

TEST_F(ExpenseReportPdfTest, TheDocumentAndItsName) {
  pdf::PdfDocConfig config = pdf::PdfDocConfig::defaultsFor(QStringLiteral("expense_report"));
  const ExpenseReportPdf out = test::await(buildExpenseReportPdfBytes(container.get(), input(false), config));
  EXPECT_EQ(out.fileName, "expense-report-20240301-20240331.pdf");
  ASSERT_TRUE(out.bytes.startsWith("%PDF"));
  QBuffer buf;
  // setData() has no effect on an open buffer, so it comes before open(). The buffer is also
  // declared before the document, which reads from it, and so is destroyed after it.
  buf.setData(out.bytes);
  buf.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buf);
  ASSERT_GE(doc.pageCount(), 1);
  const QString text = doc.getAllText(0).text();
  EXPECT_TRUE(text.contains("Expense Report"));
  EXPECT_TRUE(text.contains("By category"));
  EXPECT_TRUE(text.contains("Rent > Power"));
  EXPECT_FALSE(text.contains("note e3"));  // the personal row stays out
  const QSizeF pt = doc.pagePointSize(0);
  // One pixel per point, so the picture has the page's own proportions.
  const QImage img = doc.render(0, QSize(int(pt.width()), int(pt.height())));
  QImage white(img.size(), QImage::Format_RGB32);
  white.fill(Qt::white);
  // The page is painted over white so that transparent areas don't turn dark in the RGB32 image.
  // The painter is a temporary and ends with this statement, leaving the image free to be saved.
  QPainter(&white).drawImage(0, 0, img);
  // QImage::save() doesn't create folders, so the path has to exist first.
  QDir().mkpath(QStringLiteral(QIRVANE_TEST_PNG_DIR));
  white.save(QStringLiteral(QIRVANE_TEST_PNG_DIR) + QStringLiteral("/expense_report_pdf_page1.png"));
  // The maker of the ready documents is bound once the screens are registered.
  bindExpenseReportMaker(*container);
  EXPECT_TRUE(container->read(readyDocMakersProvider).byKind.contains("expense_report"));
}

// The report as printed: the title, the spaced label over the counted total, the info
// line, the bars' heading and a bar's label.
TEST_F(ExpenseReportPdfTest, TextsPrintAtTheirSizes) {
  const ExpenseReportPdf out =
      test::await(buildExpenseReportPdfBytes(container.get(), input(false), pdf::PdfDocConfig::defaultsFor(QStringLiteral("expense_report"))));
  // The total is 540000 paisa, printed as Rs 5,400: rent, tea and the old shelf, without the due
  // power bill. The period comes from the filter's two dates.
  test::expectPrinted(out.bytes,
                      {{"Expense Report", 15, true},
                       {"TOTAL EXPENSES", 6.5, false, 0.4},
                       {"Rs 5,400", 13, true},
                       {"Period: 01/03/2024 - 31/03/2024", 8.5, false},
                       {"By category", 10.5, true},
                       {"Rent", 8.5, false}},
                      "expense report");
}

}  // namespace
}  // namespace qirvane
