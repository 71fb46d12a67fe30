// Stock and suppliers, end to end: the owner (device A) adds a product with a type along
// one kind of variation, takes 10 of it into stock at Rs 100 (from the bazaar: a new
// product's form takes no opening quantity), buys 20 more at Rs 130 from a new supplier
// on credit, paying Rs 1,000 in cash at once, and sells 5 on a customer's khata. The
// stock, the average cost (folded here by the cost engine's rule), the profit in
// Insights and the supplier's balance are read from the screens, the supplier statement
// is saved as PDF; 2 go out as broken and the product falls under its low-stock alert.
// Device A is killed with SIGKILL right after the loss shows; started again it still
// holds every figure and saves the price labels and the stock report as PDF; device B
// signs in and shows the same stock, cost and balances; both databases then hold the
// same rows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <optional>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/insights/profit_insight_screen.h"
#include "features/products/product_detail_screen.h"
#include "features/stock/low_stock_screen.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/common/money/wallet_controls.h"
#include "road_support.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace stock_road {

const QString kShop = QStringLiteral("Madina Kiryana Store");
const QString kProduct = QStringLiteral("Basmati Rice");
const QString kKind = QStringLiteral("Pack");
// Typed as the value field shows it: each word starts with a capital.
const QString kValue = QStringLiteral("5 Kg");
const QString kSupplier = QStringLiteral("Hamza Traders");
const QString kCustomer = QStringLiteral("Usman Ali");

// The road's figures, in paisa and pieces.
constexpr qint64 kSaleRate = 15000;
constexpr double kAlertAt = 24;
struct Move {
  double qty;                    // signed: in above 0, out below
  std::optional<qint64> unit;    // the unit cost of a costed stock in
};
const Move kOpening{10, 10000};
const Move kBought{20, 13000};
const Move kSold{-5, std::nullopt};
const Move kDamaged{-2, std::nullopt};
constexpr qint64 kPaidAtOnce = 100000;
constexpr qint64 kBill = 20 * 13000;

// The weighted moving average as the cost engine states it, for costed stock in and
// stock out on a pool that never goes below zero: a stock in adds its line value
// (unit times quantity, the first one values what came before at its unit), a stock
// out takes the average times the quantity off the value, and the average is the value
// over what is on hand, rounded half up.
struct Pool {
  double onHand = 0;
  qint64 value = 0;
  std::optional<qint64> avg;
};
qint64 halfUp(double x) { return std::isfinite(x) ? qint64(std::floor(x)) + (x - std::floor(x) >= 0.5 ? 1 : 0) : 0; }
Pool fold(std::initializer_list<Move> moves) {
  Pool p;
  for (const Move& m : moves) {
    if (m.qty > 0) {
      const qint64 line = halfUp(double(*m.unit) * m.qty);
      p.value = p.avg ? p.value + line : halfUp(double(*m.unit) * p.onHand) + line;
      if (!p.avg) p.avg = m.unit;
    } else if (p.avg) {
      p.value -= std::min(p.value, halfUp(double(*p.avg) * -m.qty));
    }
    p.onHand += m.qty;
    if (p.onHand <= 0) p.value = 0;
    else if (p.avg) p.avg = halfUp(double(p.value) / p.onHand);
  }
  return p;
}

QString productId(RoadDevice& d) { return d.text(QStringLiteral("SELECT id FROM products WHERE name = '%1'").arg(kProduct)); }
QString supplierId(RoadDevice& d) {
  return d.text(QStringLiteral("SELECT id FROM parties WHERE kind = 'supplier' AND name = '%1'").arg(kSupplier));
}
QString variantId(RoadDevice& d) { return d.text(QStringLiteral("SELECT id FROM product_variants WHERE deleted_at IS NULL")); }
double stockOf(RoadDevice& d) {
  return d.count(QStringLiteral("SELECT CAST(stock_cached * 1000 AS INTEGER) FROM products WHERE name = '%1'").arg(kProduct)) / 1000.0;
}
// The average cost of the type's stock (its cost pool).
qint64 avgCostOf(RoadDevice& d) {
  return d.count(QStringLiteral("SELECT COALESCE(avg_cost_paisa, -1) FROM product_costs WHERE product_id = '%1' AND variant_id = '%2'")
                     .arg(productId(d), variantId(d)));
}

