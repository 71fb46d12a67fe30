/*
 * Writes the product catalogue and ties each change to its edit log, stock movement or approval
 * offer. A write runs inside asOneAction, and the methods call each other within it, so a bulk
 * call stands or falls as a whole. Stock changes go first through StockOps, whose movement id then
 * links the tracked pieces in LotRepo and the undo data of the approval offer. Rows are read again
 * at the write, because a product may have been edited, trashed or removed since the caller last
 * saw it.
 */
#include "core/repos/product_repo.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/stock_sales_rules.h"
#include "core/format/money_format.h"
#include "core/repos/approval_seam.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"
#include "db/tables/product_folders.h"
#include "db/tables/product_variants.h"

namespace qirvane {

using db::ProductsTable;

namespace {

// An empty list is stored as "[]", which imagesOf reads back as an empty list.
QString imagesJsonOf(const QStringList& images) {
  QJsonArray a;
  for (const auto& i : images) a.append(i);
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// The first photo of the list doubles as the product's single photo, so createProduct and
// updateProduct write photoUrl and imagesJson from the same list.
std::optional<QString> firstImage(const QStringList& images) {
  if (images.isEmpty()) return std::nullopt;
  return images.first();
}

// Sets the key even when there is no number, so both sides of an edit log carry it. When number 12
// is cleared, the before side holds 12 and the after side holds product_no with an empty value,
// instead of lacking the key.
Payload productNoValue(Payload p, const std::optional<qint64>& no) {
  if (no)
    p.set("product_no", *no);
  else
    p.set("product_no", std::optional<QString>());
  return p;
}

}  // namespace

ProductRepo::ProductRepo(AppDb& db, ApprovalQueue* approvals)
    : db_(db), approvals_(approvals), stock_(db), lots_(db) {}

QStringList ProductRepo::imagesOf(const QString& imagesJson) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(imagesJson.toUtf8(), &error);
  // Unreadable JSON and JSON that is not an array answer the same empty list as "[]" does, so a
  // caller cannot tell these cases apart by the result.
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
  QStringList out;
  for (const auto& v : doc.array()) {
    // A list holding anything but texts is not a photo list: the caller falls back
    // to the single photo.
    if (!v.isString()) return {};
    out.append(v.toString());
  }
  return out;
}

// A live folder of the same business overrides the category given: category "Tea" with a folder
// named "Drinks" answers "Drinks" and the folder's id. If the folder is missing, trashed or of
// another business, "Tea" and the id come back unchanged. With no folder id the category stands
// alone.
std::pair<std::optional<QString>, std::optional<QString>> ProductRepo::beltCategory(
    const QString& businessId, const std::optional<QString>& folderId, const std::optional<QString>& category) {
  if (!folderId) return {category, std::nullopt};
  const auto folder = money::rowById<db::ProductFoldersTable>(db_, *folderId);
  if (folder && !folder->deletedAt() && folder->businessId() == businessId) return {folder->name(), folderId};
  return {category, folderId};
}

void ProductRepo::offer(const QString& actorUserId, const QString& businessId, const QString& action,
                        const QString& summary, const QString& table, const QString& rowId,
                        const std::optional<Payload>& undo) {
  // Without an approval queue, which is the constructor's default, the change goes through and
  // nothing is offered.
  if (approvals_) approvals_->maybeQueueApproval({actorUserId, businessId, action, table, rowId, summary, undo});
}

QString ProductRepo::createProduct(const NewProduct& p) {
  const QString id = uuidV7();
  // Plain names, not a structured binding: the lambda below captures them (clang 14 cannot).
  const auto belt = beltCategory(p.businessId, p.folderId, p.category);
  // These refer into belt, which therefore has to outlive the action below.
  const std::optional<QString>& category = belt.first;
  const std::optional<QString>& folderId = belt.second;
  // The row, its opening stock and its pieces are one action: a failure leaves no
  // product behind, so trying again never makes a second one.
  db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    db::ProductsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = p.actorUserId;
    o.pricePaisa = p.pricePaisa;
    o.unit = p.unit;
    o.photoUrl = firstImage(p.images);
    o.imagesJson = imagesJsonOf(p.images);
    o.barcode = p.barcode;
    o.buyRatePaisa = p.buyRatePaisa;
    o.description = p.description;
    o.extraJson = p.extraJson;
    o.isVisibleInShowcase = p.isVisibleInShowcase;
    o.lowStockThreshold = p.lowStockThreshold;
    o.packUnit = p.packUnit;
    o.packSize = p.packSize;
    o.productNo = p.productNo;
    o.productNoPrefix = p.productNoPrefix;
    o.productNoSuffix = p.productNoSuffix;
    o.trackUnits = p.trackUnits;
    o.category = category;
    o.folderId = folderId;
    // The row starts at zero because the opening quantity is recorded as a stock movement further
    // down, not written here.
    o.stockCached = 0.0;
    OutboxTx tx(db_);
    tx.insert<ProductsTable>(db::ProductsCompanion::insert(id, p.businessId, p.name, o));
    Payload after;
    after.set("name", p.name).set("price_paisa", p.pricePaisa);
    if (p.productNo) after.set("product_no", *p.productNo);
    tx.writeEditLog({QStringLiteral("create"), p.actorUserId, p.businessId, id, QStringLiteral("products"),
                     std::nullopt, after});
    // An opening stock of zero writes no movement, and then no pieces are taken in either, even if
    // some were given.
    if (p.openingStock != 0) {
      MovementArgs m;
      m.actorUserId = p.actorUserId;
      m.businessId = p.businessId;
      m.productId = id;
      m.reason = QStringLiteral("opening");
      m.qty = p.openingStock;
      m.unitCostPaisa = p.openingUnitCostPaisa;
      // The total is rounded to a whole paisa, with halves going away from zero: 333 paisa × 0.5
      // gives 166.5 and is stored as 167. Without a unit cost the total stays unset, which keeps
      // an unknown cost apart from a cost of zero.
      if (p.openingUnitCostPaisa)
        m.costValuePaisa = qint64(std::llround(double(*p.openingUnitCostPaisa) * p.openingStock));
      m.note = QStringLiteral("Opening stock");
      const auto movementId = stock_.addMovementInTx(m);
      // The pieces are tied to the opening movement by its id, so they can only be taken in after
      // it and only if it was written.
      if (p.trackUnits && !p.openingUnits.isEmpty() && movementId)
        lots_.intake({p.actorUserId, p.businessId, p.openingUnitCostPaisa, *movementId, id, QStringLiteral("opening"),
                      p.openingUnits, std::nullopt, std::nullopt});
    }
    if (p.gateApproval) {
      std::optional<Payload> undo;
      // The bulk id is all the undo data holds; a product added on its own is offered with none.
      if (p.bulkId) undo = Payload().set("bulk", *p.bulkId);
      offer(p.actorUserId, p.businessId, QStringLiteral("product_add"), QStringLiteral("Added product ") + p.name,
            QStringLiteral("products"), id, undo);
    }
  });
  return id;
}

