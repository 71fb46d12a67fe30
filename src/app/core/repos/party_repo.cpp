/*
 * Keeps parties and what hangs on them: phones, custom values, trash state and khata guarantors. A
 * change runs in one database transaction: rows are read and checked there, then written through
 * OutboxTx, and some changes also add an edit log line or an approval offer. Edits that carry what
 * the form loaded are merged with what stands now, and a field changed on both sides is refused
 * with ChangedMeanwhile. Trash and restore share setDeleted, which ties a party to its khatas by
 * one common timestamp, so the order of its steps matters.
 */
#include "core/repos/party_repo.h"

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/khata_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/db/queries/sql.h"
#include "db/tables/custom_field_defs.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/khata_guarantors.h"
#include "db/tables/khatas.h"
#include "db/tables/party_phones.h"

namespace qirvane {

using namespace db;

namespace {
const QString kPartyTable = QStringLiteral("parties");
}

// Both functions of the supplier port are tested before they are called, as is the approvals port
// in offer, so any of them may be left empty.
PartyRepo::PartyRepo(AppDb& db, LedgerPorts ports, SupplierCascadePort suppliers)
    : db_(db), ports_(ports), suppliers_(std::move(suppliers)) {}

// Called inside the caller's transaction, after the rows are written. An undo payload must
// therefore be snapshotted by the caller before its first write, or it would hold the new values.
void PartyRepo::offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
                      const QString& summary, const std::optional<Payload>& undo) {
  if (ports_.approvals) ports_.approvals->maybeQueueApproval({actor, business, action, kPartyTable, rowId, summary, undo});
}

// Replaces the whole phone set of a party, not just adds to it: a number absent from the list is
// trashed, and an empty list trashes them all. Callers that mean to keep the phones must pass the
// present set. It opens no transaction of its own, so it has to run inside the caller's.
void PartyRepo::insertPhones(const QString& businessId, const QString& partyId, const QList<PhoneInput>& phones,
                             const QString& actor, const QDateTime& at) {
  OutboxTx tx(db_);
  QStringList keys;
  for (const auto& p : phones) keys << phoneSetKey(p.phone);
  // The row id comes from the party and the number's key, not from a fresh uuid, so writing the
  // same number again reaches the same row. The ids are read by index beside phones below, so both
  // lists must keep one order.
  const QStringList ids = derivedSetIds(kPhoneSetKind, partyId, keys);
  // The party's live phones outside the set go; the set's own are written in place, so
  // a number kept through an edit keeps its row on every device.
  for (const auto& phone : Phase1Queries(db_).phonesOfParty(partyId))
    if (!ids.contains(phone.id())) tx.softDelete<PartyPhonesTable>(phone.id(), actor);
  for (int i = 0; i < phones.size(); ++i) {
    PartyPhonesCompanion c = PartyPhonesCompanion::insert(ids[i], businessId, partyId, phones[i].phone);
    c.label = phones[i].label;
    // The order of the list is the order kept: the third number gets position 2.
    c.position = i;
    c.createdAt = at;
    c.createdBy = actor;
    c.updatedAt = at;
    // An empty optional is written as null, which differs from leaving the field unset. The upsert
    // can meet the row of a number removed earlier, as its id is derived, and clearing both marks
    // brings that row back to life.
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    tx.upsert<PartyPhonesTable>(c);
  }
}

// Sets every plain column of the form, so a field left empty there is written as empty and not
// skipped. Phones and custom values live in their own tables and are written by the callers.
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

// The party, its phones and its custom values go in under one transaction and one timestamp. The
// log line and the approval offer are each optional, so a caller that handles either itself can
// turn it off.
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
      // A blank value makes no row. Only the test trims: "  " is skipped, while " 12 " is stored
      // with its spaces.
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
      // A kind other than supplier or guarantor is worded as customer. The word only shapes the
      // summary; the action stays customer_add for all kinds.
      const QString word = kind == QLatin1String("supplier")    ? QStringLiteral("supplier")
                           : kind == QLatin1String("guarantor") ? QStringLiteral("guarantor")
                                                                : QStringLiteral("customer");
      offer(actor, businessId, QStringLiteral("customer_add"), id, QStringLiteral("Added ") + word + QLatin1Char(' ') + f.name);
    }
  });
  return id;
}

