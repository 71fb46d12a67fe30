/*
 * Sorts reminders into time buckets, words their labels and narrows a list by a filter. Day
 * questions go through localDay() and dayDiff(), so buckets, "Today" labels and date ranges agree
 * on where a day begins. A reminder without a date is tested for before its due time is used,
 * because the stored marker would otherwise count as a real day far ahead. ReminderFilter is
 * changed by building copies, and applyReminderFilter() then runs each row through its tests,
 * reusing the bucket, range and photo helpers.
 */
#include "core/reminders/reminder_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include "core/format/date_format.h"
#include "core/l10n/strings.h"
#include "core/reminders/reminder_rules.h"

namespace qirvane {

namespace {

// Converting first matters for times held in UTC: 20:30 UTC on 4 March is already 5 March on a
// clock at UTC+5.
QDate localDay(const QDateTime& t) { return t.toLocalTime().date(); }

// Whole days between the two calendar days. Calendar days rather than midnights
// divided by 24 hours: a day with a daylight-saving change is 23 or 25 hours long and
// must still count as one day.
qint64 dayDiff(const QDateTime& due, const QDateTime& now) { return localDay(now).daysTo(localDay(due)); }

}  // namespace

bool reminderHasNoDate(const db::Reminder& r) { return r.noDue() || isNoDueSentinel(r.dueAt()); }
bool reminderIsDone(const db::Reminder& r) { return r.status() == u"done"; }
bool reminderIsPending(const db::Reminder& r) { return r.status() == u"pending"; }

// With now at 10:00 on 5 March, a reminder due at 9:00 that day is late and one due at 10:00 is
// today. 6 March is tomorrow, 7 to 12 March (k from 2 to 7) is week, and 13 March (k = 8) is
// later.
ReminderBucket reminderBucket(const db::Reminder& r, const QDateTime& now) {
  if (reminderHasNoDate(r)) return ReminderBucket::noDate;
  const qint64 k = dayDiff(r.dueAt(), now);
  if (k < 0) return ReminderBucket::late;
  if (k == 0) return r.dueAt() < now ? ReminderBucket::late : ReminderBucket::today;
  if (k == 1) return ReminderBucket::tomorrow;
  return k > 7 ? ReminderBucket::later : ReminderBucket::week;
}

QList<ReminderGroup> groupReminders(const QList<db::Reminder>& list, const QDateTime& now) {
  // The enum value is the array index, so kReminderBuckets must list each enumerator once; a value
  // missing there would index past the end and never reach the output.
  QList<db::Reminder> byBucket[std::size(kReminderBuckets)];
  for (const db::Reminder& r : list) byBucket[static_cast<int>(reminderBucket(r, now))].append(r);
  QList<ReminderGroup> out;
  for (ReminderBucket b : kReminderBuckets)
    if (!byBucket[static_cast<int>(b)].isEmpty()) out.append({b, byBucket[static_cast<int>(b)]});
  return out;
}

QString reminderDateLabel(const QDateTime& time, const QDateTime& now, bool twentyFourHour) {
  const QDateTime t = time.toLocalTime();
  // Both years are read in local time, so around New Year the label follows the user's calendar.
  const QString date = t.date().year() == now.toLocalTime().date().year() ? formatDateShort(t) : formatDate(t);
  return date + QStringLiteral(", ") + formatClock(t, twentyFourHour);
}

QString reminderWhenLabel(const Strings& s, const db::Reminder& r, const QDateTime& now, bool twentyFourHour) {
  if (reminderHasNoDate(r)) return keyedText(s, "rmNoDate", "No date");
  // The day word and the clock text both come from this local time, so they cannot disagree near
  // midnight.
  const QDateTime t = r.dueAt().toLocalTime();
  const qint64 k = dayDiff(t, now);
  QString day;
  if (k == 0) day = keyedText(s, "rmBucketToday", "Today");
  else if (k == 1) day = keyedText(s, "rmBucketTomorrow", "Tomorrow");
  else if (k == -1) day = s[Txt::ledYesterday];
  else day = t.date().year() == now.toLocalTime().date().year() ? formatDateShort(t) : formatDateShortYear(t);
  return day + QStringLiteral(", ") + formatClock(t, twentyFourHour);
}

std::optional<QString> reminderRepeatLabel(const Strings& s, const std::optional<QString>& rule) {
  if (!rule) return std::nullopt;
  if (*rule == u"daily") return keyedText(s, "rmDaily", "Every day");
  if (*rule == u"weekly") return keyedText(s, "rmWeekly", "Every week");
  if (*rule == u"monthly") return keyedText(s, "rmMonthly", "Every month");
  if (*rule == u"yearly") return keyedText(s, "rmYearly", "Every year");
  return std::nullopt;
}

QString reminderHeadline(const Strings& s, const db::Reminder& r) {
  const QString title = r.title().value_or(QString()).trimmed();
  if (!title.isEmpty()) return title;
  // Trimming the whole note first drops leading blank lines, so the first line taken below has
  // text in it.
  const QString note = r.note().value_or(QString()).trimmed();
  if (note.isEmpty()) return keyedText(s, "rmTitle", "My reminders");
  QString line = note.section(QLatin1Char('\n'), 0, 0).trimmed();
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // The size counts UTF-16 units: 80 plain letters stay whole, while 81 become 79 plus the
  // ellipsis, again 80.
  if (line.size() <= 80) return line;
  // The first 79 code points: a surrogate pair is never split.
  qsizetype end = 0;
  for (int points = 0; points < 79 && end < line.size(); ++points)
    end += line.at(end).isHighSurrogate() && end + 1 < line.size() && line.at(end + 1).isLowSurrogate() ? 2 : 1;
  return line.left(end) + QStringLiteral("…");
}

QString reminderBucketLabel(const Strings& s, ReminderBucket bucket) {
  switch (bucket) {
    case ReminderBucket::late: return keyedText(s, "rmLate", "Late");
    case ReminderBucket::today: return keyedText(s, "rmBucketToday", "Today");
    case ReminderBucket::tomorrow: return keyedText(s, "rmBucketTomorrow", "Tomorrow");
    case ReminderBucket::week: return keyedText(s, "rmBucketWeek", "This week");
    case ReminderBucket::later: return keyedText(s, "rmBucketLater", "Later");
    // noDate leaves the switch for the return below it, which also gives every path a value.
    case ReminderBucket::noDate: break;
  }
  return keyedText(s, "rmNoDate", "No date");
}

QStringList decodeReminderImages(const QString& json) {
  QStringList out;
  if (json.isEmpty()) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
  // Malformed text parses to a null document, which is not an array and ends here. Inside an
  // array, entries that are not strings are dropped: ["a", 3, "b"] gives a and b.
  if (!doc.isArray()) return out;
  for (const QJsonValue& v : doc.array())
    if (v.isString()) out.append(v.toString());
  return out;
}

// An empty list is stored as "[]", which decodes back to an empty list.
QString encodeReminderImages(const QStringList& images) {
  return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(images)).toJson(QJsonDocument::Compact));
}

