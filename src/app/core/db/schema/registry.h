#pragma once
// The schema registry: every table of the account database in creation order, its
// indexes, and the SQL that creates them, now or as the schema stood at an older
// version (for the migrations and their tests).
#include <QString>
#include <QStringList>
#include <span>
#include <string_view>
#include <vector>

#include "core/db/schema/schema_def.h"

namespace qirvane::schema {

// Every described table, in creation order (generated from schema/registry.list).
std::span<const TableDef* const> tables();
const TableDef* findTable(std::string_view sqlName);

// Every index in creation order: the tables in registry order, each table's indexes
// in the order its description lists them.
std::vector<const IndexDef*> indexes();
const IndexDef* findIndex(std::string_view name);
const TableDef& tableOf(const IndexDef& index);

// A column's definition after its quoted name: "TEXT NOT NULL DEFAULT 'PK'",
// "INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1))". At a version before the
// step that changed the column, its earlier definition.
QString columnDefinition(const ColumnDef& column, int version = kSchemaVersion);
// "\"name\" " followed by the definition.
QString columnSql(const ColumnDef& column, int version = kSchemaVersion);
// CREATE TABLE IF NOT EXISTS "t" (...); with the columns the table had at version.
QString createTableSql(const TableDef& table, int version = kSchemaVersion);
// CREATE INDEX name ON table (columns)
QString createIndexSql(const IndexDef& index);
// ALTER TABLE "t" ADD COLUMN "c" <definition>;
QString addColumnSql(const TableDef& table, const ColumnDef& column);

struct ColumnRef {
  const TableDef* table;
  const ColumnDef* column;
};

bool tableExistsAt(const TableDef& table, int version);
std::vector<const ColumnDef*> columnsAt(const TableDef& table, int version);
std::vector<const TableDef*> tablesAddedAt(int version);
std::vector<const IndexDef*> indexesAddedAt(int version);
// Columns added at version to tables that existed before it.
std::vector<ColumnRef> columnsAddedAt(int version);
// Columns whose definition the step to version changed (the table is rebuilt).
std::vector<ColumnRef> columnsChangedAt(int version);
// The statements that create the schema as it stood at version: the tables that
// existed then with the columns and definitions of then, then their indexes.
QStringList schemaAt(int version = kSchemaVersion);

}  // namespace qirvane::schema
