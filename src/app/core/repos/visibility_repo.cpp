/*
 * Stores visibility rules as rows with derived ids and clears them by marking them deleted.
 * setVisibility computes the id from business, scope, target and key, then upserts, so setting a
 * rule again changes the same row. The two public clear methods differ only in the scope they pass
 * to clearScope, which finds the live rows of one target and updates them one by one in a single
 * transaction.
 */
#include "core/repos/visibility_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/uuid.h"
#include "db/tables/customer_visibility_settings.h"

namespace qirvane {

using namespace db;

// The text hashed for a party rule reads like qirvane:cvs:b1:party:p1:key, and a rule without a
// target leaves that segment empty. Prefix, order and separators must stay as they are, or
// existing rules would get new ids and be written as second rows.
QString VisibilityRepo::rowId(const QString& businessId, const QString& scope, const std::optional<QString>& target,
                              const QString& key) {
  return uuidV5Url(QStringLiteral("qirvane:cvs:") + businessId + QLatin1Char(':') + scope + QLatin1Char(':') +
                   target.value_or(QString()) + QLatin1Char(':') + key);
}

void VisibilityRepo::setVisibility(const QString& actor, const QString& businessId, const QString& key, const QString& scope,
                                   bool value, const std::optional<QString>& partyId, const std::optional<QString>& tagId) {
  // Any scope other than "party" takes the tag id as target, so the caller must pass the id that
  // fits the scope.
  const QString id = rowId(businessId, scope, scope == QLatin1String("party") ? partyId : tagId, key);
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    CustomerVisibilitySettingsCompanion c = CustomerVisibilitySettingsCompanion::insert(id, businessId, scope, key);
    c.tagId = tagId;
    c.partyId = partyId;
    c.value = value;
    c.createdBy = actor;
    c.updatedAt = at;
    // Set to an explicit none so that a rule cleared earlier comes back to life when it is set
    // again under the same id.
    c.deletedAt = std::optional<QDateTime>();
    OutboxTx(db_).upsert<CustomerVisibilitySettingsTable>(c);
  });
}

void VisibilityRepo::clearPartyOverrides(const QString& businessId, const QString& partyId, const QString& actor) {
  clearScope(businessId, actor, QStringLiteral("party"), partyId);
}

void VisibilityRepo::clearTagOverrides(const QString& businessId, const QString& tagId, const QString& actor) {
  clearScope(businessId, actor, QStringLiteral("tag"), tagId);
}

// Marks rows instead of removing them, and leaves rules of other scopes and targets alone. A
// target without live rules writes nothing.
void VisibilityRepo::clearScope(const QString& businessId, const QString& actor, const QString& scope,
                                const QString& targetId) {
  // The rules of one clear share one deletion time.
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    const QStringList ids = query::queryMapped<QString>(
        db_.connection(),
        scope == QLatin1String("party")
            ? QStringLiteral("SELECT id FROM customer_visibility_settings WHERE business_id = ? AND scope = ? AND party_id = ? "
                             "AND deleted_at IS NULL ORDER BY rowid")
            : QStringLiteral("SELECT id FROM customer_visibility_settings WHERE business_id = ? AND scope = ? AND tag_id = ? "
                             "AND deleted_at IS NULL ORDER BY rowid"),
        [](const sqlite::Statement& s) { return s.text(0); }, businessId, scope, targetId);
    // Each row is updated by id through OutboxTx instead of one SQL statement over the table, so
    // every cleared rule passes through the same write path as a set one.
    OutboxTx tx(db_);
    for (const auto& id : ids) {
      CustomerVisibilitySettingsCompanion c;
      c.id = id;
      c.deletedAt = std::optional<QDateTime>(at);
      c.deletedBy = std::optional<QString>(actor);
      c.updatedAt = at;
      tx.update<CustomerVisibilitySettingsTable>(c);
    }
  });
}

}  // namespace qirvane
