// Suppliers on the benchmark business with its supplier book (20,000 bills of three
// lines and 15,000 payments over 200 suppliers and the bazaar), offscreen:
// - List/FirstPaint: the suppliers screen built, its first page of rows read (off the UI
//   thread) and the window painted, with the longest turn of the UI thread meanwhile;
//   the balance card's figures after it (read off the UI thread) as a counter;
// - List/SearchRepaint: a search applied (the typing delay itself excluded) until the
//   list holds the new rows and is painted again, with the longest UI-thread turn;
// - List/ScrollAllPages: paging by 50 to the end, the longest step and turn;
// - Page/FirstPaint: the page of the supplier with 2,000 bills read and painted; its
//   read alone as the page's worker runs it (Page/Read) and on raw SQLite;
// - Page/Bill50Saved: a bill of 50 stock lines paid over three wallets saved through
//   the supplier repository until the open supplier page shows it painted, with the
//   save alone as a counter; beside Page/Bill50_raw_sqlite, the same row writes (bill,
//   lines, movements, product caches, cost rows, payment, legs, wallet balances,
//   account, outbox and edit-log rows) on a plain connection in one transaction, with
//   the same durability (WAL, synchronous FULL); SUPPLIERS_TRACE=1 prints, for each
//   save, when the page's read started and when its rows arrived;
// - Statement/Pdf1000: the statement PDF of a supplier with 600 bills and 400 payments
//   (built where the app builds it, on the UI thread).
// SUPPLIERS_TRACE=1 also prints each event the UI thread handled in more than 4 ms of
// its CPU time (receiver class, event type, nesting depth), innermost first.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include "business/business_gen.h"
#include "business/query_plans.h"
#include "business/raw_replay.h"
#include "business/supplier_gen.h"
#include "business/ui_turns.h"
#include "screen_bench.h"
#include "core/account/app_mode.h"
#include "core/db/background_watch.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/util/uuid.h"
#include "db/tables/parties.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/documents/supplier_statement_pdf.h"
#include "features/suppliers/suppliers_screen.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "raw_sqlite.h"

using namespace qirvane;

