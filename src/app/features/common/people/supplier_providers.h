#pragma once
// The read side of the supplier screens: the rights every supplier door tests, the
// remote switch of the whole area, and a supplier's timeline: bills and payments in
// one list, the payments written with a bill folded into that bill.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/queries/supplier_queries.h"
#include "core/providers/provider_container.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_corrections.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"

namespace qirvane {

namespace sqlite {
class Connection;
}

// The remote switch of the supplier area (on unless the remote configuration turns
// it off); follows every change of the switch.
extern const Provider<bool> suppliersEnabledProvider;
extern const Provider<bool> canSeeSuppliersProvider;         // "view_suppliers"
extern const Provider<bool> canSeeSupplierBalancesProvider;  // "view_supplier_balances"
extern const Provider<bool> canSeeSupplierTotalProvider;     // "view_supplier_total"
extern const Provider<bool> canSupplierReturnsProvider;      // "supplier_returns"
extern const Provider<bool> canPaySuppliersProvider;         // "pay_suppliers"
extern const Provider<bool> canManageSuppliersProvider;      // "manage_suppliers"
extern const Provider<bool> canRecordPurchaseProvider;       // "record_purchase"
extern const Provider<bool> canSupplierStatementsProvider;   // "supplier_statements"
extern const Provider<bool> canSeeSupplierRatesProvider;     // "view_supplier_rates"
// "delete_supplier_record": moving a bill or a payment to the trash, on top of the
// right that opens it (recording purchases, paying suppliers).
extern const Provider<bool> canDeleteSupplierRecordProvider;
// Seeing the suppliers, or else "pick_supplier": who may choose a supplier on a form.
extern const Provider<bool> canPickSupplierProvider;

// The supplier area is on and the user may see suppliers: every supplier screen's gate.
bool suppliersAllowed(ProviderContainer& container);

// One row of a supplier's timeline: a bill (with the payments written with it), or a
// payment standing alone.
struct SupplierEntry {
  std::optional<db::SupplierPurchase> purchase;
  std::optional<db::SupplierPayment> payment;
  qint64 paidWithPaisa = 0;
  int itemCount = 0;
  QStringList paymentIds;

  const QString& id() const { return purchase ? purchase->id() : payment->id(); }
  const QDateTime& date() const { return purchase ? purchase->purchaseDate() : payment->paymentDate(); }
  // "purchase", "return", "payment", "refund" or "bonus".
  QString kind() const;
  bool answersFor(const QString& recordId) const { return recordId == id() || paymentIds.contains(recordId); }
};

// The kind word of a payment row, as a timeline entry names it.
QString supplierPaymentKind(const db::SupplierPayment& payment);

// Bills and payments (each newest first) into the timeline, newest first: an outgoing
// payment that is not a bonus and names a listed bill is folded into that bill; item
// counts missing from the map (or not read yet) count 0.
QList<SupplierEntry> foldSupplierTimeline(const QList<db::SupplierPurchase>& bills, const QList<db::SupplierPayment>& payments,
                                          const std::optional<QHash<QString, qint64>>& itemCounts);

// Everything a supplier's page shows, read at once (off the UI thread on the page).
struct SupplierPageData {
  std::optional<db::SupplierAccount> account;
  QList<db::SupplierCorrection> corrections;  // live, newest corrected_on first
  QList<SupplierEntry> entries;
  SupplierTotals totals;
};
inline constexpr int kSupplierTimelineCap = 200;
SupplierPageData readSupplierPage(sqlite::Connection& c, const QString& businessId, const QString& partyId);

// The bazaar's bills or payments (no supplier), newest first, at most limit rows; a
// query (trimmed, any case) keeps bills whose number, note or an item's name holds it,
// and payments whose note, method or reference holds it.
QList<db::SupplierPurchase> bazaarPurchasesOn(sqlite::Connection& c, const QString& businessId, int limit, const QString& query);
QList<db::SupplierPayment> bazaarPaymentsOn(sqlite::Connection& c, const QString& businessId, int limit, const QString& query);

// The suppliers list's balance card figures from the totals of every supplier and of
// the bazaar: to pay, advance and their net.
struct SupplierBalanceFigures {
  qint64 toPayPaisa = 0;
  qint64 advancePaisa = 0;
  qint64 netPaisa = 0;
};
SupplierBalanceFigures supplierBalanceFigures(const SupplierTotals& suppliers, const SupplierTotals& bazaar);
// What the bazaar still has to be paid: bills less returns, less payments net of refunds.
qint64 bazaarNetPaisa(const SupplierTotals& bazaar);

}  // namespace qirvane
