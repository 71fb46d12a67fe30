#pragma once
// One line of a stock-in bill while the bill is open: the product (or one of its
// types), the quantity typed in packs and loose units, the buying rate, the captured
// pieces, condition, status, whether this save puts it on the shelf, its extra fields
// and a pending sale-price change. The bill, its screen and the item form share the
// same line objects (compared by identity); the bill owns the lines in its list.
// Also: the extras format of a purchase item and the business's stock-in statuses.
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

#include "core/l10n/strings.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/captured_unit.h"
#include "core/stock/stock_facts.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

namespace qirvane {

struct VariantSaleChange {
  bool clear = false;
  std::optional<qint64> paisa;
  friend bool operator==(const VariantSaleChange&, const VariantSaleChange&) = default;
};

class StockInLine {
 public:
  explicit StockInLine(db::Product product, std::optional<db::ProductVariant> variant = std::nullopt);

  db::Product product;
  std::optional<db::ProductVariant> variant;
  QString packsText;  // whole packs; only when packed
  QString looseText;  // loose base units; the whole quantity when not packed
  QString rateText;   // rupees, per pack when packed, else per base unit
  QList<CapturedUnit> units;
  bool needsQty = false;
  bool ownRate = false;
  QString condition = QStringLiteral("new");
  QString status = QStringLiteral("received");
  bool toShelf = true;
  QList<QVariantMap> extras;
  std::optional<qint64> newSalePaisa;
  std::optional<VariantSaleChange> variantSale;
  std::optional<QString> itemId;
  bool wasOnShelf = false;
  bool shelvedNow = false;
  bool stored = false;

  bool packed() const;
  double packs() const;
  double loose() const;
  double baseQty() const;
  QString itemName() const;
  std::optional<QString> variantId() const;
  qint64 totalPaisa() const;

  // Writes a base quantity into the packs and loose texts.
  void setBase(double base);
  // One more pack when packed, else one more loose unit.
  void bumpOne();
  // The line as the supplier repository takes it. A packed line with loose units is
  // stated in base units and keeps its exact amount beside the rounded unit rate.
  PurchaseLine toPurchaseLine(const std::optional<QString>& rateOverride = std::nullopt) const;
};

using StockInLinePtr = std::shared_ptr<StockInLine>;

// The extras of a purchase item: a JSON array of {"label", "type", "value"}.
QString encodeStockInExtras(const QList<QVariantMap>& extras);
QList<QVariantMap> decodeStockInExtras(const QString& text);

// ---- statuses ----------------------------------------------------------------------------
// The per-user list of a business's own statuses ("stockin.statuses:" + business).
QString stockInStatusesKey(const QString& businessId);
// The built-in pair ("received", "pending") and then the own statuses read from the text.
QList<StockInStatus> parseStockInStatuses(const std::optional<QString>& text);
// The own statuses as the preference stores them; the built-in keys are skipped.
QString encodeStockInStatuses(const QList<StockInStatus>& statuses);
QString stockInStatusLabel(const Strings& s, const StockInStatus& status);
std::optional<StockInStatus> stockInStatusFor(const QList<StockInStatus>& statuses, const std::optional<QString>& key);

}  // namespace qirvane
