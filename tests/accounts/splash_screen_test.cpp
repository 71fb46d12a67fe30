#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/account/account_store.h"
#include "core/account/app_reboot.h"
#include "core/account/token_store.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/media/upload_service.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/db/row_writes.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/stock/cost_engine.h"
#include "db/tables/stock_movements.h"
#include "core/theme/qirvane_theme.h"
#include "features/portal/customer_mode.h"
#include "features/splash/splash_screen.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// The open database was last used by A and the roster names A its owner; B is signed
// in and a reboot was already asked for B: the splash stops and deletes nothing.
// A database that A used last, with A's shop, opened while B is signed in and a reboot
// was already asked for B; the process-wide state is put back at the end.
struct SplashAfterA {
  explicit SplashAfterA(const QString& name) {
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/t-%1.json").arg(name)));
    db = AppDb::openFile(test::testDir() + QStringLiteral("/%1.sqlite").arg(name), name);
    db->connection().exec(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('b', 'A shop', 'A', 0, 0)"));
    db->setSetting(QStringLiteral("last_user_id"), QStringLiteral("A"));
    BackendSession s;
    s.user.id = QStringLiteral("B");
    backend.restoreSession(s);
    setBackendClient(&backend);
    rebootAskedFor() = QStringLiteral("B");
  }
  ~SplashAfterA() {
    rebootAskedFor().reset();
    setBackendClient(nullptr);
    AccountStore::resetProcessStore();
    RefreshTokenStore::setCurrent(nullptr);
  }
  SplashAfterA(const SplashAfterA&) = delete;
  SplashAfterA& operator=(const SplashAfterA&) = delete;
  std::unique_ptr<AppDb> db;
  test::FakeBackendClient backend;
};

// Shows the splash at `size` and waits (up to 5 s) for it to stop at its stuck state.
bool shownUntilStuck(SplashScreen& splash, QSize size) {
  splash.resize(size);
  splash.show();
  QElapsedTimer t;
  t.start();
  while (!splash.stuck() && t.elapsed() < 5000) qirvane::test::waitForEvents();
  return splash.stuck();
}

TEST(SplashScreenTest, AnotherAccountsDatabaseIsNeverWiped) {
  SplashAfterA setup(QStringLiteral("qirvane"));
  AppDb* db = setup.db.get();
  AccountStore* roster = test::await(AccountStore::load());
  roster->claimFile(QStringLiteral("A"), QStringLiteral("qirvane"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db, [](AppDb*) {}))});
  {
    SplashScreen splash(c);
    ASSERT_TRUE(shownUntilStuck(splash, QSize(1280, 800)));
    splash.renderNow();
    EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
    EXPECT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("A"));
    EXPECT_TRUE(splash.findChild<QPushButton*>(QStringLiteral("splashStuckCreate"))->isVisible());
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        c.read(languageProvider).setValue(lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
          splash.resize(size);
          splash.renderNow();
          QApplication::processEvents();
          test::savePng(&splash, QStringLiteral("splash_stuck_%1_%2_%3")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                     .arg(size.width()));
          SplashScreen fresh(c);  // the normal look, before any decision
          fresh.resize(size);
          fresh.renderNow();
          test::savePng(&fresh, QStringLiteral("splash_%1_%2_%3")
                                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                    .arg(size.width()));
        }
      }
    }
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }
}

// The open database was last used by A and no account holds the file: B's sign-in wipes
// A's data, and with it A's photos (those still waiting for upload too, which would
// otherwise go up under B's session) and the businesses A had open.
TEST(SplashScreenTest, AFormerUsersWipeTakesTheirPhotosAndOpenBusinesses) {
  SplashAfterA setup(QStringLiteral("former"));
  AppDb* db = setup.db.get();
  const QDir media(mediaFolderOf(*db));
  const QString parked = media.filePath(QStringLiteral("queue/biz/b/party_photo/p1.jpg"));
  const QString cached = media.filePath(QStringLiteral("biz/b/party_photo/p2.jpg"));
  for (const QString& path : {parked, cached}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
  }
  {
    ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db, [](AppDb*) {}))});
    c.read(activeBusinessIdProvider).setBusiness(QStringLiteral("b"));
    c.read(activeCustomerBusinessIdProvider).set(QStringLiteral("cb"));
    SplashScreen splash(c);
    splash.resize(1280, 800);
    splash.show();
    QElapsedTimer t;
    t.start();
    while (db->getSetting(QStringLiteral("last_user_id")) != QStringLiteral("B") && t.elapsed() < 5000)
      qirvane::test::waitForEvents();
    ASSERT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("B"));
    EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 0);
    EXPECT_FALSE(QFile::exists(parked));
    EXPECT_FALSE(QFile::exists(cached));
    EXPECT_EQ(c.read(uploadServiceProvider).pendingCount(), 0);
    EXPECT_FALSE(c.read(activeBusinessIdProvider).value());
    EXPECT_FALSE(c.read(activeCustomerBusinessIdProvider).value());
    EXPECT_FALSE(db->getSetting(ActiveCustomerBusinessNotifier::settingKey()));
  }
}

