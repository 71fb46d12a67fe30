/*
 * Keeps the stored owed balance of supplier accounts in step with purchases and payments, and
 * answers the supplier reads: totals, the searchable list, net quantities and bonuses. The
 * recompute methods write owed_paisa from one shared SQL expression. The totals and the list only
 * read that column, so a changed purchase or payment shows in their balances after a recompute and
 * not before. The static reads take a connection, and their plain counterparts pass the one of
 * db_. The watches wrap the plain reads in lambdas.
 */
#include "core/db/queries/supplier_queries.h"

#include <QVariant>

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

namespace {

QString supq(const char* s) { return QString::fromLatin1(s); }
// An absent value becomes NULL. The totals take that as "no filter", while netPurchasedBySupplier
// takes it as "lines without a supplier".
QVariant supOptVar(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant supOptTime(const std::optional<QDateTime>& v) { return v ? QVariant(v->toSecsSinceEpoch()) : QVariant(); }

// The balance of one supplier_accounts row: opening plus purchases, less returns and payments out,
// plus refunds; a received bonus counts as 0. Opening 1000, purchases 5000, a return of 500, 3000
// paid and 200 refunded give 1000 + 5000 - 500 - 3000 + 200 = 2700. A negative result is an
// advance. The subqueries name supplier_accounts itself, so the expression needs a statement over
// that table without an alias.
const char* kOwedExpr =
    "opening_owed_paisa + COALESCE((SELECT SUM(CASE WHEN sp.kind = 'return' THEN -sp.amount_paisa ELSE sp.amount_paisa END) FROM "
    "supplier_purchases sp WHERE sp.supplier_party_id = supplier_accounts.party_id AND sp.business_id = supplier_accounts.business_id AND "
    "sp.deleted_at IS NULL), 0) + COALESCE((SELECT SUM(CASE WHEN spm.direction = 'in' AND COALESCE(spm.reason, '') = 'bonus' THEN 0 WHEN "
    "spm.direction = 'in' THEN spm.amount_paisa ELSE -spm.amount_paisa END) FROM supplier_payments spm WHERE spm.supplier_party_id = "
    "supplier_accounts.party_id AND spm.business_id = supplier_accounts.business_id AND spm.deleted_at IS NULL), 0)";

// The net quantity of a purchase line, over the joins pi, sup, prod.
const char* kNetQty =
    "CAST(SUM(COALESCE(pi.qty, 0) * (CASE WHEN sup.kind = 'return' THEN -1 ELSE 1 END) * (CASE WHEN prod.pack_size > 0 AND "
    "TRIM(COALESCE(prod.pack_unit, '')) <> '' AND LOWER(TRIM(COALESCE(pi.unit, ''))) = LOWER(TRIM(prod.pack_unit)) THEN prod.pack_size "
    "ELSE 1 END)) AS REAL)";
// A line counts only while its purchase is not deleted. Its product is its own product_id or, when
// that is NULL, the one of its variant. The LEFT JOINs keep lines that have neither; their pack
// factor in kNetQty is then 1.
const char* kNetJoins =
    " FROM purchase_items pi JOIN supplier_purchases sup ON sup.id = pi.purchase_id AND sup.deleted_at IS NULL "
    "LEFT JOIN product_variants pv ON pv.id = pi.variant_id LEFT JOIN products prod ON prod.id = COALESCE(pi.product_id, pv.product_id)";

// Reads by position, so each totals statement must select these six sums in exactly this order.
SupplierTotals readTotals(const sqlite::Statement& s) {
  SupplierTotals t;
  t.purchasedPaisa = s.i64(0);
  t.returnedPaisa = s.i64(1);
  t.paidPaisa = s.i64(2);
  t.refundedPaisa = s.i64(3);
  t.owedPaisa = s.i64(4);
  t.advancePaisa = s.i64(5);
  return t;
}

}  // namespace

// With no WHERE, this rewrites all accounts, deleted ones included. Each value is computed afresh
// from the rows, so running it twice gives the same result.
void recomputeSupplierBalances(sqlite::Connection& c) { c.run(supq("UPDATE supplier_accounts SET owed_paisa = ") + supq(kOwedExpr)); }

// The qualifier is needed: inside the class the bare name finds this method, which takes no
// argument, and not the free function.
void SupplierQueries::recomputeSupplierBalances() { qirvane::recomputeSupplierBalances(db_.connection()); }

// Deleted accounts are listed too. These are account ids, the kind recomputeSupplierBalancesOf
// expects, not party ids.
QStringList SupplierQueries::supplierAccountIds() {
  return query::queryMapped<QString>(db_.connection(), QStringLiteral("SELECT id FROM supplier_accounts ORDER BY id"),
                                     [](const sqlite::Statement& s) { return s.text(0); });
}

void SupplierQueries::recomputeSupplierBalancesOf(const QStringList& accountIds) {
  if (accountIds.isEmpty()) return;
  // The text grows with the number of ids, so caching it would keep one statement per list length.
  // The ids are the only parameters, bound from 1, and the list has to fit within SQLite's limit
  // on bound parameters.
  auto st = db_.connection().prepareUncached(supq("UPDATE supplier_accounts SET owed_paisa = ") + supq(kOwedExpr) + supq(" WHERE id IN (") +
                                             query::placeholders(accountIds.size()) + supq(")"));
  query::bindList(st, 1, accountIds);
  st.run();
}

// Takes the account's id, not the supplier's party id; an id that matches no account updates
// nothing.
void SupplierQueries::rebuildSupplierCache(const QString& supplierAccountId) {
  db_.connection().run(supq("UPDATE supplier_accounts SET owed_paisa = ") + supq(kOwedExpr) + supq(" WHERE id = ?"), supplierAccountId);
}

SupplierTotals SupplierQueries::supplierTotals(const QString& businessId, const std::optional<QString>& partyId,
                                               const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  return supplierTotalsOn(db_.connection(), businessId, partyId, from, to);
}

SupplierTotals SupplierQueries::supplierTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QString>& partyId,
                                                 const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  // This fragment and the next leave a parenthesis and a trailing AND open; the code that joins
  // them adds the kind or direction test and closes it. The inner join on live parties drops the
  // rows of deleted suppliers and those without a supplier. Both date bounds are inclusive.
  const char* purchases =
      "(SELECT COALESCE(SUM(t.amount_paisa), 0) FROM supplier_purchases t JOIN parties p ON p.id = t.supplier_party_id AND p.deleted_at IS "
      "NULL WHERE t.business_id = ?1 AND t.deleted_at IS NULL AND (?2 IS NULL OR t.supplier_party_id = ?2) AND (?3 IS NULL OR "
      "t.purchase_date >= ?3) AND (?4 IS NULL OR t.purchase_date <= ?4) AND ";
  const char* payments =
      "(SELECT COALESCE(SUM(t.amount_paisa), 0) FROM supplier_payments t JOIN parties p ON p.id = t.supplier_party_id AND p.deleted_at IS "
      "NULL WHERE t.business_id = ?1 AND t.deleted_at IS NULL AND (?2 IS NULL OR t.supplier_party_id = ?2) AND (?3 IS NULL OR "
      "t.payment_date >= ?3) AND (?4 IS NULL OR t.payment_date <= ?4) AND ";
  const char* accounts =
      "FROM supplier_accounts a JOIN parties p ON p.id = a.party_id AND p.deleted_at IS NULL WHERE a.business_id = ?1 AND a.deleted_at IS "
      "NULL AND (?2 IS NULL OR a.party_id = ?2)";
  // The last two sums split the accounts by sign and do not net them: balances of 500 and -200
  // give 500 owed and 200 in advance. They ignore ?3 and ?4, so a date range narrows the purchases
  // and payments but not the balances. Received bonuses are left out of the refunds, as in
  // kOwedExpr.
  QString sql = supq("SELECT ") + supq(purchases) + supq("t.kind <> 'return'), ") + supq(purchases) + supq("t.kind = 'return'), ") +
                supq(payments) + supq("t.direction <> 'in'), ") + supq(payments) +
                supq("t.direction = 'in' AND COALESCE(t.reason, '') <> 'bonus'), (SELECT COALESCE(SUM(CASE WHEN a.owed_paisa > 0 THEN "
                     "a.owed_paisa ELSE 0 END), 0) ") +
                supq(accounts) + supq("), (SELECT COALESCE(SUM(CASE WHEN a.owed_paisa < 0 THEN -a.owed_paisa ELSE 0 END), 0) ") + supq(accounts) +
                supq(")");
  // One supplier's sums read that supplier's rows through the (business, supplier)
  // indexes; the "either" form of the condition would read every row of the shop.
  if (partyId) {
    // The searched text must stay identical to the fragments above, spaces included, because
    // replace silently does nothing without a match. ?2 remains in the statement, so the binds are
    // the same in both forms.
    sql.replace(supq("(?2 IS NULL OR t.supplier_party_id = ?2)"), supq("t.supplier_party_id = ?2"));
    sql.replace(supq("(?2 IS NULL OR a.party_id = ?2)"), supq("a.party_id = ?2"));
  }
  return query::queryMapped<SupplierTotals>(c, sql, readTotals, businessId, supOptVar(partyId), supOptTime(from), supOptTime(to))
      .value(0);
}

