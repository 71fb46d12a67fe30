/*
 * Holds the purchase editor's rules apart from its widgets. Rows of typed text are filled from
 * stored items, judged for what they do to stock, and turned into purchase lines;
 * writePurchasePlan() then stores the bill with its payment changes. When a step is refused,
 * purchaseRefusalOf() looks in the database for the cause and purchaseRefusalText() puts it in
 * words. Stock follows a row's origin: a fresh line follows the user's answer, a stored one keeps
 * what was decided before unless it is flipped.
 */
#include "features/suppliers/purchase_editor_logic.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/money_format.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/util/errors.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qirvane {

namespace {
// A text of blanks counts as no text, so a blank id is never taken for a link.
bool filledText(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }
// Thrown inside the edit's action so that what it already wrote is undone.
struct PurchaseStepRefused {};
}  // namespace

bool PurchaseEditorRow::isLinked() const { return filledText(productId); }

// Needs both a product and a quantity above zero; text that does not read as a number moves
// nothing.
bool PurchaseEditorRow::movesStock() const {
  if (!isLinked()) return false;
  const auto q = purchaseEditorQty(qty);
  return q && *q > 0;
}

// Fresh means the line had no product when it was loaded, or is new. The stored id is asked, not
// the present one: a stored line of product p1 switched to p2 is not fresh, while a stored line
// without a product that is linked now is.
bool PurchaseEditorRow::isFreshStockLine() const { return !(fromDb && filledText(storedProductId)); }

// For a fresh line every answer but "no" posts it. A stored line ignores the answer and posts only
// if its stock had moved already or the user flipped it.
bool PurchaseEditorRow::postStockLine(PostStockAnswer answer) const {
  if (isFreshStockLine()) return answer != PostStockAnswer::no;
  return flipped || stockMoved;
}

// A stored, linked line with a quantity whose stock has not come in yet. flip() is what ends this
// state.
bool PurchaseEditorRow::isHeld() const { return !isFreshStockLine() && !flipped && !stockMoved && movesStock(); }

void PurchaseEditorRow::flip() {
  statusKey = QStringLiteral("received");
  flipped = true;
}

// The captured units go with the product. Name, quantity, rate and storedProductId stay, so the
// line keeps its text and its origin.
void PurchaseEditorRow::unlink() {
  productId.reset();
  variantId.reset();
  variantName.reset();
  tracksUnits = false;
  units.clear();
}

