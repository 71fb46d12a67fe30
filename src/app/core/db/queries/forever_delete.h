#pragma once
// "Delete forever" of trashed parties, khatas, entries and products on this device:
// whole, or finished at the next start. A khata can hold thousands of entries, so its
// entries go in short transactions (a write of the UI waits for one slice at most); the
// roots are fixed once, in the first transaction, as the ones still in the trash then (a
// row restored meanwhile, here or by a pull, stays with everything under it), and the
// same transaction marks the delete in the settings. Each later slice goes on from the
// mark; the last one removes the roots with the mark. A delete cut short (the program
// ended, the job cancelled) is finished from its mark by finishPending at the next
// start, before any screen reads a khata whose entries are half gone.
#include <QString>

#include "core/db/long_job.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::foreverdelete {

// Deletes the roots of `sets` that are trashed rows of the business, with their subtree.
// Answers false when none was left in the trash (nothing deleted, nothing marked).
bool run(sqlite::Connection& c, const QString& businessId, const harddelete::SubtreeSets& sets, const LongJobControl& control = {},
         int sliceSize = 500);
// Finishes every marked delete; returns how many.
int finishPending(sqlite::Connection& c, const LongJobControl& control = {});
bool hasPending(sqlite::Connection& c);

}  // namespace qirvane::foreverdelete