// Counts groups, not fields: dueFrom and dueTo together add one. The done switch and the search
// text are not counted.
int ReminderFilter::activeCount() const {
  int n = 0;
  if (bucket || dueFrom || dueTo) ++n;
  if (madeFrom || madeTo) ++n;
  if (repeating) ++n;
  if (personId || hasPerson) ++n;
  if (withPhotos) ++n;
  return n;
}

// A clearing flag wins over a new value for the same group, and a new value wins over the old one.
ReminderFilter ReminderFilter::copyWith(const ReminderFilterChange& c) const {
  ReminderFilter f = *this;
  f.done = c.done.value_or(done);
  f.query = c.query.value_or(query);
  f.withPhotos = c.withPhotos.value_or(withPhotos);
  const bool rangeGiven = c.dueFrom || c.dueTo;
  // Choosing a bucket drops the range and giving either end of a range drops the bucket. From
  // bucket today, a change with dueFrom 1 March leaves no bucket and a range starting that day. A
  // change holding both leaves neither.
  f.bucket = c.clearDue || rangeGiven ? std::nullopt : (c.bucket ? c.bucket : bucket);
  f.dueFrom = c.clearDue || c.bucket ? std::nullopt : (c.dueFrom ? c.dueFrom : dueFrom);
  f.dueTo = c.clearDue || c.bucket ? std::nullopt : (c.dueTo ? c.dueTo : dueTo);
  f.madeFrom = c.clearMade ? std::nullopt : (c.madeFrom ? c.madeFrom : madeFrom);
  f.madeTo = c.clearMade ? std::nullopt : (c.madeTo ? c.madeTo : madeTo);
  f.repeating = c.clearRepeat ? std::nullopt : (c.repeating ? c.repeating : repeating);
  f.personId = c.clearPerson ? std::nullopt : (c.personId ? c.personId : personId);
  f.hasPerson = c.clearPerson ? std::nullopt : (c.hasPerson ? c.hasPerson : hasPerson);
  return f;
}

