// The busiest write of the app: a sale on credit with three product lines and the
// customer's part payment split over two wallets, recorded as one user action through
// EntryRepo::addEntry (two entries with their edit logs, three sale lines with their
// stock movements, two wallet legs with the wallets' balance pushes, the khata, party
// and business balance caches and the installment check), against the same statements
// on raw SQLite with the same settings. Both files hold the same small shop (40
// customers with a khata each, 2000 earlier entries, three wallets, three products).
//
// QIRVANE_LEDGER_TRACE=1 prints the statements of one action (to keep the raw side in
// step with the repository).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "raw_sqlite.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/entry_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/stock_movements.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Writes timed for each side, in rounds of kRound. kRound must divide kWrites, because the round
// loop runs whole rounds only: 1000 and 100 give ten rounds, while 1000 and 300 would run 1200
// writes and still divide the time by 1000.
constexpr int kWrites = 1000;
constexpr int kRound = 100;
constexpr int kParties = 40;
constexpr int kSeeded = 2000;
// Seconds taken by the kWrites actions, indexed by the flush flag: slot 1 holds the run with disk
// flush, slot 0 the run without. The benchmark fills them and main prints them; a raw slot still
// at 0 tells main that its run did not happen.
double g_app[2] = {0, 0};
double g_raw[2] = {0, 0};

// A stock port that appends the movement and queues it, as the stock ledger does.
struct BenchStock : LedgerStockPort {
  explicit BenchStock(AppDb& db) : db(db) {}
  AppDb& db;
  // The id is made here and handed back, so the caller can refer to the movement. saleItemId ties
  // the movement to its sale line, as RawWriter does with items[k].
  std::optional<QString> addMovementInTx(const StockMove& m) override {
    db::StockMovementsCompanion c = db::StockMovementsCompanion::insert(uuidV7(), m.businessId, m.productId, m.qty, m.reason);
    c.entryId = m.entryId;
    c.saleItemId = m.saleItemId;
    c.note = m.note;
    c.createdBy = m.actorUserId;
    return OutboxTx(db).insert<db::StockMovementsTable>(c).id();
  }
  // The rest of the port is empty because the benchmark only adds new entries, sold by quantity:
  // nothing is reversed and no single units are picked. An action that edits or deletes a sale
  // would need real bodies here.
  void reverseEntryMovements(const QString&, const QString&, bool, const std::optional<QDateTime>&) override {}
  void reverseMovementGroup(const QString&, const QString&, bool, const std::optional<QDateTime>&, const QString&) override {}
  void reverseMovementsByIds(const QString&, const QStringList&, bool, const std::optional<QDateTime>&) override {}
  LotQuote quoteUnits(const QString&, const QStringList&, const QString&, const std::optional<QString>&) override { return {}; }
  void sellUnits(const QString&, const QString&, const QStringList&, const QString&, const std::optional<QString>&) override {}
};

// The index wraps at kParties, so writes go round the customers: 0, 40 and 80 all land on party-0
// and khata-0. The seed and both writers use these two functions, which keeps the same i on the
// same khata on both sides.
QString partyOf(int i) { return QStringLiteral("party-%1").arg(i % kParties); }
QString khataOf(int i) { return QStringLiteral("khata-%1").arg(i % kParties); }

