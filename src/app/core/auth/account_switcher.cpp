#include "core/auth/account_switcher.h"

#include <QJsonObject>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

QCoro::Task<QList<SavedAccount>> AccountSwitcher::all() {
  auto loading = AccountStore::load();
  AccountStore* roster = co_await loading;
  QList<SavedAccount> out;
  for (const QJsonObject& o : roster->accounts()) {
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
  list.removeIf([&](const SavedAccount& a) { return a.userId == userId; });
  auto removing = RefreshTokenStore::current().remove(userId);
  co_await removing;
  auto saving = save(list);
  co_await saving;
}

QCoro::Task<> AccountSwitcher::removeCurrent() {
  const auto session = client_ ? client_->currentSession() : std::nullopt;
  if (!session || session->user.id.isEmpty()) co_return;
  auto removing = remove(session->user.id);
  co_await removing;
}

QString AccountSwitcher::label(const QString& email, const QString& fullName) {
  if (!fullName.trimmed().isEmpty()) return fullName.trimmed();
  const LoginKind kind = loginKindOf(email);
  if (kind == LoginKind::customer) return QStringLiteral("Customer (") + phone(email) + QLatin1Char(')');
  if (kind == LoginKind::employee) return QStringLiteral("Employee (") + phone(email) + QLatin1Char(')');
  return email.isEmpty() ? QStringLiteral("Account") : email;
}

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
  if (backend->status() != 0 && backend->status() != 400 && backend->status() != 401) return false;
  static const QStringList dead = {QStringLiteral("refresh_token_not_found"), QStringLiteral("refresh_token_already_used"),
                                   QStringLiteral("session_not_found"),       QStringLiteral("session_expired"),
                                   QStringLiteral("bad_jwt"),                 QStringLiteral("invalid_grant"),
                                   QStringLiteral("user_not_found"),          QStringLiteral("user_banned")};
  if (dead.contains(backend->code().toLower())) return true;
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

bool OfflineSwitch::consumeExpectedRestore(const QString& userId) {
  if (!expectedRestoreUid() || *expectedRestoreUid() != userId) return false;
  expectedRestoreUid().reset();
  return true;
}

}  // namespace qirvane
