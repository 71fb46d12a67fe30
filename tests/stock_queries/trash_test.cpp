// The 30-day purge, delete forever (local and remote halves), the trash listings and
// the replay of history purges.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <coroutine>
#include <functional>
#include <utility>
#include <vector>

#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/trash_queries.h"
#include "core/repos/trash_repo.h"
#include "core/util/clock.h"
#include "stock_queries/fixture.h"
#include "support/await.h"
#include "support/fake_backend_client.h"

using namespace qirvane;
using namespace qirvane::test;
namespace hd = qirvane::harddelete;

namespace {

// Runs the trash code against a local test database and reads the tables back. Rows are written
// directly with ins() and queue(), one routine runs, and the surviving rows, outbox entries and
// wallet balances show what it did. The purge tests count ages back from fixedNow(); those that
// restore a row mid-run drive TrashPurgeJob step by step with a slice of one row. The
// delete-forever tests call the local halves first, then TrashRepo over a fake backend, where the
// server call comes before the local delete. Listings are read through TrashQueries, and two of
// its watches are held open across a change.
class Trash : public StockDb {
 protected:
  // Ages are counted from the same fixed instant that the purge tests pass as now, so a row's age
  // is exact to the second and does not depend on when the test runs.
  qint64 ago(qint64 seconds) { return fixedNow().toSecsSinceEpoch() - seconds; }
  // Taken from the code under test, so the cutoff test follows the constant. Other tests write
  // their ages as 31 or 40 times 86400 seconds and rely on the limit staying below 31 days.
  static constexpr qint64 kAge = hd::kTrashAgeSeconds;
};

// ---- purge

TEST_F(Trash, PurgeCutoffIsStrict) {
  // The two trashed rows are one second apart around the limit: exactly kAge old stays, kAge + 1
  // goes. The purge therefore compares with strictly older than, and a row without deleted_at is
  // not considered at all.
  ins("khatas", {{"id", s("at")}, {"deleted_at", ago(kAge)}});
  ins("khatas", {{"id", s("older")}, {"deleted_at", ago(kAge + 1)}});
  ins("khatas", {{"id", s("live")}});
  hd::purgeOldTrash(c(), fixedNow());
  EXPECT_TRUE(has("khatas", s("at")));
  EXPECT_FALSE(has("khatas", s("older")));
  EXPECT_TRUE(has("khatas", s("live")));
}

// None of the four dependents has a deleted_at of its own; they go because the entry they point to
// is aged. The links differ: the leg uses source plus source_id, the sale line uses entry_id, and
// a movement may use entry_id or supplier_entry_id.
TEST_F(Trash, PurgedEntryTakesItsLegsLinesAndMovementsWithTheirOutboxRows) {
  ins("entries", {{"id", s("e")}, {"deleted_at", ago(31 * 86400)}});
  ins("wallet_transactions", {{"id", s("w")}, {"source", s("entry")}, {"source_id", s("e")}});
  ins("sale_items", {{"id", s("si")}, {"entry_id", s("e")}});
  ins("stock_movements", {{"id", s("m1")}, {"entry_id", s("e")}});
  ins("stock_movements", {{"id", s("m2")}, {"supplier_entry_id", s("e")}});
  // Five changes are queued, one per row. After the purge the four for the dependents are gone and
  // the entry's own is left, hence the count of 1 below.
  for (const char* id : {"e", "w", "si", "m1", "m2"}) queue(s(id));
  hd::purgeOldTrash(c(), fixedNow());
  for (const char* t : {"entries", "wallet_transactions", "sale_items", "stock_movements"}) EXPECT_EQ(rows(t), 0) << t;
  EXPECT_EQ(rows("outbox"), 1);
  EXPECT_TRUE(queued(s("e")));  // the entry's own change stays
}

// A parent is kept while a row under it still existed at its turn, so a chain shrinks from the
// leaves. A trashed folder with one trashed subfolder needs two runs: the first takes the child,
// the second takes the parent.
TEST_F(Trash, PurgeRemovesOneLevelOfATrashedChainPerRun) {
  const qint64 old = ago(40 * 86400);
  ins("product_folders", {{"id", s("parent")}, {"deleted_at", old}});
  ins("product_folders", {{"id", s("child")}, {"parent_id", s("parent")}, {"deleted_at", old}});
  ins("expense_categories", {{"id", s("cp")}, {"deleted_at", old}});
  ins("expense_categories", {{"id", s("cc")}, {"parent_id", s("cp")}, {"deleted_at", old}});
  ins("product_variants", {{"id", s("v1")}, {"deleted_at", old}});
  // The two variants differ only in their lot. l1 is aged like its variant, so both can go; l2 is
  // live, and its variant v2 has to stay however old it is.
  ins("stock_lots", {{"id", s("l1")}, {"variant_id", s("v1")}, {"deleted_at", old}});
  ins("product_variants", {{"id", s("v2")}, {"deleted_at", old}});
  ins("stock_lots", {{"id", s("l2")}, {"variant_id", s("v2")}});
  ins("products", {{"id", s("pr")}, {"deleted_at", old}});
  // With one row per transaction the child is committed as gone while the run is still going. The
  // parent must survive even then, which a run with a large slice would not show.
  hd::TrashPurgeJob job(fixedNow(), 1);  // one row per transaction
  job.runAll(c());
  EXPECT_TRUE(has("product_folders", s("parent")));
  EXPECT_FALSE(has("product_folders", s("child")));
  EXPECT_TRUE(has("expense_categories", s("cp")));
  EXPECT_FALSE(has("expense_categories", s("cc")));
  EXPECT_FALSE(has("product_variants", s("v1")));
  EXPECT_TRUE(has("product_variants", s("v2")));
  EXPECT_TRUE(has("products", s("pr")));  // products wait for delete forever
  // The second run finds the parents without children and takes them. Nothing else changed in
  // between, so it is the earlier removal of the children that frees them.
  hd::purgeOldTrash(c(), fixedNow());
  EXPECT_FALSE(has("product_folders", s("parent")));
  EXPECT_FALSE(has("expense_categories", s("cp")));
}

// Two opposite rules side by side. A loan person takes its lines whatever their state, live or
// trashed a day ago, and the wallet legs of those lines. A wallet of the same age waits as long as
// a transaction trashed more recently still points to it.
TEST_F(Trash, PurgedLoanPersonTakesAllItsLinesAndTheirLegs) {
  ins("loan_people", {{"id", s("lp")}, {"deleted_at", ago(31 * 86400)}});
  ins("loan_txns", {{"id", s("live")}, {"loan_person_id", s("lp")}});
  ins("loan_txns", {{"id", s("recent")}, {"loan_person_id", s("lp")}, {"deleted_at", ago(86400)}});
  ins("wallet_transactions", {{"id", s("w")}, {"source", s("loan")}, {"source_id", s("live")}});
  ins("wallets", {{"id", s("wal")}, {"deleted_at", ago(31 * 86400)}});
  ins("wallet_transactions", {{"id", s("young")}, {"wallet_id", s("wal")}, {"deleted_at", ago(86400)}});
  hd::purgeOldTrash(c(), fixedNow());
  EXPECT_EQ(rows("loan_txns"), 0);
  EXPECT_EQ(rows("loan_people"), 0);
  EXPECT_FALSE(has("wallet_transactions", s("w")));
  EXPECT_TRUE(has("wallets", s("wal")));  // its transaction is not aged yet
}

TEST_F(Trash, ARowRestoredWhileThePurgeRunsStays) {
  ins("khatas", {{"id", s("k1")}, {"deleted_at", ago(40 * 86400)}});
  ins("khatas", {{"id", s("k2")}, {"deleted_at", ago(40 * 86400)}});
  // A slice of one row puts k1 and k2 in separate transactions, which leaves a moment when one is
  // gone and the other can still be restored.
  hd::TrashPurgeJob job(fixedNow(), 1);
  // Run up to the khatas step, then restore one khata between two slices.
  while (rows("khatas") == 2) ASSERT_TRUE(job.step(c()));
  // The order in which the job picks the two rows is not assumed; whichever is still there becomes
  // the one to restore.
  const QString left = has("khatas", s("k1")) ? s("k1") : s("k2");
  c().run(s("UPDATE khatas SET deleted_at = NULL WHERE id = ?"), left);
  // Continues the same job from where step() stopped. The restored khata survives only if
  // deleted_at is checked again when its slice is deleted, not just when the job began.
  job.runAll(c());
  EXPECT_TRUE(has("khatas", left));
}

// A trashed row with the rows that hang from it, for the restore-while-purging table.
struct PurgedGroup {
  // Shown by SCOPED_TRACE, so a failure inside the shared loop tells which group it came from.
  const char* name;
  // Also the stem of the two row ids: "entries" gives "entries-a" and "entries-b". This keeps ids
  // of different groups apart, as all of them share one database.
  const char* table;  // the row itself
  // Called twice per group with different ids, so every dependent id has to be built from the id
  // it is given; a fixed id would be inserted twice.
  std::function<void(const QString& id, qint64 deletedAt)> add;
  // Rows that must share the fate of the row itself: present under the restored one, absent under
  // the purged one. The id is the row's id plus the suffix, so "entries-a" and "-leg" give
  // "entries-a-leg".
  std::vector<std::pair<const char*, const char*>> dependents;  // table, id suffix
  // Live rows under it: they stay when it goes (another device may restore it).
  std::vector<std::pair<const char*, const char*>> live = {};
};

// Guards against a purge that clears dependents in an earlier step than their owner. If the owner
// were restored between those steps it would come back without its legs or lines. For each kind of
// row, two equal groups are trashed, one is purged, the other is restored, and the job then runs
// to its end.
TEST_F(Trash, ARowRestoredBetweenThePurgeStepsKeepsWhatHangsFromIt) {
  const auto dep = [](const QString& id, const char* suffix) { return id + s(suffix); };
  // The lambdas capture dep by reference, so both have to live in this test's scope for as long as
  // add is called.
  const std::vector<PurgedGroup> groups = {
      {"entry", "entries",
       [&](const QString& id, qint64 at) {
         ins("entries", {{"id", id}, {"deleted_at", at}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("entry")}, {"source_id", id}});
         ins("sale_items", {{"id", dep(id, "-line")}, {"entry_id", id}});
         ins("stock_movements", {{"id", dep(id, "-out")}, {"entry_id", id}});
         ins("stock_movements", {{"id", dep(id, "-in")}, {"supplier_entry_id", id}});
       },
       {{"wallet_transactions", "-leg"}, {"sale_items", "-line"}, {"stock_movements", "-out"}, {"stock_movements", "-in"}}},
      // A khata restored after the entries step keeps its aged trashed entry; a purged
      // one takes only what is aged under it.
      {"khata", "khatas",
       [&](const QString& id, qint64 at) {
         ins("khatas", {{"id", id}, {"deleted_at", at}});
         // This entry has no deleted_at, so it outlives its khata, and so does the wallet leg that
         // points to it.
         ins("entries", {{"id", dep(id, "-live")}, {"khata_id", id}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("entry")}, {"source_id", dep(id, "-live")}});
         ins("entries", {{"id", dep(id, "-old")}, {"khata_id", id}, {"deleted_at", at}});
         // The line is not trashed itself; it goes because the entry it belongs to is aged. Under
         // the restored khata that entry stays, and the line with it.
         ins("sale_items", {{"id", dep(id, "-line")}, {"entry_id", dep(id, "-old")}});
         ins("installment_plans", {{"id", dep(id, "-plan")}, {"khata_id", id}});
         ins("installments", {{"id", dep(id, "-due")}, {"plan_id", dep(id, "-plan")}});
         ins("khata_private_notes", {{"id", dep(id, "-note")}, {"khata_id", id}});
       },
       {{"entries", "-old"}, {"sale_items", "-line"}},
       {{"entries", "-live"},
        {"wallet_transactions", "-leg"},
        {"installment_plans", "-plan"},
        {"installments", "-due"},
        {"khata_private_notes", "-note"}}},
      // A party restored after the khatas step keeps the khatas trashed with it.
      {"party", "parties",
       [&](const QString& id, qint64 at) {
         ins("parties", {{"id", id}, {"deleted_at", at}});
         ins("khatas", {{"id", dep(id, "-k")}, {"party_id", id}, {"deleted_at", at}});
         // The khata is aged and goes with its party, but this entry under it is live and stays,
         // along with its stock movement.
         ins("entries", {{"id", dep(id, "-e")}, {"khata_id", dep(id, "-k")}});
         ins("stock_movements", {{"id", dep(id, "-out")}, {"entry_id", dep(id, "-e")}});
       },
       {{"khatas", "-k"}},
       {{"entries", "-e"}, {"stock_movements", "-out"}}},
      {"loan line", "loan_txns",
       [&](const QString& id, qint64 at) {
         // Both loan lines name the person "lp", for whom no row is written here. The line's own
         // deleted_at decides, and its leg follows.
         ins("loan_txns", {{"id", id}, {"loan_person_id", s("lp")}, {"deleted_at", at}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("loan")}, {"source_id", id}});
       },
       {{"wallet_transactions", "-leg"}}},
      {"loan person", "loan_people",
       [&](const QString& id, qint64 at) {
         ins("loan_people", {{"id", id}, {"deleted_at", at}});
         // Without a deleted_at, yet expected to go with the person. This is the reverse of the
         // live entry under a khata, which stays.
         ins("loan_txns", {{"id", dep(id, "-line")}, {"loan_person_id", id}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("loan")}, {"source_id", dep(id, "-line")}});
       },
       {{"loan_txns", "-line"}, {"wallet_transactions", "-leg"}}},
      {"supplier payment", "supplier_payments",
       [&](const QString& id, qint64 at) {
         ins("supplier_payments", {{"id", id}, {"deleted_at", at}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("supplier_payment")}, {"source_id", id}});
       },
       {{"wallet_transactions", "-leg"}}},
      {"supplier purchase", "supplier_purchases",
       [&](const QString& id, qint64 at) {
         ins("supplier_purchases", {{"id", id}, {"deleted_at", at}});
         ins("purchase_items", {{"id", dep(id, "-item")}, {"purchase_id", id}});
       },
       {{"purchase_items", "-item"}}},
      {"counter sale", "counter_sales",
       [&](const QString& id, qint64 at) {
         ins("counter_sales", {{"id", id}, {"deleted_at", at}});
         ins("sale_items", {{"id", dep(id, "-line")}, {"counter_sale_id", id}});
         ins("stock_movements", {{"id", dep(id, "-out")}, {"counter_sale_id", id}});
         ins("wallet_transactions", {{"id", dep(id, "-leg")}, {"source", s("counter_sale")}, {"source_id", id}});
       },
       {{"sale_items", "-line"}, {"stock_movements", "-out"}, {"wallet_transactions", "-leg"}}},
  };
  // Rows left by one group stay in the database for the next. That does no harm because a group's
  // checks are finished before the next job starts.
  for (const auto& g : groups) {
    SCOPED_TRACE(g.name);
    const QString a = s(g.table) + s("-a"), b = s(g.table) + s("-b");
    g.add(a, ago(40 * 86400));
    g.add(b, ago(40 * 86400));
    hd::TrashPurgeJob job(fixedNow(), 1);
    // Run until the first of the two rows goes, then restore the other one.
    while (has(g.table, a) && has(g.table, b)) ASSERT_TRUE(job.step(c()));
    // For example, if "entries-a" went first, gone is "entries-a" and kept is "entries-b".
    const QString gone = has(g.table, a) ? b : a, kept = gone == a ? b : a;
    // SQL cannot bind a table name as a parameter, so it is put into the text from the fixed list
    // above, while the id is bound.
    c().run(QStringLiteral("UPDATE \"%1\" SET deleted_at = NULL WHERE id = ?").arg(s(g.table)), kept);
    job.runAll(c());
    EXPECT_TRUE(has(g.table, kept));
    // Each pair is checked on both sides: the kept half shows that nothing was cleared ahead of
    // its owner, the gone half that the purge still does its work.
    for (const auto& [table, suffix] : g.dependents) {
      EXPECT_TRUE(has(table, dep(kept, suffix))) << table << suffix;
      EXPECT_FALSE(has(table, dep(gone, suffix))) << table << suffix;
    }
    for (const auto& [table, suffix] : g.live) {
      EXPECT_TRUE(has(table, dep(kept, suffix))) << table << suffix;
      EXPECT_TRUE(has(table, dep(gone, suffix))) << table << suffix;
    }
  }
}

