// Attention list, variants and rates, cost facts, the buy list and folders.
#include <gtest/gtest.h>

#include "core/db/queries/product_queries.h"
#include "core/util/rounding.h"
#include "stock_queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Builds one cost record with just the fields the roll-up cases vary. The constructor takes its
// arguments by position, so a change to the record's fields has to be followed here. Times are
// given as plain seconds.
db::ProductCost pool(qint64 value, double qty, std::optional<qint64> avg = {}, std::optional<qint64> costAsOf = {},
                     std::optional<qint64> lastCost = {}, std::optional<qint64> lastPurchase = {}) {
  auto t = [](std::optional<qint64> v) { return v ? std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(*v)) : std::nullopt; };
  return db::ProductCost(s("id"), s("b"), s("p"), std::nullopt, avg, value, lastCost, t(lastPurchase), std::nullopt, t(costAsOf), qty, 0,
                         std::nullopt, std::nullopt);
}

// One roll-up case: the cost records put in and the three figures expected. The name becomes part
// of the test's name, where GoogleTest accepts letters, digits and underscores, and it must be
// unique.
struct RollCase {
  const char* name;
  QList<db::ProductCost> rows;
  std::optional<qint64> avg;
  qint64 value;
  std::optional<qint64> lastCost;
};

class RollUp : public ::testing::TestWithParam<RollCase> {};

// Runs once for each case; the figures are checked without stopping, so one run shows all that are
// wrong.
TEST_P(RollUp, Figures) {
  const auto f = rollUpCostFacts(GetParam().rows);
  EXPECT_EQ(f.avgCostPaisa, GetParam().avg);
  EXPECT_EQ(f.onHandValuePaisa, GetParam().value);
  EXPECT_EQ(f.lastCostPaisa, GetParam().lastCost);
}

// The average is total value over total quantity: (1000 + 500) / (4 + 1) = 300, 1000 / 3 gives 333
// and 1001 / 2 = 500.5 rounds to 501. With no value, the stored average with the latest date wins,
// 90 here. When the pool bought from last has no last cost, the first in the list that has one is
// used: 40, not the later 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, RollUp,
    ::testing::Values(RollCase{"empty", {}, std::nullopt, 0, std::nullopt},
                      RollCase{"two_pools_weighted", {pool(1000, 4), pool(500, 1)}, 300, 1500, std::nullopt},
                      RollCase{"third", {pool(1000, 3)}, 333, 1000, std::nullopt},
                      RollCase{"half_rounds_away", {pool(1001, 2)}, 501, 1001, std::nullopt},
                      RollCase{"zero_value_keeps_latest_stored_average", {pool(0, 0, 70, std::nullopt), pool(0, 0, 90, 100), pool(0, 0, 80, 50)},
                               90, 0, std::nullopt},
                      RollCase{"last_cost_falls_back_to_first_pool_with_one",
                               {pool(0, 0, {}, {}, std::nullopt, 500), pool(0, 0, {}, {}, 40, 100), pool(0, 0, {}, {}, 60, 200)}, std::nullopt, 0,
                               40}),
    [](const auto& info) { return std::string(info.param.name); });

class Products : public StockDb {};

// A product's stock settings and the quantity the buy list should propose. An empty optional is
// stored as NULL, which differs from a stored zero.
struct ReorderCase {
  const char* name;
  std::optional<double> reorderQty;
  std::optional<double> threshold;
  double stock;
  double suggested;
};

