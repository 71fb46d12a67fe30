// The naming rules of the generated code: C++ keywords and the classes' own member
// names that a field may not take, and the case conversions.
#include "model.h"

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

// The last four entries are Qt macros, not C++ keywords; the preprocessor would replace them in
// the generated headers wherever those macros are defined.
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

}  // namespace

std::string camel(const std::string& snake) {
  std::string out;
  bool up = false;
  for (char ch : snake) {
    // The underscore is dropped and only marks the next letter: created_at becomes createdAt. Two
    // in a row act as one, and a leading one makes the first letter a capital.
    if (ch == '_') {
      up = true;
      continue;
    }
    // std::toupper is undefined for negative values, and a plain char may be negative, hence the
    // cast.
    out += up ? char(std::toupper(static_cast<unsigned char>(ch))) : ch;
    up = false;
  }
  return out;
}
std::string capital(std::string s) {
  // Without the test an empty string would have its terminator rewritten.
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}
std::string member(const std::string& field) {
  // Declarations and uses must both go through this function, or they would disagree for a name
  // such as class, which becomes class_.
  return kKeywords.count(field) || kReservedMembers.count(field) ? field + "_" : field;
}
std::string cstr(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    // A quote or backslash gets a backslash in front; other characters are copied as they are.
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

Col* findCol(Table& t, const std::string& sql) {
  // The result points into t.cols, so it must not be kept while columns are added or removed. It
  // is null when no column has that SQL name.
  for (auto& c : t.cols)
    if (c.sql == sql) return &c;
  return nullptr;
}

}  // namespace schema_gen
