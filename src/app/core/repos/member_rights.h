#pragma once
// The right a member's write needs, read inside the write's own transaction from his
// membership row as it stands there: a right taken away or a membership ended while a
// form was open refuses the write that form makes, whatever the form itself read.
#include <QString>

namespace qirvane {

class AppDb;

// Whether the acting user may take the action named by the permission key in the
// business. The business's owner may do anything; a member only what his live, active
// row grants (an ended or turned-off membership grants nothing). A user with no
// membership row at all in the business is not refused here: the owner's own devices
// keep none for him, and a member's device holds his row from its first pull.
// Call it inside the transaction of the write it guards.
bool memberMayWrite(AppDb& db, const QString& businessId, const QString& actorUserId, const QString& key);

}  // namespace qirvane
