// The app from start-up to its landing, over the backend fake: start with and
// without a session, switching (online and offline), sign-out, a logout from
// elsewhere and the app lock. Each case ends where the splash decision sends it.
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/app_mode.h"
#include "core/account/app_reboot.h"
#include "core/account/resume_session.h"
#include "core/account/token_store.h"
#include "core/auth/account_switcher.h"
#include "core/boot/app_boot.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_guard.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_engine.h"
#include "core/text/auto_text.h"
#include "core/sync/sync_providers.h"
#include "core/util/clock.h"
#include "entry/app_runner.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/sign_out.h"
#include "features/lock/lock_screen.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"
#include "features/splash/splash_screen.h"
#include "support/app_window.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/keyboard.h"
#include "support/test_env.h"
#include "support/event_wait.h"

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
    runner = test::runnerInWindow(window);
  }
  void TearDown() override {
    runner.reset();
    setBackendClient(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  static QCoro::Task<bool> answer(bool v) { co_return v; }
  static QString idA() { return QStringLiteral("aaaaaaaa-1111-4000-8000-000000000001"); }
  static QString idB() { return QStringLiteral("bbbbbbbb-2222-4000-8000-000000000002"); }

  void signIn(const char* email) { test::await(backend->signInWithPassword(QString::fromUtf8(email), QStringLiteral("pw"))); }
  // Turns the event loop until the app has landed somewhere other than the splash.
  // With afterBoot, only a start after that many boots counts (a reboot is pending).
  QString landing(int afterBoot = 0, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      qirvane::test::waitForEvents();
      NavStack* stack = AppRouter::instance().view();
      if (!stack || !stack->top() || !runner->boot() || runner->boots() <= afterBoot) continue;
      // A new owner's first download would wait; the user continues.
      if (auto* splash = qobject_cast<SplashScreen*>(stack->top()); splash && splash->waiting() && continueWaits)
        splash->continueNow();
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
  bool continueWaits = true;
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

// Two accounts asked to go in the same moment (their sign-outs meet in one reboot):
// the files of both are deleted, not only of the last one asked.
TEST_F(AccountsEndToEnd, EveryAccountAskedToGoLosesItsFilesInOneReboot) {
  signIn("a@shop.pk");
  start();
  ASSERT_EQ(landing(), QStringLiteral("/create-business"));
  AccountStore* roster = AccountStore::loaded();
  const QStringList gone = {QStringLiteral("cccccccc-3333-4000-8000-000000000003"),
                            QStringLiteral("dddddddd-4444-4000-8000-000000000004")};
  QStringList files;
  for (const QString& user : gone) {
    const QString name = roster->dbNameFor(user);
    AppDb::open(name)->close();
    files << AppDb::fileFor(name);
    ASSERT_TRUE(QFile::exists(files.last()));
  }
  const int boots = runner->boots();
  for (const QString& user : gone) requestAppReboot(user);
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
  EXPECT_EQ(runner->boots(), boots + 1);
  for (qsizetype i = 0; i < gone.size(); ++i) {
    EXPECT_FALSE(roster->fileOf(gone[i])) << gone[i].toStdString();
    EXPECT_FALSE(QFile::exists(files[i])) << files[i].toStdString();
  }
  EXPECT_EQ(roster->fileOf(idA()), QStringLiteral("qirvane"));  // the one signed in keeps its own
}

// Changes that cannot go up (here stuck ones) make the sign-out ask first, with their
// number; "Cancel" keeps the account signed in, "Sign out" goes on and leaves the
// account's file, its waiting changes, its app mode and its shop on the device.
TEST_F(AccountsEndToEnd, ASignOutWithUnsentChangesAsksAndKeepsTheAccountsFile) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  db().connection().run(QStringLiteral("DELETE FROM outbox"));  // only the three below wait
  for (const char* group : {"g1", "g2", "g3"})
    db().connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json, attempts, op_group) "
                                         "VALUES ('businesses', 'biz-aaaa', '{\"id\":\"biz-aaaa\"}', ?, ?)"),
                          qint64(AppDb::kStuckAttempts), QString::fromLatin1(group));
  const auto question = []() -> QDialog* {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QLatin1String("confirmDialog") && d->isVisible()) return d;
    return nullptr;
  };
  const QString file = db().path();
  const int boots = runner->boots();
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    signOutCurrentAccount(runner->root(), container());
    QDialog* asked = nullptr;
    ASSERT_TRUE(test::waitFor([&] { return (asked = question()) != nullptr; }, 3000));
    auto* message = asked->findChild<AutoText*>(QStringLiteral("confirmMessage"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("3 changes have not uploaded yet.")));
    asked->findChild<QPushButton*>(yes ? QStringLiteral("confirmYes") : QStringLiteral("confirmNo"))->click();
    if (!yes) {
      qirvane::test::waitForEvents();
      EXPECT_EQ(runner->boots(), boots);
      EXPECT_TRUE(backend->currentSession());
    }
  }
  EXPECT_EQ(landing(boots), QStringLiteral("/login"));
  EXPECT_EQ(AccountStore::loaded()->fileOf(idA()), QStringLiteral("qirvane"));
  ASSERT_TRUE(QFile::exists(file));
  auto kept = AppDb::openFile(file, QStringLiteral("kept"));
  EXPECT_EQ(kept->localRowCount(QStringLiteral("outbox")), 3);
  EXPECT_EQ(kept->getSetting(QStringLiteral("app_mode")), appmode::kShopkeeper);
  EXPECT_EQ(kept->getSetting(QStringLiteral("active_business_id")), QStringLiteral("biz-aaaa"));
}

