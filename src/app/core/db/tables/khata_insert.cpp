/*
 * Overwrites one flag in the caller's companion, whatever it held, before the insert is built from
 * it.
 */
#include "khata_insert.h"

namespace qirvane {

db::KhatasCompanion khataInsert(QString id, QString businessId, QString partyId, db::KhatasCompanion others) {
  others.entriesLocalComplete = true;
  return db::KhatasCompanion::insert(std::move(id), std::move(businessId), std::move(partyId), std::move(others));
}

}  // namespace qirvane
