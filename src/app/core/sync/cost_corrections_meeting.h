#pragma once
// A bill's rate corrections after a meeting: each edit of a bill's lines books, per cost
// pool, the part of a rate change that fell on pieces already sold, for the version of
// the bill it wrote. Two devices that edit one bill apart each book for their own
// version; after the meeting the bill's lines and stock are those of one version, and
// its live corrections are exactly those booked along the versions that led to it. A
// correction booked for a version that lost (or for a later version of the same device
// built on one that lost) goes to the trash, on every device alike: the rows alone say
// which movement replaced which and which version each correction was booked for
// (bill_stock_ids.h), a version that took a pool's stock off the bill by the movement it
// took off. A correction whose version the rows do not tell (booked before the ids were
// derived) is left as it is.
#include <QSet>
#include <QString>

namespace qirvane {

class AppDb;

namespace sync::meet {

// The corrections of the bill of the purchase_items row given. Answers the tables written.
QSet<QString> reconcileRateFixes(AppDb& db, const QString& itemId, const QString& actor);

}  // namespace sync::meet
}  // namespace qirvane
