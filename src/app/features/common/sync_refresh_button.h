#pragma once
#include <QPushButton>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/provider_container.h"

namespace qirvane {

// What one sync run asked for by hand came to: it ran (with the errors of its
// report), or it did not run because sync is paused or nobody is signed in.
struct SyncNowOutcome {
  enum class Status { ran, paused, signedOut };
  Status status = Status::ran;
  QStringList errors;
};

// The way the controls start a sync run. The sync engine binds `run` when it is
// created; without an engine it stays empty.
struct SyncNowSeam {
  std::function<QCoro::Task<SyncNowOutcome>()> run;
  bool available() const { return bool(run); }
};
extern const Provider<SyncNowSeam> syncNowSeamProvider;

// The text of a finished run's snack: failure, paused, signed out or success.
QString syncOutcomeText(const SyncNowOutcome& outcome);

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
