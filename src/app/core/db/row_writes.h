#pragma once
// Plain typed writes of generated companions, with no outbox row: the sync pull,
// backup restore and device-local caches write rows this way. A change that the
// backend must learn about goes through OutboxTx (core/repos/repo_base.h) instead.
//
//   rows::upsert<db::HomeSnoozesTable>(conn, db::HomeSnoozesCompanion::insert(businessId, partyId, until));
//
// Every write checks the companion first, as the generated table checks it: a write
// that lacks a required value, or holds NULL in a NOT NULL column, is refused before
// any SQL runs, with an error that begins "Sorry, " and the companion's text form.
// Column names come from the schema description and every value is bound.
#include <QString>

#include <functional>
#include <optional>

#include "core/db/schema/schema_def.h"
#include "core/db/schema/table_base.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::rows {

// What an insert does when the row's key already exists.
enum class OnConflict {
  Fail,          // the insert fails with SQLite's constraint error
  Ignore,        // the existing row stays as it is
  Update,        // every present column that is not part of the key is replaced
  UpdateLive,    // as Update, but created_at and created_by keep their first values
};

// The companion's text form for a refusal's message; built only when a write is refused
// (building it for every write would cost more than the write itself).
using CompanionText = std::function<QString()>;

// The untyped steps, for code that knows a table only by its description.
void insertColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                   const CompanionText& companionText, OnConflict onConflict = OnConflict::Fail);
// Sets the present non-key columns of the row whose key columns the map holds (every
// key column must be present). Returns the number of rows changed (0 or 1).
qint64 updateColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                     const CompanionText& companionText);
// "SELECT *" of the row whose key columns the map holds, bound and ready to step; an
// autoincrement key the map lacks is taken as the row the connection inserted last.
sqlite::CachedStatement selectByKey(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns);

template <typename Table>
void insert(sqlite::Connection& c, const typename Table::Companion& companion, OnConflict onConflict = OnConflict::Fail) {
  insertColumns(c, Table::definition(), companion.toColumns(), [&companion] { return companion.toString(); }, onConflict);
}

// Inserts the row, or replaces its present non-key columns when its key exists.
template <typename Table>
void upsert(sqlite::Connection& c, const typename Table::Companion& companion) {
  insertColumns(c, Table::definition(), companion.toColumns(), [&companion] { return companion.toString(); }, OnConflict::Update);
}

template <typename Table>
qint64 update(sqlite::Connection& c, const typename Table::Companion& companion) {
  return updateColumns(c, Table::definition(), companion.toColumns(), [&companion] { return companion.toString(); });
}

// The stored row that the companion's key names.
template <typename Table>
std::optional<typename Table::Row> find(sqlite::Connection& c, const typename Table::Companion& companion) {
  auto st = selectByKey(c, Table::definition(), companion.toColumns());
  if (!st->step()) return std::nullopt;
  auto row = typename Table::Reader(*st).read();
  st->reset();
  return row;
}

}  // namespace qirvane::rows