namespace {
// A field with no row and a row with a null value both read as an empty string, so the comparisons
// in editedCustomValues treat "never filled" and "empty" as the same.
QString customValueOf(const QList<CustomFieldValue>& values, const QString& defId) {
  for (const CustomFieldValue& v : values)
    if (v.defId() == defId) return v.value().value_or(QString());
  return QString();
}

// The custom values a form's edit writes: those the user changed against what it loaded
// and that do not stand so already. One changed elsewhere too, to another value (or added
// or removed there), refuses the edit.
QList<std::pair<QString, QString>> editedCustomValues(const QString& partyId, const QList<CustomFieldValue>& loaded,
                                                const QList<CustomFieldValue>& now,
                                                const QList<std::pair<QString, QString>>& wanted) {
  QList<std::pair<QString, QString>> out;
  for (const auto& one : wanted) {
    const QString read = customValueOf(loaded, one.first);
    const QString current = customValueOf(now, one.first);
    // With "A" loaded and "B" standing now: wanting "A" means the user left it alone, so "B"
    // stays; wanting "B" is already done; wanting "C" collides and is refused. With "A" both
    // loaded and standing, "C" is simply written.
    if (one.second == read || one.second == current) continue;
    if (current != read) throw ChangedMeanwhile(QStringLiteral("custom_field_values"), partyId);
    out.append(one);
  }
  return out;
}
}  // namespace

// Without asLoaded the form overwrites all its columns, phones and the custom values it lists.
// With it, only what the user changed is written, and changes made elsewhere since loading are
// kept or refuse the edit. Written is also returned when nothing needed writing.
LedgerResult PartyRepo::updateParty(const QString& actor, const QString& partyId, const PartyFields& f,
                                    const std::optional<PartyAsLoaded>& asLoaded) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto party = q.getParty(partyId);
    if (!party) return LedgerResult::Missing;
    // getParty also finds parties in the trash, so being live is a separate check with its own
    // result.
    if (!OutboxTx(db_).isLive<PartiesTable>(partyId)) return LedgerResult::AlreadyTrashed;
    // Must be taken before any write below, since it is what an approval offer would go back to.
    const Payload undo = approvalSnapshot(kPartyTable, party->toWire());
    OutboxTx tx(db_);
    PartiesCompanion c;
    c.id = partyId;
    setPartyFields(c, f);
    c.updatedAt = at;
    const QList<CustomFieldValue> stored = q.fieldValuesOfParty(partyId);
    QList<PhoneInput> phones = f.phones;
    QList<std::pair<QString, QString>> customValues = f.customValues;
    if (asLoaded) {
      schema::ColumnMap columns = tx.editedColumns(PartiesTable::definition(), asLoaded->row.toColumns(false), c.toColumns());
      // The phones are one field: left as loaded (or already as wanted), the set that
      // stands now is written again as it is.
      QList<PhoneInput> now;
      // Numbers are compared trimmed and in order: extra spaces are no edit, but swapping two
      // numbers is one.
      QStringList nowNumbers, wantedNumbers;
      for (const PartyPhone& phone : q.phonesOfParty(partyId)) {
        now.append(PhoneInput{phone.phone(), phone.label()});
        nowNumbers << phone.phone().trimmed();
      }
      for (const PhoneInput& p : f.phones) wantedNumbers << p.phone.trimmed();
      QStringList loadedNumbers;
      for (const QString& p : asLoaded->phones) loadedNumbers << p.trimmed();
      // Loaded [1], now [1, 2]: a form still holding [1] has not edited the phones, so both
      // numbers stay; one holding [3] has, and as the set moved meanwhile it is refused. A form
      // holding [1, 2] already agrees with what stands.
      const bool phonesEdited = wantedNumbers != loadedNumbers && wantedNumbers != nowNumbers;
      if (phonesEdited && nowNumbers != loadedNumbers) throw ChangedMeanwhile(QStringLiteral("party_phones"), partyId);
      // insertPhones trashes what its list leaves out, so handing it the form's older list would
      // drop a number added on another device.
      if (!phonesEdited) phones = now;
      // The form shows no labels: a number it keeps keeps the label it has now.
      for (PhoneInput& p : phones)
        if (!p.label)
          for (const PhoneInput& n : now)
            if (n.phone.trimmed() == p.phone.trimmed()) p.label = n.label;
      customValues = editedCustomValues(partyId, asLoaded->values, stored, f.customValues);
      // Nothing differs, so the edit ends here with no new timestamp, no phone rewrite and no
      // approval offer.
      if (columns.empty() && !phonesEdited && customValues.isEmpty()) return LedgerResult::Written;
      if (columns.empty()) {
        // Only the phones or the custom values changed: the party still takes the edit's
        // time, which its phone set is written under.
        PartiesCompanion stamp;
        stamp.id = partyId;
        stamp.updatedAt = at;
        columns = stamp.toColumns();
      }
      tx.writeColumns(PartiesTable::definition(), std::move(columns), OutboxTx::Write::Update);
    } else {
      tx.update<PartiesTable>(c);
    }
    // Runs even when only a name changed: the phone rows then take the same updatedAt as the
    // party, keeping the set and the party on one version.
    insertPhones(party->businessId(), partyId, phones, actor, at);
    for (const auto& [defId, value] : customValues) {
      const QString& def = defId;  // a plain name: clang 14 lambdas cannot capture a structured binding
      const auto it = std::find_if(stored.begin(), stored.end(), [&](const CustomFieldValue& v) { return v.defId() == def; });
      if (it == stored.end()) {
        // Blank counts as nothing to add only where no row exists. Blanking a value that has a row
        // goes to the branch below, which keeps the row and stores the blank; removing the row
        // itself is left to removeFieldValue.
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
    // The name as it now stands: one left as loaded keeps what another device gave it.
    const QString name = asLoaded ? q.getParty(partyId).value_or(*party).name() : f.name;
    offer(actor, party->businessId(), QStringLiteral("customer_edit"), partyId, QStringLiteral("Edited customer ") + name, undo);
    return LedgerResult::Written;
  });
}

