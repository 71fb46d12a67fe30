#pragma once
// Pieces the stock sheets hand over to other areas of the program: choosing a
// supplier, picking or adding an item in another shop, the return bill, choosing a
// variant and spreading loose stock over the variants. The owning areas set these
// when the screens are registered; a hook left unset hides its control (or, for the
// item pick, answers nothing).
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "core/stock/buy_list.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

namespace qirvane {

// Who sold the goods: a supplier carries both, the open market neither.
struct StockSupplierChoice {
  std::optional<QString> name;
  std::optional<QString> partyId;
  friend bool operator==(const StockSupplierChoice&, const StockSupplierChoice&) = default;
};

// One item picked in a shop.
struct StockPickedItem {
  db::Product product;
  std::optional<db::ProductVariant> variant;
};

struct StockMoveHooks {
  // The supplier picker; nothing when dismissed. Unset: no supplier row, every
  // stock-in is an open-market one.
  std::function<QCoro::Task<std::optional<StockSupplierChoice>>(QWidget* context)> pickSupplier;
  // One item of the given shop, chosen without quantities or prices; nothing when
  // closed without one.
  std::function<QCoro::Task<std::optional<StockPickedItem>>(QWidget* context, QString businessId)> pickItemInShop;
  // A new product in the given shop, started from this one's name, price and barcode.
  std::function<QCoro::Task<std::optional<db::Product>>(QWidget* context, QString businessId, db::Product from)>
      addItemInShop;
  // The stock-in screen as a return bill to this supplier (none: the open market)
  // with one line of the product. Unset: no return door.
  std::function<void(QWidget* context, std::optional<QString> supplierPartyId, db::Product product)> openReturnBill;
  // The sheet that spreads the product's loose stock over its variants. Unset: no door.
  std::function<void(QWidget* context, db::Product product, double looseQty)> distributeToVariants;
  // The variant picker ("Choose the type"), with or without the note under finished
  // types. Unset: a plain list of the variants.
  std::function<QCoro::Task<std::optional<db::ProductVariant>>(QWidget* context, db::Product product, bool outNote)>
      pickVariant;
  // Products added to the buy list by hand: the item picker (scan false) or the
  // scanner (scan true), several lines with quantities. Unset: no "Add items" /
  // "Scan items" doors.
  std::function<QCoro::Task<QList<BuyPick>>(QWidget* context, QString businessId, bool scan)> pickBuyItems;
  // The stored bill's read-only page (supplier none: the open market). Unset: the
  // bill's route.
  std::function<void(QString purchaseId, std::optional<QString> supplierPartyId)> openPurchase;
  // The stored bill opened for editing at the product's line. Unset: the pending
  // lines of "Needs attention" open nothing.
  std::function<void(QString purchaseId, std::optional<QString> openLineOfProductId)> editPurchase;
  // The stock history page, of one product (none: every product), built as a child of
  // `parent`. Unset: no history opens.
  std::function<QWidget*(std::optional<QString> productId, QWidget* parent)> historyPage;
  // The stock-in bill of one product. Unset: nothing opens.
  std::function<void(QWidget* context, QString productId)> productStockIn;
};
extern const Provider<StockMoveHooks> stockMoveHooksProvider;

}  // namespace qirvane
