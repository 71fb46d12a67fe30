#pragma once
// Paying a shop from the customer portal: the customers' payment reports
// (submissions) with their confirmation or rejection, and the shop's payment methods.
// Confirming records the payment as a ledger entry and marks the report confirmed in
// one transaction, so a confirmation retried after a failure never records the
// payment twice.
#include <QList>
#include <QString>

#include <optional>

#include "core/repos/entry_repo.h"
#include "core/repos/ledger_seams.h"
#include "db/tables/payment_methods.h"
#include "db/tables/payment_submissions.h"

namespace qirvane {

class AppDb;

struct SubmitPaymentArgs {
  QString actorUserId;
  qint64 amountPaisa = 0;
  QString businessId;
  std::optional<QString> khataId;
  std::optional<QString> note;
  QString partyId;
  std::optional<QString> paymentMethodId;
  std::optional<QString> referenceNumber;
  std::optional<QString> screenshotUrl;
};

struct SaveMethodArgs {
  std::optional<QString> accountTitle;
  QString actorUserId;
  QString businessId;
  QList<std::pair<QString, QString>> fields;
  std::optional<QString> id;
  bool isVisible = true;
  QString label;
  qint64 position = 0;
  std::optional<QString> qrUrl;
  std::optional<QString> type;
};

class PaymentRepo {
 public:
  explicit PaymentRepo(AppDb& db, LedgerPorts ports = {});

  QString submitPayment(const SubmitPaymentArgs& a);
  void markConfirmed(const std::optional<QString>& customerUserId, const QString& entryId,
                     const db::PaymentSubmission& submission);
  // Records the payment (entry.paymentSubmissionId is set to the submission) and marks
  // the submission confirmed, in one transaction. A retry finds the recorded entry
  // (AlreadyRecorded) and only completes the confirmation; a submission already
  // confirmed answers AlreadyRecorded with its entry, a rejected or missing one
  // Missing, a closed khata KhataClosed, and a refused entry the ledger's refusal,
  // with nothing written.
  AddEntryResult confirmWithEntry(const std::optional<QString>& customerUserId, const db::PaymentSubmission& submission,
                                  AddEntryArgs entry);
  // Rejects a submission that is still pending in the stored row, and answers true.
  // One answered meanwhile (confirmed or rejected here, on another device or through a
  // pull), trashed or missing is left as it is, with no notification, and answers false.
  bool reject(const std::optional<QString>& customerUserId, const std::optional<QString>& reason,
              const db::PaymentSubmission& submission);
  QString saveMethod(const SaveMethodArgs& a);
  void deleteMethod(const QString& id, const QString& actorUserId);

 private:
  void notifyCustomer(const QString& customerUserId, const db::PaymentSubmission& s, const QString& kind,
                      const QString& title, const QString& body, const Payload& data);

  AppDb& db_;
  LedgerPorts ports_;
};

}  // namespace qirvane
