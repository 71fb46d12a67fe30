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
//
// Finding the shared numbers reads every row of both tables: that read runs off the UI
// thread (sharedNumbers on a read connection); each number found is renumbered in a
// transaction of its own on the UI connection, which reads its rows again, so a number a
// write made unique meanwhile is left alone.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

class AppDb;

namespace sqlite {
class Connection;
}

namespace sync {

// A number that two live rows of one series share.
struct SharedNumber {
  QString table, businessId;
  qint64 number = 0;
  std::optional<QString> prefix, suffix;  // as the series compares them (upper case)
};
// The numbers the businesses of the owner's rows share, in the order they are settled.
QList<SharedNumber> sharedNumbers(sqlite::Connection& c, const QString& ownerUserId);

// Renumbers every later live row of the number that still shares it, in one transaction
// on the UI connection (a turn of its own). Answers the tables it wrote (empty when none).
QStringList renumberSharedNumber(AppDb& db, const QString& actorUserId, const SharedNumber& shared);
// Every shared number at once, on the UI connection.
QStringList renumberSharedNumbers(AppDb& db, const QString& actorUserId);

// The history line a meeting step writes for a row it changed: its id derived by the step
// from the rows and its time the rows' own, so that every device writes the one line alike.
struct MeetingLine {
  QString id, businessId, table, rowId;
  std::optional<QString> entryId;
  QString actor;
  Payload before, after;
  qint64 at = 0;  // seconds since the epoch
};
// Stored (in place of one of that id) and queued for the push, in the caller's transaction.
void writeMeetingLine(AppDb& db, const MeetingLine& line);

}  // namespace sync
}  // namespace qirvane
