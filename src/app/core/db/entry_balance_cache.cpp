#include "core/db/entry_balance_cache.h"

#include "core/db/kept_objects.h"

namespace qirvane::entry_balance_cache {

namespace {

// What one entry row (NEW or OLD) adds to its khata's balance.
QString signedAmount(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'received' THEN -%1.amount_paisa ELSE %1.amount_paisa END)").arg(r);
}

// A live row r joins its balance (the row made when it is the first).
QString addEntry(const QString& r) {
  return QStringLiteral(
             "INSERT INTO khata_entry_balances (business_id, khata_id, balance_paisa) SELECT %1.business_id, %1.khata_id, %2 "
             "WHERE %1.deleted_at IS NULL ON CONFLICT (business_id, khata_id) DO UPDATE SET balance_paisa = balance_paisa + "
             "excluded.balance_paisa;")
      .arg(r, signedAmount(r));
}

// A row r that was live leaves its balance.
QString removeEntry(const QString& r) {
  return QStringLiteral(
             "UPDATE khata_entry_balances SET balance_paisa = balance_paisa - %2 WHERE %1.deleted_at IS NULL AND business_id = "
             "%1.business_id AND khata_id = %1.khata_id;")
      .arg(r, signedAmount(r));
}

using Trigger = kept::TriggerDef;

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  return {
      {"khata_entry_balances_in", "AFTER INSERT ON entries", addEntry(N)},
      {"khata_entry_balances_change", "AFTER UPDATE OF business_id, khata_id, type, amount_paisa, deleted_at ON entries",
       removeEntry(O) + addEntry(N)},
      {"khata_entry_balances_out", "AFTER DELETE ON entries", removeEntry(O)},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS khata_entry_balances (business_id TEXT NOT NULL, khata_id TEXT NOT NULL, balance_paisa INTEGER NOT "
    "NULL DEFAULT 0, PRIMARY KEY (business_id, khata_id)) WITHOUT ROWID";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c, {{QStringLiteral("entries")}, {{kTable, QString::fromLatin1(kCreateTable)}}, {}, triggers()}, refill, &rebuildAll);
}

namespace {

// The balances of the entries whose khata id `khataIn` (a condition over e.khata_id) takes.
QString balancesSql(const QString& khataIn) {
  return QStringLiteral("INSERT INTO khata_entry_balances (business_id, khata_id, balance_paisa) SELECT e.business_id, e.khata_id, "
                        "SUM(%1) FROM entries e WHERE e.deleted_at IS NULL AND %2 GROUP BY e.business_id, e.khata_id")
      .arg(signedAmount(QStringLiteral("e")), khataIn);
}

// The entries of about this many khatas in one step of a fill.
constexpr int kKhatasPerStep = 400;

}  // namespace

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM khata_entry_balances"));
  c.exec(balancesSql(QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM khata_entry_balances"));
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  // The khatas' ids mark the ranges; an entry of a khata this file lacks falls in one too.
  return kept::stepOverKey(c, at, QStringLiteral("khatas"), QStringLiteral("id"), kKhatasPerStep,
                           [&c](const QString& from, const QVariant& upper) {
                             c.run(QStringLiteral("DELETE FROM khata_entry_balances WHERE khata_id >= ?1 AND khata_id < ?2"), from, upper);
                             c.run(balancesSql(QStringLiteral("e.khata_id >= ?1 AND e.khata_id < ?2")), from, upper);
                           });
}

}  // namespace qirvane::entry_balance_cache
