#include "core/theme/theme_tokens.h"

#include <cmath>

namespace qirvane {

namespace theme_tokens_detail {
QColor argb(quint32 v) { return QColor::fromRgba(v); }
}  // namespace theme_tokens_detail

using theme_tokens_detail::argb;

QColor lerpColor(const QColor& a, const QColor& b, qreal t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  const QRgb p = a.rgba();
  const QRgb q = b.rgba();
  return QColor(mix(qRed(p), qRed(q)), mix(qGreen(p), qGreen(q)), mix(qBlue(p), qBlue(q)), mix(qAlpha(p), qAlpha(q)));
}

const SkyTokens& SkyTokens::light() {
  static const SkyTokens t{Brightness::light, argb(0x0F08100E), argb(0xFF0369A1), argb(0xFF024B73), argb(0xFF0EA5E9),
                           argb(0xFFE4EDF2),  argb(0xFFFFFFFF), argb(0xFF15191C), argb(0xFF627077), argb(0xFFCCDBE4),
                           argb(0xFFD7E7F0),  argb(0xFFEBF3F7), argb(0xFF0369A1), argb(0xFF15803D), argb(0xFFDC2626),
                           argb(0xFFB45309),  argb(0xFFFFFFFF), argb(0xFF024B73), argb(0xFF025988), argb(0xFFF5C86B)};
  return t;
}

const SkyTokens& SkyTokens::dark() {
  static const SkyTokens t{Brightness::dark, argb(0x0008100E), argb(0xFF0369A1), argb(0xFF024B73), argb(0xFF0EA5E9),
                           argb(0xFF0A141A), argb(0xFF182C39), argb(0xFFEDF3F4), argb(0xFFA8B7BD), argb(0xFF2E4E5F),
                           argb(0xFF123E58), argb(0xFF14384E), argb(0xFF82B7D5), argb(0xFF3BD89C), argb(0xFFFF838B),
                           argb(0xFFFBBF24), argb(0xFFFFFFFF), argb(0xFF024B73), argb(0xFF025988), argb(0xFFF5C86B)};
  return t;
}

SkyTokens SkyTokens::lerp(const SkyTokens* to, qreal t) const {
  if (!to) return *this;
  SkyTokens r;
  r.brightness = t >= 0.5 ? to->brightness : brightness;
  QColor SkyTokens::*colours[] = {&SkyTokens::shadow,  &SkyTokens::brand,     &SkyTokens::brandDeep, &SkyTokens::accent,
                                  &SkyTokens::canvas,  &SkyTokens::card,      &SkyTokens::ink,       &SkyTokens::muted,
                                  &SkyTokens::line,    &SkyTokens::selected,  &SkyTokens::fill,      &SkyTokens::primary,
                                  &SkyTokens::good,    &SkyTokens::bad,       &SkyTokens::warn,      &SkyTokens::onBrand,
                                  &SkyTokens::heroStart, &SkyTokens::heroEnd, &SkyTokens::gold};
  for (auto m : colours) r.*m = lerpColor(this->*m, to->*m, t);
  return r;
}

const MoneyColors& MoneyColors::light() {
  static const MoneyColors m{argb(0xFF15803D), argb(0xFFDC2626), argb(0xFFE7F3EB), argb(0xFFFCE9E9),
                             argb(0xFF8FA1AB), argb(0xFFFFFFFF), argb(0xFFFFFFFF)};
  return m;
}

const MoneyColors& MoneyColors::dark() {
  static const MoneyColors m{argb(0xFF3BD89C), argb(0xFFFF838B), argb(0xFF123528), argb(0xFF3A1E22),
                             argb(0xFF7E8C92), argb(0xFF0A141A), argb(0xFF0A141A)};
  return m;
}

MoneyColors MoneyColors::lerp(const MoneyColors* to, qreal t) const {
  if (!to) return *this;
  MoneyColors r;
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
  static const ColorSchemeRoles r{argb(0xFF0369A1), argb(0xFFFFFFFF), argb(0xFF0EA5E9), argb(0xFF000000),
                                  argb(0xFFDC2626), argb(0xFFFFFFFF), argb(0xFFFFFFFF), argb(0xFF15191C),
                                  argb(0xFFD7E7F0), argb(0xFF024B73), argb(0xFF627077), argb(0xFFCCDBE4),
                                  argb(0xFFFFFFFF), argb(0xFF000000)};
  return r;
}

const ColorSchemeRoles& ColorSchemeRoles::dark() {
  static const ColorSchemeRoles r{argb(0xFF82B7D5), argb(0xFF06151E), argb(0xFF0EA5E9), argb(0xFF000000),
                                  argb(0xFFFF838B), argb(0xFF000000), argb(0xFF182C39), argb(0xFFEDF3F4),
                                  argb(0xFF123E58), argb(0xFFEDF3F4), argb(0xFFA8B7BD), argb(0xFF2E4E5F),
                                  argb(0xFF121212), argb(0xFFFFFFFF)};
  return r;
}

}  // namespace qirvane
