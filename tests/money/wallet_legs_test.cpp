// Split rules: the four refusals, the generation key and derived ids, the leading leg,
// composition, the JSON form and the payment word.
#include <gtest/gtest.h>

#include "core/repos/expense_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_legs.h"
#include "core/util/errors.h"
#include "db/tables/wallet_transactions.h"

namespace qirvane {
namespace {

// Builds a stored leg in which wallet and amount are the parts that vary, along with an id made
// from the wallet. Date, source and direction are fixed, so a comparison of rows can differ by
// wallet and amount alone.
db::WalletTransaction legRow(const QString& wallet, qint64 amount) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::WalletTransaction(QStringLiteral("id-") + wallet, t, std::nullopt, t, std::nullopt, std::nullopt,
                               std::nullopt, "b", wallet, "in", amount, t, "entry", QString("e"), std::nullopt,
                               std::nullopt);
}

// The cases also pin which refusal speaks first. Legs A 0 and A 500 are a duplicate as well, yet
// the amount message is expected, so amounts are checked before duplicates. An empty list with
// total 0 and the pair 500 and -1 with total 499 both add up, so the sum check alone would let
// them through.
TEST(WalletLegs, AssertLegsMessages) {
  struct Case {
    QList<WalletLeg> legs;
    qint64 total;
    const char* message;  // nullptr: passes
  };
  const Case cases[] = {
      {{{"A", 1000}}, 1000, nullptr},
      {{{"A", 999}}, 1000, "legs sum 999 != payment 1000"},
      {{}, 0, "payment needs at least one leg"},
      {{{"A", 0}, {"A", 500}}, 500, "leg amount must be > 0"},
      {{{"A", 500}, {"A", 500}}, 1000, "duplicate wallet in split"},
      {{{"A", 500}, {"B", -1}}, 499, "leg amount must be > 0"},
      {{{"A", 600}, {"B", 300}}, 1000, "legs sum 900 != payment 1000"},
  };
  for (const auto& c : cases) {
    if (!c.message) {
      EXPECT_NO_THROW(assertLegs(c.legs, c.total));
      continue;
    }
    try {
      assertLegs(c.legs, c.total);
      // Reached when nothing was thrown. Without it a refusal that has gone missing would pass
      // unnoticed.
      ADD_FAILURE() << "no refusal for " << c.message;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
    }
  }
}

TEST(WalletLegs, GenerationKeyAndDerivedIds) {
  // Ten minutes before midnight, local time. The key must take the local calendar day: in a zone
  // behind UTC, a day read in UTC would already be 2024-03-06.
  const QDateTime d(QDate(2024, 3, 5), QTime(23, 50));
  // Legs are put in wallet order before they are joined, so w1 comes first though w2 was given
  // first.
  EXPECT_EQ(legGenFor(d, "in", {{"w2", 500}, {"w1", 300}}), "2024-03-05|in|w1=300,w2=500");
  const QString key = legGenFor(d, "in", {{"w2", 500}, {"w1", 300}});
  EXPECT_EQ(key, legGenFor(d, "in", {{"w1", 300}, {"w2", 500}}));
  const QString id = derivedLegId("entry", "e1", key, "w1");
  EXPECT_EQ(id, derivedLegId("entry", "e1", legGenFor(d, "in", {{"w1", 300}, {"w2", 500}}), "w1"));
  // Any change to the split, the date or the direction moves every id.
  for (const QString& other : {legGenFor(d, "in", {{"w1", 301}, {"w2", 499}}),
                               legGenFor(d.addDays(1), "in", {{"w1", 300}, {"w2", 500}}),
                               legGenFor(d, "out", {{"w1", 300}, {"w2", 500}})}) {
    // The first variant still adds up to 800, and the other two keep both amounts, so a changed id
    // can't come from the total.
    EXPECT_NE(derivedLegId("entry", "e1", other, "w1"), id);
    EXPECT_NE(derivedLegId("entry", "e1", other, "w2"), derivedLegId("entry", "e1", key, "w2"));
  }
  EXPECT_EQ(id.size(), 36);
  // Index 14 is the first character of the third group, after eight characters, a dash, four
  // characters and a dash. A UUID keeps its version digit there.
  EXPECT_EQ(id[14], QLatin1Char('5'));
  // Every device must derive the same ids: name-based (SHA-1) in the URL namespace over
  // the exact seed texts, figures worked out apart from this code.
  const std::pair<QString, const char*> known[] = {
      {id, "ccee2847-60c8-547d-be46-09baf2f52146"},
      {cashWalletIdFor("biz"), "d07fea5a-d391-5ea8-84bc-e98fbf7acb4d"},
      {drawerWalletIdFor("biz"), "7e2efda9-d7dc-55a0-b59c-d5f43bf59128"},
      {expenseReminderIdFor("e1"), "80b0694c-7566-53f7-8b9b-8cff3b239121"},
  };
  for (const auto& [derived, expected] : known) EXPECT_EQ(derived, QLatin1String(expected));
}

TEST(WalletLegs, PrimaryLegAndComposition) {
  EXPECT_EQ(primaryLegOf({{"b", 500}, {"a", 500}}).walletId, "a");
  EXPECT_EQ(primaryLegOf({{"a", 500}, {"b", 500}}).walletId, "a");
  // The largest amount leads and a tie goes to the lower wallet id: z and c both hold 900, so c
  // wins although z is listed first.
  EXPECT_EQ(primaryLegOf({{"a", 100}, {"z", 900}, {"c", 900}}).walletId, "c");
  EXPECT_TRUE(sameComposition({{"A", 300}, {"B", 700}}, {legRow("B", 700), legRow("A", 300)}));
  // A surplus row makes the composition differ even with amount 0, so rows must match the legs one
  // for one and not just by sum.
  EXPECT_FALSE(sameComposition({{"A", 300}, {"B", 700}}, {legRow("A", 300), legRow("B", 700), legRow("C", 0)}));
  EXPECT_FALSE(sameComposition({{"A", 300}, {"B", 700}}, {legRow("A", 300), legRow("C", 700)}));
  EXPECT_EQ(legsOfRows({legRow("B", 700)}), (QList<WalletLeg>{{"B", 700}}));
}

TEST(WalletLegs, JsonFormAndPaymentWord) {
  using J = Payload::Json;
  const QList<WalletLeg> legs{{"w", 250}, {"x", 5}};
  EXPECT_EQ(decodeLegs(encodeLegs(legs)), legs);
  EXPECT_EQ(encodeLegs({{"w", 250}}).dump(), R"([{"wallet_id":"w","amount_paisa":250}])");
  // One bad leg refuses the whole list: in the last text the first leg is fine, but the second has
  // its amount as a string.
  for (const char* bad : {"[]", R"(["w"])", R"([{"amount_paisa":5}])", R"([{"wallet_id":"w","amount_paisa":0}])",
                          R"([{"wallet_id":"","amount_paisa":5}])", R"({"wallet_id":"w"})",
                          R"([{"wallet_id":"w","amount_paisa":5},{"wallet_id":"v","amount_paisa":"5"}])"})
    EXPECT_FALSE(decodeLegs(J::parse(bad))) << bad;
  // A fraction is cut off, not rounded: 250.9 gives 250.
  EXPECT_EQ(decodeLegs(J::parse(R"([{"wallet_id":"w","amount_paisa":250.9}])")), (QList<WalletLeg>{{"w", 250}}));
  const QSet<QString> cash{"cash", "drawer"};
  EXPECT_EQ(paymentWordFor({{"cash", 1}, {"drawer", 2}}, cash), "cash");
  // A single wallet outside the cash set is enough to turn the word to online, while no legs at
  // all count as cash.
  EXPECT_EQ(paymentWordFor({{"cash", 1}, {"bank", 2}}, cash), "online");
  EXPECT_EQ(paymentWordFor({}, cash), "cash");
}

}  // namespace
}  // namespace qirvane