// The sign-in page after a sign-out takes the keyboard and the mouse: typed through
// the window as a real keyboard would, which a window left blocked by the sign-out's
// progress dialog drops.
TEST_F(AccountsEndToEnd, TheSignInPageAfterASignOutTakesInput) {
  signIn("a@shop.pk");
  start();
  ASSERT_EQ(landing(), QStringLiteral("/create-business"));
  const int boots = runner->boots();
  signOutCurrentAccount(runner->root(), container());
  ASSERT_EQ(landing(boots), QStringLiteral("/login"));
  auto* field = runner->root()->findChild<QLineEdit*>(QStringLiteral("loginIdentifier"));
  ASSERT_TRUE(field);
  ASSERT_TRUE(test::waitFor([&] { return field->isVisible(); }, 3000));
  test::clickThroughWindow(field);
  EXPECT_TRUE(field->hasFocus()) << "the click reached the field";
  test::typeAsKeyboard(field, QStringLiteral("abc"));
  EXPECT_EQ(field->text(), QStringLiteral("abc"));
}

// The push before a sign-out has 10 s: a backend that does not answer holds the
// sign-out no longer.
TEST_F(AccountsEndToEnd, ASignOutWaitsForAStuckPushAtMostTenSeconds) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  db().connection().exec(QStringLiteral(
      "INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('businesses', 'biz-aaaa', "
      "'{\"id\":\"biz-aaaa\",\"name\":\"Shop\"}')"));
  SyncEngine* engine = container().read(syncEngineProvider).engine.get();
  ASSERT_TRUE(engine);
  engine->attemptLimitMs = 600'000;
  backend->setDelay(600'000);
  const int boots = runner->boots();
  ScopedVirtualTime time;
  signOutCurrentAccount(runner->root(), container(), true);
  QApplication::processEvents();
  time.advance(9'000);
  QApplication::processEvents();
  EXPECT_EQ(runner->boots(), boots) << "still pushing before the limit";
  backend->setDelay(0);  // what follows the push answers at once
  time.advance(1'500);
  EXPECT_EQ(landing(boots, 3000), QStringLiteral("/login"));
  // The answers the stuck backend still holds arrive at last: what waited on them (the
  // old account's push and reads) ends instead of staying suspended past the test.
  time.advance(600'000);
  QElapsedTimer drain;
  drain.start();
  while (drain.elapsed() < 500) {
    qirvane::test::waitForEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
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


TEST_F(AccountsEndToEnd, AFreshDeviceWaitsForItsFirstDownloadThenLandsHome) {
  continueWaits = false;
  signIn("a@shop.pk");
  start();
  // The first pull's core tables arrive holding the owner's business: the wait ends.
  QElapsedTimer t;
  t.start();
  SplashScreen* splash = nullptr;
  while (t.elapsed() < 3000 && !(splash && splash->waiting())) {
    qirvane::test::waitForEvents();
    NavStack* stack = AppRouter::instance().view();
    splash = stack ? qobject_cast<SplashScreen*>(stack->top()) : nullptr;
  }
  ASSERT_TRUE(splash && splash->waiting());
  SyncEngine* engine = container().read(syncEngineProvider).engine.get();
  ASSERT_TRUE(engine);
  // Rows arrive while the pull runs; the wait ends when its core tables are in.
  ownBusiness(idA());
  QElapsedTimer w;
  w.start();
  while (w.elapsed() < 300) qirvane::test::waitForEvents();
  EXPECT_TRUE(splash->waiting());
  engine->coreReady().set(true);
  EXPECT_EQ(landing(0, 1000), QStringLiteral("/"));
  EXPECT_EQ(container().read(activeBusinessIdProvider).value(), QStringLiteral("biz-aaaa"));
}

TEST_F(AccountsEndToEnd, WithoutNetworkTheFirstDownloadWaitOffersToContinue) {
  AccountSwitcher::noNetworkProbe() = [] { return answer(true); };
  continueWaits = false;
  signIn("a@shop.pk");
  start();
  QElapsedTimer t;
  t.start();
  SplashScreen* splash = nullptr;
  while (t.elapsed() < 3000) {
    qirvane::test::waitForEvents();
    NavStack* stack = AppRouter::instance().view();
    splash = stack ? qobject_cast<SplashScreen*>(stack->top()) : nullptr;
    if (splash && splash->noInternet()) break;
  }
  ASSERT_TRUE(splash && splash->noInternet());
  auto* go = splash->findChild<QPushButton*>(QStringLiteral("splashContinue"));
  ASSERT_TRUE(go);
  QApplication::processEvents();
  EXPECT_TRUE(go->isVisible());
  test::savePng(splash, QStringLiteral("splash_no_internet"));
  go->click();
  EXPECT_EQ(landing(0, 1000), QStringLiteral("/create-business"));  // within a round of the wait
  AccountSwitcher::noNetworkProbe() = {};
}

TEST_F(AccountsEndToEnd, ASecondFactorIsAskedBeforeAnythingElse) {
  signIn("a@shop.pk");
  const MfaEnrollment e = test::await(backend->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("phone")));
  const QString challenge = test::await(backend->mfaChallenge(e.id));
  test::await(backend->mfaVerify(e.id, challenge, QStringLiteral("123456")));
  signIn("a@shop.pk");  // a new session: the factor is enrolled but not verified in it
  start();
  EXPECT_EQ(landing(), QStringLiteral("/mfa-verify"));
}

TEST_F(AccountsEndToEnd, AStartResumesTheLastPlaceOfTheSameUserAndMode) {
  // A new start of the program (not a reboot), up to its landing.
  auto startAgain = [this] {
    runner.reset();
    setJustRebooted(false);
    runner = std::make_unique<AppRunner>([this](QWidget* w) {
      if (w) window.layout()->addWidget(w);
    });
    start();
    landing();
  };
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  container().read(userPrefsProvider).set(QStringLiteral("resume_last_screen"), QStringLiteral("1"));
  container().read(resumeEnabledProvider).set(true);
  AppRouter::instance().go(QStringLiteral("/khatas?open=filters"));
  container().read(homeTabProvider).set(1);
  EXPECT_EQ(ResumeSession::read(db())->route, QStringLiteral("/khatas"));
  // A reboot lands at home without resuming.
  test::await(runner->reboot(std::nullopt));
  EXPECT_EQ(landing(), QStringLiteral("/"));
  EXPECT_EQ(AppRouter::instance().locations(), QStringList{QStringLiteral("/")});
  container().read(homeTabProvider).set(1);
  AppRouter::instance().go(QStringLiteral("/khatas?open=filters"));
  // A new start of the program resumes: home, then the place pushed over it.
  startAgain();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 1000 && AppRouter::instance().currentLocation() != QStringLiteral("/khatas"))
    qirvane::test::waitForEvents();
  EXPECT_EQ(AppRouter::instance().locations(), (QStringList{QStringLiteral("/"), QStringLiteral("/khatas")}));
  EXPECT_EQ(container().read(homeTabProvider).value(), 1);
  // A quick view left open over the home itself is taken up again over the home.
  const auto place = ResumeSession::read(db());
  ASSERT_TRUE(place);
  ResumeSession::save(db(), place->mode, QStringLiteral("/"), 0, place->uid);
  QuickViewResume::opened(db(), QStringLiteral("k-home"), true, place->mode, true, place->uid);
  startAgain();
  t.restart();
  while (t.elapsed() < 1000 && QuickViewResume::pending()) qirvane::test::waitForEvents();
  EXPECT_FALSE(QuickViewResume::pending()) << "the home's quick view was taken up";
  EXPECT_EQ(AppRouter::instance().locations(), QStringList{QStringLiteral("/")});
}

TEST_F(AccountsEndToEnd, AFailedRebootShowsItsErrorWithARetry) {
  signIn("a@shop.pk");
  start();
  ASSERT_EQ(landing(), QStringLiteral("/create-business"));
  // B's database path is taken by a folder: the reboot into it fails.
  const QString name = AccountStore::loaded()->dbNameFor(idB());
  QDir().mkpath(AppDb::fileFor(name));
  const int boots = runner->boots();
  signIn("b@shop.pk");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && !(runner->root() && runner->root()->objectName() == QStringLiteral("startError")))
    qirvane::test::waitForEvents();
  ASSERT_TRUE(runner->root());
  EXPECT_EQ(runner->root()->objectName(), QStringLiteral("startError"));
  QApplication::processEvents();
  EXPECT_TRUE(runner->root()->isVisible());
  QDir(AppDb::fileFor(name)).removeRecursively();
  runner->root()->findChild<QPushButton*>(QStringLiteral("startRetry"))->click();
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
  EXPECT_EQ(db().dbName(), name);
}

// Two accounts that both signed in on this device: B first (the first database), then
// A (its own database), each remembered by the splash with a live token.
class SwitchingEndToEnd : public AccountsEndToEnd {
 protected:
  void SetUp() override {
    AccountsEndToEnd::SetUp();
    signIn("b@shop.pk");
    start();
    ASSERT_EQ(landing(), QStringLiteral("/create-business"));
    const int boots = runner->boots();
    signIn("a@shop.pk");
    ASSERT_EQ(landing(boots), QStringLiteral("/create-business"));
    ASSERT_EQ(db().dbName(), QStringLiteral("qirvane_u_aaaaaaaa"));
  }
  void TearDown() override {
    AccountSwitcher::noNetworkProbe() = {};
    OfflineSwitch::activeUid().reset();
    OfflineSwitch::activeEmail().reset();
    AccountSwitcher::switchingOffline() = false;
    AccountsEndToEnd::TearDown();
  }
  static QCoro::Task<bool> answer(bool v) { co_return v; }
  void choose(const QString& choice) {
    test::await(actOnSwitchChoice(QPointer<QWidget>(runner->root()), QPointer<ProviderContainer>(&container()), choice));
  }
  QStringList savedIds() {
    QStringList out;
    for (const QJsonObject& o : AccountStore::loaded()->accounts()) out << o.value(QStringLiteral("userId")).toString();
    return out;
  }
  void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) qirvane::test::waitForEvents();
  }
};

