// Reminders and the Day Book on the benchmark business with 5,000 reminders of its
// owner, offscreen, each reporting its time and the longest turn of the UI thread
// meanwhile (`ui_turn_worst_ms`):
// - Reminders/Open: the list opened until its rows (read off the UI thread) are
//   sectioned and painted;
// - Reminders/SearchKeystroke: one keystroke in the search field to the repainted list;
// - Reminders/Refilter: one change of the filter (a time section, repeating ones, those
//   about a person, none) to the repainted list;
// - DayBook/OpenDay2000: the Day Book opened on a day of 2,000 money lines until the day
//   (read off the UI thread) is built and painted;
// - DayBook/Swipe2000: a turn to the next day and back to the 2,000-line day, each until
//   the page has stopped moving and the day is in;
// - DayBook/Pdf1000: a day of 1,000 money lines read for the viewer and drawn as a PDF.
// The fixture writes the two days' legs (in and out, cash and bank, spread over the
// day's hours) beside the business's own.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

#include "core/db/queries/phase1_queries.h"
#include "core/journal/journal_rules.h"
#include "core/reminders/reminder_list.h"
#include "core/util/time_util.h"
#include "features/common/documents/journal_pdf.h"
#include "features/journal/roznamcha_day_page.h"
#include "features/journal/roznamcha_screen.h"
#include "features/reminders/reminders_screen.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "screen_bench.h"
#include "core/util/local_zone.h"

using namespace qirvane;

