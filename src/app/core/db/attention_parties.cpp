/*
 * Keeps the attention_parties table in step with the khatas, khata_cache, parties, group members
 * and groups it is worked out from. One INSERT ... SELECT computes the rows for whichever khatas a
 * condition picks, and the triggers, the full rebuild and the stepped fill all build on it, so
 * they agree on which party gets a row. Rows are not adjusted in place: the affected ones are
 * deleted and computed again. The triggers do this per party inside the write, rebuildAll for the
 * whole table, fillStep for one range of party ids at a time.
 */
#include "core/db/attention_parties.h"

#include "core/db/counted_khata_sql.h"
#include "core/db/kept_objects.h"

namespace qirvane::attention_parties {

namespace {

using Trigger = kept::TriggerDef;
using namespace counted_khata_sql;

// Owing with an effective due date (over tk and tc); the khata must count as well.
const char* kDueKhata =
    "tk.balance_paisa > 0 AND COALESCE(tc.installment_due, tk.due_date) IS NOT NULL";

// The rows of the parties whose khatas `where` chooses (over tk), worked out from them.
QString insertRows(const QString& where) {
  // The installment date wins over the khata's own date even when it is later; MIN then picks
  // across khatas. With khata A due at 100 but its installment at 300, and khata B due at 200
  // without a cache row, first_due is 200. The LEFT JOIN is what keeps B in.
  return QStringLiteral(
             "INSERT INTO attention_parties (party_id, business_id, first_due) SELECT tk.party_id, tk.business_id, "
             "MIN(COALESCE(tc.installment_due, tk.due_date)) FROM khatas tk JOIN parties tp ON tp.id = tk.party_id "
             "LEFT JOIN khata_cache tc ON tc.khata_id = tk.id WHERE (%1) AND %2 AND %3 GROUP BY tk.party_id, tk.business_id")
      .arg(where, QLatin1String(kDueKhata), QLatin1String(kCounts));
}

// The rows of the parties whose ids the set expression names, worked out again.
QString redoParties(const QString& parties) {
  // The delete has to come first: the plain INSERT would break the primary key on a row still
  // there, and a party that no longer qualifies must end up with none.
  return QStringLiteral("DELETE FROM attention_parties WHERE party_id IN (%1); ").arg(parties) +
         insertRows(QStringLiteral("tk.party_id IN (%1)").arg(parties)) + QLatin1Char(';');
}

// The parties of the khatas whose ids the set expression names.
QString partiesOfKhatas(const QString& khatas) { return QStringLiteral("SELECT party_id FROM khatas WHERE id IN (%1)").arg(khatas); }

// IS NOT also compares NULLs, where <> would yield NULL and miss a date being set or cleared. Only
// the balance's crossing of zero matters: 500 to 300 changes no row, 300 to 0 does.
const char* kKhataChanged =
    "OLD.party_id IS NOT NEW.party_id OR OLD.business_id IS NOT NEW.business_id OR OLD.deleted_at IS NOT NEW.deleted_at "
    "OR OLD.due_date IS NOT NEW.due_date OR (OLD.balance_paisa > 0) IS NOT (NEW.balance_paisa > 0)";

// Updates name both the OLD and NEW keys, so a khata moved between parties corrects both. Deletes
// on khatas use OLD.party_id directly, as the row can no longer be looked up.
QList<Trigger> triggers() {
  // Deleted memberships are not filtered out; they only cause a party to be worked out again with
  // the same result.
  const QString groupParties =
      QStringLiteral("SELECT k.party_id FROM khatas k JOIN khata_group_members m ON m.khata_id = k.id WHERE m.group_id IN (%1)");
  return {
      {"attention_parties_khata_in", "AFTER INSERT ON khatas", redoParties(QStringLiteral("NEW.party_id"))},
      {"attention_parties_khata_change",
       when("AFTER UPDATE OF party_id, business_id, deleted_at, due_date, balance_paisa ON khatas", kKhataChanged),
       redoParties(QStringLiteral("OLD.party_id, NEW.party_id"))},
      {"attention_parties_khata_out", "AFTER DELETE ON khatas", redoParties(QStringLiteral("OLD.party_id"))},
      {"attention_parties_cache_in", "AFTER INSERT ON khata_cache", redoParties(partiesOfKhatas(QStringLiteral("NEW.khata_id")))},
      {"attention_parties_cache_change",
       "AFTER UPDATE OF khata_id, installment_due ON khata_cache WHEN OLD.khata_id IS NOT NEW.khata_id "
       "OR OLD.installment_due IS NOT NEW.installment_due",
       redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id, NEW.khata_id")))},
      {"attention_parties_cache_out", "AFTER DELETE ON khata_cache", redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id")))},
      {"attention_parties_party_in", "AFTER INSERT ON parties", redoParties(QStringLiteral("NEW.id"))},
      {"attention_parties_party_change", when("AFTER UPDATE OF id, deleted_at, kind ON parties", kPartyChanged),
       redoParties(QStringLiteral("OLD.id, NEW.id"))},
      {"attention_parties_party_out", "AFTER DELETE ON parties", redoParties(QStringLiteral("OLD.id"))},
      {"attention_parties_member_in", "AFTER INSERT ON khata_group_members", redoParties(partiesOfKhatas(QStringLiteral("NEW.khata_id")))},
      {"attention_parties_member_change", when("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", kMemberChanged),
       redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id, NEW.khata_id")))},
      {"attention_parties_member_out", "AFTER DELETE ON khata_group_members",
       redoParties(partiesOfKhatas(QStringLiteral("OLD.khata_id")))},
      {"attention_parties_group_in", "AFTER INSERT ON khata_groups", redoParties(groupParties.arg(QStringLiteral("NEW.id")))},
      {"attention_parties_group_change", when("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups", kGroupChanged),
       redoParties(groupParties.arg(QStringLiteral("OLD.id, NEW.id")))},
      // The members still name the group's khatas after it goes.
      {"attention_parties_group_out", "AFTER DELETE ON khata_groups", redoParties(groupParties.arg(QStringLiteral("OLD.id")))},
  };
}

// first_due can be NOT NULL because kDueKhata drops khatas without a date.
const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS attention_parties (party_id TEXT NOT NULL, business_id TEXT NOT NULL, first_due INTEGER NOT NULL, "
    "PRIMARY KEY (party_id, business_id)) WITHOUT ROWID";

// The parties one step of a fill covers, about 15 ms of work.
constexpr int kPartiesPerStep = 2000;

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  kept::ensureCache(c,
                    {{QStringLiteral("khatas"), QStringLiteral("khata_cache"), QStringLiteral("parties"), QStringLiteral("khata_group_members"),
                      QStringLiteral("khata_groups")},
                     {{kTable, QString::fromLatin1(kCreateTable)}},
                     {QStringLiteral("CREATE INDEX IF NOT EXISTS idx_attention_parties_due ON attention_parties (business_id, first_due)")},
                     triggers()},
                    refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM attention_parties"));
  // The condition 1 holds for every khata, leaving only the owing and counting tests.
  c.exec(insertRows(QStringLiteral("1")));
}

// The triggers work while the table is still partly filled, so a write in between may already add
// rows for its parties.
void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM attention_parties"));
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  // Walking the ids of parties covers every possible row, since the insert joins parties.
  return kept::stepOverKey(c, at, QStringLiteral("parties"), QStringLiteral("id"), kPartiesPerStep,
                           [&c](const QString& from, const QVariant& upper) {
                             // Clears rows a trigger added to this range since the start. The
                             // upper bound is exclusive, so a party on the border of two steps
                             // belongs to the later one alone.
                             c.run(QStringLiteral("DELETE FROM attention_parties WHERE party_id >= ?1 AND party_id < ?2"), from, upper);
                             c.run(insertRows(QStringLiteral("tk.party_id >= ?1 AND tk.party_id < ?2")), from, upper);
                           });
}

}  // namespace qirvane::attention_parties
