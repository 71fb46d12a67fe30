/*
 * Keeps the shop's supplier bills and payments and carries each change on to stock, wallets, the
 * supplier's balance, approvals and the edit log. Writes to bills and payments run inside one
 * action, so a refusal thrown midway takes back what was written before it. A bill's lines are
 * tied to their stock movements by the line's id, and a payment to its wallet legs by the
 * payment's id; trash, restore and edit follow these ties. The supplier's balance is not adjusted
 * by differences but rebuilt through touchAccount, which therefore comes after the bill or payment
 * rows. Trashing a bill puts one shared second on the bill, its lines and their movements, and
 * restoring it matches on that second.
 */
#include "core/db/queries/phase1_queries.h"
#include "core/repos/supplier_repo.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <stdexcept>

#include "core/db/app_db.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/amount_limit.h"
#include "core/format/money_format.h"
#include "core/repos/approval_seam.h"
#include "core/repos/bill_stock_ids.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/member_rights.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/stock/cost_engine.h"
#include "core/stock/cost_fold.h"
#include "core/stock/stock_history_filter.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/util/rounding.h"

namespace qirvane {

using db::PurchaseItem;
using db::PurchaseItemsTable;
using db::SupplierPayment;
using db::SupplierPaymentsTable;
using db::SupplierPurchase;
using db::SupplierPurchasesTable;

namespace {

// The one kind treated apart: its lines take stock out. Any other kind is handled as a purchase.
const QString kReturnKind = QStringLiteral("return");
// Stored as the source of the wallet legs and used again to find them, so writing and reading must
// keep the same value.
const QString kPaymentSource = QStringLiteral("supplier_payment");

bool blank(const std::optional<QString>& v) { return !v || v->trimmed().isEmpty(); }

QString kindWord(const QString& kind) { return kind == kReturnKind ? QStringLiteral("return") : QStringLiteral("purchase"); }

// A bill, or one of its lines, past the largest amount is refused whole, with its reason
// (thrown inside the action, so nothing of the bill stays).
void refuseOverLimit(qint64 billPaisa, const QList<PurchaseLine>& lines) {
  bool over = !withinAmountLimit(billPaisa);
  // The running sum is checked as well, so lines that each stay within the limit cannot pass it
  // together. Rate times quantity is tested only where the line has no exact amount, and a missing
  // quantity counts as 1 there.
  qint64 sum = 0;
  for (const auto& l : lines)
    over = over || !withinAmountLimit(l.amountPaisa()) ||
           (!l.exactAmountPaisa && !productWithinAmountLimit(l.ratePaisa, l.qty.value_or(1.0))) ||
           !addWithinAmountLimit(&sum, l.amountPaisa());
  if (over) throw AppError::withCode(QString::fromLatin1(kAmountTooLarge));
}

}  // namespace

// ---- lines ----

qint64 PurchaseLine::amountFor(std::optional<double> qty, qint64 ratePaisa) {
  // The table's own rule: the quantity counts as the decimal typed, so an exact half
  // (15 x 4.1 = 61.5) rounds up instead of falling to the binary fraction below it.
  return purchaseLineAmount(ratePaisa, qty);
}

bool PurchaseLine::movesStock() const { return !blank(productId) && qty.value_or(0) > 0; }

// The most specific identity wins: variant, then product, then the name in lower case, so "Rice "
// and "rice" share a key. The key is stored with each line and pairs new lines with old ones at an
// edit; a changed rule would no longer match the lines already stored.
QString PurchaseLine::keyFor(const std::optional<QString>& productId, const QString& itemName,
                             const std::optional<QString>& variantId) {
  if (!blank(variantId)) return variantId->trimmed();
  if (!blank(productId)) return productId->trimmed();
  return itemName.trimmed().toLower();
}

// The number of base units in one unit of the line. With a pack unit "box" of size 12, a line in
// "Box" gives 12 and a line in "pcs" gives 1. A missing unit on either side, or a size not above
// 0, also gives 1.
double packFactor(const db::Product& product, const std::optional<QString>& unit) {
  const QString packUnit = product.packUnit().value_or(QString()).trimmed().toLower();
  const QString lineUnit = unit.value_or(QString()).trimmed().toLower();
  const double size = product.packSize().value_or(0);
  if (!packUnit.isEmpty() && !lineUnit.isEmpty() && size > 0) return packUnit == lineUnit ? size : 1;
  return 1;
}

// For 2 boxes of 12 at 1000 paisa in all, the base quantity is 24 and the unit cost 1000 / 24,
// rounded to 42 paisa. Without a positive quantity there is nothing to divide by, and the line's
// rate stands in as the unit cost.
BaseIntake baseIntakeOf(const db::Product& product, const PurchaseLine& line) {
  const double base = line.qty.value_or(0) * packFactor(product, line.unit);
  // The unit cost comes from the exact line amount in paisa, never from a rounded rate.
  if (base > 0) return {base, roundHalfAwayPaisa(double(line.amountPaisa()) / base)};
  return {base, line.ratePaisa};
}

// One line is named with its quantity, as in "2 × Rice", or by name alone when it has none; three
// lines become "3 items". An amount below 1 paisa is left out, except when there are no lines,
// where the amount is all there is to show.
QString stockInApprovalSummary(qint64 amountPaisa, const QList<PurchaseLine>& lines, bool isReturn) {
  const QString prefix = isReturn ? QStringLiteral("Stock return") : QStringLiteral("Stock in");
  if (lines.isEmpty()) return prefix + QLatin1Char(' ') + formatPaisa(amountPaisa);
  QString detail;
  if (lines.size() == 1) {
    const auto& l = lines.first();
    detail = l.qty ? formatQty(*l.qty) + QStringLiteral(" \u00d7 ") + l.itemName : l.itemName;
  } else {
    detail = QString::number(lines.size()) + QStringLiteral(" items");
  }
  if (amountPaisa < 1) return prefix + QStringLiteral(" \u2014 ") + detail;
  return prefix + QStringLiteral(" \u2014 ") + detail + QStringLiteral(" \u00b7 ") + formatPaisa(amountPaisa);
}

// ---- seam ----

void rebuildSupplierCache(AppDb& db, const QString& accountId) { SupplierQueries(db).rebuildSupplierCache(accountId); }

// ---- frame and accounts ----

SupplierRepo::SupplierRepo(AppDb& db, ApprovalQueue* approvals)
    : db_(db), approvals_(approvals), wallets_(db), stock_(db), lots_(db), corrections_(db) {}

// The account's id is derived from business and supplier, so it is looked up directly. An account
// in the trash is returned too, and the caller has to look at deletedAt.
std::optional<db::SupplierAccount> SupplierRepo::accountOf(const QString& businessId, const QString& partyId) {
  return Phase1Queries(db_).getSupplierAccount(supplierAccountIdFor(businessId, partyId));
}

// None covers no id, no row, a row in the trash and a party of another kind. Bills and payments
// may stand without a supplier, so callers first ask whether an id was given and only then treat
// none as a refusal.
std::optional<db::Party> SupplierRepo::liveSupplier(const std::optional<QString>& partyId) {
  if (!partyId) return std::nullopt;
  const auto party = money::rowById<db::PartiesTable>(db_, *partyId);
  if (!party || party->deletedAt() || party->kind() != QStringLiteral("supplier")) return std::nullopt;
  return party;
}

// Finds the account or makes it with zero balances. A live account is returned without being
// queued, so a caller that changes it must push it afterwards. None means the supplier is not
// live, or that no account may be made or used here.
std::optional<QString> SupplierRepo::ensureAccountInTx(const QString& actorUserId, const QString& businessId,
                                                       const QString& partyId, bool deliberate) {
  if (!liveSupplier(partyId)) return std::nullopt;
  const QString id = supplierAccountIdFor(businessId, partyId);
  const auto row = Phase1Queries(db_).getSupplierAccount(id);
  const QDateTime at = money::nowSeconds();
  if (!row) {
    // For a bill or a payment, an absent account is made only once the table has a cursor; a
    // starting balance set on purpose makes it regardless.
    if (!deliberate && !db_.cursorFor(QStringLiteral("supplier_accounts"))) return std::nullopt;
    db::SupplierAccountsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.openingOwedPaisa = 0;
    o.owedPaisa = 0;
    // An account already there under this derived id is left as it is. The outbox entry comes from
    // pushAccount below, which reads the stored row again.
    rows::insert<db::SupplierAccountsTable>(db_.connection(), db::SupplierAccountsCompanion::insert(id, businessId, partyId, o),
                                            rows::OnConflict::Ignore);
  } else if (!row->deletedAt()) {
    return id;
  } else if (deliberate) {
    // An account in the trash went with its supplier (a pull may bring it before him): a
    // balance set on it is refused, not written onto it and brought back.
    return std::nullopt;
  } else {
    // So is a bill or a payment written under it: the trash holds.
    throw RowGone(QStringLiteral("supplier_accounts"), id);
  }
  pushAccount(id, at);
  return id;
}

// Queues the whole row as it is stored now, with a new change time, so it has to run after the
// local writes. An account without a row queues nothing.
void SupplierRepo::pushAccount(const QString& accountId, const QDateTime& at) {
  if (const auto row = Phase1Queries(db_).getSupplierAccount(accountId))
    OutboxTx(db_).queueOutbox(QStringLiteral("supplier_accounts"), accountId,
                              Payload(row->copyWith({.updatedAt = at}).toWire()));
}

void SupplierRepo::rebuildAndPush(const QString& accountId) {
  rebuildSupplierCache(db_, accountId);
  pushAccount(accountId, money::nowSeconds());
}

// Rebuilds the balance from what is stored, so it must follow the writes of bills and payments.
// With leaveTrashed, which trash and restore pass, an account in the trash is left alone;
// otherwise ensureAccountInTx would throw RowGone for it and undo the caller's whole action. A
// bill without a supplier has no balance to rebuild.
void SupplierRepo::touchAccount(const QString& businessId, const std::optional<QString>& partyId,
                                const QString& actorUserId, bool leaveTrashed) {
  if (!partyId) return;
  if (leaveTrashed)
    if (const auto row = accountOf(businessId, *partyId); row && row->deletedAt()) return;
  if (const auto id = ensureAccountInTx(actorUserId, businessId, *partyId)) rebuildAndPush(*id);
}

// False, with nothing written, when the supplier is not live or the account is in the trash. A
// member without the right gets an exception instead, so the two cases stay apart for the caller.
bool SupplierRepo::setOpening(const QString& actorUserId, const QString& businessId, qint64 openingOwedPaisa,
                              const QString& partyId, bool keepAsOf, const std::optional<QDateTime>& openingAsOf) {
  return db_.transaction([&] {
    // The starting balance (and a correction, which shifts it) is the supplier right's,
    // asked as the member's row stands now: a page left open after it went writes nothing.
    if (!memberMayWrite(db_, businessId, actorUserId, QStringLiteral("manage_suppliers")))
      throw NoAccess(QStringLiteral("supplier_accounts"));
    const auto id = ensureAccountInTx(actorUserId, businessId, partyId, true);
    if (!id) return false;
    // Read before the update, because the edit log below needs the old starting balance.
    const auto row = Phase1Queries(db_).getSupplierAccount(*id);
    if (!row) return false;
    db::SupplierAccountsCompanion c;
    c.id = *id;
    c.openingOwedPaisa = openingOwedPaisa;
    // With keepAsOf the stored date is not touched. Without it the date is replaced by the local
    // midnight of the new one, or cleared when none is given.
    if (!keepAsOf)
      c.openingAsOf = openingAsOf ? std::optional<QDateTime>(localMidnight(*openingAsOf)) : std::nullopt;
    c.updatedAt = money::nowSeconds();
    rows::update<db::SupplierAccountsTable>(db_.connection(), c);
    rebuildAndPush(*id);
    Payload before;
    before.set("opening_owed_paisa", row->openingOwedPaisa());
    Payload after;
    after.set("opening_owed_paisa", openingOwedPaisa);
    if (!keepAsOf && openingAsOf) after.set("opening_as_of", dateOnly(*openingAsOf));
    OutboxTx(db_).writeEditLog(
        {QStringLiteral("edit"), actorUserId, businessId, *id, QStringLiteral("supplier_accounts"), before, after});
    return true;
  });
}

// Without an approval queue the write still stands and simply asks for no approval.
void SupplierRepo::queueApproval(const QString& actorUserId, const QString& businessId, const QString& action,
                                 const QString& summary, const QString& table, const QString& rowId,
                                 const std::optional<Payload>& undo) {
  if (approvals_) approvals_->maybeQueueApproval({actorUserId, businessId, action, table, rowId, summary, undo});
}

// ---- bills ----

QList<PurchaseItem> SupplierRepo::itemsOf(const QString& purchaseId) {
  return query::queryList<PurchaseItemsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL ORDER BY id"),
      purchaseId);
}

