// A device left open and idle follows what another device does: the running app's
// boot subscribes the realtime channel of its active business, so a customer added on
// device two shows on the app within seconds, and the window coming back to the front
// starts a pull. Both devices sign in to one local backend on loopback.
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <functional>

#include "core/account/account_store.h"
#include "core/account/token_store.h"
#include "core/boot/app_boot.h"
#include "core/nav/app_router.h"
#include "core/platform/plugin_registry.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_scheduler.h"
#include "entry/app_runner.h"
#include "support/app_window.h"
#include "support/test_env.h"
#include "sync/two_devices.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

bool waitUntil(const std::function<bool()>& done, int ms) { return qirvane::test::sleepUntil(done, ms); }

class LiveUpdates : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());  // the shop reaches the backend
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(testDir() + QStringLiteral("/tokens.json")));
    app = client(QStringLiteral("app"));
    await(app->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    setBackendClient(app.get());
    PluginRegistry::setInstance(&plugins);
    AppRunner::setBackgroundSync(true);
    runner = test::runnerInWindow(window);
  }
  void TearDown() override {
    runner.reset();
    AppRunner::setBackgroundSync(false);
    setBackendClient(nullptr);
    PluginRegistry::setInstance(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
    TwoDevicesTest::TearDown();
  }
  qint64 appRows(const QString& sql) {
    return runner->boot() ? query::scalar<qint64>(runner->boot()->db().connection(), sql) : -1;
  }

  QWidget window;
  PluginRegistry plugins;
  std::unique_ptr<HttpBackendClient> app;
  std::unique_ptr<AppRunner> runner;
};

TEST_F(LiveUpdates, AnIdleDeviceShowsAChangeFromAnotherWithinSeconds) {
  await(runner->start());
  // The start pulls the shop, which becomes the active business.
  ASSERT_TRUE(waitUntil([&] { return appRows(QStringLiteral("SELECT COUNT(*) FROM businesses")) == 1; }, 30000));
  ASSERT_TRUE(waitUntil(
      [&] {
        return runner->boot() && runner->boot()->container().read(activeBusinessIdProvider).value() == biz &&
               runner->realtime() && runner->realtime()->businessId() == biz;
      },
      30000));
  // Let the start-up runs end: from here on the app has nothing to push and idles.
  ASSERT_TRUE(waitUntil([&] { return appRows(QStringLiteral("SELECT COUNT(*) FROM outbox")) == 0; }, 30000));
  qirvane::test::runEventsFor(1500);

  party(two, QStringLiteral("p-live"), QStringLiteral("Bilal Ahmed"));
  ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
  QElapsedTimer shown;
  shown.start();
  EXPECT_TRUE(waitUntil([&] { return appRows(QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = 'p-live'")) == 1; }, 8000))
      << "not there after " << shown.elapsed() << " ms";

  // The window coming back to the front pulls at once.
  ASSERT_TRUE(runner->scheduler());
  const int kicks = runner->scheduler()->kicks();
  emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(waitUntil([&] { return runner->scheduler()->kicks() > kicks; }, 3000));
}

}  // namespace
}  // namespace qirvane::test
