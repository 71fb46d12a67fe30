#include "core/db/khata_cache.h"

#include <functional>
#include <limits>
#include <optional>

#include "core/db/kept_objects.h"

namespace qirvane::khata_cache {

namespace {

QString t(const char* text) { return QString::fromLatin1(text); }

// What one entry row (NEW or OLD) adds to each sum.
QString given(const QString& r) { return QStringLiteral("(CASE WHEN %1.type = 'gave' THEN %1.amount_paisa ELSE 0 END)").arg(r); }
QString sale(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'gave' AND (%1.note IS NULL OR %1.note <> 'Installment profit') "
                        "THEN %1.amount_paisa ELSE 0 END)")
      .arg(r);
}
QString paid(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'received' AND %1.settlement IS NULL THEN %1.amount_paisa ELSE 0 END)").arg(r);
}
QString forgiven(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'received' AND %1.settlement IS NOT NULL THEN %1.amount_paisa ELSE 0 END)").arg(r);
}

// The installment columns of the khata whose id is the expression x.
QString isInstallment(const QString& x) {
  return QStringLiteral("EXISTS (SELECT 1 FROM installment_plans cp WHERE cp.khata_id = %1 AND cp.deleted_at IS NULL "
                        "AND cp.status = 'active')")
      .arg(x);
}
QString installmentDue(const QString& x) {
  return QStringLiteral("(SELECT MIN(ci.due_date) FROM installments ci JOIN installment_plans cip ON cip.id = ci.plan_id "
                        "WHERE cip.khata_id = %1 AND cip.deleted_at IS NULL AND cip.status = 'active' AND ci.deleted_at IS NULL "
                        "AND ci.paid_paisa < ci.amount_paisa)")
      .arg(x);
}

// What the unpaid live installments of the khata's live active plans still owe.
QString installmentUnpaid(const QString& x) {
  return QStringLiteral("(SELECT COALESCE(SUM(ci.amount_paisa - ci.paid_paisa), 0) FROM installments ci JOIN installment_plans cip "
                        "ON cip.id = ci.plan_id WHERE cip.khata_id = %1 AND cip.deleted_at IS NULL AND cip.status = 'active' "
                        "AND ci.deleted_at IS NULL AND ci.paid_paisa < ci.amount_paisa)")
      .arg(x);
}

// The due order of a khata from its installment due date and its own due date (SQL
// expressions): the earlier of none, the installments' else the khata's, with none last.
QString dueOrder(const QString& installmentDueSql, const QString& khataDueSql) {
  return QStringLiteral("COALESCE(%1, %2, %3)").arg(installmentDueSql, khataDueSql, QString::number(kNoDue));
}

// One khata's whole row, computed from its entries and installments (x: its id), for a
// khata that has none (a row there is deleted first: an INSERT OR REPLACE would take the
// old row out of the sums kept from it without a trigger).
QString rowOf(const QString& x) {
  return QStringLiteral(
             "INSERT INTO khata_cache (khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, last_entry_date, "
             "last_entry_at, is_installment, installment_due, due_order, installment_unpaid, opened_at) SELECT ck.id, COALESCE(ce.g, 0), "
             "COALESCE(ce.s, 0), COALESCE(ce.p, 0), COALESCE(ce.f, 0), ce.d, ce.a, %2, ci.due, %8, %9, ck.opened_at FROM khatas ck, (SELECT SUM(%4) AS g, SUM(%5) AS s, "
             "SUM(%6) AS p, SUM(%7) AS f, MAX(e.entry_date) AS d, MAX(e.created_at) AS a FROM entries e WHERE e.khata_id = %1 "
             "AND e.deleted_at IS NULL) ce, (SELECT %3 AS due) ci WHERE ck.id = %1")
      .arg(x, isInstallment(QStringLiteral("ck.id")), installmentDue(x), given(QStringLiteral("e")), sale(QStringLiteral("e")),
           paid(QStringLiteral("e")), forgiven(QStringLiteral("e")), dueOrder(QStringLiteral("ci.due"), QStringLiteral("ck.due_date")),
           installmentUnpaid(x));
}

// The installment columns of the rows whose ids the set expression names.
QString installmentColumnsOf(const QString& idSet) {
  const QString due = installmentDue(QStringLiteral("khata_cache.khata_id"));
  return QStringLiteral("UPDATE khata_cache SET is_installment = %1, installment_due = %2, due_order = %4, installment_unpaid = %5 "
                        "WHERE khata_id IN (%3)")
      .arg(isInstallment(QStringLiteral("khata_cache.khata_id")), due, idSet,
           dueOrder(due, QStringLiteral("(SELECT dk.due_date FROM khatas dk WHERE dk.id = khata_cache.khata_id)")),
           installmentUnpaid(QStringLiteral("khata_cache.khata_id")));
}

