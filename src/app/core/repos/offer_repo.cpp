/*
 * Writes offers and product reports through OutboxTx and queues the notices that go with them.
 * Each write checks inside its own transaction that the offer, the report or the product is still
 * there, since a page may have been open for a while; an update answers with a refusal, the others
 * throw. Recipients and the business's name are read before the transaction, and the notices are
 * queued within it, so a throw there leaves none behind.
 */
#include "core/repos/offer_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/uuid.h"
#include "db/tables/businesses.h"
#include "db/tables/offers.h"
#include "db/tables/product_reports.h"

namespace qirvane {

namespace {
// Does not filter on deleted_at, so a trashed business is returned too; empty only when no row has
// the id.
std::optional<db::Business> businessRow(AppDb& db, const QString& id) {
  return query::queryOne<db::BusinessesTable>(db.connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), id);
}
// Returns a trashed offer as well, so a caller that needs a live one has to check that first, as
// setActive does.
std::optional<db::Offer> offerRow(AppDb& db, const QString& id) {
  return query::queryOne<db::OffersTable>(db.connection(), QStringLiteral("SELECT * FROM offers WHERE id = ?"), id);
}
}  // namespace

QString OfferRepo::create(const QString& actorUserId, const QString& businessId, const std::optional<QString>& discount,
                          const std::optional<QDateTime>& endsAt, const std::optional<QString>& productId,
                          const std::optional<QDateTime>& startsAt, const QString& title) {
  // The id is made before the transaction so that it can be returned after it.
  const QString id = uuidV7();
  const QDateTime at = now();
  db_.transaction([&] {
    db::OffersCompanion c;
    c.productId = productId;
    c.discount = discount;
    c.startsAt = startsAt;
    c.endsAt = endsAt;
    c.createdAt = at;
    c.updatedAt = at;
    c.createdBy = std::optional<QString>(actorUserId);
    // The row and its history line go in with one call. The log has no "before" side, and of the
    // new values it keeps the title alone.
    OutboxTx(db_).insert<db::OffersTable>(db::OffersCompanion::insert(id, businessId, title, c),
                                          ChangeLog{actorUserId, businessId, std::nullopt, Payload().set("title", title)});
  });
  return id;
}

WriteResult OfferRepo::update(const std::optional<QString>& discount, const std::optional<QDateTime>& endsAt,
                              bool isActive, const QString& offerId, const std::optional<QString>& productId,
                              const std::optional<QDateTime>& startsAt, const QString& title) {
  return db_.asOneAction([&] {
    // Gone meanwhile: deleted on another page or device, or removed for good.
    if (!OutboxTx(db_).isLive<db::OffersTable>(offerId)) return WriteResult::refused(QStringLiteral("not_found"));
    // An empty product, discount or date is still assigned, which clears the column rather than
    // leaving the old value. The caller must therefore pass the whole offer, not just the fields
    // that changed.
    db::OffersCompanion c;
    c.id = offerId;
    c.title = title;
    c.productId = productId;
    c.discount = discount;
    c.startsAt = startsAt;
    c.endsAt = endsAt;
    c.isActive = isActive;
    OutboxTx(db_).update<db::OffersTable>(c);
    return WriteResult::written();
  });
}

void OfferRepo::setActive(const QString& offerId) {
  db_.transaction([&] {
    OutboxTx tx(db_);
    tx.requireLive<db::OffersTable>(offerId);
    // requireLive has thrown by now for an offer that is gone, so the row is there to be read.
    const auto offer = offerRow(db_, offerId);
    // An offer already off is left alone, so nothing is written for a second tap.
    if (!offer->isActive()) return;
    db::OffersCompanion c;
    c.id = offerId;
    c.isActive = false;
    tx.update<db::OffersTable>(c);
  });
}

