/*
 * Converts between calendar days and pager pages, times the wait for local midnight, writes days
 * and signed amounts as text, and works out the next money-line filter from a choice. Page numbers
 * are relative to the pager's today, so a page number must be turned into a day before today
 * changes. The filter functions leave their argument alone and return a new filter; choosing a
 * source also consults the day's source totals.
 */
#include "core/journal/journal_rules.h"

#include <QSet>

#include <algorithm>

#include "core/format/money_format.h"
#include "core/util/time_util.h"

namespace qirvane {

// Yesterday gives 19999. Both limits are tested on the 64-bit distance, so the cast to int cannot
// overflow. An invalid date has distance 0 and lands on the last page.
int JournalPager::pageFor(const QDate& day) const {
  const qint64 back = day.daysTo(today);
  if (back <= 0) return kLastPage;
  if (back >= kLastPage) return 0;
  return kLastPage - int(back);
}

// A page outside the range is clamped first, so it gives today or the oldest day.
QDate JournalPager::dayFor(int page) const { return today.addDays(-qint64(kLastPage - std::clamp(page, 0, kLastPage))); }

int JournalPager::pageAfterNewToday(const QDate& newToday, int shownPage) const {
  if (shownPage >= kLastPage) return kLastPage;
  // The day is read with the old today and then placed with the new one. Page 19999 on 10 May
  // shows 9 May; once today is 11 May, that day is page 19998.
  const QDate shown = dayFor(shownPage);
  return JournalPager{newToday}.pageFor(shown);
}

qint64 msUntilNextLocalDay(const QDateTime& now) {
  const QDateTime local = now.toLocalTime();
  // Steps to the next date instead of adding 24 hours, so a day of 23 or 25 hours at a clock
  // change is still measured correctly.
  const QDateTime next = localMidnight(local.date().addDays(1));
  return std::max<qint64>(1, local.msecsTo(next));
}

QString journalDayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString roznamchaFileName(const QDate& day) {
  return QStringLiteral("qirvane-roznamcha-") + journalDayText(day) + QStringLiteral(".pdf");
}

QString rozSigned(qint64 paisa, const QString& currency) {
  if (paisa > 0) return QStringLiteral("+") + formatPaisa(paisa, currency);
  // The amount is negated so that the formatter gets a positive size and the sign appears once.
  if (paisa < 0) return QString(QChar(0x2212)) + formatPaisa(-paisa, currency);
  return formatPaisa(0, currency);
}

QString rozSignedAscii(qint64 paisa, const QString& currency) {
  if (paisa > 0) return QStringLiteral("+") + formatPaisaAscii(paisa, currency);
  if (paisa < 0) return QStringLiteral("-") + formatPaisaAscii(-paisa, currency);
  return formatPaisaAscii(0, currency);
}

QString rozHiddenAmount() { return QStringLiteral("\u2022  \u2022  \u2022"); }

// A transfers list narrowed to a source counts 2; plain "in" or "out" counts 0.
int rozExtraFilterCount(const RoznamchaFilter& filter) {
  return (filter.direction == QStringLiteral("transfer") ? 1 : 0) + (filter.source ? 1 : 0);
}

RoznamchaFilter rozDefaultFilter() { return RoznamchaFilter{QStringLiteral("in"), std::nullopt}; }

QStringList rozFilterSources(const RoznamchaDay& day) {
  QSet<QString> seen;
  QStringList out;
  for (const RoznamchaSourceTotal& t : day.sources) {
    // A source can have several totals, such as one for each direction, but is listed once.
    if (t.source == QLatin1String("transfer") || seen.contains(t.source)) continue;
    seen.insert(t.source);
    out << t.source;
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<QString> rozSoleDirection(const RoznamchaDay& day, const QString& source) {
  QSet<QString> dirs;
  // Zero totals are skipped, so a source with 500 in and 0 out still has the sole direction "in".
  for (const RoznamchaSourceTotal& t : day.sources)
    if (t.source == source && t.amountPaisa != 0) dirs.insert(t.direction);
  if (dirs.size() == 1) return *dirs.begin();
  return std::nullopt;
}

RoznamchaFilter rozToggleTransfers(const RoznamchaFilter& filter) {
  RoznamchaFilter f = filter;
  if (f.direction == QStringLiteral("transfer")) f.direction.reset();
  else f.direction = QStringLiteral("transfer");
  return f;
}

RoznamchaFilter rozChooseSource(const RoznamchaDay& day, const RoznamchaFilter& filter, const QString& source) {
  RoznamchaFilter f = filter;
  if (f.source == source) {
    f.source.reset();
    return f;
  }
  f.source = source;
  // Replaces the direction already chosen. If the source moved money both ways, the direction
  // becomes empty, so that neither side is filtered out.
  f.direction = rozSoleDirection(day, source);
  return f;
}

}  // namespace qirvane
