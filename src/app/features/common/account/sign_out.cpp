#include "features/common/account/sign_out.h"

#include <QWidget>

#include <chrono>

#include "core/l10n/count_text.h"
#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/engage/push_service.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/customer_business.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "features/common/account/media_job_provider.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

namespace {
constexpr qint64 kSignOutPushMs = 10000;

qint64 outboxRows(AppDb& db) {
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM outbox"));
}
qint64 pendingActions(AppDb& db) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COUNT(DISTINCT COALESCE(op_group, CAST(seq AS TEXT))) FROM outbox"));
}

QCoro::Task<> pushThenMark(QPointer<SyncEngine> engine, std::shared_ptr<NavResultSlot> done) {
  try {
    if (engine) {
      auto pushing = engine->pushNow();
      co_await pushing;
    }
  } catch (const std::exception&) {
  }
  done->complete(NavResult{});
}

// The push until it ends or the token is cancelled, whichever comes first. The engine's
// push takes no token: when the limit passes the sign-out goes on without it, and what
// is still in flight ends with the engine, which the reboot after the sign-out takes
// down. Rows not yet confirmed stay in the outbox, so the file is kept for them.
QCoro::Task<bool> pushUntilCancelled(QPointer<SyncEngine> engine, CancelToken token) {
  auto done = std::make_shared<NavResultSlot>();
  token.onCancel(done.get(), [done] { done->complete(NavResult{true, std::nullopt}); });
  spawn(pushThenMark(engine, done), nullptr, QStringLiteral("sign-out push"));
  auto waiting = awaitNavResult(done);
  const NavResult r = co_await waiting;
  co_return !r.cancelled;
}

// Pushes what it can (10 s, failures ignored); with an empty outbox afterwards the
// per-user state of this database goes.
QCoro::Task<bool> pushAndClear(QPointer<ProviderContainer> container) {
  if (!container) co_return false;
  if (SyncEngine* engine = container->read(syncEngineProvider).engine.get()) {
    try {
      QPointer<SyncEngine> held(engine);
      auto pushing = withTimeLimit<bool>(std::chrono::milliseconds(kSignOutPushMs),
                                         [held](CancelToken token) { return pushUntilCancelled(held, token); });
      co_await pushing;
    } catch (const std::exception&) {
    }
  }
  if (!container) co_return false;
  if (outboxRows(container->read(dbProvider)) == 0) {
    clearSignedOutMedia(*container, currentUserId());
    container->read(activeBusinessIdProvider).clear();
    container->read(activeCustomerBusinessIdProvider).clear();
    container->read(appModeProvider).clear();
  }
  co_return true;
}
}  // namespace

QCoro::Task<> askAndSignOut(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!context) co_return;
  const Strings& s = currentStrings();
  const bool yes = co_await confirmDialog(context, s[Txt::signOutDataSafe], s[Txt::signOut], s[Txt::signOut]);
  if (yes && context && container) signOutCurrentAccount(context, *container);
}

QCoro::Task<> runSignOut(QPointer<QWidget> context, QPointer<ProviderContainer> container, bool skipPendingWarn) {
  if (!context || !container) co_return;
  const Strings& s = currentStrings();
  if (!skipPendingWarn) {
    const qint64 n = pendingActions(container->read(dbProvider));
    if (n > 0) {
      const QString message = countText(s, n, Txt::signOutPendingWarnOne, Txt::signOutPendingWarn);
      auto asking = confirmDialog(context, message, s[Txt::signOut], s[Txt::signOut]);
      const bool yes = co_await asking;
      if (!yes) co_return;
    }
  }
  if (!context || !container) co_return;
  try {
    std::function<QCoro::Task<bool>()> work = [container] { return pushAndClear(container); };
    auto running = runWithProgress<bool>(context, work, s[Txt::signOut], false, QStringList{});
    co_await running;
  } catch (const std::exception&) {
    // A sign-out always completes.
  }
  if (!context || !container) co_return;
  {
    // The device's login is released while the session still holds.
    auto releasing = PushService::releaseDeviceLogin();
    co_await releasing;
  }
  if (!context || !container) co_return;
  BackendClient* client = backendClient();
  const auto session = client ? client->currentSession() : std::nullopt;
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  if (!context || !container) co_return;
  std::optional<QString> purge;
  if (outboxRows(container->read(dbProvider)) == 0) {
    if (session && !session->user.id.isEmpty()) {
      purge = session->user.id;
    } else if (roster->offlineUid()) {
      purge = roster->offlineUid();
    }
  }
  OfflineSwitch::end();
  AccountSwitcher switcher(container->read(dbProvider), client);
  bool switched = false;
  try {
    auto moving = switcher.signOutCurrentAndSwitch();
    switched = co_await moving;
  } catch (const std::exception&) {
    switched = false;
  }
  if (!switched) {
    try {
      auto removing = switcher.removeCurrent();
      co_await removing;
    } catch (const std::exception&) {
    }
    if (client && client->currentSession()) {
      try {
        auto out = client->signOut(CallOptions::limit(std::chrono::milliseconds(3000)));
        co_await out;
      } catch (const std::exception&) {
        // The server session ends on its own.
      }
    }
  }
  forgetLastKnownUserId();
  // Every start opens the splash, which lands on sign-in when nobody is signed in.
  if (hasAppRebootHook()) {
    requestAppReboot(purge);
  } else {
    AppRouter::instance().go(switched ? QStringLiteral("/splash") : QStringLiteral("/login"));
  }
}

void signOutCurrentAccount(QWidget* context, ProviderContainer& container, bool skipPendingWarn) {
  spawn(runSignOut(QPointer<QWidget>(context), QPointer<ProviderContainer>(&container), skipPendingWarn), context,
        QStringLiteral("sign out"));
}

}  // namespace qirvane
