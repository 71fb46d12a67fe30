// The announcement banner and the what's-new dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

#include "core/db/app_db.h"
#include "core/l10n/strings.h"
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/whatsnew/release_notes.h"
#include "features/home/announcement_banner.h"
#include "features/home/whats_new_dialog.h"
#include "support/test_env.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Drives the announcement banner and the what's-new dialog as real widgets, with the stored state
// in a database file in the test folder. The banner takes its list from an overridden provider and
// its pictures through a replaceable fetch function, so a test decides what arrives. Dismissing
// writes the hidden id to the database and moves the banner on to the next entry. The dialog is
// built directly to compare its links, or opened over a host window and found again by type and
// object name. Banners live in an inner scope, so they are gone before the database is closed.
TEST(Announcements, RowsAndHiddenIds) {
  // A numeric id becomes text, a missing body reads as empty, and an address made only of spaces
  // counts as no address.
  const Announcement a = Announcement::fromMap(Payload::parse(u"{\"id\":7,\"title\":\"New\",\"image_url\":\"  \",\"link_url\":\" \"}"_s));
  EXPECT_EQ(a.id, u"7"_s);
  EXPECT_EQ(a.body, QString());
  EXPECT_FALSE(a.imageUrl.has_value());
  EXPECT_FALSE(a.linkUrl.has_value());
  // Fields in order: id, title, body, picture address, link address.
  const QList<Announcement> all = {{u"a"_s, u"A"_s, {}, {}, {}}, {u"b"_s, u"B"_s, {}, {}, u"https://x.test"_s}};
  EXPECT_EQ(firstShownAnnouncement(all, {u"a"_s})->id, u"b"_s);
  EXPECT_FALSE(firstShownAnnouncement(all, {u"a"_s, u"b"_s}).has_value());

  auto db = AppDb::openFile(test::testDir() + u"/ann.sqlite"_s, u"ann"_s);
  // An object where a list of ids belongs is read as nothing hidden, so the banner below still
  // starts at "a".
  db->setSetting(kDismissedAnnouncementsKey, u"{\"a\":1}"_s);
  EXPECT_TRUE(dismissedAnnouncements(*db).isEmpty());
  auto cell = std::make_shared<AsyncCell<QList<Announcement>>>();
  cell->setData(all);
  {
    // The provider wants a shared pointer, but the local variable owns the database. The empty
    // deleter keeps it from being deleted twice.
    ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                                 announcementsProvider.overrideWithValue(cell)});
    AnnouncementBanner banner(container);
    ASSERT_TRUE(banner.shown().has_value());
    EXPECT_EQ(banner.shown()->id, u"a"_s);
    banner.resize(360, 110);
    test::savePng(&banner, u"home_announcement"_s);
    banner.dismiss(u"a"_s);
    // Moves on within dismiss() itself; no event loop pass is needed in between.
    EXPECT_EQ(banner.shown()->id, u"b"_s);
    // The first dismissal also replaces the malformed text stored above with a proper list.
    EXPECT_EQ(dismissedAnnouncements(*db), QStringList{u"a"_s});
    banner.dismiss(u"b"_s);
    EXPECT_FALSE(banner.shown().has_value());
    EXPECT_TRUE(banner.isHidden());
  }
  db->close();
}

