#include "core/repos/party_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/khata_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/khatas.h"
#include "db/tables/party_phones.h"

namespace qirvane {

using namespace db;

namespace {
const QString kPartyTable = QStringLiteral("parties");
}

PartyRepo::PartyRepo(AppDb& db, LedgerPorts ports, SupplierCascadePort suppliers)
    : db_(db), ports_(ports), suppliers_(std::move(suppliers)) {}

void PartyRepo::offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
                      const QString& summary, const std::optional<Payload>& undo) {
  if (ports_.approvals) ports_.approvals->maybeQueueApproval({actor, business, action, kPartyTable, rowId, summary, undo});
}

void PartyRepo::insertPhones(const QString& businessId, const QString& partyId, const QList<PhoneInput>& phones,
                             const QString& actor, const QDateTime& at) {
  OutboxTx tx(db_);
  for (int i = 0; i < phones.size(); ++i) {
    PartyPhonesCompanion c = PartyPhonesCompanion::insert(uuidV7(), businessId, partyId, phones[i].phone);
    c.label = phones[i].label;
    c.position = i;
    c.createdAt = at;
    c.createdBy = actor;
    c.updatedAt = at;
    tx.insert<PartyPhonesTable>(c);
  }
}

static void setPartyFields(PartiesCompanion& c, const PartyFields& f) {
  c.name = f.name;
  c.email = f.email;
  c.whatsapp = f.whatsapp;
  c.photoUrl = f.photoUrl;
  c.cnicNumber = f.cnicNumber;
  c.cnicPhotoUrl = f.cnicPhotoUrl;
  c.cnicPhotoBackUrl = f.cnicPhotoBackUrl;
  c.address = f.address;
  c.profession = f.profession;
  c.fatherName = f.fatherName;
  c.shopName = f.shopName;
  c.rating = f.rating;
  c.ratingNote = f.ratingNote;
}

QString PartyRepo::createParty(const QString& actor, const QString& businessId, const QString& kind, const PartyFields& f,
                               bool gateApproval, bool logCreate) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx tx(db_);
    PartiesCompanion c = PartiesCompanion::insert(id, businessId, kind, f.name);
    setPartyFields(c, f);
    c.createdAt = at;
    c.createdBy = actor;
    c.updatedAt = at;
    tx.insert<PartiesTable>(c);
    insertPhones(businessId, id, f.phones, actor, at);
    for (const auto& [defId, value] : f.customValues) {
      if (value.trimmed().isEmpty()) continue;
      CustomFieldValuesCompanion v = CustomFieldValuesCompanion::insert(uuidV7(), businessId, defId);
      v.partyId = id;
      v.value = value;
      v.createdAt = at;
      v.createdBy = actor;
      v.updatedAt = at;
      tx.insert<CustomFieldValuesTable>(v);
    }
    if (logCreate) {
      Payload after;
      after.set("kind", kind).set("name", f.name);
      tx.writeEditLog({QStringLiteral("create"), actor, businessId, id, kPartyTable, std::nullopt, after});
    }
    if (gateApproval) {
      const QString word = kind == QLatin1String("supplier")    ? QStringLiteral("supplier")
                           : kind == QLatin1String("guarantor") ? QStringLiteral("guarantor")
                                                                : QStringLiteral("customer");
      offer(actor, businessId, QStringLiteral("customer_add"), id, QStringLiteral("Added ") + word + QLatin1Char(' ') + f.name);
    }
  });
  return id;
}