// An entry row r that was live leaves the sums; the latest times are read again only
// when r held one of them (the trigger runs after the change, so the read sees the
// entries as they now stand).
QString removeEntry(const QString& r) {
  return QStringLiteral(
             "UPDATE khata_cache SET given_paisa = given_paisa - %2, sale_paisa = sale_paisa - %3, paid_paisa = paid_paisa - %4, "
             "forgiven_paisa = forgiven_paisa - %5, "
             "last_entry_date = CASE WHEN %1.entry_date IS last_entry_date OR %1.created_at IS last_entry_at THEN "
             "(SELECT MAX(re.entry_date) FROM entries re WHERE re.khata_id = %1.khata_id AND re.deleted_at IS NULL) "
             "ELSE last_entry_date END, "
             "last_entry_at = CASE WHEN %1.entry_date IS last_entry_date OR %1.created_at IS last_entry_at THEN "
             "(SELECT MAX(ra.created_at) FROM entries ra WHERE ra.khata_id = %1.khata_id AND ra.deleted_at IS NULL) "
             "ELSE last_entry_at END "
             "WHERE khata_id = %1.khata_id AND %1.deleted_at IS NULL;")
      .arg(r, given(r), sale(r), paid(r), forgiven(r));
}

// An entry row r that is live joins the sums.
QString addEntry(const QString& r) {
  return QStringLiteral(
             "UPDATE khata_cache SET given_paisa = given_paisa + %2, sale_paisa = sale_paisa + %3, paid_paisa = paid_paisa + %4, "
             "forgiven_paisa = forgiven_paisa + %5, "
             "last_entry_date = CASE WHEN %1.entry_date IS NOT NULL AND (last_entry_date IS NULL OR %1.entry_date > last_entry_date) "
             "THEN %1.entry_date ELSE last_entry_date END, "
             "last_entry_at = CASE WHEN %1.created_at IS NOT NULL AND (last_entry_at IS NULL OR %1.created_at > last_entry_at) "
             "THEN %1.created_at ELSE last_entry_at END "
             "WHERE khata_id = %1.khata_id AND %1.deleted_at IS NULL;")
      .arg(r, given(r), sale(r), paid(r), forgiven(r));
}

using Trigger = kept::TriggerDef;

// ---- each business's sums of its counted khatas' totals ----
//
// A khata counts when it is live, its party exists, is live and is not a supplier, and it
// is no live member of a live hidden group. The table holds, for each business, the sums
// of paid_paisa and given_paisa over its counted khatas' rows of khata_cache.
//
// Every change that can move the sums adds what it changes: a khata_cache row written
// adds the difference of its sums when its khata counts; a change of a khata's or a
// party's liveness, kind, party or business, or of a hidden group or its members, takes
// the khatas' rows out before it (a BEFORE trigger, under the old state) and puts them
// back after it (under the new).

// The khata tk is no live member of a live hidden group.
const char* kNotHidden =
    "NOT EXISTS (SELECT 1 FROM khata_group_members th JOIN khata_groups tg ON tg.id = th.group_id WHERE th.khata_id = tk.id "
    "AND th.deleted_at IS NULL AND tg.deleted_at IS NULL AND tg.hidden = 1)";

// What the rows chosen by `from` (a FROM ... WHERE clause naming khatas tk and parties
// tp, its WHERE left open) add to their businesses, `paid` and `given` read per row; the
// khata must count. `perRow`: `from` gives at most one row (a khata by its id), which
// is added as it is, without a grouping.
QString addToBusinesses(const QString& paid, const QString& given, const QString& from, bool perRow = false) {
  return QStringLiteral(
             "INSERT INTO business_khata_totals (business_id, paid_paisa, given_paisa) SELECT tk.business_id, %1, %2 "
             "%3 AND tk.deleted_at IS NULL AND tp.deleted_at IS NULL AND tp.kind <> 'supplier' AND %4%5 "
             "ON CONFLICT(business_id) DO UPDATE SET paid_paisa = paid_paisa + excluded.paid_paisa, "
             "given_paisa = given_paisa + excluded.given_paisa;")
      .arg(perRow ? paid : QStringLiteral("SUM(%1)").arg(paid), perRow ? given : QStringLiteral("SUM(%1)").arg(given), from,
           QLatin1String(kNotHidden), perRow ? QString() : QStringLiteral(" GROUP BY tk.business_id"));
}

