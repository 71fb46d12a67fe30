// The people list, duplicate phones, the "show_guarantees" rule and the customer home.
#include <gtest/gtest.h>

#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Sorted, so the tests that use it compare who is listed and not in which order.
QStringList partyIds(const QList<PartyListItem>& items) {
  QStringList out;
  for (const auto& it : items) out << it.party.id();
  out.sort();
  return out;
}

// cust owes 300 on k1 and 500 on kh, which sits in a hidden group. alsoGuar is a guarantor only
// through the khata_guarantors row on k1, while guar is one by its own kind. The tests below lean
// on both differences.
class People : public QueriesTest {
 protected:
  void SetUp() override {
    QueriesTest::SetUp();
    ledger->party(QStringLiteral("cust"), QStringLiteral("Customer"));
    ledger->party(QStringLiteral("guar"), QStringLiteral("Guarantor"), QStringLiteral("guarantor"));
    ledger->party(QStringLiteral("supp"), QStringLiteral("Supplier"), QStringLiteral("supplier"));
    ledger->party(QStringLiteral("alsoGuar"), QStringLiteral("Stands Guarantee"));
    ledger->khata(QStringLiteral("k1"), QStringLiteral("cust"), 300, std::nullopt, day(-10), 12);
    ledger->khata(QStringLiteral("kh"), QStringLiteral("cust"), 500, std::nullopt, day(-10), 13);
    ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("kh"));
    // The stored balance is 300 + 500 = 800, so it includes the hidden khata.
    db->connection().run(QStringLiteral("UPDATE parties SET balance_paisa = 800 WHERE id = 'cust'"));
    db->connection().run(QStringLiteral("INSERT INTO khata_guarantors (id, business_id, khata_id, guarantor_party_id, created_at, "
                                        "updated_at) VALUES ('kg', 'b1', 'k1', 'alsoGuar', 0, 0)"));
    db->connection().run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, created_at, updated_at) VALUES "
                                        "('ph', 'b1', 'alsoGuar', '03001234567', 0, 0)"));
  }
};

TEST_F(People, KindsCountsAndSearch) {
  Phase1Queries q(*db);
  // The customer list takes in guarantors too and leaves out only the supplier.
  EXPECT_EQ(partyIds(q.homeList(QStringLiteral("b1"), QStringLiteral("customer"), 500, {}, {})),
            (QStringList{"alsoGuar", "cust", "guar"}));
  // Both ways of being a guarantor count: the party's kind (guar) and a guarantee given on a khata
  // (alsoGuar).
  EXPECT_EQ(partyIds(q.homeList(QStringLiteral("b1"), QStringLiteral("guarantor"), 500, {}, {})), (QStringList{"alsoGuar", "guar"}));
  const auto cust = q.homeList(QStringLiteral("b1"), QStringLiteral("any"), 500, QStringLiteral("Customer"), {});
  ASSERT_EQ(cust.size(), 1);
  EXPECT_EQ(cust[0].activeKhatas, 1) << "the hidden-group khata is not counted";
  EXPECT_EQ(cust[0].khataLabels, QStringLiteral("12"));
  EXPECT_EQ(cust[0].hiddenPaisa, 500);
  // A hit by name reports no phone; cust was not found through a number here.
  EXPECT_FALSE(cust[0].matchedPhone.has_value());
  EXPECT_EQ(partyIds(q.homeList(QStringLiteral("b1"), QStringLiteral("any"), 500, QStringLiteral("1234"), {})),
            (QStringList{"alsoGuar", "cust"}))
      << "a guarantor's phone finds the owner of the guaranteed khata too";
  HomeListOptions hide;
  hide.hideSettled = true;
  // 500 in all less 500 hidden leaves 0 to show, so cust drops out together with the parties that
  // owe nothing.
  db->connection().run(QStringLiteral("UPDATE parties SET balance_paisa = 500 WHERE id = 'cust'"));
  EXPECT_EQ(partyIds(q.homeList(QStringLiteral("b1"), QStringLiteral("any"), 500, {}, hide)), QStringList{})
      << "a balance held only in hidden groups counts as settled";
  // The count agrees with the three parties of the customer list above.
  EXPECT_EQ(q.watchPartyCount(QStringLiteral("b1"), QStringLiteral("customer"), {})->value(), 3);
}