TEST_F(SwitchingEndToEnd, ASavedAccountIsOneTapAwayAndLeavesNothingOfTheOld) {
  ASSERT_EQ(savedIds(), (QStringList{idB(), idA()}));
  container().read(probeProvider);
  QPointer<ProviderContainer> oldContainer = &container();
  QPointer<ChangeBus> oldBus = &db().changes();
  const int boots = runner->boots();
  choose(QStringLiteral("account:") + idB());
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
  EXPECT_EQ(runner->boots(), boots + 1);  // the switch and the sign-in it announced made one reboot
  EXPECT_EQ(backend->currentSession()->user.id, idB());
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane"));
  EXPECT_TRUE(oldContainer.isNull());
  EXPECT_TRUE(oldBus.isNull());
  EXPECT_TRUE(g_probeWatch.expired());
  // And back: A kept a fresh token when it was left.
  const int again = runner->boots();
  choose(QStringLiteral("account:") + idA());
  EXPECT_EQ(landing(again), QStringLiteral("/create-business"));
  EXPECT_EQ(backend->currentSession()->user.id, idA());
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane_u_aaaaaaaa"));
}

TEST_F(SwitchingEndToEnd, WithoutNetworkTheSwitchEntersTheAccountOfflineAndRestoresLater) {
  AccountSwitcher::noNetworkProbe() = [] { return answer(true); };
  const int boots = runner->boots();
  choose(QStringLiteral("account:") + idB());
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
  EXPECT_EQ(runner->boots(), boots + 1);  // the offline switch's sign-out made no second reboot
  EXPECT_FALSE(backend->currentSession());
  EXPECT_EQ(currentUserId(), idB());
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane"));
  EXPECT_EQ(AccountStore::loaded()->offlineUid(), idB());

  // The network is back: the session returns and the screens stay.
  QPointer<ProviderContainer> current = &container();
  EXPECT_TRUE(test::await(OfflineSwitch::tryRestore(backend)));
  settle();
  EXPECT_EQ(runner->boots(), boots + 1);
  EXPECT_EQ(current.data(), &container());
  EXPECT_EQ(backend->currentSession()->user.id, idB());
  EXPECT_FALSE(AccountStore::loaded()->offlineUid());
}