// An amount of 0 is accepted; only a negative one is turned away.
std::optional<QString> SupplierRepo::addPurchase(const NewPurchase& p) {
  if (p.amountPaisa < 0) return std::nullopt;
  return db_.asOneAction([&] { return addPurchaseInTx(p); });
}

// Bill and payment stand or fall together. A payment of 0 or less is refused before anything is
// written, and given legs are checked against the payment's amount at the same point.
std::optional<PurchaseWithPayment> SupplierRepo::addPurchaseWithPayment(const NewPurchase& p, NewPayment payment) {
  if (p.amountPaisa < 0 || payment.amountPaisa <= 0) return std::nullopt;
  if (payment.legs) assertLegs(*payment.legs, payment.amountPaisa);
  // A bill that would stand without the payment made with it is not saved: a payment
  // refused (its supplier or an account it names gone meanwhile) takes the bill back with it.
  struct PaymentRefused {};
  try {
    return db_.asOneAction([&]() -> std::optional<PurchaseWithPayment> {
      // The supplier's balance is rebuilt once, by the payment, when both are the same supplier's.
      const auto billId = addPurchaseInTx(p, payment.supplierPartyId != p.supplierPartyId);
      if (!billId) return std::nullopt;
      // The payment can be linked only now, since the bill's id is made while the bill is written.
      payment.purchaseId = *billId;
      const auto paymentId = addPaymentInTx(payment);
      // The exception carries the refusal out through the action, which undoes the bill; the catch
      // below turns it into an empty result. Other exceptions, such as an amount over the limit,
      // go on to the caller.
      if (!paymentId) throw PaymentRefused{};
      return PurchaseWithPayment{*billId, paymentId};
    });
  } catch (const PaymentRefused&) {
    return std::nullopt;
  }
}