// Empty text and "1,5" fail to convert. "nan" and "inf" do convert, which is why the finite test
// follows. Zero and negative numbers pass, so callers check the sign themselves.
std::optional<double> purchaseEditorQty(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString purchaseEditorQtyText(const std::optional<double>& qty) {
  if (!qty) return {};
  // 3.0 is written "3". The limit is tested before the cast, because a double too large for qint64
  // has no defined result.
  if (*qty == std::floor(*qty) && std::abs(*qty) < 1e15) return QString::number(qint64(*qty));
  // The shortest text that reads back as the same number: a re-save never rounds it.
  return QString::number(*qty, 'f', QLocale::FloatingPointShortest);
}

// 15000 becomes "150", without decimals; an amount such as 15050 is left to the money formatter.
QString purchaseEditorRupees(qint64 paisa) {
  if (paisa % 100 == 0) return QString::number(paisa / 100);
  return rupeesFromPaisa(paisa);
}

// The product id is copied twice: productId follows the user's changes, storedProductId remembers
// what was loaded and decides isFreshStockLine(). Captured units are not filled here.
PurchaseEditorRow purchaseEditorRowFrom(const db::PurchaseItem& item) {
  PurchaseEditorRow r;
  r.name = item.itemName();
  r.qty = purchaseEditorQtyText(item.qty());
  r.unit = item.unit().value_or(QString());
  r.rate = purchaseEditorRupees(item.ratePaisa());
  r.condition = item.condition();
  r.statusKey = item.status().value_or(QString());
  r.extraJson = item.extraJson();
  r.stockMoved = item.stockMoved();
  r.fromDb = true;
  r.productId = item.productId();
  r.storedProductId = item.productId();
  r.variantId = item.variantId();
  r.itemId = item.id();
  return r;
}

// The first failing rule is the answer. A bill with nothing paid needs no account. The parts are
// compared only from two accounts on: 6000 paid with parts adding up to 5000 is a mismatch, while
// a single account is not compared.
PurchaseEntryCheck purchaseEntryCheck(qint64 amountPaisa, qint64 paidPaisa, qsizetype accounts, qint64 partsSumPaisa) {
  if (amountPaisa <= 0) return PurchaseEntryCheck::noAmount;
  if (paidPaisa < 1) return PurchaseEntryCheck::ok;
  if (accounts == 0) return PurchaseEntryCheck::noAccount;
  if (accounts >= 2 && partsSumPaisa != paidPaisa) return PurchaseEntryCheck::partsMismatch;
  return PurchaseEntryCheck::ok;
}

bool purchaseEditorBringsFreshStock(const QList<PurchaseEditorRow>& rows) {
  for (const PurchaseEditorRow& r : rows)
    if (r.isFreshStockLine() && r.movesStock()) return true;
  return false;
}

// A line without a readable quantity or with no positive rate adds nothing, so a half-typed row
// does not disturb the sum.
qint64 purchaseEditorLinesSum(const QList<PurchaseEditorRow>& rows) {
  qint64 total = 0;
  for (const PurchaseEditorRow& r : rows) {
    const auto q = purchaseEditorQty(r.qty);
    const qint64 rate = paisaFromText(r.rate);
    if (q && rate > 0) total += purchaseLineAmount(rate, q);
  }
  return total;
}

QList<PurchaseLine> purchaseEditorLines(const QList<PurchaseEditorRow>& rows, PostStockAnswer answer) {
  QList<PurchaseLine> lines;
  for (const PurchaseEditorRow& r : rows) {
    // Only a row with neither name nor product is left out; a linked row without a name is kept.
    if (r.name.isEmpty() && !r.isLinked()) continue;
    PurchaseLine l;
    l.productId = r.productId;
    l.variantId = r.variantId;
    l.itemName = r.name;
    l.qty = purchaseEditorQty(r.qty);
    l.unit = r.unit.isEmpty() ? std::nullopt : std::optional<QString>(r.unit);
    l.ratePaisa = paisaFromText(r.rate);
    for (const CapturedUnit& u : r.units) l.units.append(u.toLotUnit());
    l.condition = r.condition;
    l.extraJson = r.extraJson;
    // Only a fresh line that moves stock has its status set here: with quantity 3 and the answer
    // "no" it becomes "pending" and stays out of stock. The others keep the status they came with.
    const bool post = r.postStockLine(answer);
    if (r.isFreshStockLine() && r.movesStock())
      l.status = post ? QStringLiteral("received") : QStringLiteral("pending");
    else
      l.status = r.statusKey;
    l.toStock = post;
    lines.append(l);
  }
  return lines;
}

// toStock alone is not enough, since a fresh line of plain text can carry it too. Product and
// quantity are therefore tested as well.
bool purchaseEditorBillPosts(const QList<PurchaseLine>& lines) {
  for (const PurchaseLine& l : lines)
    if (filledText(l.productId) && l.qty && *l.qty > 0 && l.toStock) return true;
  return false;
}

QList<CapturedUnit> purchaseEditorUnitsFromLots(const QList<db::StockLot>& lots, qint64 baseCostPaisa) {
  QList<CapturedUnit> units;
  for (const db::StockLot& lot : lots) {
    CapturedUnit u;
    u.code = lot.lotCode();
    u.imei2 = lot.imei2().value_or(QString());
    u.serialNo = lot.serialNo().value_or(QString());
    u.ptaStatus = lot.ptaStatus();
    u.ptaGraceEnds = lot.ptaGraceEnds();
    u.grade = lot.grade().value_or(QString());
    u.note = lot.note().value_or(QString());
    // A unit carries a cost of its own only where it differs from the base: with a base of 50000 a
    // lot at 50000 leaves it empty and one at 52000 keeps 52000.
    if (lot.unitCostPaisa() && *lot.unitCostPaisa() != baseCostPaisa) u.unitCostPaisa = lot.unitCostPaisa();
    u.salePricePaisa = lot.salePricePaisa();
    units.append(u);
  }
  return units;
}

// Compares field by field and in order, so the same lines in another order count as changed. A
// field added to PurchaseLine or LotUnit must be added here too, or a change in it goes unnoticed.
bool samePurchaseLines(const QList<PurchaseLine>& a, const QList<PurchaseLine>& b) {
  const auto sameUnit = [](const LotUnit& x, const LotUnit& y) {
    return x.lotCode == y.lotCode && x.imei2 == y.imei2 && x.serialNo == y.serialNo && x.unitCostPaisa == y.unitCostPaisa &&
           x.salePricePaisa == y.salePricePaisa && x.ptaStatus == y.ptaStatus && x.ptaGraceEnds == y.ptaGraceEnds &&
           x.grade == y.grade && x.note == y.note;
  };
  const auto sameLine = [&sameUnit](const PurchaseLine& x, const PurchaseLine& y) {
    if (x.units.size() != y.units.size()) return false;
    for (qsizetype i = 0; i < x.units.size(); ++i)
      if (!sameUnit(x.units[i], y.units[i])) return false;
    return x.productId == y.productId && x.variantId == y.variantId && x.itemName == y.itemName && x.qty == y.qty &&
           x.unit == y.unit && x.ratePaisa == y.ratePaisa && x.condition == y.condition && x.status == y.status &&
           x.extraJson == y.extraJson && x.toStock == y.toStock && x.exactAmountPaisa == y.exactAmountPaisa;
  };
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!sameLine(a[i], b[i])) return false;
  return true;
}

