#pragma once
// The "wac-fold" threads of the sync engine's cost hooks: a large batch of cost folds (a
// full rebuild after a pull, or a pull that touched more than 200 products) folds its
// pools there side by side, while the engine's transaction waits for the checkpoints.
#include "core/stock/cost_engine.h"

namespace qirvane {

CostFoldWorker costFoldThreads();

}  // namespace qirvane
