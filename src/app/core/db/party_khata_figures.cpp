/*
 * Keeps one summary row per party as plain SQL. A single SELECT, built by insertRows, works out
 * the rows for the full rebuild, the stepped fill and the triggers, so all three agree on what
 * counts. Whichever way is taken, the old rows of the chosen parties are deleted before the new
 * ones go in. ensure sets up the table, indexes and triggers; after a bulk write, startFill comes
 * first and fillStep then covers the parties range by range.
 */
#include "core/db/party_khata_figures.h"

#include "core/db/counted_khata_sql.h"
#include "core/db/kept_objects.h"

namespace qirvane::party_khata_figures {

namespace {

using Trigger = kept::TriggerDef;
using counted_khata_sql::when;

// The khata tk counts for the people list: live and in no live hidden group (the party's
// own state is the list's filter, not the figure's).
const char* kShown =
    "tk.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM khata_group_members th JOIN khata_groups tg ON tg.id = th.group_id "
    "WHERE th.khata_id = tk.id AND th.deleted_at IS NULL AND tg.deleted_at IS NULL AND tg.hidden = 1)";

// The rows of the parties that `where` chooses (over tp), worked out from their khatas.
QString insertRows(const QString& where) {
  // The condition and kShown go in with one two-argument arg call, so text inside either is not
  // substituted again. MIN skips NULL dates: a party whose only counted khata is closed, owes 500
  // and has no due date fails both HAVING tests and gets no row, while with a date it gets 0
  // active and that date.
  return QStringLiteral(
             "INSERT INTO party_khata_figures (party_id, business_id, active_khatas, min_due) SELECT tp.id, tp.business_id, "
             "COUNT(*) FILTER (WHERE tk.status = 'active'), MIN(tk.due_date) FILTER (WHERE tk.balance_paisa > 0) "
             "FROM parties tp JOIN khatas tk ON tk.party_id = tp.id WHERE (%1) AND %2 GROUP BY tp.id "
             "HAVING COUNT(*) FILTER (WHERE tk.status = 'active') > 0 OR MIN(tk.due_date) FILTER (WHERE tk.balance_paisa > 0) IS NOT NULL")
      .arg(where, QLatin1String(kShown));
}

// The rows of the parties whose ids the set expression names, worked out again.
QString redoParties(const QString& parties) {
  // The delete is needed twice over: a party that lost its last counted khata must lose its row,
  // and the insert would otherwise hit the primary key. When a khata moves from party A to B, the
  // list names both and both are worked out again.
  return QStringLiteral("DELETE FROM party_khata_figures WHERE party_id IN (%1); ").arg(parties) +
         insertRows(QStringLiteral("tp.id IN (%1)").arg(parties)) + QLatin1Char(';');
}

// The party is read from khatas as it stands when the trigger runs, so a member row naming no
// existing khata touches no party.
QString partiesOfKhatas(const QString& khatas) { return QStringLiteral("SELECT party_id FROM khatas WHERE id IN (%1)").arg(khatas); }

// IS NOT treats NULL as a value, so setting a first due date counts as a change, where <> would
// give NULL. The balance matters only by its sign: 500 to 300 changes no figure, 300 to 0 can
// change min_due.
const char* kKhataChanged =
    "OLD.party_id IS NOT NEW.party_id OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.status IS NOT NEW.status "
    "OR OLD.due_date IS NOT NEW.due_date OR (OLD.balance_paisa > 0) IS NOT (NEW.balance_paisa > 0)";
const char* kPartyChanged = "OLD.id IS NOT NEW.id OR OLD.business_id IS NOT NEW.business_id";

QList<Trigger> triggers() {
  // Deleted members are let through here. Redoing a party too many costs only work, since
  // insertRows applies the real filter.
  const QString groupParties =
      QStringLiteral("SELECT k.party_id FROM khatas k JOIN khata_group_members m ON m.khata_id = k.id WHERE m.group_id IN (%1)");
  return {
      {"party_khata_figures_khata_in", "AFTER INSERT ON khatas", redoParties(QStringLiteral("NEW.party_id"))},
      {"party_khata_figures_khata_change",
       when("AFTER UPDATE OF party_id, deleted_at, status, due_date, balance_paisa ON khatas", kKhataChanged),
       redoParties(QStringLiteral("OLD.party_id, NEW.party_id"))},
      {"party_khata_figures_khata_out", "AFTER DELETE ON khatas", redoParties(QStringLiteral("OLD.party_id"))},
      {"party_khata_figures_party_in", "AFTER INSERT ON parties", redoParties(QStringLiteral("NEW.id"))},
      {"party_khata_figures_party_change", when("AFTER UPDATE OF id, business_id ON parties", kPartyChanged),
       redoParties(QStringLiteral("OLD.id, NEW.id"))},
      {"party_khata_figures_party_out", "AFTER DELETE ON parties", redoParties(QStringLiteral("OLD.id"))},
      {"party_khata_figures_member_in", "AFTER INSERT ON khata_group_members",
       redoParties(partiesOfKhatas(QStringLiteral("NEW.khata_id")))},
      {"party_khata_figures_member_change",
       when("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", counted_khata_sql::kMemberChanged),
       redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id, NEW.khata_id")))},
      {"party_khata_figures_member_out", "AFTER DELETE ON khata_group_members",
       redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id")))},
      {"party_khata_figures_group_in", "AFTER INSERT ON khata_groups", redoParties(groupParties.arg(QStringLiteral("NEW.id")))},
      {"party_khata_figures_group_change", when("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups", counted_khata_sql::kGroupChanged),
       redoParties(groupParties.arg(QStringLiteral("OLD.id, NEW.id")))},
      // The members still name the group's khatas after it goes.
      {"party_khata_figures_group_out", "AFTER DELETE ON khata_groups", redoParties(groupParties.arg(QStringLiteral("OLD.id")))},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS party_khata_figures (party_id TEXT NOT NULL PRIMARY KEY, business_id TEXT NOT NULL, "
    "active_khatas INTEGER NOT NULL, min_due INTEGER) WITHOUT ROWID";

// The parties one step of a fill covers, about 15 ms of work.
constexpr int kPartiesPerStep = 2000;

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(
      c,
      {{QStringLiteral("khatas"), QStringLiteral("parties"), QStringLiteral("khata_group_members"), QStringLiteral("khata_groups")},
       {{kTable, QString::fromLatin1(kCreateTable)}},
       {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_party_khata_figures_due ON party_khata_figures (business_id, min_due) "
                       "WHERE min_due IS NOT NULL"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_party_khata_figures_active ON party_khata_figures (business_id, active_khatas) "
                       "WHERE active_khatas > 0")},
       triggers()},
      refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM party_khata_figures"));
  c.exec(insertRows(QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  // Until the steps reach them, parties untouched by a write have no row.
  c.exec(QStringLiteral("DELETE FROM party_khata_figures"));
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  return kept::stepOverKey(c, at, QStringLiteral("parties"), QStringLiteral("id"), kPartiesPerStep,
                           [&c](const QString& from, const QVariant& upper) {
                             // A trigger may have written rows in this range since the start, so
                             // they are cleared first. Both statements must keep the same
                             // half-open bounds, or rows would collide or go missing.
                             c.run(QStringLiteral("DELETE FROM party_khata_figures WHERE party_id >= ?1 AND party_id < ?2"), from, upper);
                             c.run(insertRows(QStringLiteral("tp.id >= ?1 AND tp.id < ?2")), from, upper);
                           });
}

}  // namespace qirvane::party_khata_figures
