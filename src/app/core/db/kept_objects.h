#pragma once
// The local caches' tables and triggers (core/db/khata_cache.h,
// core/db/entry_balance_cache.h, core/db/counted_sale_lines.h, core/db/board_totals.h,
// core/db/attention_parties.h, core/db/party_khata_figures.h, core/db/flow_quarters.h,
// core/db/khata_status_counts.h) are made at open where missing; a trigger whose stored
// text is not this release's is made again, so a changed body reaches files an earlier
// release wrote.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QVariant>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::kept {

struct TriggerDef {
  const char* name;
  QString event;  // e.g. "AFTER INSERT ON entries"
  QString body;   // the statements between BEGIN and END
};

// The stored text of a schema object of `type` ("table", "trigger"), empty when none.
QString storedSql(sqlite::Connection& c, const char* type, const QString& name);

// Makes the table from `createSql` where missing; true when it made it.
bool ensureTable(sqlite::Connection& c, const QString& name, const QString& createSql);

// Makes each trigger where missing or changed; true when it made any.
bool ensureTriggers(sqlite::Connection& c, const QList<TriggerDef>& triggers);

QStringList namesOf(const QList<TriggerDef>& triggers);

// The event of a BEFORE INSERT trigger that takes rows out of a sum for the matching AFTER
// INSERT to put back, on a table keyed by `id`: it fires only for a row the table does not
// hold yet. An insert that meets a row of its id as an upsert (ON CONFLICT DO UPDATE, or
// DO NOTHING) fires BEFORE INSERT and then the update triggers, or nothing, but never
// AFTER INSERT: what the BEFORE trigger took out would stay out.
QString beforeNewRow(const char* table);

// What one cache is made of.
struct CacheDef {
  QStringList needs;                          // the tables its triggers name
  QList<std::pair<QString, QString>> tables;  // each table's name and its CREATE statement
  QStringList indexes;                        // CREATE INDEX IF NOT EXISTS statements
  QList<TriggerDef> triggers;
  QStringList retired;  // triggers an earlier release made, dropped where present
};

// Makes the cache's tables, indexes and triggers where missing or changed and then runs
// `rebuild` when it made any table or trigger, or when `refill` is set. A file that lacks
// one of the tables the cache needs is not an account file yet: nothing is made.
void ensureCache(sqlite::Connection& c, const CacheDef& cache, bool refill, void (*rebuild)(sqlite::Connection&));

// Where the fill of a cache filled in steps has got to: the walk it is on (a cache may
// walk more than one key, one after the other) and the key the next range starts at.
// The first range of a walk starts below every key: the empty text, the least number.
struct FillCursor {
  int walk = 0;
  QString text;
  qint64 number = std::numeric_limits<qint64>::min();
  int rowsPerStep = 0;  // the rows of the source one range covers; 0: the cache's own
  // With the cache's own range size: a step covers that many rows divided by this
  // (a fill that finds its steps slow takes smaller ones).
  int share = 1;
  int rowsOf(int own) const { return rowsPerStep > 0 ? rowsPerStep : std::max(1, own / std::max(1, share)); }
  // An adding fill found its edge gone or moved (a whole rebuild, or another fill, took
  // the cache over): it stopped without adding, and leaves the cache to that one.
  bool overtaken = false;
};

// The upper end of a range, bound as a statement's value: the key itself, or past the
// last key (a blob, which SQLite orders after every text).
QVariant upperBound(const std::optional<QString>& key);

// The value of `column` (a unique text key of `table`) `rows` rows on from the first at
// or after `from`, in the key's order; none when fewer rows remain.
std::optional<QString> keyAfter(sqlite::Connection& c, const QString& table, const QString& column, const QString& from, int rows);

// One step of a walk over a unique text key of `table`: `replace` replaces the cache's rows
// of the range from `at.text` up to the key `rows` rows on (at.rowsPerStep when set), given
// the range's two ends as values to bind; the cursor moves past it. False after the last.
bool stepOverKey(sqlite::Connection& c, FillCursor& at, const QString& table, const QString& column, int rows,
                 const std::function<void(const QString& from, const QVariant& upper)>& replace);

