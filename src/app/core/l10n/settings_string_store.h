#pragma once
#include <QSettings>

#include "core/l10n/language_notifier.h"

namespace qirvane {

// Text settings kept in the host's preferences file (preferences.ini in the app's
// config folder), for what must be known before any account database is open, such
// as the language of the window.
class SettingsFileStringStore : public StringSettingStore {
 public:
  SettingsFileStringStore();
  // A store over another file (tests).
  explicit SettingsFileStringStore(const QString& fileName);

  std::optional<QString> stringSetting(const QString& key) const override;
  void setStringSetting(const QString& key, const QString& value) override;

 private:
  mutable QSettings settings_;
};

}  // namespace qirvane