// ---- delete forever: local halves

TEST_F(Trash, LoanDeleteRemovesTheLinesLegsAndRebuildsWalletBalances) {
  // The cached balance starts at the opening 100 and does not reflect the two legs below, so the
  // 70 expected at the end can only come from a rebuild.
  ins("wallets", {{"id", s("wal")}, {"business_id", s("b")}, {"opening_paisa", 100}, {"balance_paisa", 100}});
  ins("loan_people", {{"id", s("lp")}, {"business_id", s("b")}, {"deleted_at", 5}});
  ins("loan_txns", {{"id", s("t1")}, {"business_id", s("b")}, {"loan_person_id", s("lp")}});
  ins("loan_txns", {{"id", s("t2")}, {"business_id", s("b")}, {"loan_person_id", s("other")}});  // live, named alone
  ins("wallet_transactions", {{"id", s("w1")}, {"business_id", s("b")}, {"wallet_id", s("wal")}, {"direction", s("in")}, {"amount_paisa", 50}, {"source", s("loan")}, {"source_id", s("t1")}});
  ins("wallet_transactions", {{"id", s("w2")}, {"business_id", s("b")}, {"wallet_id", s("wal")}, {"direction", s("out")}, {"amount_paisa", 30}, {"source", s("loan")}, {"source_id", s("t2")}});
  for (const char* id : {"lp", "t1", "w1"}) queue(s(id));
  // The first list names people, the second single lines. t1 is not named but goes with its person
  // lp; t2 is named but is live and belongs to someone else.
  hd::hardDeleteLoanRows(c(), s("b"), {s("lp")}, {s("t2")});
  EXPECT_FALSE(has("loan_txns", s("t1")));
  EXPECT_TRUE(has("loan_txns", s("t2")));  // not trashed: skipped
  EXPECT_FALSE(has("wallet_transactions", s("w1")));
  EXPECT_TRUE(has("wallet_transactions", s("w2")));
  // Here the queued change of the deleted person goes too, unlike the purge, which leaves the
  // change of the entry it removed.
  EXPECT_EQ(rows("outbox"), 0);
  // The cached balance is rebuilt from what is left: opening 100 less the live leg's 30.
  EXPECT_EQ(count(s("SELECT balance_paisa FROM wallets WHERE id = 'wal'")), 70);
}

