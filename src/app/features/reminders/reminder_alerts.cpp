/*
 * Watches one user's reminders in the active business and raises a notification as each pending,
 * dated one falls due. Row changes, preference changes and the timer all lead to check(), which
 * shows what fell due since the last check, moves the window forward and arms the timer again. A
 * change of business or app mode goes through rebuild(), which replaces the watches. The
 * notification carries a small JSON payload, which a tap turns back into a route.
 */
#include "features/reminders/reminder_alerts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/engage/tap_routing.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/providers/shared_providers.h"
#include "core/reminders/reminder_list.h"
#include "core/util/async.h"
#include "features/reminders/reminder_actions.h"
#include "features/reminders/reminder_form_logic.h"
#include "features/reminders/reminders_screen.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

using db::Reminder;

// The due time is part of the key, so a reminder moved to another time can alert again, while the
// same id and time alert once.
QString reminderAlertKey(const Reminder& r) {
  return r.id() + QLatin1Char('@') + QString::number(r.dueAt().toMSecsSinceEpoch());
}

QList<Reminder> reminderAlertsDue(const QList<Reminder>& rows, const QDateTime& since, const QDateTime& now,
                                  const QSet<QString>& shown) {
  QList<Reminder> out;
  for (const Reminder& r : rows) {
    if (!reminderIsPending(r) || reminderHasNoDate(r)) continue;
    // The window excludes its start and includes its end: from 10:00 to 10:05, a reminder due at
    // 10:00 belongs to the previous check and one due at 10:05 to this one.
    if (r.dueAt() <= since || r.dueAt() > now) continue;
    if (shown.contains(reminderAlertKey(r))) continue;
    out.append(r);
  }
  return out;
}

// Finds the earliest due time strictly after now; one due exactly now is left to
// reminderAlertsDue. Empty when nothing is ahead.
std::optional<QDateTime> nextReminderAlertAt(const QList<Reminder>& rows, const QDateTime& now) {
  std::optional<QDateTime> best;
  for (const Reminder& r : rows) {
    if (!reminderIsPending(r) || reminderHasNoDate(r) || r.dueAt() <= now) continue;
    if (!best || r.dueAt() < *best) best = r.dueAt();
  }
  return best;
}

QString reminderAlertPayload(const QString& reminderId) {
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("kind"), QStringLiteral("reminder")},
                                                     {QStringLiteral("reminder_id"), reminderId}})
                               .toJson(QJsonDocument::Compact));
}

// Answers nothing for text that isn't a JSON object, for another kind, or for a missing id, which
// reads as empty and fails the one-character minimum.
std::optional<QString> reminderAlertDestination(ProviderContainer& container, const QString& payload) {
  const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (o.value(QStringLiteral("kind")).toString() != u"reminder") return std::nullopt;
  const QString id = o.value(QStringLiteral("reminder_id")).toString();
  // An id is a plain token: nothing that could reach another route.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  if (!plain.match(id).hasMatch()) return std::nullopt;
  // The one tap router decides: the zakat page for a zakat reminder, else the reminder.
  const QJsonObject data{{QStringLiteral("reminder_id"), id}};
  return alertLocation(resolveAlertDestination(container, QStringLiteral("reminder"), data, false));
}

void openReminderAlert(ProviderContainer& container, const QString& payload) {
  if (const std::optional<QString> to = reminderAlertDestination(container, payload))
    AppRouter::instance().pushLocation(*to);
}

// The container is the parent and so owns this object. Starting the window at the current time
// keeps reminders that were already due from alerting at launch. Taps are hooked up only with the
// default notifications, not when a show function is passed in.
ReminderAlerts::ReminderAlerts(ProviderContainer& container, Show show)
    : QObject(&container), container_(&container), show_(std::move(show)) {
  setObjectName(QStringLiteral("reminderAlerts"));
  since_ = Clock::current().now();
  if (!show_) {
    show_ = [this](int id, const QString& title, const QString& body, const QString& payload) {
      spawn(LocalNotifications().show(id, title, body, payload), this, QStringLiteral("reminder alert"));
    };
    LocalNotifications().onTapped(this, [this](const QString& payload) {
      if (container_) openReminderAlert(*container_, payload);
    });
  }
  container.listen(activeBusinessIdProvider, this, [this](auto&) { rebuild(); });
  container.listen(appModeProvider, this, [this](auto&) { rebuild(); });
  rebuild();
}

