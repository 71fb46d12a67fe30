/*
 * Pairs a plain read of each cache table with a query that derives the same lines from the base
 * tables, and compares the two as strings. Both texts of a pair must print the same columns in the
 * same order, with the same separators and the same mark for null, and sort by the same key, as a
 * single differing character is a failure. The macros are fragments shared between queries and
 * joined into one literal at compile time; some read an alias, k or p, that the surrounding query
 * must declare. kEvery ties the pairs to their table names for expectEveryFigureRecomputed, while
 * a suite for one cache can use its two texts directly.
 */
#pragma once
// Every kept cache's rows as text, read from the cache and computed from scratch from the
// rows it is kept from, so that a test compares the two (each cache's own suite, and
// the devices that sync both ways). Sums that writes leave at zero (a recomputation
// makes no row for them) are left out of the kept side. Each text orders its rows.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <string>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::kept_figures {

// A khata is hidden when a live membership links it to a live group with hidden = 1. One such
// group is enough, and being in several changes nothing, since the list is only used with NOT IN.
#define KEPT_FIGURES_HIDDEN                                                                                                      \
  "(SELECT hm.khata_id FROM khata_group_members hm WHERE hm.deleted_at IS NULL AND hm.group_id IN (SELECT hg.id " \
  "FROM khata_groups hg WHERE hg.deleted_at IS NULL AND hg.hidden = 1))"

// Each figure is its own subquery: joining entries and installments together would count an entry
// once per installment. Nulls become '-' because a null in || would blank the whole line. Trashed
// khatas are included. The profit note is tested beside IS NULL, since null <> 'x' isn't true:
// 1000 without a note and 50 of profit give 1050 given and 1000 sale. The due order is the
// earliest unpaid installment, else the khata's date, else the largest 64-bit integer, which sorts
// last.
inline constexpr const char* kKhataCacheRecomputed =
    "SELECT k.id || '|' || "
    "(SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL AND type = 'gave') || '|' || "
    "(SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL AND type = 'gave' "
    "AND (note IS NULL OR note <> 'Installment profit')) || '|' || "
    "(SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL AND type = 'received' "
    "AND settlement IS NULL) || '|' || "
    "(SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL AND type = 'received' "
    "AND settlement IS NOT NULL) || '|' || "
    "COALESCE((SELECT MAX(entry_date) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL), '-') || '|' || "
    "COALESCE((SELECT MAX(created_at) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL), '-') || '|' || "
    "EXISTS (SELECT 1 FROM installment_plans WHERE khata_id = k.id AND deleted_at IS NULL AND status = 'active') || '|' || "
    "COALESCE((SELECT MIN(i.due_date) FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id WHERE ip.khata_id = k.id "
    "AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa), '-') || '|' || "
    "COALESCE((SELECT MIN(i.due_date) FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id WHERE ip.khata_id = k.id "
    "AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa), k.due_date, "
    "9223372036854775807) || '|' || "
    "(SELECT COALESCE(SUM(i.amount_paisa - i.paid_paisa), 0) FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id "
    "WHERE ip.khata_id = k.id AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL "
    "AND i.paid_paisa < i.amount_paisa) || '|' || COALESCE(k.opened_at, '-') "
    "FROM khatas k ORDER BY k.id";

// due_order has no COALESCE, as the recomputed side always has a number there. Rows are compared
// without a filter, so each khata needs its cache row even when it has no entries.
inline constexpr const char* kKhataCacheKept =
    "SELECT khata_id || '|' || given_paisa || '|' || sale_paisa || '|' || paid_paisa || '|' || forgiven_paisa || '|' || "
    "COALESCE(last_entry_date, '-') || '|' || COALESCE(last_entry_at, '-') || '|' || is_installment || '|' || "
    "COALESCE(installment_due, '-') || '|' || due_order || '|' || installment_unpaid || '|' || COALESCE(opened_at, '-') FROM khata_cache ORDER BY khata_id";

// Sums by the khata's business, not the entry's. A khata whose party has no row is dropped by the
// join. Received money counts as paid only when it has no settlement, so a discount of 50 changes
// neither sum. HAVING removes businesses where both sums are 0.
inline constexpr const char* kBusinessTotalsRecomputed =
    "SELECT k.business_id || '|' || COALESCE(SUM(CASE WHEN e.type = 'received' AND e.settlement IS NULL THEN e.amount_paisa END), 0) "
    "|| '|' || COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) FROM khatas k JOIN parties p ON p.id = k.party_id "
    "LEFT JOIN entries e ON e.khata_id = k.id AND e.deleted_at IS NULL WHERE k.deleted_at IS NULL AND p.deleted_at IS NULL "
    "AND p.kind <> 'supplier' AND k.id NOT IN " KEPT_FIGURES_HIDDEN " GROUP BY k.business_id HAVING COALESCE(SUM(CASE WHEN e.type = 'received' AND e.settlement IS NULL "
    "THEN e.amount_paisa END), 0) <> 0 OR COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) <> 0 ORDER BY k.business_id";