int OfferRepo::pushOffer(const QString& businessId, const std::optional<QString>& discount, const QString& offerId,
                         const QString& title, const QStringList& tagIds) {
  Phase4Queries q(db_);
  // With tags, the recipients are the tagged parties that have a linked user; without tags, the
  // customers with a login. Either way each one must have a linkedUserId, because the loop below
  // reads it directly to address the notice.
  QList<db::Party> recipients;
  if (!tagIds.isEmpty()) {
    for (const auto& p : q.partiesByTagIds(businessId, tagIds))
      if (p.linkedUserId() && !p.linkedUserId()->isEmpty()) recipients.append(p);
  } else {
    recipients = q.customersWithLogin(businessId);
  }
  const auto business = businessRow(db_, businessId);
  db_.transaction([&] {
    // An offer gone while the question was open (deleted on another page or device, or
    // removed for good) is announced to nobody.
    OutboxTx tx(db_);
    tx.requireLive<db::OffersTable>(offerId);
    for (const auto& p : recipients) {
      // With no alert rule given nobody is skipped.
      if (alertAllowed_ && !alertAllowed_(p)) continue;
      NotificationArgs n;
      n.businessId = businessId;
      n.data = Payload().set("party_id", p.id()).set("offer_id", offerId);
      n.kind = QStringLiteral("new_offer");
      // The shop's name heads the notice and the offer fills its body. For a shop "Bazaar" and an
      // offer "Eid sale" with discount "10% off", the customer sees "Bazaar" over "10% off"; with
      // no discount the body is "Eid sale". The offer's title takes the heading only when the
      // business row is not found.
      n.title = business ? business->name() : title;
      n.userId = *p.linkedUserId();
      n.body = discount ? *discount : title;
      tx.queueNotification(n);
    }
  });
  // Counts those the alert rule skipped as well: 5 recipients of whom 2 take no such notice still
  // give 5.
  return int(recipients.size());
}

QString ProductReportRepo::report(const QString& businessId, const QString& productId, const QString& reason,
                                  const QString& reporterUserId) {
  const QString id = uuidV7();
  const QDateTime at = now();
  // Needed only for the notice to the owner; whether the report may be written rests on the
  // product check below.
  const auto business = businessRow(db_, businessId);
  db_.transaction([&] {
    // Only a product the shop shows in its window as the report is written is reported, and
    // only to that shop: a product of another business, a hidden or a deleted one (taken
    // out while the reason was typed) is refused and nothing is written.
    const bool shown = query::scalar<qint64>(db_.connection(),
                                             QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ? AND business_id = ?"
                                                            " AND is_visible_in_showcase = 1 AND deleted_at IS NULL"),
                                             productId, businessId) > 0;
    // Thrown before the first write, so neither a report nor a notice comes of it.
    if (!shown) throw AppError::withCode(QStringLiteral("not_in_showcase"));
    OutboxTx tx(db_);
    db::ProductReportsCompanion c;
    c.createdAt = at;
    c.updatedAt = at;
    tx.insert<db::ProductReportsTable>(
        db::ProductReportsCompanion::insert(id, businessId, productId, reporterUserId, reason, c));
    // The owner is told unless he made the report himself. With no business row or no owner the
    // report is still stored, just without a notice.
    if (business && !business->ownerId().isEmpty() && business->ownerId() != reporterUserId) {
      NotificationArgs n;
      n.businessId = businessId;
      n.data = Payload().set("product_id", productId).set("report_id", id);
      n.kind = QStringLiteral("product_report");
      n.title = QStringLiteral("Product reported");
      n.userId = business->ownerId();
      n.body = reason;
      tx.queueNotification(n);
    }
  });
  return id;
}

// The status is stored as given, with no check against a list of known ones, so the caller is
// responsible for its spelling.
void ProductReportRepo::setStatus(const QString& reportId, const QString& status) {
  db_.transaction([&] {
    // A report gone while its card was open (in the trash, or removed for good) is refused.
    OutboxTx tx(db_);
    tx.requireLive<db::ProductReportsTable>(reportId);
    db::ProductReportsCompanion c;
    c.id = reportId;
    c.status = status;
    tx.update<db::ProductReportsTable>(c);
  });
}

}  // namespace qirvane
