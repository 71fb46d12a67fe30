/*
 * Keeps the app lock's state as text settings in the account database and answers from them
 * whether a PIN is right, whether the app must lock and how long guessing must pause. A leave time
 * is recorded when the app goes to the background and used up by the next resume or cold start
 * decision. The back-off is normally read from the database, but a copy in memory takes precedence
 * while a store has failed. The service checks PINs without looking at the wait, so callers ask
 * for the wait first and report the outcome afterwards.
 */
#include "features/common/account/lock_service.h"

#include <QCryptographicHash>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/platform/facades.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/team_repos.h"
#include "core/util/clock.h"
#include "core/util/log.h"

namespace qirvane {

namespace {
const QString kPin = QStringLiteral("app_lock_pin");
const QString kSalt = QStringLiteral("app_lock_salt");
const QString kBiometric = QStringLiteral("app_lock_biometric");
const QString kAfter = QStringLiteral("app_lock_after");
const QString kLeftAt = QStringLiteral("app_lock_left_at");
const QString kFailed = QStringLiteral("app_lock_failed_attempts");
const QString kWaitUntil = QStringLiteral("app_lock_wait_until");
}  // namespace

const Provider<LockService> lockServiceProvider{QStringLiteral("lockServiceProvider"), [](Ref& ref) {
  return std::make_shared<LockService>(ref.watch(dbProvider));
}};

const Provider<LockedNotifier> lockedProvider{QStringLiteral("lockedProvider"),
                                              [](Ref&) { return std::make_shared<LockedNotifier>(); }};

QString LockService::hashPin(const QString& pin, const QString& salt) {
  // The order and the colon are part of the stored format: salt 17 and PIN 1234 hash the text
  // 17:1234. Changing either would make PINs already set fail.
  const QByteArray input = (salt + QLatin1Char(':') + pin).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

std::optional<qint64> LockService::settingInt(const QString& key) {
  const auto text = db_->getSetting(key);
  // An empty text is how a cleared setting is stored, so it reads as no value, as does text that
  // is not a whole number.
  if (!text || text->isEmpty()) return std::nullopt;
  bool ok = false;
  const qint64 v = text->trimmed().toLongLong(&ok);
  return ok ? std::optional<qint64>(v) : std::nullopt;
}

void LockService::setPin(const QString& pin) {
  const QString salt = QString::number(Clock::current().nowMs() * 1000);
  // Salt and hash change in one transaction. With a new salt beside an old hash, the right PIN
  // would no longer match.
  db_->transaction([&] {
    db_->setSetting(kSalt, salt);
    db_->setSetting(kPin, hashPin(pin, salt));
  });
}

bool LockService::verifyPin(const QString& pin) {
  const auto hash = db_->getSetting(kPin);
  const auto salt = db_->getSetting(kSalt);
  // An empty hash means the lock was turned off, and no PIN matches it.
  if (!hash || hash->isEmpty() || !salt) return false;
  return *hash == hashPin(pin, *salt);
}

QString LockService::backupPinSalt() { return ProfileRepo::backupPinSalt(); }

bool LockService::verifyBackupPin(const QString& pin, const QString& userId) {
  const auto stored = query::scalarOpt<QString>(
      db_->connection(), QStringLiteral("SELECT backup_pin_hash FROM profiles WHERE user_id = ? LIMIT 1"), userId);
  // The hash comes from the user's row in the local profiles table; a user without a row or
  // without a backup PIN is refused.
  if (!stored || stored->isEmpty()) return false;
  return *stored == ProfileRepo::backupPinHash(pin);
}

void LockService::disable() {
  db_->transaction([&] {
    // The empty hash is what turns the lock off, since pinIsSet tests for it. Biometric unlock
    // goes in the same transaction and does not stay on without a PIN.
    db_->setSetting(kPin, QString());
    db_->setSetting(kBiometric, QStringLiteral("0"));
  });
}

void LockService::setBiometric(bool enabled) { db_->setSetting(kBiometric, enabled ? QStringLiteral("1") : QStringLiteral("0")); }
void LockService::setLockAfter(int seconds) { db_->setSetting(kAfter, QString::number(seconds)); }

bool LockService::pinIsSet() {
  const auto pin = db_->getSetting(kPin);
  return pin && !pin->isEmpty();
}
bool LockService::biometricEnabled() { return db_->getSetting(kBiometric) == QStringLiteral("1"); }
int LockService::lockAfterSeconds() { return int(settingInt(kAfter).value_or(0)); }

void LockService::recordLeft() { db_->setSetting(kLeftAt, QString::number(Clock::current().nowMs())); }

std::optional<qint64> LockService::takeLeft() {
  const auto text = db_->getSetting(kLeftAt);
  const auto value = settingInt(kLeftAt);
  // The decision rests on the time read; a leave time that cannot be cleared stays for
  // the next one, which is only ever stricter (older).
  try {
    // Cleared so that one leave time serves one decision. Nothing is written when there is nothing
    // to clear.
    if (text && !text->isEmpty()) db_->setSetting(kLeftAt, QString());
  } catch (const std::exception& e) {
    logLine("[lock] ", QStringLiteral("leave time not cleared: ") + QString::fromUtf8(e.what()));
  }
  return value;
}

bool LockService::shouldLockOnResume() {
  if (!pinIsSet()) return false;
  const int after = lockAfterSeconds();
  // Taken before the delay is tested, so the leave time is used up even when the delay is zero.
  const auto left = takeLeft();
  // On resume, a zero delay or a missing leave time does not lock here; a cold start with the same
  // values does. With a delay of 60, leaving 59 seconds ago gives false and 60 seconds ago gives
  // true.
  if (after <= 0 || !left) return false;
  return Clock::current().nowMs() - *left >= qint64(after) * 1000;
}

bool LockService::shouldLockOnColdStart() {
  if (!pinIsSet()) return false;
  const int after = lockAfterSeconds();
  const auto left = takeLeft();
  // After a fresh start, an unknown leave time is no reason to stay open, so it locks.
  if (after <= 0 || !left) return true;
  return Clock::current().nowMs() - *left >= qint64(after) * 1000;
}

QCoro::Task<bool> LockService::tryBiometric() {
  try {
    Biometrics bio;
    auto available = bio.isAvailable();
    const bool can = co_await available;
    if (!can) co_return false;
    auto prompt = bio.authenticate(QStringLiteral("Unlock Qirvane"));
    const bool ok = co_await prompt;
    co_return ok;
  } catch (const std::exception&) {
    co_return false;
  }
}

// The copy in memory wins while it exists, because the database then still holds an older count.
int LockService::failedAttempts() { return unstored_ ? unstored_->failed : int(settingInt(kFailed).value_or(0)); }

std::optional<qint64> LockService::waitUntilMs() {
  const auto until = unstored_ ? unstored_->until : settingInt(kWaitUntil);
  // A wait that has run out reads as none, so nothing has to clear it when its time passes.
  if (!until || *until <= Clock::current().nowMs()) return std::nullopt;
  return until;
}

std::optional<qint64> LockService::recordFailure() {
  const int failed = failedAttempts() + 1;
  std::optional<qint64> until;
  // The first four failures start no wait. The fifth gives (5 - 4) * 30000 ms, which is 30
  // seconds, and the seventh gives 90 seconds, counted from now.
  if (failed > kFreeAttempts) until = Clock::current().nowMs() + qint64(failed - kFreeAttempts) * kWaitStepMs;
  storeBackOff(failed, until);
  return until;
}

void LockService::recordSuccess() { storeBackOff(0, std::nullopt); }

void LockService::storeBackOff(int failed, std::optional<qint64> until) {
  try {
    // Count and wait are stored together, so a restart cannot find a new count beside an old wait.
    db_->transaction([&] {
      db_->setSetting(kFailed, QString::number(failed));
      db_->setSetting(kWaitUntil, until ? QString::number(*until) : QString());
    });
    // Dropped only after the transaction succeeded; from here on the database is the source again.
    unstored_.reset();
  } catch (const std::exception& e) {
    logLine("[lock] ", QStringLiteral("back-off not stored: ") + QString::fromUtf8(e.what()));
    // This also holds a success that could not be stored: zero failures and no wait then hide the
    // older values in the database.
    unstored_ = BackOff{failed, until};
  }
}

}  // namespace qirvane
