// The checks of the table descriptions: column defaults, a whole table and its derived
// names and wire kinds, and the tables together against the registry.
#include "checks.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace schema_gen {

namespace {

// A default is written into CREATE TABLE as it is, so it must be a literal of the
// column's kind: a text in single quotes (inner quotes doubled), an integer, a number,
// 0 or 1 for a flag; a date-time takes only the current-time default or an integer.
bool defaultFits(const Col& c) {
  const std::string& v = c.defaultSql;
  auto integer = [](const std::string& x) {
    // Skips one leading minus. An empty text or a lone minus has no digit left and fails; -12
    // passes, +12 does not.
    size_t i = (!x.empty() && x[0] == '-') ? 1 : 0;
    if (i >= x.size()) return false;
    // The cast is needed because isdigit is undefined for negative values, which bytes above 127
    // are where char is signed.
    for (; i < x.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(x[i]))) return false;
    return true;
  };
  if (c.kind == "text") {
    // The length is tested first, since a single quote character alone would match as both front
    // and back.
    if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') return false;
    const std::string inner = v.substr(1, v.size() - 2);
    // A quote must be followed by its double, and the pair is stepped over together: 'it''s'
    // passes, 'it's' fails, and so does an unpaired quote at the end.
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] != '\'') continue;
      if (i + 1 >= inner.size() || inner[i + 1] != '\'') return false;
      ++i;
    }
    return true;
  }
  if (c.kind == "bool") return v == "0" || v == "1";
  if (c.kind == "real") {
    if (integer(v)) return true;
    char* end = nullptr;
    std::strtod(v.c_str(), &end);
    // strtod must have consumed the whole text. It also reads hexadecimal, inf and nan, which the
    // letter search turns away, and for an empty text end already equals the end, hence the
    // separate test.
    return !v.empty() && end == v.c_str() + v.size() && v.find_first_of("xXnN") == std::string::npos;
  }
  return integer(v);  // int, paisa, datetime
}

}  // namespace

