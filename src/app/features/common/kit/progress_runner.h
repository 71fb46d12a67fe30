#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/util/clock.h"

namespace qirvane {

// The modal dialog behind runWithProgress: a progress that creeps towards 92% while
// the task runs, then 100% and "Done" (held 420 ms when asked) or, after a failure,
// frozen where it was. The user cannot close it; it closes itself when the task ends.
class LoginProgressDialog : public QDialog {
  Q_OBJECT
 public:
  // `task` is called once, when the dialog starts; `onEnd` gets the task's failure
  // (null on success) just before the dialog closes.
  LoginProgressDialog(QWidget* parent, QString title, QStringList steps, bool holdOnFinish,
                      std::function<QCoro::Task<>()> task, std::function<void(std::exception_ptr)> onEnd);
  ~LoginProgressDialog() override;

  double progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool isError() const { return isError_; }
  // The step that is running: the whole part of progress times the number of steps.
  int currentStep() const;
  const QStringList& steps() const { return steps_; }
  // The pill's text: the rounded percentage with "%", or "Done" once done without failure.
  QString percentText() const;
  bool showsWideCard() const;
  // While the pill changes (each time the percentage passes a multiple of 5, and at
  // "Done"), the text it fades from over 250 ms; none otherwise.
  std::optional<QString> fadingPillText() const;
  // What stands behind the wide card: the window beneath it, blurred.
  const QImage& backdrop() const { return backdrop_; }

  // One tick of the creeping progress (every 90 ms while running).
  static double nextProgress(double p);
  // Called by the task runner when the task has ended.
  void finish(std::exception_ptr error);
  // The task's work is done and it now waits on the user (a finished document offered
  // to save or print): the dialog hides and, once the task ends, closes without its hold.
  void stepAside();

 public slots:
  void reject() override {}  // neither Escape nor back closes it

 protected:
  void paintEvent(QPaintEvent*) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void tick();
  void end();
  void place();
  void notePill();
  void nextPillFrame();
  void takeBackdrop();

  QString title_;
  QStringList steps_;
  bool hold_;
  std::function<QCoro::Task<>()> task_;
  std::function<void(std::exception_ptr)> onEnd_;
  std::exception_ptr error_;
  double progress_ = 0.03;
  bool done_ = false;
  bool isError_ = false;
  bool started_ = false;
  bool ended_ = false;
  TimerId tickTimer_ = 0;
  TimerId holdTimer_ = 0;
  QElapsedTimer clock_;  // drives the spinner and the breathing circle
  int pillKey_ = -1;
  QString pillText_;
  QString fadingPill_;
  qint64 pillFadeStartMs_ = -1;
  TimerId pillFrame_ = 0;
  QImage backdrop_;
};

namespace progress_detail {
// How the task ended: its failure, or null on success.
struct TaskEnd {
  std::exception_ptr error;
};
// Runs the dialog for a task that stores its own result; answers the task's failure
// (null on success) after the dialog has closed.
QCoro::Task<TaskEnd> runDialog(QWidget* context, QString title, QStringList steps, bool holdOnFinish,
                                          std::function<QCoro::Task<>()> task);

template <typename T>
QCoro::Task<> storeResult(std::function<QCoro::Task<T>()> task, std::shared_ptr<std::optional<T>> out) {
  auto running = task();
  T value = co_await running;
  *out = std::move(value);
}
inline QCoro::Task<> runVoid(std::function<QCoro::Task<>()> task) {
  auto running = task();
  co_await running;
}
}  // namespace progress_detail

// The fixed steps used when a caller gives none.
QStringList defaultProgressSteps();

// Hides the progress dialogs running over window (see LoginProgressDialog::stepAside):
// called by a dialog that asks the user something once the long work is done.
void stepAsideRunningProgress(QWidget* window);

// Runs one long task behind the progress dialog and hands back its result, or
// rethrows its failure, after the dialog has closed.
template <typename T>
QCoro::Task<T> runWithProgress(QWidget* context, std::function<QCoro::Task<T>()> task, QString title,
                               bool holdOnFinish = true, std::optional<QStringList> steps = std::nullopt) {
  auto out = std::make_shared<std::optional<T>>();
  std::function<QCoro::Task<>()> run = [task, out] { return progress_detail::storeResult<T>(task, out); };
  auto dialog = progress_detail::runDialog(context, std::move(title), steps ? *steps : defaultProgressSteps(),
                                           holdOnFinish, std::move(run));
  const progress_detail::TaskEnd end = co_await dialog;
  if (end.error) std::rethrow_exception(end.error);
  co_return std::move(**out);
}

inline QCoro::Task<> runWithProgressVoid(QWidget* context, std::function<QCoro::Task<>()> task, QString title,
                                         bool holdOnFinish = true, std::optional<QStringList> steps = std::nullopt) {
  std::function<QCoro::Task<>()> run = [task] { return progress_detail::runVoid(task); };
  auto dialog = progress_detail::runDialog(context, std::move(title), steps ? *steps : defaultProgressSteps(),
                                           holdOnFinish, std::move(run));
  const progress_detail::TaskEnd end = co_await dialog;
  if (end.error) std::rethrow_exception(end.error);
}

// The runner with the fixed texts of creating staff and customer logins.
template <typename T>
QCoro::Task<T> runWithLoginProgress(QWidget* context, std::function<QCoro::Task<T>()> task) {
  auto run = runWithProgress<T>(context, std::move(task), QStringLiteral("Creating login"), true,
                                QStringList{QStringLiteral("Checking details"), QStringLiteral("Creating secure login"),
                                            QStringLiteral("Linking to your account"), QStringLiteral("Finishing up")});
  T value = co_await run;
  co_return value;
}

}  // namespace qirvane