void escape(RoadDevice& d) {
  QWidget* top = AppRouter::instance().view() ? AppRouter::instance().view()->top() : nullptr;
  ASSERT_NE(top, nullptr);
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus && top->isAncestorOf(focus) ? focus : top, Qt::Key_Escape);
  RoadDevice::settle();
}
// Back to the shell's first page, where the sidebar shows.
void toShell() {
  if (NavStack* stack = AppRouter::instance().view()) stack->popToFirst();
  RoadDevice::settle();
}

void tapRow(RoadDevice& d, const QString& list, int row, int rows = -1);

// The product's page: "Stock" in the sidebar, then the product on the board.
void openProduct(RoadDevice& d) {
  toShell();
  d.click(QStringLiteral("navStock"));
  tapRow(d, QStringLiteral("productsList"), 0, 1);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("pd-act-stock-in")) != nullptr; }))
      << AppRouter::instance().currentLocation().toStdString();
}
// A door of the home page.
void homeDoor(RoadDevice& d, const QString& door) {
  toShell();
  d.click(QStringLiteral("navHome"));
  d.openDoor(door);
}

// A list row clicked in the middle.
void tapRow(RoadDevice& d, const QString& list, int row, int rows) {
  QListView* v = nullptr;
  ASSERT_TRUE(until([&] {
    v = d.find<QListView>(list);
    return v && v->model() && (rows < 0 ? v->model()->rowCount() > row : v->model()->rowCount() == rows);
  })) << list.toStdString();
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 0)).center());
  RoadDevice::settle();
}

// The document the last action made, saved from the "ready" dialog with "Download"
// under that path.
void saveReadyDoc(RoadDevice& d, const QString& path, const QString& step) {
  downloadReadyDocument(d, path, QStringLiteral("road_stock_a_%1_ready").arg(step));
  if (::testing::Test::HasFatalFailure()) return;
  RoadDevice::settle();
  tell(QStringLiteral("pdf ") + path);
}

// ---------------------------------------------------------------------------------
// The product: Products, "+", name, rates and the low-stock alert, and one variation
// along a kind made on the way ("Manage saved variations").
void addProduct(RoadDevice& d) {
  d.click(QStringLiteral("navStock"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("productAddFab")) != nullptr; }));
  d.shot(QStringLiteral("s06_products_empty"));
  d.click(QStringLiteral("productAddFab"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("pfName")) != nullptr; }));
  d.type(QStringLiteral("pfName"), kProduct);
  d.type(QStringLiteral("pfSaleRate"), QStringLiteral("150"));
  d.type(QStringLiteral("pfBuyRate"), QStringLiteral("100"));

  // A new business has no kinds of variation yet: one is made in the manager.
  d.tap(QStringLiteral("varStageTile"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("varManageRow")) != nullptr; }));
  d.shot(QStringLiteral("s07_variation_sheet_empty"));
  d.click(QStringLiteral("varManageRow"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("varNewType")) != nullptr; }));
  d.click(QStringLiteral("varNewType"));
  d.type(QStringLiteral("varTypeName"), kKind);
  d.type(QStringLiteral("varValueInput"), kValue);
  d.click(QStringLiteral("varValueAdd"));
  d.shot(QStringLiteral("s08_variation_kind"));
  d.click(QStringLiteral("varTypeSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM variation_types WHERE name = '%1'").arg(kKind)) == 1; }));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("varNewType")) != nullptr; }));
  escape(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("varStageTile"));
  const QString kind = d.text(QStringLiteral("SELECT id FROM variation_types WHERE name = '%1'").arg(kKind));
  d.tap(QStringLiteral("varValue_") + kind + u'_' + kValue);
  d.shot(QStringLiteral("s09_variation_picked"));
  d.click(QStringLiteral("varPickerDone"));
  d.shot(QStringLiteral("s10_product_form"));
  d.click(QStringLiteral("productFormSave"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM product_variants WHERE deleted_at IS NULL")) == 1; }));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE name = '%1' AND price_paisa = %2").arg(kProduct).arg(kSaleRate)),
            1);

  // The low-stock alert is set on the edit form (a new product's form has no stock section).
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("productDetailMore"));
  d.tap(QStringLiteral("pdMenuEdit"));
  d.type(QStringLiteral("pfAlert"), QString::number(kAlertAt));
  d.shot(QStringLiteral("s10b_product_edit"));
  d.click(QStringLiteral("productFormSave"));
  ASSERT_TRUE(until([&] {
    return d.count(QStringLiteral("SELECT CAST(low_stock_threshold AS INTEGER) FROM products WHERE id = '%1'").arg(productId(d))) == kAlertAt;
  }));
}

