/*
 * Keeps the counts of khatas by status and due date through one SQL statement, built by addKhatas,
 * that adds or subtracts the khatas its condition picks. Triggers, full rebuild and stepped fill
 * all use it, so they agree on which khatas count and under which key. Around an update, the
 * BEFORE trigger subtracts from the old rows and the AFTER trigger adds from the new ones. ensure
 * hands over rebuildAll as the fill, while startFill and then fillStep do the same work in ranges.
 */
#include "core/db/khata_status_counts.h"

#include "core/db/counted_khata_sql.h"
#include "core/db/kept_objects.h"

namespace qirvane::khata_status_counts {

namespace {

using Trigger = kept::TriggerDef;
using counted_khata_sql::when;

// The cache's name, as the fill's edge names it.
const char* kName = "khata_status_counts";

// The khatas one step of a fill covers, about 15 ms of work.
constexpr int kKhatasPerStep = 4000;

// What the shown active khatas that `where` chooses (over tk) add, times `sign`.
QString addKhatas(const char* sign, const QString& where) {
  // The upsert adds to the count already there, and a row that falls to 0 stays. With GROUP BY, no
  // matching khata gives no row, where a bare aggregate would give one with a NULL business_id
  // that the table refuses. A khata of business b owing 500 with no due date goes to (b, 1,
  // kNoDue); at balance 0 it goes to (b, 0, 0).
  return QStringLiteral(
             "INSERT INTO khata_status_counts (business_id, owing, due_date, khatas) SELECT tk.business_id, tk.balance_paisa > 0, "
             "CASE WHEN tk.balance_paisa > 0 THEN COALESCE(tk.due_date, %3) ELSE 0 END, %1 * COUNT(*) FROM khatas tk WHERE (%2) "
             "AND tk.deleted_at IS NULL AND tk.status = 'active' AND NOT EXISTS (SELECT 1 FROM khata_group_members th JOIN khata_groups "
             "tg ON tg.id = th.group_id WHERE th.khata_id = tk.id AND th.deleted_at IS NULL AND tg.deleted_at IS NULL AND tg.hidden = 1) "
             "AND %4 GROUP BY 1, 2, 3 ON CONFLICT (business_id, owing, due_date) DO UPDATE SET khatas = khatas + excluded.khatas;")
      .arg(QLatin1String(sign), where, QString::number(kNoDue), kept::notAheadOfFill(kName, QStringLiteral("tk.id")));
}

// IS NOT treats NULL as a value, so setting a first due date is a change. A balance going from 500
// to 300 keeps its key and fires nothing; from 500 to 0 it changes key.
const char* kKhataChanged =
    "OLD.id IS NOT NEW.id OR OLD.business_id IS NOT NEW.business_id OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.status IS NOT "
    "NEW.status OR OLD.due_date IS NOT NEW.due_date OR (OLD.balance_paisa > 0) IS NOT (NEW.balance_paisa > 0)";

QList<Trigger> triggers() {
  // Deleted memberships are picked too: addKhatas decides afresh what each khata adds, and an
  // unaffected one is subtracted and added back under the same key.
  const QString groupKhatas = QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id IN (%1))");
  // Must name each column kKhataChanged compares, or an update of just the omitted column would
  // fire neither trigger.
  const char* khataCols = "id, business_id, deleted_at, status, due_date, balance_paisa";
  const auto onKhatas = [&](const char* moment) {
    // Both moments share one condition, since a subtraction without its addition would leave a
    // count wrong.
    return when(QStringLiteral("%1 UPDATE OF %2 ON khatas").arg(QLatin1String(moment), QLatin1String(khataCols)).toLatin1().constData(),
                kKhataChanged);
  };
  return {
      {"khata_status_counts_khata_in", "AFTER INSERT ON khatas", addKhatas("1", QStringLiteral("tk.id = NEW.id"))},
      {"khata_status_counts_khata_before", onKhatas("BEFORE"), addKhatas("-1", QStringLiteral("tk.id = OLD.id"))},
      {"khata_status_counts_khata_after", onKhatas("AFTER"), addKhatas("1", QStringLiteral("tk.id = NEW.id"))},
      // Before the khata goes, while its memberships still say whether it counted.
      {"khata_status_counts_khata_out", "BEFORE DELETE ON khatas", addKhatas("-1", QStringLiteral("tk.id = OLD.id"))},
      {"khata_status_counts_member_before_in", kept::beforeNewRow("khata_group_members"), addKhatas("-1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"khata_status_counts_member_after_in", "AFTER INSERT ON khata_group_members", addKhatas("1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"khata_status_counts_member_before",
       when("BEFORE UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", counted_khata_sql::kMemberChanged),
       addKhatas("-1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"khata_status_counts_member_after",
       when("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", counted_khata_sql::kMemberChanged),
       addKhatas("1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"khata_status_counts_member_before_out", "BEFORE DELETE ON khata_group_members", addKhatas("-1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"khata_status_counts_member_after_out", "AFTER DELETE ON khata_group_members", addKhatas("1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"khata_status_counts_group_before_in", kept::beforeNewRow("khata_groups"), addKhatas("-1", groupKhatas.arg(QStringLiteral("NEW.id")))},
      {"khata_status_counts_group_after_in", "AFTER INSERT ON khata_groups", addKhatas("1", groupKhatas.arg(QStringLiteral("NEW.id")))},
      {"khata_status_counts_group_before", when("BEFORE UPDATE OF id, hidden, deleted_at ON khata_groups", counted_khata_sql::kGroupChanged),
       addKhatas("-1", groupKhatas.arg(QStringLiteral("OLD.id, NEW.id")))},
      {"khata_status_counts_group_after", when("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups", counted_khata_sql::kGroupChanged),
       addKhatas("1", groupKhatas.arg(QStringLiteral("OLD.id, NEW.id")))},
      {"khata_status_counts_group_before_out", "BEFORE DELETE ON khata_groups", addKhatas("-1", groupKhatas.arg(QStringLiteral("OLD.id")))},
      {"khata_status_counts_group_after_out", "AFTER DELETE ON khata_groups", addKhatas("1", groupKhatas.arg(QStringLiteral("OLD.id")))},
  };
}

// The key's order puts a business's owing rows together by due date, with kNoDue last.
const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS khata_status_counts (business_id TEXT NOT NULL, owing INTEGER NOT NULL, due_date INTEGER NOT NULL, "
    "khatas INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, owing, due_date)) WITHOUT ROWID";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c,
                    {{QStringLiteral("khatas"), QStringLiteral("khata_group_members"), QStringLiteral("khata_groups")},
                     {{kTable, QString::fromLatin1(kCreateTable)}, kept::fillUptoTable()},
                     {},
                     triggers()},
                    refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  // addKhatas leaves out khatas past a fill's edge, so an unfinished fill is ended first, or the
  // rebuild would miss them.
  kept::endAdding(c, kName);
  // Without this, the insert would add to the old counts and turn 3 into 6.
  c.exec(QStringLiteral("DELETE FROM khata_status_counts"));
  c.exec(addKhatas("1", QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM khata_status_counts"));
  // Set before the triggers return, or a new khata past the edge would be counted by its trigger
  // and again by its step.
  kept::startAdding(c, kName);
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  return kept::stepAdding(c, kName, at, QStringLiteral("khatas"), QStringLiteral("id"), kKhatasPerStep,
                          [&c](const QString& from, const QVariant& upper) {
                            // The upper bound is left out, so a khata on the border of two steps
                            // is not counted twice.
                            c.run(addKhatas("1", QStringLiteral("tk.id >= ?1 AND tk.id < ?2")), from, upper);
                          });
}

}  // namespace qirvane::khata_status_counts
