/*
 * Builds product variants from option axes and turns option data into comparable keys and readable
 * labels. The matrix generator cleans the axes and then counts through their values, while the
 * decoder restores options from stored JSON in the order they were written. The label functions
 * prefer a name stored on the row, then a translated text, then a built-in English word, and at
 * last the raw key.
 */
#include "core/repos/variant_matrix.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

#include "core/l10n/strings.h"

namespace qirvane {

namespace {

// An unknown key is its own label: "colour" gives "Colour", but "material" stays "material".
QString typeFallback(const QString& key) {
  static const QHash<QString, QString> labels{{QStringLiteral("colour"), QStringLiteral("Colour")},
                                             {QStringLiteral("size"), QStringLiteral("Size")},
                                             {QStringLiteral("storage"), QStringLiteral("Storage")},
                                             {QStringLiteral("weight"), QStringLiteral("Weight")}};
  return labels.value(key, key);
}

// Whole numbers lose their decimal part, so 42.0 becomes "42". Others are written with 17
// significant digits, enough to give back the same double, so 0.1 reads "0.10000000000000001".
// Arrays and objects become compact JSON.
QString plainText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return v.toString();
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return QStringLiteral("null");
    case QJsonValue::Double: {
      const double d = v.toDouble();
      if (d == double(qint64(d))) return QString::number(qint64(d));
      return QString::number(d, 'g', 17);
    }
    default:
      return QString::fromUtf8(QJsonDocument(v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()))
                                   .toJson(QJsonDocument::Compact));
  }
}

}  // namespace

// Two option sets that differ only in order, letter case or outer spaces get the same key: Size=M
// with Colour=Red gives "colour=red|size=m" either way round.
QString variantOptionsKey(const OptionMap& options) {
  QStringList parts;
  for (const auto& [k, v] : options) parts.append(k.trimmed().toLower() + QLatin1Char('=') + v.trimmed().toLower());
  std::sort(parts.begin(), parts.end());
  return parts.join(QLatin1Char('|'));
}

OptionMap decodeVariantOptions(const QString& text) {
  // QJsonObject sorts its members, so document order is recovered from the text.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject()) return {};
  const QJsonObject object = doc.object();
  QList<QPair<qsizetype, QString>> order;
  for (auto it = object.begin(); it != object.end(); ++it) {
    // Encoding the key as JSON again gives it the escapes it is expected to have in the text;
    // cutting off the array brackets leaves "Size" in its quotes, followed by a colon. In
    // {"Size":"M","Colour":"Red"} the finds are at 1 and 12, so Size comes first although the
    // object lists Colour first. The colon has to follow the key directly, as in compact JSON.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{it.key()}).toJson(QJsonDocument::Compact));
    const QString needle = quoted.mid(1, quoted.size() - 2) + QLatin1Char(':');
    order.append({text.indexOf(needle), it.key()});
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  OptionMap out;
  for (const auto& [pos, key] : order) out.append({key, plainText(object.value(key))});
  return out;
}

QList<VariantCombo> generateVariantMatrix(const QList<VariantAxis>& axes) {
  QList<VariantAxis> accepted;
  for (const auto& axis : axes) {
    // Only accepted axes count towards the limit, so one with a blank name or without usable
    // values takes no place.
    if (accepted.size() == kMatrixMaxAxes) break;
    const QString name = axis.name.trimmed();
    if (name.isEmpty()) continue;
    QStringList values;
    QStringList seen;
    for (const auto& raw : axis.values) {
      const QString v = raw.trimmed();
      // Values are compared without regard to case and the first spelling stays: "Red" and " red "
      // give one "Red".
      if (v.isEmpty() || seen.contains(v.toLower())) continue;
      seen.append(v.toLower());
      values.append(v);
    }
    if (values.isEmpty()) continue;
    accepted.append({name, values});
  }
  // Without this return the loop below would still produce one combination, with no options and an
  // empty name.
  if (accepted.isEmpty()) return {};
  QList<VariantCombo> out;
  QList<int> at(accepted.size(), 0);
  while (out.size() < kMatrixMaxCombos) {
    VariantCombo combo;
    QStringList names;
    for (qsizetype i = 0; i < accepted.size(); ++i) {
      combo.options.append({accepted[i].name, accepted[i].values[at[i]]});
      names.append(accepted[i].values[at[i]]);
    }
    combo.name = names.join(QStringLiteral(" \u00b7 "));
    out.append(combo);
    // Counts like an odometer with the last axis turning fastest: sizes S, M and colours Red, Blue
    // give S Red, S Blue, M Red, M Blue. When the index falls below zero, every axis has wrapped
    // and all combinations are out. Otherwise the loop stops at kMatrixMaxCombos and the rest are
    // left out.
    qsizetype i = accepted.size() - 1;
    for (; i >= 0; --i) {
      if (++at[i] < accepted[i].values.size()) break;
      at[i] = 0;
    }
    if (i < 0) break;
  }
  return out;
}

QString variationTypeLabel(const Strings& strings, const QString& typeKey) {
  return textOr(strings.extraTexts(), QStringLiteral("varType_") + typeKey, typeFallback(typeKey));
}

// A name on the row wins over the translated label; with neither name nor key the result is empty.
QString variationTypeName(const Strings& strings, const db::VariationType& type) {
  const QString name = type.name().value_or(QString()).trimmed();
  if (!name.isEmpty()) return name;
  if (type.key()) return variationTypeLabel(strings, *type.key());
  return {};
}

QString variationValueFallback(const QString& valueKey) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("s"), QStringLiteral("S")},         {QStringLiteral("m"), QStringLiteral("M")},
      {QStringLiteral("l"), QStringLiteral("L")},         {QStringLiteral("xl"), QStringLiteral("XL")},
      {QStringLiteral("black"), QStringLiteral("Black")}, {QStringLiteral("white"), QStringLiteral("White")},
      {QStringLiteral("red"), QStringLiteral("Red")},     {QStringLiteral("blue"), QStringLiteral("Blue")},
      {QStringLiteral("green"), QStringLiteral("Green")}, {QStringLiteral("yellow"), QStringLiteral("Yellow")},
      {QStringLiteral("grey"), QStringLiteral("Grey")},   {QStringLiteral("brown"), QStringLiteral("Brown")}};
  return labels.value(valueKey, valueKey);
}

// The type is part of the lookup key, as in "varVal_size_m", so the same value key can have a
// different text under another type.
QString variationValueLabel(const Strings& strings, const QString& typeKey, const QString& valueKey) {
  return textOr(strings.extraTexts(), QStringLiteral("varVal_") + typeKey + QLatin1Char('_') + valueKey,
                variationValueFallback(valueKey));
}

QString variationValueName(const Strings& strings, const db::VariationValue& value,
                           const std::optional<QString>& typeKey) {
  const QString text = value.value().value_or(QString()).trimmed();
  if (!text.isEmpty()) return text;
  // Without a type key the lookup uses an empty type, as in "varVal__m".
  if (value.key()) return variationValueLabel(strings, typeKey.value_or(QString()), *value.key());
  return {};
}

}  // namespace qirvane