// A reorder quantity above zero is used as it is. Otherwise the proposal is the level minus the
// stock, with a missing level read as 0, and never less than 1: 5 - 3 = 2, 5 - 5 becomes 1, and 0
// - (-2) = 2.
TEST_F(Products, SuggestedQuantitiesAndValues) {
  const ReorderCase cases[] = {{"below_level", std::nullopt, 5.0, 3.0, 2.0},
                               {"at_level", std::nullopt, 5.0, 5.0, 1.0},
                               {"reorder_zero_uses_difference", 0.0, 5.0, 3.0, 2.0},
                               {"reorder_set", 12.0, 5.0, 3.0, 12.0},
                               {"no_level_negative", std::nullopt, std::nullopt, -2.0, 2.0},
                               {"no_level_zero", std::nullopt, std::nullopt, 0.0, 1.0}};
  for (const auto& rc : cases) {
    ins("products", {{"id", s(rc.name)}, {"business_id", s("b")}, {"name", s(rc.name)}, {"stock_cached", rc.stock},
                     {"low_stock_threshold", rc.threshold ? QVariant(*rc.threshold) : QVariant()},
                     {"reorder_qty", rc.reorderQty ? QVariant(*rc.reorderQty) : QVariant()}});
    // The same last cost for every product, so the value is the proposed quantity times 101: 202
    // for 2 and 1212 for 12.
    ins("product_costs", {{"id", s(rc.name)}, {"business_id", s("b")}, {"product_id", s(rc.name)}, {"last_cost_paisa", 101}});
  }
  QStringList ids;
  for (const auto& rc : cases) ids << s(rc.name);
  const auto rows = ProductCostQueries(*db).reorderRowsFor(ExtraReorderQuery::of(s("b"), ids));
  ASSERT_EQ(rows.size(), 6);
  // Rows come back in name order, not in the order of the cases, so each is matched to its case by
  // id.
  for (const auto& r : rows)
    for (const auto& rc : cases)
      if (r.product.id() == s(rc.name)) {
        EXPECT_DOUBLE_EQ(r.suggestedQty, rc.suggested) << rc.name;
        EXPECT_EQ(r.valuePaisa, roundHalfAwayPaisa(rc.suggested * 101)) << rc.name;
      }
}

// Products at or below zero are "out", those at or below their level are "low", and "fine" is
// neither. Each filter is then tried on that small set.
TEST_F(Products, BuyListArmsSuppliersAndSorts) {
  ins("products", {{"id", s("zero")}, {"business_id", s("b")}, {"name", s("Zero")}, {"stock_cached", 0.0}});
  ins("products", {{"id", s("low")}, {"business_id", s("b")}, {"name", s("Low")}, {"stock_cached", 1.0}, {"low_stock_threshold", 3.0}});
  ins("products", {{"id", s("fine")}, {"business_id", s("b")}, {"name", s("Fine")}, {"stock_cached", 9.0}});
  ins("parties", {{"id", s("sup")}, {"business_id", s("b")}, {"name", s("Karim")}});
  ins("purchase_items", {{"id", s("a")}, {"business_id", s("b")}, {"product_id", s("low")}, {"supplier_party_id", s("sup")}, {"purchase_date", 10}});
  // A purchase line without a supplier makes this product an open-market one, which the bazaar
  // filter below relies on.
  ins("purchase_items", {{"id", s("z")}, {"business_id", s("b")}, {"product_id", s("zero")}, {"purchase_date", 20}});
  ins("product_costs", {{"id", s("c")}, {"business_id", s("b")}, {"product_id", s("low")}, {"last_cost_paisa", 50}});
  ProductCostQueries pc(*db);
  // Sets the business on its own copy of the query, so a query reset to its defaults can be passed
  // without losing it.
  auto ids = [&](ReorderQuery a) {
    a.businessId = s("b");
    QStringList out;
    for (const auto& r : pc.reorderRows(a)) out << r.product.id();
    return out;
  };
  ReorderQuery a;
  // With default settings, what is out comes before what is low.
  EXPECT_EQ(ids(a), (QStringList{s("zero"), s("low")}));
  a.arm = s("low");
  EXPECT_EQ(ids(a), (QStringList{s("low")}));
  a.arm = s("out");
  EXPECT_EQ(ids(a), (QStringList{s("zero")}));
  a = {};
  a.supplierId = s("sup");
  EXPECT_EQ(ids(a), (QStringList{s("low")}));
  a.bazaarOnly = true;  // the supplier is ignored
  EXPECT_EQ(ids(a), (QStringList{s("zero")}));
  a = {};
  a.sort = s("costly");
  // Sorted by the value to buy: "low" proposes 3 - 1 = 2 at 50, which is 100, while "zero" has no
  // cost to multiply.
  EXPECT_EQ(ids(a), (QStringList{s("low"), s("zero")}));
  // A search of nothing but spaces narrows nothing, so the result below comes from the alert
  // switch alone, which keeps products that have a low-stock level.
  a.query = s("   ");
  a.onlyWithAlert = true;
  EXPECT_EQ(ids(a), (QStringList{s("low")}));
  EXPECT_EQ(pc.reorderRows(ReorderQuery{s("b")})[1].supplierName, s("Karim"));
  // Without a business the list is empty rather than covering every business.
  EXPECT_TRUE(pc.reorderRows(ReorderQuery{}).isEmpty());
  // Hand-added rows come in name order; no business or no ids reads nothing.
  const auto extra = pc.reorderRowsFor(ExtraReorderQuery::of(s("b"), {s("zero"), s("low"), s("fine")}));
  ASSERT_EQ(extra.size(), 3);
  // "Fine" comes first by name though it was passed last, and it is included although its stock is
  // not low: hand-picked ids skip the stock check.
  EXPECT_EQ(extra[0].product.id(), s("fine"));
  EXPECT_TRUE(pc.reorderRowsFor(ExtraReorderQuery::of(QString(), {s("low")})).isEmpty());
  EXPECT_TRUE(pc.reorderRowsFor(ExtraReorderQuery::of(s("b"), {})).isEmpty());
}

