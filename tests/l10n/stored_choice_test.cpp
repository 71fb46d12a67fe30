#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <stdexcept>

#include "../shell/qt_print.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/settings_string_store.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// A store that refuses while `refusing` is set, as a full disk would.
class RefusingStore : public StringSettingStore {
 public:
  std::optional<QString> stringSetting(const QString& key) const override {
    return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
  }
  void setStringSetting(const QString& key, const QString& value) override {
    if (refusing) throw std::runtime_error("disk full");
    values[key] = value;
  }
  bool refusing = true;
  QHash<QString, QString> values;
};

void refuseSettings(AppDb& db, bool on) {
  if (on) {
    db.connection().exec(QStringLiteral(
        "CREATE TRIGGER refuse_ins BEFORE INSERT ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    db.connection().exec(QStringLiteral(
        "CREATE TRIGGER refuse_upd BEFORE UPDATE ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  } else {
    db.connection().exec(QStringLiteral("DROP TRIGGER refuse_ins"));
    db.connection().exec(QStringLiteral("DROP TRIGGER refuse_upd"));
  }
}

// A refused write leaves the language and the theme as they were, tells no watcher, and
// picking the same choice again tries the write again.
TEST(StoredChoices, ARefusedWriteChangesNothingAndTheSamePickTriesAgain) {
  {
    RefusingStore store;
    LanguageNotifier language(&store);
    QSignalSpy told(&language, &NotifierBase::changed);
    EXPECT_THROW(language.setValue(AppLanguage::ur), std::runtime_error);
    EXPECT_EQ(language.value(), AppLanguage::en);
    EXPECT_EQ(&language.strings(), &Strings::english());
    EXPECT_EQ(told.count(), 0);
    store.refusing = false;
    language.setValue(AppLanguage::ur);
    EXPECT_EQ(language.value(), AppLanguage::ur);
    EXPECT_EQ(store.values.value(QString::fromLatin1(LanguageNotifier::kSettingKey)), QStringLiteral("ur"));
    EXPECT_EQ(told.count(), 1);
  }
  {
    auto db = AppDb::openFile(test::testDir() + QStringLiteral("/theme.sqlite"), QStringLiteral("theme"));
    ThemeModeNotifier theme(*db);
    theme.load();
    QSignalSpy told(&theme, &NotifierBase::changed);
    refuseSettings(*db, true);
    EXPECT_ANY_THROW(theme.setMode(ThemeMode::dark));
    EXPECT_EQ(theme.value(), ThemeMode::light);
    EXPECT_EQ(told.count(), 0);
    refuseSettings(*db, false);
    theme.setMode(ThemeMode::dark);
    EXPECT_EQ(theme.value(), ThemeMode::dark);
    EXPECT_EQ(db->getSetting(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    EXPECT_EQ(told.count(), 1);
  }
}

// Signed in, the program's language lives in three places (the user's synced preference,
// the account's setting and this machine's file): a refused write leaves all three, and a
// new window opened over them, on the language it had.
TEST(StoredChoices, TheSignedInLanguageIsStoredEverywhereOrNowhere) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/language.sqlite"), QStringLiteral("language"));
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  BackendSession session;
  session.accessToken = QStringLiteral("t");
  session.user.id = QStringLiteral("u1");
  backend.restoreSession(session);
  const QString key = QString::fromLatin1(LanguageNotifier::kSettingKey);
  {
    ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    auto& language = c.read(languageProvider);
    language.setValue(AppLanguage::hi);
    refuseSettings(*db, true);
    QSignalSpy told(&language, &NotifierBase::changed);
    EXPECT_ANY_THROW(language.setValue(AppLanguage::ur));
    EXPECT_EQ(language.value(), AppLanguage::hi);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(UserPrefs(*db).get(key), QStringLiteral("hi")) << "the synced preference is rolled back";
    EXPECT_EQ(db->getSetting(key), QStringLiteral("hi"));
    EXPECT_EQ(SettingsFileStringStore().stringSetting(key), QStringLiteral("hi"));
    QCoreApplication::processEvents();
    EXPECT_EQ(language.value(), AppLanguage::hi) << "the preference watch brings nothing back";
  }
  {
    ProviderContainer reopened({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    EXPECT_EQ(reopened.read(languageProvider).value(), AppLanguage::hi);
    refuseSettings(*db, false);
    reopened.read(languageProvider).setValue(AppLanguage::ur);
    EXPECT_EQ(UserPrefs(*db).get(key), QStringLiteral("ur"));
    EXPECT_EQ(SettingsFileStringStore().stringSetting(key), QStringLiteral("ur"));
  }
  setBackendClient(nullptr);
  setLastKnownUserId(std::nullopt);
}

// A window opened before anyone signed in speaks the machine's language; once the splash
// has accepted the user's database it takes the user's own language and then follows a
// language chosen on another of their devices, mirrored into the account's setting.
TEST(StoredChoices, TheSignedInUsersOwnLanguageArrivesAndIsFollowed) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/own.sqlite"), QStringLiteral("own"));
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  const QString key = QString::fromLatin1(LanguageNotifier::kSettingKey);
  SettingsFileStringStore().setStringSetting(key, QStringLiteral("en"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  auto& language = c.read(languageProvider);
  ASSERT_EQ(language.value(), AppLanguage::en);
  BackendSession session;
  session.accessToken = QStringLiteral("t");
  session.user.id = QStringLiteral("u2");
  backend.restoreSession(session);
  UserPrefs(*db).set(key, QStringLiteral("ur"));  // as a pull brings it
  QCoreApplication::processEvents();
  EXPECT_EQ(language.value(), AppLanguage::en) << "nothing follows before the user is accepted";
  QSignalSpy told(&language, &NotifierBase::changed);
  language.load();
  EXPECT_EQ(language.value(), AppLanguage::ur);
  EXPECT_EQ(told.count(), 1);
  UserPrefs(*db).set(key, QStringLiteral("hi"));  // chosen on another device
  QCoreApplication::processEvents();
  EXPECT_EQ(language.value(), AppLanguage::hi);
  EXPECT_EQ(db->getSetting(key), QStringLiteral("hi"));
  UserPrefs(*db).set(key, QStringLiteral("klingon"));
  QCoreApplication::processEvents();
  EXPECT_EQ(language.value(), AppLanguage::hi) << "an unknown value keeps the language";
  setBackendClient(nullptr);
  setLastKnownUserId(std::nullopt);
}

}  // namespace