ReminderAlerts::~ReminderAlerts() {
  if (timer_) TimerSource::current().cancel(timer_);
}

void ReminderAlerts::rebuild() {
  if (!container_) return;
  const std::optional<QString> biz =
      reminderScreensBlocked(*container_) ? std::nullopt : container_->read(activeBusinessIdProvider).value();
  const std::optional<QString> user = currentUserId();
  // The same business and user with a live watch needs no work; restarting would drop the loaded
  // rows for nothing.
  if (biz == biz_ && user == user_ && watch_) return;
  biz_ = biz;
  user_ = user;
  watch_.reset();
  prefs_.reset();
  rows_.clear();
  off_ = false;
  // With the rows just cleared, this only cancels the timer left from the previous business or
  // user.
  arm();
  if (!biz || !user) return;
  watch_ = watchMyRemindersInBackground(*container_, *biz, *user);
  watch_->listen(this, [this](const QList<Reminder>& rows) {
    rows_ = rows;
    check();
  });
  AppDb& db = container_->read(dbProvider);
  const QString uid = *user;
  prefs_ = db.watch<std::optional<QString>>([d = &db, uid]() -> std::optional<QString> {
    return query::scalarOpt<QString>(d->connection(),
                                     QStringLiteral("SELECT notification_prefs FROM profiles WHERE user_id = ? LIMIT 1"), uid);
  });
  prefs_->listen(this, [this](const std::optional<QString>& prefs) {
    off_ = reminderAlertsOff(prefs.value_or(QStringLiteral("{}")));
    check();
  });
}

void ReminderAlerts::check() {
  const QDateTime now = Clock::current().now();
  const Strings& s = currentStrings();
  for (const Reminder& r : reminderAlertsDue(rows_, since_, now, shown_)) {
    // Marked before the switch is looked at, so turning alerts back on doesn't bring up reminders
    // that fell due meanwhile.
    shown_.insert(reminderAlertKey(r));
    // Switched off: the reminder is passed over, not saved for later.
    if (off_) continue;
    QString body = r.note().value_or(QString()).trimmed();
    const QString headline = reminderHeadline(s, r);
    // A note that merely repeats the headline gives way to the due date, as an empty note does.
    if (body == headline) body.clear();
    // The mask keeps the hash within a non-negative int, and the id depends on the reminder alone,
    // not on its due time.
    show_(int(qHash(r.id()) & 0x7fffffff), headline,
          body.isEmpty() ? reminderDateLabel(r.dueAt(), now.toLocalTime(), systemUses24HourClock()) : body,
          reminderAlertPayload(r.id()));
  }
  // The window's start never moves back, even when the system clock does.
  since_ = std::max(since_, now);
  arm();
}

// Replaces any running timer, so at most one is pending. For a reminder 2.5 hours away the waits
// are 1 hour, 1 hour and 30 minutes, with check() arming the next after each.
void ReminderAlerts::arm() {
  if (timer_) TimerSource::current().cancel(timer_);
  timer_ = 0;
  const QDateTime now = Clock::current().now();
  armedFor_ = nextReminderAlertAt(rows_, now);
  if (!armedFor_) return;
  // Long waits are taken in steps, so a clock change is noticed within the hour.
  const qint64 wait = std::min<qint64>(now.msecsTo(*armedFor_), 3'600'000);
  timer_ = TimerSource::current().start(std::max<qint64>(wait, 0), this, [this] {
    // Cleared first, because check() ends in arm(), which would otherwise cancel a timer that has
    // already fired.
    timer_ = 0;
    check();
  });
}

// Can be called repeatedly: the object name set in the constructor is how a running instance is
// found among the container's direct children.
ReminderAlerts* startReminderAlerts(ProviderContainer& container) {
  if (auto* running = container.findChild<ReminderAlerts*>(QStringLiteral("reminderAlerts"), Qt::FindDirectChildrenOnly))
    return running;
  return new ReminderAlerts(container);
}

}  // namespace qirvane