// withPhotos is a plain bool with no clearing flag, so it is switched off by value.
ReminderFilter ReminderFilter::cleared() const {
  return copyWith({.withPhotos = false, .clearDue = true, .clearMade = true, .clearRepeat = true, .clearPerson = true});
}

bool reminderDayInRange(const QDateTime& time, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const QDate d = localDay(time);
  if (from && d < *from) return false;
  if (to && d > *to) return false;
  return true;
}

QList<db::Reminder> applyReminderFilter(const QList<db::Reminder>& list, const ReminderFilter& f,
                                        const PartyNameOf& nameOf, const QDateTime& now) {
  const QString q = f.query.trimmed().toLower();
  QList<db::Reminder> out;
  for (const db::Reminder& r : list) {
    // Done and pending are tested separately, so a row with any other status shows in neither
    // list.
    if (f.done ? !reminderIsDone(r) : !reminderIsPending(r)) continue;
    if (!q.isEmpty()) {
      // The newline keeps a search from matching across the seam: title "buy" and note "milk" are
      // not found by "buymilk".
      const QString text = (r.title().value_or(QString()) + u'\n' + r.note().value_or(QString())).toLower();
      // nameOf may be an empty function, so it is tested before the call; without it only title
      // and note are searched.
      const bool byParty = r.partyId() && nameOf && nameOf(*r.partyId()).toLower().contains(q);
      if (!text.contains(q) && !byParty) continue;
    }
    if (f.bucket && reminderBucket(r, now) != *f.bucket) continue;
    if (f.dueFrom || f.dueTo) {
      // Without the no-date test, the marker in 2999 would pass a range that has only a start.
      if (reminderHasNoDate(r) || !reminderDayInRange(r.dueAt(), f.dueFrom, f.dueTo)) continue;
    }
    if ((f.madeFrom || f.madeTo) && !reminderDayInRange(r.createdAt(), f.madeFrom, f.madeTo)) continue;
    if (f.repeating) {
      const bool repeats = r.repeatRule() && !r.repeatRule()->isEmpty();
      if (repeats != *f.repeating) continue;
    }
    // A chosen person outranks hasPerson, which is looked at only when no person is set.
    if (f.personId) {
      if (r.partyId() != f.personId) continue;
    } else if (f.hasPerson) {
      const bool about = r.partyId() && !r.partyId()->isEmpty();
      if (about != *f.hasPerson) continue;
    }
    // This test parses JSON, and standing last it runs only for rows that passed the others.
    if (f.withPhotos && decodeReminderImages(r.imagesJson()).isEmpty()) continue;
    out.append(r);
  }
  return out;
}

std::pair<QDate, QDate> monthRange(int year, int month) {
  const QDate first(year, month, 1);
  // Stepping back from the next month's first day finds the length: for February 2024, 1 March
  // less a day is the 29th.
  return {first, first.addMonths(1).addDays(-1)};
}

// The C locale keeps month names in English whatever the system language.
QString monthYearLabel(const QDate& date) { return QLocale::c().toString(date, QStringLiteral("MMMM yyyy")); }

QString reminderRangeText(const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const auto fmt = [](const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); };
  if (!from && !to) return {};
  if (!from) return QStringLiteral("≤ ") + fmt(*to);
  if (!to) return QStringLiteral("≥ ") + fmt(*from);
  // 1 to 31 March 2025 reads "March 2025"; 1 to 30 March misses the month's last day and is
  // written as two dates.
  if (from->day() == 1 && *to == monthRange(from->year(), from->month()).second) return monthYearLabel(*from);
  return fmt(*from) + QStringLiteral(" – ") + fmt(*to);
}

}  // namespace qirvane