// The buy list's keys decide when a watched read can be kept: the row limit alone does
// not make a new key, the hand-added ids count by their order.
TEST(ReorderKeys, EqualityFollowsWhatTheReadUses) {
  ReorderQuery a{QStringLiteral("b")}, b = a;
  // The limit differs, yet the keys must stay equal, so a longer list can use the same watch.
  b.limit = 20;
  EXPECT_EQ(a, b);
  b.excludeIds = {QStringLiteral("x")};
  EXPECT_NE(a, b);
  // Copies the plain query again, so the next check differs by the supplier alone.
  b = a;
  b.supplierId = QStringLiteral("s");
  EXPECT_NE(a, b);
  const QStringList ids{QStringLiteral("p1"), QStringLiteral("p2")};
  EXPECT_EQ(ExtraReorderQuery::of(QStringLiteral("b"), ids), ExtraReorderQuery::of(QStringLiteral("b"), ids));
  EXPECT_NE(ExtraReorderQuery::of(QStringLiteral("b"), ids), ExtraReorderQuery::of(QStringLiteral("b"), {ids[1], ids[0]}));
  EXPECT_NE(ExtraReorderQuery::of(QStringLiteral("b"), ids), ExtraReorderQuery::of(QStringLiteral("c"), ids));
  EXPECT_EQ((CostPoolKey{QStringLiteral("p"), std::nullopt}), (CostPoolKey{QStringLiteral("p"), std::nullopt}));
  // No variant and a variant given as a null string are two different keys. Treating them as one
  // would mix the product's own pool with another.
  EXPECT_NE((CostPoolKey{QStringLiteral("p"), std::nullopt}), (CostPoolKey{QStringLiteral("p"), QString()}));
  // The hash is held to the same difference, so the two keys do not collide in a hash table.
  EXPECT_NE(qHash(CostPoolKey{QStringLiteral("p"), std::nullopt}), qHash(CostPoolKey{QStringLiteral("p"), QString()}));
}

