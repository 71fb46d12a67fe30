/*
 * Drives the switch that hides balances and the PIN sheet that guards showing them again, over a
 * real settings database with virtual time. Each toggle runs to its end before the next check, and
 * each PIN goes in as taps on the sheet's pad. A restart is played by building a new provider
 * container over the same open database, so whatever survives must have been stored.
 */
#include <QApplication>
#include <gtest/gtest.h>

#include <QPushButton>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/account/lock_service.h"
#include "features/common/kit/pin_pad.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/reveal_gate.h"
#include "support/await.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

// Member order matters: members are destroyed in reverse, so the container goes before the
// database it points to without owning.
class RevealGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/reveal.sqlite"), QStringLiteral("reveal"));
    container = makeContainer();
  }
  std::unique_ptr<ProviderContainer> makeContainer() {
    // The deleter does nothing because the fixture's unique_ptr owns the database; a real one
    // would close it when a container is replaced and then free it twice.
    return std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  }
  // The sheet judges an entry at the fourth digit, with no confirm step, so a PIN may be split
  // over calls: "12" gives no message, and a following "34" completes 1234.
  static void type(RevealPinSheet& sheet, const QString& digits) {
    auto* pad = sheet.findChild<PinPad*>();
    for (QChar c : digits) pad->tap(QString(c));
  }
  void toggle() { test::await(toggleBalancesHidden(QPointer<QWidget>(&host), QPointer<ProviderContainer>(container.get()))); }
  ScopedVirtualTime time;
  QWidget host;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(RevealGateTest, HidingNeverAsksAndWithoutAPinShowingDoesNotEither) {
  EXPECT_FALSE(container->read(balancesHiddenProvider).value());  // a fresh database shows them
  toggle();
  EXPECT_TRUE(container->read(balancesHiddenProvider).value());
  EXPECT_EQ(db->getSetting(QStringLiteral("balances_hidden")), QStringLiteral("1"));
  container = makeContainer();  // a restart keeps the switch
  EXPECT_TRUE(container->read(balancesHiddenProvider).value());
  toggle();
  EXPECT_FALSE(container->read(balancesHiddenProvider).value());
  EXPECT_EQ(db->getSetting(QStringLiteral("balances_hidden")), QStringLiteral("0"));
  // With a PIN, hiding still asks nothing.
  container->read(lockServiceProvider).setPin(QStringLiteral("2580"));
  toggle();
  EXPECT_TRUE(container->read(balancesHiddenProvider).value());
}

// A switch that cannot be stored (a full disk) shows the error and leaves the figures
// hidden, either way: hiding holds for the run, showing waits for the store; the next
// press shows them once the store takes it.
TEST_F(RevealGateTest, ASwitchThatCannotBeStoredStaysAsItWas) {
  // Both triggers are needed: storing the switch may insert a new row or update one already there.
  // Each refuse(true) must be paired with refuse(false), as creating a trigger that exists is an
  // error.
  auto refuse = [this](bool on) {
    for (const char* op : {"INSERT", "UPDATE"})
      db->connection().run(on ? QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON app_settings BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                    .arg(QLatin1String(op))
                              : QStringLiteral("DROP TRIGGER refuse_%1").arg(QLatin1String(op)));
  };
  host.show();
  // From false, the press hides the figures although the store still says shown. From true, the
  // press tries to show them and they stay hidden, with "1" still stored. Both passes therefore
  // continue from hidden.
  for (const bool hiddenBefore : {false, true}) {
    SCOPED_TRACE(hiddenBefore);
    // Clears the message of the pass before, so the one found below can only come from this pass.
    SnackBarHost::of(&host)->hideCurrent();
    // The starting value has to be set before writes are refused, or it could not be stored
    // itself.
    container->read(balancesHiddenProvider).set(hiddenBefore);
    refuse(true);
    EXPECT_NO_THROW(toggle());
    EXPECT_TRUE(container->read(balancesHiddenProvider).value());
    // A missing row counts as shown, the same as a stored "0".
    EXPECT_EQ(db->getSetting(QStringLiteral("balances_hidden")).value_or(QStringLiteral("0")),
              hiddenBefore ? QStringLiteral("1") : QStringLiteral("0"));
    SnackBar* snack = SnackBarHost::of(&host)->current();
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->isError());
    refuse(false);
    toggle();
    EXPECT_FALSE(container->read(balancesHiddenProvider).value());
    EXPECT_EQ(db->getSetting(QStringLiteral("balances_hidden")), QStringLiteral("0"));
  }
}

TEST_F(RevealGateTest, TheSheetSharesTheLockScreensPersistedBackOff) {
  container->read(lockServiceProvider).setPin(QStringLiteral("2580"));
  const QString wrong = stringsFor(AppLanguage::en)[Txt::wrongPin];
  {
    RevealPinSheet sheet(*container);
    type(sheet, QStringLiteral("12"));
    EXPECT_EQ(sheet.lastMessage(), QString());
    type(sheet, QStringLiteral("34"));
    EXPECT_EQ(sheet.lastMessage(), wrong);
    // 1234 above was the first failure, so these four bring the count to five.
    for (int i = 0; i < 4; ++i) type(sheet, QStringLiteral("1111"));  // the fifth wrong PIN starts a wait
    EXPECT_FALSE(sheet.passed());
  }
  // Another sheet (or the lock screen after a restart) finds the same wait.
  container = makeContainer();
  EXPECT_EQ(container->read(lockServiceProvider).failedAttempts(), 5);
  RevealPinSheet sheet(*container);
  // The fifth failure starts a 30 s wait. After 10 s, 20 s are left and the message says 21, so a
  // whole number of seconds is shown one higher. Advancing another 20 s lands exactly on the end,
  // where the PIN is accepted again.
  time.advance(10000);
  type(sheet, QStringLiteral("2580"));
  EXPECT_FALSE(sheet.passed());  // not verified during the wait
  EXPECT_EQ(sheet.lastMessage(), wrong + QStringLiteral(" — wait 21s"));
  time.advance(20000);
  type(sheet, QStringLiteral("2580"));
  EXPECT_TRUE(sheet.passed());
  EXPECT_EQ(container->read(lockServiceProvider).failedAttempts(), 0);
}

// Saves twelve pictures: two themes, three languages and two widths. The sheet is built anew for
// each, after theme and language are set, and holds two digits so that the pad is seen partly
// filled without a check being started.
TEST_F(RevealGateTest, Pictures) {
  container->read(lockServiceProvider).setPin(QStringLiteral("2580"));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      for (const int width : {460, 390}) {
        RevealPinSheet sheet(*container);
        sheet.setAutoFillBackground(true);
        sheet.resize(width, 520);
        type(sheet, QStringLiteral("25"));
        sheet.show();
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("revealBiometric"))->icon().isNull())
            << "the fingerprint button carries its icon";
        test::savePng(&sheet, QStringLiteral("reveal_pin_%1_%2_%3")
                                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                  .arg(width));
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is restored for later
  // tests.
  container->read(languageProvider).setValue(AppLanguage::en);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