namespace {
// A payment in the trash and one removed for good both count as not live.
bool paymentLive(AppDb& db, const QString& paymentId) {
  const auto p = Phase1Queries(db).getSupplierPayment(paymentId);
  return p && !p->deletedAt();
}
}  // namespace

// Without a bill id the plan creates a bill, with its payment if there is one; with an id it
// changes the standing bill in one action. A refusal comes back in the result, while
// ChangedMeanwhile and other errors go on to the caller.
PurchaseWriteResult writePurchasePlan(AppDb& db, SupplierRepo& repo, const PurchaseWritePlan& plan) {
  PurchaseWriteResult r;
  if (!plan.billId) {
    if (plan.addPayment) {
      std::optional<PurchaseWithPayment> made;
      try {
        made = repo.addPurchaseWithPayment(plan.bill, *plan.addPayment);
      } catch (const AppError& e) {
        // Only this code is an ordinary refusal; any other error is passed on as it came.
        if (e.code() != u"payment_refused") throw;
      }
      if (made) {
        r.saved = true;
        r.billId = made->purchaseId;
        return r;
      }
    } else if (const auto id = repo.addPurchase(plan.bill)) {
      r.saved = true;
      r.billId = id;
      return r;
    }
    r.refusal = purchaseRefusalOf(db, plan);
    return r;
  }
  r.billId = plan.billId;
  // The catch stands outside the action, so the steps already written are undone before the cause
  // is looked up.
  try {
    db.asOneAction([&] {
      const QString& actor = plan.edit.actorUserId;
      bool move = plan.moveSupplier;
      if (const auto& loaded = plan.edit.asLoaded) {
        // What the editor showed is what stands, where it writes over it.
        const auto bill = Phase1Queries(db).getSupplierPurchase(*plan.billId);
        if (!bill || bill->deletedAt()) throw PurchaseStepRefused{};
        // Say the editor loaded supplier s1 and moves the bill to s2. If s1 still stands, the move
        // goes ahead; if s2 stands already, the move is dropped; if it is s3, somebody else chose
        // differently and the edit stops.
        if (move && bill->supplierPartyId() != loaded->supplierPartyId()) {
          if (bill->supplierPartyId() != plan.moveTo) throw ChangedMeanwhile(QStringLiteral("supplier_purchases"), *plan.billId);
          move = false;  // moved there elsewhere already
        }
        // Checked only when the edit replaces the items. A different count or a different id at
        // the same position already shows a change; then each standing row must still match the
        // one loaded.
        if (plan.edit.items && plan.itemsAsLoaded) {
          const QList<db::PurchaseItem> standing = repo.itemsOf(*plan.billId);
          if (standing.size() != plan.itemsAsLoaded->size())
            throw ChangedMeanwhile(QStringLiteral("purchase_items"), *plan.billId);
          OutboxTx tx(db);
          for (qsizetype i = 0; i < standing.size(); ++i) {
            if (standing[i].id() != (*plan.itemsAsLoaded)[i].id())
              throw ChangedMeanwhile(QStringLiteral("purchase_items"), *plan.billId);
            tx.requireUnchanged<db::PurchaseItemsTable>((*plan.itemsAsLoaded)[i]);
          }
        }
      }
      // Each step that reports failure throws, so a bill is never left moved but not edited, or
      // edited without its payment change.
      if (move && !repo.changePurchaseSupplier(*plan.billId, actor, plan.moveTo)) throw PurchaseStepRefused{};
      if (!repo.editPurchase(plan.edit)) throw PurchaseStepRefused{};
      if (plan.addPayment && !repo.addPayment(*plan.addPayment)) throw PurchaseStepRefused{};
      if (plan.editPayment && !repo.editPayment(*plan.editPayment)) throw PurchaseStepRefused{};
      // The payment asked to go that went meanwhile (trashed by a pull, or removed for good)
      // is where it was asked to go: the rest of the edit is saved without it.
      if (plan.trashPaymentId && paymentLive(db, *plan.trashPaymentId) &&
          !repo.trashPayment(*plan.trashPaymentId, actor, true, plan.trashSummary))
        throw PurchaseStepRefused{};
    });
  } catch (const PurchaseStepRefused&) {
    r.refusal = purchaseRefusalOf(db, plan);
    return r;
  }
  r.saved = true;
  return r;
}

