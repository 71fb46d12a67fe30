// Stock caches, lot states, the showcase reconcile, product numbers, the board,
// stock history, pending intake and the stock counts.
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/db/queries/phase5_queries.h"
#include "stock_queries/fixture.h"
#include "support/await.h"
#include "support/fake_backend_client.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Checks the product and stock queries against small hand-built tables, with expected numbers that
// can be added up from the inserted rows. The tests write rows with ins or move, call a query
// through p5(), then read the outcome from its result or back from the table with cached, status
// and count. The rebuild and reconcile calls are run on deliberately wrong or outdated state, and
// several are repeated to show that a second run finds nothing more to do or reacts to a changed
// movement. Board adds a fixed set of products that a table of filter and sort cases shares.
class Stock : public StockDb {
 protected:
  Phase5Queries p5() { return Phase5Queries(*db); }
  // A table name cannot be bound as a parameter, so it is put into the SQL text and must be a
  // fixed name from the test; the id is bound.
  double cached(const char* table, const QString& id) {
    return query::scalar<double>(c(), QStringLiteral("SELECT stock_cached FROM \"%1\" WHERE id = ?").arg(QLatin1String(table)), id);
  }
  QString status(const QString& lot) { return query::scalar<QString>(c(), s("SELECT status FROM stock_lots WHERE id = ?"), lot); }
  // Without a variant the movement belongs to the product's own pool. A trashed one gets a
  // deleted_at and must not count anywhere.
  void move(const char* id, const char* product, std::optional<const char*> variant, double qty, bool trashed = false) {
    ins("stock_movements", {{"id", s(id)}, {"business_id", s("b")}, {"product_id", s(product)},
                            {"variant_id", variant ? QVariant(s(*variant)) : QVariant()}, {"qty", qty},
                            {"deleted_at", trashed ? QVariant(qint64(5)) : QVariant()}});
  }
};

TEST_F(Stock, StockCachesSumLiveMovementsPerPool) {
  // The caches start at wrong values, so a rebuild that skips a row is noticed.
  ins("products", {{"id", s("p")}, {"business_id", s("b")}, {"stock_cached", 99.0}});
  ins("product_variants", {{"id", s("v")}, {"business_id", s("b")}, {"product_id", s("p")}, {"stock_cached", 99.0}});
  ins("product_variants", {{"id", s("w")}, {"business_id", s("b")}, {"product_id", s("p")}, {"stock_cached", 99.0}});
  // This product has no movements at all. A rebuild that goes by the movements alone would never
  // reach it and would leave the 7.
  ins("products", {{"id", s("none")}, {"business_id", s("b")}, {"stock_cached", 7.0}});
  move("m1", "p", std::nullopt, 5);
  move("m2", "p", "v", 3);
  move("m3", "p", "v", -1);
  move("m4", "p", "w", 10, true);
  p5().rebuildStockCaches({s("p"), s("none")});
  // The product's cache covers its own pool and its variants: 5 + 3 - 1 = 7. The trashed 10 of w
  // is not in it.
  EXPECT_DOUBLE_EQ(cached("products", s("p")), 7.0);
  EXPECT_DOUBLE_EQ(cached("product_variants", s("v")), 2.0);
  // The one movement of w is trashed, so its cache must come down from 99 to 0.
  EXPECT_DOUBLE_EQ(cached("product_variants", s("w")), 0.0);
  EXPECT_DOUBLE_EQ(cached("products", s("none")), 0.0);
  // With no variant given the quantity is that of the product's own pool, 5, and not the total of
  // 7 that the cache holds.
  EXPECT_DOUBLE_EQ(p5().poolLiveQty(s("b"), s("p"), std::nullopt), 5.0);
  EXPECT_DOUBLE_EQ(p5().poolLiveQty(s("b"), s("p"), s("v")), 2.0);
  // The caches are derived from movements, so rebuilding them must queue nothing in the outbox.
  EXPECT_EQ(rows("outbox"), 0);
}

TEST_F(Stock, StockCachesOverManyProductsRunInChunks) {
  QStringList ids;
  // One transaction around the 900 inserts saves a commit for every row.
  c().exec(s("BEGIN"));
  for (int i = 0; i < 450; ++i) {
    const QString id = QStringLiteral("p%1").arg(i);
    ids << id;
    ins("products", {{"id", id}, {"business_id", s("b")}});
    ins("stock_movements", {{"id", id + s("m")}, {"business_id", s("b")}, {"product_id", id}, {"qty", 2.0}});
  }
  c().exec(s("COMMIT"));
  p5().rebuildStockCaches(ids);
  // Every product has one movement of 2, so an id lost where two chunks meet would make this count
  // less than 450.
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM products WHERE stock_cached = 2.0")), 450);
}

