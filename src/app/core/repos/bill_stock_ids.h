#pragma once
// Ids of the rows a bill's edit writes for the version of the bill it makes: the stock
// movement of each line, derived from the line, the movement it replaces and what it
// moves; and a rate correction, derived from the bill, its cost pool and the movement of
// the version it was booked for. Every device that makes one version writes the same
// rows, and the meeting after a sync can tell from the rows alone which version a
// movement replaced and which version a correction was booked for (cost_corrections_meeting.cpp).
#include <QString>

#include <optional>

#include "core/util/uuid.h"

namespace qirvane {

inline QString billMoveIdText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); }

// The id of a bill line's movement: the line (its purchase_items row), the movement it
// replaces (empty for a line's first), the quantity and cost it moves, and its place n
// in the sequence when a row holds an earlier one (a version brought back from the
// trash and written again).
inline QString billMoveId(const QString& itemId, const QString& replaced, double qty, const std::optional<qint64>& unitCost,
                          const std::optional<qint64>& costValue, int n = 0) {
  QString key = itemId + QLatin1Char('|') + replaced + QLatin1Char('|') + QString::number(qty, 'g', 17) + QLatin1Char('|') +
                billMoveIdText(unitCost) + QLatin1Char('|') + billMoveIdText(costValue);
  if (n > 0) key += QLatin1Char('#') + QString::number(n);
  return derivedId(QStringLiteral("bill-move"), key);
}
// How many places of the sequence the meeting tries.
inline constexpr int kBillMovePlaces = 8;

// The id of the rate correction booked for the version of a bill whose cost pool
// (product, variant) holds the movement given.
inline QString rateFixId(const QString& billId, const QString& productId, const std::optional<QString>& variantId, const QString& movementId) {
  return derivedId(QStringLiteral("bill-rate-fix"),
                   billId + QLatin1Char('|') + productId + QLatin1Char('|') + variantId.value_or(QString()) + QLatin1Char('|') + movementId);
}

}  // namespace qirvane
