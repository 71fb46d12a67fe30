// Supplier balances and reads, sales profit and top sellers, khata profit figures,
// worth as of a day, note suggestions and reminder reads.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "core/db/queries/insight_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "stock_queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Shared base for the tests below: a fixed calendar day and a way to turn day and clock time into
// the epoch seconds the tables store, so the day windows can be checked at their edges.
class Insights : public StockDb {
 protected:
  // Reads the date and time in the machine's local zone. The default of noon puts a row well
  // inside its day; tests of a boundary pass the exact second instead.
  qint64 at(const QDate& d, QTime t = QTime(12, 0)) { return QDateTime(d, t).toSecsSinceEpoch(); }
  const QDate day{2026, 3, 9};
};

// Owed is opening + purchases - returns - money paid out + money refunded: 1000 + 5000 - 500 -
// 3050 + 200 = 2650. Every row uses its own amount, so a row counted wrongly shows up in the sum.
TEST_F(Insights, SupplierOwedFollowsTheSignRule) {
  const QString b = s("b");
  ins("parties", {{"id", s("sup")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Karim")}});
  ins("supplier_accounts", {{"id", s("acc")}, {"business_id", b}, {"party_id", s("sup")}, {"opening_owed_paisa", 1000}});
  ins("supplier_purchases", {{"id", s("p1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 5000}});
  ins("supplier_purchases", {{"id", s("r1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 500}, {"kind", s("return")}});
  ins("supplier_purchases", {{"id", s("tp")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 999}, {"deleted_at", 1}});
  ins("supplier_payments", {{"id", s("o1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 3000}, {"direction", s("out")}});
  ins("supplier_payments", {{"id", s("i1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 200}, {"direction", s("in")}});
  // A bonus comes in like a refund but must not raise what is owed. If it did, refunds would read
  // 300 and owed 2750.
  ins("supplier_payments", {{"id", s("bn")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 100}, {"direction", s("in")},
                            {"reason", s("bonus")}, {"payment_date", at(day)}});
  // This row counts twice in different figures: as money paid out (3000 + 50) and as part of the
  // supplier's bonus figure (100 + 50).
  ins("supplier_payments", {{"id", s("bc")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 50}, {"direction", s("out")},
                            {"reason", s("bonus_cut")}, {"payment_date", at(day)}});
  // A purchase without a supplier is an open-market one. It belongs to bazaarTotals and must stay
  // out of the supplier totals.
  ins("supplier_purchases", {{"id", s("bz")}, {"business_id", b}, {"amount_paisa", 70}});
  SupplierQueries sq(*db);
  // The stored owed_paisa is filled from the purchase and payment rows here, so this has to run
  // after the inserts and before the column is read back.
  sq.recomputeSupplierBalances();
  EXPECT_EQ(count(s("SELECT owed_paisa FROM supplier_accounts")), 2650);  // the bonus cut is paid out too
  const auto totals = sq.supplierTotals(b);
  EXPECT_EQ(totals.purchasedPaisa, 5000);  // open market and trashed left out
  EXPECT_EQ(totals.returnedPaisa, 500);
  EXPECT_EQ(totals.paidPaisa, 3050);
  EXPECT_EQ(totals.refundedPaisa, 200);
  EXPECT_EQ(totals.owedPaisa, 2650);
  // The whole struct is compared, so the fields not named here must still hold their defaults:
  // nothing of Karim's rows may leak in.
  EXPECT_EQ(sq.bazaarTotals(b), (SupplierTotals{.purchasedPaisa = 70}));
  const auto bonus = sq.supplierBonusBySupplier(b, day, day, s("Bazaar"));
  ASSERT_EQ(bonus.size(), 1);
  // Two rows and 100 + 50 = 150: the cut adds to the figure even though its direction is out. The
  // window starts and ends on the same day, so both ends are inclusive.
  EXPECT_EQ(bonus[0], (SupplierBonus{2, s("Karim"), 150, s("sup")}));
  EXPECT_EQ(InsightQueries(*db).supplierBonusPaisa(b, day, day), (CountPaisa{2, 150}));
}

// One search text is tried against the name as typed and against phone numbers by digits, so the
// two suppliers here match the same query for different reasons.
TEST_F(Insights, SupplierListSearchesNamesAndPhoneDigits) {
  const QString b = s("b");
  ins("parties", {{"id", s("a")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Shop 0300-123")}});
  ins("parties", {{"id", s("c")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Phone only")}});
  ins("party_phones", {{"id", s("ph")}, {"business_id", b}, {"party_id", s("c")}, {"phone", s("03001234567")}});
  ins("parties", {{"id", s("d")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Never bought")}});
  ins("supplier_purchases", {{"id", s("p")}, {"business_id", b}, {"supplier_party_id", s("a")}, {"purchase_date", 100}});
  SupplierQueries sq(*db);
  // Takes the arguments by value and returns just the ids, so each check below states both the
  // matches and their order.
  auto ids = [&](SupplierListArgs a) {
    QStringList out;
    for (const auto& r : sq.supplierList(b, a)) out << r.party.id();
    return out;
  };
  SupplierListArgs a;
  a.query = s("0300-123");
  a.sort = s("name");
  // The first supplier has the text in its name; the other has phone 03001234567, which contains
  // the digits 0300123 once the dash is dropped. "Phone only" sorts before "Shop 0300-123".
  EXPECT_EQ(ids(a), (QStringList{s("c"), s("a")}));
  a.query = s("only");
  EXPECT_EQ(ids(a), (QStringList{s("c")}));
  // A name with a capital letter beyond A-Z is found as it is spelled.
  ins("parties", {{"id", s("e")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("ÇELİK Traders")}});
  // The second spelling changes the case of plain letters but keeps Ç and İ as stored. Matching
  // therefore ignores case for A-Z, while other capitals are given here exactly as they were
  // saved.
  for (const char* typed : {"ÇELİK", "Çelİk traders"}) {
    a.query = s(typed);
    EXPECT_EQ(ids(a), (QStringList{s("e")})) << typed;
  }
  // Clears the query and the sort left from the checks above; otherwise the last search text would
  // still narrow the list.
  a = {};
  a.sort = s("recent");
  // Just the first id is checked: the other suppliers have no purchase, so no date sets an order
  // among them.
  EXPECT_EQ(ids(a).first(), s("a"));
  a.from = QDateTime::fromSecsSinceEpoch(50);
  // With a start date the list keeps suppliers that bought within it (100 is past 50). Those with
  // no purchase at all drop out, though they are listed when no date is set.
  EXPECT_EQ(ids(a), (QStringList{s("a")}));
}

// Quantities are brought to single pieces before they are added: 2 boxes of 12 plus 2 pieces make
// 26. Returning the same amounts must bring the net to exactly zero.
TEST_F(Insights, NetQuantitiesUsePackSizes) {
  const QString b = s("b");
  // The trailing space in the pack unit is on purpose. The lines below say "Box" and "BOX", so the
  // units have to be compared trimmed and without case, or a box would count as one piece.
  ins("products", {{"id", s("p")}, {"business_id", b}, {"pack_size", 12.0}, {"pack_unit", s("box ")}});
  ins("supplier_purchases", {{"id", s("buy")}, {"business_id", b}, {"supplier_party_id", s("sup")}});
  // The sign of a line comes from its purchase's kind. The returned lines further down carry no
  // mark of their own and differ from the bought ones by purchase_id.
  ins("supplier_purchases", {{"id", s("ret")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"kind", s("return")}});
  ins("parties", {{"id", s("sup")}, {"business_id", b}, {"name", s("Karim")}});
  ins("purchase_items", {{"id", s("i1")}, {"business_id", b}, {"purchase_id", s("buy")}, {"supplier_party_id", s("sup")}, {"product_id", s("p")},
                         {"qty", 2.0}, {"unit", s("Box")}});
  ins("purchase_items", {{"id", s("i2")}, {"business_id", b}, {"purchase_id", s("buy")}, {"supplier_party_id", s("sup")}, {"product_id", s("p")},
                         {"qty", 2.0}, {"unit", s("piece")}});
  SupplierQueries sq(*db);
  EXPECT_DOUBLE_EQ(sq.netPurchasedBySupplier(b, s("sup")).value(s("p")), 26.0);
  ins("purchase_items", {{"id", s("i3")}, {"business_id", b}, {"purchase_id", s("ret")}, {"supplier_party_id", s("sup")}, {"product_id", s("p")},
                         {"qty", 2.0}, {"unit", s("BOX")}});
  ins("purchase_items", {{"id", s("i4")}, {"business_id", b}, {"purchase_id", s("ret")}, {"supplier_party_id", s("sup")}, {"product_id", s("p")},
                         {"qty", 2.0}, {"unit", s("piece")}});
  // value() gives 0.0 for a missing key as well, so this holds whether the read keeps a zero entry
  // or drops the product.
  EXPECT_DOUBLE_EQ(sq.netPurchasedBySupplier(b, s("sup")).value(s("p")), 0.0);
  // A supplier whose goods all went back no longer counts as having sold the product.
  EXPECT_TRUE(sq.suppliersWhoSoldProduct(b, s("p")).isEmpty());
}

// Base for the profit and top-seller tests. It stores one good and one excluded parent of each
// sort, an entry or a counter sale, and the tests hang sale lines on them to see which lines
// count.
class Sales : public Insights {
 protected:
  void SetUp() override {
    // The override hides the base set-up, so it is called by hand. It goes first because the
    // inserts below write to the fixture's database.
    Insights::SetUp();
    ins("entries", {{"id", s("gave")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}});
    ins("entries", {{"id", s("hid")}, {"business_id", s("b")}, {"khata_id", s("hk")}, {"type", s("gave")}});
    ins("khata_groups", {{"id", s("g")}, {"business_id", s("b")}, {"hidden", 1}});
    // Puts khata hk in the hidden group, which is what keeps lines of the entry "hid" out of the
    // figures.
    ins("khata_group_members", {{"id", s("gm")}, {"business_id", s("b")}, {"group_id", s("g")}, {"khata_id", s("hk")}});
    ins("counter_sales", {{"id", s("cs")}, {"business_id", s("b")}, {"kind", s("sale")}});
    ins("counter_sales", {{"id", s("ret")}, {"business_id", s("b")}, {"kind", s("return")}});
  }
  // Stores one sale line. An empty entry, counter, cost or product is written as NULL, so a line
  // can hang on either parent, on both or on none, and can be uncosted or free text.
  void line(const char* id, std::optional<const char*> entry, std::optional<const char*> counter, qint64 when, qint64 amount,
            std::optional<qint64> cost, const char* product = nullptr, const char* name = "Tea", double qty = 1) {
    // The given cost is the cost of the whole line: it is written to both cost columns and not
    // multiplied by qty. A line of 100 with cost 50 and quantity 2 therefore earns 50, not 0.
    ins("sale_items", {{"id", s(id)}, {"business_id", s("b")}, {"entry_id", entry ? QVariant(s(*entry)) : QVariant()},
                       {"counter_sale_id", counter ? QVariant(s(*counter)) : QVariant()}, {"sale_date", when}, {"amount_paisa", amount},
                       {"unit_cost_paisa", cost ? QVariant(*cost) : QVariant()}, {"cost_value_paisa", cost ? QVariant(*cost) : QVariant()},
                       {"product_id", product ? QVariant(s(product)) : QVariant()}, {"name", s(name)}, {"qty", qty}});
  }
};

// A line counts when its parent is a live sale that is not on a hidden khata, and when its date
// falls inside the window of whole days. Lines without a cost are set apart and not treated as
// pure profit.
TEST_F(Sales, CountedLinesWindowAndDays) {
  line("a", "gave", std::nullopt, at(day, QTime(9, 0)), 1000, 700);
  // The last second of the day still belongs to the window; the line after it, one second later,
  // does not.
  line("b", std::nullopt, "cs", at(day, QTime(23, 59, 59)), 500, 200);
  line("c", std::nullopt, "cs", at(day.addDays(1), QTime(0, 0)), 400, 100);  // next midnight
  line("d", std::nullopt, "ret", at(day), 300, 100);                        // a returned sale
  line("e", "hid", std::nullopt, at(day), 300, 100);                        // hidden group
  line("f", "gave", std::nullopt, at(day.addDays(-1)), 250, std::nullopt);  // uncosted
  // A hidden group in the trash and a membership in the trash hide nothing.
  ins("entries", {{"id", s("tgave")}, {"business_id", s("b")}, {"khata_id", s("tk")}, {"type", s("gave")}});
  ins("khata_groups", {{"id", s("tg")}, {"business_id", s("b")}, {"hidden", 1}, {"deleted_at", 5}});
  ins("khata_group_members", {{"id", s("tgm")}, {"business_id", s("b")}, {"group_id", s("tg")}, {"khata_id", s("tk")}});
  // Khata k carries the ordinary sales, so if this trashed membership still hid it, lines a and f
  // would vanish from every figure below.
  ins("khata_group_members", {{"id", s("km")}, {"business_id", s("b")}, {"group_id", s("g")}, {"khata_id", s("k")}, {"deleted_at", 5}});
  line("g", "tgave", std::nullopt, at(day), 200, 100);
  InsightQueries iq(*db);
  // 300 from a, 300 from b and 100 from g make 700 for the day.
  EXPECT_EQ(iq.profitDayRows(s("b"), day, day), (QList<ProfitDayRow>{{day, 700}}));
  // Revenue is 1000 + 500 + 200 = 1700 against costs of 700 + 200 + 100. The uncosted 250 of the
  // day before is reported on its own and added to neither.
  EXPECT_EQ(iq.profitSaleRollup(s("b"), day.addDays(-1), day),
            (ProfitSaleRollup{.cogsPaisa = 1000, .grossPaisa = 700, .revenuePaisa = 1700, .uncostedCount = 1, .uncostedPaisa = 250}));
  const auto from = iq.profitCountingFrom(s("b"));
  // Counting starts at the first line that has a cost. Line f is a day older but uncosted, so it
  // does not move the start back.
  EXPECT_EQ(from.from, QDateTime::fromSecsSinceEpoch(at(day, QTime(9, 0))));
}

// Lines with a product are grouped by product and free-text lines by their name. A typed "Tea"
// thus stays apart from the product that was also sold as "Tea".
TEST_F(Sales, TopProductsGroupFreeTextByName) {
  ins("products", {{"id", s("p1")}, {"business_id", s("b")}, {"name", s("Now Tea")}});
  line("a", "gave", std::nullopt, at(day), 100, 50, "p1", "Tea", 2);
  line("b", "gave", std::nullopt, at(day), 100, std::nullopt, nullptr, "Tea", 2);
  line("c", "gave", std::nullopt, at(day), 300, std::nullopt, nullptr, "Tea", 1);
  line("d", "gave", std::nullopt, at(day), 50, std::nullopt, nullptr, "Biscuit", 3);
  InsightQueries iq(*db);
  // The groups hold 3 biscuits, 2 + 1 = 3 typed teas and 2 of the product, which gives both a tie
  // and a clear last place.
  const auto byQty = iq.topProducts(s("b"), day, day, {}, 25, s("qty"));
  ASSERT_EQ(byQty.size(), 3);
  EXPECT_EQ(byQty[0].key, s("x|Biscuit"));  // equal quantity: line-name order
  EXPECT_EQ(byQty[1].key, s("x|Tea"));
  // The name comes from the product as it is now, not from the "Tea" written on the line when it
  // was sold.
  EXPECT_EQ(byQty[2].name, s("Now Tea"));
  const auto totals = iq.topSalesTotals(s("b"), day, day, {});
  EXPECT_EQ(totals.items, 3);
  EXPECT_EQ(totals.lines, 4);
  EXPECT_EQ(totals.revenuePaisa, 550);
  // Revenue adds all four lines, 100 + 100 + 300 + 50, but profit comes from the one costed line:
  // 100 - 50.
  EXPECT_EQ(totals.profitPaisa, 50);
  TopSalesNarrowing bazaar;
  bazaar.bazaarOnly = true;
  // A supplier id set along with bazaarOnly must have no effect; if it still narrowed the read,
  // the one line expected below would be lost.
  bazaar.supplierId = s("ignored");
  EXPECT_EQ(iq.topSalesTotals(s("b"), day, day, bazaar).lines, 1);  // only the product line, never bought
}

// The screen's one-pass view gives what the separate reads give, for windows that
// overlap, touch or lie apart, every rank, a short row limit and a folder narrowing,
// over lines whose entry or counter sale passes or fails the counted-sale check in
// every way (trashed, not a sale, missing, on a hidden khata, on a khata whose hiding
// group or membership is trashed, a return), lines with both or neither, and trashed
// lines.
TEST_F(Sales, TheOnePassViewMatchesTheSeparateReads) {
  // Two products sit in folder f and the third has none, so the folder case below has something to
  // keep and something to leave out.
  ins("products", {{"id", s("p1")}, {"business_id", s("b")}, {"name", s("Tea")}, {"folder_id", s("f")}});
  ins("products", {{"id", s("p2")}, {"business_id", s("b")}, {"name", s("Sugar")}, {"folder_id", s("f")}});
  ins("products", {{"id", s("p3")}, {"business_id", s("b")}, {"name", s("Rice")}});
  ins("entries", {{"id", s("trashed")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}, {"deleted_at", 5}});
  ins("entries", {{"id", s("recv")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("received")}});
  ins("entries", {{"id", s("left")}, {"business_id", s("b")}, {"khata_id", s("lk")}, {"type", s("gave")}});
  ins("khata_group_members", {{"id", s("gm2")}, {"business_id", s("b")}, {"group_id", s("g")}, {"khata_id", s("lk")}, {"deleted_at", 5}});
  ins("entries", {{"id", s("unhid")}, {"business_id", s("b")}, {"khata_id", s("uk")}, {"type", s("gave")}});
  ins("khata_groups", {{"id", s("g2")}, {"business_id", s("b")}, {"hidden", 1}, {"deleted_at", 5}});
  ins("khata_group_members", {{"id", s("gm3")}, {"business_id", s("b")}, {"group_id", s("g2")}, {"khata_id", s("uk")}});
  ins("counter_sales", {{"id", s("csgone")}, {"business_id", s("b")}, {"kind", s("sale")}, {"deleted_at", 5}});
  ins("counter_sales", {{"id", s("csnull")}, {"business_id", s("b")}});
  // Read with the same index as names. The last two have no product and become free-text lines,
  // one of which shares its name with p1 and must still form its own group.
  const char* products[] = {"p1", "p2", "p3", nullptr, nullptr};
  const char* names[] = {"Tea", "Sugar", "Rice", "Tea", "Chai \u0645"};
  // The valid parent is listed twice here and in counters, so it is drawn twice as often as each
  // of the others and enough lines count.
  const char* entries[] = {"gave", "gave", "hid", "trashed", "recv", "nowhere", "left", "unhid"};
  const char* counters[] = {"cs", "cs", "ret", "csgone", "csnull", "nowhere"};
  // A fixed seed repeats the same rows on each run of a build, so a failure can be looked into
  // with the same data.
  std::mt19937 rnd(7);
  for (int i = 0; i < 600; ++i) {
    const int item = int(rnd() % 5);
    // Lines reach up to 419 days back, so the window from 400 to 300 days ago has data, and so
    // does part of the one before it.
    const QDate d = day.addDays(-int(rnd() % 420));
    const int with = int(rnd() % 8);  // 0 to 4: an entry; 5, 6: a counter sale; 7: both
    const bool neither = rnd() % 40 == 0;
    const qint64 amount = 100 + qint64(rnd() % 5000);
    // About a third of the lines have no cost. The rest cost half the amount, rounded down: 101
    // costs 50 and earns 51.
    const std::optional<qint64> cost = rnd() % 3 == 0 ? std::nullopt : std::optional<qint64>(amount / 2);
    const QByteArray id = QByteArray("l") + QByteArray::number(i);
    const char* entry = entries[rnd() % std::size(entries)];
    const char* counter = counters[rnd() % std::size(counters)];
    // An entry is passed for 0 to 4 and 7, a counter sale for 5 to 7. The neither flag overrides
    // both and leaves a line with no parent.
    line(id.constData(), neither || with == 5 || with == 6 ? std::nullopt : std::optional<const char*>(entry),
         neither || with < 5 ? std::nullopt : std::optional<const char*>(counter), at(d, QTime(int(rnd() % 24), 30)), amount, cost,
         products[item], names[item], double(1 + rnd() % 4));
    // Trashes about one line in thirty after it is stored, to check that the line's own deletion
    // counts and not just that of its parent.
    if (rnd() % 30 == 0) db->connection().run(s("UPDATE sale_items SET deleted_at = 7 WHERE id = ?"), s(id.constData()));
  }
  InsightQueries iq(*db);
  struct Case {
    QDate from, to, prevFrom, prevTo;
    const char* rank;
    int limit;
    bool folder;
  };
  // The first day of the month five months back, so the window covers six calendar months with the
  // current one: for 9 March 2026 it starts on 1 October 2025.
  const QDate six = QDate(day.year(), day.month(), 1).addMonths(-5);
  // Each earlier window ends the day before the main one starts and is equally long; days 59 to 30
  // back, for example, stand against days 29 to 0. An off-by-one at the seam would count a day
  // twice or drop it.
  const Case cases[] = {
      {day.addDays(-364), day, day.addDays(-729), day.addDays(-365), "money", 25, false},  // the year holds both bars
      {day.addDays(-29), day, day.addDays(-59), day.addDays(-30), "qty", 2, false},         // the month inside six months
      {day.addDays(-400), day.addDays(-300), day.addDays(-501), day.addDays(-401), "profit", 3, false},  // apart from the bars
      {day.addDays(-60), day, day.addDays(-121), day.addDays(-61), "money", 1, true},
  };
  for (const Case& c : cases) {
    TopSalesViewArgs a;
    a.from = c.from;
    a.to = c.to;
    a.prevFrom = c.prevFrom;
    a.prevTo = c.prevTo;
    // Both ends are inclusive, so six days back to the day itself is seven days.
    a.weekFrom = day.addDays(-6);
    a.weekTo = day;
    a.sixFrom = six;
    a.sixTo = day;
    if (c.folder) a.narrowing.folderIds = {s("f")};
    a.limit = c.limit;
    a.rank = s(c.rank);
    // The separate list of top earners is not asked for when the rows are already ranked by
    // profit; the view must then leave it empty.
    a.leaders = a.rank != s("profit");
    const TopSalesView v = iq.topSalesView(s("b"), a);
    SCOPED_TRACE(c.from.toString(Qt::ISODate).toStdString() + " " + c.rank);
    EXPECT_EQ(v.rows, iq.topProducts(s("b"), c.from, c.to, a.narrowing, c.limit, a.rank));
    // The leaders are the top five by profit whatever row limit the case has, so a limit of 1 or 2
    // must not shorten them.
    EXPECT_EQ(v.leaders, a.leaders ? iq.topProducts(s("b"), c.from, c.to, a.narrowing, 5, s("profit")) : QList<TopProduct>{});
    EXPECT_EQ(v.now, iq.topSalesTotals(s("b"), c.from, c.to, a.narrowing));
    EXPECT_EQ(v.prev, iq.topSalesTotals(s("b"), c.prevFrom, c.prevTo, a.narrowing));
    EXPECT_EQ(v.days, iq.topSalesDayRows(s("b"), c.from, c.to, a.narrowing));
    EXPECT_EQ(v.week7, iq.topSalesDayRows(s("b"), a.weekFrom, a.weekTo, a.narrowing));
    EXPECT_EQ(v.six, iq.topSalesDayRows(s("b"), six, day, a.narrowing));
    // Two empty results would also match. This makes sure that each case really compared some
    // days.
    EXPECT_FALSE(v.days.isEmpty());
  }
}

// Splits a khata's profit into costed sales and the markup charged on top, then checks the amounts
// given up: discounts over a window and loans marked dead.
TEST_F(Sales, KhataProfitAndAdjustments) {
  ins("khatas", {{"id", s("k")}, {"business_id", s("b")}, {"party_id", s("p")}});
  ins("parties", {{"id", s("p")}, {"business_id", s("b")}, {"kind", s("customer")}});
  line("a", "gave", std::nullopt, at(day), 1000, 700);
  line("b", "gave", std::nullopt, at(day), 500, std::nullopt);
  // This entry has no settlement; its note is what sets it apart as profit and not as a plain
  // sale.
  ins("entries", {{"id", s("ip")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}, {"note", s("Installment profit")},
                  {"amount_paisa", 300}});
  // A markup settlement that was received takes away from the markup: 300 - 100 = 200 in the
  // result below.
  ins("entries", {{"id", s("mk")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("received")}, {"settlement", s("markup")},
                  {"amount_paisa", 100}});
  ins("entries", {{"id", s("dc")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("received")}, {"settlement", s("discount")},
                  {"amount_paisa", 40}, {"entry_date", at(day)}});
  // The khata is in the hidden group, so its 60 must not reach the write-off total, which stays at
  // one discount of 40.
  ins("entries", {{"id", s("hd")}, {"business_id", s("b")}, {"khata_id", s("hk")}, {"type", s("received")}, {"settlement", s("discount")},
                  {"amount_paisa", 60}, {"entry_date", at(day)}});
  InsightQueries iq(*db);
  EXPECT_EQ(iq.khataCostProfit(s("k")), (KhataCostProfit{.cogs = 700, .costed = 1, .markup = 200, .revenue = 1000, .uncosted = 1}));
  EXPECT_EQ(iq.khataDiscountPaisa(s("k")), 40);
  EXPECT_EQ(iq.settlementWriteOffs(s("b"), day, day), (SettlementWriteOffs{.discountCount = 1, .discountPaisa = 40}));
  ins("loan_txns", {{"id", s("l1")}, {"business_id", s("b")}, {"kind", s("dead")}, {"amount_paisa", -500}, {"tx_date", at(day, QTime(23, 59, 59))}});
  // One second past the window's last day, so this loan is left out and the total stays at one.
  ins("loan_txns", {{"id", s("l2")}, {"business_id", s("b")}, {"kind", s("dead")}, {"amount_paisa", -900}, {"tx_date", at(day.addDays(1), QTime(0, 0))}});
  // The amount keeps the negative sign it was stored with.
  EXPECT_EQ(iq.loanWriteOffs(s("b"), day, day), (CountPaisa{1, -500}));
}

// Worth for today takes in every stored row, even ones dated later, while a past day stops at its
// own end. Rows are dated relative to the real clock, since the dates asked for come from it as
// well.
TEST_F(Insights, WorthAsOfADay) {
  const QString b = s("b");
  const qint64 today = QDateTime::currentSecsSinceEpoch();
  // Opened three days from now. Its 1000 counts in today's figure but not in yesterday's, which
  // leaves w2's 100 - 30 = 70.
  ins("wallets", {{"id", s("w1")}, {"business_id", b}, {"opening_paisa", 1000}, {"created_at", today + 86400 * 3}});
  ins("wallets", {{"id", s("w2")}, {"business_id", b}, {"opening_paisa", 100}, {"created_at", 10}});
  ins("wallet_transactions", {{"id", s("t1")}, {"business_id", b}, {"wallet_id", s("w2")}, {"direction", s("out")}, {"amount_paisa", 30},
                              {"tx_date", 20}});
  ins("parties", {{"id", s("c")}, {"business_id", b}, {"kind", s("customer")}});
  // The stored balance of 999 disagrees with the entries on purpose. The worth must come to 570
  // from the entries, while khataCachedSignTotals must return the 999.
  ins("khatas", {{"id", s("k")}, {"business_id", b}, {"party_id", s("c")}, {"balance_paisa", 999}});
  ins("entries", {{"id", s("e1")}, {"business_id", b}, {"khata_id", s("k")}, {"type", s("gave")}, {"amount_paisa", 500}, {"entry_date", 10}});
  ins("entries", {{"id", s("e2")}, {"business_id", b}, {"khata_id", s("k")}, {"type", s("gave")}, {"amount_paisa", 70}, {"entry_date", today + 86400}});
  // The buy rate differs from the average cost below, so the past figure shows which was used: 3 x
  // 20 = 60, where the buy rate would give 30.
  ins("products", {{"id", s("p")}, {"business_id", b}, {"buy_rate_paisa", 10}});
  ins("products", {{"id", s("norate")}, {"business_id", b}});
  ins("stock_movements", {{"id", s("m1")}, {"business_id", b}, {"product_id", s("p")}, {"qty", 3.0}, {"created_at", 10}});
  ins("stock_movements", {{"id", s("m2")}, {"business_id", b}, {"product_id", s("norate")}, {"variant_id", s("v1")}, {"qty", 1.0}, {"created_at", 10}});
  // A second variant of the same product without a rate. The product is still counted once, so
  // stockNoRateCount stays at 1.
  ins("stock_movements", {{"id", s("m3")}, {"business_id", b}, {"product_id", s("norate")}, {"variant_id", s("v2")}, {"qty", 1.0}, {"created_at", 10}});
  // Such a tiny leftover must change neither the stock value nor the count of products without a
  // rate.
  ins("stock_movements", {{"id", s("m4")}, {"business_id", b}, {"product_id", s("p")}, {"variant_id", s("tiny")}, {"qty", 0.00005}, {"created_at", 10}});
  ins("product_costs", {{"id", s("b|p|")}, {"business_id", b}, {"product_id", s("p")}, {"avg_cost_paisa", 20}, {"on_hand_value_paisa", 77}});
  WorthQueries wq(*db);
  const auto now = wq.worthMoneyAsOfOnce(b, QDate::currentDate());
  EXPECT_EQ(now.cashPaisa, 1070);  // today's bound reaches every stored row
  EXPECT_EQ(now.custLenaPaisa, 570);
  // Today's value is the one stored on the cost record, not quantity times average, which would
  // give 60.
  EXPECT_EQ(now.stockValuePaisa, 77);
  EXPECT_EQ(now.stockNoRateCount, 1);
  const auto past = wq.worthMoneyAsOfOnce(b, QDate::currentDate().addDays(-1));
  EXPECT_EQ(past.cashPaisa, 70);  // w1 is opened later and has nothing earlier
  EXPECT_EQ(past.custLenaPaisa, 500);
  EXPECT_EQ(past.stockValuePaisa, 60);  // the quantity then at today's average
  EXPECT_EQ(wq.khataCachedSignTotals(b), (KhataSignTotals{999, 0}));
}

// What the customers owe and are owed at a bound, khata by khata over every entry
// before it: the plain form the worth's customer sides must always agree with.
std::pair<qint64, qint64> plainCustomerSides(sqlite::Connection& c, const QString& businessId, qint64 bound) {
  // Sums each khata first and splits by sign after, so one customer's credit never lowers
  // another's debt. The bound itself is excluded, so callers pass the first second after the day.
  // A type other than 'received' adds. The business is checked on the entry, not on the khata.
  const QString sql =
      QStringLiteral(
          "WITH cust AS (SELECT k.id, SUM(CASE WHEN e.type = 'received' THEN -e.amount_paisa ELSE e.amount_paisa END) AS bal FROM khatas k "
          "JOIN parties p ON p.id = k.party_id AND p.deleted_at IS NULL AND p.kind <> 'supplier' JOIN entries e ON e.khata_id = k.id AND "
          "e.deleted_at IS NULL AND e.business_id = ?1 AND e.entry_date < ?2 WHERE k.deleted_at IS NULL AND %1 GROUP BY k.id) SELECT "
          "COALESCE(SUM(CASE WHEN bal > 0 THEN bal ELSE 0 END), 0), COALESCE(SUM(CASE WHEN bal < 0 THEN -bal ELSE 0 END), 0) FROM cust")
          .arg(notInHiddenGroupCondition(QStringLiteral("k.id")));
  // The aggregates always give one row, with zeros when no khata qualifies; value(0) falls back to
  // a pair of zeros if the list were empty.
  return query::queryMapped<std::pair<qint64, qint64>>(c, sql, [](const sqlite::Statement& st) { return std::pair{st.i64(0), st.i64(1)}; },
                                                   businessId, bound)
      .value(0);
}

// Asks for many days in one call and checks each against two others: the plain query above and the
// read of a single day. Today is passed in, so the result does not hang on the clock.
TEST_F(Insights, WorthOfManyDaysMatchesTheKhataByKhataSums) {
  const QString b = s("b");
  const QDate d{2026, 3, 9};
  const QDate today = d.addDays(2);
  for (const char* p : {"c1", "c2"}) ins("parties", {{"id", s(p)}, {"business_id", b}, {"kind", s("customer")}});
  ins("parties", {{"id", s("sup")}, {"business_id", b}, {"kind", s("supplier")}});
  ins("parties", {{"id", s("gone")}, {"business_id", b}, {"kind", s("customer")}, {"deleted_at", 5}});
  // One khata to store. A deleted value of 0 is written as NULL, meaning not in the trash.
  struct K {
    const char* id;
    const char* party;
    const char* biz = "b";
    qint64 deleted = 0;
  };
  // Khatas k1, k2, kg, kv and ko may count. The others are left out for one reason each: a
  // supplier (ks), a trashed party (kx), a trashed khata (kt) and a hidden group (kh).
  for (const K& k : {K{"k1", "c1"}, K{"k2", "c2"}, K{"ks", "sup"}, K{"kx", "gone"}, K{"kt", "c1", "b", 5}, K{"kh", "c1"}, K{"kg", "c2"},
                     K{"kv", "c2"}, K{"ko", "c1", "o"}})
    ins("khatas", {{"id", s(k.id)}, {"business_id", s(k.biz)}, {"party_id", s(k.party)}, {"deleted_at", k.deleted ? QVariant(k.deleted) : QVariant()}});
  ins("khata_groups", {{"id", s("hidden")}, {"business_id", b}, {"hidden", 1}});
  ins("khata_groups", {{"id", s("binned")}, {"business_id", b}, {"hidden", 1}, {"deleted_at", 5}});
  ins("khata_groups", {{"id", s("shown")}, {"business_id", b}, {"hidden", 0}});
  ins("khata_group_members", {{"id", s("m1")}, {"business_id", b}, {"group_id", s("hidden")}, {"khata_id", s("kh")}});
  ins("khata_group_members", {{"id", s("m2")}, {"business_id", b}, {"group_id", s("binned")}, {"khata_id", s("kg")}});
  ins("khata_group_members", {{"id", s("m3")}, {"business_id", b}, {"group_id", s("shown")}, {"khata_id", s("kv")}});
  // Khata kv is in a shown group and was once in the hidden one. The trashed membership must not
  // hide it.
  ins("khata_group_members", {{"id", s("m4")}, {"business_id", b}, {"group_id", s("hidden")}, {"khata_id", s("kv")}, {"deleted_at", 5}});
  int n = 0;
  // Ids run e1, e2 and so on in the order of the calls. The writes at the end of the test name
  // rows by these ids, so adding or moving a call changes which rows they touch.
  auto entry = [&](const char* khata, const char* type, qint64 paisa, qint64 when, const char* biz = "b", qint64 deleted = 0) {
    ins("entries", {{"id", QStringLiteral("e%1").arg(++n)}, {"business_id", s(biz)}, {"khata_id", s(khata)}, {"type", s(type)},
                    {"amount_paisa", paisa}, {"entry_date", when}, {"deleted_at", deleted ? QVariant(deleted) : QVariant()}});
  };
  entry("k1", "gave", 500, at(d.addDays(-5)));
  entry("k1", "received", 800, at(d.addDays(-1)));           // the balance turns to what the shop owes
  entry("k1", "gave", 100, at(d, QTime(0, 0)));              // the first second of the day
  entry("k1", "gave", 1000, at(d.addDays(-2)), "b", 9);      // in the trash
  entry("k1", "gave", 50, at(today.addDays(3)));             // dated after today: only today counts it
  // The last second of the day before. It belongs to that day, while the entry at midnight belongs
  // to the next one.
  entry("k1", "received", 7, at(d.addDays(-1), QTime(23, 59, 59)));
  entry("k2", "received", 200, at(d.addDays(-2)));
  entry("k2", "gave", 900, at(d.addDays(-2)), "o");          // another business's entry
  for (const char* k : {"ks", "kx", "kt", "kh"}) entry(k, "gave", 999, at(d.addDays(-3)));
  entry("kg", "gave", 70, at(d.addDays(-3)));
  entry("kv", "gave", 30, at(d));
  entry("kv", "received", 30, at(d.addDays(1)));             // back to nothing
  entry("ko", "gave", 40, at(d.addDays(-4)));                // this business's entry on another's khata

  // Out of order, with one day listed twice, one before any entry and one after today. Results
  // must come back in the order asked for, one for each item.
  const QList<QDate> days{d.addDays(1), d.addDays(-6), d, today, d.addDays(-1), d.addDays(-3), today.addDays(1), d.addDays(-1), d.addDays(-2)};
  const auto matchesThePlainSums = [&](const char* when) {
    SCOPED_TRACE(when);
    const QList<WorthMoney> all = WorthQueries::worthMoneyAsOfDays(c(), b, days, today);
    EXPECT_EQ(all.size(), days.size());
    // A failed size check above does not stop the test, so the loop also stops at the end of the
    // shorter list.
    for (int i = 0; i < days.size() && i < all.size(); ++i) {
      SCOPED_TRACE(days[i].toString(Qt::ISODate).toStdString());
      // From today on the bound is far in the future, so entries dated ahead count. For earlier
      // days it is the next midnight.
      const qint64 bound = days[i] >= today ? QDateTime(QDate(9999, 1, 1), QTime(0, 0)).toSecsSinceEpoch() : at(days[i].addDays(1), QTime(0, 0));
      const auto [lena, dena] = plainCustomerSides(c(), b, bound);
      EXPECT_EQ(all[i].custLenaPaisa, lena);
      EXPECT_EQ(all[i].custDenaPaisa, dena);
      EXPECT_EQ(all[i], WorthQueries::worthMoneyAsOfOn(c(), b, days[i], today));
    }
    return all;
  };
  const QList<WorthMoney> many = matchesThePlainSums("as written");
  // Stops here if the size is wrong, since the checks below read the list by index.
  ASSERT_EQ(many.size(), days.size());
  // The fixture reaches both sides and moves between the days.
  EXPECT_EQ(many[4].custLenaPaisa, 110);  // the day before: 70 + 40
  EXPECT_EQ(many[4].custDenaPaisa, 507);  // 307 + 200
  EXPECT_EQ(many[2].custDenaPaisa, 407);  // the day: 100 more owed to k1
  EXPECT_EQ(many[2].custLenaPaisa, 140);  // and 30 on kv
  EXPECT_EQ(many[3].custDenaPaisa, 357);  // today counts the later entry too
  EXPECT_EQ(many[1], WorthMoney{});

  // The kept balances follow every kind of entry write (the sides then read them).
  for (const char* write :
       {"UPDATE entries SET deleted_at = 7 WHERE id = 'e1'", "UPDATE entries SET deleted_at = NULL WHERE id = 'e4'",
        "UPDATE entries SET khata_id = 'k2' WHERE id = 'e3'", "UPDATE entries SET type = 'adjust' WHERE id = 'e2'",
        "UPDATE entries SET business_id = 'b' WHERE id = 'e8'", "UPDATE entries SET amount_paisa = 65, entry_date = entry_date - 86400 WHERE id = 'e6'",
        "DELETE FROM entries WHERE id = 'e14'", "UPDATE entries SET business_id = 'o' WHERE id = 'e15'"}) {
    // The writes build on each other, and all days are compared again after each one. Trashing e1
    // takes k1 on the day before from -307 to -807; bringing back e4 with its 1000 then makes it
    // 193.
    c().run(QString::fromLatin1(write));
    matchesThePlainSums(write);
  }
}

// Notes that differ in case or outer spaces become one suggestion, shown in the spelling of the
// newest entry the caller may see.
TEST_F(Insights, NoteSuggestionsMergeCaseAndSpacesAndRankThisKhataFirst) {
  const QString b = s("b");
  ins("parties", {{"id", s("p")}, {"business_id", b}});
  ins("parties", {{"id", s("q")}, {"business_id", b}});
  ins("khatas", {{"id", s("k1")}, {"business_id", b}, {"party_id", s("p")}});
  ins("khatas", {{"id", s("k2")}, {"business_id", b}, {"party_id", s("q")}});
  ins("khatas", {{"id", s("kh")}, {"business_id", b}, {"party_id", s("q")}});
  ins("khata_groups", {{"id", s("g")}, {"business_id", b}, {"hidden", 1}});
  ins("khata_group_members", {{"id", s("gm")}, {"business_id", b}, {"group_id", s("g")}, {"khata_id", s("kh")}});
  ins("entries", {{"id", s("e1")}, {"business_id", b}, {"khata_id", s("k2")}, {"note", s("Sugar")}, {"created_at", 300}});
  ins("entries", {{"id", s("e2")}, {"business_id", b}, {"khata_id", s("k1")}, {"note", s("sugar ")}, {"created_at", 100}});
  ins("entries", {{"id", s("e3")}, {"business_id", b}, {"khata_id", s("k2")}, {"note", s("Rice")}, {"created_at", 200}});
  // The newest note of all, so it would come up if notes from hidden khatas were not left out.
  ins("entries", {{"id", s("e4")}, {"business_id", b}, {"khata_id", s("kh")}, {"note", s("Hidden")}, {"created_at", 400}});
  ins("entries", {{"id", s("e5")}, {"business_id", b}, {"khata_id", s("k2")}, {"note", s("Gone")}, {"deleted_at", 1}});
  NoteSuggestQueries nq(*db);
  // Without a user there is no limit by assignment. "Sugar" at 300 and "sugar " at 100 merge into
  // the newer spelling, and the group leads because k1 has used it.
  EXPECT_EQ(nq.noteSuggestions(b, std::nullopt, s("k1")), (QStringList{s("Sugar"), s("Rice")}));
  ins("party_assignments", {{"id", s("as")}, {"business_id", b}, {"party_id", s("p")}, {"assigned_user_id", s("u")}});
  // User u is assigned party p alone, so just k1 can be read. Its own "sugar " is left, shown
  // trimmed, and Rice from k2 is gone.
  EXPECT_EQ(nq.noteSuggestions(b, s("u"), s("k1")), (QStringList{s("sugar")}));
  // A business id of nothing but spaces gives no suggestions.
  EXPECT_TRUE(nq.noteSuggestions(s("  "), std::nullopt, s("k1")).isEmpty());
}

// A user's own list leaves out tagged reminders, those made by others and trashed ones, and runs
// by due time, so 10 comes before 20.
TEST_F(Insights, Reminders) {
  ins("reminders", {{"id", s("mine")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"due_at", 20}});
  ins("reminders", {{"id", s("early")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"due_at", 10}});
  ins("reminders", {{"id", s("tagged")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"tag", s("zakat")}});
  ins("reminders", {{"id", s("other")}, {"business_id", s("b")}, {"created_by", s("v")}, {"kind", s("self")}});
  ins("reminders", {{"id", s("gone")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"deleted_at", 5}});
  ReminderQueries rq(*db);
  QStringList ids;
  // The watch is kept in a variable so that it lives through the loop, and its value can be read
  // at once.
  auto mine = rq.watchMyReminders(s("b"), s("u"));
  for (const auto& r : mine->value()) ids << r.id();
  EXPECT_EQ(ids, (QStringList{s("early"), s("mine")}));
  // Reading a single reminder by id still finds it in the trash, unlike the list.
  EXPECT_TRUE(rq.watchReminder(s("gone"))->value().has_value());
}

}  // namespace
