// The one-table report: an Urdu cell anywhere turns the whole table into the right-to-left
// table (heading once), plain tables repeat their heading on every page, an empty
// subtitle takes no line, and landscape pages are A4 turned.
#include <gtest/gtest.h>

#include "core/pdf/pdf_exports.h"
#include "doc_fixture.h"
#include "support/printed_texts.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

TEST(TableReport, UrduSwitchesTheTableAndPlainTablesRepeatTheirHeading) {
  struct Case {
    const char* what;
    QString oneCell;  // the name in row 40
    bool landscape;
    bool headingOnPage2;
  };
  const Case cases[] = {
      {"plain text", QStringLiteral("Bilal"), false, true},
      {"one Urdu name", QStringLiteral("بلال احمد"), false, false},
      {"plain text, landscape", QStringLiteral("Bilal"), true, true},
  };
  for (const Case& c : cases) {
    TableReport t;
    t.headings = {QStringLiteral("Customer"), QStringLiteral("Balance")};
    t.rightAligned = {1};
    for (int i = 0; i < 120; ++i)
      t.rows << QStringList{i == 40 ? c.oneCell : QStringLiteral("Customer %1").arg(i), QStringLiteral("Rs %1").arg(i * 100)};
    t.title = QStringLiteral("Top debtors");
    t.landscape = c.landscape;
    ReadPdf pdf(buildTablePdfBytes(shopEnv().chrome, t));
    ASSERT_GE(pdf.pages(), 2) << c.what;
    EXPECT_NEAR(pdf.size(0).width(), c.landscape ? 841.89 : 595.28, 0.5) << c.what;
    EXPECT_TRUE(has(pdf.text(0), QStringLiteral("CustomerBalance"))) << c.what;
    EXPECT_EQ(has(pdf.text(1), QStringLiteral("CustomerBalance")), c.headingOnPage2) << c.what;
    EXPECT_TRUE(has(pdf.text(1), QStringLiteral("Page 2 of"))) << c.what;
  }
}

TEST(TableReport, AnEmptySubtitleTakesNoLine) {
  const auto contentTop = [](const QString& subtitle) {
    TableReport t;
    t.headings = {QStringLiteral("Date")};
    t.title = QStringLiteral("Daily collection");
    t.subtitle = subtitle;
    const QByteArray bytes = buildTablePdfBytes(ChromeInputs{}, t);
    ReadPdf pdf(bytes);
    EXPECT_TRUE(has(pdf.text(0), QStringLiteral("Nodata")));
    // Where "No data" is printed: lower by the subtitle's line when there is one.
    const QPdfSelection s = pdf.doc.getSelectionAtIndex(0, pdf.doc.getAllText(0).text().indexOf(QStringLiteral("No data")), 7);
    return s.boundingRectangle().top();
  };
  const double without = contentTop(QString()), with = contentTop(QStringLiteral("Jan - Mar"));
  EXPECT_GT(with - without, 8) << "a subtitle line above the table";
  EXPECT_LT(with - without, 16);
}

// The table report as printed: the title and the subtitle, the headings and the cells at
// the fixed reports' sizes (10 and 9 points) and at the customers' list's (8.5 and 7.5).
TEST(TableReport, TextsPrintAtTheirSizes) {
  TableReport t;
  t.headings = {QStringLiteral("Customer"), QStringLiteral("Balance")};
  t.rightAligned = {1};
  t.rows << QStringList{QStringLiteral("Bilal Ahmed"), QStringLiteral("Rs 1,200")};
  t.title = QStringLiteral("Top debtors");
  t.subtitle = QStringLiteral("March 2026");
  test::expectPrinted(buildTablePdfBytes(ChromeInputs{}, t),
                      {{"Top debtors", 15, true},
                       {"March 2026", 10, false},
                       {"Customer", 10, true},
                       {"Bilal Ahmed", 9, false},
                       {"Rs 1,200", 9, false}},
                      "fixed report");
  CustomerRow ali;
  ali.id = QStringLiteral("p1");
  ali.name = QStringLiteral("Ali Raza");
  ali.balancePaisa = 120000;
  test::expectPrinted(buildTablePdfBytes(ChromeInputs{}, customersTable({ali}, QStringLiteral("PKR"), {}, {})),
                      {{"Customers", 15, true},
                       {"Profession", 8.5, true},
                       {"Ali Raza", 7.5, false},
                       {"Rs 1,200", 7.5, false}},
                      "customers");
}