// The product picked in the item picker: its card, then its one type in "Choose the type".
void pickTheVariant(RoadDevice& d, const QString& step) {
  tapRow(d, QStringLiteral("pickList"), 0, 1);
  QWidget* types = nullptr;
  ASSERT_TRUE(until([&] { return (types = d.find(QStringLiteral("variantPickList"))) != nullptr && types->height() > 30; }));
  d.shot(step + QStringLiteral("_type"));
  QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() / 2, 31));
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("variantPickList")) == nullptr; }));
}

// A stock-in bill of one line: the product's type picked, the quantity and the rate.
void stockInLine(RoadDevice& d, const Move& m, const QString& step) {
  d.click(QStringLiteral("siAddItem"));
  pickTheVariant(d, step);
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(step + QStringLiteral("_picker"));
  d.click(QStringLiteral("pickDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiDone")) != nullptr; }));
  const QString variant = variantId(d);
  d.type(QStringLiteral("siiVarQty-") + variant, QString::number(m.qty));
  d.type(QStringLiteral("siiRowRate-") + variant, QString::number(*m.unit / 100));
  d.shot(step);
  d.click(QStringLiteral("siiDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiDone")) == nullptr && d.find(QStringLiteral("stockInSave")); }));
}

// The opening stock: "Stock in" from the product's page, from the bazaar, paid in full.
// The page's bill comes with the product's line and its item form open: the variation
// is chosen there instead of the line without one.
void openingStock(RoadDevice& d) {
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.shot(QStringLiteral("s11_product_page"));
  d.tap(QStringLiteral("pd-act-stock-in"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiDone")) != nullptr; }));
  const QString variant = variantId(d);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiVarChip-") + variant) != nullptr; }));  // the variations load
  d.click(QStringLiteral("siiVarChip-") + variant);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiVarQty-") + variant) != nullptr; }));
  // The line without a type gives way to the type chosen first.
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiVarRow-loose")) == nullptr; }));
  d.type(QStringLiteral("siiVarQty-") + variant, QString::number(kOpening.qty));
  d.type(QStringLiteral("siiRowRate-") + variant, QString::number(*kOpening.unit / 100));
  d.shot(QStringLiteral("12_opening_line"));
  d.click(QStringLiteral("siiDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siiDone")) == nullptr && d.find(QStringLiteral("stockInSave")); }));
  d.click(QStringLiteral("siPayFull"));
  d.shot(QStringLiteral("s13_opening_bill"));
  d.click(QStringLiteral("stockInSave"));
  ASSERT_TRUE(until([&] { return stockOf(d) == kOpening.qty; })) << stockOf(d);
}

