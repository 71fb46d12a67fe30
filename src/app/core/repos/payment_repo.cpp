/*
 * Takes a customer's payment report from submission to its answer, and keeps the shop's payment
 * methods. submitPayment stores the report; confirmWithEntry or reject later answers it, and both
 * decide by the row stored now, since the caller's copy may be out of date. Confirming goes
 * through EntryRepo for the ledger entry and then markConfirmed for the report, inside one action.
 * Writes go through OutboxTx within a transaction, and a customer's notification is queued in the
 * same transaction as the status change it tells of.
 */
#include "core/repos/payment_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "db/tables/businesses.h"
#include "db/tables/khatas.h"
#include "core/util/uuid.h"

namespace qirvane {

using namespace db;

PaymentRepo::PaymentRepo(AppDb& db, LedgerPorts ports) : db_(db), ports_(ports) {}

QString PaymentRepo::submitPayment(const SubmitPaymentArgs& a) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    PaymentSubmissionsCompanion c = PaymentSubmissionsCompanion::insert(id, a.businessId, a.partyId, a.amountPaisa);
    c.khataId = a.khataId;
    c.screenshotUrl = a.screenshotUrl;
    c.note = a.note;
    c.paymentMethodId = a.paymentMethodId;
    c.referenceNumber = a.referenceNumber;
    c.createdAt = at;
    c.createdBy = a.actorUserId;
    c.updatedAt = at;
    OutboxTx(db_).insert<PaymentSubmissionsTable>(c);
  });
  return id;
}

// Both callers run this inside their own transaction, so the notification is queued together with
// the status change. It is held back only when the party is found, an alerts port is set and that
// port answers no for this kind; with no party row or no port it is queued.
void PaymentRepo::notifyCustomer(const QString& customerUserId, const PaymentSubmission& s, const QString& kind,
                                 const QString& title, const QString& body, const Payload& data) {
  const auto party = Phase1Queries(db_).getParty(s.partyId());
  if (party && ports_.alerts && !ports_.alerts->allowed(s.businessId(), *party, kind)) return;
  OutboxTx(db_).queueNotification({s.businessId(), data, kind, title, customerUserId, body});
}

// Writes the status without looking at the stored one: confirmWithEntry makes that check first and
// passes the stored row. Without a customerUserId the report is still confirmed, just with no
// notification.
void PaymentRepo::markConfirmed(const std::optional<QString>& customerUserId, const QString& entryId,
                                const PaymentSubmission& s) {
  db_.transaction([&] {
    PaymentSubmissionsCompanion c;
    c.id = s.id();
    c.status = QStringLiteral("confirmed");
    c.confirmedEntryId = entryId;
    OutboxTx(db_).update<PaymentSubmissionsTable>(c);
    if (customerUserId) {
      Payload data;
      data.set("entry_id", entryId);
      // The customer reads the amount in the shop's own currency.
      const auto business = money::rowById<BusinessesTable>(db_, s.businessId());
      // A business row that is not found, or one with an empty currency, falls back to PKR.
      const QString currency = business && !business->currency().isEmpty() ? business->currency() : QStringLiteral("PKR");
      notifyCustomer(*customerUserId, s, QStringLiteral("payment_confirmed"), QStringLiteral("Payment confirmed"),
                     QStringLiteral("Your payment of ") + formatPaisa(s.amountPaisa(), currency) +
                         QStringLiteral(" was confirmed. Thank you!"),
                     data);
    }
  });
}