// Fields are settled in two ways. Name, price, unit, barcode and low-stock threshold are taken as
// given, so an empty barcode means no barcode. For the folder, number, prefix, suffix, buying rate
// and description, a clear flag wins over a given value, and a given value wins over the stored
// one.
void ProductRepo::updateProduct(const ProductUpdate& u) {
  // The row is read inside the write's own action: what is kept of it (the photos, the
  // number, a rate the user may not see) is what stands at the write.
  db_.asOneAction([&] {
    OutboxTx(db_).requireLive<ProductsTable>(u.productId);
    const auto stored = getProduct(db_, u.productId);
    if (!stored) throw RowGone(QStringLiteral("products"), u.productId);
    // The snapshot is taken from the stored row before the write, so it holds the product as it
    // was before this edit.
    const std::optional<Payload> undo = u.gateApproval ? std::optional<Payload>(approvalSnapshot(QStringLiteral("products"), stored->toWire())) : std::nullopt;
    // An edit that leaves the photos alone writes back what a reader shows: an unreadable
    // list keeps the single photo it falls back to.
    const QStringList images = u.images.value_or(productPhotos(stored->imagesJson(), stored->photoUrl()));
    const std::optional<QString> folder = u.clearFolder ? std::nullopt : (u.folderId ? u.folderId : stored->folderId());
    // The category in the update counts only when the product ends up with no folder. While it has
    // one, beltCategory uses the folder's name, or the stored category if that folder is no longer
    // live. For example, category "Tea" sent for a product that stays in the folder "Drinks" is
    // stored as "Drinks".
    const auto belt = beltCategory(stored->businessId(), folder, folder ? stored->category() : u.category);
    const std::optional<QString>& category = belt.first;
    const std::optional<QString>& folderId = belt.second;
    // With number 7 stored, an update without a number keeps 7, one with 9 stores 9, and one with
    // clearProductNo set stores none even if it also gives 9. An absent number therefore never
    // removes the stored one; that takes the flag.
    const std::optional<qint64> productNo = u.clearProductNo ? std::nullopt : (u.productNo ? u.productNo : stored->productNo());
    db::ProductsCompanion c;
    c.id = u.productId;
    c.name = u.name;
    c.pricePaisa = u.pricePaisa;
    c.unit = u.unit;
    c.barcode = u.barcode;
    c.lowStockThreshold = u.lowStockThreshold;
    c.category = category;
    c.folderId = folderId;
    c.photoUrl = firstImage(images);
    c.imagesJson = imagesJsonOf(images);
    c.extraJson = u.extraJson.value_or(stored->extraJson());
    c.productNo = productNo;
    c.productNoPrefix = u.clearProductNoPrefix ? std::nullopt : (u.productNoPrefix ? u.productNoPrefix : stored->productNoPrefix());
    c.productNoSuffix = u.clearProductNoSuffix ? std::nullopt : (u.productNoSuffix ? u.productNoSuffix : stored->productNoSuffix());
    c.buyRatePaisa = u.clearBuyRate ? std::nullopt : (u.buyRatePaisa ? u.buyRatePaisa : stored->buyRatePaisa());
    c.description = u.clearDescription ? std::nullopt : (u.description ? u.description : stored->description());
    c.updatedAt = money::nowSeconds();
    OutboxTx tx(db_);
    // Holds the row as it stands after the write. The log and the offer below read from it and not
    // from the form, because updateEdited can keep values that differ from what the form sent.
    std::optional<db::Product> written;
    if (u.asLoaded) {
      // Only what the user changed against the row the form was filled from goes onto
      // the row as it stands; a form left as it loaded writes nothing.
      written = tx.updateEdited<ProductsTable>(*u.asLoaded, c);
      // Nothing was written, so this also skips the edit log and the approval offer.
      if (!written) return;
    } else {
      written = tx.update<ProductsTable>(c);
    }
    const Payload before = productNoValue(Payload().set("name", stored->name()).set("price_paisa", stored->pricePaisa()),
                                          stored->productNo());
    const Payload after =
        productNoValue(Payload().set("name", written->name()).set("price_paisa", written->pricePaisa()), written->productNo());
    tx.writeEditLog({QStringLiteral("edit"), u.actorUserId, stored->businessId(), u.productId,
                     QStringLiteral("products"), before, after});
    if (u.gateApproval)
      offer(u.actorUserId, stored->businessId(), QStringLiteral("product_edit"), QStringLiteral("Edited product ") + written->name(),
            QStringLiteral("products"), u.productId, undo);
  });
}

