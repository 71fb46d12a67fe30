/*
 * Carries out the writes on a khata and on what hangs from it: the wallet legs of its entries, its
 * custom field values and its private note. The methods that change an existing khata read its row
 * inside the transaction, return early with a LedgerResult if there is nothing to do or the change
 * is refused, and then write through OutboxTx with a change log. Approvals are offered last,
 * through an optional port, with any undo snapshot taken from the row as it was before the write.
 * Trash and restore share setDeleted, which writes the khata row, then its legs, then the party's
 * balances.
 */
#include "core/repos/khata_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/entries.h"
#include "db/tables/parties.h"

namespace qirvane {

using namespace db;

namespace {
const QString kKhataTable = QStringLiteral("khatas");

// Keeps none as none, so two optional due dates can be compared and logged as text. Due dates that
// give the same dateOnly text count as equal.
std::optional<QString> khataDayText(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return dateOnly(*t);
}
}  // namespace

KhataRepo::KhataRepo(AppDb& db, LedgerPorts ports) : db_(db), ports_(ports) {}

// Without an approvals port this does nothing and the write stands by itself. It is called inside
// the writer's transaction, after the row change.
void KhataRepo::offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
                      const QString& summary, const std::optional<Payload>& undo) {
  if (ports_.approvals) ports_.approvals->maybeQueueApproval({actor, business, action, kKhataTable, rowId, summary, undo});
}

CreateKhataResult KhataRepo::createKhata(const LedgerPermissions& perms, const CreateKhataArgs& a) {
  if (!perms.has(perm::addKhata)) return {std::nullopt, LedgerResult::NoPermission};
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> CreateKhataResult {
    // A khata opened for a customer trashed meanwhile would hold money no wallet shows.
    if (!OutboxTx(db_).isLive<PartiesTable>(a.partyId)) return {std::nullopt, LedgerResult::AlreadyTrashed};
    // A number from the caller is used as given. Otherwise the next one for this business, prefix
    // and suffix is read in the same transaction that inserts the khata.
    const qint64 number = a.khataNo ? *a.khataNo : Phase1Queries(db_).nextKhataNo(a.businessId, a.prefix, a.suffix);
    KhatasCompanion c = KhatasCompanion::insert(id, a.businessId, a.partyId);
    c.createdAt = at;
    c.createdBy = a.actorUserId;
    c.updatedAt = at;
    c.name = a.name;
    c.khataNo = number;
    c.khataNoPrefix = a.prefix;
    c.khataNoSuffix = a.suffix;
    c.description = a.description;
    c.openedAt = a.openedAt;
    c.dueDate = a.dueDate;
    c.entriesLocalComplete = true;
    OutboxTx(db_).insert<KhatasTable>(c);
    if (a.gateApproval)
      offer(a.actorUserId, a.businessId, QStringLiteral("khata_add"), id, QStringLiteral("Added khata #") + QString::number(number));
    return {id, LedgerResult::Written};
  });
}

