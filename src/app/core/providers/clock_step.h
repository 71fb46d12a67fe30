#pragma once
// The program's clock as open screens follow it: the local day and the current
// five-minute step, announced at every five-minute mark. The marks are timed by the
// program's timer source, so a virtual clock moves them in tests.
#include <QDate>
#include <QDateTime>

#include <functional>

#include "core/providers/provider_container.h"
#include "core/util/clock.h"

namespace qirvane {

struct ClockStep {
  QDate day;       // today's local date
  QDateTime step;  // the local time with seconds dropped and minutes cut to a multiple of 5
  bool operator==(const ClockStep& o) const { return day == o.day && step == o.step; }
};
ClockStep clockStepAt(const QDateTime& now);

// Holds the current step and moves it on at each five-minute mark (a new day always
// starts on one). Its timer re-reads the clock when it fires, so a late firing (the
// computer woke from sleep) still announces the right step.
class ClockStepNotifier : public ValueNotifier<ClockStep> {
 public:
  ClockStepNotifier();
  // Reads the clock now and announces a step that has moved on.
  void check();

 private:
  void arm();
};

extern const Provider<ClockStepNotifier> clockStepProvider;

// Calls fn (with the new step) each time the clock enters a new five-minute step,
// for as long as context lives.
void onClockStep(ProviderContainer& container, QObject* context, std::function<void(const ClockStep&)> fn);
// Calls fn (with the new date) each time the local day changes, for as long as
// context lives.
void onNewDay(ProviderContainer& container, QObject* context, std::function<void(const QDate&)> fn);

}  // namespace qirvane
