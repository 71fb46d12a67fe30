#pragma once
// The insert form of a new khata. A khata made on this device (also when it is copied
// into another business) has every one of its entries here, so its insert always marks
// `entries_local_complete`; that mark lets the balance and installment rebuilds run
// from local entries. Writers of new khatas use this rather than the plain
// `KhatasCompanion::insert`, which leaves the flag to its column default.

#include "db/tables/khatas.h"

namespace qirvane {

db::KhatasCompanion khataInsert(QString id, QString businessId, QString partyId, db::KhatasCompanion others = {});

}  // namespace qirvane
