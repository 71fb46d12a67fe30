#pragma once
// The whole-file balance rebuilds of phase1_queries.h in short transactions, for a job's
// connection after a first pull.
#include <functional>

#include "core/db/sqlite/sqlite.h"

namespace qirvane {

// recomputeAllBalances in transactions of its own (a range of khata keys each, then of
// party keys, the businesses' totals last): `between` runs after each commit, and a
// write made between two of them (which moves its own khata's, party's and business's
// figures) comes out as one transaction would leave it. `rowsPerStep`, when set, stands
// for the keys of each range.
void recomputeAllBalancesInSteps(sqlite::Connection& c, bool khatasFromEntries, const std::function<void()>& between,
                                 int rowsPerStep = 0);
// recomputeWalletBalances the same way, a range of wallets a transaction.
void recomputeWalletBalancesInSteps(sqlite::Connection& c, const std::function<void()>& between, int rowsPerStep = 0);

}  // namespace qirvane
