// Supplier balances and reads, sales profit and top sellers, khata profit figures,
// worth as of a day, note suggestions and reminder reads.
#include <gtest/gtest.h>

#include "core/db/queries/insight_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "stock_queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

class Insights : public StockDb {
 protected:
  qint64 at(const QDate& d, QTime t = QTime(12, 0)) { return QDateTime(d, t).toSecsSinceEpoch(); }
  const QDate day{2026, 3, 9};
};

TEST_F(Insights, SupplierOwedFollowsTheSignRule) {
  const QString b = s("b");
  ins("parties", {{"id", s("sup")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Karim")}});
  ins("supplier_accounts", {{"id", s("acc")}, {"business_id", b}, {"party_id", s("sup")}, {"opening_owed_paisa", 1000}});
  ins("supplier_purchases", {{"id", s("p1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 5000}});
  ins("supplier_purchases", {{"id", s("r1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 500}, {"kind", s("return")}});
  ins("supplier_purchases", {{"id", s("tp")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 999}, {"deleted_at", 1}});
  ins("supplier_payments", {{"id", s("o1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 3000}, {"direction", s("out")}});
  ins("supplier_payments", {{"id", s("i1")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 200}, {"direction", s("in")}});
  ins("supplier_payments", {{"id", s("bn")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 100}, {"direction", s("in")},
                            {"reason", s("bonus")}, {"payment_date", at(day)}});
  ins("supplier_payments", {{"id", s("bc")}, {"business_id", b}, {"supplier_party_id", s("sup")}, {"amount_paisa", 50}, {"direction", s("out")},
                            {"reason", s("bonus_cut")}, {"payment_date", at(day)}});
  ins("supplier_purchases", {{"id", s("bz")}, {"business_id", b}, {"amount_paisa", 70}});
  SupplierQueries sq(*db);
  sq.recomputeSupplierBalances();
  EXPECT_EQ(count(s("SELECT owed_paisa FROM supplier_accounts")), 2650);  // the bonus cut is paid out too
  const auto totals = sq.supplierTotals(b);
  EXPECT_EQ(totals.purchasedPaisa, 5000);  // open market and trashed left out
  EXPECT_EQ(totals.returnedPaisa, 500);
  EXPECT_EQ(totals.paidPaisa, 3050);
  EXPECT_EQ(totals.refundedPaisa, 200);
  EXPECT_EQ(totals.owedPaisa, 2650);
  EXPECT_EQ(sq.bazaarTotals(b), (SupplierTotals{.purchasedPaisa = 70}));
  const auto bonus = sq.supplierBonusBySupplier(b, day, day, s("Bazaar"));
  ASSERT_EQ(bonus.size(), 1);
  EXPECT_EQ(bonus[0], (SupplierBonus{2, s("Karim"), 150, s("sup")}));
  EXPECT_EQ(InsightQueries(*db).supplierBonusPaisa(b, day, day), (CountPaisa{2, 150}));
}

TEST_F(Insights, SupplierListSearchesNamesAndPhoneDigits) {
  const QString b = s("b");
  ins("parties", {{"id", s("a")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Shop 0300-123")}});
  ins("parties", {{"id", s("c")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Phone only")}});
  ins("party_phones", {{"id", s("ph")}, {"business_id", b}, {"party_id", s("c")}, {"phone", s("03001234567")}});
  ins("parties", {{"id", s("d")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Never bought")}});
  ins("supplier_purchases", {{"id", s("p")}, {"business_id", b}, {"supplier_party_id", s("a")}, {"purchase_date", 100}});
  SupplierQueries sq(*db);
  auto ids = [&](SupplierListArgs a) {
    QStringList out;
    for (const auto& r : sq.supplierList(b, a)) out << r.party.id();
    return out;
  };
  SupplierListArgs a;
  a.query = s("0300-123");
  a.sort = s("name");
  EXPECT_EQ(ids(a), (QStringList{s("c"), s("a")}));
  a.query = s("only");
  EXPECT_EQ(ids(a), (QStringList{s("c")}));
  a = {};
  a.sort = s("recent");
  EXPECT_EQ(ids(a).first(), s("a"));
  a.from = QDateTime::fromSecsSinceEpoch(50);
  EXPECT_EQ(ids(a), (QStringList{s("a")}));
}

TEST_F(Insights, NetQuantitiesUsePackSizes) {
  const QString b = s("b");
  ins("products", {{"id", s("p")}, {"business_id", b}, {"pack_size", 12.0}, {"pack_unit", s("box ")}});
  ins("supplier_purchases", {{"id", s("buy")}, {"business_id", b}, {"supplier_party_id", s("sup")}});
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
  EXPECT_DOUBLE_EQ(sq.netPurchasedBySupplier(b, s("sup")).value(s("p")), 0.0);
  EXPECT_TRUE(sq.suppliersWhoSoldProduct(b, s("p")).isEmpty());
}

class Sales : public Insights {
 protected:
  void SetUp() override {
    Insights::SetUp();
    ins("entries", {{"id", s("gave")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}});
    ins("entries", {{"id", s("hid")}, {"business_id", s("b")}, {"khata_id", s("hk")}, {"type", s("gave")}});
    ins("khata_groups", {{"id", s("g")}, {"business_id", s("b")}, {"hidden", 1}});
    ins("khata_group_members", {{"id", s("gm")}, {"business_id", s("b")}, {"group_id", s("g")}, {"khata_id", s("hk")}});
    ins("counter_sales", {{"id", s("cs")}, {"business_id", s("b")}, {"kind", s("sale")}});
    ins("counter_sales", {{"id", s("ret")}, {"business_id", s("b")}, {"kind", s("return")}});
  }
  void line(const char* id, std::optional<const char*> entry, std::optional<const char*> counter, qint64 when, qint64 amount,
            std::optional<qint64> cost, const char* product = nullptr, const char* name = "Tea", double qty = 1) {
    ins("sale_items", {{"id", s(id)}, {"business_id", s("b")}, {"entry_id", entry ? QVariant(s(*entry)) : QVariant()},
                       {"counter_sale_id", counter ? QVariant(s(*counter)) : QVariant()}, {"sale_date", when}, {"amount_paisa", amount},
                       {"unit_cost_paisa", cost ? QVariant(*cost) : QVariant()}, {"cost_value_paisa", cost ? QVariant(*cost) : QVariant()},
                       {"product_id", product ? QVariant(s(product)) : QVariant()}, {"name", s(name)}, {"qty", qty}});
  }
};

TEST_F(Sales, CountedLinesWindowAndDays) {
  line("a", "gave", std::nullopt, at(day, QTime(9, 0)), 1000, 700);
  line("b", std::nullopt, "cs", at(day, QTime(23, 59, 59)), 500, 200);
  line("c", std::nullopt, "cs", at(day.addDays(1), QTime(0, 0)), 400, 100);  // next midnight
  line("d", std::nullopt, "ret", at(day), 300, 100);                        // a returned sale
  line("e", "hid", std::nullopt, at(day), 300, 100);                        // hidden group
  line("f", "gave", std::nullopt, at(day.addDays(-1)), 250, std::nullopt);  // uncosted
  InsightQueries iq(*db);
  EXPECT_EQ(iq.profitDayRows(s("b"), day, day), (QList<ProfitDayRow>{{day, 600}}));
  EXPECT_EQ(iq.profitSaleRollup(s("b"), day.addDays(-1), day),
            (ProfitSaleRollup{.cogsPaisa = 900, .grossPaisa = 600, .revenuePaisa = 1500, .uncostedCount = 1, .uncostedPaisa = 250}));
  const auto from = iq.profitCountingFrom(s("b"));
  EXPECT_EQ(from.from, QDateTime::fromSecsSinceEpoch(at(day, QTime(9, 0))));
}

TEST_F(Sales, TopProductsGroupFreeTextByName) {
  ins("products", {{"id", s("p1")}, {"business_id", s("b")}, {"name", s("Now Tea")}});
  line("a", "gave", std::nullopt, at(day), 100, 50, "p1", "Tea", 2);
  line("b", "gave", std::nullopt, at(day), 100, std::nullopt, nullptr, "Tea", 2);
  line("c", "gave", std::nullopt, at(day), 300, std::nullopt, nullptr, "Tea", 1);
  line("d", "gave", std::nullopt, at(day), 50, std::nullopt, nullptr, "Biscuit", 3);
  InsightQueries iq(*db);
  const auto byQty = iq.topProducts(s("b"), day, day, {}, 25, s("qty"));
  ASSERT_EQ(byQty.size(), 3);
  EXPECT_EQ(byQty[0].key, s("x|Biscuit"));  // equal quantity: line-name order
  EXPECT_EQ(byQty[1].key, s("x|Tea"));
  EXPECT_EQ(byQty[2].name, s("Now Tea"));
  const auto totals = iq.topSalesTotals(s("b"), day, day, {});
  EXPECT_EQ(totals.items, 3);
  EXPECT_EQ(totals.lines, 4);
  EXPECT_EQ(totals.revenuePaisa, 550);
  EXPECT_EQ(totals.profitPaisa, 50);
  TopSalesNarrowing bazaar;
  bazaar.bazaarOnly = true;
  bazaar.supplierId = s("ignored");
  EXPECT_EQ(iq.topSalesTotals(s("b"), day, day, bazaar).lines, 1);  // only the product line, never bought
}

TEST_F(Sales, KhataProfitAndAdjustments) {
  ins("khatas", {{"id", s("k")}, {"business_id", s("b")}, {"party_id", s("p")}});
  ins("parties", {{"id", s("p")}, {"business_id", s("b")}, {"kind", s("customer")}});
  line("a", "gave", std::nullopt, at(day), 1000, 700);
  line("b", "gave", std::nullopt, at(day), 500, std::nullopt);
  ins("entries", {{"id", s("ip")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("gave")}, {"note", s("Installment profit")},
                  {"amount_paisa", 300}});
  ins("entries", {{"id", s("mk")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("received")}, {"settlement", s("markup")},
                  {"amount_paisa", 100}});
  ins("entries", {{"id", s("dc")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"type", s("received")}, {"settlement", s("discount")},
                  {"amount_paisa", 40}, {"entry_date", at(day)}});
  ins("entries", {{"id", s("hd")}, {"business_id", s("b")}, {"khata_id", s("hk")}, {"type", s("received")}, {"settlement", s("discount")},
                  {"amount_paisa", 60}, {"entry_date", at(day)}});
  InsightQueries iq(*db);
  EXPECT_EQ(iq.khataCostProfit(s("k")), (KhataCostProfit{.cogs = 700, .costed = 1, .markup = 200, .revenue = 1000, .uncosted = 1}));
  EXPECT_EQ(iq.khataDiscountPaisa(s("k")), 40);
  EXPECT_EQ(iq.settlementWriteOffs(s("b"), day, day), (SettlementWriteOffs{.discountCount = 1, .discountPaisa = 40}));
  ins("loan_txns", {{"id", s("l1")}, {"business_id", s("b")}, {"kind", s("dead")}, {"amount_paisa", -500}, {"tx_date", at(day, QTime(23, 59, 59))}});
  ins("loan_txns", {{"id", s("l2")}, {"business_id", s("b")}, {"kind", s("dead")}, {"amount_paisa", -900}, {"tx_date", at(day.addDays(1), QTime(0, 0))}});
  EXPECT_EQ(iq.loanWriteOffs(s("b"), day, day), (CountPaisa{1, -500}));
}

TEST_F(Insights, WorthAsOfADay) {
  const QString b = s("b");
  const qint64 today = QDateTime::currentSecsSinceEpoch();
  ins("wallets", {{"id", s("w1")}, {"business_id", b}, {"opening_paisa", 1000}, {"created_at", today + 86400 * 3}});
  ins("wallets", {{"id", s("w2")}, {"business_id", b}, {"opening_paisa", 100}, {"created_at", 10}});
  ins("wallet_transactions", {{"id", s("t1")}, {"business_id", b}, {"wallet_id", s("w2")}, {"direction", s("out")}, {"amount_paisa", 30},
                              {"tx_date", 20}});
  ins("parties", {{"id", s("c")}, {"business_id", b}, {"kind", s("customer")}});
  ins("khatas", {{"id", s("k")}, {"business_id", b}, {"party_id", s("c")}, {"balance_paisa", 999}});
  ins("entries", {{"id", s("e1")}, {"business_id", b}, {"khata_id", s("k")}, {"type", s("gave")}, {"amount_paisa", 500}, {"entry_date", 10}});
  ins("entries", {{"id", s("e2")}, {"business_id", b}, {"khata_id", s("k")}, {"type", s("gave")}, {"amount_paisa", 70}, {"entry_date", today + 86400}});
  ins("products", {{"id", s("p")}, {"business_id", b}, {"buy_rate_paisa", 10}});
  ins("products", {{"id", s("norate")}, {"business_id", b}});
  ins("stock_movements", {{"id", s("m1")}, {"business_id", b}, {"product_id", s("p")}, {"qty", 3.0}, {"created_at", 10}});
  ins("stock_movements", {{"id", s("m2")}, {"business_id", b}, {"product_id", s("norate")}, {"variant_id", s("v1")}, {"qty", 1.0}, {"created_at", 10}});
  ins("stock_movements", {{"id", s("m3")}, {"business_id", b}, {"product_id", s("norate")}, {"variant_id", s("v2")}, {"qty", 1.0}, {"created_at", 10}});
  ins("stock_movements", {{"id", s("m4")}, {"business_id", b}, {"product_id", s("p")}, {"variant_id", s("tiny")}, {"qty", 0.00005}, {"created_at", 10}});
  ins("product_costs", {{"id", s("b|p|")}, {"business_id", b}, {"product_id", s("p")}, {"avg_cost_paisa", 20}, {"on_hand_value_paisa", 77}});
  WorthQueries wq(*db);
  const auto now = wq.worthMoneyAsOfOnce(b, QDate::currentDate());
  EXPECT_EQ(now.cashPaisa, 1070);  // today's bound reaches every stored row
  EXPECT_EQ(now.custLenaPaisa, 570);
  EXPECT_EQ(now.stockValuePaisa, 77);
  EXPECT_EQ(now.stockNoRateCount, 1);
  const auto past = wq.worthMoneyAsOfOnce(b, QDate::currentDate().addDays(-1));
  EXPECT_EQ(past.cashPaisa, 70);  // w1 is opened later and has nothing earlier
  EXPECT_EQ(past.custLenaPaisa, 500);
  EXPECT_EQ(past.stockValuePaisa, 60);  // the quantity then at today's average
  EXPECT_EQ(wq.khataCachedSignTotals(b), (KhataSignTotals{999, 0}));
}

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
  ins("entries", {{"id", s("e4")}, {"business_id", b}, {"khata_id", s("kh")}, {"note", s("Hidden")}, {"created_at", 400}});
  ins("entries", {{"id", s("e5")}, {"business_id", b}, {"khata_id", s("k2")}, {"note", s("Gone")}, {"deleted_at", 1}});
  NoteSuggestQueries nq(*db);
  EXPECT_EQ(nq.noteSuggestions(b, std::nullopt, s("k1")), (QStringList{s("Sugar"), s("Rice")}));
  ins("party_assignments", {{"id", s("as")}, {"business_id", b}, {"party_id", s("p")}, {"assigned_user_id", s("u")}});
  EXPECT_EQ(nq.noteSuggestions(b, s("u"), s("k1")), (QStringList{s("sugar")}));
  EXPECT_TRUE(nq.noteSuggestions(s("  "), std::nullopt, s("k1")).isEmpty());
}

TEST_F(Insights, Reminders) {
  ins("reminders", {{"id", s("mine")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"due_at", 20}});
  ins("reminders", {{"id", s("early")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"due_at", 10}});
  ins("reminders", {{"id", s("tagged")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"tag", s("zakat")}});
  ins("reminders", {{"id", s("other")}, {"business_id", s("b")}, {"created_by", s("v")}, {"kind", s("self")}});
  ins("reminders", {{"id", s("gone")}, {"business_id", s("b")}, {"created_by", s("u")}, {"kind", s("self")}, {"deleted_at", 5}});
  ReminderQueries rq(*db);
  QStringList ids;
  auto mine = rq.watchMyReminders(s("b"), s("u"));
  for (const auto& r : mine->value()) ids << r.id();
  EXPECT_EQ(ids, (QStringList{s("early"), s("mine")}));
  EXPECT_TRUE(rq.watchReminder(s("gone"))->value().has_value());
}

}  // namespace
