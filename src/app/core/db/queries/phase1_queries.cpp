/*
 * Answers the ledger's questions over SQLite and keeps its stored balances in step with the rows
 * beneath them. Plain calls read through db_.connection(). Watches wrap such a read in a lambda
 * that can be run again, and the background ones are handed a connection and call static functions
 * ending in On, so they never touch db_. Balances flow one way, from entries to khatas to parties
 * to a business's lena and dena totals, and must be recomputed in that order because each level
 * sums the column the level before has just written. Wallet balances stand apart and come from
 * wallet_transactions alone.
 */
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/balance_steps.h"
#include "core/db/queries/duplicate_entries.h"

#include <QRegularExpression>
#include <QVariantList>

#include "core/db/app_db.h"
#include "core/db/flow_quarters.h"
#include "core/db/kept_objects.h"
#include "core/db/transaction.h"
#include "core/db/khata_status_counts.h"
#include "core/db/queries/khata_expressions.h"
#include "core/db/queries/sql.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "db/tables/edit_logs.h"

namespace qirvane {

using sql::Sql;

namespace {

// The query has no deleted_at condition, so a row marked deleted is still found by its key.
// Callers that must not see such rows have to check for themselves.
template <typename Table>
std::optional<typename Table::Row> byKey(AppDb& db, const char* table, const char* key, const QString& id) {
  // Both names are fixed in the source; only the value is bound.
  return query::queryOne<Table>(db.connection(),
                                QStringLiteral("SELECT * FROM %1 WHERE %2 = ? LIMIT 1").arg(QLatin1String(table), QLatin1String(key)),
                                id);
}

// The lambda keeps the two char pointers as they are and copies only the id, so table and key must
// outlive the watch. The callers here pass string literals, which do.
template <typename Table>
std::shared_ptr<Watch<std::optional<typename Table::Row>>> watchByKey(AppDb& db, const char* table, const char* key,
                                                                      const QString& id) {
  // The lambda holds a bare pointer, so the AppDb must live at least as long as the watch that may
  // run it.
  AppDb* d = &db;
  return db.watch<std::optional<typename Table::Row>>([d, table, key, id] { return byKey<Table>(*d, table, key, id); });
}

// Repeated ids collapse into one and the order of the query is lost, so the callers select without
// an ORDER BY.
QSet<QString> toSet(const QStringList& l) { return QSet<QString>(l.begin(), l.end()); }

// Reads column 0 of each row and ignores the others, so the wanted column must come first in the
// SELECT.
QStringList textColumn(sqlite::Connection& c, const QString& text, const query::Binds& binds) {
  return query::queryMapped<QString>(c, text, [](const sqlite::Statement& s) { return s.text(0); }, binds);
}

}  // namespace

// Counts local calendar days, not spans of 24 hours: something bought at 23:50 yesterday is 1 day
// old at 00:10 today. A date ahead of today's gives 0, and no date gives no number at all, which
// keeps "no purchase known" apart from "bought today".
std::optional<qint64> notBoughtDaysSince(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  const qint64 d = t->toLocalTime().date().daysTo(now().toLocalTime().date());
  return d < 0 ? 0 : d;
}

std::optional<qint64> PartyListItem::notBoughtDays() const { return notBoughtDaysSince(lastBoughtOn); }

// ---- one row by key ----

std::optional<db::Party> Phase1Queries::getParty(const QString& id) { return byKey<db::PartiesTable>(db_, "parties", "id", id); }
std::shared_ptr<Watch<std::optional<db::Party>>> Phase1Queries::watchParty(const QString& id) {
  return watchByKey<db::PartiesTable>(db_, "parties", "id", id);
}
std::optional<db::Khata> Phase1Queries::getKhata(const QString& id) { return byKey<db::KhatasTable>(db_, "khatas", "id", id); }
std::shared_ptr<Watch<std::optional<db::Khata>>> Phase1Queries::watchKhata(const QString& id) {
  return watchByKey<db::KhatasTable>(db_, "khatas", "id", id);
}
std::optional<db::Entry> Phase1Queries::getEntry(const QString& id) { return byKey<db::EntriesTable>(db_, "entries", "id", id); }
std::shared_ptr<Watch<std::optional<db::Entry>>> Phase1Queries::watchEntry(const QString& id) {
  return watchByKey<db::EntriesTable>(db_, "entries", "id", id);
}
std::optional<db::Business> Phase1Queries::getBusiness(const QString& id) {
  return byKey<db::BusinessesTable>(db_, "businesses", "id", id);
}
std::shared_ptr<Watch<std::optional<db::Business>>> Phase1Queries::watchBusiness(const QString& id) {
  return watchByKey<db::BusinessesTable>(db_, "businesses", "id", id);
}
// Profiles are keyed by user_id, not id, which is why byKey takes the key column as an argument.
std::optional<db::Profile> Phase1Queries::getProfile(const QString& userId) {
  return byKey<db::ProfilesTable>(db_, "profiles", "user_id", userId);
}
std::shared_ptr<Watch<std::optional<db::Profile>>> Phase1Queries::watchProfile(const QString& userId) {
  return watchByKey<db::ProfilesTable>(db_, "profiles", "user_id", userId);
}
std::optional<db::Expense> Phase1Queries::getExpense(const QString& id) { return byKey<db::ExpensesTable>(db_, "expenses", "id", id); }
std::optional<db::SupplierPayment> Phase1Queries::getSupplierPayment(const QString& id) {
  return byKey<db::SupplierPaymentsTable>(db_, "supplier_payments", "id", id);
}
std::optional<db::SupplierAccount> Phase1Queries::getSupplierAccount(const QString& id) {
  return byKey<db::SupplierAccountsTable>(db_, "supplier_accounts", "id", id);
}
std::optional<db::SupplierPurchase> Phase1Queries::getSupplierPurchase(const QString& id) {
  return byKey<db::SupplierPurchasesTable>(db_, "supplier_purchases", "id", id);
}

// Leaves out businesses marked deleted, unlike allBusinessIds, which returns those ids as well.
std::shared_ptr<Watch<QList<db::Business>>> Phase1Queries::watchBusinesses() {
  AppDb* d = &db_;
  return db_.watch<QList<db::Business>>([d] {
    return query::queryList<db::BusinessesTable>(d->connection(),
                                                 QStringLiteral("SELECT * FROM businesses WHERE deleted_at IS NULL ORDER BY name ASC"));
  });
}

// Has no deleted_at condition on purpose of the result: the set also tells of businesses that are
// marked deleted, so it can't stand in for the list that watchBusinesses gives.
QSet<QString> Phase1Queries::allBusinessIds() {
  return toSet(textColumn(db_.connection(), QStringLiteral("SELECT id FROM businesses"), {}));
}

// ---- entries of a khata ----

std::shared_ptr<Watch<QList<db::Entry>>> Phase1Queries::watchEntriesOfKhata(const QString& khataId, int limit) {
  // Date and creation time can tie, so id comes last in the ordering to fix one order for every
  // run. Without it the LIMIT could cut between tied rows differently from one refresh to the
  // next. SQLite reads a negative limit as no limit.
  AppDb* d = &db_;
  return db_.watch<QList<db::Entry>>([d, khataId, limit] {
    return query::queryList<db::EntriesTable>(
        d->connection(),
        QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                       "ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT ?"),
        khataId, qint64(limit));
  });
}

