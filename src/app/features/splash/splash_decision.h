#pragma once
// The pure part of the splash screen's decision: once the account and its database
// are settled, which mode the account opens in and where it lands.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/account/app_mode.h"

namespace qirvane {

// What the splash knows about the user.
struct SplashFacts {
  LoginKind login = LoginKind::owner;
  QStringList owned;      // live businesses the user owns, oldest first
  QStringList customer;   // businesses where the user is a customer
  bool guarantees = false;
  QStringList employee;   // businesses where the user is an employee
};

// A fresh device that has to wait for its first download.
bool needsFirstDownload(const SplashFacts& facts);
// The modes the account may open in, in the order shopkeeper, customer, employee.
QStringList availableModes(const SplashFacts& facts);
// The stored mode when it is available, else the first available; none without any.
std::optional<QString> chooseMode(const SplashFacts& facts, const std::optional<QString>& stored);

enum class Landing { home, customerBlocked, createBusiness };
struct SplashLanding {
  Landing landing = Landing::home;
  std::optional<QString> mode;
  std::optional<QString> businessId;  // the business to make active; none: unchanged
};
// wanted: the active business, else the setting "active_business_id", else the user's last one.
SplashLanding decideLanding(const SplashFacts& facts, const std::optional<QString>& storedMode,
                            const std::optional<QString>& wanted);

}  // namespace qirvane
