// The stock report's heading, columns and table for each pair of money rights, with and
// without a filter, and for a shop without products.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/pdf/pdf_stock.h"
#include "core/util/clock.h"
#include "doc_fixture.h"
#include "support/printed_texts.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

// Runs the stock report builder on rows made in memory and reads the finished page back, checking
// which texts appear, which stay away and how large they print. The rows carry their cost facts
// whatever the viewer's rights, so a hidden figure is one the builder held back, not one it
// lacked. One test leaves the day unset and pins the program's clock instead, so the date in the
// file name and on the page is known.
StockReportRow item(const QString& name, double stock, qint64 price, std::optional<qint64> avg, qint64 value) {
  StockReportRow r;
  r.product.id = name;
  r.product.name = name;
  r.product.stock = stock;
  r.product.pricePaisa = price;
  r.cost = CostFacts{.avgCostPaisa = avg, .lastCostPaisa = avg, .onHandValuePaisa = value};
  return r;
}

}  // namespace

TEST(StockReportCases, RightsFiltersAndAnEmptyShop) {
  // Fan supplies the figures looked for below: an average of 300000 paisa prints as Rs 3,000 and a
  // value of 1500000 as Rs 15,000. Iron has no cost, so the total is Fan's value alone.
  const QList<StockReportRow> two{item("Fan", 5, 450000, 300000, 1500000), item("Iron", 2, 250000, std::nullopt, 0)};
  struct Case {
    const char* what;
    QList<StockReportRow> rows;
    bool buyRate, cost, filtered;
    QStringList shown, hidden;
  };
  // Cost and Value are neighbouring headings and read back from the page as one joined word.
  // Seeing cost figures and seeing stock value are separate rights: the buy rate alone shows Rs
  // 3,000 but not Rs 15,000.
  const Case cases[] = {
      {"both rights", two, true, true, false, {"TOTAL STOCK VALUE", "Rs 15,000", "CostValue", "STOCK VALUE", "ITEMS COUNTED", "Total"}, {}},
      {"both rights, filtered", two, true, true, true, {"VALUE OF SHOWN STOCK", "In stock only"}, {"TOTAL STOCK VALUE"}},
      {"the buy rate only", two, true, false, false, {"PRODUCTS", "Cost", "Rs 3,000"}, {"Value", "STOCK VALUE", "Rs 15,000"}},
      {"neither right", two, false, false, false, {"PRODUCTS", "2 products", "Sale rate"}, {"Cost", "Value", "Rs 3,000", "Rs 15,000"}},
      {"neither right, filtered", two, false, false, true, {"PRODUCTS SHOWN"}, {"Cost"}},
      {"a shop without products", {}, true, true, false, {"0 products", "Rs 0"}, {"Sale rate", "Total"}},
  };
  for (const Case& c : cases) {
    StockReportInput in;
    in.rows = c.rows;
    in.canViewBuyRate = c.buyRate;
    in.canViewCost = c.cost;
    // Both items have stock, so the filter agrees with the rows as given; what changes is the
    // heading, which must not call a narrowed list the total.
    if (c.filtered) in.filter.stockStatus = QStringLiteral("inStock");
    in.today = QDate(2026, 3, 5);
    ReadPdf pdf(buildStockReportPdfBytes(shopEnv().chrome, in).bytes);
    ASSERT_EQ(pdf.pages(), 1) << c.what;
    const QString t = pdf.text(0);
    for (const QString& s : c.shown) EXPECT_TRUE(has(t, s)) << c.what << ": " << s.toStdString() << " in " << t.toStdString();
    for (const QString& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s.toStdString();
  }
}

TEST(StockReportCases, StockAndBuyListsGivenNoDayAreDatedByTheProgramsClock) {
  // Half an hour before midnight local time, so a date taken in another time zone could land on a
  // different day. The pin must last until the final build below.
  const ScopedVirtualTime pinned(QDateTime(QDate(2026, 3, 5), QTime(23, 30)).toMSecsSinceEpoch());
  StockReportInput in;
  in.rows = {item("Fan", 5, 450000, 300000, 1500000)};
  const StockReportPdf out = buildStockReportPdfBytes(shopEnv().chrome, in);
  EXPECT_EQ(out.fileName, QStringLiteral("stock-report-20260305.pdf"));
  EXPECT_TRUE(has(ReadPdf(out.bytes).text(0), QStringLiteral("As on 05/03/2026")));
  // A buy list without a single row still prints its date.
  EXPECT_TRUE(has(ReadPdf(buildBuyListPdfBytes(shopEnv().chrome, BuyListInput{})).text(0), QStringLiteral("05/03/2026")));
}

// The report as printed: the title, the spaced label over the figure, the info line, the
// summary's heading and its chips' spaced labels over their bold figures.
TEST(StockReportCases, TextsPrintAtTheirSizes) {
  StockReportInput in;
  in.rows = {item("Fan", 5, 450000, 300000, 1500000), item("Iron", 2, 250000, std::nullopt, 0)};
  // Both rights are needed for the heading and the summary figures expected below.
  in.canViewBuyRate = in.canViewCost = true;
  in.today = QDate(2026, 3, 5);
  // Each expectation gives the text, its size and whether it is bold; the labels add their letter
  // spacing as a fourth value.
  test::expectPrinted(buildStockReportPdfBytes(shopEnv().chrome, in).bytes,
                      {{"Stock Report", 15, true},
                       {"TOTAL STOCK VALUE", 6.5, false, 0.4},
                       {"Rs 15,000", 13, true},
                       {"2 products", 8.5, false},
                       {"Summary", 10.5, true},
                       {"IN STOCK", 6.5, false, 0.4},
                       {"ITEMS COUNTED", 6.5, false, 0.4}},
                      "stock report");
}