// A row stays when either sum differs from 0, which mirrors the HAVING of the recomputation.
inline constexpr const char* kBusinessTotalsKept =
    "SELECT business_id || '|' || paid_paisa || '|' || given_paisa FROM business_khata_totals "
    "WHERE paid_paisa <> 0 OR given_paisa <> 0 ORDER BY business_id";

// Groups by the entry's own business and hour. The division truncates toward zero, so 7199 is in
// hour 1 and -1000 in hour 0. The inner query builds the line first so that the outer one can drop
// those ending in |0|0: 'b1|5|0|0' goes, 'b1|5|100|0' stays.
inline constexpr const char* kHourTotalsRecomputed =
    "SELECT * FROM (SELECT e.business_id || '|' || (e.entry_date / 3600) || '|' || COALESCE(SUM(CASE WHEN e.type = 'received' "
    "AND e.settlement IS NULL THEN e.amount_paisa END), 0) || '|' || COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) "
    "AS r FROM entries e JOIN khatas k ON k.id = e.khata_id JOIN parties p ON p.id = k.party_id WHERE e.deleted_at IS NULL "
    "AND k.deleted_at IS NULL AND p.deleted_at IS NULL AND p.kind <> 'supplier' AND k.id NOT IN " KEPT_FIGURES_HIDDEN
    " GROUP BY e.business_id, e.entry_date / 3600) "
    "WHERE r NOT LIKE '%|0|0' ORDER BY r";

// Sorted by the finished text, so hour 10 comes before hour 9; the order only has to be the same
// on both sides.
inline constexpr const char* kHourTotalsKept =
    "SELECT business_id || '|' || hour || '|' || paid_paisa || '|' || given_paisa AS r FROM business_hour_totals "
    "WHERE paid_paisa <> 0 OR given_paisa <> 0 ORDER BY r";

// Begins with a space and ends inside its WHERE, so it can follow a column list directly and a
// caller can add further conditions with AND.
#define KEPT_FIGURES_COUNTED_FROM                                                                                                              \
  " FROM khatas k JOIN parties p ON p.id = k.party_id WHERE k.deleted_at IS NULL AND p.deleted_at IS NULL AND p.kind <> 'supplier' " \
  "AND k.id NOT IN (SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id "                 \
  "WHERE hm.deleted_at IS NULL AND hg.deleted_at IS NULL AND hg.hidden = 1)"

// True for a khata with at least one live active plan. It reads the alias k from the query around
// it.
#define KEPT_FIGURES_ACTIVE_PLAN "EXISTS (SELECT 1 FROM installment_plans ap WHERE ap.khata_id = k.id AND ap.deleted_at IS NULL AND ap.status = 'active')"

// `cond` must be a string literal, because it's pasted between two others. A khata with no
// matching entry gives 0, which keeps null out of the sums over khatas.
#define KEPT_FIGURES_SUM_OF(cond) "(SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = k.id AND deleted_at IS NULL AND " cond ")"

// Puts khatas into buckets by business, settled or not, and the date from which they are late.
// That date counts only for a khata that owes and has no active plan; the others share the largest
// integer. MAX with two arguments works per row, so an advance lowers the balance but not what is
// owed: -300 and 80, both undated, make one bucket of 2 khatas, balance -220, owed 80.
inline constexpr const char* kBoardTotalsRecomputed =
    "SELECT b || '|' || s || '|' || l || '|' || COUNT(*) || '|' || SUM(bal) || '|' || SUM(MAX(bal, 0)) || '|' || SUM(g) || '|' || "
    "SUM(sa) || '|' || SUM(pa) || '|' || SUM(f) AS r FROM (SELECT k.business_id AS b, k.balance_paisa = 0 AS s, CASE WHEN "
    "k.balance_paisa > 0 AND NOT " KEPT_FIGURES_ACTIVE_PLAN " AND k.due_date IS NOT NULL THEN k.due_date ELSE 9223372036854775807 END AS l, "
    "k.balance_paisa AS bal, " KEPT_FIGURES_SUM_OF("type = 'gave'") " AS g, " KEPT_FIGURES_SUM_OF("type = 'gave' AND (note IS NULL OR note <> 'Installment profit')")
    " AS sa, " KEPT_FIGURES_SUM_OF("type = 'received' AND settlement IS NULL") " AS pa, " KEPT_FIGURES_SUM_OF("type = 'received' AND settlement IS NOT NULL")
    " AS f" KEPT_FIGURES_COUNTED_FROM ") GROUP BY b, s, l ORDER BY r";

