// The per-table emitters: the header and the source of one table's typed layer.
#include "emit.h"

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

#include "emit_support.h"

namespace schema_gen {

// ---------------------------------------------------------------------------------
// Per-table header

std::string header(const Table& t) {
  // The text depends on t alone, so an unchanged description gives the same text again and
  // writeIfChanged() can leave the file as it is. The declarations emitted here must agree with
  // the definitions from source(), so a signature changed in one has to be changed in the other.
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
  // The constructor takes the fields in the order of t.cols. In source(), copyWith, fromJson, map
  // and read all build the row by position in that order, so a different order here would put
  // values into the wrong fields, without a compile error where the types agree.
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? ", " : "") << cppType(t.cols[i]) << " " << member(t.cols[i].field);
  o << ");\n\n";
  // Text, date-time and nullable accessors return a reference into the row, so the result must not
  // outlive it; plain numbers and bools come back by value. The stored field adds one more
  // underscore to the accessor's name: a field called hash gives the accessor hash_() and the
  // stored hash__.
  for (const auto& c : t.cols)
    o << "  " << paramType(c) << " " << member(c.field) << "() const { return " << member(c.field) << "_; }\n";
  o << "\n  // copyWith arguments: a field left empty keeps its value; a nullable field takes a\n"
    << "  // ColumnValue, so that it can be set to null.\n  struct Changes {\n";
  // A nullable column needs three states: keep, set to null and set to a value. An optional alone
  // has two, so its optional type is wrapped in a ColumnValue. A column that cannot be null needs
  // only keep or set, which std::optional covers.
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
  // C++ initializes members in the order of declaration, whatever the initializer list says. Both
  // lists follow t.cols, so the two orders agree.
  for (const auto& c : t.cols) o << "  " << cppType(c) << " " << member(c.field) << "_;\n";
  o << "};\n\ninline size_t qHash(const " << R << "& r, size_t seed = 0) { return r.hash() ^ seed; }\n\n";
  // Companion
  o << "// The write form of a " << t.sql << " row: one optional value per column.\nstruct " << C << " {\n";
  // These are public fields and take the member name without the extra underscore. A nullable text
  // column becomes ColumnValue<std::optional<QString>>, which keeps an absent value apart from a
  // present null.
  for (const auto& c : t.cols) o << "  schema::ColumnValue<" << cppType(c) << "> " << member(c.field) << ";\n";
  // The name rowid is among the reserved member names, so a column whose field is called rowid
  // becomes rowid_ and does not clash with this one.
  if (t.hasRowid()) o << "  schema::ColumnValue<qint64> rowid;\n";
  o << "\n  // The columns required on insert as plain values; others from the given companion.\n"
    << "  static " << C << " insert(";
  // A column is required when it has no default, is not nullable and is not autoincremented. With
  // an autoincremented id, a plain text name and a nullable note, the result is insert(QString
  // name, C others = {}), where C is the companion's name. The flag first decides the comma
  // because skipped columns make the loop position useless for that.
  bool first = true;
  for (const auto& c : t.cols) {
    if (!c.hasDefault() && !c.nullable && !c.autoinc) {
      o << (first ? "" : ", ") << cppType(c) << " " << member(c.field);
      first = false;
    }
  }
  // With no required column this is the sole parameter and takes no comma before it. It stays last
  // because it has a default argument.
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
  // The index is the column's place in t.cols, which is also its place in the kColumns array that
  // source() emits. Both loops must visit every column, without a filter, for the numbers to
  // match.
  for (size_t i = 0; i < t.cols.size(); ++i) {
    std::string name = member(t.cols[i].field);
    o << "  schema::Column " << name << "() const { return column(" << i << "); }\n";
  }
  o << "};\n\n";
  // Only declarations are generated. source() emits a call to each of the two functions, so a
  // table with rules needs hand-written definitions of both or the program does not link.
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
  // The order of the pieces matters, since the output is compiled from top to bottom: the
  // definition data comes first, then the row, companion and table members that use it, and last
  // the operations that call those members.
  std::ostringstream o;
  const std::string R = t.row, C = t.companion, T = t.tableClass;
  // Each table gets its own namespace, for example items_gen for items, so that names such as kDef
  // and kOps can be the same in every generated source without clashing at link time.
  const std::string ns = t.sql + "_gen";
  o << kBanner << "#include \"db/tables/" << t.sql << ".h\"\n\n#include <nlohmann/json.hpp>\n\n"
    << "#include \"core/db/schema/convert.h\"\n\n"
    << "namespace qirvane::db {\n\nnamespace " << ns << " {\nusing namespace qirvane::schema;\n\n"
    << "constexpr ColumnDef kColumns[] = {\n";
  // The values are positional, so their order has to follow the members of ColumnDef.
  for (const auto& c : t.cols) {
    // The flag after the kind is what tells a paisa column from an int one, because kindEnum()
    // gives Kind::Integer for both. Missing texts become nullptr, with one exception: for text-or
    // an empty fallback is still written as a string, since empty text is a usable fallback there.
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
  // C++ has no arrays of length zero, so a table without indexes gets no kIndexes at all, and kDef
  // below takes an empty span instead.
  if (!t.indexes.empty()) {
    o << "constexpr IndexDef kIndexes[] = {\n";
    for (const auto& ix : t.indexes)
      o << "    {" << cstr(ix.name) << ", " << cstr(camel(ix.name)) << ", " << cstr(t.sql) << ", " << cstr(ix.columns)
        << ", " << ix.added << ", " << (ix.where.empty() ? "nullptr" : cstr(ix.where)) << "},\n";
    o << "};\n";
  }
  // kDef needs the address of kOps, whose definition must wait until the functions it points to
  // exist. The extern also matters for linkage: a const at namespace scope would otherwise be
  // local to its source.
  o << "extern const TableOps kOps;\n";
  // The values are positional here too and follow the members of TableDef. A table that is not
  // synced has nullptr for its row identity key.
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
  // The parameters are taken by value and moved into the fields, so a caller that passes a
  // temporary pays for no copy of the text.
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? ", " : "") << member(t.cols[i].field) << "_(std::move(" << member(t.cols[i].field) << "))";
  o << " {}\n\n";
  o << R << " " << R << "::copyWith(const Changes& c) const {\n  return " << R << "{";
  // A nullable field asks present(), so a present null replaces the old value. The other fields
  // test the optional itself, so a given 0 or false still counts as a change.
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& col = t.cols[i];
    std::string m = member(col.field);
    o << (i ? ",\n      " : "");
    if (col.nullable) o << "c." << m << ".present() ? c." << m << ".value() : " << m << "_";
    else o << "c." << m << " ? *c." << m << " : " << m << "_";
  }
  o << "};\n}\n\n";
  // The reserved size is an upper bound, since null values may be skipped. The row form of
  // validateIntegrity passes true, so a null field reaches the check as a missing column.
  o << "schema::ColumnMap " << R << "::toColumns(bool omitNulls) const {\n  schema::ColumnMap m;\n  m.reserve("
    << t.cols.size() << ");\n";
  // The emitted test asks whether the optional holds a value, not what the value is: a nullable
  // bool that holds false is still bound.
  for (const auto& c : t.cols) {
    std::string m = member(c.field);
    if (c.nullable)
      o << "  if (" << m << "_ || !omitNulls) m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound(" << m
        << "_));\n";
    else o << "  m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound(" << m << "_));\n";
  }
  o << "  return m;\n}\n\n";
  o << "nlohmann::ordered_json " << R << "::toJson() const {\n  auto j = gen::newObject();\n";
  // The key is the plain field name and the C++ name comes from member(): a field called class is
  // stored in class__ but keeps the key "class". fromJson() must use the same keys for opRoundTrip
  // to work.
  for (const auto& c : t.cols) o << "  gen::put(j, " << cstr(c.field) << ", " << member(c.field) << "_);\n";
  o << "  return j;\n}\n\n";
  o << R << " " << R << "::fromJson(const nlohmann::ordered_json& j) {\n  return " << R << "{";
  // The reader's name is put together from the kind and the nullability: a nullable datetime field
  // dueAt gives gen::jsonTimeOpt(j, "dueAt"). The elements of a braced list are evaluated from
  // left to right, so the keys are read in column order.
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "") << "gen::json" << suffixOf(c) << (c.nullable ? "Opt" : "") << "(j, " << cstr(c.field) << ")";
  }
  o << "};\n}\n\n";
  o << "nlohmann::ordered_json " << R << "::toWire() const {\n  auto j = gen::newObject();\n";
  // A column that is not pushed is left out here though fromWire() still reads it, so the two
  // directions need not cover the same columns.
  for (const auto& c : t.cols)
    if (onWire(c)) o << "  " << wirePutCall(c) << "\n";
  // The hook runs after the last put, so it sees the complete object and its changes are not
  // overwritten.
  if (t.rules) o << "  " << T << "Rules::afterToWire(*this, j);\n";
  o << "  return j;\n}\n\n";
  // outboxRowIdBody() throws when no suitable column carries the row identity key, so it may be
  // called for synced tables only. The others get an empty id and the dumped object.
  if (t.synced) {
    o << "QByteArray " << R << "::toWireText() const {\n" << wireTextBody(t) << "}\n\n";
    o << "QString " << R << "::outboxRowId() const {\n" << outboxRowIdBody(t) << "}\n\n";
  } else {
    o << "QByteArray " << R << "::toWireText() const { return gen::wireDump(toWire()); }\n\n";
    o << "QString " << R << "::outboxRowId() const { return {}; }\n\n";
  }
  o << "QString " << R << "::toString() const {\n  return QStringLiteral(" << cstr(R + "(") << ")";
  // The separator goes in front of each field but the first, giving the form Name(a: ..., b: ...).
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << "\n      + QStringLiteral(" << cstr((i ? ", " : "") + t.cols[i].field + ": ") << ") + gen::fmt("
      << member(t.cols[i].field) << "_)";
  o << "\n      + QLatin1Char(')');\n}\n\n";
  o << "size_t " << R << "::hash() const {\n  size_t h = 0;\n";
  // hash() and operator== must cover the same fields. A column left out of the comparison but kept
  // in the hash would let equal rows have different hashes, which breaks hashed containers.
  for (const auto& c : t.cols) o << "  h = gen::combine(h, gen::hashOf(" << member(c.field) << "_));\n";
  o << "  return h;\n}\n\n";
  o << "bool operator==(const " << R << "& a, const " << R << "& b) {\n  return ";
  for (size_t i = 0; i < t.cols.size(); ++i)
    o << (i ? "\n      && " : "") << "gen::same(a." << member(t.cols[i].field) << "_, b." << member(t.cols[i].field) << "_)";
  o << ";\n}\n\n";

  // Companion
  o << C << " " << C << "::insert(";
  bool first = true;
  // This is the same test as in header() and in the loop below. All three must change together, or
  // the definition no longer matches its declaration or a parameter goes unused.
  for (const auto& c : t.cols)
    if (!c.hasDefault() && !c.nullable && !c.autoinc) {
      o << (first ? "" : ", ") << cppType(c) << " " << member(c.field);
      first = false;
    }
  o << (first ? "" : ", ") << C << " others) {\n";
  // The plain arguments are assigned last, so they win over a value for the same column in others.
  for (const auto& c : t.cols)
    if (!c.hasDefault() && !c.nullable && !c.autoinc)
      o << "  others." << member(c.field) << " = std::move(" << member(c.field) << ");\n";
  o << "  return others;\n}\n\n";
  o << C << " " << C << "::copyWith(const " << C << "& c) const {\n  " << C << " out = *this;\n";
  // The whole ColumnValue is copied, so a present null in the changes overwrites an existing
  // value, while an absent one leaves it alone.
  for (const auto& col : t.cols)
    o << "  if (c." << member(col.field) << ".present()) out." << member(col.field) << " = c." << member(col.field) << ";\n";
  // The rowid is not one of t.cols, so the loop above does not reach it.
  if (t.hasRowid()) o << "  if (c.rowid.present()) out.rowid = c.rowid;\n";
  o << "  return out;\n}\n\n";
  o << "schema::ColumnMap " << C << "::toColumns() const {\n  schema::ColumnMap m;\n  m.reserve(" << t.cols.size() << ");\n";
  // Presence alone decides: a present null stays in the map as a null to be written, and an absent
  // column does not appear.
  for (const auto& c : t.cols)
    o << "  if (" << member(c.field) << ".present()) m.emplace_back(QStringLiteral(" << cstr(c.sql) << "), gen::bound("
      << member(c.field) << "));\n";
  o << "  return m;\n}\n\n";
  o << "QString " << C << "::toString() const {\n  return QStringLiteral(" << cstr(C + "(") << ")";
  // Every column is listed, absent ones too, because gen::fmt is given the ColumnValue itself and
  // not its content.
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
  // A required text column title gives gen::mapText(row, p, kTable, "title"), and a nullable one
  // gen::mapTextOpt(row, p, "title").
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "");
    if (c.nullable) o << "gen::map" << suffixOf(c) << "Opt(row, p, " << cstr(c.sql) << ")";
    else o << "gen::map" << suffixOf(c) << "(row, p, kTable, " << cstr(c.sql) << ")";
  }
  o << "};\n}\n\n";
  // The reader's values kept between rows (gen::ReadMemo): one text slot per text column.
  size_t texts = 0;
  // This count must use the same test as the slot numbering in read() below, which hands out the
  // numbers from 0 to texts - 1.
  for (const auto& c : t.cols)
    if (c.kind == "text") ++texts;
  // The memo is thread_local, so threads share nothing and no lock is needed. All readers of this
  // table on one thread do share it, which is why a reader passes its own address to start() and
  // claim().
  o << "namespace " << ns << " {\nnamespace {\ngen::ReadMemo<" << texts << ">& readMemo() {\n  thread_local gen::ReadMemo<" << texts
    << "> memo;\n  return memo;\n}\n}  // namespace\n}  // namespace " << ns << "\n\n";
  // The positions are resolved once for this statement and hold one entry per column in the order
  // of t.cols. A reader therefore serves many rows of one statement but not a second statement
  // with other columns.
  o << T << "::Reader::Reader(sqlite3_stmt* st, const QString& tablePrefix)\n    : st_(st), pos_(schema::resolvePositions("
    << ns << "::kDef, st, tablePrefix)) {\n  " << ns << "::readMemo().start(this);\n}\n\n";
  // claim() has to come before the first memo call, since another reader on the same thread may
  // have used the memo between two rows.
  o << R << " " << T << "::Reader::read() const {\n  using " << ns << "::kTable;\n  sqlite3_stmt* st = st_;\n  auto& memo = " << ns
    << "::readMemo();\n  memo.claim(this);\n  return " << R << "{";
  // Slots count text columns only, while pos_ counts all columns. For id int, name text, at
  // datetime and a nullable text note, name uses slot 0 with pos_[1], and note uses slot 1 with
  // pos_[3].
  size_t slot = 0;
  for (size_t i = 0; i < t.cols.size(); ++i) {
    const auto& c = t.cols[i];
    o << (i ? ",\n      " : "");
    const std::string opt = c.nullable ? "Opt" : "";
    // In that example id ends as gen::readInt(st, pos_[0], kTable, "id"), while note closes right
    // after its position as gen::memoTextOpt(memo, 1, st, pos_[3]).
    const std::string tail = c.nullable ? ")" : std::string(", kTable, ") + cstr(c.sql) + ")";
    if (c.kind == "text") o << "gen::memoText" << opt << "(memo, " << slot++ << ", st, pos_[" << i << "]" << tail;
    else if (c.kind == "datetime") o << "gen::memoTime" << opt << "(memo, st, pos_[" << i << "]" << tail;
    else o << "gen::read" << suffixOf(c) << opt << "(st, pos_[" << i << "]" << tail;
  }
  o << "};\n}\n\n";
  o << C << " " << T << "::fromWire(const nlohmann::ordered_json& j) {\n  " << C << " c;\n";
  // Separate assignments, not a braced list, let the read order differ from the column order; it
  // decides which bad key is reported first. A column with wire kind none is never assigned and
  // stays absent in the companion.
  for (const Col* c : wireReadOrder(t))
    if (c->wire != "none") o << "  c." << member(c->field) << " = " << wireReadCall(*c) << ";\n";
  // The hook runs last, so it can correct any value just read and still has the original object at
  // hand.
  if (t.rules) o << "  " << T << "Rules::afterFromWire(j, c);\n";
  o << "  return c;\n}\n\n";
  // Operations reached by table name
  o << "namespace " << ns << " {\nnamespace {\nusing Json = nlohmann::ordered_json;\n"
    << C << " companionFrom(const ColumnMap& m) {\n  " << C << " c;\n";
  // Columns missing from the map stay absent in the companion, and map entries that name no column
  // of this table are ignored.
  for (const auto& c : t.cols)
    o << "  if (const auto* v = findColumn(m, QLatin1StringView(" << cstr(c.sql) << "))) gen::assign(c." << member(c.field)
      << ", *v);\n";
  // These adapters give every table the same function signatures, so code that knows only a
  // table's name can reach its typed classes through kOps. The pointers are positional and follow
  // the members of TableOps. Those that read a statement build a new Reader, and so look up the
  // positions, on each call; a loop over many rows is cheaper with one Reader. kOps itself stays
  // outside the unnamed namespace, or it would not be the object declared extern above.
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

}  // namespace schema_gen
