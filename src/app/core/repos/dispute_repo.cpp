/*
 * Stores a customer's dispute of an entry and the answer to it, each in one transaction with its
 * notification. raise inserts the row and addresses the owner; resolve updates that row by id and
 * addresses the customer when there is a user id to send to. Both take one time before the
 * transaction and stamp the row with it.
 */
#include "core/repos/dispute_repo.h"

#include "core/db/app_db.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"

namespace qirvane {

using namespace db;

QString DisputeRepo::raise(const QString& actor, const QString& businessId, const QString& entryId, const QString& ownerUserId,
                           const QString& partyId, const std::optional<QString>& partyName, const QString& reason,
                           const std::optional<QString>& screenshotUrl) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    DisputesCompanion c = DisputesCompanion::insert(id, businessId, entryId, partyId, reason);
    c.screenshotUrl = screenshotUrl;
    c.createdAt = at;
    c.createdBy = actor;
    c.updatedAt = at;
    // The row and its notification go through the same OutboxTx inside the transaction, so an
    // exception on the way leaves neither.
    OutboxTx tx(db_);
    tx.insert<DisputesTable>(c);
    Payload data;
    data.set("dispute_id", id).set("entry_id", entryId);
    tx.queueNotification({businessId, data, QStringLiteral("dispute_raised"), QStringLiteral("Entry disputed"), ownerUserId,
                          partyName});
  });
  return id;
}

void DisputeRepo::resolve(const std::optional<QString>& customerUserId, const Dispute& dispute, const QString& status) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // Carries the id and just the columns that the answer changes.
    DisputesCompanion c;
    c.id = dispute.id();
    c.status = status;
    c.resolvedAt = std::optional<QDateTime>(at);
    c.updatedAt = at;
    OutboxTx tx(db_);
    tx.update<DisputesTable>(c);
    // Without a user id the answer is stored all the same, and nobody is notified.
    if (customerUserId) {
      Payload data;
      data.set("entry_id", dispute.entryId());
      tx.queueNotification({dispute.businessId(), data, QStringLiteral("dispute_resolved"),
                            status == QLatin1String("fixed") ? QStringLiteral("Dispute fixed") : QStringLiteral("Dispute reviewed"),
                            *customerUserId, std::nullopt});
    }
  });
}

}  // namespace qirvane