// What khata_cache's row of one khata adds (paid and given over NEW and OLD).
QString addForKhata(const QString& paid, const QString& given, const QString& khataId) {
  return addToBusinesses(paid, given, QStringLiteral("FROM khatas tk JOIN parties tp ON tp.id = tk.party_id WHERE tk.id = %1").arg(khataId),
                         true);
}

// One khata_cache row's sums (r: NEW or OLD; sign 1 or -1) added for its khata.
QString addCacheRow(const QString& r, const char* sign) {
  return addForKhata(QStringLiteral("%1 * %2.paid_paisa").arg(QLatin1String(sign), r),
                     QStringLiteral("%1 * %2.given_paisa").arg(QLatin1String(sign), r), r + QStringLiteral(".khata_id"));
}

// The kept rows of the khatas that `where` chooses (over tk), added with `sign`.
QString addKhatas(const char* sign, const QString& where) {
  return addToBusinesses(QStringLiteral("%1 * tc.paid_paisa").arg(QLatin1String(sign)),
                         QStringLiteral("%1 * tc.given_paisa").arg(QLatin1String(sign)),
                         QStringLiteral("FROM khatas tk JOIN parties tp ON tp.id = tk.party_id JOIN khata_cache tc "
                                        "ON tc.khata_id = tk.id WHERE %1")
                             .arg(where));
}

// ---- each business's sums by hour ----
//
// `business_hour_totals` holds, for each business and hour (the entry date's whole hours
// since the epoch, entry_date / 3600), the plain payments and the "gave" amounts of the
// live entries of counted khatas, keyed by the entry's own business as the period
// totals read it. The same changes move it: an entry written adds its difference, and
// a khata's, a party's or a group's change takes the khatas' entries out and back by hour.

const char* kHoursUpsert =
    " ON CONFLICT(business_id, hour) DO UPDATE SET paid_paisa = paid_paisa + excluded.paid_paisa, "
    "given_paisa = given_paisa + excluded.given_paisa;";

// An entry (over alias r) that counts: live, a plain payment or a "gave", its khata live,
// in no hidden group, with a party that is live and not a supplier.
QString entryCounts(const QString& r) {
  return QStringLiteral("%1.deleted_at IS NULL AND tk.deleted_at IS NULL AND tp.deleted_at IS NULL AND tp.kind <> 'supplier' "
                        "AND (%1.type = 'gave' OR (%1.type = 'received' AND %1.settlement IS NULL)) AND %2")
      .arg(r, QLatin1String(kNotHidden));
}

// What the entries of the khatas chosen by `from` (naming entries te, khatas tk,
// parties tp; its WHERE left open) add to their businesses' hours, `sign` 1 or -1.
QString addToHours(const char* sign, const QString& from) {
  return QStringLiteral(
             "INSERT INTO business_hour_totals (business_id, hour, paid_paisa, given_paisa) SELECT te.business_id, te.entry_date / 3600, "
             "%1 * SUM(%2), %1 * SUM(%3) %4 AND %5 GROUP BY te.business_id, te.entry_date / 3600")
             .arg(QLatin1String(sign), paid(QStringLiteral("te")), given(QStringLiteral("te")), from, entryCounts(QStringLiteral("te"))) +
         QLatin1String(kHoursUpsert);
}

// One entry row (r: NEW or OLD) added to its business's hour when it counts.
QString addEntryToHours(const QString& r, const char* sign) {
  return QStringLiteral(
             "INSERT INTO business_hour_totals (business_id, hour, paid_paisa, given_paisa) SELECT %1.business_id, %1.entry_date / 3600, "
             "%2 * %3, %2 * %4 FROM khatas tk JOIN parties tp ON tp.id = tk.party_id WHERE tk.id = %1.khata_id AND %5")
             .arg(r, QLatin1String(sign), paid(r), given(r), entryCounts(r)) +
         QLatin1String(kHoursUpsert);
}

// An entry changed within its khata, business and hour: the difference, in one statement.
QString entryDifferenceInHour() {
  const QString n = QStringLiteral("NEW"), o = QStringLiteral("OLD");
  return QStringLiteral(
             "INSERT INTO business_hour_totals (business_id, hour, paid_paisa, given_paisa) SELECT NEW.business_id, "
             "NEW.entry_date / 3600, (CASE WHEN NEW.deleted_at IS NULL THEN %1 ELSE 0 END) - (CASE WHEN OLD.deleted_at IS NULL "
             "THEN %2 ELSE 0 END), (CASE WHEN NEW.deleted_at IS NULL THEN %3 ELSE 0 END) - (CASE WHEN OLD.deleted_at IS NULL "
             "THEN %4 ELSE 0 END) FROM khatas tk JOIN parties tp ON tp.id = tk.party_id WHERE tk.id = NEW.khata_id "
             "AND tk.deleted_at IS NULL AND tp.deleted_at IS NULL AND tp.kind <> 'supplier' AND %5")
             .arg(paid(n), paid(o), given(n), given(o), QLatin1String(kNotHidden)) +
         QLatin1String(kHoursUpsert);
}

