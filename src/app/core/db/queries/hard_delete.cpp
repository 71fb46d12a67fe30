/*
 * Removes rows for good from the local SQLite database, together with the rows that hang from them
 * and their outbox rows. The removals start from explicit sets of roots, from tombstones in
 * deleted_rows, from the age of trashed rows, or from the markers in history_purges. They share
 * one pattern: collect ids while the linking rows still exist, delete the children before what
 * their conditions read, then clear the outbox by the collected ids. Large removals go through
 * SubtreeDeleteJob and TrashPurgeJob, whose step() does one short transaction per call and keeps
 * its place in the object between calls.
 */
#include "core/db/queries/hard_delete.h"

#include "core/db/queries/phase1_queries.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <span>
#include <utility>

#include <sqlite3.h>

#include "core/db/khata_cache.h"
#include "core/db/query.h"
#include "core/db/transaction.h"

namespace qirvane::harddelete {

namespace {

using sqlite::Connection;

// Decodes as Latin-1, which fits the plain SQL literals written here. Row values reach the
// statements as bound parameters, not through this.
QString q(const char* s) { return QString::fromLatin1(s); }

// Appends ids not yet present, keeping first occurrences.
void addDistinct(QStringList& into, const QStringList& more) {
  // Seeded with what `into` holds and extended while appending, so repeats inside `more` are
  // dropped too: [a, b] with [b, c, c] becomes [a, b, c].
  QSet<QString> seen(into.begin(), into.end());
  for (const auto& id : more)
    if (!seen.contains(id)) {
      seen.insert(id);
      into.append(id);
    }
}

QStringList distinct(const QStringList& ids) {
  QStringList out;
  addDistinct(out, ids);
  return out;
}

// Builds text only. The caller has to bind exactly n ids at these positions, in the order in which
// the conditions appear in the statement.
QString in(const QString& column, qsizetype n) { return column + q(" IN (") + query::placeholders(n) + q(")"); }

// The start of a condition on the rows of one business, to be followed by a list of
// ids or of an indexed column's values. The business is compared through a unary
// plus, which keeps it off the table's business index: with the business's equality
// on such an index (idx_wtx_biz_date, idx_expenses_biz_date and the like), the planner
// walks every row of the business in the table (tens of milliseconds on a large one,
// once per slice of a long delete) instead of looking the few listed rows up through
// the index of the listed column.
QString ofBusiness() { return q("+business_id = ? AND "); }

// The same for one business's wallet legs of one source (a quoted literal, or "?"
// bound after the business), to be followed by the source ids (idx_wtx_source).
QString legsWhere(const char* source) { return ofBusiness() + q("source = ") + q(source) + q(" AND "); }

// The arguments are bound from left to right and a list takes one placeholder per element, so
// their order must follow the placeholders in `sql`. The first selected column is read as the id.
template <typename... A>
QStringList readIds(Connection& c, const QString& sql, const A&... args) {
  return query::queryMapped<QString>(c, sql, [](const sqlite::Statement& s) { return s.text(0); }, args...);
}

// Deletes the rows of `table` that meet `where` and returns their ids.
template <typename... A>
QStringList take(Connection& c, const char* table, const QString& where, const A&... args) {
  // RETURNING makes the delete itself report what it removed, so the ids handed to the outbox
  // clean-up match the deleted rows exactly, without a separate select before it.
  return readIds(c, q("DELETE FROM ") + q(table) + q(" WHERE ") + where + q(" RETURNING id"), args...);
}

void deleteByIds(Connection& c, const char* table, const QStringList& ids) {
  // An empty list ends here, so callers may pass whatever they gathered without checking it first.
  // The same holds for deleteByColumn, dropOutbox and dropApprovals.
  if (ids.isEmpty()) return;
  auto s = c.prepareUncached(q("DELETE FROM ") + q(table) + q(" WHERE ") + in(q("id"), ids.size()));
  query::bindList(s, 1, ids);
  s.run();
}

void deleteByColumn(Connection& c, const char* table, const char* column, const QStringList& values) {
  if (values.isEmpty()) return;
  auto s = c.prepareUncached(q("DELETE FROM ") + q(table) + q(" WHERE ") + in(q(column), values.size()));
  query::bindList(s, 1, values);
  s.run();
}

// Matches on row_id alone, whatever table the outbox row names, so one call can clear the ids of
// many tables at once. Without it the outbox would keep rows that point at deleted data.
void dropOutbox(Connection& c, const QStringList& rowIds) {
  if (rowIds.isEmpty()) return;
  // Bound in slices so that a very large removal never exceeds the parameter limit.
  for (const auto& part : slices(rowIds, 5000)) {
    auto s = c.prepareUncached(q("DELETE FROM outbox WHERE ") + in(q("row_id"), part.size()));
    query::bindList(s, 1, part);
    s.run();
  }
}

// Removes the approval requests that target the given rows. It is called with roots and entries
// rather than with every dependent row.
void dropApprovals(Connection& c, const QStringList& targetIds) {
  if (targetIds.isEmpty()) return;
  for (const auto& part : slices(targetIds, 5000)) {
    auto s = c.prepareUncached(q("DELETE FROM action_approvals WHERE ") + in(q("target_row_id"), part.size()));
    query::bindList(s, 1, part);
    s.run();
  }
}


// The rows of one entry slice: wallet legs, sale lines, movements, disputes, private
// notes and the entries themselves. Returns every removed id (entries first).
QStringList deleteEntryRows(Connection& c, const QString& businessId, const QStringList& entryIds, bool khataBranch) {
  // Starting from the entries themselves gives the caller one list that already covers them; the
  // dependents' ids are appended as each table is emptied.
  QStringList removed = entryIds;
  const auto n = entryIds.size();
  addDistinct(removed, take(c, "wallet_transactions", legsWhere("'entry'") + in(q("source_id"), n), businessId,
                            entryIds));
  addDistinct(removed, take(c, "sale_items", in(q("entry_id"), n), entryIds));
  // With khataBranch, movements tied to the entries through bill_id go as well, and so do the
  // private notes below. The id list is bound once per column, so a slice of 500 entries binds
  // 1500 ids in this statement.
  if (khataBranch)
    addDistinct(removed, take(c, "stock_movements",
                              in(q("entry_id"), n) + q(" OR ") + in(q("supplier_entry_id"), n) + q(" OR ") + in(q("bill_id"), n),
                              entryIds, entryIds, entryIds));
  else
    addDistinct(removed,
                take(c, "stock_movements", in(q("entry_id"), n) + q(" OR ") + in(q("supplier_entry_id"), n), entryIds, entryIds));
  addDistinct(removed, take(c, "disputes", in(q("entry_id"), n), entryIds));
  if (khataBranch) addDistinct(removed, take(c, "entry_private_notes", in(q("entry_id"), n), entryIds));
  deleteByIds(c, "entries", entryIds);
  return removed;
}

}  // namespace

// Cuts the list in order, the last part holding the rest: 12 ids by 5 give parts of 5, 5 and 2. An
// empty list gives no parts, so loops over the result do not run. `size` must be above zero, since
// the loop advances by it.
QList<QStringList> slices(const QStringList& ids, int size) {
  QList<QStringList> out;
  for (qsizetype i = 0; i < ids.size(); i += size) out.append(ids.mid(i, size));
  return out;
}


// ---------------------------------------------------------------- subtree delete

void hardDeleteSubtree(Connection& c, const QString& businessId, const SubtreeSets& sets) {
  // One transaction covers gathering, deleting and clean-up, so a failure part way leaves the
  // subtree as it was. The short names below are: P parties, K khatas, E0 entries asked for by
  // themselves, EK entries of the khatas, PR products, CS counter sales, IP instalment plans, CV
  // conversations, SI sale lines, SM stock movements, PU supplier purchases, SP supplier payments,
  // CN stock counts.
  runInTransaction(c, [&] {
    const QStringList P = distinct(sets.partyIds);
    const QStringList E0 = distinct(sets.entryIds0);
    const QStringList PR = distinct(sets.productIds);
    const QStringList CS = distinct(sets.counterSaleIds);
    // Khatas, parties, products, counter sales, supplier purchases and payments are not put in
    // here; they reach the outbox clean-up through AT at the end.
    QStringList removed;  // every removed row, for the outbox clean-up
    QStringList SI, SM;

    // Gathering.
    QStringList K = distinct(sets.khataIds);
    // A party takes its khatas along whether or not they are trashed. With khataIds [k1] and a
    // party owning k1 and k2, K becomes [k1, k2].
    if (!P.isEmpty())
      addDistinct(K, readIds(c, q("SELECT id FROM khatas WHERE ") + ofBusiness() + in(q("party_id"), P.size()), businessId, P));
    QStringList EK, IP, CV;
    if (!K.isEmpty()) {
      // Read before anything is deleted: EK is needed for approvals and outbox once the entries
      // are gone, and IP is the only way from a khata to its instalments, which carry just a
      // plan_id.
      EK = readIds(c, q("SELECT id FROM entries WHERE ") + in(q("khata_id"), K.size()), K);
      IP = readIds(c, q("SELECT id FROM installment_plans WHERE ") + in(q("khata_id"), K.size()), K);
    }
    // Messages are found through their conversation, so the conversation ids have to be known
    // before the conversations go.
    if (!P.isEmpty()) CV = readIds(c, q("SELECT id FROM conversations WHERE ") + in(q("party_id"), P.size()), P);
    // The khatas' entries are named through a sub-select on K rather than as a bound
    // list, so a khata with tens of thousands of entries stays within the
    // statement's parameter limit.
    const QString ek = K.isEmpty() ? QString() : q("(SELECT id FROM entries WHERE ") + in(q("khata_id"), K.size()) + q(")");
    // This sub-select reads the entries table, so each statement that uses `ek` has to run before
    // the khatas' entries are deleted; afterwards it would match nothing and leave the dependents
    // behind. K is what gets bound here, not EK.
    if (!EK.isEmpty())
      addDistinct(removed, take(c, "wallet_transactions", legsWhere("'entry'") + q("source_id IN ") + ek, businessId, K));
    if (!E0.isEmpty())
      addDistinct(removed, take(c, "wallet_transactions", legsWhere("'entry'") + in(q("source_id"), E0.size()),
                                businessId, E0));

    // The khatas' entries and what hangs from them.
    if (!EK.isEmpty()) {
      SI = take(c, "sale_items", q("entry_id IN ") + ek, K);
      // `ek` appears three times in the condition, and each copy brings its own placeholders for
      // K, hence K three times among the arguments.
      SM = take(c, "stock_movements", q("entry_id IN ") + ek + q(" OR supplier_entry_id IN ") + ek + q(" OR bill_id IN ") + ek, K, K, K);
      addDistinct(removed, take(c, "disputes", q("entry_id IN ") + ek, K));
      addDistinct(removed, take(c, "entry_private_notes", q("entry_id IN ") + ek, K));
    }
    if (!K.isEmpty()) {
      const auto n = K.size();
      // The entries may go only now that every table reached through `ek` has been handled. What
      // follows is found by khata_id or by the plan ids read earlier.
      addDistinct(removed, take(c, "entries", in(q("khata_id"), n), K));
      addDistinct(removed, take(c, "khata_guarantors", in(q("khata_id"), n), K));
      addDistinct(removed, take(c, "khata_private_notes", in(q("khata_id"), n), K));
      addDistinct(removed, take(c, "guarantees", in(q("khata_id"), n), K));
      addDistinct(removed, take(c, "custom_field_values", in(q("khata_id"), n), K));
      // Guarded because a khata without a plan gives an empty IP, and goes by the ids in IP, so it
      // does not depend on the plans still being there.
      if (!IP.isEmpty()) addDistinct(removed, take(c, "installments", in(q("plan_id"), IP.size()), IP));
      addDistinct(removed, take(c, "installment_plans", in(q("khata_id"), n), K));
      deleteByIds(c, "khatas", K);
    }

    // The parties and what hangs from them.
    QStringList PU, SP;
    if (!P.isEmpty()) {
      const auto n = P.size();
      if (!CV.isEmpty()) addDistinct(removed, take(c, "messages", in(q("conversation_id"), CV.size()), CV));
      addDistinct(removed, take(c, "conversations", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "disputes", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "complaint_updates", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "complaints", in(q("party_id"), n), P));
      {
        // An entry that outlives this delete may still point at a payment submission of one of
        // these parties. It keeps its row and loses the link. The EXISTS looks the submissions up,
        // so this has to run before they are deleted in the next statement.
        auto s = c.prepareUncached(
            q("UPDATE entries SET payment_submission_id = NULL WHERE EXISTS (SELECT 1 FROM payment_submissions ps "
              "WHERE ps.id = entries.payment_submission_id AND ") +
            in(q("ps.party_id"), n) + q(")"));
        query::bindList(s, 1, P);
        s.run();
      }
      addDistinct(removed, take(c, "payment_submissions", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "reminders", in(q("party_id"), n), P));
      // These two lines also cover guarantees that the party gave on khatas outside K: the
      // guarantee rows go, the other khatas stay.
      addDistinct(removed, take(c, "guarantees", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "khata_guarantors", in(q("guarantor_party_id"), n), P));
      addDistinct(removed, take(c, "custom_field_values", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "party_tags", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "party_assignments", in(q("party_id"), n), P));
      addDistinct(removed, take(c, "party_phones", in(q("party_id"), n), P));
      // The payment ids are read first, since the wallet legs are found by them. The payments are
      // then deleted by id, and SP later passes them to both approvals and outbox.
      SP = readIds(c, q("SELECT id FROM supplier_payments WHERE ") + in(q("supplier_party_id"), n), P);
      if (!SP.isEmpty()) {
        addDistinct(removed, take(c, "wallet_transactions",
                                  legsWhere("'supplier_payment'") + in(q("source_id"), SP.size()), businessId, SP));
        deleteByIds(c, "supplier_payments", SP);
      }
      addDistinct(removed, take(c, "purchase_items", in(q("supplier_party_id"), n), P));
      // The returned ids are kept in PU rather than in `removed`, because approval requests can
      // target purchases and AT needs them.
      PU = take(c, "supplier_purchases", in(q("supplier_party_id"), n), P);
      addDistinct(removed, take(c, "supplier_accounts", in(q("party_id"), n), P));
      deleteByIds(c, "parties", P);
    }

    // Entries deleted by themselves.
    if (!E0.isEmpty()) {
      // An entry of E0 that also belongs to a khata of K is already gone here, and these
      // statements then find nothing more for it. Its wallet legs were removed near the top.
      // addDistinct keeps SI and SM free of repeats.
      const auto n = E0.size();
      addDistinct(SI, take(c, "sale_items", in(q("entry_id"), n), E0));
      addDistinct(SM, take(c, "stock_movements", in(q("entry_id"), n) + q(" OR ") + in(q("supplier_entry_id"), n), E0, E0));
      addDistinct(removed, take(c, "disputes", in(q("entry_id"), n), E0));
      deleteByIds(c, "entries", E0);
    }

    // Products.
    QStringList CN;
    if (!PR.isEmpty()) {
      const auto n = PR.size();
      addDistinct(removed, take(c, "stock_lots", in(q("product_id"), n), PR));
      addDistinct(removed, take(c, "product_rates", in(q("product_id"), n), PR));
      addDistinct(removed, take(c, "product_variants", in(q("product_id"), n), PR));
      // Must be read before the movements are deleted, as they are the link from product to count.
      // CN serves only the clean-up of approvals and outbox rows; no count row is deleted here.
      CN = readIds(c, q("SELECT DISTINCT count_id FROM stock_movements WHERE count_id IS NOT NULL AND ") + in(q("product_id"), n), PR);
      addDistinct(SM, take(c, "stock_movements", in(q("product_id"), n), PR));
      addDistinct(removed, take(c, "product_reports", in(q("product_id"), n), PR));
      addDistinct(removed, take(c, "offers", in(q("product_id"), n), PR));
      // Lines of past sales and purchases stay in place and only lose their product and variant,
      // so removing a product does not take the lines of a bill away.
      for (const char* table : {"sale_items", "purchase_items"}) {
        auto s = c.prepareUncached(q("UPDATE ") + q(table) + q(" SET product_id = NULL, variant_id = NULL WHERE ") + in(q("product_id"), n));
        query::bindList(s, 1, PR);
        s.run();
      }
      deleteByIds(c, "products", PR);
    }

    // Counter sales.
    if (!CS.isEmpty()) {
      const auto n = CS.size();
      // A counter sale's wallet legs, sale lines and stock movements are found by its id, then the
      // sale itself goes. SI and SM may already hold rows from the entries and products above.
      addDistinct(removed, take(c, "wallet_transactions", legsWhere("'counter_sale'") + in(q("source_id"), n),
                                businessId, CS));
      addDistinct(SI, take(c, "sale_items", in(q("counter_sale_id"), n), CS));
      addDistinct(SM, take(c, "stock_movements", in(q("counter_sale_id"), n), CS));
      deleteByIds(c, "counter_sales", CS);
    }

    // Clean-up: approval requests of the roots, outbox rows of everything removed.
    QStringList AT = K;
    // AT collects the ids that an approval request may target: the roots, the khatas' entries, the
    // supplier records and the stock counts. Pointers are listed so that the lists are not copied.
    for (const QStringList* l : std::initializer_list<const QStringList*>{&P, &PR, &EK, &E0, &PU, &SP, &CS, &CN}) addDistinct(AT, *l);
    dropApprovals(c, AT);
    QStringList outbox = AT;
    // The outbox gets a wider set than the approvals: AT plus the plans, conversations, sale
    // lines, movements and the other dependents gathered in `removed`.
    for (const QStringList* l : std::initializer_list<const QStringList*>{&IP, &CV, &SI, &SM, &removed}) addDistinct(outbox, *l);
    dropOutbox(c, outbox);
  });
}

SubtreeDeleteJob::SubtreeDeleteJob(QString businessId, SubtreeSets sets, int sliceSize)
    : businessId_(std::move(businessId)), sets_(std::move(sets)), sliceSize_(sliceSize) {}

// Does one slice and answers whether another call is needed. With 1200 entries and a slice of 500,
// three calls delete 500, 500 and 200 entries and answer true; the fourth finds no entry left,
// removes the roots and answers false. Further calls do nothing.
bool SubtreeDeleteJob::step(Connection& c) {
  if (done_) return false;
  // The khatas are worked out on the first call only and kept for the later slices. A khata added
  // to one of the parties after that is still removed, because hardDeleteSubtree reads the
  // parties' khatas again.
  if (!khatas_) {
    QStringList K = distinct(sets_.khataIds);
    const QStringList P = distinct(sets_.partyIds);
    if (!P.isEmpty())
      addDistinct(K, readIds(c, q("SELECT id FROM khatas WHERE ") + ofBusiness() + in(q("party_id"), P.size()), businessId_, P));
    khatas_ = K;
  }
  if (!khatas_->isEmpty()) {
    // No offset is needed: the previous slice's entries are deleted, so the same query yields the
    // next ones. An entry written between two slices is picked up as well.
    const QStringList entries =
        readIds(c, q("SELECT id FROM entries WHERE ") + in(q("khata_id"), khatas_->size()) + q(" LIMIT ?"), *khatas_, qint64(sliceSize_));
    if (!entries.isEmpty()) {
      runInTransaction(c, [&] {
        // For each deleted entry that held its khata's latest date or time, the totals
        // trigger reads the khata's entries again; entries written together share their
        // time, so one slice would read a large khata hundreds of times. The touched
        // khatas' totals leave first (the trigger then finds no row) and are computed
        // once after the slice, in the same transaction.
        const QStringList touched =
            readIds(c, q("SELECT DISTINCT khata_id FROM entries WHERE ") + in(q("id"), entries.size()), entries);
        // `touched` had to be read while the entries still existed, as it maps the slice to its
        // khatas. Each cache row dropped here is computed again at the end of this transaction, so
        // other readers do not see a khata without totals.
        deleteByColumn(c, "khata_cache", "khata_id", touched);
        const QStringList removed = deleteEntryRows(c, businessId_, entries, true);
        dropApprovals(c, entries);
        dropOutbox(c, removed);
        for (const QString& k : touched) khata_cache::rebuildKhata(c, k);
      });
      return true;
    }
  }
  // Handles the roots and what the slices did not touch: the single entries, products and counter
  // sales of the sets, and the khatas' and parties' other rows. This part is not sliced; with the
  // khatas' entries gone, it mostly deals with the smaller tables.
  hardDeleteSubtree(c, businessId_, sets_);
  done_ = true;
  return false;
}

// ---------------------------------------------------------------- tombstones

namespace {

// business id -> ids (first-seen order) of one table's rows that have a tombstone.
struct TombstoneMap {
  // Kept beside the hash because QHash has no stable order; the passes walk the businesses in the
  // order in which the query met them.
  QStringList businesses;
  QHash<QString, QStringList> ids;
  // An unknown business gives an empty list, which `slices` turns into no work.
  QStringList of(const QString& business) const { return ids.value(business); }
};

// Lists tombstones whose row is still in the local table under the same business. A tombstone
// already applied no longer joins to a row, so repeating a pass finds nothing new for it.
TombstoneMap pending(Connection& c, const char* table) {
  TombstoneMap map;
  QHash<QString, QSet<QString>> seen;
  auto s = c.prepare(q("SELECT d.business_id, d.row_id FROM deleted_rows d JOIN ") + q(table) +
                     q(" t ON t.id = d.row_id AND t.business_id = d.business_id WHERE d.table_name = ?"));
  s->bind(1, q(table));
  while (s->step()) {
    // A tombstone without a business or row id cannot be matched to a row and is passed over.
    if (s->isNull(0) || s->isNull(1)) continue;
    const QString biz = s->text(0);
    const QString id = s->text(1);
    if (!map.ids.contains(biz)) map.businesses.append(biz);
    auto& set = seen[biz];
    // Two tombstones for one row yield its id once, so the row is not counted twice in the pass.
    if (set.contains(id)) continue;
    set.insert(id);
    map.ids[biz].append(id);
  }
  return map;
}

}  // namespace

int applyDeletionTombstones(Connection& c) {
  // The order ties three places together: `maps`, the `target` pointers and the bound of the loop
  // over k all use the same five positions. A new kind has to be added to each of them.
  const char* kinds[] = {"parties", "khatas", "entries", "products", "counter_sales"};
  QList<TombstoneMap> maps;
  // The five lists are read before the first delete. If party p1 and its khata k1 both have
  // tombstones, k1 goes along with p1, its own later slice finds nothing, and the result is still
  // 2: the count is of tombstoned rows found at the start.
  for (const char* t : kinds) maps.append(pending(c, t));
  QStringList businesses;
  for (const auto& m : maps) addDistinct(businesses, m.businesses);
  int count = 0;
  for (const auto& biz : businesses) {
    for (int k = 0; k < 5; ++k) {
      for (const auto& slice : slices(maps[k].of(biz))) {
        SubtreeSets sets;
        QStringList* target[] = {&sets.partyIds, &sets.khataIds, &sets.entryIds0, &sets.productIds, &sets.counterSaleIds};
        *target[k] = slice;
        // Leaves first in short transactions, so a tombstoned khata with thousands
        // of entries never holds the writer for long.
        SubtreeDeleteJob(biz, sets).runAll(c);
        count += int(slice.size());
      }
    }
  }
  return count;
}

namespace {

// One table's tombstone pass: `filterIds`, when set, narrows a slice to the rows that may go, and
// `also`, when set, removes what hangs from those rows.
struct Sweep {
  const char* table;
  std::function<QStringList(Connection&, const QString&, const QStringList&)> filterIds;
  std::function<void(Connection&, const QString&, const QStringList&)> also;
};

// Removes the rows chosen by `where` (ids first collected), then their outbox rows.
template <typename... A>
QStringList removeDependents(Connection& c, const char* table, const QString& where, const A&... args) {
  // Takes any condition, and the outbox is cleared by the ids that the delete returned, so a
  // condition that matches nothing leaves the outbox alone.
  const QStringList ids = take(c, table, where, args...);
  dropOutbox(c, ids);
  return ids;
}

void dropLoanLegs(Connection& c, const QString& biz, const QStringList& loanIds) {
  if (loanIds.isEmpty()) return;
  removeDependents(c, "wallet_transactions", legsWhere("'loan'") + in(q("source_id"), loanIds.size()), biz,
                   loanIds);
}

// Works through the tombstoned rows business by business, a slice at a time, and returns the
// number of rows taken from the table itself. Rows removed by `also` are not in the count.
int sweep(Connection& c, const Sweep& sw) {
  int count = 0;
  const TombstoneMap map = pending(c, sw.table);
  for (const auto& biz : map.businesses) {
    for (QStringList slice : slices(map.of(biz))) {
      // Ids that the filter takes out keep their row, their outbox rows and their dependents, and
      // are not counted. A slice that ends up empty skips the delete.
      if (sw.filterIds) slice = sw.filterIds(c, biz, slice);
      if (slice.isEmpty()) continue;
      auto s = c.prepareUncached(q("DELETE FROM ") + q(sw.table) + q(" WHERE ") + ofBusiness() + in(q("id"), slice.size()));
      s.bind(1, biz);
      query::bindList(s, 2, slice);
      s.run();
      dropOutbox(c, slice);
      // Runs after the swept rows are gone, so an `also` step has to find its rows by the ids it
      // is given and cannot join back to the swept table.
      if (sw.also) sw.also(c, biz, slice);
      count += int(slice.size());
    }
  }
  return count;
}

// Removes wallet legs whose parent row is missing, but only if a tombstone of the same business
// explains why. A leg whose parent is merely absent, for instance not received yet, stays.
// `parent` serves twice: as the table in the SQL and as the table name that the tombstone must
// carry.
int orphanLegs(Connection& c, const char* source, const char* parent) {
  const QStringList ids = readIds(
      c,
      q("SELECT w.id FROM wallet_transactions w WHERE w.source = ? AND w.source_id IS NOT NULL "
        "AND NOT EXISTS (SELECT 1 FROM ") +
          q(parent) +
          q(" p WHERE p.id = w.source_id) AND EXISTS (SELECT 1 FROM deleted_rows d WHERE d.table_name = ? "
            "AND d.row_id = w.source_id AND d.business_id = w.business_id)"),
      q(source), q(parent));
  if (ids.isEmpty()) return 0;
  deleteByIds(c, "wallet_transactions", ids);
  dropOutbox(c, ids);
  return int(ids.size());
}

QStringList withoutIds(const QStringList& ids, const QStringList& drop) {
  const QSet<QString> d(drop.begin(), drop.end());
  QStringList out;
  for (const auto& id : ids)
    if (!d.contains(id)) out.append(id);
  return out;
}

// The default cash wallet stays even when it has a tombstone. That tombstone keeps matching, so
// the wallet is listed and filtered out again on each pass.
QStringList notCash(Connection& c, const QString&, const QStringList& ids) {
  return withoutIds(ids, readIds(c, q("SELECT id FROM wallets WHERE is_cash_default = 1 AND ") + in(q("id"), ids.size()), ids));
}

// Categories that carry a key are kept in the same way; only those without one can be removed by a
// tombstone.
QStringList notSeededCat(Connection& c, const QString&, const QStringList& ids) {
  return withoutIds(ids, readIds(c, q("SELECT id FROM expense_categories WHERE key IS NOT NULL AND ") + in(q("id"), ids.size()), ids));
}

// `also` steps: dependents of the swept slice in one table.
auto legsOf(const char* source) {
  // The source is bound here through legsWhere("?"), so the arguments follow as business, source,
  // ids. The lambda keeps only the pointer, which is enough for the string literals passed in
  // below.
  return [source](Connection& c, const QString& biz, const QStringList& ids) {
    removeDependents(c, "wallet_transactions", legsWhere("?") + in(q("source_id"), ids.size()), biz, q(source),
                     ids);
  };
}
// The general form of `also`: rows of `table` in the same business whose `column` names one of the
// swept rows.
auto rowsOf(const char* table, const char* column) {
  return [table, column](Connection& c, const QString& biz, const QStringList& ids) {
    removeDependents(c, table, ofBusiness() + in(q(column), ids.size()), biz, ids);
  };
}

}  // namespace

// Sweeps the money and stock tables in a fixed order and returns the swept rows plus the orphaned
// legs. Where a parent has an `also`, its remaining children go even if they have no tombstone of
// their own.
int applyMoneySpineTombstones(Connection& c) {
  int count = 0;
  auto run = [&](Sweep sw) { count += sweep(c, sw); };
  run({"wallet_transactions", {}, {}});
  // A removed wallet takes its remaining transactions with it; those with a tombstone of their own
  // went in the sweep before and were counted there.
  run({"wallets", notCash, rowsOf("wallet_transactions", "wallet_id")});
  run({"expenses", {}, legsOf("expense")});
  run({"complaint_updates", {}, {}});
  run({"complaints", {}, rowsOf("complaint_updates", "complaint_id")});
  // Entries are not swept in this function, so this only finds legs of entries that some other
  // removal has already taken while their tombstone remained.
  count += orphanLegs(c, "entry", "entries");
  run({"expense_categories", notSeededCat, {}});
  for (const char* t : {"recurring_expenses", "drawings", "capital_movements", "profit_split_shares", "profit_splits"}) run({t, {}, {}});
  run({"investor_txns", {}, rowsOf("wallet_transactions", "source_id")});
  run({"investors", {}, {}});
  run({"employee_attendance", {}, {}});
  run({"employee_txns", {}, legsOf("employee")});
  run({"employees", {}, {}});
  run({"loan_txns", {}, dropLoanLegs});
  // The person's loan lines may have no tombstone themselves, so they are looked up by
  // loan_person_id. Their wallet legs are found by the line ids, which are read before the lines
  // go.
  run({"loan_people", {}, [](Connection& c, const QString& biz, const QStringList& people) {
         const QStringList txns =
             readIds(c, q("SELECT id FROM loan_txns WHERE ") + ofBusiness() + in(q("loan_person_id"), people.size()), biz, people);
         if (txns.isEmpty()) return;
         dropLoanLegs(c, biz, txns);
         deleteByIds(c, "loan_txns", txns);
         dropOutbox(c, txns);
       }});
  // Placed after both loan sweeps, so that it also sees legs whose line was removed just above and
  // is now missing from loan_txns.
  count += orphanLegs(c, "loan", "loan_txns");
  run({"supplier_payments", {}, legsOf("supplier_payment")});
  run({"purchase_items", {}, {}});
  run({"supplier_purchases", {}, rowsOf("purchase_items", "purchase_id")});
  run({"supplier_accounts", {}, {}});
  count += orphanLegs(c, "supplier_payment", "supplier_payments");
  for (const char* t : {"sale_items", "stock_movements", "stock_lots", "product_rates", "product_variants", "variation_values",
                        "variation_types", "product_folders"})
    run({t, {}, {}});
  count += orphanLegs(c, "counter_sale", "counter_sales");
  return count;
}

// ---------------------------------------------------------------- guards

bool isTombstoned(Connection& c, const QString& businessId, const QString& tableName, const QString& rowId) {
  // Only the existence of a matching tombstone counts, so one row is enough, and all three parts
  // of the key must agree.
  return query::scalarOpt<QString>(c, q("SELECT row_id FROM deleted_rows WHERE business_id = ? AND table_name = ? AND row_id = ? LIMIT 1"),
                                    businessId, tableName, rowId)
      .has_value();
}

QSet<QString> pendingOutboxRowIds(Connection& c, const QString& tableName) {
  QSet<QString> out;
  auto s = c.prepare(q("SELECT row_id FROM outbox WHERE table_name = ?"));
  s->bind(1, tableName);
  while (s->step()) {
    // A null id would silently shorten the set, and a caller would take that row as having nothing
    // pending, so it is raised as an error. The statement is reset first, so that the exception
    // does not leave it open on this row.
    if (s->isNull(0)) {
      s->reset();
      throw std::runtime_error("outbox row without a row id");
    }
    out.insert(s->text(0));
  }
  return out;
}

// ---------------------------------------------------------------- trash purge

namespace {

// A row that goes with the step's row, in the same transaction: `where` names the
// step's rows still to be removed as IDS.
struct PurgeDependent {
  // `where` is pasted into a DELETE on `table`. With withOutbox the statement also returns the
  // deleted ids, so that their outbox rows go in the same transaction.
  const char* table;
  const char* where;
  bool withOutbox;
};

// One table of the purge. The steps run in array order, and the dependents of a step in theirs,
// before the step's own rows.
struct PurgeStep {
  const char* table;
  const char* where;  // on the table itself; :cut is the cutoff, as often as it appears
  // Here the flag concerns the step's own rows; each dependent carries its own.
  bool withOutbox;
  // Removed with each row of the step, so that a row restored while the purge runs
  // never comes back without them.
  std::span<const PurgeDependent> dependents = {};
  // How many rows hang from one row of the step (an expression over the table's own
  // row), so that a slice of khatas or parties holding many entries stays short.
  const char* weight = nullptr;
};

// "aged" is deleted_at below the cutoff; the table is referred to by its own name.
#define AGED(t) t ".deleted_at IS NOT NULL AND " t ".deleted_at < :cut"
// The ids travel as one JSON array under one name, so a slice of any size takes a single parameter
// and the list can appear several times in a condition without being bound again.
#define IDS "(SELECT value FROM json_each(:ids))"
const PurgeDependent kEntryRows[] = {
    {"wallet_transactions", "source = 'entry' AND source_id IN " IDS, true},
    {"sale_items", "entry_id IN " IDS, true},
    {"stock_movements", "entry_id IN " IDS " OR supplier_entry_id IN " IDS, true},
};
// What goes with a khata, `K` naming the khatas (a sub-select): its totals, and what of
// it is itself aged: its aged entries with their legs, lines, movements, disputes and
// notes, its aged guarantors, notes, guarantees, field values and instalment plans (with
// their instalments). A live row under it stays: the khata may come back restored from
// another device, and the backend never lost that row, so no pull would bring it again.
// Its totals leave first, so that deleting the entries does not compute them again entry
// by entry.
#define ENTRIES_OF(K) "(SELECT id FROM entries WHERE khata_id IN " K " AND " AGED("entries") ")"
// The order inside matters. The conditions built on ENTRIES_OF read the entries table, so legs,
// lines, movements, disputes and notes come before the entries themselves; the instalments
// likewise come before the plans through which they are found.
#define KHATA_HOLDINGS(K)                                                                                       \
  {"khata_cache", "khata_id IN " K, false},                                                                     \
      {"wallet_transactions", "source = 'entry' AND source_id IN " ENTRIES_OF(K), true},                        \
      {"sale_items", "entry_id IN " ENTRIES_OF(K), true},                                                       \
      {"stock_movements",                                                                                       \
       "entry_id IN " ENTRIES_OF(K) " OR supplier_entry_id IN " ENTRIES_OF(K) " OR bill_id IN " ENTRIES_OF(K), \
       true},                                                                                                   \
      {"disputes", "entry_id IN " ENTRIES_OF(K), true}, {"entry_private_notes", "entry_id IN " ENTRIES_OF(K), true}, \
      {"entries", "id IN " ENTRIES_OF(K), true},                                                                \
      {"khata_guarantors", "khata_id IN " K " AND " AGED("khata_guarantors"), true},                             \
      {"khata_private_notes", "khata_id IN " K " AND " AGED("khata_private_notes"), true},                       \
      {"guarantees", "khata_id IN " K " AND " AGED("guarantees"), true},                                         \
      {"custom_field_values", "khata_id IN " K " AND " AGED("custom_field_values"), true},                       \
      {"installments",                                                                                          \
       "plan_id IN (SELECT id FROM installment_plans WHERE khata_id IN " K " AND " AGED("installment_plans") ")", true}, \
  {                                                                                                             \
    "installment_plans", "khata_id IN " K " AND " AGED("installment_plans"), true                               \
  }
// Here the khatas are the step's own rows, so the sub-select is simply the bound id list.
const PurgeDependent kKhataRows[] = {KHATA_HOLDINGS(IDS)};
// A party goes with its aged khatas (and what goes with them); a live khata of it stays.
#define KHATAS_OF_PARTIES "(SELECT id FROM khatas WHERE party_id IN " IDS " AND " AGED("khatas") ")"
// The aged khatas come last, because the holdings before them find their khatas through a
// sub-select on that table. The parties are deleted after this by the step itself.
const PurgeDependent kPartyRows[] = {
    KHATA_HOLDINGS(KHATAS_OF_PARTIES),
    {"khatas", "id IN " KHATAS_OF_PARTIES, true},
};
#undef KHATAS_OF_PARTIES
#undef KHATA_HOLDINGS
const PurgeDependent kLoanLineRows[] = {
    {"wallet_transactions", "source = 'loan' AND source_id IN " IDS, true},
};
// The legs come first, since their sub-select reads loan_txns. The person's lines go whatever
// their own deleted_at says: there is no age condition on them here.
const PurgeDependent kLoanPersonRows[] = {
    {"wallet_transactions", "source = 'loan' AND source_id IN (SELECT id FROM loan_txns WHERE loan_person_id IN " IDS ")", true},
    {"loan_txns", "loan_person_id IN " IDS, true},
};
const PurgeDependent kSupplierPaymentRows[] = {
    {"wallet_transactions", "source = 'supplier_payment' AND source_id IN " IDS, true},
};
const PurgeDependent kSupplierPurchaseRows[] = {
    {"purchase_items", "purchase_id IN " IDS, false},
};
const PurgeDependent kCounterSaleRows[] = {
    {"sale_items", "counter_sale_id IN " IDS, true},
    {"stock_movements", "counter_sale_id IN " IDS, true},
    {"wallet_transactions", "source = 'counter_sale' AND source_id IN " IDS, true},
};
#undef IDS
// The order lets a guarded parent go in the same purge as its last child: wallet_transactions runs
// before wallets, so a wallet emptied by that step no longer fails its NOT EXISTS. Where the guard
// looks at the table itself, as for child categories and folders, the parent was excluded when the
// step's list was read and goes in a later purge.
const PurgeStep kPurge[] = {
    // An entry of a trashed khata, and a khata of a trashed party, goes with its khata
    // or party (whose restore brings it back), never before.
    {"entries",
     AGED("entries") " AND NOT EXISTS (SELECT 1 FROM khatas k WHERE k.id = entries.khata_id AND k.deleted_at IS NOT NULL)", false,
     kEntryRows},
    {"khatas",
     AGED("khatas") " AND NOT EXISTS (SELECT 1 FROM parties p WHERE p.id = khatas.party_id AND p.deleted_at IS NOT NULL)", false,
     kKhataRows, "(SELECT COUNT(*) FROM entries e WHERE e.khata_id = khatas.id)"},
    {"party_phones", AGED("party_phones"), false},
    {"custom_field_values", AGED("custom_field_values"), false},
    {"cash_entries", AGED("cash_entries"), false},
    {"expenses", AGED("expenses"), false},
    {"party_tags", AGED("party_tags"), false},
    {"party_assignments", AGED("party_assignments"), false},
    {"shop_broadcasts", AGED("shop_broadcasts"), false},
    {"tags", AGED("tags"), false},
    {"parties", AGED("parties"), false, kPartyRows,
     "(SELECT COUNT(*) FROM khatas k LEFT JOIN entries e ON e.khata_id = k.id WHERE k.party_id = parties.id)"},
    {"sections", AGED("sections"), false},
    {"profit_split_shares", AGED("profit_split_shares"), false},
    {"profit_splits", AGED("profit_splits"), false},
    {"investor_txns", AGED("investor_txns"), false},
    {"investors", AGED("investors"), false},
    {"employee_attendance", AGED("employee_attendance"), false},
    {"employee_txns", AGED("employee_txns"), false},
    {"employees", AGED("employees"), false},
    {"loan_txns", AGED("loan_txns"), true, kLoanLineRows},
    {"loan_people", AGED("loan_people"), true, kLoanPersonRows},
    {"wallet_transactions", AGED("wallet_transactions"), false},
    {"wallets", AGED("wallets") " AND NOT EXISTS (SELECT 1 FROM wallet_transactions w WHERE w.wallet_id = wallets.id)", false},
    {"expense_categories",
     AGED("expense_categories") " AND NOT EXISTS (SELECT 1 FROM expenses x WHERE x.category_id = expense_categories.id) "
                                "AND NOT EXISTS (SELECT 1 FROM recurring_expenses r WHERE r.category_id = expense_categories.id) "
                                "AND NOT EXISTS (SELECT 1 FROM expense_categories child_cat WHERE child_cat.parent_id = expense_categories.id)",
     false},
    {"recurring_expenses", AGED("recurring_expenses"), false},
    {"drawings", AGED("drawings"), false},
    {"capital_movements", AGED("capital_movements"), false},
    {"purchase_items", AGED("purchase_items"), false},
    {"supplier_payments", AGED("supplier_payments"), false, kSupplierPaymentRows},
    {"supplier_purchases", AGED("supplier_purchases"), false, kSupplierPurchaseRows},
    {"supplier_accounts",
     AGED("supplier_accounts") " AND NOT EXISTS (SELECT 1 FROM supplier_purchases sp WHERE sp.supplier_party_id = supplier_accounts.party_id) "
                               "AND NOT EXISTS (SELECT 1 FROM supplier_payments py WHERE py.supplier_party_id = supplier_accounts.party_id)",
     false},
    {"sale_items", AGED("sale_items"), true},
    {"counter_sales", AGED("counter_sales"), true, kCounterSaleRows},
    {"stock_lots", AGED("stock_lots"), true},
    {"product_rates", AGED("product_rates"), true},
    {"product_variants", AGED("product_variants") " AND NOT EXISTS (SELECT 1 FROM stock_lots l WHERE l.variant_id = product_variants.id)", true},
    {"variation_values", AGED("variation_values") " AND variation_values.key IS NULL", true},
    {"variation_types",
     AGED("variation_types") " AND variation_types.key IS NULL AND NOT EXISTS (SELECT 1 FROM variation_values v WHERE v.type_id = variation_types.id)",
     true},
    {"product_folders",
     AGED("product_folders") " AND NOT EXISTS (SELECT 1 FROM product_folders child_folder WHERE child_folder.parent_id = product_folders.id)",
     true},
};
#undef AGED
#undef ENTRIES_OF
constexpr int kPurgeSteps = int(sizeof(kPurge) / sizeof(kPurge[0]));

// The step's condition with the cutoff and the ids (a JSON array) bound by name.
sqlite::Statement purgeStatement(Connection& c, const QString& sql, qint64 cutoff, const QString& ids = {}) {
  // Both names are optional in the text. sqlite3_bind_parameter_index gives 0 for a name that does
  // not occur, which skips the binding, and a name that occurs several times has one index, so one
  // bind fills each place.
  sqlite::Statement s = c.prepareUncached(sql);
  if (const int idx = sqlite3_bind_parameter_index(s.handle(), ":cut"); idx > 0) s.bind(idx, cutoff);
  if (const int idx = sqlite3_bind_parameter_index(s.handle(), ":ids"); idx > 0) s.bind(idx, ids);
  return s;
}

// Two ids become ["a","b"], which json_each in the statements turns back into rows.
QString purgeIdsJson(const QStringList& ids) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
}

// Steps the statement to its end, which is also what carries out a DELETE. Without a RETURNING
// clause no row comes back and the list stays empty.
QStringList stepIds(sqlite::Statement& s) {
  QStringList out;
  while (s.step()) out.append(s.text(0));
  return out;
}

}  // namespace