// Has to run inside the caller's action. The supplier is checked before the first write, so an
// empty result leaves nothing behind. With touchSupplier off the balance stays out of date until
// the caller has it rebuilt.
std::optional<QString> SupplierRepo::addPurchaseInTx(const NewPurchase& p, bool touchSupplier) {
  refuseOverLimit(p.amountPaisa, p.lines);
  if (p.supplierPartyId && !liveSupplier(p.supplierPartyId)) return std::nullopt;
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  const QDateTime day = localMidnight(p.date);
  db::SupplierPurchasesCompanion o;
  o.createdAt = at;
  o.updatedAt = at;
  o.createdBy = p.actorUserId;
  o.supplierPartyId = p.supplierPartyId;
  o.kind = p.kind;
  o.billNo = p.billNo;
  o.note = p.note;
  o.photoUrl = p.photoUrl;
  OutboxTx tx(db_);
  tx.insert<SupplierPurchasesTable>(db::SupplierPurchasesCompanion::insert(id, p.businessId, day, p.amountPaisa, o));
  writeItems(p.actorUserId, p.businessId, p.kind, p.lines, p.postStock, day, id, p.supplierPartyId, false);
  if (touchSupplier) touchAccount(p.businessId, p.supplierPartyId, p.actorUserId);
  if (p.queueApproval) {
    const QString summary = p.summary.value_or(
        (p.kind == kReturnKind ? QStringLiteral("Return ") : QStringLiteral("Purchase ")) + formatPaisa(p.amountPaisa));
    queueApproval(p.actorUserId, p.businessId, QStringLiteral("supplier_purchase_add"), summary,
                  QStringLiteral("supplier_purchases"), id);
  }
  Payload after;
  after.set("kind", p.kind).set("amount_paisa", p.amountPaisa).set("purchase_date", dateOnly(day));
  if (p.billNo) after.set("bill_no", *p.billNo);
  if (p.note) after.set("note", *p.note);
  // Counts the lines as given, including empty ones that writeItems passes over.
  after.set("items", qint64(p.lines.size()));
  tx.writeEditLog({QStringLiteral("create"), p.actorUserId, p.businessId, id, QStringLiteral("supplier_purchases"),
                   std::nullopt, after});
  return id;
}

// Writes a bill's whole set of lines and the stock they move. With replace, the live lines are
// trashed first, and those whose derived id comes up again are revived in place by the upsert. It
// does not reverse old movements: an edit has to do that before calling it.
void SupplierRepo::writeItems(const QString& actorUserId, const QString& businessId, const QString& kind,
                              const QList<PurchaseLine>& lines, bool postStock, const QDateTime& billDay,
                              const QString& billId, const std::optional<QString>& supplierPartyId, bool replace,
                              KeptTimes* keptTimes) {
  // Checks the lines only. The bill's own amount is checked by whoever writes the bill row.
  refuseOverLimit(0, lines);
  const QDateTime at = money::nowSeconds();
  OutboxTx tx(db_);
  QSet<QString> costsOwed;
  QHash<QString, QList<PurchaseItem>> oldByKey;
  // The old lines are kept in memory by key, so their details can be handed on after their rows
  // are in the trash.
  if (replace) {
    for (const auto& item : itemsOf(billId)) {
      oldByKey[item.itemKey()].append(item);
      db::PurchaseItemsCompanion c;
      c.id = item.id();
      c.deletedAt = at;
      c.deletedBy = actorUserId;
      c.updatedAt = at;
      tx.update<PurchaseItemsTable>(c);
    }
  }
  // The items' ids follow from the bill and the set of its items, so that one set written
  // on two devices is one set of rows (derived_set_ids.h).
  QStringList keys;
  for (const auto& line : lines) {
    const QString name = line.itemName.trimmed();
    if (name.isEmpty() && blank(line.productId)) continue;
    // A variant without a product is dropped, here for the key and below for the row.
    keys << PurchaseLine::keyFor(line.productId, name, line.productId ? line.variantId : std::nullopt);
  }
  // Each id belongs to the key at the same place. The loops that count places below skip the same
  // empty lines as the loop above; a different test in one of them would give lines the ids of
  // their neighbours.
  const QStringList setIds = derivedSetIds(kBillItemSetKind, billId, keys);
  // A line of an item the bill did not carry before names a product (and variant) that is
  // live at the write: a bill never brings stock into one trashed or removed meanwhile.
  // Lines the bill already had keep their item, in the trash or not.
  for (const auto& line : lines) {
    if (blank(line.productId) || oldByKey.contains(PurchaseLine::keyFor(line.productId, line.itemName.trimmed(), line.variantId)))
      continue;
    tx.requireLive<db::ProductsTable>(*line.productId);
    if (!blank(line.variantId)) tx.requireLive<db::ProductVariantsTable>(*line.variantId);
  }
  // A line without details of its own takes those of an old line of its item, each old line
  // once: first the old line it rewrites in place (same id), then the first one left.
  const auto bringsNone = [](const PurchaseLine& line) {
    // An empty JSON list says as little as an empty text, so such a line still takes over the old
    // details.
    const QString extra = line.extraJson.trimmed();
    return !line.condition && !line.status && (extra.isEmpty() || extra == QStringLiteral("[]"));
  };
  // This needs a pass of its own before the lines are written. In a single pass, the first of two
  // lines of one item could take the details of the old row that the second line rewrites.
  QHash<QString, PurchaseItem> inPlace;
  {
    int place = 0;
    for (const auto& line : lines) {
      const QString name = line.itemName.trimmed();
      if (name.isEmpty() && blank(line.productId)) continue;
      const QString itemId = setIds[place];
      const QString key = keys[place++];
      if (!bringsNone(line)) continue;
      auto it = oldByKey.find(key);
      if (it == oldByKey.end()) continue;
      for (qsizetype i = 0; i < it->size(); ++i)
        if (it->at(i).id() == itemId) {
          inPlace.insert(itemId, it->takeAt(i));
          break;
        }
    }
  }
  int place = 0;
  for (const auto& line : lines) {
    const QString name = line.itemName.trimmed();
    if (name.isEmpty() && blank(line.productId)) continue;
    const QString itemId = setIds[place++];
    const std::optional<QString> variantId = line.productId ? line.variantId : std::nullopt;
    const QString key = PurchaseLine::keyFor(line.productId, name, variantId);
    std::optional<PurchaseItem> old;
    if (bringsNone(line)) {
      if (auto own = inPlace.find(itemId); own != inPlace.end()) {
        old = *own;
      } else if (auto it = oldByKey.find(key); it != oldByKey.end() && !it->isEmpty()) {
        old = it->takeFirst();
      }
    }
    db::PurchaseItemsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    // Cleared outright, since the upsert may land on a row that was trashed a moment ago in this
    // same call.
    o.deletedAt = std::optional<QDateTime>();
    o.deletedBy = std::optional<QString>();
    o.supplierPartyId = supplierPartyId;
    o.productId = line.productId;
    o.variantId = variantId;
    o.qty = line.qty;
    o.unit = line.unit;
    o.ratePaisa = line.ratePaisa;
    o.amountPaisa = line.amountPaisa();
    // An old line is looked for only when the new one brings no details, so nothing typed anew is
    // overwritten here.
    o.condition = old && old->condition() ? old->condition() : line.condition;
    o.status = old && old->status() ? old->status() : line.status;
    o.extraJson = old ? old->extraJson() : line.extraJson;
    // A line that moves stock is written once, already marked as moved.
    const std::optional<LineIntake> intake = postStock && line.toStock ? lineIntake(line) : std::nullopt;
    o.stockMoved = intake.has_value();
    const PurchaseItem item = tx.upsert<PurchaseItemsTable>(
        db::PurchaseItemsCompanion::insert(itemId, businessId, billId, billDay, name, key, o));
    if (intake) {
      // Lines with the same key take the kept movements in turn, one each. A line beyond those
      // gets no kept time, and its movement is dated now.
      std::optional<KeptMove> keep;
      if (keptTimes) {
        auto it = keptTimes->find(key);
        if (it != keptTimes->end() && !it->isEmpty()) keep = it->takeFirst();
      }
      postLineStock(item, line, *intake, actorUserId, kind, keep, costsOwed);
    }
  }
  // Each product's cost pools are folded once, after the bill's last line.
  recomputeProductCostsAfterWrite(db_, costsOwed);
}