LedgerResult PartyRepo::moveToTrash(const QString& partyId, const QString& actor, bool gateApproval, bool writeLog) {
  return setDeleted(partyId, actor, true, gateApproval, writeLog);
}

LedgerResult PartyRepo::restoreFromTrash(const QString& partyId, const QString& actor) {
  return setDeleted(partyId, actor, false);
}

// One routine for both directions, with opposite guards: trashing needs a live party, restoring a
// trashed one, and otherwise nothing is written. The khatas and phones are handled while the party
// is live in both cases, so a restore revives the party first and a trash marks it last.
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
    // This is only the first candidate for a trash. If it is 1000 and a khata of the party already
    // carries 1000, the loop below tries 1001, and so on to the first free second. A restore keeps
    // the start time, using it for updatedAt only.
    QDateTime stamp = start;
    if (trashing && supplier && suppliers_.distinctStamp) stamp = suppliers_.distinctStamp(partyId, start);
    // The khatas this trash takes share the party's stamp, and no khata trashed before on
    // its own (here or on another device) may carry it: the restore brings back exactly
    // the khatas with that stamp.
    while (trashing && query::scalar<qint64>(db_.connection(),
                                             QStringLiteral("SELECT 1 FROM khatas WHERE party_id = ? AND deleted_at = ? "
                                                            "LIMIT 1"),
                                             partyId, toUnixSeconds(stamp)) == 1)
      stamp = stamp.addSecs(1);
    KhataRepo khatas(db_, ports_);
    OutboxTx tx(db_);
    // The same companion serves both directions: stamp and actor when trashing, nulls that clear
    // both marks when restoring. It is written at one of two points below, depending on the
    // direction.
    PartiesCompanion c;
    c.id = partyId;
    c.deletedAt = trashing ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = trashing ? std::optional<QString>(actor) : std::nullopt;
    c.updatedAt = stamp;
    if (!trashing) rows::update<PartiesTable>(db_.connection(), c);  // live first: the khatas re-derive their legs
    const auto idOf = [](const sqlite::Statement& s) { return s.text(0); };
    // The ids are read into a list first, because the loop changes the deleted_at they are chosen
    // by. Example: khata A was trashed alone at 900, then the party at 1000 took B with it. The
    // trash saw only B as live, and the restore looks for 1000, so B returns and A stays in the
    // trash.
    const QStringList khataIds =
        trashing ? query::queryMapped<QString>(
                       db_.connection(),
                       QStringLiteral("SELECT id FROM khatas WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at, id"),
                       idOf, partyId)
                 : query::queryMapped<QString>(
                       db_.connection(),
                       QStringLiteral("SELECT id FROM khatas WHERE party_id = ? AND deleted_at = ? ORDER BY created_at, id"),
                       idOf, partyId, toUnixSeconds(*party->deletedAt()));
    // Each id was just read live (or trashed) in this transaction, so each khata takes the change.
    for (const auto& id : khataIds) (void)khatas.setDeleted(id, actor, trashing, stamp);
    // The phones go into the trash with the party as they are, and come back with it,
    // written again under its stamp (while it is live): another device that changed them
    // meanwhile meets the set of the version this trash or restore holds.
    for (const auto& phone : q.phonesOfParty(partyId)) {
      // Only updatedAt is written: the phones get no deleted mark, so phonesOfParty still finds
      // them when the party is restored.
      PartyPhonesCompanion p;
      p.id = phone.id();
      p.updatedAt = stamp;
      tx.update<PartyPhonesTable>(p);
    }
    // Last of the party's own steps on a trash, the mirror of the early update on a restore. Both
    // go through rows::update rather than the outbox, as the finished row is queued once below.
    if (trashing) rows::update<PartiesTable>(db_.connection(), c);
    else khatas.healEntryLegsForParty(partyId, actor);
    // The port gets the trash's own stamp in both directions. On a restore that is the deletedAt
    // read before the party was revived, not the time of the restore, so it can be matched against
    // what that trash marked.
    if (supplier && suppliers_.cascade) suppliers_.cascade(partyId, actor, trashing ? stamp : party->deletedAt().value_or(start), trashing);
    // Read again because party still holds the row from before these steps. The outbox must carry
    // the row as they left it, with the new marks and whatever the khata work changed on it.
    const Party row = *q.getParty(partyId);
    tx.queueOutbox(kPartyTable, partyId, Payload(row.toWire()));
    if (writeLog) {
      Payload after;
      // Taken from the row read at the start, so the logged balance is the one the party had
      // before its khatas were moved.
      after.set("kind", party->kind()).set("name", party->name()).set("balance_paisa", party->balancePaisa());
      // The stamp this trash gave the party and what it took: a device that holds the trash
      // against another's edit gives the party that one, whatever khata went alone near it.
      if (trashing) after.set("trashed_at", toUnixSeconds(stamp));
      tx.writeEditLog({trashing ? QStringLiteral("delete") : QStringLiteral("restore"), actor, party->businessId(), partyId,
                       kPartyTable, std::nullopt, after});
    }
    // Comes after the party, its khatas and the supplier cascade have changed, so the totals are
    // worked out from the new state.
    q.recomputeBusinessTotals(party->businessId());
    // A restore queues no approval, whatever gateApproval says.
    if (trashing && gateApproval)
      offer(actor, party->businessId(), QStringLiteral("customer_delete"), partyId,
            QStringLiteral("Deleted customer ") + party->name());
    return LedgerResult::Written;
  });
}

