/*
 * Derives ids for stock rows and reads their JSON and colour columns leniently. The JSON readers
 * share parseOrDiscard, check the shape of the result and give an empty list when it doesn't fit,
 * with productPhotos first trying the single photo URL. sameVariantOptions compares options
 * through variantOptions and a normalised, sorted copy, so display text keeps its own case and
 * order.
 */
#include "core/db/tables/stock_sales_rules.h"
#include "core/db/tables/hex_colour.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/util/uuid.h"

namespace qirvane {

namespace stock_rules_detail {

using Json = nlohmann::ordered_json;

// Malformed text gives a discarded value instead of an exception; it is neither an array nor an
// object, so callers need only their shape test.
Json parseOrDiscard(const QString& text) { return Json::parse(text.toStdString(), nullptr, false); }

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// Options in a form that compares alike regardless of case, blanks and order.
QList<QPair<QString, QString>> normalised(const QString& json) {
  QList<QPair<QString, QString>> out;
  for (const auto& [k, v] : variantOptions(json)) out.append({k.trimmed().toLower(), v.trimmed().toLower()});
  // The ordered JSON type keeps keys as written, so sorting is what makes
  // {"Size":"M","Color":"Red"} equal {"color":"red","size":"m "}.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace stock_rules_detail

QString variationTypeSeedId(const QString& typeKey, const QString& businessId) {
  return derivedId(QStringLiteral("vtype"), typeKey + QLatin1Char(':') + businessId);
}

QString variationValueSeedId(const QString& typeKey, const QString& valueKey, const QString& businessId) {
  return derivedId(QStringLiteral("vval"), typeKey + QLatin1Char(':') + valueKey + QLatin1Char(':') + businessId);
}

QString legacyCategoryKey(const QString& category) { return category.trimmed().toLower(); }

QString legacyFolderId(const QString& category, const QString& businessId) {
  // Uses the normalised category, so " Shoes" and "shoes" lead to one folder id.
  return derivedId(QStringLiteral("pfolder"), legacyCategoryKey(category) + QLatin1Char(':') + businessId);
}

QString productCostPoolId(const QString& businessId, const QString& productId,
                          const std::optional<QString>& variantId) {
  // A readable joined key, not a hash. Without a variant it keeps the trailing bar, as in "b|p|".
  return businessId + QLatin1Char('|') + productId + QLatin1Char('|') + variantId.value_or(QString());
}

QStringList productPhotos(const QString& imagesJson, const std::optional<QString>& photoUrl) {
  using namespace stock_rules_detail;
  QStringList photos;
  const Json doc = parseOrDiscard(imagesJson);
  bool allTexts = doc.is_array();
  if (allTexts) {
    for (const auto& v : doc) {
      if (!v.is_string()) {
        // One element that isn't text rejects the whole array, including photos already collected,
        // and the fallback below applies. An empty array falls back as well.
        allTexts = false;
        break;
      }
      photos.append(qtext(v.get<std::string>()));
    }
  }
  if (allTexts && !photos.isEmpty()) return photos;
  if (photoUrl && !photoUrl->isEmpty()) return {*photoUrl};
  return {};
}

QList<ProductExtraField> productExtraFields(const QString& extraJson) {
  using namespace stock_rules_detail;
  QList<ProductExtraField> out;
  const Json doc = parseOrDiscard(extraJson);
  if (!doc.is_array()) return out;
  auto textAt = [](const Json& o, const char* key) -> std::optional<QString> {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return qtext(it->get<std::string>());
  };
  for (const auto& v : doc) {
    if (!v.is_object()) continue;
    const QString label = textAt(v, "label").value_or(QString());
    const QString value = textAt(v, "value").value_or(QString());
    // Blanks are trimmed only for this test; the stored label and value keep theirs.
    if (label.trimmed().isEmpty() || value.trimmed().isEmpty()) continue;
    out.append({label, value, textAt(v, "type").value_or(QStringLiteral("text"))});
  }
  return out;
}

VariantOptions variantOptions(const QString& optionsJson) {
  using namespace stock_rules_detail;
  VariantOptions out;
  const Json doc = parseOrDiscard(optionsJson);
  if (!doc.is_object()) return out;
  for (const auto& [name, value] : doc.items())
    out.append({qtext(name), value.is_string() ? qtext(value.get<std::string>()) : qtext(value.dump())});
  return out;
}

bool sameVariantOptions(const QString& optionsJsonA, const QString& optionsJsonB) {
  // Unreadable text normalises to no options, so it equals an empty object.
  return stock_rules_detail::normalised(optionsJsonA) == stock_rules_detail::normalised(optionsJsonB);
}

std::optional<quint32> folderColour(const std::optional<QString>& color) {
  const auto n = hexColourValue(color);
  if (!n) return std::nullopt;
  // Keeps the low 24 bits instead of rejecting longer values: "80FF0000" gives 0xFF0000. No alpha
  // is added, unlike expenseCategoryColour.
  return static_cast<quint32>(*n & 0xFFFFFFu);
}

}  // namespace qirvane