// Changes nothing and is asked after a failed write. The first cause found wins, in the order
// bill, payment, supplier, account; if none fits, the answer is "other".
PurchaseRefusal purchaseRefusalOf(AppDb& db, const PurchaseWritePlan& plan) {
  Phase1Queries q(db);
  if (plan.billId) {
    const auto bill = q.getSupplierPurchase(*plan.billId);
    if (!bill || bill->deletedAt()) return PurchaseRefusal::billDeleted;
  }
  std::optional<QString> paymentId = plan.trashPaymentId;
  // If the plan both edits and trashes a payment, the edited one is looked at.
  if (plan.editPayment) paymentId = plan.editPayment->paymentId;
  if (paymentId) {
    const auto p = q.getSupplierPayment(*paymentId);
    if (!p || p->deletedAt()) return PurchaseRefusal::paymentDeleted;
  }
  // For a standing bill both the supplier it should move to and the one it has now are checked, as
  // either may be deleted. A bill without a supplier adds an empty id, which the loop skips.
  QList<std::optional<QString>> suppliers;
  if (plan.billId) {
    if (plan.moveSupplier) suppliers << plan.moveTo;
    if (const auto bill = q.getSupplierPurchase(*plan.billId)) suppliers << bill->supplierPartyId();
  } else {
    suppliers << plan.bill.supplierPartyId;
  }
  for (const auto& id : suppliers) {
    if (!filledText(id)) continue;
    const auto party = q.getParty(*id);
    if (!party || party->deletedAt()) return PurchaseRefusal::supplierDeleted;
  }
  // The accounts are those of the payment being added or edited; one that can no longer be used is
  // enough for the answer.
  std::optional<QList<WalletLeg>> legs;
  if (plan.addPayment) legs = plan.addPayment->legs;
  if (plan.editPayment) legs = plan.editPayment->legs;
  WalletOps wallets(db);
  if (legs)
    for (const WalletLeg& leg : *legs)
      if (!wallets.walletUsable(leg.walletId)) return PurchaseRefusal::accountGone;
  return PurchaseRefusal::other;
}

// The switch has no default, so a compiler that warns about unhandled values can point here when a
// refusal is added. "other" falls through to the general message.
QString purchaseRefusalText(const Strings& s, PurchaseRefusal refusal) {
  switch (refusal) {
    case PurchaseRefusal::billDeleted: return s[Txt::deletedFindInTrash];
    case PurchaseRefusal::paymentDeleted: return keyedText(s, "supPayWasDeleted", "This payment was deleted");
    case PurchaseRefusal::supplierDeleted: return s[Txt::belongsToDeletedSupplier];
    case PurchaseRefusal::accountGone:
      return keyedText(s, "supPayAccountGone", "An account of this payment was deleted \u2014 restore it or choose another account");
    case PurchaseRefusal::other: break;
  }
  return s[Txt::somethingWentWrong];
}

}  // namespace qirvane
