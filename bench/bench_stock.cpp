// Stock cost and bills against raw SQLite:
// - the cost fold of 100,000 movements in one pool: the runner (pages of 500 through
//   the query helpers, folds of 4,000, one product_costs row) against the same page
//   statement and row write on the C API feeding the same fold;
// - a bill of 50 stock lines saved with its two-wallet payment as one action, against
//   the same row writes (bill, lines, movements, product caches, pool rows, payment,
//   legs, wallet balances, account, outbox and edit-log rows) on the C API in one
//   transaction.
// Both databases are seeded alike in a temporary folder; synchronous=OFF on both, so
// the disk flush does not hide the work of the layer.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/row_writes.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/cost_engine.h"
#include "core/stock/cost_fold.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "db/tables/products.h"
#include "db/tables/wallets.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Size of the single pool the fold benchmarks read. It divides evenly into 200 pages of 500 rows,
// so the raw reader needs one more, empty page before it knows it has reached the end.
constexpr int kMovements = 100000;
// Used for the seeded products as well as the bill lines: line i always buys product Pi, so
// raising it here keeps every line pointing at a product that exists.
constexpr int kLines = 50;

// Takes the result of a step as well as of an exec or prepare, so SQLITE_ROW and SQLITE_DONE pass
// along with SQLITE_OK. Any other code ends the process, which is why the callers have no rollback
// or error path.
void check(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
}

// SQLITE_TRANSIENT makes SQLite take its own copy, because the UTF-8 buffer is freed when this
// function returns while the statement is stepped later.
void bindText(sqlite3_stmt* s, int i, const QString& v) {
  const QByteArray u = v.toUtf8();
  sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// A plain connection to a file that AppDb has already created and seeded. It owns the handle but
// not the statements prepared through it; those are finalized by whoever prepared them.
struct Raw {
  sqlite3* db = nullptr;
  explicit Raw(const QString& file) {
    // Without SQLITE_OPEN_CREATE a wrong path fails here instead of producing an empty database.
    // NOMUTEX drops the connection's own locking, so one Raw must not be used from two threads at
    // once.
    check(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
    // synchronous belongs to a connection, not to the file, so the setting made on the AppDb side
    // does not carry over and has to be repeated here.
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr), db);
  }
  ~Raw() { sqlite3_close_v2(db); }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db);
    return s;
  }
  void exec(const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db); }
};

