#pragma once
// What the top products screen works out from its figures, free of widgets: the one
// number per record the chosen measure gives, how such a number is written and
// coloured, the sales trend of the headline, the comparison with the window before,
// the band that names a narrowed filter, the profit leaders' shares, the slices of the
// share of sales, the selected bars and what a bar tap makes of the filter.
#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include "core/db/queries/insight_queries.h"
#include "core/insights/insight_math.h"
#include "features/common/home/insight_widgets.h"

namespace qirvane {

class Strings;

// ---- one number per record, by the measure ----
// A quantity in hundredths of a unit, halves away from zero.
qint64 topHundredths(double qty);
qint64 topValueOf(TopRank rank, const TopProduct& row);
qint64 topTotalValue(TopRank rank, const TopSalesTotals& totals);
qint64 topDayValue(TopRank rank, const TopSalesDayRow& row);
// The quantity with its unit, or the amount in the currency.
QString topValueWord(TopRank rank, qint64 value, const QString& currency, const std::optional<QString>& unit = std::nullopt);
QColor topValueColor(TopRank rank, qint64 value);
// "2.5", or "1.5K" from a thousand units on.
QString topQtyBarLabel(qint64 hundredths);

// ---- labels ----
// "Money sold", "Quantity sold", "Profit earned".
QString topRankLabel(const Strings& s, TopRank rank);
// "Today", "This week", "All time", "Choose dates" (custom), else "This month".
QString topPeriodLabel(const Strings& s, const QString& period);
// "All" from 500 on, else "Top {n}".
QString topLimitWord(const Strings& s, int limit);
// The first day, or "first – last".
QString topRangeWord(const QDate& from, const QDate& to);

// ---- the headline ----
// One sales value per day of the window, from the first day with sales; empty when
// there are no rows, the window is longer than 120 days or fewer than two values stay.
QList<qint64> topHeroTrend(const QList<TopSalesDayRow>& rows, const QDate& from, const QDate& to);
// Sales against the window before; none for "all" or while either total is missing.
std::optional<InsightComparison> topGrowth(const QString& period, const std::optional<TopSalesTotals>& now,
                                           const std::optional<TopSalesTotals>& prev, const InsightRange& prevRange,
                                           const QString& currency);
// The parts the filter band names, in order; empty when the band is not shown.
QStringList topFunnelParts(const Strings& s, const TopSalesFilter& f);

// ---- the highlight cards ----
// A leader's part of all profit in whole percent (may pass 100; 0 when the total is not above 0).
int topLeaderShare(qint64 profitPaisa, qint64 totalProfitPaisa);
// A slice's part of the total by size, whole percent; 0 when the total is not above 0.
int topSlicePercent(qint64 value, qint64 total);
// The five first rows in the palette, then "Others" for what they leave of the total.
QList<InsightSlice> topShareSlices(const Strings& s, TopRank rank, const QList<TopProduct>& rows, const TopSalesTotals& totals,
                                   const QColor& othersColor);
// The medal colours by position (gold, silver, bronze); none from the fourth on.
std::optional<QColor> topMedalColor(int position);

// ---- bars ----
// The bar highlighted on the day chart: the window's day when it is a single day.
std::optional<QDate> topSelectedDay(const InsightRange& range);
// The bar highlighted on the month chart: the month of a "month" window or of a window
// that is one whole calendar month.
std::optional<QDate> topSelectedMonth(const QString& period, const InsightRange& range);
TopSalesFilter topFilterForDay(const TopSalesFilter& f, const QDate& day, const QDate& today);
TopSalesFilter topFilterForMonth(const TopSalesFilter& f, const QDate& month, const QDate& today);

// The filter a route's arguments carry (custom days and a rank), none without both days.
std::optional<TopSalesFilter> topFilterFromRoute(const QVariant& arg);

}  // namespace qirvane
