/*
 * Turns what is typed in the stock sheets into checked quantities and then into stored records.
 * Quantities and totals are worked out first, stockMoveProblem names the first thing that blocks a
 * save, and persistStockIn or saveStockLoss does the writing through the repos. The writers do not
 * run that check themselves, so callers must do so first. The last part finds the shops goods can
 * be sent to and prefills a new item there.
 */
#include "features/common/stock/stock_move_logic.h"

#include "features/common/stock/rapid_add_sheet.h"

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/quantity.h"
#include "core/auth/permissions.h"
#include "db/tables/business_members.h"
#include "core/db/queries/product_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/stock_ops.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/wallet_legs.h"
#include "core/util/rounding.h"
#include "core/util/clock.h"
#include "db/tables/product_costs.h"

namespace qirvane {

QString moveText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

// Needs both a size above zero and a pack name that is not blank.
bool soldInPacks(const db::Product& product) {
  return product.packSize().value_or(0) > 0 && !product.packUnit().value_or(QString()).trimmed().isEmpty();
}

double typedNumber(const QString& text) { return qtyFromText(text); }

// The packs text counts only for a product sold in packs: 2 packs of 12 and 3 loose give 27. For
// others it is ignored, whatever it holds.
double enteredQty(const db::Product& product, const QString& packsText, const QString& looseText) {
  const double loose = typedNumber(looseText);
  if (!soldInPacks(product)) return loose;
  return exactQty(loose + typedNumber(packsText) * product.packSize().value_or(0));
}

QString composedMoveNote(const QString& kindLabel, const QString& note) {
  const QString n = note.trimmed();
  return n.isEmpty() ? kindLabel : kindLabel + QStringLiteral(" \u00b7 ") + n;
}

qint64 paidTotalPaisa(double qty, qint64 ratePaisa) {
  // The negated test also turns a NaN quantity into 0.
  if (ratePaisa <= 0 || !(qty > 0)) return 0;
  // Halves go away from zero: 2.5 at 333 paisa is 832.5 and becomes 833.
  return roundHalfAwayPaisa(qty * double(ratePaisa));
}

// Gives only the first problem, in the order of the tests; no value means the move may go on.
std::optional<QString> stockMoveProblem(const StockMoveCheck& c) {
  if (!(c.qty > 0)) return moveText("moveNeedQty", "Write how many");
  // Asking for more than there is blocks only when nothing is left: 5 out of 3 passes, 5 out of 0
  // does not. Stock-in is exempt, as it adds.
  if (c.door != StockMoveDoor::stockIn && c.qty > c.liveStock && !(c.liveStock > 0))
    return moveText("moveNothingLeft", "Nothing left in stock");
  if (c.door == StockMoveDoor::transfer) {
    if (c.transferBlocked)
      return moveText("trTracked", "Per-piece items cannot be sent to another shop yet. Sell or write them off first.");
    if (!c.hasTargetShop && c.typedDestination.trimmed().isEmpty())
      return moveText("trNeedWhere", "Please say where it went");
    // With a shop chosen the goods need an item to arrive on; without one, the typed destination
    // tested above is enough.
    if (c.hasTargetShop && !c.hasDestinationProduct) return moveText("trNeedItem", "Pick the item in that shop");
  }
  return std::nullopt;
}

// ---- the one-line stock-in

StockInOutcome persistStockIn(ProviderContainer& c, const StockInWrite& w) {
  // Three paths: a bill with its payment, a bill alone, or a plain restock when the bill alone is
  // refused. The legs are resolved before any of these writes, so a missing cash account leaves
  // nothing half saved.
  const QString note = w.note.trimmed();
  const qint64 total = w.totalPaisa.value_or(0);
  std::optional<QList<WalletLeg>> legs;
  if (!w.split.legs.isEmpty()) {
    legs = resolveSplitLegs(c, w.actor, w.businessId, w.split, total);
    // The cash account is not here yet: saving the goods alone would drop the
    // payment the user asked for.
    if (!legs) return StockInOutcome::cashNotReady;
    assertLegs(*legs, total);
  }
  PurchaseLine line;
  line.productId = w.product.id();
  line.variantId = w.variantId;
  line.itemName = w.product.name();
  line.qty = w.qty;
  line.unit = w.product.unit();
  // A purchase line has no unknown cost here, so a missing one goes in as 0.
  line.ratePaisa = w.unitCostPaisa.value_or(0);
  line.units = w.units;
  line.toStock = true;

  NewPurchase p;
  p.actorUserId = w.actor;
  p.amountPaisa = total;
  p.businessId = w.businessId;
  p.lines = {line};
  if (!note.isEmpty()) p.note = note;
  // Read once and used again for the payment, so that bill and payment carry the same moment.
  p.date = Clock::current().now();
  p.supplierPartyId = w.supplierPartyId;
  // Built from the lines, so it must come after they are set.
  p.summary = stockInApprovalSummary(total, p.lines);

  SupplierRepo& suppliers = c.read(supplierRepoProvider);
  // Legs are present only when the split had some; without them the goods are recorded as a bill
  // with no payment.
  if (legs) {
    NewPayment pay;
    pay.actorUserId = w.actor;
    pay.amountPaisa = total;
    pay.businessId = w.businessId;
    pay.legNote = w.supplierName;
    pay.legs = *legs;
    pay.date = p.date;
    pay.supplierPartyId = w.supplierPartyId;
    // The bill and its payment stand or fall together.
    if (suppliers.addPurchaseWithPayment(p, pay)) return StockInOutcome::saved;
    // Refused whole: the supplier went meanwhile, or else an account the payment names.
    const bool supplierStands =
        w.supplierPartyId && query::scalar<qint64>(c.read(dbProvider).connection(),
                                                   QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ? AND deleted_at IS NULL"),
                                                   *w.supplierPartyId) == 1;
    return supplierStands ? StockInOutcome::accountGone : StockInOutcome::supplierGone;
  }
  if (suppliers.addPurchase(p)) return StockInOutcome::saved;
  // The supplier left meanwhile and nothing was paid: the goods still came in.
  StockAdjustment a;
  a.actorUserId = w.actor;
  a.businessId = w.businessId;
  a.productId = w.product.id();
  a.reason = QStringLiteral("restock");
  a.variantId = w.variantId;
  a.qty = w.qty;
  // Takes the optional total, not the local one: a cost nobody gave stays unknown here instead of
  // becoming 0.
  a.costValuePaisa = w.totalPaisa;
  if (!note.isEmpty()) a.note = note;
  a.unitCostPaisa = w.unitCostPaisa;
  a.units = w.units;
  c.read(productRepoProvider).restock(a);
  return StockInOutcome::saved;
}

// Empty for a saved outcome, so the text can serve as the error to show.
QString stockInOutcomeText(const Strings& s, StockInOutcome o) {
  switch (o) {
    case StockInOutcome::cashNotReady:
      return keyedText(s, "entCashNotReady", "The cash account isn't on this device yet \u2014 sync once, then save again");
    case StockInOutcome::supplierGone:
      return s[Txt::belongsToDeletedSupplier];
    case StockInOutcome::accountGone:
      return s[Txt::deletedFindInTrash];
    case StockInOutcome::saved:
      break;
  }
  return {};
}

// ---- a written-off loss

std::optional<qint64> poolAverageCost(AppDb& db, const QString& businessId, const QString& productId,
                                      const std::optional<QString>& variantId) {
  // Each variant has its own cost row and the product itself has one without a variant. The two
  // need different SQL because `= NULL` matches no row.
  QString sql = QStringLiteral("SELECT * FROM product_costs WHERE business_id = ? AND product_id = ?");
  QVariantList args{businessId, productId};
  if (variantId) {
    sql += QStringLiteral(" AND variant_id = ?");
    args << *variantId;
  } else {
    sql += QStringLiteral(" AND variant_id IS NULL");
  }
  sql += QStringLiteral(" LIMIT 1");
  // At most one row is rolled up; the average is the rolled-up one and may be absent.
  return rollUpCostFacts(query::queryList<db::ProductCostsTable>(db.connection(), sql, args)).avgCostPaisa;
}

StockLossSaved saveStockLoss(ProviderContainer& c, const StockLossWrite& w) {
  AppDb& db = c.read(dbProvider);
  // Movement and expense are written as one action, so the average, the stock and the expense
  // belong together.
  return db.asOneAction([&]() -> StockLossSaved {
    const std::optional<qint64> avg = poolAverageCost(db, w.businessId, w.productId, w.variantId);
    // An average of 250 paisa and 3 pieces make a loss of 750. Without an average the loss is 0,
    // and so no expense follows.
    const qint64 loss = avg ? roundHalfUpPaisa(double(*avg) * w.qty) : 0;
    MovementArgs a;
    a.actorUserId = w.actor;
    a.businessId = w.businessId;
    a.productId = w.productId;
    a.reason = w.reason;
    // The caller gives the lost quantity as a positive number; the movement takes it out of stock.
    a.qty = -w.qty;
    a.variantId = w.variantId;
    a.unitCostPaisa = avg;
    if (avg) a.costValuePaisa = std::abs(loss);
    a.photoUrl = w.photoUrl;
    a.note = w.note;
    StockLossSaved out;
    out.lossPaisa = loss;
    const std::optional<QString> moveId = StockOps(db).addMovementInTx(a);
    // Without a movement there is nothing to tie an expense to. The result still carries the loss,
    // so callers must look at the movement id to tell whether it was saved.
    if (!moveId) return out;
    out.movementId = *moveId;
    if (loss > 0 && w.writeExpense) {
      const std::optional<QString> category =
          c.read(expenseCategoryRepoProvider).ensureStockLossCategory(w.businessId, w.actor);
      // The expense gets the movement's id, which ties it to the stock it stands for.
      out.expenseId = c.read(expenseRepoProvider)
                          .addStockLoss(w.actor, loss, w.businessId, category, w.now, *moveId,
                                        w.productName + QStringLiteral(" \u00b7 ") + w.kindLabel);
    }
    return out;
  });
}

}  // namespace qirvane

