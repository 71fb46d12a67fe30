#include "core/stock/captured_unit.h"

namespace qirvane {

namespace {
std::optional<QString> trimmedOrNone(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}
}  // namespace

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
