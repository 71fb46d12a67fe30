// Khata numbers of a series and the next supplier bill number.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// The numbers are listed in creation order, so the last one is the newest khata of the series,
// however large or small it is.
struct NoCase {
  const char* name;
  std::vector<qint64> createdInOrder;
  qint64 expected;
};

class NextKhataNo : public QueriesTest, public ::testing::WithParamInterface<NoCase> {};

// Each khata is created 1000 seconds after the one before, so the creation time alone settles
// which is newest. The prefix is stored as "A-" but asked for as "a-", so the cases also fail if
// the series is matched by letter case.
TEST_P(NextKhataNo, FollowsTheNewestOfTheSeriesPastTakenNumbers) {
  ledger->party(QStringLiteral("p1"));
  int n = 0;
  for (qint64 no : GetParam().createdInOrder) {
    ++n;
    ledger->khata(QStringLiteral("k%1").arg(n), QStringLiteral("p1"), 0, std::nullopt, QDateTime::fromSecsSinceEpoch(1000 * n), no);
    db->connection().run(QStringLiteral("UPDATE khatas SET khata_no_prefix = 'A-' WHERE id = ?"), QStringLiteral("k%1").arg(n));
  }
  EXPECT_EQ(Phase1Queries(*db).nextKhataNo(QStringLiteral("b1"), QStringLiteral("a-")), GetParam().expected);
}

// For {3, 1} the newest is 1 and 2 is free, so the answer is 2 and not 4. For {3, 2, 1} counting
// on from 1 meets 2 and 3, both taken, and stops at 4.
INSTANTIATE_TEST_SUITE_P(Cases, NextKhataNo,
                         ::testing::Values(NoCase{"in_order", {1, 2, 3}, 4}, NoCase{"newest_is_one", {3, 1}, 2},
                                           NoCase{"skips_taken", {3, 2, 1}, 4}, NoCase{"empty_series", {}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, SeriesCompareCaseInsensitivelyAndNullIsNotEmpty) {
  ledger->party(QStringLiteral("p1"));
  // k1 keeps an absent prefix and k2 is moved to the '' prefix, so the two are separate series:
  // one goes on from 5, the other from 9.
  ledger->khata(QStringLiteral("k1"), QStringLiteral("p1"), 0, std::nullopt, QDateTime::fromSecsSinceEpoch(10), 5);
  ledger->khata(QStringLiteral("k2"), QStringLiteral("p1"), 0, std::nullopt, QDateTime::fromSecsSinceEpoch(20), 9);
  db->connection().run(QStringLiteral("UPDATE khatas SET khata_no_prefix = '' WHERE id = 'k2'"));
  ledger->trash("khatas", QStringLiteral("k2"));
  Phase1Queries q(*db);
  EXPECT_EQ(q.nextKhataNo(QStringLiteral("b1"), std::nullopt), 6);
  EXPECT_EQ(q.nextKhataNo(QStringLiteral("b1"), QString()), 10) << "a trashed khata still takes its number";
  EXPECT_TRUE(q.khataNoExists(QStringLiteral("b1"), 9, QString(), std::nullopt));
  // The last argument leaves k1 itself out of the search, so a khata being edited does not clash
  // with its own number.
  EXPECT_FALSE(q.khataNoExists(QStringLiteral("b1"), 5, std::nullopt, std::nullopt, QStringLiteral("k1")));
  EXPECT_EQ(q.lastKhataNoParts(QStringLiteral("b1")), (KhataNoParts{std::nullopt, std::nullopt})) << "live khatas only";
}

struct BillCase {
  const char* name;
  std::vector<const char*> bills;  // oldest first; the last one is the newest
  const char* expected;
};

class NextBill : public QueriesTest, public ::testing::WithParamInterface<BillCase> {};

TEST_P(NextBill, IncrementsTheLastDigitRun) {
  int n = 0;
  for (const char* b : GetParam().bills) {
    ++n;
    // created_at is the running index, which makes the last bill in the list the newest.
    db->connection().run(QStringLiteral("INSERT INTO supplier_purchases (id, business_id, amount_paisa, purchase_date, bill_no, created_at, "
                                        "updated_at) VALUES (?, 'b1', 100, 0, ?, ?, 0)"),
                         QStringLiteral("s%1").arg(n), QString::fromUtf8(b), qint64(n));
  }
  EXPECT_EQ(Phase1Queries(*db).nextSupplierBillNo(QStringLiteral("b1")), QString::fromUtf8(GetParam().expected));
}

// Padding is kept (0099 becomes 0100) until the number outgrows it (9 becomes 10), and text after
// the digits stays, as in 2024/16-A. After INV-009 the number 010 is taken, so 011 is given. A run
// of 16 digits is not incremented and the answer is 1.
INSTANTIATE_TEST_SUITE_P(Cases, NextBill,
                         ::testing::Values(BillCase{"padded", {"INV-0099"}, "INV-0100"}, BillCase{"short", {"B7"}, "B8"},
                                           BillCase{"grows", {"B9"}, "B10"}, BillCase{"last_run_counts", {"2024/15-A"}, "2024/16-A"},
                                           BillCase{"skips_taken", {"INV-010", "INV-009"}, "INV-011"},
                                           BillCase{"no_digits", {"1", "abc"}, "2"}, BillCase{"too_long", {"A1234567890123456"}, "1"},
                                           BillCase{"none", {}, "1"}, BillCase{"trimmed", {"  X41 "}, "X42"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