// The supplier, then the purchase from the supplier's page: 20 at Rs 130, Rs 1,000 paid
// in cash.
void buyFromSupplier(RoadDevice& d) {
  homeDoor(d, QStringLiteral("suppliers"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("supAdd")) != nullptr; }));
  d.shot(QStringLiteral("s14_suppliers_empty"));
  d.click(QStringLiteral("supAdd"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("partyField_name")) != nullptr; }));
  d.type(QStringLiteral("partyField_name"), kSupplier);
  d.type(QStringLiteral("partyField_phone0"), QStringLiteral("03214567890"));
  d.shot(QStringLiteral("s15_supplier_form"));
  d.click(QStringLiteral("partyFormSave"));
  ASSERT_TRUE(until([&] { return !supplierId(d).isEmpty(); }));
  if (d.find(QStringLiteral("confirmNo"))) d.click(QStringLiteral("confirmNo"));
  if (!until([] { return AppRouter::instance().currentLocation().startsWith(QStringLiteral("/supplier/")); }, 3000))
    tapRow(d, QStringLiteral("supList"), 0, 1);
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("supPurchase")) != nullptr; }));
  d.shot(QStringLiteral("s16_supplier_page"));
  d.click(QStringLiteral("supPurchase"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("siAddItem")) != nullptr; }));
  stockInLine(d, kBought, QStringLiteral("17_purchase_line"));
  if (::testing::Test::HasFatalFailure()) return;
  d.type(QStringLiteral("siPaid"), QString::number(kPaidAtOnce / 100));
  d.shot(QStringLiteral("s18_purchase_bill"));
  d.click(QStringLiteral("stockInSave"));
  ASSERT_TRUE(until([&] { return stockOf(d) == kOpening.qty + kBought.qty; })) << stockOf(d);
  EXPECT_EQ(d.count(QStringLiteral("SELECT amount_paisa FROM supplier_purchases WHERE supplier_party_id = '%1'").arg(supplierId(d))), kBill);
  EXPECT_EQ(d.count(QStringLiteral("SELECT amount_paisa FROM supplier_payments WHERE supplier_party_id = '%1'").arg(supplierId(d))),
            kPaidAtOnce);
}

// The sale: a new khata for the customer, the product picked from the items, 5 of it.
void sellOnKhata(RoadDevice& d) {
  toShell();
  d.click(QStringLiteral("navKhatas"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("newKhataButton")) != nullptr; }));
  d.click(QStringLiteral("newKhataButton"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("khCustomer")) != nullptr; }));
  d.click(QStringLiteral("khCustomer"));
  tapRow(d, QStringLiteral("partyPickerList"), 0, 1);
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("khCustomer")).contains(kCustomer); }));
  d.click(QStringLiteral("khTypeCredit"));
  d.click(QStringLiteral("khPickProduct"));
  pickTheVariant(d, QStringLiteral("s19"));
  if (::testing::Test::HasFatalFailure()) return;
  d.type(QStringLiteral("pickQty_") + productId(d) + u'|' + variantId(d), QString::number(-kSold.qty));
  d.click(QStringLiteral("pickDone"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("khLineQty0")) != nullptr; }));
  d.shot(QStringLiteral("s19_khata_with_item"));
  d.click(QStringLiteral("khSave"));
  ASSERT_TRUE(until([&] { return AppRouter::instance().currentLocation().startsWith(QStringLiteral("/ledger/")); }))
      << AppRouter::instance().currentLocation().toStdString();
  ASSERT_TRUE(until([&] { return stockOf(d) == kOpening.qty + kBought.qty + kSold.qty; })) << stockOf(d);
  EXPECT_EQ(d.count(QStringLiteral("SELECT balance_paisa FROM khatas")), -kSold.qty * kSaleRate);
  d.idle();
  d.shot(QStringLiteral("s20_ledger"));
}

