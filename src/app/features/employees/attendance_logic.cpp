/*
 * Turns attendance marks into the words, colours, dates and new marks that the register shows and
 * stores. The free functions build their results from their arguments alone: stored punches are
 * parsed into stretches, a punch or an edit changes the list, and attendanceMarkOfSessions packs
 * it into a mark to write. AttendanceDayFeeds is the part with state: follow opens one read per
 * day, each read fills its own feed, and marksOf hands out what has arrived. A day must be
 * followed before marksOf can answer for it.
 */
#include "features/employees/attendance_logic.h"

#include <algorithm>

#include "core/employees/employee_ledger.h"
#include "core/employees/salary_periods.h"
#include "core/l10n/strings.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

using db::Employee;
using db::EmployeeAttendance;

QString attendanceStatusLabel(const Strings& s, const QString& status) {
  if (status == u"present") return keyedText(s, "empPresent", "Present");
  if (status == u"half") return keyedText(s, "empHalf", "Half day");
  if (status == u"absent") return keyedText(s, "empAbsent", "Absent");
  if (status == u"leave") return keyedText(s, "empLeave", "Leave");
  if (status == u"off") return keyedText(s, "empOff", "Weekly off");
  if (status == u"holiday") return keyedText(s, "empHoliday", "Holiday");
  return status;
}

QColor attendanceStatusColor(const QString& status) {
  if (status == u"present") return money().positive;
  if (status == u"half") return sky().warn;
  if (status == u"absent") return money().negative;
  if (status == u"leave") return sky().brand;
  // Weekly off, holiday and any status not named above share the muted colour.
  return sky().muted;
}