// None means the line moves no stock: no product, no positive quantity, or no product row. A
// product in the trash is still found, so a line the bill already had keeps moving its stock.
std::optional<SupplierRepo::LineIntake> SupplierRepo::lineIntake(const PurchaseLine& line) {
  if (blank(line.productId) || line.qty.value_or(0) <= 0) return std::nullopt;
  auto product = getProduct(db_, *line.productId);
  if (!product) return std::nullopt;
  const BaseIntake base = baseIntakeOf(*product, line);
  if (base.qty <= 0) return std::nullopt;
  return LineIntake{std::move(*product), base};
}

void SupplierRepo::postLineStock(const PurchaseItem& item, const PurchaseLine& line, const LineIntake& intake,
                                 const QString& actorUserId, const QString& kind, const std::optional<KeptMove>& replaced,
                                 QSet<QString>& costsOwed) {
  const BaseIntake& base = intake.base;
  // A line with neither an amount nor a rate leaves both cost fields unset instead of writing a
  // cost of 0.
  const bool costed = item.amountPaisa() >= 1 || line.ratePaisa > 0;
  MovementArgs m;
  m.actorUserId = actorUserId;
  m.businessId = item.businessId();
  m.productId = *line.productId;
  m.reason = QStringLiteral("restock");
  // A return of 2 boxes of 12 is written as -24, a purchase as 24.
  m.qty = kind == kReturnKind ? -base.qty : base.qty;
  m.variantId = line.variantId;
  m.purchaseItemId = item.id();
  if (costed) {
    m.unitCostPaisa = base.unitCostPaisa;
    m.costValuePaisa = item.amountPaisa();
  }
  if (replaced) m.createdAt = replaced->at;
  // The id tells the line, the movement it replaces and what it moves (a product kept by
  // its units too: each write of the line takes its units in again under the new one).
  m.id = billMoveId(item.id(), replaced ? replaced->id : QString(), m.qty, m.unitCostPaisa, m.costValuePaisa);
  const auto movementId = stock_.addMovementInTx(m, &costsOwed);
  // Units are taken in only by a purchase of a product kept by its units. This follows the
  // movement, because the intake is tied to the movement's id.
  if (kind != kReturnKind && intake.product.trackUnits() && !line.units.isEmpty() && movementId)
    lots_.intake({actorUserId, item.businessId(), base.unitCostPaisa, *movementId, *line.productId,
                  QStringLiteral("purchase"), line.units, line.variantId, item.id()});
}

// ---- trash and restore ----

QDateTime SupplierRepo::distinctPurchaseStamp(const QString& purchaseId, const QStringList& itemIds,
                                              const QDateTime& start) {
  // Lines and movements get the same stamp, so the second has to be free in both tables. From a
  // start of 100, with a line trashed at 100 and a movement at 101, the result is 102. Trashed
  // rows of earlier edits thus stay out of a later restore of the bill.
  qint64 candidate = toUnixSeconds(start);
  auto taken = [&](qint64 s) {
    if (query::scalar<qint64>(db_.connection(),
                              QStringLiteral("SELECT 1 FROM purchase_items WHERE purchase_id = ? AND deleted_at = ? LIMIT 1"),
                              purchaseId, s) == 1)
      return true;
    if (itemIds.isEmpty()) return false;
    return query::scalar<qint64>(db_.connection(),
                                 QStringLiteral("SELECT 1 FROM stock_movements WHERE purchase_item_id IN (") +
                                     query::placeholders(itemIds.size()) + QStringLiteral(") AND deleted_at = ? LIMIT 1"),
                                 itemIds, s) == 1;
  };
  while (taken(candidate)) ++candidate;
  return fromUnixSeconds(candidate);
}

// A trashing gives the bill and its lines the one stamp as deletion time and as change time. A
// restore clears the marks and uses the stamp only to choose the lines, taking the present moment
// as the change time.
void SupplierRepo::setPurchaseDeleted(const SupplierPurchase& bill, const QString& actorUserId,
                                      const QDateTime& stamp, bool deleted) {
  const QDateTime at = deleted ? stamp : money::nowSeconds();
  OutboxTx tx(db_);
  db::SupplierPurchasesCompanion b;
  b.id = bill.id();
  b.deletedAt = deleted ? std::optional<QDateTime>(stamp) : std::nullopt;
  b.deletedBy = deleted ? std::optional<QString>(actorUserId) : std::nullopt;
  b.updatedAt = at;
  tx.update<SupplierPurchasesTable>(b);
  // A trashing takes the lines live now, a restore only those trashed at the bill's own second. A
  // line dropped by an edit at 50 stays in the trash when a bill trashed at 90 comes back.
  const auto items =
      deleted ? itemsOf(bill.id())
              : query::queryList<PurchaseItemsTable>(
                    db_.connection(),
                    QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? AND deleted_at = ? ORDER BY id"),
                    bill.id(), toUnixSeconds(stamp));
  for (const auto& item : items) {
    db::PurchaseItemsCompanion c;
    c.id = item.id();
    c.deletedAt = deleted ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = deleted ? std::optional<QString>(actorUserId) : std::nullopt;
    c.updatedAt = at;
    tx.update<PurchaseItemsTable>(c);
  }
}

// The lines are listed whether trashed or not, so it does not matter if their rows were marked
// before or after this call. Without a stamp, the stock side picks a free second of its own.
void SupplierRepo::reverseLineStock(const QString& purchaseId, const QString& actorUserId, bool restore,
                                    const std::optional<QDateTime>& stamp) {
  const auto ids = query::queryMapped<QString>(
      db_.connection(), QStringLiteral("SELECT id FROM purchase_items WHERE purchase_id = ? ORDER BY id"),
      [](const sqlite::Statement& s) { return s.text(0); }, purchaseId);
  if (!ids.isEmpty()) stock_.reverseByPurchaseItems(ids, actorUserId, restore, stamp);
}

// A bill that is absent or already in the trash gives false and writes nothing, so a repeated call
// does no harm. The stamp is settled once and shared by the movements, the lines and the bill,
// because restorePurchase has only the bill's deletion time to find the rest by.
bool SupplierRepo::trashPurchase(const QString& purchaseId, const QString& actorUserId, bool queueApprovalOn) {
  return db_.asOneAction([&] {
    const auto bill = Phase1Queries(db_).getSupplierPurchase(purchaseId);
    if (!bill || bill->deletedAt()) return false;
    const auto itemIds = query::queryMapped<QString>(
        db_.connection(), QStringLiteral("SELECT id FROM purchase_items WHERE purchase_id = ?"),
        [](const sqlite::Statement& s) { return s.text(0); }, purchaseId);
    const QDateTime stamp = distinctPurchaseStamp(purchaseId, itemIds, money::nowSeconds());
    reverseLineStock(purchaseId, actorUserId, false, stamp);
    setPurchaseDeleted(*bill, actorUserId, stamp, true);
    touchAccount(bill->businessId(), bill->supplierPartyId(), actorUserId, true);
    if (queueApprovalOn) {
      // Undoing a trashing is a restore, so the id and the flag are enough; no old field values
      // are kept.
      Payload undo;
      undo.set("purchase_id", purchaseId).set("undo_restore", true);
      queueApproval(actorUserId, bill->businessId(), QStringLiteral("supplier_purchase_delete"),
                    QStringLiteral("Deleted ") + kindWord(bill->kind()) + QLatin1Char(' ') +
                        formatPaisa(bill->amountPaisa()),
                    QStringLiteral("supplier_purchases"), purchaseId, undo);
    }
    Payload before;
    before.set("amount_paisa", bill->amountPaisa()).set("kind", bill->kind());
    if (bill->note()) before.set("note", *bill->note());
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actorUserId, bill->businessId(), purchaseId,
                                QStringLiteral("supplier_purchases"), before, std::nullopt});
    return true;
  });
}