LedgerResult PartyRepo::updateParty(const QString& actor, const QString& partyId, const PartyFields& f) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto party = q.getParty(partyId);
    if (!party) return LedgerResult::Missing;
    const Payload undo(party->toWire());
    OutboxTx tx(db_);
    PartiesCompanion c;
    c.id = partyId;
    setPartyFields(c, f);
    c.updatedAt = at;
    tx.update<PartiesTable>(c);
    for (const auto& phone : q.phonesOfParty(partyId)) tx.softDelete<PartyPhonesTable>(phone.id(), actor);
    insertPhones(party->businessId(), partyId, f.phones, actor, at);
    const QList<CustomFieldValue> stored = q.fieldValuesOfParty(partyId);
    for (const auto& [defId, value] : f.customValues) {
      const auto it = std::find_if(stored.begin(), stored.end(), [&](const CustomFieldValue& v) { return v.defId() == defId; });
      if (it == stored.end()) {
        if (value.trimmed().isEmpty()) continue;
        CustomFieldValuesCompanion v = CustomFieldValuesCompanion::insert(uuidV7(), party->businessId(), defId);
        v.partyId = partyId;
        v.value = value;
        v.createdAt = at;
        v.createdBy = actor;
        v.updatedAt = at;
        tx.insert<CustomFieldValuesTable>(v);
      } else if (it->value() != value) {
        CustomFieldValuesCompanion v;
        v.id = it->id();
        v.value = value;
        v.updatedAt = at;
        tx.update<CustomFieldValuesTable>(v);
      }
    }
    offer(actor, party->businessId(), QStringLiteral("customer_edit"), partyId, QStringLiteral("Edited customer ") + f.name, undo);
    return LedgerResult::Written;
  });
}

LedgerResult PartyRepo::moveToTrash(const QString& partyId, const QString& actor, bool gateApproval, bool writeLog) {
  return setDeleted(partyId, actor, true, gateApproval, writeLog);
}

LedgerResult PartyRepo::restoreFromTrash(const QString& partyId, const QString& actor) {
  return setDeleted(partyId, actor, false);
}

LedgerResult PartyRepo::setDeleted(const QString& partyId, const QString& actor, bool trashing, bool gateApproval,
                                   bool writeLog) {
  const QDateTime start = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto party = q.getParty(partyId);
    if (!party) return LedgerResult::Missing;
    if (trashing && party->deletedAt()) return LedgerResult::AlreadyTrashed;
    if (!trashing && !party->deletedAt()) return LedgerResult::NotTrashed;
    const bool supplier = party->kind() == QLatin1String("supplier");
    QDateTime stamp = start;
    if (trashing && supplier && suppliers_.distinctStamp) stamp = suppliers_.distinctStamp(partyId, start);
    KhataRepo khatas(db_, ports_);
    OutboxTx tx(db_);
    PartiesCompanion c;
    c.id = partyId;
    c.deletedAt = trashing ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = trashing ? std::optional<QString>(actor) : std::nullopt;
    c.updatedAt = stamp;
    if (!trashing) rows::update<PartiesTable>(db_.connection(), c);  // live first: the khatas re-derive their legs
    const QStringList khataIds = query::queryMapped<QString>(
        db_.connection(),
        trashing ? QStringLiteral("SELECT id FROM khatas WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at, id")
                 : QStringLiteral("SELECT id FROM khatas WHERE party_id = ? AND deleted_at IS NOT NULL ORDER BY created_at, id"),
        [](const sqlite::Statement& s) { return s.text(0); }, partyId);
    for (const auto& id : khataIds) khatas.setDeleted(id, actor, trashing, stamp);
    if (trashing) rows::update<PartiesTable>(db_.connection(), c);
    else khatas.healEntryLegsForParty(partyId, actor);
    if (supplier && suppliers_.cascade) suppliers_.cascade(partyId, actor, trashing ? stamp : party->deletedAt().value_or(start), trashing);
    const Party row = *q.getParty(partyId);
    tx.queueOutbox(kPartyTable, partyId, Payload(row.toWire()));
    if (writeLog) {
      Payload after;
      after.set("kind", party->kind()).set("name", party->name()).set("balance_paisa", party->balancePaisa());
      tx.writeEditLog({trashing ? QStringLiteral("delete") : QStringLiteral("restore"), actor, party->businessId(), partyId,
                       kPartyTable, std::nullopt, after});
    }
    q.recomputeBusinessTotals(party->businessId());
    if (trashing && gateApproval)
      offer(actor, party->businessId(), QStringLiteral("customer_delete"), partyId,
            QStringLiteral("Deleted customer ") + party->name());
    return LedgerResult::Written;
  });
}

}  // namespace qirvane
