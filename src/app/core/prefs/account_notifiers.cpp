/*
 * Keeps the theme mode, the active business and the device id in the account database's settings
 * and exposes them, together with the business rows, as providers. Each notifier is created over
 * the database and loaded before it is handed out; its setters write the setting first and change
 * the state after. The active business row is derived from the active id, so a change made through
 * ActiveBusinessNotifier concerns the readers of both.
 */
#include "core/prefs/account_notifiers.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/util/uuid.h"
#include "core/util/log.h"

namespace qirvane {

// These names are what load() compares against. A new mode needs a case here and a branch there,
// or it would be read back as light.
QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    case ThemeMode::system: return QStringLiteral("system");
  }
  // Reached only by a value outside the enum; without a default case, compilers can warn about a
  // mode that has no name.
  return {};
}

void ThemeModeNotifier::load() {
  const auto v = db_->getSetting(QStringLiteral("theme_mode"));
  set(v == QStringLiteral("dark") ? ThemeMode::dark : v == QStringLiteral("system") ? ThemeMode::system : ThemeMode::light);
}

// Each setter stores before it tells: a refused write throws with the value as it
// was, and choosing the same value again tries the write again.
void ThemeModeNotifier::setMode(ThemeMode mode) {
  db_->setSetting(QStringLiteral("theme_mode"), themeModeName(mode));
  set(mode);
}

void ActiveBusinessNotifier::load() { set(db_->getSetting(QStringLiteral("active_business_id"))); }

void ActiveBusinessNotifier::setBusiness(const QString& businessId) {
  // Both settings commit together or not at all, and the state changes only once the transaction
  // has returned. With nobody signed in, only the active id is stored.
  db_->transaction([&] {
    db_->setSetting(QStringLiteral("active_business_id"), businessId);
    if (const auto user = currentUserId()) db_->setSetting(lastKeyFor(*user), businessId);
  });
  set(businessId);
}

void ActiveBusinessNotifier::clear() {
  db_->deleteSetting(QStringLiteral("active_business_id"));
  set(std::nullopt);
}

const Provider<ThemeModeNotifier> themeModeProvider{QStringLiteral("themeModeProvider"), [](Ref& ref) {
  auto notifier = std::make_shared<ThemeModeNotifier>(ref.watch(dbProvider));
  // Loading before the return lets the first reader see the stored mode, not the constructor's
  // light.
  notifier->load();
  return notifier;
}};

const Provider<ActiveBusinessNotifier> activeBusinessIdProvider{QStringLiteral("activeBusinessIdProvider"), [](Ref& ref) {
  auto notifier = std::make_shared<ActiveBusinessNotifier>(ref.watch(dbProvider));
  notifier->load();
  return notifier;
}};

const StreamProvider<QList<db::Business>> businessesProvider{QStringLiteral("businessesProvider"), [](Ref& ref) {
  return watchCell(ref, Phase1Queries(ref.watch(dbProvider)).watchBusinesses());
}};

const StreamProvider<std::optional<db::Business>> activeBusinessProvider{
    QStringLiteral("activeBusinessProvider"), [](Ref& ref) {
      AppDb& db = ref.watch(dbProvider);
      const std::optional<QString> businessId = ref.watch(activeBusinessIdProvider).value();
      if (!businessId) {
        // A cell without data would stay loading, so "no active business" is delivered as data at
        // once.
        auto cell = std::make_shared<AsyncCell<std::optional<db::Business>>>();
        cell->setData(std::nullopt);
        return cell;
      }
      // The query can run after this function has returned, so it captures the database pointer
      // and the id by value.
      AppDb* dbp = &db;
      const QString id = *businessId;
      return watchCell(ref, db.watch<std::optional<db::Business>>([dbp, id] {
        return query::queryOne<db::BusinessesTable>(
            dbp->connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ? AND deleted_at IS NULL LIMIT 1"), id);
      }));
    }};

const FutureProvider<QString> deviceIdProvider{QStringLiteral("deviceIdProvider"), [](Ref& ref) {
  AppDb& db = ref.watch(dbProvider);
  auto cell = std::make_shared<AsyncCell<QString>>();
  auto stored = db.getSetting(QStringLiteral("device_id"));
  if (!stored) {
    stored = uuidV7();
    // Refused (a full disk), the id serves this run and a later start stores its own:
    // no screen that stamps its rows with it fails to open for it.
    try {
      db.setSetting(QStringLiteral("device_id"), *stored);
    } catch (const std::exception& e) {
      logLine("[device] ", QStringLiteral("device id not stored: ") + QString::fromUtf8(e.what()));
    }
  }
  // The cell has its value before anyone reads it, whether the id was found, newly stored or is
  // only held in memory.
  cell->setData(*stored);
  return cell;
}};

}  // namespace qirvane
