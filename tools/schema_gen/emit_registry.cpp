// The emitters over all tables: the registry list, the header of all tables and the
// database base class.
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
// Registry, database base class

std::string registrySource(const std::vector<Table>& tables) {
  std::ostringstream o;
  o << kBanner << "#include \"core/db/schema/registry.h\"\n";
  for (const auto& t : tables) o << "#include \"db/tables/" << t.sql << ".h\"\n";
  // The written list is a static local because a span owns nothing; an ordinary local array would
  // be gone when tables() returns. At least one table is needed, as standard C++ has no array of
  // zero elements.
  o << "\nnamespace qirvane::schema {\n\nstd::span<const TableDef* const> tables() {\n"
    << "  static const TableDef* const list[] = {\n";
  // The order of the vector becomes the order of the list. Only an address is stored, so each
  // definition() must return a reference to an object that lives on.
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
  // Forward declarations are enough here, since the getters only return references; the source
  // gets the full classes from all_tables.h.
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
  // These declarations and the bodies in appDbSource are written separately from the same class
  // and getter names, so a change to the signature has to be made in both.
  for (const auto& t : tables) o << "  " << t.tableClass << "& " << t.getter << "();\n";
  o << "\n";
  // Two indexes whose names become equal through camel would declare the same member twice.
  for (const auto& t : tables)
    for (const auto& ix : t.indexes) o << "  const schema::IndexDef& " << camel(ix.name) << "() const;\n";
  // The array gets one slot per table. appDbSource numbers its slots by position, so both texts
  // must be made from the same vector: with 3 tables the slots are 0 to 2.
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
  // The table's position is written into its getter as the slot number, so the second table uses
  // slot 1. The object is made on the first call and kept. The cast down from the base class is
  // right only because no other getter fills that slot.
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
  // Going through the getters makes each table object that does not exist yet. The entries hold
  // plain pointers into the slots, so they must not outlive the database object.
  for (const auto& t : tables) o << "  out.push_back({&" << t.getter << "(), nullptr});\n";
  // The indexes are collected by a loop in the generated function when it runs, where the tables
  // are written out one by one.
  o << "  for (const schema::IndexDef* i : schema::indexes()) out.push_back({nullptr, i});\n  return out;\n}\n\n"
    << "}  // namespace qirvane::db\n";
  return o.str();
}

}  // namespace schema_gen