// Deleting one half of a transfer takes the other, even when that half is live and in another
// wallet. Deleting a wallet takes its transactions, while the default cash wallet is passed over
// although it is named.
TEST_F(Trash, WalletDeleteTakesTransferHalvesAndSparesTheCashWallet) {
  const QString b = s("b");
  ins("wallets", {{"id", s("cash")}, {"business_id", b}, {"is_cash_default", 1}});
  ins("wallets", {{"id", s("bank")}, {"business_id", b}, {"deleted_at", 5}});
  ins("wallet_transactions", {{"id", s("c1")}, {"business_id", b}, {"wallet_id", s("cash")}});
  ins("wallet_transactions", {{"id", s("bk")}, {"business_id", b}, {"wallet_id", s("bank")}});
  ins("wallet_transactions", {{"id", s("out")}, {"business_id", b}, {"wallet_id", s("cash")}, {"transfer_pair_id", s("tp")}, {"deleted_at", 5}});
  // Joined to "out" by the shared transfer_pair_id alone. It is neither trashed nor named in the
  // call, so its removal proves that the pair was followed.
  ins("wallet_transactions", {{"id", s("in")}, {"business_id", b}, {"wallet_id", s("x")}, {"transfer_pair_id", s("tp")}});
  // The approval points at the half that was not named, so it goes only if the clean-up covers the
  // rows found through the pair as well.
  ins("action_approvals", {{"id", s("a")}, {"business_id", b}, {"target_row_id", s("in")}});
  queue(s("in"));
  // Transactions come first and wallets second, the reverse of the owner-then-line order in the
  // loan call.
  hd::hardDeleteWalletRows(c(), b, {s("out")}, {s("cash"), s("bank")});
  EXPECT_TRUE(has("wallets", s("cash")));
  EXPECT_TRUE(has("wallet_transactions", s("c1")));
  EXPECT_FALSE(has("wallets", s("bank")));
  for (const char* id : {"bk", "out", "in"}) EXPECT_FALSE(has("wallet_transactions", s(id))) << id;
  EXPECT_EQ(rows("action_approvals"), 0);
  EXPECT_EQ(rows("outbox"), 0);
}

