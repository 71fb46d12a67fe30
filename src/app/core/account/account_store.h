#pragma once
// The device's account roster ("qirvane_accounts.json" in the application data
// folder): which database file belongs to which user, the saved accounts the switcher
// offers (their refresh tokens live in the RefreshTokenStore, never here), the
// device-wide defaults that a new account's database starts with, and the offline
// account while one is active. One store per process: a reboot for another account
// keeps it.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace qirvane {

class AppDb;

class AccountStore {
 public:
  // The database of the first account on the device, and of nobody signed in.
  static QString defaultDbName() { return QStringLiteral("qirvane"); }
  // The eight settings that travel from one account's database to the next one's.
  static const QStringList& defaultKeys();
  static QString rosterPath();

  // The process's store, read from the file on the first call. Tokens that an older
  // roster kept inline move to the token store.
  static QCoro::Task<AccountStore*> load();
  // The store once loaded, else null.
  static AccountStore* loaded();
  // Forgets the process's store (tests start each case from the file).
  static void resetProcessStore();

  // The user's database name; a user without one gets "qirvane" when nobody holds it,
  // else "qirvane_u_" and the first 8 characters of the id without dashes.
  QString dbNameFor(const QString& userId);
  // Records the file for the user unless the user has an entry or another user holds it.
  void claimFile(const QString& userId, const QString& fileName);
  std::optional<QString> ownerOf(const QString& fileName) const;
  std::optional<QString> fileOf(const QString& userId) const;
  std::optional<QString> release(const QString& userId);
  // Releases the user's entry and deletes that database's files (the caller closed it).
  void purgeAccountFile(const QString& userId);

  const QList<QJsonObject>& accounts() const { return accounts_; }
  void setAccounts(QList<QJsonObject> list);
  const QList<std::pair<QString, QString>>& files() const { return files_; }
  const QJsonObject& defaults() const { return defaults_; }

  std::optional<QString> offlineUid() const { return offlineUid_; }
  std::optional<QString> offlineEmail() const { return offlineEmail_; }
  // Sets (or with two nones clears) the offline account.
  void setOffline(std::optional<QString> userId, std::optional<QString> email);

  // Takes over a saved-account list kept in the database setting "saved_accounts".
  QCoro::Task<> migrateLegacyRoster(QString legacyJson);

  // Start-up step 7: a fresh database (no "country") gets the stored defaults; an
  // older one gives its values to the defaults.
  void exchangeDefaults(AppDb& db);

 private:
  explicit AccountStore(QString path) : path_(std::move(path)) {}
  QCoro::Task<bool> moveInlineTokens(QList<QJsonObject>& list);
  void save();

  QString path_;  // empty: memory only
  QList<std::pair<QString, QString>> files_;
  QList<QJsonObject> accounts_;
  QJsonObject defaults_;
  std::optional<QString> offlineUid_;
  std::optional<QString> offlineEmail_;
};

// Clears a database that was last used by another user: wipes its synchronised data
// and the per-user settings, and records the new user. True when it cleared.
QCoro::Task<bool> claimDatabaseFor(AppDb& db, QString userId);

}  // namespace qirvane
