/*
 * Turns stored product and folder rows into the values and label keys a product page shows,
 * without touching the database or a widget. Each function stands alone and keeps no state.
 * Missing or malformed data leads to a fallback or to a left-out row rather than an error: photos
 * fall back to the single url, and the folder path falls back to the category.
 */
#include "features/common/stock/product_detail_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/repos/product_repo.h"

namespace qirvane {

QStringList productPhotoList(const db::Product& p) {
  QStringList keys;
  for (const QString& k : ProductRepo::imagesOf(p.imagesJson()))
    if (!k.isEmpty()) keys << k;
  if (!keys.isEmpty()) return keys;
  const QString url = p.photoUrl().value_or(QString());
  return url.isEmpty() ? QStringList{} : QStringList{url};
}

QList<ProductExtraRow> productExtraRows(const db::Product& p) {
  const QJsonDocument doc = QJsonDocument::fromJson(p.extraJson().toUtf8());
  // Malformed JSON gives a null document, which is not an array either, so it ends here too.
  if (!doc.isArray()) return {};
  QList<ProductExtraRow> texts, photos;
  for (const QJsonValue& v : doc.array()) {
    const QJsonObject o = v.toObject();
    // Going through QVariant lets a number serve as text, so a value of 12 becomes "12". An array
    // element that is no object gives empty strings and is skipped below.
    const QString label = o.value(QStringLiteral("label")).toVariant().toString();
    const QString value = o.value(QStringLiteral("value")).toVariant().toString();
    if (label.trimmed().isEmpty() || value.trimmed().isEmpty()) continue;
    const bool photo = o.value(QStringLiteral("type")).toString() == u"photo";
    (photo ? photos : texts) << ProductExtraRow{label, value, photo};
  }
  return texts + photos;
}

ProductStockState productStockState(double stock, const std::optional<double>& threshold) {
  // Out is tested first, as a stock of 0 also lies under a positive threshold. With a threshold of
  // 5, 0 is out, 5 is low and 5.5 is ok.
  if (stock <= 0) return ProductStockState::out;
  if (threshold && stock <= *threshold) return ProductStockState::low;
  return ProductStockState::ok;
}

std::optional<QString> productFolderPath(const db::Product& p, const QList<db::ProductFolder>& folders) {
  if (p.folderId() && !folders.isEmpty()) {
    QHash<QString, QString> names;
    for (const auto& f : folders) names.insert(f.id(), f.name());
    QStringList chain = folderChain(*p.folderId(), folderParentIndex(folders));
    std::reverse(chain.begin(), chain.end());
    QStringList parts;
    // Ids without a known name are left out of the path; when none has a name, the category takes
    // over.
    for (const QString& id : chain)
      if (names.contains(id)) parts << names.value(id);
    if (!parts.isEmpty()) return parts.join(QStringLiteral(" \u203A "));
  }
  const QString category = p.category().value_or(QString()).trimmed();
  if (!category.isEmpty()) return category;
  return std::nullopt;
}

ProductProfit productProfit(qint64 pricePaisa, qint64 avgCostPaisa) {
  ProductProfit out;
  out.marginPaisa = pricePaisa - avgCostPaisa;
  // The percentage is taken on the cost, not on the price: a price of 150 and a cost of 120 give a
  // margin of 30 and 25 percent. A cost of 0 or less leaves it unset, which also avoids dividing
  // by zero.
  if (avgCostPaisa > 0) out.percent = qint64(std::round(double(out.marginPaisa) * 100.0 / double(avgCostPaisa)));
  return out;
}

QList<ProductDetailRow> productDetailRows(const db::Product& p, bool unitsHidden) {
  const QString suffix = unitsHidden || p.unit().isEmpty() ? QString() : QLatin1Char(' ') + p.unit();
  QList<ProductDetailRow> rows;
  if (!unitsHidden) rows << ProductDetailRow{QStringLiteral("unitLabel"), p.unit()};
  const QString packUnit = p.packUnit().value_or(QString());
  // The size test also guards the dereference below. A size of 12 with the unit "pcs" reads "1 box
  // = 12 pcs", or "1 box = 12" when units are hidden.
  if (!packUnit.isEmpty() && p.packSize().value_or(0) > 0)
    rows << ProductDetailRow{QStringLiteral("packLabel"),
                             QStringLiteral("1 ") + packUnit + QStringLiteral(" = ") + formatQty(*p.packSize()) + suffix};
  const QString barcode = p.barcode().value_or(QString());
  if (!barcode.isEmpty()) rows << ProductDetailRow{QStringLiteral("barcode"), barcode};
  if (p.lowStockThreshold())
    rows << ProductDetailRow{QStringLiteral("thresholdLabel"), formatQty(*p.lowStockThreshold()) + suffix};
  if (p.reorderQty()) rows << ProductDetailRow{QStringLiteral("reorderQtyLabel"), formatQty(*p.reorderQty()) + suffix};
  return rows;
}

}  // namespace qirvane
