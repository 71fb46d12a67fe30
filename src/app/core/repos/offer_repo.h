#pragma once
// The shop's offers (published to the customer portal and announced to customers)
// and customers' reports of products shown there.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "core/repos/write_result.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;

class OfferRepo {
 public:
  // Whether a customer takes a "new_offer" notice (the alert rules' answer); all do
  // when not given.
  using AlertAllowed = std::function<bool(const db::Party& party)>;
  explicit OfferRepo(AppDb& db, AlertAllowed alertAllowed = {}) : db_(db), alertAllowed_(std::move(alertAllowed)) {}

  QString create(const QString& actorUserId, const QString& businessId, const std::optional<QString>& discount,
                 const std::optional<QDateTime>& endsAt, const std::optional<QString>& productId,
                 const std::optional<QDateTime>& startsAt, const QString& title);
  // Refused with "not_found" when the offer row is gone.
  WriteResult update(const std::optional<QString>& discount, const std::optional<QDateTime>& endsAt, bool isActive,
                     const QString& offerId, const std::optional<QString>& productId,
                     const std::optional<QDateTime>& startsAt, const QString& title);
  // Turns the offer off. An offer gone meanwhile throws RowGone.
  void setActive(const QString& offerId);
  // Returns the number of customers considered. An offer gone while the question was open
  // throws RowGone and nobody is told.
  int pushOffer(const QString& businessId, const std::optional<QString>& discount, const QString& offerId,
                const QString& title, const QStringList& tagIds = {});

 private:
  AppDb& db_;
  AlertAllowed alertAllowed_;
};

class ProductReportRepo {
 public:
  explicit ProductReportRepo(AppDb& db) : db_(db) {}
  // Throws AppError "not_in_showcase" for a product that is not the business's own,
  // not in its showcase or deleted as the report is written.
  QString report(const QString& businessId, const QString& productId, const QString& reason,
                 const QString& reporterUserId);
  // A report gone meanwhile throws RowGone.
  void setStatus(const QString& reportId, const QString& status);

 private:
  AppDb& db_;
};

}  // namespace qirvane
