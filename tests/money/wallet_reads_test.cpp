// Wallet transaction reads: the filter value and its JSON form, search, totals,
// statements and running balances.
#include "money_fixture.h"

#include "core/db/queries/phase1_queries.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/wallet_tx_filter.h"
#include "core/util/uuid.h"

namespace qirvane {
namespace {

TEST(WalletTxFilterTest, JsonCopyAndCounts) {
  const WalletTxFilter empty;
  EXPECT_EQ(empty.toJson().toString(), "{}");
  EXPECT_FALSE(empty.active());
  Payload bad;
  // Unreadable input falls back field by field: a date that can't be parsed is left unset and a
  // blank sort becomes newest, while the good minimum of 5 is still kept.
  bad.set("from", "yesterday").set("sort", "  ").set("min", qint64(5));
  const auto read = WalletTxFilter::fromJson(bad);
  EXPECT_FALSE(read.from);
  EXPECT_EQ(read.sort, "newest");
  EXPECT_EQ(read.minPaisa, 5);
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
  WalletTxFilter::Changes c;
  c.from = t;
  // Clearing wins over a date given in the same change.
  c.clearDates = true;
  EXPECT_FALSE(empty.copyWith(c).from);
  WalletTxFilter::Changes d;
  d.from = t;
  d.to = t;
  d.minPaisa = 1;
  d.maxPaisa = 2;
  const auto f = empty.copyWith(d);
  // Four fields are set but they count as two, because both dates make one filter and both amounts
  // make another.
  EXPECT_EQ(f.activeCount(), 2);
  EXPECT_EQ(WalletTxFilter::fromJson(f.toJson()), f);
  // Equal filters must hash alike, or a filter read back from JSON would miss its own entry in a
  // hash table.
  EXPECT_EQ(qHash(WalletTxFilter::fromJson(f.toJson())), qHash(f));
}

// Works on one wallet that opens with 1000 paisa, so every balance below starts from 1000 and not
// from zero.
class WalletReadsTest : public test::MoneyFixture {
 protected:
  void SetUp() override {
    MoneyFixture::SetUp();
    repo = std::make_unique<WalletRepo>(*db);
    NewWallet w;
    w.actorUserId = "u";
    w.businessId = "biz";
    w.kind = "bank";
    w.name = "A";
    w.id = QString("A");
    w.openingPaisa = 1000;
    repo->createWallet(w);
  }
  // Writes one leg to wallet A under a random source id, so that legs of the same source kind
  // still belong to different records.
  QString leg(const QString& dir, qint64 amount, const QString& source, const QString& note, const QDateTime& d) {
    QString id;
    db->transaction([&] {
      id = repo->ops().addInTx({"u", amount, "biz", dir, note, source, d, "A", std::nullopt, uuidV7()});
    });
    // The clock moves after each leg, so no two legs share a writing time.
    clock.advance(1000);
    return id;
  }
  // Reads through the watch, but takes its value at once, without waiting for a change.
  QList<qint64> amounts(const WalletTxFilter& f) {
    QList<qint64> out;
    const auto watch = repo->watchTransactions("A", std::nullopt, f, 40, false);
    for (const auto& r : watch->value()) out << r.amountPaisa();
    return out;
  }
  std::unique_ptr<WalletRepo> repo;
};

TEST_F(WalletReadsTest, SearchSortTotalsAndBalances) {
  const QString first = leg("in", 120, "entry", "Rice from Ali", day(2024, 3, 1));
  leg("out", 125, "expense", "tea", day(2024, 3, 2));
  leg("in", 900, "manual", "", day(2024, 3, 3));
  WalletTxFilter f;
  // With no sort set the latest date comes first.
  EXPECT_EQ(amounts(f), (QList<qint64>{900, 125, 120}));
  f.query = "RICE";
  EXPECT_EQ(amounts(f), (QList<qint64>{120}));
  // Digits are looked for in the amount: 12 finds 125 and 120 but not 900, and no note here holds
  // a digit.
  f.query = "12";
  EXPECT_EQ(amounts(f), (QList<qint64>{125, 120}));
  // The source word is searched as well: exp matches expense, while that leg's note is tea.
  f.query = "exp";
  EXPECT_EQ(amounts(f), (QList<qint64>{125}));
  // A query of blanks counts as no query, so every leg comes back.
  f.query = "   ";
  f.sort = "biggest";
  EXPECT_EQ(amounts(f), (QList<qint64>{900, 125, 120}));
  WalletTxFilter to;
  // The upper bound is inclusive: the leg dated 2 March stays and the one of 3 March goes.
  to.to = day(2024, 3, 2);
  EXPECT_EQ(amounts(to), (QList<qint64>{125, 120}));
  WalletTxFilter out;
  out.direction = "out";
  // The pair is money in, then money out. The direction filter leaves just the 125 that went out,
  // and the opening amount is not part of either figure.
  EXPECT_EQ(repo->watchPeriodTotals("A", out, false)->value(), (std::pair<qint64, qint64>{0, 125}));
  WalletTxFilter biggest;
  biggest.sort = "biggest";
  // A statement runs from the oldest leg on whatever sort the filter asks for, since running
  // balances make sense in date order alone. Sorted by size, 900 would be first.
  EXPECT_EQ(repo->statementRows("A", std::nullopt, biggest).first().amountPaisa(), 120);
  EXPECT_EQ(repo->balanceBefore("nope", day(2024, 3, 2)), 0);
  // Without a date this is the opening amount, not the current balance.
  EXPECT_EQ(repo->balanceBefore("A"), 1000);
  // The day asked for is left out, so the 900 of 3 March is not in the 995.
  EXPECT_EQ(repo->balanceBefore("A", day(2024, 3, 3)), 1000 + 120 - 125);
  // Includes the leg itself: 1000 and 120. For an id that is not found the answer is the opening
  // amount.
  EXPECT_EQ(repo->watchBalanceAfter("A", first)->value(), 1120);
  EXPECT_EQ(repo->watchBalanceAfter("A", "missing")->value(), 1000);
  EXPECT_EQ(repo->watchBusinessSources("biz")->value(), (QStringList{"entry", "expense", "manual"}));
}

TEST_F(WalletReadsTest, ARowOfAnotherDirectionTakesMoneyOutInEveryBalance) {
  // A row from the backend whose direction is not "in" (here in capitals) moves money
  // out, in the cached balance and in every figure read beside it.
  leg("in", 120, "entry", "", day(2024, 3, 1));
  const QString odd = leg("OUT", 50, "manual", "", day(2024, 3, 2));
  leg("in", 900, "manual", "", day(2024, 3, 3));
  // Recomputes the cached balance from the stored rows, so the figures below compare two separate
  // ways of reading the same legs.
  Phase1Queries(*db).rebuildWalletCache("A");
  EXPECT_EQ(repo->getWallet("A")->balancePaisa(), 1000 + 120 - 50 + 900);
  // 1070. A query that looked for the exact word out would skip the 50 and give 1120, at odds with
  // the cached balance.
  EXPECT_EQ(repo->balanceBefore("A", day(2024, 3, 3)), 1000 + 120 - 50);
  EXPECT_EQ(repo->watchBalanceAfter("A", odd)->value(), 1000 + 120 - 50);
  // Money in is 120 and 900, and the odd row falls under money out.
  EXPECT_EQ(repo->watchPeriodTotals("A", WalletTxFilter{}, false)->value(), (std::pair<qint64, qint64>{1020, 50}));
}

TEST_F(WalletReadsTest, PersonalNotesAreNotSearchedWhenMasked) {
  db->connection().run("INSERT INTO expense_categories (id, business_id, key, is_personal, created_at, updated_at) VALUES "
                       "('pc', 'biz', 'personal', 1, 0, 0)");
  db->connection().run("INSERT INTO expenses (id, business_id, amount_paisa, expense_date, category_id, created_at, "
                       "updated_at) VALUES ('x', 'biz', 300, 0, 'pc', 0, 0)");
  db->transaction([&] {
    // The leg's source id x ties it to the expense above, and through that to the personal
    // category.
    repo->ops().addInTx({"u", 300, "biz", "out", QString("gift for wife"), "expense", day(2024, 3, 1), "A",
                         std::nullopt, QString("x")});
  });
  WalletTxFilter f;
  f.query = "gift";
  EXPECT_EQ(repo->watchTransactions("A", std::nullopt, f, 40, false)->value().size(), 1);
  // The last argument turns masking on. The note must not match then, or a search would reveal
  // what the masked row hides.
  EXPECT_EQ(repo->watchTransactions("A", std::nullopt, f, 40, true)->value().size(), 0);
  f.query = "300";
  // Masking takes away the note alone; the same leg is still found by its amount.
  EXPECT_EQ(repo->watchTransactions("A", std::nullopt, f, 40, true)->value().size(), 1);
}

TEST_F(WalletReadsTest, EntryScopeNarrowsOnlyTheNoteSearch) {
  for (const char* sql : {"INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, "
                          "updated_at) VALUES ('a1', 'biz', 'p1', 'staff', 0, 0)"})
    db->connection().exec(QString::fromLatin1(sql));
  // Khata k1 belongs to party p1, who is assigned to staff, and k2 to p2, who is not. Entries e1
  // and e2 hang on them in the same order, so e1 is the one within the scope of staff.
  for (const char* k : {"k1", "k2"})
    db->connection().run("INSERT INTO khatas (id, business_id, party_id, name, created_at, updated_at) VALUES (?, 'biz', ?, "
                         "'k', 0, 0)",
                         QString(k), QString(k) == "k1" ? QString("p1") : QString("p2"));
  for (const char* e : {"e1", "e2"})
    db->connection().run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, "
                         "updated_at) VALUES (?, 'biz', ?, 'received', 100, 0, 0, 0)",
                         QString(e), QString(e) == "e1" ? QString("k1") : QString("k2"));
  // Both legs carry the same note and differ in amount, so the amount tells which one a search
  // returned.
  db->transaction([&] {
    repo->ops().addInTx({"u", 111, "biz", "in", QString("sugar"), "entry", day(2024, 3, 1), "A", std::nullopt, QString("e1")});
    repo->ops().addInTx({"u", 222, "biz", "in", QString("sugar"), "entry", day(2024, 3, 1), "A", std::nullopt, QString("e2")});
  });
  WalletTxFilter f;
  f.query = "sugar";
  const auto scoped = repo->watchTransactions("A", QString("staff"), f, 40, false);
  ASSERT_EQ(scoped->value().size(), 1);
  EXPECT_EQ(scoped->value().first().amountPaisa(), 111);
  f.query = "222";
  // The leg of e2 is outside the scope and still found by amount, as a note match is the part that
  // the scope limits.
  EXPECT_EQ(repo->watchTransactions("A", QString("staff"), f, 40, false)->value().size(), 1);
  // Without a query both legs are listed: the scope does not hide rows.
  EXPECT_EQ(repo->watchTransactions("A", QString("staff"), WalletTxFilter{}, 40, false)->value().size(), 2);
}

}  // namespace
}  // namespace qirvane
