// SupplierRepo, continued: payment edits and undo maps, balance corrections, the
// supplier cascade and reminders to self about a supplier.
#include "core/db/queries/phase1_queries.h"
#include "core/repos/supplier_repo.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/business_members.h"
#include "db/tables/reminders.h"
#include "db/tables/supplier_corrections.h"

namespace qirvane {

using db::SupplierCorrection;
using db::SupplierCorrectionsTable;

namespace {
// Passed with a payment id to liveLegsFor. The undo map and the split comparison in editPayment
// must use the same value, or they would be looking at different legs.
const QString kSpineLegSource = QStringLiteral("supplier_payment");
}  // namespace

// ---- payments ----

Payload SupplierRepo::paymentUndoMapOf(const db::SupplierPayment& p) {
  // Holds only the payment's own columns. The split over several wallets lives in the legs, so an
  // undo that must bring a split back needs paymentUndoMapWithLegs.
  Payload m;
  m.set("payment_date", dateOnly(p.paymentDate()))
      .set("amount_paisa", p.amountPaisa())
      .set("direction", p.direction())
      .set("wallet_id", p.walletId())
      .set("method", p.method())
      .set("ref_no", p.refNo())
      .set("note", p.note())
      .set("photo_url", p.photoUrl())
      .set("reason", p.reason());
  return m;
}

// Reads the legs that are live at the time of the call, so it has to run before an edit reverses
// them.
Payload SupplierRepo::paymentUndoMapWithLegs(const db::SupplierPayment& p) {
  Payload m = paymentUndoMapOf(p);
  m.json()["wallet_split"] = encodeLegs(legsOfRows(wallets_.liveLegsFor(kSpineLegSource, p.id())));
  return m;
}

// Updates the row first, then redoes the wallet legs if the edit affects them, then the supplier
// balance, the approval and the edit log. False means nothing was written: the amount is below 1
// paisa, the payment is missing or trashed, or a named account can't be used.
bool SupplierRepo::editPayment(const PaymentEdit& e) {
  if (e.amountPaisa < 1) return false;
  // The split is checked against the new amount, not the stored one, before the transaction
  // starts.
  if (e.legs) assertLegs(*e.legs, e.amountPaisa);
  return db_.asOneAction([&] {
    const auto stored = Phase1Queries(db_).getSupplierPayment(e.paymentId);
    if (!stored || stored->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    const QDateTime day = localMidnight(e.date);
    std::optional<QList<WalletLeg>> candidates = e.legs;
    // An explicit split wins over walletId. A lone walletId becomes a one-leg split of the whole
    // amount: W with 50000 gives {W, 50000}, so both forms go through the same usability check.
    if (!candidates && e.walletId) candidates = QList<WalletLeg>{{*e.walletId, e.amountPaisa}};
    const auto usable = usableLegs(candidates);
    // An empty split passes, as it names no account to refuse. With dropUnusableWallet set the
    // edit goes on with `usable` empty, so the row is written with no wallet.
    if (candidates && !candidates->isEmpty() && !usable && !e.dropUnusableWallet) return false;
    // The row has room for one wallet only; with a split it keeps that of the primary leg.
    const std::optional<QString> wallet = usable ? std::optional<QString>(primaryLegOf(*usable).walletId) : std::nullopt;
    // Needed because a split can change while the amount and the primary wallet stay the same:
    // 30000 + 20000 turned into 40000 + 10000 shows up only here.
    const bool splitChanged = e.legs && !sameComposition(*e.legs, wallets_.liveLegsFor(kSpineLegSource, e.paymentId));
    // Two levels of optional: the outer one absent means the supplier is kept, while a present
    // null that differs from the stored supplier moves the payment to the open market.
    const bool supplierChanged = e.supplierPartyId && *e.supplierPartyId != stored->supplierPartyId();
    // An edit of just the note, photo, method or reason leaves the wallet transactions alone.
    // Anything that alters how much moved, when, which way, from which wallet or for whom has them
    // reversed and written again.
    const bool legsAffected = supplierChanged || e.amountPaisa != stored->amountPaisa() ||
                              stored->paymentDate().date() != day.date() || stored->walletId() != wallet ||
                              splitChanged || stored->direction() != e.direction;
    // Taken before the update and before the legs are reversed; later it would describe the new
    // state.
    const Payload undo = paymentUndoMapWithLegs(*stored);
    db::SupplierPaymentsCompanion c;
    c.id = e.paymentId;
    c.direction = e.direction;
    c.paymentDate = day;
    c.amountPaisa = e.amountPaisa;
    c.walletId = wallet;
    c.method = e.method;
    c.refNo = e.refNo;
    c.note = e.note;
    c.photoUrl = e.photoUrl;
    if (supplierChanged) {
      c.supplierPartyId = *e.supplierPartyId;
      // The linked bill was recorded under the old supplier, so the link goes with him. The empty
      // optional is assigned on purpose: it writes null, whereas an unassigned field leaves the
      // column as it was.
      c.purchaseId = std::optional<QString>();
    }
    // Same two levels as the supplier: an absent reason isn't touched, a present null clears it.
    if (e.reason) c.reason = *e.reason;
    c.updatedAt = at;
    OutboxTx tx(db_);
    // The returned row carries the new amount, day, direction and wallet, and the new legs are
    // derived from it rather than from `stored`.
    const db::SupplierPayment row = tx.update<db::SupplierPaymentsTable>(c);
    if (legsAffected) {
      // The old legs must go before deriveLegFor writes new ones, or the payment would count twice
      // in the wallets.
      wallets_.reverseSourceTransactions(e.paymentId, e.actorUserId, false);
      // If the accounts turned out unusable, the split asked for is dropped as well, in line with
      // the empty wallet on the row.
      std::optional<QList<WalletLeg>> legs = usable ? e.legs : std::nullopt;
      // Without an explicit split, a changed wallet passes its one-leg list: from A to B with
      // 50000 gives {B, 50000}. With the wallet unchanged no legs are passed, and deriveLegFor
      // works from the row.
      if (!legs && stored->walletId() != wallet) legs = usable;
      deriveLegFor(row, e.actorUserId, e.legNote, legs);
    }
    // Runs after the row update, since the balance is rebuilt from the live payments. When the
    // supplier changed, both accounts need it: the old one loses this payment and the new one
    // gains it.
    touchAccount(stored->businessId(), stored->supplierPartyId(), e.actorUserId);
    if (supplierChanged) touchAccount(stored->businessId(), *e.supplierPartyId, e.actorUserId);
    if (e.queueApproval)
      queueApproval(e.actorUserId, stored->businessId(), QStringLiteral("supplier_payment_edit"),
                    QStringLiteral("Edited payment ") + formatPaisa(e.amountPaisa), QStringLiteral("supplier_payments"),
                    e.paymentId, undo);
    const bool reasonChanged = e.reason && *e.reason != stored->reason();
    Payload before;
    before.set("amount_paisa", stored->amountPaisa())
        .set("payment_date", dateOnly(stored->paymentDate()))
        .set("direction", stored->direction());
    if (stored->note()) before.set("note", *stored->note());
    if (reasonChanged) before.set("reason", stored->reason());
    // A null side is left out of the log. A payment moved from the open market to a supplier has
    // supplier_party_id in `after` only.
    if (supplierChanged && stored->supplierPartyId()) before.set("supplier_party_id", *stored->supplierPartyId());
    Payload after;
    after.set("amount_paisa", e.amountPaisa).set("payment_date", dateOnly(day)).set("direction", e.direction);
    if (e.note) after.set("note", *e.note);
    if (reasonChanged) after.set("reason", *e.reason);
    if (supplierChanged && *e.supplierPartyId) after.set("supplier_party_id", **e.supplierPartyId);
    tx.writeEditLog({QStringLiteral("edit"), e.actorUserId, stored->businessId(), e.paymentId,
                     QStringLiteral("supplier_payments"), before, after});
    return true;
  });
}

// ---- corrections ----

std::optional<QString> SupplierRepo::addCorrection(const QString& actorUserId, const QString& businessId,
                                                   const QDateTime& date, const std::optional<QString>& note,
                                                   const QString& partyId, qint64 targetPaisa) {
  // The owed balance is derived from the opening, bills and payments, so it can't simply be set to
  // the target; the opening is shifted by the difference instead. With opening 10000, owed 25000
  // and target 18000, the new opening is 3000 and the stored delta -7000. With no account yet both
  // start at 0, so the opening becomes the target.
  return db_.asOneAction([&]() -> std::optional<QString> {
    const auto account = accountOf(businessId, partyId);
    const qint64 opening = account ? account->openingOwedPaisa() : 0;
    const qint64 owed = account ? account->owedPaisa() : 0;
    // Goes first: when the opening is refused, no correction row is left behind without its effect
    // on the balance.
    if (!setOpening(actorUserId, businessId, opening + targetPaisa - owed, partyId, true)) return std::nullopt;
    const QString id = uuidV7();
    const QDateTime at = money::nowSeconds();
    db::SupplierCorrectionsCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.wasPaisa = owed;
    o.targetPaisa = targetPaisa;
    o.deltaPaisa = targetPaisa - owed;
    o.note = note;
    OutboxTx(db_).insert<SupplierCorrectionsTable>(
        db::SupplierCorrectionsCompanion::insert(id, businessId, partyId, localMidnight(date), o),
        ChangeLog{actorUserId, businessId, std::nullopt,
                  Payload().set("was_paisa", owed).set("target_paisa", targetPaisa).set("delta_paisa", targetPaisa - owed)});
    return id;
  });
}

bool SupplierRepo::editCorrection(const QString& correctionId, const QString& actorUserId, const QDateTime& date,
                                  const std::optional<QString>& note, qint64 targetPaisa) {
  // The current balance already contains this correction's old delta. Say it took 25000 to 18000
  // (delta -7000) and a bill of 4000 followed, so 22000 is owed now. A new target of 20000 moves
  // the opening by -2000, and the row becomes was 29000, delta -9000, target 20000.
  return db_.asOneAction([&] {
    const auto c = money::rowById<SupplierCorrectionsTable>(db_, correctionId);
    if (!c || c->deletedAt()) return false;
    const auto account = accountOf(c->businessId(), c->supplierPartyId());
    const qint64 opening = account ? account->openingOwedPaisa() : 0;
    const qint64 owed = account ? account->owedPaisa() : 0;
    const qint64 oldDelta = c->deltaPaisa();
    if (!setOpening(actorUserId, c->businessId(), opening + targetPaisa - owed, c->supplierPartyId(), true)) return false;
    db::SupplierCorrectionsCompanion u;
    u.id = correctionId;
    // What would be owed now without this correction. It keeps was + delta = target true, and
    // trashCorrection relies on the delta being the correction's full effect on the opening.
    u.wasPaisa = owed - oldDelta;
    u.targetPaisa = targetPaisa;
    u.deltaPaisa = targetPaisa + oldDelta - owed;
    u.correctedOn = localMidnight(date);
    u.note = note;
    u.updatedAt = money::nowSeconds();
    OutboxTx(db_).update<SupplierCorrectionsTable>(
        u, ChangeLog{actorUserId, c->businessId(),
                     Payload().set("target_paisa", c->targetPaisa()).set("delta_paisa", oldDelta),
                     Payload().set("target_paisa", targetPaisa).set("delta_paisa", targetPaisa + oldDelta - owed)});
    return true;
  });
}

bool SupplierRepo::trashCorrection(const QString& correctionId, const QString& actorUserId) {
  // Takes the delta back out of the opening, so bills and payments entered since keep their
  // effect. With opening 3000 and delta -7000 the opening returns to 10000; the balance does not
  // jump back to was_paisa.
  return db_.asOneAction([&] {
    const auto c = money::rowById<SupplierCorrectionsTable>(db_, correctionId);
    if (!c || c->deletedAt()) return false;
    const auto account = accountOf(c->businessId(), c->supplierPartyId());
    const qint64 opening = account ? account->openingOwedPaisa() : 0;
    if (!setOpening(actorUserId, c->businessId(), opening - c->deltaPaisa(), c->supplierPartyId(), true)) return false;
    OutboxTx(db_).softDelete<SupplierCorrectionsTable>(
        correctionId, actorUserId,
        ChangeLog{actorUserId, c->businessId(),
                  Payload().set("target_paisa", c->targetPaisa()).set("delta_paisa", c->deltaPaisa()), std::nullopt});
    return true;
  });
}

// ---- the cascade ----

QDateTime SupplierRepo::distinctCascadeStamp(const QString& partyId, const QDateTime& start) {
  // Finds a second at which nothing of this supplier was trashed yet. cascadeSpine restores by an
  // exact match on deleted_at, so a bill trashed by hand in the same second would otherwise come
  // back with the supplier. If 1000 and 1001 are in use, a start of 1000 gives 1002.
  auto& c = db_.connection();
  qint64 t = toUnixSeconds(start);
  // Stock movements have no supplier of their own here and are reached through their purchase
  // line; that query binds the second before the party, unlike the others.
  auto taken = [&](qint64 s) {
    return query::scalar<qint64>(c, QStringLiteral("SELECT 1 FROM supplier_payments WHERE supplier_party_id = ? AND deleted_at = ? LIMIT 1"), partyId, s) == 1 ||
           query::scalar<qint64>(c, QStringLiteral("SELECT 1 FROM supplier_purchases WHERE supplier_party_id = ? AND deleted_at = ? LIMIT 1"), partyId, s) == 1 ||
           query::scalar<qint64>(c, QStringLiteral("SELECT 1 FROM purchase_items WHERE supplier_party_id = ? AND deleted_at = ? LIMIT 1"), partyId, s) == 1 ||
           query::scalar<qint64>(c, QStringLiteral("SELECT 1 FROM khatas WHERE party_id = ? AND deleted_at = ? LIMIT 1"), partyId, s) == 1 ||
           query::scalar<qint64>(c, QStringLiteral("SELECT 1 FROM stock_movements m WHERE m.deleted_at = ? AND EXISTS ("
                                                   "SELECT 1 FROM purchase_items pi WHERE pi.id = m.purchase_item_id "
                                                   "AND pi.supplier_party_id = ?) LIMIT 1"),
                                 s, partyId) == 1;
  };
  while (taken(t)) ++t;
  return fromUnixSeconds(t);
}

void SupplierRepo::cascadeSpine(const QString& partyId, const QString& actorUserId, const QDateTime& stampIn,
                                bool trashing) {
  // Trashing takes the rows that are live now; restoring takes only those carrying exactly this
  // stamp. What was trashed on its own earlier has another stamp and stays in the trash both
  // times.
  const auto party = money::rowById<db::PartiesTable>(db_, partyId);
  if (!party) return;
  // deleted_at is matched in whole seconds, so any fraction is cut off before the stamp is written
  // or compared.
  const QDateTime stamp = fromUnixSeconds(toUnixSeconds(stampIn));
  const qint64 s = toUnixSeconds(stamp);
  const QString state = trashing ? QStringLiteral("deleted_at IS NULL") : QStringLiteral("deleted_at = ?");
  // Appends the state condition to the given SQL, which must therefore end in "AND ". Only the
  // restoring form has a second placeholder, hence the two calls. The rows are read into a list
  // first, so updates inside the loops don't disturb the reading.
  auto select = [&]<typename Table>(const QString& sqlHead) {
    const QString sql = sqlHead + state + QStringLiteral(" ORDER BY id");
    return trashing ? query::queryList<Table>(db_.connection(), sql, partyId)
                    : query::queryList<Table>(db_.connection(), sql, partyId, s);
  };
  // Payments with their legs.
  for (const auto& p : select.template operator()<db::SupplierPaymentsTable>(
           QStringLiteral("SELECT * FROM supplier_payments WHERE supplier_party_id = ? AND "))) {
    // The two directions mirror each other: legs are reversed while the payment is still live, and
    // brought back only once it is live again.
    if (trashing) {
      wallets_.reverseSourceTransactions(p.id(), actorUserId, false);
      setPaymentDeleted(p, actorUserId, stamp, true);
    } else {
      setPaymentDeleted(p, actorUserId, stamp, false);
      // Clears any leg still live for the payment before reviving, so that none counts twice.
      wallets_.reverseSourceTransactions(p.id(), actorUserId, false);
      // Read again because `p` is the copy from before the restore and still has its deleted_at
      // set.
      if (const auto again = Phase1Queries(db_).getSupplierPayment(p.id())) revivePaymentLegs(*again, actorUserId);
    }
  }
  // Bills with their items and stock.
  for (const auto& b : select.template operator()<db::SupplierPurchasesTable>(
           QStringLiteral("SELECT * FROM supplier_purchases WHERE supplier_party_id = ? AND "))) {
    // Same mirrored order for bills: stock goes out before the bill is stamped and returns after
    // the bill is live. Both ways get the same stamp.
    if (trashing) {
      reverseLineStock(b.id(), actorUserId, false, stamp);
      setPurchaseDeleted(b, actorUserId, stamp, true);
    } else {
      setPurchaseDeleted(b, actorUserId, stamp, false);
      reverseLineStock(b.id(), actorUserId, true, stamp);
    }
  }
  // The stamp marks the trashing, not the restore; restored rows take the present time as their
  // updated_at.
  const QDateTime at = trashing ? stamp : money::nowSeconds();
  OutboxTx tx(db_);
  // Selected after the bills are done, so it touches only the lines still in the earlier state by
  // then.
  for (const auto& i : select.template operator()<db::PurchaseItemsTable>(
           QStringLiteral("SELECT * FROM purchase_items WHERE supplier_party_id = ? AND "))) {
    db::PurchaseItemsCompanion c;
    c.id = i.id();
    c.updatedAt = at;
    c.deletedAt = trashing ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = trashing ? std::optional<QString>(actorUserId) : std::nullopt;
    tx.update<db::PurchaseItemsTable>(c);
  }
  // Unlike trashCorrection, this leaves the opening alone. The corrections' deltas stay inside it,
  // so the balance is right again when the supplier returns with his corrections.
  for (const auto& k : select.template operator()<SupplierCorrectionsTable>(
           QStringLiteral("SELECT * FROM supplier_corrections WHERE supplier_party_id = ? AND "))) {
    db::SupplierCorrectionsCompanion c;
    c.id = k.id();
    c.updatedAt = at;
    c.deletedAt = trashing ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = trashing ? std::optional<QString>(actorUserId) : std::nullopt;
    tx.update<SupplierCorrectionsTable>(c);
  }
  // The id is computed from the business and the party, so no search is needed and there is one
  // account per pair.
  const QString accountId = supplierAccountIdFor(party->businessId(), partyId);
  const auto account = Phase1Queries(db_).getSupplierAccount(accountId);
  if (!account) return;
  // Skips an account already in the trash when trashing, and one that is live or was trashed under
  // another stamp when restoring.
  if (trashing ? account->deletedAt().has_value()
               : (!account->deletedAt() || toUnixSeconds(*account->deletedAt()) != s))
    return;
  // Either way the rebuild comes after the payments and bills have changed state and before the
  // account is pushed, so the pushed row has the final balance.
  if (!trashing) rebuildSupplierCache(db_, accountId);
  db::SupplierAccountsCompanion c;
  c.id = accountId;
  c.updatedAt = at;
  c.deletedAt = trashing ? std::optional<QDateTime>(stamp) : std::nullopt;
  c.deletedBy = trashing ? std::optional<QString>(actorUserId) : std::nullopt;
  // Written straight to the table, past the outbox; pushAccount below queues the finished row
  // once.
  rows::update<db::SupplierAccountsTable>(db_.connection(), c);
  if (trashing) rebuildSupplierCache(db_, accountId);
  pushAccount(accountId, at);
}

// ---- supplier to the trash and back ----

bool SupplierRepo::trashSupplierPerson(const QString& partyId, const QString& actorUserId, PartyTrash& parties) {
  // The supplier is read inside the action that trashes him.
  return db_.asOneAction([&] {
    if (!liveSupplier(partyId)) return false;
    parties.moveToTrash(partyId, actorUserId);
    return true;
  });
}

bool SupplierRepo::restoreSupplierPerson(const QString& partyId, const QString& actorUserId, PartyTrash& parties) {
  return db_.asOneAction([&] {
    const auto party = money::rowById<db::PartiesTable>(db_, partyId);
    // Accepts only a party that is in the trash and is a supplier; a live one or another kind of
    // party returns false with nothing changed.
    if (!party || !party->deletedAt() || party->kind() != QStringLiteral("supplier")) return false;
    parties.restoreFromTrash(partyId, actorUserId);
    return true;
  });
}

// ---- reminders to self ----

bool SupplierRepo::canSendReminders(const QString& businessId, const QString& userId) {
  const auto member = query::queryOne<db::BusinessMembersTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM business_members WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL LIMIT 1"),
      businessId, userId);
  if (!member) return true;
  // Tested before the active flag and the permissions, so neither can keep an owner from setting
  // reminders.
  if (member->role() == QStringLiteral("owner")) return true;
  if (!member->isActive()) return false;
  // Malformed JSON gives a null document, which is not an object, so unreadable permissions count
  // as no permission.
  const QJsonDocument doc = QJsonDocument::fromJson(member->permissionsJson().toUtf8());
  if (!doc.isObject()) return false;
  // The permission is stored as the text "true". A missing key or a JSON boolean doesn't pass.
  const QJsonValue v = doc.object().value(QStringLiteral("send_reminders"));
  return v.isString() && v.toString() == QStringLiteral("true");
}

bool SupplierRepo::addSelfReminder(const QString& actorUserId, const QString& businessId, const QString& label,
                                   const QString& partyId, const QDateTime& dueAt) {
  // The supplier the reminder names is read inside the action that writes it: one trashed
  // or removed while the reminder sheet was open gets none.
  return db_.asOneAction([&] {
    const auto party = liveSupplier(partyId);
    // The supplier must belong to the business the reminder is written for, as the caller passes
    // the two ids separately.
    if (!party || party->businessId() != businessId || !canSendReminders(businessId, actorUserId)) return false;
    // The supplier's name always ends up in the text: an empty label becomes the name, a label
    // that contains it stays as typed, and "Pay rest" gets a dash and the name added. The
    // containment test is case-sensitive.
    QString text = label.trimmed();
    if (text.isEmpty())
      text = party->name();
    else if (!text.contains(party->name()))
      text += QStringLiteral(" \u2014 ") + party->name();
    const QString id = uuidV7();
    const QDateTime at = money::nowSeconds();
    db::RemindersCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.note = text;
    // An explicit null: a reminder to self has no party link, which is why the text has to carry
    // the name.
    o.partyId = std::optional<QString>();
    OutboxTx(db_).insert<db::RemindersTable>(db::RemindersCompanion::insert(id, businessId, QStringLiteral("self"), dueAt, o));
    return true;
  });
}

}  // namespace qirvane