// A bill takes its purchase lines but leaves the stock movement that points to one of them. An
// expense takes its wallet leg and that leg's queued change.
TEST_F(Trash, BillAndExpenseDeletes) {
  const QString b = s("b");
  ins("supplier_purchases", {{"id", s("bill")}, {"business_id", b}, {"deleted_at", 5}});
  ins("purchase_items", {{"id", s("line")}, {"business_id", b}, {"purchase_id", s("bill")}});
  ins("stock_movements", {{"id", s("m")}, {"business_id", b}, {"purchase_item_id", s("line")}});
  ins("expenses", {{"id", s("ex")}, {"business_id", b}, {"deleted_at", 5}});
  ins("wallet_transactions", {{"id", s("exw")}, {"business_id", b}, {"source", s("expense")}, {"source_id", s("ex")}});
  queue(s("exw"));
  hd::hardDeleteSupplierRecords(c(), b, {}, {s("bill")});
  hd::hardDeleteExpenseRows(c(), b, {s("ex")});
  EXPECT_EQ(rows("supplier_purchases"), 0);
  EXPECT_EQ(rows("purchase_items"), 0);
  // The movement outlives the line named in its purchase_item_id, so deleting a bill forever does
  // not remove the stock record.
  EXPECT_EQ(rows("stock_movements"), 1);
  EXPECT_EQ(rows("expenses"), 0);
  EXPECT_EQ(rows("wallet_transactions"), 0);
  EXPECT_EQ(rows("outbox"), 0);
}

