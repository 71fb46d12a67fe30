/*
 * Reads the soft-deleted rows of one business, with deleted_at as the mark of a trashed row. The
 * plain lists go through query::queryList, while the lists that need a name from another table go
 * through readJoined, which hands each row and its extra columns to a small lambda. Parties,
 * khatas, products and variants leave out rows that also stand in deleted_rows under their table's
 * name. Each watch method wraps the matching one-shot read in a closure, so a stream and a direct
 * call share the same SQL.
 */
#include "core/db/queries/trash_queries.h"

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

namespace {
QString tq(const char* s) { return QString::fromLatin1(s); }

// Rows of one table with extra joined columns, read with one reader per statement.
template <typename Table, typename R, typename Make, typename... A>
QList<R> readJoined(sqlite::Connection& c, const QString& sql, const QString& prefix, Make make, const A&... args) {
  QList<R> out;
  auto s = c.prepare(sql);
  query::detail::bindArgs(*s, args...);
  // The reader is built after the first step and reused for each row; an empty result returns
  // before one is made.
  if (!s->step()) return out;
  typename Table::Reader reader(*s, prefix);
  // The typed row and the extra columns must come from the same step, so make runs before the
  // statement moves on.
  do out.append(make(reader.read(), static_cast<const sqlite::Statement&>(*s)));
  while (s->step());
  return out;
}
}  // namespace

// Returns fixed SQL text for the WHERE clause; kind picks a branch and does not itself enter the
// statement. The text needs a query that names the parties table p. "customer" has no branch of
// its own and reaches the last line, so it lists guarantors too.
QString trashPeopleKindCondition(const QString& kind) {
  if (kind == tq("supplier")) return tq("p.kind = 'supplier'");
  // A party of another kind also counts as a guarantor while it has a khata_guarantors row that is
  // not deleted.
  if (kind == tq("guarantor"))
    return tq("(p.kind = 'guarantor' OR EXISTS (SELECT 1 FROM khata_guarantors g WHERE g.guarantor_party_id = p.id AND g.deleted_at IS NULL))");
  // A condition that is true for each row, so the AND chain around it stays valid SQL.
  if (kind == tq("any")) return tq("1");
  return tq("p.kind <> 'supplier'");
}

// The name test drops empty names and, since a comparison with NULL is not true in SQL, NULL names
// as well.
QList<db::Party> TrashQueries::trashedParties(const QString& businessId, const QString& kind) {
  return query::queryList<db::PartiesTable>(
      db_.connection(),
      tq("SELECT p.* FROM parties p WHERE p.business_id = ? AND p.deleted_at IS NOT NULL AND ") + trashPeopleKindCondition(kind) +
          tq(" AND p.name <> '' AND NOT EXISTS (SELECT 1 FROM deleted_rows d WHERE d.business_id = p.business_id "
            "AND d.table_name = 'parties' AND d.row_id = p.id) ORDER BY p.deleted_at DESC"),
      businessId);
}

QList<db::Khata> TrashQueries::trashedKhatas(const QString& businessId) {
  return query::queryList<db::KhatasTable>(
      db_.connection(),
      tq("SELECT k.* FROM khatas k WHERE k.business_id = ? AND k.deleted_at IS NOT NULL AND k.name <> '' AND NOT EXISTS "
        "(SELECT 1 FROM deleted_rows d WHERE d.business_id = k.business_id AND d.table_name = 'khatas' AND d.row_id = k.id) "
        "ORDER BY k.deleted_at DESC"),
      businessId);
}

QList<db::Product> TrashQueries::trashedProducts(const QString& businessId) {
  return query::queryList<db::ProductsTable>(
      db_.connection(),
      tq("SELECT p.* FROM products p WHERE p.business_id = ? AND p.deleted_at IS NOT NULL AND p.name <> '' AND NOT EXISTS "
        "(SELECT 1 FROM deleted_rows d WHERE d.business_id = p.business_id AND d.table_name = 'products' AND d.row_id = p.id) "
        "ORDER BY p.deleted_at DESC LIMIT 500"),
      businessId);
}

// The inner join keeps a variant whose product is itself trashed, with product_live 0, and drops
// one whose product row does not exist.
QList<TrashedVariant> TrashQueries::trashedVariantRows(const QString& businessId) {
  return readJoined<db::ProductVariantsTable, TrashedVariant>(
      db_.connection(),
      tq("SELECT v.*, p.deleted_at IS NULL AS product_live, p.name AS product_name FROM product_variants v "
        "JOIN products p ON p.id = v.product_id WHERE v.business_id = ? AND v.deleted_at IS NOT NULL AND v.name <> '' AND NOT EXISTS "
        "(SELECT 1 FROM deleted_rows d WHERE d.business_id = v.business_id AND d.table_name = 'product_variants' AND d.row_id = v.id) "
        "ORDER BY v.deleted_at DESC LIMIT 500"),
      {}, [](db::ProductVariant v, const sqlite::Statement& s) {
        // The initializers follow the declared order of TrashedVariant's fields, and the labels
        // must match those in the SELECT.
        return TrashedVariant{s.i64(tq("product_live")) != 0, s.text(tq("product_name")), std::move(v)};
      },
      businessId);
}

