#pragma once
// Rules that the stock and sales tables keep beyond their column definitions: the ids
// every device derives alike, the pool id of product_costs, and how readers take the
// JSON texts of products and variants and the colour of a folder.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace qirvane {

// ---- derived ids -----------------------------------------------------------------

// The id of a seeded variation type ("colour", or a former seed such as "size").
QString variationTypeSeedId(const QString& typeKey, const QString& businessId);
// The id of a seeded variation value under its type key.
QString variationValueSeedId(const QString& typeKey, const QString& valueKey, const QString& businessId);
// The folder a legacy category text becomes; the text is matched trimmed and in lower
// case, so every spelling of one category gives the same folder.
QString legacyCategoryKey(const QString& category);
QString legacyFolderId(const QString& category, const QString& businessId);

// The id of a cost pool: "business|product|variant", the variant part empty for the
// product's own pool.
QString productCostPoolId(const QString& businessId, const QString& productId,
                          const std::optional<QString>& variantId);

// ---- products ------------------------------------------------------------------------

// The photos of a product, cover first. Rows from before images_json hold only
// photo_url: when the array is unreadable, not an array of texts, or empty, a
// non-empty photo_url is the only photo.
QStringList productPhotos(const QString& imagesJson, const std::optional<QString>& photoUrl);

struct ProductExtraField {
  QString label;
  QString value;
  QString type;  // "text" when the entry names none
  bool operator==(const ProductExtraField&) const = default;
};
// The extra fields of a product; entries whose trimmed label or value is empty are
// skipped, unreadable JSON gives none.
QList<ProductExtraField> productExtraFields(const QString& extraJson);

// ---- variants ------------------------------------------------------------------------

using VariantOptions = QList<QPair<QString, QString>>;
// The options of a variant in stored order. A member value that is not a string is
// taken as its JSON text; text that is not a JSON object (or not JSON) is no options.
VariantOptions variantOptions(const QString& optionsJson);
// Two variants have the same options when names and values agree regardless of case,
// surrounding blanks and member order.
bool sameVariantOptions(const QString& optionsJsonA, const QString& optionsJsonB);

// ---- folders -------------------------------------------------------------------------

// A folder colour as an opaque RGB value (low 24 bits of the hexadecimal number, any
// "#" dropped); NULL, blank or unreadable text is no colour.
std::optional<quint32> folderColour(const std::optional<QString>& color);

}  // namespace qirvane
