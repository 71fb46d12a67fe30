#pragma once
// What the stock movement sheets decide and write, without widgets: the quantity
// typed in packs and loose units, the checks before a save, the note of a kind, and
// the writes themselves (a one-line stock-in with its payment, a written-off loss
// with its expense), each as one action.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/l10n/strings.h"
#include "core/repos/lot_repo.h"
#include "db/tables/businesses.h"
#include "db/tables/products.h"
#include "features/common/money/payment_leg_resolver.h"

namespace qirvane {

class AppDb;
class ProviderContainer;
struct RapidAddArgs;

enum class StockMoveDoor { stockIn, stockOut, damage, transfer };

// A keyed text of the movement sheets, or the English one when the table lacks it.
QString moveText(const char* key, const char* fallback);

// Packs are typed apart when the product has a pack size above 0 and a pack unit.
bool soldInPacks(const db::Product& product);
// A typed decimal number, trimmed; empty or unreadable text counts as 0.
double typedNumber(const QString& text);
// loose + packs x pack size; each field trimmed, empty or unreadable counting as 0.
double enteredQty(const db::Product& product, const QString& packsText, const QString& looseText);
// The kind's label, then " · " and the trimmed note when there is one.
QString composedMoveNote(const QString& kindLabel, const QString& note);
// Quantity x rate in paisa, rounded to the nearest paisa; 0 without a rate.
qint64 paidTotalPaisa(double qty, qint64 ratePaisa);

// What the movement sheet checks before it writes anything.
struct StockMoveCheck {
  StockMoveDoor door = StockMoveDoor::stockIn;
  double qty = 0;
  double liveStock = 0;
  bool transferBlocked = false;
  bool hasTargetShop = false;
  QString typedDestination;
  bool hasDestinationProduct = false;
};
// The first message that stops the save, or none.
std::optional<QString> stockMoveProblem(const StockMoveCheck& c);

// ---- the one-line stock-in

struct StockInWrite {
  explicit StockInWrite(db::Product p) : product(std::move(p)) {}
  QString actor;
  QString businessId;
  std::optional<qint64> totalPaisa;
  QString note;
  PaymentSplit split;  // no legs: nothing was paid
  db::Product product;
  double qty = 0;
  std::optional<QString> supplierName;
  std::optional<QString> supplierPartyId;  // none: the open market
  std::optional<qint64> unitCostPaisa;
  QList<LotUnit> units;
  std::optional<QString> variantId;
};

enum class StockInOutcome {
  saved,
  // The payment's cash account could not be made on this device: nothing written.
  cashNotReady,
  // The supplier is gone and a payment was asked for: nothing written.
  supplierGone,
  // An account the payment names went meanwhile: nothing written.
  accountGone,
};

// The bill (a supplier's, or an open-market one) with its payment as one action; a
// supplier gone meanwhile turns an unpaid stock-in into a plain one. Throws when a
// write fails or the payment's parts do not make the total.
StockInOutcome persistStockIn(ProviderContainer& c, const StockInWrite& w);
// The text the sheet shows for an outcome that wrote nothing.
QString stockInOutcomeText(const Strings& s, StockInOutcome o);

// ---- a written-off loss

struct StockLossWrite {
  QString actor;
  QString businessId;
  QString productId;
  QString productName;
  QString reason;     // "broken", "lost", "waste"
  QString kindLabel;  // for the expense's note
  double qty = 0;     // above 0: what left the shelf
  std::optional<QString> variantId;
  std::optional<QString> photoUrl;
  std::optional<QString> note;
  bool writeExpense = false;  // the user may manage expenses
  QDateTime now;
};

struct StockLossSaved {
  QString movementId;
  std::optional<QString> expenseId;
  qint64 lossPaisa = 0;
};

// The average cost of one pool (the variant's, or the product's own without one),
// whatever the viewer may see.
std::optional<qint64> poolAverageCost(AppDb& db, const QString& businessId, const QString& productId,
                                      const std::optional<QString>& variantId);
// The movement valued at the pool's average cost and, when asked and it has a value,
// its paid expense: one action, so a failure leaves neither and a retry writes each
// once. Throws when a write fails.
StockLossSaved saveStockLoss(ProviderContainer& c, const StockLossWrite& w);

}  // namespace qirvane

namespace qirvane {

class AppDb;

// The other shops stock may be sent to: every live business but the active one that
// the user owns, or where a live membership is the owner's or grants "manage_stock".
QList<db::Business> transferTargets(AppDb& db, const std::optional<QString>& userId,
                                    const std::optional<QString>& activeBusinessId);

// The quick-add values of a product made in another shop from the one sent there: its
// name, selling price and trimmed barcode (none when blank).
RapidAddArgs newItemThereArgs(const QString& shopId, const db::Product& from);

}  // namespace qirvane
