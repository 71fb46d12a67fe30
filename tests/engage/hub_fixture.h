/*
 * Gives the hub tests a real database file, a provider container over it and helpers to write
 * rows, let events run and repeat a screen in each look. SetUp() fills the tables first and then
 * builds the container, so the first reads find the rows. A test that changes the rights edits the
 * denied set and calls freshContainer() again, after ending the widgets built on the old
 * container. The container only borrows the database, so it has to go before the database closes.
 * Theme, current language and last known user are global to the process and are put back
 * afterwards.
 */
#pragma once
// An account database with the business "biz" (a customer "Ali Raza" and his khata
// #7), the boot's container over it with rights the test can take away, and the looks
// loop of the screen tests (light and dark, three languages, wide and narrow).
#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QTest>
#include <QTimeZone>

#include <memory>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "support/background_reads.h"
#include "support/test_env.h"

namespace qirvane::test {

class HubFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/hub.sqlite"), QStringLiteral("hub"));
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'u1', 'Shop', 'PKR', 0, 0)");
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Ali Raza', 0, 0)");
    run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at) "
        "VALUES ('k1', 'biz', 'p1', 7, 1, 0, 0, 0)");
    setLastKnownUserId(QStringLiteral("u1"));
    freshContainer();
  }
  // A new boot container over the database, with the rights of `denied` taken away.
  void freshContainer() {
    // The old container goes first; a plain assignment would build the new one while the old one
    // still lived.
    container.reset();
    // The shared pointer has a deleter that does nothing, because db remains the owner. The rights
    // check looks at denied when the provider is evaluated, not when the override is made.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([this](Ref&, const QString& key) { return std::make_shared<bool>(!denied.contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    container->read(appModeProvider).set(appmode::kShopkeeper);
    settle();
  }
  void TearDown() override {
    // Reads still running in the background may use the container and the database, so they finish
    // first, then their events are handled, and only then do both go.
    settleBackgroundReads();
    settle();
    container.reset();
    forgetLastKnownUserId();
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    if (db) db->close();
  }
  // Several rounds are needed because handling one event can post another. It doesn't wait for
  // work on other threads; a test that needs such a result polls with waitFor.
  static void settle(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents();
  }
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  qint64 count(const char* sql) { return query::scalar<qint64>(db->connection(), QString::fromUtf8(sql)); }
  struct Language {
    Language(ProviderContainer& c, AppLanguage lang) {
      LanguageNotifier& n = c.read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
    }
    // Clears the global pointer so it can't outlive the notifier, which belongs to the container.
    // The language value set there stays.
    ~Language() { setCurrentLanguage(nullptr); }
  };
  // Calls shoot twelve times: two themes, three languages, two sizes. The suffix, ending for
  // example in _dark_390, keeps the picture names apart. An ASSERT inside shoot leaves only that
  // call, so the remaining looks still run.
  template <typename F>
  void eachLook(F shoot) {
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        Language scope(*container, lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)})
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()), size);
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }

  // Declared before the container, so it is destroyed after it even without TearDown().
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QSet<QString> denied;
};

}  // namespace qirvane::test
