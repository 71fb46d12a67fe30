#pragma once
// What the screen benchmarks on the benchmark business share: the business written
// once into a temporary account database, a provider container signed in as its owner
// with the business active, the clock pinned to the business's "now", and a meter of
// the UI thread's turns (the longest single turn of its event loop while a screen
// opens, loads, scrolls or animates).
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "business/business_gen.h"
#include "business/ui_turns.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"

namespace qirvane::bench {

// The clock standing at one moment (timers stay real).
class PinnedClock : public Clock {
 public:
  explicit PinnedClock(qint64 ms) : ms_(ms) {}
  qint64 nowMs() const override { return ms_; }

 private:
  qint64 ms_;
};

// A container over `db` (not owned) with "owner" signed in in shopkeeper mode and
// `businessId` active: what a screen benchmark opens its screens in.
inline std::unique_ptr<ProviderContainer> shopkeeperContainer(AppDb& db, const QString& businessId) {
  auto container = std::make_unique<ProviderContainer>(
      std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(&db, [](AppDb*) {}))});
  setLastKnownUserId(QStringLiteral("owner"));
  container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
  container->read(activeBusinessIdProvider).setBusiness(businessId);
  return container;
}

struct ScreenBenchShop {
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<PinnedClock> clock;
  BenchBusiness biz;

  // Writes the business (shape from the environment, adjusted by `shape`), signs in
  // "owner" in shopkeeper mode and pins the clock to the business's "now".
  void open(const QString& name, const std::function<void(BusinessShape&)>& shape = {}) {
    dir = std::make_unique<QTemporaryDir>();
    const QString file = dir->path() + QStringLiteral("/") + name + QStringLiteral(".sqlite");
    QFile::remove(file);
    db = AppDb::openFile(file, name);
    BusinessShape s = BusinessShape::fromEnvironment();
    if (shape) shape(s);
    QElapsedTimer t;
    t.start();
    biz = generateBusiness(*db, s);
    std::fprintf(stderr, "benchmark business: %lld rows in %.1f s\n", static_cast<long long>(biz.rows), t.elapsed() / 1000.0);
    clock = std::make_unique<PinnedClock>(biz.asOf.toMSecsSinceEpoch());
    Clock::setCurrent(clock.get());
    container = shopkeeperContainer(*db, biz.businessId);
  }
  void close() {
    container.reset();
    Clock::setCurrent(nullptr);
    if (db) db->close();
  }
};

// The longest turn of the UI thread among those it times, by the wall clock and by the
// thread's CPU time.
class UiTurns {
 public:
  // Runs one piece of UI-thread work as one turn.
  template <typename F>
  void turn(F&& f) {
    timer_.start();
    f();
    timer_.stop();
  }
  // Turns the event loop until `done` holds (or `limitMs` pass); each turn timed.
  template <typename Done>
  bool spinUntil(Done&& done, qint64 limitMs = 20000) {
    QElapsedTimer all;
    all.start();
    while (!done()) {
      if (all.elapsed() > limitMs) return false;
      turn([] { QApplication::processEvents(); });
    }
    return true;
  }
  // Turns the event loop for `ms` (animations running meanwhile).
  void spinFor(qint64 ms) {
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < ms) turn([] { QApplication::processEvents(QEventLoop::AllEvents, 5); });
  }
  double worstMs() const { return timer_.wallMs(); }
  double cpuMs() const { return timer_.cpuMs(); }
  // Both worst turns as the benchmark's counters.
  void put(benchmark::State& state) const { putTurns(state, timer_); }
  void reset() { timer_ = {}; }

 private:
  TurnTimer timer_;
};

// Lets every background read that is still running finish and deliver (up to a
// minute), so that a read a closed screen left running, such as a long series, never
// runs on into the next timed iteration. The turns of the loop do not wait by
// themselves: the thread sleeps a millisecond between them.
inline void settleReads() {
  QElapsedTimer waited;
  waited.start();
  while (BackgroundWatchBase::runsPending() > 0 && waited.elapsed() < 60000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (BackgroundWatchBase::runsPending() > 0) QThread::msleep(1);
  }
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace qirvane::bench
