#pragma once
// The local caches' tables and triggers (core/db/khata_cache.h,
// core/db/entry_balance_cache.h, core/db/counted_sale_lines.h) are made at open where
// missing; a trigger whose stored text is not this release's is made again, so a
// changed body reaches files an earlier release wrote.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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

// What one cache is made of.
struct CacheDef {
  QStringList needs;                          // the tables its triggers name
  QList<std::pair<QString, QString>> tables;  // each table's name and its CREATE statement
  QStringList indexes;                        // CREATE INDEX IF NOT EXISTS statements
  QList<TriggerDef> triggers;
};

// Makes the cache's tables, indexes and triggers where missing or changed and then runs
// `rebuild` when it made any table or trigger, or when `refill` is set. A file that lacks
// one of the tables the cache needs is not an account file yet: nothing is made.
void ensureCache(sqlite::Connection& c, const CacheDef& cache, bool refill, void (*rebuild)(sqlite::Connection&));

// One kept cache of the file, as the passes that write many rows at once see it.
struct KeptCache {
  const char* name;
  QStringList (*triggerNames)();
  // Makes the cache where missing or changed; fills it when it made any part of it or
  // when `refill` is set.
  void (*ensure)(sqlite::Connection&, bool refill);
  void (*rebuildAll)(sqlite::Connection&);
  QStringList tables;  // the tables it keeps, as reads name them
};

// Every kept cache of the file, in the order they are filled.
const QList<KeptCache>& allCaches();

// Drops the triggers of every kept cache, so a bulk write leaves the sums alone (they
// stay as they were until resumeAll). A file left so (the process ended first) gets
// its triggers back, and its caches filled, at the next open.
void suspendAll(sqlite::Connection& c);

// Makes every kept cache's triggers again and fills each cache once from the rows.
void resumeAll(sqlite::Connection& c);

// The same, each cache in a transaction of its own (its triggers made in the one that
// fills it, so a cache with triggers is always a filled one); `between` runs after
// each commit.
void resumeEach(sqlite::Connection& c, const std::function<void()>& between);

// True when `reads` names a table of a cache whose triggers are off (a bulk write left
// it out and it is not filled yet): what was read of it is half built. Asked inside
// the reader's transaction, it answers for the same snapshot.
bool anyPendingAmong(sqlite::Connection& c, const QSet<QString>& reads);

// True when a trigger of some kept cache is missing.
bool anySuspended(sqlite::Connection& c);

}  // namespace qirvane::kept