LedgerResult KhataRepo::updateDetails(const LedgerPermissions& perms, const QString& khataId, const KhataDetails& d) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    // getKhata also returns trashed rows, as setDeleted relies on, so being live needs its own
    // check after the one for a missing row.
    const auto row = Phase1Queries(db_).getKhata(khataId);
    if (!row) return LedgerResult::Missing;
    if (!OutboxTx(db_).isLive<KhatasTable>(khataId)) return LedgerResult::AlreadyTrashed;
    // A prefix or suffix counts only when a number comes with it. With "A" and 12 stored, sending
    // 12 and no prefix changes nothing; sending 12 with a present but empty optional differs from
    // "A", so it needs the permission and clears the prefix.
    const bool numberChanges = d.khataNo && (*d.khataNo != row->khataNo() ||
                                             (d.khataNoPrefix && *d.khataNoPrefix != row->khataNoPrefix()) ||
                                             (d.khataNoSuffix && *d.khataNoSuffix != row->khataNoSuffix()));
    // The opening time is compared exactly, the due date only by its day text.
    const bool datesChange = d.openedAt != row->openedAt() || khataDayText(d.dueDate) != khataDayText(row->dueDate());
    // Values are compared with the stored row first, so a member without edit_khata can send the
    // number and dates back unchanged and still edit the name and description.
    if ((numberChanges || datesChange) && !perms.has(perm::editKhata)) return LedgerResult::NoPermission;
    // Built from the row read before the update, so the undo holds the old values.
    const std::optional<Payload> undo = d.gateApproval ? std::optional<Payload>(approvalSnapshot(QStringLiteral("khatas"), row->toWire())) : std::nullopt;
    KhatasCompanion c;
    c.id = khataId;
    c.name = d.name;
    c.description = d.description;
    c.openedAt = d.openedAt;
    c.dueDate = d.dueDate;
    c.updatedAt = at;
    if (d.khataNo) {
      c.khataNo = *d.khataNo;
      if (d.khataNoPrefix) c.khataNoPrefix = *d.khataNoPrefix;
      if (d.khataNoSuffix) c.khataNoSuffix = *d.khataNoSuffix;
    }
    Payload before, after;
    before.set("name", row->name()).set("khata_no", row->khataNo()).set("due_date", khataDayText(row->dueDate()))
        .set("opened_at", dateOnly(row->openedAt())).set("description", row->description());
    // Falls back to the stored number, so the log and the summary show the number in force: with
    // 12 stored and none given, the summary reads "Edited khata #12".
    const qint64 number = d.khataNo.value_or(row->khataNo());
    after.set("name", d.name).set("khata_no", number).set("due_date", khataDayText(d.dueDate))
        .set("opened_at", dateOnly(d.openedAt)).set("description", d.description);
    OutboxTx(db_).update<KhatasTable>(c, ChangeLog{d.actorUserId, row->businessId(), before, after});
    if (d.gateApproval)
      offer(d.actorUserId, row->businessId(), QStringLiteral("khata_edit"), khataId,
            QStringLiteral("Edited khata #") + QString::number(number), undo);
    return LedgerResult::Written;
  });
}

LedgerResult KhataRepo::reassignParty(const LedgerPermissions& perms, const QString& khataId, const QString& newPartyId,
                                      const QString& actor) {
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto row = q.getKhata(khataId);
    if (!row) return LedgerResult::Missing;
    // Moving a khata to the party it already has is answered as written before the permission is
    // looked at, and writes nothing.
    if (row->partyId() == newPartyId) return LedgerResult::Written;
    if (!perms.has(perm::editKhata)) return LedgerResult::NoPermission;
    KhatasCompanion c;
    c.id = khataId;
    c.partyId = newPartyId;
    Payload before, after;
    before.set("party_id", row->partyId());
    after.set("party_id", newPartyId).set("name", row->name());
    OutboxTx(db_).update<KhatasTable>(c, ChangeLog{actor, row->businessId(), before, after});
    // Both parties are recomputed, after the row has moved: one loses the khata and the other
    // gains it. The row read earlier still names the old party.
    q.recomputeBalancesForParty(row->partyId(), row->businessId());
    q.recomputeBalancesForParty(newPartyId, row->businessId());
    return LedgerResult::Written;
  });
}

LedgerResult KhataRepo::setClosed(const QString& khataId, const QString& actor, bool closed,
                                  const std::optional<QString>& reason, const std::optional<Payload>& undoExtras) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    const auto row = Phase1Queries(db_).getKhata(khataId);
    if (!row) return LedgerResult::Missing;
    const QString status = closed ? QStringLiteral("closed") : QStringLiteral("active");
    // Reopening drops the reason, whatever the caller passed.
    const std::optional<QString> newReason = closed ? reason : std::nullopt;
    // A repeat with the same status and reason writes nothing and offers no approval. Closing a
    // closed khata with another reason does go on, and gives it a new closed_at.
    if (row->status() == status && row->closeReason() == newReason) return LedgerResult::Written;
    Payload undo = approvalSnapshot(QStringLiteral("khatas"), row->toWire());
    // The extras are laid over the snapshot, so an extra with the same key replaces the snapshot's
    // value.
    if (undoExtras)
      for (auto it = undoExtras->json().begin(); it != undoExtras->json().end(); ++it) undo.json()[it.key()] = it.value();
    KhatasCompanion c;
    c.id = khataId;
    c.status = status;
    c.closedAt = closed ? std::optional<QDateTime>(at) : std::nullopt;
    c.closeReason = newReason;
    c.updatedAt = at;
    Payload before, after;
    before.set("status", row->status()).set("close_reason", row->closeReason());
    after.set("status", status).set("close_reason", newReason);
    OutboxTx(db_).update<KhatasTable>(c, ChangeLog{actor, row->businessId(), before, after});
    // There is no gate flag here: each real change of status or reason is offered when a port is
    // set.
    offer(actor, row->businessId(), QStringLiteral("khata_edit"), khataId,
          (closed ? QStringLiteral("Closed khata #") : QStringLiteral("Reopened khata #")) + QString::number(row->khataNo()),
          undo);
    return LedgerResult::Written;
  });
}

