#include "core/prefs/user_prefs.h"

#include "core/db/app_db.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/util/log.h"
#include "core/util/uuid.h"
#include "db/tables/user_settings.h"

namespace qirvane {

QString userPrefId(const QString& userId, const QString& key) {
  return uuidV5Url(QStringLiteral("qirvane:pref:") + userId + QLatin1Char(':') + key);
}

namespace {
struct PrefRow {
  bool exists = false;
  std::optional<QString> value;
};

PrefRow readPrefRow(AppDb& db, const QString& userId, const QString& key) {
  auto s = db.connection().prepare(QStringLiteral("SELECT value FROM user_settings WHERE user_id = ? AND \"key\" = ? LIMIT 1"));
  s->bind(1, userId);
  s->bind(2, key);
  PrefRow row;
  if (s->step()) {
    row.exists = true;
    row.value = s->optText(0);
  }
  s->reset();
  return row;
}
}  // namespace

std::optional<QString> UserPrefs::get(const QString& key) {
  const auto user = currentUserId();
  if (!user) return db_->getSetting(key);
  const PrefRow row = readPrefRow(*db_, *user, key);
  if (row.exists) return row.value;
  const auto device = db_->getSetting(key);
  // Adopt an older device-only value, but only once the user's own preferences
  // have come down from the backend (before that a row may exist there).
  // The adoption is a copy of a value the device already holds: a refused write (a
  // full disk) leaves it for the next read and never fails the read itself.
  if (device && db_->cursorFor(QStringLiteral("user_settings"))) {
    try {
      set(key, device);
    } catch (const std::exception& e) {
      logLine("[prefs] ", QStringLiteral("device value of ") + key + QStringLiteral(" not adopted: ") + QString::fromUtf8(e.what()));
    }
  }
  return device;
}

void UserPrefs::set(const QString& key, const std::optional<QString>& value) {
  const auto user = currentUserId();
  if (!user) {
    if (value) db_->setSetting(key, *value);
    else db_->deleteSetting(key);
    return;
  }
  const QString id = userPrefId(*user, key);
  db::UserSettingsCompanion others;
  others.value = value;
  db_->transaction([&] { OutboxTx(*db_).upsert<db::UserSettingsTable>(db::UserSettingsCompanion::insert(id, *user, key, others)); });
}

void UserPrefs::asOneAction(const std::function<void()>& body) { db_->asOneAction(body); }

std::shared_ptr<Watch<std::optional<QString>>> UserPrefs::watch(const QString& key) {
  const auto user = currentUserId();
  if (!user) return db_->watchSetting(key);
  get(key);  // the adoption step, before the first value goes out
  AppDb* db = db_;
  const QString userId = *user;
  return db_->watch<std::optional<QString>>([db, userId, key]() -> std::optional<QString> {
    auto s = db->connection().prepare(QStringLiteral(
        "SELECT (SELECT COUNT(*) FROM user_settings WHERE user_id = ?1 AND \"key\" = ?2) AS has_row, "
        "(SELECT value FROM user_settings WHERE user_id = ?1 AND \"key\" = ?2 LIMIT 1) AS synced, "
        "(SELECT value FROM app_settings WHERE \"key\" = ?2) AS legacy"));
    s->bind(1, userId);
    s->bind(2, key);
    std::optional<QString> out;
    if (s->step()) out = s->i64(QStringLiteral("has_row")) >= 1 ? s->optText(QStringLiteral("synced")) : s->optText(QStringLiteral("legacy"));
    s->reset();
    return out;
  });
}

const Provider<AppDb> dbProvider{QStringLiteral("dbProvider"), [](Ref&) -> std::shared_ptr<AppDb> {
  throw AppError::withCode(QStringLiteral("not_implemented"), QStringLiteral("dbProvider is set by the boot"));
}};

const Provider<UserPrefs> userPrefsProvider{QStringLiteral("userPrefsProvider"), [](Ref& ref) {
  return std::make_shared<UserPrefs>(ref.watch(dbProvider));
}};

}  // namespace qirvane
