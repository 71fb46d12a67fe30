#pragma once
// The emitters of the typed table layer: one header and one source per table, the
// registry list, the header of all tables and the database base class; and the write
// that leaves an unchanged output untouched.
#include <string>
#include <vector>

#include "model.h"

namespace schema_gen {

// The per-table header and source.
std::string header(const Table& t);
std::string source(const Table& t);
// The registry list, the header of all tables and the database base class.
std::string registrySource(const std::vector<Table>& tables);
std::string allTablesHeader(const std::vector<Table>& tables);
std::string appDbHeader(const std::vector<Table>& tables);
std::string appDbSource(const std::vector<Table>& tables);

// Writes the text unless the file already holds it; true when it wrote.
bool writeIfChanged(const fs::path& path, const std::string& text);

}  // namespace schema_gen
