// schema_gen: reads the table descriptions under schema/ and writes the typed table
// layer (one header and one source per table, the registry list and the database
// base class). An output whose text has not changed is left untouched, so that a
// change to one description rebuilds only what depends on that table.
//
//   schema_gen <schema dir> <output dir> <stamp file>
//
// The description format is documented in schema/README.md.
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

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------
// Model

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

const char* const kNowSql = "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))";

const std::set<std::string> kKeywords = {
    "alignas", "alignof", "and", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch", "char",
    "class", "compl", "concept", "const", "consteval", "constexpr", "continue", "default", "delete", "do",
    "double", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "nullptr", "operator", "or",
    "private", "protected", "public", "register", "requires", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "while", "xor", "signals", "slots", "emit", "foreach"};
// Names the generated classes use for their own members.
const std::set<std::string> kReservedMembers = {
    "toColumns", "toJson", "fromJson", "toWire", "fromWire", "toString", "copyWith", "hash", "insert",
    "columns", "column", "columnNamed", "primaryKey", "alias", "aliasedName", "def", "definition", "database",
    "map", "reader", "createAlias", "validateIntegrity", "actualTableName", "createTableSql", "Changes", "Row",
    "Companion", "Reader", "rowid"};

std::string camel(const std::string& snake) {
  std::string out;
  bool up = false;
  for (char ch : snake) {
    if (ch == '_') {
      up = true;
      continue;
    }
    out += up ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
    up = false;
  }
  return out;
}
std::string capital(std::string s) {
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}
// The C++ member name of a field: the field, with "_" appended when it is a keyword
// or a name the classes use for themselves.
std::string member(const std::string& field) {
  return kKeywords.count(field) || kReservedMembers.count(field) ? field + "_" : field;
}
std::string cstr(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// ---------------------------------------------------------------------------------
// Parsing

std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Splits on blanks; a single-quoted part ('' is a quote inside) stays one token
// with its quotes.
std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char ch = line[i];
    if (inQuote) {
      cur += ch;
      if (ch == '\'') {
        if (i + 1 < line.size() && line[i + 1] == '\'') {
          cur += '\'';
          ++i;
        } else {
          inQuote = false;
        }
      }
    } else if (ch == ' ' || ch == '\t') {
      if (!cur.empty()) out.push_back(cur), cur.clear();
    } else {
      if (ch == '\'') inQuote = true;
      cur += ch;
    }
  }
  if (inQuote) throw Failure("unclosed quote");
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// '#' starts a comment unless it is inside a single-quoted value.
std::string stripComment(const std::string& line) {
  bool inQuote = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\'') inQuote = !inQuote;
    else if (line[i] == '#' && !inQuote) return line.substr(0, i);
  }
  return line;
}

std::string unquote(const std::string& v) {
  if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
    std::string inner = v.substr(1, v.size() - 2), out;
    for (size_t i = 0; i < inner.size(); ++i) {
      out += inner[i];
      if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
    }
    return out;
  }
  return v;
}

int toInt(const std::string& v, const std::string& what) {
  try {
    size_t n = 0;
    int i = std::stoi(v, &n);
    if (n != v.size()) throw Failure("");
    return i;
  } catch (...) {
    throw Failure("bad number for " + what + ": " + v);
  }
}

// A default is written into CREATE TABLE as it is, so it must be a literal of the
// column's kind: a text in single quotes (inner quotes doubled), an integer, a number,
// 0 or 1 for a flag; a date-time takes only the current-time default or an integer.
bool defaultFits(const Col& c) {
  const std::string& v = c.defaultSql;
  auto integer = [](const std::string& x) {
    size_t i = (!x.empty() && x[0] == '-') ? 1 : 0;
    if (i >= x.size()) return false;
    for (; i < x.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(x[i]))) return false;
    return true;
  };
  if (c.kind == "text") {
    if (v.size() < 2 || v.front() != '\'' || v.back() != '\'') return false;
    const std::string inner = v.substr(1, v.size() - 2);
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
    return !v.empty() && end == v.c_str() + v.size() && v.find_first_of("xXnN") == std::string::npos;
  }
  return integer(v);  // int, paisa, datetime
}

const std::set<std::string> kKinds = {"text", "int", "paisa", "real", "bool", "datetime"};
const std::set<std::string> kWireKinds = {
    "none", "text", "text?", "text-or", "int", "int?", "int-or", "int?strict", "real", "real?", "real-or", "bool",
    "bool-true-unless-false", "bool-false-when-null", "bool-true-when-null", "bool-strict", "bool?", "time",
    "time?", "time-now-when-null", "time-from", "date", "date?", "json", "json-or"};

void applyAttribute(Col& c, const std::string& tok, int& pendingChanged) {
  auto eq = tok.find('=');
  std::string k = eq == std::string::npos ? tok : tok.substr(0, eq);
  std::string v = eq == std::string::npos ? "" : tok.substr(eq + 1);
  if (k == "null") c.nullable = true;
  else if (k == "notnull") c.nullable = false;
  else if (k == "pk") c.pk = true;
  else if (k == "autoincrement") c.autoinc = c.pk = true;
  else if (k == "nopush") c.pushed = false;
  else if (k == "default") {
    if (v.empty()) throw Failure("default without a value");
    if (v == "now") {
      c.defaultNow = true;
      c.defaultSql = kNowSql;
    } else if (c.kind == "bool" && (v == "true" || v == "false")) {
      c.defaultSql = v == "true" ? "1" : "0";
    } else {
      c.defaultSql = v;  // an SQL literal, written as it is
    }
  } else if (k == "nodefault") {
    c.defaultSql.clear();
    c.defaultNow = false;
  } else if (k == "added") c.added = toInt(v, "added");
  else if (k == "field") c.field = v;
  else if (k == "wire") {
    if (!kWireKinds.count(v)) throw Failure("unknown wire kind " + v);
    c.wire = v;
  } else if (k == "wire_key") c.wireKey = unquote(v);
  else if (k == "wire_null") c.wireNull = unquote(v);
  else if (k == "wire_from") c.wireFrom = unquote(v);
  else if (k == "changed") pendingChanged = toInt(v, "changed");
  else if (k == "before") c.before = unquote(v);
  else throw Failure("unknown column attribute " + k);
}

