#pragma once
// What the customer's shop window decides without widgets: the products' photo keys,
// each product's newest running offer, the category list, the search and category
// filter, the stock word, the extra details a customer may read and the shop's phones.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "db/tables/offers.h"
#include "db/tables/products.h"

namespace qirvane {

// The newest running offer of each product (offers come newest first); offers without
// a product are left out.
QHash<QString, db::Offer> shopOfferByProduct(const QList<db::Offer>& offersNewestFirst);

// The trimmed, non-empty categories without duplicates (exact comparison), in plain
// character-code order.
QStringList shopCategories(const QList<db::Product>& products);

// The products, in their order, of the category (when chosen; compared with the trimmed
// category) whose name holds the search text (trimmed, any letter case).
QList<db::Product> shopVisibleProducts(const QList<db::Product>& products, const std::optional<QString>& category,
                                       const QString& search);

// A stock status only, never a quantity: none at zero or below, "few left" at or under
// the threshold, otherwise "in stock".
enum class ShopStockTag { none, fewLeft, inStock };
ShopStockTag shopStockTag(double stock, std::optional<double> threshold);

// The (label, value) rows of a product's extra fields a customer may read: objects that
// are not photos, with a label (or name) and a value, both trimmed and not empty.
QList<std::pair<QString, QString>> customerVisibleExtras(const std::optional<QString>& extraJson);

// The phone texts of a shop's phones_json list; anything malformed gives none.
QStringList shopPhones(const std::optional<QString>& phonesJson);

}  // namespace qirvane
