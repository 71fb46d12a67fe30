/*
 * Reads and writes text settings in an INI file through QSettings; a write is followed by a sync,
 * so it goes to the file during the call and not at a later turn of the event loop.
 */
#include "core/l10n/settings_string_store.h"

#include <QStandardPaths>

namespace qirvane {

SettingsFileStringStore::SettingsFileStringStore()
    : SettingsFileStringStore(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                              QStringLiteral("/preferences.ini")) {}

SettingsFileStringStore::SettingsFileStringStore(const QString& fileName) : settings_(fileName, QSettings::IniFormat) {}

std::optional<QString> SettingsFileStringStore::stringSetting(const QString& key) const {
  const QVariant v = settings_.value(key);
  // An absent key gives an invalid QVariant.
  if (!v.isValid()) return std::nullopt;
  return v.toString();
}

void SettingsFileStringStore::setStringSetting(const QString& key, const QString& value) {
  settings_.setValue(key, value);
  settings_.sync();
}

}  // namespace qirvane
