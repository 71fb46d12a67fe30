// An entry-shaped money write: an expense paid over three wallets (the row, its outbox
// row, three legs with their outbox rows, three wallet balance pushes and the edit
// log, in one transaction), written through the expense repository, against the same
// statements on raw SQLite with the same settings. Both files are seeded with the
// same small business (three wallets, 500 earlier expenses with their legs).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <vector>

#include "raw_sqlite.h"
#include "core/db/app_db.h"
#include "core/repos/expense_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// The writes are made in rounds of 200 for each side, ten rounds in all. kWrites has to be a
// multiple of kRound: with 2,100 the last round would start at 2,000 and run on to 2,199, while
// the averages would still divide by 2,100.
constexpr int kWrites = 2000;
constexpr int kRound = 200;
constexpr int kSeeded = 500;
// Total seconds for each side, indexed by the flush setting: [1] with the disk flush, [0] without.
// Zero means that case has not run, which main() checks before printing.
double g_app[2] = {0, 0};
double g_raw[2] = {0, 0};

// The legs of write i, the same for both sides. The total runs from 1,000 to 1,006 and repeats
// every seven writes: i = 6 gives 506 + 300 + 200 = 1,006, i = 7 gives 1,000 again. The list is
// static and refilled by each call, so a reference from an earlier call shows the newest legs.
const QList<WalletLeg>& legsOf(int i) {
  static QList<WalletLeg> legs;
  legs = {{"wallet-a", 500 + i % 7}, {"wallet-b", 300}, {"wallet-c", 200}};
  return legs;
}

// Run once for each of the two files, so both sides start with equally large tables. The wallets
// come first because the legs name them. The dates spread over the last 60 days: expense 499 lies
// 499 % 60 = 19 days back.
void seed(AppDb& db) {
  WalletRepo wallets(db);
  for (const char* id : {"wallet-a", "wallet-b", "wallet-c"}) {
    NewWallet w;
    w.actorUserId = "owner";
    w.businessId = "biz-1";
    w.kind = "bank";
    w.name = id;
    w.id = QString::fromLatin1(id);
    wallets.createWallet(w);
  }
  ExpenseRepo expenses(db);
  for (int i = 0; i < kSeeded; ++i) {
    const auto& legs = legsOf(i);
    qint64 total = 0;
    for (const auto& l : legs) total += l.amountPaisa;
    expenses.add("owner", total, "biz-1", std::nullopt, QDateTime::currentDateTime().addDays(-(i % 60)), std::nullopt,
                 legs, QStringLiteral("seed %1").arg(i), std::nullopt, std::nullopt);
  }
}

// The statements the repository runs for one such write, on the C API alone.
struct RawWriter : benchutil::RawWriterBase {
  // Prepared once in the constructor, outside the timed rounds, so write() only binds values and
  // runs them.
  sqlite3_stmt *begin, *commit, *walletLive, *insExpense, *selExpense, *outbox, *legExists, *tomb, *insLeg, *selLeg,
      *rebuild, *selWallet, *insLog;

  // The average payload length the repository queued per table (seeding queues them).
  QHash<QByteArray, int> sizes;

