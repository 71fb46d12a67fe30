/*
 * Turns the supplier pay form's choices into the values a save writes, and a refused save into a
 * sentence for the user. After a refusal, supplierPayRefusal looks the rows up again and
 * supplierPayRefusalText words what it found.
 */
#include "features/common/money/supplier_pay_logic.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/repos/wallet_ops.h"

namespace qirvane {

SupplierPayKind supplierPayKind(const QString& direction, const std::optional<QString>& reason) {
  // The cut is tested before the direction, so it is stored as "out" even when the form still says
  // "in".
  if (reason == u"bonus_cut") return {QStringLiteral("out"), QStringLiteral("bonus_cut"), true};
  if (direction == u"in") return {QStringLiteral("in"), reason == u"bonus" ? reason : std::nullopt, false};
  return {QStringLiteral("out"), std::nullopt, false};
}

SupplierPayRefusal supplierPayRefusal(AppDb& db, const std::optional<QString>& paymentId, const std::optional<QString>& supplierId,
                                      const QStringList& walletIds) {
  Phase1Queries q(db);
  // The first match wins: payment, then supplier, then accounts. A row that is not found counts as
  // deleted, and an absent id skips its check.
  if (paymentId) {
    const auto row = q.getSupplierPayment(*paymentId);
    if (!row || row->deletedAt()) return SupplierPayRefusal::paymentDeleted;
  }
  if (supplierId && !supplierId->isEmpty()) {
    const auto party = q.getParty(*supplierId);
    if (!party || party->deletedAt()) return SupplierPayRefusal::supplierDeleted;
  }
  WalletOps wallets(db);
  for (const QString& id : walletIds)
    if (!wallets.walletUsable(id)) return SupplierPayRefusal::accountGone;
  return SupplierPayRefusal::other;
}

QString supplierPayRefusalText(const Strings& s, SupplierPayRefusal refusal) {
  switch (refusal) {
    case SupplierPayRefusal::paymentDeleted: return keyedText(s, "supPayWasDeleted", "This payment was deleted");
    case SupplierPayRefusal::supplierDeleted: return s[Txt::belongsToDeletedSupplier];
    case SupplierPayRefusal::accountGone:
      return keyedText(s, "supPayAccountGone", "An account of this payment was deleted — restore it or choose another account");
    case SupplierPayRefusal::other: break;
  }
  return s[Txt::somethingWentWrong];
}

QString supplierRupeeText(qint64 paisa) {
  // 150000 gives "1500"; 150050 goes to rupeesFromPaisa so that the 50 paisa is not dropped.
  if (paisa % 100 == 0) return QString::number(paisa / 100);
  return rupeesFromPaisa(paisa);
}

}  // namespace qirvane
