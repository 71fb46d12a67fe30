/*
 * Supplies the fixed light and dark colour sets and the arithmetic that blends one set into
 * another. The sets are function-local statics, built on the first call and handed out by const
 * reference, so callers share one copy. A blend takes its target by pointer, sends the colours
 * pair by pair through lerpColor and returns a new value, leaving both inputs as they were.
 */
#include "core/theme/theme_tokens.h"

#include <cmath>

namespace qirvane {

namespace theme_tokens_detail {
// Reads v as 0xAARRGGBB and keeps the top byte as alpha, which the QColor constructor taking a
// QRgb would drop: 0x0F08100E gets alpha 15 of 255.
QColor argb(quint32 v) { return QColor::fromRgba(v); }
}  // namespace theme_tokens_detail

// Blends the 8-bit channels, each rounded by itself: 0 to 255 at t 0.5 is 127.5 and becomes 128. t
// is not clamped, so callers keep it in 0..1; beyond that a channel can leave 0..255, which makes
// the QColor invalid.
QColor lerpColor(const QColor& a, const QColor& b, qreal t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  const QRgb p = a.rgba();
  const QRgb q = b.rgba();
  return QColor(mix(qRed(p), qRed(q)), mix(qGreen(p), qGreen(q)), mix(qBlue(p), qBlue(q)), mix(qAlpha(p), qAlpha(q)));
}

const SkyTokens& SkyTokens::light() {
  // Values match members by position, in the declaration order of SkyTokens. A colour inserted
  // there needs its value at the same place here and in dark(), or the later ones shift without a
  // compile error.
  static const SkyTokens t{Brightness::light, theme_tokens_detail::argb(0x0F08100E), theme_tokens_detail::argb(0xFF0369A1), theme_tokens_detail::argb(0xFF024B73), theme_tokens_detail::argb(0xFF0EA5E9),
                           theme_tokens_detail::argb(0xFFE4EDF2),  theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF15191C), theme_tokens_detail::argb(0xFF627077), theme_tokens_detail::argb(0xFFCCDBE4),
                           theme_tokens_detail::argb(0xFFD7E7F0),  theme_tokens_detail::argb(0xFFEBF3F7), theme_tokens_detail::argb(0xFF0369A1), theme_tokens_detail::argb(0xFF15803D), theme_tokens_detail::argb(0xFFDC2626),
                           theme_tokens_detail::argb(0xFFB45309),  theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF024B73), theme_tokens_detail::argb(0xFF025988), theme_tokens_detail::argb(0xFFF5C86B)};
  return t;
}

const SkyTokens& SkyTokens::dark() {
  // The brand, brandDeep, accent, onBrand, hero and gold values equal those of light(), so a blend
  // between the two sets leaves them unchanged. The shadow has alpha 0 here and so is fully
  // transparent.
  static const SkyTokens t{Brightness::dark, theme_tokens_detail::argb(0x0008100E), theme_tokens_detail::argb(0xFF0369A1), theme_tokens_detail::argb(0xFF024B73), theme_tokens_detail::argb(0xFF0EA5E9),
                           theme_tokens_detail::argb(0xFF0A141A), theme_tokens_detail::argb(0xFF182C39), theme_tokens_detail::argb(0xFFEDF3F4), theme_tokens_detail::argb(0xFFA8B7BD), theme_tokens_detail::argb(0xFF2E4E5F),
                           theme_tokens_detail::argb(0xFF123E58), theme_tokens_detail::argb(0xFF14384E), theme_tokens_detail::argb(0xFF82B7D5), theme_tokens_detail::argb(0xFF3BD89C), theme_tokens_detail::argb(0xFFFF838B),
                           theme_tokens_detail::argb(0xFFFBBF24), theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF024B73), theme_tokens_detail::argb(0xFF025988), theme_tokens_detail::argb(0xFFF5C86B)};
  return t;
}