// The cutoff is computed once, in seconds like deleted_at, so rows that reach the age while the
// job is running wait for the next purge.
TrashPurgeJob::TrashPurgeJob(const QDateTime& now, int sliceSize)
    : cutoff_(now.toSecsSinceEpoch() - kTrashAgeSeconds), sliceSize_(sliceSize) {}

// Deletes at most one slice per call and answers true if it handled one, even when each of its
// rows turned out to be restored. False means that the steps are used up. stepIndex_, pending_,
// weights_ and done_ hold the position between calls.
bool TrashPurgeJob::step(Connection& c) {
  while (stepIndex_ < kPurgeSteps) {
    const PurgeStep& st = kPurge[stepIndex_];
    const QString where = q("(") + q(st.where) + q(")");
    if (!pending_) {
      // The step's rows as they stand when it starts, each with what hangs from it.
      QStringList ids;
      weights_.clear();
      // weights_ runs parallel to the ids: position i holds the weight of pending_[i], and 0 is
      // selected when the step has no weight expression.
      auto s = purgeStatement(c, q("SELECT id, ") + (st.weight ? q(st.weight) : q("0")) + q(" FROM ") + q(st.table) + q(" WHERE ") + where,
                              cutoff_);
      while (s.step()) {
        ids.append(s.text(0));
        weights_.append(s.i64(1));
      }
      pending_ = ids;
      done_ = 0;
    }
    // Reached when the list is used up or was empty from the start. The loop goes straight on to
    // the next step, so a table without aged rows costs its query but no call of its own.
    if (done_ >= pending_->size()) {
      pending_.reset();
      ++stepIndex_;
      continue;
    }
    // A slice holds at most `sliceSize_` rows counted with their dependents, and at
    // least one row (which goes whole, however much it holds).
    qsizetype end = done_;
    // With a slice size of 500 and weights 300, 150 and 100 the load grows to 301, 452 and 553:
    // the third row breaks the loop and begins the next slice. A first row of weight 2000 is taken
    // alone, because the break needs end > done_.
    for (qint64 load = 0; end < pending_->size(); ++end) {
      load += 1 + weights_.at(end);
      if (end > done_ && load > sliceSize_) break;
    }
    const QStringList slice = pending_->mid(done_, end - done_);
    // The position moves on past the whole slice, so a row that proves to be restored is passed
    // over and not looked at again in this purge.
    done_ = end;
    runInTransaction(c, [&] {
      // The condition is checked again: a row restored since the step began stays, and
      // so does every row that goes with it.
      auto check = purgeStatement(c, q("SELECT id FROM ") + q(st.table) + q(" WHERE ") + where + q(" AND id IN (SELECT value FROM json_each(:ids))"),
                                  cutoff_, purgeIdsJson(slice));
      const QStringList rows = stepIds(check);
      // From here on only `rows` counts, the part of the slice that still meets the step's
      // condition. If nothing is left, no dependents are touched either.
      if (rows.isEmpty()) return;
      const QString ids = purgeIdsJson(rows);
      QStringList outbox;
      // The dependents go while the step's rows still exist, in the order of their array, because
      // some conditions read tables that a later dependent empties.
      for (const PurgeDependent& d : st.dependents) {
        auto s = purgeStatement(c, q("DELETE FROM ") + q(d.table) + q(" WHERE ") + q(d.where) + (d.withOutbox ? q(" RETURNING id") : QString()),
                                cutoff_, ids);
        const QStringList removed = stepIds(s);
        if (d.withOutbox) outbox += removed;
      }
      // The ids alone are enough: they passed the full condition a moment ago in this same
      // transaction.
      auto s = purgeStatement(c, q("DELETE FROM ") + q(st.table) + q(" WHERE id IN (SELECT value FROM json_each(:ids))"), cutoff_, ids);
      s.run();
      // Steps without the flag leave the outbox rows of their own ids in place; ids collected from
      // their dependents are still cleared below.
      if (st.withOutbox) outbox += rows;
      dropOutbox(c, outbox);
    });
    return true;
  }
  return false;
}

