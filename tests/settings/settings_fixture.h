/*
 * Gives each test a whole working account in a temporary directory. SetUp works from the outside
 * in: the backend and its owner come first, because the owner's id keys the local rows and the
 * last known user, then the signed-in client, the database, the provider container and the window.
 * A test writes rows with plain SQL, announces the table, pushes a screen and then reads widgets,
 * the snack bar or the database. The backend client, the last known user and the router's view are
 * process-wide, so TearDown has to clear them before the next test.
 */
#pragma once
// The settings screens over a real account database, an owner signed in to a local
// backend running in-process (codes delivered to the fixture), a window with a page
// stack for sheets, and helpers to read the snack bar and answer dialogs.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/snack_bar.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "support/await.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {

class SettingsFixture : public ::testing::Test {
 protected:
  // A failed ASSERT returns from here at once; GoogleTest then skips the test body but still runs
  // TearDown, which therefore has to cope with pointers that were never filled.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    // Keeps the latest code and address only. A flow that sends two codes overwrites the first, so
    // a test that needs it later must copy it.
    o.sendCode = [this](const QString& address, const QString&, const QString& code) {
      lastCode = code;
      lastAddress = address;
    };
    store = std::make_unique<localbackend::BackendStore>(dir.filePath(QStringLiteral("backend.sqlite")), o);
    // The server works on the store by reference, so the store has to outlive it. The key given
    // here must equal the client's apiKey below.
    server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
    // No port is fixed: the address is read from baseUrl() after the start.
    ASSERT_NE(server->start(0), 0);
    ownerId = store->createOwner(QStringLiteral("owner@shop.test"), QStringLiteral("password-1"));
    BackendSettings s;
    s.baseUrl = QUrl(server->baseUrl());
    s.apiKey = "test-public-key";
    s.sessionFile = dir.filePath(QStringLiteral("session.json"));
    client = std::make_unique<HttpBackendClient>(s);
    await(client->signInWithPassword(QStringLiteral("owner@shop.test"), QStringLiteral("password-1")));
    setBackendClient(client.get());
    setLastKnownUserId(ownerId);