const char* kSameHour =
    "OLD.khata_id = NEW.khata_id AND OLD.business_id = NEW.business_id AND OLD.entry_date / 3600 = NEW.entry_date / 3600";

// The entries of the khatas that `where` chooses (over tk), added with `sign`.
QString addKhataEntriesToHours(const char* sign, const QString& where) {
  return addToHours(sign, QStringLiteral("FROM khatas tk JOIN parties tp ON tp.id = tk.party_id JOIN entries te ON te.khata_id = tk.id "
                                        "WHERE %1")
                             .arg(where));
}

// A khata-level change: the khata_cache sums and the hours both.
QString addKhatasEverywhere(const char* sign, const QString& where) { return addKhatas(sign, where) + addKhataEntriesToHours(sign, where); }

const char* kKhataCounts = "OLD.deleted_at IS NOT NEW.deleted_at OR OLD.party_id IS NOT NEW.party_id "
                           "OR OLD.business_id IS NOT NEW.business_id OR OLD.id IS NOT NEW.id";
const char* kMemberCounts = "OLD.khata_id IS NOT NEW.khata_id OR OLD.group_id IS NOT NEW.group_id OR OLD.deleted_at IS NOT NEW.deleted_at";
const char* kGroupCounts = "OLD.id IS NOT NEW.id OR OLD.hidden IS NOT NEW.hidden OR OLD.deleted_at IS NOT NEW.deleted_at";
const char* kPartyCounts = "OLD.deleted_at IS NOT NEW.deleted_at OR OLD.kind IS NOT NEW.kind OR OLD.id IS NOT NEW.id";

