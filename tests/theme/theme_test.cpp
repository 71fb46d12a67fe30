/*
 * Checks the light and dark themes: contrast between text and surface, blending of tokens, the
 * palette built from them, painted buttons and key handling. The token tests read values directly,
 * while the widget tests set a theme on the one ThemeController instance and then render with
 * grab() or send keys. Because that instance outlives a test, the widget tests set the light theme
 * first, whatever ran before them. Animation speed is shared in the same way and is switched back
 * once the fade has been watched.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
  // Relative luminance first undoes the sRGB curve of the channels, given as 0 to 1, and then
  // weights them, green the most. Black gives 0 and white 1, so black on white comes to 1.05 /
  // 0.05 = 21. Alpha is not read.
  auto lum = [](const QColor& c) {
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
  };
  const double la = lum(a), lb = lum(b);
  // The lighter colour goes on top, so the order of the arguments does not matter and the ratio is
  // at least 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every text colour the screens paint stays readable on the surfaces it is painted
// on, in both themes: body text at 4.5:1, muted and coloured (money, status) text at
// 4.5:1 on cards and 4:1 on the canvas.
TEST(ThemeTokens, TextStaysReadableOnItsSurfacesInBothThemes) {
  for (const QirvaneTheme* t : {&buildQirvaneThemeLight(), &buildQirvaneThemeDark()}) {
    const SkyTokens& s = t->sky;
    const MoneyColors& m = t->money;
    struct Pair {
      const char* what;
      QColor text, surface;
      double least;
    };
    const Pair pairs[] = {
        {"ink on canvas", s.ink, s.canvas, 4.5},       {"ink on card", s.ink, s.card, 4.5},
        {"ink on selected", s.ink, s.selected, 4.5},   {"ink on fill", s.ink, s.fill, 4.5},
        {"muted on card", s.muted, s.card, 4.5},       {"muted on canvas", s.muted, s.canvas, 4.0},
        {"primary on card", s.primary, s.card, 4.5},   {"on-brand on brand", s.onBrand, s.brand, 4.5},
        {"money in on card", m.positive, s.card, 4.5}, {"money out on card", m.negative, s.card, 4.5},
        {"on money in", m.onPositive, m.positive, 4.5}, {"on money out", m.onNegative, m.negative, 4.5},
        {"warning on card", s.warn, s.card, 4.5},      {"snack text", t->snackText, t->snackBackground, 4.5},
    };
    for (const Pair& p : pairs)
      EXPECT_GE(contrast(p.text, p.surface), p.least) << p.what << (s.brightness == Brightness::dark ? " (dark)" : " (light)");
  }
  // The dark theme is its own: its surfaces are dark and its text light.
  EXPECT_LT(SkyTokens::dark().canvas.lightnessF(), 0.2);
  EXPECT_GT(SkyTokens::dark().ink.lightnessF(), 0.8);
  EXPECT_EQ(SkyTokens::light().brightness, Brightness::light);
  EXPECT_EQ(SkyTokens::dark().brightness, Brightness::dark);
}

TEST(ThemeTokens, BlendAndAmountColours) {
  // Colours blend smoothly, but brightness has no middle value and flips at one half: 0.5 already
  // counts as dark, while 0.49 below is still light.
  const SkyTokens half = SkyTokens::light().lerp(&SkyTokens::dark(), 0.5);
  EXPECT_EQ(half.brightness, Brightness::dark);
  EXPECT_EQ(half.canvas, lerpColor(SkyTokens::light().canvas, SkyTokens::dark().canvas, 0.5));
  // The added 1 rounds halves up in integer division: channels 10 and 21 give 32 / 2 = 16, not the
  // 15 that truncation would leave.
  EXPECT_EQ(half.canvas.red(), (SkyTokens::light().canvas.red() + SkyTokens::dark().canvas.red() + 1) / 2);
  EXPECT_EQ(SkyTokens::light().lerp(&SkyTokens::dark(), 0.49).brightness, Brightness::light);
  // Without a target there is nothing to blend towards, so the tokens must come back unchanged
  // whatever the fraction.
  EXPECT_EQ(SkyTokens::light().lerp(nullptr, 0.7), SkyTokens::light());
  EXPECT_EQ(SkyTokens::light().lerp(&SkyTokens::dark(), 1.0), SkyTokens::dark());
  EXPECT_EQ(MoneyColors::light().lerp(&MoneyColors::dark(), 1.0), MoneyColors::dark());

  const MoneyColors& m = MoneyColors::light();
  EXPECT_EQ(m.forAmount(0), m.zero);
  EXPECT_EQ(m.forAmount(1), m.positive);
  EXPECT_EQ(m.forAmount(-1), m.negative);
}

TEST(Theme, BuiltOnceAndDrivesThePalette) {
  // Comparing addresses, not contents, shows that repeated calls hand out the same object, so
  // holding a reference or pointer to a theme is enough to identify it.
  EXPECT_EQ(&buildQirvaneThemeLight(), &buildQirvaneThemeLight());
  EXPECT_NE(&buildQirvaneThemeLight(), &buildQirvaneThemeDark());
  for (const QirvaneTheme* t : {&buildQirvaneThemeLight(), &buildQirvaneThemeDark()}) {
    const QPalette p = t->palette();
    // An inactive window looks like an active one (no role left to Fusion's defaults).
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      EXPECT_EQ(p.color(group, QPalette::Window), t->sky.canvas);
      EXPECT_EQ(p.color(group, QPalette::WindowText), t->sky.ink);
      EXPECT_EQ(p.color(group, QPalette::Base), t->sky.card);
      EXPECT_EQ(p.color(group, QPalette::Text), t->sky.ink);
      EXPECT_EQ(p.color(group, QPalette::PlaceholderText), t->sky.muted);
      EXPECT_EQ(p.color(group, QPalette::Link), t->sky.primary);
      EXPECT_GE(contrast(p.color(group, QPalette::HighlightedText), p.color(group, QPalette::Highlight)), 4.5);
      EXPECT_GE(contrast(p.color(group, QPalette::ToolTipText), p.color(group, QPalette::ToolTipBase)), 4.5);
    }
    // Disabled text is dimmed, never the same as enabled text.
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
  }
}

// The sample is taken in the middle across but only about a quarter of the way down, where the
// label's letters do not reach. For a height of 48 that is y = 4 + 40 / 4 = 14; the true middle
// could hit a letter and return the text colour.
QColor centre(QWidget* w) {
  const QImage img = w->grab().toImage();
  return img.pixelColor(img.width() / 2, 4 + (img.height() - 8) / 4);
}

// A button's own radius rounds its corners in place of the theme's (never past half
// its height): a point near the corner is outside the theme's 24 and inside 16.
TEST(Theme, AButtonsOwnRadiusRoundsItsCorners) {
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  struct Case {
    QVariant radius;
    bool cornerFilled;
  };
  // Taking the corner at the widget's edge, (6, 6) lies 10 pixels each way from the centre of a 16
  // radius, about 14.1 away and so inside. With 24 it is 18 each way, about 25.5 and outside. The
  // 80 is held to at most half of the 56 height, 28, and 22 each way is about 31.1, outside again.
  // A 0 must look like the unset case, since a square corner would fill the point.
  for (const Case& c : {Case{QVariant(), false}, Case{QVariant(16), true}, Case{QVariant(0), false}, Case{QVariant(80), false}}) {
    SCOPED_TRACE(c.radius.toString().toStdString());
    QPushButton button(QStringLiteral("Save"));
    button.setProperty("qirvaneButton", QStringLiteral("filled"));
    if (c.radius.isValid()) button.setProperty("qirvaneRadius", c.radius);
    button.setFixedSize(240, 56);
    const QImage img = button.grab().toImage();
    EXPECT_EQ(img.pixelColor(20, 28), SkyTokens::light().brand);
    EXPECT_EQ(img.pixelColor(6, 6) == SkyTokens::light().brand, c.cornerFilled);
  }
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

  // With instant animation the switch creates no overlay, as the end of this test checks, so the
  // fade has to be turned on before setTheme() is called.
  AnimationSpeed::setInstant(false);
  themes.setTheme(buildQirvaneThemeDark(), &window);
  auto* overlay = window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay"));
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->isVisible());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), SkyTokens::dark().canvas);
  QApplication::processEvents();  // the palette reaches widgets through an event
  EXPECT_EQ(window.palette().color(QPalette::Window), SkyTokens::dark().canvas);
  EXPECT_EQ(sky().canvas, SkyTokens::dark().canvas);
  // The overlay has to remove itself within two seconds. It is a child of the window, so saving
  // the picture before it is gone would capture the old theme's image as well.
  EXPECT_TRUE(test::waitFor([&] { return window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay")) == nullptr; },
                              2000));
  AnimationSpeed::setInstant(true);
  EXPECT_EQ(centre(outlined), SkyTokens::dark().card);
  qirvane::test::savePng(&window, QStringLiteral("theme_dark"));

  themes.setTheme(buildQirvaneThemeLight(), &window);  // instant: no overlay at all
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("themeFadeOverlay")), nullptr);
  EXPECT_EQ(centre(filled), SkyTokens::light().brand);
}

// A focused button is pressed by Enter, keypad Enter and Space alike, inside a dialog
// or not, once each; a check box keeps Enter for its form.
TEST(Theme, EnterPressesTheFocusedButtonOnce) {
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  enum class Holder { page, dialog };
  struct Case {
    const char* what;
    Holder holder;
    QString kind;
  } const cases[] = {
      {"push button on a page", Holder::page, QStringLiteral("push")},
      {"tool button on a page", Holder::page, QStringLiteral("tool")},
      {"push button in a dialog", Holder::dialog, QStringLiteral("push")},
      {"tool button in a dialog", Holder::dialog, QStringLiteral("tool")},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> holder = c.holder == Holder::dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(holder.get());
    // The cast gives both branches one common type, which the conditional operator needs because
    // neither button class derives from the other.
    QAbstractButton* button = c.kind == u"tool" ? static_cast<QAbstractButton*>(new QToolButton(holder.get()))
                                                 : new QPushButton(QStringLiteral("Save"), holder.get());
    auto* box = new QCheckBox(QStringLiteral("Keep"), holder.get());
    column->addWidget(button);
    column->addWidget(box);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    holder->show();
    QApplication::setActiveWindow(holder.get());
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(button, Qt::Key_Space);
    // Exactly three is expected, one for each key. A QDialog also reacts to Enter by clicking its
    // default button, so a press handled twice would show up as a higher count. The count is
    // compared before the check box gets its Enter, which may click that default button too.
    EXPECT_EQ(clicks, 3) << c.what;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->isChecked()) << c.what;
  }
}

}  // namespace
}  // namespace qirvane
