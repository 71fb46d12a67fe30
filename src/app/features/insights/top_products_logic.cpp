/*
 * Stateless functions that turn sales rows, totals and a filter into the numbers, words, colours
 * and slices shown to the user. The measure picks one integer from a row: quantities travel as
 * hundredths and money as paisa, so both share one qint64 path until topValueWord or
 * topQtyBarLabel writes them out. The rest works on filters: naming them, finding the bar they
 * match, and building new ones from a tapped day, a tapped month or route arguments.
 */
#include "features/insights/top_products_logic.h"

#include <QDateTime>
#include <QHash>
#include <QVariantMap>

#include <cmath>
#include <cstdlib>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/expense_category_vocab.h"
#include "l10n/text_fields.h"

namespace qirvane {

qint64 topHundredths(double qty) { return qint64(std::llround(qty * 100.0)); }

namespace {
// The figure a rank reads from any row that carries quantity, profit and revenue.
template <typename Row>
qint64 topRankedFigure(TopRank rank, const Row& row) {
  // Money leaves the switch by break, so the last return serves it and every path yields a value.
  switch (rank) {
    case TopRank::qty:
      return topHundredths(row.qty);
    case TopRank::profit:
      return row.profitPaisa;
    case TopRank::money:
      break;
  }
  return row.revenuePaisa;
}
}  // namespace

qint64 topValueOf(TopRank rank, const TopProduct& row) { return topRankedFigure(rank, row); }

qint64 topTotalValue(TopRank rank, const TopSalesTotals& totals) { return topRankedFigure(rank, totals); }

qint64 topDayValue(TopRank rank, const TopSalesDayRow& row) { return topRankedFigure(rank, row); }

QString topValueWord(TopRank rank, qint64 value, const QString& currency, const std::optional<QString>& unit) {
  if (rank == TopRank::qty) {
    // Undoes topHundredths: 250 becomes 2.5 before formatting. The currency plays no part for
    // quantities, and the unit none for amounts.
    QString w = formatQty(double(value) / 100.0);
    if (unit && !unit->isEmpty()) w += QLatin1Char(' ') + *unit;
    return w;
  }
  return formatPaisa(value, currency);
}

QColor topValueColor(TopRank rank, qint64 value) {
  if (rank == TopRank::qty) return sky().ink;
  // Zero takes the positive colour; only a real loss turns negative.
  return value < 0 ? money().negative : money().positive;
}

QString topQtyBarLabel(qint64 hundredths) {
  const double x = double(hundredths) / 100.0;
  // The test runs on whole units, so 100000 hundredths gives "1.0K" while 99900 goes to formatQty
  // as 999. Negative quantities are not shortened.
  if (x >= 1000) return QString::number(x / 1000.0, 'f', 1) + QLatin1Char('K');
  return formatQty(x);
}

QString topRankLabel(const Strings& s, TopRank rank) {
  switch (rank) {
    case TopRank::qty:
      return keyedText(s, "tpRankQty", "");
    case TopRank::profit:
      return keyedText(s, "tpRankProfit", "");
    case TopRank::money:
      break;
  }
  return keyedText(s, "tpRankMoney", "");
}

QString topPeriodLabel(const Strings& s, const QString& period) {
  if (period == u"today") return keyedText(s, "insToday", "Today");
  if (period == u"week") return keyedText(s, "insThisWeek", "This week");
  if (period == u"all") return keyedText(s, "insAllTime", "All time");
  if (period == u"custom") return keyedText(s, "tpPickDates", "");
  // Any other period, an empty one included, reads as this month.
  return keyedText(s, "insThisMonth", "This month");
}

QString topLimitWord(const Strings& s, int limit) {
  if (limit >= 500) return keyedText(s, "tpAll", "All");
  return keyedText(s, "tpTopN", "{n}").replace(QStringLiteral("{n}"), QString::number(limit));
}

QString topRangeWord(const QDate& from, const QDate& to) {
  const QString a = formatDateShort(QDateTime(from, QTime(0, 0)));
  if (from == to) return a;
  return a + QStringLiteral(" \u2013 ") + formatDateShort(QDateTime(to, QTime(0, 0)));
}

QList<qint64> topHeroTrend(const QList<TopSalesDayRow>& rows, const QDate& from, const QDate& to) {
  // daysTo counts steps, not days, so a difference of 120 still passes and gives 121 daily values.
  if (rows.isEmpty() || from.daysTo(to) > 120) return {};
  QHash<QDate, qint64> byDay;
  // Several rows of one day add up. Days without a row read as 0 below, which keeps the values
  // evenly spaced in time.
  for (const TopSalesDayRow& r : rows) byDay[r.day] += r.revenuePaisa;
  QList<qint64> values;
  for (QDate d = from; d <= to; d = d.addDays(1)) values << byDay.value(d);
  qsizetype first = 0;
  while (first < values.size() && values[first] == 0) ++first;
  // Drops only the leading zeros: 0, 0, 5, 0, 3 becomes 5, 0, 3. When every day is zero nothing is
  // cut, and the flat line stays.
  if (first < values.size()) values = values.mid(first);
  if (values.size() < 2) return {};
  return values;
}

std::optional<InsightComparison> topGrowth(const QString& period, const std::optional<TopSalesTotals>& now,
                                           const std::optional<TopSalesTotals>& prev, const InsightRange& prevRange,
                                           const QString& currency) {
  // The comparison is on revenue whatever measure the filter ranks by.
  if (period == u"all" || !now || !prev) return std::nullopt;
  return InsightComparison{topRangeWord(prevRange.from, prevRange.to) + QStringLiteral(" \u00B7 ") +
                               formatPaisa(prev->revenuePaisa, currency),
                           percentChange(now->revenuePaisa, prev->revenuePaisa)};
}

QStringList topFunnelParts(const Strings& s, const TopSalesFilter& f) {
  QStringList parts;
  if (f.rank != TopRank::money) parts << topRankLabel(s, f.rank);
  if (f.folderId) parts << f.folderName.value_or(QString());
  // The bazaar choice wins over a supplier, so at most one of the two is named.
  if (f.bazaarOnly) parts << keyedText(s, "bazaar", "");
  else if (f.supplierId) parts << f.supplierName.value_or(QString());
  // A limit of 25 and limits from 500 on are left unnamed.
  if (f.limit != 25 && f.limit < 500)
    parts << keyedText(s, "tpTopN", "{n}").replace(QStringLiteral("{n}"), QString::number(f.limit));
  // A folder or supplier id may come without a name. Dropping blank parts keeps stray separators
  // out of the joined text, and the band hidden when nothing is left.
  QStringList kept;
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) kept << p;
  return kept;
}