// Settlement entries are left out, except discounts on a khata that is not closed: for a closed or
// absent khata the subquery gives NULL, and NULL = 1 is not true. The LEFT JOINs keep an entry
// without a khata or party, with the names read as optional.
QList<TrashedEntry> TrashQueries::trashedEntriesDetailed(const QString& businessId) {
  return readJoined<db::EntriesTable, TrashedEntry>(
      db_.connection(),
      tq("SELECT e.*, k.name AS trash_khata_name, pa.name AS trash_party_name FROM entries e "
        "LEFT JOIN khatas k ON k.id = e.khata_id LEFT JOIN parties pa ON pa.id = k.party_id "
        "WHERE e.business_id = ? AND e.deleted_at IS NOT NULL AND (e.settlement IS NULL OR (e.settlement = 'discount' AND "
        "(SELECT 1 FROM khatas trash_k WHERE trash_k.id = e.khata_id AND trash_k.status <> 'closed' LIMIT 1) = 1)) "
        "ORDER BY e.deleted_at DESC"),
      {}, [](db::Entry e, const sqlite::Statement& s) {
        return TrashedEntry{std::move(e), s.optText(tq("trash_khata_name")), s.optText(tq("trash_party_name"))};
      },
      businessId);
}

// The inner join means that a trashed party without khatas has no key here, which differs from a
// balance of 0. Khatas of 500 and -200 paisa give 300.
QHash<QString, qint64> TrashQueries::trashedPartyBalances(const QString& businessId) {
  QHash<QString, qint64> out;
  auto s = db_.connection().prepare(
      tq("SELECT k.party_id, COALESCE(SUM(k.balance_paisa), 0) FROM khatas k JOIN parties p ON p.id = k.party_id "
        "WHERE p.business_id = ? AND p.deleted_at IS NOT NULL GROUP BY k.party_id"));
  // Parameters count from 1, while result columns count from 0.
  s->bind(1, businessId);
  while (s->step()) out.insert(s->text(0), s->i64(1));
  return out;
}

QSet<QString> TrashQueries::trashedPartyIdSet(const QString& businessId) { return trashedPartyIdSetOn(db_.connection(), businessId); }

// Takes the connection as an argument, so it needs no TrashQueries object and can read on a
// connection other than the AppDb's own.
QSet<QString> TrashQueries::trashedPartyIdSetOn(sqlite::Connection& c, const QString& businessId) {
  const auto ids = query::queryMapped<QString>(
      c, tq("SELECT id FROM parties WHERE business_id = ? AND deleted_at IS NOT NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  return QSet<QString>(ids.begin(), ids.end());
}

// The closure holds the AppDb's address and copies of the strings, not this object, so a
// short-lived TrashQueries can start a watch. The AppDb must still exist whenever the closure
// runs.
std::shared_ptr<Watch<QList<db::Party>>> TrashQueries::watchTrashedParties(const QString& businessId, const QString& kind) {
  return db_.watch<QList<db::Party>>([db = &db_, businessId, kind] { return TrashQueries(*db).trashedParties(businessId, kind); });
}
std::shared_ptr<Watch<QList<db::Party>>> TrashQueries::watchTrashedSuppliers(const QString& businessId) {
  return watchTrashedParties(businessId, tq("supplier"));
}
std::shared_ptr<Watch<QList<db::Khata>>> TrashQueries::watchTrashedKhatas(const QString& businessId) {
  return db_.watch<QList<db::Khata>>([db = &db_, businessId] { return TrashQueries(*db).trashedKhatas(businessId); });
}
std::shared_ptr<Watch<QList<db::Product>>> TrashQueries::watchTrashedProducts(const QString& businessId) {
  return db_.watch<QList<db::Product>>([db = &db_, businessId] { return TrashQueries(*db).trashedProducts(businessId); });
}
std::shared_ptr<Watch<QList<TrashedVariant>>> TrashQueries::watchTrashedVariantRows(const QString& businessId) {
  return db_.watch<QList<TrashedVariant>>([db = &db_, businessId] { return TrashQueries(*db).trashedVariantRows(businessId); });
}
std::shared_ptr<Watch<QList<TrashedEntry>>> TrashQueries::watchTrashedEntriesDetailed(const QString& businessId) {
  return db_.watch<QList<TrashedEntry>>([db = &db_, businessId] { return TrashQueries(*db).trashedEntriesDetailed(businessId); });
}
std::shared_ptr<Watch<QHash<QString, qint64>>> TrashQueries::watchTrashedPartyBalances(const QString& businessId) {
  return db_.watch<QHash<QString, qint64>>([db = &db_, businessId] { return TrashQueries(*db).trashedPartyBalances(businessId); });
}

}  // namespace qirvane
