#pragma once
// Narrowing the goods still pending (bought, not received) to one supplier, to the
// open market, and to a range of bill dates.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/db/queries/phase5_queries.h"

namespace qirvane {

struct PendingFilterChange {
  std::optional<QString> supplier;
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  bool clearSupplier = false;  // empties the supplier even when one is given
  bool clearDates = false;     // empties both dates even when given
};

struct PendingFilter {
  // None: every line; the empty text: the lines without a supplier (the open market);
  // another text: the lines of exactly that supplier name.
  std::optional<QString> supplier;
  std::optional<QDateTime> from;  // its calendar day from 00:00 local time
  std::optional<QDateTime> to;    // its calendar day up to 23:59:59.999 local time

  bool isDefault() const { return !supplier && !from && !to; }
  // The set facets: 1 for a supplier plus 1 when either date is set.
  int activeCount() const { return (supplier ? 1 : 0) + (from || to ? 1 : 0); }
  [[nodiscard]] PendingFilter copyWith(const PendingFilterChange& c) const;
  friend bool operator==(const PendingFilter&, const PendingFilter&) = default;
};

// The lines that pass, in their order; the default filter gives the very list back
// (the same shared data, no copy).
QList<PendingIntakeRow> applyPendingFilter(const QList<PendingIntakeRow>& lines, const PendingFilter& f);

// "" with no date; "From 5 Mar", "To 9 Mar", or "5 Mar → 9 Mar".
QString pendingDateSummary(const PendingFilter& f, const QString& fromWord, const QString& toWord);

}  // namespace qirvane
