// The engagement screens on the benchmark business (10,000 khatas, 5,000 parties),
// offscreen, each reporting its time and the longest turn of the UI thread meanwhile
// (`ui_turn_worst_ms`, and by the thread's own processor time `ui_turn_cpu_worst_ms`):
// - FeatureSearch/Keystroke: one keystroke's re-ranking of every door the owner may find;
// - Palette/Query: one query of the command palette (the customers and the khatas it
//   finds), timed as the palette's own turn after its debounce;
// - More/FirstPaint: the More tab built, shown and painted;
// - PendingUploads/Group5000: the waiting-uploads screen over 5,000 outbox rows until
//   they are grouped, described (off the UI thread) and painted (the turns of the
//   150 ms after, while the list lays out its remaining rows, count for the turn figure);
// - DailyCollection/AllEntries: the documents hub's daily collection over every entry
//   of the three years (200,000), beside DailyCollection/AllEntriesRaw: the same
//   statement stepped on raw SQLite, its rows summed per day of their Unix day number.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

#include "business/ui_turns.h"
#include "core/db/queries/social_queries.h"
#include "raw_sqlite.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "features/common/home/home_catalog.h"
#include "features/more/feature_search.h"
#include "features/more/more_screen.h"
#include "features/more/palette_overlay.h"
#include "features/more/pending_uploads_screen.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
constexpr int kOutbox = 5000;

// Entries waiting to upload, one to three rows an action.
void seedOutbox() {
  AppDb& db = *g_shop.db;
  auto& c = db.connection();
  QStringList ids;
  {
    auto st = c.prepareUncached(QStringLiteral("SELECT id FROM entries WHERE business_id = ? ORDER BY id LIMIT ?"));
    st.bind(1, g_shop.biz.businessId);
    st.bind(2, qint64(kOutbox));
    while (st.step()) ids << st.text(0);
  }
  const qint64 at = g_shop.biz.asOf.toSecsSinceEpoch();
  db.transaction([&] {
    auto row = c.prepare(QStringLiteral(
        "INSERT INTO outbox (table_name, row_id, op, payload_json, queued_at, op_group) VALUES ('entries', ?, 'upsert', ?, ?, ?)"));
    for (int i = 0; i < ids.size(); ++i) {
      row->bindAll(ids[i], QStringLiteral("{\"id\":\"%1\",\"business_id\":\"%2\"}").arg(ids[i], g_shop.biz.businessId), at - i,
                   QStringLiteral("bench-group-%1").arg(i / (1 + i % 3)));
      row->run();
    }
    return 0;
  });
  db.announce({QStringLiteral("outbox")});
}

