#pragma once
// What the customer's pay, shop and complaint screens share besides the customer-mode
// state (customer_mode.h): the currency of a shop row.
#include <QMetaType>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "features/portal/customer_mode.h"

namespace qirvane {

// The business's currency, "PKR" while the row or its currency is missing.
QString payCurrencyOf(const std::optional<db::Business>& business);

}  // namespace qirvane