Col makeColumn(const std::string& sql, const std::string& kind, int added) {
  if (!kKinds.count(kind)) throw Failure("unknown kind " + kind + " of column " + sql);
  Col c;
  c.sql = sql;
  c.kind = kind;
  c.field = sql == "table_name" ? "targetTable" : camel(sql);
  c.added = added;
  return c;
}

void addSyncColumns(Table& t) {
  struct S {
    const char* sql;
    const char* kind;
    bool nullable;
    bool now;
  };
  const S sync[] = {{"id", "text", false, false},          {"created_at", "datetime", false, true},
                    {"created_by", "text", true, false},   {"updated_at", "datetime", false, true},
                    {"server_updated_at", "datetime", true, false}, {"deleted_at", "datetime", true, false},
                    {"deleted_by", "text", true, false}};
  for (const auto& s : sync) {
    Col c = makeColumn(s.sql, s.kind, t.added);
    c.nullable = s.nullable;
    if (s.now) {
      c.defaultNow = true;
      c.defaultSql = kNowSql;
    }
    if (std::string(s.sql) == "id") c.pk = true;
    // The backend stamps server_updated_at itself; pushes never carry it.
    if (std::string(s.sql) == "server_updated_at") c.pushed = false;
    t.cols.push_back(c);
  }
}

Col* findCol(Table& t, const std::string& sql) {
  for (auto& c : t.cols)
    if (c.sql == sql) return &c;
  return nullptr;
}

Table parseTable(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Failure("cannot read " + file.string());
  Table t;
  t.file = file.string();
  std::string line;
  int lineNo = 0;
  bool tableSeen = false;
  auto fail = [&](const std::string& msg) { throw Failure(file.string() + ":" + std::to_string(lineNo) + ": " + msg); };
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      line = trim(stripComment(line));
      if (line.empty()) continue;
      if (line.rfind("index ", 0) == 0) {
        // index <name> (<columns as written>) [added=N] [where='<condition>']
        auto open = line.find('(');
        // The parenthesis that closes the column list (a where condition may hold more).
        auto close = std::string::npos;
        for (size_t i = open, depth = 0; open != std::string::npos && i < line.size(); ++i) {
          if (line[i] == '(') ++depth;
          else if (line[i] == ')' && --depth == 0) {
            close = i;
            break;
          }
        }
        if (open == std::string::npos || close == std::string::npos || close < open) fail("index needs (columns)");
        Idx ix;
        ix.name = trim(line.substr(6, open - 6));
        ix.columns = line.substr(open + 1, close - open - 1);
        ix.added = t.added;
        for (const auto& tok : tokens(line.substr(close + 1))) {
          if (tok.rfind("added=", 0) == 0) ix.added = toInt(tok.substr(6), "added");
          else if (tok.rfind("where=", 0) == 0) ix.where = unquote(tok.substr(6));
          else fail("unknown index attribute " + tok);
        }
        t.indexes.push_back(ix);
        continue;
      }
      auto tok = tokens(line);
      const std::string& w = tok[0];
      auto need = [&](size_t n) {
        if (tok.size() < n) fail("too few words for " + w);
      };
      if (w == "table") {
        need(2);
        t.sql = tok[1];
        tableSeen = true;
      } else if (!tableSeen) {
        fail("the first line must be: table <sql name>");
      } else if (w == "getter") {
        need(2);
        t.getter = tok[1];
      } else if (w == "definition") {
        need(2);
        t.definition = tok[1];
      } else if (w == "row") {
        need(2);
        t.row = tok[1];
      } else if (w == "added") {
        need(2);
        if (!t.cols.empty()) fail("added must come before the columns");
        t.added = toInt(tok[1], "added");
      } else if (w == "sync") {
        if (!t.cols.empty()) fail("sync must come before the other columns");
        t.sync = true;
        addSyncColumns(t);
      } else if (w == "backup") {
        t.backup = true;
      } else if (w == "rules") {
        t.rules = true;
      } else if (w == "wire") {
        need(2);
        t.wireSeen = true;
        for (size_t i = 1; i < tok.size(); ++i) {
          if (tok[i] == "none") t.synced = false, t.page = 0;
          else if (tok[i].rfind("page=", 0) == 0) t.page = toInt(tok[i].substr(5), "page");
          else if (tok[i].rfind("rowid=", 0) == 0) t.rowIdKey = tok[i].substr(6);
          else fail("unknown wire attribute " + tok[i]);
        }
      } else if (w == "wire_order") {
        need(2);
        t.wireOrder.assign(tok.begin() + 1, tok.end());
      } else if (w == "column") {
        need(3);
        if (findCol(t, tok[1])) fail("duplicate column " + tok[1]);
        Col c = makeColumn(tok[1], tok[2], t.added);
        int changed = 0;
        for (size_t i = 3; i < tok.size(); ++i) applyAttribute(c, tok[i], changed);
        c.changedIn = changed;
        t.cols.push_back(c);
      } else if (w == "set") {
        need(3);
        Col* c = findCol(t, tok[1]);
        if (!c) fail("set: no column " + tok[1]);
        int changed = c->changedIn;
        for (size_t i = 2; i < tok.size(); ++i) applyAttribute(*c, tok[i], changed);
        c->changedIn = changed;
      } else {
        fail("unknown line: " + w);
      }
    }
  } catch (const Failure& f) {
    if (std::string(f.what()).find(file.string()) == 0) throw;
    fail(f.what());
  }
  if (t.sql.empty()) fail("no table line");
  if (t.row.empty()) fail("no row class (row <Name>)");
  if (t.added < 1) fail("no schema version (added <N>)");
  if (!t.wireSeen) fail("no wire line (wire page=<N> for a synchronised table, wire none otherwise)");
  if (t.getter.empty()) t.getter = camel(t.sql);
  if (t.definition.empty()) t.definition = capital(t.getter);
  t.tableClass = t.definition + "Table";
  t.companion = t.definition + "Companion";
  // Checks and derived wire kinds
  std::set<std::string> fields;
  for (auto& c : t.cols) {
    if (!fields.insert(c.field).second) fail("duplicate field " + c.field);
    if (c.added < t.added) fail("column " + c.sql + " added before its table");
    if (c.changedIn && c.before.empty()) fail("column " + c.sql + ": changed= needs before='<definition>'");
    if (c.autoinc && (c.kind != "int" || c.nullable)) fail("autoincrement needs a NOT NULL int");
    if (c.hasDefault() && !c.defaultNow && !defaultFits(c))
      fail("default " + c.defaultSql + " is no " + c.kind + " literal for " + c.sql);
    if (!t.synced) {
      c.wire = "none";
      continue;
    }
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
    bool ok = k == "none" ||
              (k.rfind("text", 0) == 0 && family({"text"})) || (k.rfind("json", 0) == 0 && family({"text"})) ||
              (k.rfind("int", 0) == 0 && family({"int", "paisa"})) || (k.rfind("real", 0) == 0 && family({"real"})) ||
              (k.rfind("bool", 0) == 0 && family({"bool"})) ||
              ((k.rfind("time", 0) == 0 || k.rfind("date", 0) == 0) && family({"datetime"}));
    if (!ok) fail("wire kind " + k + " does not fit the " + c.kind + " column " + c.sql);
    bool optionalResult = k == "text?" || k == "int?" || k == "int?strict" || k == "real?" || k == "bool?" ||
                          k == "time?" || k == "date?" || k == "json";
    if (optionalResult && !c.nullable) fail("wire kind " + k + " may give NULL, but " + c.sql + " is NOT NULL");
    bool needsNull = k == "text-or" || k == "int-or" || k == "real-or" || k == "json-or";
    if (needsNull && c.wireNull.empty() && k != "text-or") fail("wire kind " + k + " needs wire_null=");
    if (k == "time-from" && c.wireFrom.empty()) fail("wire kind time-from needs wire_from=");
  }
  if (t.cols.empty()) fail("no columns");
  bool anyKey = false;
  for (const auto& c : t.cols) anyKey = anyKey || c.pk;
  if (!anyKey) fail("no primary key column");
  for (const auto& ix : t.indexes)
    if (ix.added < t.added) fail("index " + ix.name + " added before its table");
  for (const auto& n : t.wireOrder)
    if (!findCol(t, n)) fail("wire_order: no column " + n);
  return t;
}