TEST_F(SwitchingEndToEnd, ADeadTokenDropsTheAccountAndNoNetworkWithoutItsDatabaseChangesNothing) {
  test::await(RefreshTokenStore::current().write(idB(), QStringLiteral("spent-long-ago")));
  const int boots = runner->boots();
  choose(QStringLiteral("account:") + idB());
  EXPECT_EQ(AppRouter::instance().currentLocation(), QStringLiteral("/login"));
  EXPECT_EQ(savedIds(), QStringList{idA()});
  EXPECT_EQ(backend->currentSession()->user.id, idA());

  // A saved account whose database is not on this device cannot be entered offline.
  QList<QJsonObject> list = AccountStore::loaded()->accounts();
  list.append(QJsonObject{{QStringLiteral("userId"), QStringLiteral("cccccccc-3333")},
                          {QStringLiteral("email"), QStringLiteral("c@shop.pk")},
                          {QStringLiteral("label"), QStringLiteral("C")}});
  AccountStore::loaded()->setAccounts(list);
  test::await(RefreshTokenStore::current().write(QStringLiteral("cccccccc-3333"), QStringLiteral("t")));
  AccountSwitcher::noNetworkProbe() = [] { return answer(true); };
  choose(QStringLiteral("account:cccccccc-3333"));
  settle();
  EXPECT_EQ(runner->boots(), boots);
  EXPECT_EQ(backend->currentSession()->user.id, idA());
  EXPECT_FALSE(AccountStore::loaded()->offlineUid());
}

