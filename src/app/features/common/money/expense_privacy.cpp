/*
 * Finds which categories, expenses and repeating expenses of a business are personal, and decides
 * from such a set how a single row is shown. One category query is the base: the others nest it,
 * so the rule for what is personal stands in one place.
 */
#include "features/common/money/expense_privacy.h"

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

namespace {
// The personal categories of business ?1 (trashed ones included): flagged, or under a
// flagged parent of the same business.
const char* const kPersonalCats =
    "SELECT c.id FROM expense_categories c WHERE c.business_id = ?1 AND (c.is_personal = 1 OR c.parent_id IN "
    "(SELECT p.id FROM expense_categories p WHERE p.business_id = ?1 AND p.is_personal = 1))";

QSet<QString> idsOf(sqlite::Connection& c, const QString& sql, const QString& businessId) {
  QSet<QString> ids;
  const auto rows =
      query::queryMapped<QString>(c, sql, [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  for (const QString& id : rows) ids.insert(id);
  return ids;
}

// A table name cannot be bound as a parameter, so it is written into the SQL; the callers pass
// fixed names. ?1 is the same business in the outer and the nested query.
QString rowsInPersonal(const char* table) {
  return QStringLiteral("SELECT x.id FROM %1 x WHERE x.business_id = ?1 AND x.category_id IN (%2)")
      .arg(QLatin1String(table), QLatin1String(kPersonalCats));
}

// The reader keeps a bare pointer to the database, which must therefore outlive the watch.
std::shared_ptr<Watch<QSet<QString>>> watchIds(AppDb& db, QString sql, const QString& businessId) {
  AppDb* d = &db;
  return db.watch<QSet<QString>>([d, sql = std::move(sql), businessId] { return idsOf(d->connection(), sql, businessId); });
}
}  // namespace

// Rows from other tables are not masked. For an expense, a set not yet loaded or a missing id
// gives `unknown`, so a personal text does not flash up while loading.
ZaatiMask zaatiMaskOf(bool canSeePersonal, const std::optional<QSet<QString>>& personalIds, const QString& sourceTable,
                      const std::optional<QString>& sourceId) {
  if (canSeePersonal || sourceTable != u"expense") return ZaatiMask::none;
  if (!personalIds || !sourceId) return ZaatiMask::unknown;
  return personalIds->contains(*sourceId) ? ZaatiMask::personal : ZaatiMask::none;
}

std::shared_ptr<Watch<QSet<QString>>> watchPersonalCategoryIds(AppDb& db, const QString& businessId) {
  return watchIds(db, QString::fromLatin1(kPersonalCats), businessId);
}

std::shared_ptr<Watch<QSet<QString>>> watchPersonalExpenseIds(AppDb& db, const QString& businessId) {
  return watchIds(db, rowsInPersonal("expenses"), businessId);
}

std::shared_ptr<Watch<QSet<QString>>> watchPersonalRecurringIds(AppDb& db, const QString& businessId) {
  return watchIds(db, rowsInPersonal("recurring_expenses"), businessId);
}

QSet<QString> personalExpenseIdsOnce(AppDb& db, const QString& businessId) {
  return idsOf(db.connection(), rowsInPersonal("expenses"), businessId);
}

}  // namespace qirvane