namespace qirvane {

QList<db::Business> transferTargets(AppDb& db, const std::optional<QString>& userId,
                                    const std::optional<QString>& activeBusinessId) {
  if (!userId || userId->isEmpty() || !activeBusinessId || activeBusinessId->isEmpty()) return {};
  // The active shop is left out, as goods cannot be sent to where they are. The id in the ordering
  // keeps shops of the same name in a steady order.
  const auto shops = query::queryList<db::BusinessesTable>(
      db.connection(), QStringLiteral("SELECT * FROM businesses WHERE deleted_at IS NULL AND id <> ? ORDER BY name, id"),
      *activeBusinessId);
  if (shops.isEmpty()) return {};
  // Keyed by shop so that each shop below needs one lookup instead of a query.
  QHash<QString, db::BusinessMember> mine;
  for (const auto& m : query::queryList<db::BusinessMembersTable>(
           db.connection(), QStringLiteral("SELECT * FROM business_members WHERE user_id = ? AND deleted_at IS NULL"),
           *userId))
    mine.insert(m.businessId(), m);
  QList<db::Business> out;
  for (const auto& b : shops) {
    const auto m = mine.constFind(b.id());
    // An owner needs no membership row; anyone else needs one that grants the right to manage
    // stock. Going through the shops, not the memberships, keeps the order by name.
    if (b.ownerId() == *userId || (m != mine.constEnd() && memberHasPerm(*m, QStringLiteral("manage_stock"))))
      out << b;
  }
  return out;
}

// Carries over only name, price and barcode. Stock and cost stay behind, and a blank barcode is
// left unset instead of being passed on as an empty one.
RapidAddArgs newItemThereArgs(const QString& shopId, const db::Product& from) {
  RapidAddArgs a;
  a.businessId = shopId;
  a.name = from.name();
  a.pricePaisa = from.pricePaisa();
  const QString code = from.barcode().value_or(QString()).trimmed();
  if (!code.isEmpty()) a.barcode = code;
  return a;
}

}  // namespace qirvane
