#include "core/l10n/language_notifier.h"

namespace qirvane {

LanguageNotifier::LanguageNotifier(StringSettingStore* store, QObject* parent) : QObject(parent), store_(store) {
  if (store_) {
    if (auto stored = store_->stringSetting(QString::fromLatin1(kSettingKey)))
      value_ = appLanguageFromName(*stored).value_or(AppLanguage::en);
  }
}

void LanguageNotifier::setValue(AppLanguage language) {
  if (language == value_) return;
  value_ = language;
  if (store_) store_->setStringSetting(QString::fromLatin1(kSettingKey), appLanguageName(language));
  emit changed(language);
}

}  // namespace qirvane
