#pragma once
// Which salary periods have fallen due, how many working days a period holds, and how
// weekly days off are stored. Plain functions over calendar days (weekday 0 = Sunday).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/employees/employee_ledger.h"

namespace qirvane {

struct SalaryPeriod {
  QDate from;
  QDate to;
  QDate due;
  friend bool operator==(const SalaryPeriod&, const SalaryPeriod&) = default;
  // "SalaryPeriod(2024-02-01→2024-02-29 on 2024-03-05)"
  QString toString() const;
  friend size_t qHash(const SalaryPeriod& p, size_t seed = 0) { return p.hash(seed); }
  size_t hash(size_t seed) const;
};

// 0 = Sunday ... 6 = Saturday.
int weekdayIndex(const QDate& day);

// The weekday numbers of week_offs ("0,6"), else the single legacy value; insertion
// order kept, no repeats.
QList<int> parseWeekOffs(const std::optional<QString>& weekOffs, std::optional<int> legacy);
// The values in 0..6, ascending, joined by ","; nullopt when none is left.
std::optional<QString> encodeWeekOffs(const QList<int>& days);

// Days of the period not on a week-off; the whole length when nothing is off or when
// every day is.
int workingDaysIn(const SalaryPeriod& period, const QList<int>& weekOffs);

// The periods due by today, oldest first, at most the newest 12. start and today are
// cut to their local calendar days.
QList<SalaryPeriod> duePeriods(SalaryKind kind, const QDateTime& start, std::optional<int> payDay,
                               const QDateTime& today);
QList<SalaryPeriod> duePeriods(SalaryKind kind, const QDate& start, std::optional<int> payDay, const QDate& today);

}  // namespace qirvane
