/*
 * Builds the database, container, backend and window in that order and takes them down in reverse,
 * so nothing is destroyed while a screen still uses it. A test seeds rows straight through the
 * connection, puts a screen in the window with host(), and then waits with settle() or until(),
 * because screens catch up through the event loop. Calls to the backend land in `requests` and are
 * answered by `reply`, which a test may change at any time. Theme, current language and backend
 * client are global, so whatever a test sets there has to be put back.
 */
#pragma once
// An account database with the business "biz" of the signed-in owner "u1", the
// boot's container over it, and an in-memory backend whose "employee-auth" function
// records every request and answers as the test scripts it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {

class TeamScreensFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(testDir() + QStringLiteral("/team.sqlite"), QStringLiteral("team"));
    db->connection().run(QStringLiteral(
        "INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('biz', 'u1', 'Madina Traders', 0, 0)"));
    // The provider wants a shared_ptr, but the fixture keeps ownership: the empty deleter makes
    // this a mere view of `db`. The container must therefore be gone before the database is.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(QStringLiteral("u1"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    backend = std::make_unique<FakeBackendClient>();
    // The request is stored before `reply` runs, so it is counted even when the reply deletes the
    // screen that sent it.
    backend->setFunction(QStringLiteral("employee-auth"), [this](const Payload& body) {
      requests << body;
      return reply ? reply(body) : Payload();
    });
    setBackendClient(backend.get());
    setLastKnownUserId(QStringLiteral("u1"));
    window = std::make_unique<QWidget>();
    window->resize(1100, 860);
    new QVBoxLayout(window.get());
  }
  void TearDown() override {
    // Screens go first, while the container and backend they work with still exist; the second
    // settle() runs what their destruction has posted. The global client is cleared before the
    // object behind it is freed.
    settle();
    window.reset();
    settle();
    setBackendClient(nullptr);
    backend.reset();
    container.reset();
    forgetLastKnownUserId();
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    if (db) db->close();
  }
  static void settle(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) QApplication::processEvents();
  }
  // `done` is evaluated once more after the wait, and that last value is returned. It must be
  // repeatable, and a state that holds only for a moment can still come back as false.
  static bool until(const std::function<bool()>& done, int ms = qirvane::test::kHangBoundMs) {
    return qirvane::test::sleepUntil(done, ms);
    return done();
  }
  // Puts a screen in the test window and shows it.
  template <typename W>
  W* host(W* w) {
    // The layout hands the widget to the window, which deletes it in TearDown unless the test does
    // so earlier.
    window->layout()->addWidget(w);
    window->show();
    settle();
    return w;
  }
  void member(const QString& id, const QString& userId, const QString& permsJson, bool active = true) {
    db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                        "is_active, created_at, updated_at) VALUES (?, 'biz', ?, 'employee', ?, ?, 0, 0)"),
                         id, userId, permsJson, qint64(active ? 1 : 0));
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  QString snack() const {
    SnackBar* s = SnackBarHost::of(window.get())->current();
    return s ? s->message() : QString();
  }
  // The open confirm dialog's text part ("confirmTitle", "confirmMessage"); empty when none.
  static QString dialogText(const QString& part) {
    // Looks through all widgets of the application, since a dialog need not be inside the test
    // window. Hidden ones are passed over, as a closed dialog can linger until it is deleted.
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      if (auto* text = d->findChild<AutoText*>(part)) return text->text();
    }
    return {};
  }
  static bool answer(bool yes) {
    for (QWidget* w : QApplication::allWidgets()) {
      auto* d = qobject_cast<QDialog*>(w);
      if (!d || d->objectName() != QStringLiteral("confirmDialog") || !d->isVisible()) continue;
      d->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
      settle();
      // Stops after the first dialog: the click may have destroyed widgets that the list still
      // points to.
      return true;
    }
    return false;
  }
  // Must end before the container does, because the global language points at its notifier. The
  // destructor clears only that pointer; the chosen value stays in the container.
  struct Language {
    Language(ProviderContainer& c, AppLanguage lang) {
      LanguageNotifier& n = c.read(languageProvider);
      n.setValue(lang);
      setCurrentLanguage(&n);
    }
    ~Language() { setCurrentLanguage(nullptr); }
  };
  // Runs `shoot(suffix, size)` in both themes, three languages and two widths.
  template <typename F>
  void eachLook(F shoot) {
    // Gives 2 x 3 x 2 = 12 calls. A suffix ends in theme and width, such as "_light_1100" or
    // "_dark_390", so no picture overwrites another.
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        Language scope(*container, lang);
        for (const QSize size : {QSize(1100, 860), QSize(390, 844)})
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()), size);
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    container->read(languageProvider).setValue(AppLanguage::en);
  }

  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<FakeBackendClient> backend;
  std::unique_ptr<QWidget> window;
  QList<Payload> requests;
  std::function<Payload(const Payload&)> reply;
};

}  // namespace qirvane::test
