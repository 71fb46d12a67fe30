#include "core/zakat/zakat_reminders.h"

#include <QHash>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/reminder_repo.h"
#include "core/zakat/ramadan.h"

namespace qirvane {

QList<db::Reminder> pendingZakatReminders(AppDb& db, const QString& businessId) {
  return query::queryList<db::RemindersTable>(
      db.connection(),
      QStringLiteral("SELECT * FROM reminders WHERE business_id = ? AND (tag = 'zakat' OR tag LIKE 'zakat:%') AND "
                     "deleted_at IS NULL AND status = 'pending'"),
      businessId);
}

bool isZakatReminder(AppDb& db, const QString& reminderId) {
  const auto rows =
      query::queryList<db::RemindersTable>(db.connection(), QStringLiteral("SELECT * FROM reminders WHERE id = ?"),
                                           reminderId);
  return !rows.isEmpty() && isZakatTag(rows.first().tag());
}

int ensureZakatReminders(const QString& userId, const QString& businessId, AppDb& db,
                         const std::function<QString(int)>& noteFor, bool on, ReminderRepo& reminders,
                         const QDateTime& now) {
  QList<db::Reminder> open;
  for (const auto& r : pendingZakatReminders(db, businessId))
    if (r.dueAt() > now) open.append(r);
  if (!on) {
    for (const auto& r : open) reminders.cancel(r, userId);
    return 0;
  }
  const QList<ZakatReminderSlot> targets = upcomingZakatReminders(now, 3);
  QHash<QString, QDateTime> dueByTag;
  for (const auto& t : targets) dueByTag.insert(t.tag(), t.dueAt);
  QSet<QString> kept;
  for (const auto& r : open) {
    const QString tag = r.tag().value_or(QString());
    const auto it = dueByTag.constFind(tag);
    const bool stale = it == dueByTag.constEnd() || std::llabs(r.dueAt().secsTo(*it)) > 20 * 3600;
    if (!stale && !kept.contains(tag)) {
      kept.insert(tag);
      continue;
    }
    reminders.cancel(r, userId);
  }
  int created = 0;
  for (const auto& t : targets) {
    if (kept.contains(t.tag())) continue;
    reminders.createReminder(userId, businessId, t.dueAt, noteFor ? noteFor(t.day) : QString(), t.tag());
    ++created;
  }
  return created;
}

}  // namespace qirvane
