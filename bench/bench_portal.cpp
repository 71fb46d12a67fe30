// The customer portal on the benchmark business, offscreen, with one customer whose
// khata holds 5,000 entries and 500 payment reports waiting for the shop:
// - Ledger/FirstPage: the customer's ledger built, its first page of 50 read off the UI
//   thread and painted, with the longest turn of the UI thread meanwhile;
// - Ledger/PageTo5000: the ledger scrolled to its end page by page until all 5,000
//   entries are shown, with the longest UI-thread turn of any page;
// - Ledger/FirstPageRead and its _raw_sqlite twin: the first page's read alone, and the
//   same statement on a plain connection;
// - Confirmations/Open500: the shop's confirmations screen built, its 500 waiting reports
//   read and painted;
// - Confirmations/Read and its _raw_sqlite twin: the reports' read alone, and the same
//   statements on a plain connection.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "business/business_gen.h"
#include "business/raw_replay.h"
#include "business/ui_turns.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "db/tables/entries.h"
#include "features/payments/confirmations_screen.h"
#include "features/portal/customer_kit.h"
#include "features/portal/customer_ledger_screen.h"
#include "features/portal/customer_mode.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

// Seeds one customer account into a generated shop database, then times two screens and the reads
// behind them. main opens the shop, commits the extra rows, opens a second read-only handle on the
// same file and builds a second provider container that borrows the shop's database. The ledger
// screens use that container under the customer's user id, while the confirmations screens use the
// shop's own. A screen benchmark builds a screen, pumps events until its rows have arrived, paints
// it, then tears it down with the clock paused.
const QString kCustomerUser = QStringLiteral("bench-portal-user");
const QString kParty = QStringLiteral("bench-portal-party");
const QString kKhata = QStringLiteral("bench-portal-khata");
// ledgerPaging loops until this many entries are shown, so addPortalRows has to put at least as
// many undeleted ones into kKhata.
constexpr int kEntries = 5000;
constexpr int kReports = 500;

bench::ScreenBenchShop g_shop;
std::unique_ptr<ProviderContainer> g_customer;
sqlite3* g_raw = nullptr;
qint64 g_reports = 0;

// One pass may queue further events; the later passes give those a chance to run. It does not wait
// for work still on another thread, which is why callers settle the reads first.
void portalTurn() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The customer with the big khata, and the reports waiting on the business's parties.
void addPortalRows() {
  sqlite::Connection& c = g_shop.db->connection();
  const QString biz = g_shop.biz.businessId;
  const qint64 at = g_shop.biz.asOf.toSecsSinceEpoch();
  c.exec(QStringLiteral("BEGIN"));
  // linked_user_id takes the same id that AsCustomer sets, which ties this party to the customer
  // the ledger runs as.
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
                       "VALUES (?, ?, 'customer', 'Portal customer', ?, ?, ?)"),
        kParty, biz, kCustomerUser, at, at);
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, name, khata_no, entries_local_complete, opened_at, "
                       "created_at, updated_at) VALUES (?, ?, ?, 'Everything', 1, 1, ?, ?, ?)"),
        kKhata, biz, kParty, at - 400LL * 86400, at, at);
  // i runs from 0 to 4999, hence the bound of kEntries - 1. Entries lie 5,400 seconds apart going
  // back, so the oldest is about 312 days old and falls after the khata's opening 400 days ago.
  // Every fifth is 'received', giving 1,000 against 4,000 'gave'. No two share a date, so
  // newest-first order has no ties.
  c.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, created_at, "
                       "updated_at, client_created_at) SELECT 'bench-portal-e' || i, ?, ?, "
                       "CASE WHEN i % 5 = 0 THEN 'received' ELSE 'gave' END, 10000 + i, ? - i * 5400, 'Item ' || i, ?, ?, "
                       "? - i * 5400 FROM n"),
        kEntries - 1, biz, kKhata, at, at, at, at);
  // Customers are numbered from 0 by id and report i goes to number (i * 7) % 400: report 58 goes
  // to 406 % 400 = 6. As 7 and 400 share no factor, the first 400 reports hit 400 different
  // numbers and the last 100 start a second round. A number with no customer drops its report in
  // the join.
  c.run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                       "INSERT INTO payment_submissions (id, business_id, party_id, amount_paisa, status, note, created_at, "
                       "updated_at) SELECT 'bench-portal-s' || n.i, ?, p.id, 50000 + n.i * 100, 'pending', 'Sent by bank', "
                       "? - n.i * 600, ? FROM n JOIN (SELECT id, row_number() OVER (ORDER BY id) - 1 AS k FROM parties "
                       "WHERE business_id = ? AND kind = 'customer') p ON p.k = (n.i * 7) % 400"),
        kReports - 1, biz, at, at, biz);
  c.exec(QStringLiteral("COMMIT"));
  // Counted from the table, not taken from kReports, because the join above can insert fewer;
  // confirmationsOpen waits for this number.
  g_reports = query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM payment_submissions WHERE status = 'pending'"));
  std::fprintf(stderr, "portal rows: %d entries, %lld waiting reports\n", kEntries, static_cast<long long>(g_reports));
  // Comes after COMMIT, so a read on another connection that starts from it can see the new rows.
  g_shop.db->announce({QStringLiteral("parties"), QStringLiteral("khatas"), QStringLiteral("entries"),
                       QStringLiteral("payment_submissions")});
}