// Fills a file with plain inserts, without going through the repository. It sets no cached
// balances; an action recomputes them from the entries of its khata, so they need no starting
// value.
void seed(AppDb& db) {
  auto& c = db.connection();
  // One transaction around the whole seed costs one commit instead of one for each of the 2000-odd
  // inserts.
  db.transaction([&] {
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz-1', 'owner', 'Shop', 0, 0)"));
    for (const char* w : {"wallet-a", "wallet-b", "wallet-c"})
      c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
                           "VALUES (?, 'biz-1', 'bank', ?, 0, 0, 0)"),
            QString::fromLatin1(w), QString::fromLatin1(w));
    // The cost row's id is the business and product joined by bars with a trailing bar, as in
    // biz-1|rice|. RawWriter::write builds the same key for its cost lookup, so the two must
    // change together.
    for (const char* p : {"rice", "oil", "sugar"})
      c.run(QStringLiteral("INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa) VALUES (?, 'biz-1', ?, 120)"),
            QStringLiteral("biz-1|") + QString::fromLatin1(p) + QStringLiteral("|"), QString::fromLatin1(p));
    for (int i = 0; i < kParties; ++i) {
      c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'biz-1', 'customer', ?, 0, 0)"),
            partyOf(i), QStringLiteral("Customer %1").arg(i));
      c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, "
                           "updated_at) VALUES (?, 'biz-1', ?, ?, 1, 0, 0, 0)"),
            khataOf(i), partyOf(i), qint64(i + 1));
    }
    // 2000 entries over 40 khatas give each khata 50, dated one hour apart from the next index.
    // Every third one (0, 3, 6 and so on) is received and the others are gave, so the balance sums
    // meet both signs.
    for (int i = 0; i < kSeeded; ++i)
      c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                           "client_created_at) VALUES (?, 'biz-1', ?, ?, ?, ?, ?, ?, ?)"),
            uuidV7(), khataOf(i), i % 3 ? QStringLiteral("gave") : QStringLiteral("received"), qint64(1000 + i),
            qint64(1700000000 + i * 3600), qint64(1700000000 + i * 3600), qint64(1700000000 + i * 3600),
            qint64(1700000000 + i * 3600));
  });
}

// The rice price moves with i between 450 and 454, so successive sales differ a little in amount;
// the sugar quantity of 1.5 brings a fractional quantity into the action.
QList<ProductSaleLine> linesOf(int i) {
  return {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 2, 450 + i % 5},
          {QStringLiteral("oil"), std::nullopt, QStringLiteral("Oil"), 1, 900},
          {QStringLiteral("sugar"), std::nullopt, QStringLiteral("Sugar"), 1.5, 300}};
}

void appWrite(AppDb& db, EntryRepo& repo, int i) {
  const QList<ProductSaleLine> lines = linesOf(i);
  qint64 total = 0;
  // The entry's amount is summed from the lines with the same function that prices a line, so the
  // sale's total agrees with its lines for each rice price.
  for (const auto& l : lines) total += saleLineAmountPaisa(l);
  // Both addEntry calls run inside one asOneAction, which is what makes the sale and its receipt a
  // single unit; RawWriter::write mirrors it with one BEGIN and COMMIT around two savepoints.
  db.asOneAction([&] {
    AddEntryArgs sale;
    sale.actorUserId = QStringLiteral("owner");
    sale.amountPaisa = total;
    sale.businessId = QStringLiteral("biz-1");
    sale.sourceDeviceId = QStringLiteral("device");
    sale.date = QDateTime::currentDateTime();
    sale.khataId = khataOf(i);
    sale.type = QStringLiteral("gave");
    sale.productLines = lines;
    sale.note = itemNoteFor(lines);
    repo.addEntry(sale);
    // The receipt starts as a copy of the sale, so it keeps the khata, date, actor and device.
    // What belongs to the sale alone has to be cleared: with productLines left in place the goods
    // would be passed in a second time.
    AddEntryArgs paid = sale;
    paid.type = QStringLiteral("received");
    paid.productLines = {};
    paid.note.reset();
    paid.amountPaisa = 1000;
    // The legs have to add up to the amount of the receipt: 600 + 400 = 1000.
    paid.legs = QList<WalletLeg>{{QStringLiteral("wallet-a"), 600}, {QStringLiteral("wallet-b"), 400}};
    repo.addEntry(paid);
  });
}

// The statements the repository runs for one such action (QIRVANE_LEDGER_TRACE lists
// them), in the same order, on the C API alone, with payloads of the sizes the
// repository queues for each table.
struct RawWriter : benchutil::RawWriterBase {
  QHash<QByteArray, int> sizes;
  sqlite3_stmt *begin, *commit, *sp2, *sp3, *sp4, *rel2, *rel3, *rel4, *entriesDone, *cursor, *walletLive, *insEntry,
      *selEntry, *outbox, *insLog, *cost, *insItem, *selItem, *insMove, *selMove, *khataById, *partyById, *liveLegs,
      *legExists, *tomb, *insLeg, *selLeg, *rebuild, *selWallet, *khataBalance, *partyBalance, *bizTotals, *plan,
      *touchKhata, *touchParty;

