#pragma once
// The description of the account database's tables as static data. The generator
// (tools/schema_gen) writes one TableDef per table from schema/tables/*.table; the
// registry (registry.h) lists them in creation order. Everything else about a table
// (CREATE texts, integrity checks, reading, JSON and wire forms) is derived from it.
#include <cstdint>
#include <span>
#include <string_view>

namespace qirvane::schema {

struct TableOps;

// The newest schema version; every "added in" is at most this.
inline constexpr int kSchemaVersion = 86;

enum class Kind : std::uint8_t { Text, Integer, Real, Boolean, DateTime };

// How a column travels in the backend's row form (the wire): what a pulled value may
// be and what a null or missing value becomes. None: the column is not on the wire.
enum class WireKind : std::uint8_t {
  None,
  Text,               // string; null fails
  TextOpt,            // string or null
  TextOr,             // string; null -> nullValue
  Int,                // any number, truncated; null fails
  IntOpt,             // any number or null
  IntOr,              // any number; null -> nullValue
  IntOptStrict,       // an integer (no fraction) or null
  Real,               // number; null fails
  RealOpt,            // number or null
  RealOr,             // number; null -> nullValue
  Bool,               // anything: true only for JSON true
  BoolTrueUnlessFalse,// anything: false only for JSON false
  BoolFalseWhenNull,  // boolean or null (false)
  BoolTrueWhenNull,   // boolean or null (true)
  BoolStrict,         // boolean; null fails
  BoolOpt,            // boolean or null
  Time,               // ISO-8601 text; null fails
  TimeOpt,            // ISO-8601 text or null
  TimeNowWhenNull,    // ISO-8601 text; null -> the current time
  TimeFromKey,        // ISO-8601 text; null -> the time under fromKey
  Date,               // yyyy-MM-dd; null fails
  DateOpt,            // yyyy-MM-dd or null
  Json,               // any JSON value, stored re-encoded; null -> NULL
  JsonOr,             // any JSON value, stored re-encoded; null -> nullValue (JSON text)
};

struct WireColumn {
  WireKind kind = WireKind::None;
  const char* key = nullptr;        // wire key (the SQL name unless renamed)
  const char* nullValue = nullptr;  // replacement for null (TextOr, IntOr, RealOr, JsonOr)
  const char* fromKey = nullptr;    // TimeFromKey
  bool pushed = true;               // part of the pushed row form
};

struct ColumnDef {
  const char* sqlName;
  const char* field;  // lowerCamelCase; also the JSON key and the integrity-report key
  Kind kind;
  bool money;         // integer amount in paisa
  bool nullable;
  const char* defaultSql;  // SQL literal or "(CAST(...))" expression; nullptr when none
  bool defaultNow;         // the default is the current-time expression
  bool primaryKey;         // part of the table-level key (or the autoincrement key)
  bool autoIncrement;      // INTEGER PRIMARY KEY AUTOINCREMENT
  int addedIn;             // schema version that added the column
  int changedIn;           // version whose step rebuilt the column's definition, 0 if none
  const char* definitionBefore;  // the definition (type onwards) before changedIn
  WireColumn wire;

  bool requiredOnInsert() const { return !nullable && defaultSql == nullptr && !autoIncrement; }
  const char* sqlType() const {
    return kind == Kind::Text ? "TEXT" : kind == Kind::Real ? "REAL" : "INTEGER";
  }
};

struct IndexDef {
  const char* name;     // idx_parties_list
  const char* getter;   // idxPartiesList
  const char* table;    // parties
  const char* columns;  // the column list as written inside the parentheses
  int addedIn;
  const char* where = nullptr;  // a partial index's condition
};

struct TableDef {
  const char* sqlName;      // parties
  const char* getter;       // parties
  const char* definition;   // Parties
  const char* tableClass;   // PartiesTable
  const char* rowClass;     // Party
  const char* companion;    // PartiesCompanion
  int addedIn;
  bool syncColumns;         // begins with the seven shared synchronised columns
  bool legacyBackup;        // legacy backups hold the table (its fromJson is used)
  bool hasRowid;            // no integer key: the companion carries rowid
  bool synced;              // mirrored with the backend (has a wire form)
  int pageSize;             // rows per pull page, 0 when not synced
  const char* wireRowId;    // key of the row identity on the wire ("id", "user_id")
  std::span<const ColumnDef> columns;
  std::span<const IndexDef> indexes;
  const TableOps* ops;      // typed operations reached by table name (table_base.h)

  const ColumnDef* column(std::string_view sql) const {
    for (const auto& c : columns)
      if (sql == c.sqlName) return &c;
    return nullptr;
  }
  int columnIndex(std::string_view sql) const {
    for (size_t i = 0; i < columns.size(); ++i)
      if (sql == columns[i].sqlName) return int(i);
    return -1;
  }
};

}  // namespace qirvane::schema
