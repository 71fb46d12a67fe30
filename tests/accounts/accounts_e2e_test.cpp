// The app from start-up to its landing, over the backend fake: start with and
// without a session, switching (online and offline), sign-out, a logout from
// elsewhere and the app lock. Each case ends where the splash decision sends it.
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/token_store.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_guard.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "entry/app_runner.h"
#include "features/account/sign_out.h"
#include "features/lock/lock_screen.h"
#include "features/lock/lock_service.h"
#include "features/lock/pin_pad.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// A provider of the old account that holds a watched read: a switch must end it.
std::weak_ptr<Watch<std::optional<QString>>> g_probeWatch;
struct Probe {
  std::shared_ptr<Watch<std::optional<QString>>> watch;
};
const Provider<Probe> probeProvider{QStringLiteral("accountsTestProbeProvider"), [](Ref& ref) {
  auto p = std::make_shared<Probe>();
  p->watch = ref.watch(dbProvider).watchSetting(QStringLiteral("probe"));
  g_probeWatch = p->watch;
  return p;
}};

BackendUser userOf(const char* id, const char* email) { return BackendUser{QString::fromUtf8(id), QString::fromUtf8(email)}; }

class AccountsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/tokens.json")));
    backend = new test::FakeBackendClient(&window);
    backend->addAccount(QStringLiteral("a@shop.pk"), QStringLiteral("pw"), userOf("aaaaaaaa-1111-4000-8000-000000000001", "a@shop.pk"));
    backend->addAccount(QStringLiteral("b@shop.pk"), QStringLiteral("pw"), userOf("bbbbbbbb-2222-4000-8000-000000000002", "b@shop.pk"));
    setBackendClient(backend);
    window.resize(1280, 800);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    runner = std::make_unique<AppRunner>([this](QWidget* w) {
      if (w) window.layout()->addWidget(w);
    });
    window.show();
  }
  void TearDown() override {
    runner.reset();
    setBackendClient(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  static QString idA() { return QStringLiteral("aaaaaaaa-1111-4000-8000-000000000001"); }
  static QString idB() { return QStringLiteral("bbbbbbbb-2222-4000-8000-000000000002"); }

  void signIn(const char* email) { test::await(backend->signInWithPassword(QString::fromUtf8(email), QStringLiteral("pw"))); }
  // Turns the event loop until the app has landed somewhere other than the splash.
  // With afterBoot, only a start after that many boots counts (a reboot is pending).
  QString landing(int afterBoot = 0, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      NavStack* stack = AppRouter::instance().view();
      if (!stack || !stack->top() || !runner->boot() || runner->boots() <= afterBoot) continue;
      const QString location = AppRouter::instance().currentLocation();
      if (location != QStringLiteral("/splash") && !location.isEmpty()) return location;
    }
    return QStringLiteral("(still on the splash)");
  }
  void start() { test::await(runner->start()); }
  AppDb& db() { return runner->boot()->db(); }
  ProviderContainer& container() { return runner->boot()->container(); }
  void ownBusiness(const QString& owner) {
    db().connection().exec(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz-") +
                           owner.left(4) + QStringLiteral("', 'Shop', '") + owner + QStringLiteral("', 0, 0)"));
  }

  QWidget window;
  test::FakeBackendClient* backend = nullptr;
  std::unique_ptr<AppRunner> runner;
};

TEST_F(AccountsEndToEnd, StartWithoutAnyoneLandsOnSignIn) {
  start();
  EXPECT_EQ(landing(), QStringLiteral("/login"));
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane"));
  EXPECT_EQ(db().getSetting(QStringLiteral("country")), QStringLiteral("PK"));
}

TEST_F(AccountsEndToEnd, StartSignedInCreatesTheFirstBusinessThenLandsHome) {
  signIn("a@shop.pk");
  start();
  EXPECT_EQ(landing(), QStringLiteral("/create-business"));  // the gate lets it through
  EXPECT_EQ(AccountStore::loaded()->fileOf(idA()), QStringLiteral("qirvane"));
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  EXPECT_EQ(landing(), QStringLiteral("/"));
  EXPECT_EQ(container().read(appModeProvider).value(), appmode::kShopkeeper);
  EXPECT_EQ(db().getSetting(QStringLiteral("last_user_id")), idA());
}

