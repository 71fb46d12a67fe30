// The change history on the benchmark business with 200,000 edit logs over its three
// years (entries, khatas, customers, plans and expenses, by the owner and a member),
// offscreen, each with the longest turn of the UI thread meanwhile by the wall clock and
// by its own CPU time:
// - History/FirstPage: the history screen built until its first 50 rows are in and it is
//   painted (the day-close card's totals, read on a worker, as a counter);
// - History/NextPage: the list scrolled to its end until the next 50 rows are shown;
// - History/Feed50 beside History/Feed50_raw_sqlite: the feed's read of one page through
//   the query layer and the same statement stepped on the C API;
// - History/SelectAll: "Select all" over every row (read off the UI thread);
// - History/Pdf1000 and History/Pdf5000: the history PDF as the export makes it (rows,
//   khatas and customers read, the table drawn off the UI thread);
// - Approvals/Queue2000: the approvals queue of 2,000 pending staff actions opened until
//   its collapsed cards are shown (read, merged and worked out on a worker);
// - Trash/Open10000 and Trash/Filter: the trash of 10,000 rows over customers, khatas,
//   entries and products opened until painted, and a kind filter applied to it until
//   the filtered rows are painted (merged and filtered on a worker).
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>

#include "bench_await.h"
#include "business/ui_turns.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "features/history/approvals_screen.h"
#include "features/history/history_export.h"
#include "features/common/trash/trash_feed.h"
#include "features/history/trash_screen.h"
#include "features/history/logs_screen.h"
#include "raw_sqlite.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
constexpr int kLogs = 200000;

using bench::putTurns;
using bench::turnUntil;

bool readsDone() { return BackgroundWatchBase::runsPending() == 0; }

