/*
 * Checks that the update notice lies above everything in the window, follows the chosen language
 * and goes away when no longer required, then saves pictures of it. installUpdateGate ties the
 * notice to updateRequiredProvider, so the test drives it through the container and looks for the
 * screen among the root's children.
 */
#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/lock/lock_overlay.h"
#include "features/common/account/lock_service.h"
#include "features/splash/update_required_screen.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(UpdateRequiredTest, CoversEverythingTheLockIncludedAndFollowsTheLanguage) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/u.sqlite"), QStringLiteral("u"));
  // The empty deleter leaves ownership with db, which is declared first and so outlives the
  // container.
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  QWidget root;
  root.resize(800, 600);
  // The root owns the overlay and is destroyed before the container the overlay was given.
  new LockOverlay(&root, c);
  installUpdateGate(&root, c);
  root.show();
  EXPECT_FALSE(root.findChild<UpdateRequiredScreen*>());
  c.read(updateRequiredProvider).set(true);
  // Locking second is the harder order, as the overlay shown later would tend to end up on top.
  c.read(lockedProvider).lock();
  QApplication::processEvents();
  auto* notice = root.findChild<UpdateRequiredScreen*>();
  ASSERT_TRUE(notice);
  // The notice is the topmost child: clicks land on it, not on the lock below.
  QWidget* top = root.childAt(400, 300);
  while (top && top->parentWidget() != &root) top = top->parentWidget();
  EXPECT_EQ(top, notice);
  c.read(languageProvider).setValue(AppLanguage::ur);
  notice->renderNow();
  QStringList texts;
  for (auto* t : notice->findChildren<AutoText*>()) texts << t->text();
  EXPECT_TRUE(texts.contains(stringsFor(AppLanguage::ur)[Txt::updateNeeded]));
  c.read(updateRequiredProvider).set(false);
  // No events are processed in between, so the notice must leave the root at once; a deferred
  // delete alone would still be found.
  EXPECT_FALSE(root.findChild<UpdateRequiredScreen*>());
}

TEST(UpdateRequiredTest, Pictures) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/u.sqlite"), QStringLiteral("u"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // Two themes, three languages and two sizes give twelve pictures, named by theme, language and
  // width.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      c.read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        // A new screen each time, built after the theme and language are set.
        UpdateRequiredScreen screen(c);
        screen.resize(size);
        screen.show();
        screen.renderNow();
        QApplication::processEvents();
        test::savePng(&screen, QStringLiteral("update_required_%1_%2_%3")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                   .arg(size.width()));
      }
    }
  }
  // The theme controller is shared by the whole process, so the light theme is put back.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
