/*
 * Stores the app mode and tells its listeners, sorts e-mail addresses into login kinds, and picks
 * the business to activate for a mode. set() and clear() change the database first and the value
 * in memory second; load() only reads the setting back.
 */
#include "core/account/app_mode.h"

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

QString employeeLoginDomain() { return QStringLiteral("staff.qirvane.app"); }
QString customerLoginDomain() { return QStringLiteral("customer.qirvane.app"); }

// Compares the lower-cased text after the last "@" as a whole, so a subdomain of either login
// domain counts as owner, as does text without an "@".
LoginKind loginKindOf(const QString& email) {
  const qsizetype at = email.lastIndexOf(QLatin1Char('@'));
  if (at < 0) return LoginKind::owner;
  const QString domain = email.mid(at + 1).toLower();
  if (domain == customerLoginDomain()) return LoginKind::customer;
  if (domain == employeeLoginDomain()) return LoginKind::employee;
  return LoginKind::owner;
}

const Provider<AppModeNotifier> appModeProvider{QStringLiteral("appModeProvider"), [](Ref& ref) {
  return std::make_shared<AppModeNotifier>(ref.watch(dbProvider));
}};

// Stored before it is told: a refused write throws with the mode as it was, so no
// screen shows a mode the next start would not open in.
void AppModeNotifier::set(const QString& mode) {
  db_->setSetting(QStringLiteral("app_mode"), mode);
  ValueNotifier::set(mode);
}

void AppModeNotifier::load() { ValueNotifier::set(db_->getSetting(QStringLiteral("app_mode"))); }

void AppModeNotifier::clear() {
  db_->deleteSetting(QStringLiteral("app_mode"));
  ValueNotifier::set(std::nullopt);
}

// With "b7" active and "b1", "b2" owned, shopkeeper mode gives "b1"; with "b2" active it gives
// none. Customer mode keeps an active business even when its list lacks it. An unknown mode gives
// none.
std::optional<QString> businessForMode(const QString& mode, const std::optional<QString>& active,
                                       const QStringList& ownedOldestFirst, const QStringList& employeeOldestFirst,
                                       const QStringList& customerOldestFirst) {
  const QStringList* list = nullptr;
  if (mode == appmode::kShopkeeper) list = &ownedOldestFirst;
  if (mode == appmode::kEmployee) list = &employeeOldestFirst;
  if (mode == appmode::kCustomer) list = &customerOldestFirst;
  if (!list || list->isEmpty()) return std::nullopt;
  if (active && list->contains(*active)) return std::nullopt;  // already one of this mode's
  if (mode == appmode::kCustomer && active) return std::nullopt;
  return list->first();
}

}  // namespace qirvane