namespace {

// Times the suppliers screen, one supplier's page, the saving of a bill and a statement PDF on one
// generated database, with plain SQLite beside some of them. main fills these globals once, in
// dependency order, and the benchmarks then share them. A screen benchmark opens its widget, turns
// the event loop until the widget reports its data, then renders and repaints it, so waiting and
// painting can be told apart. The bill benchmarks write to the shared file and are registered
// after the page reads, which therefore meet the book as it was generated. Static destruction runs
// backwards: container, database, then directory.
std::unique_ptr<QTemporaryDir> g_supDir;
std::unique_ptr<AppDb> g_supDb;
std::unique_ptr<ProviderContainer> g_supContainer;
bench::BenchBusiness g_supBiz;
// A read-only connection to the same file, used for the query plans and the replayed reads.
// RawBill opens its own connection because it has to write.
sqlite3* g_supRaw = nullptr;
// Ids of the suppliers ranked 0 and 1. The saved bills go to g_heavy, so they do not lengthen the
// statement of g_statement.
QString g_heavy, g_statement;

// Shared by fiftyLines and RawBill::write so that both sides store bills of the same length. The
// product ids built from it run from product-000000 to product-000049.
constexpr int kBillLines = 50;

// The application with its events timed when tracing (see the head of this file).
class TracedApp : public QApplication {
 public:
  // The environment is read once here, so an untraced run pays only for a test of a bool on each
  // event.
  TracedApp(int& argc, char** argv) : QApplication(argc, argv), tracing_(qEnvironmentVariableIsSet("SUPPLIERS_TRACE")) {}
  // Handlers can send further events, so this function re-enters itself. An outer event's time
  // includes that of the events nested in it, and the inner ones print first because they finish
  // first.
  bool notify(QObject* receiver, QEvent* event) override {
    // Qt also calls notify on other threads for the objects living there. Those calls pass
    // straight through, since depth_ is a plain int and the clock used is the UI thread's.
    if (!tracing_ || QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    // Class name and type are taken before the event is delivered, because a handler may delete
    // the receiver and neither may be touched afterwards.
    const char* cls = receiver->metaObject()->className();
    const int type = int(event->type());
    const qint64 cpu = bench::uiThreadCpuNs();
    ++depth_;
    const bool done = QApplication::notify(receiver, event);
    // Lowered before printing, so an event that is not nested in another reports depth 0 and one
    // sent from inside its handler reports depth 1.
    --depth_;
    const qint64 spent = bench::uiThreadCpuNs() - cpu;
    // The limit is in nanoseconds: 4000000 is 4 ms, and a handler that took 6500000 prints as 6.5
    // ms.
    if (spent > 4000000) std::fprintf(stderr, "  event %d to %s at depth %d: %.1f ms CPU\n", type, cls, depth_, spent / 1e6);
    return done;
  }

 private:
  bool tracing_;
  int depth_ = 0;
};

// Handles what is pending without waiting for more. Later passes pick up events that were posted
// while an earlier one ran, such as those left by a screen just destroyed.
void supTurn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

using bench::putTurns;
using bench::turnUntil;

// The caller owns the window. The fixed size keeps the visible area the same from run to run. The
// rows are not there yet on return: the caller has to turn the event loop until deliveries()
// rises.
std::unique_ptr<SuppliersScreen> openList() {
  auto screen = std::make_unique<SuppliersScreen>(*g_supContainer, std::nullopt, std::nullopt);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

// ---- the suppliers screen ----

void listFirstPaint(benchmark::State& state) {
  // Three timers keep the phases apart: constructing and showing the window, the loop turns while
  // the rows are read, and the first paint. Only the middle one goes to putTurns.
  bench::TurnTimer turns, build, paint;
  qint64 worstTotals = 0;
  int rows = 0;
  for (auto _ : state) {
    build.start();
    auto screen = openList();
    build.stop();
    turnUntil([&] { return screen->deliveries() > 0; }, &turns);
    paint.start();
    screen->renderNow();
    screen->repaint();
    paint.stop();
    rows = int(screen->shownRows().size());
    // The wait for the totals is kept out of the benchmark's own time and measured by a separate
    // timer that starts once the painting is done. Totals that came in together with the rows
    // therefore count as almost nothing.
    state.PauseTiming();
    QElapsedTimer totals;
    totals.start();
    bench::TurnTimer ignored;
    turnUntil([&] { return screen->hasTotals(); }, &ignored);
    worstTotals = std::max(worstTotals, totals.nsecsElapsed());
    // Destroyed while the timing is paused, and its left-over events handled, so that neither the
    // teardown nor those events fall into the next iteration.
    screen.reset();
    supTurn();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  putTurns(state, turns);  // the turns while the rows are read
  state.counters["build_cpu_ms"] = build.cpuMs();
  state.counters["paint_cpu_ms"] = paint.cpuMs();
  state.counters["totals_after_ms"] = double(worstTotals) / 1e6;
}

// One screen serves all iterations, so what is measured is a change of search on an open list. Its
// first rows and totals are awaited beforehand, so that neither delivery is mistaken for the
// answer to a search.
void listSearch(benchmark::State& state) {
  auto screen = openList();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->deliveries() > 0 && screen->hasTotals(); }, &ignored);
  // Taken in rotation through i, so the sixth search uses the first text again. Neighbouring texts
  // differ, also from the last back to the first, so each search changes the filter.
  const QStringList texts{QStringLiteral("a"), QStringLiteral("kh"), QStringLiteral("7"), QStringLiteral("ali"), QString()};
  int i = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    // Read before the search starts. If the new rows arrived inside searchNow itself, the count
    // would already differ and the wait below would end at once instead of missing them.
    const int before = screen->deliveries();
    turns.start();
    screen->searchNow(texts[i++ % texts.size()]);
    turns.stop();
    turnUntil([&] { return screen->deliveries() != before; }, &turns);
    turns.start();
    screen->renderNow();
    // repaint() paints before it returns, whereas update() would only post a request and leave the
    // painting outside the measured time.
    screen->list()->viewport()->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
  }
  state.counters["worst_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void listPaging(benchmark::State& state) {
  qint64 worst = 0;
  bench::TurnTimer turns;
  int steps = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = openList();
    bench::TurnTimer ignored;
    turnUntil([&] { return screen->deliveries() > 0 && screen->hasTotals(); }, &ignored);
    supTurn();
    state.ResumeTiming();
    QScrollBar* sb = screen->list()->verticalScrollBar();
    // A full list means there may be another page: 50 rows under a limit of 50 go on, while 201
    // rows under a limit of 250 end the loop.
    while (int(screen->shownRows().size()) >= screen->rowLimit()) {
      QElapsedTimer t;
      t.start();
      const int had = screen->deliveries();
      // Keep at the end as the view lays out the rows it got, until the next page comes.
      while (screen->deliveries() == had) {
        turns.start();
        sb->setValue(sb->maximum());
        QApplication::processEvents();
        turns.stop();
      }
      turns.start();
      screen->list()->viewport()->repaint();
      turns.stop();
      worst = std::max(worst, t.nsecsElapsed());
      ++steps;
      // steps is not reset between iterations, so both this bound and the reported counter cover
      // the whole run. Four steps in each of three iterations are reported as 12.
      if (steps > 100) break;
    }
    rows = int(screen->shownRows().size());
    state.PauseTiming();
    screen.reset();
    supTurn();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
  state.counters["rows"] = rows;
  state.counters["worst_step_ms"] = double(worst) / 1e6;
  putTurns(state, turns);
}

void listRaw(benchmark::State& state) {
  // The plans are printed once, ahead of the timing. The arguments here have to match those of the
  // replay below, or the plans shown would belong to other statements than the ones timed.
  bench::printQueryPlans(g_supDb->connection().handle(), g_supRaw, [] {
    SupplierListArgs args;
    args.limit = 50;
    SupplierQueries(*g_supDb).supplierList(g_supBiz.businessId, args);
  });
  bench::replayOnRaw(state, g_supDb->connection().handle(), g_supRaw, [] {
    SupplierListArgs args;
    args.limit = 50;
    benchmark::DoNotOptimize(SupplierQueries(*g_supDb).supplierList(g_supBiz.businessId, args));
  });
}

// ---- a supplier's page ----

std::unique_ptr<SupplierDetailScreen> openPage(const QString& partyId) {
  auto screen = std::make_unique<SupplierDetailScreen>(*g_supContainer, partyId, std::nullopt);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

// Unlike the list's benchmark, constructing the page counts as a turn here, so the longest turn
// reported may be the construction, a turn of the wait, or the paint.
void pageFirstPaint(benchmark::State& state) {
  bench::TurnTimer turns;
  int cards = 0;
  for (auto _ : state) {
    turns.start();
    auto screen = openPage(g_heavy);
    turns.stop();
    // data() is an optional that stays empty until the page's read has been delivered, so the loop
    // is turned until it holds a value.
    turnUntil([&] { return screen->data().has_value(); }, &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    cards = int(screen->shownRows().size());
    state.PauseTiming();
    screen.reset();
    supTurn();
    state.ResumeTiming();
  }
  state.counters["cards"] = cards;
  putTurns(state, turns);
}

// The page's read as the page's worker runs it (typed rows, the timeline folded).
void pageRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readSupplierPage(g_supDb->connection(), g_supBiz.businessId, g_heavy));
}

void pageRaw(benchmark::State& state) {
  bench::printQueryPlans(g_supDb->connection().handle(), g_supRaw,
                         [] { readSupplierPage(g_supDb->connection(), g_supBiz.businessId, g_heavy); });
  bench::replayOnRaw(state, g_supDb->connection().handle(), g_supRaw,
                     [] { benchmark::DoNotOptimize(readSupplierPage(g_supDb->connection(), g_supBiz.businessId, g_heavy)); });
}

// Overwrites *total with the sum of the line amounts, so total must not be null. The bill's own
// amount is set from this sum and therefore agrees with its lines.
QList<PurchaseLine> fiftyLines(qint64* total) {
  QList<PurchaseLine> lines;
  *total = 0;
  for (int i = 0; i < kBillLines; ++i) {
    PurchaseLine l;
    l.productId = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0'));
    l.itemName = QStringLiteral("Item %1").arg(i);
    l.qty = 3;
    // Each line has its own rate, from 100000 for the first to 104900 for the fiftieth.
    // RawBill::write repeats this formula and the quantity of 3, so a change here has to be made
    // there too.
    l.ratePaisa = 100000 + i * 100;
    *total += l.amountPaisa();
    lines.append(l);
  }
  return lines;
}

// The page stays open across the saves, and each iteration lasts until the page shows the new
// bill. The supplier gains a bill and a payment each time, so later iterations read a slightly
// longer page.
void billSaved(benchmark::State& state) {
  auto screen = openPage(g_heavy);
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->data().has_value(); }, &ignored);
  supTurn();
  SupplierRepo repo(*g_supDb);
  qint64 total = 0;
  const QList<PurchaseLine> lines = fiftyLines(&total);
  qint64 worst = 0, worstSave = 0, saveSum = 0, afterSum = 0;
  int n = 0;
  for (auto _ : state) {
    QElapsedTimer all, save;
    all.start();
    NewPurchase p;
    p.actorUserId = QStringLiteral("owner");
    p.amountPaisa = total;
    p.businessId = g_supBiz.businessId;
    p.lines = lines;
    // Dated now so that the bill is the newest entry. The wait further down ends only once the
    // page's first entry carries this bill's id.
    p.date = QDateTime::currentDateTime();
    p.supplierPartyId = g_heavy;
    NewPayment pay;
    pay.actorUserId = QStringLiteral("owner");
    // Equals the sum of the three legs: 5000000 + 3000000 + 1000000. The raw side has the same
    // figure written into its payment statement and its account update, so they change together.
    pay.amountPaisa = 9000000;
    pay.businessId = g_supBiz.businessId;
    pay.legs = QList<WalletLeg>{{QStringLiteral("wallet-cash"), 5000000}, {QStringLiteral("wallet-bank"), 3000000},
                                {QStringLiteral("wallet-easypaisa"), 1000000}};
    pay.date = p.date;
    pay.supplierPartyId = g_heavy;
    save.start();
    const auto saved = repo.addPurchaseWithPayment(p, pay);
    const qint64 saveNs = save.nsecsElapsed();
    worstSave = std::max(worstSave, saveNs);
    saveSum += saveNs;
    ++n;
    if (!saved) {
      // SkipWithError does not leave the loop by itself. The break is needed because the code
      // below reads the id out of the saved result.
      state.SkipWithError("the bill was refused");
      break;
    }
    const QString id = saved->purchaseId;
    if (qEnvironmentVariableIsSet("SUPPLIERS_TRACE")) {
      QElapsedTimer w;
      w.start();
      // Stays at -1 if no background run is seen in flight, which prints as -0.0 ms. The check
      // falls between passes of the event loop, so the start is known only to within one pass.
      qint64 started = -1;
      // This loop already waits until the bill is shown, so the turnUntil after it finds its
      // condition met. In a traced run the turn counters therefore leave out the turns spent
      // waiting here.
      while (!(screen->data() && !screen->data()->entries.isEmpty() && screen->data()->entries.first().id() == id)) {
        if (started < 0 && BackgroundWatchBase::runsInFlight() > 0) started = w.nsecsElapsed();
        QApplication::processEvents();
      }
      std::fprintf(stderr, "run started after %.1f ms, delivered after %.1f ms\n", started / 1e6, w.nsecsElapsed() / 1e6);
    }
    // The tests run in this order because first() may only be called on a list that is not empty,
    // and entries exist only once data() holds a value.
    turnUntil([&] { return screen->data() && !screen->data()->entries.isEmpty() && screen->data()->entries.first().id() == id; },
              &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    // What remains of the iteration after the save: the page's read, its delivery and its paint,
    // plus the little time spent filling in the two records.
    afterSum += all.nsecsElapsed() - saveNs;
  }
  state.counters["page_after_save_mean_ms"] = n ? double(afterSum) / n / 1e6 : 0;
  state.counters["save_mean_ms"] = n ? double(saveSum) / n / 1e6 : 0;
  state.counters["save_worst_ms"] = double(worstSave) / 1e6;
  state.counters["worst_ms"] = double(worst) / 1e6;
  state.counters["ui_turn_worst_after_save_ms"] = turns.wallMs();
  state.counters["ui_turn_cpu_worst_after_save_ms"] = turns.cpuMs();
  // The page is closed and its events handled before returning, so it is no longer open when the
  // next benchmark writes to the same file.
  screen.reset();
  supTurn();
}

// The same row writes on a plain connection.
struct RawBill : benchutil::RawWriterBase {
  // Prepared once in the constructor and reused for each bill, so the cost of parsing the SQL
  // stays outside the timed loop.
  sqlite3_stmt *bill, *item, *movement, *product, *cost, *payment, *leg, *wallet, *account, *outbox, *editLog;
  // To be set by the caller before the first write(), which binds them as they are.
  QByteArray biz, supplier, accountId;
  explicit RawBill(const QString& file) : RawWriterBase(file, true) {
    bill = prep(
        "INSERT INTO supplier_purchases (id, created_at, created_by, updated_at, business_id, supplier_party_id, kind, purchase_date, "
        "amount_paisa) VALUES (?, ?, 'owner', ?, ?, ?, 'purchase', ?, ?)");
    // Literals take no parameter number. The quantity is a literal 3, so the rate is parameter 10
    // and the amount 11, and turning a literal into a parameter would shift those after it.
    item = prep(
        "INSERT INTO purchase_items (id, created_at, created_by, updated_at, business_id, purchase_id, supplier_party_id, purchase_date, "
        "product_id, item_name, item_key, qty, rate_paisa, amount_paisa, stock_moved) VALUES (?, ?, 'owner', ?, ?, ?, ?, ?, ?, 'Item', ?, 3, ?, "
        "?, 1)");
    movement = prep(
        "INSERT INTO stock_movements (id, created_at, created_by, updated_at, business_id, product_id, qty, reason, unit_cost_paisa, "
        "cost_value_paisa, purchase_item_id) VALUES (?, ?, 'owner', ?, ?, ?, 3, 'restock', ?, ?, ?)");
    product = prep("UPDATE products SET stock_cached = stock_cached + 3, updated_at = ? WHERE id = ?");
    // The row's id is made from business and product, so a later bill for the same product takes
    // the update branch. That branch replaces the figures rather than adding to them: pool_qty is
    // still 3 after twenty bills.
    cost = prep(
        "INSERT INTO product_costs (id, business_id, product_id, avg_cost_paisa, on_hand_value_paisa, pool_qty, pool_value_paisa, "
        "watermark_created_at, watermark_id) VALUES (?, ?, ?, ?, ?, 3, ?, ?, ?) ON CONFLICT(id) DO UPDATE SET avg_cost_paisa = "
        "excluded.avg_cost_paisa, on_hand_value_paisa = excluded.on_hand_value_paisa, pool_qty = excluded.pool_qty, pool_value_paisa = "
        "excluded.pool_value_paisa, watermark_created_at = excluded.watermark_created_at, watermark_id = excluded.watermark_id");
    payment = prep(
        "INSERT INTO supplier_payments (id, created_at, created_by, updated_at, business_id, supplier_party_id, direction, payment_date, "
        "amount_paisa, wallet_id, purchase_id) VALUES (?, ?, 'owner', ?, ?, ?, 'out', ?, 9000000, 'wallet-cash', ?)");
    leg = prep(
        "INSERT INTO wallet_transactions (id, created_at, created_by, updated_at, business_id, wallet_id, direction, amount_paisa, tx_date, "
        "source, source_id) VALUES (?, ?, 'owner', ?, ?, ?, 'out', ?, ?, 'supplier_payment', ?)");
    wallet = prep("UPDATE wallets SET balance_paisa = balance_paisa - ?, updated_at = ? WHERE id = ?");
    account = prep("UPDATE supplier_accounts SET owed_paisa = owed_paisa + ?, updated_at = ? WHERE id = ?");
    outbox = prep("INSERT INTO outbox (table_name, row_id, payload_json, op_group) VALUES (?, ?, ?, ?)");
    editLog = prep(
        "INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, after_json, at, client_created_at) "
        "VALUES (?, ?, 'supplier_purchases', ?, 'owner', 'create', '{\"kind\":\"purchase\"}', ?, ?)");
  }
  void write(qint64 total) {
    // One fixed text serves for each outbox row, so this side measures the writing of rows and not
    // the building of JSON.
    static const QByteArray payload = R"({"id":"x","business_id":"bench-biz","amount_paisa":1000,"created_at":"2026-01-01T00:00:00Z"})";
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // One group id is shared by the outbox rows of a bill. There are 161 of them: the bill, 150
    // for its lines, movements and products, the payment, six for legs and wallets, the account
    // and two log rows. The cost rows are not queued.
    const QByteArray group = uuidV7().toUtf8();
    auto queue = [&](const char* table, const QByteArray& id) {
      text(outbox, 1, table);
      text(outbox, 2, id);
      text(outbox, 3, payload);
      text(outbox, 4, group);
      run(outbox);
    };
    const QByteArray billId = uuidV7().toUtf8();
    // IMMEDIATE takes the write lock at the start, so the transaction cannot find midway, at its
    // first write, that another connection holds it.
    benchutil::check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    text(bill, 1, billId);
    sqlite3_bind_int64(bill, 2, now);
    sqlite3_bind_int64(bill, 3, now);
    text(bill, 4, biz);
    text(bill, 5, supplier);
    sqlite3_bind_int64(bill, 6, now);
    sqlite3_bind_int64(bill, 7, total);
    run(bill);
    queue("supplier_purchases", billId);
    for (int i = 0; i < kBillLines; ++i) {
      const QByteArray itemId = uuidV7().toUtf8();
      const QByteArray productId = QStringLiteral("product-%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
      const qint64 rate = 100000 + i * 100;
      text(item, 1, itemId);
      sqlite3_bind_int64(item, 2, now);
      sqlite3_bind_int64(item, 3, now);
      text(item, 4, biz);
      text(item, 5, billId);
      text(item, 6, supplier);
      sqlite3_bind_int64(item, 7, now);
      text(item, 8, productId);
      text(item, 9, productId);
      sqlite3_bind_int64(item, 10, rate);
      // Quantity 3 times the rate: 300000 for the first line and 314700 for the last, 15367500
      // over the fifty.
      sqlite3_bind_int64(item, 11, 3 * rate);
      run(item);
      queue("purchase_items", itemId);
      const QByteArray movementId = uuidV7().toUtf8();
      text(movement, 1, movementId);
      sqlite3_bind_int64(movement, 2, now);
      sqlite3_bind_int64(movement, 3, now);
      text(movement, 4, biz);
      text(movement, 5, productId);
      sqlite3_bind_int64(movement, 6, rate);
      sqlite3_bind_int64(movement, 7, 3 * rate);
      text(movement, 8, itemId);
      run(movement);
      queue("stock_movements", movementId);
      sqlite3_bind_int64(product, 1, now);
      text(product, 2, productId);
      run(product);
      queue("products", productId);
      // The same key for the same business and product on each call, ending in a bar. This is what
      // makes the insert conflict and update the stored row instead of adding another.
      text(cost, 1, biz + "|" + productId + "|");
      text(cost, 2, biz);
      text(cost, 3, productId);
      sqlite3_bind_int64(cost, 4, rate);
      sqlite3_bind_int64(cost, 5, 3 * rate);
      sqlite3_bind_int64(cost, 6, 3 * rate);
      sqlite3_bind_int64(cost, 7, now);
      text(cost, 8, movementId);
      run(cost);
    }
    const QByteArray paymentId = uuidV7().toUtf8();
    text(payment, 1, paymentId);
    sqlite3_bind_int64(payment, 2, now);
    sqlite3_bind_int64(payment, 3, now);
    text(payment, 4, biz);
    text(payment, 5, supplier);
    sqlite3_bind_int64(payment, 6, now);
    text(payment, 7, billId);
    run(payment);
    queue("supplier_payments", paymentId);
    const std::pair<const char*, qint64> legs[] = {{"wallet-cash", 5000000}, {"wallet-bank", 3000000}, {"wallet-easypaisa", 1000000}};
    for (const auto& [w, amount] : legs) {
      const QByteArray legId = uuidV7().toUtf8();
      text(leg, 1, legId);
      sqlite3_bind_int64(leg, 2, now);
      sqlite3_bind_int64(leg, 3, now);
      text(leg, 4, biz);
      text(leg, 5, w);
      sqlite3_bind_int64(leg, 6, amount);
      sqlite3_bind_int64(leg, 7, now);
      text(leg, 8, paymentId);
      run(leg);
      queue("wallet_transactions", legId);
      sqlite3_bind_int64(wallet, 1, amount);
      sqlite3_bind_int64(wallet, 2, now);
      text(wallet, 3, w);
      run(wallet);
      queue("wallets", w);
    }
    // The debt grows by the part of the bill left unpaid: 15367500 - 9000000 = 6367500 for each
    // bill written.
    sqlite3_bind_int64(account, 1, total - 9000000);
    sqlite3_bind_int64(account, 2, now);
    text(account, 3, accountId);
    run(account);
    queue("supplier_accounts", accountId);
    for (int k = 0; k < 2; ++k) {
      const QByteArray logId = uuidV7().toUtf8();
      text(editLog, 1, logId);
      text(editLog, 2, biz);
      text(editLog, 3, billId);
      sqlite3_bind_int64(editLog, 4, now);
      sqlite3_bind_int64(editLog, 5, now);
      run(editLog);
      queue("edit_logs", logId);
    }
    // In WAL mode with synchronous FULL the log is flushed to disk at commit, so one flush covers
    // the whole bill rather than one for each row.
    benchutil::check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
  }
};

void billRaw(benchmark::State& state) {
  // Opens the same file the app uses, so these rows go into tables and indexes of the same size.
  // Opening and preparing happen before the timed loop.
  RawBill raw(g_supDb->path());
  raw.biz = g_supBiz.businessId.toUtf8();
  raw.supplier = g_heavy.toUtf8();
  // The account's id is derived by the app's own function. An UPDATE whose id matched no row would
  // change nothing and still succeed, leaving this side with less work.
  raw.accountId = supplierAccountIdFor(g_supBiz.businessId, g_heavy).toUtf8();
  qint64 total = 0;
  // Called for the total alone. The lines it returns are dropped, because write() builds its own.
  fiftyLines(&total);
  for (auto _ : state) raw.write(total);
}

// ---- the statement ----

void statementPdf(benchmark::State& state) {
  // Dereferenced in the timed loop, so g_statement must name a stored supplier. main takes the id
  // from this same database.
  const auto party = query::queryOne<db::PartiesTable>(g_supDb->connection(), QStringLiteral("SELECT * FROM parties WHERE id = ?"),
                                                       g_statement);
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_supContainer);
  // Read once, only to report the number of rows. The timed call is given the database and not
  // this data.
  const SupplierStatementData data =
      buildSupplierStatementData(*g_supDb, g_supBiz.businessId, g_statement, std::nullopt, std::nullopt);
  qint64 bytes = 0;
  for (auto _ : state) {
    const QByteArray pdf = buildSupplierStatementPdfBytes(*g_supDb, chrome, QStringLiteral("PKR"), *party, std::nullopt, std::nullopt);
    bytes = pdf.size();
  }
  state.counters["rows"] = double(data.rows.size());
  state.counters["kib"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to be set before the application object is constructed, since that is when Qt loads its
  // platform plugin. It replaces a value set outside, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TracedApp app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_supDir = std::make_unique<QTemporaryDir>();
  const QString file = g_supDir->path() + QStringLiteral("/suppliers.sqlite");
  g_supDb = AppDb::openFile(file, QStringLiteral("suppliers"));
  bench::BusinessShape shape = bench::BusinessShape::fromEnvironment();
  // Set after the environment has been read, so the supplier book keeps this size whatever scale
  // is asked for there.
  shape.supplierBills = 20000;
  shape.supplierPayments = 15000;
  QElapsedTimer t;
  t.start();
  g_supBiz = bench::generateBusiness(*g_supDb, shape);
  // Ranks can be looked up only after the business has been generated, and the benchmarks need
  // both ids before they run.
  g_heavy = bench::benchSupplierOfRank(*g_supDb, g_supBiz.businessId, 0);
  g_statement = bench::benchSupplierOfRank(*g_supDb, g_supBiz.businessId, 1);
  std::fprintf(stderr, "benchmark business with its supplier book: %lld rows in %.1f s\n", static_cast<long long>(g_supBiz.rows),
               t.elapsed() / 1000.0);
  if (sqlite3_open_v2(QFile::encodeName(g_supDb->path()).constData(), &g_supRaw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  g_supContainer = bench::shopkeeperContainer(*g_supDb, g_supBiz.businessId);

  benchmark::RegisterBenchmark("List/FirstPaint", listFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/FirstPage_raw_sqlite", listRaw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("List/SearchRepaint", listSearch)->Unit(benchmark::kMillisecond);
  // A fixed count, as each iteration has to open a new screen and page it to its end.
  benchmark::RegisterBenchmark("List/ScrollAllPages", listPaging)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("Page/FirstPaint", pageFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Page/Read", pageRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Page/Read_raw_sqlite", pageRaw)->Unit(benchmark::kMillisecond);
  // The count is fixed, and the same as for the raw side below, because each iteration leaves a
  // bill in the file. Both sides add twenty, however fast they run.
  benchmark::RegisterBenchmark("Page/Bill50Saved", billSaved)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("Page/Bill50_raw_sqlite", billRaw)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("Statement/Pdf1000", statementPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The container was built on the database, so it goes first. The raw connection is closed next
  // and the app's database last.
  g_supContainer.reset();
  sqlite3_close(g_supRaw);
  g_supDb->close();
  return 0;
}