// Facts are returned just for products that have a record, and the list of ids is cut when it is
// too long.
TEST_F(Products, CostFactsForCapsAndGroups) {
  QStringList ids;
  for (int i = 0; i < 600; ++i) ids << QStringLiteral("p%1").arg(i);
  ins("product_costs", {{"id", s("a")}, {"business_id", s("b")}, {"product_id", s("p10")}, {"on_hand_value_paisa", 100}, {"pool_qty", 1.0}});
  // This product has a record too, but it stands at index 550 of the 600 ids, past the point where
  // the list is cut.
  ins("product_costs", {{"id", s("c")}, {"business_id", s("b")}, {"product_id", s("p550")}, {"on_hand_value_paisa", 100}});
  ProductCostQueries pc(*db);
  const auto facts = pc.costFactsFor(ids, s("b"));
  ASSERT_EQ(facts.size(), 1);
  EXPECT_EQ(facts[0].first, s("p10"));
  // Worked out from the record: value 100 over quantity 1.
  EXPECT_EQ(facts[0].second.avgCostPaisa, 100);
  EXPECT_TRUE(pc.costFactsFor({}, std::nullopt).isEmpty());
  // A product with no cost record gives facts with default values, not an error.
  EXPECT_EQ(pc.watchProductCostFacts(s("none"), std::nullopt)->value(), CostFacts{});
}

// Each product sets off some alerts and narrowly misses others, so every count below rests on
// particular rows.
TEST_F(Products, AlertCountsAndRows) {
  // On show with an empty image list and a photo address of one space, so it counts as having no
  // photo. The others lack photos too but are not on show.
  ins("products", {{"id", s("shown")}, {"business_id", s("b")}, {"name", s("A")}, {"is_visible_in_showcase", 1}, {"images_json", s("[]")},
                   {"photo_url", s(" ")}, {"stock_cached", 1.0}, {"barcode", s("1")}});
  // Has no barcode of its own, but is tracked by units and so is not reported for it.
  ins("products", {{"id", s("units")}, {"business_id", s("b")}, {"name", s("B")}, {"track_units", 1}, {"stock_cached", 1.0}});
  ins("products", {{"id", s("varcode")}, {"business_id", s("b")}, {"name", s("C")}, {"stock_cached", 1.0}});
  ins("product_variants", {{"id", s("v1")}, {"business_id", s("b")}, {"product_id", s("varcode")}, {"barcode", s("99")}});
  ins("products", {{"id", s("trashedvar")}, {"business_id", s("b")}, {"name", s("D")}});
  // The one barcode of this product is on a trashed variant, so the product counts as having none.
  // No stock is set either, which makes it the one out of stock.
  ins("product_variants", {{"id", s("v2")}, {"business_id", s("b")}, {"product_id", s("trashedvar")}, {"barcode", s("98")}, {"deleted_at", 5}});
  ins("product_costs", {{"id", s("c")}, {"business_id", s("b")}, {"product_id", s("shown")}});  // no last cost
  ins("product_costs", {{"id", s("c2")}, {"business_id", s("b")}, {"product_id", s("units")}, {"last_cost_paisa", 5}});
  ins("purchase_items", {{"id", s("pi")}, {"business_id", s("b")}, {"product_id", s("varcode")}, {"status", s("pending")}});
  ProductAlertQueries aq(*db);
  // Three lack a cost: "shown" has a record without a last cost, and "varcode" and "trashedvar"
  // have no record. The pending line belongs to "varcode".
  EXPECT_EQ(aq.productAlertCounts(s("b")), (ProductAlertCounts{.noBarcode = 1, .noCost = 3, .noPhoto = 1, .outOfStock = 1, .pending = 1}));
  QStringList noCost;
  for (const auto& p : aq.productAlertRows(s("b"), ProductAlertKind::noCost, s("  "))) noCost << p.id();
  // The blank search keeps all three, and they come in order of name: A, C, D.
  EXPECT_EQ(noCost, (QStringList{s("shown"), s("varcode"), s("trashedvar")}));
  // The search ignores case: "c" finds the product named "C".
  EXPECT_EQ(aq.productAlertRows(s("b"), ProductAlertKind::noCost, s("c")).size(), 1);
}