// What the product's page, Insights and the supplier's page show.
void checkFigures(RoadDevice& d, const QString& step) {
  const Pool sold = fold({kOpening, kBought, kSold});
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  // The stock on the pill and the type's row; the average buying rate among the rates.
  ASSERT_TRUE(until([&] { return d.textOf(QStringLiteral("pdStockPill")).startsWith(QString::number(sold.onHand) + u' '); }))
      << d.textOf(QStringLiteral("pdStockPill")).toStdString();
  EXPECT_EQ(stockOf(d), sold.onHand);
  EXPECT_EQ(avgCostOf(d), *sold.avg);
  QStringList rates;
  ASSERT_TRUE(until([&] {
    rates.clear();
    if (auto* page = d.findOf<ProductDetailScreen>())
      for (const ProductDetailLine& line : page->rateLines()) rates << line.value;
    return rates.contains(formatPaisa(*sold.avg));
  })) << rates.join(QStringLiteral(" | ")).toStdString() << " without " << formatPaisa(*sold.avg).toStdString();
  d.idle();
  d.shot(QStringLiteral("s") + step + QStringLiteral("a_product_page"));

  // The sale's profit: what it brought less the cost of what left.
  const qint64 profit = qint64(-kSold.qty * kSaleRate) - halfUp(double(*fold({kOpening, kBought}).avg) * -kSold.qty);
  homeDoor(d, QStringLiteral("insights"));
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("insightsHubProfit"));
  ProfitInsightScreen* insight = nullptr;
  ASSERT_TRUE(until([&] { return (insight = d.findOf<ProfitInsightScreen>()) && insight->shownProfit() == profit; }))
      << (insight ? insight->shownProfit() : -1) << " not " << profit;
  d.idle();
  d.shot(QStringLiteral("s") + step + QStringLiteral("b_profit"));

  // The supplier owes nothing back; the shop owes the bill less what it paid, on the page
  // and in the statement.
  const QString sid = supplierId(d);
  homeDoor(d, QStringLiteral("suppliers"));
  if (::testing::Test::HasFatalFailure()) return;
  tapRow(d, QStringLiteral("supList"), 0, 1);
  SupplierBalanceCard* card = nullptr;
  const QString owed = formatPaisa(kBill - kPaidAtOnce);
  ASSERT_TRUE(until([&] { return (card = d.find<SupplierBalanceCard>(QStringLiteral("supBalanceCard"))) && card->amountText() == owed; }))
      << (card ? card->amountText().toStdString() : std::string("no card")) << " not " << owed.toStdString();
  const QString business = d.text(QStringLiteral("SELECT id FROM businesses"));
  const SupplierStatementData statement = buildSupplierStatementData(d.db(), business, sid, std::nullopt, std::nullopt);
  EXPECT_EQ(statement.closingPaisa, kBill - kPaidAtOnce);
  EXPECT_EQ(statement.rows.size(), 2);
  d.shot(QStringLiteral("s") + step + QStringLiteral("c_supplier_page"));

  // The statement from the supplier's menu, over all its dates.
  d.click(QStringLiteral("supMore"));
  d.tap(QStringLiteral("supMenuStatement"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("applyDates")) != nullptr; }));
  d.click(QStringLiteral("applyDates"));
  saveReadyDoc(d, qEnvironmentVariable(kHomeVar) + QStringLiteral("/supplier.pdf"), QStringLiteral("s") + step + QStringLiteral("d_supplier"));
}

// Two go out as broken; the product is then under its alert and on the buy list.
// The buy list: "Stock", "Alerts", then its card.
void openBuyList(RoadDevice& d) {
  toShell();
  d.click(QStringLiteral("navStock"));
  d.click(QStringLiteral("productsToolAlerts"));
  d.tap(QStringLiteral("alertsBuyCard"));
}

