/*
 * Keeps the picked lines, the folder path, the search text and a product filter, and works out
 * from them what the picker lists and what it hands back. Picks and typed quantities find their
 * line by a key made of the product and variant ids; values, totals and the result are computed
 * from the lines at each call. The path, search and filter meet in narrowing() and scope(), which
 * settle the folders a product query covers. Nothing here announces a change, so callers must
 * query and draw again themselves.
 */
#include "features/common/stock/stock_in_picker_logic.h"

#include <QSet>
#include <QVariant>

#include <cmath>

#include "core/db/queries/product_queries.h"
#include "core/db/query.h"
#include "core/stock/cost_facts.h"
#include "db/tables/product_costs.h"
#include "core/format/amount_limit.h"
#include "core/format/khata_phone.h"
#include "core/util/rounding.h"
#include "core/format/money_format.h"
#include "core/format/quantity.h"
#include "core/l10n/language_notifier.h"
#include "features/common/stock/product_board_logic.h"

namespace qirvane {

namespace {
constexpr int kCodeRows = 60;

QString plText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
}  // namespace

QString productItemCode(const db::Product& product) {
  if (!product.productNo()) return {};
  return khataNoLabel(product.productNoPrefix(), *product.productNo(), product.productNoSuffix());
}

QString codeKey(const QString& text) {
  QString out;
  for (const QChar ch : text.toLower())
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9')) out += ch;
  return out;
}

QStringList itemCodeIdsOn(sqlite::Connection& c, const QString& businessId, const QString& query) {
  if (businessId.isEmpty()) return {};
  const KhataNoInput parsed = parseKhataNoInput(query.trimmed());
  if (!parsed.number) return {};
  struct Row {
    QString id;
    std::optional<QString> prefix;
    qint64 number = 0;
    std::optional<QString> suffix;
  };
  // SQL matches the number alone; prefix and suffix are compared afterwards, because codeKey()
  // drops the signs and case that SQL would see. Typing "sh 12" fetches products numbered 12, and
  // of those "SH-12" stays (its key "sh12" contains "sh12") while "AB-12" goes.
  const QList<Row> rows = query::queryMapped<Row>(
      c,
      QStringLiteral("SELECT id, product_no_prefix, product_no, product_no_suffix FROM products WHERE business_id = ? AND "
                     "deleted_at IS NULL AND product_no = ? LIMIT %1")
          .arg(kCodeRows),
      [&](const sqlite::Statement& s) { return Row{s.text(0), s.optText(1), s.i64(2), s.optText(3)}; },
      QList<QVariant>{businessId, *parsed.number});
  const QString want = codeKey(query);
  QStringList out;
  for (const Row& r : rows)
    if (codeKey(khataNoLabel(r.prefix, r.number, r.suffix)).contains(want)) out << r.id;
  return out;
}

double pickQtyFromText(const QString& text) { return qtyFromText(text); }

// A line without a variant ends in the bar: "p1|" against "p1|v2", so a product and its variants
// keep separate lines.
QString pickLineKey(const QString& productId, const std::optional<QString>& variantId) {
  return productId + u'|' + variantId.value_or(QString());
}

QString PickLine::key() const { return pickLineKey(product.id(), variant ? std::optional<QString>(variant->id()) : std::nullopt); }

// A variant price of 0 still counts as set; the product's price steps in when the variant has
// none.
qint64 PickLine::unitPaisa() const {
  if (variant && variant->pricePaisa()) return *variant->pricePaisa();
  return product.pricePaisa();
}

qint64 PickLine::valuePaisa() const { return roundHalfAwayPaisa(qty * double(unitPaisa())); }

// The seed is the untouched filter. narrowing() measures the stock status against it, so a picker
// that starts on "inStock" does not count as narrowed.
ItemPickerLogic::ItemPickerLogic(ItemPickConfig config) : config_(std::move(config)) {
  if (config_.inStockOnly) seed_.stockStatus = QStringLiteral("inStock");
  filter_ = seed_;
}

int ItemPickerLogic::lineFor(const QString& productId, const std::optional<QString>& variantId) const {
  const QString key = pickLineKey(productId, variantId);
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].key() == key) return i;
  return -1;
}