// Returns how many payments went with the bill, which may be 0; none means the bill was absent or
// already trashed. Each payment is trashed as a record of its own, with its own approval and log
// entry. restorePurchase does not bring them back; that takes restorePayment for each.
std::optional<int> SupplierRepo::trashPurchaseWithPayments(const QString& purchaseId, const QString& actorUserId) {
  return db_.asOneAction([&]() -> std::optional<int> {
    const auto bill = Phase1Queries(db_).getSupplierPurchase(purchaseId);
    if (!bill || bill->deletedAt()) return std::nullopt;
    const auto payments = paymentsBornWith(purchaseId);
    for (const auto& p : payments)
      trashPayment(p.id(), actorUserId, true, QStringLiteral("Deleted with bill: payment ") + formatPaisa(p.amountPaisa()));
    if (!trashPurchase(purchaseId, actorUserId)) return std::nullopt;
    return int(payments.size());
  });
}

bool SupplierRepo::restorePurchase(const QString& purchaseId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto bill = Phase1Queries(db_).getSupplierPurchase(purchaseId);
    if (!bill || !bill->deletedAt()) return false;
    // A bill does not come back under a supplier who is not live. One without a supplier has
    // nothing to wait for.
    if (bill->supplierPartyId() && !liveSupplier(bill->supplierPartyId())) return false;
    // Taken before the marks are cleared: lines and movements of the same trashing are found by
    // this very second.
    const QDateTime stamp = *bill->deletedAt();
    setPurchaseDeleted(*bill, actorUserId, stamp, false);
    reverseLineStock(purchaseId, actorUserId, true, stamp);
    touchAccount(bill->businessId(), bill->supplierPartyId(), actorUserId, true);
    Payload after;
    after.set("amount_paisa", bill->amountPaisa()).set("kind", bill->kind());
    OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actorUserId, bill->businessId(), purchaseId,
                                QStringLiteral("supplier_purchases"), std::nullopt, after});
    return true;
  });
}

// ---- edits ----

Payload SupplierRepo::purchaseUndoMapOf(const SupplierPurchase& bill) {
  // Holds the bill's fields as they stood before the change. The lines are not in it, and the
  // supplier is added only by changePurchaseSupplier.
  Payload p;
  p.set("purchase_date", dateOnly(bill.purchaseDate()))
      .set("amount_paisa", bill.amountPaisa())
      .set("bill_no", bill.billNo())
      .set("note", bill.note())
      .set("photo_url", bill.photoUrl());
  return p;
}

// Trashed lines count too, so a bill that once moved stock still says so after those lines were
// edited away. editPurchase uses the answer when its caller does not say whether to post stock.
bool SupplierRepo::purchaseMovedStock(const QString& purchaseId) {
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM purchase_items WHERE purchase_id = ? AND stock_moved = 1 LIMIT 1"),
                               purchaseId) == 1;
}

// Sums up, per product and variant, what the stored lines put into the cost pool and what the new
// ones will. It reads the old lines from the database, so it must run before they are rewritten. A
// pool found on one side only has 0 on the other: a line of 1000 paisa taken off the bill gives
// old 1000, new 0.
CostChanges SupplierRepo::poolCostChanges(const QString& purchaseId, const QString& kind,
                                          const QList<PurchaseLine>& lines, bool postStock) {
  struct Acc {
    qint64 oldTotal = 0;
    qint64 newTotal = 0;
    QList<qint64> oldRates;
    QList<qint64> newRates;
    std::optional<QString> sourceId;
  };
  const bool isReturn = kind == kReturnKind;
  // The bill has to exist: value() throws when there is none.
  const QString businessId = Phase1Queries(db_).getSupplierPurchase(purchaseId).value().businessId();
  QList<CostPoolKey> order;
  QHash<CostPoolKey, Acc> acc;
  // The hash has no fixed order, so the list remembers in which order the pools first came up. The
  // reference returned is good only until the next call, which may make the hash grow.
  auto slot = [&](const QString& productId, const std::optional<QString>& variantId) -> Acc& {
    const CostPoolKey k{productId, variantId};
    if (!acc.contains(k)) order.append(k);
    return acc[k];
  };
  // A return takes stock out at the pool's average cost, whatever its rate: its lines
  // count as that outflow, so a rate change on a return moves nothing.
  auto lineValue = [&](const QString& productId, const std::optional<QString>& variantId,
                       const std::optional<QString>& unit, std::optional<double> qty, qint64 amount) -> qint64 {
    if (!isReturn) return amount;
    // With an average cost of 40 paisa, a returned quantity of 2 boxes of 12 counts as -960,
    // whatever amount the line shows. Without a product row the pack factor is 1, and without a
    // known average the value is 0.
    const auto product = getProduct(db_, productId);
    const double base = qty.value_or(0) * (product ? packFactor(*product, unit) : 1.0);
    const auto cost = readProductCost(db_.connection(), businessId, productId, variantId);
    const qint64 avg = cost && cost->avgCostPaisa() ? *cost->avgCostPaisa() : 0;
    return -roundHalfUpPaisa(base * double(avg));
  };
  for (const auto& item : itemsOf(purchaseId)) {
    if (!item.productId()) continue;
    Acc& a = slot(*item.productId(), item.variantId());
    a.sourceId = item.id();
    // A line that moved no stock still names its pool and the source row, but adds no value to it.
    if (!item.stockMoved()) continue;
    a.oldTotal += lineValue(*item.productId(), item.variantId(), item.unit(), item.qty(), item.amountPaisa());
    a.oldRates.append(item.ratePaisa());
  }
  for (const auto& line : lines) {
    if (!line.productId) continue;
    const std::optional<QString> variantId = line.variantId;
    Acc& a = slot(*line.productId, variantId);
    if (!postStock || !line.toStock) continue;
    a.newTotal += lineValue(*line.productId, variantId, line.unit, line.qty, line.amountPaisa());
    a.newRates.append(line.ratePaisa);
  }
  CostChanges out;
  for (const auto& key : order) {
    const Acc& a = acc[key];
    CostChange c;
    c.oldValuePaisa = a.oldTotal;
    c.newValuePaisa = a.newTotal;
    // A unit cost is given only when a single line stands behind it. Two lines of one product at
    // 40 and 50 paisa have no one rate, so the field stays empty and only the totals speak.
    if (a.oldRates.size() == 1) c.oldUnitCostPaisa = a.oldRates.first();
    if (a.newRates.size() == 1) c.newUnitCostPaisa = a.newRates.first();
    c.sourceRowId = a.sourceId;
    out.append({key, c});
  }
  return out;
}

