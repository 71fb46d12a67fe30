/*
 * Drives the lock screen through its PIN pad, as a user would, with a real settings database and a
 * clock the test moves by hand. The fixture sets a PIN and locks the app; tests then tap digits
 * and read the message, the entered digits, the locked state and the failure count. Replacing the
 * provider container while keeping the database stands in for a restart. The last two tests look
 * at the drawn screen under both themes.
 */
#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/lock/lock_screen.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

class LockScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/lock.sqlite"), QStringLiteral("lock"));
    container = makeContainer();
    container->read(lockServiceProvider).setPin(QStringLiteral("2580"));
    container->read(lockedProvider).lock();
  }
  // The pointer handed over has an empty deleter, so the container borrows the database and the
  // fixture keeps ownership. A second call gives fresh in-memory state over the same stored data.
  std::unique_ptr<ProviderContainer> makeContainer() {
    return std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  // Taps one key per character. The fourth digit submits the entry by itself, so four digits make
  // a full attempt and two leave it open.
  static void type(LockScreen& screen, const QString& digits) {
    auto* pad = screen.findChild<PinPad*>();
    for (QChar c : digits) pad->tap(QString(c));
  }
  ScopedVirtualTime time;
  // Declared before the container because members are destroyed in reverse order: the container
  // that borrows the database must go first.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(LockScreenTest, WrongPinsSlowDownAcrossARestartAndARightPinUnlocks) {
  const QString wrong = stringsFor(AppLanguage::en)[Txt::wrongPin];
  {
    LockScreen screen(*container);
    for (int i = 0; i < 4; ++i) {
      type(screen, QStringLiteral("1111"));
      EXPECT_EQ(screen.lastMessage(), wrong);
      EXPECT_TRUE(screen.entered().isEmpty());
    }
    type(screen, QStringLiteral("1111"));  // the fifth starts a 30 s wait
    EXPECT_TRUE(container->read(lockedProvider).value());
  }
  // A new screen (or a new start) does not forget the wait.
  container = makeContainer();
  // Locks the new container explicitly, so that the unlock at the end is a visible change.
  container->read(lockedProvider).lock();
  LockScreen again(*container);
  // Ten of the 30 seconds pass, leaving 20, and the expected text reads 21, one above the
  // remainder. The PIN typed next is the right one: during the wait it is refused too.
  time.advance(10000);
  type(again, QStringLiteral("2580"));
  EXPECT_EQ(again.lastMessage(), wrong + QStringLiteral(" — wait 21s"));
  EXPECT_TRUE(container->read(lockedProvider).value());
  // 10 s and 20 s add up to exactly 30 s, so the wait must be over at its very end, not a moment
  // later.
  time.advance(20000);
  type(again, QStringLiteral("2580"));
  EXPECT_FALSE(container->read(lockedProvider).value());
  EXPECT_EQ(container->read(lockServiceProvider).failedAttempts(), 0);
}

// With the database refusing to store the count (a full disk), wrong PINs still say so
// and still start the wait, and a right PIN still unlocks.
TEST_F(LockScreenTest, TheBackOffHoldsAndTheRightPinUnlocksWhenTheCountCannotBeStored) {
  // Storing a setting may insert or update a row, so both are refused. The triggers come after
  // SetUp, which has already set the PIN.
  for (const char* op : {"INSERT", "UPDATE"})
    db->connection().run(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                             .arg(QLatin1String(op)));
  const QString wrong = stringsFor(AppLanguage::en)[Txt::wrongPin];
  LockScreen screen(*container);
  // The fifth failure must start the wait although no count can reach the table, so the screen
  // cannot rely on reading it back.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NO_THROW(type(screen, QStringLiteral("1111")));
    EXPECT_EQ(screen.lastMessage(), wrong);
  }
  time.advance(10000);
  type(screen, QStringLiteral("2580"));
  EXPECT_EQ(screen.lastMessage(), wrong + QStringLiteral(" — wait 21s"));
  EXPECT_TRUE(container->read(lockedProvider).value());
  time.advance(20000);
  EXPECT_NO_THROW(type(screen, QStringLiteral("2580")));
  EXPECT_FALSE(container->read(lockedProvider).value());
  EXPECT_EQ(container->read(lockServiceProvider).failedAttempts(), 0);
}

TEST_F(LockScreenTest, BackupModeWithoutUserFailsAndBackspaceOnEmptyDoesNothing) {
  LockScreen screen(*container);
  auto* pad = screen.findChild<PinPad*>();
  pad->tap(QStringLiteral("\u232B"));
  EXPECT_TRUE(screen.entered().isEmpty());
  // Two digits stay below a full entry, so nothing is submitted and backspace has something to
  // remove.
  type(screen, QStringLiteral("25"));
  pad->tap(QStringLiteral("\u232B"));
  EXPECT_EQ(screen.entered(), QStringLiteral("2"));
  screen.findChild<QPushButton*>(QStringLiteral("lockModeButton"))->click();
  EXPECT_TRUE(screen.backupMode());
  // The digit left over from the app PIN must not become the first digit of the backup PIN.
  EXPECT_TRUE(screen.entered().isEmpty());
  type(screen, QStringLiteral("2580"));  // the app PIN is not the backup PIN
  EXPECT_TRUE(container->read(lockedProvider).value());
}

// The digits are large; the backspace key is drawn as an icon in the theme's accent and
// follows a change of theme.
TEST_F(LockScreenTest, LargeDigitsAndABackspaceIconThatFollowsTheTheme) {
  LockScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  auto* back = screen.findChild<QPushButton*>(QStringLiteral("pinKey_back"));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->text().isEmpty());
  // The digits are large, not in the ordinary button size.
  EXPECT_GE(screen.findChild<QPushButton*>(QStringLiteral("pinKey_5"))->font().pixelSize(), 24);
  // Going back to light shows that the icon is redrawn on each change, and leaves the shared theme
  // controller on light for later tests.
  for (const bool dark : {false, true, false}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    QApplication::processEvents();
    const QImage icon = back->icon().pixmap(26).toImage();
    ASSERT_FALSE(icon.isNull()) << dark;
    bool inAccent = false;
    for (int y = 0; y < icon.height() && !inAccent; ++y)
      for (int x = 0; x < icon.width() && !inAccent; ++x) {
        const QColor px = icon.pixelColor(x, y);
        // Smoothed edge pixels are partly transparent, so only a fully opaque one is compared; a
        // single match is enough and ends both loops.
        inAccent = px.alpha() == 255 && px.rgb() == sky().primary.rgb();
      }
    EXPECT_TRUE(inAccent) << (dark ? "dark" : "light");
  }
}

TEST_F(LockScreenTest, Pictures) {
  // Saves 12 pictures, from two themes, three languages and two sizes, for a person to look at;
  // nothing is compared here.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        LockScreen screen(*container);
        screen.resize(size);
        screen.show();
        type(screen, QStringLiteral("25"));
        screen.renderNow();
        QApplication::processEvents();
        test::savePng(&screen, QStringLiteral("lock_%1_%2_%3")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                   .arg(size.width()));
      }
    }
  }
  // The theme controller is shared by the whole process, so the dark theme of the last round must
  // not stay behind.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