// ---- delete forever: the repository

// Resumes after a delay of the current (virtual) timer source.
struct TimerSleep {
  qint64 ms;
  // Never ready, so the coroutine suspends even for a delay of zero and goes on from the timer
  // callback.
  bool await_ready() const noexcept { return false; }
  // The timer holds the bare coroutine handle, which does not keep the coroutine alive. Its frame
  // must still exist when the timer fires.
  void await_suspend(std::coroutine_handle<> h) const { TimerSource::current().start(ms, nullptr, [h] { h.resume(); }); }
  void await_resume() const noexcept {}
};

// Answers 25 s after it is asked.
class SlowBackend : public FakeBackendClient {
 public:
  // Ignores what it is asked and answers successfully with an empty payload. The delay is longer
  // than the repository's twenty-second limit, so the answer comes five seconds late.
  QCoro::Task<Payload> rpc(QString, Payload, CallOptions) override {
    TimerSleep sleep{25'000};
    co_await sleep;
    co_return Payload();
  }
};

class TrashRepoTest : public Trash {
 protected:
  // One live party with a live khata, and one trashed party. The live rows are the ones that a
  // delete forever must leave out even when they are named.
  void seed() {
    ins("parties", {{"id", s("live")}, {"business_id", s("b")}});
    ins("parties", {{"id", s("gone")}, {"business_id", s("b")}, {"deleted_at", 5}});
    ins("khatas", {{"id", s("k")}, {"business_id", s("b")}, {"party_id", s("live")}});
  }
  // Payloads in the order the fake server received them.
  QList<Payload> calls;
};

// Ids are filtered by the local trash state before the server is asked. Of the two parties and one
// khata named, only "gone" is trashed, so the khata list is sent empty.
TEST_F(TrashRepoTest, OnlyTrashedRowsReachTheServerAndTheLocalDelete) {
  seed();
  FakeBackendClient backend;
  backend.setRpc(s("purge_now"), [&](const Payload& p) {
    calls << p;
    return Payload();
  });
  TrashRepo repo(*db, &backend);
  EXPECT_TRUE(await(repo.permanentDelete(s("b"), {s("live"), s("gone")}, {s("k")})));
  ASSERT_EQ(calls.size(), 1);
  // Compared as text, so a renamed key or a missing empty list fails here as well.
  EXPECT_EQ(calls[0].toString(),
            s(R"({"p_business":"b","p_party_ids":["gone"],"p_khata_ids":[],"p_entry_ids":[],"p_product_ids":[]})"));
  EXPECT_TRUE(has("parties", s("live")));
  EXPECT_TRUE(has("khatas", s("k")));
  EXPECT_FALSE(has("parties", s("gone")));
  // Nothing trashed among the ids: no call at all.
  EXPECT_TRUE(await(repo.permanentDelete(s("b"), {s("live")})));
  // Still the one request from before: an empty selection counts as success without going to the
  // server.
  EXPECT_EQ(backend.requestCount(), 1);
}

// The result reports the server half, not the local one: false here, although the row is gone.
// With no backend there is no server half that could fail, and the same kind of delete gives true.
TEST_F(TrashRepoTest, AFailedServerCallStillDeletesLocally) {
  seed();
  FakeBackendClient backend;
  backend.failNext(s("network"));
  TrashRepo repo(*db, &backend);
  EXPECT_FALSE(await(repo.permanentDelete(s("b"), {s("gone")})));
  EXPECT_FALSE(has("parties", s("gone")));
  TrashRepo offline(*db, nullptr);
  ins("expenses", {{"id", s("ex")}, {"business_id", s("b")}, {"deleted_at", 5}});
  EXPECT_TRUE(await(offline.permanentDeleteExpenses(s("b"), {s("ex")})));
  EXPECT_FALSE(has("expenses", s("ex")));
}

TEST_F(TrashRepoTest, AServerThatDoesNotAnswerInTwentySecondsGivesFalse) {
  // Must be in place before the call starts, as SlowBackend takes its timer from the source that
  // is current at that moment.
  ScopedVirtualTime time;
  ins("product_variants", {{"id", s("v")}, {"business_id", s("b")}, {"deleted_at", 5}});
  SlowBackend backend;
  TrashRepo repo(*db, &backend);
  // The task is held instead of awaited, so the test can move the virtual clock and look at the
  // table while the call is pending.
  auto task = repo.permanentDeleteVariants(s("b"), {s("v")});
  time.advance(20'000);
  EXPECT_TRUE(has("product_variants", s("v")));  // nothing local before the call ends
  // Brings the total to 25 seconds, when the backend answers. That answer carries no error, so the
  // false below comes from the time limit, and the local delete follows all the same.
  time.advance(5'000);
  EXPECT_FALSE(await(std::move(task)));
  EXPECT_FALSE(has("product_variants", s("v")));
}

// ---- listings

TEST_F(Trash, ListingsLeaveOutNamelessAndTombstonedRows) {
  // Of five trashed parties, three can be listed: n1 has an empty name and t1 has a tombstone. The
  // deleted_at values differ so that the order can be checked too.
  const QString b = s("b");
  ins("parties", {{"id", s("c1")}, {"business_id", b}, {"name", s("Ali")}, {"kind", s("customer")}, {"deleted_at", 10}});
  ins("parties", {{"id", s("g1")}, {"business_id", b}, {"name", s("Gul")}, {"kind", s("guarantor")}, {"deleted_at", 20}});
  ins("parties", {{"id", s("s1")}, {"business_id", b}, {"name", s("Sup")}, {"kind", s("supplier")}, {"deleted_at", 30}});
  ins("parties", {{"id", s("n1")}, {"business_id", b}, {"name", s("")}, {"deleted_at", 40}});
  ins("parties", {{"id", s("t1")}, {"business_id", b}, {"name", s("Tomb")}, {"deleted_at", 50}});
  tombstone(b, "parties", s("t1"));
  ins("khatas", {{"id", s("k1")}, {"business_id", b}, {"party_id", s("c1")}, {"balance_paisa", 300}});
  ins("khatas", {{"id", s("k2")}, {"business_id", b}, {"party_id", s("c1")}, {"balance_paisa", -100}, {"deleted_at", 5}, {"name", s("K2")}});
  ins("products", {{"id", s("pr")}, {"business_id", b}, {"name", s("Pen")}, {"deleted_at", 3}});
  ins("product_variants", {{"id", s("v")}, {"business_id", b}, {"product_id", s("pr")}, {"name", s("Red")}, {"deleted_at", 4}});
  TrashQueries tq(*db);
  auto ids = [](const auto& list) {
    QStringList out;
    for (const auto& r : list) out << r.id();
    return out;
  };
  // The guarantor is listed with the customers, and the latest deletion comes first: g1 at 20
  // before c1 at 10.
  EXPECT_EQ(ids(tq.trashedParties(b, s("customer"))), (QStringList{s("g1"), s("c1")}));
  EXPECT_EQ(ids(tq.trashedParties(b, s("supplier"))), (QStringList{s("s1")}));
  EXPECT_EQ(ids(tq.trashedKhatas(b)), (QStringList{s("k2")}));
  // Live and trashed khatas are both summed: 300 from k1 and -100 from k2 give 200.
  EXPECT_EQ(tq.trashedPartyBalances(b).value(s("c1")), 200);
  // The id set is wider than the listings: it holds all five parties, the nameless and the
  // tombstoned one included.
  EXPECT_EQ(tq.trashedPartyIdSet(b).size(), 5);
  const auto variants = tq.trashedVariantRows(b);
  ASSERT_EQ(variants.size(), 1);
  // The variant's product is itself in the trash, which the row reports while still giving the
  // product's name.
  EXPECT_FALSE(variants[0].productLive);
  EXPECT_EQ(variants[0].productName, s("Pen"));
}

// A plain entry is listed even when its khata does not exist, but a discount needs an open khata.
// An entry settled as a loss is left out though its khata is open.
TEST_F(Trash, TrashedEntriesShowDiscountsOfOpenKhatasOnly) {
  const QString b = s("b");
  ins("parties", {{"id", s("p")}, {"business_id", b}, {"name", s("Ali")}});
  ins("khatas", {{"id", s("k")}, {"business_id", b}, {"party_id", s("p")}, {"name", s("Main")}});
  ins("entries", {{"id", s("plain")}, {"business_id", b}, {"khata_id", s("k")}, {"deleted_at", 3}});
  ins("entries", {{"id", s("disc")}, {"business_id", b}, {"khata_id", s("k")}, {"settlement", s("discount")}, {"deleted_at", 2}});
  ins("entries", {{"id", s("loss")}, {"business_id", b}, {"khata_id", s("k")}, {"settlement", s("loss")}, {"deleted_at", 2}});
  ins("entries", {{"id", s("orphan")}, {"business_id", b}, {"khata_id", s("nok")}, {"deleted_at", 1}});
  ins("entries", {{"id", s("odisc")}, {"business_id", b}, {"khata_id", s("nok")}, {"settlement", s("discount")}, {"deleted_at", 1}});
  TrashQueries tq(*db);
  auto watch = tq.watchTrashedEntriesDetailed(b);
  QStringList got;
  for (const auto& r : watch->value()) got << r.entry.id();
  // Newest deletion first, at 3, 2 and 1. "loss" is dropped for its settlement, "odisc" because
  // there is no khata "nok".
  EXPECT_EQ(got, (QStringList{s("plain"), s("disc"), s("orphan")}));
  EXPECT_EQ(watch->value()[0].partyName, s("Ali"));
  EXPECT_FALSE(watch->value()[2].khataName.has_value());
  // The watch opened above is read again without a new query from the test, so it has to follow
  // the commit. Closing the khata drops "disc" and leaves "plain" and "orphan".
  db->transaction([&] { c().run(s("UPDATE khatas SET status = 'closed'")); });
  EXPECT_EQ(watch->value().size(), 2);
}

// ---- history purge replay

TEST_F(Trash, HistoryReplayTable) {
  // Rows h0 to h5 are ten to five days old, one day apart. Each purge record below covers a
  // different part of them.
  const qint64 now = fixedNow().toSecsSinceEpoch();
  for (int i = 0; i < 6; ++i)
    ins("edit_logs", {{"id", QStringLiteral("h%1").arg(i)}, {"business_id", s("b")}, {"at", now - 10 * 86400 + i * 86400}});
  // The id is text that looks like a number. The purge record names it as the JSON number 42, so
  // it goes only if numbers in the list are turned into text.
  ins("edit_logs", {{"id", s("42")}, {"business_id", s("b")}, {"at", now}});
  ins("edit_logs", {{"id", s("h0x")}, {"business_id", s("b2")}, {"at", now}});
  // ids, six days old, with a number and another business's id
  ins("history_purges", {{"id", s("m1")}, {"business_id", s("b")}, {"kind", s("ids")}, {"row_ids_json", s(R"(["h0x",42,"h5"])")},
                         {"created_at", now - 6 * 86400}});
  // eight days old: not replayed
  ins("history_purges", {{"id", s("m2")}, {"business_id", s("b")}, {"kind", s("ids")}, {"row_ids_json", s(R"(["h4"])")},
                         {"created_at", now - 8 * 86400}});
  // range with to_at after created_at: clears up to created_at only
  ins("history_purges", {{"id", s("m3")}, {"business_id", s("b")}, {"kind", s("range")}, {"to_at", now},
                         {"created_at", now - 6 * 86400 - 43200}});
  // m1 removes "42" and h5, but not h0x, which belongs to another business. h5 is newer than m1,
  // so a purge by ids is not bounded by its created_at. m3 was made six and a half days ago and
  // takes h0 to h3, ten to seven days old; h4, at six days, is too new for it.
  hd::replayRecentHistoryPurges(c(), fixedNow());
  QStringList left = query::queryMapped<QString>(c(), s("SELECT id FROM edit_logs ORDER BY id"), [](const sqlite::Statement& st) { return st.text(0); });
  EXPECT_EQ(left, (QStringList{s("h0x"), s("h4")}));
  // An object, text that is not JSON and a missing value each give an empty list, so a malformed
  // record deletes nothing.
  EXPECT_EQ(hd::decodeIdList(s("{}")), QStringList{});
  EXPECT_EQ(hd::decodeIdList(s("nope")), QStringList{});
  EXPECT_EQ(hd::decodeIdList(std::nullopt), QStringList{});
}

}  // namespace

namespace {

// The first claim of a day returns true and stores that day, and later claims on it return false.
// The clock starts at noon, and the claim after 13 hours succeeds, so it is the calendar day that
// counts and not 24 hours gone by.
TEST_F(Trash, PurgeRunsOncePerLocalDay) {
  ScopedVirtualTime time(fixedNow().toMSecsSinceEpoch());
  DeletionQueries d(*db);
  EXPECT_TRUE(d.claimTrashPurgeDay());
  EXPECT_EQ(db->getSetting(s("last_trash_purge_day")), s("2026-03-09"));
  time.advance(11LL * 3600 * 1000);  // 23:00 the same day
  EXPECT_FALSE(d.claimTrashPurgeDay());
  time.advance(2LL * 3600 * 1000);  // past midnight
  EXPECT_TRUE(d.claimTrashPurgeDay());
}

TEST_F(Trash, LongJobsCommitSliceBySliceOffTheUiConnection) {
  // purgeOldTrashAsJob() takes no time argument, so the clock is set to the instant from which
  // ago() counts.
  ScopedVirtualTime time(fixedNow().toMSecsSinceEpoch());
  ins("parties", {{"id", s("p")}, {"business_id", s("b")}, {"deleted_at", 5}});
  ins("khatas", {{"id", s("k")}, {"business_id", s("b")}, {"party_id", s("p")}, {"deleted_at", 5}});
  // One transaction around the 1200 inserts; otherwise SQLite would commit each of them
  // separately.
  c().exec(s("BEGIN"));
  for (int i = 0; i < 1200; ++i)
    ins("entries", {{"id", QStringLiteral("e%1").arg(i)}, {"business_id", s("b")}, {"khata_id", s("k")}, {"deleted_at", 5}});
  c().exec(s("COMMIT"));
  DeletionQueries d(*db);
  auto trashed = TrashQueries(*db).watchTrashedKhatas(s("b"));
  QObject ctx;
  int deliveries = 0;
  trashed->listen(&ctx, [&](const QList<db::Khata>&) { ++deliveries; });
  // Naming the party alone is enough: its khata and the 1200 entries under that go with it.
  await(d.hardDeleteSubtreeAsJob(s("b"), {.partyIds = {s("p")}}));
  EXPECT_EQ(rows("entries"), 0);
  EXPECT_EQ(rows("parties"), 0);
  // Lets pending events run first, so a delivery still in the queue is counted.
  QCoreApplication::processEvents();
  // Two deliveries in all for a job that removed 1202 rows, so the watch is not woken once per
  // row.
  EXPECT_EQ(deliveries, 2);  // the announced tables reached the watch
  ins("khatas", {{"id", s("old")}, {"business_id", s("b")}, {"deleted_at", ago(40 * 86400)}});
  // The earlier khata went with its party, which leaves "old" as the one row this second job has
  // to remove.
  await(d.purgeOldTrashAsJob());
  EXPECT_EQ(rows("khatas"), 0);
}

}  // namespace