namespace qirvane {

// ---- watched reads ----

std::shared_ptr<Watch<QList<db::SupplierPurchase>>> SupplierRepo::watchBazaarPurchases(const QString& businessId,
                                                                                     int limit) {
  // The query captures the database pointer and copies of its arguments, not `this`, so it doesn't
  // depend on the repository staying alive. The database has to outlive the watch.
  AppDb* db = &db_;
  return db_.watch<QList<db::SupplierPurchase>>([db, businessId, limit] {
    // No supplier marks a bazaar bill. The id breaks ties within a day, so the limit cuts at the
    // same row on each run.
    return query::queryList<db::SupplierPurchasesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM supplier_purchases WHERE business_id = ? AND supplier_party_id IS NULL "
                       "AND deleted_at IS NULL ORDER BY purchase_date DESC, id DESC LIMIT ?"),
        businessId, qint64(limit));
  });
}

std::shared_ptr<Watch<QList<SupplierRepo::NamedPurchase>>> SupplierRepo::watchTrashedPurchasesNamed(
    const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<NamedPurchase>>([db, businessId] {
    // A bill whose supplier is himself in the trash is left out, as it comes back with him. The
    // left join keeps bazaar bills, whose name is then empty; a bill that names a supplier with no
    // party row is also left out.
    QList<NamedPurchase> out;
    auto st = db->connection().prepare(QStringLiteral(
        "SELECT sp.*, p.name AS supplier_name FROM supplier_purchases sp LEFT JOIN parties p ON p.id = sp.supplier_party_id "
        "WHERE sp.business_id = ? AND sp.deleted_at IS NOT NULL "
        "AND (sp.supplier_party_id IS NULL OR (p.id IS NOT NULL AND p.deleted_at IS NULL)) ORDER BY sp.deleted_at DESC"));
    st->bind(1, businessId);
    const db::SupplierPurchasesTable::Reader reader(*st);
    // Looked up by name because sp.* puts a table-dependent number of columns in front of it.
    const int name = st->column(QStringLiteral("supplier_name"));
    while (st->step()) out.append({reader.read(), st->optText(name)});
    return out;
  });
}

