/*
 * Turns the clock into five-minute steps and tells listeners when the step or the local day
 * changes. The notifier arms a timer for the next mark; when it fires, check() publishes the step
 * and arm() sets the following timer.
 */
#include "core/providers/clock_step.h"

#include <QTime>

#include <memory>

namespace qirvane {

namespace {
constexpr qint64 kStepMs = 5 * 60 * 1000;
}

ClockStep clockStepAt(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  const QTime t = local.time();
  // 14:38:20 becomes 14:35:00, as 38 % 5 is 3.
  return {local.date(), QDateTime(local.date(), QTime(t.hour(), t.minute() - t.minute() % 5))};
}

ClockStepNotifier::ClockStepNotifier() : ValueNotifier(clockStepAt(now())) { arm(); }

void ClockStepNotifier::check() { set(clockStepAt(now())); }

void ClockStepNotifier::arm() {
  // Every zone's offset is a whole number of quarter hours, so the local marks fall
  // on the same instants as the marks counted from the epoch.
  const qint64 at = nowMs();
  // Two minutes past a mark gives 180000 ms; exactly on a mark gives the full 300000, never 0. The
  // second modulo keeps the remainder positive for times before the epoch.
  const qint64 wait = kStepMs - ((at % kStepMs) + kStepMs) % kStepMs;
  TimerSource::current().start(wait, this, [this] {
    check();
    arm();
  });
}

const Provider<ClockStepNotifier> clockStepProvider{QStringLiteral("clockStepProvider"),
                                                    [](Ref&) { return std::make_shared<ClockStepNotifier>(); }};

void onClockStep(ProviderContainer& container, QObject* context, std::function<void(const ClockStep&)> fn) {
  container.listen(clockStepProvider, context, [fn = std::move(fn)](ClockStepNotifier& n) { fn(n.value()); });
}

void onNewDay(ProviderContainer& container, QObject* context, std::function<void(const QDate&)> fn) {
  // The shared date starts at the current day, so steps within that day are skipped.
  auto seen = std::make_shared<QDate>(container.read(clockStepProvider).value().day);
  container.listen(clockStepProvider, context, [seen, fn = std::move(fn)](ClockStepNotifier& n) {
    if (n.value().day == *seen) return;
    *seen = n.value().day;
    fn(*seen);
  });
}

}  // namespace qirvane