void ItemPickerLogic::add(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  const int at = lineFor(product.id(), variant ? std::optional<QString>(variant->id()) : std::nullopt);
  if (at < 0) {
    lines_.append(PickLine{product, variant});
    return;
  }
  PickLine& l = lines_[at];
  // Adds to whatever was typed, so 2.5 becomes 3.5, and rewrites the text so that the field and
  // the number agree.
  l.qty += 1;
  l.qtyText = formatQty(l.qty);
}

void ItemPickerLogic::setQtyText(const QString& key, const QString& text) {
  for (PickLine& l : lines_) {
    if (l.key() != key) continue;
    // The text stays as typed, even half finished; one that is no number sets the quantity to 0,
    // which keeps the line but leaves it out of result().
    l.qtyText = text;
    l.qty = pickQtyFromText(text);
    return;
  }
}

void ItemPickerLogic::remove(const QString& key) {
  for (int i = 0; i < lines_.size(); ++i)
    if (lines_[i].key() == key) {
      lines_.removeAt(i);
      return;
    }
}

QList<PickLine> ItemPickerLogic::linesOf(const QString& productId) const {
  QList<PickLine> out;
  for (const PickLine& l : lines_)
    if (l.product.id() == productId) out << l;
  return out;
}

double ItemPickerLogic::pickedQty(const QString& productId) const {
  double n = 0;
  for (const PickLine& l : lines_)
    if (l.product.id() == productId) n += l.qty;
  return n;
}

qint64 ItemPickerLogic::totalPaisa() const {
  qint64 sum = 0;
  // Lines are rounded before they are summed: two lines of 832.5 give 833 + 833 = 1666, not 1665.
  for (const PickLine& l : lines_) addSaturating(&sum, l.valuePaisa());
  return sum;
}

QList<PickedItem> ItemPickerLogic::result() const {
  QList<PickedItem> out;
  for (const PickLine& l : lines_)
    if (l.qty > 0) out << PickedItem{l.product, l.qty, l.variant};
  return out;
}

std::optional<QString> ItemPickerLogic::openFolderId() const {
  if (folderPath_.isEmpty()) return std::nullopt;
  return folderPath_.last();
}

void ItemPickerLogic::openFolder(const QString& folderId) {
  folderPath_ << folderId;
  query_.clear();
}

void ItemPickerLogic::leaveFolder() {
  if (!folderPath_.isEmpty()) folderPath_.removeLast();
}

// With A, B, C open, depth 1 leaves A and 0 returns to the top. A negative depth acts as 0 and one
// past the end changes nothing.
void ItemPickerLogic::toLevel(int depth) {
  while (folderPath_.size() > std::max(0, depth)) folderPath_.removeLast();
}

bool ItemPickerLogic::setQuery(const QString& text) {
  const QString q = text.trimmed();
  if (q == query_) return false;
  query_ = q;
  return true;
}

ProductFilter ItemPickerLogic::filterInForce() const { return filter_.copyWith({.query = query_}); }

bool ItemPickerLogic::narrowing() const {
  if (searching() || filter_.stockStatus != seed_.stockStatus) return true;
  // The search and the stock status were settled above, the status against the seed, so both are
  // neutralised here and active() judges the other facets.
  return filter_.copyWith({.stockStatus = QStringLiteral("any"), .query = QString()}).active();
}

PickerScope ItemPickerLogic::scope(const QList<db::ProductFolder>& folders) const {
  PickerScope s;
  const bool narrow = narrowing();
  const std::optional<QString> open = openFolderId();
  // An open folder that is not narrowed lists itself alone; once narrowed, the ids come from
  // folderScopeIds(), for the open folder or, at the top, for the filter's folder.
  if (!open) s.folderIds = narrow ? folderScopeIds(folders, filter_.folderId) : QStringList();
  else s.folderIds = narrow ? folderScopeIds(folders, open) : QStringList{*open};
  // Products in folders are left out at the top because their folders stand above them. Narrowing
  // lifts this so that filed products can match, and without folders there is nothing to separate.
  s.unfiledOnly = !open && !narrow && !folders.isEmpty();
  if (searching()) s.foldersShown = foldersMatching(folders, query_);
  else if (!open) s.foldersShown = topLevelFolders(folders);
  else s.foldersShown = subFoldersOf(folders, *open);
  return s;
}

