#pragma once
// A device of the two-device tests whose engine refolds the cost pools of the stock it
// pulls, as the application's does (fold), or leaves them as pulled.
#include <QHash>
#include <QSet>

#include "core/stock/cost_engine.h"
#include "two_devices.h"

namespace qirvane::meet_test {

inline void foldPulledCosts(test::Device& d, bool fold) {
  d.engine->hooks.recomputeProductCosts = nullptr;
  d.engine->hooks.rebuildAllProductCosts = nullptr;
  if (!fold) return;
  d.engine->hooks.recomputeProductCosts = [](AppDb& db, const QStringList& ids, const QHash<QString, QDateTime>& floors) {
    CostRecompute how;
    how.changedFloors = floors;
    recomputeProductCosts(db.connection(), QSet<QString>(ids.begin(), ids.end()), how);
  };
  d.engine->hooks.rebuildAllProductCosts = [](AppDb& db, const QString& business) { rebuildAllProductCosts(db.connection(), business); };
}

}  // namespace qirvane::meet_test
