#include "money_supplier_rules.h"

#include <cmath>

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
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  }
  return digits.right(4);
}

bool expenseCountsAsPaid(const std::optional<QString>& status) {
  return !status || *status == QLatin1String("paid");
}

bool expenseIsOverdue(const std::optional<QString>& status, const std::optional<QDateTime>& dueDate,
                      const QDateTime& startOfToday) {
  return status == QStringLiteral("due") && dueDate && *dueDate < startOfToday;
}

std::optional<quint32> expenseCategoryColour(const std::optional<QString>& color) {
  if (!color) return std::nullopt;
  QString hex = *color;
  hex.remove(QLatin1Char('#'));
  hex = hex.trimmed();
  if (hex.isEmpty()) return std::nullopt;
  bool ok = false;
  const uint rgb = hex.toUInt(&ok, 16);
  if (!ok || rgb > 0xFFFFFFu) return std::nullopt;
  return 0xFF000000u | rgb;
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
  return {owed, target, target - owed, opening + target - owed};
}

SupplierCorrectionAmounts editSupplierCorrection(qint64 opening, qint64 owed, qint64 delta, qint64 target) {
  return {owed - delta, target, target - owed + delta, opening + target - owed};
}

qint64 openingAfterTrashedCorrection(qint64 opening, qint64 delta) { return opening - delta; }

QString purchaseItemKey(const std::optional<QString>& productId, const std::optional<QString>& variantId,
                        const QString& itemName) {
  const QString product = productId ? productId->trimmed() : QString();
  const QString variant = variantId ? variantId->trimmed() : QString();
  if (!product.isEmpty() && !variant.isEmpty()) return variant;
  if (!product.isEmpty()) return product;
  return itemName.trimmed().toLower();
}

qint64 purchaseLineAmount(qint64 ratePaisa, const std::optional<double>& qty) {
  return static_cast<qint64>(std::llround(static_cast<double>(ratePaisa) * qty.value_or(1.0)));
}

bool purchaseLinePending(const std::optional<QString>& status) {
  return status && *status != QLatin1String("received");
}

}  // namespace qirvane
