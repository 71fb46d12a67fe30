#pragma once
#include <QColor>
#include <QtGlobal>

namespace qirvane {

enum class Brightness { light, dark };

// The named colours screens use for surfaces, text, lines and accents.
struct SkyTokens {
  Brightness brightness = Brightness::light;
  QColor shadow, brand, brandDeep, accent, canvas, card, ink, muted, line, selected, fill, primary, good, bad, warn,
      onBrand, heroStart, heroEnd, gold;

  static const SkyTokens& light();
  static const SkyTokens& dark();
  // The blend at t (0..1) towards `to`: colours linearly, brightness switching at 0.5.
  SkyTokens lerp(const SkyTokens* to, qreal t) const;
  bool operator==(const SkyTokens&) const = default;
};

// The colours that mark money by its sign.
struct MoneyColors {
  QColor positive, negative, positiveSoft, negativeSoft, zero, onPositive, onNegative;

  static const MoneyColors& light();
  static const MoneyColors& dark();
  MoneyColors lerp(const MoneyColors* to, qreal t) const;
  // Above zero positive, below zero negative, zero zero.
  QColor forAmount(qint64 paisa) const;
  bool operator==(const MoneyColors&) const = default;
};

// The toolkit colour roles of a theme.
struct ColorSchemeRoles {
  QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, primaryContainer,
      onPrimaryContainer, onSurfaceVariant, outline, background, onBackground;
  static const ColorSchemeRoles& light();
  static const ColorSchemeRoles& dark();
};

// The linear blend of two colours (alpha included) at t.
QColor lerpColor(const QColor& a, const QColor& b, qreal t);

}  // namespace qirvane
