#pragma once
#include <QString>

#include "features/splash/splash_decision.h"

namespace qirvane {

class AppDb;

// The four facts the splash decides on, read from the account's database: owned
// businesses (live, oldest first), customer and employee memberships (active,
// undeleted, of live businesses) and whether the user guarantees a live khata.
SplashFacts readUserFacts(AppDb& db, const QString& userId, LoginKind login);

}  // namespace qirvane
