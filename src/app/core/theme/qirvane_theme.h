#pragma once
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>

#include "core/theme/theme_tokens.h"

class QWidget;

namespace qirvane {

// Sizes the themed controls share (logical pixels).
struct ThemeMetrics {
  int cardRadius = 16;
  int cardElevation = 1;
  qreal cardShadowOpacity = 0.08;
  int inputRadius = 16;
  int inputPaddingH = 16;
  int inputPaddingV = 14;
  qreal focusedBorderWidth = 1.5;
  int buttonRadius = 24;
  int buttonMinWidth = 64;
  int buttonMinHeight = 48;
  int buttonTextSize = 15;
  int buttonTextWeight = 600;
  int fabTextWeight = 700;
  int appBarTitleSize = 20;
  int navLabelSize = 12;
  int dividerThickness = 1;
  int scrollBarExtent = 10;
  int scrollBarHandleMin = 32;
};

// One theme: the toolkit colour roles, the sky tokens, the money colours and the
// shared metrics, with the palette built from them.
struct QirvaneTheme {
  Brightness brightness = Brightness::light;
  ColorSchemeRoles scheme;
  SkyTokens sky;
  MoneyColors money;
  ThemeMetrics metrics;
  QColor snackBackground;
  QColor snackText;

  QPalette palette() const;
};

// Built on first use; every later call returns the same object.
const QirvaneTheme& buildQirvaneThemeLight();
const QirvaneTheme& buildQirvaneThemeDark();

// Paints buttons, inputs and frames from the current theme's tokens. A push button
// picks its look from the dynamic property "qirvaneButton": "filled", "outlined"
// (the default) or "text"; a default button is filled.
class QirvaneStyle : public QProxyStyle {
  Q_OBJECT
 public:
  QirvaneStyle();
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
  // Spin boxes, date fields and combo boxes draw as one rounded field with a chevron;
  // scroll bars are a thin rounded handle without arrow buttons.
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;
  void polish(QWidget* widget) override;
  using QProxyStyle::polish;
};

// The current theme of the program. Changing it re-colours every widget at once and,
// for a shown window, fades a picture of the old look over the new one (200 ms).
class ThemeController : public QObject {
  Q_OBJECT
 public:
  static ThemeController& instance();
  const QirvaneTheme& theme() const { return *theme_; }
  // Installs the style (once) and the palette; `window` gets the fade when shown.
  void setTheme(const QirvaneTheme& theme, QWidget* window = nullptr);
  static constexpr int kBlendMs = 200;

 signals:
  void themeChanged();

 private:
  ThemeController();
  const QirvaneTheme* theme_;
  QPointer<QirvaneStyle> style_;
};

// The current theme's tokens, for painting code.
inline const SkyTokens& sky() { return ThemeController::instance().theme().sky; }
inline const MoneyColors& money() { return ThemeController::instance().theme().money; }

}  // namespace qirvane
