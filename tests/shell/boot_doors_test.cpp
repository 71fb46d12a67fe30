// What the program's root installs for every boot, read through the root itself: the
// image viewers' photo loader, the update card and the shop owner's remote sign-out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "core/account/app_reboot.h"
#include "core/auth/remote_logout.h"
#include "core/db/app_db.h"
#include "core/engage/push_service.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "entry/app_root.h"
#include "entry/remote_logout_watch.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/account/sign_out.h"
#include "features/common/account/update_notices.h"
#include "support/await.h"
#include "support/background_reads.h"
#include "support/dialogs.h"
#include "support/fake_backend_client.h"
#include "support/fresh_db.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

using namespace qirvane;

namespace boot_doors {

QByteArray pngOf(QColor color) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The program's root over an account database of its own, in a window of the given size.
struct BootRoot {
  explicit BootRoot(QSize size) {
    static int made = 0;
    db = test::openNewDb(test::testDir() + QStringLiteral("/bootdoors%1.sqlite").arg(++made));
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    window.resize(size);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    root = createRootWidget(&window, container.get());
    l->addWidget(root);
    AppRouter::instance().go(QStringLiteral("/"));
    window.show();
    settle();
  }
  ~BootRoot() {
    AppRouter::instance().setView(nullptr);
    delete root;
    settle();
    container.reset();
    db->close();
  }
  static void settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
    test::settleBackgroundReads();
  }
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
  QWidget window;
  QWidget* root = nullptr;
};

// A photo staged on this device opens full screen through the loader the boot installs:
// shown, with Download and Share (and Change, when the screen offers it) enabled; a
// gallery pages through it the same way.
TEST(BootDoors, TheImageViewersShowAStoredPhotoThroughTheBootsMediaServices) {
  setImageBytesLoader({});  // whatever an earlier test left
  BootRoot boot(QSize(1280, 800));
  const QString key =
      boot.container->read(mediaStageSeamProvider).stage(QStringLiteral("biz"), pngOf(Qt::blue), QStringLiteral("entry_photo"));
  ASSERT_FALSE(key.isEmpty());
  auto opened = showImagePreview(boot.root, std::nullopt, key, [] {});
  ImagePreview* preview = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    BootRoot::settle();
    preview = boot.window.findChild<ImagePreview*>();
    return preview && !preview->loading();
  }));
  EXPECT_TRUE(preview->view()->hasImage()) << "the stored photo shows, not the broken-picture icon";
  for (const char* action : {"viewerDownload", "viewerShare", "viewerChange"}) {
    ImageViewerAction* a = preview->action(QString::fromLatin1(action));
    ASSERT_TRUE(a) << action;
    EXPECT_TRUE(a->isActive()) << action;
  }
  preview->close();
  BootRoot::settle();
  auto paging = showImageGallery(boot.root, {key}, 0);
  ImageGallery* gallery = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    BootRoot::settle();
    gallery = boot.window.findChild<ImageGallery*>();
    return gallery && gallery->page(0).done;
  }));
  EXPECT_TRUE(gallery->page(0).bytes.has_value());
  gallery->close();
  BootRoot::settle();
}

// A published update shows its card over the pages, on a compact window too.
TEST(BootDoors, TheUpdateCardShowsOverTheRootOnACompactWindow) {
  DesktopUpdatePopup::resetForTests();
  BootRoot boot(QSize(390, 800));
  auto* popup = boot.root->findChild<DesktopUpdatePopup*>();
  ASSERT_TRUE(popup) << "the root places the card";
  EXPECT_FALSE(popup->isVisible());
  boot.container->read(desktopUpdateSwitchProvider)
      .applyAppVersions(QStringLiteral("9.0.0"), QStringLiteral("https://qirvane.app/dl"), QStringLiteral("Faster sync is here."),
                        QStringLiteral("1.0.0"));
  BootRoot::settle();
  EXPECT_TRUE(popup->isVisible());
  DesktopUpdatePopup::resetForTests();
}

// Signing out with unsent changes asks first; its "Cancel" reads the same in every
// language while the rest of the question follows it.
TEST(BootDoors, TheSignOutQuestionKeepsCancelInEnglish) {
  BootRoot boot(QSize(1280, 800));
  test::MemoryLanguage urdu(AppLanguage::ur);
  boot.db->connection().exec(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', 'r1', '{}')"));
  signOutCurrentAccount(boot.root, *boot.container);
  QDialog* asked = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    BootRoot::settle();
    return (asked = test::shownDialog(QStringLiteral("confirmDialog"))) != nullptr;
  }));
  auto* no = asked->findChild<QPushButton*>(QStringLiteral("confirmNo"));
  ASSERT_TRUE(no);
  EXPECT_EQ(no->text(), QStringLiteral("Cancel"));
  QPushButton* yes = nullptr;
  for (auto* b : asked->findChildren<QPushButton*>())
    if (b != no) yes = b;
  ASSERT_TRUE(yes);
  EXPECT_EQ(yes->text(), Strings::romanUrdu()[Txt::signOut]) << "the rest of the question follows the language";
  no->click();
  BootRoot::settle();
  EXPECT_FALSE(test::shownDialog(QStringLiteral("confirmDialog")));
}

int shownNotices() {
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == QStringLiteral("remoteLogoutNotice") && d->isVisible()) ++n;
  return n;
}