void damage(RoadDevice& d) {
  openBuyList(d);
  if (::testing::Test::HasFatalFailure()) return;
  LowStockScreen* low = nullptr;
  ASSERT_TRUE(until([&] { return (low = d.findOf<LowStockScreen>()) != nullptr; }));
  d.idle();
  EXPECT_TRUE(low->shownRows().isEmpty()) << "25 is not under an alert at 24";
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("pd-act-stock-out"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("soutBroken")) != nullptr; }));
  d.shot(QStringLiteral("s21_stock_out_sheet"));
  d.click(QStringLiteral("soutBroken"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("soutQty")) != nullptr; }));
  d.idle();
  d.click(QStringLiteral("soutVariant"));
  QWidget* types = nullptr;
  const bool typesShown = until([&] { return (types = d.find(QStringLiteral("variantPickList"))) != nullptr && types->height() > 30; }, 5000);
  d.shot(QStringLiteral("s22a_damage_type"));
  ASSERT_TRUE(typesShown);
  QTest::mouseClick(types, Qt::LeftButton, {}, QPoint(types->width() / 2, 31));
  RoadDevice::settle();
  WalletTextBox* qty = nullptr;
  ASSERT_TRUE(until([&] { return (qty = d.find<WalletTextBox>(QStringLiteral("soutQty"))) != nullptr; }));
  QTest::mouseClick(qty->edit(), Qt::LeftButton);
  QTest::keyClicks(qty->edit(), QString::number(-kDamaged.qty));
  RoadDevice::settle();
  d.shot(QStringLiteral("s22_damage_filled"));
  d.click(QStringLiteral("stockOutSave"));
  const Pool after = fold({kOpening, kBought, kSold, kDamaged});
  ASSERT_TRUE(until([&] { return stockOf(d) == after.onHand; })) << stockOf(d);
  EXPECT_EQ(avgCostOf(d), *after.avg);
  openBuyList(d);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] {
    low = d.findOf<LowStockScreen>();
    return low && low->shownRows().size() == 1;
  }));
  EXPECT_LT(after.onHand, kAlertAt);
  d.idle();
  d.shot(QStringLiteral("s23_low_stock"));
}

// The price labels from the product's page and the stock report from the board's menu.
void papers(RoadDevice& d) {
  const QString home = qEnvironmentVariable(kHomeVar);
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.tap(QStringLiteral("pd-act-labels"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("labelShare")) != nullptr; }));
  d.idle();
  d.shot(QStringLiteral("s24_labels"));
  d.click(QStringLiteral("labelShare"));
  saveReadyDoc(d, home + QStringLiteral("/labels.pdf"), QStringLiteral("24"));
  if (::testing::Test::HasFatalFailure()) return;

  toShell();
  d.click(QStringLiteral("navStock"));
  d.click(QStringLiteral("productsMoreBtn"));
  d.tap(QStringLiteral("productsStockReportRow"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("stkExportNow")) != nullptr; }));
  d.shot(QStringLiteral("s25_stock_report_sheet"));
  d.click(QStringLiteral("stkExportNow"));
  saveReadyDoc(d, home + QStringLiteral("/stock.pdf"), QStringLiteral("25"));
}

// ---------------------------------------------------------------------------------
void ownerRoad(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  addCustomer(d, kCustomer, QStringLiteral("03111234567"));
  if (::testing::Test::HasFatalFailure()) return;
  for (const auto& step : {addProduct, openingStock, buyFromSupplier, sellOnKhata}) {
    step(d);
    if (::testing::Test::HasFatalFailure()) return;
  }
  checkFigures(d, QStringLiteral("26"));
  if (::testing::Test::HasFatalFailure()) return;
  damage(d);
  if (::testing::Test::HasFatalFailure()) return;
  waitToBeKilled();
}

// Started again after the kill: the damage is kept, the papers print, all is sent.
void afterKill(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  const Pool after = fold({kOpening, kBought, kSold, kDamaged});
  EXPECT_EQ(stockOf(d), after.onHand);
  EXPECT_EQ(avgCostOf(d), *after.avg);
  papers(d);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

void secondDevice(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  d.landing({QStringLiteral("/login")});
  const Pool after = fold({kOpening, kBought, kSold, kDamaged});
  ASSERT_TRUE(until([&] { return stockOf(d) == after.onHand; }, 60000)) << stockOf(d);
  ASSERT_TRUE(until([&] { return avgCostOf(d) == *after.avg; }, 60000)) << avgCostOf(d);
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COALESCE(SUM(balance_paisa), 0) FROM khatas")) == -kSold.qty * kSaleRate; },
                    60000));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  homeDoor(d, QStringLiteral("suppliers"));
  if (::testing::Test::HasFatalFailure()) return;
  tapRow(d, QStringLiteral("supList"), 0, 1);
  SupplierBalanceCard* card = nullptr;
  ASSERT_TRUE(until([&] {
    return (card = d.find<SupplierBalanceCard>(QStringLiteral("supBalanceCard"))) && card->amountText() == formatPaisa(kBill - kPaidAtOnce);
  }));
  d.shot(QStringLiteral("s02_supplier_same"));
  openProduct(d);
  if (::testing::Test::HasFatalFailure()) return;
  d.idle();
  d.shot(QStringLiteral("s03_product_same"));
}