// ---- details ----

QString PartyRepo::createFieldDef(const QString& actor, const QString& businessId, const QString& label, const QString& type,
                                  bool autoAdd, qint64 position, const QString& scope) {
  const QString id = uuidV7();
  db_.transaction([&] {
    CustomFieldDefsCompanion c = CustomFieldDefsCompanion::insert(id, businessId, scope, label, type);
    c.position = position;
    c.autoAdd = autoAdd;
    c.createdBy = actor;
    OutboxTx(db_).insert<CustomFieldDefsTable>(c);
  });
  return id;
}

// Changes the autoAdd flag alone; the definition and the values parties already hold stay as they
// are.
void PartyRepo::stopAutoAddField(const QString& defId) {
  db_.transaction([&] {
    // Removed for good meanwhile: refused as one in the trash is, never taken as done.
    if (!money::rowById<CustomFieldDefsTable>(db_, defId)) throw RowGone(QStringLiteral("custom_field_defs"), defId);
    CustomFieldDefsCompanion c;
    c.id = defId;
    c.autoAdd = false;
    OutboxTx(db_).update<CustomFieldDefsTable>(c);
  });
}

// Only the id of the passed value is used, so its text may be older than the stored one without
// affecting the removal.
void PartyRepo::removeFieldValue(const CustomFieldValue& value, const QString& actor) {
  db_.transaction([&] { OutboxTx(db_).softDelete<CustomFieldValuesTable>(value.id(), actor); });
}

