#pragma once
// The figures of the expense report and its printable form that are pure rules: the
// period compared against, the change against it, colour spreading for the donut, the
// six-month trend points, the document's file name, period text, info line and bars.
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

#include "core/repos/expense_filter.h"

namespace qirvane {

// The same criteria over the period before: the previous calendar month for "month",
// else the same number of days ending the day before from; none without both dates.
std::optional<ExpenseFilter> expensePreviousPeriod(const ExpenseFilter& filter);
// The change in percent, rounded half away from zero; none when prev is 0.
std::optional<qint64> expenseChangePercent(qint64 prev, qint64 cur);
// Later slices whose colour repeats an earlier (or fixed) one take the first free
// palette colour.
QList<QColor> spreadDonutColors(const QList<QColor>& colors, const QSet<int>& fixed);

struct ExpenseTrendPoint {
  QString label;  // "Jan" .. "Dec"
  QDate month;    // the 1st
  qint64 paisa = 0;
  friend bool operator==(const ExpenseTrendPoint&, const ExpenseTrendPoint&) = default;
};
// The first day of the six months ending with today's month, in order.
QList<QDate> expenseTrendMonths(const QDate& today);
// Six points from totals keyed by year * 12 + month.
QList<ExpenseTrendPoint> expenseTrendPoints(const QDate& today, const QHash<int, qint64>& byMonthKey);

// "expense-report-20240301-20240331.pdf", "expense-report.pdf" without dates.
QString expenseReportFileName(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);
// "All time", or "dd/MM/yyyy - dd/MM/yyyy" ("Start" for no from, today for no to).
QString expenseReportPeriodText(const ExpenseFilter& filter, const QDate& today);
QStringList expenseNarrowParts(const ExpenseFilter& filter, bool hidden);
QStringList expenseInfoParts(qint64 count, const QString& currency, const ExpenseFilter& filter, bool hidden,
                             const QStringList& narrowParts, const QString& periodText, qint64 personalPaisa);
// The info line's text: the parts joined by "  ·  ".
QString expenseInfoLineText(const QStringList& parts);
// Ten bars or fewer as they are; more: the first ten and one bar for the rest.
QList<std::pair<QString, qint64>> expCatBars(const QList<std::pair<QString, qint64>>& bars, const QString& restLabel);
// The filled share of a bar (2..100, rounded) and the empty rest, as layout weights.
std::pair<int, int> expenseBarFlex(qint64 amount, qint64 groupTotal);
// amount * 100 / total, rounded half away from zero; 0 for a total of 0.
qint64 expensePercentOf(qint64 amount, qint64 total);

}  // namespace qirvane
