/*
 * Defines the provider that builds a StockMoveHooks with every hook still unset.
 */
#include "features/common/stock/stock_move_hooks.h"

namespace qirvane {

const Provider<StockMoveHooks> stockMoveHooksProvider{QStringLiteral("stockMoveHooksProvider"),
                                                      [](Ref&) { return std::make_shared<StockMoveHooks>(); }};

}  // namespace qirvane
