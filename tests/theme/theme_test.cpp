#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(ThemeTokens, ExactValuesAndBlend) {
  EXPECT_EQ(SkyTokens::dark().canvas.rgba(), 0xFF0A141Au);
  EXPECT_EQ(SkyTokens::dark().ink.rgba(), 0xFFEDF3F4u);
  EXPECT_EQ(SkyTokens::light().canvas.rgba(), 0xFFE4EDF2u);
  EXPECT_EQ(SkyTokens::light().ink.rgba(), 0xFF15191Cu);
  EXPECT_EQ(SkyTokens::light().shadow.rgba(), 0x0F08100Eu);
  EXPECT_EQ(SkyTokens::dark().shadow.rgba(), 0x0008100Eu);
  EXPECT_EQ(SkyTokens::dark().gold.rgba(), 0xFFF5C86Bu);
  EXPECT_EQ(MoneyColors::dark().onNegative.rgba(), 0xFF0A141Au);
  EXPECT_EQ(ColorSchemeRoles::dark().onPrimary.rgba(), 0xFF06151Eu);

  const SkyTokens half = SkyTokens::light().lerp(&SkyTokens::dark(), 0.5);
  EXPECT_EQ(half.brightness, Brightness::dark);
  EXPECT_EQ(half.canvas, lerpColor(QColor::fromRgba(0xFFE4EDF2), QColor::fromRgba(0xFF0A141A), 0.5));
  EXPECT_EQ(half.canvas.red(), (0xE4 + 0x0A + 1) / 2);
  EXPECT_EQ(SkyTokens::light().lerp(&SkyTokens::dark(), 0.49).brightness, Brightness::light);
  EXPECT_EQ(SkyTokens::light().lerp(nullptr, 0.7), SkyTokens::light());
  EXPECT_EQ(SkyTokens::light().lerp(&SkyTokens::dark(), 1.0), SkyTokens::dark());
  EXPECT_EQ(MoneyColors::light().lerp(&MoneyColors::dark(), 1.0), MoneyColors::dark());

  const MoneyColors& m = MoneyColors::light();
  EXPECT_EQ(m.forAmount(0), m.zero);
  EXPECT_EQ(m.forAmount(1), m.positive);
  EXPECT_EQ(m.forAmount(-1), m.negative);
}

TEST(Theme, BuiltOnceAndDrivesThePalette) {
  EXPECT_EQ(&buildQirvaneThemeLight(), &buildQirvaneThemeLight());
  EXPECT_NE(&buildQirvaneThemeLight(), &buildQirvaneThemeDark());
  for (const QirvaneTheme* t : {&buildQirvaneThemeLight(), &buildQirvaneThemeDark()}) {
    const QPalette p = t->palette();
    EXPECT_EQ(p.color(QPalette::Window), t->sky.canvas);
    EXPECT_EQ(p.color(QPalette::WindowText), t->sky.ink);
    EXPECT_EQ(p.color(QPalette::PlaceholderText), t->sky.muted);
    EXPECT_EQ(p.color(QPalette::Link), t->sky.primary);
  }
  EXPECT_EQ(buildQirvaneThemeDark().snackBackground.rgba(), 0xFF26414Fu);
  EXPECT_EQ(buildQirvaneThemeLight().snackBackground, SkyTokens::light().ink);
}

QColor centre(QWidget* w) {
  const QImage img = w->grab().toImage();
  return img.pixelColor(img.width() / 2, 4 + (img.height() - 8) / 4);
}

TEST(Theme, SwitchPaintsWithTheNewTokensAndFadesTheOldPicture) {
  ThemeController& themes = ThemeController::instance();
  themes.setTheme(buildQirvaneThemeLight());
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* filled = new QPushButton(QStringLiteral("Save"), &window);
  filled->setProperty("qirvaneButton", QStringLiteral("filled"));
  auto* outlined = new QPushButton(QStringLiteral("Cancel"), &window);
  column->addWidget(filled);
  column->addWidget(outlined);
  window.resize(300, 200);
  window.show();
  QApplication::processEvents();
  EXPECT_GE(filled->height(), 48);
  EXPECT_EQ(centre(filled), SkyTokens::light().brand);
  EXPECT_EQ(centre(outlined), SkyTokens::light().card);
  qirvane::test::savePng(&window, QStringLiteral("theme_light"));

  AnimationSpeed::setInstant(false);
  themes.setTheme(buildQirvaneThemeDark(), &window);
  auto* overlay = window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay"));
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), SkyTokens::dark().canvas);
  QApplication::processEvents();  // the palette reaches widgets through an event
  EXPECT_EQ(window.palette().color(QPalette::Window), SkyTokens::dark().canvas);
  EXPECT_EQ(sky().canvas, SkyTokens::dark().canvas);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay")) == nullptr; },
                              2000));
  AnimationSpeed::setInstant(true);
  EXPECT_EQ(centre(outlined), SkyTokens::dark().card);
  qirvane::test::savePng(&window, QStringLiteral("theme_dark"));

  themes.setTheme(buildQirvaneThemeLight(), &window);  // instant: no overlay at all
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay")), nullptr);
  EXPECT_EQ(centre(filled), SkyTokens::light().brand);
}

}  // namespace
}  // namespace qirvane
