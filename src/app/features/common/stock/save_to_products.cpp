/*
 * Turns a typed sale line that has no product into a saved product, and optionally moves the sale
 * onto it. The path starts with an offer built from the first eligible line. That offer is shown
 * as a snack bar, whose button starts a coroutine that opens the add sheet and then asks about
 * stock. If the user agrees, the sale entry is read again and its lines rewritten inside one
 * transaction, so the offer's name is matched against the rows as they stand then. Saving the
 * product and moving the sale are separate steps: a failure in the second leaves the product in
 * place.
 */
#include "features/common/stock/save_to_products.h"

#include <QPointer>
#include <QWidget>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/lot_repo.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/util/log.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

namespace {
QString stText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
}  // namespace

std::optional<SaveLineOffer> saveToProductsOffer(const QList<khata::ItemLine>& lines, const QString& businessId,
                                                 const QString& khataId, bool canViewBuyRate) {
  // The return sits inside the loop, so the first line that passes wins: with a linked line, a
  // blank name and then "Rice" and "Oil", only "Rice" is offered.
  for (const khata::ItemLine& l : khata::usableLines(lines)) {
    if (l.productId || l.name.trimmed().isEmpty()) continue;
    SaveLineOffer o;
    o.businessId = businessId;
    o.khataId = khataId;
    o.name = l.name.trimmed();
    o.unitPricePaisa = l.ratePaisa();
    o.qty = l.qtyValue();
    if (canViewBuyRate) o.unitCostPaisa = l.toSaleLine(true).unitCostPaisa;
    return o;
  }
  return std::nullopt;
}

std::optional<QList<ProductSaleLine>> linesWithNewProduct(const QList<db::SaleItem>& items, const QString& lineName,
                                                          const QString& productId) {
  QList<ProductSaleLine> out;
  bool matched = false;
  const QString wanted = lineName.trimmed();
  for (const db::SaleItem& it : items) {
    ProductSaleLine l;
    l.variantId = it.variantId();
    l.name = it.name();
    l.qty = it.qty();
    l.unitPricePaisa = it.unitPricePaisa();
    // The discount is worked back from the stored amount. At 10000 paisa for 2.5 units the gross
    // is 25000, so an amount of 24000 gives a discount of 1000. An amount above the gross gives 0,
    // not a negative discount.
    const qint64 gross = std::llround(double(it.unitPricePaisa()) * it.qty());
    l.discountPaisa = std::max<qint64>(0, gross - it.amountPaisa());
    // Names are compared trimmed but case-sensitively, and the flag stops after one hit: of two
    // unlinked lines with the same name, the second keeps its empty product.
    if (!matched && !it.productId() && it.name().trimmed() == wanted) {
      matched = true;
      l.productId = productId;
    } else {
      l.productId = it.productId();
      if (it.costSource() == u"manual") {
        l.unitCostPaisa = it.unitCostPaisa();
        l.costSource = QStringLiteral("manual");
      }
    }
    out << l;
  }
  if (!matched) return std::nullopt;
  return out;
}

std::optional<QList<ProductSaleLine>> saleLinesWithNewProduct(AppDb& db, const QString& entryId, const QString& lineName,
                                                              const QString& productId) {
  const QList<db::SaleItem> items = RedesignHomeQueries(db).entrySaleItems(entryId);
  auto lines = linesWithNewProduct(items, lineName, productId);
  if (!lines) return lines;
  LotRepo lots(db);
  // The lines were built one per item in the same order, so the shared index pairs each line with
  // its own stored item. Skipping or reordering items in linesWithNewProduct would put pieces on
  // the wrong line.
  for (qsizetype i = 0; i < items.size() && i < lines->size(); ++i) {
    if (items[i].costSource() != QStringLiteral("unit")) continue;
    for (const db::StockLot& piece : lots.unitsOnSaleLine(items[i].id())) (*lines)[i].lotIds << piece.id();
  }
  return lines;
}