TEST_F(SwitchingEndToEnd, SignOutHandsTheSessionToAnotherSavedAccount) {
  const int boots = runner->boots();
  signOutCurrentAccount(runner->root(), container());
  EXPECT_EQ(landing(boots), QStringLiteral("/create-business"));
  EXPECT_EQ(backend->currentSession()->user.id, idB());
  EXPECT_EQ(db().dbName(), QStringLiteral("qirvane"));
  EXPECT_EQ(savedIds(), QStringList{idB()});
  EXPECT_FALSE(AccountStore::loaded()->fileOf(idA()));  // nothing unsent: A's file went
  EXPECT_FALSE(QFile::exists(AppDb::fileFor(QStringLiteral("qirvane_u_aaaaaaaa"))));
}

TEST_F(AccountsEndToEnd, OwnerModeNeverKeepsAnEmployersBusiness) {
  signIn("a@shop.pk");
  start();
  ownBusiness(idA());
  db().connection().exec(QStringLiteral(
      "INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz-emp', 'Boss', 'someone-else', 5, 5);"
      "INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) VALUES "
      "('m1', 'biz-emp', '") + idA() + QStringLiteral("', 'employee', 5, 5);"));
  test::await(runner->reboot(std::nullopt));
  ASSERT_EQ(landing(), QStringLiteral("/"));
  EXPECT_EQ(availableModes(container()), (QStringList{appmode::kShopkeeper, appmode::kEmployee}));
  QPointer<QWidget> root = runner->root();
  test::await(enterMode(root, &container(), appmode::kEmployee));
  EXPECT_EQ(container().read(activeBusinessIdProvider).value(), QStringLiteral("biz-emp"));
  test::await(enterMode(root, &container(), appmode::kShopkeeper));
  EXPECT_EQ(container().read(appModeProvider).value(), appmode::kShopkeeper);
  EXPECT_EQ(container().read(activeBusinessIdProvider).value(), QStringLiteral("biz-aaaa"));
}

}  // namespace
}  // namespace qirvane
