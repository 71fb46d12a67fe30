/*
 * Does the paisa arithmetic of wallets and suppliers in integers, and reads a few nullable text
 * columns. walletBalance and supplierOwed start from an opening amount and add each live row
 * through the effect functions, which hold the sign rules. The correction functions work on the
 * opening balance instead, taking the owed figure as the caller computed it. purchaseLineAmount
 * goes through decimalQty so that rounding follows the decimal digits of the quantity.
 */
#include "money_supplier_rules.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "core/db/tables/hex_colour.h"
#include "core/util/rounding.h"
#include "core/util/uuid.h"

namespace qirvane {

qint64 walletTxEffect(const QString& direction, qint64 amountPaisa) {
  return direction == QLatin1String("in") ? amountPaisa : -amountPaisa;
}

qint64 walletBalance(qint64 openingPaisa, const QList<WalletTxAmount>& transactions) {
  qint64 balance = openingPaisa;
  for (const auto& tx : transactions) {
    if (tx.live) balance += walletTxEffect(tx.direction, tx.amountPaisa);
  }
  return balance;
}

QString accountNoLast4(const QString& accountNo) {
  QString digits;
  for (QChar c : accountNo) {
    // Compares with ASCII digits on purpose of the result: QChar::isDigit would also accept digits
    // of other scripts.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits.right(4);
}

bool expenseCountsAsPaid(const std::optional<QString>& status) {
  return !status || *status == QLatin1String("paid");
}

bool expenseIsOverdue(const std::optional<QString>& status, const std::optional<QDateTime>& dueDate,
                      const QDateTime& startOfToday) {
  // A missing status or due date is never overdue, and neither is a due date exactly at the start
  // of today.
  return status == QStringLiteral("due") && dueDate && *dueDate < startOfToday;
}

std::optional<quint32> expenseCategoryColour(const std::optional<QString>& color) {
  const auto rgb = hexColourValue(color);
  // "#1E88E5" becomes 0xFF1E88E5, while a value with alpha digits such as "80FF0000" is past 24
  // bits and gives no colour.
  if (!rgb || *rgb > 0xFFFFFFu) return std::nullopt;
  return 0xFF000000u | quint32(*rgb);
}

QString recurringFrequency(const std::optional<QString>& frequency) {
  return frequency ? *frequency : QStringLiteral("monthly");
}

QString supplierAccountIdFor(const QString& businessId, const QString& supplierPartyId) {
  return uuidV5Url(businessId + QStringLiteral(":supplier:") + supplierPartyId);
}

qint64 supplierBillEffect(const QString& kind, qint64 amountPaisa) {
  return kind == QLatin1String("return") ? -amountPaisa : amountPaisa;
}

qint64 supplierPaymentEffect(const QString& direction, const std::optional<QString>& reason, qint64 amountPaisa) {
  if (direction != QLatin1String("in")) return -amountPaisa;
  // Only "in" rows get here, so a "bonus_cut" going out still lowers the balance like any other
  // payment.
  return reason == QStringLiteral("bonus") ? 0 : amountPaisa;
}

bool isSupplierBonus(const QString& direction, const std::optional<QString>& reason) {
  return (direction == QLatin1String("in") && reason == QStringLiteral("bonus")) ||
         (direction == QLatin1String("out") && reason == QStringLiteral("bonus_cut"));
}

qint64 supplierOwed(qint64 openingOwedPaisa, const QList<SupplierBill>& bills,
                    const QList<SupplierPaymentAmount>& payments) {
  qint64 owed = openingOwedPaisa;
  for (const auto& b : bills) {
    if (b.live) owed += supplierBillEffect(b.kind, b.amountPaisa);
  }
  for (const auto& p : payments) {
    if (p.live) owed += supplierPaymentEffect(p.direction, p.reason, p.amountPaisa);
  }
  return owed;
}

SupplierCorrectionAmounts addSupplierCorrection(qint64 opening, qint64 owed, qint64 target) {
  // With opening 1000, owed 1500 and target 1200 the shift is -300 and the opening becomes 700;
  // the unchanged rows still add 500, so the balance comes to 1200.
  return {owed, target, target - owed, opening + target - owed};
}

SupplierCorrectionAmounts editSupplierCorrection(qint64 opening, qint64 owed, qint64 delta, qint64 target) {
  // The old shift is taken out first, so the new one is measured from the balance before the
  // correction. Restating that 1200 (opening 700, delta -300) as 1600 gives was 1500, delta 100
  // and opening 1100.
  return {owed - delta, target, target - owed + delta, opening + target - owed};
}

// Needs the latest delta of the correction: 1100 less 100 returns to the opening of 1000.
qint64 openingAfterTrashedCorrection(qint64 opening, qint64 delta) { return opening - delta; }

QString purchaseItemKey(const std::optional<QString>& productId, const std::optional<QString>& variantId,
                        const QString& itemName) {
  const QString product = productId ? productId->trimmed() : QString();
  const QString variant = variantId ? variantId->trimmed() : QString();
  // A variant id without a product id is ignored, and ids made only of blanks count as absent.
  if (!product.isEmpty() && !variant.isEmpty()) return variant;
  if (!product.isEmpty()) return product;
  return itemName.trimmed().toLower();
}

namespace supplier_rules_detail {

// A quantity as the decimal the user typed: its shortest round-trip digits as an integer
// mantissa and a count of decimal places. Empty when it has too many digits for exact
// arithmetic.
struct DecimalQty {
  __int128 mantissa = 0;
  int places = 0;
};

std::optional<DecimalQty> decimalQty(double qty) {
  // The 'f' format never writes an exponent, so a finite value holds only digits, a point and a
  // minus sign.
  const QString text = QString::number(qty, 'f', QLocale::FloatingPointShortest);
  DecimalQty out;
  bool negative = false;
  bool inFraction = false;
  int digits = 0;
  for (QChar c : text) {
    if (c == QLatin1Char('-')) {
      negative = true;
    } else if (c == QLatin1Char('.')) {
      inFraction = true;
    } else if (c.isDigit()) {
      // Zeros before the point carry no value and don't use up the digit limit. Zeros after it
      // must be counted as places: 0.05 ends as mantissa 5 with 2 places.
      if (out.mantissa == 0 && c == QLatin1Char('0') && !inFraction) continue;
      // Eighteen digits keep the mantissa below 10^18, so its product with any 64-bit rate fits in
      // __int128.
      if (++digits > 18) return std::nullopt;
      out.mantissa = out.mantissa * 10 + (c.unicode() - '0');
      if (inFraction) ++out.places;
    } else {
      return std::nullopt;
    }
  }
  if (negative) out.mantissa = -out.mantissa;
  return out;
}

}  // namespace supplier_rules_detail

qint64 purchaseLineAmount(qint64 ratePaisa, const std::optional<double>& qty) {
  const double q = qty.value_or(1.0);
  // NaN and infinity have no decimal digits to multiply, so the line amounts to 0.
  if (!std::isfinite(q)) return 0;
  // Multiply by the typed decimal, not by its binary approximation: 4.1 is stored as
  // 4.0999..., and 15 x 4.1 must still round its exact half (61.5) up to 62.
  const auto dec = supplier_rules_detail::decimalQty(q);
  // Quantities too long for the exact path are multiplied as doubles.
  if (!dec) return roundHalfAwayPaisa(static_cast<double>(ratePaisa) * q);
  __int128 den = 1;
  for (int i = 0; i < dec->places; ++i) den *= 10;
  // For 15 x 4.1 this is 15 x 41 = 615 over a den of 10: whole 61, remainder 5, and twice 5
  // reaches 10, so the result is 62.
  const __int128 num = static_cast<__int128>(ratePaisa) * dec->mantissa;
  // Rounding the magnitude and restoring the sign at the end makes -61.5 go to -62, mirroring the
  // positive case.
  const __int128 magnitude = num < 0 ? -num : num;
  __int128 whole = magnitude / den;
  if (2 * (magnitude % den) >= den) ++whole;  // halves away from zero
  const __int128 limit = std::numeric_limits<qint64>::max();
  // Clamped before the cast, because a larger value would not fit in qint64; the negated limit
  // fits as well.
  if (whole > limit) whole = limit;
  return static_cast<qint64>(num < 0 ? -whole : whole);
}

bool purchaseLinePending(const std::optional<QString>& status) {
  return status && *status != QLatin1String("received");
}

}  // namespace qirvane