// Runs the whole purge on the caller's connection before returning, still with one transaction per
// slice.
void purgeOldTrash(Connection& c, const QDateTime& now) { TrashPurgeJob(now).runAll(c); }

// ---------------------------------------------------------------- delete forever

QStringList trashedIdsOf(Connection& c, const QString& table, const QString& businessId, const QStringList& ids) {
  // A table name cannot be bound as a parameter and goes into the SQL text, so it has to be one of
  // these. Any other name throws before a statement is prepared.
  static const QSet<QString> kTables{q("parties"),          q("khatas"),           q("entries"),      q("products"),
                                     q("loan_people"),      q("loan_txns"),        q("product_variants"), q("expenses"),
                                     q("supplier_purchases"), q("supplier_payments")};
  if (!kTables.contains(table)) throw std::invalid_argument("not a trash table");
  if (ids.isEmpty()) return {};
  // Narrows the asked ids to rows of this business that are in the trash at this moment. Live
  // rows, rows of another business and unknown ids drop out without an error.
  return readIds(c, q("SELECT id FROM ") + table + q(" WHERE business_id = ? AND deleted_at IS NOT NULL AND ") + in(q("id"), ids.size()),
                 businessId, ids);
}

void hardDeleteLoanRows(Connection& c, const QString& businessId, const QStringList& personIds, const QStringList& txnIds) {
  if (personIds.isEmpty() && txnIds.isEmpty()) return;
  runInTransaction(c, [&] {
    // The trash is checked inside the transaction, so a person or line restored after the caller
    // built its lists is left alone.
    const QStringList P = trashedIdsOf(c, q("loan_people"), businessId, personIds);
    QStringList T = trashedIdsOf(c, q("loan_txns"), businessId, txnIds);
    // A trashed person takes along lines that are not trashed. With person p1 owning t1 and t2 and
    // only t1 asked for, T ends up as [t1, t2].
    if (!P.isEmpty())
      addDistinct(T, readIds(c, q("SELECT id FROM loan_txns WHERE ") + ofBusiness() + in(q("loan_person_id"), P.size()), businessId, P));
    // The lines' wallet legs go with them (as the expense and supplier deletes do),
    // and the wallet balances are rebuilt without them.
    QStringList legs;
    if (!T.isEmpty())
      legs = take(c, "wallet_transactions", legsWhere("'loan'") + in(q("source_id"), T.size()), businessId, T);
    deleteByIds(c, "loan_txns", T);
    deleteByIds(c, "loan_people", P);
    QStringList outbox = legs;
    addDistinct(outbox, T);
    addDistinct(outbox, P);
    dropOutbox(c, outbox);
    // Balances can only have changed if a wallet leg was removed, so the recomputation is skipped
    // otherwise. It runs inside the transaction, which keeps legs and balances in step.
    if (!legs.isEmpty()) recomputeWalletBalances(c);
  });
}