// The exact reverse of the order in watchEntriesOfKhata, oldest first and with no limit. The three
// sort columns should change in both places together.
QList<db::Entry> Phase1Queries::entriesForStatement(const QString& khataId) {
  return query::queryList<db::EntriesTable>(db_.connection(),
                                            QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                                           "ORDER BY entry_date ASC, client_created_at ASC, id ASC"),
                                            khataId);
}

// The aggregate has no GROUP BY, so it gives a row even when the khata has no entries, and the
// count is then 0.
qint64 Phase1Queries::entryCountOfKhata(const QString& khataId) {
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT COUNT(id) FILTER (WHERE deleted_at IS NULL) FROM entries WHERE khata_id = ?"),
                               khataId);
}

// A 'received' entry with a settlement is in neither sum, so the two figures need not differ by
// the khata's balance, which subtracts every 'received' entry. With 1000 given, 300 received and
// another 200 received as a settlement, the totals are 1000 and 300 while the balance is 500.
std::shared_ptr<Watch<KhataTotals>> Phase1Queries::watchKhataTotals(const QString& khataId) {
  AppDb* d = &db_;
  return db_.watch<KhataTotals>([d, khataId] {
    const auto rows = query::queryMapped<KhataTotals>(
        d->connection(),
        QStringLiteral("SELECT COALESCE(SUM(amount_paisa) FILTER (WHERE type <> 'received'), 0), "
                       "COALESCE(SUM(amount_paisa) FILTER (WHERE type = 'received' AND settlement IS NULL), 0) "
                       "FROM entries WHERE khata_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return KhataTotals{s.i64(0), s.i64(1)}; }, khataId);
    // Aggregates without GROUP BY return exactly one row, and COALESCE turns the empty sums into
    // 0, so a khata without entries reads as two zeros.
    return rows.value(0);
  });
}

// The condition names no business, so the set can span the parties of several businesses linked to
// the same user.
QSet<QString> Phase1Queries::linkedPartyIds(const QString& userId) {
  return toSet(textColumn(db_.connection(),
                          QStringLiteral("SELECT id FROM parties WHERE linked_user_id = ? AND deleted_at IS NULL"), {{userId}}));
}

// The id settles the order of edits logged at the same moment, newest first.
std::shared_ptr<Watch<QList<db::EditLog>>> Phase1Queries::watchEditLogsOfEntry(const QString& entryId) {
  AppDb* d = &db_;
  return db_.watch<QList<db::EditLog>>([d, entryId] {
    return query::queryList<db::EditLogsTable>(d->connection(),
                                               QStringLiteral("SELECT * FROM edit_logs WHERE entry_id = ? ORDER BY at DESC, id DESC"), entryId);
  });
}

namespace {
// A member reaches a party in two ways: by a direct assignment, or by a tag that both the member
// and the party carry. UNION merges the two, and every link table is filtered by deleted_at so
// that a withdrawn assignment or tag stops counting. The entries and khatas themselves are not
// filtered, so ids of deleted entries are in the set too. The member is bound twice, once for each
// way.
QSet<QString> assignedEntryIds(AppDb& db, const QString& businessId, const QString& member) {
  return toSet(textColumn(
      db.connection(),
      QStringLiteral("SELECT id FROM entries WHERE business_id = ? AND khata_id IN (SELECT id FROM khatas WHERE party_id IN ("
                     "SELECT party_id FROM party_assignments WHERE assigned_user_id = ? AND deleted_at IS NULL "
                     "UNION SELECT party_id FROM party_tags WHERE deleted_at IS NULL AND tag_id IN ("
                     "SELECT tag_id FROM member_tag_assignments WHERE assigned_user_id = ? AND deleted_at IS NULL)))"),
      {{businessId, member, member}}));
}
}  // namespace

std::shared_ptr<Watch<QSet<QString>>> Phase1Queries::watchAssignedEntryIds(const QString& businessId, const QString& memberUserId) {
  AppDb* d = &db_;
  return db_.watch<QSet<QString>>([d, businessId, memberUserId] { return assignedEntryIds(*d, businessId, memberUserId); });
}

// Runs the same query as watchAssignedEntryIds once, so the two can't drift apart.
QSet<QString> Phase1Queries::assignedEntryIdsOnce(const QString& businessId, const QString& memberUserId) {
  return assignedEntryIds(db_, businessId, memberUserId);
}

// The rank starts at 0 and is found by counting the live entries of the khata that come ahead, so
// an entry with three later-dated ones has rank 3. It answers nothing for an entry that is
// unknown, deleted or in another khata.
std::optional<qint64> Phase1Queries::entryRankInKhata(const QString& khataId, const QString& entryId) {
  auto e = query::queryOne<db::EntriesTable>(db_.connection(),
                                             QStringLiteral("SELECT * FROM entries WHERE id = ? AND deleted_at IS NULL LIMIT 1"), entryId);
  if (!e || e->khataId() != khataId) return std::nullopt;
  // The date columns hold Unix seconds, so the row's times are turned back into numbers before
  // they are compared in SQL.
  const qint64 date = toUnixSeconds(e->entryDate()), created = toUnixSeconds(e->clientCreatedAt());
  return query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT COUNT(*) AS n FROM entries e WHERE e.khata_id = ? AND e.deleted_at IS NULL AND (e.entry_date > ? "
                     "OR (e.entry_date = ? AND e.client_created_at > ?) "
                     "OR (e.entry_date = ? AND e.client_created_at = ? AND e.id < ?))"),
      khataId, date, date, created, date, created, entryId);
}

// Ranks from the newest, starting at 0, by date, then creation time, then the larger id. If
// transactions 'a' and 'b' share both times and nothing is later, 'b' has rank 0 and 'a' has rank
// 1. The row is read by hand because just three columns are needed, and its times stay the raw
// integers that the second query compares.
std::optional<qint64> Phase1Queries::walletTxRankNewest(const QString& walletId, const QString& txId) {
  auto s = db_.connection().prepare(
      QStringLiteral("SELECT wallet_id, tx_date, created_at FROM wallet_transactions WHERE id = ? AND deleted_at IS NULL LIMIT 1"));
  s->bind(1, txId);
  if (!s->step()) return std::nullopt;
  const QString wallet = s->text(0);
  const qint64 date = s->i64(1), created = s->i64(2);
  // Ends the first read before the count runs. The columns have to be copied out before this,
  // since SQLite no longer offers the row after a reset.
  s->reset();
  // A transaction of another wallet has no place in this one, and counting on would give a rank
  // that means nothing.
  if (wallet != walletId) return std::nullopt;
  return query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT COUNT(*) AS n FROM wallet_transactions t WHERE t.wallet_id = ? AND t.deleted_at IS NULL AND "
                     "(t.tx_date > ? OR (t.tx_date = ? AND t.created_at > ?) OR (t.tx_date = ? AND t.created_at = ? AND t.id > ?))"),
      walletId, date, date, created, date, created, txId);
}