std::shared_ptr<Watch<SupplierTotals>> SupplierQueries::watchSupplierTotals(const QString& businessId, const std::optional<QString>& partyId,
                                                                            const std::optional<QDateTime>& from,
                                                                            const std::optional<QDateTime>& to) {
  // The lambda copies the arguments and holds the AppDb by pointer, so it outlives this
  // SupplierQueries without harm, but the AppDb must outlive it.
  return db_.watch<SupplierTotals>(
      [db = &db_, businessId, partyId, from, to] { return SupplierQueries(*db).supplierTotals(businessId, partyId, from, to); });
}

SupplierTotals SupplierQueries::bazaarTotals(const QString& businessId) { return bazaarTotalsOn(db_.connection(), businessId); }

// Sums the purchases and payments that have no supplier, which supplierTotalsOn leaves out.
// Without a supplier there is no account to read, so the owed and advance columns are literal
// zeros that keep the order readTotals expects.
SupplierTotals SupplierQueries::bazaarTotalsOn(sqlite::Connection& c, const QString& businessId) {
  const QString sql = supq(
      "SELECT (SELECT COALESCE(SUM(amount_paisa), 0) FROM supplier_purchases WHERE business_id = ?1 AND deleted_at IS NULL AND "
      "supplier_party_id IS NULL AND kind <> 'return'), (SELECT COALESCE(SUM(amount_paisa), 0) FROM supplier_purchases WHERE business_id = "
      "?1 AND deleted_at IS NULL AND supplier_party_id IS NULL AND kind = 'return'), (SELECT COALESCE(SUM(amount_paisa), 0) FROM "
      "supplier_payments WHERE business_id = ?1 AND deleted_at IS NULL AND supplier_party_id IS NULL AND direction <> 'in'), (SELECT "
      "COALESCE(SUM(amount_paisa), 0) FROM supplier_payments WHERE business_id = ?1 AND deleted_at IS NULL AND supplier_party_id IS NULL AND "
      "direction = 'in' AND COALESCE(reason, '') <> 'bonus'), 0, 0");
  return query::queryMapped<SupplierTotals>(c, sql, readTotals, businessId).value(0);
}

