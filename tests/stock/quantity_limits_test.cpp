// Quantities and amounts at their limits in the stock ledger: three-decimal quantities
// summed, sold to zero and compared with their alert stay exact wherever they are kept
// and shown; a typed quantity box reads only what it can hold; a bill line or bill past
// the largest amount is refused whole, never clamped or wrapped.
#include "stock_fixture.h"

#include "core/db/queries/phase5_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/amount_limit.h"
#include "core/format/money_format.h"
#include "core/format/quantity.h"
#include "core/l10n/strings.h"
#include "core/stock/product_filter.h"
#include "core/text/decimal_cap_formatter.h"
#include "core/util/errors.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/stock_in_picker_logic.h"
#include "features/common/stock/stock_move_logic.h"

namespace qirvane {
namespace {

class QuantityLimits : public test::StockFixture {
 protected:
  db::Product product(const QString& id) { return getProduct(*db, id).value(); }
  void alertAt(double q) {
    db->connection().run("UPDATE products SET unit = 'kg', low_stock_threshold = ? WHERE id = 'P'", q);
  }
};

TEST_F(QuantityLimits, ThreeDecimalQuantitiesSumSellToZeroAndMeetTheirAlertExactly) {
  const struct {
    const char* name;
    std::vector<double> moves;
    std::optional<double> alert;
    double stock;
    const char* line;
  } cases[] = {
      {"0.1 + 0.2 kg", {0.1, 0.2}, std::nullopt, 0.3, "0.3 kg"},
      {"0.1 + 0.2 in, 0.3 sold", {0.1, 0.2, -0.3}, std::nullopt, 0, "Out of stock"},
      {"1.005 in, 0.333 sold three times", {1.005, -0.333, -0.333, -0.333}, std::nullopt, 0.006, "0.006 kg"},
      {"0.1 ten times in, 1 sold", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, -1}, std::nullopt, 0, "Out of stock"},
      {"at its 0.3 kg alert", {0.1, 0.2}, 0.3, 0.3, "0.3 kg · low"},
      {"a gram above its alert", {0.1, 0.201}, 0.3, 0.301, "0.301 kg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db->connection().run("DELETE FROM stock_movements");
    db->connection().run("UPDATE products SET stock_cached = 0");
    alertAt(c.alert.value_or(-1));
    if (!c.alert) db->connection().run("UPDATE products SET low_stock_threshold = NULL WHERE id = 'P'");
    for (double q : c.moves) ASSERT_TRUE(move("P", q, q > 0 ? "restock" : "sale"));
    // As the moves kept it, and as a rebuild from the ledger keeps it.
    EXPECT_EQ(cached("P"), c.stock);
    EXPECT_EQ(productStockLine(product("P"), Strings::english()), QString::fromUtf8(c.line));
    rebuildStockCaches(*db, {QStringLiteral("P")});
    EXPECT_EQ(cached("P"), c.stock);
    EXPECT_EQ(Phase5Queries(*db).poolLiveQty("biz", "P", std::nullopt), c.stock);
    EXPECT_EQ(formatQty(0.1 + 0.2), QStringLiteral("0.3"));
  }
}

TEST_F(QuantityLimits, QuantityBoxesReadOnlyWhatTheyCanHold) {
  const db::Product loose = product("P");
  const struct {
    const char* typed;
    double read;
    bool boxTakes;
  } cases[] = {
      {"1e30", 0, false},
      {"8901234567890", 0, false},  // a 13-digit code scanned into the box
      {"89012345678908901234567890", 0, false},
      {"12345678", 0, false},
      {"9999999.999", 9999999.999, true},
      {"0000012.5", 12.5, true},
      {"0.1", 0.1, true},
      {" 2.5 ", 2.5, false},
      {"-5", 0, false},
      {"1,000", 0, false},
      {"0.0001", 0, false},
      {"inf", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString t = QString::fromLatin1(c.typed);
    EXPECT_EQ(qtyFromText(t), c.read);
    EXPECT_EQ(enteredQty(loose, QString(), t), c.read);
    EXPECT_EQ(pickQtyFromText(t), c.read);
    // The rapid-add sheet keeps the sign of the quantity it was given.
    EXPECT_EQ(rapidAddQuantity(t), t.startsWith(u'-') ? -qtyFromText(QStringView(t).mid(1)) : c.read);
    EXPECT_EQ(DecimalCapFormatter::accepts(t, kQtyWholeDigits, kQtyDecimals), c.boxTakes);
  }
  // The most a box holds at the largest rate is past the largest amount: its payment is refused, not clamped.
  EXPECT_FALSE(productWithinAmountLimit(999'999'999'999, qtyFromText(QStringLiteral("9999999"))));
}

TEST_F(QuantityLimits, ABillLineOrBillPastTheLargestAmountIsRefusedWhole) {
  const auto line = [](double qty, qint64 rate) {
    PurchaseLine l;
    l.productId = QStringLiteral("P");
    l.itemName = QStringLiteral("Item P");
    l.qty = qty;
    l.ratePaisa = rate;
    return l;
  };
  const struct {
    const char* name;
    QList<PurchaseLine> lines;
    bool written;
  } cases[] = {
      {"one line at the largest amount", {line(1, kMaxTypedPaisa)}, true},
      {"an EAN-13 as the quantity", {line(8901234567890, 10000)}, false},
      {"a code scanned twice", {line(8.9012345678908901e25, 10000)}, false},
      {"999 at the largest rate", {line(999, kMaxTypedPaisa)}, false},
      {"two lines passing it as they add", {line(1, kMaxTypedPaisa), line(1, 1)}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 bills = query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM supplier_purchases");
    const double stock = cached("P");
    NewPurchase p;
    p.actorUserId = "u";
    p.businessId = "biz";
    p.lines = c.lines;
    p.date = clockNow();
    p.supplierPartyId = QStringLiteral("S");
    for (const auto& l : c.lines) addSaturating(&p.amountPaisa, l.amountPaisa());
    EXPECT_GE(purchaseLineAmount(c.lines.first().ratePaisa, c.lines.first().qty), 0) << "a line amount never wraps negative";
    if (c.written) {
      EXPECT_TRUE(repo->addPurchase(p));
      continue;
    }
    try {
      repo->addPurchase(p);
      ADD_FAILURE() << "the bill was taken";
    } catch (const AppError& e) {
      EXPECT_EQ(e.code(), QString::fromLatin1(kAmountTooLarge));
    }
    EXPECT_EQ(query::scalar<qint64>(db->connection(), "SELECT COUNT(*) FROM supplier_purchases"), bills);
    EXPECT_EQ(cached("P"), stock);
  }
}

}  // namespace
}  // namespace qirvane
