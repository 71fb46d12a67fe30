#pragma once
// The shared half of the generated table layer: column descriptors, column maps,
// the integrity check and its error, and the base of every generated table class.
#include <QHash>
#include <nlohmann/json_fwd.hpp>
#include <QString>
#include <utility>
#include <vector>

#include "core/db/schema/schema_def.h"
#include "core/db/schema/value.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/errors.h"

namespace qirvane::schema {

// SQL column name -> bound value, in declaration order.
using ColumnMap = std::vector<std::pair<QString, schema::Value>>;
// One result row by label ("name", or "p.name" under a table prefix).
using RowMap = QHash<QString, schema::Value>;

const schema::Value* findColumn(const ColumnMap& map, QLatin1StringView sqlName);

// One column of a table object: its description and the name that qualifies it in
// SQL (the table object's alias when it has one, else the table's name).
class Column {
 public:
  Column(const ColumnDef* def, QString tableName) : def_(def), table_(std::move(tableName)) {}
  const ColumnDef& def() const { return *def_; }
  QString name() const { return QString::fromLatin1(def_->sqlName); }
  QString field() const { return QString::fromLatin1(def_->field); }
  const QString& tableName() const { return table_; }
  bool nullable() const { return def_->nullable; }
  bool requiredOnInsert() const { return def_->requiredOnInsert(); }
  QString sqlType() const { return QString::fromLatin1(def_->sqlType()); }
  bool hasDefault() const { return def_->defaultSql != nullptr; }
  QString defaultSql() const { return def_->defaultSql ? QString::fromUtf8(def_->defaultSql) : QString(); }
  // "PRIMARY KEY AUTOINCREMENT", the boolean CHECK, or empty.
  QString constraint() const;
  bool autoIncrement() const { return def_->autoIncrement; }
  // "p"."name" style qualified name for hand-built SQL.
  QString qualified() const;

 private:
  const ColumnDef* def_;
  QString table_;
};

struct IntegrityFailure {
  QString field;
  QString message;
  friend bool operator==(const IntegrityFailure&, const IntegrityFailure&) = default;
};
using IntegrityReport = std::vector<IntegrityFailure>;

inline constexpr const char* kNotNullableMessage =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.";
inline constexpr const char* kRequiredMessage = "This value was required, but isn't present";

// The check before a write: a present NULL in a NOT NULL column, and on insert each
// column required on insert that the map lacks. Keyed by field name, column order.
IntegrityReport validateColumns(const TableDef& table, const ColumnMap& map, bool isInserting);

// A write refused before any SQL ran.
class InvalidDataError : public AppError {
 public:
  InvalidDataError(const QString& instanceText, IntegrityReport report);
  const IntegrityReport& report() const { return report_; }

 private:
  IntegrityReport report_;
};
// Throws InvalidDataError when the report has failures.
void ensureValid(const QString& instanceText, const IntegrityReport& report);

// A row that could not be read: NULL in a NOT NULL column, or a JSON or wire value
// of the wrong kind.
class RowReadError : public AppError {
 public:
  explicit RowReadError(const QString& message) : AppError(QStringLiteral("row_read"), message) {}
};

class TableBase {
 public:
  TableBase(const TableDef& def, sqlite::Connection* db, QString alias)
      : def_(&def), db_(db), alias_(std::move(alias)) {}
  virtual ~TableBase() = default;

  const TableDef& def() const { return *def_; }
  sqlite::Connection* database() const { return db_; }
  const QString& alias() const { return alias_; }
  QString actualTableName() const { return QString::fromLatin1(def_->sqlName); }
  QString aliasedName() const { return alias_.isEmpty() ? actualTableName() : alias_; }

  std::vector<Column> columns() const;  // a new list, declaration order
  std::vector<Column> primaryKey() const;
  Column column(int index) const { return Column(&def_->columns[size_t(index)], aliasedName()); }
  // The column of that SQL name; throws ArgumentError when the table has none.
  Column columnNamed(QStringView sqlName) const;

  QString createTableSql() const;

  friend bool operator==(const TableBase& a, const TableBase& b) {
    return a.def_ == b.def_ && a.db_ == b.db_ && a.aliasedName() == b.aliasedName();
  }
  size_t hash() const;

 private:
  const TableDef* def_;
  sqlite::Connection* db_;
  QString alias_;
};

// The generated operations of one table, reached through its TableDef when the
// caller knows the table only by name (generic code: tests, restore, diagnostics).
// Companions are given as column maps (SQL name -> value); a listed column is present.
struct TableOps {
  // The companion built from present, checked as the generated table checks it.
  IntegrityReport (*validateCompanion)(const ColumnMap& present, bool isInserting);
  // That companion's toColumns() and toString().
  ColumnMap (*companionColumns)(const ColumnMap& present);
  QString (*companionText)(const ColumnMap& present);
  // The current row of st read by the generated reader, as its legacy JSON form.
  nlohmann::ordered_json (*readJson)(const sqlite::Statement& st, const QString& tablePrefix);
  // The same through map() from a row map.
  nlohmann::ordered_json (*mapJson)(const RowMap& row, const QString& tablePrefix);
  // fromJson then toJson.
  nlohmann::ordered_json (*jsonRoundTrip)(const nlohmann::ordered_json& json);
  // The current row of st read, then its toColumns(omitNulls), toWire(), toWireText() and
  // toString().
  ColumnMap (*rowColumns)(const sqlite::Statement& st, bool omitNulls);
  nlohmann::ordered_json (*rowWire)(const sqlite::Statement& st);
  QByteArray (*rowWireText)(const sqlite::Statement& st);  // toWireText()
  QString (*rowText)(const sqlite::Statement& st);
  // fromWire(json) as the companion's column map.
  ColumnMap (*wireColumns)(const nlohmann::ordered_json& wire);
};

// Resolves the result-column position of every column of a table once per statement,
// by label (prefix + "." + SQL name, or the SQL name alone). -1: not in the result.
std::vector<int> resolvePositions(const TableDef& table, sqlite3_stmt* st, const QString& tablePrefix);

}  // namespace qirvane::schema
