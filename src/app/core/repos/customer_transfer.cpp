/*
 * Copies a customer with the live khatas, entries, instalment plans, custom field values and
 * private notes into another business, and for a move also puts the source customer in the trash.
 * The new party comes first because each khata needs its id, and each khata comes before the rows
 * that hang on it. Everything runs in one transaction, so an exception at any step leaves neither
 * a partial copy nor a half-finished move. Custom fields belong to a business, so their
 * definitions are matched or created in the target through a map kept for the length of one
 * transfer.
 */
#include "core/repos/customer_transfer.h"

#include <QDateTime>
#include <QList>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "core/util/uuid.h"
#include "db/tables/businesses.h"
#include "db/tables/custom_field_defs.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/entries.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/party_phones.h"

namespace qirvane {

// Finds the target business's counterpart of a field definition: first from the map, then by equal
// label, type and scope, and otherwise by creating one. A field used by ten khatas is thus looked
// up or created once.
std::optional<QString> CustomerTransferService::remapDef(const QString& actorUserId, const QString& sourceDefId,
                                                          const QString& toBusinessId) {
  if (const auto it = defMap_.constFind(sourceDefId); it != defMap_.constEnd()) return *it;
  sqlite::Connection& c = db_.connection();
  const std::optional<db::CustomFieldDef> source = query::queryOne<db::CustomFieldDefsTable>(
      c, QStringLiteral("SELECT * FROM custom_field_defs WHERE id = ? LIMIT 1"), sourceDefId);
  std::optional<QString> target;
  if (source) {
    // Where several definitions match, the lowest position wins, then the oldest, so the choice is
    // stable.
    const std::optional<db::CustomFieldDef> same = query::queryOne<db::CustomFieldDefsTable>(
        c,
        QStringLiteral("SELECT * FROM custom_field_defs WHERE business_id = ? AND label = ? AND type = ? AND scope = ? "
                       "AND deleted_at IS NULL ORDER BY position, created_at LIMIT 1"),
        toBusinessId, source->label(), source->type(), source->scope());
    target = same ? same->id()
                  : parties_.createFieldDef(actorUserId, toBusinessId, source->label(), source->type(), /*autoAdd=*/false,
                                            source->position(), source->scope());
  }
  // An empty answer is stored too, so a definition that cannot be found is not searched for again.
  // Callers drop values whose definition has no target.
  defMap_.insert(sourceDefId, target);
  return target;
}

// Falls back to the id, so the log entries of a transfer still say which business was meant.
QString CustomerTransferService::businessName(const QString& businessId) {
  const std::optional<db::Business> b = Phase1Queries(db_).getBusiness(businessId);
  return b ? b->name() : businessId;
}

QString CustomerTransferService::transfer(const QString& actorUserId, const QString& fromBusinessId, bool move,
                                          const QString& partyId, const QString& toBusinessId) {
  Phase1Queries q(db_);
  const std::optional<db::Party> party = q.getParty(partyId);
  // Thrown before the transaction starts, so nothing has been written yet.
  if (!party) throw AppError::withCode(QStringLiteral("not_found"), QStringLiteral("Customer not found"));
  // The map is keyed by the source definition alone. Left over from an earlier transfer to another
  // business, it would attach values to that business's fields.
  defMap_.clear();
  return db_.transaction([&]() -> QString {
    OutboxTx tx(db_);
    PartyFields f;
    f.name = party->name();
    f.email = party->email();
    f.whatsapp = party->whatsapp();
    f.photoUrl = party->photoUrl();
    f.cnicNumber = party->cnicNumber();
    f.cnicPhotoUrl = party->cnicPhotoUrl();
    f.cnicPhotoBackUrl = party->cnicPhotoBackUrl();
    f.address = party->address();
    f.profession = party->profession();
    f.fatherName = party->fatherName();
    f.rating = party->rating();
    f.ratingNote = party->ratingNote();
    for (const db::CustomFieldValue& v : q.fieldValuesOfParty(partyId)) {
      const QString text = v.value().value_or(QString());
      // Blank values are dropped before remapping, so an unused field does not create a definition
      // in the target.
      if (text.trimmed().isEmpty()) continue;
      if (const std::optional<QString> def = remapDef(actorUserId, v.defId(), toBusinessId)) f.customValues.append({*def, text});
    }
    for (const db::PartyPhone& p : q.phonesOfParty(partyId)) f.phones.append(PhoneInput{p.phone(), p.label()});
    // The repository's own create log is switched off because a log entry that also names the
    // source business is written further down.
    const QString newPartyId =
        parties_.createParty(actorUserId, toBusinessId, party->kind(), f, /*gateApproval=*/false, /*logCreate=*/false);

    // Khatas in the trash are not carried over. Oldest first means that when numbers clash, the
    // older khata has first claim on its number.
    const QList<db::Khata> khatas = query::queryList<db::KhatasTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM khatas WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at, id"), partyId);
    // The khatas are created under owner permissions, whatever the acting user's own rights are.
    const OwnerPermissions owner;
    for (const db::Khata& k : khatas) {
      qint64 number = k.khataNo();
      // A khata keeps its number unless the target already has the same number with the same
      // prefix and suffix. If 12 is taken under that prefix and suffix, the next free number of
      // that series is used. Khatas copied earlier in this loop count as taken too.
      if (q.khataNoExists(toBusinessId, number, k.khataNoPrefix(), k.khataNoSuffix()))
        number = q.nextKhataNo(toBusinessId, k.khataNoPrefix(), k.khataNoSuffix());
      CreateKhataArgs a;
      a.actorUserId = actorUserId;
      a.businessId = toBusinessId;
      a.description = k.description();
      a.dueDate = k.dueDate();
      a.khataNo = number;
      a.prefix = k.khataNoPrefix();
      a.suffix = k.khataNoSuffix();
      a.name = k.name();
      a.openedAt = k.openedAt();
      a.partyId = newPartyId;
      const std::optional<QString> newKhataId = khatas_.createKhata(owner, a).id;
      // Without a new khata the entries would have nowhere to go, so the whole transfer is
      // abandoned.
      if (!newKhataId) throw AppError::withCode(QStringLiteral("not_written"), QStringLiteral("Khata not copied"));

      const QList<db::Entry> entries = query::queryList<db::EntriesTable>(
          db_.connection(), QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL ORDER BY entry_date, created_at"),
          k.id());
      // The copies are created and updated now (OutboxTx stamps a new row).
      for (const db::Entry& e : entries) {
        // Each copy gets a fresh id but keeps its amount, type and entry date.
        db::EntriesCompanion c = db::EntriesCompanion::insert(uuidV7(), toBusinessId, *newKhataId, e.type(), e.amountPaisa(), e.entryDate());
        // The original author stays on the entry; the person doing the transfer appears in the
        // edit log instead.
        c.createdBy = e.createdBy();
        c.note = e.note();
        c.photoUrl = e.photoUrl();
        c.isEdited = e.isEdited();
        c.duplicateFlag = e.duplicateFlag();
        c.dupResolvedAt = e.dupResolvedAt();
        c.sourceDeviceId = e.sourceDeviceId();
        c.paymentType = e.paymentType();
        c.settlement = e.settlement();
        c.clientCreatedAt = e.clientCreatedAt();
        // Bill, payment submission and wallet links stay with the source.
        tx.insert<db::EntriesTable>(c);
      }
      // The entries were inserted directly, so the cached balance must be rebuilt from them once
      // the last one is in.
      q.recomputeBalancesForKhata(*newKhataId);

      Phase3Queries plans(db_);
      if (const std::optional<db::InstallmentPlan> plan = plans.planForKhata(k.id())) {
        db::InstallmentPlansCompanion pc = db::InstallmentPlansCompanion::insert(uuidV7(), toBusinessId, *newKhataId);
        pc.createdBy = plan->createdBy();
        pc.totalPaisa = plan->totalPaisa();
        pc.downPaymentPaisa = plan->downPaymentPaisa();
        pc.frequency = plan->frequency();
        pc.status = plan->status();
        // The inserted plan is kept because its new id is what the instalments below must refer
        // to.
        const db::InstallmentPlan newPlan = tx.insert<db::InstallmentPlansTable>(pc);
        for (const db::Installment& i : plans.installmentsOfPlan(plan->id())) {
          db::InstallmentsCompanion ic = db::InstallmentsCompanion::insert(uuidV7(), toBusinessId, newPlan.id(), i.seq(), i.dueDate());
          ic.createdBy = i.createdBy();
          ic.amountPaisa = i.amountPaisa();
          // Paid amounts and status are copied as they stand, not worked out again from the copied
          // entries. An instalment of 5000 with 2000 paid arrives with 2000 paid.
          ic.paidPaisa = i.paidPaisa();
          ic.status = i.status();
          tx.insert<db::InstallmentsTable>(ic);
        }
      }

      for (const db::CustomFieldValue& v : q.fieldValuesOfKhata(k.id())) {
        const std::optional<QString> def = remapDef(actorUserId, v.defId(), toBusinessId);
        if (!def) continue;
        db::CustomFieldValuesCompanion vc = db::CustomFieldValuesCompanion::insert(uuidV7(), toBusinessId, *def);
        vc.createdBy = v.createdBy();
        vc.value = v.value();
        vc.partyId = v.partyId();
        vc.paymentMethodId = v.paymentMethodId();
        vc.khataId = *newKhataId;
        tx.insert<db::CustomFieldValuesTable>(vc);
      }

      // A blank note is treated as no note, so no row is written for it in the target.
      if (const auto note = khatas_.privateNote(k.id()); note && !note->note().value_or(QString()).trimmed().isEmpty())
        khatas_.setPrivateNote(toBusinessId, *newKhataId, actorUserId, note->note());
    }

    const QString fromName = businessName(fromBusinessId);
    const QString toName = businessName(toBusinessId);
    Payload created;
    // The key tells a move from a copy, so the new customer's log shows whether the source was
    // meant to remain.
    created.set("name", party->name()).set(move ? "moved_from" : "copied_from", fromName);
    tx.writeEditLog(EditLogArgs{QStringLiteral("create"), actorUserId, toBusinessId, newPartyId, QStringLiteral("parties"),
                                std::nullopt, created, std::nullopt});
    if (move) {
      // A move that cannot take the customer out of this business is no move: the copy goes too.
      const LedgerResult trashed = parties_.moveToTrash(partyId, actorUserId, /*gateApproval=*/false, /*writeLog=*/false);
      if (trashed != LedgerResult::Written && trashed != LedgerResult::AlreadyTrashed)
        throw AppError::withCode(QStringLiteral("not_written"), QStringLiteral("Customer not moved"));
      Payload gone;
      gone.set("name", party->name()).set("moved_to", toName);
      // Logged under the source business, so each business's history holds its own half of the
      // move.
      tx.writeEditLog(EditLogArgs{QStringLiteral("delete"), actorUserId, fromBusinessId, partyId, QStringLiteral("parties"),
                                  std::nullopt, gone, std::nullopt});
    }
    return newPartyId;
  });
}

}  // namespace qirvane
