#pragma once
// The local caches' tables and triggers (core/db/khata_cache.h,
// core/db/entry_balance_cache.h, core/db/counted_sale_lines.h) are made at open where
// missing; a trigger whose stored text is not this release's is made again, so a
// changed body reaches files an earlier release wrote.
#include <QList>
#include <QString>
#include <QStringList>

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

}  // namespace qirvane::kept
