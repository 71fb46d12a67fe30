#pragma once
// The reading of the table descriptions: one description file into a table, and the
// registry's list of table names.
#include "model.h"

namespace schema_gen {

// Reads one description; its checks (checks.h) have passed on what it answers.
Table parseTable(const fs::path& file);
// The table names of registry.list, in order, without comments and blank lines.
std::vector<std::string> readRegistry(const fs::path& file);

}  // namespace schema_gen
