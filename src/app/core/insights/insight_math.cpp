/*
 * Turns figures that have already been loaded into the numbers the insight screens show, without
 * fetching anything itself. Date windows come first: a period id or a picked pair of days becomes
 * an inclusive range, and that range yields the one it is compared with. Stored JSON text becomes
 * a set of enabled part keys, and the profit and worth totals walk fixed key lists against that
 * set. An empty optional means a figure is not there yet, and it empties the total instead of
 * counting as 0. The memo of past worths is the one shared state that changes; resetIfStale has to
 * see the current stale key before values are taken or put.
 */
#include "core/insights/insight_math.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <cstdlib>

namespace qirvane {

// Both moments are turned to local time before the date is cut off, so two moments on the same
// local day give equal ranges and hit the same key.
InsightRange InsightRange::of(const QDateTime& first, const QString& periodId, const QDateTime& last) {
  return InsightRange(first.toLocalTime().date(), periodId, last.toLocalTime().date());
}

size_t qHash(const InsightRange& r, size_t seed) {
  return qHashMulti(seed, r.from, r.to, r.period);
}

size_t qHash(const TopSalesQuery& q, size_t seed) {
  return qHashMulti(seed, q.range, q.filter);
}

std::optional<int> percentChange(qint64 current, qint64 earlier) {
  if (earlier == 0) return std::nullopt;
  // Dividing by the absolute value keeps the sign of the movement when the earlier figure is
  // negative: from -200 to -100 gives 100 * 100 / 200 = 50, a rise.
  const double p = double(current - earlier) * 100.0 / std::abs(double(earlier));
  return int(std::round(p));  // std::round takes halves away from zero
}

int sharePercent(qint64 part, qint64 total) {
  if (total == 0) return 0;
  return int(std::round(std::abs(double(part)) * 100.0 / double(total)));
}

// ---- enabled parts ----

const QStringList& profitPartKeys() {
  // These texts are also what is stored in the preferences, so renaming one drops it from choices
  // already saved. A new key needs its own branch in profitHeadline, or enabling it changes
  // nothing.
  static const QStringList keys{QStringLiteral("bonus"), QStringLiteral("expenses"), QStringLiteral("salary"),
                                QStringLiteral("personal"), QStringLiteral("loss"), QStringLiteral("discount"),
                                QStringLiteral("ratefix"), QStringLiteral("loanoff")};
  return keys;
}

const QStringList& worthPartKeys() {
  static const QStringList keys{QStringLiteral("cash"),  QStringLiteral("custlena"), QStringLiteral("suppliers"),
                                QStringLiteral("loans"), QStringLiteral("stock"),    QStringLiteral("staffadv"),
                                QStringLiteral("custdena"), QStringLiteral("salarydue"), QStringLiteral("investor")};
  return keys;
}

namespace {
QString prefKey(const char* base, const QString& businessId) {
  const QString b = QString::fromLatin1(base);
  return businessId.isEmpty() ? b : b + QLatin1Char(':') + businessId;
}
// The known keys of a JSON list, or none when the text is not a JSON list.
std::optional<QSet<QString>> knownKeysOf(const QString& value, const QStringList& keys) {
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8(), &err);
  // None and an empty set differ here: empty or broken text gives none, while "[]" is a valid list
  // and gives an empty set. parseWorthParts depends on this to tell "all parts" from "no parts".
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  QSet<QString> out;
  for (const QJsonValue& v : doc.array()) {
    // Entries that are null, lists or objects leave the text empty, which matches no key, so they
    // are skipped without failing the whole list.
    QString text;
    if (v.isString()) text = v.toString();
    else if (v.isDouble()) text = QString::number(v.toDouble());
    else if (v.isBool()) text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (keys.contains(text)) out.insert(text);
  }
  return out;
}
}  // namespace

QString profitComponentsPrefKey(const QString& businessId) { return prefKey("insights_profit_parts2", businessId); }
QString worthComponentsPrefKey(const QString& businessId) { return prefKey("insights_worth_parts", businessId); }