// A cache whose rows add up the figures of many keys (a business's totals) cannot replace
// a range of keys: it adds each range once, and its triggers leave out the keys a fill
// has not reached yet. The fill's edge is a row of `kept_fill_upto` (the key the ranges
// still ahead start at), there only while the cache's fill runs.
std::pair<QString, QString> fillUptoTable();  // its name and CREATE statement

// SQL true when the key (an expression) lies in no range the cache's fill has ahead.
QString notAheadOfFill(const char* cache, const QString& key);

// The start of such a fill (every key ahead), and its end where a fill is cut short by a
// whole rebuild.
void startAdding(sqlite::Connection& c, const char* cache);
void endAdding(sqlite::Connection& c, const char* cache);

// One step of such a fill over a unique text key of `table`: the edge moves past the
// range (the edge row goes after the last), then `add` adds the range's rows, given the
// range's two ends as values to bind. False after the last, and false without adding
// when the edge is not where this fill left it (at.overtaken): a whole rebuild removed
// it, or a fill started since moved it, and counted what lies ahead already.
bool stepAdding(sqlite::Connection& c, const char* cache, FillCursor& at, const QString& table, const QString& column, int rows,
                const std::function<void(const QString& from, const QVariant& upper)>& add);

// One kept cache of the file, as the passes that write many rows at once see it.
struct KeptCache {
  const char* name;
  QStringList (*triggerNames)();
  // Makes the cache where missing or changed; fills it when it made any part of it or
  // when `refill` is set.
  void (*ensure)(sqlite::Connection&, bool refill);
  void (*rebuildAll)(sqlite::Connection&);
  QStringList tables;  // the tables it keeps, as reads name them
  // Set for a cache that is filled in short steps after a bulk write. `startFill` empties
  // its tables and makes its triggers again (the fill's first transaction), so the
  // triggers keep every range once it is filled; each `fillStep`, in a transaction of its
  // own, replaces the rows of the next range of keys with rows computed from the rows they
  // are kept from (a range a user's write reached before its turn comes is computed then)
  // and answers false after the last range.
  void (*startFill)(sqlite::Connection&) = nullptr;
  bool (*fillStep)(sqlite::Connection&, FillCursor&) = nullptr;
};

// Every kept cache of the file, in the order they are filled.
const QList<KeptCache>& allCaches();

// At open: makes every kept cache where missing or changed and fills it when it made any
// part of it, when `refill` is set, or when it is marked half built (a fill the process
// did not finish is done whole here).
void ensureAll(sqlite::Connection& c, bool refill);

// Drops the triggers of every kept cache and marks each half built (in the file's
// `kept_fill_pending`), so a bulk write leaves the sums alone (they stay as they were
// until resumeAll). A file left so (the process ended first) gets its triggers back,
// and its caches filled, at the next open.
void suspendAll(sqlite::Connection& c);

// Makes every kept cache's triggers again and fills each cache once from the rows.
void resumeAll(sqlite::Connection& c);

// The same in short transactions, so a write of the user's on another connection waits
// for one of them at most: a cache filled in steps takes one for its start and one a
// range, any other one for the whole. A cache's mark goes in the commit of its last
// step; a cache no longer marked (filled whole meanwhile) is passed by. `between` runs after each commit with the cache and whether it is now filled;
// `rowsPerStep`, when set, stands for each cache's own range size. Without it a step that
// took longer than kFillStepMs makes the next ones smaller (a busy machine, a large
// file), and steps well below it let them grow back to the cache's own size.
constexpr int kFillStepMs = 8;
void resumeEach(sqlite::Connection& c, const std::function<void(const KeptCache&, bool filled)>& between, int rowsPerStep = 0);

// True when `reads` names a table of a cache marked half built (a bulk write left it
// out and its fill has not ended yet): what was read of it is not whole. Asked inside
// the reader's transaction, it answers for the same snapshot.
bool anyPendingAmong(sqlite::Connection& c, const QSet<QString>& reads);

// True when a trigger of some kept cache is missing or a cache is marked half built.
bool anySuspended(sqlite::Connection& c);

}  // namespace qirvane::kept
