#pragma once
// Ids of the rows a bill's edit writes for the version of the bill it makes: the stock
// movement of each line, tagged with the line, the movement it replaces and what it
// moves; and a rate correction, derived from the bill, its cost pool and the movement of
// the version it was booked for. The meeting after a sync can tell from the rows alone
// which version a movement replaced and which version a correction was booked for
// (cost_corrections_meeting.cpp).
#include <QString>

#include <optional>

#include "core/util/uuid.h"

namespace qirvane {

inline QString billMoveIdText(const std::optional<qint64>& v) { return v ? QString::number(*v) : QString(); }

// The tag of a bill line's movement: the line (its purchase_items row), the movement it
// replaces (empty for a line's first), and the quantity and cost it moves.
inline quint32 billMoveTag(const QString& itemId, const QString& replaced, double qty, const std::optional<qint64>& unitCost,
                           const std::optional<qint64>& costValue) {
  const QString key = itemId + QLatin1Char('|') + replaced + QLatin1Char('|') + QString::number(qty, 'g', 17) + QLatin1Char('|') +
                      billMoveIdText(unitCost) + QLatin1Char('|') + billMoveIdText(costValue);
  return derivedId(QStringLiteral("bill-move"), key).left(8).toUInt(nullptr, 16);
}
// The id of a bill line's movement: time-ordered as every movement's (the cost fold
// orders the movements of one second by id, so a line written before a sale in that
// second folds before it), its last bits the line's tag.
inline QString billMoveId(const QString& itemId, const QString& replaced, double qty, const std::optional<qint64>& unitCost,
                          const std::optional<qint64>& costValue) {
  return uuidV7Tagged(billMoveTag(itemId, replaced, qty, unitCost, costValue));
}
// Whether the movement id was written for the line replacing the movement given (empty:
// as the line's first) with that quantity and cost.
inline bool billMoveFrom(const QString& id, const QString& itemId, const QString& replaced, double qty,
                         const std::optional<qint64>& unitCost, const std::optional<qint64>& costValue) {
  return uuidV7TagOf(id) == billMoveTag(itemId, replaced, qty, unitCost, costValue);
}

// What a rate correction's id is derived from for a version of a bill that took the stock
// of a pool off it: the movement the version before it held.
inline QString rateFixGoneFrom(const QString& movementId) { return QStringLiteral("gone:") + movementId; }

// The id of the rate correction booked for the version of a bill whose cost pool
// (product, variant) holds the movement given.
inline QString rateFixId(const QString& billId, const QString& productId, const std::optional<QString>& variantId, const QString& movementId) {
  return derivedId(QStringLiteral("bill-rate-fix"),
                   billId + QLatin1Char('|') + productId + QLatin1Char('|') + variantId.value_or(QString()) + QLatin1Char('|') + movementId);
}

}  // namespace qirvane