// A bucket is left out only when every figure in it is 0. A settled khata without entries has zero
// sums but still counts as one khata, and the recomputed side has a line for it.
inline constexpr const char* kBoardTotalsKept =
    "SELECT business_id || '|' || settled || '|' || late_from || '|' || khatas || '|' || balance_paisa || '|' || owed_paisa || '|' || "
    "given_paisa || '|' || sale_paisa || '|' || paid_paisa || '|' || forgiven_paisa AS r FROM board_totals WHERE NOT (khatas = 0 "
    "AND balance_paisa = 0 AND owed_paisa = 0 AND given_paisa = 0 AND sale_paisa = 0 AND paid_paisa = 0 AND forgiven_paisa = 0) "
    "ORDER BY r";

// Adds up what is still unpaid per due date: 300 left of 500 and a whole 300 on the same day make
// 600. Each installment counted has something unpaid, so no sum can be 0 and no HAVING is needed.
inline constexpr const char* kBoardInstallmentsRecomputed =
    "SELECT k.business_id || '|' || (k.balance_paisa = 0) || '|' || i.due_date || '|' || SUM(i.amount_paisa - i.paid_paisa) AS r "
    "FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id JOIN khatas k ON k.id = ip.khata_id JOIN parties p "
    "ON p.id = k.party_id WHERE ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL "
    "AND i.paid_paisa < i.amount_paisa AND k.deleted_at IS NULL AND p.deleted_at IS NULL AND p.kind <> 'supplier' AND k.id NOT IN "
    "(SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id WHERE hm.deleted_at IS NULL "
    "AND hg.deleted_at IS NULL AND hg.hidden = 1) GROUP BY k.business_id, k.balance_paisa = 0, i.due_date ORDER BY r";

// A date whose installments have since been paid may stay behind as a row at 0.
inline constexpr const char* kBoardInstallmentsKept =
    "SELECT business_id || '|' || settled || '|' || due_date || '|' || unpaid_paisa AS r FROM board_installment_totals "
    "WHERE unpaid_paisa <> 0 ORDER BY r";

// The date is chosen per khata before the party's earliest is taken. A khata due on day 3 whose
// next unpaid installment is on day 9 counts as day 9; beside another due on day 12 the party gets
// day 9. MIN passes over khatas without a date, and a party with no date at all has no line.
inline constexpr const char* kAttentionPartiesRecomputed =
    "SELECT k.party_id || '|' || k.business_id || '|' || MIN(COALESCE((SELECT MIN(i.due_date) FROM installments i JOIN "
    "installment_plans ip ON ip.id = i.plan_id WHERE ip.khata_id = k.id AND ip.deleted_at IS NULL AND ip.status = 'active' "
    "AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa), k.due_date)) AS r" KEPT_FIGURES_COUNTED_FROM
    " AND k.balance_paisa > 0 GROUP BY k.party_id, k.business_id HAVING MIN(COALESCE((SELECT MIN(i.due_date) FROM installments i "
    "JOIN installment_plans ip ON ip.id = i.plan_id WHERE ip.khata_id = k.id AND ip.deleted_at IS NULL AND ip.status = 'active' "
    "AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa), k.due_date)) IS NOT NULL ORDER BY r";

// No filter here: a party that no longer owes anything with a date must have lost its row, not
// just its value.
inline constexpr const char* kAttentionPartiesKept =
"SELECT party_id || '|' || business_id || '|' || first_due AS r FROM attention_parties ORDER BY r";

// Ties the khata to the party p of the outer query, so the fragments below work once per party.
#define KEPT_FIGURES_SHOWN_KHATA                                                                                                       \
  "k.party_id = p.id AND k.deleted_at IS NULL AND k.id NOT IN (SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg " \
  "ON hg.id = hm.group_id WHERE hm.deleted_at IS NULL AND hg.deleted_at IS NULL AND hg.hidden = 1)"

// Counts by status alone, so an active khata with a balance of 0 is included.
#define KEPT_FIGURES_ACTIVE_OF_P "(SELECT COUNT(*) FROM khatas k WHERE " KEPT_FIGURES_SHOWN_KHATA " AND k.status = 'active')"