LedgerResult KhataRepo::moveToTrash(const QString& khataId, const QString& actor, bool gateApproval) {
  return setDeleted(khataId, actor, true, std::nullopt, gateApproval);
}

// Uses the current time as the stamp and offers no approval, since setDeleted offers one only when
// trashing.
LedgerResult KhataRepo::restoreFromTrash(const QString& khataId, const QString& actor) {
  return setDeleted(khataId, actor, false);
}

LedgerResult KhataRepo::setDeleted(const QString& khataId, const QString& actor, bool deleted,
                                   const std::optional<QDateTime>& at, bool gateApproval) {
  const QDateTime stamp = at.value_or(money::nowSeconds());
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto row = q.getKhata(khataId);
    if (!row) return LedgerResult::Missing;
    if (deleted && row->deletedAt()) return LedgerResult::AlreadyTrashed;
    if (!deleted && !row->deletedAt()) return LedgerResult::NotTrashed;
    KhatasCompanion c;
    c.id = khataId;
    // On a restore both fields are set to none, which clears the earlier deletion from the row.
    c.deletedAt = deleted ? std::optional<QDateTime>(stamp) : std::nullopt;
    c.deletedBy = deleted ? std::optional<QString>(actor) : std::nullopt;
    c.updatedAt = stamp;
    // The row first, so that a restore derives the legs on a live khata.
    Payload after;
    // The balance logged is the one read before the legs and the party's balances are worked out
    // again.
    after.set("name", row->name()).set("balance_paisa", row->balancePaisa());
    OutboxTx(db_).update<KhatasTable>(c, ChangeLog{actor, row->businessId(), std::nullopt, after, std::nullopt,
                                                   deleted ? QStringLiteral("delete") : QStringLiteral("restore")});
    cascadeEntryLegs(*row, actor, deleted);
    // Comes after the row and its legs have reached their new state, so that the balances are not
    // worked out halfway through the change.
    q.recomputeBalancesForParty(row->partyId(), row->businessId());
    if (deleted && gateApproval)
      offer(actor, row->businessId(), QStringLiteral("khata_delete"), khataId,
            QStringLiteral("Deleted khata #") + QString::number(row->khataNo()));
    return LedgerResult::Written;
  });
}

// The two directions are not mirror images. Trashing reverses the live wallet transactions found
// for the entries; restoring derives legs from the entries themselves. Neither opens a transaction
// here, so the caller has to hold one.
void KhataRepo::cascadeEntryLegs(const Khata& khata, const QString& actor, bool deleted) {
  if (deleted) {
    // Grouping names each entry once even if it has several live transactions, in the order of its
    // first one: rows 5 and 9 for entry A and row 7 for B give A, then B. Deleted entries are not
    // filtered out, so a live transaction left on one is reversed too.
    const QStringList sources = query::queryMapped<QString>(
        db_.connection(),
        QStringLiteral("SELECT t.source_id FROM wallet_transactions t JOIN entries e ON e.id = t.source_id "
                       "WHERE t.source = 'entry' AND t.deleted_at IS NULL AND e.khata_id = ? "
                       "GROUP BY t.source_id ORDER BY MIN(t.rowid)"),
        [](const sqlite::Statement& s) { return s.text(0); }, khata.id());
    WalletOps ops(db_);
    for (const auto& id : sources) ops.reverseSourceTransactions(id, actor, false);
    return;
  }
  // Only live received and gave entries with an account are taken; for the others no leg is
  // derived here.
  const QList<Entry> entries = query::queryList<EntriesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND type IN ('received', 'gave') "
                     "AND account_id IS NOT NULL ORDER BY created_at, id"),
      khata.id());
  if (entries.isEmpty()) return;
  const auto party = Phase1Queries(db_).getParty(khata.partyId());
  // No legs are derived for a missing or trashed party. healEntryLegsForParty can run this
  // derivation for the party's khatas once it is live.
  if (!party || party->deletedAt()) return;
  EntryRepo repo(db_, ports_);
  for (const auto& e : entries) repo.deriveLegFor(e, actor);
}

// The party must already be live in the database, or cascadeEntryLegs returns without deriving
// anything. Trashed khatas are passed over; their legs are derived when they are restored.
void KhataRepo::healEntryLegsForParty(const QString& partyId, const QString& actor) {
  const QList<Khata> khatas = query::queryList<KhatasTable>(
      db_.connection(), QStringLiteral("SELECT * FROM khatas WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at, id"),
      partyId);
  for (const auto& k : khatas) cascadeEntryLegs(k, actor, false);
}