// Compares the new lines with the stored ones, so it has to be asked before the edit is written.
// Lines of the same product and variant are paired in order, and a new line without a partner is
// passed over. For a line of 10 whose rate changes, a cached stock of 7 gives true, and a stock of
// 10 or more does not.
bool SupplierRepo::rateChangeHitsSoldStock(const QString& purchaseId, const QList<PurchaseLine>& lines) {
  const auto items = itemsOf(purchaseId);
  if (items.isEmpty()) return false;
  QHash<QString, QList<PurchaseItem>> groups;
  for (const auto& item : items)
    if (item.productId() && item.stockMoved())
      groups[*item.productId() + QLatin1Char('|') + item.variantId().value_or(QString())].append(item);
  for (const auto& line : lines) {
    if (!line.productId || !line.toStock) continue;
    auto it = groups.find(*line.productId + QLatin1Char('|') + line.variantId.value_or(QString()));
    if (it == groups.end() || it->isEmpty()) continue;
    const PurchaseItem item = it->takeFirst();
    if (item.ratePaisa() == line.ratePaisa) continue;
    std::optional<double> figure;
    if (!line.variantId) {
      if (const auto p = getProduct(db_, *line.productId)) figure = p->stockCached();
    } else if (const auto v = getVariant(db_, *line.variantId)) {
      figure = v->stockCached();
    }
    const double qty = item.qty().value_or(0);
    if (figure && qty > 0 && *figure < qty) return true;
  }
  return false;
}

