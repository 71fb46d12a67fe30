#pragma once
// After a pull: numbers that are unique within a business (a khata's number, a
// product's number within its series of prefix and suffix) stay unique when two
// devices gave the same one while apart. Each checks only its own rows as it writes,
// so after the meeting two live rows may share one; the one made later (by its
// created_at, then id) takes the next number of the series (the highest taken, trashed
// rows included, plus one) and a history line saying why. Every device applies the
// same rule to the same rows, with stamps and a history id derived from them, so the
// copies that two devices push agree. Only a device of the business's owner writes it
// (another's write would be refused); a staff device waits for the owner's. A row without
// a number (0, or none) shares nothing.
#include <QString>
#include <QStringList>

namespace qirvane {

class AppDb;

namespace sync {

// Renumbers every later live row of a shared number, in one transaction on the UI
// connection. Answers the tables it wrote (empty when every number was unique).
QStringList renumberSharedNumbers(AppDb& db, const QString& actorUserId);

}  // namespace sync
}  // namespace qirvane
