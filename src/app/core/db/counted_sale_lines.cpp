#include "core/db/counted_sale_lines.h"

#include "core/db/kept_objects.h"

namespace qirvane::counted_sale_lines {

namespace {

const char* kColumns = "id, business_id, sale_date, product_id, name, unit, qty, amount_paisa, unit_cost_paisa, cost_value_paisa";

// The same columns of the sale line r (a row alias, NEW or OLD).
QString columnsOf(const QString& r) {
  return QStringLiteral("%1.id, %1.business_id, %1.sale_date, %1.product_id, %1.name, %1.unit, %1.qty, %1.amount_paisa, "
                        "%1.unit_cost_paisa, %1.cost_value_paisa")
      .arg(r);
}

// The sale line r counts: live, and its entry live, a "gave" and on a khata in no live
// hidden group, or its counter sale live and no return. The hidden khatas are probed by
// the entry's khata (a trigger's statement runs for one row; a set read per statement
// would be read again for every row).
QString counts(const QString& r) {
  return QStringLiteral(
             "%1.deleted_at IS NULL AND ((%1.entry_id IS NOT NULL AND EXISTS (SELECT 1 FROM entries ce WHERE ce.id = %1.entry_id AND "
             "ce.deleted_at IS NULL AND ce.type = 'gave' AND NOT EXISTS (SELECT 1 FROM khata_group_members chm JOIN khata_groups chg ON "
             "chg.id = chm.group_id WHERE chm.khata_id = ce.khata_id AND chm.deleted_at IS NULL AND chg.deleted_at IS NULL AND "
             "chg.hidden = 1))) OR (%1.counter_sale_id IS NOT NULL AND EXISTS (SELECT 1 FROM counter_sales ccs WHERE ccs.id = "
             "%1.counter_sale_id AND ccs.deleted_at IS NULL AND COALESCE(ccs.kind, '') <> 'return')))")
      .arg(r);
}

// The sale lines (alias s) that `where` chooses, checked again: their rows out, then the
// ones that count back in.
QString recheck(const QString& where) {
  return QStringLiteral(
             "DELETE FROM counted_sale_lines WHERE id IN (SELECT s.id FROM sale_items s WHERE %1); INSERT OR REPLACE INTO "
             "counted_sale_lines (%2) SELECT %3 FROM sale_items s WHERE (%1) AND %4;")
      .arg(where, QLatin1String(kColumns), columnsOf(QStringLiteral("s")), counts(QStringLiteral("s")));
}

// The sale lines of the entries on the khatas in `khataIds` (an SQL list or subquery).
QString linesOfKhatas(const QString& khataIds) {
  return QStringLiteral("s.entry_id IN (SELECT le.id FROM entries le WHERE le.khata_id IN (%1))").arg(khataIds);
}

// The group with id g (an expression) is live and hidden.
QString liveHidden(const QString& g) {
  return QStringLiteral("EXISTS (SELECT 1 FROM khata_groups wg WHERE wg.id = %1 AND wg.hidden = 1 AND wg.deleted_at IS NULL)").arg(g);
}

// The khatas that are members of the groups in `groupIds` (trashed memberships too).
QString membersOf(const QString& groupIds) {
  return QStringLiteral("SELECT mk.khata_id FROM khata_group_members mk WHERE mk.group_id IN (%1)").arg(groupIds);
}

using Trigger = kept::TriggerDef;

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  const QString lineIn = QStringLiteral("INSERT OR REPLACE INTO counted_sale_lines (%1) SELECT %2 WHERE %3;")
                             .arg(QLatin1String(kColumns), columnsOf(N), counts(N));
  const QString groupHiddenBefore = QStringLiteral("(OLD.hidden = 1 AND OLD.deleted_at IS NULL)");
  const QString groupHiddenAfter = QStringLiteral("(NEW.hidden = 1 AND NEW.deleted_at IS NULL)");
  return {
      // A sale line written: its row made again from it (a replaced row's too).
      {"counted_sale_lines_line_in", "AFTER INSERT ON sale_items",
       QStringLiteral("DELETE FROM counted_sale_lines WHERE id = NEW.id; ") + lineIn},
      {"counted_sale_lines_line_change",
       "AFTER UPDATE OF id, business_id, sale_date, deleted_at, entry_id, counter_sale_id, product_id, name, unit, qty, amount_paisa, "
       "unit_cost_paisa, cost_value_paisa ON sale_items",
       QStringLiteral("DELETE FROM counted_sale_lines WHERE id IN (OLD.id, NEW.id); ") + lineIn},
      {"counted_sale_lines_line_out", "AFTER DELETE ON sale_items", QStringLiteral("DELETE FROM counted_sale_lines WHERE id = OLD.id;")},
      // An entry written: its lines checked again (lines pulled before their entry count
      // from when it arrives).
      {"counted_sale_lines_entry_in", "AFTER INSERT ON entries", recheck(QStringLiteral("s.entry_id = NEW.id"))},
      {"counted_sale_lines_entry_change",
       "AFTER UPDATE OF id, deleted_at, type, khata_id ON entries WHEN OLD.id IS NOT NEW.id OR OLD.deleted_at IS NOT NEW.deleted_at OR "
       "OLD.type IS NOT NEW.type OR OLD.khata_id IS NOT NEW.khata_id",
       recheck(QStringLiteral("s.entry_id IN (OLD.id, NEW.id)"))},
      // Only a live "gave" made its lines count (a bulk delete passes the others by).
      {"counted_sale_lines_entry_out", "AFTER DELETE ON entries WHEN OLD.deleted_at IS NULL AND OLD.type = 'gave'",
       recheck(QStringLiteral("s.entry_id = OLD.id"))},
      {"counted_sale_lines_counter_in", "AFTER INSERT ON counter_sales", recheck(QStringLiteral("s.counter_sale_id = NEW.id"))},
      {"counted_sale_lines_counter_change",
       "AFTER UPDATE OF id, deleted_at, kind ON counter_sales WHEN OLD.id IS NOT NEW.id OR OLD.deleted_at IS NOT NEW.deleted_at OR "
       "OLD.kind IS NOT NEW.kind",
       recheck(QStringLiteral("s.counter_sale_id IN (OLD.id, NEW.id)"))},
      {"counted_sale_lines_counter_out",
       "AFTER DELETE ON counter_sales WHEN OLD.deleted_at IS NULL AND COALESCE(OLD.kind, '') <> 'return'",
       recheck(QStringLiteral("s.counter_sale_id = OLD.id"))},
      // Memberships matter only in a live hidden group (its state is not changed by them).
      {"counted_sale_lines_member_in", QStringLiteral("AFTER INSERT ON khata_group_members WHEN ") + liveHidden(QStringLiteral("NEW.group_id")),
       recheck(linesOfKhatas(QStringLiteral("NEW.khata_id")))},
      {"counted_sale_lines_member_change",
       QStringLiteral("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members WHEN (OLD.khata_id IS NOT NEW.khata_id OR "
                      "OLD.group_id IS NOT NEW.group_id OR OLD.deleted_at IS NOT NEW.deleted_at) AND (") +
           liveHidden(QStringLiteral("OLD.group_id")) + QStringLiteral(" OR ") + liveHidden(QStringLiteral("NEW.group_id")) + QLatin1Char(')'),
       recheck(linesOfKhatas(QStringLiteral("OLD.khata_id, NEW.khata_id")))},
      {"counted_sale_lines_member_out", QStringLiteral("AFTER DELETE ON khata_group_members WHEN ") + liveHidden(QStringLiteral("OLD.group_id")),
       recheck(linesOfKhatas(QStringLiteral("OLD.khata_id")))},
      // A group matters while it is live and hidden, before or after the change.
      {"counted_sale_lines_group_in", QStringLiteral("AFTER INSERT ON khata_groups WHEN ") + groupHiddenAfter,
       recheck(linesOfKhatas(membersOf(QStringLiteral("NEW.id"))))},
      {"counted_sale_lines_group_change",
       QStringLiteral("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups WHEN (OLD.id IS NOT NEW.id OR OLD.hidden IS NOT NEW.hidden OR "
                      "OLD.deleted_at IS NOT NEW.deleted_at) AND (") +
           groupHiddenBefore + QStringLiteral(" OR ") + groupHiddenAfter + QLatin1Char(')'),
       recheck(linesOfKhatas(membersOf(QStringLiteral("OLD.id, NEW.id"))))},
      {"counted_sale_lines_group_out", QStringLiteral("AFTER DELETE ON khata_groups WHEN ") + groupHiddenBefore,
       recheck(linesOfKhatas(membersOf(QStringLiteral("OLD.id"))))},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS counted_sale_lines (id TEXT NOT NULL PRIMARY KEY, business_id TEXT, sale_date INTEGER, product_id TEXT, "
    "name TEXT, unit TEXT, qty REAL, amount_paisa INTEGER, unit_cost_paisa INTEGER, cost_value_paisa INTEGER) WITHOUT ROWID";
const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS idx_counted_sale_lines_window ON counted_sale_lines (business_id, sale_date, product_id, name, unit, "
    "qty, amount_paisa, unit_cost_paisa, cost_value_paisa)";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c,
                    {{QStringLiteral("sale_items"), QStringLiteral("entries"), QStringLiteral("counter_sales"), QStringLiteral("khata_groups"),
                      QStringLiteral("khata_group_members")},
                     {{kTable, QString::fromLatin1(kCreateTable)}},
                     {QString::fromLatin1(kCreateIndex)},
                     triggers()},
                    refill, &rebuildAll);
}

namespace {

// The rows of the counted lines among those `lineIn` (a condition over s) takes.
QString linesSql(const QString& lineIn) {
  return QStringLiteral("INSERT INTO counted_sale_lines (%1) SELECT %2 FROM sale_items s WHERE %4 AND %3")
      .arg(QLatin1String(kColumns), columnsOf(QStringLiteral("s")), counts(QStringLiteral("s")), lineIn);
}

// The sale lines in one step of a fill.
constexpr int kLinesPerStep = 4000;

}  // namespace

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM counted_sale_lines"));
  c.exec(linesSql(QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM counted_sale_lines"));
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  return kept::stepOverKey(c, at, QStringLiteral("sale_items"), QStringLiteral("id"), kLinesPerStep,
                           [&c](const QString& from, const QVariant& upper) {
                             c.run(QStringLiteral("DELETE FROM counted_sale_lines WHERE id >= ?1 AND id < ?2"), from, upper);
                             c.run(linesSql(QStringLiteral("s.id >= ?1 AND s.id < ?2")), from, upper);
                           });
}

}  // namespace qirvane::counted_sale_lines
