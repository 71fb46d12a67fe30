#pragma once
// A customer's objection to one ledger entry and the shop's answer to it.
#include <QString>

#include <optional>

#include "db/tables/disputes.h"

namespace qirvane {

class AppDb;

class DisputeRepo {
 public:
  explicit DisputeRepo(AppDb& db) : db_(db) {}

  // The owner is told; partyName is the notification's body.
  QString raise(const QString& actorUserId, const QString& businessId, const QString& entryId, const QString& ownerUserId,
                const QString& partyId, const std::optional<QString>& partyName, const QString& reason,
                const std::optional<QString>& screenshotUrl);
  // status: "fixed" or "kept"; the customer (when they have a login) is told.
  void resolve(const std::optional<QString>& customerUserId, const db::Dispute& dispute, const QString& status);

 private:
  AppDb& db_;
};

}  // namespace qirvane
