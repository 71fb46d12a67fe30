/*
 * Reads the engine from the container and hands one run of its sync to a spawned coroutine.
 */
#include "core/sync/request_sync.h"

#include <QPointer>

#include "core/sync/sync_providers.h"
#include "core/util/async.h"

namespace qirvane {

namespace {

QCoro::Task<> runSync(QPointer<SyncEngine> engine) {
  // QPointer does not own the engine; it turns null once that is destroyed.
  if (!engine) co_return;
  auto run = engine->syncNow();
  co_await run;
}

}  // namespace

void requestSync(ProviderContainer& container, QObject* context) {
  SyncEngine* engine = container.read(syncEngineProvider).engine.get();
  if (!engine) return;
  spawn(runSync(QPointer<SyncEngine>(engine)), context ? context : engine, QStringLiteral("sync after a change"));
}

}  // namespace qirvane
