#pragma once
// A member's place in a shop ended while he was signed in: the owner removed him or
// turned his access off. The backend then ends his sign-in with a refusal naming which
// end it was; the sync engine notes it here, with the changes the device had not sent,
// and the program tells him before it leaves the shop (instead of a bare sign-out).
#include <QString>

#include <exception>
#include <optional>

namespace qirvane {

class AppDb;

struct AccessEnd {
  QString userId;
  bool removed = false;  // removed from the shop; otherwise turned off
  qint64 unsent = 0;     // changes of this device the shop never got
  friend bool operator==(const AccessEnd&, const AccessEnd&) = default;
};

// "removed" or "turned off" when the refusal is the end of the caller's membership.
std::optional<bool> accessEndRemoved(const std::exception& error);

// The changes waiting in the device's outbox: one user action counts once.
qint64 unsentChanges(AppDb& db);

// The end last met, until the program has told the user (process-wide: it outlives
// the session it ended).
void noteAccessEnd(const AccessEnd& end);
std::optional<AccessEnd> pendingAccessEnd();
std::optional<AccessEnd> takeAccessEnd();

// The words the user is shown: "Your access has been turned off. Contact the shop
// owner." and, when some were not sent, how many.
QString accessEndText(const AccessEnd& end);

}  // namespace qirvane