// Looks at the balance and not at the status, so a closed khata that still owes counts. It uses
// the khata's own date and ignores installments, unlike the attention list.
#define KEPT_FIGURES_DUE_OF_P "(SELECT MIN(k.due_date) FROM khatas k WHERE " KEPT_FIGURES_SHOWN_KHATA " AND k.balance_paisa > 0)"

// Used with NOT IN, where a null khata_id in the list would keep every other khata from passing
// the test.
#define KEPT_FIGURES_HIDDEN_KHATAS                                                                                                       \
  "(SELECT hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id WHERE hm.deleted_at IS NULL " \
  "AND hg.deleted_at IS NULL AND hg.hidden = 1)"

// Trashed parties and suppliers keep their line; leaving them out is up to the reads. A party has
// a line when it has an active khata or a due date.
inline constexpr const char* kPartyFiguresRecomputed =
    "SELECT id || '|' || business_id || '|' || a || '|' || COALESCE(d, '-') AS r FROM (SELECT p.id, p.business_id, " KEPT_FIGURES_ACTIVE_OF_P
    " AS a, " KEPT_FIGURES_DUE_OF_P " AS d FROM parties p) WHERE a > 0 OR d IS NOT NULL ORDER BY r";

// Unfiltered, so a row with no active khata and no date counts as a difference.
inline constexpr const char* kPartyFiguresKept =
    "SELECT party_id || '|' || business_id || '|' || active_khatas || '|' || COALESCE(min_due, '-') AS r FROM party_khata_figures ORDER BY r";

// Floors to quarter-hours before 1970 as well. For -1000 the remainder is -100, made positive as
// 800; -1000 - 800 = -1800, which is quarter -2. For 1000 the remainder is 100, which gives
// quarter 1.
inline constexpr const char* kFlowQuartersRecomputed =
    "SELECT b || '|' || q || '|' || SUM(i) || '|' || SUM(o) AS r FROM (SELECT business_id AS b, (entry_date - ((entry_date % 900) + 900) "
    "% 900) / 900 AS q, CASE type WHEN 'received' THEN amount_paisa ELSE 0 END AS i, CASE type WHEN 'gave' THEN amount_paisa ELSE 0 END "
    "AS o FROM entries WHERE deleted_at IS NULL AND settlement IS NULL AND type IN ('received', 'gave')) GROUP BY b, q "
    "HAVING SUM(i) <> 0 OR SUM(o) <> 0 ORDER BY r";

// A quarter whose entries were trashed or moved may remain with both sums at 0, and it's skipped.
inline constexpr const char* kFlowQuartersKept =
    "SELECT business_id || '|' || quarter || '|' || in_paisa || '|' || out_paisa AS r FROM business_flow_quarters "
    "WHERE in_paisa <> 0 OR out_paisa <> 0 ORDER BY r";

// Khatas that owe nothing all go under date 0, so 0 and -300 make one line with a count of 2.
// Those that owe without a date go under the largest integer and are never earlier than the moment
// asked about. There is no join to parties, so a supplier's khatas count too.
inline constexpr const char* kStatusCountsRecomputed =
    "SELECT b || '|' || o || '|' || d || '|' || COUNT(*) AS r FROM (SELECT business_id AS b, balance_paisa > 0 AS o, CASE WHEN "
    "balance_paisa > 0 THEN COALESCE(due_date, 9223372036854775807) ELSE 0 END AS d FROM khatas k WHERE deleted_at IS NULL "
    "AND status = 'active' AND id NOT IN " KEPT_FIGURES_HIDDEN_KHATAS ") GROUP BY b, o, d ORDER BY r";

// A khata that changes its bucket can leave a count of 0 behind.
inline constexpr const char* kStatusCountsKept =
    "SELECT business_id || '|' || owing || '|' || due_date || '|' || khatas AS r FROM khata_status_counts WHERE khatas <> 0 ORDER BY r";

// Received entries subtract and all others add, settled or not: 1000 given and 400 received leave
// 600. The khata itself needs no row.
inline constexpr const char* kEntryBalancesRecomputed =
    "SELECT business_id || '|' || khata_id || '|' || SUM(CASE WHEN type = 'received' THEN -amount_paisa ELSE amount_paisa END) "
    "FROM entries WHERE deleted_at IS NULL GROUP BY business_id, khata_id ORDER BY business_id, khata_id";

