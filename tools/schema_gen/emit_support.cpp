// What the emitters share: kind spellings, wire readers and writers, the pull's read
// order, and the write that leaves an unchanged output untouched.
#include "emit_support.h"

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

#include "emit.h"

namespace schema_gen {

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
std::string wirePutCall(const Col& c, bool text) {
  const std::string put = text ? "w.put" : "gen::wirePut";
  const std::string args = (text ? "(" : "(j, ") + cstr(c.wireKey) + ", " + member(c.field) + "_);";
  if (c.wire.rfind("date", 0) == 0) return put + "Date" + args;
  // The fallback is the value of the kind the column must travel as.
  if (c.wire == "json-or")
    return put + "JsonOr" + args.substr(0, args.size() - 2) + ", " + cstr(c.wireNull) + ");";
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

}  // namespace schema_gen
