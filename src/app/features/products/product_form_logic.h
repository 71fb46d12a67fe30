#pragma once
// The product form's rules that need no screen: its more-info fields as stored JSON,
// the business's saved fields merged in, the unit and low-stock alert a save writes,
// and whether and how the item code is written.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "db/tables/custom_field_defs.h"

namespace qirvane {

// One more-info field of the form.
struct ProdExtra {
  QString label;
  QString type = QStringLiteral("text");  // "text", "number" or "photo"
  std::optional<QString> defId;           // the saved field it belongs to
  bool autoAdd = false;                   // offered on every new product
  QString value;                          // text, or a photo field's object key
  // The row's own name on the form, kept by its copies and no part of its value: two
  // fields with one label stay two rows, and a closed one is found again as itself.
  quint64 uid = nextUid();
  static quint64 nextUid() {
    static quint64 last = 0;
    return ++last;
  }
  bool isPhoto() const { return type == u"photo"; }
  bool hasValue() const { return !value.trimmed().isEmpty(); }
  friend bool operator==(const ProdExtra& a, const ProdExtra& b) {
    return a.label == b.label && a.type == b.type && a.defId == b.defId && a.autoAdd == b.autoAdd && a.value == b.value;
  }
};

// The stored list; anything unreadable gives no fields at all.
QList<ProdExtra> decodeProductExtras(const QString& json);
// The fields that hold a value, in form order: label, type and value ("[]" when none).
QString encodeProductExtras(const QList<ProdExtra>& fields);
// The business's saved fields: a field of the same label (any case, blanks trimmed)
// takes the definition's id; a missing one is appended empty.
void mergeAutoFields(QList<ProdExtra>& fields, const QList<db::CustomFieldDef>& defs);
// A copied product's fields: a field of exactly that label takes the copied text, any
// other is appended; copied photos come without their photo.
void mergeCopiedFields(QList<ProdExtra>& fields, const QList<ProdExtra>& copied);

// The unit a save writes: the typed unit, or "piece" when none is typed or a new
// product's form hides the unit.
QString productFormUnit(const QString& typed, bool isNew, bool unitSectionOn);
// The low-stock alert a save writes: the typed number when it reads as a finite one.
std::optional<double> productFormAlert(const QString& typed);

// What the save writes as the product number.
struct ProductNoWrite {
  bool write = false;  // false: a new product gets none, an edit keeps what it has
  std::optional<qint64> number;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
  friend bool operator==(const ProductNoWrite&, const ProductNoWrite&) = default;
};
struct ProductNoOriginal {
  std::optional<qint64> number;
  std::optional<QString> prefix;
  std::optional<QString> suffix;
};
// The typed item code read against the section being shown, a new product or the
// edited product's own parts; nextFor gives the next free number for a prefix.
ProductNoWrite decideProductNo(const QString& typed, bool sectionOn, bool isNew, const ProductNoOriginal& original,
                               const std::function<qint64(const std::optional<QString>& prefix)>& nextFor);

}  // namespace qirvane
