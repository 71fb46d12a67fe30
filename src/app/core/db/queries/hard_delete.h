#pragma once
// Removing rows for good: server tombstones, the subtree delete, the 30-day trash
// purge, "delete forever" from the trash and the replay of history purges.
//
// Everything here is a function over a sqlite::Connection, so it runs on the UI
// connection (tests, small deletes) or on a long job's own connection alike. The two
// deletes that can grow large (a subtree of a khata with thousands of entries and the
// trash purge) also come as jobs whose step() does one short transaction per call;
// run step() until it answers false.
//
// Nothing here writes to the outbox; every delete drops the outbox rows of the rows
// it removes (matched by row_id, whatever their table), except where noted.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/db/long_job.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::harddelete {

// The roots of one subtree delete, each an ordered list of distinct ids.
struct SubtreeSets {
  QStringList partyIds;
  QStringList khataIds;
  QStringList entryIds0;  // entries deleted by themselves, not through a khata
  QStringList productIds;
  QStringList counterSaleIds;
  bool isEmpty() const {
    return partyIds.isEmpty() && khataIds.isEmpty() && entryIds0.isEmpty() && productIds.isEmpty() && counterSaleIds.isEmpty();
  }
};

// Cuts a list into consecutive slices of at most `size` ids (an empty list gives none).
QList<QStringList> slices(const QStringList& ids, int size = 200);

// ---- ledger tombstones and the subtree delete ----

// One transaction: removes the parties, khatas, entries, products and counter sales
// with every row that hangs from them, trashed or live alike, unlinks the sale and
// purchase lines of deleted products and the entries that named a deleted party's
// payment submission, removes the approval requests of the roots, and drops the
// outbox rows of every removed row. No cache is rebuilt.
void hardDeleteSubtree(sqlite::Connection& c, const QString& businessId, const SubtreeSets& sets);

// The same delete as a long job: the entries under the khatas (and the parties'
// khatas) go first, `sliceSize` entries with their lines, movements, legs, notes,
// disputes, approvals and outbox rows per short transaction; the last step is the
// subtree delete itself over what is left. An interrupted job leaves a consistent
// database (children go before their parents); running the same delete again
// finishes it.
class SubtreeDeleteJob {
 public:
  SubtreeDeleteJob(QString businessId, SubtreeSets sets, int sliceSize = 500);
  // One short transaction; true while work remains.
  bool step(sqlite::Connection& c);
  // Every step; as a long job, cancellation is honoured and waiting UI-thread
  // writes get their turn between two steps.
  void runAll(sqlite::Connection& c, const LongJobControl& control = {}) {
    while (true) {
      control.throwIfCancelled();
      if (!step(c)) break;
      control.yieldToWriters();
    }
  }

 private:
  QString businessId_;
  SubtreeSets sets_;
  int sliceSize_;
  std::optional<QStringList> khatas_;
  bool done_ = false;
};

// Removes every local party, khata, entry, product and counter sale the server has
// tombstoned, with its subtree: per business (first appearance), per kind, slices of
// 200 ids, each slice a subtree delete job (short transactions; a slice cut short is
// finished by the next pass, whose lookup still finds its roots). Returns the number
// of tombstoned ids handed to the subtree delete.
int applyDeletionTombstones(sqlite::Connection& c);

// The second tombstone pass: money, team, capital, supplier, complaint and stock
// tables, with their dependents and orphaned wallet legs. Statement by statement.
// Returns the rows removed by the sweeps plus the orphan legs removed.
int applyMoneySpineTombstones(sqlite::Connection& c);

// ---- guards ----
bool isTombstoned(sqlite::Connection& c, const QString& businessId, const QString& tableName, const QString& rowId);
// The distinct row ids of the outbox rows of one table.
QSet<QString> pendingOutboxRowIds(sqlite::Connection& c, const QString& tableName);

// ---- trash purge ----
inline constexpr qint64 kTrashAgeSeconds = 2'592'000;  // 30 days

// The 30-day purge of trashed rows, over every business. Each step's rows are fixed
// when the step starts (so a trashed folder chain loses one level per purge, as a
// single pass would) and removed in slices of `sliceSize`, each slice one short
// transaction that checks the rows' condition again (a row restored meanwhile stays).
// A row that others hang from (an entry's legs, lines and movements, a khata's entries
// and what they hold, a party's khatas, a loan line's leg, a loan person's lines, a
// supplier payment's leg, a purchase's items, a counter sale's lines, movements and
// legs) goes in the same transaction as they do, so a restore between two steps never
// finds it without them; an aged entry of a trashed khata, and an aged khata of a
// trashed party, waits for its khata or party. A slice counts the rows with what
// hangs from them.
class TrashPurgeJob {
 public:
  explicit TrashPurgeJob(const QDateTime& now, int sliceSize = 500);
  bool step(sqlite::Connection& c);
  // Every step; as a long job, cancellation is honoured and waiting UI-thread
  // writes get their turn between two steps.
  void runAll(sqlite::Connection& c, const LongJobControl& control = {}) {
    while (true) {
      control.throwIfCancelled();
      if (!step(c)) break;
      control.yieldToWriters();
    }
  }

 private:
  qint64 cutoff_;
  int sliceSize_;
  int stepIndex_ = 0;
  std::optional<QStringList> pending_;
  QList<qint64> weights_;  // per pending row: how many rows hang from it
  qsizetype done_ = 0;
};

// The whole purge on one connection, slice after slice.
void purgeOldTrash(sqlite::Connection& c, const QDateTime& now);

// ---- delete forever (the local halves); each one transaction ----
// Each takes only the rows still in the trash inside its transaction (a wallet's legs go
// with the wallet; the cash drawer wallet never goes).
void hardDeleteLoanRows(sqlite::Connection& c, const QString& businessId, const QStringList& personIds, const QStringList& txnIds);
void hardDeleteVariantRows(sqlite::Connection& c, const QString& businessId, const QStringList& variantIds);
void hardDeleteExpenseRows(sqlite::Connection& c, const QString& businessId, const QStringList& expenseIds);
void hardDeleteSupplierRecords(sqlite::Connection& c, const QString& businessId, const QStringList& paymentIds,
                               const QStringList& purchaseIds);
void hardDeleteWalletRows(sqlite::Connection& c, const QString& businessId, const QStringList& txIds, const QStringList& walletIds);

// The subset of ids that name trashed rows of the business in one table (which must
// be one of the tables named in the trash deletes).
QStringList trashedIdsOf(sqlite::Connection& c, const QString& table, const QString& businessId, const QStringList& ids);

// ---- history purge replay ----
// The id list of a history purge marker: empty for null, empty, malformed or
// non-array text; strings as they are, numbers as decimal text.
QStringList decodeIdList(const std::optional<QString>& json);
// Applies the markers of the last seven days to the local history again.
void replayRecentHistoryPurges(sqlite::Connection& c, const QDateTime& now);

}  // namespace qirvane::harddelete
