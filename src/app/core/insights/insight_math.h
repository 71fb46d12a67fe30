#pragma once
// The arithmetic of the insight screens, free of widgets and of the database: the
// date window that keys every insight figure, the profit periods and their
// comparison windows, the net profit, the enabled parts as stored in the user's
// preferences, and the business worth (its total, the ledger splits, the sampling
// days of its growth line and the memo of past days).
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "core/db/queries/insight_queries.h"
#include "core/insights/top_products_filter.h"

namespace qirvane {

// ---- windows and keys ----

// One insight figure's window: the first and last day (both included) and the id of
// the period it was made for. Two windows with the same days under two ids are two keys.
struct InsightRange {
  QDate from;
  QDate to;
  QString period;
  InsightRange() = default;
  InsightRange(const QDate& first, QString periodId, const QDate& last) : from(first), to(last), period(std::move(periodId)) {}
  // From moments: only the local calendar day of each counts.
  static InsightRange of(const QDateTime& first, const QString& periodId, const QDateTime& last);
  friend bool operator==(const InsightRange&, const InsightRange&) = default;
};
size_t qHash(const InsightRange& r, size_t seed = 0);

// The key of the top-sales figures: a window and the filter (its narrowing, rank and
// number of rows).
struct TopSalesQuery {
  InsightRange range;
  TopSalesFilter filter;
  friend bool operator==(const TopSalesQuery&, const TopSalesQuery&) = default;
};
size_t qHash(const TopSalesQuery& q, size_t seed = 0);

// (current - earlier) * 100 / |earlier|, rounded half away from zero; none when the
// earlier figure is 0.
std::optional<int> percentChange(qint64 current, qint64 earlier);
// |part| * 100 / total, rounded half away from zero; 0 when the total is 0.
int sharePercent(qint64 part, qint64 total);

// ---- enabled parts, as stored ----

// "bonus", "expenses", "salary", "personal", "loss", "discount", "ratefix", "loanoff".
const QStringList& profitPartKeys();
// "cash", "custlena", "suppliers", "loans", "stock", "staffadv", "custdena", "salarydue", "investor".
const QStringList& worthPartKeys();
// "insights_profit_parts2[:<business>]" and "insights_worth_parts[:<business>]".
QString profitComponentsPrefKey(const QString& businessId);
QString worthComponentsPrefKey(const QString& businessId);
// True when a stored value counts as none (absent or empty text): the caller then
// reads the key without a business, and failing that takes the default.
bool partsValueMissing(const std::optional<QString>& value);
// A stored profit value: its known keys; anything that is not a JSON list turns
// every part off.
QSet<QString> parseProfitParts(const QString& value);
// A stored worth value: its known keys; anything that is not a JSON list means all
// nine parts.
QSet<QString> parseWorthParts(const QString& value);
// The keys of `enabled` that are part keys, in their fixed order, as a JSON list
// without spaces ("[]" when none).
QString encodeParts(const QSet<QString>& enabled, const QStringList& order);

// ---- profit ----

// The window of a profit period: "all", "today", "week", "custom" or "month".
InsightRange profitRange(const QString& period, const QDate& today, const std::optional<QDate>& customFrom = std::nullopt,
                         const std::optional<QDate>& customTo = std::nullopt);
// The window a profit window is compared with (id "prev").
InsightRange profitPrevRange(const InsightRange& r);
// The period a picked window stands for: "today", "week", "month" or "custom"; "all"
// when neither day was picked.
struct PickedPeriod {
  QString period;
  std::optional<QDate> from;
  std::optional<QDate> to;
};
PickedPeriod profitPeriodForPick(const std::optional<QDate>& from, const std::optional<QDate>& to, const QDate& today);

// The figures behind one window's net profit; none while a figure has not arrived.
struct ProfitFigures {
  std::optional<ProfitSaleRollup> rollup;
  std::optional<CountPaisa> bonus;
  std::optional<qint64> expenses;  // paid + due
  std::optional<qint64> salary;
  std::optional<qint64> personal;
  std::optional<SettlementWriteOffs> writeOffs;
  std::optional<CountPaisa> rateFix;
  std::optional<CountPaisa> loanOff;
};
// Gross profit corrected by the enabled parts; none while the gross or an enabled
// part's figure is missing.
std::optional<qint64> profitHeadline(const QSet<QString>& enabled, const ProfitFigures& f);
// One value per day from `first` to `last` (0 where no row), without the leading
// days before the first day that is not 0 (all of them kept when every day is 0).
QList<qint64> profitTrend(const QList<ProfitDayRow>& rows, const QDate& first, const QDate& last);

// ---- worth ----

// The parts of one day's worth; none while a part is still loading.
struct WorthComponents {
  std::optional<qint64> cash, custDena, custLena, loanNet, salaryDue, staffAdv, stock, supNet;
  friend bool operator==(const WorthComponents&, const WorthComponents&) = default;
};
// One part's value: 0 for "investor" and unknown keys.
std::optional<qint64> worthPartOf(const WorthComponents& c, const QString& key);
// Whether a summed part adds (true) or is taken off (false); none for "investor".
std::optional<bool> worthPartAdds(const QString& key);
// The total over the enabled summed parts; none while one of them is missing.
std::optional<qint64> worthTotalOf(const QSet<QString>& enabled, const WorthComponents& c);
// The components of the money snapshot alone (loans and staff left for the caller).
WorthComponents worthComponentsOfMoney(const WorthMoney& m);

// One loan or pay record as the split needs it.
struct WorthLine {
  QString ownerId;
  QString kind;
  qint64 amountPaisa = 0;
  QDateTime date;
};
// The end of a day: the next local midnight (86,400 seconds on) for a day before
// today, 1 January 9999 for today or a later day.
QDateTime worthBoundOf(const QDate& day, const QDate& today);
// Per-owner balances of the lines dated before the bound, netted per owner: (sum of
// the negative balances as a positive number, sum of the positive ones).
std::pair<qint64, qint64> worthSplitAsOf(const QDateTime& bound, const std::function<qint64(const QString&, qint64)>& effectOf,
                                         const QList<WorthLine>& lines, const QSet<QString>& owners);
// The days of a growth line, oldest first: "7d", "30d", "1y", else six months.
QList<QDate> worthSeriesDays(const QString& period, const QDate& today);

// The worth of past days already computed, shared by every growth line of the
// program. Emptied when the stale key changes or when it would grow past 400.
class PastWorthMemo {
 public:
  static constexpr int kMax = 400;
  static PastWorthMemo& instance();
  static QString keyOf(const QString& businessId, const QDate& day);
  // Empties the memo when the key differs from the last one seen.
  void resetIfStale(const QString& staleKey);
  std::optional<qint64> take(const QString& key) const;
  void put(const QString& key, qint64 worth);
  int size() const { return int(values_.size()); }
  void clear();

 private:
  QHash<QString, qint64> values_;
  std::optional<QString> lastStale_;
};
// What decides whether the memo still holds: the business, today, the enabled parts,
// the number of loan and pay records, and the count of committed changes to the
// tables the worth reads (a moved entry or an edited correction changes past days
// without changing any of the others).
QString worthStaleKey(const QString& businessId, const QDate& today, const QSet<QString>& enabled, qint64 loanLines,
                      qint64 staffLines, quint64 changeCount);

}  // namespace qirvane
