#include "core/l10n/language_notifier.h"

#include <QPointer>

#include "core/l10n/settings_string_store.h"

namespace qirvane {

LanguageNotifier::LanguageNotifier(StringSettingStore* store, QObject* parent) : store_(store) {
  setParent(parent);
  if (store_) {
    if (auto stored = store_->stringSetting(QString::fromLatin1(kSettingKey)))
      value_ = appLanguageFromName(*stored).value_or(AppLanguage::en);
  }
}

LanguageNotifier::LanguageNotifier(std::unique_ptr<StringSettingStore> store) : LanguageNotifier(store.get()) {
  owned_ = std::move(store);
}

void LanguageNotifier::setValue(AppLanguage language) {
  if (language == value_) return;
  value_ = language;
  if (store_) store_->setStringSetting(QString::fromLatin1(kSettingKey), appLanguageName(language));
  emit changed();
}

const Provider<LanguageNotifier> languageProvider{QStringLiteral("languageProvider"), [](Ref&) {
  return std::make_shared<LanguageNotifier>(std::make_unique<SettingsFileStringStore>());
}};

const Provider<AppStrings> stringsProvider{QStringLiteral("stringsProvider"), [](Ref& ref) {
  return std::make_shared<AppStrings>(AppStrings{&ref.watch(languageProvider).strings()});
}};

namespace {
QPointer<const LanguageNotifier>& currentLanguageSlot() {
  static QPointer<const LanguageNotifier> language;
  return language;
}
}  // namespace

void setCurrentLanguage(const LanguageNotifier* language) { currentLanguageSlot() = language; }

const Strings& currentStrings() {
  const LanguageNotifier* language = currentLanguageSlot().data();
  return language ? language->strings() : Strings::english();
}

}  // namespace qirvane
