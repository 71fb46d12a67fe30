#pragma once
// What the staff list and the home's staff card show of every employee at once, summed
// by SQLite over the live pay records of a business instead of mapped row by row: each
// employee's balance (what the shop owes him, over all his records) and the salary and
// bonus handed to him between two moments.
#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

#include "core/db/sqlite/sqlite.h"

namespace qirvane {

struct EmployeeMoneySums {
  qint64 balancePaisa = 0;
  qint64 paidPaisa = 0;  // salary_paid and bonus_paid dated from `from` through `to`
  friend bool operator==(const EmployeeMoneySums&, const EmployeeMoneySums&) = default;
};
using EmployeeSumsMap = QHash<QString, EmployeeMoneySums>;

// One statement; an employee without live records has no entry. Runs on any
// connection (the background watch's worker included): it captures only values.
std::function<EmployeeSumsMap(sqlite::Connection&)> employeeMoneySumsQuery(const QString& businessId,
                                                                           const QDateTime& from, const QDateTime& to);

}  // namespace qirvane