// The orders by a khata figure pick their page first: every page is the head of the
// whole order, which only live, shown khatas decide (a hidden-group khata, a settled or
// trashed one and a closed one count as the rule says), ties by the latest update.
TEST_F(People, KhataFigureOrdersPickTheirPageFirst) {
  // The rows of SetUp are cleared so that only the parties a to g take part in the ranking.
  db->connection().run(QStringLiteral("DELETE FROM khata_guarantors"));
  db->connection().run(QStringLiteral("DELETE FROM khata_group_members"));
  db->connection().run(QStringLiteral("DELETE FROM khatas"));
  db->connection().run(QStringLiteral("DELETE FROM parties"));
  const QStringList ids = {"a", "b", "c", "d", "e", "f", "g"};
  for (int i = 0; i < ids.size(); ++i) {
    ledger->party(ids[i]);
    // Later letters get a later update time, 100 for a up to 106 for g. This decides the ties: d
    // (103) comes before a (100), and g (106) before e (104).
    db->connection().run(QStringLiteral("UPDATE parties SET updated_at = ? WHERE id = ?"), qint64(100 + i), ids[i]);
  }
  // By due date the shown khatas give f day 1, b day 2, d and a day 5, c day 7. g has no khata and
  // e only a trashed one, so they have no date and come last.
  ledger->khata(QStringLiteral("a1"), QStringLiteral("a"), 100, day(5));
  ledger->khata(QStringLiteral("b1"), QStringLiteral("b"), 100, day(2));
  ledger->khata(QStringLiteral("b2"), QStringLiteral("b"), 100, day(9));
  ledger->khata(QStringLiteral("c1"), QStringLiteral("c"), 100, day(7));
  ledger->khata(QStringLiteral("c2"), QStringLiteral("c"), 100, day(-3));  // hidden: does not count
  ledger->hiddenGroup(QStringLiteral("g"), QStringLiteral("c2"));
  // The settled khata gives d no due date, yet it is still active and counts as one of d's two in
  // the "khatas" order.
  ledger->khata(QStringLiteral("d1"), QStringLiteral("d"), 0, day(-5));  // settled: no due date
  ledger->khata(QStringLiteral("d2"), QStringLiteral("d"), 100, day(5));  // ties with a: d updated later
  ledger->khata(QStringLiteral("e1"), QStringLiteral("e"), 100, day(-9));  // trashed
  ledger->trash("khatas", QStringLiteral("e1"));
  ledger->khata(QStringLiteral("f1"), QStringLiteral("f"), 100, day(1));
  ledger->khata(QStringLiteral("f2"), QStringLiteral("f"), 100);
  ledger->khata(QStringLiteral("f3"), QStringLiteral("f"), 100);
  db->connection().run(QStringLiteral("UPDATE khatas SET status = 'closed' WHERE id = 'f3'"));
  struct Case {
    const char* sort;
    QStringList order;
  };
  const Case cases[] = {
      {"overdue", {"f", "b", "d", "a", "c", "g", "e"}},
      {"khatas", {"f", "d", "b", "c", "a", "g", "e"}},  // two active each for f, d, b (f3 closed, c2 hidden)
  };
  Phase1Queries q(*db);
  for (const Case& c : cases) {
    HomeListOptions o;
    o.sort = QString::fromLatin1(c.sort);
    // Small limits are the real check. With limit 1 the overdue order must give f, though g was
    // updated last; a page cut by update time and sorted afterwards would give g.
    for (int limit = 1; limit <= ids.size(); ++limit) {
      QStringList got;
      for (const PartyListItem& it : q.homeList(QStringLiteral("b1"), QStringLiteral("any"), limit, {}, o)) got << it.party.id();
      EXPECT_EQ(got, c.order.mid(0, limit)) << c.sort << " limit " << limit;
    }
  }
}

TEST_F(People, NotBoughtDaysByCalendar) {
  // The last purchase of cust is 31 calendar days back, past the limit of 30, while that of recent
  // is 5 days back and stays under it.
  ledger->entry(QStringLiteral("e31"), QStringLiteral("k1"), QStringLiteral("gave"), 10, midnight(-31));
  ledger->party(QStringLiteral("recent"), QStringLiteral("Recent"));
  ledger->khata(QStringLiteral("kr"), QStringLiteral("recent"), 10);
  ledger->entry(QStringLiteral("e5"), QStringLiteral("kr"), QStringLiteral("gave"), 10, day(-5));
  HomeListOptions o;
  o.notBoughtDays = 30;
  const auto items = Phase1Queries(*db).homeList(QStringLiteral("b1"), QStringLiteral("any"), 500, {}, o);
  ASSERT_EQ(partyIds(items), (QStringList{"cust"})) << "never bought is not listed";
  EXPECT_EQ(items[0].notBoughtDays(), 31);
  // A date in the future counts as 0 days and never as a negative number.
  EXPECT_EQ(notBoughtDaysSince(day(3)), 0);
}