std::vector<std::string> readRegistry(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Failure("cannot read " + file.string());
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    auto hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    line = trim(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Output helpers

std::string cppType(const Col& c) {
  std::string base = c.kind == "text"  ? "QString"
                     : c.kind == "real" ? "double"
                     : c.kind == "bool" ? "bool"
                     : c.kind == "datetime" ? "QDateTime"
                                             : "qint64";
  return c.nullable ? "std::optional<" + base + ">" : base;
}
std::string paramType(const Col& c) {
  std::string t = cppType(c);
  return (t == "qint64" || t == "double" || t == "bool") ? t : "const " + t + "&";
}
std::string kindEnum(const Col& c) {
  if (c.kind == "text") return "Kind::Text";
  if (c.kind == "real") return "Kind::Real";
  if (c.kind == "bool") return "Kind::Boolean";
  if (c.kind == "datetime") return "Kind::DateTime";
  return "Kind::Integer";
}
std::string suffixOf(const Col& c) {
  if (c.kind == "text") return "Text";
  if (c.kind == "real") return "Real";
  if (c.kind == "bool") return "Bool";
  if (c.kind == "datetime") return "Time";
  return "Int";
}
std::string wireEnum(const std::string& k) {
  static const std::map<std::string, std::string> m = {
      {"none", "None"}, {"text", "Text"}, {"text?", "TextOpt"}, {"text-or", "TextOr"}, {"int", "Int"},
      {"int?", "IntOpt"}, {"int-or", "IntOr"}, {"int?strict", "IntOptStrict"}, {"real", "Real"},
      {"real?", "RealOpt"}, {"real-or", "RealOr"}, {"bool", "Bool"},
      {"bool-true-unless-false", "BoolTrueUnlessFalse"}, {"bool-false-when-null", "BoolFalseWhenNull"},
      {"bool-true-when-null", "BoolTrueWhenNull"}, {"bool-strict", "BoolStrict"}, {"bool?", "BoolOpt"},
      {"time", "Time"}, {"time?", "TimeOpt"}, {"time-now-when-null", "TimeNowWhenNull"},
      {"time-from", "TimeFromKey"}, {"date", "Date"}, {"date?", "DateOpt"}, {"json", "Json"},
      {"json-or", "JsonOr"}};
  return "WireKind::" + m.at(k);
}
// The pull reader call for a column.
std::string wireReadCall(const Col& c) {
  const std::string& k = c.wire;
  std::string key = cstr(c.wireKey);
  if (k == "text") return "gen::wireText(j, " + key + ")";
  if (k == "text?") return "gen::wireTextOpt(j, " + key + ")";
  if (k == "text-or") return "gen::wireTextOr(j, " + key + ", " + cstr(c.wireNull) + ")";
  if (k == "int") return "gen::wireInt(j, " + key + ")";
  if (k == "int?") return "gen::wireIntOpt(j, " + key + ")";
  if (k == "int-or") return "gen::wireIntOr(j, " + key + ", " + cstr(c.wireNull) + ")";
  if (k == "int?strict") return "gen::wireIntOptStrict(j, " + key + ")";
  if (k == "real") return "gen::wireReal(j, " + key + ")";
  if (k == "real?") return "gen::wireRealOpt(j, " + key + ")";
  if (k == "real-or") return "gen::wireRealOr(j, " + key + ", " + cstr(c.wireNull) + ")";
  if (k == "bool") return "gen::wireBool(j, " + key + ")";
  if (k == "bool-true-unless-false") return "gen::wireBoolTrueUnlessFalse(j, " + key + ")";
  if (k == "bool-false-when-null") return "gen::wireBoolFalseWhenNull(j, " + key + ")";
  if (k == "bool-true-when-null") return "gen::wireBoolTrueWhenNull(j, " + key + ")";
  if (k == "bool-strict") return "gen::wireBoolStrict(j, " + key + ")";
  if (k == "bool?") return "gen::wireBoolOpt(j, " + key + ")";
  if (k == "time") return "gen::wireTime(j, " + key + ")";
  if (k == "time?") return "gen::wireTimeOpt(j, " + key + ")";
  if (k == "time-now-when-null") return "gen::wireTimeNowWhenNull(j, " + key + ")";
  if (k == "time-from") return "gen::wireTimeFromKey(j, " + key + ", " + cstr(c.wireFrom) + ")";
  if (k == "date") return "gen::wireDate(j, " + key + ")";
  if (k == "date?") return "gen::wireDateOpt(j, " + key + ")";
  if (k == "json") return "gen::wireJson(j, " + key + ")";
  if (k == "json-or") return "gen::wireJsonOr(j, " + key + ", " + cstr(c.wireNull) + ")";
  throw Failure("no reader for wire kind " + k);
}
// The call that puts the column's value on the wire object j, or (text) on the text
// writer w.
std::string wirePutCall(const Col& c, bool text = false) {
  const std::string put = text ? "w.put" : "gen::wirePut";
  const std::string args = (text ? "(" : "(j, ") + cstr(c.wireKey) + ", " + member(c.field) + "_);";
  if (c.wire.rfind("date", 0) == 0) return put + "Date" + args;
  if (c.wire.rfind("json", 0) == 0) return put + "Json" + args;
  return put + args;
}
bool onWire(const Col& c) { return c.wire != "none" && c.pushed; }
// The body of toWireText(): the text writer when the wire form is the columns alone
// (each key once), else the built object dumped (a table's rules change it after).
std::string wireTextBody(const Table& t) {
  std::set<std::string> keys;
  bool direct = !t.rules;
  for (const auto& c : t.cols)
    if (onWire(c) && !keys.insert(c.wireKey).second) direct = false;
  std::ostringstream o;
  if (!direct) {
    o << "  return gen::wireDump(toWire());\n";
    return o.str();
  }
  o << "  gen::WireText w;\n";
  for (const auto& c : t.cols)
    if (onWire(c)) o << "  " << wirePutCall(c, true) << "\n";
  o << "  return w.finish();\n";
  return o.str();
}
// The body of outboxRowId(): the value under the wire's row identity key.
std::string outboxRowIdBody(const Table& t) {
  for (const auto& c : t.cols) {
    if (!onWire(c) || c.wireKey != t.rowIdKey) continue;
    const std::string v = member(c.field) + "_";
    if (c.kind == "text") return c.nullable ? "  return " + v + ".value_or(QString());\n" : "  return " + v + ";\n";
    if (c.kind == "int" || c.kind == "paisa")
      return c.nullable ? "  return " + v + " ? QString::number(*" + v + ") : QString();\n" : "  return QString::number(" + v + ");\n";
  }
  throw Failure(t.sql + ": no text or integer column carries the wire row id " + t.rowIdKey);
}

// The order in which the pull reads the keys (the first that fails names the error):
// the columns of wire_order, then id, the table's own columns, the other sync columns.
std::vector<const Col*> wireReadOrder(const Table& t) {
  static const std::set<std::string> kSync = {"id", "created_at", "created_by", "updated_at", "server_updated_at",
                                              "deleted_at", "deleted_by"};
  std::vector<const Col*> out;
  auto add = [&](const Col& c) {
    if (std::find(out.begin(), out.end(), &c) == out.end()) out.push_back(&c);
  };
  for (const auto& n : t.wireOrder)
    for (const auto& c : t.cols)
      if (c.sql == n) add(c);
  if (t.sync) {
    add(t.cols[0]);
    for (const auto& c : t.cols)
      if (!kSync.count(c.sql)) add(c);
  }
  for (const auto& c : t.cols) add(c);
  return out;
}

bool writeIfChanged(const fs::path& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      if (ss.str() == text) return false;
    }
  }
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw Failure("cannot write " + path.string());
  return true;
}

