// The window says so while the local backend is not there, over whatever the app shows,
// and stops saying so once this user's own backend listens.
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "backend_notice.h"
#include "core/account/token_store.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/platform/plugin_registry.h"
#include "entry/app_entry.h"
#include "entry/app_runner.h"
#include "features/common/kit/snack_bar.h"
#include "foreign_listener.h"
#include "host.h"
#include "local_backend_launcher.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "core/providers/shared_providers.h"
#include "deep_link_server.h"
#include "support/await.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The notice is shown, has the error look and nothing of the window lies over it.
void expectNoticeOnTop(MainWindow& window, const QString& text) {
  SnackBar* snack = SnackBarHost::of(&window)->current();
  ASSERT_NE(snack, nullptr) << "no notice";
  EXPECT_EQ(snack->message(), text);
  EXPECT_TRUE(snack->isError());
  EXPECT_TRUE(snack->isVisible());
  QWidget* top = window.childAt(snack->geometry().center());
  EXPECT_TRUE(top == snack || snack->isAncestorOf(top)) << "the notice is covered";
}

// With the port given and held by another, the app (the real content) keeps its address
// and sends nothing, and the window says that sync is not available until this user's
// own backend can listen there.
TEST(HostBackendNotice, SyncNotAvailableShowsOverTheAppUntilTheUsersOwnBackendListens) {
  QTemporaryDir dir;
  auto foreign = std::make_unique<test::ForeignListener>();
  ASSERT_NE(foreign->port(), 0);
  qputenv("QIRVANE_BACKEND_DATA", dir.filePath(QStringLiteral("backend.sqlite")).toLocal8Bit());
  qputenv("QIRVANE_BACKEND_PORT", QByteArray::number(foreign->port()));
  qunsetenv("QIRVANE_BACKEND_URL");
  qunsetenv("QIRVANE_BACKEND_KEY");
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("tokens.json"))));
  {
    LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
    EXPECT_FALSE(launcher.startIfNeeded());
    ASSERT_EQ(launcher.state(), LocalBackendLauncher::State::unavailable);

    MainWindow window;
    PluginRegistry registry;
    prepareMainWindow(&window, &registry, HostEnvironment{&window, nullptr, {}}, qirvaneAppMain);
    window.show();
    new LocalBackendNotice(launcher, &window);
    auto* runner = window.findChild<AppRunner*>();
    ASSERT_NE(runner, nullptr);
    // Over the page the app's boot puts in, and after a message of the app's has come and gone.
    ASSERT_TRUE(test::waitFor([&] { return runner->boot() != nullptr; }, 30000));
    QApplication::processEvents();
    expectNoticeOnTop(window, currentStrings()[Txt::syncNotAvailable]);
    test::savePng(&window, QStringLiteral("host_backend_notice_unavailable"));
    showSnack(&window, QStringLiteral("Saved"));
    SnackBarHost::of(&window)->hideCurrent();
    ASSERT_TRUE(test::waitFor([&] { return SnackBarHost::of(&window)->current() != nullptr; }, 5000));
    expectNoticeOnTop(window, currentStrings()[Txt::syncNotAvailable]);

    // The port is free again: this user's own backend starts there and the notice goes.
    foreign.reset();
    ASSERT_TRUE(test::waitFor([&] { return launcher.state() == LocalBackendLauncher::State::up; }, 30000));
    QApplication::processEvents();
    SnackBar* left = SnackBarHost::of(&window)->current();
    EXPECT_TRUE(!left || left->message() != currentStrings()[Txt::syncNotAvailable]) << "the notice stayed";
  }
  RefreshTokenStore::setCurrent(nullptr);
  PluginRegistry::setInstance(nullptr);
  for (const char* name : {"QIRVANE_BACKEND_DATA", "QIRVANE_BACKEND_PORT", "QIRVANE_BACKEND_URL", "QIRVANE_BACKEND_KEY",
                           "QIRVANE_BACKEND_MAIL_DROP"})
    qunsetenv(name);
}

// Another shop's backend answers at the backend's address and refuses this shop's key:
// the window says so, naming the address, for as long as it lasts, and stops once this
// shop's backend answers there again.
TEST(HostBackendNotice, AnotherShopsBackendAtTheAddressIsSaidUntilThisShopsAnswers) {
  QTemporaryDir dir;
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  localbackend::BackendStore store(dir.filePath(QStringLiteral("backend.sqlite")), o);
  localbackend::BackendServer server(store, QByteArray("this-shop-key"));
  ASSERT_NE(server.start(0), 0);
  localbackend::Fault other;
  other.pathPrefix = QStringLiteral("/");
  other.times = 1000000;
  other.status = 401;
  other.code = QStringLiteral("401");
  other.message = QStringLiteral("Invalid API key");
  server.addFault(other);
  qputenv("QIRVANE_BACKEND_URL", server.baseUrl().toUtf8());
  qputenv("QIRVANE_BACKEND_KEY", "this-shop-key");
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("tokens.json"))));
  {
    LocalBackendLauncher launcher({QStringLiteral(QIRVANE_BACKEND_BINARY), QString()});
    MainWindow window;
    PluginRegistry registry;
    prepareMainWindow(&window, &registry, HostEnvironment{&window, nullptr, {}}, qirvaneAppMain);
    window.show();
    BackendClient* client = backendClient();
    ASSERT_NE(client, nullptr);
    new LocalBackendNotice(launcher, &window, client);
    const QString said = QString(currentStrings()[Txt::foreignBackendHere]).replace(QStringLiteral("{address}"), server.baseUrl());
    TableQuery q;
    q.table = QStringLiteral("app_config");
    const auto ask = [&] {
      try {
        test::await(client->select(q));
      } catch (const std::exception&) {
        // Refused: what answers tells which backend it is.
      }
    };
    ask();
    ASSERT_TRUE(test::waitFor([&] {
      SnackBar* snack = SnackBarHost::of(&window)->current();
      return snack && snack->message() == said;
    }));
    expectNoticeOnTop(window, said);
    test::savePng(&window, QStringLiteral("host_backend_notice_foreign"));

    // Signed out, this shop's backend answers "No session": it is this shop's all the same.
    server.clearFaults();
    ask();
    QApplication::processEvents();
    SnackBar* left = SnackBarHost::of(&window)->current();
    EXPECT_TRUE(!left || left->message() != said) << "the notice stayed";
  }
  RefreshTokenStore::setCurrent(nullptr);
  PluginRegistry::setInstance(nullptr);
  qunsetenv("QIRVANE_BACKEND_URL");
  qunsetenv("QIRVANE_BACKEND_KEY");
}

}  // namespace
}  // namespace qirvane