// The steps build on one another: first a live owner of the number, then that owner in the trash,
// then a second, live party with the same number. Changing an early step changes what the later
// ones prove.
TEST_F(People, DuplicatePhonePrefersALiveParty) {
  Phase1Queries q(*db);
  const QSet<QString> typed{QStringLiteral("03001234567")};
  auto found = q.findPartyWithPhone(QStringLiteral("b1"), QStringLiteral("customer"), typed, std::nullopt);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->party.id(), QStringLiteral("alsoGuar"));
  EXPECT_FALSE(found->trashed);
  // Leaving out the party being edited keeps its own phone from being reported as a duplicate.
  EXPECT_FALSE(q.findPartyWithPhone(QStringLiteral("b1"), QStringLiteral("customer"), typed, QStringLiteral("alsoGuar")));
  // The search stays within the kind asked for, so a customer's number does not clash for a
  // supplier.
  EXPECT_FALSE(q.findPartyWithPhone(QStringLiteral("b1"), QStringLiteral("supplier"), typed, std::nullopt));
  ledger->trash("parties", QStringLiteral("alsoGuar"));
  ledger->trash("party_phones", QStringLiteral("ph"));
  found = q.findPartyWithPhone(QStringLiteral("b1"), QStringLiteral("customer"), typed, std::nullopt);
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->trashed) << "a trashed party's trashed phone still counts";
  // The WhatsApp field is searched as well, and the number matches although it is written with +92
  // and spaces instead of the leading 0. cust is live, so it now wins over the trashed alsoGuar.
  db->connection().run(QStringLiteral("UPDATE parties SET whatsapp = '+92 300 1234567' WHERE id = 'cust'"));
  found = q.findPartyWithPhone(QStringLiteral("b1"), QStringLiteral("customer"), typed, std::nullopt);
  EXPECT_EQ(found->party.id(), QStringLiteral("cust"));
  EXPECT_FALSE(found->trashed);
}

// The rows are inserted in the order given, and that matters for the "party" scope: the position
// of a row picks which of the user's two parties it belongs to.
struct VisibilityCase {
  const char* name;
  std::vector<std::tuple<const char*, bool>> rows;  // scope, value
  bool hidden;
};

class GuaranteeVisibility : public QueriesTest, public ::testing::WithParamInterface<VisibilityCase> {};

