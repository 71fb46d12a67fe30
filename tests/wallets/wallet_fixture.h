/*
 * Gives each wallet test a newly opened database and a provider container that reads it, then
 * takes both down in a fixed order. The fixture owns the database and the container only borrows
 * it, so the container has to go first. Tests build screens on `*container`, write through
 * `repo()` and check the rows with raw SQL or the repo. The theme, the last known user id and the
 * current language live outside the container, so `TearDown`, `eachLook` and `Language` put them
 * back for the next test.
 */
#pragma once
// One account database with an active business "biz" and a signed-in user "u1",
// the boot's container over it, and small helpers the wallet screen tests share.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/wallet_providers.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane::test {

class WalletFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Changing TZ alone may not reach the C library's already loaded zone data; `tzset` makes it
    // read the variable again.
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = openNewDb(testDir() + QStringLiteral("/wallets.sqlite"), QStringLiteral("wallets"));
    // The empty deleter keeps `db` the sole owner: with the default one the database would be
    // deleted twice.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(QStringLiteral("u1"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  void TearDown() override {
    // Queued work may still use the container or the database, so it runs before either goes.
    settle();
    container.reset();
    forgetLastKnownUserId();
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    if (db) db->close();
  }
  // Handling one event may post another, hence several rounds. It does not wait for time to pass,
  // so a timer not yet due stays pending.
  static void settle(int rounds = 6) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents();
  }
  WalletRepo& repo() { return container->read(walletRepoProvider); }
  // A new account of the business by "u1", for a test to fill in further.
  static NewWallet account(const QString& id, const QString& name, const QString& kind = QStringLiteral("bank")) {
    NewWallet w;
    w.actorUserId = QStringLiteral("u1");
    w.businessId = QStringLiteral("biz");
    w.kind = kind;
    w.name = name;
    w.id = id;
    return w;
  }
  // `opening` is in paisa, a hundredth of the unit typed in the form: 5000 here is 50 there.
  QString bank(const QString& id, const QString& name, qint64 opening = 0, const QString& kind = QStringLiteral("bank")) {
    NewWallet w = account(id, name, kind);
    w.openingPaisa = opening;
    return repo().createWallet(w);
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  QString text(const QString& sql) { return query::scalar<QString>(db->connection(), sql); }
  // Replaces the whole viewer, so a permission left out of `perms` is absent, not kept from an
  // earlier call.
  void asStaff(QHash<QString, QString> perms) {
    container->read(walletViewerProvider).set(WalletViewer{true, std::move(perms)});
  }
  // A text of the open confirm dialog ("confirmTitle", "confirmMessage"); empty when none is open.
  static QString dialogText(const QString& part) {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      if (auto* text = d->findChild<AutoText*>(part)) return text->text();
    }
    return {};
  }
  // Answers the open confirm dialog; false when none is open.
  static bool answer(bool yes) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      // Returns straight after the click, since closing the dialog may delete widgets that the
      // loop's list still points to.
      d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
      settle();
      return true;
    }
    // `topLevelWidgets` lists windows only; this pass finds a confirm dialog embedded inside
    // another widget.
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
      settle();
      return true;
    }
    return false;
  }

  // The container's language, made the current one too, for one scope.
  struct Language {
    // The current language points at the container's own notifier, so the scope must end before
    // the container is reset. Leaving sets null, not the previous language, so scopes must not be
    // nested.
    Language(ProviderContainer& c, AppLanguage lang) {
      LanguageNotifier& n = c.read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
    }
    ~Language() { setCurrentLanguage(nullptr); }
  };
  // Runs `shoot(suffix)` in both themes, three languages and two widths.
  template <typename F>
  void eachLook(F shoot) {
    // Makes 2 x 3 x 2 = 12 calls. Theme and language are set before `shoot` runs, so a screen
    // built inside it starts with both.
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        Language scope(*container, lang);
        for (const QSize size : {QSize(1100, 860), QSize(390, 844)}) {
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()),
                size);
        }
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }

  // Declared before `container`, so that plain member destruction, which runs in reverse, also
  // drops the container first.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

}  // namespace qirvane::test