// The list is the full set wanted, not an addition. With A and B linked and [B, C] wanted, A's
// link is trashed, B's is left untouched with no log or notice, and C gets a new link. An empty
// list removes every guarantor.
void PartyRepo::setKhataGuarantors(const QString& actor, const QString& businessId, const QStringList& wanted,
                                   const QString& khataId) {
  db_.transaction([&] {
    // The khata gone meanwhile (trashed here or by a pull, or removed for good): its
    // guarantors stay as they were, nothing is written under it.
    OutboxTx(db_).requireLive<KhatasTable>(khataId);
    Phase1Queries q(db_);
    const QList<KhataGuarantor> links = q.guarantorLinksOfKhata(khataId);
    const auto khata = q.getKhata(khataId);
    const auto customer = khata ? q.getParty(khata->partyId()) : std::nullopt;
    const QString suffix = khata ? QStringLiteral(" · Khata #") + QString::number(khata->khataNo()) : QString();
    // An empty login id is treated like none, so the customer notices below are queued only for
    // someone who can receive them.
    const std::optional<QString> customerLogin =
        customer && customer->linkedUserId() && !customer->linkedUserId()->isEmpty() ? customer->linkedUserId() : std::nullopt;
    OutboxTx tx(db_);
    Payload data;
    data.set("khata_id", khataId);
    // Collects every link that stood at the start, including those trashed in this loop. That does
    // not hide any from the second loop, since a trashed one is by definition not wanted.
    QStringList linked;
    for (const auto& link : links) {
      linked << link.guarantorPartyId();
      if (wanted.contains(link.guarantorPartyId())) continue;
      tx.softDelete<KhataGuarantorsTable>(link.id(), actor);
      // The guarantor's party row may be gone: the log then holds a null name and the notice falls
      // back to "A guarantor", but the link is still removed.
      const auto guarantor = q.getParty(link.guarantorPartyId());
      Payload before;
      before.set("guarantor_party_id", link.guarantorPartyId()).set("khata_id", khataId)
          .set("name", guarantor ? std::optional<QString>(guarantor->name()) : std::nullopt);
      tx.writeEditLog({QStringLiteral("delete"), actor, businessId, link.id(), QStringLiteral("khata_guarantors"), before,
                       std::nullopt});
      if (customerLogin)
        tx.queueNotification({businessId, data, QStringLiteral("guarantor_removed"), QStringLiteral("Guarantor removed"),
                              *customerLogin,
                              (guarantor ? guarantor->name() : QStringLiteral("A guarantor")) +
                                  QStringLiteral(" is no longer your guarantor") + suffix});
    }
    for (const auto& gid : wanted) {
      if (linked.contains(gid)) continue;
      const QString id = uuidV7();
      const auto guarantor = q.getParty(gid);
      const std::optional<QString> name = guarantor ? std::optional<QString>(guarantor->name()) : std::nullopt;
      KhataGuarantorsCompanion c = KhataGuarantorsCompanion::insert(id, businessId, khataId, gid);
      // The name is copied onto the link as it is now, beside the party id; it is null when the
      // guarantor's party cannot be found.
      c.guarantorName = name;
      c.createdBy = actor;
      tx.insert<KhataGuarantorsTable>(c);
      Payload after;
      after.set("guarantor_party_id", gid).set("khata_id", khataId).set("name", name);
      tx.writeEditLog({QStringLiteral("create"), actor, businessId, id, QStringLiteral("khata_guarantors"), std::nullopt, after});
      if (guarantor && guarantor->linkedUserId() && !guarantor->linkedUserId()->isEmpty()) {
        // Not when the guarantor's login has the guarantees hidden in this business.
        const sql::Sql hidden = sql::Sql("SELECT ") + Phase1Queries::cvsHiddenSql(QStringLiteral("b.id"), *guarantor->linkedUserId()) +
                                sql::Sql(QStringLiteral(" FROM businesses b WHERE b.id = ?"), {businessId});
        // Zero means the guarantees are not hidden from this login, and only then is the notice
        // queued. The link and its log line are already written and do not depend on it.
        if (query::scalar<qint64>(db_.connection(), hidden.text, hidden.binds()) == 0)
          tx.queueNotification({businessId, data, QStringLiteral("guarantor_added"), QStringLiteral("You're now a guarantor"),
                                *guarantor->linkedUserId(),
                                (customer ? customer->name() : QStringLiteral("A customer")) + suffix});
      }
      // Told independently of the guarantor: the customer gets this notice even when the guarantor
      // has no login or has guarantees hidden.
      if (customerLogin)
        tx.queueNotification({businessId, data, QStringLiteral("guarantor_set"), QStringLiteral("Guarantor added"), *customerLogin,
                              name.value_or(QStringLiteral("A guarantor")) + QStringLiteral(" was added as your guarantor") +
                                  suffix});
    }
  });
}

