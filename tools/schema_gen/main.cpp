// schema_gen: reads the table descriptions under schema/ and writes the typed table
// layer (one header and one source per table, the registry list and the database
// base class). An output whose text has not changed is left untouched, so that a
// change to one description rebuilds only what depends on that table.
//
//   schema_gen <schema dir> <output dir> <stamp file>
//
// The description format is documented in schema/README.md.
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "checks.h"
#include "emit.h"
#include "reader.h"

using namespace schema_gen;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: schema_gen <schema dir> <output dir> <stamp file>\n";
    return 2;
  }
  try {
    const fs::path schemaDir = argv[1], outDir = argv[2], stamp = argv[3];
    const auto names = readRegistry(schemaDir / "registry.list");
    checkRegistry(names, schemaDir / "tables");
    std::vector<Table> tables;
    std::set<std::string> rowClasses, indexNames;
    for (const auto& n : names) {
      Table t = parseTable(schemaDir / "tables" / (n + ".table"));
      checkAmongTables(t, n, rowClasses, indexNames);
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
