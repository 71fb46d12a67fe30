#pragma once
// The stock-in bill without its widgets: what it was opened with, the state it keeps,
// how a stored bill loads, how picked items and the item form's results become lines,
// the save's checks, and the save's write: the bill, its payment and the sale prices
// in one action, so a refusal or a failure leaves nothing written.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/stock/scan_feedback.h"
#include "db/tables/purchase_items.h"
#include "db/tables/stock_lots.h"
#include "db/tables/supplier_payments.h"
#include "features/common/stock/stock_in_line.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/supplier_pay_logic.h"

class QWidget;

namespace qirvane {

class AppDb;

// A picked item: the product, a quantity in base units (above 0) and the type or none.
struct PickedItem {
  db::Product product;
  double qty = 1;
  std::optional<db::ProductVariant> variant;
};

struct StockInSupplierChoice {
  std::optional<QString> partyId;  // none: the bazaar
  std::optional<QString> name;
};

// What other areas lend the bill. Each unset call hides its control or refuses.
struct StockInHooks {
  // The supplier sheet (with a bazaar choice); none when dismissed. Unset: no supplier row.
  std::function<QCoro::Task<std::optional<StockInSupplierChoice>>(QWidget* context)> pickSupplier;
  // Picks and stages the bill photo; an upload token or none. Unset: no photo box.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString businessId)> pickPhoto;
  // A staged photo's final key (inside the save). Unset: the photo is kept as it is.
  std::function<std::optional<QString>(const std::optional<QString>& photo)> resolvePhoto;
  // The continuous scanner page: every code goes to the handler, whose answer the page
  // shows; the panel stands over the camera view. Unset: no scan doors.
  std::function<QCoro::Task<int>(QWidget* context, ScanFeed feed,
                                 std::function<QCoro::Task<ScanAck>(QWidget* scanner, QString code)> onCode,
                                 std::function<QWidget*(QWidget* parent)> panel)>
      scanItems;
  // The sheet for a code that names nothing: offers a new product carrying it. Unset: a
  // code that names nothing is skipped.
  std::function<QCoro::Task<std::optional<db::Product>>(QWidget* scanner, QString businessId, QString code)> scanNotFound;
  // A new product made on the spot; none when backed out. Unset: no "New item" door.
  std::function<QCoro::Task<std::optional<db::Product>>(QWidget* context, QString businessId)> newProduct;
  // The captured pieces of a stored item's lots at a base cost. Unset: a bill whose
  // items have pieces in stock is not opened here.
  std::function<QList<CapturedUnit>(const QList<db::StockLot>& lots, qint64 baseCostPaisa)> unitsFromLots;
};
extern const Provider<StockInHooks> stockInHooksProvider;

struct StockInArgs {
  bool bazaar = false;
  bool isReturn = false;
  std::optional<QString> supplierId;
  QList<std::pair<QString, double>> prefill;  // product id, quantity in base units
  bool openFirst = false;
  std::optional<QString> pid;   // a stored bill to edit
  std::optional<QString> item;  // the product whose lines open once the bill loaded
};

class StockInBill {
 public:
  StockInBill(ProviderContainer& container, StockInArgs args);

  enum class Check { ok, nothing, needQty, negative, paidNoBill, splitMismatch };
  // `paymentRefused`: the bill's payment was refused (its supplier or an account it was to
  // move through went meanwhile); `payRefusal` says which.
  enum class Outcome { saved, supplierGone, paymentRefused, cashMissing, noAccess, failed };

  // ---- state ----
  StockInArgs args;
  QList<StockInLinePtr> lines;
  QString billNo, note, paid;
  QDateTime date;
  std::optional<QString> supplierId, loadedSupplierId, supplierName;
  bool supplierChosen = false;
  SupplierPayRefusal payRefusal = SupplierPayRefusal::other;
  std::optional<QString> photo;
  std::optional<qint64> totalOverride;
  bool alreadyHere = false;
  std::optional<PaymentSplit> split;
  std::optional<QString> splitError;
  QList<db::SupplierPayment> billPayments;
  qint64 billPaymentPaisa = 0;
  std::optional<PaymentSplit> billPaymentSplit;
  bool headerTouched = false, linesTouched = false, saving = false;
  bool loadedReturn = false, loaded = false, loadedHasSupplier = false, billNoSuggested = false;
  QHash<QString, double> loadedBaseQty;