AddEntryResult PaymentRepo::confirmWithEntry(const std::optional<QString>& customerUserId, const PaymentSubmission& s,
                                             AddEntryArgs entry) {
  // This link is what the query below searches by, so it must be on the entry before addEntry
  // runs. The entry is taken by value, so the caller's copy stays as it was.
  entry.paymentSubmissionId = s.id();
  return db_.asOneAction([&]() -> AddEntryResult {
    const auto stored = money::rowById<PaymentSubmissionsTable>(db_, s.id());
    if (!stored || stored->deletedAt()) return {std::nullopt, LedgerResult::Missing};
    // A report answered before (here or on another device) is never credited again.
    if (stored->status() == QLatin1String("confirmed")) return {stored->confirmedEntryId(), LedgerResult::AlreadyRecorded};
    // By now only a status other than confirmed can fail this test; a rejected report, for
    // example, answers Missing.
    if (stored->status() != QLatin1String("pending")) return {std::nullopt, LedgerResult::Missing};
    // Money goes onto an open khata only (it may have closed since the form opened).
    const bool recorded = query::scalarOpt<QString>(
                              db_.connection(),
                              QStringLiteral("SELECT id FROM entries WHERE payment_submission_id = ? AND deleted_at IS NULL LIMIT 1"), s.id())
                              .has_value();
    const auto khata = money::rowById<KhatasTable>(db_, entry.khataId);
    // The recorded entry is looked for first because the khata may close between two tries. If the
    // first try recorded the entry and the khata was closed after it, the retry must still get
    // past this line to complete the report. A khata that is not found is not refused here but
    // left to addEntry.
    if (!recorded && khata && khata->status() == QLatin1String("closed")) return {std::nullopt, LedgerResult::KhataClosed};
    // A pending report whose entry is already recorded is only completed.
    const AddEntryResult r = EntryRepo(db_, ports_).addEntry(entry);
    // AlreadyRecorded counts as success here, so a retry goes on to markConfirmed. With any other
    // refusal, or with no entry id, the report keeps its pending status.
    if (!r.id || (r.result != LedgerResult::Written && r.result != LedgerResult::AlreadyRecorded)) return r;
    // The stored row is passed, not the caller's copy, so the amount in the message is the stored
    // one.
    markConfirmed(customerUserId, *r.id, *stored);
    return r;
  });
}

bool PaymentRepo::reject(const std::optional<QString>& customerUserId, const std::optional<QString>& reason,
                         const PaymentSubmission& s) {
  // A reason of blanks only, such as "  ", becomes none: the row gets no rejection reason and the
  // customer reads the general text about checking the details.
  const QString trimmed = reason.value_or(QString()).trimmed();
  const std::optional<QString> why = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  bool rejected = false;
  db_.transaction([&] {
    // The stored status decides: a payment confirmed meanwhile keeps its received entry
    // and its status, whatever the caller's copy still says.
    const auto stored = money::rowById<PaymentSubmissionsTable>(db_, s.id());
    if (!stored || stored->deletedAt() || stored->status() != QLatin1String("pending")) return;
    PaymentSubmissionsCompanion c;
    c.id = s.id();
    c.status = QStringLiteral("rejected");
    c.rejectionReason = why;
    OutboxTx(db_).update<PaymentSubmissionsTable>(c);
    if (customerUserId) {
      Payload data;
      data.set("submission_id", s.id());
      notifyCustomer(*customerUserId, s, QStringLiteral("payment_rejected"), QStringLiteral("Payment not confirmed"),
                     why.value_or(QStringLiteral("Please check the details.")), data);
    }
    // Reached only after the update, so each early return above leaves the answer false.
    rejected = true;
  });
  return rejected;
}

QString PaymentRepo::saveMethod(const SaveMethodArgs& a) {
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx out(db_);
    // An edit of a method deleted meanwhile (or removed for good) is refused: an upsert
    // would write onto it, or bring it back live and push it.
    if (a.id) out.requireLive<PaymentMethodsTable>(*a.id);
    Payload fields;
    for (const auto& [k, v] : a.fields) fields.set(k, v);
    PaymentMethodsCompanion c;
    c.id = id;
    c.businessId = a.businessId;
    c.label = a.label;
    c.fieldsJson = fields.toString();
    c.isVisible = a.isVisible;
    c.position = a.position;
    c.type = a.type;
    c.accountTitle = a.accountTitle;
    c.qrUrl = a.qrUrl;
    c.updatedAt = at;
    c.createdAt = at;
    c.createdBy = a.actorUserId;
    out.upsert<PaymentMethodsTable>(c);
  });
  return id;
}

void PaymentRepo::deleteMethod(const QString& id, const QString& actor) {
  db_.transaction([&] {
    // An id with no row is passed over quietly, with no exception.
    if (!money::rowById<PaymentMethodsTable>(db_, id)) return;
    OutboxTx(db_).softDelete<PaymentMethodsTable>(id, actor);
  });
}

}  // namespace qirvane
