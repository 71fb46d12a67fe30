/*
 * Gathers what the splash needs to know about one user by running four plain reads on the
 * account's connection and returning them with the login kind. Nothing is cached or written, so a
 * second call sees the database as it then stands.
 */
#include "features/splash/user_facts.h"

#include "core/db/app_db.h"
#include "core/db/query.h"

namespace qirvane {

namespace {
// A user with two active rows for the same business and role gets that business once, thanks to
// GROUP BY. The id breaks ties in creation time, which keeps the order stable between reads.
QStringList memberBusinesses(AppDb& db, const QString& userId, const QString& role) {
  return query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT b.id FROM business_members m JOIN businesses b ON b.id = m.business_id "
                     "WHERE m.user_id = ? AND m.role = ? AND m.is_active = 1 AND m.deleted_at IS NULL "
                     "AND b.deleted_at IS NULL GROUP BY b.id ORDER BY MIN(b.created_at), b.id"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId, role);
}
}  // namespace

SplashFacts readUserFacts(AppDb& db, const QString& userId, LoginKind login) {
  SplashFacts f;
  f.login = login;
  f.owned = query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT id FROM businesses WHERE owner_id = ? AND deleted_at IS NULL ORDER BY created_at, id"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId);
  f.customer = memberBusinesses(db, userId, QStringLiteral("customer"));
  f.employee = memberBusinesses(db, userId, QStringLiteral("employee"));
  // A deleted guarantor row, khata or party does not count.
  f.guarantees = query::scalar<qint64>(
                     db.connection(),
                     QStringLiteral("SELECT EXISTS (SELECT 1 FROM khata_guarantors g "
                                    "JOIN khatas k ON k.id = g.khata_id AND k.deleted_at IS NULL "
                                    "JOIN parties p ON p.id = g.guarantor_party_id AND p.deleted_at IS NULL "
                                    "WHERE g.deleted_at IS NULL AND p.linked_user_id = ?)"),
                     userId) != 0;
  return f;
}

}  // namespace qirvane
