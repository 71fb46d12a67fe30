/*
 * Works out from plain facts, without touching the database or a widget, whether start-up must
 * wait for data and where the account lands. The landing's mode comes from chooseMode, which picks
 * among availableModes, and that mode then selects the list the business is taken from.
 */
#include "features/splash/splash_decision.h"

namespace qirvane {

// An employee login waits until an employee row exists, even if customer rows are present. An
// owner waits only when all four facts are empty.
bool needsFirstDownload(const SplashFacts& f) {
  if (f.login == LoginKind::customer) return f.customer.isEmpty() && !f.guarantees;
  const bool nothing = f.owned.isEmpty() && f.customer.isEmpty() && !f.guarantees;
  return (f.login == LoginKind::employee || nothing) && f.employee.isEmpty();
}

QStringList availableModes(const SplashFacts& f) {
  QStringList modes;
  if (f.login == LoginKind::owner && !f.owned.isEmpty()) modes << appmode::kShopkeeper;
  if (f.login != LoginKind::employee && (!f.customer.isEmpty() || f.guarantees)) modes << appmode::kCustomer;
  if (f.login != LoginKind::customer && !f.employee.isEmpty()) modes << appmode::kEmployee;
  return modes;
}

std::optional<QString> chooseMode(const SplashFacts& f, const std::optional<QString>& stored) {
  const QStringList modes = availableModes(f);
  // A stored mode the account no longer has is passed over: an owner with owned businesses only
  // and "employee" stored gets shopkeeper.
  if (stored && modes.contains(*stored)) return stored;
  for (const QString& m : {appmode::kShopkeeper, appmode::kCustomer, appmode::kEmployee}) {
    if (modes.contains(m)) return m;
  }
  return std::nullopt;
}

SplashLanding decideLanding(const SplashFacts& f, const std::optional<QString>& storedMode,
                            const std::optional<QString>& wanted) {
  SplashLanding out;
  out.mode = chooseMode(f, storedMode);
  const auto pick = [&](const QStringList& list) -> std::optional<QString> {
    if (list.isEmpty()) return std::nullopt;
    if (wanted && list.contains(*wanted)) return wanted;
    return list.first();
  };
  if (!out.mode) {
    if (f.login == LoginKind::customer) {
      out.landing = Landing::customerBlocked;
    } else if (f.login == LoginKind::employee) {
      // Without employee rows the login still lands on home in employee mode, with no business
      // picked.
      out.mode = appmode::kEmployee;
      out.businessId = pick(f.employee);
    } else {
      // An owner with no business of any kind creates the first one.
      out.landing = Landing::createBusiness;
    }
    return out;
  }
  if (*out.mode == appmode::kShopkeeper) out.businessId = pick(f.owned);
  if (*out.mode == appmode::kEmployee) out.businessId = pick(f.employee);
  if (*out.mode == appmode::kCustomer) out.landing = Landing::customerBlocked;
  return out;
}

}  // namespace qirvane
