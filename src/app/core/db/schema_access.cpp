#include "core/db/migrations.h"

namespace qirvane::schema_access {

QStringList tablesInOrder() { return {}; }
QStringList indexesInOrder() { return {}; }
QString createTableSql(const QString& table) { return table; }
QString createIndexSql(const QString& index) { return index; }
QString indexTable(const QString& index) { return index; }
QString columnDefinition(const QString& table, const QString& column) { return table + column; }

QStringList schemaAtVersion(int) { return {}; }

}  // namespace qirvane::schema_access
