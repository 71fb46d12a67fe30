#pragma once
// How many changes the backend refused that the user has not looked at yet: each refusal
// not sent again (its history line is not a change of its own). The shell's chip and the
// home's banner read it, so a run that ends clean never reads as "all sent" while one waits.
#include <memory>

#include <QtGlobal>

#include "core/db/watch.h"

namespace qirvane {

class AppDb;

qint64 refusedChangeCount(AppDb& db);
std::shared_ptr<Watch<qint64>> watchRefusedChanges(AppDb& db);

}  // namespace qirvane