void featureSearchKeystroke(benchmark::State& state) {
  const QList<HomeDoor> doors = featureSearchCandidates(homeAccessOf(*g_shop.container));
  const Strings& strings = currentStrings();
  const QStringList typed{QStringLiteral("s"), QStringLiteral("st"), QStringLiteral("sto"), QStringLiteral("stoc"), QStringLiteral("stock"),
                          QStringLiteral("b"), QStringLiteral("ba"), QStringLiteral("bak"), QStringLiteral("baki"), QStringLiteral("udhar")};
  int i = 0;
  qsizetype hits = 0;
  for (auto _ : state) {
    const QList<HomeDoor> found = featureSearchRank(typed[i++ % typed.size()], doors, strings);
    hits = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["doors"] = double(doors.size());
  state.counters["hits_last"] = double(hits);
}

void paletteQuery(benchmark::State& state) {
  QWidget window;
  window.resize(1280, 800);
  window.show();
  CommandPalette* palette = CommandPalette::open(&window, *g_shop.container);
  if (!palette) {
    state.SkipWithError("no palette");
    return;
  }
  const QStringList typed{QStringLiteral("a"), QStringLiteral("al"), QStringLiteral("ali"), QStringLiteral("1"), QStringLiteral("12"),
                          QStringLiteral("kh")};
  bench::TurnTimer turns;
  int i = 0;
  qsizetype hits = 0;
  for (auto _ : state) {
    const int before = palette->searches();
    palette->field()->setText(typed[i++ % typed.size()]);
    bench::turnUntil([&] { return palette->searches() > before; }, &turns);
    hits = palette->hits().size();
  }
  state.counters["hits_last"] = double(hits);
  bench::putTurns(state, turns);
  palette->close();
  QApplication::processEvents();
}

void moreFirstPaint(benchmark::State& state) {
  bench::TurnTimer turns;
  int entries = 0;
  for (auto _ : state) {
    std::unique_ptr<MoreScreen> screen;
    turns.start();
    screen = std::make_unique<MoreScreen>(*g_shop.container);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    turns.start();
    QApplication::processEvents();
    screen->repaint();
    turns.stop();
    entries = int(screen->entryKeys().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["entries"] = entries;
  bench::putTurns(state, turns);
}

void pendingUploads(benchmark::State& state) {
  bench::TurnTimer turns;
  int items = 0;
  for (auto _ : state) {
    std::unique_ptr<PendingUploadsScreen> screen;
    turns.start();
    screen = std::make_unique<PendingUploadsScreen>(*g_shop.container);
    screen->resize(1280, 800);
    screen->show();
    turns.stop();
    bench::turnUntil([&] { return screen->loaded() && !screen->items().isEmpty() && BackgroundWatchBase::runsPending() == 0; }, &turns);
    turns.start();
    screen->list()->viewport()->repaint();
    turns.stop();
    items = int(screen->items().size());
    // The list lays the rest of its rows out in later turns: those count as well.
    state.PauseTiming();
    QElapsedTimer after;
    after.start();
    bench::turnUntil([&] { return after.elapsed() > 150; }, &turns);
    state.ResumeTiming();
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["items"] = items;
  bench::putTurns(state, turns);
}

QDateTime collectionFrom() { return g_shop.biz.asOf.addYears(-4); }
QDateTime collectionTo() { return g_shop.biz.asOf.addDays(1); }

void dailyCollection(benchmark::State& state) {
  Phase4ReportQueries q(*g_shop.db);
  qsizetype days = 0;
  for (auto _ : state) {
    const QList<CollectionDay> found = q.dailyCollection(g_shop.biz.businessId, collectionFrom(), collectionTo());
    days = found.size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["days"] = double(days);
}

void dailyCollectionRaw(benchmark::State& state) {
  benchutil::RawWriterBase raw(g_shop.db->path(), true);
  sqlite3_stmt* s = raw.prep(
      "SELECT entry_date, type, amount_paisa, settlement IS NOT NULL FROM entries WHERE business_id = ? AND deleted_at IS NULL AND "
      "entry_date >= ? AND entry_date < ?");
  const QByteArray biz = g_shop.biz.businessId.toUtf8();
  qsizetype days = 0;
  for (auto _ : state) {
    benchutil::RawWriterBase::text(s, 1, biz);
    sqlite3_bind_int64(s, 2, collectionFrom().toSecsSinceEpoch());
    sqlite3_bind_int64(s, 3, collectionTo().toSecsSinceEpoch());
    std::map<qint64, std::pair<qint64, qint64>> perDay;
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (sqlite3_column_int64(s, 3)) continue;
      auto& day = perDay[sqlite3_column_int64(s, 0) / 86400];
      const char* type = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      (type && std::strcmp(type, "received") == 0 ? day.second : day.first) += sqlite3_column_int64(s, 2);
    }
    sqlite3_reset(s);
    days = qsizetype(perDay.size());
    benchmark::DoNotOptimize(perDay);
  }
  state.counters["days"] = double(days);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("engage"));
  seedOutbox();

  benchmark::RegisterBenchmark("FeatureSearch/Keystroke", featureSearchKeystroke)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Palette/Query", paletteQuery)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("More/FirstPaint", moreFirstPaint)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("PendingUploads/Group5000", pendingUploads)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DailyCollection/AllEntries", dailyCollection)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DailyCollection/AllEntriesRaw", dailyCollectionRaw)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
