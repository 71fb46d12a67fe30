/*
 * Counts stored refusals not yet retried, once or as a watch.
 */
#include "core/sync/refused_changes.h"

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

qint64 refusedChangeCount(AppDb& db) {
  return query::scalar<qint64>(
      db.connection(), QStringLiteral("SELECT COUNT(*) FROM sync_refusals WHERE retried_at IS NULL AND table_name != 'edit_logs'"));
}

// The watch's query holds db by reference, so db must outlive it.
std::shared_ptr<Watch<qint64>> watchRefusedChanges(AppDb& db) {
  return db.watch<qint64>([&db] { return refusedChangeCount(db); });
}

}  // namespace qirvane
