/*
 * Turns a scanned or typed text into a hit by trying one lookup after another; the first complete
 * match wins. A hit is filled in only once its product is found live, so a lot or variant whose
 * product is gone leaves the hit untouched and the search goes on to the next step. The private
 * readers all repeat the same two conditions, the caller's business and no deletion time, and any
 * new lookup has to keep them.
 */
#include "core/stock/scan_resolver.h"

#include <QRegularExpression>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/query.h"

namespace qirvane {

namespace {

// Compiled on the first call and shared by later ones. It tests the shape of an id only, not
// whether a record has it.
const QRegularExpression& bareIdPattern() {
  static const QRegularExpression re(QStringLiteral(
      "^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  return re;
}

template <typename Row>
QString idOrNull(const std::optional<Row>& r) {
  return r ? r->id() : QStringLiteral("null");
}

}  // namespace

QString scanHitKindName(ScanHitKind k) {
  switch (k) {
    case ScanHitKind::unit: return QStringLiteral("unit");
    case ScanHitKind::variant: return QStringLiteral("variant");
    case ScanHitKind::product: return QStringLiteral("product");
    case ScanHitKind::none: break;
  }
  return QStringLiteral("none");
}

QString ScanHit::toString() const {
  // The many-argument arg() fills all places in one pass, so a code that itself contains "%3" is
  // printed as it stands.
  return QStringLiteral("ScanHit(%1, %2, product=%3, variant=%4, lot=%5)")
      .arg(scanHitKindName(kind), code, idOrNull(product), idOrNull(variant), idOrNull(lot));
}

QString normalizeScanCode(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (QChar ch : raw) {
    const char16_t u = ch.unicode();
    if (u <= 0x1F || u == 0x7F) continue;
    out.append(ch);
  }
  // Trimming comes last: in "AB", space, U+001D, the space is at the end only once the control
  // character is gone.
  return out.trimmed();
}

std::optional<db::ProductVariant> ScanResolver::variantByBarcode(const QString& businessId, const QString& code) {
  return query::queryOne<db::ProductVariantsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM product_variants WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? LIMIT 1"),
      businessId, code);
}

std::optional<db::Product> ScanResolver::productByBarcode(const QString& businessId, const QString& code) {
  return query::queryOne<db::ProductsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND barcode = ? LIMIT 1"),
      businessId, code);
}

// The business is asked for beside the id, so an id belonging to another business finds nothing.
std::optional<db::ProductVariant> ScanResolver::liveVariant(const QString& businessId, const QString& id) {
  return query::queryOne<db::ProductVariantsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM product_variants WHERE id = ? AND business_id = ? AND deleted_at IS NULL LIMIT 1"), id,
      businessId);
}

std::optional<db::Product> ScanResolver::liveProduct(const QString& businessId, const QString& id) {
  return query::queryOne<db::ProductsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM products WHERE id = ? AND business_id = ? AND deleted_at IS NULL LIMIT 1"), id,
      businessId);
}

ScanHit ScanResolver::resolveScan(const QString& businessId, const QString& raw) {
  ScanHit hit;
  hit.code = normalizeScanCode(raw);
  const QString& code = hit.code;
  if (code.isEmpty()) return hit;

  if (auto lot = Phase5Queries(db_).lotByCode(businessId, code)) {
    if (auto product = liveProduct(businessId, lot->productId())) {
      hit.kind = ScanHitKind::unit;
      hit.product = std::move(product);
      // A variant that is no longer live leaves this field empty but does not undo the unit hit.
      if (lot->variantId()) hit.variant = liveVariant(businessId, *lot->variantId());
      // Has to follow the variant lookup, which still reads from lot; after the move its contents
      // can't be relied on.
      hit.lot = std::move(lot);
      return hit;
    }
  }
  if (auto variant = variantByBarcode(businessId, code)) {
    if (auto product = liveProduct(businessId, variant->productId())) {
      hit.kind = ScanHitKind::variant;
      hit.product = std::move(product);
      hit.variant = std::move(variant);
      return hit;
    }
  }
  if (auto product = productByBarcode(businessId, code)) {
    hit.kind = ScanHitKind::product;
    hit.product = std::move(product);
    return hit;
  }
  // Only a text shaped like an id costs the extra lookups. Coming last, they can't override a lot
  // code or barcode that reads the same.
  if (bareIdPattern().match(code).hasMatch()) {
    if (auto product = liveProduct(businessId, code)) {
      hit.kind = ScanHitKind::product;
      hit.product = std::move(product);
      return hit;
    }
    if (auto variant = liveVariant(businessId, code)) {
      if (auto product = liveProduct(businessId, variant->productId())) {
        hit.kind = ScanHitKind::variant;
        hit.product = std::move(product);
        hit.variant = std::move(variant);
        return hit;
      }
    }
  }
  return hit;
}

}  // namespace qirvane
