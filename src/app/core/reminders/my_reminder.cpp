/*
 * Looks up one reminder by id and passes its kind and tag to the shared row rule, with a missing
 * row or an exception ending as false.
 */
#include "core/reminders/my_reminder.h"

#include <exception>

#include "core/db/app_db.h"
#include "core/reminders/reminder_rules.h"
#include "core/util/log.h"

namespace qirvane {

QCoro::Task<bool> isMyReminder(AppDb& db, QString reminderId) {
  bool mine = false;
  try {
    auto s = db.connection().prepare(QStringLiteral("SELECT kind, tag, deleted_at FROM reminders WHERE id = ?"));
    s->bind(1, reminderId);
    if (s->step()) {
      const QString kind = s->text(0);
      const std::optional<QString> tag = s->isNull(1) ? std::nullopt : std::optional<QString>(s->text(1));
      const bool deleted = !s->isNull(2);
      // Deletion is ruled out here, so no deletion time has to be passed on.
      mine = !deleted && isMyReminderRow(kind, tag, std::nullopt);
    }
    s->reset();
  } catch (const std::exception& e) {
    logLine("[reminders] ", QStringLiteral("reading reminder %1 failed: %2").arg(reminderId, QString::fromUtf8(e.what())));
    // mine may already be true if the exception came after the row test.
    mine = false;
  }
  co_return mine;
}

}  // namespace qirvane