// Edits the bill row and, when items are given, replaces the whole set of lines with its stock.
// False means a negative amount, or a bill that is absent or in the trash. An amount over the
// limit throws instead.
bool SupplierRepo::editPurchase(const PurchaseEdit& e) {
  if (e.amountPaisa < 0) return false;
  refuseOverLimit(e.amountPaisa, {});
  return db_.asOneAction([&] {
    const auto bill = Phase1Queries(db_).getSupplierPurchase(e.purchaseId);
    if (!bill || bill->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    const Payload undo = purchaseUndoMapOf(*bill);
    OutboxTx tx(db_);
    db::SupplierPurchasesCompanion b;
    b.id = bill->id();
    b.purchaseDate = localMidnight(e.date);
    b.amountPaisa = e.amountPaisa;
    b.billNo = e.billNo;
    b.note = e.note;
    b.photoUrl = e.photoUrl;
    b.updatedAt = at;
    // From the editor, only what was changed there: the bill then stands as written, or as
    // it stood when nothing of it was changed.
    const std::optional<db::SupplierPurchase> written =
        e.asLoaded ? tx.updateEdited<SupplierPurchasesTable>(*e.asLoaded, b) : tx.update<SupplierPurchasesTable>(b);
    // An edit from the editor may leave some fields as they were stored, so the day, the summary
    // and the log below are taken from the row as it now stands, not from the request.
    const db::SupplierPurchase& standing = written ? *written : *bill;
    const QDateTime day = localMidnight(standing.purchaseDate());
    // Without new items the stock is left alone. Each line carries a copy of the bill's day, so
    // the lines are written only when that day has changed.
    if (!e.items) {
      if (bill->purchaseDate().date() != day.date()) {
        for (const auto& item : itemsOf(bill->id())) {
          db::PurchaseItemsCompanion c;
          c.id = item.id();
          c.purchaseDate = day;
          c.updatedAt = at;
          tx.update<PurchaseItemsTable>(c);
        }
      }
    } else {
      // When the caller does not say, the bill goes on as before: it posts stock if one of its
      // lines ever did.
      const bool post = e.postStock.value_or(purchaseMovedStock(bill->id()));
      // Worked out before anything is rewritten, since the old side is read from the lines still
      // stored.
      const CostChanges changes = poolCostChanges(bill->id(), bill->kind(), *e.items, post);
      // The movements written again keep the place in the stock history of the ones
      // they replace, so an edit that changes nothing leaves every cost as it was.
      KeptTimes kept;
      // Must be read while the old movements are live, as the reversal below trashes them. Each
      // line gives its earliest live movement, filed under the line's key, where writeItems picks
      // it up.
      for (const auto& item : itemsOf(bill->id())) {
        const auto times = query::queryMapped<KeptMove>(
            db_.connection(),
            QStringLiteral("SELECT created_at, id FROM stock_movements WHERE purchase_item_id = ? AND deleted_at IS NULL "
                           "ORDER BY created_at, id"),
            [](const sqlite::Statement& s) { return KeptMove{fromUnixSeconds(s.i64(0)), s.text(1)}; }, item.id());
        if (!times.isEmpty()) kept[item.itemKey()].append(times.first());
      }
      corrections_.captureMany(e.actorUserId, bill->businessId(), changes, [&] {
        // The old movements have to go before the new lines are written. A rewritten line can keep
        // its id, so a reversal run afterwards would trash the new movements along with the old.
        reverseLineStock(bill->id(), e.actorUserId, false);
        writeItems(e.actorUserId, bill->businessId(), bill->kind(), *e.items, post, day, bill->id(),
                   bill->supplierPartyId(), true, &kept);
      }, bill->id());
    }
    // If the supplier is live but the account is in the trash, this throws RowGone and the whole
    // edit is taken back.
    touchAccount(bill->businessId(), bill->supplierPartyId(), e.actorUserId);
    if (e.queueApproval) {
      const QString summary = e.summary.value_or(QStringLiteral("Edited ") + kindWord(bill->kind()) +
                                                 QLatin1Char(' ') + formatPaisa(standing.amountPaisa()));
      queueApproval(e.actorUserId, bill->businessId(), QStringLiteral("supplier_purchase_edit"), summary,
                    QStringLiteral("supplier_purchases"), bill->id(), undo);
    }
    Payload before;
    before.set("amount_paisa", bill->amountPaisa()).set("purchase_date", dateOnly(bill->purchaseDate()));
    if (bill->note()) before.set("note", *bill->note());
    Payload after;
    after.set("amount_paisa", standing.amountPaisa()).set("purchase_date", dateOnly(day));
    if (standing.note()) after.set("note", *standing.note());
    tx.writeEditLog({QStringLiteral("edit"), e.actorUserId, bill->businessId(), bill->id(),
                     QStringLiteral("supplier_purchases"), before, after});
    return true;
  });
}

// Passing no supplier takes the bill off its present one. Nothing is written, and false returned,
// when the supplier stays the same or the new one is not live or belongs to another business.
bool SupplierRepo::changePurchaseSupplier(const QString& purchaseId, const QString& actorUserId,
                                          const std::optional<QString>& newSupplierId, bool queueApprovalOn) {
  return db_.asOneAction([&] {
    const auto bill = Phase1Queries(db_).getSupplierPurchase(purchaseId);
    if (!bill || bill->deletedAt()) return false;
    if (newSupplierId == bill->supplierPartyId()) return false;
    std::optional<db::Party> party;
    if (newSupplierId) {
      party = liveSupplier(newSupplierId);
      if (!party || party->businessId() != bill->businessId()) return false;
    }
    const QDateTime at = money::nowSeconds();
    OutboxTx tx(db_);
    db::SupplierPurchasesCompanion b;
    b.id = purchaseId;
    b.supplierPartyId = newSupplierId;
    b.updatedAt = at;
    tx.update<SupplierPurchasesTable>(b);
    // The bill's lines and payments follow it, those in the trash too.
    OutboxTx followers(db_, OutboxTx::Checks::program);
    for (const auto& item : query::queryList<PurchaseItemsTable>(
             db_.connection(), QStringLiteral("SELECT * FROM purchase_items WHERE purchase_id = ? ORDER BY id"), purchaseId)) {
      db::PurchaseItemsCompanion c;
      c.id = item.id();
      c.supplierPartyId = newSupplierId;
      c.updatedAt = at;
      followers.update<PurchaseItemsTable>(c);
    }
    for (const auto& pay : query::queryList<SupplierPaymentsTable>(
             db_.connection(), QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_id = ? ORDER BY id"), purchaseId)) {
      db::SupplierPaymentsCompanion c;
      c.id = pay.id();
      c.supplierPartyId = newSupplierId;
      c.updatedAt = at;
      followers.update<SupplierPaymentsTable>(c);
    }
    // Both balances are rebuilt only now, with the bill and its payments already moved, so that
    // neither is worked out from a half-moved bill. A side without a supplier is passed over.
    touchAccount(bill->businessId(), bill->supplierPartyId(), actorUserId);
    touchAccount(bill->businessId(), newSupplierId, actorUserId);
    if (queueApprovalOn) {
      Payload undo = purchaseUndoMapOf(*bill);
      undo.set("supplier_party_id", bill->supplierPartyId());
      queueApproval(actorUserId, bill->businessId(), QStringLiteral("supplier_purchase_edit"),
                    QStringLiteral("Moved ") + kindWord(bill->kind()) + QLatin1Char(' ') +
                        formatPaisa(bill->amountPaisa()) + QStringLiteral(" to ") +
                        (party ? party->name() : QStringLiteral("Bazaar")),
                    QStringLiteral("supplier_purchases"), purchaseId, undo);
    }
    Payload before;
    // Either side may be empty here, which stands for a bill without a supplier.
    before.set("supplier_party_id", bill->supplierPartyId());
    Payload after;
    after.set("supplier_party_id", newSupplierId);
    tx.writeEditLog({QStringLiteral("edit"), actorUserId, bill->businessId(), purchaseId,
                     QStringLiteral("supplier_purchases"), before, after});
    return true;
  });
}

std::optional<QString> SupplierRepo::convertBareStockIn(const QString& actorUserId, const QString& movementId) {
  // The checks read inside the action, so a second tap finds the movement on its bill.
  return db_.asOneAction([&]() -> std::optional<QString> {
    // Only a live movement that is not yet on a bill goes on from here; for anything else the
    // result is empty and nothing is written.
    const auto m = money::rowById<db::StockMovementsTable>(db_, movementId);
    if (!m || m->deletedAt() || !isBareStockInMovement(*m)) return std::nullopt;
    const auto product = getProduct(db_, m->productId());
    if (!product) return std::nullopt;
    const qint64 unitCost = m->unitCostPaisa().value_or(0);
    // The stored value is preferred. Without it, 3 pieces at a unit cost of 250 paisa give 750.
    const qint64 value = m->costValuePaisa().value_or(PurchaseLine::amountFor(m->qty(), unitCost));
    PurchaseLine line;
    line.productId = m->productId();
    line.variantId = m->variantId();
    line.itemName = product->name();
    line.qty = m->qty();
    line.unit = product->unit();
    line.ratePaisa = unitCost;
    NewPurchase p;
    p.actorUserId = actorUserId;
    p.amountPaisa = std::max<qint64>(value, 0);
    p.businessId = m->businessId();
    p.lines = {line};
    p.note = m->note();
    // The bill is dated by the day the stock came in, not by the day of the conversion.
    p.date = m->createdAt();
    p.photoUrl = m->photoUrl();
    // The stock is already in the ledger through this movement, so posting the line would count it
    // twice.
    p.postStock = false;
    p.queueApproval = false;
    const auto billId = addPurchaseInTx(p);
    // Thrown rather than returned, so the action is undone and no bill stays behind without its
    // movement.
    if (!billId) throw std::logic_error("convertBareStockIn: the bill was refused");
    const auto items = itemsOf(*billId);
    if (items.isEmpty()) throw std::logic_error("convertBareStockIn: the bill has no line");
    const QDateTime at = money::nowSeconds();
    OutboxTx tx(db_);
    // The tie is made on both sides. The movement gets the line's id, by which a later trashing or
    // edit of the bill finds it, and the line is marked as moved, which poolCostChanges and
    // purchaseMovedStock go by.
    db::StockMovementsCompanion mc;
    mc.id = movementId;
    mc.purchaseItemId = items.first().id();
    mc.updatedAt = at;
    tx.update<db::StockMovementsTable>(mc);
    db::PurchaseItemsCompanion ic;
    ic.id = items.first().id();
    ic.stockMoved = true;
    ic.updatedAt = at;
    tx.update<PurchaseItemsTable>(ic);
    return billId;
  });
}

// ---- payments ----

std::optional<QList<WalletLeg>> SupplierRepo::usableLegs(const std::optional<QList<WalletLeg>>& legs) {
  // All or nothing: one leg whose wallet cannot be used makes the whole split unusable, so no part
  // of the money is booked without the rest.
  if (!legs || legs->isEmpty()) return std::nullopt;
  for (const auto& l : *legs)
    if (!wallets_.walletUsable(l.walletId)) return std::nullopt;
  return legs;
}

void SupplierRepo::deriveLegFor(const SupplierPayment& payment, const QString& actorUserId,
                                const std::optional<QString>& legNote, const std::optional<QList<WalletLeg>>& legs) {
  if (payment.deletedAt() || !payment.walletId()) return;
  // The split is chosen in a fixed order: the legs given, then the split that existing leg rows
  // bear witness to, then the whole amount on the payment's own wallet. A payment of 1000 with
  // neither of the first two becomes one leg of 1000.
  std::optional<QList<WalletLeg>> chosen = legs;
  if (!chosen) chosen = wallets_.witnessLegsFor(kPaymentSource, payment.id(), payment.amountPaisa());
  if (!chosen) chosen = QList<WalletLeg>{{*payment.walletId(), payment.amountPaisa()}};
  SplitArgs a;
  a.actorUserId = actorUserId;
  a.businessId = payment.businessId();
  // Anything but "in" counts as money going out.
  a.direction = payment.direction() == QStringLiteral("in") ? QStringLiteral("in") : QStringLiteral("out");
  a.legs = *chosen;
  a.note = legNote ? legNote : payment.note();
  a.source = kPaymentSource;
  a.sourceId = payment.id();
  a.totalPaisa = payment.amountPaisa();
  a.txDate = payment.paymentDate();
  wallets_.deriveLegsInTx(a);
}

// A payment coming back or healing: its legs from the split its leg rows witness, none
// while a leg waits in the trash with its wallet (that wallet's heal brings them back).
void SupplierRepo::revivePaymentLegs(const SupplierPayment& payment, const QString& actorUserId) {
  if (const auto split =
          wallets_.splitToRevive(kPaymentSource, payment.id(), payment.amountPaisa(), payment.walletId()))
    deriveLegFor(payment, actorUserId, std::nullopt, split);
}

std::optional<QString> SupplierRepo::addPayment(const NewPayment& p) {
  if (p.amountPaisa <= 0) return std::nullopt;
  if (p.legs) assertLegs(*p.legs, p.amountPaisa);
  return db_.asOneAction([&] { return addPaymentInTx(p); });
}

// Has to run inside the caller's action. Supplier and wallets are checked before the first write,
// so an empty result leaves nothing behind.
std::optional<QString> SupplierRepo::addPaymentInTx(const NewPayment& p) {
  if (p.supplierPartyId && !liveSupplier(p.supplierPartyId)) return std::nullopt;
  // Given legs win over a single wallet, which is turned into one leg for the full amount. With
  // neither, the payment is saved without a wallet and moves no wallet money.
  std::optional<QList<WalletLeg>> candidates = p.legs;
  if (!candidates && p.walletId) candidates = QList<WalletLeg>{{*p.walletId, p.amountPaisa}};
  const auto usable = usableLegs(candidates);
  // Money named to move through an account that is gone is refused, not saved without it.
  if (candidates && !candidates->isEmpty() && !usable) return std::nullopt;
  // The payment row has room for one wallet only and takes that of the primary leg; the full split
  // is kept in the wallet's own rows.
  const std::optional<QString> wallet = usable ? std::optional<QString>(primaryLegOf(*usable).walletId) : std::nullopt;
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  const QDateTime day = localMidnight(p.date);
  db::SupplierPaymentsCompanion o;
  o.createdAt = at;
  o.updatedAt = at;
  o.createdBy = p.actorUserId;
  o.supplierPartyId = p.supplierPartyId;
  o.direction = p.direction;
  o.walletId = wallet;
  o.method = p.method;
  o.note = p.note;
  o.photoUrl = p.photoUrl;
  o.purchaseId = p.purchaseId;
  o.reason = p.reason;
  OutboxTx tx(db_);
  const SupplierPayment row =
      tx.insert<SupplierPaymentsTable>(db::SupplierPaymentsCompanion::insert(id, p.businessId, day, p.amountPaisa, o));
  // The legs come after the payment row, since they are derived from it and carry its id as their
  // source.
  if (usable) deriveLegFor(row, p.actorUserId, p.legNote, usable);
  touchAccount(p.businessId, p.supplierPartyId, p.actorUserId);
  queueApproval(p.actorUserId, p.businessId, QStringLiteral("supplier_payment_add"),
                (p.direction == QStringLiteral("in") ? QStringLiteral("Refund ") : QStringLiteral("Payment ")) +
                    formatPaisa(p.amountPaisa),
                QStringLiteral("supplier_payments"), id);
  Payload after;
  after.set("direction", p.direction).set("amount_paisa", p.amountPaisa).set("payment_date", dateOnly(day));
  if (p.method) after.set("method", *p.method);
  if (p.note) after.set("note", *p.note);
  tx.writeEditLog({QStringLiteral("create"), p.actorUserId, p.businessId, id, QStringLiteral("supplier_payments"),
                   std::nullopt, after});
  return id;
}

// The stamp matters only when trashing. A restore clears both marks and takes the present moment
// as the change time.
void SupplierRepo::setPaymentDeleted(const SupplierPayment& payment, const QString& actorUserId,
                                     const QDateTime& stamp, bool deleted) {
  db::SupplierPaymentsCompanion c;
  c.id = payment.id();
  c.updatedAt = deleted ? stamp : money::nowSeconds();
  c.deletedAt = deleted ? std::optional<QDateTime>(stamp) : std::nullopt;
  c.deletedBy = deleted ? std::optional<QString>(actorUserId) : std::nullopt;
  OutboxTx(db_).update<SupplierPaymentsTable>(c);
}

// No search for a free second is needed here as it is for a bill, because the wallet legs are
// found again by the payment's id and not by a shared stamp. A payment already in the trash gives
// false and writes nothing.
bool SupplierRepo::trashPayment(const QString& paymentId, const QString& actorUserId, bool queueApprovalOn,
                                const std::optional<QString>& summary) {
  return db_.asOneAction([&] {
    const auto pay = Phase1Queries(db_).getSupplierPayment(paymentId);
    if (!pay || pay->deletedAt()) return false;
    const QDateTime stamp = money::nowSeconds();
    wallets_.reverseSourceTransactions(paymentId, actorUserId, false);
    setPaymentDeleted(*pay, actorUserId, stamp, true);
    touchAccount(pay->businessId(), pay->supplierPartyId(), actorUserId, true);
    if (queueApprovalOn) {
      Payload undo;
      undo.set("payment_id", paymentId).set("undo_restore", true);
      queueApproval(actorUserId, pay->businessId(), QStringLiteral("supplier_payment_delete"),
                    summary.value_or(QStringLiteral("Deleted payment ") + formatPaisa(pay->amountPaisa())),
                    QStringLiteral("supplier_payments"), paymentId, undo);
    }
    Payload before;
    before.set("amount_paisa", pay->amountPaisa()).set("direction", pay->direction());
    if (pay->note()) before.set("note", *pay->note());
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actorUserId, pay->businessId(), paymentId,
                                QStringLiteral("supplier_payments"), before, std::nullopt});
    return true;
  });
}

