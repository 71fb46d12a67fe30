#pragma once
// The weighted moving average cost of one cost pool (a product's loose stock, or one
// variant): a pure fold of the pool's stock movements from an optional checkpoint to
// the checkpoint after them. It reads no database, no clock and no global state, so
// it may run on any thread; the same input always gives the same output.
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

#include "core/util/rounding.h"  // roundHalfUpPaisa

namespace qirvane {

// One stock movement as the fold sees it.
struct MovementInput {
  QString id;
  QDateTime createdAt;
  double qty = 0;  // signed: positive in, negative out
  QString reason;
  std::optional<qint64> unitCostPaisa;
  std::optional<qint64> costValuePaisa;

  QString toString() const;
};

// The state of one pool after a prefix of its movements.
struct CostCheckpoint {
  double qty = 0.0;
  qint64 valuePaisa = 0;
  std::optional<qint64> avgPaisa;
  std::optional<qint64> lastCostPaisa;
  std::optional<QDateTime> lastPurchaseAt;
  std::optional<QDateTime> lastSoldAt;
  std::optional<QDateTime> watermarkCreatedAt;
  std::optional<QString> watermarkId;

  static CostCheckpoint zero() { return {}; }
  QString toString() const;
  size_t hash() const;
  // Times compare as instants (microseconds since the epoch), never by zone.
  friend bool operator==(const CostCheckpoint& a, const CostCheckpoint& b);
};


class CostFold {
 public:
  // The checkpoint after the movements, from start (the zero checkpoint when none).
  // Movements at or before the start's watermark are skipped, so folding a list in
  // two parts gives the same result as folding it at once. The list is not changed.
  static CostCheckpoint fold(const QList<MovementInput>& movements, const std::optional<CostCheckpoint>& start = std::nullopt);
  // The fold's order: created time ascending, then id ascending as text.
  static bool byCreatedAtThenId(const MovementInput& a, const MovementInput& b);
};

}  // namespace qirvane
