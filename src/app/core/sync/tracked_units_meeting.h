#pragma once
// After a pull: a unit of a product kept by IMEI or serial number, sold on two devices
// while apart, is held by one sale only.
//
// Each device marks the unit sold by its own sale's stock movement; the unit's row then
// names one of them, as the backend kept it, and the other sale takes a unit out of stock
// that it no longer holds (the stock goes below the units there are). The row's own copy
// keeps no trace of the sale it lost, so a pulled page of units notes it as it replaces a
// version this device had sold (`noteUnitsTakenOver`, in the page's transaction), in
// `units_taken_over` (unit, movement).
//
// The meeting then settles each unit noted: of the live sale movements that took it
// (those noted and the one its row names), the one that reached the backend first (its
// stamp, then its id: the same order on every device) keeps it, but a staff member's sale
// gives it up to the owner's (the backend keeps the owner's copy of the unit whatever the
// order, so the staff device's line and the owner's devices decide alike); each other one is taken
// back (its sale stays with its amount, what the customer owes or paid is real), the unit
// is sold to the one kept, and the history of each other sale's entry says that the unit
// was sold on another device first; each other sale's line then costs what the units it
// still takes out of stock cost (nothing when none), in the profit figures too. A unit
// that arrives in the trash (its bill deleted on another device while it was in stock
// there) while a live sale here took it comes back sold to that sale, as a bill deleted
// after its unit sold leaves the unit sold. The writes go through the outbox with stamps taken
// from the rows (a second after the latest of the movements) and a history id derived
// from the unit and the movement, so the copies two devices push agree. Only a device of
// the business's owner writes them (another's would be refused), and a unit whose rows
// wait in the outbox waits for their push. A staff device whose own sale lost the unit's
// row writes that sale's history line only, naming the unit and its sale: the backend
// keeps the owner's copy of a unit either way (a staff member's write over another sale's
// is refused, and the owner's overwrites), so the owner's device would see no version
// replaced and never meet the unit. It notes the unit from the line it pulls
// (`noteUnitsToldTakenOver`), and there the sale the line names gives the unit up to the
// one the unit's row names: a line can make only its writer's own sale lose. A staff
// device sells a unit in stock again (its other sale gone) to its own sale. A unit in the
// trash that only a staff device's own sale took is brought back sold to it by the owner's
// device, from that sale's line saying so (`kept_from_the_trash`); the staff device meets
// the unit until it comes back sold. A sale noted
// beside the one the unit's row names counts only while it takes out of stock more units
// than the rows that name it.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/util/payload.h"

namespace qirvane {

class AppDb;

namespace sqlite {
class Connection;
}

namespace sync {

// The units among ids that this device holds sold, live, by a movement: unit -> movement.
// Read on the page's connection before the page is written.
QHash<QString, QString> unitsSoldHere(sqlite::Connection& c, const QStringList& ids);
// After the page is written: notes each unit of soldHere whose row now names another
// movement (or none) beside the movement that had sold it here.
void noteUnitsTakenOver(sqlite::Connection& c, const QHash<QString, QString>& soldHere);

// After a page of history lines is written: notes the unit and the sale named by each
// line a staff device wrote of a unit sold first elsewhere (`units_told`, with the line).
// The meeting brings that sale to the unit's, to give the unit up, only when the line
// holds: the unit sold to another live sale of its product, the sale named a live one of
// that product made by the line's writer that takes out more units than the rows naming
// it, and the line the one a meeting writes on that sale's entry. A line whose sale (its
// entry, its sale line) is not here yet waits for it, a few meetings at most; one whose unit no live
// sale holds here stands by until a sale here takes it or its own sale holds all it takes.
void noteUnitsToldTakenOver(sqlite::Connection& c, const QList<Payload>& rows);
// The refusals the meeting answers for, once the refused rows are taken back to the
// backend's versions: a unit this device sold whose write the backend refused because
// another sale holds it there, or because it is in the trash there while one live sale here
// took it, the user's own (noted for the meeting, which settles it and says so in the
// sale's history).
// Sent again it would be refused again, and nothing is lost. A refusal for any other
// reason (the unit changed there) stays.
void forgetRefusalsTheMeetingHolds(AppDb& db, const QString& table, const QStringList& ids, const QString& actorUserId);

// Whether a unit waits to be settled.
bool anyUnitTakenOver(AppDb& db);
// The units noted, as a select of their ids (column id); empty when none was ever noted.
QString unitsTakenOverSelect(AppDb& db);
// Settles the unit as above. Answers the tables written; the product goes to
// productsMoved when a movement was taken back or the unit changed hands.
QSet<QString> settleUnitTakenOver(AppDb& db, const QString& unitId, const QString& actorUserId, QSet<QString>& productsMoved);

}  // namespace sync
}  // namespace qirvane