// An announcement with a picture shows it across the card at 16 : 9 once it has come;
// a picture that cannot be had, or an address the banner no longer shows, leaves none.
TEST(Announcements, ThePictureShowsWhenItCanBeHad) {
  QImage png(64, 36, QImage::Format_RGB32);
  png.fill(Qt::darkCyan);
  QByteArray pngBytes;
  QBuffer buffer(&pngBytes);
  png.save(&buffer, "PNG");
  auto db = AppDb::openFile(test::testDir() + u"/annpic.sqlite"_s, u"annpic"_s);
  auto cell = std::make_shared<AsyncCell<QList<Announcement>>>();
  // One entry per outcome, in the order they are dismissed: a picture that arrives, an address
  // that yields nothing, and no address.
  cell->setData(QList<Announcement>{{u"a"_s, u"Eid sale"_s, u"Half price on Friday"_s, u"https://img.test/eid.png"_s, {}},
                                    {u"b"_s, u"Broken"_s, {}, u"https://img.test/missing.png"_s, {}},
                                    {u"c"_s, u"Plain"_s, {}, {}, {}}});
  ProviderContainer container({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                               announcementsProvider.overrideWithValue(cell)});
  QStringList asked;
  // Set before the banner is built, so its first request already lands here. The address is taken
  // by value because a coroutine may outlive the caller's string.
  container.read(announcementPictureSeamProvider).fetch = [&](QString address) -> QCoro::Task<std::optional<QByteArray>> {
    asked << address;
    if (address.endsWith(u"eid.png"_s)) co_return pngBytes;
    co_return std::nullopt;
  };
  {
    AnnouncementBanner banner(container);
    banner.resize(360, 320);
    banner.show();
    QApplication::processEvents();
    EXPECT_EQ(asked, QStringList{u"https://img.test/eid.png"_s});
    EXPECT_FALSE(banner.picture().isNull());
    QWidget* box = banner.findChild<QWidget*>(u"announcementPicture"_s);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // 320 * 9 / 16 = 180.
    EXPECT_EQ(box->heightForWidth(320), 180);
    EXPECT_EQ(box->width(), banner.width()) << "the picture runs across the whole card";
    test::savePng(&banner, u"home_announcement_picture"_s);
    banner.dismiss(u"a"_s);
    QApplication::processEvents();
    // The second address was asked for too, but the empty answer clears the old picture and hides
    // the box. The same box widget is reused between announcements, so the pointer found earlier
    // still holds.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(banner.picture().isNull());
    EXPECT_FALSE(box->isVisible());
    banner.dismiss(u"b"_s);
    QApplication::processEvents();
    EXPECT_EQ(asked.size(), 2);  // no address, no read
    EXPECT_FALSE(box->isVisible());
  }
  // The program's own read takes secure addresses only.
  ProviderContainer plain({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // Puts the program's own fetch function into the seam that the container above filled with a
  // fake.
  bindAnnouncementPictures(plain);
  ASSERT_TRUE(plain.read(announcementPictureSeamProvider).bound());
  // Plain http, a local file and text that is no URL: each must end in an empty result, not in
  // bytes.
  for (const QString& address : {u"http://img.test/a.png"_s, u"file:///etc/passwd"_s, u"not an address"_s}) {
    SCOPED_TRACE(address.toStdString());
    auto reading = plain.read(announcementPictureSeamProvider).fetch(address);
    EXPECT_FALSE(test::await(std::move(reading)).has_value());
  }
  db->close();
}

TEST(WhatsNew, LinksPerLanguage) {
  const Strings& en = stringsFor(AppLanguage::en);
  WhatsNewDialog english(en, true);
  const QString newest = latestReleaseVersion();
  // The newest release has no button of its own; the footer's first button opens it.
  EXPECT_EQ(english.findChild<QPushButton*>(u"whatsNewRead_"_s + newest), nullptr);
  // Stops here on an empty list, because first() and last() may not be called on one.
  ASSERT_FALSE(english.articleLinks().isEmpty());
  EXPECT_EQ(english.articleLinks().first(), updateArticleUrl(newest, true));
  EXPECT_EQ(english.articleLinks().last(), updatesIndexUrl(true));
  WhatsNewDialog urdu(stringsFor(AppLanguage::ur), false);
  WhatsNewDialog hinglish(stringsFor(AppLanguage::hi), false);
  // Two different string tables with the same flag give the same addresses: the flag picks the
  // article's language, not the table.
  EXPECT_EQ(urdu.articleLinks(), hinglish.articleLinks());
  EXPECT_NE(urdu.articleLinks(), english.articleLinks());
  english.resize(440, 700);
  english.show();
  QApplication::processEvents();
  test::savePng(&english, u"home_whats_new"_s);
}

// The dialog dims its window behind it; a click on the dimmed part, or on "Got it",
// closes it, and the dimming goes with it.
TEST(WhatsNew, TheDimmedWindowClosesIt) {
  const Strings& en = stringsFor(AppLanguage::en);
  // The second value is also the button's object name; "barrier" merely selects the other branch.
  // Each round needs its own window because the dialog is destroyed at the end.
  for (const char* how : {"barrier", "whatsNewGotIt"}) {
    SCOPED_TRACE(how);
    QWidget window;
    window.resize(900, 700);
    window.show();
    showWhatsNewDialog(&window, en, true);
    QApplication::processEvents();
    auto* dialog = window.findChild<WhatsNewDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QWidget* barrier = window.findChild<QWidget*>(u"whatsNewBarrier"_s);
    ASSERT_TRUE(barrier && barrier->isVisible());
    EXPECT_EQ(barrier->geometry(), window.rect());
    // It grows from 0.9 of its size about its centre and ends at its full size.
    auto* grow = dialog->findChild<QPropertyAnimation*>(u"whatsNewGrow"_s);
    ASSERT_TRUE(grow);
    const QRect full = grow->endValue().toRect();
    const QRect small = grow->startValue().toRect();
    // QSize scaling rounds each side, so a 440 wide dialog would start at 396.
    EXPECT_EQ(small.size(), full.size() * 0.9);
    // Integer rectangles of different sizes may not share an exact centre, hence one pixel of
    // slack.
    EXPECT_LE((small.center() - full.center()).manhattanLength(), 1);
    EXPECT_EQ(grow->easingCurve().type(), QEasingCurve::OutBack) << "it overshoots slightly, then settles";
    // OutBack runs past the end value before settling, so the geometry equals the full rectangle
    // for certain only once the animation has stopped.
    ASSERT_TRUE(test::waitFor([&] { return grow->state() == QAbstractAnimation::Stopped; }, 2000));
    EXPECT_EQ(dialog->geometry(), full);
    window.resize(1000, 760);  // it follows the window
    QApplication::processEvents();
    EXPECT_EQ(barrier->geometry(), window.rect());
    if (QLatin1String(how) == QLatin1String("barrier")) {
      // The event goes straight to the barrier, at a point in its top left corner.
      QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(10, 10));
    } else {
      dialog->findChild<QPushButton*>(QString::fromLatin1(how))->click();
    }
    // findChild also finds hidden widgets, so a null result means the dialog has left the window's
    // children, not just the screen.
    ASSERT_TRUE(test::waitFor([&] { return window.findChild<WhatsNewDialog*>() == nullptr; }, 2000));
    ASSERT_TRUE(test::waitFor([&] { return window.findChild<QWidget*>(u"whatsNewBarrier"_s) == nullptr; }, 2000));
  }
}

// At open Enter presses the filled button: the newest release's article opens.
TEST(WhatsNew, EnterOpensTheNewestArticle) {
  // Declared before `previous` and so destroyed after it: the old registry is back in place before
  // this one dies.
  PluginRegistry registry;
  // Given back also when a step below stops the test.
  struct Previous {
    PluginRegistry* registry;
    ~Previous() { PluginRegistry::setInstance(registry); }
  } previous{PluginRegistry::instance()};
  PluginRegistry::setInstance(&registry);
  QStringList opened;
  registry.registrarFor(u"UrlLauncherPlugin"_s)->channel(channels::urlLauncher()).onSync(u"launch"_s, [&opened](const QVariantMap& a) -> QVariant {
    opened << a.value(u"url"_s).toString();
    return true;
  });
  for (const bool english : {true, false}) {
    SCOPED_TRACE(english ? "english" : "roman urdu");
    // Without this the wait below would succeed at once on the address from the round before.
    opened.clear();
    QWidget window;
    window.resize(900, 700);
    window.show();
    showWhatsNewDialog(&window, stringsFor(english ? AppLanguage::en : AppLanguage::ur), english);
    QApplication::processEvents();
    auto* dialog = window.findChild<WhatsNewDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // The keys go where the window system sends them: the dialog's focused control, else the dialog.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    ASSERT_TRUE(test::waitFor([&] { return !opened.isEmpty(); }, 2000));
    // Joining every recorded address also catches a double launch: two addresses with a space
    // between would not match.
    EXPECT_EQ(opened.join(u' ').toStdString(), updateArticleUrl(latestReleaseVersion(), english).toStdString());
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open behind the article";
    dialog->accept();
    ASSERT_TRUE(test::waitFor([&] { return window.findChild<WhatsNewDialog*>() == nullptr; }, 2000));
  }
}

}  // namespace
}  // namespace qirvane
