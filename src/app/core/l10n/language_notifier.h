#pragma once
#include <QObject>
#include <QString>
#include <optional>

#include "core/l10n/strings.h"

namespace qirvane {

// The small part of the settings store the language needs: text values by key.
class StringSettingStore {
 public:
  virtual ~StringSettingStore() = default;
  virtual std::optional<QString> stringSetting(const QString& key) const = 0;
  virtual void setStringSetting(const QString& key, const QString& value) = 0;
};

// The current language. Its value is stored by name under "language"; a missing
// or unknown stored value reads as English. Screens watch changed() and re-render
// with strings().
class LanguageNotifier : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kSettingKey = "language";

  // The store is not owned and must outlive the notifier.
  explicit LanguageNotifier(StringSettingStore* store, QObject* parent = nullptr);

  AppLanguage value() const { return value_; }
  const Strings& strings() const { return stringsFor(value_); }
  void setValue(AppLanguage language);

 signals:
  void changed(qirvane::AppLanguage language);

 private:
  StringSettingStore* store_;
  AppLanguage value_ = AppLanguage::en;
};

}  // namespace qirvane