const char* kBanner = "// Generated by tools/schema_gen from the table descriptions in schema/. Do not edit.\n";

// ---------------------------------------------------------------------------------
// Per-table header

std::string header(const Table& t) {
  std::ostringstream o;
  const std::string R = t.row, C = t.companion, T = t.tableClass;
  o << kBanner << "#pragma once\n"
    << "#include <QDateTime>\n#include <QString>\n#include <nlohmann/json_fwd.hpp>\n#include <optional>\n"
    << "#include <vector>\n\n"
    << "#include \"core/db/schema/column_value.h\"\n#include \"core/db/schema/table_base.h\"\n\n"
    << "namespace qirvane::db {\n\n";
  // Row class
  o << "// One row of " << t.sql << "; immutable.\nclass " << R << " {\n public:\n";
  o << "  " << R << "(";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? ", " : "") << cppType(t.cols[i]) << " " << member(t.cols[i].field);
  o << ");\n\n";
  for (const auto& c : t.cols)
    o << "  " << paramType(c) << " " << member(c.field) << "() const { return " << member(c.field) << "_; }\n";
  o << "\n  // copyWith arguments: a field left empty keeps its value; a nullable field takes a\n"
    << "  // ColumnValue, so that it can be set to null.\n  struct Changes {\n";
  for (const auto& c : t.cols) {
    if (c.nullable) o << "    schema::ColumnValue<" << cppType(c) << "> " << member(c.field) << ";\n";
    else o << "    std::optional<" << cppType(c) << "> " << member(c.field) << ";\n";
  }
  o << "  };\n"
    << "  " << R << " copyWith(const Changes& changes) const;\n"
    << "  // SQL name -> bound value; a null nullable field is left out unless omitNulls is false.\n"
    << "  schema::ColumnMap toColumns(bool omitNulls = true) const;\n"
    << "  // The legacy JSON form: field-name keys, date-times as milliseconds since the epoch.\n"
    << "  nlohmann::ordered_json toJson() const;\n"
    << "  static " << R << " fromJson(const nlohmann::ordered_json& json);\n"
    << "  // The backend's row form: snake_case keys, ISO-8601 UTC times.\n"
    << "  nlohmann::ordered_json toWire() const;\n"
    << "  // toWire() as compact JSON text, and the value under its row identity key.\n"
    << "  QByteArray toWireText() const;\n"
    << "  QString outboxRowId() const;\n"
    << "  QString toString() const;\n  size_t hash() const;\n"
    << "  friend bool operator==(const " << R << "& a, const " << R << "& b);\n\n private:\n";
  for (const auto& c : t.cols) o << "  " << cppType(c) << " " << member(c.field) << "_;\n";
  o << "};\n\ninline size_t qHash(const " << R << "& r, size_t seed = 0) { return r.hash() ^ seed; }\n\n";
  // Companion
  o << "// The write form of a " << t.sql << " row: one optional value per column.\nstruct " << C << " {\n";
  for (const auto& c : t.cols) o << "  schema::ColumnValue<" << cppType(c) << "> " << member(c.field) << ";\n";
  if (t.hasRowid()) o << "  schema::ColumnValue<qint64> rowid;\n";
  o << "\n  // The columns required on insert as plain values; others from the given companion.\n"
    << "  static " << C << " insert(";
  bool first = true;
  for (const auto& c : t.cols) {
    if (!c.hasDefault() && !c.nullable && !c.autoinc) {
      o << (first ? "" : ", ") << cppType(c) << " " << member(c.field);
      first = false;
    }
  }
  o << (first ? "" : ", ") << C << " others = {});\n"
    << "  // The present values of changes replace this companion's.\n"
    << "  " << C << " copyWith(const " << C << "& changes) const;\n"
    << "  schema::ColumnMap toColumns() const;\n  QString toString() const;\n"
    << "  friend bool operator==(const " << C << "&, const " << C << "&) = default;\n};\n\n";
  // Table class
  o << "class " << T << " : public schema::TableBase {\n public:\n"
    << "  using Row = " << R << ";\n  using Companion = " << C << ";\n\n"
    << "  explicit " << T << "(sqlite::Connection* db = nullptr, const QString& alias = {});\n"
    << "  static const schema::TableDef& definition();\n"
    << "  " << T << " createAlias(const QString& alias) const;\n\n"
    << "  schema::IntegrityReport validateIntegrity(const " << R << "& row, bool isInserting = false) const;\n"
    << "  schema::IntegrityReport validateIntegrity(const " << C << "& companion, bool isInserting = false) const;\n\n"
    << "  // One row from a map of labels (prefix + \".\" + SQL name when a prefix is given).\n"
    << "  " << R << " map(const schema::RowMap& row, const QString& tablePrefix = {}) const;\n\n"
    << "  // Reads rows of a statement; the column positions are looked up once, here.\n"
    << "  class Reader {\n   public:\n"
    << "    // Any statement over the SQLite C API; the reader does not own it.\n"
    << "    explicit Reader(sqlite3_stmt* st, const QString& tablePrefix = {});\n"
    << "    explicit Reader(const sqlite::Statement& st, const QString& tablePrefix = {}) : Reader(st.handle(), tablePrefix) {}\n"
    << "    // The statement's current row.\n"
    << "    " << R << " read() const;\n\n   private:\n"
    << "    sqlite3_stmt* st_;\n    std::vector<int> pos_;\n  };\n"
    << "  Reader reader(sqlite3_stmt* st, const QString& tablePrefix = {}) const { return Reader(st, tablePrefix); }\n"
    << "  Reader reader(const sqlite::Statement& st, const QString& tablePrefix = {}) const { return Reader(st, tablePrefix); }\n\n"
    << "  // A pulled backend row as a companion with every wire column present.\n"
    << "  static " << C << " fromWire(const nlohmann::ordered_json& row);\n\n";
  for (size_t i = 0; i < t.cols.size(); ++i) {
    std::string name = member(t.cols[i].field);
    o << "  schema::Column " << name << "() const { return column(" << i << "); }\n";
  }
  o << "};\n\n";
  if (t.rules) {
    o << "// Hand-written rules of this table (src/app/core/db/schema/rules/).\n"
      << "struct " << T << "Rules {\n"
      << "  static void afterToWire(const " << R << "& row, nlohmann::ordered_json& wire);\n"
      << "  static void afterFromWire(const nlohmann::ordered_json& wire, " << C << "& companion);\n};\n\n";
  }
  o << "}  // namespace qirvane::db\n";
  return o.str();
}