// ---- field values and private note ----

void KhataRepo::saveKhataFieldValues(const QString& actor, const QString& businessId, const QString& khataId,
                                     const QList<std::pair<QString, QString>>& values, const QSet<QString>& knownDefIds) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    const QList<CustomFieldValue> rows = Phase1Queries(db_).fieldValuesOfKhata(khataId);
    // When several rows share one field, each insert replaces the one before, so the last row read
    // is the one compared and updated below.
    QHash<QString, CustomFieldValue> byDef;
    for (const auto& r : rows) byDef.insert(r.defId(), r);
    OutboxTx tx(db_);
    QSet<QString> given;
    for (const auto& [defId, value] : values) {
      // Marked even when the value turns out unchanged, so that the removal loop below spares it.
      given.insert(defId);
      const auto it = byDef.constFind(defId);
      if (it == byDef.constEnd()) {
        CustomFieldValuesCompanion c = CustomFieldValuesCompanion::insert(uuidV7(), businessId, defId);
        c.khataId = khataId;
        c.value = value;
        c.createdAt = at;
        c.createdBy = actor;
        c.updatedAt = at;
        tx.insert<CustomFieldValuesTable>(c);
      } else if (it->value() != value) {
        CustomFieldValuesCompanion c;
        c.id = it->id();
        c.value = value;
        c.updatedAt = at;
        tx.update<CustomFieldValuesTable>(c);
      }
    }
    // A field left out of the values is removed only if the caller lists it as known. With A, B
    // and C stored, a value for A, and A and B known, B is deleted and C stays. The default empty
    // set removes nothing.
    for (const auto& r : rows) {
      // Every live value of a removed field goes, also an older one another device wrote.
      if (given.contains(r.defId()) || !knownDefIds.contains(r.defId())) continue;
      CustomFieldValuesCompanion c;
      c.id = r.id();
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actor);
      c.updatedAt = at;
      tx.update<CustomFieldValuesTable>(c);
    }
  });
}

// If more than one live note exists, the one updated last wins; a cleared note counts as none.
std::optional<KhataPrivateNote> KhataRepo::privateNote(const QString& khataId) {
  return query::queryOne<KhataPrivateNotesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM khata_private_notes WHERE khata_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC LIMIT 1"),
      khataId);
}

std::shared_ptr<Watch<std::optional<KhataPrivateNote>>> KhataRepo::watchPrivateNote(const QString& khataId) {
  // The lambda holds the database pointer and its own copy of the id, not this repo, so the watch
  // can outlive the repo but not the AppDb.
  AppDb* db = &db_;
  return db_.watch<std::optional<KhataPrivateNote>>([db, khataId] {
    return query::queryOne<KhataPrivateNotesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM khata_private_notes WHERE khata_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC LIMIT 1"),
        khataId);
  });
}

void KhataRepo::setPrivateNote(const QString& businessId, const QString& khataId, const QString& actor,
                               const std::optional<QString>& note) {
  // None, an empty text and one of only spaces all come to the same thing: clearing the note.
  const QString text = note.value_or(QString()).trimmed();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    const auto existing = money::rowById<KhataPrivateNotesTable>(db_, khataId);
    if (!existing && text.isEmpty()) return;
    const bool clear = text.isEmpty();
    // The khata's id is also the id of the note row, so writing again lands on the same row
    // instead of adding a second one.
    KhataPrivateNotesCompanion c = KhataPrivateNotesCompanion::insert(khataId, businessId, khataId);
    c.note = clear ? std::nullopt : std::optional<QString>(text);
    c.updatedAt = at;
    // Clearing stamps the row as deleted and keeps it. Saving text sets both deletion fields to
    // none, so a note cleared earlier comes back on the same row.
    c.deletedAt = clear ? std::optional<QDateTime>(at) : std::nullopt;
    c.deletedBy = clear ? std::optional<QString>(actor) : std::nullopt;
    if (!existing || !existing->createdBy()) c.createdBy = actor;
    if (!existing) {
      c.createdAt = at;
      OutboxTx(db_).insert<KhataPrivateNotesTable>(c);
    } else {
      // The row keeps its first created_at; a row that came without its writer takes this one.
      OutboxTx(db_).update<KhataPrivateNotesTable>(c);
    }
  });
}

}  // namespace qirvane
