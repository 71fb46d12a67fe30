#pragma once
// The purchase editor's rules without widgets: one item row as typed, the rows as bill
// lines, the items total, which rows are held back from stock, and the save's writes as
// one action (a new bill with its payment together; an edit's supplier move, bill edit
// and payment change together), with the reason a refused save names.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "core/repos/supplier_repo.h"
#include "core/stock/captured_unit.h"
#include "db/tables/products.h"
#include "db/tables/purchase_items.h"
#include "db/tables/stock_lots.h"

namespace qirvane {

class AppDb;

// The answer to "Add this to your stock?": none when it was not asked.
enum class PostStockAnswer { none, yes, no };

// One editable item row, as its fields read now.
struct PurchaseEditorRow {
  QString name;
  QString qty;
  QString unit;
  QString rate;
  std::optional<QString> productId;
  std::optional<QString> variantId;
  std::optional<QString> variantName;
  std::optional<db::Product> product;
  bool tracksUnits = false;
  QList<CapturedUnit> units;
  bool productOffered = false;
  std::optional<QString> condition = QStringLiteral("new");
  QString statusKey = QStringLiteral("received");
  QString extraJson = QStringLiteral("[]");
  bool stockMoved = false;
  bool fromDb = false;
  bool flipped = false;
  std::optional<QString> storedProductId;
  std::optional<QString> itemId;

  bool isLinked() const;
  bool movesStock() const;
  // Added here, or stored without a product: its stock follows this save's answer.
  bool isFreshStockLine() const;
  bool postStockLine(PostStockAnswer answer) const;
  // Stored, linked, with a quantity, and its goods never went into stock.
  bool isHeld() const;
  void flip();
  void unlink();
};

// The trimmed text as a number; none when it is not one.
std::optional<double> purchaseEditorQty(const QString& text);
// A stored quantity as the row shows it: whole numbers without decimals.
QString purchaseEditorQtyText(const std::optional<double>& qty);
// Paisa as the rate and amount fields show them: whole rupees without decimals.
QString purchaseEditorRupees(qint64 paisa);
// A stored item as a row (linked ids kept; the product row is read apart).
PurchaseEditorRow purchaseEditorRowFrom(const db::PurchaseItem& item);

// The sum of quantity x rate over rows whose quantity is a number and rate above 0.
qint64 purchaseEditorLinesSum(const QList<PurchaseEditorRow>& rows);
// The rows as bill lines; a row with no name and no product is left out.
QList<PurchaseLine> purchaseEditorLines(const QList<PurchaseEditorRow>& rows, PostStockAnswer answer);
// At least one line names a product, has a quantity above 0 and goes into stock.
bool purchaseEditorBillPosts(const QList<PurchaseLine>& lines);
// The pieces of an item's live lots, a unit cost kept only where it differs from the base.
QList<CapturedUnit> purchaseEditorUnitsFromLots(const QList<db::StockLot>& lots, qint64 baseCostPaisa);

// The save's first checks, before anything is asked or written: an amount above 0 and,
// for a payment made now (above 0), a chosen account and, over several accounts, parts
// that add up to it.
enum class PurchaseEntryCheck { ok, noAmount, noAccount, partsMismatch };
PurchaseEntryCheck purchaseEntryCheck(qint64 amountPaisa, qint64 paidPaisa, qsizetype accounts, qint64 partsSumPaisa);
// A row added here (or stored without a product) brings goods into stock: an edit of a
// bill that never moved stock then asks before adding them.
bool purchaseEditorBringsFreshStock(const QList<PurchaseEditorRow>& rows);

// The same lines, field by field: an editor whose lines read as they loaded has not
// touched them.
bool samePurchaseLines(const QList<PurchaseLine>& a, const QList<PurchaseLine>& b);

// ---- the save's writes -----------------------------------------------------------------

// What one save writes. A new bill (no billId) with a payment goes through the bill-and-
// payment write; an edit runs its move, its bill edit and its payment change as one
// action, so a refusal or failure of any step leaves nothing of the others.
struct PurchaseWritePlan {
  std::optional<QString> billId;
  NewPurchase bill;                     // a new bill
  PurchaseEdit edit;                    // an edit
  bool moveSupplier = false;
  std::optional<QString> moveTo;        // none: the bazaar
  std::optional<NewPayment> addPayment;  // the payment made with the bill
  std::optional<SupplierRepo::PaymentEdit> editPayment;
  std::optional<QString> trashPaymentId;
  QString trashSummary;
  // An edit's lines as the editor loaded them, given when it writes lines: a line changed,
  // added or taken away elsewhere meanwhile refuses the save with ChangedMeanwhile, as a
  // move to another supplier does when the bill was moved elsewhere meanwhile (its
  // supplier as loaded is the one in edit.asLoaded).
  std::optional<QList<db::PurchaseItem>> itemsAsLoaded;
};

enum class PurchaseRefusal { billDeleted, paymentDeleted, supplierDeleted, accountGone, other };

struct PurchaseWriteResult {
  bool saved = false;
  std::optional<QString> billId;
  PurchaseRefusal refusal = PurchaseRefusal::other;
};

// Writes the plan; on a refusal nothing of it stays and the result names the reason.
// Failures thrown by the repository (ChangedMeanwhile among them) reach the caller, with
// nothing written.
PurchaseWriteResult writePurchasePlan(AppDb& db, SupplierRepo& repo, const PurchaseWritePlan& plan);

// Why a write was refused, read after it: the bill, the payment, a supplier, or an
// account the payment was to move through.
PurchaseRefusal purchaseRefusalOf(AppDb& db, const PurchaseWritePlan& plan);
QString purchaseRefusalText(const Strings& s, PurchaseRefusal refusal);

}  // namespace qirvane
