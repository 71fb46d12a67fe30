#pragma once
// One answer for every scanned or typed code in the shop: which stock unit, variant or
// product it names, or none. Plain reads on the account's database; nothing written,
// nothing cached between calls.
#include <QString>

#include <optional>

#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "db/tables/stock_lots.h"

namespace qirvane {

class AppDb;

enum class ScanHitKind { unit, variant, product, none };
QString scanHitKindName(ScanHitKind k);

// What a code named. unit: product and lot always, the lot's variant when it is live;
// variant: product and variant; product: product; none: nothing but the cleaned code.
struct ScanHit {
  ScanHitKind kind = ScanHitKind::none;
  QString code;
  std::optional<db::Product> product;
  std::optional<db::ProductVariant> variant;
  std::optional<db::StockLot> lot;
  // "ScanHit(kind, code, product=<id>, variant=<id>, lot=<id>)", absent rows as null.
  QString toString() const;
};

// Drops control characters (U+0000..U+001F, U+007F) wherever they stand, then trims.
QString normalizeScanCode(const QString& raw);

class ScanResolver {
 public:
  explicit ScanResolver(AppDb& db) : db_(db) {}

  // In order: a live lot's code, second IMEI or serial (its product live), a variant's
  // barcode (its product live), a product's barcode, then a record id (product first,
  // then variant). Matches are exact, scoped to the business and to live rows.
  // Database errors pass through.
  ScanHit resolveScan(const QString& businessId, const QString& raw);

 private:
  std::optional<db::ProductVariant> variantByBarcode(const QString& businessId, const QString& code);
  std::optional<db::Product> productByBarcode(const QString& businessId, const QString& code);
  std::optional<db::ProductVariant> liveVariant(const QString& businessId, const QString& id);
  std::optional<db::Product> liveProduct(const QString& businessId, const QString& id);

  AppDb& db_;
};

}  // namespace qirvane
