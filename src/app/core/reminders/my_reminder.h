#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace qirvane {

class AppDb;

// True when the reminders table holds a live row with this id that is the user's own
// note to self (kind "self", no tag). A missing row, any failed condition and any
// failed read give false: a notification tap must never open a feature's own
// tagged reminder as a note.
QCoro::Task<bool> isMyReminder(AppDb& db, QString reminderId);

}  // namespace qirvane
