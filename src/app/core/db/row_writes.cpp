/*
 * Inserts, updates and finds single rows from a table description and a map of column values. A
 * write validates the map, reduces it to a shape string, looks up or builds the SQL for that
 * shape, then prepares, binds and runs it. The SQL texts sit in a per-thread cache shared by the
 * three public functions. Binding must follow the order in which the text builders place their
 * question marks, so a change to one needs the same change in the other.
 */
#include "core/db/row_writes.h"

#include <QHash>
#include <QStringList>

#include <vector>

#include "core/db/schema/value.h"
#include "core/util/errors.h"

namespace qirvane::rows {

namespace {

QString quoted(const char* name) { return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"'); }
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// An auto-increment column counts as a key even when it is not marked as a primary key.
bool isKey(const schema::ColumnDef& col) { return col.primaryKey || col.autoIncrement; }

// The position of the named column in the table's description.
qsizetype columnIndexOf(const schema::TableDef& table, const QString& name) {
  // A name that the table does not describe throws here, before it can reach any SQL text.
  for (size_t i = 0; i < table.columns.size(); ++i)
    if (name == QLatin1StringView(table.columns[i].sqlName)) return qsizetype(i);
  throw ArgumentError(QStringLiteral("no column ") + name + QStringLiteral(" in ") + QString::fromLatin1(table.sqlName));
}

// These two keep the stored row's values when an UpdateLive insert meets an existing key.
bool keptOnLiveConflict(const QString& name) {
  return name == QLatin1String("created_at") || name == QLatin1String("created_by");
}

// The statement texts built so far, one per table, kind of write and column set (the
// columns in their order, with the text of every expression value). A text is built
// once and then found again, so that the connection's statement cache, keyed by the
// text, gets the same text without the text being assembled for each row.
enum class Kind : ushort { Insert = 1, Update = 16, Select = 17 };

// The table is compared by address, not by name, so a description must stay in place and unchanged
// while its cached texts are in use.
struct TextKey {
  const schema::TableDef* table;
  QString shape;
  friend bool operator==(const TextKey& a, const TextKey& b) { return a.table == b.table && a.shape == b.shape; }
};
size_t qHash(const TextKey& k, size_t seed = 0) { return qHashMulti(seed, static_cast<const void*>(k.table), k.shape); }

struct Texts {
  QHash<TextKey, QString> sql;
};
// Nothing removes entries, so the cache grows with the number of distinct shapes, not with the
// number of rows written.
Texts& texts() {
  thread_local Texts t;  // each connection is used by one thread at a time
  return t;
}

// The shape of a column map: the write's kind, then per column its position and, for
// an expression, the expression's text.
QString shapeOf(Kind kind, const schema::TableDef& table, const schema::ColumnMap& columns, std::vector<qsizetype>* indexes) {
  // Column order is part of the shape, because the text and the binds both follow the map's order.
  // Plain columns at positions 0 and 3 in an update give the characters 16, 32, 35.
  QString shape;
  shape.reserve(qsizetype(columns.size()) + 1);
  shape += QChar(ushort(kind));
  for (const auto& [name, value] : columns) {
    const qsizetype index = columnIndexOf(table, name);
    if (indexes) indexes->push_back(index);
    // Adding 32 keeps positions clear of the marks 1 and 2, which enclose an expression's text.
    shape += QChar(ushort(index + 32));
    if (const auto* e = std::get_if<schema::Expression>(&value)) {
      shape += QChar(ushort(1));
      shape += e->sql;
      shape += QChar(ushort(2));
    }
  }
  return shape;
}

// For id (the key) and name under UpdateLive, the text is INSERT INTO "t" ("id","name") VALUES
// (?,?) ON CONFLICT("id") DO UPDATE SET "name" = excluded."name".
QString insertText(const schema::TableDef& table, const schema::ColumnMap& columns, OnConflict onConflict) {
  QStringList names, values, updates, keys;
  for (const auto& [name, value] : columns) {
    const auto& col = table.columns[size_t(columnIndexOf(table, name))];
    names << quoted(name);
    if (const auto* e = std::get_if<schema::Expression>(&value)) values << e->sql;  // from the schema description, never from outside input
    else values << QStringLiteral("?");
    // A key column is inserted but not set again on conflict, since the conflict already means
    // that it is equal.
    if (isKey(col)) continue;
    if (onConflict == OnConflict::UpdateLive && keptOnLiveConflict(name)) continue;
    updates << quoted(name) + QStringLiteral(" = excluded.") + quoted(name);
  }
  // The conflict target takes the key columns from the table, whether or not the map holds them.
  for (const auto& col : table.columns)
    if (isKey(col)) keys << quoted(col.sqlName);

  QString sqlText = QStringLiteral("INSERT INTO ") + quoted(table.sqlName) +
                    (names.isEmpty() ? QStringLiteral(" DEFAULT VALUES")
                                     : QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                                           values.join(QLatin1Char(',')) + QLatin1Char(')'));
  if (onConflict != OnConflict::Fail && !keys.isEmpty()) {
    // With nothing left to set, as when the map holds just the key, an upsert becomes DO NOTHING,
    // because an empty SET list is not valid SQL.
    const bool update = onConflict != OnConflict::Ignore && !updates.isEmpty();
    sqlText += QStringLiteral(" ON CONFLICT(") + keys.join(QLatin1Char(',')) + QStringLiteral(") DO ") +
               (update ? QStringLiteral("UPDATE SET ") + updates.join(QLatin1Char(',')) : QStringLiteral("NOTHING"));
  }
  return sqlText;
}

// Empty when nothing but the key is present.
QString updateText(const schema::TableDef& table, const schema::ColumnMap& columns) {
  // Key marks end up after the SET marks wherever the keys stand in the map: id, name gives SET
  // "name" = ? WHERE "id" = ?.
  QStringList sets, where;
  for (const auto& [name, value] : columns) {
    const auto& col = table.columns[size_t(columnIndexOf(table, name))];
    if (isKey(col)) where << quoted(name) + QStringLiteral(" = ?");
    else if (const auto* e = std::get_if<schema::Expression>(&value)) sets << quoted(name) + QStringLiteral(" = ") + e->sql;
    else sets << quoted(name) + QStringLiteral(" = ?");
  }
  if (sets.isEmpty()) return {};
  return QStringLiteral("UPDATE ") + quoted(table.sqlName) + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
         QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
}

// The key conditions follow the table's column order, the same order in which selectByKey collects
// its values.
QString selectText(const schema::TableDef& table) {
  QStringList where;
  for (const auto& col : table.columns)
    if (isKey(col)) where << quoted(col.sqlName) + QStringLiteral(" = ?");
  return QStringLiteral("SELECT * FROM ") + quoted(table.sqlName) + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")) +
         QStringLiteral(" LIMIT 1");
}

}  // namespace

void insertColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                   const CompanionText& companionText, OnConflict onConflict) {
  if (auto report = schema::validateColumns(table, columns, true); !report.empty()) schema::ensureValid(companionText(), report);
  // The conflict mode is added to the kind because it changes the text. The sum must stay below
  // Update's 16, or an insert could share a shape with another kind of write.
  const QString shape = shapeOf(Kind(ushort(Kind::Insert) + ushort(onConflict)), table, columns, nullptr);
  auto& cache = texts().sql;
  auto it = cache.constFind(TextKey{&table, shape});
  if (it == cache.constEnd()) it = cache.insert(TextKey{&table, shape}, insertText(table, columns, onConflict));
  auto s = c.prepare(*it);
  int i = 0;
  // Expressions are already written into the text and have no question mark, so they take no
  // index: a value, an expression and a value bind to 1 and 2.
  for (const auto& [name, value] : columns)
    if (!schema::isExpression(value)) schema::bindValue(*s, ++i, value);
  s->run();
}

// Returns the number of rows matched by the key, so 0 means that no such row exists or that the
// map held nothing but the key.
qint64 updateColumns(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns,
                     const CompanionText& companionText) {
  if (auto report = schema::validateColumns(table, columns, false); !report.empty()) schema::ensureValid(companionText(), report);
  std::vector<qsizetype> indexes;
  indexes.reserve(columns.size());
  const QString shape = shapeOf(Kind::Update, table, columns, &indexes);
  qsizetype keyCount = 0, keysGiven = 0;
  for (const auto& col : table.columns) keyCount += isKey(col) ? 1 : 0;
  for (size_t k = 0; k < columns.size(); ++k) {
    if (!isKey(table.columns[size_t(indexes[k])])) continue;
    // The WHERE clause has a question mark for each key, and an expression would leave it without
    // a bound value.
    if (schema::isExpression(columns[k].second)) throw ArgumentError(QStringLiteral("a key column cannot take an expression"));
    ++keysGiven;
  }
  // With part of a compound key missing, the WHERE clause could match other rows too.
  if (keyCount == 0 || keysGiven != keyCount) {
    throw ArgumentError(QStringLiteral("an update of ") + QString::fromLatin1(table.sqlName) +
                        QStringLiteral(" needs every key column: ") + companionText());
  }
  auto& cache = texts().sql;
  auto it = cache.constFind(TextKey{&table, shape});
  if (it == cache.constEnd()) it = cache.insert(TextKey{&table, shape}, updateText(table, columns));
  // The empty text is cached like any other and stands for an update with nothing to set.
  if (it->isEmpty()) return 0;
  auto s = c.prepare(*it);
  int i = 0;
  // Two passes match the text: first the SET values, then the keys of the WHERE clause.
  for (size_t k = 0; k < columns.size(); ++k)
    if (!isKey(table.columns[size_t(indexes[k])]) && !schema::isExpression(columns[k].second)) schema::bindValue(*s, ++i, columns[k].second);
  for (size_t k = 0; k < columns.size(); ++k)
    if (isKey(table.columns[size_t(indexes[k])])) schema::bindValue(*s, ++i, columns[k].second);
  s->run();
  // Read straight after the run, since another write on this connection would replace the count.
  return c.changes();
}

// Returns the statement bound but not yet stepped; the caller steps it to learn whether the row
// exists.
sqlite::CachedStatement selectByKey(sqlite::Connection& c, const schema::TableDef& table, const schema::ColumnMap& columns) {
  std::vector<schema::Value> values;
  for (const auto& col : table.columns) {
    if (!isKey(col)) continue;
    const schema::Value* v = schema::findColumn(columns, QLatin1StringView(col.sqlName));
    // An auto-increment key that is absent from the map, or given as an expression, falls back to
    // the connection's last inserted row id. For such a row, call this after its insert and before
    // another insert on the same connection.
    if (v && !schema::isExpression(*v)) values.push_back(*v);
    else if (col.autoIncrement) values.push_back(c.lastInsertRowId());
    else throw ArgumentError(QStringLiteral("no value for the key column ") + QString::fromLatin1(col.sqlName));
  }
  if (values.empty()) throw ArgumentError(QString::fromLatin1(table.sqlName) + QStringLiteral(" has no key to find a row by"));
  // The kind alone is enough of a shape here, since the text depends on the table and not on the
  // columns given.
  const QString shape{QChar(ushort(Kind::Select))};
  auto& cache = texts().sql;
  auto it = cache.constFind(TextKey{&table, shape});
  if (it == cache.constEnd()) it = cache.insert(TextKey{&table, shape}, selectText(table));
  auto s = c.prepare(*it);
  for (size_t i = 0; i < values.size(); ++i) schema::bindValue(*s, int(i) + 1, values[i]);
  return s;
}

}  // namespace qirvane::rows