// A lot is sold as long as the movement that consumed it is live. The same lot is taken through
// sold, back in stock, and sold again by trashing and restoring that movement.
TEST_F(Stock, LotStatesFollowTheirConsumingMovement) {
  move("sale", "p", std::nullopt, -1);
  ins("stock_lots", {{"id", s("l1")}, {"business_id", s("b")}, {"product_id", s("p")}, {"consumed_by_movement_id", s("sale")}});
  // A returned lot still points at the live sale, and must keep its status instead of becoming
  // sold again.
  ins("stock_lots", {{"id", s("ret")}, {"business_id", s("b")}, {"product_id", s("p")}, {"status", s("returned")},
                     {"consumed_by_movement_id", s("sale")}});
  // The movement named here does not exist, so the lot counts as not consumed.
  ins("stock_lots", {{"id", s("lost")}, {"business_id", s("b")}, {"product_id", s("p")}, {"consumed_by_movement_id", s("missing")}});
  // The result is the number of lots changed: l1 alone, since ret and lost already have the right
  // status.
  EXPECT_EQ(p5().reconcileLotStates({s("p")}), 1);
  EXPECT_EQ(status(s("l1")), s("sold"));
  c().run(s("UPDATE stock_movements SET deleted_at = 9 WHERE id = 'sale'"));
  EXPECT_EQ(p5().reconcileLotStates({s("p")}), 1);
  EXPECT_EQ(status(s("l1")), s("in_stock"));
  c().run(s("UPDATE stock_movements SET deleted_at = NULL WHERE id = 'sale'"));
  EXPECT_EQ(p5().reconcileLotStates({s("p")}), 1);
  EXPECT_EQ(status(s("ret")), s("returned"));
  EXPECT_EQ(status(s("lost")), s("in_stock"));
  EXPECT_EQ(p5().reconcileLotStates({}), 0);
}

TEST_F(Stock, LotByCodePrefersInStockThenNewest) {
  // Newer than the other lot but sold, so age alone would pick the wrong one.
  ins("stock_lots", {{"id", s("old")}, {"business_id", s("b")}, {"lot_code", s("IMEI1")}, {"status", s("sold")}, {"created_at", 200}});
  // The code is in imei2 here, not in lot_code, so the lookup has to search both columns.
  ins("stock_lots", {{"id", s("new")}, {"business_id", s("b")}, {"lot_code", s("x")}, {"imei2", s("IMEI1")}, {"created_at", 100}});
  // A code made of spaces is empty once trimmed and must find nothing, not a lot without a code.
  EXPECT_FALSE(p5().lotByCode(s("b"), s("   ")).has_value());
  EXPECT_EQ(p5().lotByCode(s("b"), s(" IMEI1 "))->id(), s("new"));
  // The argument order is turned round here: the value first, the business second. Both are
  // strings, so a swap would still compile.
  EXPECT_EQ(p5().liveProductLotCount(s("x"), s("b")), 1);
}

// ---- showcase

TEST_F(Stock, ShowcaseReconcileMatchesTheServerSets) {
  ins("products", {{"id", s("shown")}, {"business_id", s("b")}, {"is_visible_in_showcase", 1}});
  ins("products", {{"id", s("back")}, {"business_id", s("b")}});
  // Visible but trashed, and missing from the server's list: the reconcile leaves trashed products
  // as they are.
  ins("products", {{"id", s("trashed")}, {"business_id", s("b")}, {"is_visible_in_showcase", 1}, {"deleted_at", 5}});
  ins("offers", {{"id", s("o1")}, {"business_id", s("b")}, {"is_active", 1}});
  // Inactive and long ended, yet the server lists it, so it is switched on: the server's set
  // decides, not the local dates.
  ins("offers", {{"id", s("o2")}, {"business_id", s("b")}, {"is_active", 0}, {"ends_at", 10}});
  ins("product_variants", {{"id", s("keep")}, {"business_id", s("b")}, {"product_id", s("back")}});
  ins("product_variants", {{"id", s("drop")}, {"business_id", s("b")}, {"product_id", s("back")}});
  // Not in the server's variant list either, but its product is not among the server's products,
  // so the variant must stay.
  ins("product_variants", {{"id", s("other")}, {"business_id", s("b")}, {"product_id", s("shown")}});
  // shown off, back on, o1 off, o2 on, drop soft-deleted
  EXPECT_EQ(p5().reconcileShowcaseVisibility({s("o2")}, {s("back")}, {s("keep")}), 5);
  EXPECT_EQ(count(s("SELECT is_visible_in_showcase FROM products WHERE id = 'shown'")), 0);
  // The flag of the trashed product is untouched, which also explains why it is not in the count
  // of changes.
  EXPECT_EQ(count(s("SELECT is_visible_in_showcase FROM products WHERE id = 'trashed'")), 1);
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM product_variants WHERE deleted_at IS NOT NULL")), 1);
  // The variant is trashed with deleted_at and its row stays in the table.
  EXPECT_TRUE(has("product_variants", s("drop")));
  // The same sets again change nothing: 0 shows that rows already right are not written or counted
  // a second time.
  EXPECT_EQ(p5().reconcileShowcaseVisibility({s("o2")}, {s("back")}, {s("keep")}), 0);
  EXPECT_EQ(rows("outbox"), 0);
}

