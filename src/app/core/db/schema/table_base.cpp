/*
 * Checks column values against a table's description, hands out columns bound to the table's
 * current alias, and finds where each described column sits in a query result. For the checks,
 * validateColumns collects the problems into a report and ensureValid turns a report that is not
 * empty into an exception. Reading goes through resolvePositions, which yields one position per
 * described column, in description order.
 */
#include "core/db/schema/table_base.h"

#include "core/db/schema/registry.h"

#include <sqlite3.h>

#include <cstring>

namespace qirvane::schema {

// nullptr means the column is absent, which differs from a present value that is null;
// validateColumns relies on that. The pointer leads into the map and lasts no longer than its
// entry.
const schema::Value* findColumn(const ColumnMap& map, QLatin1StringView sqlName) {
  for (const auto& [name, value] : map)
    if (name == sqlName) return &value;
  return nullptr;
}

QString Column::constraint() const {
  if (def_->autoIncrement) return QStringLiteral("PRIMARY KEY AUTOINCREMENT");
  if (def_->kind == Kind::Boolean) return QStringLiteral("CHECK (\"") + name() + QStringLiteral("\" IN (0, 1))");
  return {};
}

QString Column::qualified() const { return QLatin1Char('"') + table_ + QStringLiteral("\".\"") + name() + QLatin1Char('"'); }

// An explicit null in a NOT NULL column is reported even if the column has a default, since SQLite
// applies defaults only to omitted columns. An absent column matters only on insert; an update
// leaves its stored value alone. Map names the table lacks are not reported.
IntegrityReport validateColumns(const TableDef& table, const ColumnMap& map, bool isInserting) {
  IntegrityReport report;
  for (const ColumnDef& c : table.columns) {
    const schema::Value* v = findColumn(map, QLatin1StringView(c.sqlName));
    if (v) {
      if (schema::isNull(*v) && !c.nullable)
        report.push_back({QString::fromLatin1(c.field), QString::fromLatin1(kNotNullableMessage)});
    } else if (isInserting && c.requiredOnInsert()) {
      report.push_back({QString::fromLatin1(c.field), QString::fromLatin1(kRequiredMessage)});
    }
  }
  return report;
}

namespace {
QString invalidText(const QString& instanceText, const IntegrityReport& report) {
  QString s = QStringLiteral("Sorry, ") + instanceText + QStringLiteral(" cannot be used for that because: \n");
  for (const auto& f : report) s += QStringLiteral("• ") + f.field + QStringLiteral(": ") + f.message + QLatin1Char('\n');
  return s;
}
}  // namespace

// The base class is initialised before report_, so the message is built while the report is still
// whole; only then is it moved.
InvalidDataError::InvalidDataError(const QString& instanceText, IntegrityReport report)
    : AppError(QString(), invalidText(instanceText, report)), report_(std::move(report)) {}

void ensureValid(const QString& instanceText, const IntegrityReport& report) {
  if (!report.empty()) throw InvalidDataError(instanceText, report);
}

std::vector<Column> TableBase::columns() const {
  std::vector<Column> out;
  out.reserve(def_->columns.size());
  const QString table = aliasedName();
  for (const ColumnDef& c : def_->columns) out.emplace_back(&c, table);
  return out;
}

std::vector<Column> TableBase::primaryKey() const {
  std::vector<Column> out;
  const QString table = aliasedName();
  for (const ColumnDef& c : def_->columns)
    if (c.primaryKey) out.emplace_back(&c, table);
  return out;
}

Column TableBase::columnNamed(QStringView sqlName) const {
  for (const ColumnDef& c : def_->columns)
    if (sqlName == QLatin1StringView(c.sqlName)) return Column(&c, aliasedName());
  throw ArgumentError(QStringLiteral("no column ") + sqlName.toString() + QStringLiteral(" in ") + actualTableName());
}

QString TableBase::createTableSql() const { return schema::createTableSql(*def_); }

// The connection's address takes part, so the same table opened through two databases hashes
// differently, and the value means nothing outside this process.
size_t TableBase::hash() const {
  return qHashMulti(0, aliasedName(), actualTableName(), static_cast<const void*>(db_));
}

// Gives each column the index of its label in the result, or -1 when the result lacks it.
std::vector<int> resolvePositions(const TableDef& table, sqlite3_stmt* st, const QString& tablePrefix) {
  // Runs for every row read through a table's reader: the labels are compared as
  // SQLite's own UTF-8 texts, without building a string per label or column.
  const int n = sqlite3_column_count(st);
  // Up to 64 labels need no heap allocation; the vector is sized only from 65 on.
  const char* stackLabels[64];
  std::vector<const char*> heapLabels;
  const char** labels = stackLabels;
  if (n > 64) {
    heapLabels.resize(size_t(n));
    labels = heapLabels.data();
  }
  // SQLite may drop a name's text when the same column's name is asked for again, so each is
  // fetched once and its pointer reused.
  for (int i = 0; i < n; ++i) labels[i] = sqlite3_column_name(st, i);
  const QByteArray prefix = tablePrefix.toUtf8();
  const auto matches = [&](const char* label, const char* name) {
    if (!label) return false;
    if (!prefix.isEmpty()) {
      // With prefix p, the label p.name matches up to the dot and is advanced by 2 to name, while
      // parties.name fails because its second character is not a dot.
      if (std::strncmp(label, prefix.constData(), size_t(prefix.size())) != 0 || label[prefix.size()] != '.') return false;
      label += prefix.size() + 1;
    }
    return std::strcmp(label, name) == 0;
  };
  std::vector<int> pos;
  pos.reserve(table.columns.size());
  // The usual read (SELECT * of the table) names the columns in the table's order, each
  // once: label i is column i, and no earlier label can match it.
  const size_t cols = table.columns.size();
  // Extra labels after the table's columns do not spoil this path; one mismatch sends the whole
  // table to the search below.
  size_t inOrder = 0;
  while (inOrder < cols && inOrder < size_t(n) && matches(labels[inOrder], table.columns[inOrder].sqlName)) ++inOrder;
  if (inOrder == cols) {
    for (size_t i = 0; i < cols; ++i) pos.push_back(int(i));
    return pos;
  }
  // The first matching label wins when names repeat. Columns id, name, note against labels name,
  // id give 1, 0, -1.
  for (const ColumnDef& c : table.columns) {
    int found = -1;
    for (int i = 0; i < n && found < 0; ++i)
      if (matches(labels[i], c.sqlName)) found = i;
    pos.push_back(found);
  }
  return pos;
}

}  // namespace qirvane::schema