void hardDeleteVariantRows(Connection& c, const QString& businessId, const QStringList& variantIds) {
  if (variantIds.isEmpty()) return;
  runInTransaction(c, [&] {
    // If none of the variants is trashed any more, V is empty and both calls below return without
    // doing anything.
    const QStringList V = trashedIdsOf(c, q("product_variants"), businessId, variantIds);
    deleteByIds(c, "product_variants", V);
    dropOutbox(c, V);
  });
}

void hardDeleteExpenseRows(Connection& c, const QString& businessId, const QStringList& expenseIds) {
  if (expenseIds.isEmpty()) return;
  runInTransaction(c, [&] {
    const QStringList E = trashedIdsOf(c, q("expenses"), businessId, expenseIds);
    if (E.isEmpty()) return;
    // The legs are selected by the expenses that passed the trash check, so an expense that was
    // restored keeps its wallet leg.
    const QStringList L =
        take(c, "wallet_transactions", legsWhere("'expense'") + in(q("source_id"), E.size()), businessId, E);
    deleteByIds(c, "expenses", E);
    QStringList outbox = L;
    addDistinct(outbox, E);
    dropOutbox(c, outbox);
  });
}

void hardDeleteSupplierRecords(Connection& c, const QString& businessId, const QStringList& paymentIds, const QStringList& purchaseIds) {
  if (paymentIds.isEmpty() && purchaseIds.isEmpty()) return;
  runInTransaction(c, [&] {
    // Purchases and payments are checked separately; a call may bring only one kind, or have only
    // one kind left after the check.
    const QStringList B = trashedIdsOf(c, q("supplier_purchases"), businessId, purchaseIds);
    const QStringList Y = trashedIdsOf(c, q("supplier_payments"), businessId, paymentIds);
    if (B.isEmpty() && Y.isEmpty()) return;
    QStringList I, L;
    if (!B.isEmpty())
      I = readIds(c, q("SELECT id FROM purchase_items WHERE ") + ofBusiness() + in(q("purchase_id"), B.size()), businessId, B);
    if (!Y.isEmpty())
      L = readIds(c,
                  q("SELECT id FROM wallet_transactions WHERE ") + legsWhere("'supplier_payment'") +
                      in(q("source_id"), Y.size()),
                  businessId, Y);
    deleteByIds(c, "wallet_transactions", L);
    deleteByIds(c, "purchase_items", I);
    deleteByIds(c, "supplier_purchases", B);
    deleteByIds(c, "supplier_payments", Y);
    QStringList outbox = L;
    for (const QStringList* l : std::initializer_list<const QStringList*>{&I, &B, &Y}) addDistinct(outbox, *l);
    dropOutbox(c, outbox);
  });
}

