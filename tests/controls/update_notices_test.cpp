/*
 * Checks the version comparison behind the update notice, then the popup card and the banner that
 * show it. A test raises the container's update switch, and the widgets built on that container
 * follow it after a settle. That the popup has been shown is remembered beyond one container, so
 * the tests that build one call resetForTests before and after. The test that follows the download
 * links catches them with a URL handler.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

#include "controls/controls_test_util.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "features/common/account/update_notices.h"

namespace qirvane {
namespace {

using test::settle;

// Takes the web addresses the program hands to the desktop, in place of a browser.
class BrowserStandIn : public QObject {
  Q_OBJECT
 public:
  QStringList opened;
 public slots:
  // Called by name through the meta-object, which is why the class needs Q_OBJECT, the .moc
  // include at the end of the file and a slot taking a QUrl.
  void open(const QUrl& url) { opened << url.toString(); }
};

TEST(UpdateVersions, PartsAfterDotsAndPlusCount) {
  struct Case {
    const char* published;
    bool newer;
  };
  // Parts count as numbers from the left, against 1.4.10: 1.4.9 is older though its text sorts
  // later, 1.5 wins on the second part and 2 on the first. 1.4.10+3 is newer because it has a
  // fourth part where the running version has none, and the part x does not make 1.4.x newer.
  for (const Case& c : {Case{"1.4.9", false}, Case{"1.4.10", false}, Case{"1.4.10+3", true}, Case{"1.5", true},
                        Case{"1.4.x", false}, Case{"2", true}}) {
    EXPECT_EQ(isNewerVersion(QString::fromLatin1(c.published), QStringLiteral("1.4.10")), c.newer) << c.published;
  }
  DesktopUpdateSwitch s;
  // The arguments are the published version, the address, the message and the running version. An
  // address of spaces counts as none, so the switch stays off though 1.5 is newer.
  s.applyAppVersions(QStringLiteral("1.5"), QStringLiteral("  "), {}, QStringLiteral("1.4.10"));
  EXPECT_FALSE(s.isOn()) << "no address, no notice";
  // The address is trimmed, and a message of spaces gives way to the default sentence.
  s.applyAppVersions(QStringLiteral(" 1.5 "), QStringLiteral(" https://x/dl "), QStringLiteral("  "), QStringLiteral("1.4.10"));
  EXPECT_TRUE(s.isOn());
  EXPECT_EQ(s.downloadUrl(), QStringLiteral("https://x/dl"));
  EXPECT_EQ(desktopUpdateMessage(s), QStringLiteral("A newer version of Qirvane is available."));
}

TEST(UpdateNotices, PopupOncePerRunBannerUntilClosed) {
  BrowserStandIn browser;
  QStringList& opened = browser.opened;
  // The handler holds for the whole process, so it is set once for both passes and taken back at
  // the end.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  DesktopUpdatePopup::resetForTests();
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    // Without this the dark pass would find the popup already spent by the light one, since its
    // once-per-run mark outlives the container and the widgets.
    DesktopUpdatePopup::resetForTests();
    ProviderContainer container;
    QWidget window;
    window.resize(dark ? 1200 : 390, 700);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    auto* banner = new DesktopUpdateBanner(container, &window);
    l->addWidget(banner);
    l->addStretch(1);
    auto* popup = new DesktopUpdatePopup(container, &window);
    window.show();
    settle();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(banner->isVisible());
    auto& sw = container.read(desktopUpdateSwitchProvider);
    sw.applyAppVersions(QStringLiteral("1.5.0"), QStringLiteral("https://qirvane.app/dl"), QStringLiteral("Faster sync is here."),
                        QStringLiteral("1.4.10"));
    settle();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(popup->findChild<AutoText*>(QStringLiteral("desktopUpdateMessage"))->text(), QStringLiteral("Faster sync is here."));
    test::savePng(&window, dark ? QStringLiteral("update_notices_1200_dark") : QStringLiteral("update_notices_390_light"));
    if (!dark) {
      test::click(popup->findChild<QPushButton*>(QStringLiteral("desktopUpdateLater")));
    } else {
      test::click(popup->findChild<QPushButton*>(QStringLiteral("desktopUpdateNow")));
      // value() gives an empty string for an index outside the list, so an empty list fails the
      // check instead of stopping the run.
      EXPECT_EQ(opened.value(opened.size() - 1), QStringLiteral("https://qirvane.app/dl"));
    }
    settle();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(banner->isVisible()) << "answering the popup leaves the banner";
    // Raised again by a later refresh: the popup stays away for the run. A long
    // message keeps the band to two lines.
    const QString longMessage = QStringLiteral("Faster sync, clearer statements and many small repairs. ").repeated(8);
    sw.set(true, sw.downloadUrl(), longMessage);
    settle();
    EXPECT_FALSE(popup->isVisible());
    auto* bannerText = banner->findChild<AutoText*>(QStringLiteral("desktopUpdateBannerMessage"));
    EXPECT_EQ(bannerText->text(), longMessage);
    // The height at the banner's present width may be two line spacings, rounded up, plus 2 px: at
    // a spacing of 17.6 that is 36 + 2 = 38.
    EXPECT_LE(bannerText->heightForWidth(bannerText->width()),
              int(std::ceil(2 * QFontMetricsF(*bannerText->content().style.font).lineSpacing())) + 2);
    test::savePng(&window, dark ? QStringLiteral("update_banner_long_1200_dark") : QStringLiteral("update_banner_long_390_light"));
    test::click(banner->findChild<QPushButton*>(QStringLiteral("desktopUpdateDownload")));
    EXPECT_EQ(opened.value(opened.size() - 1), QStringLiteral("https://qirvane.app/dl"));
    test::click(banner->findChild<QToolButton*>(QStringLiteral("desktopUpdateClose")));
    settle();
    EXPECT_FALSE(banner->isVisible());
    // A new banner (a new shell) shows again while the switch is on.
    auto* fresh = new DesktopUpdateBanner(container, &window);
    l->insertWidget(0, fresh);
    settle();
    EXPECT_TRUE(fresh->isVisible());
    sw.set(false, {}, {});
    settle();
    EXPECT_FALSE(fresh->isVisible());
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  DesktopUpdatePopup::resetForTests();
}

// The card comes over the pages but stays under the lock screen, also when the switch
// is raised or the window resized while the program is locked.
TEST(UpdateNotices, ThePopupStaysUnderTheLockScreen) {
  DesktopUpdatePopup::resetForTests();
  ProviderContainer container;
  QWidget window;
  window.resize(800, 600);
  auto* page = new QWidget(&window);
  page->setGeometry(window.rect());
  auto* popup = new DesktopUpdatePopup(container, &window);
  auto* lock = new QWidget(&window);
  lock->setObjectName(QStringLiteral("LockScreen"));
  lock->setGeometry(window.rect());
  lock->raise();
  window.show();
  settle();
  // childAt skips hidden widgets and returns the deepest child at the point, so it tells what lies
  // uppermost in the middle of the window.
  const auto onTop = [&] { return window.childAt(window.rect().center()); };
  auto& sw = container.read(desktopUpdateSwitchProvider);
  sw.applyAppVersions(QStringLiteral("1.5.0"), QStringLiteral("https://qirvane.app/dl"), {}, QStringLiteral("1.4.10"));
  settle();
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(onTop(), lock) << "switch raised while locked";
  window.resize(900, 650);
  // No layout holds the lock, so the test gives it the new size by hand. The settle that follows
  // lets the popup react to the resize before the order is checked.
  lock->setGeometry(QRect(QPoint(), window.size()));
  settle();
  EXPECT_EQ(onTop(), lock) << "window resized while locked";
  lock->hide();
  window.resize(800, 600);
  settle();
  // The deepest child may be a label or a button inside the card, so a descendant counts as well
  // as the card itself.
  EXPECT_TRUE(popup->isAncestorOf(onTop()) || onTop() == popup) << "unlocked: the card is over the pages";
  DesktopUpdatePopup::resetForTests();
}

class LanguageMemory : public StringSettingStore {
 public:
  // A key that was never set gives an empty string in a filled optional, not nullopt.
  std::optional<QString> stringSetting(const QString& key) const override { return values.value(key); }
  void setStringSetting(const QString& key, const QString& value) override { values[key] = value; }
  QHash<QString, QString> values;
};

// The card is made with the window, long before a switch raises it: the language
// chosen meanwhile (or the signed-in user's own) is the one it speaks.
TEST(UpdateNotices, TheirWordsFollowTheLanguageChosenWhileTheyWait) {
  DesktopUpdatePopup::resetForTests();
  LanguageMemory store;
  auto language = std::make_unique<LanguageNotifier>(&store);
  setCurrentLanguage(language.get());
  ProviderContainer container;
  QWidget window;
  window.resize(1200, 700);
  auto* l = new QVBoxLayout(&window);
  auto* banner = new DesktopUpdateBanner(container, &window);
  l->addWidget(banner);
  l->addStretch(1);
  auto* popup = new DesktopUpdatePopup(container, &window);
  window.show();
  settle();
  language->setValue(AppLanguage::ur);
  QEvent change(QEvent::LanguageChange);
  // Sent while both notices are still hidden; the window hands the event on to its child widgets.
  // Words fixed when the widgets were made would still be English in the checks below.
  QCoreApplication::sendEvent(&window, &change);
  container.read(desktopUpdateSwitchProvider).applyAppVersions(QStringLiteral("2.0"), QStringLiteral("https://x/dl"), {},
                                                               QStringLiteral("1.4.10"));
  settle();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->findChild<QPushButton*>(QStringLiteral("desktopUpdateNow"))->text(), QStringLiteral("Abhi update karein"));
  EXPECT_EQ(popup->findChild<QPushButton*>(QStringLiteral("desktopUpdateLater"))->text(), QStringLiteral("Baad mein"));
  EXPECT_EQ(popup->findChild<AutoText*>(QStringLiteral("desktopUpdateMessage"))->text(),
            QStringLiteral("Qirvane ka naya version dastiyab hai."));
  EXPECT_EQ(banner->findChild<QToolButton*>(QStringLiteral("desktopUpdateClose"))->toolTip(), QStringLiteral("Hatayein"));
  // Changed while shown, the band's default message follows at once.
  language->setValue(AppLanguage::hi);
  QCoreApplication::sendEvent(&window, &change);
  settle();
  EXPECT_EQ(banner->findChild<AutoText*>(QStringLiteral("desktopUpdateBannerMessage"))->text(),
            QStringLiteral("Qirvane ka naya version available hai."));
  // Cleared while the notifier still lives, since it is destroyed with this test and the current
  // language would otherwise still point to it.
  setCurrentLanguage(nullptr);
  DesktopUpdatePopup::resetForTests();
}

}  // namespace
}  // namespace qirvane

#include "update_notices_test.moc"