// Rating and note are written as a pair. Passing a rating with no note clears the stored note, and
// passing neither clears both.
void PartyRepo::setRating(const QString& partyId, const std::optional<qint64>& rating, const std::optional<QString>& note) {
  db_.transaction([&] {
    if (!Phase1Queries(db_).getParty(partyId)) throw RowGone(QStringLiteral("parties"), partyId);
    PartiesCompanion c;
    c.id = partyId;
    c.rating = rating;
    c.ratingNote = note;
    OutboxTx(db_).update<PartiesTable>(c);
  });
}

// The stored preferences are replaced as a whole, not merged, so a key left out of the list is
// lost. An empty list stores null instead of an empty JSON object.
void PartyRepo::setAlertPrefs(const QString& partyId, const QList<std::pair<QString, bool>>& prefs) {
  db_.transaction([&] {
    if (!Phase1Queries(db_).getParty(partyId)) throw RowGone(QStringLiteral("parties"), partyId);
    Payload json;
    for (const auto& [k, v] : prefs) json.set(k, v);
    PartiesCompanion c;
    c.id = partyId;
    c.alertPrefs = prefs.isEmpty() ? std::nullopt : std::optional<QString>(json.toString());
    OutboxTx(db_).update<PartiesTable>(c);
  });
}

// The two levels of asShown mean different things: an empty outer optional skips the check, while
// an empty inner one says the user saw no picture in that slot.
void PartyRepo::setPartyImage(const QString& actor, const std::optional<QString>& url, const QString& partyId,
                              const QString& slot, const std::optional<std::optional<QString>>& asShown) {
  db_.transaction([&] {
    const auto party = Phase1Queries(db_).getParty(partyId);
    if (!party) throw RowGone(QStringLiteral("parties"), partyId);
    if (asShown) {
      const std::optional<QString> stored = slot == QLatin1String("photo")        ? party->photoUrl()
                                            : slot == QLatin1String("cnic_front") ? party->cnicPhotoUrl()
                                                                                  : party->cnicPhotoBackUrl();
      // If the user saw an empty slot and another device has since stored a picture, the change is
      // refused instead of replacing a picture the user never saw.
      if (stored != *asShown) throw ChangedMeanwhile(QStringLiteral("parties"), partyId);
    }
    // Holds the old picture's reference, so it has to be taken before the update.
    const Payload undo = approvalSnapshot(kPartyTable, party->toWire());
    PartiesCompanion c;
    c.id = partyId;
    if (slot == QLatin1String("photo")) c.photoUrl = url;
    else if (slot == QLatin1String("cnic_front")) c.cnicPhotoUrl = url;
    else if (slot == QLatin1String("cnic_back")) c.cnicPhotoBackUrl = url;
    Payload after;
    // The log names the slot and whether it was changed or removed, but not the url, for example
    // photo: removed.
    after.set("kind", party->kind()).set("name", party->name()).set(slot, url ? "changed" : "removed");
    OutboxTx(db_).update<PartiesTable>(c, ChangeLog{actor, party->businessId(), std::nullopt, after});
    offer(actor, party->businessId(), QStringLiteral("customer_edit"), partyId,
          QStringLiteral("Edited customer ") + party->name(), undo);
  });
}

// An empty sectionId takes the party out of its section. The log keeps both the old and the new
// section, and unlike a picture change no approval is offered.
void PartyRepo::setSection(const QString& partyId, const QString& actor, const std::optional<QString>& sectionId) {
  db_.transaction([&] {
    const auto party = Phase1Queries(db_).getParty(partyId);
    // Removed for good meanwhile: refused as one in the trash is, never taken as done.
    if (!party) throw RowGone(QStringLiteral("parties"), partyId);
    PartiesCompanion c;
    c.id = partyId;
    c.sectionId = sectionId;
    Payload before, after;
    before.set("section_id", party->sectionId());
    after.set("section_id", sectionId);
    OutboxTx(db_).update<PartiesTable>(c, ChangeLog{actor, party->businessId(), before, after});
  });
}

}  // namespace qirvane