bool partsValueMissing(const std::optional<QString>& value) { return !value || value->isEmpty(); }

QSet<QString> parseProfitParts(const QString& value) {
  return knownKeysOf(value, profitPartKeys()).value_or(QSet<QString>{});
}

QSet<QString> parseWorthParts(const QString& value) {
  if (auto keys = knownKeysOf(value, worthPartKeys())) return *keys;
  const QStringList& all = worthPartKeys();
  return QSet<QString>(all.cbegin(), all.cend());
}

QString encodeParts(const QSet<QString>& enabled, const QStringList& order) {
  QJsonArray a;
  // Walks the fixed order because a QSet has none of its own; the same choice is thus always
  // written as the same text.
  for (const QString& k : order)
    if (enabled.contains(k)) a.append(k);
  return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// ---- profit ----

InsightRange profitRange(const QString& period, const QDate& today, const std::optional<QDate>& customFrom,
                         const std::optional<QDate>& customTo) {
  if (period == u"all") return InsightRange(QDate(2015, 1, 1), period, today);
  if (period == u"today") return InsightRange(today, period, today);
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back 3 - 1 = 2 days to
  // Monday.
  if (period == u"week") return InsightRange(today.addDays(-(today.dayOfWeek() - 1)), period, today);
  if (period == u"custom") return InsightRange(customFrom.value_or(today), period, customTo.value_or(today));
  // "month" and any unknown id end here, and the range keeps the id it was given.
  return InsightRange(QDate(today.year(), today.month(), 1), period, today);
}

InsightRange profitPrevRange(const InsightRange& r) {
  const QDate f = r.from;
  const QDate l = r.to;
  const QString id = QStringLiteral("prev");
  // Year to date is tested before the month case, so 1 to 20 January is compared with January a
  // year earlier, not with December. The last day is capped to the month's length: 1 January to 29
  // February 2024 gives 1 January to 28 February 2023.
  if (f.month() == 1 && f.day() == 1 && l.year() == f.year()) {
    const QDate firstOfMonth(l.year() - 1, l.month(), 1);
    return InsightRange(QDate(f.year() - 1, 1, 1), id,
                        QDate(l.year() - 1, l.month(), std::min(l.day(), firstOfMonth.daysInMonth())));
  }
  if (f.day() == 1 && l.year() == f.year() && l.month() == f.month()) {
    const QDate prevFirst = f.addMonths(-1);
    const int prevLast = prevFirst.daysInMonth();
    // A full month is compared with the full month before, even a longer one: 1 to 30 April gives
    // 1 to 31 March. A partial month keeps its last day, capped: 1 to 30 March 2023 gives 1 to 28
    // February.
    const int lastDay = l.day() == f.daysInMonth() ? prevLast : std::min(l.day(), prevLast);
    return InsightRange(prevFirst, id, QDate(prevFirst.year(), prevFirst.month(), lastDay));
  }
  // Both ends count, hence the + 1. 10 to 16 May is 7 days and gives 3 to 9 May, which ends right
  // before the window starts.
  const qint64 n = f.daysTo(l) + 1;
  return InsightRange(f.addDays(-n), id, f.addDays(-1));
}

PickedPeriod profitPeriodForPick(const std::optional<QDate>& from, const std::optional<QDate>& to, const QDate& today) {
  if (!from && !to) return {QStringLiteral("all"), std::nullopt, std::nullopt};
  const QDate f = from.value_or(QDate(2015, 1, 1));
  const QDate l = to.value_or(today);
  // The first match wins: on a Monday, or on the 1st, a window of just today is "today" rather
  // than "week" or "month". Named periods carry no days because profitRange works them out again
  // from the current day.
  if (f == today && l == today) return {QStringLiteral("today"), std::nullopt, std::nullopt};
  if (l == today && f == today.addDays(-(today.dayOfWeek() - 1))) return {QStringLiteral("week"), std::nullopt, std::nullopt};
  if (l == today && f == QDate(today.year(), today.month(), 1)) return {QStringLiteral("month"), std::nullopt, std::nullopt};
  return {QStringLiteral("custom"), f, l};
}

std::optional<qint64> profitHeadline(const QSet<QString>& enabled, const ProfitFigures& f) {
  if (!f.rollup) return std::nullopt;
  qint64 v = f.rollup->grossPaisa;
  for (const QString& key : profitPartKeys()) {
    // A missing figure only matters for an enabled part, so this skip must come before the checks
    // below. With gross 1000, expenses 300 and a loanoff figure of -50, all enabled, the result is
    // 1000 - 300 - 50 = 650.
    if (!enabled.contains(key)) continue;
    if (key == u"bonus") {
      if (!f.bonus) return std::nullopt;
      v += f.bonus->paisa;
    } else if (key == u"expenses") {
      if (!f.expenses) return std::nullopt;
      v -= *f.expenses;
    } else if (key == u"salary") {
      if (!f.salary) return std::nullopt;
      v -= *f.salary;
    } else if (key == u"personal") {
      if (!f.personal) return std::nullopt;
      v -= *f.personal;
    } else if (key == u"loss") {
      if (!f.writeOffs) return std::nullopt;
      v -= f.writeOffs->lossPaisa;
    } else if (key == u"discount") {
      if (!f.writeOffs) return std::nullopt;
      v -= f.writeOffs->discountPaisa;
    } else if (key == u"ratefix") {
      if (!f.rateFix) return std::nullopt;
      v += f.rateFix->paisa;
    } else if (key == u"loanoff") {
      if (!f.loanOff) return std::nullopt;
      v += f.loanOff->paisa;
    }
  }
  return v;
}

QList<qint64> profitTrend(const QList<ProfitDayRow>& rows, const QDate& first, const QDate& last) {
  QHash<QDate, qint64> byDay;
  for (const ProfitDayRow& r : rows) byDay[r.day] += r.grossPaisa;
  QList<qint64> values;
  for (QDate d = first; d <= last; d = d.addDays(1)) values << byDay.value(d, 0);
  // Only the leading zeros go; later ones stay so that the days remain evenly spaced: 0, 0, 5, 0,
  // 3 becomes 5, 0, 3.
  for (int i = 0; i < values.size(); ++i)
    if (values[i] != 0) return values.mid(i);
  return values;
}

// ---- worth ----

std::optional<qint64> worthPartOf(const WorthComponents& c, const QString& key) {
  if (key == u"cash") return c.cash;
  if (key == u"custlena") return c.custLena;
  if (key == u"suppliers") return c.supNet;
  if (key == u"loans") return c.loanNet;
  if (key == u"stock") return c.stock;
  if (key == u"staffadv") return c.staffAdv;
  if (key == u"custdena") return c.custDena;
  if (key == u"salarydue") return c.salaryDue;
  return qint64(0);
}

std::optional<bool> worthPartAdds(const QString& key) {
  if (key == u"custdena" || key == u"salarydue") return false;
  if (key == u"investor" || !worthPartKeys().contains(key)) return std::nullopt;
  return true;
}

std::optional<qint64> worthTotalOf(const QSet<QString>& enabled, const WorthComponents& c) {
  qint64 sum = 0;
  for (const QString& key : worthPartKeys()) {
    const std::optional<bool> adds = worthPartAdds(key);
    if (!adds || !enabled.contains(key)) continue;
    const std::optional<qint64> v = worthPartOf(c, key);
    if (!v) return std::nullopt;
    // The suppliers and loans values are signed nets, so a negative one lowers the total by being
    // added. Cash 500, suppliers -200 and custdena 100 give 500 - 200 - 100 = 200.
    if (key == u"suppliers" || key == u"loans" || *adds) sum += *v;
    else sum -= *v;
  }
  return sum;
}

WorthComponents worthComponentsOfMoney(const WorthMoney& m) {
  // loanNet, salaryDue and staffAdv stay empty, so worthTotalOf gives none for a set that enables
  // one of them until the caller fills it in.
  WorthComponents c;
  c.cash = m.cashPaisa;
  c.custDena = m.custDenaPaisa;
  c.custLena = m.custLenaPaisa;
  c.stock = m.stockValuePaisa;
  c.supNet = m.supLenaPaisa - m.supDenaPaisa;
  return c;
}

QDateTime worthBoundOf(const QDate& day, const QDate& today) {
  if (day < today) return QDateTime(day, QTime(0, 0)).addSecs(86400);
  // The bound is exclusive in worthSplitAsOf. This far date lets lines dated later than now still
  // count towards today's figure.
  return QDateTime(QDate(9999, 1, 1), QTime(0, 0));
}

std::pair<qint64, qint64> worthSplitAsOf(const QDateTime& bound, const std::function<qint64(const QString&, qint64)>& effectOf,
                                         const QList<WorthLine>& lines, const QSet<QString>& owners) {
  // Each owner is netted before the split, so one owner never adds to both sides. Effects of +300
  // and -100 for one owner and -50 for another give {50, 200}, the negative side first.
  QHash<QString, qint64> sums;
  for (const WorthLine& l : lines)
    if (owners.contains(l.ownerId) && l.date < bound) sums[l.ownerId] += effectOf(l.kind, l.amountPaisa);
  qint64 negative = 0, positive = 0;
  for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
    if (it.value() > 0) positive += it.value();
    else if (it.value() < 0) negative += -it.value();
  }
  return {negative, positive};
}