  RawWriter(const QString& file, bool flush, QHash<QByteArray, int> payloadSizes)
      : RawWriterBase(file, flush), sizes(std::move(payloadSizes)) {
    // IMMEDIATE takes the write lock at the start and not at the first insert.
    begin = prep("BEGIN IMMEDIATE");
    commit = prep("COMMIT");
    walletLive = prep("SELECT 1 FROM wallets WHERE id = ? AND deleted_at IS NULL");
    insExpense = prep(
        "INSERT INTO expenses (id, business_id, amount_paisa, expense_date, created_at, created_by, updated_at, note, "
        "wallet_id, status, paid_at, paid_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'paid', ?, ?)");
    selExpense = prep("SELECT * FROM expenses WHERE id = ?");
    outbox = prep("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)");
    legExists = prep("SELECT 1 FROM wallet_transactions WHERE id = ?");
    tomb = prep("SELECT 1 FROM deleted_rows WHERE business_id = ? AND table_name = ? AND row_id = ? LIMIT 1");
    insLeg = prep(
        "INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
        "source_id, note, created_by, created_at, updated_at) VALUES (?, ?, ?, 'out', ?, ?, 'expense', ?, ?, ?, ?, ?)");
    selLeg = prep("SELECT * FROM wallet_transactions WHERE id = ?");
    // The balance is summed anew from all live legs of the wallet, "in" counted up and "out" down.
    // ?1 stands in both places, so one bind is enough. SUM over no rows is NULL, which COALESCE
    // turns into 0, leaving the opening amount.
    rebuild = prep(
        "UPDATE wallets SET balance_paisa = opening_paisa + COALESCE((SELECT SUM(CASE WHEN direction = 'in' THEN "
        "amount_paisa ELSE -amount_paisa END) FROM wallet_transactions WHERE wallet_id = ?1 AND deleted_at IS NULL), 0) "
        "WHERE id = ?1");
    selWallet = prep("SELECT * FROM wallets WHERE id = ?");
    insLog = prep(
        "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, after_json, at, "
        "client_created_at) VALUES (?, ?, 'expenses', ?, ?, 'create', ?, ?, ?)");
  }
  // Brings the payload to the length the repository uses for that table, so both sides write about
  // as many bytes. A table without a known size keeps the payload as it is. Padding goes in before
  // the last two characters, the closing quote and brace: 440 bytes with 500 wanted get 60 x's at
  // position 438, inside the last string, and the text stays well-formed JSON.
  void queue(const char* table, const QByteArray& id, const QByteArray& payload, const QByteArray& group) {
    QByteArray sized = payload;
    const int want = sizes.value(table, int(payload.size()));
    if (sized.size() > want) sized.truncate(want);
    else if (sized.size() < want) sized.insert(sized.size() - 2, QByteArray(want - sized.size(), 'x'));
    text(outbox, 1, table);
    text(outbox, 2, id);
    text(outbox, 3, sized);
    text(outbox, 4, group);
    run(outbox);
  }
  void write(int i) {
    const auto& legs = legsOf(i);
    qint64 total = 0;
    for (const auto& l : legs) total += l.amountPaisa;
    // The rows these checks find are not looked at; like the SELECTs further down, they are run
    // for their cost. They come before BEGIN, so the write lock is not held for them.
    for (const auto& l : legs) {
      text(walletLive, 1, l.walletId.toUtf8());
      run(walletLive);
    }
    const QByteArray id = uuidV7().toUtf8();
    // One group id ties together all outbox rows of this write: one for the expense, three for the
    // legs, three for the wallets and one for the edit log, eight in all.
    const QByteArray group = uuidV7().toUtf8();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Payloads of the size the repository queues for each table (queue() pads or cuts).
    const QByteArray payload = QByteArray(R"({"id":")") + id + R"(","business_id":"biz-1","amount_paisa":)" +
                               QByteArray::number(total) + R"(,"note":")" + QByteArray(340, 'x') + R"(","status":"paid"})";
    // All from here to the commit is one transaction, so with the flush on the write waits for the
    // disk at its commit and not after each row.
    run(begin);
    text(insExpense, 1, id);
    text(insExpense, 2, "biz-1");
    sqlite3_bind_int64(insExpense, 3, total);
    sqlite3_bind_int64(insExpense, 4, now);
    sqlite3_bind_int64(insExpense, 5, now);
    text(insExpense, 6, "owner");
    sqlite3_bind_int64(insExpense, 7, now);
    text(insExpense, 8, "raw");
    text(insExpense, 9, "wallet-a");
    sqlite3_bind_int64(insExpense, 10, now);
    text(insExpense, 11, "owner");
    run(insExpense);
    text(selExpense, 1, id);
    run(selExpense);
    queue("expenses", id, payload, group);
    for (const auto& l : legs) {
      // Derived from the expense and the wallet, so the same pair gives the same id again. That
      // needs each wallet to appear only once among the legs, as it does in legsOf().
      const QByteArray legId = uuidV5Url(QString::fromLatin1(id) + l.walletId).toUtf8();
      text(legExists, 1, legId);
      run(legExists);
      text(tomb, 1, "biz-1");
      text(tomb, 2, "wallet_transactions");
      text(tomb, 3, legId);
      run(tomb);
      text(insLeg, 1, legId);
      text(insLeg, 2, "biz-1");
      text(insLeg, 3, l.walletId.toUtf8());
      sqlite3_bind_int64(insLeg, 4, l.amountPaisa);
      sqlite3_bind_int64(insLeg, 5, now);
      text(insLeg, 6, id);
      text(insLeg, 7, "raw");
      text(insLeg, 8, "owner");
      sqlite3_bind_int64(insLeg, 9, now);
      sqlite3_bind_int64(insLeg, 10, now);
      run(insLeg);
      text(selLeg, 1, legId);
      run(selLeg);
      queue("wallet_transactions", legId, payload, group);
    }
    // A second loop, after all legs are stored, because rebuild sums the rows in the table and
    // would miss a leg not yet inserted.
    for (const auto& l : legs) {
      text(rebuild, 1, l.walletId.toUtf8());
      run(rebuild);
      text(selWallet, 1, l.walletId.toUtf8());
      run(selWallet);
      queue("wallets", l.walletId.toUtf8(), payload, group);
    }
    const QByteArray logId = uuidV7().toUtf8();
    text(insLog, 1, logId);
    text(insLog, 2, "biz-1");
    text(insLog, 3, id);
    text(insLog, 4, "owner");
    text(insLog, 5, R"({"amount_paisa":1000,"status":"paid"})");
    sqlite3_bind_int64(insLog, 6, now);
    sqlite3_bind_int64(insLog, 7, now);
    run(insLog);
    queue("edit_logs", logId, payload, group);
    run(commit);
  }
};

// The average payload length the repository queued per table.
QHash<QByteArray, int> payloadSizes(AppDb& db) {
  // The cast drops the fraction, so an average of 412.8 counts as 412. The keys are the table
  // names as bytes, the form in which queue() looks them up.
  QHash<QByteArray, int> sizes;
  auto st = db.connection().prepareUncached(
      QStringLiteral("SELECT table_name, CAST(AVG(LENGTH(payload_json)) AS INTEGER) FROM outbox GROUP BY table_name"));
  while (st.step()) sizes.insert(st.text(0).toUtf8(), int(st.i64(1)));
  return sizes;
}

void BM_SplitWriteRepoVsRawSqlite(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  for (auto _ : state) {
    // Declared first so that it is destroyed last, after the database and the raw writer have let
    // go of the files in it.
    QTemporaryDir dir;
    auto db = AppDb::openFile(dir.path() + QStringLiteral("/app.sqlite"), QStringLiteral("bench"));
    seed(*db);
    const QString rawFile = dir.path() + QStringLiteral("/raw.sqlite");
    {
      // Opened through AppDb only to get the same schema and seed rows. The block closes it before
      // RawWriter opens the file, so the raw side has the file to itself.
      auto other = AppDb::openFile(rawFile, QStringLiteral("raw"));
      seed(*other);
      other->close();
    }
    if (!flush) db->setDiskFlush(false);
    // The sizes are read after seeding, which is what fills the outbox, and before the first timed
    // write.
    RawWriter raw(rawFile, flush, payloadSizes(*db));
    ExpenseRepo expenses(*db);
    qint64 appNs = 0, rawNs = 0;
    // The sides take turns, 200 writes each, so that growing tables or a busy disk weigh on both
    // alike. Within a round both go through the same values of i and so write the same amounts.
    for (int start = 0; start < kWrites; start += kRound) {
      QElapsedTimer t;
      t.start();
      for (int i = start; i < start + kRound; ++i) {
        const auto& legs = legsOf(i);
        qint64 total = 0;
        for (const auto& l : legs) total += l.amountPaisa;
        expenses.add("owner", total, "biz-1", std::nullopt, QDateTime::currentDateTime(), std::nullopt, legs,
                     QStringLiteral("bench"), std::nullopt, std::nullopt);
      }
      appNs += t.nsecsElapsed();
      t.restart();
      for (int i = start; i < start + kRound; ++i) raw.write(i);
      rawNs += t.nsecsElapsed();
    }
    g_app[flush] = appNs / 1e9;
    g_raw[flush] = rawNs / 1e9;
    // Nanoseconds to milliseconds, then per write: 3e9 ns in total is 3,000 ms, or 1.5 ms for each
    // of the 2,000 writes.
    state.counters["repo_ms_per_write"] = appNs / 1e6 / kWrites;
    state.counters["raw_ms_per_write"] = rawNs / 1e6 / kWrites;
    state.counters["ratio"] = double(appNs) / double(rawNs);
  }
}

}  // namespace

// One iteration is enough since it already holds all the writes. The library's own time also
// covers opening and seeding both files, so the per-write figures are in the counters.
BENCHMARK(BM_SplitWriteRepoVsRawSqlite)->ArgName("flush")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const bool flush : {true, false}) {
    // A case left out by a filter still has 0 here; skipping it also avoids dividing by zero in
    // the ratio.
    if (g_raw[flush] <= 0) continue;
    // The goal is only printed beside the ratio; the exit code is 0 whether or not it is met.
    std::printf("split over three wallets, synchronous=%s: repository %.3f ms/write, raw sqlite %.3f ms/write, ratio "
                "%.2f (goal <= 1.3)\n",
                flush ? "FULL" : "OFF", g_app[flush] * 1e3 / kWrites, g_raw[flush] * 1e3 / kWrites,
                g_app[flush] / g_raw[flush]);
  }
  return 0;
}
