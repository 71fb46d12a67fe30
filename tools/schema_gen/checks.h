#pragma once
// The checks of the table descriptions: a whole table once read (and the names and wire
// kinds it derives), and the tables together against the registry.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "model.h"

namespace schema_gen {

// Checks a table read to its end and fills in what follows from it: the getter,
// definition and class names and each column's wire kind. fail throws with the
// file's place.
void checkTable(Table& t, const std::function<void(const std::string&)>& fail);
// The registry against the descriptions folder: no name twice, no description unlisted.
void checkRegistry(const std::vector<std::string>& names, const fs::path& tablesDir);
// A table among those read before it: its file's name, its row class and its indexes.
void checkAmongTables(const Table& t, const std::string& name, std::set<std::string>& rowClasses,
                      std::set<std::string>& indexNames);

}  // namespace schema_gen