std::shared_ptr<Watch<SupplierTotals>> SupplierQueries::watchBazaarTotals(const QString& businessId) {
  return db_.watch<SupplierTotals>([db = &db_, businessId] { return SupplierQueries(*db).bazaarTotals(businessId); });
}

QList<SupplierListItem> SupplierQueries::supplierList(const QString& businessId, const SupplierListArgs& a) {
  return supplierListOn(db_.connection(), businessId, a);
}

// The inner SELECT computes balance and last purchase for each supplier; the outer one can then
// filter and sort on those names. A supplier without a live account still appears, with balance 0
// and no payment terms.
QList<SupplierListItem> SupplierQueries::supplierListOn(sqlite::Connection& c, const QString& businessId, const SupplierListArgs& a) {
  QString inner = supq(
      // The business beside the supplier in the bill and account lookups: both are indexed
      // business first, and without it each supplier's row read every bill of the shop.
      "SELECT p.*, COALESCE(sa.owed_paisa, 0) AS owed_paisa, sa.payment_terms_days AS terms_days, (SELECT MAX(x.purchase_date) FROM "
      "supplier_purchases x WHERE x.business_id = ?1 AND x.supplier_party_id = p.id AND x.deleted_at IS NULL) AS last_purchase FROM "
      "parties p LEFT JOIN supplier_accounts sa ON sa.business_id = ?1 AND sa.party_id = p.id AND sa.deleted_at IS NULL WHERE "
      "p.business_id = ?1 AND p.kind = 'supplier' AND p.deleted_at IS NULL");
  // These tests treat a missing account as 0, so such a supplier counts as settled. An unknown
  // filter value adds no condition.
  if (a.filter == supq("has_balance")) inner += supq(" AND COALESCE(sa.owed_paisa, 0) > 0");
  else if (a.filter == supq("advance")) inner += supq(" AND COALESCE(sa.owed_paisa, 0) < 0");
  else if (a.filter == supq("settled")) inner += supq(" AND COALESCE(sa.owed_paisa, 0) = 0");
  const QString text = a.query.trimmed();
  // Keeps only the digits 0 to 9 for the phone lookup, so "0300-12 34" searches for "03001234". A
  // search without digits skips that lookup and matches names only.
  QString digits;
  for (const QChar ch : text)
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) digits += ch;
  if (!text.isEmpty())
    // Matched as typed: a "%" or "_" in the search is a character, not a wildcard. Both
    // sides are lower-cased by the database's own rule, so a name is found by its own
    // spelling whatever letters it holds.
    inner += supq(" AND (instr(LOWER(p.name), LOWER(?2)) > 0 OR instr(LOWER(COALESCE(p.shop_name, '')), LOWER(?2)) > 0 OR (?3 <> '' AND EXISTS (SELECT "
                "1 FROM party_phones ph WHERE ph.party_id = p.id AND ph.deleted_at IS NULL AND instr(ph.phone, ?3) > 0)))");
  // Any bound on the last purchase also drops suppliers who have none, since comparing NULL is
  // never true. The amount bounds look at the size of the balance whatever its sign: an advance of
  // 500 (-500) passes a minimum of 300.
  QString sql = supq("SELECT * FROM (") + inner +
                supq(") t WHERE 1 = 1 AND (?6 IS NULL OR t.last_purchase >= ?6) AND (?7 IS NULL OR t.last_purchase <= ?7) AND (?8 IS NULL OR "
                   "ABS(t.owed_paisa) >= ?8) AND (?9 IS NULL OR ABS(t.owed_paisa) <= ?9)");
  // Combined with the "settled" filter this leaves no rows.
  if (a.hideZero) sql += supq(" AND t.owed_paisa <> 0");
  // The id breaks ties, so the same rows fall inside the limit each time. In "recent", IS NULL
  // yields 0 or 1 and so puts suppliers without purchases last. Any other sort value orders by
  // balance, with advances at the end.
  if (a.sort == supq("name")) sql += supq(" ORDER BY LOWER(t.name) ASC, t.id DESC");
  else if (a.sort == supq("recent")) sql += supq(" ORDER BY t.last_purchase IS NULL, t.last_purchase DESC, t.id DESC");
  else sql += supq(" ORDER BY t.owed_paisa DESC, t.id DESC");
  sql += supq(" LIMIT ?4 OFFSET ?5");
  auto s = c.prepareUncached(sql);
  s.bind(1, businessId);
  // ?2 and ?3 are in the text only when something was searched. Binding them is valid either way,
  // because ?9 is always present and SQLite counts parameters up to the highest number.
  s.bind(2, text);
  s.bind(3, digits);
  s.bind(4, qint64(a.limit));
  // The offset is fixed at 0, so more suppliers are reached by raising the limit, not by paging.
  s.bind(5, qint64(0));
  s.bind(6, supOptTime(a.from));
  s.bind(7, supOptTime(a.to));
  s.bind(8, a.minOwedPaisa ? QVariant(*a.minOwedPaisa) : QVariant());
  s.bind(9, a.maxOwedPaisa ? QVariant(*a.maxOwedPaisa) : QVariant());
  QList<SupplierListItem> out;
  // This step already stands on the first row, so the loop reads before it steps again; a plain
  // while loop would skip the first supplier.
  if (!s.step()) return out;
  db::PartiesTable::Reader reader(s);
  do {
    // The extra columns are read by name because p.* puts all party columns ahead of them. The
    // last purchase starts empty and is set below only when there is one.
    SupplierListItem item{std::nullopt, s.i64(supq("owed_paisa")), reader.read(), s.optI64(supq("terms_days"))};
    if (const auto lp = s.optI64(supq("last_purchase"))) item.lastPurchaseDate = QDateTime::fromSecsSinceEpoch(*lp);
    out.append(std::move(item));
  } while (s.step());
  return out;
}

