/*
 * Builds three live queries, one per table, that differ only in table, row type and limit. Each
 * lambda takes its own copy of the business id, because it runs later on the connection it is
 * handed, when the caller's reference may be gone.
 */
#include "features/comms/comms_reads.h"

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

std::shared_ptr<BackgroundWatch<QList<db::Offer>>> watchOffersOffThread(AppDb& db, const QString& businessId) {
  return db.watchInBackground<QList<db::Offer>>([businessId](sqlite::Connection& c) {
    // Soft-deleted rows are left out, and id breaks ties between equal creation times so that the
    // order stays the same from read to read.
    return query::queryList<db::OffersTable>(
        c, QStringLiteral("SELECT * FROM offers WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), businessId);
  });
}

std::shared_ptr<BackgroundWatch<QList<db::ProductReport>>> watchReportsOffThread(AppDb& db, const QString& businessId) {
  return db.watchInBackground<QList<db::ProductReport>>([businessId](sqlite::Connection& c) {
    return query::queryList<db::ProductReportsTable>(
        c, QStringLiteral("SELECT * FROM product_reports WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
        businessId);
  });
}

std::shared_ptr<BackgroundWatch<QList<db::ShopBroadcast>>> watchBroadcastsOffThread(AppDb& db, const QString& businessId) {
  return db.watchInBackground<QList<db::ShopBroadcast>>([businessId](sqlite::Connection& c) {
    // The limit applies after filtering and sorting, so deleted broadcasts don't use up any of the
    // 50 places.
    return query::queryList<db::ShopBroadcastsTable>(
        c, QStringLiteral("SELECT * FROM shop_broadcasts WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC LIMIT 50"),
        businessId);
  });
}

}  // namespace qirvane