// Builds the line shown with an approval offer, for example "Damage — 3 × Sugar" followed by the
// cost. Quantity and cost lose their sign, so -3 reads as 3 and the label alone tells the
// direction. A cost of zero or none is left out, and a product that is not found is called "item".
QString ProductRepo::movementSummary(const QString& label, const StockAdjustment& a) {
  const auto product = getProduct(db_, a.productId);
  QString s = label + QStringLiteral(" \u2014 ") + formatQty(std::fabs(a.qty)) + QStringLiteral(" \u00d7 ") +
              (product ? product->name() : QStringLiteral("item"));
  if (a.costValuePaisa && std::llabs(*a.costValuePaisa) >= 1)
    s += QStringLiteral(" \u00b7 ") + formatPaisa(std::llabs(*a.costValuePaisa));
  return s;
}

// The product (and the variant) the stock moves on is live at the write: stock never
// comes in or goes out of a product trashed or removed meanwhile.
void ProductRepo::requireStockLive(const StockAdjustment& a) {
  // Called first inside the action of restock and adjustStock, so the exception leaves before any
  // movement is written. A variant is checked besides its product, since it can be gone while the
  // product is still live.
  OutboxTx tx(db_);
  tx.requireLive<ProductsTable>(a.productId);
  if (a.variantId) tx.requireLive<db::ProductVariantsTable>(*a.variantId);
}