// The shop owner ends this device's login: the next check (at start, then every 120 s)
// finds the revocation later than this account's sign-in here, tells the user and signs
// out without asking about unsent changes. An older revocation is no reason.
class RemoteSignOut : public ::testing::Test {
 protected:
  void SetUp() override {
    PushService::resetForTest();
    setBackendClient(&backend);
    PushService::setBackend(&backend);
    BackendSession s;
    s.accessToken = QStringLiteral("at");
    s.user.id = QStringLiteral("u1");
    backend.restoreSession(s);
    test::await(PushService::registerDevice(QStringLiteral("dev1")));
    setAppRebootHook([this](std::optional<QString>) { ++reboots; });
  }
  void TearDown() override {
    BootRoot::settle();
    setAppRebootHook({});
    PushService::resetForTest();
    setBackendClient(nullptr);
  }
  void revokeAt(const QDateTime& t) {
    QList<Payload>& logins = backend.table(QStringLiteral("device_logins"));
    logins.clear();
    logins << Payload().set("id", "l1").set("device_id", "dev1").set("user_id", "u1").set("revoked_at", isoUtc(t)).setNull("deleted_at");
  }
  static QDialog* notice() { return test::shownDialog(QStringLiteral("remoteLogoutNotice")); }
  // Turns the loop while virtual time moves on by a second a round.
  bool until(const std::function<bool()>& done) {
    for (int i = 0; i < 200 && !done(); ++i) {
      BootRoot::settle();
      time.advance(1000);
    }
    return done();
  }
  static bool checked(RemoteLogoutWatch* watch, int n) {
    return test::waitFor([&] {
      BootRoot::settle();
      return watch->checks() >= n;
    });
  }

  ScopedVirtualTime time{QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch()};
  test::FakeBackendClient backend;
  int reboots = 0;
};

TEST_F(RemoteSignOut, ARevocationAfterTheSignInEndsTheSessionWithTheNotice) {
  BootRoot boot(QSize(1280, 800));
  boot.db->setSetting(RemoteLogout::loginStampKey(QStringLiteral("u1")), isoUtc(now().addSecs(-3600)));
  RemoteLogoutWatch* watch = remoteLogoutWatchOf(boot.root);
  ASSERT_TRUE(watch) << "the root runs the watch";
  ASSERT_TRUE(checked(watch, 1)) << "a check at start";
  EXPECT_TRUE(watch->timerArmed());
  // Revoked before this sign-in: the next tick finds no reason.
  revokeAt(now().addSecs(-7200));
  time.advance(RemoteLogoutWatch::kIntervalMs);
  ASSERT_TRUE(checked(watch, 2));
  EXPECT_FALSE(notice());
  // Revoked after it: nothing before the next tick, then the notice.
  revokeAt(now());
  time.advance(RemoteLogoutWatch::kIntervalMs - 1000);
  BootRoot::settle();
  EXPECT_EQ(watch->checks(), 2);
  EXPECT_FALSE(notice());
  time.advance(1000);
  ASSERT_TRUE(test::waitFor([&] {
    BootRoot::settle();
    return notice() != nullptr;
  }));
  QDialog* shown = notice();
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Signed out by your shop"));
  // A tick while the notice is up starts no second check.
  time.advance(RemoteLogoutWatch::kIntervalMs);
  BootRoot::settle();
  EXPECT_EQ(shownNotices(), 1);
  EXPECT_TRUE(backend.currentSession().has_value()) << "nothing happens before OK";
  // Unsent changes do not hold the sign-out up.
  boot.db->connection().exec(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', 'r1', '{}')"));
  shown->findChild<QPushButton*>(QStringLiteral("remoteLogoutOk"))->click();
  EXPECT_TRUE(until([&] { return !backend.currentSession().has_value() && reboots > 0; }));
  EXPECT_FALSE(test::shownDialog(QStringLiteral("confirmDialog"))) << "no question about unsent changes";
}

// The account is switched while the revocation is being asked for: the answer, about
// the account signed in when the call began, signs nobody out.
TEST_F(RemoteSignOut, AnAnswerForTheAccountSwitchedAwayFromSignsNobodyOut) {
  BootRoot boot(QSize(1280, 800));
  boot.db->setSetting(RemoteLogout::loginStampKey(QStringLiteral("u1")), isoUtc(now().addSecs(-3600)));
  boot.db->setSetting(RemoteLogout::loginStampKey(QStringLiteral("u2")), isoUtc(now().addSecs(-3600)));
  RemoteLogoutWatch* watch = remoteLogoutWatchOf(boot.root);
  ASSERT_TRUE(watch);
  ASSERT_TRUE(checked(watch, 1));
  revokeAt(now());
  backend.setDelay(5000);
  time.advance(RemoteLogoutWatch::kIntervalMs);
  BootRoot::settle();
  ASSERT_EQ(watch->checks(), 1) << "the check is still asking";
  BackendSession other;
  other.accessToken = QStringLiteral("at2");
  other.user.id = QStringLiteral("u2");
  backend.restoreSession(other);
  ASSERT_TRUE(until([&] { return watch->checks() >= 2; }));
  BootRoot::settle();
  EXPECT_FALSE(notice());
  ASSERT_TRUE(backend.currentSession().has_value());
  EXPECT_EQ(backend.currentSession()->user.id, QStringLiteral("u2"));
  EXPECT_EQ(reboots, 0);
}

}  // namespace boot_doors
