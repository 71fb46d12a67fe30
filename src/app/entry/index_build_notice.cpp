/*
 * Shows a modal progress over the root window for as long as the engine's index hold is on. Each
 * changed signal that finds the hold on spawns showWhileHeld, which keeps the progress up until
 * untilReleased has seen the hold go off.
 */
#include "entry/index_build_notice.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorosignal.h>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "features/common/kit/progress_runner.h"

namespace qirvane {

namespace {

// Completes once the engine no longer holds the input (or is gone).
QCoro::Task<> untilReleased(QPointer<SyncEngine> engine) {
  // changed may fire while the hold is still on, so the value is read again after each wake, and
  // engine is tested first in case it was destroyed during the wait.
  while (engine && engine->indexHold().value()) {
    auto changed = qCoro(&engine->indexHold(), &NotifierBase::changed);
    co_await changed;
  }
}

QCoro::Task<> showWhileHeld(QPointer<QWidget> root, QPointer<SyncEngine> engine, QString title, QString line) {
  if (!root || !engine) co_return;
  // The engine is passed on as a parameter, so the waiting task keeps its own copy in its frame
  // and does not lean on this lambda's capture.
  std::function<QCoro::Task<>()> wait = [engine] { return untilReleased(engine); };
  auto shown = runWithProgressVoid(root, wait, title, false, QStringList{line});
  co_await shown;
}

}  // namespace

void installIndexBuildNotice(QWidget* root, ProviderContainer& container) {
  SyncEngine* engine = container.read(syncEngineProvider).engine.get();
  if (!engine || !root) return;
  QPointer<QWidget> window(root);
  QPointer<SyncEngine> held(engine);
  QPointer<ProviderContainer> c(&container);
  QObject::connect(&engine->indexHold(), &NotifierBase::changed, root, [window, held, c] {
    if (!window || !held || !c || !held->indexHold().value()) return;
    const AppStrings& s = c->read(stringsProvider);
    spawn(showWhileHeld(window, held, s[Txt::downloadingData], s[Txt::downloadingAlmost]), window.data(),
          QStringLiteral("index build notice"));
  });
}

}  // namespace qirvane
