/*
 * Reads and writes product variants and reads extra rates through the shared database handle. A
 * write method reads the row it depends on, gives an empty, false or zero result when a rule
 * forbids the change, and otherwise writes through OutboxTx or the stock operations inside one
 * asOneAction call. Options travel as JSON text written by optionsJson, and barcodes pass through
 * trimmedCode so that blank and absent are one state. Stock is never set directly after creation:
 * distributeStock writes paired movements and restore rebuilds the cached figures. The watch
 * methods wrap the same kind of reads as queries that can be rerun.
 */
#include "core/repos/variant_repo.h"

#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/stock/cost_engine.h"
#include "core/stock/cost_fold.h"
#include "core/util/uuid.h"
#include "db/tables/products.h"

namespace qirvane {

using db::ProductVariantsTable;

namespace {

// Folds a blank code into no code, so "  " and an absent value compare equal in update and are
// both stored as none.
std::optional<QString> trimmedCode(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  const QString t = v->trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

// Builds the object by hand to keep the caller's option order: Size=M, Color=Red becomes
// {"Size":"M","Color":"Red"}, where a QJsonObject would put Color first. No options give {}.
QString VariantRepo::optionsJson(const VariantOptions& options) {
  // Members in the map's order, so each text is encoded alone (a JSON object sorts).
  auto text = [](const QString& v) {
    // Qt writes the string as a one-element array, so quotes, backslashes and control characters
    // are escaped by the library; cutting the outer brackets then turns ["M"] into "M".
    const QString a = QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
    return a.mid(1, a.size() - 2);
  };
  QString out = QStringLiteral("{");
  for (qsizetype i = 0; i < options.size(); ++i) {
    if (i > 0) out += QLatin1Char(',');
    out += text(options[i].first) + QLatin1Char(':') + text(options[i].second);
  }
  return out + QLatin1Char('}');
}

std::optional<db::ProductVariant> VariantRepo::get(const QString& variantId) { return getVariant(db_, variantId); }

// Variants sharing a position fall back to creation time and then id, so the list order stays the
// same from one read to the next.
QList<db::ProductVariant> VariantRepo::liveVariants(const QString& productId) {
  return query::queryList<ProductVariantsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM product_variants WHERE product_id = ? AND deleted_at IS NULL "
                     "ORDER BY position, created_at, id"),
      productId);
}

// Gives the new id, or nothing when the name is blank, the product is absent or trashed, or there
// are more than kMaxOptions options. A barcode already in use is not refused here; barcodeConflict
// is a separate call for that.
std::optional<QString> VariantRepo::create(const QString& actorUserId, const std::optional<QString>& barcode,
                                           const QString& name, const VariantOptions& options,
                                           std::optional<qint64> pricePaisa, const QString& productId) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const auto product = getProduct(db_, productId);
  if (!product || product->deletedAt()) return std::nullopt;
  if (options.size() > kMaxOptions) return std::nullopt;
  const QString id = uuidV7();
  // Trashed variants count too, so a restored one does not find its position taken by a newer one.
  // With stored positions 0, 1 and 4 the new variant gets 5; the first variant of a product gets
  // 0.
  const auto top = query::scalarOpt<qint64>(
      db_.connection(), QStringLiteral("SELECT MAX(position) FROM product_variants WHERE product_id = ?"), productId);
  const qint64 position = top ? *top + 1 : 0;
  db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    db::ProductVariantsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.optionsJson = optionsJson(options);
    o.pricePaisa = pricePaisa;
    o.barcode = trimmedCode(barcode);
    // A new variant starts with no stock; quantity arrives later through movements such as those
    // of distributeStock.
    o.stockCached = 0.0;
    o.position = position;
    OutboxTx(db_).insert<ProductVariantsTable>(
        db::ProductVariantsCompanion::insert(id, product->businessId(), productId, trimmed, o),
        ChangeLog{actorUserId, product->businessId(), std::nullopt,
                  Payload().set("name", trimmed).set("product", product->name())});
  });
  return id;
}

