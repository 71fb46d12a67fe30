/*
 * Gives a shop row's currency as stored, untrimmed; a missing row or a currency of nothing but
 * spaces gives PKR instead.
 */
#include "features/portal/pay_customer.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"

namespace qirvane {

QString payCurrencyOf(const std::optional<db::Business>& business) {
  if (!business || business->currency().trimmed().isEmpty()) return QStringLiteral("PKR");
  return business->currency();
}

}  // namespace qirvane
