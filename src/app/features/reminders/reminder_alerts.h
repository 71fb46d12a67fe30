#pragma once
// Desktop notifications of the user's own reminders while the program runs: a
// pending dated reminder that falls due is shown once through the system tray,
// unless the user switched reminder alerts off. A click opens the reminder.
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"
#include "db/tables/reminders.h"

namespace qirvane {

// The reminders that fell due in (since, now]: pending, dated, not yet shown (keyed
// by id and due time, so a repeating one that moved on is shown again).
QList<db::Reminder> reminderAlertsDue(const QList<db::Reminder>& rows, const QDateTime& since, const QDateTime& now,
                                      const QSet<QString>& shown);
// The earliest due time after now of a pending dated reminder.
std::optional<QDateTime> nextReminderAlertAt(const QList<db::Reminder>& rows, const QDateTime& now);
QString reminderAlertKey(const db::Reminder& reminder);
// The payload a reminder's notification carries: {"kind":"reminder","reminder_id":...}.
QString reminderAlertPayload(const QString& reminderId);

// Where a clicked notification leads, as the app's one tap router decides it: the zakat
// page for a zakat reminder, "/reminder/<id>" for the user's own; none for anything else.
std::optional<QString> reminderAlertDestination(ProviderContainer& container, const QString& payload);
// Opens the destination of a clicked notification through the router.
void openReminderAlert(ProviderContainer& container, const QString& payload);

class ReminderAlerts : public QObject {
  Q_OBJECT
 public:
  using Show = std::function<void(int id, const QString& title, const QString& body, const QString& payload)>;
  // show: the notification sink (the tray's facade when empty).
  explicit ReminderAlerts(ProviderContainer& container, Show show = {});
  ~ReminderAlerts() override;
  // Looks again now (the timer and every change of the reminders call it).
  void check();
  int shownCount() const { return int(shown_.size()); }
  std::optional<QDateTime> armedFor() const { return armedFor_; }

 private:
  void rebuild();
  void arm();

  QPointer<ProviderContainer> container_;
  Show show_;
  QDateTime since_;
  QSet<QString> shown_;
  QList<db::Reminder> rows_;
  bool off_ = false;
  std::optional<QString> biz_, user_;
  std::optional<QDateTime> armedFor_;
  TimerId timer_ = 0;
  std::shared_ptr<BackgroundWatch<QList<db::Reminder>>> watch_;
  std::shared_ptr<Watch<std::optional<QString>>> prefs_;
};

// Starts the alerts of a container once (a child of the container); answers them.
ReminderAlerts* startReminderAlerts(ProviderContainer& container);

}  // namespace qirvane