// ---------------------------------------------------------------------------------
// Per-table source

std::string source(const Table& t) {
  std::ostringstream o;
  const std::string R = t.row, C = t.companion, T = t.tableClass;
  const std::string ns = t.sql + "_gen";
  o << kBanner << "#include \"db/tables/" << t.sql << ".h\"\n\n#include <nlohmann/json.hpp>\n\n"
    << "#include \"core/db/schema/convert.h\"\n\n"
    << "namespace qirvane::db {\n\nnamespace " << ns << " {\nusing namespace qirvane::schema;\n\n"
    << "constexpr ColumnDef kColumns[] = {\n";
  for (const auto& c : t.cols) {
    o << "    {" << cstr(c.sql) << ", " << cstr(c.field) << ", " << kindEnum(c) << ", "
      << (c.kind == "paisa" ? "true" : "false") << ", " << (c.nullable ? "true" : "false") << ", "
      << (c.hasDefault() ? cstr(c.defaultSql) : "nullptr") << ", " << (c.defaultNow ? "true" : "false") << ", "
      << (c.pk ? "true" : "false") << ", " << (c.autoinc ? "true" : "false") << ", " << c.added << ", "
      << c.changedIn << ", " << (c.before.empty() ? "nullptr" : cstr(c.before)) << ", {" << wireEnum(c.wire) << ", "
      << (c.wire == "none" ? "nullptr" : cstr(c.wireKey)) << ", " << (c.wireNull.empty() && c.wire != "text-or" ? "nullptr" : cstr(c.wireNull))
      << ", " << (c.wireFrom.empty() ? "nullptr" : cstr(c.wireFrom)) << ", " << (c.pushed ? "true" : "false")
      << "}},\n";
  }
  o << "};\n";
  if (!t.indexes.empty()) {
    o << "constexpr IndexDef kIndexes[] = {\n";
    for (const auto& ix : t.indexes)
      o << "    {" << cstr(ix.name) << ", " << cstr(camel(ix.name)) << ", " << cstr(t.sql) << ", " << cstr(ix.columns)
        << ", " << ix.added << ", " << (ix.where.empty() ? "nullptr" : cstr(ix.where)) << "},\n";
    o << "};\n";
  }
  o << "extern const TableOps kOps;\n";
  o << "const TableDef kDef{" << cstr(t.sql) << ", " << cstr(t.getter) << ", " << cstr(t.definition) << ", "
    << cstr(T) << ", " << cstr(R) << ", " << cstr(C) << ", " << t.added << ", " << (t.sync ? "true" : "false") << ", "
    << (t.backup ? "true" : "false") << ", " << (t.hasRowid() ? "true" : "false") << ", "
    << (t.synced ? "true" : "false") << ", " << t.page << ", " << (t.synced ? cstr(t.rowIdKey) : "nullptr")
    << ", std::span<const ColumnDef>(kColumns), "
    << (t.indexes.empty() ? "std::span<const IndexDef>()" : "std::span<const IndexDef>(kIndexes)") << ", &kOps};\n"
    << "constexpr const char* kTable = " << cstr(t.sql) << ";\n"
    << "}  // namespace " << ns << "\n\nnamespace gen = qirvane::schema::gen;\n\n";

  // Row
  o << R << "::" << R << "(";
  for (size_t i = 0; i < t.cols.size(); ++i) o << (i ? ", " : "") << cppType(t.cols[i]) << " " << member(t.cols[i].field);
  o << ")\n    : ";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? ", " : "") << member(t.cols[i].field) << "_(std::move(" << member(t.cols[i].field) << "))";
  o << " {}\n\n";
  o << R << " " << R << "::copyWith(const Changes& c) const {\n  return " << R << "{";
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& col = t.cols[i];
    std::string m = member(col.field);
    o << (i ? ",\n      " : "");
    if (col.nullable) o << "c." << m << ".present() ? c." << m << ".value() : " << m << "_";
    else o << "c." << m << " ? *c." << m << " : " << m << "_";
  }
  o << "};\n}\n\n";
  o << "schema::ColumnMap " << R << "::toColumns(bool omitNulls) const {\n  schema::ColumnMap m;\n  m.reserve("
    << t.cols.size() << ");\n";
  for (const auto& c : t.cols) {
    std::string m = member(c.field);
    if (c.nullable)
      o << "  if (" << m << "_ || !omitNulls) m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound(" << m
        << "_));\n";
    else o << "  m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound(" << m << "_));\n";
  }
  o << "  return m;\n}\n\n";
  o << "nlohmann::ordered_json " << R << "::toJson() const {\n  auto j = gen::newObject();\n";
  for (const auto& c : t.cols) o << "  gen::put(j, " << cstr(c.field) << ", " << member(c.field) << "_);\n";
  o << "  return j;\n}\n\n";
  o << R << " " << R << "::fromJson(const nlohmann::ordered_json& j) {\n  return " << R << "{";
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "") << "gen::json" << suffixOf(c) << (c.nullable ? "Opt" : "") << "(j, " << cstr(c.field) << ")";
  }
  o << "};\n}\n\n";
  o << "nlohmann::ordered_json " << R << "::toWire() const {\n  auto j = gen::newObject();\n";
  for (const auto& c : t.cols)
    if (onWire(c)) o << "  " << wirePutCall(c) << "\n";
  if (t.rules) o << "  " << T << "Rules::afterToWire(*this, j);\n";
  o << "  return j;\n}\n\n";
  if (t.synced) {
    o << "QByteArray " << R << "::toWireText() const {\n" << wireTextBody(t) << "}\n\n";
    o << "QString " << R << "::outboxRowId() const {\n" << outboxRowIdBody(t) << "}\n\n";
  } else {
    o << "QByteArray " << R << "::toWireText() const { return gen::wireDump(toWire()); }\n\n";
    o << "QString " << R << "::outboxRowId() const { return {}; }\n\n";
  }
  o << "QString " << R << "::toString() const {\n  return QStringLiteral(" << cstr(R + "(") << ")";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << "\n      + QStringLiteral(" << cstr((i ? ", " : "") + t.cols[i].field + ": ") << ") + gen::fmt("
      << member(t.cols[i].field) << "_)";
  o << "\n      + QLatin1Char(')');\n}\n\n";
  o << "size_t " << R << "::hash() const {\n  size_t h = 0;\n";
  for (const auto& c : t.cols) o << "  h = gen::combine(h, gen::hashOf(" << member(c.field) << "_));\n";
  o << "  return h;\n}\n\n";
  o << "bool operator==(const " << R << "& a, const " << R << "& b) {\n  return ";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? "\n      && " : "") << "gen::same(a." << member(t.cols[i].field) << "_, b." << member(t.cols[i].field) << "_)";
  o << ";\n}\n\n";

  // Companion
  o << C << " " << C << "::insert(";
  bool first = true;
  for (const auto& c : t.cols)
    if (!c.hasDefault() && !c.nullable && !c.autoinc) {
      o << (first ? "" : ", ") << cppType(c) << " " << member(c.field);
      first = false;
    }
  o << (first ? "" : ", ") << C << " others) {\n";
  for (const auto& c : t.cols)
    if (!c.hasDefault() && !c.nullable && !c.autoinc)
      o << "  others." << member(c.field) << " = std::move(" << member(c.field) << ");\n";
  o << "  return others;\n}\n\n";
  o << C << " " << C << "::copyWith(const " << C << "& c) const {\n  " << C << " out = *this;\n";
  for (const auto& col : t.cols)
    o << "  if (c." << member(col.field) << ".present()) out." << member(col.field) << " = c." << member(col.field) << ";\n";
  if (t.hasRowid()) o << "  if (c.rowid.present()) out.rowid = c.rowid;\n";
  o << "  return out;\n}\n\n";
  o << "schema::ColumnMap " << C << "::toColumns() const {\n  schema::ColumnMap m;\n";
  for (const auto& c : t.cols)
    o << "  if (" << member(c.field) << ".present()) m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound("
      << member(c.field) << "));\n";
  o << "  return m;\n}\n\n";
  o << "QString " << C << "::toString() const {\n  return QStringLiteral(" << cstr(C + "(") << ")";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << "\n      + QStringLiteral(" << cstr((i ? ", " : "") + t.cols[i].field + ": ") << ") + gen::fmt("
      << member(t.cols[i].field) << ")";
  if (t.hasRowid()) o << "\n      + QStringLiteral(\", rowid: \") + gen::fmt(rowid)";
  o << "\n      + QLatin1Char(')');\n}\n\n";

  // Table
  o << T << "::" << T << "(sqlite::Connection* db, const QString& alias) : schema::TableBase(" << ns
    << "::kDef, db, alias) {}\n\n"
    << "const schema::TableDef& " << T << "::definition() { return " << ns << "::kDef; }\n\n"
    << T << " " << T << "::createAlias(const QString& alias) const { return " << T << "(database(), alias); }\n\n"
    << "schema::IntegrityReport " << T << "::validateIntegrity(const " << R
    << "& row, bool isInserting) const {\n  return schema::validateColumns(" << ns
    << "::kDef, row.toColumns(true), isInserting);\n}\n\n"
    << "schema::IntegrityReport " << T << "::validateIntegrity(const " << C
    << "& companion, bool isInserting) const {\n  return schema::validateColumns(" << ns
    << "::kDef, companion.toColumns(), isInserting);\n}\n\n";
  o << R << " " << T << "::map(const schema::RowMap& row, const QString& p) const {\n  using " << ns
    << "::kTable;\n  return " << R << "{";
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "");
    if (c.nullable) o << "gen::map" << suffixOf(c) << "Opt(row, p, " << cstr(c.sql) << ")";
    else o << "gen::map" << suffixOf(c) << "(row, p, kTable, " << cstr(c.sql) << ")";
  }
  o << "};\n}\n\n";
  o << T << "::Reader::Reader(sqlite3_stmt* st, const QString& tablePrefix)\n    : st_(st), pos_(schema::resolvePositions("
    << ns << "::kDef, st, tablePrefix)) {}\n\n";
  o << R << " " << T << "::Reader::read() const {\n  using " << ns << "::kTable;\n  sqlite3_stmt* st = st_;\n  return " << R << "{";
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "");
    if (c.nullable) o << "gen::read" << suffixOf(c) << "Opt(st, pos_[" << i << "])";
    else o << "gen::read" << suffixOf(c) << "(st, pos_[" << i << "], kTable, " << cstr(c.sql) << ")";
  }
  o << "};\n}\n\n";
  o << C << " " << T << "::fromWire(const nlohmann::ordered_json& j) {\n  " << C << " c;\n";
  for (const Col* c : wireReadOrder(t))
    if (c->wire != "none") o << "  c." << member(c->field) << " = " << wireReadCall(*c) << ";\n";
  if (t.rules) o << "  " << T << "Rules::afterFromWire(j, c);\n";
  o << "  return c;\n}\n\n";
  // Operations reached by table name
  o << "namespace " << ns << " {\nnamespace {\nusing Json = nlohmann::ordered_json;\n"
    << C << " companionFrom(const ColumnMap& m) {\n  " << C << " c;\n";
  for (const auto& c : t.cols)
    o << "  if (const auto* v = findColumn(m, QLatin1StringView(" << cstr(c.sql) << "))) gen::assign(c." << member(c.field)
      << ", *v);\n";
  o << "  return c;\n}\n"
    << "IntegrityReport opValidate(const ColumnMap& m, bool ins) { return " << T << "().validateIntegrity(companionFrom(m), ins); }\n"
    << "ColumnMap opCompanionColumns(const ColumnMap& m) { return companionFrom(m).toColumns(); }\n"
    << "QString opCompanionText(const ColumnMap& m) { return companionFrom(m).toString(); }\n"
    << "Json opReadJson(const sqlite::Statement& st, const QString& p) { return " << T << "::Reader(st, p).read().toJson(); }\n"
    << "Json opMapJson(const RowMap& r, const QString& p) { return " << T << "().map(r, p).toJson(); }\n"
    << "Json opRoundTrip(const Json& j) { return " << R << "::fromJson(j).toJson(); }\n"
    << "ColumnMap opRowColumns(const sqlite::Statement& st, bool omit) { return " << T << "::Reader(st).read().toColumns(omit); }\n"
    << "Json opRowWire(const sqlite::Statement& st) { return " << T << "::Reader(st).read().toWire(); }\n"
    << "QByteArray opRowWireText(const sqlite::Statement& st) { return " << T << "::Reader(st).read().toWireText(); }\n"
    << "QString opRowText(const sqlite::Statement& st) { return " << T << "::Reader(st).read().toString(); }\n"
    << "ColumnMap opWireColumns(const Json& j) { return " << T << "::fromWire(j).toColumns(); }\n"
    << "}  // namespace\n"
    << "const TableOps kOps{&opValidate, &opCompanionColumns, &opCompanionText, &opReadJson, &opMapJson, &opRoundTrip,\n"
    << "                    &opRowColumns, &opRowWire, &opRowWireText, &opRowText, &opWireColumns};\n"
    << "}  // namespace " << ns << "\n\n}  // namespace qirvane::db\n";
  return o.str();
}

