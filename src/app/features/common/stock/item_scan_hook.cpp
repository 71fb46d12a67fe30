/*
 * Provides an ItemScanHook held by shared pointer, whose scan function starts out unset.
 */
#include "features/common/stock/item_scan_hook.h"

namespace qirvane {

const Provider<ItemScanHook> itemScanHookProvider{QStringLiteral("itemScanHookProvider"),
                                                  [](Ref&) { return std::make_shared<ItemScanHook>(); }};

}  // namespace qirvane