// ---- balance caches ----

void Phase1Queries::recomputeBalancesForKhata(const QString& khataId, std::optional<qint64> deltaPaisa) {
  // The khata row supplies the party and business to carry the change up to. An unknown id ends
  // the call with nothing written.
  const auto khata = getKhata(khataId);
  if (!khata) return;
  // Summing the local entries is right only if they are all here. If a khata stands at 5000 but
  // entries worth just 800 are held locally, a fresh sum would overwrite 5000 with 800. In that
  // case the change is added instead, so a delta of 200 gives 5200.
  const bool complete = db_.entriesHistoryComplete() || !db_.cursorFor(QStringLiteral("khatas")).has_value();
  db_.transaction([&] {
    if (complete) {
      db_.connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = (SELECT COALESCE(SUM(CASE type WHEN 'received' "
                                          "THEN -amount_paisa ELSE amount_paisa END), 0) FROM entries WHERE khata_id = ?1 "
                                          "AND deleted_at IS NULL) WHERE id = ?1"),
                           khataId);
    } else if (deltaPaisa && *deltaPaisa != 0) {
      // Adding is not repeatable: the same delta applied twice moves the balance twice, so a
      // caller must pass it once for each change, signed as the balance is, with received money
      // negative. With no delta, or a delta of 0, the khata keeps its balance.
      db_.connection().run(QStringLiteral("UPDATE khatas SET balance_paisa = balance_paisa + ? WHERE id = ?"), *deltaPaisa, khataId);
    }
    // Must come after the khata's update, whose new balance_paisa it sums, and it runs even when
    // the khata was left alone. It opens a transaction inside this one, so transaction() has to
    // allow nesting, and all three levels change together or not at all.
    recomputeBalancesForParty(khata->partyId(), khata->businessId());
  });
}

// Sums the party's live khatas, giving 0 if it has none. Just the business passed in is brought up
// to date, so it must be the one the party belongs to.
void Phase1Queries::recomputeBalancesForParty(const QString& partyId, const QString& businessId) {
  db_.transaction([&] {
    db_.connection().run(QStringLiteral("UPDATE parties SET balance_paisa = (SELECT COALESCE(SUM(balance_paisa), 0) FROM khatas "
                                        "WHERE party_id = ?1 AND deleted_at IS NULL) WHERE id = ?1"),
                         partyId);
    // Reads the party balance written above, so it can't be moved before that statement.
    recomputeBusinessTotals(businessId);
  });
}

// Debts are netted by party before they are split: a party with one khata at 500 and another at
// -200 adds 300 to lena and nothing to dena. Both totals are stored as positive amounts, and a
// party at exactly 0 is in neither.
void Phase1Queries::recomputeBusinessTotals(const QString& businessId) {
  db_.connection().run(
      QStringLiteral("UPDATE businesses SET lena_paisa = (SELECT COALESCE(SUM(balance_paisa), 0) FROM parties WHERE business_id = ?1 "
                     "AND deleted_at IS NULL AND balance_paisa > 0), dena_paisa = (SELECT COALESCE(SUM(-balance_paisa), 0) "
                     "FROM parties WHERE business_id = ?1 AND deleted_at IS NULL AND balance_paisa < 0) WHERE id = ?1"),
      businessId);
}

namespace {

// Each statement of the balance rebuild over the rows whose key lies in [?1, ?2).
const char* kKhataBalancesInRange =
    "UPDATE khatas SET balance_paisa = (SELECT COALESCE(SUM(CASE e.type WHEN 'received' THEN -e.amount_paisa "
    "ELSE e.amount_paisa END), 0) FROM entries e WHERE e.khata_id = khatas.id AND e.deleted_at IS NULL) "
    "WHERE id >= ?1 AND id < ?2 AND EXISTS (SELECT 1 FROM entries WHERE entries.khata_id = khatas.id)";
// Every party in the range is written, and one without live khatas becomes 0. The khata statement
// before it differs: its EXISTS skips a khata that has no entry rows at all and leaves the stored
// balance as it was, while a khata whose entries are all deleted is set to 0.
const char* kPartyBalancesInRange =
    "UPDATE parties SET balance_paisa = (SELECT COALESCE(SUM(k.balance_paisa), 0) FROM khatas k "
    "WHERE k.party_id = parties.id AND k.deleted_at IS NULL) WHERE id >= ?1 AND id < ?2";
// Covers every business at once and takes no bounds. It reads parties.balance_paisa, so it belongs
// after the last party range.
const char* kBusinessTotals =
    "UPDATE businesses SET lena_paisa = (SELECT COALESCE(SUM(p.balance_paisa), 0) FROM parties p "
    "WHERE p.business_id = businesses.id AND p.deleted_at IS NULL AND p.balance_paisa > 0), "
    "dena_paisa = (SELECT COALESCE(SUM(-p.balance_paisa), 0) FROM parties p WHERE p.business_id = businesses.id "
    "AND p.deleted_at IS NULL AND p.balance_paisa < 0)";
// Ends without a WHERE of its own, so it can run for all wallets or have a condition appended that
// applies to the UPDATE. Whatever is not 'in' is subtracted: an opening of 1000 with 500 in and
// 200 out gives 1300.
const char* kWalletSum =
    "UPDATE wallets SET balance_paisa = opening_paisa + (SELECT COALESCE(SUM(CASE t.direction WHEN 'in' THEN t.amount_paisa "
    "ELSE -t.amount_paisa END), 0) FROM wallet_transactions t WHERE t.wallet_id = wallets.id AND t.deleted_at IS NULL)";

// Runs `sql` over `table`'s keys a range at a time, each range in a transaction of its
// own followed by `between`.
void inKeyRanges(sqlite::Connection& c, const char* table, const QString& sql, int rows, const std::function<void()>& between) {
  // Lives outside the loop so that the place reached carries over from one transaction to the
  // next. The statement passed in must take its lower bound as ?1, included, and its upper bound
  // as ?2, excluded, or rows on a border would be done twice or missed.
  kept::FillCursor at;
  for (bool more = true; more;) {
    runInTransaction(c, [&] {
      more = kept::stepOverKey(c, at, QString::fromLatin1(table), QStringLiteral("id"), rows,
                               [&](const QString& from, const QVariant& upper) { c.run(sql, from, upper); });
    });
    // Called after the range's transaction has ended, so the callback doesn't run inside it. It
    // also follows the last range, and may be left empty.
    if (between) between();
  }
}

}  // namespace

// Opens no transaction of its own; Phase1Queries::recomputeAllBalances supplies one. With
// khatasFromEntries false the khata balances are taken as they stand and just the levels above are
// rebuilt. The three statements must keep this order, since each reads what the one before wrote.
void recomputeAllBalances(sqlite::Connection& c, bool khatasFromEntries) {
  const QString from;
  const QVariant upper = kept::upperBound(std::nullopt);
  if (khatasFromEntries) c.run(QString::fromLatin1(kKhataBalancesInRange), from, upper);
  c.run(QString::fromLatin1(kPartyBalancesInRange), from, upper);
  c.run(QString::fromLatin1(kBusinessTotals));
}

// A rowsPerStep of 0 or less selects the built-in step: 300 for khatas, whose sums walk their
// entries, and 1000 for parties.
void recomputeAllBalancesInSteps(sqlite::Connection& c, bool khatasFromEntries, const std::function<void()>& between, int rowsPerStep) {
  // Each khata and party from rows as they stand when its range runs: a write between
  // two ranges moves its own khata's, party's and business's figures itself, so every
  // range, and the totals after them, come out as one transaction would leave them.
  if (khatasFromEntries) inKeyRanges(c, "khatas", QString::fromLatin1(kKhataBalancesInRange), rowsPerStep > 0 ? rowsPerStep : 300, between);
  // Starts after all the khata ranges are done, because a party's khatas can lie anywhere in the
  // key order of their own table.
  inKeyRanges(c, "parties", QString::fromLatin1(kPartyBalancesInRange), rowsPerStep > 0 ? rowsPerStep : 1000, between);
  // The totals are one statement over all businesses, so they are not cut into ranges but still
  // get a transaction of their own.
  runInTransaction(c, [&] { c.run(QString::fromLatin1(kBusinessTotals)); });
  if (between) between();
}

// The namespace is spelled out because inside the class the plain name would find this member
// function and not the free one.
void Phase1Queries::recomputeAllBalances(bool khatasFromEntries) {
  db_.transaction([&] { qirvane::recomputeAllBalances(db_.connection(), khatasFromEntries); });
}

void recomputeWalletBalances(sqlite::Connection& c) { c.run(QString::fromLatin1(kWalletSum)); }

// The appended condition falls outside the parentheses of the inner sum, so it picks the wallets
// to update and not the transactions to add up. A rowsPerStep of 0 or less means 50.
void recomputeWalletBalancesInSteps(sqlite::Connection& c, const std::function<void()>& between, int rowsPerStep) {
  inKeyRanges(c, "wallets", QString::fromLatin1(kWalletSum) + QStringLiteral(" WHERE id >= ?1 AND id < ?2"),
              rowsPerStep > 0 ? rowsPerStep : 50, between);
}

// Needs no explicit transaction, because SQLite applies a single statement completely or not at
// all.
void Phase1Queries::recomputeWalletBalances() { qirvane::recomputeWalletBalances(db_.connection()); }

// Starts again from opening_paisa and sums the transactions, so it can be repeated without
// changing the result, unlike adding a difference.
void Phase1Queries::rebuildWalletCache(const QString& walletId) {
  db_.connection().run(QString::fromLatin1(kWalletSum) + QStringLiteral(" WHERE id = ?"), walletId);
}

// ---- numbers ----

namespace {
// A missing part needs IS NULL, since in SQL a comparison with NULL is never true and would match
// no khata. A given part is compared without regard to case, so 'ab' and 'AB' belong to one number
// series. The column name goes into the text unescaped and must be a fixed name from the source.
Sql partIs(const char* column, const std::optional<QString>& v) {
  if (!v) return Sql(QString::fromLatin1(column) + QStringLiteral(" IS NULL"));
  return Sql(QStringLiteral("UPPER(") + QString::fromLatin1(column) + QStringLiteral(") = UPPER(?)"), {*v});
}
}  // namespace

// Each pair of prefix and suffix has a series of its own. Counting goes on from the khata created
// last, not from the highest number, and then steps over those in use: if the latest is 12 and 13
// is already taken, the result is 14. Numbers of deleted khatas count as taken in both queries.
// Nothing is reserved, so two calls with no insert between them return the same number.
qint64 Phase1Queries::nextKhataNo(const QString& businessId, const std::optional<QString>& prefix,
                                  const std::optional<QString>& suffix) {
  const Sql q = Sql("SELECT khata_no FROM khatas WHERE business_id = ?", {businessId}) + Sql(" AND ") +
                partIs("khata_no_prefix", prefix) + Sql(" AND ") + partIs("khata_no_suffix", suffix) +
                Sql(" ORDER BY created_at DESC, khata_no DESC LIMIT 1");
  qint64 candidate = sql::scalar<qint64>(db_.connection(), q) + 1;
  while (khataNoExists(businessId, candidate, prefix, suffix)) ++candidate;
  return candidate;
}

// With exceptKhataId a khata being edited doesn't collide with its own number.
bool Phase1Queries::khataNoExists(const QString& businessId, qint64 number, const std::optional<QString>& prefix,
                                  const std::optional<QString>& suffix, const std::optional<QString>& exceptKhataId) {
  // Two rows are enough to decide. One row might be the excepted khata itself, so a limit of 1
  // could hide another holder of the number, while of two different ids at least one must be
  // someone else's.
  const Sql q = Sql("SELECT id FROM khatas WHERE business_id = ? AND khata_no = ?", {businessId, number}) + Sql(" AND ") +
                partIs("khata_no_prefix", prefix) + Sql(" AND ") + partIs("khata_no_suffix", suffix) + Sql(" LIMIT 2");
  const QStringList ids = textColumn(db_.connection(), q.text, q.binds());
  for (const QString& id : ids)
    if (!exceptKhataId || id != *exceptKhataId) return true;
  return false;
}

// Looks at live khatas only, unlike nextKhataNo. A business without any gets a default
// KhataNoParts from value(0).
KhataNoParts Phase1Queries::lastKhataNoParts(const QString& businessId) {
  const auto rows = query::queryMapped<KhataNoParts>(
      db_.connection(),
      QStringLiteral("SELECT khata_no_prefix, khata_no_suffix FROM khatas WHERE business_id = ? AND deleted_at IS NULL "
                     "ORDER BY created_at DESC, id DESC LIMIT 1"),
      [](const sqlite::Statement& s) { return KhataNoParts{s.optText(0), s.optText(1)}; }, businessId);
  return rows.value(0);
}

// Carries on from the newest bill that has a number, whatever its pattern: the last run of digits
// goes up by one and the text around it stays. After "INV-2024/007A" comes "INV-2024/008A".
QString Phase1Queries::nextSupplierBillNo(const QString& businessId) {
  const QString last = query::scalar<QString>(db_.connection(),
                                              QStringLiteral("SELECT bill_no FROM supplier_purchases WHERE business_id = ? AND "
                                                             "bill_no IS NOT NULL AND bill_no <> '' ORDER BY created_at DESC, id DESC LIMIT 1"),
                                              businessId)
                           .trimmed();
  // The suffix may hold no digits, which forces the middle group onto the last run of digits, and
  // the lazy first group lets it take that whole run. In "INV-2024/007A" the groups are
  // "INV-2024/", "007" and "A".
  static const QRegularExpression re(QStringLiteral("^(.*?)(\\d+)(\\D*)$"));
  const auto m = re.match(last);
  QString prefix, suffix;
  qsizetype width = 0;
  qint64 n = 1;
  // Fifteen digits fit well inside a qint64, so neither the conversion nor the added 1 can
  // overflow. A longer run, or a last number without digits such as "ABC", drops prefix and suffix
  // and starts from a plain 1.
  if (m.hasMatch() && m.captured(2).size() <= 15) {
    prefix = m.captured(1);
    suffix = m.captured(3);
    // Keeps the leading zeros. The width is a minimum, so "A99" is followed by "A100" and nothing
    // is cut off.
    width = m.captured(2).size();
    n = m.captured(2).toLongLong() + 1;
  }
  for (;;) {
    const QString candidate = prefix + QStringLiteral("%1").arg(n, int(width), 10, QLatin1Char('0')) + suffix;
    // The newest bill need not hold the highest number, so a candidate may already exist further
    // on. Deleted purchases are counted too, as the query doesn't exclude them.
    const bool taken = query::scalar<qint64>(db_.connection(),
                                             QStringLiteral("SELECT EXISTS (SELECT 1 FROM supplier_purchases WHERE business_id = ? "
                                                            "AND bill_no = ?)"),
                                             businessId, candidate) != 0;
    if (!taken) return candidate;
    ++n;
  }
}

// ---- home figures ----

FlowTotals Phase1Queries::tabPeriodTotals(const QString& businessId, const std::optional<QDateTime>& from,
                                          const std::optional<QDateTime>& to, const std::optional<QString>& memberUserId) {
  return tabPeriodTotalsOn(db_.connection(), businessId, from, to, memberUserId);
}

// Chooses the cheapest source that can answer: kept business totals, kept hours plus two edges, or
// a walk over entries or khatas for a member or a short span. Both ends of a span are included. If
// only one of from and to is given, it is ignored and the lifetime totals are returned.
FlowTotals Phase1Queries::tabPeriodTotalsOn(sqlite::Connection& c, const QString& businessId, const std::optional<QDateTime>& from,
                                            const std::optional<QDateTime>& to, const std::optional<QString>& memberUserId) {
  // Parameters are numbered as they are added: the statement and its binds grow together.
  // The lifetime totals are the sums of each khata's kept totals (core/db/khata_cache.h):
  // one row per khata instead of every entry of the business; for the whole business,
  // the business's kept sums over its counted khatas.
  if (!(from && to) && !memberUserId) {
    const auto rows = query::queryMapped<FlowTotals>(
        c,
        QStringLiteral("SELECT COALESCE(SUM(paid_paisa), 0), COALESCE(SUM(given_paisa), 0) FROM business_khata_totals "
                       "WHERE business_id = ?1"),
        [](const sqlite::Statement& s) { return FlowTotals{s.i64(0), s.i64(1)}; }, businessId);
    return rows.value(0);
  }
  // A span with whole hours inside adds those hours' kept sums to the entries of the part
  // hours at its two ends.
  if (from && to && !memberUserId) {
    constexpr qint64 kHour = 3'600;
    const qint64 f = toUnixSeconds(*from), t = toUnixSeconds(*to);
    // The start is rounded up and the end down, with 1 added because t itself is included. For f =
    // 5400 and t = 14399, firstHour is 8999 / 3600 = 2 and endHour is 14400 / 3600 = 4, so hours 2
    // and 3 come from the kept sums.
    const qint64 firstHour = (f + kHour - 1) / kHour, endHour = (t + 1) / kHour;  // whole hours [firstHour, endHour)
    // Division in C++ rounds towards zero, so times before 1970 would round the wrong way;
    // requiring f to be at least an hour rules them out. A span with no whole hour inside, such as
    // 5400 to 9000, where both bounds are 2, is left to the entry scan below.
    if (f >= kHour && endHour > firstHour) {
      // The edges must count by the same conditions as the kept hour sums, or the result would
      // shift with the place where the span's ends fall.
      const QString span = QStringLiteral(
          "(SELECT COALESCE(SUM(CASE WHEN e.type = 'received' AND e.settlement IS NULL THEN e.amount_paisa END), 0) AS in_p, "
          "COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) AS out_p "
          "FROM entries e JOIN khatas k ON k.id = e.khata_id JOIN parties p ON p.id = k.party_id "
          "WHERE e.business_id = ?1 AND e.deleted_at IS NULL AND k.deleted_at IS NULL AND p.deleted_at IS NULL "
          "AND p.kind <> 'supplier' AND %1 AND e.entry_date BETWEEN %2 AND %3)");
      // Each of d, a and b is an aggregate with exactly one row, so joining them without a
      // condition still gives one row. The sums in d are NULL when no hour is kept, hence the
      // COALESCE outside. The arguments of arg() are passed together, so inserted text isn't
      // searched for further markers.
      const QString text =
          QStringLiteral(
              "SELECT COALESCE(d.i, 0) + a.in_p + b.in_p, COALESCE(d.o, 0) + a.out_p + b.out_p "
              "FROM (SELECT SUM(paid_paisa) AS i, SUM(given_paisa) AS o FROM business_hour_totals WHERE business_id = ?1 "
              "AND hour >= ?6 AND hour < ?7) d, %1 a, %2 b")
              .arg(span.arg(notInHiddenGroupSql(), QStringLiteral("?2"), QStringLiteral("?3")),
                   span.arg(notInHiddenGroupSql(), QStringLiteral("?4"), QStringLiteral("?5")));
      // Continuing the example, the edges are 5400 to 7199 and 14400 to 14399. The second is empty
      // because the span ends on a whole hour, and BETWEEN with a lower bound above the upper one
      // matches nothing, so no case is needed for it.
      const auto rows = query::queryMapped<FlowTotals>(
          c, text, [](const sqlite::Statement& s) { return FlowTotals{s.i64(0), s.i64(1)}; }, businessId, f, firstHour * kHour - 1,
          endHour * kHour, t, firstHour, endHour);
      return rows.value(0);
    }
  }
  // Both texts end in an open AND that the hidden-group condition completes, and both name the
  // khata k and the party p, which the conditions added later depend on. Only the dated text has
  // an entry e, so the date condition must stay tied to it.
  QString text = from && to ? QStringLiteral(
                                  "SELECT COALESCE(SUM(CASE WHEN e.type = 'received' AND e.settlement IS NULL THEN e.amount_paisa END), 0) "
                                  "AS in_p, COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) AS out_p "
                                  "FROM entries e JOIN khatas k ON k.id = e.khata_id JOIN parties p ON p.id = k.party_id "
                                  "WHERE e.business_id = ?1 AND e.deleted_at IS NULL AND k.deleted_at IS NULL AND p.deleted_at IS NULL "
                                  "AND p.kind <> 'supplier' AND ")
                            : QStringLiteral(
                                  "SELECT COALESCE(SUM(kc.paid_paisa), 0) AS in_p, COALESCE(SUM(kc.given_paisa), 0) AS out_p "
                                  "FROM khatas k JOIN parties p ON p.id = k.party_id JOIN khata_cache kc ON kc.khata_id = k.id "
                                  "WHERE k.business_id = ?1 AND k.deleted_at IS NULL AND p.deleted_at IS NULL "
                                  "AND p.kind <> 'supplier' AND ");
  text += notInHiddenGroupSql();
  QVariantList args{businessId};
  if (from && to) {
    text += QStringLiteral(" AND e.entry_date BETWEEN ?2 AND ?3");
    args << toUnixSeconds(*from) << toUnixSeconds(*to);
  }
  if (memberUserId) {
    // The number depends on what was added before: ?2 for lifetime totals, ?4 after a span's two
    // bounds. The condition uses it twice, but it is bound once.
    const QString m = QStringLiteral("?%1").arg(args.size() + 1);
    // EXISTS asks whether the member can reach the party at all. Joining the assignment and tag
    // tables instead would count an amount once for every matching tag.
    text += QStringLiteral(" AND (EXISTS (SELECT 1 FROM party_assignments pa WHERE pa.party_id = p.id AND pa.assigned_user_id = %1 "
                           "AND pa.deleted_at IS NULL) OR EXISTS (SELECT 1 FROM member_tag_assignments mta JOIN party_tags pt "
                           "ON pt.tag_id = mta.tag_id AND pt.deleted_at IS NULL WHERE mta.assigned_user_id = %1 "
                           "AND mta.deleted_at IS NULL AND pt.party_id = p.id))")
                .arg(m);
    args << *memberUserId;
  }
  const auto rows = query::queryMapped<FlowTotals>(
      c, text, [](const sqlite::Statement& s) { return FlowTotals{s.i64(0), s.i64(1)}; }, query::Binds{args});
  return rows.value(0);
}

// The lambda carries copies of its arguments and uses just the connection it is handed, so it
// doesn't depend on the caller's objects when it runs on the worker.
std::shared_ptr<BackgroundWatch<FlowTotals>> Phase1Queries::watchTabPeriodTotals(const QString& businessId,
                                                                                 const std::optional<QDateTime>& from,
                                                                                 const std::optional<QDateTime>& to,
                                                                                 const std::optional<QString>& memberUserId) {
  return db_.watchInBackground<FlowTotals>(
      [businessId, from, to, memberUserId](sqlite::Connection& c) { return tabPeriodTotalsOn(c, businessId, from, to, memberUserId); });
}

QList<DailyFlow> Phase1Queries::dailyFlow(const QString& businessId, const QDateTime& asOf, const std::optional<QString>& memberUserId) {
  return dailyFlowOn(db_.connection(), businessId, asOf, memberUserId);
}

QList<DailyFlow> Phase1Queries::dailyFlowOn(sqlite::Connection& c, const QString& businessId, const QDateTime& asOf,
                                            const std::optional<QString>& memberUserId) {
  // Thirty calendar days ending today; an entry belongs to the local date it falls on.
  const QDate today = asOf.toLocalTime().date();
  // Today is one of the thirty days, so the first lies 29 days back: for 30 June it is 1 June.
  const QDate first = today.addDays(-29);
  QList<DailyFlow> out;
  // All days are laid down with zeros first, because the inner joins below return no row for a day
  // without entries.
  for (int d = 0; d < 30; ++d) out.append(DailyFlow{localMidnight(first.addDays(d)), 0, 0});
  // Each day is the span of its local midnights, read as a range of the business's
  // entries by date: no entry's local date is worked out one by one.
  // For the whole business the days add up the kept quarter-hour sums
  // (core/db/flow_quarters.h) when every bound is a whole quarter.
  QStringList days;
  QVariantList bounds;
  // The quarter sums are kept by business, with nothing about members, so a member's view has to
  // read entries.
  bool quarters = !memberUserId;
  // Runs to 30 inclusive, since thirty days have thirty-one bounds. In a zone at UTC+5:45 local
  // midnight is 18:15 UTC, still a whole quarter. One bound off the grid sends all days to the
  // entry scan, because a quarter can't be split between two days.
  for (int d = 0; d <= 30; ++d) quarters = quarters && toUnixSeconds(localMidnight(first.addDays(d))) % flow_quarters::kQuarterSeconds == 0;
  // Bounds are divided by this, giving quarter numbers in one case and plain seconds in the other,
  // so the same loop serves both queries.
  const qint64 unit = quarters ? flow_quarters::kQuarterSeconds : 1;
  for (int d = 0; d < 30; ++d) {
    days << QStringLiteral("(%1, ?, ?)").arg(d);
    // Each day ends where the next begins and that end is excluded, so no entry is counted twice.
    // Taking both midnights from the calendar also gets days of 23 or 25 hours right when clocks
    // change.
    bounds << toUnixSeconds(localMidnight(first.addDays(d))) / unit << toUnixSeconds(localMidnight(first.addDays(d + 1))) / unit;
  }
  Sql q;
  if (quarters) {
    // SQLite names the columns of a VALUES list column1, column2 and so on. The bounds are bound
    // before the business because their placeholders stand first in the text.
    q = Sql(QStringLiteral("SELECT d.column1, COALESCE(SUM(fq.in_paisa), 0) AS in_p, COALESCE(SUM(fq.out_paisa), 0) AS out_p FROM (VALUES ") +
                days.join(u',') +
                QStringLiteral(") d JOIN business_flow_quarters fq ON fq.business_id = ? AND fq.quarter >= d.column2 AND fq.quarter < d.column3"),
            bounds + QVariantList{businessId});
  } else {
    q = Sql(QStringLiteral("SELECT d.column1, COALESCE(SUM(CASE WHEN e.type = 'received' THEN e.amount_paisa END), 0) AS in_p, "
                           "COALESCE(SUM(CASE WHEN e.type = 'gave' THEN e.amount_paisa END), 0) AS out_p FROM (VALUES ") +
                days.join(u',') +
                QStringLiteral(") d JOIN entries e ON e.business_id = ? AND e.entry_date >= d.column2 AND e.entry_date < d.column3"),
            bounds + QVariantList{businessId});
    // The khata is joined only for a member, whose condition needs the party behind the entry.
    if (memberUserId) q += Sql(" JOIN khatas k ON k.id = e.khata_id");
    // Settlements are dropped for the whole row here, so the sums above need not test for them.
    q += Sql(" WHERE e.deleted_at IS NULL AND e.settlement IS NULL");
    if (memberUserId) q += Sql(" AND ") + khsql::assignedOnly(QStringLiteral("k.party_id"), memberUserId);
  }
  q += Sql(" GROUP BY d.column1");
  struct DayRow {
    qint64 day, in, out;
  };
  const auto rows = sql::mapped<DayRow>(c, q, [](const sqlite::Statement& s) { return DayRow{s.i64(0), s.i64(1), s.i64(2)}; });
  for (const DayRow& r : rows) {
    if (r.day < 0 || r.day > 29) continue;
    // The day number made in the VALUES list is also the index into out, which is why the days
    // must be appended oldest first.
    out[r.day].inPaisa = r.in;
    out[r.day].outPaisa = r.out;
  }
  return out;
}

std::shared_ptr<BackgroundWatch<QList<DailyFlow>>> Phase1Queries::watchDailyFlow(const QString& businessId,
                                                                                 const std::optional<QString>& memberUserId) {
  // The 30 days end with the day each result is read on (the program's clock, read on
  // the worker): a home left open past midnight moves on with the date.
  return db_.watchInBackground<QList<DailyFlow>>(
      [businessId, memberUserId](sqlite::Connection& c) { return dailyFlowOn(c, businessId, now(), memberUserId); });
}

KhataStatusBreakdown Phase1Queries::khataStatusBreakdown(const QString& businessId, const QDateTime& asOf,
                                                         const std::optional<QString>& memberUserId) {
  return khataStatusBreakdownOn(db_.connection(), businessId, asOf, memberUserId);
}

KhataStatusBreakdown Phase1Queries::khataStatusBreakdownOn(sqlite::Connection& c, const QString& businessId, const QDateTime& asOf,
                                                           const std::optional<QString>& memberUserId) {
  // Both queries must select the three counts in the same order: owing and not yet due, owing and
  // overdue, not owing. Being aggregates, they return one row even when nothing matches.
  const auto read = [&c](const Sql& q) {
    return sql::mapped<KhataStatusBreakdown>(c, q, [](const sqlite::Statement& s) {
             return KhataStatusBreakdown{s.i64(0), s.i64(1), s.i64(2)};
           }).value(0);
  };
  // The whole business reads the kept counts by due date (core/db/khata_status_counts.h),
  // compared with the moment asked about; a member's view walks its khatas.
  if (!memberUserId)
    return read(Sql("SELECT COALESCE(SUM(khatas) FILTER (WHERE owing AND due_date >= ?1), 0), COALESCE(SUM(khatas) FILTER (WHERE owing "
                    "AND due_date < ?1), 0), COALESCE(SUM(khatas) FILTER (WHERE NOT owing), 0) FROM khata_status_counts WHERE business_id = ?2",
                    {toUnixSeconds(asOf), businessId}));
  // A khata without a due date never becomes overdue. One due exactly at asOf is not overdue yet:
  // with asOf at 1000, a due date of 1000 falls in the first count and 999 in the second. A
  // balance of 0 or less goes in the third, whatever its due date.
  const Sql q = Sql("SELECT COUNT(*) FILTER (WHERE k.balance_paisa > 0 AND (k.due_date IS NULL OR k.due_date >= ?)), "
                    "COUNT(*) FILTER (WHERE k.balance_paisa > 0 AND k.due_date < ?), COUNT(*) FILTER (WHERE k.balance_paisa <= 0) "
                    "FROM khatas k WHERE k.business_id = ? AND k.deleted_at IS NULL AND k.status = 'active' AND ",
                    {toUnixSeconds(asOf), toUnixSeconds(asOf), businessId}) +
                khsql::khNotInHiddenKhatas(QStringLiteral("k")) + Sql(" AND ") +
                khsql::assignedOnly(QStringLiteral("k.party_id"), memberUserId);
  return read(q);
}

std::shared_ptr<BackgroundWatch<KhataStatusBreakdown>> Phase1Queries::watchKhataStatusBreakdown(
    const QString& businessId, const std::optional<QString>& memberUserId) {
  // Overdue is judged against the moment each result is read (the program's clock,
  // read on the worker).
  return db_.watchInBackground<KhataStatusBreakdown>([businessId, memberUserId](sqlite::Connection& c) {
    return khataStatusBreakdownOn(c, businessId, now(), memberUserId);
  });
}

QList<PartyListItem> Phase1Queries::topDebtors(const QString& businessId, const std::optional<QString>& memberUserId) {
  return topDebtorsOn(db_.connection(), businessId, memberUserId);
}

QList<PartyListItem> Phase1Queries::topDebtorsOn(sqlite::Connection& c, const QString& businessId,
                                                 const std::optional<QString>& memberUserId) {
  // What a customer owes counts without its khatas in hidden groups. Those khatas are few:
  // their sums by party are read once (hidden_of), their parties ranked by what is left,
  // and every other customer by its balance alone, read off the balance index from the
  // largest down until six are found.
  const Sql customers = Sql("parties.business_id = ? AND parties.kind = 'customer' AND parties.deleted_at IS NULL AND ", {businessId}) +
                        khsql::assignedOnly(QStringLiteral("parties.id"), memberUserId);
  // A customer with 900 owed, 700 of it in hidden khatas, ranks at 200, below one who owes 300.
  // NOT IN keeps the two halves apart, so nobody is listed twice, and six from the second half
  // suffice because the result has six at most. That half is wrapped in a SELECT because SQLite
  // allows no ORDER BY or LIMIT inside a UNION member. CROSS JOIN makes SQLite start from the few
  // hidden_of rows. The customer condition, with its binds, is used in both halves.
  const Sql q = Sql(QStringLiteral("WITH hidden_of (party_id, paisa) AS (SELECT hidden_kh.party_id, SUM(hidden_kh.balance_paisa) "
                                   "FROM khatas hidden_kh WHERE hidden_kh.deleted_at IS NULL AND hidden_kh.id IN ") +
                    hiddenKhataIdsSql() +
                    QStringLiteral(" GROUP BY hidden_kh.party_id) SELECT * FROM (SELECT parties.*, hidden_of.paisa AS hidden_paisa FROM "
                                   "hidden_of CROSS JOIN parties ON parties.id = hidden_of.party_id WHERE ")) +
                customers +
                Sql(" AND parties.balance_paisa - hidden_of.paisa > 0 UNION ALL SELECT * FROM (SELECT parties.*, 0 AS hidden_paisa "
                    "FROM parties WHERE ") +
                customers +
                Sql(" AND parties.balance_paisa > 0 AND parties.id NOT IN (SELECT party_id FROM hidden_of) ORDER BY parties.balance_paisa "
                    "DESC LIMIT 6)) ORDER BY balance_paisa - hidden_paisa DESC LIMIT 6");
  // Reads the statement directly because each row holds a whole party plus the extra hidden_paisa
  // column.
  return query::detail::withStatement(
      c, q.text,
      [](sqlite::Statement& s) {
        QList<PartyListItem> out;
        if (!s.step()) return out;
        db::PartiesTable::Reader reader(s);
        const int hiddenCol = s.column(QStringLiteral("hidden_paisa"));
        // The first step was taken by the check above, so the row is read before stepping again;
        // an ordinary while loop would lose the largest debtor.
        do out.append(PartyListItem{reader.read(), 0, s.i64(hiddenCol), std::nullopt, std::nullopt, std::nullopt});
        while (s.step());
        return out;
      },
      q.binds());
}

std::shared_ptr<BackgroundWatch<QList<PartyListItem>>> Phase1Queries::watchTopDebtors(const QString& businessId,
                                                                                      const std::optional<QString>& memberUserId) {
  return db_.watchInBackground<QList<PartyListItem>>(
      [businessId, memberUserId](sqlite::Connection& c) { return topDebtorsOn(c, businessId, memberUserId); });
}

// ---- duplicates ----

QList<db::Entry> Phase1Queries::findUnflaggedDuplicates() { return unflaggedDuplicateEntries(db_.connection()); }

// A group shares khata, amount and date, and must come from more than one source. An entry without
// a device counts as its own source through its id, so two such entries form a group, while two
// from one device don't. One resolved entry silences its whole group. Entries already flagged
// still count towards the group but are not returned, so a third copy arriving later comes back
// alone.
QList<db::Entry> unflaggedDuplicateEntries(sqlite::Connection& c) {
  return query::queryList<db::EntriesTable>(
      c,
      QStringLiteral("SELECT e.* FROM entries e JOIN (SELECT khata_id, amount_paisa, entry_date FROM entries WHERE deleted_at IS NULL "
                     "GROUP BY khata_id, amount_paisa, entry_date HAVING COUNT(*) > 1 AND COUNT(DISTINCT COALESCE(source_device_id, id)) > 1 "
                     "AND COUNT(dup_resolved_at) = 0) g ON g.khata_id = e.khata_id AND g.amount_paisa = e.amount_paisa "
                     "AND g.entry_date = e.entry_date WHERE e.deleted_at IS NULL AND e.duplicate_flag = 0"));
}

// Takes the connection as an argument so that the background watch can run it on its own.
QList<db::Entry> Phase1Queries::flaggedDuplicatesOn(sqlite::Connection& c, const QString& businessId) {
  return query::queryList<db::EntriesTable>(c,
                                            QStringLiteral("SELECT * FROM entries WHERE business_id = ? AND deleted_at IS NULL "
                                                           "AND duplicate_flag = 1 ORDER BY entry_date DESC"),
                                            businessId);
}

std::shared_ptr<BackgroundWatch<QList<db::Entry>>> Phase1Queries::watchFlaggedDuplicates(const QString& businessId) {
  return db_.watchInBackground<QList<db::Entry>>([businessId](sqlite::Connection& c) { return flaggedDuplicatesOn(c, businessId); });
}

}  // namespace qirvane