TEST(StockRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("road_stock"), {
      {"road", ownerRoad},
      {"after-kill", afterKill},
      {"second", secondDevice},
  });
}

class StockRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("StockRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
  // A saved PDF holds these texts.
  void expectPdf(const QString& path, const QStringList& texts, const QString& shotName) {
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None) << path.toStdString();
    ASSERT_GT(pdf.pageCount(), 0);
    QLabel page;
    const QImage image = pdf.render(0, (pdf.pagePointSize(0) * 1.5).toSize());
    page.setPixmap(QPixmap::fromImage(image));
    page.resize(image.size());
    savePng(&page, shotName);
    QString all;
    for (int i = 0; i < pdf.pageCount(); ++i) all += pdf.getAllText(i).text() + QLatin1Char('\n');
    for (const QString& t : texts) EXPECT_TRUE(all.contains(t)) << t.toStdString() << " in\n" << all.toStdString();
  }
};

TEST_F(StockRoad, AProductBoughtSoldAndDamagedKeepsItsStockCostAndBalancesOnBothDevices) {
  const Run road = device(QStringLiteral("a"), QStringLiteral("road"), QStringLiteral("shown"));
  printNotes(road);
  ASSERT_TRUE(road.output.contains(QStringLiteral("ROAD:shown"))) << road.output.toStdString();
  EXPECT_EQ(road.status, QProcess::CrashExit) << road.output.toStdString();
  const Run again = device(QStringLiteral("a"), QStringLiteral("after-kill"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  expectPdf(dir.filePath(QStringLiteral("device-a/labels.pdf")), {kShop, kProduct, formatPaisa(kSaleRate, u"PKR", false)}, QStringLiteral("road_stock_a_24_labels_page1"));
  // The stock report: what is left, its average cost and its value at that cost.
  const Pool left = fold({kOpening, kBought, kSold, kDamaged});
  expectPdf(dir.filePath(QStringLiteral("device-a/stock.pdf")),
            {kProduct, QString::number(left.onHand) + QStringLiteral(" piece"), formatPaisa(*left.avg, u"PKR", false),
             formatPaisa(left.value, u"PKR", false)},
            QStringLiteral("road_stock_a_25_stock_page1"));
  // The supplier's statement: the bill, the payment and what is still to pay.
  expectPdf(dir.filePath(QStringLiteral("device-a/supplier.pdf")),
            {kSupplier, formatPaisa(kBill, u"PKR", false), formatPaisa(kPaidAtOnce, u"PKR", false), formatPaisa(kBill - kPaidAtOnce, u"PKR", false)},
            QStringLiteral("road_stock_a_26d_supplier_page1"));
  const Run second = device(QStringLiteral("b"), QStringLiteral("second"));
  ASSERT_TRUE(second.done()) << second.output.toStdString();

  auto a = databaseOf(QStringLiteral("a"));
  auto b = databaseOf(QStringLiteral("b"));
  ASSERT_TRUE(a && b);
  for (const QString& table :
       {QStringLiteral("products"), QStringLiteral("product_variants"), QStringLiteral("variation_types"), QStringLiteral("variation_values"),
        QStringLiteral("stock_movements"), QStringLiteral("parties"), QStringLiteral("supplier_accounts"), QStringLiteral("supplier_purchases"),
        QStringLiteral("purchase_items"), QStringLiteral("supplier_payments"), QStringLiteral("khatas"), QStringLiteral("entries"),
        QStringLiteral("sale_items"), QStringLiteral("expenses"), QStringLiteral("wallet_transactions")}) {
    const QStringList ra = rowsOf(*a, table), rb = rowsOf(*b, table);
    EXPECT_FALSE(ra.isEmpty()) << table.toStdString();
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rb.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace stock_road
}  // namespace qirvane::test
