// A staff login lives by its memberships: when the last live one ends (removed or
// turned off), its sign-ins end and no new one opens; the refusal says which end it
// met, so that the member's device can tell him rather than fall to a bare sign-in.
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

QString BackendStore::endedMembershipCode(const QString& userId) const {
  auto kind = db_->prepare(QStringLiteral("SELECT kind FROM users WHERE id = ?"));
  kind->bindAll(userId);
  const bool staff = kind->step() && kind->text(0) == QLatin1String("staff");
  kind->reset();
  if (!staff) return {};
  auto s = db_->prepare(QStringLiteral(
      "SELECT json_extract(body, '$.deleted_at') IS NULL, coalesce(json_extract(body, '$.is_active'), 1) IN (1, 'true')"
      " FROM rest_business_members WHERE user_id = ?"));
  s->bindAll(userId);
  bool live = false, turnedOff = false, any = false;
  while (s->step()) {
    any = true;
    const bool kept = s->i64(0) != 0, active = s->i64(1) != 0;
    live = live || (kept && active);
    turnedOff = turnedOff || (kept && !active);
  }
  // A login the shop made and never gave a row is not ended here.
  if (!any || live) return {};
  return turnedOff ? QStringLiteral("member_deactivated") : QStringLiteral("member_removed");
}

void BackendStore::followStaffMembership(const QString& userId) {
  auto kind = db_->prepare(QStringLiteral("SELECT 1 FROM users WHERE id = ? AND kind = 'staff'"));
  kind->bindAll(userId);
  const bool staff = kind->step();
  kind->reset();
  if (!staff) return;
  const bool ended = !endedMembershipCode(userId).isEmpty();
  // A member put back (his row restored, turned on again) signs in again.
  db_->run(QStringLiteral("UPDATE users SET disabled = ? WHERE id = ?"), qint64(ended ? 1 : 0), userId);
  if (ended) revokeSessionsOf(userId);
}

void BackendStore::refuseEndedMember(const QString& userId, int status) const {
  const QString code = endedMembershipCode(userId);
  if (code.isEmpty()) return;
  throw refusal(code, code == QLatin1String("member_deactivated") ? QStringLiteral("membership turned off")
                                                                   : QStringLiteral("membership ended"),
                status);
}

}  // namespace qirvane::localbackend