QString attendanceStatusLine(const Strings& s, const Employee& e, const std::optional<EmployeeAttendance>& row) {
  if (!row) {
    // Trimmed first, so a designation of spaces alone counts as none and the line falls back to
    // "Not marked".
    const QString work = e.designation().value_or(QString()).trimmed();
    return work.isEmpty() ? keyedText(s, "empNotMarked", "Not marked") : work;
  }
  QStringList parts{attendanceStatusLabel(s, row->status())};
  const QList<PunchSession> sessions = parsePunches(row->punches(), row->inAt(), row->outAt());
  if (sessions.size() == 1) {
    const PunchSession& p = sessions.first();
    // A stretch still open has no out, so an ellipsis stands after the arrow in its place.
    parts << punchHhmm(p.in) + QStringLiteral(" \u2192 ") + (p.out ? punchHhmm(*p.out) : QStringLiteral("\u2026"));
  } else if (sessions.size() > 1) {
    QString times = keyedText(s, "empNTimes", "{n} in/out").replace(QStringLiteral("{n}"), QString::number(sessions.size()));
    if (!sessions.last().out)
      times += QStringLiteral(" \u00B7 ") + keyedText(s, "empStillIn", "still inside") + QLatin1Char(' ') + punchHhmm(sessions.last().in);
    parts << times;
  }
  // The two parts are added back together: 480 minutes and 30 of overtime show as 510 minutes'
  // worth of hours. A total of zero adds nothing to the line.
  const qint64 worked = row->minutes().value_or(0) + row->overtimeMinutes().value_or(0);
  if (worked > 0) parts << employeeHoursWord(s, worked);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QList<int> sharedWeekOffs(const QList<Employee>& employees) {
  if (employees.isEmpty()) return {};
  QList<int> shared;
  bool first = true;
  for (const Employee& e : employees) {
    const auto legacy = e.weekOff() ? std::optional<int>(int(*e.weekOff())) : std::nullopt;
    const QList<int> days = parseWeekOffs(e.weekOffs(), legacy);
    // The first employee needs a flag of his own, since an empty list may also mean that nothing
    // is shared any more. With days {5, 6} and then {6}, the result is {6}.
    if (first) {
      shared = days;
      first = false;
      continue;
    }
    QList<int> keep;
    for (int d : shared)
      if (days.contains(d)) keep << d;
    shared = keep;
  }
  std::sort(shared.begin(), shared.end());
  return shared;
}

QDate attendanceDayFor(const QDate& today, int page) {
  // With the last page 366, page 365 is one day back, and a page outside 0..366 is held to the
  // nearest end.
  return today.addDays(std::clamp(page, 0, kAttendanceLastPage) - kAttendanceLastPage);
}

int attendancePageFor(const QDate& today, const QDate& day) {
  // Yesterday is 1 day before today, so 366 - 1 gives page 365; tomorrow gives 367, held to 366.
  // The clamp runs in 64 bits, so a far date is held before it is narrowed to int.
  return int(std::clamp<qint64>(kAttendanceLastPage - day.daysTo(today), 0, kAttendanceLastPage));
}

AttendanceMark attendanceMarkKeeping(const QString& status, const std::optional<EmployeeAttendance>& row) {
  AttendanceMark m;
  m.status = status;
  if (row) {
    m.inAt = row->inAt();
    m.outAt = row->outAt();
    m.punches = row->punches();
    m.minutes = row->minutes();
    m.overtimeMinutes = row->overtimeMinutes();
    m.note = row->note();
  }
  return m;
}

AttendanceMark attendanceMarkOfSessions(const QList<PunchSession>& sessions, qint64 dailyMinutes,
                                        const std::optional<EmployeeAttendance>& row) {
  AttendanceMark m;
  m.status = QStringLiteral("present");
  if (!sessions.isEmpty()) m.inAt = sessions.first().in;
  // Searched from the end because the last stretch may be open: with 09:00 to 13:00 and then an
  // open 14:00, the out stored is 13:00. With no closed stretch it stays unset.
  for (auto it = sessions.crbegin(); it != sessions.crend(); ++it)
    if (it->out) {
      m.outAt = it->out;
      break;
    }
  m.punches = encodePunches(sessions);
  const PunchTotal total = totalOfPunches(sessions, dailyMinutes);
  m.minutes = total.minutes;
  m.overtimeMinutes = total.overtimeMinutes;
  if (row) m.note = row->note();
  return m;
}

QList<PunchSession> punchedSessions(QList<PunchSession> sessions, const QDateTime& stamp) {
  if (!sessions.isEmpty() && !sessions.last().out) {
    sessions.last().out = closePunchAt(sessions.last().in, stamp);
    return sessions;
  }
  QDateTime in = stamp;
  // The last stretch is closed here, as an open one returned above, so its out can be read. After
  // an out at 13:00, a stamp of 12:50 opens the new stretch at 13:00.
  if (!sessions.isEmpty() && stamp < *sessions.last().out) in = *sessions.last().out;
  sessions.append({in, std::nullopt});
  return sessions;
}

PunchSession movedSessionTime(const PunchSession& p, bool in, const QDateTime& at) {
  PunchSession changed = p;
  if (in) {
    changed.in = at;
    // The out is worked out again from the new in, because the move can change which day the out
    // belongs to.
    if (p.out) changed.out = closePunchAt(at, *p.out);
  } else {
    changed.out = closePunchAt(p.in, at);
  }
  return changed;
}

QList<PunchSession> sessionsCopiedTo(const QDate& day, const std::optional<EmployeeAttendance>& yesterday) {
  QList<PunchSession> copied;
  if (!yesterday || yesterday->deletedAt()) return copied;
  // Only the local hour and minute are carried over to the new day; seconds are dropped.
  const auto on = [&](const QDateTime& t) {
    const QTime local = t.toLocalTime().time();
    return QDateTime(day, QTime(local.hour(), local.minute()));
  };
  for (const PunchSession& p : parsePunches(yesterday->punches(), yesterday->inAt(), yesterday->outAt())) {
    if (!p.out) continue;
    const QDateTime in = on(p.in);
    // Both times are first put on the same day, so a stretch from 22:00 to 06:00 relies on
    // closePunchAt to carry its out over to the next day.
    copied.append({in, closePunchAt(in, on(*p.out))});
  }
  return copied;
}

// ---- the days followed ----

AttendanceDayFeeds::AttendanceDayFeeds(ProviderContainer& container, std::function<void(const QDate&)> arrived, QObject* parent)
    : QObject(parent), container_(&container), arrived_(std::move(arrived)) {}

AttendanceDayFeeds::~AttendanceDayFeeds() {
  for (auto& f : feeds_) f->subscription.close();
}

// Subscriptions of dropped days are closed before their feeds are freed, since each callback holds
// a plain pointer to its feed. With the container gone, days can still be dropped but no new one
// is read.
void AttendanceDayFeeds::follow(const QList<QDate>& days) {
  std::vector<std::unique_ptr<Feed>> kept;
  for (auto& f : feeds_) {
    if (days.contains(f->day)) kept.push_back(std::move(f));
    else f->subscription.close();
  }
  feeds_ = std::move(kept);
  if (!container_) return;
  for (const QDate& d : days) {
    // The check also sees feeds added earlier in this loop, so a day listed twice is followed
    // once.
    if (std::any_of(feeds_.begin(), feeds_.end(), [&](const auto& f) { return f->day == d; })) continue;
    auto feed = std::make_unique<Feed>();
    feed->day = d;
    Feed* raw = feed.get();
    // The feed joins the list before the listen starts, so a callback can find it through marksOf.
    // The plain pointer stays good when the vector grows, as only the unique_ptr moves.
    feeds_.push_back(std::move(feed));
    raw->subscription = container_->listen(
        attendanceDayProvider(d), this,
        [this, raw](AsyncCell<AttendanceDayMap>& cell) {
          const auto& v = cell.value();
          raw->rows = v.hasValue() ? std::optional<AttendanceDayMap>(v.value()) : std::nullopt;
          if (arrived_) arrived_(raw->day);
        },
        true);
  }
}

const AttendanceDayMap* AttendanceDayFeeds::marksOf(const QDate& day) const {
  // The pointer leads into the feed itself, so it must not be kept past the next follow or the
  // day's next arrival.
  for (const auto& f : feeds_)
    if (f->day == day) return f->rows ? &*f->rows : nullptr;
  return nullptr;
}

QList<QDate> AttendanceDayFeeds::days() const {
  QList<QDate> out;
  for (const auto& f : feeds_) out << f->day;
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace qirvane
