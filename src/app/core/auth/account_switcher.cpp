/*
 * Moves the device between saved accounts, online or without a session. all() joins each roster
 * entry with its token and save() splits them again, so upsert and remove both read the full list,
 * change it and write it back. switchTo needs the backend, while beginOfflineSwitch enters an
 * account with no session and OfflineSwitch::tryRestore later brings one in from the stored token.
 * OfflineSwitch holds its state in statics, and begin and end copy it to the roster when that is
 * loaded. The client pointer may be null and is checked before use.
 */
#include "core/auth/account_switcher.h"

#include <QJsonObject>

#include <chrono>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/platform/facades.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/errors.h"

namespace qirvane {

QCoro::Task<QList<SavedAccount>> AccountSwitcher::all() {
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  QList<SavedAccount> out;
  for (const QJsonObject& o : roster->accounts()) {
    // An entry without a string userId is skipped, so it is also absent from the list that upsert
    // and remove hand to save.
    if (!o.value(QStringLiteral("userId")).isString()) continue;
    SavedAccount a{o.value(QStringLiteral("userId")).toString(), o.value(QStringLiteral("email")).toString(),
                   o.value(QStringLiteral("label")).toString(), {}};
    auto reading = RefreshTokenStore::current().read(a.userId);
    a.rt = co_await reading;
    out.append(a);
  }
  co_return out;
}

QCoro::Task<> AccountSwitcher::save(QList<SavedAccount> list) {
  QList<QJsonObject> objects;
  for (const SavedAccount& a : list) {
    // An empty token means none was read, not that it should go. Passing it to write would delete
    // whatever the store holds for this user.
    if (!a.rt.isEmpty()) {
      auto writing = RefreshTokenStore::current().write(a.userId, a.rt);
      co_await writing;
    }
    QJsonObject o;
    o.insert(QStringLiteral("userId"), a.userId);
    o.insert(QStringLiteral("email"), a.email);
    o.insert(QStringLiteral("label"), a.label);
    objects.append(o);
  }
  // The roster is updated after the tokens, so a new account is not listed before its token has
  // been handed to the store.
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  roster->setAccounts(objects);
}

QCoro::Task<> AccountSwitcher::upsert(SavedAccount account) {
  auto reading = all();
  QList<SavedAccount> list = co_await reading;
  bool replaced = false;
  for (SavedAccount& a : list) {
    if (a.userId == account.userId) {
      // Replaced in place to keep the stored order, which decides the account
      // signOutCurrentAndSwitch picks. New accounts go to the end.
      a = account;
      replaced = true;
      break;
    }
  }
  if (!replaced) list.append(account);
  auto saving = save(list);
  co_await saving;
}

QCoro::Task<> AccountSwitcher::rememberCurrent() {
  const auto session = client_ ? client_->currentSession() : std::nullopt;
  // Without a refresh token there is nothing to come back with, so the saved entry is left as it
  // was.
  if (!session || session->user.id.isEmpty() || session->refreshToken.isEmpty()) co_return;
  const QString fullName = query::scalar<QString>(
      db_->connection(), QStringLiteral("SELECT full_name FROM profiles WHERE user_id = ? LIMIT 1"), session->user.id);
  SavedAccount a{session->user.id, session->user.email, label(session->user.email, fullName), session->refreshToken};
  auto up = upsert(a);
  co_await up;
}

QCoro::Task<> AccountSwitcher::remove(QString userId) {
  auto reading = all();
  QList<SavedAccount> list = co_await reading;
  // The entry must leave the list before save runs. The list was read with its tokens, and save
  // would write the deleted token back.
  list.removeIf([&](const SavedAccount& a) { return a.userId == userId; });
  auto removing = RefreshTokenStore::current().remove(userId);
  co_await removing;
  auto saving = save(list);
  co_await saving;
}

// Drops only the saved entry and its token; the client's session is not touched.
QCoro::Task<> AccountSwitcher::removeCurrent() {
  const auto session = client_ ? client_->currentSession() : std::nullopt;
  if (!session || session->user.id.isEmpty()) co_return;
  auto removing = remove(session->user.id);
  co_await removing;
}

std::optional<QString> AccountSwitcher::sessionUserId(BackendClient* client) {
  const auto session = client ? client->currentSession() : std::nullopt;
  if (!session || session->user.id.isEmpty()) return std::nullopt;
  return session->user.id;
}

bool& AccountSwitcher::switchingOffline() {
  static bool v = false;
  return v;
}

std::function<QCoro::Task<bool>()>& AccountSwitcher::noNetworkProbe() {
  static std::function<QCoro::Task<bool>()> probe;
  return probe;
}

QCoro::Task<bool> AccountSwitcher::noNetwork() {
  // An installed probe replaces the whole check, including the time limit and the catch below.
  if (noNetworkProbe()) {
    auto probing = noNetworkProbe()();
    const bool none = co_await probing;
    co_return none;
  }
  try {
    auto checking = withTimeLimit<bool>(std::chrono::milliseconds(2000), [](CancelToken) { return Connectivity().isReachable(); });
    const bool reachable = co_await checking;
    co_return !reachable;
  } catch (const std::exception&) {
    co_return false;  // in doubt the switch is tried
  }
}

QCoro::Task<SwitchResult> AccountSwitcher::switchTo(SavedAccount account) {
  // Tested before the network, so choosing the account already signed in succeeds offline too.
  if (sessionUserId(client_) == account.userId) co_return SwitchResult::ok;
  auto probing = noNetwork();
  const bool none = co_await probing;
  if (none || !client_) co_return SwitchResult::offline;
  // Must come before the session changes, because rememberCurrent reads the client's current
  // session, which is the target's afterwards.
  auto remembering = rememberCurrent();
  co_await remembering;
  try {
    auto setting = client_->setSessionFromRefreshToken(account.rt, CallOptions::limit(std::chrono::milliseconds(20000)));
    co_await setting;
  } catch (const std::exception& e) {
    co_return isDeadToken(e) ? SwitchResult::expired : SwitchResult::offline;
  }
  co_return SwitchResult::ok;
}

QCoro::Task<bool> AccountSwitcher::signOutCurrentAndSwitch() {
  // Taken before the move, since the session then belongs to the next account and the old id could
  // no longer be asked for.
  const std::optional<QString> previous = sessionUserId(client_);
  auto reading = all();
  const QList<SavedAccount> list = co_await reading;
  // Points into list, which is const and lives in the coroutine frame, so it stays valid across
  // the awaits below.
  const SavedAccount* next = nullptr;
  for (const SavedAccount& a : list) {
    if (a.userId != previous.value_or(QString())) {
      next = &a;
      break;
    }
  }
  if (!next || !client_) co_return false;
  try {
    auto setting = client_->setSessionFromRefreshToken(next->rt, CallOptions::limit(std::chrono::milliseconds(20000)));
    co_await setting;
  } catch (const std::exception&) {
    co_return false;
  }
  // The previous entry goes only once the new session stands, so a failed move leaves every saved
  // account usable for another try.
  if (previous) {
    auto removing = remove(*previous);
    co_await removing;
  }
  co_return true;
}

QCoro::Task<> AccountSwitcher::beginOfflineSwitch(SavedAccount account) {
  // Without a loaded roster, OfflineSwitch::begin could not keep the state for the next start, so
  // nothing is changed at all.
  if (!AccountStore::loaded()) co_return;
  auto remembering = rememberCurrent();
  co_await remembering;
  // Raised before the sign-out starts, so the flag is already up when the sign-out is announced.
  switchingOffline() = true;
  if (client_ && client_->currentSession()) {
    try {
      auto out = client_->signOut(CallOptions::limit(std::chrono::milliseconds(3000)));
      co_await out;
    } catch (const std::exception&) {
      // The switch goes on without the backend.
    }
  } else {
    switchingOffline() = false;  // no sign-out will be announced
  }
  forgetLastKnownUserId();
  OfflineSwitch::begin(account.userId, account.email);
  setLastKnownUserId(account.userId);
}

// The trimmed profile name wins, then the customer or employee form with the phone, then the
// email, and "Account" when that is empty.
QString AccountSwitcher::label(const QString& email, const QString& fullName) {
  if (!fullName.trimmed().isEmpty()) return fullName.trimmed();
  const LoginKind kind = loginKindOf(email);
  if (kind == LoginKind::customer) return QStringLiteral("Customer (") + phone(email) + QLatin1Char(')');
  if (kind == LoginKind::employee) return QStringLiteral("Employee (") + phone(email) + QLatin1Char(')');
  return email.isEmpty() ? QStringLiteral("Account") : email;
}

// Cuts the text before '@' down to what stands between its first two dots: "a.123.b" becomes
// "123.b" and then "123". Without a dot that part is returned whole, and a text that starts with
// '@' is not cut there.
QString AccountSwitcher::phone(const QString& email) {
  QString local = email;
  const qsizetype at = email.indexOf(QLatin1Char('@'));
  if (at > 0) local = email.left(at);
  const qsizetype dot = local.indexOf(QLatin1Char('.'));
  if (dot >= 0) local = local.mid(dot + 1);
  const qsizetype next = local.indexOf(QLatin1Char('.'));
  if (next >= 0) local = local.left(next);
  return local;
}

bool AccountSwitcher::isDeadToken(const std::exception& error) {
  const auto* backend = dynamic_cast<const BackendError*>(&error);
  if (!backend) return false;  // a transport failure is not a dead token
  // Any other status, such as 500, is never a dead token, even when its message speaks of a
  // refresh token.
  if (backend->status() != 0 && backend->status() != 400 && backend->status() != 401) return false;
  static const QStringList dead = {QStringLiteral("refresh_token_not_found"), QStringLiteral("refresh_token_already_used"),
                                   QStringLiteral("session_not_found"),       QStringLiteral("session_expired"),
                                   QStringLiteral("bad_jwt"),                 QStringLiteral("invalid_grant"),
                                   QStringLiteral("user_not_found"),          QStringLiteral("user_banned")};
  if (dead.contains(backend->code().toLower())) return true;
  // Catches refusals whose code is not in the list by their wording. "Session" and "not found" may
  // stand apart in the message.
  const QString m = backend->message().toLower();
  return m.contains(QStringLiteral("refresh token")) || m.contains(QStringLiteral("invalid_grant")) ||
         (m.contains(QStringLiteral("session")) && m.contains(QStringLiteral("not found")));
}

std::optional<QString>& OfflineSwitch::activeUid() {
  static std::optional<QString> v;
  return v;
}
std::optional<QString>& OfflineSwitch::activeEmail() {
  static std::optional<QString> v;
  return v;
}
// Names the user whose session tryRestore is bringing in. It stays set after a success until
// consumeExpectedRestore takes it.
std::optional<QString>& OfflineSwitch::expectedRestoreUid() {
  static std::optional<QString> v;
  return v;
}

void OfflineSwitch::begin(const QString& userId, const QString& email) {
  activeUid() = userId;
  activeEmail() = email;
  if (AccountStore* roster = AccountStore::loaded()) roster->setOffline(userId, email);
}

void OfflineSwitch::end() {
  activeUid().reset();
  activeEmail().reset();
  if (AccountStore* roster = AccountStore::loaded()) roster->setOffline(std::nullopt, std::nullopt);
}

QCoro::Task<bool> OfflineSwitch::tryRestore(BackendClient* client) {
  if (!activeUid()) co_return false;
  if (client && client->currentSession()) {
    // end() is held back until the roster is loaded, because the roster's own copy of the state
    // would otherwise not be cleared.
    if (AccountStore::loaded()) end();
    co_return true;
  }
  AccountStore* roster = AccountStore::loaded();
  if (!roster || !client) co_return false;
  // Copied because the static may be changed while this coroutine waits, and the id is still
  // needed to store the new token.
  const QString uid = *activeUid();
  bool listed = false;
  for (const QJsonObject& o : roster->accounts()) {
    if (o.value(QStringLiteral("userId")).toString() == uid) {
      listed = true;
      break;
    }
  }
  // An account removed from the roster is not restored, even if its token could still be read.
  if (!listed) co_return false;
  auto reading = RefreshTokenStore::current().read(uid);
  const QString token = co_await reading;
  if (token.isEmpty()) co_return false;
  // Set before the call, so the session can be recognised as a restore as soon as it appears.
  expectedRestoreUid() = uid;
  try {
    auto setting = client->setSessionFromRefreshToken(token, CallOptions::limit(std::chrono::milliseconds(15000)));
    const BackendSession session = co_await setting;
    // The refresh may return a new token, and the old one can then be refused as already used, so
    // the new one is stored before the mode ends. An empty one leaves the stored token alone.
    if (!session.refreshToken.isEmpty()) {
      auto writing = RefreshTokenStore::current().write(uid, session.refreshToken);
      co_await writing;
    }
    end();
  } catch (const std::exception&) {
    // Cleared on failure, so a later ordinary sign-in of this user is not mistaken for the
    // restore.
    expectedRestoreUid().reset();
    co_return false;
  }
  co_return true;
}

bool OfflineSwitch::consumeExpectedRestore(const QString& userId) {
  // A session of another user leaves the expectation in place for the right one.
  if (!expectedRestoreUid() || *expectedRestoreUid() != userId) return false;
  expectedRestoreUid().reset();
  return true;
}

}  // namespace qirvane
