#pragma once
// What the suppliers list shows and in which order, whether it shows its bonus view
// instead, and whether the bazaar bucket answers the filter.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/db/queries/supplier_queries.h"
#include "core/l10n/strings.h"

namespace qirvane {

struct SupplierFilter {
  std::optional<QString> balance;  // "has_balance", "advance", "settled"; none: any
  bool hideZero = false;
  std::optional<QDateTime> from;  // latest purchase on or after this day
  std::optional<QDateTime> to;    // latest purchase on or before this day
  std::optional<qint64> minPaisa;
  std::optional<qint64> maxPaisa;
  QString sort = QStringLiteral("owed");  // "name", "recent"
  QString bonusChoice;                    // empty: list; "all", "today", "month", "custom": bonus view
  std::optional<QDateTime> bonusFrom;
  std::optional<QDateTime> bonusTo;

  bool active() const;
  // One per group away from the default: hide zero, balance, dates, amounts, sort, bonus.
  int activeCount() const;
  bool bonusView() const { return !bonusChoice.isEmpty(); }

  struct Changes {
    std::optional<QString> balance;
    std::optional<bool> hideZero;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<qint64> minPaisa;
    std::optional<qint64> maxPaisa;
    std::optional<QString> sort;
    std::optional<QString> bonusChoice;
    std::optional<QDateTime> bonusFrom;
    std::optional<QDateTime> bonusTo;
    // Each empties its group and wins over values given for it in the same change.
    bool clearBalance = false;
    bool clearDates = false;
    bool clearAmounts = false;
    bool clearBonus = false;
  };
  SupplierFilter copyWith(const Changes& c) const;
  friend bool operator==(const SupplierFilter&, const SupplierFilter&) = default;
};
size_t qHash(const SupplierFilter& f, size_t seed = 0);

// Whether the bazaar bucket, whose net owed amount is given (none until known),
// matches the filter: never with a date bound, always without balance conditions.
bool bazaarAnswersFilters(const SupplierFilter& filter, std::optional<qint64> netPaisa);

// The list query's arguments for a filter, search text and row limit.
SupplierListArgs supplierListArgs(const SupplierFilter& filter, const QString& query, int limit);

// The bonus view's range: its first and last day.
struct SupplierBonusRange {
  QDate from;
  QDate to;
};
SupplierBonusRange supplierBonusRange(const SupplierFilter& filter, const QDate& today);
// "All time", "Today", "This month", or "1 Jan – 31 Jan".
QString supplierBonusRangeLabel(const Strings& s, const SupplierFilter& filter, const QDate& today);

// The filter a "/suppliers?bonusFrom=…&bonusTo=…" link opens with: a custom bonus view
// when both dates are there, else the default filter.
SupplierFilter supplierFilterForLink(const std::optional<QDateTime>& bonusFrom, const std::optional<QDateTime>& bonusTo);

// Whether the bazaar bucket stays for a search text: empty, or a part of "bazaar".
bool bazaarAnswersSearch(const QString& query);

}  // namespace qirvane
