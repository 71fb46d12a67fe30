/*
 * Maps a typed unit field by field onto a new lot; nothing is checked here, and the code goes over
 * exactly as held.
 */
#include "core/stock/captured_unit.h"
#include "core/util/typed_text.h"

namespace qirvane {

LotUnit CapturedUnit::toLotUnit() const {
  LotUnit u;
  u.lotCode = code;
  u.imei2 = trimmedOrNone(imei2);
  u.serialNo = trimmedOrNone(serialNo);
  u.unitCostPaisa = unitCostPaisa;
  u.salePricePaisa = salePricePaisa;
  u.ptaStatus = ptaStatus;
  u.ptaGraceEnds = ptaGraceEnds;
  u.grade = trimmedOrNone(grade);
  u.note = trimmedOrNone(note);
  return u;
}

}  // namespace qirvane
