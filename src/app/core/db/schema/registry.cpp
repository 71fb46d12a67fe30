/*
 * Turns the static table descriptions into SQL text and into lists filtered by schema version.
 * Nothing is cached: each list is gathered afresh from tables(), keeps its order and holds
 * pointers into the descriptions. schemaAt gives a whole schema by passing one version down
 * through createTableSql and columnSql to columnDefinition, while the AddedAt and ChangedAt
 * functions pick out what a single version step brought.
 */
#include "core/db/schema/registry.h"

#include "core/util/errors.h"

namespace qirvane::schema {

namespace {
// SQLite takes an expression as a column default only inside parentheses, so the outer pair is
// part of the text.
const char* const kNowSql = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";
}

// Names are compared exactly, case included, although SQLite itself ignores case in table names;
// an unknown name gives nullptr.
const TableDef* findTable(std::string_view sqlName) {
  for (const TableDef* t : tables())
    if (sqlName == t->sqlName) return t;
  return nullptr;
}

std::vector<const IndexDef*> indexes() {
  std::vector<const IndexDef*> out;
  for (const TableDef* t : tables())
    for (const IndexDef& i : t->indexes) out.push_back(&i);
  return out;
}

const IndexDef* findIndex(std::string_view name) {
  for (const TableDef* t : tables())
    for (const IndexDef& i : t->indexes)
      if (name == i.name) return &i;
  return nullptr;
}

const TableDef& tableOf(const IndexDef& index) {
  const TableDef* t = findTable(index.table);
  if (!t) throw ArgumentError(QStringLiteral("index on an unknown table: ") + QString::fromLatin1(index.name));
  return *t;
}

QString columnDefinition(const ColumnDef& c, int version) {
  // The earlier definition replaces the whole text, constraints included. With changedIn 40,
  // version 39 gets definitionBefore and version 40 the text built below.
  if (c.changedIn > 0 && version < c.changedIn && c.definitionBefore) return QString::fromUtf8(c.definitionBefore);
  QString s = QString::fromLatin1(c.sqlType());
  s += c.nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
  // defaultNow only chooses which text is written; a column whose defaultSql is null gets no
  // DEFAULT even with defaultNow set.
  if (c.defaultSql) s += QStringLiteral(" DEFAULT ") + QString::fromUtf8(c.defaultNow ? kNowSql : c.defaultSql);
  // SQLite allows AUTOINCREMENT only within the column's own PRIMARY KEY clause. Booleans are
  // stored as INTEGER, so the CHECK limits them to 0 and 1; a NULL still passes it in a nullable
  // column.
  if (c.autoIncrement) s += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
  else if (c.kind == Kind::Boolean)
    s += QStringLiteral(" CHECK (\"") + QString::fromLatin1(c.sqlName) + QStringLiteral("\" IN (0, 1))");
  return s;
}

QString columnSql(const ColumnDef& c, int version) {
  return QLatin1Char('"') + QString::fromLatin1(c.sqlName) + QStringLiteral("\" ") + columnDefinition(c, version);
}

std::vector<const ColumnDef*> columnsAt(const TableDef& table, int version) {
  std::vector<const ColumnDef*> out;
  for (const ColumnDef& c : table.columns)
    if (c.addedIn <= version) out.push_back(&c);
  return out;
}

QString createTableSql(const TableDef& table, int version) {
  QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + QString::fromLatin1(table.sqlName) + QStringLiteral("\" (");
  bool first = true;
  bool autoKey = false;
  QStringList keys;
  for (const ColumnDef* c : columnsAt(table, version)) {
    if (!first) s += QStringLiteral(", ");
    first = false;
    s += columnSql(*c, version);
    autoKey = autoKey || c->autoIncrement;
    if (c->primaryKey) keys << QLatin1Char('"') + QString::fromLatin1(c->sqlName) + QLatin1Char('"');
  }
  // A table may declare just one primary key, so the table-level clause is dropped when a column
  // already carries its own. Key columns a and b otherwise give PRIMARY KEY ("a", "b").
  if (!autoKey && !keys.isEmpty()) s += QStringLiteral(", PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
  s += QStringLiteral(");");
  return s;
}

// Unlike the table statement this has no IF NOT EXISTS, so running it where the index already
// exists fails.
QString createIndexSql(const IndexDef& index) {
  return QStringLiteral("CREATE INDEX ") + QString::fromLatin1(index.name) + QStringLiteral(" ON ") +
         QString::fromLatin1(index.table) + QStringLiteral(" (") + QString::fromUtf8(index.columns) + QLatin1Char(')') +
         (index.where ? QStringLiteral(" WHERE ") + QString::fromUtf8(index.where) : QString());
}

// The column is written with its definition at kSchemaVersion, whichever step asks for it.
QString addColumnSql(const TableDef& table, const ColumnDef& column) {
  return QStringLiteral("ALTER TABLE \"") + QString::fromLatin1(table.sqlName) + QStringLiteral("\" ADD COLUMN ") +
         columnSql(column) + QLatin1Char(';');
}

bool tableExistsAt(const TableDef& table, int version) { return table.addedIn <= version; }

std::vector<const TableDef*> tablesAddedAt(int version) {
  std::vector<const TableDef*> out;
  for (const TableDef* t : tables())
    if (t->addedIn == version) out.push_back(t);
  return out;
}

std::vector<const IndexDef*> indexesAddedAt(int version) {
  std::vector<const IndexDef*> out;
  for (const IndexDef* i : indexes())
    if (i->addedIn == version) out.push_back(i);
  return out;
}

// The strict comparison leaves out tables created in the same step, whose CREATE TABLE already
// holds these columns. For a table added in 12, a column added in 12 is skipped and one added in
// 15 is listed at 15.
std::vector<ColumnRef> columnsAddedAt(int version) {
  std::vector<ColumnRef> out;
  for (const TableDef* t : tables())
    if (t->addedIn < version)
      for (const ColumnDef& c : t->columns)
        if (c.addedIn == version) out.push_back({t, &c});
  return out;
}

std::vector<ColumnRef> columnsChangedAt(int version) {
  std::vector<ColumnRef> out;
  for (const TableDef* t : tables())
    for (const ColumnDef& c : t->columns)
      if (c.changedIn == version) out.push_back({t, &c});
  return out;
}

// Tables come before indexes because CREATE INDEX needs its table to exist.
QStringList schemaAt(int version) {
  QStringList out;
  for (const TableDef* t : tables())
    if (tableExistsAt(*t, version)) out << createTableSql(*t, version);
  for (const IndexDef* i : indexes())
    if (i->addedIn <= version && findTable(i->table)->addedIn <= version) out << createIndexSql(*i);
  return out;
}

}  // namespace qirvane::schema
