#pragma once
// The writer of product variants: create (one by one or from drafts), edit, trash and
// restore, the barcode check, and moving a product's loose stock into its variants.
// Each write is one transaction with its outbox row and edit log.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"

#include "core/db/tables/stock_sales_rules.h"
#include "core/repos/stock_ops.h"
#include "db/tables/product_rates.h"
#include "db/tables/product_variants.h"

namespace qirvane {

class AppDb;

struct VariantDraft {
  QString name;
  VariantOptions options;
  std::optional<qint64> pricePaisa;
  std::optional<QString> barcode;
};

struct VariantStockMove {
  QString variantId;
  double qty = 0;
};

struct BarcodeConflict {
  QString id;
  QString name;
  friend bool operator==(const BarcodeConflict&, const BarcodeConflict&) = default;
};

struct VariantChange {
  std::optional<QString> name;
  std::optional<qint64> pricePaisa;
  bool clearPrice = false;
  std::optional<QString> barcode;
  bool clearBarcode = false;
  // The code as the action showed it (none: no code), when it writes one over it: a code
  // changed elsewhere since refuses the write with ChangedMeanwhile.
  std::optional<std::optional<QString>> barcodeAsRead;
};

class VariantRepo {
 public:
  // Most options a variant may carry.
  static constexpr int kMaxOptions = 3;
  // Stock closer to zero than this counts as none.
  static constexpr double kStockEpsilon = 1e-9;

  explicit VariantRepo(AppDb& db) : db_(db), stock_(db) {}

  std::optional<QString> create(const QString& actorUserId, const std::optional<QString>& barcode, const QString& name,
                                const VariantOptions& options, std::optional<qint64> pricePaisa, const QString& productId);
  // Every draft as a new variant of the product, each in its own action; a product gone
  // meanwhile takes none and throws RowGone.
  QStringList convertToVariants(const QString& actorUserId, const QList<VariantDraft>& drafts, const QString& productId);
  bool update(const QString& variantId, const QString& actorUserId, const VariantChange& change);
  bool trash(const QString& variantId, const QString& actorUserId);
  bool restore(const QString& variantId, const QString& actorUserId);
  int distributeStock(const QString& actorUserId, const QList<VariantStockMove>& moves, const QString& productId);
  std::optional<BarcodeConflict> barcodeConflict(const QString& businessId, const QString& code,
                                                 const std::optional<QString>& exceptProductId = {},
                                                 const std::optional<QString>& exceptVariantId = {});
  std::optional<db::ProductVariant> get(const QString& variantId);
  QList<db::ProductVariant> liveVariants(const QString& productId);
  std::shared_ptr<Watch<QList<db::ProductVariant>>> watchVariants(const QString& productId);
  // The product's stock not assigned to a variant: its stock_cached minus its live variants'.
  std::shared_ptr<Watch<double>> watchLooseStock(const QString& productId);

  // The options as the compact JSON object text stored in options_json.
  static QString optionsJson(const VariantOptions& options);

 private:
  AppDb& db_;
  StockOps stock_;
};

// A product's or variant's extra rates; reads only.
class RatesRepo {
 public:
  explicit RatesRepo(AppDb& db) : db_(db) {}
  std::optional<db::ProductRate> rateFor(const QString& productId, const std::optional<QString>& variantId);
  std::shared_ptr<Watch<std::optional<db::ProductRate>>> watchRate(const QString& productId,
                                                                   const std::optional<QString>& variantId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
