#include "core/db/row_writes.h"

#include <QStringList>

#include <vector>

#include "core/db/schema/value.h"
#include "core/util/errors.h"

namespace qirvane::rows {

namespace {

QString quoted(const char* name) { return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"'); }
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool isKey(const schema::ColumnDef& col) { return col.primaryKey || col.autoIncrement; }

const schema::ColumnDef& columnOf(const schema::TableDef& table, const QString& name) {
  const auto* col = table.column(name.toStdString());
  if (!col) throw ArgumentError(QStringLiteral("no column ") + name + QStringLiteral(" in ") + QString::fromLatin1(table.sqlName));
  return *col;
}

bool keptOnLiveConflict(const QString& name) {
  return name == QLatin1String("created_at") || name == QLatin1String("created_by");
}

}  // namespace

void insertColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                   const CompanionText& companionText, OnConflict onConflict) {
  if (auto report = schema::validateColumns(table, columns, true); !report.empty()) schema::ensureValid(companionText(), report);
  QStringList names, values, updates, keys;
  std::vector<const schema::Value*> bound;
  for (const auto& [name, value] : columns) {
    const auto& col = columnOf(table, name);
    names << quoted(name);
    if (const auto* e = std::get_if<schema::Expression>(&value)) {
      values << e->sql;  // from the schema description, never from outside input
    } else {
      values << QStringLiteral("?");
      bound.push_back(&value);
    }
    if (isKey(col)) continue;
    if (onConflict == OnConflict::UpdateLive && keptOnLiveConflict(name)) continue;
    updates << quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
  }
  for (const auto& col : table.columns)
    if (isKey(col)) keys << quoted(col.sqlName);

  QString sqlText = QStringLiteral("INSERT INTO ") + quoted(table.sqlName) +
                    (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                     : QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                           values.join(QLatin1Char(',')) + QLatin1Char(')'));
  if (onConflict != OnConflict::Fail && !keys.isEmpty()) {
    const bool update = onConflict != OnConflict::Ignore && !updates.isEmpty();
    sqlText += QStringLiteral(" ON CONFLICT(") + keys.join(QLatin1Char(',')) + QStringLiteral(") DO ") +
               (update ? QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(',')) : QStringLiteral("NOTHING"));
  }
  auto s = c.prepare(sqlText);
  int i = 0;
  for (const auto* v : bound) schema::bindValue(*s, ++i, *v);
  s->run();
}

qint64 updateColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                     const CompanionText& companionText) {
  if (auto report = schema::validateColumns(table, columns, false); !report.empty()) schema::ensureValid(companionText(), report);
  QStringList sets, where;
  std::vector<const schema::Value*> setValues, keyValues;
  for (const auto& [name, value] : columns) {
    const auto& col = columnOf(table, name);
    if (isKey(col)) {
      if (schema::isExpression(value)) throw ArgumentError(QStringLiteral("a key column cannot take an expression"));
      where << quoted(name) + QStringLiteral(" = ?");
      keyValues.push_back(&value);
    } else if (const auto* e = std::get_if<schema::Expression>(&value)) {
      sets << quoted(name) + QStringLiteral(" = ") + e->sql;
    } else {
      sets << quoted(name) + QStringLiteral(" = ?");
      setValues.push_back(&value);
    }
  }
  qsizetype keyCount = 0;
  for (const auto& col : table.columns) keyCount += isKey(col) ? 1 : 0;
  if (keyCount == 0 || where.size() != keyCount) {
    throw ArgumentError(QStringLiteral("an update of ") + QString::fromLatin1(table.sqlName) +
                        QStringLiteral(" needs every key column: ") + companionText());
  }
  if (sets.isEmpty()) return 0;
  auto s = c.prepare(QStringLiteral("UPDATE ") + quoted(table.sqlName) + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                     QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
  int i = 0;
  for (const auto* v : setValues) schema::bindValue(*s, ++i, *v);
  for (const auto* v : keyValues) schema::bindValue(*s, ++i, *v);
  s->run();
  return c.changes();
}

sqlite::CachedStatement selectByKey(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns) {
  QStringList where;
  std::vector<schema::Value> values;
  for (const auto& col : table.columns) {
    if (!isKey(col)) continue;
    const schema::Value* v = schema::findColumn(columns, QLatin1StringView(col.sqlName));
    where << quoted(col.sqlName) + QStringLiteral(" = ?");
    if (v && !schema::isExpression(*v)) values.push_back(*v);
    else if (col.autoIncrement) values.push_back(c.lastInsertRowId());
    else throw ArgumentError(QStringLiteral("no value for the key column ") + QString::fromLatin1(col.sqlName));
  }
  if (where.isEmpty()) throw ArgumentError(QString::fromLatin1(table.sqlName) + QStringLiteral(" has no key to find a row by"));
  auto s = c.prepare(QStringLiteral("SELECT * FROM ") + quoted(table.sqlName) + QStringLiteral(" WHERE ") +
                     where.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"));
  for (size_t i = 0; i < values.size(); ++i) schema::bindValue(*s, int(i) + 1, values[i]);
  return s;
}

}  // namespace qirvane::rows
