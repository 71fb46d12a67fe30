/*
 * Narrows the pending lines to a supplier and a span of days, and words that span for display. A
 * changed filter comes out of copyWith as a new value, the one it is called on staying as it was.
 * The row pass turns both dates into local day bounds once, then tests every line against them.
 */
#include "core/stock/pending_filter.h"

#include "core/format/date_format.h"

namespace qirvane {

PendingFilter PendingFilter::copyWith(const PendingFilterChange& c) const {
  PendingFilter out = *this;
  if (c.supplier) out.supplier = c.supplier;
  if (c.from) out.from = c.from;
  if (c.to) out.to = c.to;
  // The clear flags come after the assignments; run earlier, a given value would survive its own
  // clear.
  if (c.clearSupplier) out.supplier.reset();
  if (c.clearDates) {
    out.from.reset();
    out.to.reset();
  }
  return out;
}

QList<PendingIntakeRow> applyPendingFilter(const QList<PendingIntakeRow>& lines, const PendingFilter& f) {
  if (f.isDefault()) return lines;
  QList<PendingIntakeRow> kept;
  const std::optional<QDateTime> start =
      f.from ? std::optional<QDateTime>(QDateTime(f.from->toLocalTime().date(), QTime(0, 0))) : std::nullopt;
  const std::optional<QDateTime> end =
      f.to ? std::optional<QDateTime>(QDateTime(f.to->toLocalTime().date(), QTime(23, 59, 59, 999))) : std::nullopt;
  for (const PendingIntakeRow& line : lines) {
    // A missing name and one of blanks alone both become empty, so both count as open market.
    const QString name = line.supplierName.value_or(QString()).trimmed();
    if (f.supplier) {
      if (f.supplier->isEmpty() ? !name.isEmpty() : name != *f.supplier) continue;
    }
    if (start && line.purchaseDate < *start) continue;
    if (end && line.purchaseDate > *end) continue;
    kept << line;
  }
  return kept;
}

QString pendingDateSummary(const PendingFilter& f, const QString& fromWord, const QString& toWord) {
  if (f.from && f.to) return formatDateShort(*f.from) + QStringLiteral(" \u2192 ") + formatDateShort(*f.to);
  if (f.from) return fromWord + QLatin1Char(' ') + formatDateShort(*f.from);
  if (f.to) return toWord + QLatin1Char(' ') + formatDateShort(*f.to);
  return {};
}

}  // namespace qirvane
