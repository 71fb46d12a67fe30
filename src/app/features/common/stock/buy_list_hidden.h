#pragma once
// The products hidden from the buy list of one business, as a watched value: the map of
// product id to the moment it stays hidden until (0: until shown again). An empty
// business id gives an empty map. Whoever lists or counts the products to buy reads it.
#include <QMap>
#include <QString>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"

namespace qirvane {

extern const Family<AsyncCell<QMap<QString, qint64>>, QString> buyListHiddenProvider;

}  // namespace qirvane
