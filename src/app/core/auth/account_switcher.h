#pragma once
// The saved accounts of this device (the roster's list; each account's refresh token
// in the RefreshTokenStore) and the offline account state.
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace qirvane {

class AppDb;
class BackendClient;

struct SavedAccount {
  QString userId;
  QString email;
  QString label;
  QString rt;  // from the token store, never from the roster
};

class AccountSwitcher {
 public:
  AccountSwitcher(AppDb& db, BackendClient* client) : db_(&db), client_(client) {}

  // The saved accounts in stored order, with their tokens.
  QCoro::Task<QList<SavedAccount>> all();
  // Saves or refreshes the entry of the signed-in account (its profile name as label).
  QCoro::Task<> rememberCurrent();
  QCoro::Task<> remove(QString userId);
  QCoro::Task<> removeCurrent();

  static QString label(const QString& email, const QString& fullName);
  static QString phone(const QString& email);
  // A refusal that means the saved token is dead for good (not a transport failure).
  static bool isDeadToken(const std::exception& error);

 private:
  QCoro::Task<> save(QList<SavedAccount> list);
  QCoro::Task<> upsert(SavedAccount account);

  AppDb* db_;
  BackendClient* client_;
};

// Offline-account mode: process-wide, also kept in the roster so it survives restarts.
class OfflineSwitch {
 public:
  static std::optional<QString>& activeUid();
  static std::optional<QString>& activeEmail();
  static std::optional<QString>& expectedRestoreUid();
  static void begin(const QString& userId, const QString& email);
  static void end();
  // True once, for the session whose restore was expected.
  static bool consumeExpectedRestore(const QString& userId);
};

}  // namespace qirvane