void hardDeleteWalletRows(Connection& c, const QString& businessId, const QStringList& txIds, const QStringList& walletIds) {
  runInTransaction(c, [&] {
    QStringList W;
    // Only a trashed wallet that is not the default cash wallet qualifies; other asked wallets are
    // ignored, and so are their transactions.
    if (!walletIds.isEmpty())
      W = readIds(c,
                  q("SELECT id FROM wallets WHERE ") + ofBusiness() + q("is_cash_default = 0 AND deleted_at IS NOT NULL AND ") +
                      in(q("id"), walletIds.size()),
                  businessId, walletIds);
    QStringList D;
    // A wallet takes all of its transactions with it, trashed or not, while a transaction asked
    // for by itself has to be in the trash.
    if (!W.isEmpty()) D = readIds(c, q("SELECT id FROM wallet_transactions WHERE ") + in(q("wallet_id"), W.size()), W);
    if (!txIds.isEmpty()) {
      addDistinct(D, readIds(c, q("SELECT id FROM wallet_transactions WHERE ") + ofBusiness() + q("deleted_at IS NOT NULL AND ") +
                                    in(q("id"), txIds.size()),
                             businessId, txIds));
      // A transfer is a pair of transactions sharing transfer_pair_id. If a is trashed and asked
      // for and b has the same pair id, both go, although b was neither listed nor checked for
      // being trashed; otherwise half a transfer would remain.
      const QStringList pairs = readIds(c,
                                        q("SELECT DISTINCT transfer_pair_id FROM wallet_transactions WHERE ") + ofBusiness() +
                                            q("transfer_pair_id IS NOT NULL AND deleted_at IS NOT NULL AND ") +
                                            in(q("id"), txIds.size()),
                                        businessId, txIds);
      if (!pairs.isEmpty())
        addDistinct(D, readIds(c, q("SELECT id FROM wallet_transactions WHERE business_id = ? AND ") + in(q("transfer_pair_id"), pairs.size()),
                               businessId, pairs));
    }
    deleteByIds(c, "wallet_transactions", D);
    deleteByIds(c, "wallets", W);
    QStringList E = D;
    addDistinct(E, W);
    // Approval requests and outbox rows are cleared for wallets and transactions alike, in the
    // same transaction as the rows.
    dropApprovals(c, E);
    dropOutbox(c, E);
  });
}

