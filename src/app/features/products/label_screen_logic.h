#pragma once
// What the labels screen works out from its rows and the label settings, without widgets: each
// row's count, saved barcode and label, the runs to print, the title's count and the
// facts about the codes that will print.
#include <QList>
#include <QString>

#include <optional>

#include "core/stock/label_spec.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

namespace qirvane {

struct LabelRow {
  db::Product product;
  std::optional<db::ProductVariant> variant;
  QString countText;
  std::optional<QString> madeBarcode;  // made and saved on this visit

  QString key() const;
  QString name() const;
  // The trimmed count as a whole number; 0 when blank, not a number or negative.
  int qty() const;
  // The first non-blank of the made, the variant's and the product's barcode.
  std::optional<QString> savedBarcode() const;
  qint64 pricePaisa() const;
  LabelItem itemFor(const LabelSpec& spec) const;
};

// The label settings everything on the screen uses: the saved barcode wherever there is one.
LabelSpec effectiveLabelSpec(LabelSpec spec);
// One run per row with a count above 0, in order.
QList<LabelRun> labelRunsOf(const QList<LabelRow>& rows, const LabelSpec& spec);
// "n labels" on a roll, "n labels · m sheets" on a sheet.
QString labelCountTitle(const QList<LabelRow>& rows, const LabelSpec& spec, const QString& labelsWord, const QString& sheetsWord);

struct LabelCodeFacts {
  QList<LabelCodeKind> kinds;  // distinct, in row order
  bool tooSmall = false;
  bool tooSmallNoCode = false;
};
LabelCodeFacts labelCodeFactsOf(const QList<LabelRow>& rows, const LabelSpec& spec, const QString& shopName, const QString& currency);

}  // namespace qirvane