QList<QDate> worthSeriesDays(const QString& period, const QDate& today) {
  QList<QDate> days;
  if (period == u"7d" || period == u"30d") {
    const int n = period == u"7d" ? 7 : 30;
    for (int i = n - 1; i >= 0; --i) days << today.addDays(-i);
    return days;
  }
  const int months = period == u"1y" ? 11 : 5;
  const QDate first(today.year(), today.month(), 1);
  // Gives the last day of each earlier month: on 15 June with i = 5, 1 June goes back 4 months to
  // 1 February, then one day to 31 January. With today added, "1y" has 12 points and the default
  // 6.
  for (int i = months; i >= 1; --i) days << first.addMonths(-i + 1).addDays(-1);
  days << today;
  return days;
}

PastWorthMemo& PastWorthMemo::instance() {
  static PastWorthMemo memo;
  return memo;
}

// The enabled parts are not in this key; they are in the stale key, whose change empties the memo.
QString PastWorthMemo::keyOf(const QString& businessId, const QDate& day) {
  return businessId + QLatin1Char('|') + QDateTime(day, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void PastWorthMemo::resetIfStale(const QString& staleKey) {
  if (lastStale_ && *lastStale_ == staleKey) return;
  lastStale_ = staleKey;
  values_.clear();
}

std::optional<qint64> PastWorthMemo::take(const QString& key) const {
  const auto it = values_.constFind(key);
  if (it == values_.cend()) return std::nullopt;
  return it.value();
}

void PastWorthMemo::put(const QString& key, qint64 worth) {
  // Checked before the insert, so a put at 400 entries empties the memo, even for a key it already
  // holds, and leaves just the new value.
  if (values_.size() >= kMax) values_.clear();
  values_.insert(key, worth);
}

void PastWorthMemo::clear() {
  values_.clear();
  lastStale_.reset();
}

QString worthStaleKey(const QString& businessId, const QDate& today, const QSet<QString>& enabled, qint64 loanLines,
                      qint64 staffLines, quint64 changeCount) {
  // The enabled keys are listed in fixed order, since a varying set order would change the text
  // and empty the memo for an unchanged choice.
  QStringList on;
  for (const QString& k : worthPartKeys())
    if (enabled.contains(k)) on << k;
  return QStringList{businessId,
                     QDateTime(today, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")),
                     on.join(QLatin1Char(',')),
                     QString::number(loanLines),
                     QString::number(staffLines),
                     QString::number(changeCount)}
      .join(QLatin1Char('~'));
}

}  // namespace qirvane