TEST_F(AccountsEndToEnd, SwitchingOnlineOpensTheOtherDatabaseAndLeavesNothingOfTheOld) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  container().read(probeProvider);
  ASSERT_FALSE(g_probeWatch.expired());
  QPointer<ProviderContainer> oldContainer = &container();
  QPointer<ChangeBus> oldBus = &db().changes();
  const int bootsBefore = runner->boots();
  signIn("b@shop.pk");  // another account: the app reboots into B's own database
  EXPECT_EQ(landing(bootsBefore), QStringLiteral("/create-business"));
  EXPECT_GT(runner->boots(), bootsBefore);
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane_u_bbbbbbbb"));
  EXPECT_TRUE(oldContainer.isNull());
  EXPECT_TRUE(oldBus.isNull());
  EXPECT_TRUE(g_probeWatch.expired());
}

TEST_F(AccountsEndToEnd, OfflineSwitchOpensTheSavedAccountsDatabaseWithoutASession) {
  signIn("b@shop.pk");
  start();
  ownBusiness(idB());
  ASSERT_EQ(db().dbName(), QStringLiteral("qirvane"));
  // B is entered offline: no session, the roster's offline account.
  AccountStore::loaded()->setOffline(idB(), QStringLiteral("b@shop.pk"));
  const int boots = runner->boots();
  test::await(backend->signOut());
  EXPECT_EQ(landing(boots), QStringLiteral("/"));
  EXPECT_EQ(currentUserId(), idB());
  EXPECT_FALSE(backend->currentSession());
  EXPECT_FALSE(desktopGateRedirect(QStringLiteral("/khatas")));  // the offline account passes the gate
}

TEST_F(AccountsEndToEnd, SignOutPurgesAnAccountWithNothingUnsentAndLandsOnSignIn) {
  signIn("a@shop.pk");
  start();
  ASSERT_EQ(landing(), QStringLiteral("/create-business"));
  const QString file = db().path();
  const int boots = runner->boots();
  signOutCurrentAccount(runner->root(), container());
  EXPECT_EQ(landing(boots), QStringLiteral("/login"));
  EXPECT_FALSE(backend->currentSession());
  EXPECT_FALSE(AccountStore::loaded()->fileOf(idA()));
  EXPECT_NE(db().path(), QString());  // the nobody database is open again
}

TEST_F(AccountsEndToEnd, ALogoutFromElsewhereEndsOnSignIn) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  const int boots = runner->boots();
  test::await(backend->signOut());
  EXPECT_EQ(landing(boots), QStringLiteral("/login"));
}

TEST_F(AccountsEndToEnd, AColdStartWithAPinLocksUntilThePinIsTyped) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  container().read(lockServiceProvider).setPin(QStringLiteral("1357"));
  test::await(runner->reboot(std::nullopt));
  EXPECT_EQ(landing(), QStringLiteral("/"));
  ASSERT_TRUE(container().read(lockedProvider).value());
  auto* lock = runner->root()->findChild<LockScreen*>();
  ASSERT_TRUE(lock);
  EXPECT_TRUE(lock->isVisible());
  auto* pad = lock->findChild<PinPad*>();
  for (const char* k : {"1", "3", "5", "7"}) pad->tap(QString::fromUtf8(k));
  EXPECT_FALSE(container().read(lockedProvider).value());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(runner->root()->findChild<LockScreen*>());
}

TEST_F(AccountsEndToEnd, AStartThatFailsShowsItsErrorWithARetry) {
  signIn("a@shop.pk");
  // The account's database path is taken by a folder: opening fails.
  AccountStore* roster = test::await(AccountStore::load());
  const QString name = roster->dbNameFor(idA());
  QDir().mkpath(AppDb::fileFor(name));
  start();
  ASSERT_TRUE(runner->root());
  EXPECT_EQ(runner->root()->objectName(), QStringLiteral("startError"));
  QDir(AppDb::fileFor(name)).removeRecursively();
  const int boots = runner->boots();
  runner->root()->findChild<QPushButton*>(QStringLiteral("startRetry"))->click();
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
}

}  // namespace
}  // namespace qirvane