std::shared_ptr<Watch<QList<SupplierListItem>>> SupplierQueries::watchSupplierList(const QString& businessId, const SupplierListArgs& args) {
  return db_.watch<QList<SupplierListItem>>([db = &db_, businessId, args] { return SupplierQueries(*db).supplierList(businessId, args); });
}

// Maps product id to net quantity in single units. With pack_size 12 and pack_unit "Box", 3 bought
// as "box" count 36 and a return of 6 in another unit takes off 6, leaving 30. Products whose net
// is zero or negative stay in the map; lines that lead to no product are dropped.
QHash<QString, double> SupplierQueries::netPurchasedBySupplier(const QString& businessId, const std::optional<QString>& supplierPartyId) {
  QHash<QString, double> out;
  auto s = db_.connection().prepare(supq("SELECT COALESCE(pi.product_id, pv.product_id) AS pid, ") + supq(kNetQty) + supq(" AS net_qty") +
                                    supq(kNetJoins) +
                                    supq(" WHERE pi.business_id = ?1 AND pi.deleted_at IS NULL AND pi.supplier_party_id IS ?2 GROUP BY pid "
                                       "HAVING pid IS NOT NULL"));
  s->bind(1, businessId);
  // The statement compares with IS, not "=", so a NULL here matches the lines without a supplier;
  // "=" would match none.
  s->bind(2, supOptVar(supplierPartyId));
  while (s->step()) out.insert(s->text(0), s->isNull(1) ? 0.0 : s->dbl(1));
  return out;
}