// ---------------------------------------------------------------- history purge replay

QStringList decodeIdList(const std::optional<QString>& json) {
  // Missing, empty or malformed text, and JSON that is not an array, give no ids, and the replay
  // then skips that marker.
  if (!json || json->isEmpty()) return {};
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(json->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return {};
  QStringList out;
  for (const QJsonValue& v : doc.array()) {
    // Values that are not strings are turned into text, so that they can be compared with id
    // columns: 7 becomes "7", 7.5 stays "7.5", true becomes "true", and nested arrays or objects
    // become compact JSON.
    if (v.isString()) out.append(v.toString());
    else if (v.isDouble()) {
      const double d = v.toDouble();
      // A number that survives the round trip through qint64 is written as an integer, which
      // avoids the exponent form that a large double would otherwise get.
      out.append(d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d));
    } else if (v.isBool()) out.append(v.toBool() ? q("true") : q("false"));
    else if (v.isNull()) out.append(q("null"));
    else out.append(QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                                   : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)));
  }
  return out;
}

void replayRecentHistoryPurges(Connection& c, const QDateTime& now) {
  struct Marker {
    QString business, kind;
    std::optional<qint64> from, to;
    qint64 created;
    std::optional<QString> ids;
  };
  // 604,800 seconds are seven days: only purges recorded within the last week are applied again.
  // Repeating them is harmless to other rows, because each delete is limited by its marker.
  const qint64 start = now.toSecsSinceEpoch() - 604'800;
  const auto markers = query::queryMapped<Marker>(
      c, q("SELECT business_id, kind, from_at, to_at, created_at, row_ids_json FROM history_purges WHERE created_at >= ?"),
      [](const sqlite::Statement& s) {
        return Marker{s.text(0), s.text(1), s.optI64(2), s.optI64(3), s.i64(4), s.optText(5)};
      },
      start);
  for (const auto& m : markers) {
    // A marker of this kind lists its log rows one by one; the other kinds describe a span of
    // time.
    if (m.kind == q("ids")) {
      const QStringList ids = decodeIdList(m.ids);
      if (ids.isEmpty()) continue;
      auto s = c.prepareUncached(q("DELETE FROM edit_logs WHERE ") + ofBusiness() + in(q("id"), ids.size()));
      s.bind(1, m.business);
      query::bindList(s, 2, ids);
      s.run();
    } else {
      // The span ends no later than the moment the purge was made, so edits logged afterwards
      // stay. With `to` at 200 and `created` at 150 the upper bound is 150, as it is when `to` is
      // missing. Both bounds are inclusive.
      const qint64 upper = m.to ? std::min(*m.to, m.created) : m.created;
      // Without a lower bound, the business's log goes from its beginning up to the upper bound.
      if (m.from)
        c.run(q("DELETE FROM edit_logs WHERE business_id = ? AND at >= ? AND at <= ?"), m.business, *m.from, upper);
      else
        c.run(q("DELETE FROM edit_logs WHERE business_id = ? AND at <= ?"), m.business, upper);
    }
  }
}

}  // namespace qirvane::harddelete
