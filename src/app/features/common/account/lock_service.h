#pragma once
// The app lock: a 4-digit PIN (salted SHA-256 in the account's settings), the delay
// after which leaving the app locks it, and the decisions at resume and cold start.
// Wrong PINs slow guessing down; the count and the wait are kept in the database, so
// a restart does not reset them.
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

class LockService {
 public:
  // The salt of backup PINs: the profile repository's, the one source wherever a
  // backup PIN is hashed.
  static QString backupPinSalt();
  // Wrong PINs allowed before the first wait, and the wait per further wrong PIN.
  static constexpr int kFreeAttempts = 4;
  static constexpr qint64 kWaitStepMs = 30000;

  explicit LockService(AppDb& db) : db_(&db) {}

  // Lowercase hex SHA-256 of "<salt>:<pin>".
  static QString hashPin(const QString& pin, const QString& salt);

  void setPin(const QString& pin);
  bool verifyPin(const QString& pin);
  bool verifyBackupPin(const QString& pin, const QString& userId);
  // The lock off; the salt and the delay stay.
  void disable();
  void setBiometric(bool enabled);
  void setLockAfter(int seconds);
  bool pinIsSet();
  bool biometricEnabled();
  int lockAfterSeconds();

  // The app left the foreground.
  void recordLeft();
  bool shouldLockOnResume();
  bool shouldLockOnColdStart();
  // The platform's prompt; false where there is none.
  QCoro::Task<bool> tryBiometric();

  // Guessing back-off. failedAttempts counts wrong PINs since the last right one;
  // waitUntilMs is the time (ms since the epoch) before which no PIN is checked.
  int failedAttempts();
  std::optional<qint64> waitUntilMs();
  // Counts a wrong PIN and returns the wait it starts, if any. Neither throws: when the
  // database cannot store the count (a full disk), this service keeps it until a store
  // succeeds, so the wait still holds and a right PIN still unlocks.
  std::optional<qint64> recordFailure();
  void recordSuccess();

 private:
  std::optional<qint64> takeLeft();
  std::optional<qint64> settingInt(const QString& key);
  void storeBackOff(int failed, std::optional<qint64> until);

  AppDb* db_;
  // The back-off the database refused to store, kept until a store succeeds.
  struct BackOff {
    int failed = 0;
    std::optional<qint64> until;
  };
  std::optional<BackOff> unstored_;
};

class LockedNotifier : public ValueNotifier<bool> {
 public:
  bool lock() {
    set(true);
    return value();
  }
  bool unlock() {
    set(false);
    return value();
  }
};

extern const Provider<LockService> lockServiceProvider;
extern const Provider<LockedNotifier> lockedProvider;

}  // namespace qirvane
