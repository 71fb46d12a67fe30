#pragma once
#include <QPushButton>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/provider_container.h"
#include "core/providers/service_seam.h"

namespace qirvane {

// What one sync run asked for by hand came to: it ran (with the errors of its
// report), or it did not run because sync is paused, nobody is signed in or this
// device has no sync at all.
struct SyncNowOutcome {
  enum class Status { ran, paused, signedOut, unavailable };
  Status status = Status::ran;
  QStringList errors;
};

// The way the controls start a sync run, bound at boot to the container's sync
// engine (bindSyncNowSeam). Unbound, a run reports sync as not available.
struct SyncNowSeam : ServiceSeam {
  std::function<QCoro::Task<SyncNowOutcome>()> run;
  bool available() const { return bool(run); }
  bool bound() const override { return bool(run); }
  QCoro::Task<SyncNowOutcome> runNow() const;
};
extern const SeamProvider<SyncNowSeam> syncNowSeamProvider;
// Binds the run to the sync engine of the container: one run of syncNow(), or paused
// while a restore holds sync, signed out without a session, not available without an
// engine.
void bindSyncNowSeam(ProviderContainer& container);

// The text of a finished run's snack: failure, paused, signed out or success.
QString syncOutcomeText(const SyncNowOutcome& outcome);
// True when the run failed or sync is not available: its snack has the error look.
bool syncOutcomeFailed(const SyncNowOutcome& outcome);
// The snack of a finished run: its text, with the error look for a failure.
void showSyncOutcome(QWidget* context, const SyncNowOutcome& outcome);

// The small "Refresh" button of the More screens: starts one sync run and reports
// how it went in a snack bar. Disabled, with a spinner, while the run is going.
class SyncRefreshButton : public QPushButton {
  Q_OBJECT
 public:
  explicit SyncRefreshButton(ProviderContainer& container, QWidget* parent = nullptr);
  bool isBusy() const { return busy_; }
  void press();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  ProviderContainer* container_;
  bool busy_ = false;
  int spin_ = 0;
  int spinTimer_ = 0;
  void timerEvent(QTimerEvent* e) override;
};

}  // namespace qirvane