  // ---- derived ----
  bool editing() const { return args.pid.has_value(); }
  bool isReturn() const { return editing() ? loadedReturn : args.isReturn; }
  qint64 paidPaisa() const;
  std::optional<db::SupplierPayment> billPayment() const;
  qint64 linesSum() const;
  qint64 totalPaisa() const { return totalOverride.value_or(linesSum()); }
  // Lines this save keeps off the shelf.
  int heldLines() const;
  // A line of the saved bill whose goods are still waiting: saved off the shelf, not put
  // there in this visit, with a quantity. Only these get the mark-received doors; a line
  // set aside in this visit is the user's own choice of the moment.
  static bool isHeld(const StockInLine& line);
  int waitingLines() const;
  // Puts the waiting lines among `lines` on the shelf as received; false when none was.
  static bool receive(const QList<StockInLinePtr>& lines);
  std::optional<QString> businessId() const;
  QString currency() const;
  // Something typed or picked that leaving would lose: on an edit, any touch of the
  // header or the lines; on a new bill, lines, a touched header, a supplier chosen where
  // none was given, a photo, a total, a typed bill number, a note or a paid amount.
  bool hasUnsavedInput() const;
  // "Stock in", "Edit bill", "Return to supplier" or "Edit return".
  QString title(const Strings& s) const;

  // ---- start ----
  void seedSupplier();
  void suggestBillNo();
  // The prefilled lines not yet on the bill (skipping missing, trashed, duplicate and,
  // on a return, products not bought from the supplier); appended to the bill.
  QList<StockInLinePtr> loadPrefill();
  // Loads the stored bill and its payment; false (nothing changed) when it cannot be
  // edited here.
  bool loadEdit();
  void loadBillPayment();
  static void markOwnRates(const QList<StockInLinePtr>& lines);
  static qint64 hydratedRatePaisa(const db::Product& product, const db::PurchaseItem& item);

  // ---- lines ----
  StockInLinePtr lineFor(const QString& productId, const std::optional<QString>& variantId) const;
  QList<StockInLinePtr> linesOf(const QString& productId) const;
  // The lines the item form gets for one product's picks: its bill lines, then new
  // lines for types not yet on the bill. `seeded`: the product had no line.
  QList<StockInLinePtr> linesForPicks(const QList<PickedItem>& picks, bool* seeded) const;
  // The item form's result merged: removed lines dropped, new lines in place of the
  // bill's line of the same product and type (taking over a stored identity) or last.
  void applyResult(const QList<StockInLinePtr>& result, const QList<StockInLinePtr>& handed);
  void removeLines(const QList<StockInLinePtr>& gone);
  // One scan of a product (and type): a new line of one pack when packed (else one
  // unit), or one more on the bill's line of that product and type.
  StockInLinePtr addScanned(const db::Product& product, const std::optional<db::ProductVariant>& variant);
  // The line a product made on the spot starts with: its pack size when above 0, else 1.
  static StockInLinePtr newProductLine(const db::Product& product);
  // The chips over the scanner's camera view: product by product in bill order, each
  // "name · type ×qty" in base units.
  QStringList scanStrip() const;
  // The products a return may take: bought (net) from the chosen supplier.
  QStringList allowedForReturn() const;
  QHash<QString, double> netBought() const;

  // ---- save ----
  // Steps before any question: quantities, amounts, the split. Marks needsQty and
  // splitError. `firstMissing` names the first line without quantity.
  Check check(StockInLinePtr* firstMissing = nullptr);
  qint64 saveTotal() const { return alreadyHere ? 0 : totalPaisa(); }
  qint64 savePaid() const;
  // A stored bill edited without the right to pay suppliers keeps its payments as they
  // are: the save never adds, changes or removes one.
  bool keepsPayments() const;
  // ...and then "Already in my shop" cannot be switched on over a payment it has.
  bool alreadyHereLocked() const { return keepsPayments() && !billPayments.isEmpty() && !alreadyHere; }
  // Editing a bill that never moved stock while new lines bring quantity.
  bool asksPostStock() const;
  void resolveEditShelfAnswers(std::optional<bool> answer);
  bool rateChangeHitsSoldStock() const;
  // Editing with one bill payment and nothing paid now: the payment goes.
  bool removesPayment() const;
  // The write, as one action. On any outcome but `saved` nothing was written.
  Outcome write(const QString& actor, bool mayEditProducts, QString* error = nullptr);

 private:
  QList<PurchaseLine> purchaseLines() const;
  QString legNote() const;
  void payNow(const QString& biz, const QString& actor, qint64 amount, const std::optional<QString>& billId);
  void applyBillPayment(const QString& biz, const QString& actor, qint64 amount);
  [[noreturn]] void refusePayment(const std::optional<QString>& paymentId, const QList<WalletLeg>& legs);
  void applySaleRates(const QString& actor);
  void applyVariantSaleRates(const QString& actor);

  ProviderContainer& container_;
};

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::PickedItem)