// One user is linked to two parties, and the answer is a single one for both. The narrowest scope
// that has a row decides, party before tag before all, and within it one row that is off is enough
// to hide.
TEST_P(GuaranteeVisibility, MostSpecificScopeDecides) {
  ledger->party(QStringLiteral("me1"), QStringLiteral("Me"));
  ledger->party(QStringLiteral("me2"), QStringLiteral("Me too"));
  // The quote in the user id checks that cvsHiddenSql escapes it; unescaped, it would end the SQL
  // string early and the query would fail.
  db->connection().run(QStringLiteral("UPDATE parties SET linked_user_id = 'o''brien' WHERE id IN ('me1', 'me2')"));
  // Only me1 carries the tag t1, so a tag row reaches the user through that party alone.
  db->connection().run(QStringLiteral("INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) "
                                      "VALUES ('pt', 'b1', 'me1', 't1', 0, 0)"));
  int n = 0;
  for (const auto& [scope, value] : GetParam().rows) {
    const QString s = QString::fromLatin1(scope);
    // An even row index means me1 and an odd one me2. In "party_on_beats_all_off" the party row
    // has index 1 and goes to me2, and it lifts the "all" row for the user as a whole.
    const QString party = s == QLatin1String("party") ? (n % 2 ? QStringLiteral("me2") : QStringLiteral("me1")) : QString();
    db->connection().run(QStringLiteral("INSERT INTO customer_visibility_settings (id, business_id, scope, tag_id, party_id, setting_key, "
                                        "value, created_at, updated_at) VALUES (?, 'b1', ?, ?, ?, 'show_guarantees', ?, 0, 0)"),
                         QStringLiteral("c%1").arg(n++), s, s == QLatin1String("tag") ? std::optional<QString>(QStringLiteral("t1")) : std::nullopt,
                         party.isEmpty() ? std::nullopt : std::optional<QString>(party), value);
  }
  // The function returns a bare SQL expression, so it is put behind a SELECT here; any value other
  // than 0 means hidden.
  const sql::Sql q = sql::Sql("SELECT ") + Phase1Queries::cvsHiddenSql(QStringLiteral("'b1'"), QStringLiteral("o'brien"));
  EXPECT_EQ(sql::scalar<qint64>(db->connection(), q) != 0, GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuaranteeVisibility,
    ::testing::Values(VisibilityCase{"no_rows_shown", {}, false}, VisibilityCase{"all_off", {{"all", false}}, true},
                      VisibilityCase{"party_on_beats_all_off", {{"all", false}, {"party", true}}, false},
                      VisibilityCase{"tag_off_beats_all_on", {{"all", true}, {"tag", false}}, true},
                      VisibilityCase{"one_of_two_party_rows_off", {{"party", true}, {"party", false}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The khatas cover one case each: overdue by a day, due today, in advance with a negative balance,
// and one with an installment plan. In the plan i1 is paid, i2 has 200 of 300 left and is 10 days
// late, and i3 is due in 20 days.
TEST_F(QueriesTest, CustomerCardsSummaryAndInstallmentInfo) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("plainDue"), QStringLiteral("p"), 400, midnight(-1));
  ledger->khata(QStringLiteral("plainToday"), QStringLiteral("p"), 300, midnight(0));
  ledger->khata(QStringLiteral("advance"), QStringLiteral("p"), -100, midnight(-5));
  ledger->khata(QStringLiteral("inst"), QStringLiteral("p"), 900, midnight(-50));
  ledger->plan(QStringLiteral("pl"), QStringLiteral("inst"));
  ledger->installment(QStringLiteral("i1"), QStringLiteral("pl"), 1, midnight(-40), 300, 300, QStringLiteral("paid"));
  ledger->installment(QStringLiteral("i2"), QStringLiteral("pl"), 2, midnight(-10), 300, 100, QStringLiteral("overdue"));
  ledger->installment(QStringLiteral("i3"), QStringLiteral("pl"), 3, midnight(20), 300);
  ledger->entry(QStringLiteral("r"), QStringLiteral("plainDue"), QStringLiteral("received"), 70, day(-3));
  CustomerHomeQueries q(*db);

  const auto cards = q.customerKhataCards(QStringLiteral("p"), day(0));
  ASSERT_EQ(cards.size(), 4);
  EXPECT_EQ(cards[0].khata.id(), QStringLiteral("inst"));
  // With a plan the installments decide: 300 - 100 = 200 is overdue, not the whole balance of 900,
  // although the khata's own due date is 50 days past.
  EXPECT_EQ(cards[0].overduePaisa, 200);
  EXPECT_EQ(cards[0].nextDuePaisa, 200) << "the earliest unpaid installment, overdue or not";
  EXPECT_EQ(cards[0].installmentCount, 3);
  EXPECT_EQ(cards[0].paidInstallmentCount, 1);
  EXPECT_EQ(cards[1].overduePaisa, 400);
  EXPECT_EQ(cards[2].overduePaisa, 0) << "due today is not overdue";

  const CustomerHomeSummary s = q.khataSetSummary(sql::Sql("khatas.party_id = 'p' AND khatas.deleted_at IS NULL"), day(0));
  // The balance is 400 + 300 - 100 + 900 = 1500, so the advance is taken off. 70 is the payment
  // received, 600 is the overdue 400 + 200, and the final 4 counts the khatas.
  EXPECT_EQ(s, (CustomerHomeSummary{1500, 70, 600, 900, 4}));
  // A set without khatas gives a summary of zeros and no error.
  EXPECT_EQ(q.khataSetSummary(sql::Sql("khatas.party_id = 'nobody'"), day(0)), CustomerHomeSummary{});

  const auto info = q.khataQistInfo(QStringLiteral("inst"), day(0));
  ASSERT_TRUE(info.has_value());
  // One installment is overdue with 200 left, 10 days late. The next one here is the coming 300 in
  // 20 days, unlike the card, whose next due amount is the overdue 200. One of three is paid.
  EXPECT_EQ(*info, (KhataQistInfo{1, 200, 10, 300, today.addDays(20), 1, 3}));
  // A khata without a plan has no installment info at all, even when it is overdue.
  EXPECT_FALSE(q.khataQistInfo(QStringLiteral("plainDue"), day(0)).has_value());
  // The amount offered for payment is the rest of the earliest unpaid installment, 200, when there
  // is a plan, and the whole balance, 300, when there is none.
  EXPECT_EQ(q.khataPayPrefillPaisa(QStringLiteral("inst")), 200);
  EXPECT_EQ(q.khataPayPrefillPaisa(QStringLiteral("plainToday")), 300);
}

// The khata holds a markup entry, a goods entry with a blank note and a payment against the
// markup. The reads have to tell the markup from the goods, though both are stored as "gave".
TEST_F(QueriesTest, KhataItemsAndMarkup) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  ledger->entry(QStringLiteral("m"), QStringLiteral("k"), QStringLiteral("gave"), 5000, day(-9), std::nullopt, QStringLiteral("Installment profit"), 1);
  ledger->entry(QStringLiteral("g"), QStringLiteral("k"), QStringLiteral("gave"), 90000, day(-9), std::nullopt, QStringLiteral("  "), 2);
  ledger->entry(QStringLiteral("back"), QStringLiteral("k"), QStringLiteral("received"), 2000, day(-2), QStringLiteral("markup"));
  RedesignHomeQueries q(*db);
  // The markup entry was added first and is just as old, so taking the first "gave" entry would
  // return the wrong one.
  EXPECT_EQ(q.principalGaveEntry(QStringLiteral("k"))->id(), QStringLiteral("g"));
  // 5000 of markup less the 2000 given back leaves 3000.
  EXPECT_EQ(q.installmentMarkupPaisa(QStringLiteral("k")), 3000);
  EXPECT_EQ(q.khataItems(QStringLiteral("k")), QStringList{}) << "a blank note gives no item";
  // The second name has spaces around it on purpose: the two reads below treat it differently.
  for (const auto& [id, name, pos] : {std::tuple{"s1", "Fan", 1}, std::tuple{"s2", " Fan ", 2}, std::tuple{"s3", "Iron", 3}})
    db->connection().run(QStringLiteral("INSERT INTO sale_items (id, business_id, entry_id, name, qty, sale_date, position, created_at, "
                                        "updated_at) VALUES (?, 'b1', 'g', ?, 1, 0, ?, 0, 0)"),
                         QString::fromLatin1(id), QString::fromLatin1(name), qint64(pos));
  // Sums trim the names before grouping, so "Fan" and " Fan " become one line with 1 + 1 = 2, and
  // Iron is the second line.
  const auto sums = q.khataSaleLineSums(QStringLiteral("k"));
  ASSERT_EQ(sums.size(), 2);
  EXPECT_EQ(sums[0], (KhataProductLine{QStringLiteral("Fan"), std::nullopt, 2.0}));
  // The name list neither trims nor merges; it gives each sale line as stored, by position.
  EXPECT_EQ(q.khataProductNames(QStringLiteral("k")), (QStringList{"Fan", " Fan ", "Iron"}));
}

}  // namespace

// One sale of two products writes both movements in the same second: the product sold
// first comes first, whatever the products' own ids say.
TEST_F(QueriesTest, ProductsOfOneSaleKeepTheOrderTheyWereSold) {
  ledger->party(QStringLiteral("p"));
  ledger->khata(QStringLiteral("k"), QStringLiteral("p"));
  ledger->entry(QStringLiteral("sale"), QStringLiteral("k"), QStringLiteral("gave"), 9000, day(-1));
  // The product ids sort the opposite way to the sale: "a-older" is the iron, sold second.
  // Ordering by product id would put Iron first and fail the test.
  for (const auto& [id, name] : {std::pair{"a-older", "Iron"}, std::pair{"z-newer", "Fan"}})
    db->connection().run(QStringLiteral("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES (?, 'b1', ?, 0, 0)"),
                         QString::fromLatin1(id), QString::fromLatin1(name));
  // Sold in this order: the fan, then the iron; the movement ids rise as they are written.
  for (const auto& [id, product] : {std::pair{"m1", "z-newer"}, std::pair{"m2", "a-older"}})
    db->connection().run(QStringLiteral("INSERT INTO stock_movements (id, business_id, product_id, qty, reason, entry_id, created_at, "
                                        "updated_at) VALUES (?, 'b1', ?, -1, 'sale', 'sale', 5000, 5000)"),
                         QString::fromLatin1(id), QString::fromLatin1(product));
  RedesignHomeQueries q(*db);
  const auto watch = q.watchKhataProductLines(QStringLiteral("k"));
  QStringList watched;
  for (const KhataProductLine& l : watch->value()) watched << l.name;
  // Three separate reads show the products of a sale, and all of them must agree on the order, so
  // they share one expectation and are named in the failure text.
  const struct {
    const char* read;
    QStringList names;
  } cases[] = {
      {"the khata's sold products", watched},
      {"the entry's product names", q.entryProductNamesFor({QStringLiteral("sale")}).value(QStringLiteral("sale"))},
      {"the khata's items without sale lines", q.khataProductNames(QStringLiteral("k"))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, (QStringList{"Fan", "Iron"})) << c.read;
}