// A server that returns rows in any order unless asked for one.
class UnorderedBackend : public FakeBackendClient {
 public:
  // Notes the order asked for, then mixes the stored rows when there is none. It returns the base
  // call's task without being a coroutine itself, so the mixing is done at once, before the rows
  // are read.
  QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options = {}) override {
    orders << query.order;
    if (query.order.isEmpty()) {
      auto& rows = table(query.table);
      // The table is mixed in place at every unordered call, so two pages read one after the other
      // could repeat some rows and miss others.
      std::shuffle(rows.begin(), rows.end(), *QRandomGenerator::global());
    }
    return FakeBackendClient::select(query, options);
  }
  // One item per select call, so a test can check the order on every page and table.
  QList<QStringList> orders;
};

TEST_F(Stock, ShowcaseServerIdsArePagedInAStableOrder) {
  UnorderedBackend backend;
  // Ids are padded to four digits, p0000 to p2499, so they sort as text in the same order as by
  // number.
  for (int i = 0; i < 2500; ++i)
    backend.table(s("products")) << Payload().set(s("id"), QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'))).set(s("business_id"), s("b")).setNull(s("deleted_at"));
  // A row of another business, which would make the count 2501 if the fetch did not filter by
  // business.
  backend.table(s("products")) << Payload().set(s("id"), s("x")).set(s("business_id"), s("other")).setNull(s("deleted_at"));
  backend.table(s("offers"));
  backend.table(s("product_variants"));
  const auto ids = await(fetchShowcaseServerIds(&backend, {s("b")}));
  // Rows missed between two pages would make this fall short of 2500.
  EXPECT_EQ(ids.productIds.size(), 2500);
  // The fixed order by id is needed on every select, also for the offers and variants, not just
  // for the table with many rows.
  for (const auto& o : backend.orders) EXPECT_EQ(o, QStringList{s("id")});
}

TEST_F(Stock, ShopHasContentOnlyForLiveVisibleOrRunningOffers) {
  // The watches below take no time argument, so the offers are placed a day around the real clock.
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // Four offers that must not count, for four reasons: switched off, trashed, not started, already
  // ended.
  ins("offers", {{"id", s("a")}, {"business_id", s("b")}, {"is_active", 0}});
  ins("offers", {{"id", s("t")}, {"business_id", s("b")}, {"deleted_at", 5}});
  ins("offers", {{"id", s("f")}, {"business_id", s("b")}, {"starts_at", now + 86400}});
  ins("offers", {{"id", s("e")}, {"business_id", s("b")}, {"ends_at", now - 86400}});
  ins("products", {{"id", s("hidden")}, {"business_id", s("b")}});
  // Read once while there is nothing to show and once after the change, so the same watch has to
  // turn from false to true.
  auto w = p5().watchShopHasContent(s("b"));
  EXPECT_FALSE(w->value());
  EXPECT_TRUE(p5().watchActiveOffers(s("b"))->value().isEmpty());
  // The full offer list leaves out the trashed one alone; the inactive, future and ended offers
  // remain, which makes 3.
  EXPECT_EQ(p5().watchOffers(s("b"))->value().size(), 3);
  // Making the one hidden product visible is enough for the shop to have content, with still no
  // running offer.
  db->transaction([&] { c().run(s("UPDATE products SET is_visible_in_showcase = 1")); });
  EXPECT_TRUE(w->value());
}

// ---- product numbers

TEST_F(Stock, ProductNumbers) {
  EXPECT_EQ(p5().lastProductNoParts(s("b")), ProductNoParts{});
  // A shop without products starts at 1.
  EXPECT_EQ(p5().nextProductNo(s("b"), std::nullopt, std::nullopt), 1);
  ins("products", {{"id", s("n1")}, {"business_id", s("b")}, {"product_no", 1}, {"created_at", 10}});
  ins("products", {{"id", s("n4")}, {"business_id", s("b")}, {"product_no", 4}, {"created_at", 20}});
  ins("products", {{"id", s("n2")}, {"business_id", s("b")}, {"product_no", 2}, {"created_at", 30}});
  // The next number follows the product created last, not the highest: n2 is the newest, so 2 + 1
  // = 3 although 4 is taken.
  EXPECT_EQ(p5().nextProductNo(s("b"), std::nullopt, std::nullopt), 3);
  // Now n4 is the newest, and the next number becomes 4 + 1 = 5.
  c().run(s("UPDATE products SET created_at = 40 WHERE id = 'n4'"));
  EXPECT_EQ(p5().nextProductNo(s("b"), std::nullopt, std::nullopt), 5);
  ins("products", {{"id", s("ab")}, {"business_id", s("b")}, {"product_no", 7}, {"product_no_prefix", s("ab")}, {"created_at", 50},
                   {"deleted_at", 60}});
  // Prefixes match in any case, "AB" against "ab", and the number of a trashed product still
  // counts as taken.
  EXPECT_TRUE(p5().productNoExists(s("b"), 7, std::nullopt, s("AB"), std::nullopt));
  // An empty prefix is a series of its own, so the 7 of the ab series does not block it.
  EXPECT_FALSE(p5().productNoExists(s("b"), 7, std::nullopt, s(""), std::nullopt));
  // The third argument is the id of a product to leave out, so a product being edited does not
  // clash with its own number.
  EXPECT_FALSE(p5().productNoExists(s("b"), 7, s("ab"), s("Ab"), std::nullopt));
  // The series continues after the trashed product's number: 7 + 1 = 8.
  EXPECT_EQ(p5().nextProductNo(s("b"), s("AB"), std::nullopt), 8);
  EXPECT_EQ(p5().lastProductNoParts(s("b")), ProductNoParts{});  // the trashed one is ignored
  // A series whose prefix or suffix holds a letter beyond ASCII still finds its own numbers.
  ins("products", {{"id", s("e1")}, {"business_id", s("b")}, {"product_no", 1}, {"product_no_prefix", s("é-")},
                   {"product_no_suffix", s("Ş")}, {"created_at", 70}});
  EXPECT_TRUE(p5().productNoExists(s("b"), 1, std::nullopt, s("é-"), s("Ş")));
  // The match must cover prefix and suffix together; if it failed on these letters, the answer
  // would be 1 again.
  EXPECT_EQ(p5().nextProductNo(s("b"), s("é-"), s("Ş")), 2);
}

// ---- board

struct BoardCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold just
  // letters, digits and underscores.
  const char* name;
  ProductBoardFilter filter;
  const char* sort;
  // Ids in the order expected for the sort; the length is also the expected result of the count
  // query.
  QStringList expected;
};

