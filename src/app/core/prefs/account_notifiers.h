#pragma once
#include <QList>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "db/tables/businesses.h"

namespace qirvane {

class AppDb;

enum class ThemeMode { light, dark, system };
QString themeModeName(ThemeMode mode);

// The theme mode of this account's database (setting "theme_mode"): "dark" and
// "system" are read as such, anything else as light.
class ThemeModeNotifier : public ValueNotifier<ThemeMode> {
 public:
  explicit ThemeModeNotifier(AppDb& db) : ValueNotifier<ThemeMode>(ThemeMode::light), db_(&db) {}
  void load();
  void setMode(ThemeMode mode);

 private:
  AppDb* db_;
};

// The active business id (setting "active_business_id"); setting it also remembers
// it as the signed-in user's last business ("last_business:<user>").
class ActiveBusinessNotifier : public ValueNotifier<std::optional<QString>> {
 public:
  explicit ActiveBusinessNotifier(AppDb& db) : db_(&db) {}
  static QString lastKeyFor(const QString& userId) { return QStringLiteral("last_business:") + userId; }
  void load();
  void setBusiness(const QString& businessId);
  // Forgets the active business; each user's last business stays.
  void clear();

 private:
  AppDb* db_;
};

extern const Provider<ThemeModeNotifier> themeModeProvider;
extern const Provider<ActiveBusinessNotifier> activeBusinessIdProvider;
// The live businesses of the account's database, by name.
extern const StreamProvider<QList<db::Business>> businessesProvider;
// The active business's row, watched; none when no business is active or its row
// is missing or deleted.
extern const StreamProvider<std::optional<db::Business>> activeBusinessProvider;
// This database's device id ("device_id"), made (UUID v7) and stored on first read.
extern const FutureProvider<QString> deviceIdProvider;

}  // namespace qirvane