  // Prepares each statement once, so the timed writes only bind and step. The file must already
  // hold the schema, since preparing a statement fails on a missing table or column. payloadSizes
  // comes from the repository's first action and sets how long the queued payloads are.
  RawWriter(const QString& file, bool flush, QHash<QByteArray, int> payloadSizes)
      : RawWriterBase(file, flush), sizes(std::move(payloadSizes)) {
    begin = prep("BEGIN IMMEDIATE");
    commit = prep("COMMIT");
    // Savepoints stand for the nested units inside the action: unit_2 wraps one entry, unit_3 and
    // unit_4 wrap the balance updates. Releasing one inside an open transaction commits nothing to
    // disk; only COMMIT does.
    sp2 = prep("SAVEPOINT unit_2");
    sp3 = prep("SAVEPOINT unit_3");
    sp4 = prep("SAVEPOINT unit_4");
    rel2 = prep("RELEASE unit_2");
    rel3 = prep("RELEASE unit_3");
    rel4 = prep("RELEASE unit_4");
    entriesDone = prep("SELECT 1 FROM sync_cursors WHERE table_name = '_entries_complete' AND last_pulled_at IS NOT NULL");
    cursor = prep("SELECT last_pulled_at FROM sync_cursors WHERE table_name = 'khatas'");
    walletLive = prep("SELECT 1 FROM wallets WHERE id = ? AND deleted_at IS NULL");
    insEntry = prep(
        "INSERT INTO entries (id, created_at, created_by, updated_at, business_id, khata_id, type, amount_paisa, entry_date, "
        "note, source_device_id, account_id, client_created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    selEntry = prep("SELECT * FROM entries WHERE id = ? LIMIT 1");
    outbox = prep("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)");
    insLog = prep(
        "INSERT INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, before_json, "
        "after_json, at, client_created_at) VALUES (?, ?, 'entries', ?, ?, ?, 'create', NULL, ?, ?, ?)");
    cost = prep("SELECT avg_cost_paisa FROM product_costs WHERE id = ?");
    insItem = prep(
        "INSERT INTO sale_items (id, created_at, created_by, updated_at, business_id, entry_id, sale_date, product_id, "
        "name, qty, unit_price_paisa, amount_paisa, unit_cost_paisa, cost_value_paisa, cost_source, position) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'avg', ?)");
    selItem = prep("SELECT * FROM sale_items WHERE id = ? LIMIT 1");
    insMove = prep(
        "INSERT INTO stock_movements (id, created_by, business_id, product_id, qty, reason, entry_id, note, sale_item_id, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'sale', ?, ?, ?, ?, ?)");
    selMove = prep("SELECT * FROM stock_movements WHERE id = ? LIMIT 1");
    khataById = prep("SELECT * FROM khatas WHERE id = ? LIMIT 1");
    partyById = prep("SELECT * FROM parties WHERE id = ? LIMIT 1");
    liveLegs = prep("SELECT * FROM wallet_transactions WHERE source = 'entry' AND source_id = ? AND deleted_at IS NULL "
                    "ORDER BY created_at");
    legExists = prep("SELECT 1 FROM wallet_transactions WHERE id = ?");
    tomb = prep("SELECT 1 FROM deleted_rows WHERE business_id = ? AND table_name = ? AND row_id = ? LIMIT 1");
    insLeg = prep(
        "INSERT INTO wallet_transactions (id, created_at, created_by, updated_at, business_id, wallet_id, direction, "
        "amount_paisa, tx_date, source, source_id, note) VALUES (?, ?, ?, ?, ?, ?, 'in', ?, ?, 'entry', ?, ?)");
    selLeg = prep("SELECT * FROM wallet_transactions WHERE id = ? LIMIT 1");
    // ?1 appears twice but is one parameter, so a single bind fills both places. The balance is
    // rebuilt from the live legs rather than adjusted: an opening of 0 with two 'in' legs of 500
    // gives 1000. The sum therefore grows longer with each action on the wallet.
    rebuild = prep(
        "UPDATE wallets SET balance_paisa = opening_paisa + COALESCE((SELECT SUM(CASE WHEN direction = 'in' THEN "
        "amount_paisa ELSE -amount_paisa END) FROM wallet_transactions WHERE wallet_id = ?1 AND deleted_at IS NULL), 0) "
        "WHERE id = ?1");
    selWallet = prep("SELECT * FROM wallets WHERE id = ?");
    // Received entries count as negative and the other types as positive, so a sale of 3000 and a
    // receipt of 1000 leave 2000 owed. COALESCE turns the NULL sum of an empty khata into 0.
    khataBalance = prep(
        "UPDATE khatas SET balance_paisa = (SELECT COALESCE(SUM(CASE type WHEN 'received' THEN -amount_paisa ELSE "
        "amount_paisa END), 0) FROM entries WHERE khata_id = ?1 AND deleted_at IS NULL) WHERE id = ?1");
    partyBalance = prep(
        "UPDATE parties SET balance_paisa = (SELECT COALESCE(SUM(balance_paisa), 0) FROM khatas WHERE party_id = ?1 AND "
        "deleted_at IS NULL) WHERE id = ?1");
    // Splits the party balances by sign into two positive totals. Balances of 500, -200 and 300
    // give lena_paisa 800 and dena_paisa 200; a balance of 0 counts in neither.
    bizTotals = prep(
        "UPDATE businesses SET lena_paisa = (SELECT COALESCE(SUM(balance_paisa), 0) FROM parties WHERE business_id = ?1 "
        "AND deleted_at IS NULL AND balance_paisa > 0), dena_paisa = (SELECT COALESCE(SUM(-balance_paisa), 0) FROM parties "
        "WHERE business_id = ?1 AND deleted_at IS NULL AND balance_paisa < 0) WHERE id = ?1");
    // The seed creates no installment plans, so this finds no row; it is here for the cost of the
    // lookup that each entry brings.
    plan = prep("SELECT * FROM installment_plans WHERE khata_id = ? AND status <> 'cancelled' AND deleted_at IS NULL "
                "ORDER BY created_at DESC LIMIT 1");
    touchKhata = prep("UPDATE khatas SET updated_at = ? WHERE id = ?");
    touchParty = prep("UPDATE parties SET updated_at = ? WHERE id = ?");
  }
  // For statements with a single parameter, including those that use ?1 in several places.
  void one(sqlite3_stmt* s, const QByteArray& a) {
    text(s, 1, a);
    run(s);
  }
  // Queues a stand-alone JSON payload padded to the average size measured for that table, or 400
  // for a table without one. With a 36-character id the opening part takes 52 bytes, so 346 fill
  // characters and the closing two make 400. The max keeps the padding at zero when the target is
  // shorter than the frame.
  void queue(const char* table, const QByteArray& id, const QByteArray& group) {
    QByteArray payload = QByteArray(R"({"id":")") + id + R"(","pad":")";
    payload += QByteArray(std::max(0, sizes.value(table, 400) - int(payload.size()) - 2), 'x');
    payload += "\"}";
    text(outbox, 1, table);
    text(outbox, 2, id);
    text(outbox, 3, payload);
    text(outbox, 4, group);
    run(outbox);
  }
  // Writes an entry as the repository does: insert, read the row back, queue it, then the edit log
  // and its queue row. The returned id is what sale lines, movements and wallet legs point to, so
  // this has to run before them. Without an account, account_id is bound to NULL.
  QByteArray entry(const char* type, qint64 amount, const QByteArray& khata, const std::optional<QByteArray>& account,
                   const QByteArray& group, qint64 now) {
    const QByteArray id = uuidV7().toUtf8();
    text(insEntry, 1, id);
    sqlite3_bind_int64(insEntry, 2, now);
    text(insEntry, 3, "owner");
    sqlite3_bind_int64(insEntry, 4, now);
    text(insEntry, 5, "biz-1");
    text(insEntry, 6, khata);
    text(insEntry, 7, type);
    sqlite3_bind_int64(insEntry, 8, amount);
    sqlite3_bind_int64(insEntry, 9, now);
    text(insEntry, 10, "Rice ×2, Oil, Sugar ×1.5");
    text(insEntry, 11, "device");
    // The prepared statement is shared by the sale and the receipt, so the column is bound
    // explicitly in both cases; otherwise a wallet bound for an earlier receipt could carry over
    // into the next sale.
    if (account) text(insEntry, 12, *account);
    else sqlite3_bind_null(insEntry, 12);
    sqlite3_bind_int64(insEntry, 13, now);
    run(insEntry);
    one(selEntry, id);
    queue("entries", id, group);
    const QByteArray logId = uuidV7().toUtf8();
    text(insLog, 1, logId);
    text(insLog, 2, "biz-1");
    text(insLog, 3, id);
    text(insLog, 4, id);
    text(insLog, 5, "owner");
    text(insLog, 6, R"({"type":"gave","amount_paisa":3000,"entry_date":"2024-03-05","note":"Rice ×2, Oil, Sugar ×1.5"})");
    sqlite3_bind_int64(insLog, 7, now);
    sqlite3_bind_int64(insLog, 8, now);
    run(insLog);
    queue("edit_logs", logId, group);
    return id;
  }
  void balances(const QByteArray& khata, const QByteArray& party, qint64 now) {
    one(khataById, khata);
    run(entriesDone);
    run(cursor);
    run(sp3);
    // The order is khata, party, business, because each level sums the cached balance of the level
    // below. Running the party first would add up the khata's old balance.
    one(khataBalance, khata);
    run(sp4);
    one(partyBalance, party);
    one(bizTotals, "biz-1");
    // The inner savepoint goes first. Releasing unit_3 would also end unit_4 inside it, and a
    // later release of unit_4 would then fail.
    run(rel4);
    run(rel3);
    one(plan, khata);
    sqlite3_bind_int64(touchKhata, 1, now);
    text(touchKhata, 2, khata);
    run(touchKhata);
    sqlite3_bind_int64(touchParty, 1, now);
    text(touchParty, 2, party);
    run(touchParty);
  }
  // One action in a single transaction. Its outbox rows share one group id: eight for the sale
  // (entry, log, three lines, three movements) and six for the receipt (entry, log, two legs, two
  // wallets), 14 in total.
  void write(int i) {
    const QByteArray khata = khataOf(i).toUtf8();
    const QByteArray party = partyOf(i).toUtf8();
    const QByteArray group = uuidV7().toUtf8();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    run(begin);
    // The sale: entry and log, three lines, their movements, the balances.
    run(sp2);
    one(khataById, khata);
    one(partyById, party);
    const QByteArray sale = entry("gave", 3000, khata, std::nullopt, group, now);
    const QList<ProductSaleLine> lines = linesOf(i);
    QList<QByteArray> items;
    int pos = 0;
    for (const auto& l : lines) {
      const QByteArray product = l.productId->toUtf8();
      one(cost, "biz-1|" + product + "|");
      const QByteArray item = uuidV7().toUtf8();
      text(insItem, 1, item);
      sqlite3_bind_int64(insItem, 2, now);
      text(insItem, 3, "owner");
      sqlite3_bind_int64(insItem, 4, now);
      text(insItem, 5, "biz-1");
      text(insItem, 6, sale);
      sqlite3_bind_int64(insItem, 7, now);
      text(insItem, 8, product);
      text(insItem, 9, l.name.toUtf8());
      sqlite3_bind_double(insItem, 10, l.qty);
      sqlite3_bind_int64(insItem, 11, l.unitPricePaisa);
      sqlite3_bind_int64(insItem, 12, saleLineAmountPaisa(l));
      sqlite3_bind_int64(insItem, 13, 120);
      sqlite3_bind_int64(insItem, 14, 240);
      sqlite3_bind_int64(insItem, 15, pos++);
      run(insItem);
      one(selItem, item);
      queue("sale_items", item, group);
      // Keeps the line ids in the order of lines, so that items[k] in the next loop is the row
      // written for lines[k].
      items << item;
    }
    for (int k = 0; k < lines.size(); ++k) {
      const QByteArray move = uuidV7().toUtf8();
      text(insMove, 1, move);
      text(insMove, 2, "owner");
      text(insMove, 3, "biz-1");
      text(insMove, 4, lines[k].productId->toUtf8());
      // A sale takes stock out, so the quantity is negated: 2, 1 and 1.5 sold become -2, -1 and
      // -1.5.
      sqlite3_bind_double(insMove, 5, -lines[k].qty);
      text(insMove, 6, sale);
      text(insMove, 7, lines[k].name.toUtf8());
      text(insMove, 8, items[k]);
      sqlite3_bind_int64(insMove, 9, now);
      sqlite3_bind_int64(insMove, 10, now);
      run(insMove);
      one(selMove, move);
      queue("stock_movements", move, group);
    }
    // Comes after the entry is inserted, since the khata balance is a sum over the entries table.
    balances(khata, party, now);
    run(rel2);
    // The receipt over two wallets.
    run(sp2);
    one(khataById, khata);
    one(partyById, party);
    one(walletLive, "wallet-a");
    one(walletLive, "wallet-b");
    const QByteArray paid = entry("received", 1000, khata, QByteArray("wallet-a"), group, now);
    // The entry is brand new, so this finds no legs; it stands for the repository's look at
    // existing legs before it writes new ones.
    one(liveLegs, paid);
    one(walletLive, "wallet-a");
    one(walletLive, "wallet-b");
    for (const char* w : {"wallet-a", "wallet-b"}) {
      // A version 5 UUID depends only on its input, so the same entry and wallet give the same leg
      // id each time. That is why the id is looked up, both as a live row and in deleted_rows,
      // before the insert.
      const QByteArray legId = uuidV5Url(QString::fromLatin1(paid) + QLatin1String(w)).toUtf8();
      one(legExists, legId);
      text(tomb, 1, "biz-1");
      text(tomb, 2, "wallet_transactions");
      text(tomb, 3, legId);
      run(tomb);
      text(insLeg, 1, legId);
      sqlite3_bind_int64(insLeg, 2, now);
      text(insLeg, 3, "owner");
      sqlite3_bind_int64(insLeg, 4, now);
      text(insLeg, 5, "biz-1");
      text(insLeg, 6, w);
      sqlite3_bind_int64(insLeg, 7, 500);
      sqlite3_bind_int64(insLeg, 8, now);
      text(insLeg, 9, paid);
      text(insLeg, 10, "Customer 1 · #1");
      run(insLeg);
      one(selLeg, legId);
      queue("wallet_transactions", legId, group);
    }
    // Runs after both legs are in, because the rebuild sums them. The wallet is read back and
    // queued only once its new balance is stored.
    for (const char* w : {"wallet-a", "wallet-b"}) {
      one(rebuild, w);
      one(selWallet, w);
      queue("wallets", w, group);
    }
    balances(khata, party, now);
    run(rel2);
    run(commit);
  }
};

// The average payload length the repository queued per table.
QHash<QByteArray, int> payloadSizes(AppDb& db) {
  QHash<QByteArray, int> sizes;
  // Call this after at least one action, as the averages come from the outbox. Several rows of one
  // table fold into one number, and the cast drops the fraction: lengths 300, 301 and 303 give
  // 301.
  const auto rows = query::queryMapped<std::pair<QString, qint64>>(
      db.connection(), QStringLiteral("SELECT table_name, CAST(AVG(LENGTH(payload_json)) AS INTEGER) FROM outbox GROUP BY table_name"),
      [](const sqlite::Statement& s) { return std::pair<QString, qint64>(s.text(0), s.i64(1)); });
  for (const auto& [t, n] : rows) sizes.insert(t.toUtf8(), int(n));
  return sizes;
}

// For SQLITE_TRACE_STMT the third argument is the running statement. The expanded SQL has the
// bound values filled in; it can be null when memory or the length limit runs out, hence the
// question mark. The string belongs to the caller, and sqlite3_free accepts null.
int traceStatement(unsigned, void*, void* p, void*) {
  char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(p));
  std::fprintf(stderr, "  %s\n", sql ? sql : "?");
  sqlite3_free(sql);
  return 0;
}

