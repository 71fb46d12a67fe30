#pragma once
// The account's sync engine and realtime service as providers of the boot's
// container. Each holds none when no backend client is installed. The boot owns the
// scheduler (SyncScheduler) itself: it starts it after reading the engine and
// disposes of it when the boot is retired.
#include <memory>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_engine.h"

namespace qirvane {

struct SyncEngineHolder {
  std::unique_ptr<SyncEngine> engine;  // none without a backend client
};
struct RealtimeServiceHolder {
  std::unique_ptr<RealtimeService> service;  // none without an engine
};

extern const Provider<SyncEngineHolder> syncEngineProvider;
extern const Provider<RealtimeServiceHolder> realtimeServiceProvider;
extern const Provider<SyncStatusNotifier> syncStatusProvider;
// Whether any network link is up, from the platform's connectivity events (equal
// events in a row are dropped); loading until the first event, which screens treat as
// online. The boot also hands these events to its SyncScheduler.
extern const StreamProvider<bool> connectivityProvider;

}  // namespace qirvane
