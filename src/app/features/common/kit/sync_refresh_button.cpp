/*
 * Starts one sync by hand and shows how it went. bindSyncNowSeam() stores the run in the
 * container's seam; press() copies that seam, marks the button busy and spawns runSync(), which
 * awaits the outcome, clears the busy state and shows the snack. The button can be deleted during
 * the wait, so the coroutine holds it through a QPointer and tests it afterwards. busy_ drives the
 * enabled state, the text, the timer and the arc through render().
 */
#include "features/common/kit/sync_refresh_button.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/backend/backend_client.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

const SeamProvider<SyncNowSeam> syncNowSeamProvider{QStringLiteral("syncNowSeamProvider")};

namespace {
QCoro::Task<SyncNowOutcome> notAvailable() {
  SyncNowOutcome outcome;
  // Status defaults to ran, so without this line an unbound seam would read as a successful sync.
  outcome.status = SyncNowOutcome::Status::unavailable;
  co_return outcome;
}

// The checks run from the engine to the restore to the session, and the first that fails ends the
// run before syncNow() is called.
QCoro::Task<SyncNowOutcome> runEngine(QPointer<ProviderContainer> c) {
  SyncNowOutcome outcome;
  SyncEngine* engine = nullptr;
  try {
    engine = c ? c->read(syncEngineProvider).engine.get() : nullptr;
  } catch (const AppError&) {
    // No account database: no engine.
  }
  if (!engine) {
    outcome.status = SyncNowOutcome::Status::unavailable;
    co_return outcome;
  }
  if (engine->restoring()) {
    outcome.status = SyncNowOutcome::Status::paused;
    co_return outcome;
  }
  if (!engine->client().currentSession()) {
    outcome.status = SyncNowOutcome::Status::signedOut;
    co_return outcome;
  }
  auto running = engine->syncNow();
  const SyncReport report = co_await running;
  // Status stays ran even when the report has errors; the list alone tells success from failure.
  outcome.errors = report.errors;
  co_return outcome;
}
}  // namespace

QCoro::Task<SyncNowOutcome> SyncNowSeam::runNow() const { return run ? run() : notAvailable(); }

void bindSyncNowSeam(ProviderContainer& container) {
  // The stored function holds only a weak pointer, so a call after the container is gone ends as
  // unavailable.
  QPointer<ProviderContainer> c(&container);
  container.read(syncNowSeamProvider).run = [c] { return runEngine(c); };
}

QString syncOutcomeText(const SyncNowOutcome& outcome) {
  const Strings& s = currentStrings();
  switch (outcome.status) {
    case SyncNowOutcome::Status::paused: return s[Txt::syncPausedNotRun];
    case SyncNowOutcome::Status::signedOut: return s[Txt::syncSignInToRun];
    case SyncNowOutcome::Status::unavailable: return s[Txt::syncNotAvailable];
    case SyncNowOutcome::Status::ran: break;
  }
  return outcome.errors.isEmpty() ? s[Txt::syncedJustNow] : s[Txt::syncFailed];
}

// Paused and signed out are not failures, so their snacks keep the plain look.
bool syncOutcomeFailed(const SyncNowOutcome& outcome) {
  return outcome.status == SyncNowOutcome::Status::unavailable ||
         (outcome.status == SyncNowOutcome::Status::ran && !outcome.errors.isEmpty());
}

void showSyncOutcome(QWidget* context, const SyncNowOutcome& outcome) {
  SnackOptions options;
  options.error = syncOutcomeFailed(outcome);
  showSnack(context, syncOutcomeText(outcome), options);
}

namespace {
QCoro::Task<> runSync(QPointer<SyncRefreshButton> button, std::function<QCoro::Task<SyncNowOutcome>()> run,
                      std::function<void()> clearBusy) {
  SyncNowOutcome outcome;
  try {
    auto running = run();
    outcome = co_await running;
  } catch (...) {
    // A run that throws is not reported here; it passes on.
    if (button) clearBusy();
    throw;
  }
  // With the button gone there is no widget to show the snack on, so the outcome is dropped.
  if (!button) co_return;
  clearBusy();
  showSyncOutcome(button, outcome);
}
}  // namespace

SyncRefreshButton::SyncRefreshButton(ProviderContainer& container, QWidget* parent)
    : QPushButton(parent), container_(&container) {
  setObjectName(QStringLiteral("syncRefreshButton"));
  setProperty("qirvaneButton", QStringLiteral("text"));
  connect(this, &QPushButton::clicked, this, &SyncRefreshButton::press);
  render();
}

void SyncRefreshButton::render() {
  setEnabled(!busy_);
  setText(busy_ ? QString() : currentStrings()[Txt::refresh]);
  // The timer id doubles as the running flag: a render while already busy, as on a language
  // change, starts no second timer.
  if (busy_ && !spinTimer_) spinTimer_ = startTimer(50);
  if (!busy_ && spinTimer_) {
    killTimer(spinTimer_);
    spinTimer_ = 0;
  }
  update();
}

void SyncRefreshButton::press() {
  if (busy_) return;
  const SyncNowSeam seam = container_->read(syncNowSeamProvider);
  // Set before the run is spawned. A run that ends at once would otherwise clear the flag first
  // and the button would then stay busy.
  busy_ = true;
  render();
  QPointer<SyncRefreshButton> self(this);
  // Unbound, the run reports sync as not available.
  spawn(runSync(self, [seam] { return seam.runNow(); },
                [self] {
                  if (!self) return;
                  self->busy_ = false;
                  self->render();
                }),
        this, QStringLiteral("sync now"));
}

void SyncRefreshButton::changeEvent(QEvent* e) {
  QPushButton::changeEvent(e);
  if (e->type() == QEvent::LanguageChange) render();
}

void SyncRefreshButton::timerEvent(QTimerEvent* e) {
  // The base class may run timers of its own, so foreign ids go on to it.
  if (e->timerId() != spinTimer_) return QPushButton::timerEvent(e);
  // 30 degrees every 50 ms is 12 steps, or 600 ms, a turn.
  spin_ = (spin_ + 30) % 360;
  update();
}

void SyncRefreshButton::paintEvent(QPaintEvent* e) {
  QPushButton::paintEvent(e);
  if (!busy_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // An 18 px box in the middle, inset by half the 2.2 px pen so the stroke stays inside it.
  const QRectF r(width() / 2.0 - 9 + 1.1, height() / 2.0 - 9 + 1.1, 18 - 2.2, 18 - 2.2);
  p.setPen(QPen(sky().primary, 2.2, Qt::SolidLine, Qt::RoundCap));
  // drawArc() counts in sixteenths of a degree, anticlockwise, so the negated start turns the arc
  // clockwise.
  p.drawArc(r, -spin_ * 16, 270 * 16);
}

}  // namespace qirvane
