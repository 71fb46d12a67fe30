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
// session. A saved sign-in that cannot work on this computer (books moved or copied
// from another account or folder) is dropped first, and signInNotKeptHere() set.
QCoro::Task<StartPlan> planStart(BackendClient* client);

// Whether the last start dropped a saved sign-in that this computer does not hold
// (process-wide; a start with a session clears it): the sign-in page says so.
bool& signInNotKeptHere();

// After the database is open: claims it for the user (wiping a former user's data),
// records the file, takes over a legacy saved-account list from the default database
// and exchanges the device-wide defaults.
QCoro::Task<> settleOpenedDatabase(AppDb& db, StartPlan plan);

}  // namespace qirvane