// 200,000 edit logs over the business's own rows, newest at its "now".
void writeLogs() {
  sqlite::Connection& c = g_shop.db->connection();
  const QString biz = g_shop.biz.businessId;
  struct Entry {
    QString id, khata;
  };
  const QList<Entry> entries = query::queryMapped<Entry>(
      c, QStringLiteral("SELECT id, khata_id FROM entries WHERE business_id = ? LIMIT 150000"),
      [](const sqlite::Statement& s) { return Entry{s.text(0), s.text(1)}; }, biz);
  const QStringList& khatas = g_shop.biz.khataIds;
  const QStringList& parties = g_shop.biz.partyIds;
  std::mt19937 rng(4242);
  const qint64 end = g_shop.biz.asOf.toSecsSinceEpoch();
  const qint64 span = qint64(3) * 365 * 86400;
  sqlite3* h = c.handle();
  sqlite3_stmt* st = nullptr;
  benchutil::check(sqlite3_prepare_v2(h,
                                      "INSERT INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, "
                                      "before_json, after_json, at, client_created_at) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                                      -1, &st, nullptr),
                   h);
  benchutil::check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
  const QByteArray bizU = biz.toUtf8();
  for (int i = 0; i < kLogs; ++i) {
    const int kind = int(rng() % 100);
    QByteArray table, row, entry, action = "create", before, after;
    if (kind < 60) {
      const Entry& e = entries[int(rng() % entries.size())];
      table = "entries";
      row = e.id.toUtf8();
      entry = row;
      const qint64 paisa = 1000 + qint64(rng() % 500000);
      if (kind < 45) {
        after = QByteArray("{\"type\":\"") + (kind % 3 ? "gave" : "received") + "\",\"amount_paisa\":" + QByteArray::number(paisa) + "}";
      } else {
        action = "edit";
        before = "{\"amount_paisa\":" + QByteArray::number(paisa) + ",\"note\":\"Sugar 5 kg\"}";
        after = "{\"amount_paisa\":" + QByteArray::number(paisa + 500) + ",\"note\":\"Sugar 6 kg\"}";
      }
    } else if (kind < 75) {
      table = "khatas";
      row = khatas[int(rng() % khatas.size())].toUtf8();
      action = "edit";
      before = "{\"name\":\"Main\"}";
      after = "{\"name\":\"Main shop\"}";
    } else if (kind < 85) {
      table = "parties";
      row = parties[int(rng() % parties.size())].toUtf8();
      action = "edit";
      before = "{\"phone\":\"03001234567\"}";
      after = "{\"phone\":\"03007654321\"}";
    } else if (kind < 95) {
      table = "installment_plans";
      row = "plan-" + QByteArray::number(i);
      after = "{\"khata_id\":\"" + khatas[int(rng() % khatas.size())].toUtf8() + "\",\"amount_paisa\":250000}";
    } else {
      table = "expenses";
      row = "exp-" + QByteArray::number(i);
      after = "{\"amount_paisa\":150000,\"note\":\"Electricity bill\"}";
    }
    const QByteArray id = "log-" + QByteArray::number(i);
    const QByteArray actor = rng() % 4 == 0 ? g_shop.biz.memberUserId.toUtf8() : QByteArray("owner");
    const qint64 at = end - qint64(rng() % span);
    const auto text = [st](int n, const QByteArray& v) {
      if (v.isEmpty())
        sqlite3_bind_null(st, n);
      else
        sqlite3_bind_text(st, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    text(1, id);
    text(2, bizU);
    text(3, table);
    text(4, row);
    text(5, entry);
    text(6, actor);
    text(7, action);
    text(8, before);
    text(9, after);
    sqlite3_bind_int64(st, 10, at);
    sqlite3_bind_int64(st, 11, at);
    benchutil::check(sqlite3_step(st), h);
    sqlite3_reset(st);
  }
  benchutil::check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
  sqlite3_finalize(st);
  g_shop.db->announce({QStringLiteral("edit_logs")});
}

std::unique_ptr<LogsScreen> openHistory() {
  auto screen = std::make_unique<LogsScreen>(*g_shop.container, LogsScreenArgs{});
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void paint(LogsScreen& s) {
  s.renderNow();
  s.list()->viewport()->repaint();
}

void firstPage(benchmark::State& state) {
  bench::TurnTimer turns, build;
  int rows = 0;
  double totalsMs = 0;
  for (auto _ : state) {
    QElapsedTimer all;
    all.start();
    build.start();
    auto screen = openHistory();
    build.stop();
    turnUntil([&] { return screen->loaded() && !screen->shown().isEmpty(); }, &turns);
    turns.start();
    paint(*screen);
    turns.stop();
    rows = int(screen->shown().size());
    state.PauseTiming();
    // The day-close card's totals (every entry log of the window, on a worker) come later.
    turnUntil([&] { return readsDone(); }, &turns);
    totalsMs = std::max(totalsMs, all.nsecsElapsed() / 1e6);
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  state.counters["totals_in_ms"] = totalsMs;
  state.counters["build_cpu_ms"] = build.cpuMs();
  putTurns(state, turns);
}

void nextPage(benchmark::State& state) {
  auto screen = openHistory();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->loaded() && readsDone(); }, &ignored);
  paint(*screen);
  int rows = 0;
  for (auto _ : state) {
    const int want = screen->limit() + 50;
    turns.start();
    QScrollBar* bar = screen->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    turns.stop();
    turnUntil([&] { return int(screen->shown().size()) >= want && screen->loaded() && readsDone(); }, &turns);
    turns.start();
    paint(*screen);
    turns.stop();
    rows = int(screen->shown().size());
  }
  state.counters["rows_at_end"] = rows;
  putTurns(state, turns);
}

EditLogFeedArgs pageArgs() {
  EditLogFeedArgs a;
  a.limit = 50;
  return a;
}

void feed50(benchmark::State& state) {
  int rows = 0;
  for (auto _ : state) rows = int(editLogsFeedOn(g_shop.db->connection(), g_shop.biz.businessId, pageArgs()).size());
  state.counters["rows"] = rows;
}

void feed50Raw(benchmark::State& state) {
  sqlite3* h = g_shop.db->connection().handle();
  sqlite3_stmt* st = nullptr;
  benchutil::check(
      sqlite3_prepare_v2(h,
                         "SELECT * FROM edit_logs WHERE business_id = ?1 AND table_name NOT IN ('supplier_accounts', "
                         "'supplier_purchases', 'purchase_items', 'supplier_payments') AND (table_name <> 'parties' OR "
                         "COALESCE(json_extract(after_json, '$.kind'), json_extract(before_json, '$.kind'), '') <> 'supplier') "
                         "ORDER BY at DESC LIMIT 50 OFFSET 0",
                         -1, &st, nullptr),
      h);
  const QByteArray biz = g_shop.biz.businessId.toUtf8();
  int rows = 0;
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, biz.constData(), int(biz.size()), SQLITE_STATIC);
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(st); ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
      ++rows;
    }
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = rows;
}

void selectAll(benchmark::State& state) {
  auto screen = openHistory();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->loaded() && readsDone(); }, &ignored);
  paint(*screen);
  screen->setSelecting(true);
  int selected = 0;
  for (auto _ : state) {
    turns.start();
    screen->selectAllFiltered();
    turns.stop();
    turnUntil([&] { return !screen->selectAllRunning(); }, &turns);
    turns.start();
    paint(*screen);
    turns.stop();
    selected = std::max(selected, int(screen->selected().size()));
    // The second press empties the selection; keep the pairs even.
    state.PauseTiming();
    if (!screen->selected().isEmpty()) {
      screen->selectAllFiltered();
      turnUntil([&] { return !screen->selectAllRunning(); }, &ignored);
    }
    state.ResumeTiming();
  }
  state.counters["selected"] = selected;
  putTurns(state, turns);
}

