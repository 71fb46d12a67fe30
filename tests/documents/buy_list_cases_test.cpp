// The buy list's paper for the cases a shopkeeper meets: nothing to buy, one supplier's
// list (never grouped, the supplier named in the header unless the name is Urdu), costs
// unknown or not allowed.
#include <gtest/gtest.h>

#include "core/pdf/pdf_stock.h"
#include "doc_fixture.h"
#include "support/printed_texts.h"

using namespace qirvane;
using namespace qirvane::pdf;
using namespace qirvane::doctest;

namespace {

// Builds buy lists from small made-up rows, prints them to PDF and compares the text read back
// from the page. This helper makes one row: the name doubles as the product's id, the cost is in
// paisa for one unit, and without a supplier both supplier fields stay unset, which puts the row
// under the bazaar heading in a grouped list. The first test goes through a table of cases, the
// second checks how single texts are printed.
ReorderRow line(const QString& name, double qty, std::optional<qint64> cost, std::optional<QString> supplier = std::nullopt) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(0);
  ReorderRow r{db::Product(name, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b"), name, 0, QStringLiteral("piece"),
                           std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 1, QStringLiteral("[]"), QStringLiteral("{}"), std::nullopt,
                           false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("P-"), std::nullopt, std::nullopt,
                           std::nullopt)};
  r.suggestedQty = qty;
  r.lastCostPaisa = cost;
  if (supplier) {
    r.supplierPartyId = QStringLiteral("s-") + *supplier;
    r.supplierName = supplier;
  }
  return r;
}

}  // namespace

TEST(BuyListCases, WhatThePaperShows) {
  struct Case {
    const char* what;
    QList<ReorderRow> rows;
    bool canViewCost = true;
    std::optional<QString> supplier;  // one supplier's list
    QStringList shown, hidden;
    // Counted because a supplier must appear once only: as a band in a grouped list, or in the
    // header of that supplier's own list.
    int supplierMentions = -1;  // how often "Zeta Traders" is printed; -1: not checked
  };
  const QString urduSupplier = QStringLiteral("مدینہ ٹریڈرز");
  // The estimate is 2 x 120000 + 1 x 9000 = 249000 paisa, printed as "~ Rs 2,490". Rice has no
  // known cost and adds nothing to it, yet it counts in "3 to buy".
  const QList<ReorderRow> mixed{line("Cooking oil 5L", 2, 120000, QStringLiteral("Zeta Traders")), line("Sugar 50kg", 1, 9000),
                                line("Rice 10kg", 3, std::nullopt, QStringLiteral("Alpha Foods"))};
  const Case cases[] = {
      {"nothing to buy", {}, true, std::nullopt, {"Nothing to buy right now", "0 to buy"}, {"~", "Cost"}},
      {"grouped by supplier", mixed, true, std::nullopt,
       {"Alpha Foods", "From the bazaar - no supplier", "~ Rs 2,490", "3 to buy"}, {}, 1},
      {"one supplier's list is not grouped", {line("Cooking oil 5L", 2, 120000, QStringLiteral("Zeta Traders"))}, true,
       QStringLiteral("Zeta Traders"), {"BUY LISTZeta Traders05/03/2026", "1 to buy"}, {"bazaar"}, 1},
      {"an Urdu supplier's name stays out of the header", {line("Cooking oil 5L", 2, 120000, QString(urduSupplier))}, true,
       urduSupplier, {"BUY LIST05/03/2026"}, {}},
      {"no known cost gives no estimate", {line("Rice 10kg", 3, std::nullopt)}, true, std::nullopt, {"Cost", "1 to buy"}, {"~"}},
      {"costs not allowed", mixed, false, std::nullopt, {"3 to buy"}, {"~", "Cost", "2,400"}},
  };
  for (const Case& c : cases) {
    BuyListInput in;
    in.rows = c.rows;
    in.canViewCost = c.canViewCost;
    in.today = QDate(2026, 3, 5);
    if (c.supplier) {
      in.supplierName = c.supplier;
      // Formed as in line(), so the list's supplier id equals that of its rows.
      in.supplierPartyId = QStringLiteral("s-") + *c.supplier;
    }
    PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("buy_list"));
    // On in every case, so where "Cost" or "~" is absent, the reason is the rows or canViewCost
    // and not this setting.
    cfg.buyShowCost = true;
    in.configOverride = cfg;
    ReadPdf pdf(buildBuyListPdfBytes(shopEnv().chrome, in));
    ASSERT_EQ(pdf.pages(), 1) << c.what;
    const QString t = pdf.text(0);
    for (const QString& s : c.shown) EXPECT_TRUE(has(t, s)) << c.what << ": " << s.toStdString() << " in " << t.toStdString();
    for (const QString& s : c.hidden) EXPECT_FALSE(has(t, s)) << c.what << ": " << s.toStdString();
    if (c.supplierMentions >= 0) {
      // Searched without the space, since the text read back from the page runs the words
      // together.
      EXPECT_EQ(t.count(QStringLiteral("ZetaTraders")), c.supplierMentions) << c.what;
    }
  }
}

// The list as printed: the heading row, a supplier's band, the names, the quantities to
// buy, the costs and the count under the list.
TEST(BuyListCases, TextsPrintAtTheirSizes) {
  BuyListInput in;
  in.rows = {line("Cooking oil 5L", 2, 120000, QStringLiteral("Zeta Traders")), line("Sugar 50kg", 1, 9000)};
  in.today = QDate(2026, 3, 5);
  in.canViewCost = true;
  PdfDocConfig cfg = PdfDocConfig::defaultsFor(QStringLiteral("buy_list"));
  cfg.buyShowCost = true;
  in.configOverride = cfg;
  // "Rs 2,400" is the cost of the whole line, 2 x 120000 paisa. "2 to buy" counts lines and not
  // pieces, of which there are three.
  test::expectPrinted(buildBuyListPdfBytes(shopEnv().chrome, in),
                      {{"Item", 10.5, true},
                       {"Zeta Traders", 11.5, true},
                       {"Cooking oil 5L", 10.5, true},
                       {"2 piece", 10.5, true},
                       {"Rs 2,400", 10, false},
                       {"2 to buy", 10.5, true}},
                      "buy list");
}
