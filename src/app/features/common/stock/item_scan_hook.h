#pragma once
// The continuous item scanner as a way to pick items: what the stock area lends the
// forms that take items but may not reach it themselves.
#include <QList>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "features/common/stock/stock_in_picker.h"

class QWidget;

namespace qirvane {

struct ItemScanHook {
  // The scanned items with their quantities in first-scan order; none when nothing was
  // kept. Unset: the forms show no scan door.
  std::function<QCoro::Task<std::optional<QList<PickedItem>>>(QWidget* context, ItemPickConfig config)> scan;
};
extern const Provider<ItemScanHook> itemScanHookProvider;

}  // namespace qirvane
