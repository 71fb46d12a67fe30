/*
 * Turns what is typed for one stock-in line into the purchase line that gets saved, reads and
 * writes extras and statuses as JSON text, and keeps track of which lines of one product are
 * chosen on the item page. A line's quantity lives only in its two texts: packs, loose units, base
 * quantity and amount are parsed from them at each call. The chooser moves shared line objects
 * between the base place, the chosen types and the lines put aside, and changes their texts in
 * place, so the bill holding the same objects sees the new values at once.
 */
#include "features/common/stock/stock_in_line.h"
#include "features/common/stock/stock_in_item_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

#include <cmath>

#include "core/format/money_format.h"
#include "core/format/quantity.h"
#include "core/util/rounding.h"

namespace qirvane {

namespace {

double qtyOf(const QString& text) { return qtyFromText(text); }

// Zero and less become empty text, so a cleared quantity leaves a blank field.
QString filled(double v) { return v > 0 ? formatQty(v) : QString(); }

// A JSON value as text: strings as they are, numbers and flags in their text form.
QString jsonText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Up to 15 significant digits: 12 gives "12" and 0.1 gives "0.1", without a binary tail.
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    default: return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
  }
}

QString variantText(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toString() : QString(); }

}  // namespace

StockInLine::StockInLine(db::Product p, std::optional<db::ProductVariant> v) : product(std::move(p)), variant(std::move(v)) {}

// Needs a pack size above 0 and a pack unit that is not blank. The divisions by the pack size in
// setBase and toPurchaseLine rely on this check.
bool StockInLine::packed() const {
  return product.packSize().value_or(0) > 0 && !product.packUnit().value_or(QString()).trimmed().isEmpty();
}
double StockInLine::packs() const { return qtyOf(packsText); }
double StockInLine::loose() const { return qtyOf(looseText); }
// With packs of 12, "2" packs and "3" loose give 27. When the product is not packed, the packs
// text is ignored.
double StockInLine::baseQty() const {
  return packed() ? packs() * product.packSize().value_or(0) + loose() : loose();
}
QString StockInLine::itemName() const {
  return variant ? product.name() + QStringLiteral(" · ") + variant->name() : product.name();
}
std::optional<QString> StockInLine::variantId() const {
  return variant ? std::optional<QString>(variant->id()) : std::nullopt;
}
// Goes through the purchase line, so the total shown has the same rounding as the one saved.
qint64 StockInLine::totalPaisa() const { return toPurchaseLine().amountPaisa(); }

// With packs of 12, 27 becomes "2" and "3", 24 becomes "2" and blank, and 5 becomes blank and "5".
void StockInLine::setBase(double base) {
  if (!packed()) {
    looseText = filled(base);
    return;
  }
  const double size = product.packSize().value_or(0);
  const double whole = std::floor(base / size);
  packsText = whole >= 1 ? formatQty(whole) : QString();
  // A negative base makes `whole` negative; the max keeps it from adding packs back, so both texts
  // end up blank.
  looseText = filled(base - std::max(whole, 0.0) * size);
}

// Leaves the other text alone: with packs of 12 and 3 loose, the base quantity goes from 3 to 15.
void StockInLine::bumpOne() {
  if (packed()) packsText = formatQty(packs() + 1);
  else looseText = formatQty(loose() + 1);
}

