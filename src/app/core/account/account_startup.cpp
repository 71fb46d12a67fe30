/*
 * Chooses the account and database for start-up, then settles that database once it is open.
 * planStart weighs the client's session against the roster's offline account, and its StartPlan is
 * what settleOpenedDatabase later acts on, so the database is opened between the two calls.
 */
#include "core/account/account_startup.h"

#include "core/account/account_store.h"
#include "core/auth/account_switcher.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/providers/shared_providers.h"

namespace qirvane {

bool& signInNotKeptHere() {
  static bool dropped = false;
  return dropped;
}

QCoro::Task<StartPlan> planStart(BackendClient* client) {
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  StartPlan plan;
  if (client) {
    // Runs before currentSession() is read, so the plan is made from what remains after the drop.
    auto dropping = client->dropSessionNotKeptHere();
    if (co_await dropping) signInNotKeptHere() = true;
  }
  const auto session = client ? client->currentSession() : std::nullopt;
  // A session with an empty user id counts as none, which lets the offline account take over.
  if (session && !session->user.id.isEmpty()) {
    signInNotKeptHere() = false;
    plan.userId = session->user.id;
    if (roster->offlineUid()) OfflineSwitch::end();
  } else if (roster->offlineUid()) {
    plan.userId = roster->offlineUid();
    plan.offline = true;
    OfflineSwitch::activeUid() = roster->offlineUid();
    OfflineSwitch::activeEmail() = roster->offlineEmail();
    setLastKnownUserId(plan.userId);
  }
  plan.dbName = plan.userId ? roster->dbNameFor(*plan.userId) : AccountStore::defaultDbName();
  co_return plan;
}

QCoro::Task<> settleOpenedDatabase(AppDb& db, StartPlan plan) {
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  if (plan.userId) {
    auto claim = claimDatabaseFor(db, *plan.userId);
    co_await claim;
    roster->claimFile(*plan.userId, plan.dbName);
  }
  // Only the default database is asked for the old list; a missing setting is passed on as an
  // empty string.
  if (plan.dbName == AccountStore::defaultDbName()) {
    auto migrate = roster->migrateLegacyRoster(db.getSetting(QStringLiteral("saved_accounts")).value_or(QString()));
    co_await migrate;
  }
  roster->exchangeDefaults(db);
}

}  // namespace qirvane
