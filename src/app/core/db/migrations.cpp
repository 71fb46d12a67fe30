#include "core/db/migrations.h"

namespace qirvane {

void migrateOnOpen(sql::Connection& c) {
  (void)c;
}

bool isSchemaTable(const QString& name) {
  return !name.isEmpty();
}

}  // namespace qirvane