PurchaseLine StockInLine::toPurchaseLine(const std::optional<QString>& rateOverride) const {
  PurchaseLine l;
  // An override is text in the same form as rateText and counts for this result only; the line
  // keeps its own rate.
  const qint64 rate = paisaFromText(rateOverride.value_or(rateText));
  for (const CapturedUnit& u : units) l.units.append(u.toLotUnit());
  if (!packed()) {
    l.qty = loose();
    l.unit = product.unit();
    l.ratePaisa = rate;
  } else if (loose() == 0 && packs() > 0) {
    // Whole packs keep the pack as their unit, so the typed rate per pack goes through without
    // rounding.
    l.qty = packs();
    l.unit = product.packUnit().value_or(QString()).trimmed();
    l.ratePaisa = rate;
  } else {
    // Stated in base units: the per-unit rate is rounded, the amount is kept exact so
    // that the bill, the item and the cost intake all carry the price typed per pack.
    const double base = baseQty();
    // With 10000 paisa per pack of 12, one pack and 3 loose are 15 units: 10000 * 15 / 12 = 12500.
    // The unit rate rounds to 833, and 833 * 15 would give only 12495, hence the exact amount.
    const qint64 amount = roundHalfAwayPaisa(double(rate) * base / product.packSize().value_or(1));
    l.qty = base;
    l.unit = product.unit();
    // A packed line with nothing typed also comes here, with a base of 0; its rate is 0 instead of
    // a division by zero.
    l.ratePaisa = base > 0 ? roundHalfAwayPaisa(double(amount) / base) : 0;
    l.exactAmountPaisa = amount;
  }
  l.productId = product.id();
  l.variantId = variantId();
  l.itemName = itemName();
  l.condition = condition;
  l.status = status;
  l.extraJson = encodeStockInExtras(extras);
  l.toStock = toShelf;
  return l;
}