std::shared_ptr<Watch<QHash<QString, double>>> SupplierQueries::watchNetPurchasedBySupplier(const QString& businessId,
                                                                                           const std::optional<QString>& supplierPartyId) {
  return db_.watch<QHash<QString, double>>(
      [db = &db_, businessId, supplierPartyId] { return SupplierQueries(*db).netPurchasedBySupplier(businessId, supplierPartyId); });
}

// Gives one row per supplier with a positive net quantity, largest first. Purchases without a
// supplier form one group with neither id nor name, while deleted suppliers are left out.
// MAX(pr.name) merely picks the single name of each group.
QList<ProductSupplierQty> SupplierQueries::suppliersWhoSoldProduct(const QString& businessId, const QString& productId) {
  return query::queryMapped<ProductSupplierQty>(
      db_.connection(),
      supq("SELECT pi.supplier_party_id, MAX(pr.name), ") + supq(kNetQty) + supq(" AS net_qty") + supq(kNetJoins) +
          supq(" LEFT JOIN parties pr ON pr.id = pi.supplier_party_id WHERE pi.business_id = ?1 AND pi.deleted_at IS NULL AND "
             "COALESCE(pi.product_id, pv.product_id) = ?2 AND (pi.supplier_party_id IS NULL OR (pr.id IS NOT NULL AND pr.deleted_at IS "
             "NULL)) GROUP BY pi.supplier_party_id HAVING net_qty > 0 ORDER BY net_qty DESC"),
      [](const sqlite::Statement& s) { return ProductSupplierQty{s.isNull(2) ? 0.0 : s.dbl(2), s.optText(1), s.optText(0)}; }, businessId,
      productId);
}

