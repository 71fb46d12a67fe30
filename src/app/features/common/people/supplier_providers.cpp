/*
 * Supplies the supplier screens with permission flags, the data of one supplier's page, and lists
 * and balances for bazaar trade, meaning bills and payments with no supplier. The flags are
 * providers that follow the user's permissions or the app setting. The page reader runs its
 * queries on the given connection and passes bills, payments and line counts to the fold, which
 * merges them into one newest-first timeline. Money is handled throughout as whole paisa in 64-bit
 * integers.
 */
#include "features/common/people/supplier_providers.h"

#include <QSet>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/app_config_repo.h"

namespace qirvane {

namespace {

// Builds the create function for a flag that mirrors one permission. The key is copied into the
// lambda, which runs later, and watching the permission rebuilds the flag when it changes.
Provider<bool>::Create permFlag(const char* key) {
  const QString k = QString::fromLatin1(key);
  return [k](Ref& ref) { return std::make_shared<bool>(ref.watch(hasPermProvider(k))); };
}

}  // namespace

const Provider<bool> suppliersEnabledProvider{QStringLiteral("suppliersEnabledProvider"), [](Ref& ref) {
                                                auto& n = AppConfigRepo::notifiers().suppliersEnabled;
                                                // The setting lives in a notifier outside the
                                                // provider graph, so its signal has to invalidate
                                                // this provider by hand. Using the ref's lifetime
                                                // object as context drops the connection when that
                                                // object is destroyed.
                                                QObject::connect(&n, &NotifierBase::changed, ref.lifetime(),
                                                                 [r = ref]() mutable { r.invalidateSelf(); });
                                                return std::make_shared<bool>(n.value());
                                              }};
const Provider<bool> canSeeSuppliersProvider{QStringLiteral("canSeeSuppliersProvider"), permFlag("view_suppliers"), true};
const Provider<bool> canSeeSupplierBalancesProvider{QStringLiteral("canSeeSupplierBalancesProvider"),
                                                    permFlag("view_supplier_balances"), true};
const Provider<bool> canSeeSupplierTotalProvider{QStringLiteral("canSeeSupplierTotalProvider"), permFlag("view_supplier_total"), true};
const Provider<bool> canSupplierReturnsProvider{QStringLiteral("canSupplierReturnsProvider"), permFlag("supplier_returns"), true};
const Provider<bool> canPaySuppliersProvider{QStringLiteral("canPaySuppliersProvider"), permFlag("pay_suppliers"), true};
const Provider<bool> canManageSuppliersProvider{QStringLiteral("canManageSuppliersProvider"), permFlag("manage_suppliers"), true};
const Provider<bool> canRecordPurchaseProvider{QStringLiteral("canRecordPurchaseProvider"), permFlag("record_purchase"), true};
const Provider<bool> canSupplierStatementsProvider{QStringLiteral("canSupplierStatementsProvider"), permFlag("supplier_statements"),
                                                   true};
const Provider<bool> canSeeSupplierRatesProvider{QStringLiteral("canSeeSupplierRatesProvider"), permFlag("view_supplier_rates"), true};
const Provider<bool> canDeleteSupplierRecordProvider{QStringLiteral("canDeleteSupplierRecordProvider"),
                                                     permFlag("delete_supplier_record"), true};
const Provider<bool> canPickSupplierProvider{QStringLiteral("canPickSupplierProvider"),
                                             [](Ref& ref) {
                                               // Seeing suppliers implies picking them. While this
                                               // is true the second permission isn't even watched,
                                               // as it can't alter the answer; if this turns false,
                                               // the rebuild starts watching it.
                                               const bool see = ref.watch(canSeeSuppliersProvider);
                                               return std::make_shared<bool>(
                                                   see || ref.watch(hasPermProvider(QStringLiteral("pick_supplier"))));
                                             },
                                             true};

// Reads the values once without subscribing, so a caller that must follow later changes has to
// watch the two providers itself.
bool suppliersAllowed(ProviderContainer& container) {
  return container.read(suppliersEnabledProvider) && container.read(canSeeSuppliersProvider);
}

// The reason counts only for money coming in: an outgoing payment with the reason "bonus" is still
// "payment", while an incoming one without a reason is "refund".
QString supplierPaymentKind(const db::SupplierPayment& payment) {
  if (payment.direction() != u"in") return QStringLiteral("payment");
  return payment.reason().value_or(QString()) == u"bonus" ? QStringLiteral("bonus") : QStringLiteral("refund");
}

// Needs either a purchase or a payment to be set; with neither, the dereference is invalid. The
// fold below sets exactly one on each entry.
QString SupplierEntry::kind() const {
  if (purchase) return purchase->kind() == u"return" ? QStringLiteral("return") : QStringLiteral("purchase");
  return supplierPaymentKind(*payment);
}

// Merges payments made against a listed bill into that bill's entry. A bill with outgoing payments
// of 300 and 200 becomes one entry with paidWithPaisa 500 and both payment ids, while a refund of
// 100 on the same bill stays an entry of its own.
QList<SupplierEntry> foldSupplierTimeline(const QList<db::SupplierPurchase>& bills, const QList<db::SupplierPayment>& payments,
                                          const std::optional<QHash<QString, qint64>>& itemCounts) {
  QSet<QString> billIds;
  for (const auto& b : bills) billIds.insert(b.id());
  QHash<QString, qint64> paidWith;
  QHash<QString, QStringList> folded;
  QSet<QString> foldedIds;
  for (const auto& p : payments) {
    const QString reason = p.reason().value_or(QString());
    const QString bill = p.purchaseId().value_or(QString());
    // Incoming money, reasons starting with "bonus" and payments without a bill stay separate. So
    // does a payment whose bill isn't in the list, for example one cut off by the page's cap;
    // folding it would make it vanish from the timeline.
    if (p.direction() == u"in" || reason.startsWith(u"bonus") || bill.isEmpty() || !billIds.contains(bill)) continue;
    paidWith[bill] += p.amountPaisa();
    folded[bill].append(p.id());
    foldedIds.insert(p.id());
  }
  QList<SupplierEntry> out;
  out.reserve(bills.size() + payments.size());
  for (const auto& b : bills) {
    SupplierEntry e;
    e.purchase = b;
    e.paidWithPaisa = paidWith.value(b.id());
    // Stays 0 both when no counts were given and when the bill has no counted lines.
    e.itemCount = itemCounts ? int(itemCounts->value(b.id())) : 0;
    e.paymentIds = folded.value(b.id());
    out.append(std::move(e));
  }
  for (const auto& p : payments) {
    if (foldedIds.contains(p.id())) continue;
    SupplierEntry e;
    e.payment = p;
    out.append(std::move(e));
  }
  // Equal dates fall back to the id, so entries of the same moment keep the same order from one
  // read to the next.
  std::stable_sort(out.begin(), out.end(), [](const SupplierEntry& a, const SupplierEntry& b) {
    if (a.date() != b.date()) return a.date() > b.date();
    return a.id() > b.id();
  });
  return out;
}

SupplierPageData readSupplierPage(sqlite::Connection& c, const QString& businessId, const QString& partyId) {
  SupplierPageData d;
  // With no business id the account and totals keep their defaults. Corrections are still read,
  // since that query goes by the supplier alone.
  if (!businessId.isEmpty()) {
    d.account = query::queryOne<db::SupplierAccountsTable>(
        c, QStringLiteral("SELECT * FROM supplier_accounts WHERE id = ? AND deleted_at IS NULL"),
        supplierAccountIdFor(businessId, partyId));
    d.totals = SupplierQueries::supplierTotalsOn(c, businessId, partyId);
  }
  d.corrections = query::queryList<db::SupplierCorrectionsTable>(
      c,
      QStringLiteral("SELECT * FROM supplier_corrections WHERE supplier_party_id = ? AND deleted_at IS NULL "
                     "ORDER BY corrected_on DESC, created_at DESC, id DESC"),
      partyId);
  // Bills, payments and line counts are read through the (business, supplier) indexes:
  // by the supplier alone each read went through every bill or line of the shop.
  const auto bills = query::queryList<db::SupplierPurchasesTable>(
      c,
      QStringLiteral("SELECT * FROM supplier_purchases WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL "
                     "ORDER BY purchase_date DESC, id DESC LIMIT ?"),
      businessId, partyId, qint64(kSupplierTimelineCap));
  // The cap applies to bills and payments separately, so before folding the timeline can hold up
  // to twice the cap.
  const auto payments = query::queryList<db::SupplierPaymentsTable>(
      c,
      QStringLiteral("SELECT * FROM supplier_payments WHERE business_id = ? AND supplier_party_id = ? AND deleted_at IS NULL "
                     "ORDER BY payment_date DESC, id DESC LIMIT ?"),
      businessId, partyId, qint64(kSupplierTimelineCap));
  QHash<QString, qint64> counts;
  // The lines of the bills shown.
  QStringList billIds;
  for (const auto& b : bills) billIds << b.id();
  // With no bills the query is skipped. A bill without live lines gets no row from GROUP BY and so
  // ends up with a count of 0.
  const auto pairs =
      billIds.isEmpty()
          ? QList<std::pair<QString, qint64>>{}
          : query::queryMapped<std::pair<QString, qint64>>(
                c,
                QStringLiteral("SELECT purchase_id, COUNT(*) FROM purchase_items WHERE purchase_id IN (") + query::placeholders(billIds.size()) +
                    QStringLiteral(") AND deleted_at IS NULL GROUP BY purchase_id"),
                [](const sqlite::Statement& s) { return std::pair<QString, qint64>(s.text(0), s.i64(1)); }, billIds);
  for (const auto& [pid, n] : pairs) counts.insert(pid, n);
  d.entries = foldSupplierTimeline(bills, payments, counts);
  return d;
}

// Lists bills without a supplier, newest first. An empty search matches every bill; otherwise the
// text may sit in the bill number, the note or an item name. EXISTS keeps a bill to one row even
// if several of its items match, and the limit counts matching bills only.
QList<db::SupplierPurchase> bazaarPurchasesOn(sqlite::Connection& c, const QString& businessId, int limit, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (businessId.isEmpty()) return {};
  // instr, not LIKE: a typed "%" or "_" is plain text.
  return query::queryList<db::SupplierPurchasesTable>(
      c,
      QStringLiteral("SELECT * FROM supplier_purchases sp WHERE sp.business_id = ?1 AND sp.supplier_party_id IS NULL AND sp.deleted_at IS NULL "
                     "AND (?2 = '' OR instr(LOWER(COALESCE(sp.bill_no, '')), ?2) > 0 OR instr(LOWER(COALESCE(sp.note, '')), ?2) > 0 OR "
                     "EXISTS (SELECT 1 FROM purchase_items pi WHERE pi.purchase_id = sp.id AND pi.business_id = ?1 AND pi.deleted_at IS NULL "
                     "AND instr(LOWER(pi.item_name), ?2) > 0)) ORDER BY sp.purchase_date DESC, sp.id DESC LIMIT ?3"),
      businessId, q, qint64(limit));
}

// The same listing for payments without a supplier, searched by note, method and reference number.
QList<db::SupplierPayment> bazaarPaymentsOn(sqlite::Connection& c, const QString& businessId, int limit, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (businessId.isEmpty()) return {};
  return query::queryList<db::SupplierPaymentsTable>(
      c,
      QStringLiteral("SELECT * FROM supplier_payments WHERE business_id = ?1 AND supplier_party_id IS NULL AND deleted_at IS NULL AND "
                     "(?2 = '' OR instr(LOWER(COALESCE(note, '')), ?2) > 0 OR instr(LOWER(COALESCE(method, '')), ?2) > 0 OR "
                     "instr(LOWER(COALESCE(ref_no, '')), ?2) > 0) ORDER BY payment_date DESC, id DESC LIMIT ?3"),
      businessId, q, qint64(limit));
}

// Positive when bazaar trade is still owed, negative when overpaid. Purchases of 1000 with 100
// returned, 700 paid and 50 refunded give 900 - 650 = 250.
qint64 bazaarNetPaisa(const SupplierTotals& b) {
  return (b.purchasedPaisa - b.returnedPaisa) - (b.paidPaisa - b.refundedPaisa);
}

// The bazaar net falls on one side only. With suppliers at 5000 owed and 800 in advance, a bazaar
// net of -250 leaves 5000 to pay, raises the advance to 1050 and gives a net of 3950.
SupplierBalanceFigures supplierBalanceFigures(const SupplierTotals& suppliers, const SupplierTotals& bazaar) {
  const qint64 rest = bazaarNetPaisa(bazaar);
  SupplierBalanceFigures f;
  f.toPayPaisa = suppliers.owedPaisa + (rest > 0 ? rest : 0);
  f.advancePaisa = suppliers.advancePaisa + (rest < 0 ? -rest : 0);
  f.netPaisa = f.toPayPaisa - f.advancePaisa;
  return f;
}

}  // namespace qirvane
