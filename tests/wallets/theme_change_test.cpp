// A page made in one theme and shown after a change of theme: its own background
// follows the new theme, as the cards painted on it do.
#include "wallets/wallet_fixture.h"

#include "core/account/app_mode.h"
#include "core/theme/qirvane_theme.h"
#include "features/more/more_screen.h"

namespace qirvane {
namespace {

class ThemeChangeTest : public test::WalletFixture {};

TEST_F(ThemeChangeTest, TheMorePageRepaintsItsBackground) {
  container->read(appModeProvider).set(appmode::kShopkeeper);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  MoreScreen more(*container);
  more.resize(900, 700);
  more.show();
  more.renderNow();
  settle();
  EXPECT_EQ(more.palette().color(QPalette::Window), SkyTokens::light().canvas);
  ThemeController::instance().setTheme(buildQirvaneThemeDark());
  settle();
  more.renderNow();
  EXPECT_EQ(more.palette().color(QPalette::Window), SkyTokens::dark().canvas);
  const QImage shot = more.grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() - 2), SkyTokens::dark().canvas);
  test::savePng(&more, "more_after_theme_change_dark");
}

}  // namespace
}  // namespace qirvane