std::shared_ptr<Watch<QList<db::SupplierPayment>>> SupplierRepo::watchBazaarPayments(const QString& businessId,
                                                                                   int limit) {
  AppDb* db = &db_;
  return db_.watch<QList<db::SupplierPayment>>([db, businessId, limit] {
    // The same selection as for bazaar bills, with the payment day in place of the bill day.
    return query::queryList<db::SupplierPaymentsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM supplier_payments WHERE business_id = ? AND supplier_party_id IS NULL "
                       "AND deleted_at IS NULL ORDER BY payment_date DESC, id DESC LIMIT ?"),
        businessId, qint64(limit));
  });
}

std::shared_ptr<Watch<QList<SupplierRepo::NamedPayment>>> SupplierRepo::watchTrashedPaymentsNamed(
    const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<NamedPayment>>([db, businessId] {
    // Follows the rule of the trashed bills: payments of a trashed supplier are hidden, and those
    // without a supplier appear with no name.
    QList<NamedPayment> out;
    auto st = db->connection().prepare(QStringLiteral(
        "SELECT sp.*, p.name AS supplier_name FROM supplier_payments sp LEFT JOIN parties p ON p.id = sp.supplier_party_id "
        "WHERE sp.business_id = ? AND sp.deleted_at IS NOT NULL "
        "AND (sp.supplier_party_id IS NULL OR (p.id IS NOT NULL AND p.deleted_at IS NULL)) ORDER BY sp.deleted_at DESC"));
    st->bind(1, businessId);
    const db::SupplierPaymentsTable::Reader reader(*st);
    const int name = st->column(QStringLiteral("supplier_name"));
    while (st->step()) out.append({reader.read(), st->optText(name)});
    return out;
  });
}

std::shared_ptr<Watch<QList<db::SupplierCorrection>>> SupplierRepo::watchCorrections(const QString& partyId) {
  AppDb* db = &db_;
  return db_.watch<QList<db::SupplierCorrection>>([db, partyId] {
    // corrected_on is cut to midnight, so corrections of one day tie on it; the creation time and
    // then the id put the latest first.
    return query::queryList<db::SupplierCorrectionsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM supplier_corrections WHERE supplier_party_id = ? AND deleted_at IS NULL "
                       "ORDER BY corrected_on DESC, created_at DESC, id DESC"),
        partyId);
  });
}

}  // namespace qirvane