// The "No buying rate" alert goes by the rate the product shows: a rate saved on the
// product counts where no cost record has one, and a cost record's last rate counts alone.
TEST_F(Products, ABuyingRateSavedOnTheProductIsNoMissingRate) {
  // Every way a rate can be present or absent. A saved rate of 0 counts as missing, and so does a
  // cost record that holds no last rate.
  const struct {
    const char* id;
    std::optional<qint64> buyRate;
    bool record;                     // a cost record of the product
    std::optional<qint64> lastCost;  // its last rate
    bool missing;
  } cases[] = {{"saved", 90000, false, {}, false}, {"none", {}, false, {}, true},  {"zero", 0, false, {}, true},
               {"costed", {}, true, 5000, false},  {"bare-record", {}, true, {}, true}};
  for (const auto& c : cases) {
    if (c.buyRate) ins("products", {{"id", s(c.id)}, {"business_id", s("b")}, {"name", s(c.id)}, {"buy_rate_paisa", *c.buyRate}});
    else ins("products", {{"id", s(c.id)}, {"business_id", s("b")}, {"name", s(c.id)}});
    if (c.record && c.lastCost)
      ins("product_costs", {{"id", s(c.id) + QStringLiteral("-cost")}, {"business_id", s("b")}, {"product_id", s(c.id)}, {"last_cost_paisa", *c.lastCost}});
    else if (c.record)
      ins("product_costs", {{"id", s(c.id) + QStringLiteral("-cost")}, {"business_id", s("b")}, {"product_id", s(c.id)}});
  }
  ProductAlertQueries aq(*db);
  QStringList missing;
  for (const auto& p : aq.productAlertRows(s("b"), ProductAlertKind::noCost, QString())) missing << p.id();
  QStringList want;
  for (const auto& c : cases)
    if (c.missing) want << s(c.id);
  // Both lists are sorted because the check is about which products are missing a rate, not about
  // their order.
  want.sort();
  missing.sort();
  EXPECT_EQ(missing, want);
  // The count and the list must agree, or the number on the alert would differ from the rows it
  // opens.
  EXPECT_EQ(aq.productAlertCounts(s("b")).noCost, want.size());
}

// Covers barcode lookup, stock not assigned to a variant, the order of variants and the choice of
// a rate.
TEST_F(Products, VariantReads) {
  ProductVariantQueries vq(*db);
  for (int i = 0; i < 12; ++i) ins("products", {{"id", QStringLiteral("p%1").arg(i)}, {"business_id", s("b")}, {"barcode", s("123")}});
  ins("products", {{"id", s("sp")}, {"business_id", s("b")}, {"barcode", s(" 77")}});
  // Twelve products share the barcode and the result is held to ten. The typed text is trimmed
  // before it is compared.
  EXPECT_EQ(vq.productsByBarcode(s("b"), s(" 123 ")).size(), 10);
  EXPECT_TRUE(vq.productsByBarcode(s("b"), s("   ")).isEmpty());
  // Just the typed side is trimmed: it becomes "77", which does not equal the stored " 77".
  EXPECT_TRUE(vq.productsByBarcode(s("b"), s(" 77")).isEmpty());
  ins("products", {{"id", s("main")}, {"business_id", s("b")}, {"stock_cached", 10.0}});
  ins("product_variants", {{"id", s("v1")}, {"business_id", s("b")}, {"product_id", s("main")}, {"stock_cached", 4.0}, {"position", 1},
                           {"created_at", 5}});
  ins("product_variants", {{"id", s("v2")}, {"business_id", s("b")}, {"product_id", s("main")}, {"stock_cached", 3.0}, {"position", 1},
                           {"created_at", 4}});
  ins("product_variants", {{"id", s("v3")}, {"business_id", s("b")}, {"product_id", s("main")}, {"stock_cached", 8.0}, {"deleted_at", 1}});
  ins("product_variants", {{"id", s("lone")}, {"business_id", s("b")}, {"product_id", s("ghost")}, {"stock_cached", 2.0}});
  // Loose stock is the product's stock less that of its live variants: 10 - 4 - 3 = 3. Counting
  // the trashed variant's 8 would give -5.
  EXPECT_DOUBLE_EQ(vq.watchLooseStock(s("main"))->value(), 3.0);
  // With no product row the stock is taken as 0, and the result may go below zero: 0 - 2.
  EXPECT_DOUBLE_EQ(vq.looseStock(s("ghost")), -2.0);
  QStringList order;
  for (const auto& v : vq.liveVariants(s("main"))) order << v.id();
  // Both have position 1, so the one created earlier comes first.
  EXPECT_EQ(order, (QStringList{s("v2"), s("v1")}));
  ins("product_rates", {{"id", s("r0")}, {"business_id", s("b")}, {"product_id", s("main")}});
  ins("product_rates", {{"id", s("r1")}, {"business_id", s("b")}, {"product_id", s("main")}, {"variant_id", s("v1")}});
  EXPECT_EQ(vq.rateFor(s("main"), std::nullopt)->id(), s("r0"));
  EXPECT_EQ(vq.rateFor(s("main"), s("v1"))->id(), s("r1"));
  // A variant without its own rate gives nothing; the product's rate r0 is not used in its place.
  EXPECT_FALSE(vq.rateFor(s("main"), s("v2")).has_value());
}

