#include "core/sync/sync_providers.h"

#include <QJsonObject>

#include "core/db/app_db.h"
#include "core/engage/push_service.h"
#include "core/media/upload_service.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/stock/cost_engine.h"
#include "core/sync/cost_fold_threads.h"
#include "core/util/async.h"

namespace qirvane {

namespace {
// Whether the session waits for its second factor, asked once per access token.
struct MfaHold {
  QString token;
  bool pending = false;
};
QCoro::Task<bool> mfaHold(BackendClient* client, std::shared_ptr<MfaHold> known) {
  const auto session = client->currentSession();
  if (!session) co_return false;
  // A restored session has no access token until its first refresh: it is asked.
  if (!session->accessToken.isEmpty() && session->accessToken == known->token) co_return known->pending;
  auto ask = client->mfaAssuranceLevel();
  const AssuranceLevel level = co_await ask;  // a failure holds (SyncEngine::held) and is asked again
  const auto asked = client->currentSession();  // the check may have refreshed the token
  known->token = asked ? asked->accessToken : QString();
  known->pending = level.current == QLatin1String("aal1") && level.next == QLatin1String("aal2");
  co_return known->pending;
}
}  // namespace

const Provider<SyncEngineHolder> syncEngineProvider{QStringLiteral("syncEngineProvider"), [](Ref& ref) {
  AppDb& db = ref.watch(dbProvider);
  auto holder = std::make_shared<SyncEngineHolder>();
  if (BackendClient* client = backendClient()) {
    holder->engine = std::make_unique<SyncEngine>(db, *client);
    // A password-only session of a user with a second factor syncs nothing until the
    // code is given: the backend would refuse it, and no row is dropped meanwhile.
    holder->engine->holdWhile = [client, known = std::make_shared<MfaHold>()] { return mfaHold(client, known); };
    // Pulled stock movements refold their cost pools; a rebuild of all stock refolds
    // every pool of the business. Both run inside the engine's own transaction; their
    // large batches fold on the fold threads.
    holder->engine->hooks.recomputeProductCosts = [worker = costFoldThreads()](
                                                      AppDb& d, const QStringList& productIds,
                                                      const QHash<QString, QDateTime>& floors) {
      CostRecompute how;
      how.changedFloors = floors;
      how.worker = worker;
      recomputeProductCosts(d.connection(), QSet<QString>(productIds.begin(), productIds.end()), how);
    };
    holder->engine->hooks.rebuildAllProductCosts = [worker = costFoldThreads()](AppDb& d, const QString& businessId) {
      rebuildAllProductCosts(d.connection(), businessId, worker);
    };
    // Entries a pull flagged as possible duplicates are told to the user's own devices;
    // the push runs on by itself and swallows its own failures.
    holder->engine->onDuplicatesFlagged = [](int count) {
      spawn(PushService::pushToOwnDevices(
                QStringLiteral("Possible duplicate entries found (%1). Tap to review.").arg(count),
                QJsonObject{{QStringLiteral("route"), QStringLiteral("/duplicates")}}),
            nullptr, QStringLiteral("duplicates push"));
    };
    const QString mediaFolder = mediaFolderOf(db);
    holder->engine->hooks.clearBusinessMedia = [mediaFolder](const QString& businessId) {
      clearBusinessMedia(mediaFolder, businessId);
    };
  }
  return holder;
}};

const Provider<RealtimeServiceHolder> realtimeServiceProvider{QStringLiteral("realtimeServiceProvider"), [](Ref& ref) {
  SyncEngineHolder& engine = ref.watch(syncEngineProvider);
  auto holder = std::make_shared<RealtimeServiceHolder>();
  BackendClient* client = backendClient();
  if (engine.engine && client) {
    holder->service = std::make_unique<RealtimeService>(*client, *engine.engine);
    RealtimeService* service = holder->service.get();
    ref.onDispose([service] { service->unsubscribe(); });
  }
  return holder;
}};

// Follows the engine's status; idle when there is no engine.
const Provider<SyncStatusNotifier> syncStatusProvider{QStringLiteral("syncStatusProvider"), [](Ref& ref) {
  SyncEngineHolder& engine = ref.watch(syncEngineProvider);
  auto mirror = std::make_shared<SyncStatusNotifier>();
  if (engine.engine) {
    SyncStatusNotifier* source = &engine.engine->status();
    mirror->set(source->value());
    SyncStatusNotifier* m = mirror.get();
    QObject::connect(source, &NotifierBase::changed, m, [m, source] { m->set(source->value()); });
  }
  return mirror;
}};

const StreamProvider<bool> connectivityProvider{QStringLiteral("connectivityProvider"), [](Ref& ref) {
  auto cell = std::make_shared<AsyncCell<bool>>();
  AsyncCell<bool>* raw = cell.get();
  auto last = std::make_shared<std::optional<bool>>();
  Connectivity().onChanged(ref.lifetime(), [raw, last](bool online) {
    if (*last == online) return;
    *last = online;
    raw->setData(online);
  });
  return cell;
}};

}  // namespace qirvane