// A balance of 0 can mean two things. With live entries that cancel out, 100 given and 100
// received, the recomputed side has a line and so must this one; with no live entry left the row
// is only a remainder and is skipped.
inline constexpr const char* kEntryBalancesKept =
    "SELECT business_id || '|' || khata_id || '|' || balance_paisa FROM khata_entry_balances WHERE balance_paisa <> 0 OR EXISTS "
    "(SELECT 1 FROM entries e WHERE e.business_id = khata_entry_balances.business_id AND e.khata_id = khata_entry_balances.khata_id "
    "AND e.deleted_at IS NULL) ORDER BY business_id, khata_id";

// quote() prints null as the bare word NULL and puts text in quotes, so a missing name and the
// name 'NULL' stay apart and no COALESCE is needed.
#define KEPT_FIGURES_LINE_COLUMNS                                                                                              \
  "quote(id) || '|' || quote(business_id) || '|' || quote(sale_date) || '|' || quote(product_id) || '|' || quote(name) || '|' || " \
  "quote(unit) || '|' || quote(qty) || '|' || quote(amount_paisa) || '|' || quote(unit_cost_paisa) || '|' || quote(cost_value_paisa)"
// The counted lines computed from scratch, as the insight reads' own rule writes them.
inline constexpr const char* kSaleLinesRecomputed =
    "SELECT " KEPT_FIGURES_LINE_COLUMNS " FROM sale_items si WHERE si.deleted_at IS NULL AND ((si.entry_id IS NOT NULL AND EXISTS "
    "(SELECT 1 FROM entries e WHERE e.id = si.entry_id AND e.deleted_at IS NULL AND e.type = 'gave' AND e.khata_id NOT IN (SELECT "
    "hm.khata_id FROM khata_group_members hm JOIN khata_groups hg ON hg.id = hm.group_id WHERE hm.deleted_at IS NULL AND "
    "hg.deleted_at IS NULL AND hg.hidden = 1))) OR (si.counter_sale_id IS NOT NULL AND EXISTS (SELECT 1 FROM counter_sales cs WHERE "
    "cs.id = si.counter_sale_id AND cs.deleted_at IS NULL AND COALESCE(cs.kind, '') <> 'return'))) ORDER BY si.id";
// The table holds whole lines rather than sums, so there is no zero to skip. A line whose entry is
// trashed, or whose khata becomes hidden, has to be gone from it.
inline constexpr const char* kSaleLinesKept = "SELECT " KEPT_FIGURES_LINE_COLUMNS " FROM counted_sale_lines ORDER BY id";

// `table` is only used to name the cache in a failure; the two texts do the comparing.
struct Figure {
  const char* table;
  const char* kept;
  const char* recomputed;
};

// Every kept table of the file.
inline constexpr Figure kEvery[] = {
    {"khata_cache", kKhataCacheKept, kKhataCacheRecomputed},
    {"business_khata_totals", kBusinessTotalsKept, kBusinessTotalsRecomputed},
    {"business_hour_totals", kHourTotalsKept, kHourTotalsRecomputed},
    {"khata_entry_balances", kEntryBalancesKept, kEntryBalancesRecomputed},
    {"counted_sale_lines", kSaleLinesKept, kSaleLinesRecomputed},
    {"board_totals", kBoardTotalsKept, kBoardTotalsRecomputed},
    {"board_installment_totals", kBoardInstallmentsKept, kBoardInstallmentsRecomputed},
    {"attention_parties", kAttentionPartiesKept, kAttentionPartiesRecomputed},
    {"party_khata_figures", kPartyFiguresKept, kPartyFiguresRecomputed},
    {"business_flow_quarters", kFlowQuartersKept, kFlowQuartersRecomputed},
    {"khata_status_counts", kStatusCountsKept, kStatusCountsRecomputed},
};

// Only the first column is read, so each text has to build its whole line there.
inline std::string rowsOf(sqlite::Connection& c, const char* text) {
  QStringList out;
  auto s = c.prepareUncached(QString::fromLatin1(text));
  while (s.step()) out << s.text(0);
  return out.join(QLatin1Char('\n')).toStdString();
}

// Each kept table against its recomputation, named in a failure with `when`.
inline void expectEveryFigureRecomputed(sqlite::Connection& c, const std::string& when) {
  // EXPECT rather than ASSERT, so one run names every table that differs.
  for (const Figure& f : kEvery) EXPECT_EQ(rowsOf(c, f.kept), rowsOf(c, f.recomputed)) << f.table << ", " << when;
}

}  // namespace qirvane::kept_figures
