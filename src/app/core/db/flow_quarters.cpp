#include "core/db/flow_quarters.h"

#include "core/db/kept_objects.h"

namespace qirvane::flow_quarters {

namespace {

using Trigger = kept::TriggerDef;

// The quarter of the entry r (floored, also before 1970).
QString quarterOf(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.entry_date >= 0 THEN %1.entry_date / 900 ELSE (%1.entry_date - 899) / 900 END)").arg(r);
}

// The entry r counts.
QString counts(const QString& r) {
  return QStringLiteral("%1.deleted_at IS NULL AND %1.settlement IS NULL AND %1.entry_date IS NOT NULL AND %1.type IN ('received', 'gave')")
      .arg(r);
}

const char* kUpsert =
    " ON CONFLICT (business_id, quarter) DO UPDATE SET in_paisa = in_paisa + excluded.in_paisa, out_paisa = out_paisa + "
    "excluded.out_paisa;";

// What the entries that `where` chooses (over `r`, from `from`) add, times `sign`.
QString add(const char* sign, const QString& r, const QString& from, const QString& where) {
  return QStringLiteral(
             "INSERT INTO business_flow_quarters (business_id, quarter, in_paisa, out_paisa) SELECT %3.business_id, %4, "
             "%1 * COALESCE(SUM(CASE WHEN %3.type = 'received' THEN %3.amount_paisa END), 0), "
             "%1 * COALESCE(SUM(CASE WHEN %3.type = 'gave' THEN %3.amount_paisa END), 0)%2 WHERE (%5) AND %6 GROUP BY 1, 2")
             .arg(QLatin1String(sign), from, r, quarterOf(r), where, counts(r)) +
         QLatin1String(kUpsert);
}

// One entry row r (NEW or OLD), times `sign`.
QString addRow(const QString& r, const char* sign) { return add(sign, r, QString(), QStringLiteral("1")); }

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  return {
      {"business_flow_quarters_entry_in", "AFTER INSERT ON entries", addRow(N, "1")},
      {"business_flow_quarters_entry_change",
       "AFTER UPDATE OF business_id, entry_date, type, amount_paisa, settlement, deleted_at ON entries WHEN OLD.business_id IS NOT "
       "NEW.business_id OR OLD.entry_date IS NOT NEW.entry_date OR OLD.type IS NOT NEW.type OR OLD.amount_paisa IS NOT NEW.amount_paisa "
       "OR OLD.settlement IS NOT NEW.settlement OR OLD.deleted_at IS NOT NEW.deleted_at",
       addRow(O, "-1") + addRow(N, "1")},
      {"business_flow_quarters_entry_out", "AFTER DELETE ON entries", addRow(O, "-1")},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS business_flow_quarters (business_id TEXT NOT NULL, quarter INTEGER NOT NULL, "
    "in_paisa INTEGER NOT NULL DEFAULT 0, out_paisa INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, quarter)) WITHOUT ROWID";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c, {{QStringLiteral("entries")}, {{kTable, QString::fromLatin1(kCreateTable)}}, {}, triggers()}, refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM business_flow_quarters"));
  c.exec(add("1", QStringLiteral("e"), QStringLiteral(" FROM entries e"), QStringLiteral("1")));
}

}  // namespace qirvane::flow_quarters