void historyPdf(benchmark::State& state, int rows) {
  HistoryExportInput in;
  in.businessId = g_shop.biz.businessId;
  in.feed.limit = rows;
  in.mayViewExpenses = true;
  in.hiddenExpenseIds = QSet<QString>();
  in.mayViewTotals = true;
  in.me = QStringLiteral("owner");
  bench::TurnTimer turns;
  qint64 bytes = 0;
  for (auto _ : state) {
    std::optional<std::optional<QByteArray>> out;
    auto wrapper = [](QPointer<ProviderContainer> c, HistoryExportInput i, std::optional<std::optional<QByteArray>>* o) -> QCoro::Task<> {
      auto building = buildHistoryPdf(c, i, currentStrings());
      *o = co_await building;
    };
    auto task = wrapper(g_shop.container.get(), in, &out);
    turnUntil([&] { return out.has_value(); }, &turns);
    bytes = out->has_value() ? (*out)->size() : 0;
  }
  state.counters["pdf_kib"] = double(bytes) / 1024;
  putTurns(state, turns);
}

// 2,000 pending staff actions: entry edits, each on an entry of its own.
void addApprovals() {
  sqlite::Connection& c = g_shop.db->connection();
  const QString biz = g_shop.biz.businessId;
  const QStringList ids = query::queryMapped<QString>(
      c, QStringLiteral("SELECT id FROM entries WHERE business_id = ? LIMIT 2000"), [](const sqlite::Statement& s) { return s.text(0); },
      biz);
  const qint64 now = g_shop.biz.asOf.toSecsSinceEpoch();
  c.exec(QStringLiteral("BEGIN"));
  for (int i = 0; i < ids.size(); ++i)
    c.run(QStringLiteral("INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, target_row_id, summary, "
                         "undo_json, status, created_at, updated_at) VALUES (?, ?, ?, 'entry_edit', 'entries', ?, 'Edited an entry', "
                         "'{\"amount_paisa\":50000}', 'pending', ?, ?)"),
          QStringLiteral("appr-%1").arg(i), biz, g_shop.biz.memberUserId, ids[i], now - i * 30, now - i * 30);
  c.exec(QStringLiteral("COMMIT"));
  g_shop.db->announce({QStringLiteral("action_approvals")});
}

