#pragma once
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"

namespace qirvane {

class LanguageNotifier;

// The small part of the settings store the language needs: text values by key.
class StringSettingStore {
 public:
  virtual ~StringSettingStore() = default;
  virtual std::optional<QString> stringSetting(const QString& key) const = 0;
  virtual void setStringSetting(const QString& key, const QString& value) = 0;
  // Starts, or starts again, following changes made to the stored value from outside
  // (another device of the same user); a store without such changes does nothing.
  virtual void follow(LanguageNotifier*) {}
};

// The current language. Its value is stored by name under "language"; a missing
// or unknown stored value reads as English. Screens watch changed() and re-render
// with strings(). A notifier of the provider container (languageProvider).
class LanguageNotifier : public NotifierBase {
  Q_OBJECT
 public:
  static constexpr const char* kSettingKey = "language";

  // The store is not owned and must outlive the notifier.
  explicit LanguageNotifier(StringSettingStore* store, QObject* parent = nullptr);
  // The notifier owns the store.
  explicit LanguageNotifier(std::unique_ptr<StringSettingStore> store);

  AppLanguage value() const { return value_; }
  const Strings& strings() const { return stringsFor(value_); }
  void setValue(AppLanguage language);
  // Reads the stored language again and follows it from now on: once someone has
  // signed in, their own language (chosen on any of their devices) replaces the
  // machine's. An unknown or missing stored value keeps the language as it is.
  void load();

 private:
  std::unique_ptr<StringSettingStore> owned_;
  StringSettingStore* store_;
  AppLanguage value_ = AppLanguage::en;
};

// The text table of the current language, as stringsProvider holds it.
struct AppStrings {
  const Strings* table;
  const Strings& operator*() const { return *table; }
  const Strings* operator->() const { return table; }
  const QString& operator[](Txt field) const { return (*table)[field]; }
};

// The one language of the window: stored in the host's preferences file (the
// window has a language before any account database is open). Tests override it
// with a notifier over their own store.
extern const Provider<LanguageNotifier> languageProvider;
// The table of that language; made again when the language changes, so a
// provider that watches it follows the language.
extern const Provider<AppStrings> stringsProvider;

// The texts of the shown window's language, for code without a widget to ask (the
// shells' and the common controls' own texts). The app root points it at its
// container's languageProvider; English while none is set and once it is gone.
void setCurrentLanguage(const LanguageNotifier* language);
const Strings& currentStrings();

}  // namespace qirvane