// Entries with a blank label or value are dropped, and a missing type is written as "text". With
// nothing to keep, the result is "[]".
QString encodeStockInExtras(const QList<QVariantMap>& extras) {
  QJsonArray out;
  for (const QVariantMap& m : extras) {
    const QString value = variantText(m.value(QStringLiteral("value"))).trimmed();
    if (value.isEmpty()) continue;
    const QString label = variantText(m.value(QStringLiteral("label"))).trimmed();
    if (label.isEmpty()) continue;
    const QVariant type = m.value(QStringLiteral("type"));
    QJsonObject o;
    o.insert(QStringLiteral("label"), label);
    o.insert(QStringLiteral("type"), type.isValid() && !type.isNull() ? type.toString() : QStringLiteral("text"));
    o.insert(QStringLiteral("value"), value);
    out.append(o);
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array gives an empty list. An entry without a label is skipped, while
// one with an empty value is kept.
QList<QVariantMap> decodeStockInExtras(const QString& text) {
  QList<QVariantMap> out;
  const QString t = text.trimmed();
  if (t.isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
  if (!doc.isArray()) return out;
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const QString label = jsonText(o.value(QStringLiteral("label")));
    if (label.trimmed().isEmpty()) continue;
    const QJsonValue type = o.value(QStringLiteral("type"));
    out.append(QVariantMap{{QStringLiteral("label"), label},
                           {QStringLiteral("type"), type.isUndefined() || type.isNull() ? QStringLiteral("text") : jsonText(type)},
                           {QStringLiteral("value"), jsonText(o.value(QStringLiteral("value")))}});
  }
  return out;
}

// ---- statuses ----------------------------------------------------------------------------

QString stockInStatusesKey(const QString& businessId) { return QStringLiteral("stockin.statuses:") + businessId; }

QList<StockInStatus> parseStockInStatuses(const std::optional<QString>& text) {
  // The built-in pair carries no name of its own: its labels follow the language.
  QList<StockInStatus> out = builtInStockInStatuses();
  for (StockInStatus& s : out) s.name.clear();
  const QString t = text.value_or(QString()).trimmed();
  if (t.isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(t.toUtf8());
  if (!doc.isArray()) return out;
  // The built-in keys count as seen from the start, so a stored entry cannot replace them. Of two
  // entries with the same key, the first wins.
  QSet<QString> seen{QStringLiteral("received"), QStringLiteral("pending")};
  for (const QJsonValue& v : doc.array()) {
    if (!v.isObject()) continue;
    const QJsonObject o = v.toObject();
    const QString key = jsonText(o.value(QStringLiteral("key"))).trimmed();
    if (key.isEmpty() || seen.contains(key)) continue;
    seen.insert(key);
    const QJsonValue shelf = o.value(QStringLiteral("on_shelf"));
    // Only an explicit false keeps a status off the shelf; a missing flag or one of another type
    // means on the shelf.
    out.append({key, jsonText(o.value(QStringLiteral("name"))).trimmed(), !(shelf.isBool() && !shelf.toBool())});
  }
  return out;
}

QString encodeStockInStatuses(const QList<StockInStatus>& statuses) {
  QJsonArray out;
  for (const StockInStatus& s : statuses) {
    if (s.key == u"received" || s.key == u"pending") continue;
    QJsonObject o;
    o.insert(QStringLiteral("key"), s.key);
    // An empty name is stored as null, which jsonText reads back as empty.
    o.insert(QStringLiteral("name"), s.name.isEmpty() ? QJsonValue() : QJsonValue(s.name));
    o.insert(QStringLiteral("on_shelf"), s.intoStock);
    out.append(o);
  }
  return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

QString stockInStatusLabel(const Strings& s, const StockInStatus& status) {
  return stockInStatusLabelFor(s, status.key, {status});
}

// No key, a blank key and a key that is not in the list all give none.
std::optional<StockInStatus> stockInStatusFor(const QList<StockInStatus>& statuses, const std::optional<QString>& key) {
  if (!key || key->trimmed().isEmpty()) return std::nullopt;
  for (const StockInStatus& s : statuses)
    if (s.key == *key) return s;
  return std::nullopt;
}

}  // namespace qirvane

// ---- the lines of one product on the item page ----------------------------------------

namespace qirvane {

// The first line without a type and the first line of each type are held.
StockInItemLines::StockInItemLines(const QList<StockInLinePtr>& handed) {
  for (const auto& l : handed) {
    if (!l->variant) {
      if (!base_) base_ = l;
    } else if (!hasVariant(l->variant->id())) {
      varLines_ << l;
    }
  }
  // Settled after the loop, because it depends on whether any type came along. A new base line
  // that came alone does not stand, so the first type chosen will take its quantity.
  baseStands_ = base_ && (base_->stored || !varLines_.isEmpty());
}

bool StockInItemLines::hasVariant(const QString& variantId) const { return bool(lineOf(variantId)); }

// Looks at chosen lines only; a type whose line was put aside counts as not chosen.
StockInLinePtr StockInItemLines::lineOf(const QString& variantId) const {
  for (const auto& l : varLines_)
    if (l->variant && l->variant->id() == variantId) return l;
  return nullptr;
}

QList<StockInLinePtr> StockInItemLines::all() const {
  QList<StockInLinePtr> out;
  if (base_) out << base_;
  out << varLines_;
  return out;
}

QList<StockInLinePtr> StockInItemLines::filled() const {
  QList<StockInLinePtr> out;
  for (const auto& l : all())
    if (l->baseQty() > 0) out << l;
  return out;
}

StockInLinePtr StockInItemLines::variantLine(const db::Product& product, const db::ProductVariant& variant,
                                             const QString& sharedRate) {
  if (StockInLinePtr l = lineOf(variant.id())) return l;
  for (int i = 0; i < setAside_.size(); ++i) {
    const StockInLinePtr l = setAside_[i];
    if (!l->variant || l->variant->id() != variant.id()) continue;
    setAside_.removeAt(i);
    // A rate typed for this line alone survives being put aside; otherwise the shared rate may
    // have changed meanwhile.
    if (!l->ownRate) l->rateText = sharedRate;
    varLines_ << l;
    takeBasePlace(l);
    return l;
  }
  auto l = std::make_shared<StockInLine>(product, variant);
  l->rateText = sharedRate;
  made_ << l;
  varLines_ << l;
  takeBasePlace(l);
  return l;
}

// Runs after `line` has joined varLines_, so a size of 1 means it is the first type. With "2"
// packs on the base line, the type gets "2" and the base line is emptied and unchosen.
void StockInItemLines::takeBasePlace(const StockInLinePtr& line) {
  if (!base_ || baseStands_ || varLines_.size() != 1 || !line->variant) return;
  if (!(line->baseQty() > 0)) {
    line->packsText = base_->packsText;
    line->looseText = base_->looseText;
  }
  gaveWay_ = base_;
  // Must be noted before unchoose, which takes the line out of made_.
  gaveWayMade_ = made_.contains(base_);
  tookPlace_ = line->variant->id();
  base_->setBase(0);
  base_.reset();
  unchoose(gaveWay_);
}

// Undoes takeBasePlace when the same type is unchosen and no other is left. The type's present
// texts go back: if 2 became 5 in between, the base line gets 5.
void StockInItemLines::giveBaseBack(const StockInLinePtr& line) {
  if (!gaveWay_ || base_ || !varLines_.isEmpty() || !line->variant || line->variant->id() != tookPlace_) return;
  base_ = gaveWay_;
  gaveWay_.reset();
  setAside_.removeOne(base_);
  if (gaveWayMade_ && !made_.contains(base_)) made_ << base_;
  base_->packsText = line->packsText;
  base_->looseText = line->looseText;
}

void StockInItemLines::selectVariant(const db::Product& product, const db::ProductVariant& variant,
                                     const QString& sharedRate) {
  const StockInLinePtr l = variantLine(product, variant, sharedRate);
  // A first type has already taken the base line's quantity here, so one is added only when there
  // was none to take.
  if (l->baseQty() <= 0) l->bumpOne();
}

void StockInItemLines::unchoose(const StockInLinePtr& line) {
  if (made_.removeOne(line)) return;  // the page's own: dropped
  if (!setAside_.contains(line)) setAside_ << line;
}

void StockInItemLines::deselectVariant(const QString& variantId) {
  const StockInLinePtr l = lineOf(variantId);
  if (!l) return;
  // The line has to leave varLines_ first, since giveBaseBack acts only when no type is left.
  varLines_.removeOne(l);
  unchoose(l);
  giveBaseBack(l);
}

StockInLinePtr StockInItemLines::baseLine(const db::Product& product, const QString& sharedRate) {
  if (base_) return base_;
  for (int i = 0; i < setAside_.size(); ++i) {
    const StockInLinePtr l = setAside_[i];
    if (l->variant) continue;
    setAside_.removeAt(i);
    if (!l->ownRate) l->rateText = sharedRate;
    base_ = l;
    return l;
  }
  auto l = std::make_shared<StockInLine>(product);
  l->rateText = sharedRate;
  made_ << l;
  base_ = l;
  return l;
}

void StockInItemLines::selectBase(const db::Product& product, const QString& sharedRate) {
  // Choosing the line by hand ends the pending hand-back: the type keeps the quantity it took.
  gaveWay_.reset();
  baseStands_ = true;  // chosen by the user: it stays beside the types
  const StockInLinePtr l = baseLine(product, sharedRate);
  if (l->baseQty() <= 0) l->bumpOne();
}

void StockInItemLines::deselectBase() {
  if (!base_) return;
  const StockInLinePtr l = base_;
  base_.reset();
  unchoose(l);
}

void StockInItemLines::dropUnfilled() {
  // Runs from the end, so a removal does not shift the lines still to be looked at.
  for (int i = varLines_.size() - 1; i >= 0; --i)
    if (!(varLines_[i]->baseQty() > 0)) varLines_.removeAt(i);
  if (base_ && !(base_->baseQty() > 0)) {
    made_.removeOne(base_);
    base_.reset();
  }
}

QList<db::ProductVariant> variantChipsFor(const QList<db::ProductVariant>& variants, const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return variants;
  QList<db::ProductVariant> out;
  for (const auto& v : variants)
    if (v.name().toLower().contains(q) || v.barcode().value_or(QString()).toLower().contains(q)) out << v;
  return out;
}

// Compared as text, so "120" and "120.0" count as different rates.
bool rowRateIsOwn(const QString& rowRate, const QString& sharedRate) {
  const QString t = rowRate.trimmed();
  return !t.isEmpty() && t != sharedRate.trimmed();
}

}  // namespace qirvane