// A database with the business, a supplier, two wallets and 50 products.
std::unique_ptr<AppDb> seeded(const QString& file) {
  auto db = AppDb::openFile(file, QStringLiteral("bench"));
  auto& c = db->connection();
  db->setDiskFlush(false);
  const QDateTime at = fromUnixSeconds(1'700'000'000);
  // One transaction for all the seed rows, so they are committed together rather than one by one.
  db->transaction([&] {
    db::BusinessesCompanion b;
    b.createdAt = at;
    b.updatedAt = at;
    rows::insert<db::BusinessesTable>(c, db::BusinessesCompanion::insert("biz", "u", "Shop", b));
    db::PartiesCompanion p;
    p.createdAt = at;
    p.updatedAt = at;
    rows::insert<db::PartiesTable>(c, db::PartiesCompanion::insert("S", "biz", "supplier", "Saleem", p));
    for (const char* w : {"W1", "W2"}) {
      db::WalletsCompanion o;
      o.createdAt = at;
      o.updatedAt = at;
      rows::insert<db::WalletsTable>(c, db::WalletsCompanion::insert(w, "biz", "cash", w, o));
    }
    // Ids run from P0 to P49. The fold benchmark puts all its movements on P0; the bill benchmarks
    // use the whole range.
    for (int i = 0; i < kLines; ++i) {
      db::ProductsCompanion o;
      o.createdAt = at;
      o.updatedAt = at;
      rows::insert<db::ProductsTable>(c, db::ProductsCompanion::insert(QString("P%1").arg(i), "biz", "Item", o));
    }
  });
  db->setCursor(QStringLiteral("supplier_accounts"), at);
  return db;
}

// Fills P0 in groups of four: one restock of 10, then three sales of 2, a net gain of 4. The
// running stock therefore never drops below zero, and the 25,000 groups end at 100,000 on hand.
void seedMovements(AppDb& db) {
  Raw raw(db.path());
  raw.exec("BEGIN");
  sqlite3_stmt* s = raw.prepare(
      "INSERT INTO stock_movements (id, created_at, updated_at, business_id, product_id, qty, reason, unit_cost_paisa) "
      "VALUES (?, ?, ?, 'biz', 'P0', ?, ?, ?)");
  for (int i = 0; i < kMovements; ++i) {
    const bool in = i % 4 == 0;
    // Padded to six digits so that ids sort as text in the order they were made; the paged read
    // orders by id within a second, and unpadded m10 would come before m9.
    bindText(s, 1, QString("m%1").arg(i, 6, 10, QChar('0')));
    // Three movements in a row share each second, so created_at alone does not order them and the
    // reader has to fall back on the id.
    sqlite3_bind_int64(s, 2, 1'700'000'000 + i / 3);
    sqlite3_bind_int64(s, 3, 1'700'000'000 + i / 3);
    sqlite3_bind_double(s, 4, in ? 10.0 : -2.0);
    bindText(s, 5, in ? QStringLiteral("restock") : QStringLiteral("sale"));
    // Restocks cost from 100 to 136 paisa. Sales bind NULL explicitly because sqlite3_reset keeps
    // old bindings, and a sale would otherwise carry the cost of the restock before it.
    if (in)
      sqlite3_bind_int64(s, 6, 100 + i % 37);
    else
      sqlite3_bind_null(s, 6);
    check(sqlite3_step(s), raw.db);
    sqlite3_reset(s);
  }
  sqlite3_finalize(s);
  raw.exec("COMMIT");
}

// ---- the cost fold of one pool ----

CostCheckpoint rawFoldPool(Raw& raw) {
  // The LIMIT in both page statements has to agree with CostRunnerLimits::kPage. Were kPage larger
  // than 500, a full page would look like the last one and the loop would stop early.
  sqlite3_stmt* first = raw.prepare(
      "SELECT id, created_at, qty, reason, unit_cost_paisa, cost_value_paisa FROM stock_movements "
      "WHERE business_id = ? AND product_id = ? AND deleted_at IS NULL AND variant_id IS NULL "
      "ORDER BY created_at, id LIMIT 500");
  // Continues after the last row read, by created_at and then id. The first page ends at m000499
  // in second 166 after the start, and m000500 lies in that same second: a bare created_at > ?
  // would skip it, and a bare >= would read m000498 and m000499 again. It also avoids OFFSET,
  // which would step over all earlier rows on each page.
  sqlite3_stmt* next = raw.prepare(
      "SELECT id, created_at, qty, reason, unit_cost_paisa, cost_value_paisa FROM stock_movements "
      "WHERE business_id = ? AND product_id = ? AND deleted_at IS NULL AND variant_id IS NULL "
      "AND created_at >= ? AND (created_at > ? OR id > ?) ORDER BY created_at, id LIMIT 500");
  // Stays empty until the first fold; after that it carries the pool's state from one batch to the
  // next, so earlier movements need not be kept in memory.
  std::optional<CostCheckpoint> start;
  QList<MovementInput> buffer;
  qint64 at = 0;
  QString id;
  bool firstPage = true;
  for (;;) {
    sqlite3_stmt* s = firstPage ? first : next;
    bindText(s, 1, "biz");
    bindText(s, 2, "P0");
    if (!firstPage) {
      sqlite3_bind_int64(s, 3, at);
      sqlite3_bind_int64(s, 4, at);
      bindText(s, 5, id);
    }
    int n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      MovementInput m;
      m.id = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
      m.createdAt = QDateTime::fromSecsSinceEpoch(sqlite3_column_int64(s, 1), QTimeZone::utc());
      m.qty = sqlite3_column_double(s, 2);
      m.reason = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
      // The NULL test matters because sqlite3_column_int64 returns 0 for NULL, which would turn an
      // unknown cost into a cost of zero.
      if (sqlite3_column_type(s, 4) != SQLITE_NULL) m.unitCostPaisa = sqlite3_column_int64(s, 4);
      if (sqlite3_column_type(s, 5) != SQLITE_NULL) m.costValuePaisa = sqlite3_column_int64(s, 5);
      // Remembers the place for the next page. The id has to be copied before the move below
      // empties m.
      at = sqlite3_column_int64(s, 1);
      id = m.id;
      buffer.append(std::move(m));
      ++n;
    }
    sqlite3_reset(s);
    firstPage = false;
    // Folds only between pages, so a batch is a whole number of pages: with a threshold of 4,000
    // that is eight pages, and 25 folds for the seeded pool.
    if (buffer.size() >= CostRunnerLimits::kPoolFoldAt) {
      start = CostFold::fold(buffer, start);
      buffer.clear();
    }
    // A short page means the end. When the row count is an exact multiple of the page size, the
    // last page is full and the loop ends on the empty one after it.
    if (n < CostRunnerLimits::kPage) break;
  }
  // Folds what is left since the last batch. With the seeded 100,000 rows the buffer is already
  // empty here and only the carried checkpoint goes in; a pool below the threshold is folded
  // entirely by this call.
  const CostCheckpoint cp = CostFold::fold(buffer, start);
  sqlite3_finalize(first);
  sqlite3_finalize(next);
  // The id is fixed, so the first run may insert the row and later ones take the conflict branch.
  // Repeated iterations rewrite one row and the table does not grow.
  sqlite3_stmt* w = raw.prepare(
      "INSERT INTO product_costs (id, business_id, product_id, variant_id, avg_cost_paisa, on_hand_value_paisa, "
      "last_cost_paisa, last_purchase_at, last_sold_at, cost_as_of, pool_qty, pool_value_paisa, watermark_created_at, "
      "watermark_id) VALUES ('biz|P0|', 'biz', 'P0', NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET "
      "avg_cost_paisa = excluded.avg_cost_paisa, on_hand_value_paisa = excluded.on_hand_value_paisa, "
      "last_cost_paisa = excluded.last_cost_paisa, last_purchase_at = excluded.last_purchase_at, "
      "last_sold_at = excluded.last_sold_at, cost_as_of = excluded.cost_as_of, pool_qty = excluded.pool_qty, "
      "pool_value_paisa = excluded.pool_value_paisa, watermark_created_at = excluded.watermark_created_at, "
      "watermark_id = excluded.watermark_id");
  auto bindOpt = [&](int i, const std::optional<qint64>& v) {
    if (v) sqlite3_bind_int64(w, i, *v); else sqlite3_bind_null(w, i);
  };
  auto secs = [](const std::optional<QDateTime>& t) -> std::optional<qint64> {
    if (!t) return std::nullopt;
    return toUnixSeconds(*t);
  };
  // Only the row write is inside the transaction; the pages were read before it. IMMEDIATE takes
  // the write lock at once instead of at the first write.
  raw.exec("BEGIN IMMEDIATE");
  bindOpt(1, cp.avgPaisa);
  // The pool's value goes into two columns, on_hand_value_paisa here and pool_value_paisa at index
  // 8. The watermark time is likewise bound twice, as cost_as_of and as watermark_created_at.
  sqlite3_bind_int64(w, 2, cp.valuePaisa);
  bindOpt(3, cp.lastCostPaisa);
  bindOpt(4, secs(cp.lastPurchaseAt));
  bindOpt(5, secs(cp.lastSoldAt));
  bindOpt(6, secs(cp.watermarkCreatedAt));
  sqlite3_bind_double(w, 7, cp.qty);
  sqlite3_bind_int64(w, 8, cp.valuePaisa);
  bindOpt(9, secs(cp.watermarkCreatedAt));
  bindText(w, 10, cp.watermarkId.value_or(QString()));
  check(sqlite3_step(w), raw.db);
  sqlite3_finalize(w);
  raw.exec("COMMIT");
  return cp;
}

// The member order matters: members are destroyed in reverse, so the database is closed before its
// temporary folder is deleted.
struct FoldDbs {
  QTemporaryDir dir;
  std::unique_ptr<AppDb> app;
  FoldDbs() {
    app = seeded(dir.path() + "/fold.sqlite");
    seedMovements(*app);
  }
};
// Built on first use and then shared by both fold benchmarks, so they read the same movements and
// the seeding is done once, ahead of the timed loop.
FoldDbs& foldDbs() {
  static FoldDbs dbs;
  return dbs;
}

void BM_CostFold_AppDb(benchmark::State& state) {
  auto& dbs = foldDbs();
  for (auto _ : state) {
    recomputeProductCosts(dbs.app->connection(), {"P0"}, {{}, true, {}});
  }
  state.counters["movements"] = kMovements;
}
BENCHMARK(BM_CostFold_AppDb)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CostFold_RawSqlite(benchmark::State& state) {
  auto& dbs = foldDbs();
  // Opening the connection is not timed, but rawFoldPool prepares and finalizes its three
  // statements on each call, so that work is part of every iteration.
  Raw raw(dbs.app->path());
  for (auto _ : state) benchmark::DoNotOptimize(rawFoldPool(raw));
  state.counters["movements"] = kMovements;
}
BENCHMARK(BM_CostFold_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- a bill of 50 lines with its payment ----

struct BillDbs {
  // Declared so that the repository goes first, then the database it was built on, then the
  // folder. Each bill benchmark makes its own instance, so neither writes into tables the other
  // has filled.
  QTemporaryDir dir;
  std::unique_ptr<AppDb> app;
  std::unique_ptr<SupplierRepo> repo;
  BillDbs() {
    app = seeded(dir.path() + "/bill.sqlite");
    repo = std::make_unique<SupplierRepo>(*app);
  }
};

void BM_Bill50WithPayment_AppDb(benchmark::State& state) {
  BillDbs dbs;
  QList<PurchaseLine> lines;
  qint64 total = 0;
  for (int i = 0; i < kLines; ++i) {
    PurchaseLine l;
    l.productId = QString("P%1").arg(i);
    l.itemName = "Item";
    l.qty = 3;
    l.ratePaisa = 1000 + i;
    // Summed from the lines so that the bill's amount below agrees with them.
    total += l.amountPaisa();
    lines.append(l);
  }
  for (auto _ : state) {
    NewPurchase p;
    p.actorUserId = "u";
    p.amountPaisa = total;
    p.businessId = "biz";
    p.lines = lines;
    p.date = QDateTime::currentDateTime();
    p.supplierPartyId = QString("S");
    NewPayment pay;
    pay.actorUserId = "u";
    pay.amountPaisa = 10000;
    pay.businessId = "biz";
    // The legs have to add up to the payment: 6000 + 4000 = 10000. The raw side splits its payment
    // the same way.
    pay.legs = QList<WalletLeg>{{"W1", 6000}, {"W2", 4000}};
    pay.date = p.date;
    pay.supplierPartyId = QString("S");
    benchmark::DoNotOptimize(dbs.repo->addPurchaseWithPayment(p, pay));
  }
}
// A fixed count, the same as on the raw side, so both write 50 bills and their tables grow by the
// same number of bills.
BENCHMARK(BM_Bill50WithPayment_AppDb)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_Bill50WithPayment_RawSqlite(benchmark::State& state) {
  BillDbs dbs;
  // Declared after dbs, so this connection closes before the database and its folder go away.
  Raw raw(dbs.app->path());
  // All twelve statements are prepared once, outside the timed loop; an iteration pays only for
  // binding, stepping and resetting them.
  sqlite3_stmt* bill = raw.prepare(
      "INSERT INTO supplier_purchases (id, created_at, created_by, updated_at, business_id, supplier_party_id, kind, "
      "purchase_date, amount_paisa) VALUES (?, ?, 'u', ?, 'biz', 'S', 'purchase', ?, ?)");
  sqlite3_stmt* item = raw.prepare(
      "INSERT INTO purchase_items (id, created_at, created_by, updated_at, business_id, purchase_id, supplier_party_id, "
      "purchase_date, product_id, item_name, item_key, qty, rate_paisa, amount_paisa) "
      "VALUES (?, ?, 'u', ?, 'biz', ?, 'S', ?, ?, 'Item', ?, 3, ?, ?)");
  sqlite3_stmt* movement = raw.prepare(
      "INSERT INTO stock_movements (id, created_at, created_by, updated_at, business_id, product_id, qty, reason, "
      "unit_cost_paisa, cost_value_paisa, purchase_item_id) VALUES (?, ?, 'u', ?, 'biz', ?, 3, 'restock', ?, ?, ?)");
  // The 3 is the quantity written as a literal in the item, movement and cost statements too;
  // change them together.
  sqlite3_stmt* product = raw.prepare("UPDATE products SET stock_cached = stock_cached + 3, updated_at = ? WHERE id = ?");
  // Writes ready values without reading movements or folding: pool_qty is set to 3 each time, not
  // added to. What is measured here is the row write alone.
  sqlite3_stmt* cost = raw.prepare(
      "INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, on_hand_value_paisa, pool_qty, "
      "pool_value_paisa, watermark_created_at, watermark_id) VALUES (?, 'biz', ?, ?, ?, 3, ?, ?, ?) "
      "ON CONFLICT(id) DO UPDATE SET avg_cost_paisa = excluded.avg_cost_paisa, "
      "on_hand_value_paisa = excluded.on_hand_value_paisa, pool_qty = excluded.pool_qty, "
      "pool_value_paisa = excluded.pool_value_paisa, watermark_created_at = excluded.watermark_created_at, "
      "watermark_id = excluded.watermark_id");
  sqlite3_stmt* moved = raw.prepare("UPDATE purchase_items SET stock_moved = 1, updated_at = ? WHERE id = ?");
  sqlite3_stmt* payment = raw.prepare(
      "INSERT INTO supplier_payments (id, created_at, created_by, updated_at, business_id, supplier_party_id, direction, "
      "payment_date, amount_paisa, wallet_id, purchase_id) VALUES (?, ?, 'u', ?, 'biz', 'S', 'out', ?, 10000, 'W1', ?)");
  sqlite3_stmt* leg = raw.prepare(
      "INSERT INTO wallet_transactions (id, created_at, created_by, updated_at, business_id, wallet_id, direction, "
      "amount_paisa, tx_date, source, source_id) VALUES (?, ?, 'u', ?, 'biz', ?, 'out', ?, ?, 'supplier_payment', ?)");
  sqlite3_stmt* wallet = raw.prepare("UPDATE wallets SET balance_paisa = balance_paisa - ? WHERE id = ?");
  // With its fixed id, the first bill inserts this row and the other 49 take the conflict branch.
  // The third parameter is used only in that branch, where it is added to owed_paisa.
  sqlite3_stmt* account = raw.prepare(
      "INSERT INTO supplier_accounts (id, created_at, created_by, updated_at, business_id, party_id) "
      "VALUES ('acct', ?, 'u', ?, 'biz', 'S') ON CONFLICT(id) DO UPDATE SET owed_paisa = owed_paisa + ?");
  sqlite3_stmt* outbox = raw.prepare("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)");
  sqlite3_stmt* editLog = raw.prepare(
      "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, after_json, at, "
      "client_created_at) VALUES (?, 'biz', 'supplier_purchases', ?, 'u', 'create', '{\"kind\":\"purchase\"}', ?, ?)");
  // One constant text for every outbox row, so the raw side spends no time building JSON from the
  // rows.
  const QString payload = QStringLiteral(R"({"id":"x","business_id":"biz","amount_paisa":1000,"created_at":"2026-01-01T00:00:00Z"})");
  // The reset has to follow each step: SQLite refuses new bindings on a statement that is still
  // active, and the results of the bind calls are not checked.
  auto run = [&](sqlite3_stmt* s) {
    check(sqlite3_step(s), raw.db);
    sqlite3_reset(s);
  };
  // Adds one outbox row for a row just written. All rows of one bill carry the same group, which
  // ties them together as a single action.
  auto queue = [&](const char* table, const QString& id, const QString& group) {
    bindText(outbox, 1, table);
    bindText(outbox, 2, id);
    bindText(outbox, 3, payload);
    bindText(outbox, 4, group);
    run(outbox);
  };
  // One iteration queues 209 outbox rows: 1 for the bill, 4 for each of 50 lines, 1 for the
  // payment, 2 for each of 2 legs, 1 for the account and 2 for the edit log.
  for (auto _ : state) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString group = uuidV7();
    const QString billId = uuidV7();
    raw.exec("BEGIN IMMEDIATE");
    bindText(bill, 1, billId);
    sqlite3_bind_int64(bill, 2, now);
    sqlite3_bind_int64(bill, 3, now);
    sqlite3_bind_int64(bill, 4, now);
    sqlite3_bind_int64(bill, 5, 150000);
    run(bill);
    queue("supplier_purchases", billId, group);
    for (int i = 0; i < kLines; ++i) {
      const QString itemId = uuidV7();
      const QString productId = QString("P%1").arg(i);
      bindText(item, 1, itemId);
      sqlite3_bind_int64(item, 2, now);
      sqlite3_bind_int64(item, 3, now);
      bindText(item, 4, billId);
      sqlite3_bind_int64(item, 5, now);
      bindText(item, 6, productId);
      bindText(item, 7, productId);
      sqlite3_bind_int64(item, 8, 1000 + i);
      sqlite3_bind_int64(item, 9, 3 * (1000 + i));
      run(item);
      queue("purchase_items", itemId, group);
      const QString movementId = uuidV7();
      bindText(movement, 1, movementId);
      sqlite3_bind_int64(movement, 2, now);
      sqlite3_bind_int64(movement, 3, now);
      bindText(movement, 4, productId);
      sqlite3_bind_int64(movement, 5, 1000 + i);
      sqlite3_bind_int64(movement, 6, 3 * (1000 + i));
      bindText(movement, 7, itemId);
      run(movement);
      queue("stock_movements", movementId, group);
      sqlite3_bind_int64(product, 1, now);
      bindText(product, 2, productId);
      run(product);
      queue("products", productId, group);
      // The part after the last bar is empty because there is no variant, as in the fold's biz|P0|
      // row. This row is the one write in the loop that is not queued to the outbox.
      bindText(cost, 1, "biz|" + productId + "|");
      bindText(cost, 2, productId);
      sqlite3_bind_int64(cost, 3, 1000 + i);
      sqlite3_bind_int64(cost, 4, 3 * (1000 + i));
      sqlite3_bind_int64(cost, 5, 3 * (1000 + i));
      sqlite3_bind_int64(cost, 6, now);
      bindText(cost, 7, movementId);
      run(cost);
      // A second write to the item inserted above, marking its stock as moved, and so a second
      // outbox row for the same id.
      sqlite3_bind_int64(moved, 1, now);
      bindText(moved, 2, itemId);
      run(moved);
      queue("purchase_items", itemId, group);
    }
    const QString paymentId = uuidV7();
    bindText(payment, 1, paymentId);
    sqlite3_bind_int64(payment, 2, now);
    sqlite3_bind_int64(payment, 3, now);
    sqlite3_bind_int64(payment, 4, now);
    bindText(payment, 5, billId);
    run(payment);
    queue("supplier_payments", paymentId, group);
    for (const auto& [w, amount] : {std::pair{"W1", 6000}, std::pair{"W2", 4000}}) {
      const QString legId = uuidV7();
      bindText(leg, 1, legId);
      sqlite3_bind_int64(leg, 2, now);
      sqlite3_bind_int64(leg, 3, now);
      bindText(leg, 4, w);
      sqlite3_bind_int64(leg, 5, amount);
      sqlite3_bind_int64(leg, 6, now);
      bindText(leg, 7, paymentId);
      run(leg);
      queue("wallet_transactions", legId, group);
      sqlite3_bind_int64(wallet, 1, amount);
      bindText(wallet, 2, w);
      run(wallet);
      queue("wallets", w, group);
    }
    sqlite3_bind_int64(account, 1, now);
    sqlite3_bind_int64(account, 2, now);
    // What the bill adds to the debt after its payment: 150000 - 10000 = 140000, the same amounts
    // bound for the bill and written in the payment statement.
    sqlite3_bind_int64(account, 3, 150000 - 10000);
    run(account);
    queue("supplier_accounts", "acct", group);
    for (int k = 0; k < 2; ++k) {
      const QString logId = uuidV7();
      bindText(editLog, 1, logId);
      bindText(editLog, 2, billId);
      sqlite3_bind_int64(editLog, 3, now);
      sqlite3_bind_int64(editLog, 4, now);
      run(editLog);
      queue("edit_logs", logId, group);
    }
    raw.exec("COMMIT");
  }
  // Finalized before raw goes out of scope, since sqlite3_close_v2 keeps a connection open for as
  // long as it has unfinalized statements.
  for (auto* s : {bill, item, movement, product, cost, moved, payment, leg, wallet, account, outbox, editLog})
    sqlite3_finalize(s);
}
BENCHMARK(BM_Bill50WithPayment_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

// The BENCHMARK macros register their functions before main starts, so nothing is listed here.
// Initialize takes the benchmark flags out of argv, and they must be read before the run.
int main(int argc, char** argv) {
  qirvane::readLocalZoneOnce();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