QList<Trigger> businessTriggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  return {
      {"business_totals_cache_in", "AFTER INSERT ON khata_cache", addCacheRow(N, "1")},
      // A khata's sums changed (every entry written): the difference, in one statement.
      {"business_totals_cache_change",
       "AFTER UPDATE OF paid_paisa, given_paisa ON khata_cache WHEN OLD.khata_id = NEW.khata_id "
       "AND (OLD.paid_paisa IS NOT NEW.paid_paisa OR OLD.given_paisa IS NOT NEW.given_paisa)",
       addForKhata(QStringLiteral("NEW.paid_paisa - OLD.paid_paisa"), QStringLiteral("NEW.given_paisa - OLD.given_paisa"),
                   QStringLiteral("NEW.khata_id"))},
      {"business_totals_cache_move", "AFTER UPDATE OF khata_id ON khata_cache WHEN OLD.khata_id IS NOT NEW.khata_id",
       addCacheRow(O, "-1") + addCacheRow(N, "1")},
      {"business_totals_cache_out", "AFTER DELETE ON khata_cache", addCacheRow(O, "-1")},
      {"business_totals_khata_before",
       QStringLiteral("BEFORE UPDATE OF id, deleted_at, party_id, business_id ON khatas WHEN ") + QLatin1String(kKhataCounts),
       addKhatasEverywhere("-1", QStringLiteral("tk.id = OLD.id"))},
      {"business_totals_khata_after",
       QStringLiteral("AFTER UPDATE OF id, deleted_at, party_id, business_id ON khatas WHEN ") + QLatin1String(kKhataCounts),
       addKhatasEverywhere("1", QStringLiteral("tk.id = NEW.id"))},
      // The khata's kept row goes after it (khata_cache_khata_out), when it no longer counts.
      {"business_totals_khata_out", "BEFORE DELETE ON khatas", addKhatasEverywhere("-1", QStringLiteral("tk.id = OLD.id"))},
      {"business_totals_party_before", QStringLiteral("BEFORE UPDATE OF id, deleted_at, kind ON parties WHEN ") + QLatin1String(kPartyCounts),
       addKhatasEverywhere("-1", QStringLiteral("tk.party_id = OLD.id"))},
      {"business_totals_party_after", QStringLiteral("AFTER UPDATE OF id, deleted_at, kind ON parties WHEN ") + QLatin1String(kPartyCounts),
       addKhatasEverywhere("1", QStringLiteral("tk.party_id = NEW.id"))},
      // Khatas written before their party count from when it arrives.
      {"business_totals_party_in", "AFTER INSERT ON parties", addKhatasEverywhere("1", QStringLiteral("tk.party_id = NEW.id"))},
      {"business_totals_party_out", "BEFORE DELETE ON parties", addKhatasEverywhere("-1", QStringLiteral("tk.party_id = OLD.id"))},
      // A membership or a group changed: its khatas out under the old state, back under the new.
      {"business_totals_member_before_in", kept::beforeNewRow("khata_group_members"),
       addKhatasEverywhere("-1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"business_totals_member_after_in", "AFTER INSERT ON khata_group_members",
       addKhatasEverywhere("1", QStringLiteral("tk.id = NEW.khata_id"))},
      {"business_totals_member_before", QStringLiteral("BEFORE UPDATE OF khata_id, group_id, deleted_at ON khata_group_members WHEN ") +
                                            QLatin1String(kMemberCounts),
       addKhatasEverywhere("-1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"business_totals_member_after", QStringLiteral("AFTER UPDATE OF khata_id, group_id, deleted_at ON khata_group_members WHEN ") +
                                           QLatin1String(kMemberCounts),
       addKhatasEverywhere("1", QStringLiteral("tk.id IN (OLD.khata_id, NEW.khata_id)"))},
      {"business_totals_member_before_out", "BEFORE DELETE ON khata_group_members",
       addKhatasEverywhere("-1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"business_totals_member_after_out", "AFTER DELETE ON khata_group_members",
       addKhatasEverywhere("1", QStringLiteral("tk.id = OLD.khata_id"))},
      {"business_totals_group_before_in", kept::beforeNewRow("khata_groups"),
       addKhatasEverywhere("-1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id = NEW.id)"))},
      {"business_totals_group_after_in", "AFTER INSERT ON khata_groups",
       addKhatasEverywhere("1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id = NEW.id)"))},
      {"business_totals_group_before", QStringLiteral("BEFORE UPDATE OF id, hidden, deleted_at ON khata_groups WHEN ") +
                                           QLatin1String(kGroupCounts),
       addKhatasEverywhere("-1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id IN (OLD.id, NEW.id))"))},
      {"business_totals_group_after", QStringLiteral("AFTER UPDATE OF id, hidden, deleted_at ON khata_groups WHEN ") +
                                          QLatin1String(kGroupCounts),
       addKhatasEverywhere("1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id IN (OLD.id, NEW.id))"))},
      {"business_totals_group_before_out", "BEFORE DELETE ON khata_groups",
       addKhatasEverywhere("-1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id = OLD.id)"))},
      {"business_totals_group_after_out", "AFTER DELETE ON khata_groups",
       addKhatasEverywhere("1", QStringLiteral("tk.id IN (SELECT khata_id FROM khata_group_members WHERE group_id = OLD.id)"))},
      // Entries written before their khata count from when it arrives (its kept row is
      // added through khata_cache_khata_in).
      {"business_hours_khata_in", "AFTER INSERT ON khatas", addKhataEntriesToHours("1", QStringLiteral("tk.id = NEW.id"))},
      {"business_hours_entry_in", "AFTER INSERT ON entries", addEntryToHours(N, "1")},
      {"business_hours_entry_change",
       QStringLiteral("AFTER UPDATE OF business_id, khata_id, type, amount_paisa, settlement, deleted_at, entry_date ON entries WHEN ") +
           QLatin1String(kSameHour),
       entryDifferenceInHour()},
      {"business_hours_entry_move",
       QStringLiteral("AFTER UPDATE OF business_id, khata_id, type, amount_paisa, settlement, deleted_at, entry_date ON entries "
                      "WHEN NOT (") +
           QLatin1String(kSameHour) + QLatin1Char(')'),
       addEntryToHours(O, "-1") + addEntryToHours(N, "1")},
      {"business_hours_entry_out", "AFTER DELETE ON entries", addEntryToHours(O, "-1")},
  };
}

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  const QString oldPlanKhata = QStringLiteral("SELECT khata_id FROM installment_plans WHERE id = OLD.plan_id");
  const QString newPlanKhata = QStringLiteral("SELECT khata_id FROM installment_plans WHERE id = NEW.plan_id");
  QList<Trigger> out{
      {"khata_cache_khata_in", "AFTER INSERT ON khatas",
       QStringLiteral("DELETE FROM khata_cache WHERE khata_id = NEW.id;") + rowOf(QStringLiteral("NEW.id")) + QLatin1Char(';')},
      {"khata_cache_khata_out", "AFTER DELETE ON khatas", t("DELETE FROM khata_cache WHERE khata_id = OLD.id;")},
      {"khata_cache_khata_change",
       "AFTER UPDATE OF due_date, opened_at ON khatas WHEN OLD.due_date IS NOT NEW.due_date OR OLD.opened_at IS NOT NEW.opened_at",
       QStringLiteral("UPDATE khata_cache SET due_order = %1, opened_at = NEW.opened_at WHERE khata_id = NEW.id;")
           .arg(dueOrder(QStringLiteral("installment_due"), QStringLiteral("NEW.due_date")))},
      {"khata_cache_entry_in", "AFTER INSERT ON entries", addEntry(N)},
      {"khata_cache_entry_change", "AFTER UPDATE OF khata_id, type, amount_paisa, note, settlement, deleted_at, entry_date, created_at ON entries",
       removeEntry(O) + addEntry(N)},
      {"khata_cache_entry_out", "AFTER DELETE ON entries", removeEntry(O)},
      {"khata_cache_plan_in", "AFTER INSERT ON installment_plans", installmentColumnsOf(QStringLiteral("NEW.khata_id")) + QLatin1Char(';')},
      {"khata_cache_plan_change", "AFTER UPDATE OF khata_id, status, deleted_at ON installment_plans",
       installmentColumnsOf(QStringLiteral("OLD.khata_id, NEW.khata_id")) + QLatin1Char(';')},
      {"khata_cache_plan_out", "AFTER DELETE ON installment_plans", installmentColumnsOf(QStringLiteral("OLD.khata_id")) + QLatin1Char(';')},
      {"khata_cache_inst_in", "AFTER INSERT ON installments", installmentColumnsOf(newPlanKhata) + QLatin1Char(';')},
      {"khata_cache_inst_change", "AFTER UPDATE OF plan_id, due_date, amount_paisa, paid_paisa, deleted_at ON installments",
       installmentColumnsOf(oldPlanKhata + QStringLiteral(" UNION ") + newPlanKhata) + QLatin1Char(';')},
      {"khata_cache_inst_out", "AFTER DELETE ON installments", installmentColumnsOf(oldPlanKhata) + QLatin1Char(';')},
  };
  return out + businessTriggers();
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS khata_cache (khata_id TEXT NOT NULL PRIMARY KEY, given_paisa INTEGER NOT NULL DEFAULT 0, "
    "sale_paisa INTEGER NOT NULL DEFAULT 0, paid_paisa INTEGER NOT NULL DEFAULT 0, forgiven_paisa INTEGER NOT NULL DEFAULT 0, "
    "last_entry_date INTEGER NULL, last_entry_at INTEGER NULL, is_installment INTEGER NOT NULL DEFAULT 0, "
    "installment_due INTEGER NULL, due_order INTEGER NOT NULL DEFAULT %1, installment_unpaid INTEGER NOT NULL DEFAULT 0, opened_at INTEGER NULL) WITHOUT ROWID";

const char* kCreateBusinessTable =
    "CREATE TABLE IF NOT EXISTS business_khata_totals (business_id TEXT NOT NULL PRIMARY KEY, paid_paisa INTEGER NOT NULL DEFAULT 0, "
    "given_paisa INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID";
const char* kCreateHoursTable =
    "CREATE TABLE IF NOT EXISTS business_hour_totals (business_id TEXT NOT NULL, hour INTEGER NOT NULL, paid_paisa INTEGER NOT NULL "
    "DEFAULT 0, given_paisa INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (business_id, hour)) WITHOUT ROWID";

}  // namespace

