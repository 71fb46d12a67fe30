// The reading of the table descriptions: the words of a line, column kinds and
// attributes, the sync columns, a description file and the registry list.
#include "reader.h"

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

#include "checks.h"

namespace schema_gen {

namespace {

// Strips the carriage return too, so a description saved with CRLF line ends reads the same as one
// with LF. Text of blanks alone gives an empty string, which parseTable and readRegistry take as a
// line to skip.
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
        // The closing quote is known only by looking one character ahead: in 'it''s ok' the
        // doubled quote adds both characters and the token goes on, blank included. Both are kept
        // because unquote folds them later, and a default has to stay a valid SQL literal.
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
    // A doubled quote flips the flag twice and so leaves it unchanged: in 'a''#b' the # is still
    // inside the value and stays.
    if (line[i] == '\'') inQuote = !inQuote;
    else if (line[i] == '#' && !inQuote) return line.substr(0, i);
  }
  return line;
}

// Folds each doubled quote into one, so 'a''b' with its outer quotes becomes a'b. A value without
// both outer quotes comes back as it is.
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
    // stoi stops at the first character that is no digit, so 12x would pass as 12; comparing the
    // count read with the length refuses it. The empty Failure never leaves the function: the
    // handler below replaces it, like stoi's own exceptions, with a message naming the attribute
    // and the value.
    if (n != v.size()) throw Failure("");
    return i;
  } catch (...) {
    throw Failure("bad number for " + what + ": " + v);
  }
}

const std::set<std::string> kKinds = {"text", "int", "paisa", "real", "bool", "datetime"};
const std::set<std::string> kWireKinds = {
    "none", "text", "text?", "text-or", "int", "int?", "int-or", "int?strict", "real", "real?", "real-or", "bool",
    "bool-true-unless-false", "bool-false-when-null", "bool-true-when-null", "bool-strict", "bool?", "time",
    "time?", "time-now-when-null", "time-from", "date", "date?", "json", "json-or"};

// Applies one word of a column or set line. Words take effect from left to right, so of null and
// notnull the later wins. The changed number goes out through pendingChanged, and the caller
// stores it once the whole line is read.
void applyAttribute(Col& c, const std::string& tok, int& pendingChanged) {
  // Only the first = separates name from value, so a quoted condition or expression may hold more
  // of them.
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
    // Only the bare word now means the current time; 'now' in quotes still has its quotes here and
    // falls through to the literal text.
    if (v == "now") {
      c.defaultNow = true;
      c.defaultSql = kNowSql;
    } else if (c.kind == "bool" && (v == "true" || v == "false")) {
      // The words true and false become 1 and 0 for bool columns only, so the column's kind must
      // be set before its attributes are applied.
      c.defaultSql = v == "true" ? "1" : "0";
    } else {
      c.defaultSql = v;  // an SQL literal, written as it is
    }
  } else if (k == "nodefault") {
    // Both fields go together, since default=now sets both. This is how a set line can take the
    // default off a sync column such as created_at.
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
  // One column name has a fixed field name instead of the camel-case one; a field= attribute can
  // still replace either.
  c.field = sql == "table_name" ? "targetTable" : camel(sql);
  c.added = added;
  return c;
}

// Appends the shared columns while the table has no others, so they come first in cols. Each takes
// the table's added number as it stands at this moment. Later set lines may adjust them, but a
// column line with one of these names is refused as a duplicate.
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

}  // namespace

Table parseTable(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw Failure("cannot read " + file.string());
  Table t;
  t.file = file.string();
  std::string line;
  int lineNo = 0;
  bool tableSeen = false;
  // Captures lineNo by reference, so each message carries the line being read at the time of the
  // call.
  auto fail = [&](const std::string& msg) { throw Failure(file.string() + ":" + std::to_string(lineNo) + ": " + msg); };
  try {
    while (std::getline(in, line)) {
      ++lineNo;
      // The comment goes first, so that a line holding only a comment, or blanks before one, ends
      // up empty and is skipped.
      line = trim(stripComment(line));
      if (line.empty()) continue;
      // Handled before the split into words, because the column list is kept as written, with its
      // blanks and parentheses.
      if (line.rfind("index ", 0) == 0) {
        // index <name> (<columns as written>) [added=N] [where='<condition>']
        auto open = line.find('(');
        // The parenthesis that closes the column list (a where condition may hold more).
        auto close = std::string::npos;
        // Counts nesting from the first parenthesis: for (lower(name), id) the depth runs 1, 2, 1,
        // 0, and the list ends at the last one, giving lower(name), id. Starting on an opening
        // parenthesis keeps the unsigned depth from going below zero.
        for (size_t i = open, depth = 0; open != std::string::npos && i < line.size(); ++i) {
          if (line[i] == '(') ++depth;
          else if (line[i] == ')' && --depth == 0) {
            close = i;
            break;
          }
        }
        if (open == std::string::npos || close == std::string::npos || close < open) fail("index needs (columns)");
        Idx ix;
        // The 6 is the length of the keyword with its blank; the name is whatever stands between
        // it and the parenthesis.
        ix.name = trim(line.substr(6, open - 6));
        ix.columns = line.substr(open + 1, close - open - 1);
        // The table's number is the starting value; an added= on the index line replaces it.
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
      // The line is trimmed and not empty here, so there is at least one word.
      const std::string& w = tok[0];
      // The count includes the keyword itself: need(2) asks for one value after it.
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
        // makeColumn copies the table's number into each column, so a later change would not reach
        // columns already made.
        if (!t.cols.empty()) fail("added must come before the columns");
        t.added = toInt(tok[1], "added");
      } else if (w == "sync") {
        // This also refuses a second sync line, as the first one has filled cols.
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
          // A table that is not synced has no page size, so the default of 500 is cleared along
          // with the flag.
          if (tok[i] == "none") t.synced = false, t.page = 0;
          else if (tok[i].rfind("page=", 0) == 0) t.page = toInt(tok[i].substr(5), "page");
          else if (tok[i].rfind("rowid=", 0) == 0) t.rowIdKey = tok[i].substr(6);
          else fail("unknown wire attribute " + tok[i]);
        }
      } else if (w == "wire_order") {
        need(2);
        // Replaces the whole list, so a second wire_order line overrides the first instead of
        // adding to it.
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
        // Starts from the number already stored, so a set line without changed= keeps it.
        int changed = c->changedIn;
        for (size_t i = 2; i < tok.size(); ++i) applyAttribute(*c, tok[i], changed);
        c->changedIn = changed;
      } else {
        fail("unknown line: " + w);
      }
    }
  } catch (const Failure& f) {
    // Failures raised through fail already begin with the file path and pass on unchanged. Those
    // from tokens, toInt, makeColumn or applyAttribute have no position yet and get file and line
    // here, so no message carries it twice.
    if (std::string(f.what()).find(file.string()) == 0) throw;
    fail(f.what());
  }
  // Runs after the last line, when all columns and indexes are known. A message sent through fail
  // from here names the last line read, not the one that caused it.
  checkTable(t, fail);
  return t;
}

// Cuts at the first # without regard to quotes, unlike stripComment, as entries here are plain
// names. Repeated names are kept, and a file without entries gives an empty list, not a failure.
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

}  // namespace schema_gen
