#include "core/repos/payment_repo.h"

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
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

void PaymentRepo::notifyCustomer(const QString& customerUserId, const PaymentSubmission& s, const QString& kind,
                                 const QString& title, const QString& body, const Payload& data) {
  const auto party = Phase1Queries(db_).getParty(s.partyId());
  if (party && ports_.alerts && !ports_.alerts->allowed(s.businessId(), *party, kind)) return;
  OutboxTx(db_).queueNotification({s.businessId(), data, kind, title, customerUserId, body});
}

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
      notifyCustomer(*customerUserId, s, QStringLiteral("payment_confirmed"), QStringLiteral("Payment confirmed"),
                     QStringLiteral("Your payment of ") + formatPaisa(s.amountPaisa()) + QStringLiteral(" was confirmed. Thank you!"),
                     data);
    }
  });
}

AddEntryResult PaymentRepo::confirmWithEntry(const std::optional<QString>& customerUserId, const PaymentSubmission& s,
                                             AddEntryArgs entry) {
  entry.paymentSubmissionId = s.id();
  return db_.asOneAction([&] {
    const AddEntryResult r = EntryRepo(db_, ports_).addEntry(entry);
    const auto stored = money::rowById<PaymentSubmissionsTable>(db_, s.id());
    // A confirmation that completed before is not confirmed (nor announced) again.
    if (!(stored && stored->status() == QLatin1String("confirmed") && stored->confirmedEntryId() == r.id))
      markConfirmed(customerUserId, *r.id, s);
    return r;
  });
}

void PaymentRepo::reject(const std::optional<QString>& customerUserId, const std::optional<QString>& reason,
                         const PaymentSubmission& s) {
  const QString trimmed = reason.value_or(QString()).trimmed();
  const std::optional<QString> why = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  db_.transaction([&] {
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
  });
}

QString PaymentRepo::saveMethod(const SaveMethodArgs& a) {
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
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
    OutboxTx(db_).upsert<PaymentMethodsTable>(c);
  });
  return id;
}

void PaymentRepo::deleteMethod(const QString& id, const QString& actor) {
  db_.transaction([&] {
    if (!money::rowById<PaymentMethodsTable>(db_, id)) return;
    OutboxTx(db_).softDelete<PaymentMethodsTable>(id, actor);
  });
}

}  // namespace qirvane