std::shared_ptr<Watch<QList<ProductSupplierQty>>> SupplierQueries::watchSuppliersWhoSoldProduct(const QString& businessId,
                                                                                               const QString& productId) {
  return db_.watch<QList<ProductSupplierQty>>(
      [db = &db_, businessId, productId] { return SupplierQueries(*db).suppliersWhoSoldProduct(businessId, productId); });
}

QList<SupplierBonus> SupplierQueries::supplierBonusBySupplier(const QString& businessId, const QDate& from, const QDate& to,
                                                              const QString& noSupplierLabel) {
  return supplierBonusBySupplierOn(db_.connection(), businessId, from, to, noSupplierLabel);
}

// Adds up two kinds of rows as positive amounts: bonuses received and bonus cuts going out. 300
// received and 200 cut give 500 from 2 rows. In kOwedExpr they differ: the received bonus leaves
// the balance alone, while the cut lowers it like any other payment out.
QList<SupplierBonus> SupplierQueries::supplierBonusBySupplierOn(sqlite::Connection& c, const QString& businessId, const QDate& from,
                                                                const QDate& to, const QString& noSupplierLabel) {
  const qint64 start = QDateTime(from, QTime(0, 0)).toSecsSinceEpoch();
  // The end is the local midnight after the last day and is compared with "<", so that whole day
  // counts: 1 to 3 March runs up to, but not including, 4 March 00:00.
  const qint64 end = QDateTime(to.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
  // The label stands in for a missing supplier and also for a deleted one, whose name the join
  // withholds; a deleted supplier still keeps its own group and id. The two time bounds are
  // integers written into the text, which leaves ?1 and ?2 as the only binds.
  return query::queryMapped<SupplierBonus>(
      c,
      supq("SELECT p.supplier_party_id AS pid, COALESCE(pt.name, ?2) AS nm, COALESCE(SUM(p.amount_paisa), 0) AS v, COUNT(*) AS n FROM "
         "supplier_payments p LEFT JOIN parties pt ON pt.id = p.supplier_party_id AND pt.deleted_at IS NULL WHERE p.business_id = ?1 AND "
         "p.deleted_at IS NULL AND ((p.direction = 'in' AND p.reason = 'bonus') OR (p.direction = 'out' AND p.reason = 'bonus_cut')) AND "
         "p.payment_date >= ") +
          QString::number(start) + supq(" AND p.payment_date < ") + QString::number(end) +
          supq(" GROUP BY p.supplier_party_id HAVING v <> 0 ORDER BY v DESC, nm ASC"),
      [](const sqlite::Statement& s) { return SupplierBonus{s.i64(3), s.text(1), s.i64(2), s.optText(0)}; }, businessId, noSupplierLabel);
}

std::shared_ptr<Watch<QList<SupplierBonus>>> SupplierQueries::watchSupplierBonusBySupplier(const QString& businessId, const QDate& from,
                                                                                          const QDate& to, const QString& noSupplierLabel) {
  // The dates are captured when the watch is created, so a period that moves on with the calendar
  // needs a new watch.
  return db_.watch<QList<SupplierBonus>>([db = &db_, businessId, from, to, noSupplierLabel] {
    return SupplierQueries(*db).supplierBonusBySupplier(businessId, from, to, noSupplierLabel);
  });
}

}  // namespace qirvane
