#pragma once
// One serial-numbered unit (a phone with its IMEI, any item with its own code) as typed
// while taking goods into stock; it becomes one stock lot.
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/repos/lot_repo.h"

namespace qirvane {

struct CapturedUnit {
  QString code;  // the lot code: IMEI, serial or own code
  QString imei2;
  QString serialNo;
  std::optional<QString> ptaStatus;
  std::optional<QDateTime> ptaGraceEnds;
  QString grade;
  QString note;
  std::optional<qint64> unitCostPaisa;  // none: the line's cost applies
  std::optional<qint64> salePricePaisa;

  // Texts other than the code and the PTA status are trimmed; an empty one becomes none.
  LotUnit toLotUnit() const;
  friend bool operator==(const CapturedUnit&, const CapturedUnit&) = default;
};

}  // namespace qirvane
