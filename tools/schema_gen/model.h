#pragma once
// The model of a table description: its columns, indexes and table-wide settings,
// the generator's error, and the naming rules the reader and the emitters share.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace schema_gen {

namespace fs = std::filesystem;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Col {
  std::string sql, field, kind;  // kind: text int paisa real bool datetime
  bool nullable = false;
  std::string defaultSql;  // empty: none
  bool defaultNow = false;
  bool pk = false, autoinc = false;
  int added = 0;
  int changedIn = 0;
  std::string before;
  std::string wire;  // wire kind token, "" = derived
  std::string wireKey, wireNull, wireFrom;
  bool pushed = true;
  bool hasDefault() const { return !defaultSql.empty(); }
};

struct Idx {
  std::string name, columns;
  std::string where;  // a partial index's condition, empty for a whole one
  int added = 0;
};

struct Table {
  std::string sql, getter, definition, tableClass, row, companion;
  int added = 0;
  bool sync = false, backup = false, synced = true, rules = false, wireSeen = false;
  int page = 500;
  std::string rowIdKey = "id";
  std::vector<Col> cols;
  std::vector<Idx> indexes;
  std::vector<std::string> wireOrder;  // columns the pull reads first, in this order
  std::string file;
  bool hasRowid() const {
    for (const auto& c : cols)
      if (c.autoinc) return false;
    return true;
  }
};

inline const char* const kNowSql = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

// snake_case to camelCase.
std::string camel(const std::string& snake);
// The first letter in upper case.
std::string capital(std::string s);
// The C++ member name of a field: the field, with "_" appended when it is a keyword
// or a name the classes use for themselves.
std::string member(const std::string& field);
// A C++ string literal of the text.
std::string cstr(const std::string& s);
// The column of that SQL name, or none.
Col* findCol(Table& t, const std::string& sql);

}  // namespace schema_gen
