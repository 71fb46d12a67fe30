#pragma once
// "Make barcodes" of the labels screen: an in-store EAN-13 number for each product or
// variant that has no barcode, written one row after another. Each row is read again,
// in the same action as its write, so a barcode it got elsewhere since the screen
// opened (the product form, another device) is kept and becomes the row's code.
#include <QList>
#include <QString>

#include <optional>

#include "core/stock/label_codes.h"

namespace qirvane {

class AppDb;

struct LabelCodeTarget {
  QString productId;
  std::optional<QString> variantId;
};

struct LabelCodeOutcome {
  // Per target, in order: the code the row carries now (made here or found on the row),
  // none when it was skipped (gone, refused, or no free number).
  QList<std::optional<QString>> codes;
  int made = 0;      // numbers written here
  int found = 0;     // rows that had a barcode by now; nothing written for them
  bool failed = false;  // an error stopped the run; the rows before it stand
};

LabelCodeOutcome makeLabelBarcodes(AppDb& db, const QString& businessId, const QString& actorUserId,
                                   const QList<LabelCodeTarget>& targets, const DigitSource& digits = secureDigits());

}  // namespace qirvane