// No list means no restriction, an empty list means no products. The result keeps the order of
// idsIn: a, b, c with c and a allowed gives a, c.
std::optional<QStringList> ItemPickerLogic::narrowIds(const std::optional<QStringList>& idsIn) const {
  if (!config_.allowedIds) return idsIn;
  if (!idsIn) return config_.allowedIds;
  QStringList out;
  for (const QString& id : *idsIn)
    if (config_.allowedIds->contains(id)) out << id;
  return out;
}

QString ItemPickerLogic::title(const QList<db::ProductFolder>& folders) const {
  const std::optional<QString> open = openFolderId();
  if (open) {
    QString name;
    for (const auto& f : folders)
      if (f.id() == *open) name = f.name();
    if (!name.isEmpty()) return name;
  }
  return plText("pickTitle", "Add items");
}

QString ItemPickerLogic::emptyTitle() const {
  // Checked before the open folder, so a search without matches is not reported as an empty
  // folder.
  if (searching() || filterInForce().copyWith({.query = QString()}).active()) return plText("pickNothing", "Nothing matched");
  if (openFolderId()) return plText("pickFolderEmpty", "This folder is empty");
  return currentStrings()[Txt::noProductsYet];
}

QList<db::Product> ItemPickerLogic::quickAddProducts(const QList<ReorderRow>& rows) const {
  constexpr int kQuickAdd = 8;
  QList<db::Product> out;
  for (const ReorderRow& r : rows) {
    if (config_.allowedIds && !config_.allowedIds->contains(r.product.id())) continue;
    out << r.product;
    if (out.size() == kQuickAdd) break;
  }
  return out;
}

QHash<QString, ProductCostFacts> pickCostFactsOn(sqlite::Connection& c, const QString& businessId, const QStringList& productIds) {
  QStringList ids;
  QSet<QString> seen;
  for (const QString& id : productIds) {
    if (ids.size() >= ProductCostQueries::kMaxCostFactIds) break;
    if (!seen.contains(id)) {
      seen.insert(id);
      ids << id;
    }
  }
  QHash<QString, ProductCostFacts> out;
  if (ids.isEmpty()) return out;
  const QList<db::ProductCost> rows = query::queryList<db::ProductCostsTable>(
      c, QStringLiteral("SELECT * FROM product_costs WHERE business_id = ? AND product_id IN (") + query::placeholders(ids.size()) +
             QStringLiteral(")"),
      businessId, ids);
  // A product can have several cost rows; they are gathered first because the roll-up takes them
  // together. A product without rows gets no entry in the result.
  QHash<QString, QList<db::ProductCost>> pools;
  for (const auto& r : rows) pools[r.productId()] << r;
  for (auto it = pools.cbegin(); it != pools.cend(); ++it) {
    const CostFacts f = rollUpCostFacts(it.value());
    out.insert(it.key(), ProductCostFacts{f.avgCostPaisa, f.lastCostPaisa});
  }
  return out;
}

QString pickCostKey(const QList<db::Product>& rows) {
  QStringList ids;
  for (const auto& p : rows) ids << p.id();
  // Sorting makes the key independent of the list's order, so a re-sorted list causes no new read.
  // watchCostFacts() splits the key at the commas again, so an id must not contain one.
  ids.sort();
  ids.removeDuplicates();
  return ids.join(QLatin1Char(','));
}

QString pickCountText(int lines) {
  if (lines == 1) return plText("pickOneItem", "1 item");
  return plText("pickNItems", "{n} items").replace(QStringLiteral("{n}"), QString::number(lines));
}

}  // namespace qirvane