bool SupplierRepo::restorePayment(const QString& paymentId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto pay = Phase1Queries(db_).getSupplierPayment(paymentId);
    if (!pay || !pay->deletedAt()) return false;
    if (pay->supplierPartyId() && !liveSupplier(pay->supplierPartyId())) return false;
    setPaymentDeleted(*pay, actorUserId, *pay->deletedAt(), false);
    // This is the same call as in trashPayment, not its opposite: the legs are not woken as they
    // were but worked out anew by revivePaymentLegs.
    wallets_.reverseSourceTransactions(paymentId, actorUserId, false);
    // The row is read again because the copy above still carries its deletion mark, and
    // deriveLegFor does nothing for a trashed payment.
    if (const auto now = Phase1Queries(db_).getSupplierPayment(paymentId)) revivePaymentLegs(*now, actorUserId);
    touchAccount(pay->businessId(), pay->supplierPartyId(), actorUserId, true);
    Payload after;
    after.set("amount_paisa", pay->amountPaisa()).set("direction", pay->direction());
    OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actorUserId, pay->businessId(), paymentId,
                                QStringLiteral("supplier_payments"), std::nullopt, after});
    return true;
  });
}

// Goes by the link to the bill alone, so a payment tied to the bill later counts as well as one
// made together with it.
QList<SupplierPayment> SupplierRepo::paymentsBornWith(const QString& purchaseId) {
  return query::queryList<SupplierPaymentsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM supplier_payments WHERE purchase_id = ? AND deleted_at IS NULL"),
      purchaseId);
}

// Two searches are needed, because a payment names only its primary wallet. If 1000 was split into
// 600 from that wallet and 400 from a second one, healing the second finds the payment only
// through its leg rows. Those are searched without regard to the trash, where a leg may be
// waiting.
void SupplierRepo::healSupplierLegsForWallet(const QString& walletId, const QString& actorUserId) {
  QStringList ids;
  QHash<QString, SupplierPayment> byId;
  for (const auto& p : query::queryList<SupplierPaymentsTable>(
           db_.connection(),
           QStringLiteral("SELECT * FROM supplier_payments WHERE wallet_id = ? AND deleted_at IS NULL ORDER BY id"),
           walletId)) {
    ids.append(p.id());
    byId.insert(p.id(), p);
  }
  const auto sources = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT DISTINCT source_id FROM wallet_transactions WHERE source = ? AND wallet_id = ? "
                     "AND source_id IS NOT NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, kPaymentSource, walletId);
  for (const auto& sid : sources) {
    // Already found by its own wallet field; taking it again would revive its legs twice.
    if (byId.contains(sid)) continue;
    if (const auto p = Phase1Queries(db_).getSupplierPayment(sid); p && !p->deletedAt()) {
      ids.append(sid);
      byId.insert(sid, *p);
    }
  }
  for (const auto& id : ids) {
    const SupplierPayment& p = *byId.constFind(id);
    // A payment of a supplier who is not live is left as it is, while one without a supplier is
    // healed.
    if (p.supplierPartyId() && !liveSupplier(p.supplierPartyId())) continue;
    revivePaymentLegs(p, actorUserId);
  }
}

}  // namespace qirvane
