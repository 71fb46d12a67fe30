#include "core/db/migrations.h"
#include "core/db/schema/registry.h"

namespace qirvane::schema_access {

// Names the schema description lacks give empty texts; the upgrade steps fail on
// them (a test walks every step against the description).

QStringList tablesInOrder() {
  QStringList out;
  for (const auto* t : schema::tables()) out << QString::fromLatin1(t->sqlName);
  return out;
}

QStringList indexesInOrder() {
  QStringList out;
  for (const auto* i : schema::indexes()) out << QString::fromLatin1(i->name);
  return out;
}

QString createTableSql(const QString& table) {
  const auto* t = schema::findTable(table.toStdString());
  return t ? schema::createTableSql(*t) : QString();
}

QString createIndexSql(const QString& index) {
  const auto* i = schema::findIndex(index.toStdString());
  return i ? schema::createIndexSql(*i) : QString();
}

QString indexTable(const QString& index) {
  const auto* i = schema::findIndex(index.toStdString());
  return i ? QString::fromLatin1(i->table) : QString();
}

QString columnDefinition(const QString& table, const QString& column) {
  const auto* t = schema::findTable(table.toStdString());
  const auto* c = t ? t->column(column.toStdString()) : nullptr;
  return c ? schema::columnDefinition(*c) : QString();
}

QStringList schemaAtVersion(int version) { return schema::schemaAt(version); }

}  // namespace qirvane::schema_access
