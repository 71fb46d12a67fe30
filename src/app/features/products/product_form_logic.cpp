/*
 * Turns what the product form holds or the user types into the values a save writes, apart from
 * any widget. The stored JSON is decoded into a list of ProdExtra, the merge functions then edit
 * that list in place, and the encoder turns it back into JSON, dropping fields without a value.
 * Unit, alert and item code are each worked out from typed text plus flags for the form's state.
 */
#include "features/products/product_form_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "core/format/khata_phone.h"

namespace qirvane {

namespace {
// Numbers keep up to 15 significant digits, so 12.5 reads "12.5" and 42 reads "42". Null, missing,
// array and object values give an empty text.
QString jsonText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}
bool hasDigit(const QString& s) {
  for (const QChar c : s)
    if (c >= u'0' && c <= u'9') return true;
  return false;
}
}  // namespace

// Neither the definition id nor autoAdd is in the JSON, so decoded fields start without them;
// mergeAutoFields can attach the id by label.
QList<ProdExtra> decodeProductExtras(const QString& json) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return {};
  QList<ProdExtra> out;
  for (const QJsonValue& v : doc.array()) {
    // One item that is no object discards the whole list, including the fields already read.
    if (!v.isObject()) return {};
    const QJsonObject o = v.toObject();
    ProdExtra e;
    e.label = jsonText(o.value(QStringLiteral("label")));
    e.type = o.contains(QStringLiteral("type")) ? jsonText(o.value(QStringLiteral("type"))) : QStringLiteral("text");
    e.value = jsonText(o.value(QStringLiteral("value")));
    out << e;
  }
  return out;
}

QString encodeProductExtras(const QList<ProdExtra>& fields) {
  QJsonArray arr;
  for (const ProdExtra& f : fields) {
    if (!f.hasValue()) continue;
    QJsonObject o;
    o.insert(QStringLiteral("label"), f.label);
    o.insert(QStringLiteral("type"), f.type);
    // A photo's value is an object key and must stay exactly as it is; typed text loses its outer
    // blanks.
    o.insert(QStringLiteral("value"), f.isPhoto() ? f.value : f.value.trimmed());
    arr.append(o);
  }
  // Keys in the order label, type, value: QJsonObject sorts them, and those three
  // happen to sort that way.
  return QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

// Appended fields take part in later matches: with an empty list, definitions "Size" and "size "
// give one field, which keeps the first one's id.
void mergeAutoFields(QList<ProdExtra>& fields, const QList<db::CustomFieldDef>& defs) {
  for (const db::CustomFieldDef& d : defs) {
    const QString key = d.label().trimmed().toLower();
    bool matched = false;
    for (ProdExtra& f : fields)
      if (f.label.trimmed().toLower() == key) {
        if (!f.defId) f.defId = d.id();
        matched = true;
        break;
      }
    if (!matched) fields << ProdExtra{d.label(), d.type(), d.id(), true, QString()};
  }
}

void mergeCopiedFields(QList<ProdExtra>& fields, const QList<ProdExtra>& copied) {
  // Taken by value, so clearing a photo leaves the caller's list alone.
  for (ProdExtra c : copied) {
    if (c.isPhoto()) c.value.clear();
    bool merged = false;
    for (ProdExtra& f : fields)
      if (f.label == c.label) {
        // Only the value is taken over; the form's field keeps its own type, definition id and
        // uid.
        f.value = c.value;
        merged = true;
        break;
      }
    if (!merged) fields << c;
  }
}

QString productFormUnit(const QString& typed, bool isNew, bool unitSectionOn) {
  const QString unit = typed.trimmed();
  if (unit.isEmpty() || (isNew && !unitSectionOn)) return QStringLiteral("piece");
  return unit;
}

std::optional<double> productFormAlert(const QString& typed) {
  bool ok = false;
  const double value = typed.trimmed().toDouble(&ok);
  return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// An empty result ({}) means write nothing, while write = true with empty parts clears the number.
// nextFor is called only when a prefix came without a number.
ProductNoWrite decideProductNo(const QString& typed, bool sectionOn, bool isNew, const ProductNoOriginal& original,
                               const std::function<qint64(const std::optional<QString>& prefix)>& nextFor) {
  if (!sectionOn) return {};
  const KhataNoInput in = parseKhataNoInput(typed.trimmed());
  if (in.number) return {true, in.number, in.prefix, in.suffix};
  if (!in.prefix) return {true, std::nullopt, std::nullopt, std::nullopt};  // cleared: no number
  const QString prefix = *in.prefix;
  if (isNew) {
    if (hasDigit(prefix)) return {true, std::nullopt, std::nullopt, std::nullopt};
    return {true, nextFor(prefix), prefix, std::nullopt};
  }
  const QString up = prefix.toUpper();
  // The typed text still matches one of the product's own parts: with the stored prefix "AB",
  // typing "ab" writes nothing and the old number stays instead of a new one being drawn.
  if (up == original.prefix.value_or(QString()).toUpper() || up == original.suffix.value_or(QString()).toUpper() || hasDigit(prefix))
    return {};
  return {true, nextFor(prefix), prefix, std::nullopt};
}

}  // namespace qirvane