// ---------------------------------------------------------------------------------
// Registry, database base class

std::string registrySource(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << kBanner << "#include \"core/db/schema/registry.h\"\n";
  for (const auto& t : tables) o << "#include \"db/tables/" << t.sql << ".h\"\n";
  o << "\nnamespace qirvane::schema {\n\nstd::span<const TableDef* const> tables() {\n"
    << "  static const TableDef* const list[] = {\n";
  for (const auto& t : tables) o << "      &db::" << t.tableClass << "::definition(),\n";
  o << "  };\n  return list;\n}\n\n}  // namespace qirvane::schema\n";
  return o.str();
}

std::string allTablesHeader(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << kBanner << "#pragma once\n";
  for (const auto& t : tables) o << "#include \"db/tables/" << t.sql << ".h\"\n";
  return o.str();
}

std::string appDbHeader(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << kBanner << "#pragma once\n#include <QString>\n#include <array>\n#include <memory>\n#include <vector>\n\n"
    << "#include \"core/db/schema/schema_def.h\"\n#include \"core/db/schema/table_base.h\"\n\n"
    << "namespace qirvane::db {\n\n";
  for (const auto& t : tables) o << "class " << t.tableClass << ";\n";
  o << "\n// One entry of the schema: a table object or an index.\nstruct SchemaEntity {\n"
    << "  const schema::TableBase* table = nullptr;\n  const schema::IndexDef* index = nullptr;\n"
    << "  QString name() const;\n  QString toString() const;\n"
    << "  // The statement that creates it; an entry that is neither fails.\n  QString createSql() const;\n};\n\n"
    << "// The database base: one lazily made table object per table and one index getter\n"
    << "// per index, in registry order.\nclass AppDbBase {\n public:\n"
    << "  explicit AppDbBase(sqlite::Connection& connection);\n  virtual ~AppDbBase();\n"
    << "  AppDbBase(const AppDbBase&) = delete;\n  AppDbBase& operator=(const AppDbBase&) = delete;\n\n"
    << "  sqlite::Connection& connection() const { return *db_; }\n\n";
  for (const auto& t : tables) o << "  " << t.tableClass << "& " << t.getter << "();\n";
  o << "\n";
  for (const auto& t : tables)
    for (const auto& ix : t.indexes) o << "  const schema::IndexDef& " << camel(ix.name) << "() const;\n";
  o << "\n  // Every table object in registry order, then every index.\n"
    << "  std::vector<SchemaEntity> allSchemaEntities();\n\n private:\n  sqlite::Connection* db_;\n"
    << "  std::array<std::unique_ptr<schema::TableBase>, " << tables.size() << "> tables_;\n};\n\n"
    << "}  // namespace qirvane::db\n";
  return o.str();
}