// Serves the parameter cases and also plain TEST_F tests on the same data. GetParam has a value in
// the TEST_P tests alone, so the others must not call it.
class Board : public Stock, public ::testing::WithParamInterface<BoardCase> {
 protected:
  // Products differ in the one thing a case looks at, so a new row or value here can change the
  // expected lists of many cases. Tests call it themselves before querying.
  void seed() {
    const qint64 now = fixedNow().toSecsSinceEpoch();
    ins("product_folders", {{"id", s("f1")}, {"business_id", s("b")}, {"name", s("Zeta")}});
    // The folder is trashed, so bean, which points at it, counts as having no folder.
    ins("product_folders", {{"id", s("f2")}, {"business_id", s("b")}, {"name", s("Alpha")}, {"deleted_at", 5}});
    // Stock 5 lies under the threshold of 6, which makes apple low while it is still in stock.
    ins("products", {{"id", s("apple")}, {"business_id", s("b")}, {"name", s("Apple")}, {"stock_cached", 5.0}, {"price_paisa", 300},
                     {"folder_id", s("f1")}, {"low_stock_threshold", 6.0}});
    ins("products", {{"id", s("bean")}, {"business_id", s("b")}, {"name", s("Bean")}, {"stock_cached", 0.0}, {"price_paisa", 0},
                     {"folder_id", s("f2")}, {"extra_json", s(R"(["organic"])")}});
    ins("products", {{"id", s("corn")}, {"business_id", s("b")}, {"name", s("Corn")}, {"stock_cached", 9.0}, {"price_paisa", 100},
                     {"is_visible_in_showcase", 1}});
    ins("products", {{"id", s("gone")}, {"business_id", s("b")}, {"name", s("Gone")}, {"deleted_at", 5}});
    // The barcode is on the variant, so a search for it has to lead back to corn.
    ins("product_variants", {{"id", s("cv")}, {"business_id", s("b")}, {"product_id", s("corn")}, {"barcode", s("8901")}});
    // The last sale is 3 days before fixedNow(), between the 2 and 7 days that the no-sale cases
    // ask for.
    ins("product_costs", {{"id", s("c1")}, {"business_id", s("b")}, {"product_id", s("apple")}, {"on_hand_value_paisa", 50},
                          {"last_sold_at", now - 3 * 86400}});
    ins("product_costs", {{"id", s("c2")}, {"business_id", s("b")}, {"product_id", s("corn")}, {"on_hand_value_paisa", 900}});
    ins("parties", {{"id", s("sup")}, {"business_id", s("b")}, {"name", s("Karim")}});
    // item_key holds the id of the variant cv and no product is named, so the supplier is tied to
    // corn through its variant.
    ins("purchase_items", {{"id", s("pi")}, {"business_id", s("b")}, {"supplier_party_id", s("sup")}, {"item_key", s("cv")}});
  }
};

