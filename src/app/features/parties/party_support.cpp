/*
 * Answers questions about the current account from the provider container: whether its database
 * opens, who is acting, what is permitted and which business is active. It also starts a
 * background sync and lets a coroutine wait for a dialog. The database and permission checks turn
 * an AppError into false, while the business lookup lets it reach the caller.
 */
#include "features/parties/party_support.h"

#include <QPointer>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "core/util/errors.h"

namespace qirvane {

namespace {
QCoro::Task<> runSync(QPointer<SyncEngine> engine) {
  // The engine is held weakly, so one destroyed before this runs ends the task quietly.
  if (!engine) co_return;
  auto running = engine->syncNow();
  co_await running;
}
}  // namespace

bool hasAccountDb(ProviderContainer& container) {
  try {
    // Read only to see whether it throws; the value is dropped.
    container.read(dbProvider);
    return true;
  } catch (const AppError&) {
    return false;
  }
}

QString partyActor() { return currentUserId().value_or(QStringLiteral("offline")); }

bool partyHasPerm(ProviderContainer& container, const QString& key) {
  try {
    return container.read(hasPermProvider(key));
  } catch (const AppError&) {
    return false;  // a container without the boot's database grants nothing
  }
}

std::optional<QString> activeBusinessIdOf(ProviderContainer& container) {
  const std::optional<QString> id = container.read(activeBusinessIdProvider).value();
  // An empty id counts as no active business, so callers need to test only the optional.
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

std::optional<db::Business> activeBusinessOf(ProviderContainer& container) {
  const std::optional<QString> id = activeBusinessIdOf(container);
  // Returning here keeps dbProvider from being read, and possibly throwing, when no business is
  // active.
  if (!id) return std::nullopt;
  return query::queryOne<db::BusinessesTable>(container.read(dbProvider).connection(),
                                              QStringLiteral("SELECT * FROM businesses WHERE id = ? LIMIT 1"), *id);
}

void startSyncAfterWrite(ProviderContainer& container, QObject* context) {
  SyncEngineHolder& holder = container.read(syncEngineProvider);
  if (!holder.engine) return;
  spawn(runSync(QPointer<SyncEngine>(holder.engine.get())), context, QStringLiteral("sync after party write"));
}

QCoro::Task<int> runPartyDialog(QDialog* dialog) {
  auto slot = std::make_shared<NavResultSlot>();
  QObject::connect(dialog, &QDialog::finished, slot.get(), [slot](int code) { slot->complete(NavResult{false, QVariant(code)}); });
  // A dialog destroyed without finishing must still complete the slot, or the co_await below would
  // never resume. It carries no value, so the caller gets Rejected (0), whereas accept() gives 1.
  QObject::connect(dialog, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  dialog->setModal(true);
  dialog->show();
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return r.value ? r.value->toInt() : int(QDialog::Rejected);
}

const Provider<CustomerLoginSeam> customerLoginSeamProvider{QStringLiteral("customerLoginSeamProvider"),
                                                            [](Ref&) { return std::make_shared<CustomerLoginSeam>(); }};
const Provider<PartyImageSeam> partyImageSeamProvider{QStringLiteral("partyImageSeamProvider"),
                                                      [](Ref&) { return std::make_shared<PartyImageSeam>(); }};

}  // namespace qirvane