std::string appDbSource(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << kBanner << "#include \"db/app_db_base.h\"\n\n#include \"core/db/schema/registry.h\"\n#include \"core/util/errors.h\"\n#include \"db/tables/all_tables.h\"\n\n"
    << "namespace qirvane::db {\n\n"
    << "QString SchemaEntity::name() const {\n"
    << "  if (table) return table->actualTableName();\n"
    << "  return index ? QString::fromLatin1(index->name) : QString();\n}\n\n"
    << "QString SchemaEntity::toString() const {\n"
    << "  if (table) return QStringLiteral(\"SchemaEntity(table: \") + name() + QLatin1Char(')');\n"
    << "  if (index) return QStringLiteral(\"SchemaEntity(index: \") + name() + QLatin1Char(')');\n"
    << "  return QStringLiteral(\"SchemaEntity(null)\");\n}\n\n"
    << "QString SchemaEntity::createSql() const {\n"
    << "  if (table) return table->createTableSql();\n"
    << "  if (index) return schema::createIndexSql(*index);\n"
    << "  throw ArgumentError(QStringLiteral(\"Unknown entity type: \") + toString());\n}\n\n"
    << "AppDbBase::AppDbBase(sqlite::Connection& connection) : db_(&connection) {}\nAppDbBase::~AppDbBase() = default;\n\n";
  for (size_t i = 0; i < tables.size(); ++i) {
    const auto& t = tables[i];
    o << t.tableClass << "& AppDbBase::" << t.getter << "() {\n  auto& slot = tables_[" << i << "];\n"
      << "  if (!slot) slot = std::make_unique<" << t.tableClass << ">(db_);\n"
      << "  return static_cast<" << t.tableClass << "&>(*slot);\n}\n\n";
  }
  for (const auto& t : tables)
    for (size_t k = 0; k < t.indexes.size(); ++k)
      o << "const schema::IndexDef& AppDbBase::" << camel(t.indexes[k].name) << "() const { return "
        << t.tableClass << "::definition().indexes[" << k << "]; }\n";
  o << "\nstd::vector<SchemaEntity> AppDbBase::allSchemaEntities() {\n  std::vector<SchemaEntity> out;\n";
  for (const auto& t : tables) o << "  out.push_back({&" << t.getter << "(), nullptr});\n";
  o << "  for (const schema::IndexDef* i : schema::indexes()) out.push_back({nullptr, i});\n  return out;\n}\n\n"
    << "}  // namespace qirvane::db\n";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: schema_gen <schema dir> <output dir> <stamp file>\n";
    return 2;
  }
  try {
    const fs::path schemaDir = argv[1], outDir = argv[2], stamp = argv[3];
    const auto names = readRegistry(schemaDir / "registry.list");
    std::set<std::string> listed(names.begin(), names.end());
    if (listed.size() != names.size()) throw Failure("registry.list names a table twice");
    for (const auto& e : fs::directory_iterator(schemaDir / "tables"))
      if (e.path().extension() == ".table" && !listed.count(e.path().stem().string()))
        throw Failure(e.path().string() + " is not in registry.list");
    std::vector<Table> tables;
    std::set<std::string> rowClasses, indexNames;
    for (const auto& n : names) {
      Table t = parseTable(schemaDir / "tables" / (n + ".table"));
      if (t.sql != n) throw Failure(t.file + ": the table line names " + t.sql + ", the file " + n);
      if (!rowClasses.insert(t.row).second) throw Failure("row class " + t.row + " used twice");
      for (const auto& ix : t.indexes)
        if (!indexNames.insert(ix.name).second) throw Failure("index " + ix.name + " declared twice");
      tables.push_back(std::move(t));
    }
    int written = 0;
    for (const auto& t : tables) {
      written += writeIfChanged(outDir / "db" / "tables" / (t.sql + ".h"), header(t));
      written += writeIfChanged(outDir / "db" / "tables" / (t.sql + ".cpp"), source(t));
    }
    written += writeIfChanged(outDir / "db" / "tables" / "registry_tables.cpp", registrySource(tables));
    written += writeIfChanged(outDir / "db" / "tables" / "all_tables.h", allTablesHeader(tables));
    written += writeIfChanged(outDir / "db" / "app_db_base.h", appDbHeader(tables));
    written += writeIfChanged(outDir / "db" / "app_db_base.cpp", appDbSource(tables));
    std::ofstream(stamp, std::ios::trunc) << tables.size() << " tables\n";
    std::cout << "schema_gen: " << tables.size() << " tables, " << written << " files written\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "schema_gen: " << e.what() << "\n";
    return 1;
  }
}