TEST_P(Board, SelectsAndOrders) {
  seed();
  const auto& bc = GetParam();
  QStringList got;
  // The limit of 100 is far above the number of products, so it is the filter that decides how
  // many come back.
  for (const auto& p : p5().productBoard(s("b"), 100, bc.filter, s(bc.sort), fixedNow())) got << p.id();
  EXPECT_EQ(got, bc.expected);
  // List and count are separate queries over the same filter and must agree.
  EXPECT_EQ(p5().productBoardCount(s("b"), bc.filter, fixedNow()), bc.expected.size());
}

// Starts from a default filter and lets f change it, so a case names just the field it is about.
ProductBoardFilter with(std::function<void(ProductBoardFilter&)> f) {
  ProductBoardFilter out;
  f(out);
  return out;
}

// A product never sold counts as unsold for any number of days, so bean and corn match both
// no-sale cases, and apple, sold 3 days ago, matches 2 days but not 7. An idsIn list that is set
// but empty selects nothing. stuckValue sorts 900, 50, then no value. By folder, apple under Zeta
// comes first, as a trashed or missing folder has no name and goes last, those two by product
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Board,
    ::testing::Values(
        BoardCase{"all_by_name", {}, "name", {s("apple"), s("bean"), s("corn")}},
        BoardCase{"variant_barcode_search", with([](auto& f) { f.query = s("890"); }), "name", {s("corn")}},
        BoardCase{"extra_fields_search", with([](auto& f) { f.query = s("ORGANIC"); }), "name", {s("bean")}},
        BoardCase{"unfiled_counts_trashed_folder", with([](auto& f) { f.unfiledOnly = true; }), "name", {s("bean"), s("corn")}},
        BoardCase{"low_includes_threshold", with([](auto& f) { f.stockStatus = s("low"); }), "name", {s("apple")}},
        BoardCase{"out", with([](auto& f) { f.stockStatus = s("out"); }), "name", {s("bean")}},
        BoardCase{"no_rate", with([](auto& f) { f.noRate = true; }), "name", {s("bean")}},
        BoardCase{"no_sale_7_days", with([](auto& f) { f.noSaleDays = 7; }), "name", {s("bean"), s("corn")}},
        BoardCase{"no_sale_2_days", with([](auto& f) { f.noSaleDays = 2; }), "name", {s("apple"), s("bean"), s("corn")}},
        BoardCase{"supplier_through_variant", with([](auto& f) { f.supplierId = s("sup"); }), "name", {s("corn")}},
        BoardCase{"ids_in_empty", with([](auto& f) { f.idsIn = QStringList{}; }), "name", {}},
        BoardCase{"ids_out", with([](auto& f) { f.idsOut = QStringList{s("apple")}; }), "name", {s("bean"), s("corn")}},
        BoardCase{"showcase_yes", with([](auto& f) { f.showcase = s("yes"); }), "name", {s("corn")}},
        BoardCase{"stuck_value", {}, "stuckValue", {s("corn"), s("apple"), s("bean")}},
        BoardCase{"folder_names_last_when_missing", {}, "folder", {s("apple"), s("bean"), s("corn")}},
        BoardCase{"supplier_names_first", {}, "supplier", {s("corn"), s("apple"), s("bean")}},
        BoardCase{"price_high", {}, "priceHigh", {s("apple"), s("corn"), s("bean")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The search finds the text as typed: "%", "_" and the backslash are no wildcards.
TEST_F(Board, SearchTakesWildcardCharactersLiterally) {
  seed();
  // This name and the two below hold the special characters of a LIKE pattern; the seeded names
  // hold none of them.
  ins("products", {{"id", s("half")}, {"business_id", s("b")}, {"name", s("Soap 50% off")}});
  ins("products", {{"id", s("under")}, {"business_id", s("b")}, {"name", s("Pipe A_B")}});
  ins("products", {{"id", s("slash")}, {"business_id", s("b")}, {"name", s("Tile C\\D")}});
  // Taken as a wildcard, "%" or "_" would match every product. "a_b" also shows that the search
  // ignores case, and "orn" that it matches in the middle of a word.
  const std::pair<const char*, QStringList> cases[] = {
      {"%", {s("half")}},
      {"0%", {s("half")}},
      {"_", {s("under")}},
      {"a_b", {s("under")}},
      {"\\", {s("slash")}},
      {"50", {s("half")}},
      {"orn", {s("corn")}},
  };
  for (const auto& [text, expected] : cases) {
    const ProductBoardFilter filter = with([t = text](auto& f) { f.query = s(t); });
    QStringList got;
    for (const auto& p : p5().productBoard(s("b"), 100, filter, s("name"), fixedNow())) got << p.id();
    EXPECT_EQ(got, expected) << text;
    EXPECT_EQ(p5().productBoardCount(s("b"), filter, fixedNow()), expected.size()) << text;
  }
}

TEST_F(Board, SummaryOverTheSameSelection) {
  seed();
  // Apple 5 and corn 9 are in stock, giving a quantity of 14 and a value of 50 + 900 = 950. Apple
  // counts in both inStock and low, so inStock 2 and out 1 make up the 3 products. The trashed one
  // is in none of the numbers.
  const auto sum = p5().productBoardSummary(s("b"), {}, fixedNow());
  EXPECT_EQ(sum, (ProductBoardSummary{.inStock = 2, .low = 1, .out = 1, .products = 3, .totalQty = 14.0, .valuePaisa = 950}));
}

// ---- history and pending

TEST_F(Stock, HistoryGroupsABillIntoOneLine) {
  // The supplier is trashed, but the history must go on showing its name for the old bill.
  ins("parties", {{"id", s("sup")}, {"business_id", s("b")}, {"name", s("Karim")}, {"deleted_at", 5}});
  ins("supplier_purchases", {{"id", s("bill")}, {"business_id", s("b")}, {"supplier_party_id", s("sup")}, {"bill_no", s("B-17")},
                             {"amount_paisa", 900}});
  // Three movements of the same bill, tied to it through a purchase item of their own.
  for (const char* p : {"m1", "m2", "m3"}) {
    ins("purchase_items", {{"id", s(p) + s("i")}, {"business_id", s("b")}, {"purchase_id", s("bill")}});
    ins("stock_movements", {{"id", s(p)}, {"business_id", s("b")}, {"product_id", s("p")}, {"qty", 1.0},
                            {"purchase_item_id", s(p) + s("i")}, {"reason", s("restock")}});
  }
  ins("stock_movements", {{"id", s("m4")}, {"business_id", s("b")}, {"product_id", s("p")}, {"qty", -1.0}, {"reason", s("damage")}});
  ins("stock_movements", {{"id", s("m5")}, {"business_id", s("b")}, {"product_id", s("p")}, {"qty", 0.0}});
  StockHistoryArgs all;
  const auto grouped = p5().stockHistory(s("b"), all);
  // Five movements make three lines: m5, m4, and the bill that stands for m1 to m3.
  ASSERT_EQ(grouped.size(), 3);
  EXPECT_EQ(grouped[2].lineCount, 3);
  // The newest movement of the bill represents it.
  EXPECT_EQ(grouped[2].move.id(), s("m3"));
  EXPECT_EQ(grouped[2].billNo, s("B-17"));
  EXPECT_EQ(grouped[2].supplierName, s("Karim"));
  StockHistoryArgs in;
  in.direction = s("in");
  // For a single product the bill is not folded up: m1, m2 and m3 are listed one by one, and m5
  // with quantity 0 is not an incoming movement.
  in.productId = s("p");
  EXPECT_EQ(p5().stockHistory(s("b"), in).size(), 3);
  StockHistoryArgs search;
  // The text is trimmed and matched in any case against the bill number, and the bill still comes
  // back as one line.
  search.query = s("  b-17 ");
  EXPECT_EQ(p5().stockHistory(s("b"), search).size(), 1);
  StockHistoryArgs losses;
  // Several reasons mean any of them; m4 is the one damaged, and nothing was lost.
  losses.reasons = {s("damage"), s("lost")};
  EXPECT_EQ(p5().stockHistory(s("b"), losses).size(), 1);
  StockHistoryArgs page;
  // The limit counts lines after grouping, and the pages start at the newest.
  page.limit = 2;
  QStringList newest;
  for (const auto& r : p5().stockHistory(s("b"), page)) newest << r.move.id();
  EXPECT_EQ(newest, (QStringList{s("m5"), s("m4")})) << "a page holds the groups with the newest movements";
}

TEST_F(Stock, HistorySearchInsideABillCountsTheLinesItFinds) {
  ins("parties", {{"id", s("sup")}, {"business_id", s("b")}, {"name", s("Karim")}});
  ins("supplier_purchases", {{"id", s("bill")}, {"business_id", s("b")}, {"supplier_party_id", s("sup")}, {"bill_no", s("B-17")}});
  // The lines m1 and m2 have "Torn box" as their note, and m3, the newest of the bill, does not.
  for (const char* p : {"m1", "m2", "m3"}) {
    ins("purchase_items", {{"id", s(p) + s("i")}, {"business_id", s("b")}, {"purchase_id", s("bill")}});
    ins("stock_movements", {{"id", s(p)}, {"business_id", s("b")}, {"product_id", s("p")}, {"qty", 1.0},
                            {"purchase_item_id", s(p) + s("i")}, {"reason", s("restock")},
                            {"note", QString::fromLatin1(p) == s("m3") ? s("fine") : s("Torn box")}});
  }
  StockHistoryArgs search;
  search.query = s("torn");
  const auto rows = p5().stockHistory(s("b"), search);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].move.id(), s("m2")) << "the newest line the search finds stands for the bill";
  // The search is applied before the grouping, so the count is that of the lines found, 2, not the
  // 3 of the whole bill.
  EXPECT_EQ(rows[0].lineCount, 2);
  EXPECT_EQ(rows[0].billNo, s("B-17"));
  EXPECT_EQ(rows[0].supplierName, s("Karim"));
  // A supplier whose name holds a capital letter beyond A-Z is found as it is spelled.
  c().run(s("UPDATE parties SET name = 'ÇELİK' WHERE id = 'sup'"));
  // The plain letters differ in case from the stored name, while Ç and İ are typed as stored; the
  // search has to cope with both in one word.
  search.query = s("Çelİk");
  EXPECT_EQ(p5().stockHistory(s("b"), search).size(), 1u);
}

// Four movements sit on the edges of one day: the second before midnight, midnight, the last
// second, and the next midnight.
TEST_F(Stock, HistoryDayWindowIsTheLocalCalendarDay) {
  const QDate day(2026, 3, 9);
  ins("stock_movements", {{"id", s("before")}, {"business_id", s("b")}, {"qty", 1.0}, {"created_at", QDateTime(day, QTime(0, 0)).toSecsSinceEpoch() - 1}});
  ins("stock_movements", {{"id", s("start")}, {"business_id", s("b")}, {"qty", 1.0}, {"created_at", QDateTime(day, QTime(0, 0)).toSecsSinceEpoch()}});
  ins("stock_movements", {{"id", s("end")}, {"business_id", s("b")}, {"qty", 1.0}, {"created_at", QDateTime(day, QTime(23, 59, 59)).toSecsSinceEpoch()}});
  ins("stock_movements", {{"id", s("after")}, {"business_id", s("b")}, {"qty", 1.0}, {"created_at", QDateTime(day.addDays(1), QTime(0, 0)).toSecsSinceEpoch()}});
  StockHistoryArgs a;
  a.from = day;
  // The same day in both fields means that whole day, so the end date is included up to 23:59:59.
  a.to = day;
  QStringList got;
  for (const auto& r : p5().stockHistory(s("b"), a)) got << r.move.id();
  // Sorted by id, because this test is about which movements fall in the day and not about their
  // order.
  got.sort();
  EXPECT_EQ(got, (QStringList{s("end"), s("start")}));
}

TEST_F(Stock, PendingIntake) {
  // The spaces around the name must be gone in the supplier list.
  ins("parties", {{"id", s("sup")}, {"business_id", s("b")}, {"name", s(" Karim ")}});
  ins("supplier_purchases", {{"id", s("bill")}, {"business_id", s("b")}, {"supplier_party_id", s("sup")}});
  // A bill without a supplier; it is what makes the first value of PendingSuppliers true below.
  ins("supplier_purchases", {{"id", s("bazaar")}, {"business_id", s("b")}});
  ins("product_variants", {{"id", s("v")}, {"business_id", s("b")}, {"product_id", s("pv")}});
  ins("purchase_items", {{"id", s("l1")}, {"business_id", s("b")}, {"purchase_id", s("bill")}, {"product_id", s("p")}, {"status", s("pending")}});
  // This line names a variant and no product, so its product pv has to be looked up through the
  // variant. Ordered counts as pending too.
  ins("purchase_items", {{"id", s("l2")}, {"business_id", s("b")}, {"purchase_id", s("bazaar")}, {"variant_id", s("v")}, {"status", s("ordered")}});
  ins("purchase_items", {{"id", s("l3")}, {"business_id", s("b")}, {"purchase_id", s("bill")}, {"product_id", s("q")}, {"status", s("received")}});
  // A line without a status is not pending, so r must not show up, nor q, whose line is received.
  ins("purchase_items", {{"id", s("l4")}, {"business_id", s("b")}, {"purchase_id", s("bill")}, {"product_id", s("r")}});
  EXPECT_EQ(p5().watchPendingStockProductIds(s("b"))->value(), (QSet<QString>{s("p"), s("pv")}));
  EXPECT_EQ(p5().watchPendingSuppliers(s("b"))->value(), (PendingSuppliers{true, {s("Karim")}}));
  // The variant line l2 is not listed here, although pv is in the set of pending products above.
  EXPECT_EQ(p5().watchPendingIntakeForProduct(s("pv"))->value().size(), 0);
  EXPECT_EQ(p5().watchPendingIntakeForProduct(s("p"))->value().size(), 1);
}

TEST_F(Stock, BuyListLowStockAndTopSellers) {
  const qint64 now = QDateTime::currentSecsSinceEpoch();
  // No stock is given, and the product counts as low like the one with 1 left; ok has 5 and no
  // threshold and is on neither count.
  ins("products", {{"id", s("out")}, {"business_id", s("b")}, {"name", s("Out")}, {"low_stock_threshold", 2.0}});
  ins("products", {{"id", s("low")}, {"business_id", s("b")}, {"name", s("Low")}, {"stock_cached", 1.0}, {"low_stock_threshold", 2.0}});
  ins("products", {{"id", s("ok")}, {"business_id", s("b")}, {"name", s("Ok")}, {"stock_cached", 5.0}});
  EXPECT_EQ(p5().watchBuyListCount(s("b"), {})->value(), 2);
  // Naming out in the second argument takes the count from 2 to 1, and an id that does not exist
  // does no harm.
  EXPECT_EQ(p5().watchBuyListCount(s("b"), {s("out"), s("nothing")})->value(), 1);
  EXPECT_EQ(p5().watchLowStockCount(s("b"))->value(), 2);
  // Sales are negative quantities; a positive one with the same reason takes a sale back.
  auto sale = [&](const char* id, const char* product, double qty, qint64 at) {
    ins("stock_movements", {{"id", s(id)}, {"business_id", s("b")}, {"product_id", s(product)}, {"qty", qty}, {"reason", s("sale")},
                            {"created_at", at}});
  };
  sale("s1", "ok", -3, now - 86400);
  sale("s2", "low", -3, now - 86400);
  sale("s3", "out", -1, now - 86400);
  sale("s4", "out", 1, now - 86400);  // nets to nothing
  // Sold 31 days ago and so too old to count. If it did count, ok would have 3 + 9 = 12 and come
  // first.
  sale("s5", "ok", -9, now - 31 * 86400);
  // low and ok both sold 3, and low comes first in the tie; out has -1 + 1 = 0 and is not a seller
  // at all.
  EXPECT_EQ(p5().watchTopSoldProductIds(s("b"))->value(), (QStringList{s("low"), s("ok")}));
}

}  // namespace