// A draft that create refuses, for example one with a blank name, is skipped, so the returned ids
// can be fewer than the drafts and must not be matched to them by index.
QStringList VariantRepo::convertToVariants(const QString& actorUserId, const QList<VariantDraft>& drafts,
                                           const QString& productId) {
  // A product gone meanwhile (trashed here or by a pull, or removed for good) takes none
  // of them and is refused as such; each one made stays made when a later one fails.
  db_.asOneAction([&] { OutboxTx(db_).requireLive<db::ProductsTable>(productId); });
  QStringList ids;
  for (const auto& d : drafts)
    if (const auto id = create(actorUserId, d.barcode, d.name, d.options, d.pricePaisa, productId)) ids.append(*id);
  return ids;
}

// Applies only the fields the change carries, over the row as read inside the action. False means
// the variant is absent or trashed, the resulting name is blank, or the stored options exceed the
// limit.
bool VariantRepo::update(const QString& variantId, const QString& actorUserId, const VariantChange& change) {
  return db_.asOneAction([&] {
    const auto v = getVariant(db_, variantId);
    if (!v || v->deletedAt()) return false;
    // Runs before anything is written, so a stale screen cannot overwrite a newer code. The outer
    // optional says whether to check at all; the inner one is the code seen, where none and blank
    // count as equal.
    if (change.barcodeAsRead && trimmedCode(*change.barcodeAsRead) != trimmedCode(v->barcode()))
      throw ChangedMeanwhile(QStringLiteral("product_variants"), variantId);
    const QString name = change.name.value_or(v->name()).trimmed();
    if (name.isEmpty()) return false;
    // The change carries no options, so the stored ones are decoded and written back in the form
    // optionsJson gives.
    const VariantOptions options = variantOptions(v->optionsJson());
    if (options.size() > kMaxOptions) return false;
    // clearPrice wins over a given price, and with neither the stored price stays. A stored 500
    // with pricePaisa 650 becomes 650; with clearPrice also set it becomes none.
    const std::optional<qint64> price =
        change.clearPrice ? std::nullopt : (change.pricePaisa ? change.pricePaisa : v->pricePaisa());
    // Same order as for the price, except that a blank given code keeps the stored one; only
    // clearBarcode removes it.
    std::optional<QString> barcode = v->barcode();
    if (change.clearBarcode)
      barcode = std::nullopt;
    else if (const auto given = trimmedCode(change.barcode))
      barcode = given;
    db::ProductVariantsCompanion c;
    c.id = variantId;
    c.name = name;
    c.optionsJson = optionsJson(options);
    c.pricePaisa = price;
    c.barcode = barcode;
    // Records a missing price as an explicit empty entry, so the log's before and after sides both
    // carry price_paisa and a cleared price shows.
    auto priceOf = [](Payload p, const std::optional<qint64>& v) {
      if (v)
        p.set("price_paisa", *v);
      else
        p.set("price_paisa", std::optional<QString>());
      return p;
    };
    OutboxTx(db_).update<ProductVariantsTable>(
        c, ChangeLog{actorUserId, v->businessId(), priceOf(Payload().set("name", v->name()), v->pricePaisa()),
                     priceOf(Payload().set("name", name), price)});
    return true;
  });
}

// Refuses while the variant still holds stock, either as a cached quantity or as serviceable rows
// in stock_lots with status in_stock. The absolute value makes negative stock block it as well.
bool VariantRepo::trash(const QString& variantId, const QString& actorUserId) {
  const auto v = getVariant(db_, variantId);
  if (!v || v->deletedAt()) return false;
  if (std::fabs(v->stockCached()) > kStockEpsilon) return false;
  if (query::scalar<qint64>(db_.connection(),
                            QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE variant_id = ? AND deleted_at IS NULL "
                                           "AND status = 'in_stock'"),
                            variantId) > 0)
    return false;
  return db_.asOneAction([&] {
    // Read again inside the action, because the row may have been trashed or its stock moved since
    // the first check; the log also takes its name from this fresh row.
    const auto again = getVariant(db_, variantId);
    if (!again || again->deletedAt() || std::fabs(again->stockCached()) > kStockEpsilon) return false;
    OutboxTx(db_).softDelete<ProductVariantsTable>(
        variantId, actorUserId, ChangeLog{actorUserId, again->businessId(), Payload().set("name", again->name()), std::nullopt});
    return true;
  });
}

