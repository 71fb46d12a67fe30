#pragma once
// The shop's offers, product reports and sent broadcasts, read on a worker each time
// their table changes, so that a long list never holds up the window.
#include <QList>
#include <QString>

#include <memory>

#include "core/db/background_watch.h"
#include "db/tables/offers.h"
#include "db/tables/product_reports.h"
#include "db/tables/shop_broadcasts.h"

namespace qirvane {

class AppDb;

// Newest first; the broadcasts the last 50.
std::shared_ptr<BackgroundWatch<QList<db::Offer>>> watchOffersOffThread(AppDb& db, const QString& businessId);
std::shared_ptr<BackgroundWatch<QList<db::ProductReport>>> watchReportsOffThread(AppDb& db, const QString& businessId);
std::shared_ptr<BackgroundWatch<QList<db::ShopBroadcast>>> watchBroadcastsOffThread(AppDb& db, const QString& businessId);

}  // namespace qirvane