// Checks what a folder's stock is worth at buying and selling price, how many products it holds,
// and which categories could still become folders.
TEST_F(Products, FolderWorthCountsAndCategories) {
  ins("products", {{"id", s("neg")}, {"business_id", s("b")}, {"folder_id", s("f")}, {"stock_cached", -3.0}, {"buy_rate_paisa", 100}});
  ins("products", {{"id", s("half")}, {"business_id", s("b")}, {"folder_id", s("f")}, {"stock_cached", 2.5}, {"price_paisa", 101}});
  ins("products", {{"id", s("pooled")}, {"business_id", s("b")}, {"folder_id", s("g")}, {"stock_cached", 2.0}, {"buy_rate_paisa", 7}});
  // The value on the cost record wins over stock times buy rate, so folder g is worth 1000 and not
  // 2 x 7 = 14.
  ins("product_costs", {{"id", s("c")}, {"business_id", s("b")}, {"product_id", s("pooled")}, {"on_hand_value_paisa", 1000}});
  ins("products", {{"id", s("gone")}, {"business_id", s("b")}, {"folder_id", s("f")}, {"stock_cached", 5.0}, {"deleted_at", 1}});
  ins("products", {{"id", s("c1")}, {"business_id", s("b")}, {"category", s("tea")}});
  ins("products", {{"id", s("c2")}, {"business_id", s("b")}, {"category", s("Tea ")}});
  ins("products", {{"id", s("c3")}, {"business_id", s("b")}, {"category", s("  ")}});
  ins("products", {{"id", s("c4")}, {"business_id", s("b")}, {"category", s("filed")}, {"folder_id", s("g")}});
  ProductFolderQueries fq(*db);
  const auto worth = fq.folderWorth(s("b"));
  // Negative stock adds nothing, neither to the value nor to the quantity. The other product has
  // no buy rate and sells for 2.5 x 101 = 252.5, rounded to 253.
  EXPECT_EQ(worth.value(s("f")), (FolderWorth{0, 253, 2.5}));
  EXPECT_EQ(worth.value(s("g")).buyPaisa, 1000);
  // The product with negative stock is still counted as one of the two; the trashed one is not.
  EXPECT_EQ(fq.folderCounts(s("b")).value(s("f")), 2);
  // Categories come from products not yet in a folder, and blank ones are skipped. Spellings are
  // returned as stored, so "Tea " and "tea" stay two items.
  EXPECT_EQ(fq.convertibleCategories(s("b")), (QStringList{s("Tea "), s("tea")}));
}

}  // namespace