namespace {

bench::ScreenBenchShop g_shop;
constexpr int kReminders = 5000;
constexpr int kBigDayLines = 2000;
constexpr int kPdfDayLines = 1000;

QDate bigDay() { return g_shop.biz.asOf.date().addDays(-1); }
QDate pdfDay() { return g_shop.biz.asOf.date().addDays(-3); }

void addDayLegs(const QDate& day, int count, const QString& prefix) {
  AppDb& db = *g_shop.db;
  auto& c = db.connection();
  const qint64 txDate = toUnixSeconds(localMidnight(day));
  const QStringList sources{QStringLiteral("manual"), QStringLiteral("counter_sale"), QStringLiteral("expense"), QStringLiteral("manual")};
  db.transaction([&] {
    auto s = c.prepare(QStringLiteral(
        "INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, note, created_at, updated_at, "
        "created_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'owner')"));
    for (int i = 0; i < count; ++i) {
      const qint64 at = QDateTime(day, QTime(8 + (i * 12) / count, i % 60), Qt::LocalTime).toSecsSinceEpoch();
      s->bindAll(QStringLiteral("%1-%2").arg(prefix).arg(i), g_shop.biz.businessId,
                 i % 3 == 0 ? QStringLiteral("wallet-bank") : QStringLiteral("wallet-cash"),
                 i % 2 == 0 ? QStringLiteral("in") : QStringLiteral("out"), qint64(5000 + (i * 137) % 200000), txDate, sources[i % 4],
                 QStringLiteral("Line %1 of the day").arg(i), at, at);
      s->run();
    }
    return 0;
  });
  Phase1Queries(db).recomputeWalletBalances();
  db.announce({QStringLiteral("wallet_transactions"), QStringLiteral("wallets")});
}

std::unique_ptr<RemindersScreen> openReminders() {
  auto screen = std::make_unique<RemindersScreen>(*g_shop.container);
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

void remindersOpen(benchmark::State& state) {
  bench::UiTurns ui;
  int shown = 0;
  for (auto _ : state) {
    std::unique_ptr<RemindersScreen> screen;
    ui.turn([&] { screen = openReminders(); });
    ui.spinUntil([&] { return screen->loaded(); });
    ui.turn([&] {
      screen->renderNow();
      screen->list()->viewport()->repaint();
    });
    shown = int(screen->shownReminders().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["rows_shown"] = shown;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

// One change of the list's filter or search, timed to the repainted list: the change,
// the turns until its rows (worked out off the UI thread) are in, and the paint.
template <typename Change>
void remindersChange(benchmark::State& state, Change change) {
  auto screen = openReminders();
  bench::UiTurns ui;
  ui.spinUntil([&] { return screen->loaded(); });
  bench::settleReads();
  ui.reset();
  int i = 0, shown = 0;
  for (auto _ : state) {
    ui.turn([&] { change(*screen, i++); });
    ui.spinUntil([&] { return screen->loaded(); });
    ui.turn([&] {
      screen->renderNow();
      screen->list()->viewport()->repaint();
    });
    shown = int(screen->shownReminders().size());
  }
  state.counters["rows_shown_last"] = shown;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void remindersSearch(benchmark::State& state) {
  const QStringList texts{QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("cal"), QStringLiteral("call"), QStringLiteral("call 12"),
                          QString()};
  remindersChange(state, [&](RemindersScreen& s, int i) { s.searchField()->setText(texts[i % texts.size()]); });
}

void remindersRefilter(benchmark::State& state) {
  remindersChange(state, [](RemindersScreen& s, int i) {
    ReminderFilter f;
    switch (i % 4) {
      case 0:
        f.bucket = ReminderBucket::week;
        break;
      case 1:
        f.repeating = true;
        break;
      case 2:
        f.hasPerson = true;
        break;
      default:
        break;
    }
    s.setFilter(f);
  });
}

std::unique_ptr<RoznamchaScreen> openDayBook(const QDate& day) {
  auto screen = std::make_unique<RoznamchaScreen>(*g_shop.container, QDateTime(day, QTime(12, 0)));
  screen->resize(1280, 800);
  screen->show();
  return screen;
}

bool dayIn(RoznamchaScreen& s, const QDate& day) { return s.dayPage()->day() == day && s.dayPage()->loaded() && BackgroundWatchBase::runsPending() == 0; }

void dayBookOpen(benchmark::State& state) {
  bench::UiTurns ui;
  int lines = 0;
  for (auto _ : state) {
    std::unique_ptr<RoznamchaScreen> screen;
    ui.turn([&] { screen = openDayBook(bigDay()); });
    ui.spinUntil([&] { return dayIn(*screen, bigDay()); });
    ui.turn([&] {
      screen->renderNow();
      screen->repaint();
    });
    lines = int(screen->dayPage()->lineTitles().size());
    state.PauseTiming();
    screen.reset();
    bench::settleReads();
    state.ResumeTiming();
  }
  state.counters["lines"] = lines;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void dayBookSwipe(benchmark::State& state) {
  auto screen = openDayBook(bigDay());
  bench::UiTurns ui;
  ui.spinUntil([&] { return dayIn(*screen, bigDay()); });
  bench::settleReads();
  ui.reset();
  const int home = screen->page();
  qint64 worst = 0;
  for (auto _ : state) {
    for (int target : {home + 1, home}) {
      QElapsedTimer t;
      t.start();
      ui.turn([&] { screen->goTo(target); });
      const QDate want = target == home ? bigDay() : bigDay().addDays(1);
      ui.spinUntil([&] { return !screen->animating() && dayIn(*screen, want); });
      ui.turn([&] { screen->repaint(); });
      worst = std::max(worst, t.nsecsElapsed());
    }
  }
  state.counters["worst_turn_of_page_ms"] = double(worst) / 1e6;
  state.counters["ui_turn_worst_ms"] = ui.worstMs();
}

void dayBookPdf(benchmark::State& state) {
  const pdf::ChromeInputs chrome = walletChromeInputs(*g_shop.container);
  qint64 bytes = 0;
  int legs = 0;
  for (auto _ : state) {
    const RoznamchaPdfInput in = roznamchaPdfInputFor(*g_shop.container, g_shop.biz.businessId, QStringLiteral("PKR"), pdfDay());
    legs = int(in.legs.size());
    const QByteArray pdf = buildRoznamchaPdfBytes(chrome, in);
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["lines"] = legs;
  state.counters["kbytes"] = double(bytes) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qirvane::readLocalZoneOnce();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  g_shop.open(QStringLiteral("journal"), [](bench::BusinessShape& s) { s.reminders = kReminders; });
  addDayLegs(bigDay(), kBigDayLines, QStringLiteral("bench-big-leg"));
  addDayLegs(pdfDay(), kPdfDayLines, QStringLiteral("bench-pdf-leg"));

  benchmark::RegisterBenchmark("Reminders/Open", remindersOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Reminders/SearchKeystroke", remindersSearch)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Reminders/Refilter", remindersRefilter)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DayBook/OpenDay2000", dayBookOpen)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DayBook/Swipe2000", dayBookSwipe)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("DayBook/Pdf1000", dayBookPdf)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_shop.close();
  return 0;
}