// Brings back only a trashed variant whose product is live, so a live variant never hangs under a
// trashed product through this path.
bool VariantRepo::restore(const QString& variantId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto v = getVariant(db_, variantId);
    if (!v || !v->deletedAt()) return false;
    const auto product = getProduct(db_, v->productId());
    if (!product || product->deletedAt()) return false;
    OutboxTx tx(db_);
    tx.restore<ProductVariantsTable>(variantId);
    // Must follow the restore and share its action: the product's cached figures are recomputed
    // with the variant live again, and a failure undoes both.
    rebuildStockCaches(db_, {v->productId()});
    tx.writeEditLog({QStringLiteral("restore"), actorUserId, v->businessId(), variantId,
                     QStringLiteral("product_variants"), std::nullopt, Payload().set("name", v->name())});
    return true;
  });
}

// Turns loose stock into variant stock by writing, for each accepted move, one movement out of the
// product without a variant and one into the variant. Gives the number of moves applied, with
// unusable moves skipped while the others go on. The total quantity of the product does not
// change.
int VariantRepo::distributeStock(const QString& actorUserId, const QList<VariantStockMove>& moves,
                                 const QString& productId) {
  // The product is read inside the action that moves its stock.
  return db_.asOneAction([&] {
    const auto product = getProduct(db_, productId);
    if (!product || product->deletedAt()) return 0;
    // A product with lots in stock is refused whole, since the movements written below name no
    // lot.
    if (query::scalar<qint64>(db_.connection(),
                              QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE product_id = ? AND deleted_at IS NULL "
                                             "AND status = 'in_stock'"),
                              productId) > 0)
      return 0;
    int applied = 0;
    for (const auto& m : moves) {
      // Written as a negated test so that NaN is skipped along with zero and negative quantities.
      if (!(m.qty > 0)) continue;
      const auto v = getVariant(db_, m.variantId);
      if (!v || v->deletedAt() || v->productId() != productId) continue;
      // Cost and loose quantity are read anew for each move, because the movements of the previous
      // one have changed what is left.
      const auto pool = readProductCost(db_.connection(), product->businessId(), productId, std::nullopt);
      // Rounding to three decimals removes floating-point residue from the sum, so a move of
      // exactly the loose quantity passes the comparison below.
      const double loose = query::scalar<double>(
          db_.connection(),
          QStringLiteral("SELECT COALESCE(ROUND(SUM(qty), 3), 0) FROM stock_movements WHERE product_id = ? AND variant_id IS NULL "
                         "AND deleted_at IS NULL"),
          productId);
      const std::optional<qint64> unit = pool ? pool->avgCostPaisa() : std::nullopt;
      std::optional<qint64> value;
      // Taking everything carries the whole remaining value rather than unit cost times quantity,
      // so no rounding remainder stays behind. With a unit cost of 101 and 5 loose worth 503,
      // moving 2 carries 202, while moving 5 carries 503 and not 505. With nothing loose or no
      // value on hand the move carries 0; without a known unit cost both cost fields stay empty.
      if (unit) {
        if (loose > 0 && pool->onHandValuePaisa() > 0)
          value = m.qty >= loose ? pool->onHandValuePaisa() : roundHalfUpPaisa(double(*unit) * m.qty);
        else
          value = 0;
      }
      // Both movements carry this id, which ties the outgoing half to the incoming one. They must
      // keep the same unit cost and value, or the transfer would create or lose value.
      const QString pair = uuidV7();
      MovementArgs out{actorUserId, product->businessId(), productId, QStringLiteral("adjust"), -m.qty};
      out.unitCostPaisa = unit;
      out.costValuePaisa = value;
      out.transferPairId = pair;
      out.note = QStringLiteral("Distribute to ") + v->name();
      stock_.addMovementInTx(out);
      MovementArgs in{actorUserId, product->businessId(), productId, QStringLiteral("adjust"), m.qty};
      in.variantId = m.variantId;
      in.unitCostPaisa = unit;
      in.costValuePaisa = value;
      in.transferPairId = pair;
      in.note = QStringLiteral("Distribute from loose");
      stock_.addMovementInTx(in);
      ++applied;
    }
    // One log entry covers the whole call and holds the count; when no move applied, none is
    // written.
    if (applied > 0)
      OutboxTx(db_).writeEditLog({QStringLiteral("edit"), actorUserId, product->businessId(), productId,
                                  QStringLiteral("products"), std::nullopt, Payload().set("distributed", applied)});
    return applied;
  });
}