void checkTable(Table& t, const std::function<void(const std::string&)>& fail) {
  if (t.sql.empty()) fail("no table line");
  if (t.row.empty()) fail("no row class (row <Name>)");
  if (t.added < 1) fail("no schema version (added <N>)");
  if (!t.wireSeen) fail("no wire line (wire page=<N> for a synchronised table, wire none otherwise)");
  // Names the description gave are kept. The order counts, as the definition is built from the
  // getter and both class names from the definition: Wallets gives WalletsTable and
  // WalletsCompanion.
  if (t.getter.empty()) t.getter = camel(t.sql);
  if (t.definition.empty()) t.definition = capital(t.getter);
  t.tableClass = t.definition + "Table";
  t.companion = t.definition + "Companion";
  // Checks and derived wire kinds
  std::set<std::string> fields;
  for (auto& c : t.cols) {
    if (!fields.insert(c.field).second) fail("duplicate field " + c.field);
    // A column may be newer than its table but never older: in a table added at 3, a column at 3
    // or 4 passes and one at 2 fails.
    if (c.added < t.added) fail("column " + c.sql + " added before its table");
    if (c.changedIn && c.before.empty()) fail("column " + c.sql + ": changed= needs before='<definition>'");
    if (c.autoinc && (c.kind != "int" || c.nullable)) fail("autoincrement needs a NOT NULL int");
    if (c.hasDefault() && !c.defaultNow && !defaultFits(c))
      fail("default " + c.defaultSql + " is no " + c.kind + " literal for " + c.sql);
    // For a table that is not synchronised any wire kind is overwritten with none, and the wire
    // checks below are skipped.
    if (!t.synced) {
      c.wire = "none";
      continue;
    }
    // A kind that was not given follows from the column, with a question mark when it is nullable;
    // a NOT NULL flag becomes bool-strict.
    if (c.wire.empty()) {
      if (c.kind == "text") c.wire = c.nullable ? "text?" : "text";
      else if (c.kind == "int" || c.kind == "paisa") c.wire = c.nullable ? "int?" : "int";
      else if (c.kind == "real") c.wire = c.nullable ? "real?" : "real";
      else if (c.kind == "bool") c.wire = c.nullable ? "bool?" : "bool-strict";
      else c.wire = c.nullable ? "time?" : "time";
    }
    if (c.wireKey.empty()) c.wireKey = c.sql;
    const std::string& k = c.wire;
    auto family = [&](std::initializer_list<const char*> kinds) {
      for (auto* x : kinds)
        if (c.kind == x) return true;
      return false;
    };
    // rfind at position 0 is a prefix test, so int, int?strict and int-or all count as the int
    // family. A text column may also carry the json kinds.
    bool ok = k == "none" ||
              (k.rfind("text", 0) == 0 && family({"text"})) || (k.rfind("json", 0) == 0 && family({"text"})) ||
              (k.rfind("int", 0) == 0 && family({"int", "paisa"})) || (k.rfind("real", 0) == 0 && family({"real"})) ||
              (k.rfind("bool", 0) == 0 && family({"bool"})) ||
              ((k.rfind("time", 0) == 0 || k.rfind("date", 0) == 0) && family({"datetime"}));
    if (!ok) fail("wire kind " + k + " does not fit the " + c.kind + " column " + c.sql);
    // These kinds can yield NULL, which a NOT NULL column cannot store; json is one of them though
    // it has no question mark.
    bool optionalResult = k == "text?" || k == "int?" || k == "int?strict" || k == "real?" || k == "bool?" ||
                          k == "time?" || k == "date?" || k == "json";
    if (optionalResult && !c.nullable) fail("wire kind " + k + " may give NULL, but " + c.sql + " is NOT NULL");
    bool needsNull = k == "text-or" || k == "int-or" || k == "real-or" || k == "json-or";
    // Of the kinds that need a substitute for null, text-or alone passes with wire_null left
    // empty.
    if (needsNull && c.wireNull.empty() && k != "text-or") fail("wire kind " + k + " needs wire_null=");
    if (k == "time-from" && c.wireFrom.empty()) fail("wire kind time-from needs wire_from=");
  }
  if (t.cols.empty()) fail("no columns");
  bool anyKey = false;
  // One key column is enough, and a key of several columns passes too.
  for (const auto& c : t.cols) anyKey = anyKey || c.pk;
  if (!anyKey) fail("no primary key column");
  for (const auto& ix : t.indexes)
    if (ix.added < t.added) fail("index " + ix.name + " added before its table");
  for (const auto& n : t.wireOrder)
    if (!findCol(t, n)) fail("wire_order: no column " + n);
}

void checkRegistry(const std::vector<std::string>& names, const fs::path& tablesDir) {
  std::set<std::string> listed(names.begin(), names.end());
  // The set drops repeats, so three names with one listed twice leave two and the sizes differ.
  if (listed.size() != names.size()) throw Failure("registry.list names a table twice");
  // Looks only from the folder to the list, directly in this folder, and ignores files with
  // another extension.
  for (const auto& e : fs::directory_iterator(tablesDir))
    if (e.path().extension() == ".table" && !listed.count(e.path().stem().string()))
      throw Failure(e.path().string() + " is not in registry.list");
}

void checkAmongTables(const Table& t, const std::string& name, std::set<std::string>& rowClasses,
                      std::set<std::string>& indexNames) {
  if (t.sql != name) throw Failure(t.file + ": the table line names " + t.sql + ", the file " + name);
  // Both sets belong to the caller and grow with each table, so every table must be passed once
  // with the same two sets; passing a table again would fail on its own row class.
  if (!rowClasses.insert(t.row).second) throw Failure("row class " + t.row + " used twice");
  for (const auto& ix : t.indexes)
    if (!indexNames.insert(ix.name).second) throw Failure("index " + ix.name + " declared twice");
}

}  // namespace schema_gen
