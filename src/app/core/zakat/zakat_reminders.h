#pragma once
// Keeps a business's zakat reminders (ordinary reminder rows tagged "zakat:<year>:<day>")
// in step with the reminder slots of the next three Ramadans, or switches them off.
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

#include "db/tables/reminders.h"
#include "core/util/clock.h"

namespace qirvane {

class AppDb;
class ReminderRepo;

// Open zakat reminders of a business (pending, not deleted), in table order.
QList<db::Reminder> pendingZakatReminders(AppDb& db, const QString& businessId);
// True when the reminder (deleted rows included) carries a zakat tag.
bool isZakatReminder(AppDb& db, const QString& reminderId);

// Creates the missing reminders and cancels stale or repeated ones (on), or cancels
// every open one due after now (off); answers the number created. `noteFor` gives the
// note of Ramadan day 1, 11 or 21. Reminders already due are never touched.
int ensureZakatReminders(const QString& userId, const QString& businessId, AppDb& db,
                         const std::function<QString(int day)>& noteFor, bool on, ReminderRepo& reminders,
                         const QDateTime& now = qirvane::now());

}  // namespace qirvane