void ProductRepo::restock(const StockAdjustment& a) {
  db_.asOneAction([&] {
    requireStockLive(a);
    MovementArgs m;
    m.actorUserId = a.actorUserId;
    m.businessId = a.businessId;
    m.productId = a.productId;
    m.reason = QStringLiteral("restock");
    m.qty = a.qty;
    m.variantId = a.variantId;
    m.unitCostPaisa = a.unitCostPaisa;
    m.costValuePaisa = a.costValuePaisa;
    m.note = a.note;
    const auto movementId = stock_.addMovementInTx(m);
    // Without a movement there is no id to tie pieces or undo data to, so the rest is skipped.
    if (!movementId) return;
    // Whether pieces are tracked is decided by the stored product, not by the caller: units sent
    // for a product that does not track them are ignored, while the quantity still comes in.
    const auto product = getProduct(db_, a.productId);
    if (!a.units.isEmpty() && product && product->trackUnits())
      lots_.intake({a.actorUserId, a.businessId, a.unitCostPaisa, *movementId, a.productId, QStringLiteral("manual"),
                    a.units, a.variantId, std::nullopt});
    // The undo data names the movement in a list, although one restock writes a single movement.
    Payload undo;
    undo.json()["movement_ids"] = Payload::Json::array({movementId->toStdString()});
    offer(a.actorUserId, a.businessId, QStringLiteral("stock_in_plain"), movementSummary(QStringLiteral("Stock in"), a),
          QStringLiteral("stock_movements"), *movementId, undo);
  });
}

// Differs from restock in that the caller gives the reason, a photo may be attached and a.units is
// not used. The sign of qty is passed on as it comes, so the caller has to give the direction of
// the movement.
void ProductRepo::adjustStock(const StockAdjustment& a) {
  db_.asOneAction([&] {
    requireStockLive(a);
    MovementArgs m;
    m.actorUserId = a.actorUserId;
    m.businessId = a.businessId;
    m.productId = a.productId;
    m.reason = a.reason;
    m.qty = a.qty;
    m.variantId = a.variantId;
    m.unitCostPaisa = a.unitCostPaisa;
    m.costValuePaisa = a.costValuePaisa;
    m.note = a.note;
    m.photoUrl = a.photoUrl;
    const auto movementId = stock_.addMovementInTx(m);
    if (!movementId) return;
    QString action;
    QString label;
    if (a.reason == QStringLiteral("return")) {
      action = QStringLiteral("stock_out");
      label = QStringLiteral("Stock out");
    } else if (a.reason == QStringLiteral("damage")) {
      action = QStringLiteral("stock_damage");
      label = QStringLiteral("Damage");
    } else {
      // Only a return and a damage are offered for approval. With any other reason the movement
      // above still stands, as leaving the lambda here is a normal end of the action and not a
      // failure.
      return;
    }
    Payload undo;
    undo.json()["movement_ids"] = Payload::Json::array({movementId->toStdString()});
    offer(a.actorUserId, a.businessId, action, movementSummary(label, a), QStringLiteral("stock_movements"), *movementId,
          undo);
  });
}

// True means the product now carries the code, whether or not a write was needed. False means the
// code was blank or the product is missing or trashed, and nothing was written.
bool ProductRepo::setBarcode(const QString& productId, const QString& actorUserId, const QString& barcode) {
  const QString code = barcode.trimmed();
  if (code.isEmpty()) return false;
  return db_.asOneAction([&] {
    const auto p = getProduct(db_, productId);
    if (!p || p->deletedAt()) return false;
    // Both sides are compared trimmed, so scanning "890" for a product stored with " 890" writes
    // nothing and adds no log line.
    if (p->barcode().value_or(QString()).trimmed() == code) return true;
    db::ProductsCompanion c;
    c.id = productId;
    c.barcode = code;
    OutboxTx(db_).update<ProductsTable>(
        c, ChangeLog{actorUserId, p->businessId(), Payload().set("barcode", p->barcode()), Payload().set("barcode", code)});
    return true;
  });
}

// A threshold of none removes the limit. The answer follows setBarcode: true also when the value
// was already there, false for a missing or trashed product.
bool ProductRepo::setLowStockThreshold(const QString& productId, const QString& actorUserId,
                                       std::optional<double> threshold) {
  return db_.asOneAction([&] {
    const auto p = getProduct(db_, productId);
    if (!p || p->deletedAt()) return false;
    // Two empty thresholds are equal, but none and 0 are not: going from no limit to a limit of 0
    // is a change and is written.
    if (p->lowStockThreshold() == threshold) return true;
    // As in productNoValue, the key is set even without a value, so the log shows a limit being
    // added or removed.
    auto value = [](Payload x, const std::optional<double>& v) {
      if (v)
        x.set("low_stock_threshold", *v);
      else
        x.set("low_stock_threshold", std::optional<QString>());
      return x;
    };
    db::ProductsCompanion c;
    c.id = productId;
    c.lowStockThreshold = threshold;
    OutboxTx(db_).update<ProductsTable>(
        c, ChangeLog{actorUserId, p->businessId(), value(Payload(), p->lowStockThreshold()), value(Payload(), threshold)});
    return true;
  });
}

