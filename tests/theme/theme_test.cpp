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

TEST(ThemeTokens, EveryValueOfBothThemes) {
  struct Case {
    const char* name;
    QColor light, dark;
    quint32 wantLight, wantDark;
  };
  const Case sky[] = {
      {"shadow", SkyTokens::light().shadow, SkyTokens::dark().shadow, 0x0F08100Eu, 0x0008100Eu},
      {"brand", SkyTokens::light().brand, SkyTokens::dark().brand, 0xFF0369A1u, 0xFF0369A1u},
      {"brandDeep", SkyTokens::light().brandDeep, SkyTokens::dark().brandDeep, 0xFF024B73u, 0xFF024B73u},
      {"accent", SkyTokens::light().accent, SkyTokens::dark().accent, 0xFF0EA5E9u, 0xFF0EA5E9u},
      {"canvas", SkyTokens::light().canvas, SkyTokens::dark().canvas, 0xFFE4EDF2u, 0xFF0A141Au},
      {"card", SkyTokens::light().card, SkyTokens::dark().card, 0xFFFFFFFFu, 0xFF182C39u},
      {"ink", SkyTokens::light().ink, SkyTokens::dark().ink, 0xFF15191Cu, 0xFFEDF3F4u},
      {"muted", SkyTokens::light().muted, SkyTokens::dark().muted, 0xFF627077u, 0xFFA8B7BDu},
      {"line", SkyTokens::light().line, SkyTokens::dark().line, 0xFFCCDBE4u, 0xFF2E4E5Fu},
      {"selected", SkyTokens::light().selected, SkyTokens::dark().selected, 0xFFD7E7F0u, 0xFF123E58u},
      {"fill", SkyTokens::light().fill, SkyTokens::dark().fill, 0xFFEBF3F7u, 0xFF14384Eu},
      {"primary", SkyTokens::light().primary, SkyTokens::dark().primary, 0xFF0369A1u, 0xFF82B7D5u},
      {"good", SkyTokens::light().good, SkyTokens::dark().good, 0xFF15803Du, 0xFF3BD89Cu},
      {"bad", SkyTokens::light().bad, SkyTokens::dark().bad, 0xFFDC2626u, 0xFFFF838Bu},
      {"warn", SkyTokens::light().warn, SkyTokens::dark().warn, 0xFFB45309u, 0xFFFBBF24u},
      {"onBrand", SkyTokens::light().onBrand, SkyTokens::dark().onBrand, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"heroStart", SkyTokens::light().heroStart, SkyTokens::dark().heroStart, 0xFF024B73u, 0xFF024B73u},
      {"heroEnd", SkyTokens::light().heroEnd, SkyTokens::dark().heroEnd, 0xFF025988u, 0xFF025988u},
      {"gold", SkyTokens::light().gold, SkyTokens::dark().gold, 0xFFF5C86Bu, 0xFFF5C86Bu},
  };
  for (const Case& c : sky) {
    EXPECT_EQ(c.light.rgba(), c.wantLight) << c.name;
    EXPECT_EQ(c.dark.rgba(), c.wantDark) << c.name;
  }
  const Case money[] = {
      {"positive", MoneyColors::light().positive, MoneyColors::dark().positive, 0xFF15803Du, 0xFF3BD89Cu},
      {"negative", MoneyColors::light().negative, MoneyColors::dark().negative, 0xFFDC2626u, 0xFFFF838Bu},
      {"positiveSoft", MoneyColors::light().positiveSoft, MoneyColors::dark().positiveSoft, 0xFFE7F3EBu, 0xFF123528u},
      {"negativeSoft", MoneyColors::light().negativeSoft, MoneyColors::dark().negativeSoft, 0xFFFCE9E9u, 0xFF3A1E22u},
      {"zero", MoneyColors::light().zero, MoneyColors::dark().zero, 0xFF8FA1ABu, 0xFF7E8C92u},
      {"onPositive", MoneyColors::light().onPositive, MoneyColors::dark().onPositive, 0xFFFFFFFFu, 0xFF0A141Au},
      {"onNegative", MoneyColors::light().onNegative, MoneyColors::dark().onNegative, 0xFFFFFFFFu, 0xFF0A141Au},
  };
  for (const Case& c : money) {
    EXPECT_EQ(c.light.rgba(), c.wantLight) << c.name;
    EXPECT_EQ(c.dark.rgba(), c.wantDark) << c.name;
  }
  const Case scheme[] = {
      {"primary", ColorSchemeRoles::light().primary, ColorSchemeRoles::dark().primary, 0xFF0369A1u, 0xFF82B7D5u},
      {"onPrimary", ColorSchemeRoles::light().onPrimary, ColorSchemeRoles::dark().onPrimary, 0xFFFFFFFFu, 0xFF06151Eu},
      {"secondary", ColorSchemeRoles::light().secondary, ColorSchemeRoles::dark().secondary, 0xFF0EA5E9u, 0xFF0EA5E9u},
      {"onSecondary", ColorSchemeRoles::light().onSecondary, ColorSchemeRoles::dark().onSecondary, 0xFF000000u, 0xFF000000u},
      {"error", ColorSchemeRoles::light().error, ColorSchemeRoles::dark().error, 0xFFDC2626u, 0xFFFF838Bu},
      {"onError", ColorSchemeRoles::light().onError, ColorSchemeRoles::dark().onError, 0xFFFFFFFFu, 0xFF000000u},
      {"surface", ColorSchemeRoles::light().surface, ColorSchemeRoles::dark().surface, 0xFFFFFFFFu, 0xFF182C39u},
      {"onSurface", ColorSchemeRoles::light().onSurface, ColorSchemeRoles::dark().onSurface, 0xFF15191Cu, 0xFFEDF3F4u},
      {"primaryContainer", ColorSchemeRoles::light().primaryContainer, ColorSchemeRoles::dark().primaryContainer, 0xFFD7E7F0u, 0xFF123E58u},
      {"onPrimaryContainer", ColorSchemeRoles::light().onPrimaryContainer, ColorSchemeRoles::dark().onPrimaryContainer, 0xFF024B73u, 0xFFEDF3F4u},
      {"onSurfaceVariant", ColorSchemeRoles::light().onSurfaceVariant, ColorSchemeRoles::dark().onSurfaceVariant, 0xFF627077u, 0xFFA8B7BDu},
      {"outline", ColorSchemeRoles::light().outline, ColorSchemeRoles::dark().outline, 0xFFCCDBE4u, 0xFF2E4E5Fu},
      {"background", ColorSchemeRoles::light().background, ColorSchemeRoles::dark().background, 0xFFFFFFFFu, 0xFF121212u},
      {"onBackground", ColorSchemeRoles::light().onBackground, ColorSchemeRoles::dark().onBackground, 0xFF000000u, 0xFFFFFFFFu},
  };
  for (const Case& c : scheme) {
    EXPECT_EQ(c.light.rgba(), c.wantLight) << c.name;
    EXPECT_EQ(c.dark.rgba(), c.wantDark) << c.name;
  }
  EXPECT_EQ(SkyTokens::light().brightness, Brightness::light);
  EXPECT_EQ(SkyTokens::dark().brightness, Brightness::dark);
}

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
