/*
 * Works out the figures and wording of an expense report from plain values: comparison periods,
 * percentages, donut colours, trend months, bar widths, the info line and the file name. The
 * functions keep no state between calls, and "today" is passed in rather than read from the clock.
 * Text is built in steps: the narrowing parts go into the info parts, which are then joined into
 * one line.
 */
#include "features/expenses/expense_report_logic.h"

#include <cmath>

#include "core/format/money_format.h"
#include "core/pdf/pdf_text.h"
#include "features/common/money/expense_category_vocab.h"

namespace qirvane {

namespace {
QDateTime atMidnight(const QDate& d) { return d.startOfDay(); }

// 5 February 2026 gives "20260205"; a missing date gives an empty string, which the file name code
// then tidies away.
QString compactDate(const std::optional<QDateTime>& t) {
  if (!t) return {};
  const QDate d = t->date();
  return QString::number(d.year()) + QStringLiteral("%1%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}
}  // namespace

// Needs both ends of the period. The result is a copy, so category, wallet and other narrowing
// carry over and both periods compare like with like.
std::optional<ExpenseFilter> expensePreviousPeriod(const ExpenseFilter& f) {
  if (!f.from || !f.to) return std::nullopt;
  ExpenseFilter prev = f;
  // A month is compared with the whole calendar month before it, whatever its length. Counting
  // days instead would set 1-31 March 2026 against 29 January-28 February.
  if (f.periodKey == u"month") {
    const QDate first = QDate(f.from->date().year(), f.from->date().month(), 1).addMonths(-1);
    prev.from = atMidnight(first);
    prev.to = atMidnight(first.addMonths(1).addDays(-1));
    return prev;
  }
  // Both end days count, hence the + 1: 10 to 16 March is 7 days, so the earlier period is 3 to 9
  // March.
  const qint64 days = f.from->secsTo(*f.to) / 86400 + 1;
  prev.from = atMidnight(f.from->date().addDays(-days));
  prev.to = atMidnight(f.from->date().addDays(-1));
  return prev;
}

// No percentage exists against a zero base, so that case is empty rather than 0. From 200 to 250
// gives 25.
std::optional<qint64> expenseChangePercent(qint64 prev, qint64 cur) {
  if (prev == 0) return std::nullopt;
  return static_cast<qint64>(std::round(static_cast<double>(cur - prev) * 100.0 / static_cast<double>(prev)));
}

QList<QColor> spreadDonutColors(const QList<QColor>& colors, const QSet<int>& fixed) {
  QList<QColor> out = colors;
  QSet<QRgb> used;
  // Fixed slices claim their colours first, so an earlier free slice gives way to a later fixed
  // one.
  for (int i : fixed)
    if (i >= 0 && i < out.size()) used.insert(out[i].rgba());
  for (int i = 0; i < out.size(); ++i) {
    if (fixed.contains(i)) continue;
    if (!used.contains(out[i].rgba())) {
      used.insert(out[i].rgba());
      continue;
    }
    // Takes the first unused palette colour; once the palette is used up, the slice keeps its
    // repeated colour.
    for (const QColor& p : expCatPalette()) {
      if (used.contains(p.rgba())) continue;
      out[i] = p;
      used.insert(p.rgba());
      break;
    }
  }
  return out;
}

QList<QDate> expenseTrendMonths(const QDate& today) {
  // Starting from day 1 keeps month steps exact. For any day in February 2026 the list runs from
  // September 2025 to February 2026.
  const QDate start = QDate(today.year(), today.month(), 1).addMonths(-5);
  QList<QDate> out;
  for (int i = 0; i < 6; ++i) out.append(start.addMonths(i));
  return out;
}

// The map must be keyed by year * 12 + month with January as 1, so January 2026 is 24313. Months
// without an entry become 0 points.
QList<ExpenseTrendPoint> expenseTrendPoints(const QDate& today, const QHash<int, qint64>& byMonthKey) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  QList<ExpenseTrendPoint> out;
  for (const QDate& m : expenseTrendMonths(today))
    out.append({QString::fromLatin1(names[m.month() - 1]), m, byMonthKey.value(m.year() * 12 + m.month(), 0)});
  return out;
}

QString expenseReportFileName(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
  // With no start date the doubled dash shrinks to one; with neither date, the trailing dashes go
  // and "expense-report.pdf" remains.
  QString name = QStringLiteral("expense-report-") + compactDate(from) + QLatin1Char('-') + compactDate(to);
  while (name.endsWith(QLatin1Char('-'))) name.chop(1);
  while (name.contains(QStringLiteral("--"))) name.replace(QStringLiteral("--"), QStringLiteral("-"));
  if (name.isEmpty()) name = QStringLiteral("expense-report");
  return name + QStringLiteral(".pdf");
}

QString expenseReportPeriodText(const ExpenseFilter& f, const QDate& today) {
  if (!f.from && !f.to) return QStringLiteral("All time");
  const auto fmt = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
  // An open end is printed as today's date, an open start as the word "Start".
  return (f.from ? fmt(f.from->date()) : QStringLiteral("Start")) + QStringLiteral(" - ") +
         fmt(f.to ? f.to->date() : today);
}

QStringList expenseNarrowParts(const ExpenseFilter& f, bool hidden) {
  QStringList parts;
  if (!f.categoryIds.isEmpty()) parts.append(QStringLiteral("Categories: ") + QString::number(f.categoryIds.size()));
  if (f.walletId) parts.append(QStringLiteral("One account only"));
  if (f.paidBy || f.createdBy) parts.append(QStringLiteral("One person only"));
  if (f.minPaisa || f.maxPaisa) parts.append(QStringLiteral("Amount range"));
  const QString q = f.query.trimmed();
  if (!q.isEmpty()) parts.append(pdf::pdfSafeText(QLatin1Char('"') + q + QLatin1Char('"')));
  if (f.includePersonal && !hidden) parts.append(QStringLiteral("Personal included"));
  return parts;
}

QStringList expenseInfoParts(qint64 count, const QString& currency, const ExpenseFilter& f, bool hidden,
                             const QStringList& narrowParts, const QString& periodText, qint64 personalPaisa) {
  QStringList parts{QStringLiteral("Period: ") + periodText, QString::number(count) + QStringLiteral(" expenses")};
  // The personal sum is mentioned only while it is left out of the figures.
  if (!hidden && personalPaisa > 0 && !f.includePersonal)
    parts.append(QStringLiteral("Personal (not counted): ") + formatPaisaAscii(personalPaisa, currency));
  parts.append(narrowParts);
  return parts;
}

QString expenseInfoLineText(const QStringList& parts) {
  return parts.isEmpty() ? QString() : pdf::pdfSafeText(parts.join(QStringLiteral("  \u00B7  ")));
}

// Keeps the first ten bars in the order given, so the caller's sorting decides which are folded
// into the rest. Twelve bars become eleven, or ten if the remainder is not above zero.
QList<std::pair<QString, qint64>> expCatBars(const QList<std::pair<QString, qint64>>& bars, const QString& restLabel) {
  if (bars.size() <= 10) return bars;
  QList<std::pair<QString, qint64>> out = bars.mid(0, 10);
  qint64 rest = 0;
  for (int i = 10; i < bars.size(); ++i) rest += bars[i].second;
  if (rest > 0) out.append({restLabel, rest});
  return out;
}

// Each share is rounded alone, so shares may not add up to 100: three equal parts give 33 each.
qint64 expensePercentOf(qint64 amount, qint64 total) {
  if (total == 0) return 0;
  return static_cast<qint64>(std::round(static_cast<double>(amount) * 100.0 / static_cast<double>(total)));
}

// Returns filled and empty widths adding up to 100. The floor of 2 keeps tiny amounts visible: 1
// of 1000 gives {2, 98}, while 995 of 1000 rounds to {100, 0}.
std::pair<int, int> expenseBarFlex(qint64 amount, qint64 groupTotal) {
  if (groupTotal <= 0) return {2, 98};
  const double share = std::clamp(static_cast<double>(amount) * 100.0 / static_cast<double>(groupTotal), 2.0, 100.0);
  const int filled = static_cast<int>(std::round(share));
  return {filled, std::clamp(100 - filled, 0, 98)};
}

}  // namespace qirvane