void ProductRepo::setShowcaseVisible(const QString& productId, bool visible) {
  const auto p = getProduct(db_, productId);
  if (!p) throw RowGone(QStringLiteral("products"), productId);
  // A product that already has the wanted flag is left unwritten, so a bulk call touches only the
  // rows that change.
  if (p->isVisibleInShowcase() == visible) return;
  db_.asOneAction([&] {
    db::ProductsCompanion c;
    c.id = productId;
    c.isVisibleInShowcase = visible;
    OutboxTx(db_).update<ProductsTable>(c);
  });
}

void ProductRepo::bulkSetShowcase(const QStringList& productIds, bool visible) {
  // One action: a product gone meanwhile refuses the whole selection.
  db_.asOneAction([&] {
    // The exception setShowcaseVisible throws for a missing product leaves the outer action as
    // well, which is what takes back the flags already set in this loop.
    for (const auto& id : QStringList(productIds)) setShowcaseVisible(id, visible);
  });
}

// Serves both trash and restore. Trashing a row that no longer exists is a quiet no-op, while
// restoring one throws RowGone, because nothing is left to bring back. Only trashing can be
// offered for approval.
void ProductRepo::setDeleted(const QString& productId, const QString& actorUserId, bool deleted,
                             const std::optional<QString>& bulkId, bool gateApproval) {
  db_.asOneAction([&] {
    const auto p = getProduct(db_, productId);
    // A product removed for good is trashed already; one cannot come back.
    if (!p && deleted) return;
    if (!p) throw RowGone(QStringLiteral("products"), productId);
    const QDateTime at = money::nowSeconds();
    db::ProductsCompanion c;
    c.id = productId;
    // On restore both columns are written as empty, so neither the old time nor the old user stays
    // on a live product.
    c.deletedAt = deleted ? std::optional<QDateTime>(at) : std::nullopt;
    c.deletedBy = deleted ? std::optional<QString>(actorUserId) : std::nullopt;
    c.updatedAt = at;
    // The log carries the product's name on the after side only; the next line sets its action
    // according to the direction.
    ChangeLog log{actorUserId, p->businessId(), std::nullopt, Payload().set("name", p->name())};
    log.action = deleted ? QStringLiteral("delete") : QStringLiteral("restore");
    OutboxTx(db_).update<ProductsTable>(c, log);
    if (deleted && gateApproval) {
      std::optional<Payload> undo;
      if (bulkId) undo = Payload().set("bulk", *bulkId);
      offer(actorUserId, p->businessId(), QStringLiteral("product_delete"), QStringLiteral("Deleted product ") + p->name(),
            QStringLiteral("products"), productId, undo);
    }
  });
}

void ProductRepo::moveToTrash(const QString& productId, const QString& actorUserId, const std::optional<QString>& bulkId,
                              bool gateApproval) {
  setDeleted(productId, actorUserId, true, bulkId, gateApproval);
}

int ProductRepo::bulkMoveToTrash(const QStringList& productIds, const QString& actorUserId) {
  const QStringList ids = productIds;
  // The shared id is given from two products up and is counted on the list asked for, not on those
  // still live: three ids of which one is live still carry it. A single product is offered without
  // undo data.
  const std::optional<QString> bulk = ids.size() >= 2 ? std::optional<QString>(uuidV7()) : std::nullopt;
  // One action: the products still live go together; one trashed or removed meanwhile is
  // where it was asked to go already and is left as it went.
  return db_.asOneAction([&] {
    int trashed = 0;
    OutboxTx tx(db_);
    for (const auto& id : ids) {
      // This also covers an id listed twice: by the second pass the product is already in the
      // trash, so it is neither trashed nor counted again.
      if (!tx.isLive<ProductsTable>(id)) continue;
      setDeleted(id, actorUserId, true, bulk, true);
      ++trashed;
    }
    // An empty list answers 0 without an exception. When ids were given and none was live, the
    // exception names the first of them.
    if (trashed == 0 && !ids.isEmpty()) throw RowGone(QStringLiteral("products"), ids.first());
    return trashed;
  });
}

// Passes no bulk id and no approval gate, so a restore takes effect without an offer, even for a
// product that was trashed as part of a bulk action.
void ProductRepo::restoreFromTrash(const QString& productId, const QString& actorUserId) {
  setDeleted(productId, actorUserId, false, std::nullopt, false);
}

}  // namespace qirvane