// The shared_ptr has an empty deleter: g_shop keeps ownership of the database, so this container
// has to be destroyed before the shop closes.
std::unique_ptr<ProviderContainer> customerContainer() {
  auto container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(g_shop.db.get(), [](AppDb*) {}))});
  container->read(appModeProvider).set(QStringLiteral("customer"));
  container->read(activeCustomerBusinessIdProvider).set(g_shop.biz.businessId);
  return container;
}

// Switches the user id for one scope. The destructor sets "owner" and not the earlier value, so an
// inner instance would end the customer's identity for the outer one too.
struct AsCustomer {
  AsCustomer() { setLastKnownUserId(kCustomerUser); }
  ~AsCustomer() { setLastKnownUserId(QStringLiteral("owner")); }
};

// The screen splits the entries over two lists, so progress is judged by their sum.
int shownEntries(CustomerLedgerScreen& s) { return int(s.itemsList()->entries().size() + s.paymentsList()->entries().size()); }

// Times only the building and showing as one turn; the caller still has to wait for the entries
// and paint.
std::unique_ptr<CustomerLedgerScreen> openLedger(bench::TurnTimer* turns) {
  turns->start();
  auto screen = std::make_unique<CustomerLedgerScreen>(*g_customer, kKhata);
  screen->resize(1280, 800);
  screen->show();
  turns->stop();
  return screen;
}

void paintLedger(CustomerLedgerScreen& screen, bench::TurnTimer* turns) {
  turns->start();
  // The pending render goes first so that the paint shows the new entries; repaint() paints at
  // once, which keeps its cost inside this turn.
  screen.renderNow();
  screen.repaint();
  turns->stop();
}

void ledgerFirstPage(benchmark::State& state) {
  AsCustomer as;
  bench::TurnTimer turns;
  int rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    auto screen = openLedger(&turns);
    bench::turnUntil([&] { return shownEntries(*screen) >= CustomerLedgerScreen::kPage; }, &turns);
    paintLedger(*screen, &turns);
    // Covers the whole opening, waiting included, unlike turns, which holds single UI-thread
    // turns. It is in nanoseconds: 2,500,000 is reported as 2.5 ms.
    worst = std::max(worst, all.nsecsElapsed());
    rows = shownEntries(*screen);
    state.PauseTiming();
    // The screen goes before the reads are settled and the events drained, so the next iteration
    // does not pay for this one's leftovers.
    screen.reset();
    bench::settleReads();
    portalTurn();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  bench::putTurns(state, turns);
}

void ledgerPaging(benchmark::State& state) {
  AsCustomer as;
  bench::TurnTimer turns;
  int pages = 0;
  int rows = 0;
  for (auto _ : state) {
    // A separate timer keeps the opening out of the reported turns, though the iteration's own
    // time still includes it.
    bench::TurnTimer opening;
    auto screen = openLedger(&opening);
    bench::turnUntil([&] { return shownEntries(*screen) >= CustomerLedgerScreen::kPage; }, &opening);
    paintLedger(*screen, &opening);
    pages = 0;
    while (shownEntries(*screen) < kEntries) {
      // Taken before the growth is asked for, so entries that arrive during that very turn still
      // count as progress. The wait below asks for any increase, so a short last page ends it too.
      const int before = shownEntries(*screen);
      turns.start();
      QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
      bar->setValue(bar->maximum());
      // Called directly because setValue() signals nothing when the bar already stands at its
      // maximum.
      screen->maybeGrow();
      turns.stop();
      bench::turnUntil([&] { return shownEntries(*screen) > before; }, &turns);
      paintLedger(*screen, &turns);
      ++pages;
    }
    rows = shownEntries(*screen);
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    portalTurn();
    state.ResumeTiming();
  }
  state.counters["pages"] = pages;
  state.counters["rows"] = rows;
  bench::putTurns(state, turns);
}

