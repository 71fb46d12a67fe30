/*
 * Runs the sign-out as one spawned coroutine: local state first, then the server session, then the
 * reboot or the login route. The outbox count decides what may be deleted: an account id goes to
 * the reboot as purge only when no row waits there.
 */
#include "features/account/sign_out.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"

namespace qirvane {

namespace {
qint64 outboxRows(AppDb& db) {
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
}

QCoro::Task<> runSignOut(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!container) co_return;
  AppDb& db = container->read(dbProvider);
  if (outboxRows(db) == 0) {
    container->read(activeBusinessIdProvider).clear();
    container->read(appModeProvider).clear();
  }
  std::optional<QString> purge;
  BackendClient* client = backendClient();
  // The session is read before signOut, since its user id is needed for the purge and it also
  // decides whether the server is called at all.
  const auto session = client ? client->currentSession() : std::nullopt;
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  if (!context || !container) co_return;
  // Counted again because a write may have been queued while the account store loaded. One waiting
  // row leaves purge empty. With no session user, the store's offline id is used if it has one.
  if (outboxRows(container->read(dbProvider)) == 0) {
    if (session && !session->user.id.isEmpty()) {
      purge = session->user.id;
    } else if (roster->offlineUid()) {
      purge = roster->offlineUid();
    }
  }
  OfflineSwitch::end();
  if (client && session) {
    try {
      // The 3000 ms limit keeps a dead connection from holding up the steps below.
      auto out = client->signOut(CallOptions::limit(std::chrono::milliseconds(3000)));
      co_await out;
    } catch (const std::exception&) {
      // A sign-out always completes here; the server session ends on its own.
    }
  }
  forgetLastKnownUserId();
  if (hasAppRebootHook()) {
    requestAppReboot(purge);
  } else {
    AppRouter::instance().go(QStringLiteral("/login"));
  }
}
}  // namespace

void signOutCurrentAccount(QWidget* context, ProviderContainer& container) {
  spawn(runSignOut(QPointer<QWidget>(context), QPointer<ProviderContainer>(&container)), context, QStringLiteral("sign out"));
}

}  // namespace qirvane