// The offer is taken by value so that it lives in the coroutine across both waits. The widget and
// the container may be destroyed during a wait, hence the guarded pointers, which must be tested
// again after each co_await.
QCoro::Task<> saveLineToProducts(QWidget* contextIn, ProviderContainer& containerRef, SaveLineOffer offer) {
  QPointer<QWidget> context(contextIn);
  QPointer<ProviderContainer> container(&containerRef);
  if (!context) co_return;
  RapidAddArgs a;
  a.businessId = offer.businessId;
  a.name = offer.name;
  a.pricePaisa = offer.unitPricePaisa;
  a.qty = offer.qty;
  a.kharidPaisa = offer.unitCostPaisa;
  auto adding = showRapidAddSheet(context, containerRef, a);
  const std::optional<db::Product> product = co_await adding;
  if (!product || !context || !container) co_return;
  auto asking = confirmDialog(context, stText("purReduceStockBody", "This sale will also be taken off the new product's stock."),
                              stText("purReduceStockQ", "Reduce stock too?"), currentStrings()[Txt::ok], currentStrings()[Txt::cancel]);
  const bool reduce = co_await asking;
  if (reduce && container) {
    try {
      // The sale as it stands once the question is answered, read in the write: a sale
      // that went meanwhile (the khata or its entry in the trash), or whose line was put
      // on a product or renamed elsewhere, takes nothing off the new product's stock and
      // is said so, never "Saved" as if it had.
      AppDb& db = container->read(dbProvider);
      // The entry and its items are read in the same transaction as the rewrite, and the
      // exceptions leave through it to the handler below. The sync request comes after it, so a
      // refused write asks for none.
      db.transaction([&] {
        const auto gave = RedesignHomeQueries(db).principalGaveEntry(offer.khataId);
        if (!gave) throw RowGone(QStringLiteral("khatas"), offer.khataId);
        const auto lines = saleLinesWithNewProduct(db, gave->id(), offer.name, product->id());
        if (!lines) throw ChangedMeanwhile(QStringLiteral("entries"), gave->id());
        container->read(entryRepoProvider).setKhataProducts(currentUserId().value_or(QStringLiteral("offline")), offer.khataId, *lines);
      });
      requestSync(*container, container);
    } catch (const std::exception& e) {
      // The product is saved; the sale still counts the old line, which the user is told.
      // A line changed elsewhere is said as that: the product saved, the stock as it was
      // (the layer's own words for it say nothing was saved).
      const auto* refusal = dynamic_cast<const AppError*>(&e);
      // This case is told apart by its code, not by its type. Both failure branches return, which
      // keeps the plain "Saved" message below from following an error.
      if (refusal && refusal->code() == QLatin1String(kChangedMeanwhileCode)) {
        logLine("[action] ", QStringLiteral("sale moved onto the new product failed: ") + QString::fromUtf8(e.what()));
        if (context)
          showSnack(context,
                    stText("purSaveToProductsStockKept",
                           "Saved to your products. The sale was changed elsewhere meanwhile, so the stock was not reduced."),
                    {.error = true});
        co_return;
      }
      showFailure(context, e, QStringLiteral("sale moved onto the new product"));
      co_return;
    }
  }
  // Declining the stock question also ends here, since the product itself has been saved by then.
  if (context) showSnack(context, stText("purSaveToProductsSaved", "Saved to your products"));
}

void armSaveToProductsOffer(ProviderContainer& container, const SaveLineOffer& offer) {
  NavStack* nav = AppRouter::instance().view();
  if (!nav) return;
  QPointer<NavStack> stack(nav);
  QPointer<ProviderContainer> c(&container);
  SnackOptions o;
  o.actionLabel = currentStrings()[Txt::save];
  // The action may run long after this function has returned, so it holds its own copy of the
  // offer and guarded pointers, and does nothing if the page stack or the container has gone.
  o.onAction = [stack, c, offer] {
    if (stack && c) spawn(saveLineToProducts(stack, *c, offer), stack, QStringLiteral("save line to products"));
  };
  showSnack(nav, offer.name + QStringLiteral(" — ") + stText("purSaveToProducts", "Save to products?"), o);
}

}  // namespace qirvane
