#pragma once
// What the supplier pay screen stores for each of its four kinds (payment, refund,
// bonus, bonus cut) and what it says when the repository refuses.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"

namespace qirvane {

class AppDb;

// What a save writes: a bonus cut goes out with no account; every other payment keeps
// the chosen direction, and only money in carries a reason (none or "bonus").
struct SupplierPayKind {
  QString direction;
  std::optional<QString> reason;
  bool cut = false;
};
SupplierPayKind supplierPayKind(const QString& direction, const std::optional<QString>& reason);

// Why a write was refused, read after the refusal: the payment edited went to the
// trash (here or on another device), the supplier did, or an account the money was to
// move through can no longer be used; anything else as it is.
enum class SupplierPayRefusal { paymentDeleted, supplierDeleted, accountGone, other };
SupplierPayRefusal supplierPayRefusal(AppDb& db, const std::optional<QString>& paymentId, const std::optional<QString>& supplierId,
                                      const QStringList& walletIds = {});
QString supplierPayRefusalText(const Strings& s, SupplierPayRefusal refusal);

// The amount as the form shows it: whole rupees without decimals, else a plain decimal.
QString supplierRupeeText(qint64 paisa);

}  // namespace qirvane
