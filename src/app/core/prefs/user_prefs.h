#pragma once
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

// The id of one user's preference row: the same on every device for the same user
// and key (name-based UUID over "qirvane:pref:<user>:<key>").
QString userPrefId(const QString& userId, const QString& key);

// Preferences that belong to a person: rows of the synchronised user_settings table
// while somebody is signed in (the current user id, also while offline), the
// device's settings otherwise. Values are text; none is a value of its own for a
// signed-in user (a NULL row hides the device setting). No cache: every call reads
// or writes the database.
class UserPrefs {
 public:
  explicit UserPrefs(AppDb& db) : db_(&db) {}

  // The value. A signed-in user without a row gets the device value; once the
  // user's preferences have been pulled at least once, that value is adopted into
  // the synchronised row first.
  std::optional<QString> get(const QString& key);
  // Writes the value; signed in, the row and its outbox entry commit together.
  void set(const QString& key, const std::optional<QString>& value);
  // The current value, then every change. The user is taken once, now.
  std::shared_ptr<Watch<std::optional<QString>>> watch(const QString& key);
  // Runs `body`'s writes as one action of the database: preferences that belong
  // together are stored together or not at all.
  void asOneAction(const std::function<void()>& body);

 private:
  AppDb* db_;
};

// The boot's database; every boot overrides it (reading it without fails).
extern const Provider<AppDb> dbProvider;
extern const Provider<UserPrefs> userPrefsProvider;

}  // namespace qirvane
