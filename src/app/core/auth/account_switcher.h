#pragma once
// The saved accounts of this device (the roster's list; each account's refresh token
// in the RefreshTokenStore) and the offline account state.
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace qirvane {

class AppDb;
class BackendClient;

// How a switch to a saved account ended: the session is now the target's (or already
// was); the backend refused the saved token for good; no network, or any other failure.
enum class SwitchResult { ok, expired, offline };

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

  // Moves the backend session to the saved account (20 s limit), keeping a fresh token
  // for the account being left.
  QCoro::Task<SwitchResult> switchTo(SavedAccount account);
  // Moves the session to the first other saved account and drops the previous user's
  // entry; false (nothing removed) without one or when the move fails.
  QCoro::Task<bool> signOutCurrentAndSwitch();
  // Enters the saved account without a session: the current session is signed out
  // (3 s, errors ignored) and the account becomes the offline account.
  QCoro::Task<> beginOfflineSwitch(SavedAccount account);

  // True from an offline switch's sign-out until the app's auth listener has seen it.
  static bool& switchingOffline();
  // The user of the client's session, without the remembered fallback.
  static std::optional<QString> sessionUserId(BackendClient* client);
  // True when the platform reports no network link at all (2 s; doubt means a link).
  static QCoro::Task<bool> noNetwork();
  // Tests replace the probe.
  static std::function<QCoro::Task<bool>()>& noNetworkProbe();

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
  // Brings the offline account's session back from its saved token (15 s); true when
  // offline-account mode is over. A failure leaves the mode on for the next try.
  static QCoro::Task<bool> tryRestore(BackendClient* client);
};

}  // namespace qirvane