void approvalsQueue(benchmark::State& state) {
  static const bool written = (addApprovals(), bench::settleReads(), true);
  (void)written;
  bench::TurnTimer turns;
  int cards = 0;
  for (auto _ : state) {
    // The build is a turn of its own; the cards are read, merged and worked out on a worker.
    turns.start();
    auto screen = std::make_unique<ApprovalsScreen>(*g_shop.container, false);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    turnUntil([&] { return screen->loaded() && readsDone(); }, &turns);
    turns.start();
    screen->renderNow();
    screen->repaint();
    turns.stop();
    cards = int(screen->cards().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["cards"] = cards;
  putTurns(state, turns);
}

// 10,000 rows in the trash, deleted over the last 20 days.
void fillTrash() {
  sqlite::Connection& c = g_shop.db->connection();
  const QString biz = g_shop.biz.businessId;
  const qint64 now = g_shop.biz.asOf.toSecsSinceEpoch();
  const struct {
    const char* table;
    int rows;
  } kinds[] = {{"entries", 5000}, {"khatas", 2000}, {"parties", 1500}, {"products", 1500}};
  c.exec(QStringLiteral("BEGIN"));
  for (const auto& k : kinds)
    c.run(QStringLiteral("UPDATE %1 SET deleted_at = ?1 - (abs(random()) %% 1728000) WHERE id IN "
                         "(SELECT id FROM %1 WHERE business_id = ?2 AND deleted_at IS NULL LIMIT ?3)")
              .arg(QLatin1String(k.table))
              .replace(QStringLiteral("%%"), QStringLiteral("%")),
          now, biz, qint64(k.rows));
  c.exec(QStringLiteral("COMMIT"));
  g_shop.db->announce({QStringLiteral("entries"), QStringLiteral("khatas"), QStringLiteral("parties"), QStringLiteral("products")});
}

void trashOpen(benchmark::State& state) {
  static const bool written = (fillTrash(), bench::settleReads(), true);
  (void)written;
  bench::TurnTimer turns;
  int rows = 0;
  for (auto _ : state) {
    turns.start();
    auto screen = std::make_unique<TrashScreen>(*g_shop.container);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    turnUntil([&] { return screen->loaded() && readsDone(); }, &turns);
    turns.start();
    screen->renderNow();
    screen->list()->viewport()->repaint();
    turns.stop();
    rows = int(screen->rows().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
  putTurns(state, turns);
}

void trashFilter(benchmark::State& state) {
  auto screen = std::make_unique<TrashScreen>(*g_shop.container);
  screen->resize(1280, 800);
  screen->show();
  bench::TurnTimer ignored, turns;
  turnUntil([&] { return screen->loaded() && readsDone(); }, &ignored);
  const TrashKind kinds[] = {TrashKind::entries, TrashKind::khatas, TrashKind::customers, TrashKind::products};
  int i = 0, rows = 0;
  for (auto _ : state) {
    TrashFilter f;
    f.kind = kinds[i++ % 4];
    turns.start();
    screen->setFilter(f);
    screen->renderNow();
    screen->list()->viewport()->repaint();
    turns.stop();
    // The rows are merged and filtered on a worker.
    turnUntil([&] { return readsDone() && screen->loaded(); }, &turns);
    turns.start();
    screen->renderNow();
    screen->list()->viewport()->repaint();
    turns.stop();
    rows = int(screen->rows().size());
  }
  state.counters["rows_last"] = rows;
  putTurns(state, turns);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("history"));
  QElapsedTimer t;
  t.start();
  writeLogs();
  std::fprintf(stderr, "edit logs: %d in %.1f s\n", kLogs, t.elapsed() / 1000.0);
  bench::settleReads();

  benchmark::RegisterBenchmark("History/FirstPage", firstPage)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("History/NextPage", nextPage)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RegisterBenchmark("History/Feed50", feed50)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/Feed50_raw_sqlite", feed50Raw)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("History/SelectAll", selectAll)->Unit(benchmark::kMillisecond)->Iterations(3);
  benchmark::RegisterBenchmark("History/Pdf1000", [](benchmark::State& s) { historyPdf(s, 1000); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  benchmark::RegisterBenchmark("History/Pdf5000", [](benchmark::State& s) { historyPdf(s, 5000); })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  // The queue and the trash change the business: they come after the history's runs and
  // write their rows when the first of them starts.
  benchmark::RegisterBenchmark("Approvals/Queue2000", approvalsQueue)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Trash/Open10000", trashOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("Trash/Filter", trashFilter)->Unit(benchmark::kMillisecond)->Iterations(20);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
