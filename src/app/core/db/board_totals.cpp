/*
 * Builds the SQL that keeps two summary tables in step with the khatas, and uses it in two ways:
 * as the bodies of triggers on the source tables, and as bulk inserts in rebuildAll and fillStep.
 * Both ways share the same builders, so a trigger takes out what a rebuild would have put in. The
 * builders add signed amounts to existing rows, so the sums stay right only while each amount
 * added is later taken out under the same state. A fill in steps begins with startFill and goes on
 * with fillStep; both tables share one fill edge, and khatas past it are left to later steps.
 */
#include "core/db/board_totals.h"

#include "core/db/counted_khata_sql.h"
#include "core/db/kept_objects.h"

namespace qirvane::board_totals {

namespace {

using Trigger = kept::TriggerDef;
using namespace counted_khata_sql;

// The cache's name, as the fill's edge names it.
const char* kName = "board_totals";

// The khatas one step of a fill covers, about 20 ms of work.
constexpr int kKhatasPerStep = 2000;

// What the counted khatas that `where` chooses (over tk, tp and their kept row tc) add to
// board_totals, times `sign`.
QString addKhatas(const char* sign, const QString& where) {
  // A khata owing 500 with due date D and no installment plan adds 1 khata, 500 balance and 500
  // owed to the row (business, 0, D); with sign -1 the same amounts come off that row. One with
  // balance -200 goes under kNever, adding -200 to the balance and 0 to owed, as the two-argument
  // MAX works per khata. GROUP BY also means that no matching khata gives no row to insert, where
  // a bare aggregate would give one of NULLs. All placeholders are filled in one arg call, so text
  // inside `where` is not substituted again.
  return QStringLiteral(
             "INSERT INTO board_totals (business_id, settled, late_from, khatas, balance_paisa, owed_paisa, given_paisa, sale_paisa, "
             "paid_paisa, forgiven_paisa) SELECT tk.business_id, tk.balance_paisa = 0, CASE WHEN tk.balance_paisa > 0 "
             "AND NOT tc.is_installment AND tk.due_date IS NOT NULL THEN tk.due_date ELSE %3 END, %1 * COUNT(*), "
             "%1 * SUM(tk.balance_paisa), %1 * SUM(MAX(tk.balance_paisa, 0)), %1 * SUM(tc.given_paisa), %1 * SUM(tc.sale_paisa), "
             "%1 * SUM(tc.paid_paisa), %1 * SUM(tc.forgiven_paisa) FROM khatas tk JOIN parties tp ON tp.id = tk.party_id "
             "JOIN khata_cache tc ON tc.khata_id = tk.id WHERE (%2) AND %4 AND %5 GROUP BY 1, 2, 3 "
             "ON CONFLICT (business_id, settled, late_from) DO UPDATE SET khatas = khatas + excluded.khatas, "
             "balance_paisa = balance_paisa + excluded.balance_paisa, owed_paisa = owed_paisa + excluded.owed_paisa, "
             "given_paisa = given_paisa + excluded.given_paisa, sale_paisa = sale_paisa + excluded.sale_paisa, "
             "paid_paisa = paid_paisa + excluded.paid_paisa, forgiven_paisa = forgiven_paisa + excluded.forgiven_paisa;")
      .arg(QLatin1String(sign), where, QString::number(kNever), QLatin1String(kCounts), kept::notAheadOfFill(kName, QStringLiteral("tk.id")));
}

// Shared by both installment builders. The leading space parts it from the SELECT before it, and
// the closing semicolon lets several statements be joined into one trigger body.
const char* kInstallmentUpsert =
    " ON CONFLICT (business_id, settled, due_date) DO UPDATE SET unpaid_paisa = unpaid_paisa + excluded.unpaid_paisa;";

// What the unpaid live installments of the live active plans of counted khatas, chosen by
// `where` (over ti, its plan tip, tk and tp), add to board_installment_totals, times `sign`.
QString addInstallments(const char* sign, const QString& where) {
  // Unlike addKhatas, this does not join khata_cache, so a khata's installments can be added
  // before its kept row is written. The settled flag comes from the khata, not the installment:
  // when a balance reaches 0, all the khata's unpaid amounts must move from settled 0 to settled
  // 1. The three columns of GROUP BY are the table's key, so the SELECT gives at most one row per
  // key.
  return QStringLiteral(
             "INSERT INTO board_installment_totals (business_id, settled, due_date, unpaid_paisa) SELECT tk.business_id, "
             "tk.balance_paisa = 0, ti.due_date, %1 * SUM(ti.amount_paisa - ti.paid_paisa) FROM installments ti "
             "JOIN installment_plans tip ON tip.id = ti.plan_id JOIN khatas tk ON tk.id = tip.khata_id JOIN parties tp "
             "ON tp.id = tk.party_id WHERE (%2) AND tip.deleted_at IS NULL AND tip.status = 'active' AND ti.deleted_at IS NULL "
             "AND ti.paid_paisa < ti.amount_paisa AND ti.due_date IS NOT NULL AND %3 AND %4 GROUP BY 1, 2, 3")
             .arg(QLatin1String(sign), where, QLatin1String(kCounts), kept::notAheadOfFill(kName, QStringLiteral("tk.id"))) +
         QLatin1String(kInstallmentUpsert);
}

// One installment row r (NEW or OLD) added with `sign`, under its plan and khata as they stand.
QString addInstallmentRow(const QString& r, const char* sign) {
  // Takes the amounts from the trigger's own row instead of reading installments, so it still
  // works for OLD after the row was changed or deleted. Example: amount 1000 with paid going from
  // 400 to 700 adds -600 for OLD and 300 for NEW, a net -300. If paid goes to 1000, NEW fails the
  // unpaid test and only the -600 applies.
  return QStringLiteral(
             "INSERT INTO board_installment_totals (business_id, settled, due_date, unpaid_paisa) SELECT tk.business_id, "
             "tk.balance_paisa = 0, %1.due_date, %2 * (%1.amount_paisa - %1.paid_paisa) FROM installment_plans tip JOIN khatas tk "
             "ON tk.id = tip.khata_id JOIN parties tp ON tp.id = tk.party_id WHERE tip.id = %1.plan_id AND tip.deleted_at IS NULL "
             "AND tip.status = 'active' AND %1.deleted_at IS NULL AND %1.paid_paisa < %1.amount_paisa AND %1.due_date IS NOT NULL "
             "AND %3 AND %4")
             .arg(r, QLatin1String(sign), QLatin1String(kCounts), kept::notAheadOfFill(kName, QStringLiteral("tk.id"))) +
         QLatin1String(kInstallmentUpsert);
}

// A change of whether khatas count: both tables.
QString addEverywhere(const char* sign, const QString& where) { return addKhatas(sign, where) + addInstallments(sign, where); }

// IS NOT is used because <> yields NULL when one side is NULL, so giving a khata its first due
// date would not count as a change. The BEFORE and AFTER triggers must test the same condition;
// otherwise amounts would be taken out and not put back, or added twice.
const char* kKhataChanged =
    "OLD.id IS NOT NEW.id OR OLD.business_id IS NOT NEW.business_id OR OLD.party_id IS NOT NEW.party_id "
    "OR OLD.deleted_at IS NOT NEW.deleted_at OR OLD.balance_paisa IS NOT NEW.balance_paisa OR OLD.due_date IS NOT NEW.due_date";
// What keys a khata's installments: not its due date, nor its balance unless it reaches or leaves 0.
const char* kKhataInstallmentsChanged =
    "OLD.id IS NOT NEW.id OR OLD.business_id IS NOT NEW.business_id OR OLD.party_id IS NOT NEW.party_id "
    "OR OLD.deleted_at IS NOT NEW.deleted_at OR (OLD.balance_paisa = 0) IS NOT (NEW.balance_paisa = 0)";
// Covers the khata_cache columns that addKhatas reads. A further column summed there must also be
// named here and in the UPDATE OF lists of the two cache triggers, or its changes would not reach
// the sums.
const char* kCacheChanged =
    "OLD.khata_id IS NOT NEW.khata_id OR OLD.given_paisa IS NOT NEW.given_paisa OR OLD.sale_paisa IS NOT NEW.sale_paisa "
    "OR OLD.paid_paisa IS NOT NEW.paid_paisa OR OLD.forgiven_paisa IS NOT NEW.forgiven_paisa OR OLD.is_installment IS NOT NEW.is_installment";
// These are the plan columns that addInstallments reads, so an update that leaves them equal
// cannot change a sum.
const char* kPlanChanged =
    "OLD.id IS NOT NEW.id OR OLD.khata_id IS NOT NEW.khata_id OR OLD.status IS NOT NEW.status OR OLD.deleted_at IS NOT NEW.deleted_at";

// The single list behind triggerNames, ensure and startFill.
QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  // Takes every membership row of the group, whatever its state. Choosing too many khatas does no
  // harm, since one whose standing did not change is taken out and put back with the same amounts.
  const QString groupKhatas = QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id = %1)");
  // The builders join the live tables, so amounts must be taken out before a row changes or goes,
  // and added after it is there. Inserting a member or a group needs both halves, because the
  // khata may be counted already: one with balance 500 joining a hidden group loses its 500 before
  // the insert and gets nothing back after it. IN (OLD, NEW) counts a khata once even when both
  // name it, and both halves must choose the same khatas.
  return {
      // A khata's own row: out under the old values, in under the new. A new khata's
      // board row comes with its kept row (board_totals_cache_in); its installments, when
      // they came first, with the khata.
      {"board_totals_khata_before", when("BEFORE UPDATE OF id, business_id, party_id, deleted_at, balance_paisa, due_date ON khatas", kKhataChanged),
       addKhatas("-1", QStringLiteral("tk.id = OLD.id"))},
      {"board_totals_khata_after", when("AFTER UPDATE OF id, business_id, party_id, deleted_at, balance_paisa, due_date ON khatas", kKhataChanged),
       addKhatas("1", QStringLiteral("tk.id = NEW.id"))},
      {"board_installments_khata_before",
       when("BEFORE UPDATE OF id, business_id, party_id, deleted_at, balance_paisa ON khatas", kKhataInstallmentsChanged),
       addInstallments("-1", QStringLiteral("tk.id = OLD.id"))},
      {"board_installments_khata_after",
       when("AFTER UPDATE OF id, business_id, party_id, deleted_at, balance_paisa ON khatas", kKhataInstallmentsChanged),
       addInstallments("1", QStringLiteral("tk.id = NEW.id"))},
      {"board_installments_khata_in", "AFTER INSERT ON khatas", addInstallments("1", QStringLiteral("tk.id = NEW.id"))},
      // The kept row goes after the khata (khata_cache_khata_out) and then finds no khata.
      {"board_totals_khata_out", "BEFORE DELETE ON khatas", addEverywhere("-1", QStringLiteral("tk.id = OLD.id"))},
      // The khata's kept row: written (never over a row of its khata), changed, removed.
      {"board_totals_cache_in", "AFTER INSERT ON khata_cache", addKhatas("1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"board_totals_cache_before",
       when("BEFORE UPDATE OF khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, is_installment ON khata_cache", kCacheChanged),
       addKhatas("-1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"board_totals_cache_after",
       when("AFTER UPDATE OF khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, is_installment ON khata_cache", kCacheChanged),
       addKhatas("1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"board_totals_cache_out", "BEFORE DELETE ON khata_cache", addKhatas("-1", QStringLiteral("tk.id = OLD.khata_id"))},
      // A party's khatas, as it is trashed, restored, made a supplier, written after its
      // khatas or removed.
      {"board_totals_party_before", when("BEFORE UPDATE OF id, deleted_at, kind ON parties", kPartyChanged),
       addEverywhere("-1", QStringLiteral("tk.party_id = OLD.id"))},
      {"board_totals_party_after", when("AFTER UPDATE OF id, deleted_at, kind ON parties", kPartyChanged),
       addEverywhere("1", QStringLiteral("tk.party_id = NEW.id"))},
      {"board_totals_party_in", "AFTER INSERT ON parties", addEverywhere("1", QStringLiteral("tk.party_id = NEW.id"))},
      {"board_totals_party_out", "BEFORE DELETE ON parties", addEverywhere("-1", QStringLiteral("tk.party_id = OLD.id"))},
      // A membership or a group changed: its khatas out under the old state, back under the new.
      {"board_totals_member_before_in", kept::beforeNewRow("khata_group_members"), addEverywhere("-1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"board_totals_member_after_in", "AFTER INSERT ON khata_group_members", addEverywhere("1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"board_totals_member_before", when("BEFORE UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", kMemberChanged),
       addEverywhere("-1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"board_totals_member_after", when("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members", kMemberChanged),
       addEverywhere("1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"board_totals_member_before_out", "BEFORE DELETE ON khata_group_members", addEverywhere("-1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"board_totals_member_after_out", "AFTER DELETE ON khata_group_members", addEverywhere("1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"board_totals_group_before_in", kept::beforeNewRow("khata_groups"), addEverywhere("-1", groupKhatas.arg(QStringLiteral("NEW.id")))},
      {"board_totals_group_after_in", "AFTER INSERT ON khata_groups", addEverywhere("1", groupKhatas.arg(QStringLiteral("NEW.id")))},
      {"board_totals_group_before", when("BEFORE UPDATE OF id, hidden, deleted_at ON khata_groups", kGroupChanged),
       addEverywhere("-1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id IN (OLD.id, NEW.id))"))},
      {"board_totals_group_after", when("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups", kGroupChanged),
       addEverywhere("1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id IN (OLD.id, NEW.id))"))},
      {"board_totals_group_before_out", "BEFORE DELETE ON khata_groups", addEverywhere("-1", groupKhatas.arg(QStringLiteral("OLD.id")))},
      {"board_totals_group_after_out", "AFTER DELETE ON khata_groups", addEverywhere("1", groupKhatas.arg(QStringLiteral("OLD.id")))},
      // A plan's installments, as the plan is made, ends, moves or goes.
      {"board_installments_plan_before", when("BEFORE UPDATE OF id, khata_id, status, deleted_at ON installment_plans", kPlanChanged),
       addInstallments("-1", QStringLiteral("tip.id = OLD.id"))},
      {"board_installments_plan_after", when("AFTER UPDATE OF id, khata_id, status, deleted_at ON installment_plans", kPlanChanged),
       addInstallments("1", QStringLiteral("tip.id = NEW.id"))},
      {"board_installments_plan_in", "AFTER INSERT ON installment_plans", addInstallments("1", QStringLiteral("tip.id = NEW.id"))},
      {"board_installments_plan_out", "BEFORE DELETE ON installment_plans", addInstallments("-1", QStringLiteral("tip.id = OLD.id"))},
      // One installment: written, changed, removed.
      {"board_installments_inst_in", "AFTER INSERT ON installments", addInstallmentRow(N, "1")},
      {"board_installments_inst_change", "AFTER UPDATE OF plan_id, due_date, amount_paisa, paid_paisa, deleted_at ON installments",
       addInstallmentRow(O, "-1") + addInstallmentRow(N, "1")},
      {"board_installments_inst_out", "AFTER DELETE ON installments", addInstallmentRow(O, "-1")},
  };
}

// The primary key is the conflict target of the upsert in addKhatas, so the two must name the same
// columns. It refuses NULL, which is why a khata with no late day is stored under kNever. IF NOT
// EXISTS leaves an existing table as it is, so editing the columns here does not by itself change
// one already made.
const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS board_totals (business_id TEXT NOT NULL, settled INTEGER NOT NULL, late_from INTEGER NOT NULL, "
    "khatas INTEGER NOT NULL DEFAULT 0, balance_paisa INTEGER NOT NULL DEFAULT 0, owed_paisa INTEGER NOT NULL DEFAULT 0, "
    "given_paisa INTEGER NOT NULL DEFAULT 0, sale_paisa INTEGER NOT NULL DEFAULT 0, paid_paisa INTEGER NOT NULL DEFAULT 0, "
    "forgiven_paisa INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, settled, late_from)) WITHOUT ROWID";
// due_date refuses NULL, so the builders skip installments without a date; without that test, the
// trigger's insert would fail and the user's write with it.
const char* kCreateInstallmentTable =
    "CREATE TABLE IF NOT EXISTS board_installment_totals (business_id TEXT NOT NULL, settled INTEGER NOT NULL, due_date INTEGER NOT NULL, "
    "unpaid_paisa INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, settled, due_date)) WITHOUT ROWID";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

void ensure(sqlite::Connection& c, bool refill) {
  // The first list names the tables that the triggers are set on. rebuildAll is handed over as the
  // function that computes the contents.
  kept::ensureCache(c,
                    {{QStringLiteral("khatas"), QStringLiteral("khata_cache"), QStringLiteral("parties"), QStringLiteral("installments"),
                      QStringLiteral("installment_plans"), QStringLiteral("khata_group_members"), QStringLiteral("khata_groups")},
                     {{kTable, QString::fromLatin1(kCreateTable)},
                      {kInstallmentTable, QString::fromLatin1(kCreateInstallmentTable)},
                      kept::fillUptoTable()},
                     {},
                     triggers(),
                     {QStringLiteral("board_totals_cache_replace")}},
                    refill, &rebuildAll);
}

void rebuildAll(sqlite::Connection& c) {
  // Must come first: the inserts below leave out khatas past a fill's edge, so an edge left by an
  // unfinished fill would keep khatas out of the rebuilt sums.
  kept::endAdding(c, kName);
  // The inserts add to rows already there, so without this a khata of 500 would be summed as 1000.
  c.exec(QStringLiteral("DELETE FROM board_totals"));
  // The condition 1 is true for every khata, leaving the choice to the counting rules inside the
  // statement.
  c.exec(addKhatas("1", QStringLiteral("1")));
  c.exec(QStringLiteral("DELETE FROM board_installment_totals"));
  c.exec(addInstallments("1", QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  c.exec(QStringLiteral("DELETE FROM board_totals"));
  c.exec(QStringLiteral("DELETE FROM board_installment_totals"));
  // The edge is set before the triggers return. Suppose a khata not yet filled goes from 500 to
  // 300: with the edge, the triggers skip it and its step later adds 300. Without it they would
  // write -500 and +300, and the step's 300 would end at 100.
  kept::startAdding(c, kName);
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  // Walks khatas by id and passes on the result of stepAdding; the position between calls is kept
  // in `at`, so the caller must hand in the same cursor each time.
  return kept::stepAdding(c, kName, at, QStringLiteral("khatas"), QStringLiteral("id"), kKhatasPerStep,
                          [&c](const QString& from, const QVariant& upper) {
                            // The upper bound is left out, so a khata whose id equals it falls to
                            // the next range and is not added twice.
                            const QString range = QStringLiteral("tk.id >= ?1 AND tk.id < ?2");
                            c.run(addKhatas("1", range), from, upper);
                            // Both tables must take the same range in the same step, because their
                            // triggers test one shared edge. If the installments lagged behind, a
                            // trigger could subtract amounts that had not been added yet.
                            c.run(addInstallments("1", range), from, upper);
                          });
}

}  // namespace qirvane::board_totals
