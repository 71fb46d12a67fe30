/*
 * Finds how large the payment chips may be drawn. payChipRung adds up the chips' widths rung by
 * rung, from the largest down, and stops at the first total that fits; payChipWidth gives one
 * chip's width from the rung's sizes and the measured text. The remaining functions choose the
 * cash row and a chip's label.
 */
#include "features/common/money/pay_chip_fit.h"

#include <QFontMetricsF>

#include <cmath>

#include "core/repos/wallet_repo.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

// Each row follows the field order of PayChipScale: five chip values, then four door values. The
// rows must stay sorted from large to small, because payChipRung takes the first that fits.
const std::array<PayChipScale, 5>& payChipScales() {
  static const std::array<PayChipScale, 5> scales{{
      {14, 18, 6, 8, 14, 11, 16, 5, 10},
      {13, 16, 5, 8, 10, 10, 15, 4, 9},
      {12, 15, 4, 7, 9, 9, 14, 4, 8},
      {11, 14, 4, 6, 8, 8, 13, 3, 7},
      {10, 13, 3, 5, 7, 8, 12, 3, 6},
  }};
  return scales;
}

PayCashRow payCashRowFor(const QString& businessId, bool hasDrawer, const PaymentAccountChoice& choice) {
  if (!hasDrawer) return PayCashRow::none;
  if (choice.wallet && choice.wallet->id() == cashWalletIdFor(businessId)) return PayCashRow::hand;
  return PayCashRow::drawer;
}

std::pair<QString, std::optional<QString>> paymentChipLabelParts(const Strings& strings, const db::Wallet& wallet) {
  const QString provider = wallet.providerName().value_or(QString()).trimmed();
  const QString title = provider.isEmpty() ? walletDisplayName(strings, wallet) : provider;
  std::optional<QString> sub;
  // Only the part after the mask's last space is shown; a mask without a space is shown whole.
  if (const auto mask = walletMaskOf(wallet)) sub = QStringLiteral("\u2022\u2022 ") + mask->split(QLatin1Char(' ')).last();
  return {title, sub};
}

double payTextWidth(const QString& text, const QFont& style, double textScale, double fontSize) {
  // The family comes from the caller's font; size and weight are replaced.
  QFont f = style;
  // The rungs' sizes are logical pixels, as the drawn chips take them.
  f.setPointSizeF(controls::fontPx(fontSize * textScale).pointSizeF());
  f.setBold(true);
  return QFontMetricsF(f).horizontalAdvance(text);
}

double payChipWidth(const PayChipNeed& need, const PayChipScale& s, const QFont& style, double textScale, bool door) {
  const double pad = door ? s.doorPad : s.chipPadFill;
  const double icon = door ? s.doorIcon : s.chipIcon;
  const double gap = door ? s.doorGap : s.chipGap;
  const double font = door ? s.doorFont : s.chipFont;
  double w = 2 * pad + icon + need.extra;
  // The text gets 12 % of slack and 2 px more. On rung 0 a text of 50 px adds 6 + 56 + 2 = 64, and
  // with padding and icon the chip needs 16 + 18 + 64 = 98 px.
  if (!need.text.isEmpty()) w += gap + 1.12 * payTextWidth(need.text, style, textScale, font) + 2;
  return w;
}

int payChipRung(const QFont& style, const QList<PayChipNeed>& needs, const std::optional<PayChipNeed>& doorNeed,
                double textScale, double maxWidth) {
  // With no chips, or a width that is unbounded, undefined or not above 0, there is nothing to
  // fit, and the largest rung is used.
  if (needs.isEmpty() || std::isinf(maxWidth) || std::isnan(maxWidth) || !(maxWidth > 0)) return 0;
  const auto& scales = payChipScales();
  for (int rung = 0; rung < int(scales.size()); ++rung) {
    const auto& s = scales[size_t(rung)];
    double total = 0;
    for (const auto& n : needs) total += payChipWidth(n, s, style, textScale);
    int gaps = int(needs.size()) - 1;
    if (doorNeed) {
      total += payChipWidth(*doorNeed, s, style, textScale, true);
      ++gaps;
    }
    // Gaps are 8 px on rung 0 and 6 px on the smaller ones. Three chips and a door have three
    // gaps, so 24 or 18 px.
    total += gaps * (s.chipFont >= 14 ? 8 : 6);
    if (total <= maxWidth) return rung;
  }
  // Even the smallest rung may be too wide here, so the caller cannot take the answer as proof of
  // a fit.
  return 4;
}

}  // namespace qirvane