SkyTokens SkyTokens::lerp(const SkyTokens* to, qreal t) const {
  if (!to) return *this;
  SkyTokens r;
  r.brightness = t >= 0.5 ? to->brightness : brightness;
  // Member pointers let one loop treat the colours alike. A colour added to SkyTokens must be
  // listed here too: r starts with default, invalid QColors, and one left out would stay invalid
  // in the blend.
  QColor SkyTokens::*colours[] = {&SkyTokens::shadow,  &SkyTokens::brand,     &SkyTokens::brandDeep, &SkyTokens::accent,
                                  &SkyTokens::canvas,  &SkyTokens::card,      &SkyTokens::ink,       &SkyTokens::muted,
                                  &SkyTokens::line,    &SkyTokens::selected,  &SkyTokens::fill,      &SkyTokens::primary,
                                  &SkyTokens::good,    &SkyTokens::bad,       &SkyTokens::warn,      &SkyTokens::onBrand,
                                  &SkyTokens::heroStart, &SkyTokens::heroEnd, &SkyTokens::gold};
  for (auto m : colours) r.*m = lerpColor(this->*m, to->*m, t);
  return r;
}

const MoneyColors& MoneyColors::light() {
  // positive and negative repeat good and bad of SkyTokens::light(), and the dark sets pair up
  // likewise. They are separate literals, so a change to one does not reach the other.
  static const MoneyColors m{theme_tokens_detail::argb(0xFF15803D), theme_tokens_detail::argb(0xFFDC2626), theme_tokens_detail::argb(0xFFE7F3EB), theme_tokens_detail::argb(0xFFFCE9E9),
                             theme_tokens_detail::argb(0xFF8FA1AB), theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFFFFFFFF)};
  return m;
}

const MoneyColors& MoneyColors::dark() {
  static const MoneyColors m{theme_tokens_detail::argb(0xFF3BD89C), theme_tokens_detail::argb(0xFFFF838B), theme_tokens_detail::argb(0xFF123528), theme_tokens_detail::argb(0xFF3A1E22),
                             theme_tokens_detail::argb(0xFF7E8C92), theme_tokens_detail::argb(0xFF0A141A), theme_tokens_detail::argb(0xFF0A141A)};
  return m;
}

MoneyColors MoneyColors::lerp(const MoneyColors* to, qreal t) const {
  if (!to) return *this;
  MoneyColors r;
  // Must name each colour of MoneyColors, for the same reason as the list in SkyTokens::lerp.
  QColor MoneyColors::*colours[] = {&MoneyColors::positive, &MoneyColors::negative,   &MoneyColors::positiveSoft,
                                    &MoneyColors::negativeSoft, &MoneyColors::zero, &MoneyColors::onPositive,
                                    &MoneyColors::onNegative};
  for (auto m : colours) r.*m = lerpColor(this->*m, to->*m, t);
  return r;
}

QColor MoneyColors::forAmount(qint64 paisa) const {
  if (paisa > 0) return positive;
  if (paisa < 0) return negative;
  return zero;
}

const ColorSchemeRoles& ColorSchemeRoles::light() {
  // Several roles repeat SkyTokens values of the same brightness, such as error for bad, surface
  // for card and outline for line; changing such a colour means editing both places.
  static const ColorSchemeRoles r{theme_tokens_detail::argb(0xFF0369A1), theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF0EA5E9), theme_tokens_detail::argb(0xFF000000),
                                  theme_tokens_detail::argb(0xFFDC2626), theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF15191C),
                                  theme_tokens_detail::argb(0xFFD7E7F0), theme_tokens_detail::argb(0xFF024B73), theme_tokens_detail::argb(0xFF627077), theme_tokens_detail::argb(0xFFCCDBE4),
                                  theme_tokens_detail::argb(0xFFFFFFFF), theme_tokens_detail::argb(0xFF000000)};
  return r;
}

const ColorSchemeRoles& ColorSchemeRoles::dark() {
  static const ColorSchemeRoles r{theme_tokens_detail::argb(0xFF82B7D5), theme_tokens_detail::argb(0xFF06151E), theme_tokens_detail::argb(0xFF0EA5E9), theme_tokens_detail::argb(0xFF000000),
                                  theme_tokens_detail::argb(0xFFFF838B), theme_tokens_detail::argb(0xFF000000), theme_tokens_detail::argb(0xFF182C39), theme_tokens_detail::argb(0xFFEDF3F4),
                                  theme_tokens_detail::argb(0xFF123E58), theme_tokens_detail::argb(0xFFEDF3F4), theme_tokens_detail::argb(0xFFA8B7BD), theme_tokens_detail::argb(0xFF2E4E5F),
                                  theme_tokens_detail::argb(0xFF121212), theme_tokens_detail::argb(0xFFFFFFFF)};
  return r;
}

}  // namespace qirvane
