#pragma once
#include <QString>

#include "core/db/sqlite/sqlite.h"

namespace qirvane {

// Brings a freshly opened file to the current schema: creation for a new file, the
// upgrade steps for an older one (all in one transaction together with the version
// write), then the indexes ensured on every opening.
void migrateOnOpen(sql::Connection& c);

// True for a table of the current schema.
bool isSchemaTable(const QString& name);

}  // namespace qirvane