// A pool left owing the full cost rebuild (a schema upgrade asked for it) is rebuilt
// when the app next starts, as a long job beside the splash decision.
TEST(SplashScreenTest, AnOwedCostRefoldRunsAtTheNextStart) {
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/t.json")));
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/refold.sqlite"), QStringLiteral("refold"));
  db->connection().exec(QStringLiteral("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'A', 0, 0)"));
  db->transaction([&] {
    db::StockMovementsCompanion o;
    o.createdAt = now();
    o.updatedAt = now();
    o.unitCostPaisa = std::optional<qint64>(100);
    rows::insert<db::StockMovementsTable>(db->connection(),
                                          db::StockMovementsCompanion::insert("m1", "biz", "P", 10.0, "opening", o));
  });
  db->connection().run(QStringLiteral("DELETE FROM product_costs"));
  db->setSetting(kCostRefoldOwedKey, QStringLiteral("76"));
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  {
    SplashScreen splash(c);
    splash.resize(390, 844);
    splash.show();
    const auto refolded = [&] {
      return !db->getSetting(kCostRefoldOwedKey) && db->runningLongJobs() == 0 &&
             readProductCost(db->connection(), QStringLiteral("biz"), QStringLiteral("P"), std::nullopt).has_value();
    };
    QElapsedTimer t;
    t.start();
    while (!refolded() && t.elapsed() < 30000) qirvane::test::waitForEvents();
    ASSERT_TRUE(refolded());
    EXPECT_EQ(readProductCost(db->connection(), QStringLiteral("biz"), QStringLiteral("P"), std::nullopt)->onHandValuePaisa(), 1000);
  }
  setBackendClient(nullptr);
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
}

// A device that cannot record today's trash purge (a refused write) skips the purge
// without a word: nothing of it reaches the splash, which lands as usual.
TEST(SplashScreenTest, ARefusedPurgeDayNeverReachesTheSplash) {
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/t-day.json")));
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/purgeday.sqlite"), QStringLiteral("purgeday"));
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER refuse_day BEFORE INSERT ON app_settings WHEN NEW.key = 'last_trash_purge_day' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  QStringList escaped;
  setSpawnFailureHandler([&](QObject*, const QString& what, const std::exception&) { escaped << what; });
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  {
    SplashScreen splash(c);
    splash.resize(390, 844);
    splash.show();
    QElapsedTimer t;
    t.start();
    while (splash.landedOn().isEmpty() && t.elapsed() < 5000) qirvane::test::waitForEvents();
    qirvane::test::waitForEvents();
    EXPECT_EQ(splash.landedOn(), QStringLiteral("/login"));
    EXPECT_EQ(escaped, QStringList());
    EXPECT_FALSE(db->getSetting(QStringLiteral("last_trash_purge_day")));
  }
  setSpawnFailureHandler({});
  setBackendClient(nullptr);
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
}

// A decision that fails (here the device cannot store whose database this now is) stops
// with Retry and Sign out in view instead of a bar that waits for ever; Retry, once the
// store accepts again, decides anew and goes on.
TEST(SplashScreenTest, AFailedDecisionOffersRetry) {
  SplashAfterA setup(QStringLiteral("refused"));
  AppDb* db = setup.db.get();
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER refuse_user BEFORE UPDATE ON app_settings WHEN NEW.key = 'last_user_id' "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db, [](AppDb*) {}))});
  {
    SplashScreen splash(c);
    ASSERT_TRUE(shownUntilStuck(splash, QSize(390, 844)));
    splash.renderNow();
    EXPECT_TRUE(splash.findChild<QPushButton*>(QStringLiteral("splashStuckRetry"))->isVisible());
    EXPECT_TRUE(splash.findChild<QPushButton*>(QStringLiteral("splashStuckSignOut"))->isVisible());
    EXPECT_EQ(splash.landedOn(), QString());
    db->connection().exec(QStringLiteral("DROP TRIGGER refuse_user"));
    splash.findChild<QPushButton*>(QStringLiteral("splashStuckRetry"))->click();
    QElapsedTimer t;
    t.start();
    while (db->getSetting(QStringLiteral("last_user_id")) != QStringLiteral("B") && t.elapsed() < 5000)
      qirvane::test::waitForEvents();
    EXPECT_EQ(db->getSetting(QStringLiteral("last_user_id")), QStringLiteral("B"));
    EXPECT_FALSE(splash.stuck());
  }
}

// The bar's filled part stands out from its track in both themes: the brand ink over
// the line colour, never a tint too pale to see.
TEST(SplashScreenTest, TheBarShowsHowFarItHasComeInEitherTheme) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/bar.sqlite"), QStringLiteral("bar"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    SplashScreen splash(c);  // not shown: no decision runs, the bar stays at its start
    splash.resize(1280, 800);
    splash.renderNow();
    splash.layout()->activate();
    auto* bar = splash.findChild<QProgressBar*>(QStringLiteral("splashProgress"));
    ASSERT_TRUE(bar);
    const QImage img = bar->grab().toImage();
    const int mid = img.height() / 2;
    EXPECT_EQ(QColor(img.pixel(5, mid)).rgb(), sky().primary.rgb());                // inside the 4 % filled
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, mid)).rgb(), sky().line.rgb());  // the track beyond it
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
