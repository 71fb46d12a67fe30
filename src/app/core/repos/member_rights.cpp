#include "core/repos/member_rights.h"

#include "core/auth/permissions.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "db/tables/business_members.h"

namespace qirvane {

bool memberMayWrite(AppDb& db, const QString& businessId, const QString& actorUserId, const QString& key) {
  if (businessId.isEmpty() || actorUserId.isEmpty()) return true;
  const auto owner =
      query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT owner_id FROM businesses WHERE id = ?"), businessId);
  if (owner && *owner == actorUserId) return true;
  // A live row first: a member removed and added again holds both.
  const auto row = query::queryOne<db::BusinessMembersTable>(
      db.connection(),
      QStringLiteral("SELECT * FROM business_members WHERE business_id = ? AND user_id = ? "
                     "ORDER BY deleted_at IS NULL DESC, updated_at DESC LIMIT 1"),
      businessId, actorUserId);
  if (!row) return true;
  return memberHasPerm(*row, key);
}

}  // namespace qirvane
