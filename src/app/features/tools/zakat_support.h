#pragma once
// What the zakat tool keeps outside its screen: the owner's own worth and the
// reminder switch (per-user preferences of the business), the next reminder, the
// note of a reminder, and the keeper that brings the business's zakat reminders in
// step once per business and run of the program.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "core/insights/insight_math.h"
#include "core/zakat/ramadan.h"
#include "core/util/clock.h"

namespace qirvane {

class ProviderContainer;
class Strings;

QString zakatWorthPrefKey(const QString& businessId);
// Today to today under the period name "worth": the key of the day's worth parts.
InsightRange zakatTodayRange();
// The first reminder time of the coming two Ramadans after now; none when there is none.
std::optional<ZakatReminderSlot> nextZakatReminder(const QDateTime& now = qirvane::now());
// The note of the reminder of a Ramadan day, in the user's language.
QString zakatWish(const Strings& s, int day);

// Stores the own worth (none clears it) for the active business; nothing without one.
void setZakatCustomWorth(ProviderContainer& c, const std::optional<qint64>& worthPaisa);
// Stores the switch, then brings the reminders in step with it. Needs an active
// business and a signed-in user, else does nothing. Errors reach the caller.
void setZakatRemindersOn(ProviderContainer& c, bool on, const std::function<QString(int day)>& labelFor);
// Brings the active business's reminders in step with its stored switch (owner, business
// and signed-in user needed); answers false when it could not run.
bool syncZakatReminders(ProviderContainer& c, const std::function<QString(int day)>& labelFor);

// Runs the reminder sync when a business becomes active in the shopkeeper mode with a
// signed-in user; only the last business is remembered, so staying on it ensures
// nothing more, while switching away and back ensures its reminders again.
class ZakatReminderKeeper : public QObject {
  Q_OBJECT
 public:
  explicit ZakatReminderKeeper(ProviderContainer& container);
  // Looks again (a change of business or app mode calls it).
  void check();
  const std::optional<QString>& last() const { return last_; }

 private:
  QPointer<ProviderContainer> container_;
  std::optional<QString> last_;
};

// Starts the keeper of a container once (a child of the container); answers it.
ZakatReminderKeeper* startZakatReminders(ProviderContainer& container);

}  // namespace qirvane