int topLeaderShare(qint64 profitPaisa, qint64 totalProfitPaisa) {
  if (totalProfitPaisa <= 0) return 0;
  // Losses elsewhere shrink the total, so a profit of 1500 against a total of 1000 gives 150.
  return int(std::round(double(profitPaisa) * 100.0 / double(totalProfitPaisa)));
}

int topSlicePercent(qint64 value, qint64 total) {
  if (total <= 0) return 0;
  // A loss counts by its size: -200 of 1000 gives 20.
  return int(std::round(std::abs(double(value)) * 100.0 / std::abs(double(total))));
}

QList<InsightSlice> topShareSlices(const Strings& s, TopRank rank, const QList<TopProduct>& rows, const TopSalesTotals& totals,
                                   const QColor& othersColor) {
  static const char* const palette[] = {"0EA5E9", "10B981", "F59E0B", "8B5CF6", "EC4899"};
  const qint64 total = topTotalValue(rank, totals);
  QList<InsightSlice> slices;
  qint64 topSum = 0;
  // The bound of 5 matches the palette's length; raising it alone would read past the array.
  for (int i = 0; i < rows.size() && i < 5; ++i) {
    const qint64 v = topValueOf(rank, rows[i]);
    topSum += v;
    slices << InsightSlice{expCatHexColor(QString::fromLatin1(palette[i])).value_or(othersColor), rows[i].name, v};
  }
  // With a total of 1000 and a top sum of 800, the others get 200. Loss-making rows further down
  // can push the top sum above the total, and then no such slice is added.
  if (total - topSum > 0) slices << InsightSlice{othersColor, keyedText(s, "tpOthers", ""), total - topSum};
  return slices;
}

std::optional<QColor> topMedalColor(int position) {
  switch (position) {
    case 0:
      return QColor(0xF5, 0x9E, 0x0B);
    case 1:
      return QColor(0x94, 0xA3, 0xB8);
    case 2:
      return QColor(0xB4, 0x53, 0x09);
    default:
      return std::nullopt;
  }
}

std::optional<QDate> topSelectedDay(const InsightRange& range) {
  if (range.from == range.to) return range.from;
  return std::nullopt;
}

std::optional<QDate> topSelectedMonth(const QString& period, const InsightRange& range) {
  const QDate first(range.from.year(), range.from.month(), 1);
  if (period == u"month") return first;
  // The last day is checked against the month's real length: 1 to 29 February 2024 matches, 1 to
  // 28 does not.
  if (range.from.day() == 1 && range.to.year() == range.from.year() && range.to.month() == range.from.month() &&
      range.to.day() == range.from.daysInMonth())
    return first;
  return std::nullopt;
}

TopSalesFilter topFilterForDay(const TopSalesFilter& f, const QDate& day, const QDate& today) {
  // Today is stored as a named period, so topPeriodLabel reads it as today and not as picked
  // dates.
  if (day == today) return f.copyWith({.period = QStringLiteral("today")});
  return f.copyWith({.period = QStringLiteral("custom"), .customFrom = day, .customTo = day});
}

TopSalesFilter topFilterForMonth(const TopSalesFilter& f, const QDate& month, const QDate& today) {
  const QDate first(month.year(), month.month(), 1);
  if (first == QDate(today.year(), today.month(), 1)) return f.copyWith({.period = QStringLiteral("month")});
  // The first of the next month less one day gives the month's end whatever its length: 1 February
  // 2024 leads to 29 February.
  return f.copyWith({.period = QStringLiteral("custom"), .customFrom = first, .customTo = first.addMonths(1).addDays(-1)});
}

std::optional<TopSalesFilter> topFilterFromRoute(const QVariant& arg) {
  const QVariantMap m = arg.toMap();
  const QDate from = m.value(QStringLiteral("from")).toDate();
  const QDate to = m.value(QStringLiteral("to")).toDate();
  // An argument that is not a map converts to an empty one, and a missing key gives an invalid
  // date, so both end here.
  if (m.isEmpty() || !from.isValid() || !to.isValid()) return std::nullopt;
  TopSalesFilter f;
  f.period = QStringLiteral("custom");
  f.customFrom = from;
  f.customTo = to;
  const QString rank = m.value(QStringLiteral("rank")).toString();
  // A missing or unknown rank falls back to money.
  f.rank = rank == u"profit" ? TopRank::profit : rank == u"qty" ? TopRank::qty : TopRank::money;
  return f;
}

}  // namespace qirvane
