#pragma once
// Pure functions over variant option sets, shared by the variant repository, the
// option library and the variation screens: the canonical key of an option set, the
// decoding of stored option text, every combination of up to three axes, and the
// display names of variation types and values in the three languages.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {

class Strings;

using OptionMap = QList<QPair<QString, QString>>;

struct VariantAxis {
  QString name;
  QStringList values;
};

struct VariantCombo {
  QString name;
  OptionMap options;
  friend bool operator==(const VariantCombo&, const VariantCombo&) = default;
};

inline constexpr int kMatrixMaxAxes = 3;
inline constexpr int kMatrixMaxCombos = 200;

// "name=value" pairs, trimmed and lower-cased, sorted and joined by "|".
QString variantOptionsKey(const OptionMap& options);
// The members of a JSON object text in document order, each value as text; anything
// else gives no options.
OptionMap decodeVariantOptions(const QString& text);
QList<VariantCombo> generateVariantMatrix(const QList<VariantAxis>& axes);

QString variationTypeLabel(const Strings& strings, const QString& typeKey);
QString variationTypeName(const Strings& strings, const db::VariationType& type);
QString variationValueLabel(const Strings& strings, const QString& typeKey, const QString& valueKey);
QString variationValueName(const Strings& strings, const db::VariationValue& value,
                           const std::optional<QString>& typeKey);
QString variationValueFallback(const QString& valueKey);

}  // namespace qirvane
