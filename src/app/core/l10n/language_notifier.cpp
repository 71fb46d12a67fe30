#include "core/l10n/language_notifier.h"

#include <QDebug>
#include <QPointer>

#include <exception>

#include "core/db/app_db.h"
#include "core/l10n/settings_string_store.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"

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
  // Stored first: a refused write throws with the language as it was, so nothing
  // shows a language that a restart would not bring back, and picking it again
  // tries the write again.
  if (store_) store_->setStringSetting(QString::fromLatin1(kSettingKey), appLanguageName(language));
  value_ = language;
  emit changed();
}

void LanguageNotifier::load() {
  if (!store_) return;
  const auto stored = store_->stringSetting(QString::fromLatin1(kSettingKey));
  const auto language = stored ? appLanguageFromName(*stored) : std::nullopt;
  if (language && *language != value_) {
    value_ = *language;
    emit changed();
  }
  store_->follow(this);
}

namespace {
// The language of whoever is signed in: the user's own preference "language" (it
// travels to the user's other devices), mirrored to the account's setting "language";
// the host's file keeps the last language used on this machine, which is also the
// language before any account is open.
class UserLanguageStore : public StringSettingStore {
 public:
  UserLanguageStore(std::unique_ptr<StringSettingStore> file, AppDb* db) : file_(std::move(file)), db_(db) {}

  std::optional<QString> stringSetting(const QString& key) const override {
    if (signedIn()) {
      UserPrefs prefs(*db_);
      if (auto own = prefs.get(key); own && appLanguageFromName(*own)) return own;
    }
    return file_->stringSetting(key);
  }
  // The account's rows in one transaction, then the host's file: a refused write
  // leaves all three as they were.
  void setStringSetting(const QString& key, const QString& value) override {
    if (signedIn()) {
      db_->transaction([&] {
        if (!following_) UserPrefs(*db_).set(key, value);
        db_->setSetting(key, value);
      });
    }
    file_->setStringSetting(key, value);
  }

  // Follows the user's preference as it changes (a pull from another device).
  // The account's setting and the file follow the new value; when they refuse it the
  // language stays and the next change of the preference tries again.
  void follow(LanguageNotifier* language) override {
    watch_.reset();
    if (!signedIn()) return;
    watch_ = UserPrefs(*db_).watch(QString::fromLatin1(LanguageNotifier::kSettingKey));
    QPointer<LanguageNotifier> target(language);
    watch_->listen(language, [this, target](const std::optional<QString>& stored) {
      const auto wanted = stored ? appLanguageFromName(*stored) : std::nullopt;
      if (!target || !wanted || *wanted == target->value()) return;
      following_ = true;
      try {
        target->setValue(*wanted);
      } catch (const std::exception& e) {
        qWarning("[language] the synced language was not stored: %s", e.what());
      }
      following_ = false;
    });
  }

 private:
  bool signedIn() const { return db_ && currentUserId().has_value(); }
  std::unique_ptr<StringSettingStore> file_;
  AppDb* db_;
  bool following_ = false;
  std::shared_ptr<Watch<std::optional<QString>>> watch_;
};
}  // namespace

const Provider<LanguageNotifier> languageProvider{QStringLiteral("languageProvider"), [](Ref& ref) {
  AppDb* db = nullptr;
  try {
    db = &ref.read(dbProvider);
  } catch (const std::exception&) {
    // No account is open (a container without a database): the file alone.
  }
  auto owned = std::make_unique<UserLanguageStore>(std::make_unique<SettingsFileStringStore>(), db);
  auto language = std::make_shared<LanguageNotifier>(std::move(owned));
  language->load();
  return language;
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