// The ledger's page read as its worker runs it.
QList<db::Entry> firstPageOn(sqlite::Connection& c) {
  // The second key orders entries of the same date. With the seeded rows the page holds i = 0 to
  // 49, reaching back about three days.
  return query::queryList<db::EntriesTable>(c,
                                            QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                                           "ORDER BY entry_date DESC, client_created_at DESC LIMIT ?"),
                                            kKhata, qint64(CustomerLedgerScreen::kPage));
}

void ledgerRead(benchmark::State& state) {
  // Runs on the calling thread with no screen or event loop involved; DoNotOptimize keeps the
  // unused result from being dropped.
  for (auto _ : state) benchmark::DoNotOptimize(firstPageOn(g_shop.db->connection()));
}

void ledgerReadRaw(benchmark::State& state) {
  // Wraps the same function ledgerRead times, so there is no second copy of the SQL to keep in
  // step.
  const auto read = [] { benchmark::DoNotOptimize(firstPageOn(g_shop.db->connection())); };
  bench::replayOnRaw(state, g_shop.db->connection().handle(), g_raw, read);
}

void confirmationsOpen(benchmark::State& state) {
  bench::TurnTimer turns;
  int rows = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    turns.start();
    auto screen = std::make_unique<ConfirmationsScreen>(*g_shop.container);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    // Both tests matter: with no waiting reports the row count would pass at once, before the read
    // had answered.
    bench::turnUntil([&] { return screen->loaded() && screen->rows().size() >= g_reports; }, &turns);
    turns.start();
    screen->renderNow();
    // A list view draws its rows on its viewport, so that is the widget to repaint.
    screen->list()->viewport()->repaint();
    turns.stop();
    worst = std::max(worst, all.nsecsElapsed());
    rows = int(screen->rows().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    portalTurn();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["worst_ms"] = double(worst) / 1e6;
  bench::putTurns(state, turns);
}

void confirmationsRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readPendingSubmissions(g_shop.db->connection(), g_shop.biz.businessId));
}

void confirmationsReadRaw(benchmark::State& state) {
  const auto read = [] { benchmark::DoNotOptimize(readPendingSubmissions(g_shop.db->connection(), g_shop.biz.businessId)); };
  bench::replayOnRaw(state, g_shop.db->connection().handle(), g_raw, read);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform while QApplication is constructed, so this has to be set earlier.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("portal"));
  addPortalRows();
  if (sqlite3_open_v2(QFile::encodeName(g_shop.db->path()).constData(), &g_raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return 1;
  {
    // The customer's id is in place while the container is built and set up; at the end of the
    // block it is "owner" again, and each ledger benchmark switches for itself.
    AsCustomer as;
    g_customer = customerContainer();
  }

  benchmark::RegisterBenchmark("Ledger/FirstPage", ledgerFirstPage)->Unit(benchmark::kMillisecond);
  // The count is fixed at two because one iteration loads the whole khata: with pages of 50, that
  // is 99 growth steps after the first.
  benchmark::RegisterBenchmark("Ledger/PageTo5000", ledgerPaging)->Unit(benchmark::kMillisecond)->Iterations(2);
  benchmark::RegisterBenchmark("Ledger/FirstPageRead", ledgerRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Ledger/FirstPageRead_raw_sqlite", ledgerReadRaw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Confirmations/Open500", confirmationsOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Confirmations/Read", confirmationsRead)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Confirmations/Read_raw_sqlite", confirmationsReadRaw)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The borrowing container goes first, then the plain handle, and the shop that owns the database
  // last.
  g_customer.reset();
  sqlite3_close(g_raw);
  g_shop.close();
  return 0;
}