QStringList triggerNames() { return kept::namesOf(triggers()); }

QStringList indexNames() {
  return {QStringLiteral("idx_khata_cache_due"), QStringLiteral("idx_khata_cache_latest"), QStringLiteral("idx_khata_cache_plans")};
}

void ensure(sqlite::Connection& c, bool refill) {
  // A table an earlier release made, without the due order, the unpaid installments and
  // the opening time, is made again (and filled).
  if (!kept::storedSql(c, "table", kTable).isEmpty()) {
    const qint64 kept = [&c] {
      auto s = c.prepareUncached(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('khata_cache') WHERE name IN ('due_order', "
                                                "'installment_unpaid', 'opened_at')"));
      return s.step() ? s.i64(0) : 0;
    }();
    if (kept != 3) c.exec(QStringLiteral("DROP TABLE khata_cache"));
  }
  kept::ensureCache(c,
                    {{QStringLiteral("khatas"), QStringLiteral("parties"), QStringLiteral("entries"), QStringLiteral("installments"),
                      QStringLiteral("installment_plans"), QStringLiteral("khata_group_members"), QStringLiteral("khata_groups")},
                     {{kTable, t(kCreateTable).arg(kNoDue)}, {kBusinessTable, t(kCreateBusinessTable)}, {kHoursTable, t(kCreateHoursTable)}},
                     // The board's pages by due date and by latest entry walk these in order; the
                     // page by late amount reads the installment khatas alone.
                     {QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON khata_cache (due_order)").arg(indexNames().at(0)),
                      QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON khata_cache (last_entry_date, last_entry_at, opened_at)").arg(indexNames().at(1)),
                      QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON khata_cache (installment_unpaid) WHERE is_installment = 1").arg(indexNames().at(2))},
                     triggers(),
                     {QStringLiteral("business_totals_cache_replace")}},
                    refill, &rebuildAll);
}

// The live members of the live hidden groups (khata ids, never null).
#define HIDDEN_KHATAS                                                                                               \
  "(SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id WHERE hm.deleted_at " \
  "IS NULL AND hg.deleted_at IS NULL AND hg.hidden = 1)"

namespace {

// The khatas' rows of khata_cache computed from their entries and installments, for the
// khatas whose id `in` (a condition over a column, given its name) takes; it reads the
// statement's values ?1 and ?2 when it names them.
QString khataRowsSql(const std::function<QString(const char*)>& in) {
  const QString e = QStringLiteral("e");
  return QStringLiteral(
             "INSERT INTO khata_cache (khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, last_entry_date, last_entry_at, "
             "is_installment, installment_due, due_order, installment_unpaid, opened_at) SELECT k.id, COALESCE(s.g, 0), COALESCE(s.s, 0), "
             "COALESCE(s.p, 0), COALESCE(s.f, 0), s.d, s.a, p.khata_id IS NOT NULL, i.due, %5, COALESCE(i.unpaid, 0), k.opened_at "
             "FROM khatas k "
             "LEFT JOIN (SELECT e.khata_id, SUM(%1) AS g, SUM(%2) AS s, SUM(%3) AS p, SUM(%4) AS f, MAX(e.entry_date) AS d, "
             "MAX(e.created_at) AS a FROM entries e WHERE e.deleted_at IS NULL AND %7 GROUP BY e.khata_id) s ON s.khata_id = k.id "
             "LEFT JOIN (SELECT DISTINCT khata_id FROM installment_plans WHERE deleted_at IS NULL AND status = 'active' AND %8) p "
             "ON p.khata_id = k.id "
             "LEFT JOIN (SELECT ip.khata_id, MIN(i.due_date) AS due, SUM(i.amount_paisa - i.paid_paisa) AS unpaid FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id "
             "WHERE ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa AND %9 "
             "GROUP BY ip.khata_id) i ON i.khata_id = k.id WHERE %6")
      .arg(given(e), sale(e), paid(e), forgiven(e), dueOrder(QStringLiteral("i.due"), QStringLiteral("k.due_date")), in("k.id"),
           in("e.khata_id"), in("khata_id"), in("ip.khata_id"));
}

// The hour sums of the entries whose (business, hour) `in` takes (as khataRowsSql).
QString hourRowsSql(const QString& in) {
  return QStringLiteral("INSERT INTO business_hour_totals (business_id, hour, paid_paisa, given_paisa) SELECT e.business_id, "
                        "e.entry_date / 3600, SUM(%1), SUM(%2) FROM entries e JOIN khatas k ON k.id = e.khata_id JOIN parties p "
                        "ON p.id = k.party_id WHERE e.deleted_at IS NULL AND k.deleted_at IS NULL AND p.deleted_at IS NULL "
                        "AND p.kind <> 'supplier' AND (e.type = 'gave' OR (e.type = 'received' AND e.settlement IS NULL)) "
                        "AND k.id NOT IN " HIDDEN_KHATAS " AND %3 GROUP BY e.business_id, e.entry_date / 3600")
      .arg(paid(QStringLiteral("e")), given(QStringLiteral("e")), in);
}

QString everyRow(const char*) { return QStringLiteral("1"); }

// A range of ids, from ?1 (inclusive) up to ?2.
QString idRange(const char* column) { return QStringLiteral("%1 >= ?1 AND %1 < ?2").arg(QLatin1String(column)); }

// The rows of about this many khatas, or of this many entries, in one step of a fill.
constexpr int kKhatasPerStep = 400;
constexpr int kEntriesPerStep = 8000;

// An hour's entry dates lie within 3599 s of its first second (either way, as SQLite's
// division truncates toward zero): the dates the entries of hours from `hour` on, or
// below `hour`, can have, kept inside the range of a date.
qint64 firstDateOf(qint64 hour) {
  return hour <= std::numeric_limits<qint64>::min() / 3600 + 1 ? std::numeric_limits<qint64>::min() : hour * 3600 - 3599;
}
qint64 pastDateOf(qint64 hour) {
  return hour >= std::numeric_limits<qint64>::max() / 3600 - 1 ? std::numeric_limits<qint64>::max() : hour * 3600 + 3600;
}

// The (business, hour) that the hour range from `at` ends at: `rows` entries on, and at
// least the next hour; none when fewer remain.
std::optional<std::pair<QString, qint64>> hourAfter(sqlite::Connection& c, const kept::FillCursor& at, int rows) {
  auto s = c.prepare(QStringLiteral("SELECT business_id, entry_date FROM entries WHERE (business_id, entry_date) >= (?1, ?2) "
                                    "ORDER BY business_id, entry_date LIMIT 1 OFFSET ?3"));
  s->bindAll(at.text, firstDateOf(at.number), rows);
  std::optional<std::pair<QString, qint64>> out;
  if (s->step()) out = std::make_pair(s->text(0), s->i64(1) / 3600);
  s->reset();
  if (out && out->first == at.text && out->second <= at.number) out->second = at.number + 1;
  return out;
}

}  // namespace

void rebuildAll(sqlite::Connection& c) {
  c.exec(t("DELETE FROM khata_cache"));
  c.exec(khataRowsSql(&everyRow));
  rebuildBusinessTotals(c);
}

void rebuildBusinessTotals(sqlite::Connection& c) {
  c.exec(t("DELETE FROM business_khata_totals"));
  c.exec(t("INSERT INTO business_khata_totals (business_id, paid_paisa, given_paisa) SELECT k.business_id, SUM(kc.paid_paisa), "
           "SUM(kc.given_paisa) FROM khatas k JOIN parties p ON p.id = k.party_id JOIN khata_cache kc ON kc.khata_id = k.id "
           "WHERE k.deleted_at IS NULL AND p.deleted_at IS NULL AND p.kind <> 'supplier' AND k.id NOT IN " HIDDEN_KHATAS
           " GROUP BY k.business_id"));
  c.exec(t("DELETE FROM business_hour_totals"));
  c.exec(hourRowsSql(QStringLiteral("1")));
}

void startFill(sqlite::Connection& c) {
  // Emptied first, so the triggers made after see an empty cache and every sum of the
  // business totals is a sum of the rows khata_cache holds.
  for (const QString& table : {kTable, kBusinessTable, kHoursTable}) c.exec(QStringLiteral("DELETE FROM ") + table);
  kept::ensureTriggers(c, triggers());
}

bool fillStep(sqlite::Connection& c, kept::FillCursor& at) {
  if (at.walk == 0) {
    const bool more = kept::stepOverKey(c, at, QStringLiteral("khatas"), QStringLiteral("id"), kKhatasPerStep,
                                        [&c](const QString& from, const QVariant& upper) {
                                          c.run(QStringLiteral("DELETE FROM khata_cache WHERE khata_id >= ?1 AND khata_id < ?2"), from, upper);
                                          c.run(khataRowsSql(&idRange), from, upper);
                                        });
    if (!more) {
      at.walk = 1;
      at.text.clear();
      at.number = std::numeric_limits<qint64>::min();
    }
    return true;
  }
  const auto to = hourAfter(c, at, at.rowsOf(kEntriesPerStep));
  const QVariant upper = kept::upperBound(to ? std::optional<QString>(to->first) : std::nullopt);
  const qint64 toHour = to ? to->second : 0;
  c.run(QStringLiteral("DELETE FROM business_hour_totals WHERE (business_id, hour) >= (?1, ?2) AND (business_id, hour) < (?3, ?4)"),
        at.text, at.number, upper, toHour);
  // The dates bound the range on the entries' index; the hours make it exact.
  c.run(hourRowsSql(QStringLiteral("(e.business_id, e.entry_date) >= (?1, ?3) AND (e.business_id, e.entry_date) < (?4, ?6) AND "
                                   "(e.business_id, e.entry_date / 3600) >= (?1, ?2) AND (e.business_id, e.entry_date / 3600) < (?4, ?5)")),
        at.text, at.number, firstDateOf(at.number), upper, toHour, pastDateOf(toHour));
  if (!to) return false;
  at.text = to->first;
  at.number = to->second;
  return true;
}

void rebuildKhata(sqlite::Connection& c, const QString& khataId) {
  c.run(QStringLiteral("DELETE FROM khata_cache WHERE khata_id = ?1"), khataId);
  c.run(rowOf(QStringLiteral("?1")), khataId);
}

}  // namespace qirvane::khata_cache
