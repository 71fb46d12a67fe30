#pragma once
// The account half of start-up: whose database to open (before it is opened), and
// what the opened database needs before any screen uses it.
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace qirvane {

class AccountStore;
class AppDb;
class BackendClient;

struct StartPlan {
  std::optional<QString> userId;  // the session's user, else the roster's offline account
  bool offline = false;           // the user is the offline account (no session)
  QString dbName;
};

// Loads the roster; a real session ends any offline account; picks the database.
// An offline account becomes the remembered user id, so it keeps its id without a
// session.
QCoro::Task<StartPlan> planStart(BackendClient* client);

// After the database is open: claims it for the user (wiping a former user's data),
// records the file, takes over a legacy saved-account list from the default database
// and exchanges the device-wide defaults.
QCoro::Task<> settleOpenedDatabase(AppDb& db, StartPlan plan);

}  // namespace qirvane