    db = AppDb::openFile(dir.filePath(QStringLiteral("app.sqlite")), QStringLiteral("settings"));
    // The fixture's own members keep ownership of the database and the notifier. The empty
    // deleters stop the container's shared pointers from deleting them a second time.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        languageProvider.overrideWithValue(std::shared_ptr<LanguageNotifier>(&language.notifier(), [](LanguageNotifier*) {}))});
    bindEmailCodeSeam(*container);
    container->read(appModeProvider).set(QStringLiteral("shopkeeper"));
    window = std::make_unique<QWidget>();
    // The window is handed a plain pointer, so the container has to live longer than the window
    // and its pages.
    setProviderContainer(window.get(), container.get());
    auto* l = new QVBoxLayout(window.get());
    l->setContentsMargins(0, 0, 0, 0);
    // Owned by the window as its child; the pointer is dead once the window is reset.
    stack = new NavStack(window.get());
    l->addWidget(stack);
    AppRouter::instance().setView(stack);
    window->resize(1280, 800);
    window->show();
  }
  // Takes things down from the user's side inwards: the router lets go of the stack, then dialogs
  // and the window go, and the container and database follow when no page can use them any more.
  void TearDown() override {
    AppRouter::instance().setView(nullptr);
    // Dialogs a test left open are deleted by deleteLater, which needs the event loop: settle()
    // below gives it a turn while the container and database still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QDialog*>(w)) w->deleteLater();
    window.reset();
    settle();
    container.reset();
    db.reset();
    setBackendClient(nullptr);
    forgetLastKnownUserId();
  }
  // A fixed pause for layout and queued updates. Where there is a condition to look for, the tests
  // use waitFor instead.
  static void settle(int ms = 30) { QTest::qWait(ms); }

  // A business of the owner in the local database (and made active when asked).
  void business(const QString& id, const QString& name, qint64 created, bool active = false,
                const QString& settings = QStringLiteral("{}")) {
    // The created time is bound twice, as created_at and updated_at. Direct SQL leaves the outbox
    // empty, so tests can count the rows a screen adds from zero.
    db->connection().run(QStringLiteral("INSERT INTO businesses (id, name, owner_id, currency, settings_json, phones_json, "
                                        "created_at, updated_at) VALUES (?, ?, ?, 'PKR', ?, '[\"0300 1234567\"]', ?, ?)"),
                         id, name, ownerId, settings, created, created);
    db->announce({QStringLiteral("businesses")});
    if (active) container->read(activeBusinessIdProvider).setBusiness(id);
  }
  // The screen as a page of the window.
  template <typename S>
  S* push(S* screen) {
    // Renders once more after the pause, so the caller can check widgets straight away. The page
    // stays on the stack until something pops it.
    stack->pushPage(screen, screen->objectName());
    settle();
    screen->renderNow();
    return screen;
  }
  // Empty when there is no host or no message showing, so a comparison fails with a readable text
  // instead of crashing.
  QString snack() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() ? host->current()->message() : QString();
  }
  // For sheets, which show their messages on a snack bar of their own and not on the window's.
  static QString snackOf(QWidget* w) {
    auto* host = SnackBarHost::of(w);
    return host && host->current() ? host->current()->message() : QString();
  }
  template <typename T>
  static T* waitTopLevel(const QString& name = {}) {
    // Stays null when nothing fits within five seconds. With several matches the last one in the
    // list wins, and an empty name accepts any visible widget of the type.
    T* found = nullptr;
    (void)test::waitFor([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && (name.isEmpty() || t->objectName() == name)) found = t;
      return found != nullptr;
    }, 5000);
    return found;
  }
  // Answers the yes/no dialog.
  static bool answerConfirm(bool yes) {
    // False means that no dialog appeared in time, so a caller can tell that from an answer given.
    auto* d = waitTopLevel<QDialog>(QStringLiteral("confirmDialog"));
    if (!d) return false;
    if (yes) d->findChild<QPushButton*>(QStringLiteral("confirmYes"))->click();
    else d->reject();
    return true;
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  // A missing value reads as the word <null>, which keeps it apart from an empty string in
  // comparisons.
  QString text(const QString& sql) { return query::scalarOpt<QString>(db->connection(), sql).value_or(QStringLiteral("<null>")); }

  // Saves light and dark pictures at both sizes in the three languages.
  template <typename Make>
  void savePictures(const QString& name, Make make) {
    // Two themes, three languages and two sizes make twelve pictures per call. The width ends the
    // file name, so the 1280 and 390 versions do not overwrite each other.
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        language.notifier().setValue(lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
          // Must be a new widget on each call, since it is deleted below. It is built after the
          // theme and language are set, so its first texts and colours are already right.
          QWidget* w = make();
          w->resize(size);
          w->show();
          QTest::qWait(20);
          // Sheets are not Screens; for them the cast gives null and showing the widget is enough.
          if (auto* s = qobject_cast<Screen*>(w)) s->renderNow();
          QApplication::processEvents();
          savePng(w, QStringLiteral("%1_%2_%3_%4").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang)).arg(size.width()));
          delete w;
        }
      }
    }
    // The theme belongs to the whole process, so a test that runs later would otherwise start in
    // the dark one.
    language.notifier().setValue(AppLanguage::en);
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }

  // Members are destroyed in reverse order: the client goes before the server, the server before
  // the store it refers to, and the directory with their files last.
  QTemporaryDir dir;
  MemoryLanguage language{AppLanguage::en};
  std::unique_ptr<localbackend::BackendStore> store;
  std::unique_ptr<localbackend::BackendServer> server;
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<QWidget> window;
  NavStack* stack = nullptr;
  QString ownerId;
  QString lastCode, lastAddress;
};

}  // namespace qirvane::test