void BM_SaleWithSplitReceiptRepoVsRawSqlite(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  for (auto _ : state) {
    // dir is declared first so that it is destroyed last, after the objects that keep files open
    // in it. In the same way stock outlives repo, which holds a pointer to it, and db outlives
    // both.
    QTemporaryDir dir;
    auto db = AppDb::openFile(dir.path() + QStringLiteral("/app.sqlite"), QStringLiteral("bench"));
    seed(*db);
    const QString rawFile = dir.path() + QStringLiteral("/raw.sqlite");
    {
      // The raw file is also created through AppDb, which gives it the same schema and seed. It is
      // closed again before RawWriter opens it, so the raw side has the file to itself.
      auto other = AppDb::openFile(rawFile, QStringLiteral("raw"));
      seed(*other);
      other->close();
    }
    if (!flush) db->setDiskFlush(false);
    BenchStock stock(*db);
    EntryRepo repo(*db, {nullptr, &stock, nullptr});
    // One action first (traced on request) gives the payload sizes; the raw side gets one too.
    if (flush && std::getenv("QIRVANE_LEDGER_TRACE"))
      sqlite3_trace_v2(db->connection().handle(), SQLITE_TRACE_STMT, traceStatement, nullptr);
    appWrite(*db, repo, 0);
    // A mask of 0 with no callback turns tracing off, so the timed actions print nothing. The call
    // does no harm when tracing was never turned on.
    sqlite3_trace_v2(db->connection().handle(), 0, nullptr, nullptr);
    RawWriter raw(rawFile, flush, payloadSizes(*db));
    // Both files have now taken one action outside the timers, so they start the timed rounds with
    // the same number of rows.
    raw.write(0);
    qint64 appNs = 0, rawNs = 0;
    // The sides take turns in rounds of 100. Their tables grow together, and a slow spell of the
    // machine falls on both instead of on whichever ran second.
    for (int start = 0; start < kWrites; start += kRound) {
      QElapsedTimer t;
      t.start();
      for (int i = start; i < start + kRound; ++i) appWrite(*db, repo, i);
      appNs += t.nsecsElapsed();
      t.restart();
      for (int i = start; i < start + kRound; ++i) raw.write(i);
      rawNs += t.nsecsElapsed();
    }
    // The library's own time for this benchmark also includes opening and seeding the files, so
    // the results are kept here and in the counters. For 1000 actions, 1.5e9 ns is 1.5 s, or 1.5
    // ms per action.
    g_app[flush] = appNs / 1e9;
    g_raw[flush] = rawNs / 1e9;
    state.counters["repo_ms_per_action"] = appNs / 1e6 / kWrites;
    state.counters["raw_ms_per_action"] = rawNs / 1e6 / kWrites;
    state.counters["ratio"] = double(appNs) / double(rawNs);
  }
}

}  // namespace

// One iteration is enough, because the body itself repeats the action 1000 times; a second would
// build and seed both files again. The run with flush comes first.
BENCHMARK(BM_SaleWithSplitReceiptRepoVsRawSqlite)->ArgName("flush")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const bool flush : {true, false}) {
    // A run left out by a benchmark filter has no raw time, and skipping it also avoids a division
    // by zero in the ratio.
    if (g_raw[flush] <= 0) continue;
    std::printf("sale of three lines with a receipt over two wallets, synchronous=%s: repository %.3f ms/action, raw "
                "sqlite %.3f ms/action, ratio %.2f (goal <= 1.3, under 2 ms)\n",
                flush ? "FULL" : "OFF", g_app[flush] * 1e3 / kWrites, g_raw[flush] * 1e3 / kWrites,
                g_app[flush] / g_raw[flush]);
  }
  return 0;
}
