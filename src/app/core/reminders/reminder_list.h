#pragma once
// The rules every reminder screen shares: the time bucket of a reminder, grouping a
// list by bucket, the labels of a row, the list's filter and how it is applied, and
// the stored form of a reminder's photos. Pure functions; "now" is always passed in
// as local time so callers and tests decide the clock.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "db/tables/reminders.h"

namespace qirvane {

class Strings;

// In the order of the sections on screen and of the filter's bucket chips.
enum class ReminderBucket { late, today, tomorrow, week, later, noDate };
inline constexpr ReminderBucket kReminderBuckets[] = {ReminderBucket::late,  ReminderBucket::today,
                                                      ReminderBucket::tomorrow, ReminderBucket::week,
                                                      ReminderBucket::later, ReminderBucket::noDate};

// No date: the flag is set or the stored due time is the no-date marker.
bool reminderHasNoDate(const db::Reminder& reminder);
bool reminderIsDone(const db::Reminder& reminder);
bool reminderIsPending(const db::Reminder& reminder);

ReminderBucket reminderBucket(const db::Reminder& reminder, const QDateTime& now);

using ReminderGroup = std::pair<ReminderBucket, QList<db::Reminder>>;
// One pair per non-empty bucket in bucket order; the input order is kept within a bucket.
QList<ReminderGroup> groupReminders(const QList<db::Reminder>& list, const QDateTime& now);

// "5 Mar, 3:05 PM" in the same year as now, else "05/03/2024, 3:05 PM".
QString reminderDateLabel(const QDateTime& time, const QDateTime& now, bool twentyFourHour);
// "Today, 9:00 AM", "Tomorrow, ...", "Yesterday, ...", "5 Mar, ..." / "5 Mar 2024, ..."; "No date".
QString reminderWhenLabel(const Strings& s, const db::Reminder& reminder, const QDateTime& now, bool twentyFourHour);
// "Every day" and so on; none for an unknown rule (no repeat chip then).
std::optional<QString> reminderRepeatLabel(const Strings& s, const std::optional<QString>& rule);
// The topic, else the first line of the details (cut at 80), else "My reminders".
QString reminderHeadline(const Strings& s, const db::Reminder& reminder);
QString reminderBucketLabel(const Strings& s, ReminderBucket bucket);

// The photo references of images_json; anything malformed gives an empty list.
QStringList decodeReminderImages(const QString& json);
QString encodeReminderImages(const QStringList& images);

// What the reminders list shows. A bucket and a due range never stand together.
struct ReminderFilterChange;
struct ReminderFilter {
  bool done = false;
  QString query;
  std::optional<ReminderBucket> bucket;
  std::optional<QDate> dueFrom;
  std::optional<QDate> dueTo;
  std::optional<QDate> madeFrom;
  std::optional<QDate> madeTo;
  std::optional<bool> repeating;
  std::optional<QString> personId;
  std::optional<bool> hasPerson;
  bool withPhotos = false;

  // Active groups, 0 to 5: due (bucket or range), made range, repeat, person, photos.
  int activeCount() const;
  ReminderFilter copyWith(const ReminderFilterChange& change) const;
  // Every group cleared; the list choice and the search text stay.
  ReminderFilter cleared() const;
  bool operator==(const ReminderFilter&) const = default;
};

// The arguments of copyWith: an absent value keeps the old one; a group goes back to
// none only through its clearing flag.
struct ReminderFilterChange {
  std::optional<bool> done;
  std::optional<QString> query;
  std::optional<ReminderBucket> bucket;
  std::optional<QDate> dueFrom;
  std::optional<QDate> dueTo;
  std::optional<QDate> madeFrom;
  std::optional<QDate> madeTo;
  std::optional<bool> repeating;
  std::optional<QString> personId;
  std::optional<bool> hasPerson;
  std::optional<bool> withPhotos;
  bool clearDue = false;
  bool clearMade = false;
  bool clearRepeat = false;
  bool clearPerson = false;
};

// Days only, inclusive at both ends; an absent end does not limit.
bool reminderDayInRange(const QDateTime& time, const std::optional<QDate>& from, const std::optional<QDate>& to);

using PartyNameOf = std::function<QString(const QString& partyId)>;
// The reminders that pass every group of the filter, input order kept.
QList<db::Reminder> applyReminderFilter(const QList<db::Reminder>& list, const ReminderFilter& filter,
                                        const PartyNameOf& nameOf, const QDateTime& now);

// First and last day of a month (December rolls into the next year's January).
std::pair<QDate, QDate> monthRange(int year, int month);
// "March 2025".
QString monthYearLabel(const QDate& date);
// The filter badge of a date range: "", "≤ d", "≥ d", "March 2025" for a whole month, "d – d".
QString reminderRangeText(const std::optional<QDate>& from, const std::optional<QDate>& to);

}  // namespace qirvane
