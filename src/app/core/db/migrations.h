#pragma once
#include <QString>
#include <QStringList>

#include "core/db/sqlite/sqlite.h"

namespace qirvane {

// Brings a freshly opened file to the current schema: creation for a new file, the
// upgrade steps for an older one, then the indexes ensured on every opening, all in
// one transaction together with the version write, so that a failure leaves the file
// exactly at its old version.
void migrateOnOpen(sqlite::Connection& c);

// True for a table of the current schema.
bool isSchemaTable(const QString& name);

// The indexes that exist only through the opening step (not in the registry).
QStringList beforeOpenOnlyIndexes();

namespace migration {
// Upgrade a file at version `from` (1..83) to the current schema, without the
// transaction and version write around it (tests drive it with a failing step).
void upgrade(sqlite::Connection& c, int from);
// The two halves of upgrade(): the ordered steps, then whatever table or index of the
// registry the steps left out.
void runUpgradeSteps(sqlite::Connection& c, int from);
void createMissingEntities(sqlite::Connection& c);
void create(sqlite::Connection& c);
void beforeOpen(sqlite::Connection& c);
bool tableExists(sqlite::Connection& c, const QString& table);
bool indexExists(sqlite::Connection& c, const QString& index);
QStringList columnsOfTable(sqlite::Connection& c, const QString& table);
// Brings every product cost pool to the live quantity of its stock movements.
void repairProductCosts(sqlite::Connection& c);
}  // namespace migration

// What the migration needs of the schema description (implemented over the registry).
namespace schema_access {
QStringList tablesInOrder();
QStringList indexesInOrder();
QString createTableSql(const QString& table);   // the current CREATE TABLE text
QString createIndexSql(const QString& index);   // the registry's CREATE INDEX text
QString indexTable(const QString& index);
QString columnDefinition(const QString& table, const QString& column);  // e.g. "TEXT NULL"
// The CREATE statements of the schema as it stood at an older version (for tests).
QStringList schemaAtVersion(int version);
}  // namespace schema_access

}  // namespace qirvane
