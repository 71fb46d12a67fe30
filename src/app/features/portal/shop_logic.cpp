/*
 * Turns lists of products and offers and two JSON texts into what the shop window shows. The
 * functions share no state and leave their input unchanged. Categories come out trimmed and the
 * product filter trims before comparing, so a category picked from the list finds its products.
 * JSON that does not parse, or is not an array, gives an empty result rather than an error.
 */
#include "features/portal/shop_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace qirvane {

QHash<QString, db::Offer> shopOfferByProduct(const QList<db::Offer>& offersNewestFirst) {
  QHash<QString, db::Offer> out;
  for (const db::Offer& o : offersNewestFirst) {
    const QString product = o.productId().value_or(QString());
    // The first offer met for a product wins, so the result is the newest one only if the caller
    // keeps the newest-first order.
    if (!product.isEmpty() && !out.contains(product)) out.insert(product, o);
  }
  return out;
}

QStringList shopCategories(const QList<db::Product>& products) {
  QStringList out;
  for (const db::Product& p : products) {
    const QString c = p.category().value_or(QString()).trimmed();
    if (!c.isEmpty() && !out.contains(c)) out.append(c);
  }
  // Plain code order: capitals before small letters.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
  return out;
}

QList<db::Product> shopVisibleProducts(const QList<db::Product>& products, const std::optional<QString>& category,
                                       const QString& search) {
  const QString term = search.trimmed().toLower();
  QList<db::Product> out;
  for (const db::Product& p : products) {
    // The chosen category is compared exactly and is not trimmed itself. An empty search text lets
    // each name pass.
    if (category && p.category().value_or(QString()).trimmed() != *category) continue;
    if (!term.isEmpty() && !p.name().toLower().contains(term)) continue;
    out.append(p);
  }
  return out;
}

// With a threshold of 5, a stock of 5 is few left and 5.5 is in stock. Zero is tested first, so it
// gives none whatever the threshold; without a threshold there is no few-left status.
ShopStockTag shopStockTag(double stock, std::optional<double> threshold) {
  if (stock <= 0) return ShopStockTag::none;
  if (threshold && stock <= *threshold) return ShopStockTag::fewLeft;
  return ShopStockTag::inStock;
}

namespace {
// A JSON value as the text a customer reads: strings as they are, numbers without a
// trailing ".0", true/false as words; null and containers give nothing.
QString shopJsonText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  // Fifteen significant digits turn 12.0 into "12" and keep 0.1 as "0.1"; from 1e15 on the text
  // switches to exponent form.
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
  if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}
}  // namespace

QList<std::pair<QString, QString>> customerVisibleExtras(const std::optional<QString>& extraJson) {
  QList<std::pair<QString, QString>> out;
  if (!extraJson) return out;
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(extraJson->toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return out;
  for (const QJsonValue& e : doc.array()) {
    if (!e.isObject()) continue;
    const QJsonObject o = e.toObject();
    // An entry without a type counts as text and is kept.
    const QString type = o.contains(QStringLiteral("type")) ? shopJsonText(o.value(QStringLiteral("type"))) : QStringLiteral("text");
    if (type == QLatin1String("photo")) continue;
    QJsonValue labelValue = o.value(QStringLiteral("label"));
    // The name steps in only when the label is missing or null. A label that is an empty string
    // does not fall back, and its row is dropped below.
    if (labelValue.isUndefined() || labelValue.isNull()) labelValue = o.value(QStringLiteral("name"));
    const QString label = shopJsonText(labelValue).trimmed();
    const QString value = shopJsonText(o.value(QStringLiteral("value"))).trimmed();
    if (!label.isEmpty() && !value.isEmpty()) out.append({label, value});
  }
  return out;
}

QStringList shopPhones(const std::optional<QString>& phonesJson) {
  QStringList out;
  QJsonParseError err{};
  // No stored value is read as an empty list.
  const QJsonDocument doc = QJsonDocument::fromJson(phonesJson.value_or(QStringLiteral("[]")).toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isString()) return {};  // a list that is not all text counts as malformed
    out.append(v.toString());
  }
  return out;
}

}  // namespace qirvane