// Looks for a live row of the business that already uses the code, variants before products, and
// gives the first found. The code is trimmed because create and update store it trimmed; a blank
// code conflicts with nothing.
std::optional<BarcodeConflict> VariantRepo::barcodeConflict(const QString& businessId, const QString& code,
                                                            const std::optional<QString>& exceptProductId,
                                                            const std::optional<QString>& exceptVariantId) {
  const QString c = code.trimmed();
  if (c.isEmpty()) return std::nullopt;
  auto first = [&](const QString& table, const std::optional<QString>& except) -> std::optional<BarcodeConflict> {
    // table is one of two fixed names
    const auto rows = query::queryMapped<BarcodeConflict>(
        db_.connection(),
        QStringLiteral("SELECT id, name FROM ") + table +
            QStringLiteral(" WHERE business_id = ? AND barcode = ? AND deleted_at IS NULL AND id <> ? LIMIT 10"),
        [](const sqlite::Statement& s) { return BarcodeConflict{s.text(0), s.text(1)}; }, businessId, c,
        except.value_or(QString()));
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
  };
  if (auto v = first(QStringLiteral("product_variants"), exceptVariantId)) return v;
  return first(QStringLiteral("products"), exceptProductId);
}

std::shared_ptr<Watch<QList<db::ProductVariant>>> VariantRepo::watchVariants(const QString& productId) {
  return db_.watch<QList<db::ProductVariant>>([this, productId] { return liveVariants(productId); });
}

// Captures the database pointer rather than the repository, so the query needs only the database
// to stay alive. A product at 10 with live variants at 4 and 3 gives 3; a trashed variant's
// quantity is not subtracted.
std::shared_ptr<Watch<double>> VariantRepo::watchLooseStock(const QString& productId) {
  AppDb* db = &db_;
  return db_.watch<double>([db, productId] {
    return query::scalar<double>(
        db->connection(),
        QStringLiteral("SELECT COALESCE((SELECT stock_cached FROM products WHERE id = ?), 0) - COALESCE((SELECT "
                       "SUM(stock_cached) FROM product_variants WHERE product_id = ? AND deleted_at IS NULL), 0)"),
        productId, productId);
  });
}

std::shared_ptr<Watch<std::optional<db::ProductRate>>> RatesRepo::watchRate(const QString& productId,
                                                                            const std::optional<QString>& variantId) {
  return db_.watch<std::optional<db::ProductRate>>([this, productId, variantId] { return rateFor(productId, variantId); });
}

// Looks up exactly the level asked for: a variant without its own row gives nothing rather than
// the product's rate. The product level needs its own statement because in SQL a comparison with
// NULL by = never matches.
std::optional<db::ProductRate> RatesRepo::rateFor(const QString& productId, const std::optional<QString>& variantId) {
  if (variantId)
    return query::queryOne<db::ProductRatesTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM product_rates WHERE product_id = ? AND variant_id = ? AND deleted_at IS NULL LIMIT 1"),
        productId, *variantId);
  return query::queryOne<db::ProductRatesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM product_rates WHERE product_id = ? AND variant_id IS NULL AND deleted_at IS NULL LIMIT 1"),
      productId);
}

}  // namespace qirvane
