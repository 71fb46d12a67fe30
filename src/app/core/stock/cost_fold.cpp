/*
 * Folds a pool's movements one by one into a running checkpoint of quantity, value and average
 * cost. A sorted copy is walked in order, rows the watermark covers are passed over, and the rest
 * act as a revaluation, an arrival or a departure. The average prices departures and uncosted
 * arrivals, then is worked out again from the value left. Sorting, the watermark test, equality
 * and the hash all work on whole milliseconds.
 */
#include "core/stock/cost_fold.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace qirvane {

namespace {

const QString kFoldRevalue = QStringLiteral("revalue");
const QString kFoldRestock = QStringLiteral("restock");
const QString kFoldOpening = QStringLiteral("opening");
const QString kFoldSale = QStringLiteral("sale");

std::optional<qint64> micros(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return t->toMSecsSinceEpoch() * 1000;
}

QString textOf(const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString textOf(const std::optional<QDateTime>& t) {
  return t ? t->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
}

// The movement lies after the watermark: later, or at the same time with a greater id.
bool afterWatermark(const MovementInput& m, const QDateTime& at, const QString& id) {
  const qint64 a = m.createdAt.toMSecsSinceEpoch();
  const qint64 w = at.toMSecsSinceEpoch();
  return a > w || (a == w && m.id > id);
}

}  // namespace

QString MovementInput::toString() const {
  return QStringLiteral("MovementInput(%1, %2, qty=%3, %4, unit=%5, value=%6)")
      .arg(id, textOf(std::optional<QDateTime>(createdAt)), QString::number(qty), reason, textOf(unitCostPaisa),
           textOf(costValuePaisa));
}

QString CostCheckpoint::toString() const {
  return QStringLiteral("CostCheckpoint(qty=%1, value=%2, avg=%3, lastCost=%4, lastPurchaseAt=%5, lastSoldAt=%6, "
                        "watermark=(%7, %8))")
      .arg(QString::number(qty), QString::number(valuePaisa), textOf(avgPaisa), textOf(lastCostPaisa),
           textOf(lastPurchaseAt), textOf(lastSoldAt), textOf(watermarkCreatedAt),
           watermarkId.value_or(QStringLiteral("null")));
}

bool operator==(const CostCheckpoint& a, const CostCheckpoint& b) {
  return a.qty == b.qty && a.valuePaisa == b.valuePaisa && a.avgPaisa == b.avgPaisa &&
         a.lastCostPaisa == b.lastCostPaisa && a.watermarkId == b.watermarkId &&
         micros(a.lastPurchaseAt) == micros(b.lastPurchaseAt) && micros(a.lastSoldAt) == micros(b.lastSoldAt) &&
         micros(a.watermarkCreatedAt) == micros(b.watermarkCreatedAt);
}

// Times go through the same micros() as in operator==, so equal checkpoints held in different
// zones hash alike. A field hashed here must also be compared there.
size_t CostCheckpoint::hash() const {
  auto opt = [](const std::optional<qint64>& v) { return v ? ::qHash(*v) : size_t(0x9e37); };
  size_t h = ::qHash(qty);
  for (size_t part : {::qHash(valuePaisa), opt(avgPaisa), opt(lastCostPaisa), opt(micros(lastPurchaseAt)),
                      opt(micros(lastSoldAt)), opt(micros(watermarkCreatedAt)),
                      watermarkId ? ::qHash(*watermarkId) : size_t(0x51ed)})
    h = h * 31 + part;
  return h;
}

// afterWatermark follows this same order; if the two differed, a sorted row could fall behind the
// moving watermark and be skipped.
bool CostFold::byCreatedAtThenId(const MovementInput& a, const MovementInput& b) {
  const qint64 ta = a.createdAt.toMSecsSinceEpoch();
  const qint64 tb = b.createdAt.toMSecsSinceEpoch();
  if (ta != tb) return ta < tb;
  return a.id < b.id;
}

CostCheckpoint CostFold::fold(const QList<MovementInput>& movements, const std::optional<CostCheckpoint>& start) {
  CostCheckpoint s = start.value_or(CostCheckpoint::zero());
  if (movements.isEmpty()) return s;
  QList<MovementInput> sorted = movements;
  std::stable_sort(sorted.begin(), sorted.end(), &CostFold::byCreatedAtThenId);

  for (const MovementInput& m : sorted) {
    // The watermark moves with each row applied, so a second copy with the same time and id is
    // skipped too.
    if (s.watermarkCreatedAt && s.watermarkId && !afterWatermark(m, *s.watermarkCreatedAt, *s.watermarkId)) continue;
    const double q = m.qty;
    bool avgFromRevalue = false;

    // A revaluation leaves the quantity on hand alone; its own quantity only turns a total into a
    // unit cost.
    if (m.reason == kFoldRevalue) {
      std::optional<qint64> unit = m.unitCostPaisa;
      if (!unit && m.costValuePaisa && q > 0) unit = roundHalfUpPaisa(double(*m.costValuePaisa) / q);
      if (unit) {
        s.valuePaisa = roundHalfUpPaisa(std::max(s.qty, 0.0) * double(*unit));
        s.avgPaisa = *unit;
        // Stops the average being derived back from a rounded value: 0.333 on hand at 100 is worth
        // 33, and 33 / 0.333 would turn 100 into 99.
        avgFromRevalue = true;
      }
    } else if (q > 0) {
      std::optional<qint64> unit = m.unitCostPaisa;
      if (!unit && m.costValuePaisa) unit = roundHalfUpPaisa(double(*m.costValuePaisa) / q);
      // Whenever line is set, unit is set too, which the reads of *unit below rely on. A given
      // total is kept exact: 3 for 100 has unit 33 but adds 100, not 99.
      std::optional<qint64> line = m.costValuePaisa;
      if (!line && unit) line = roundHalfUpPaisa(double(*unit) * q);
      const double newOn = s.qty + q;
      if (s.avgPaisa && !line) {
        const double valued = s.qty >= 0 ? q : std::max(newOn, 0.0);
        s.valuePaisa += roundHalfUpPaisa(valued * double(*s.avgPaisa));
      } else if (s.avgPaisa && line) {
        // Below zero, the arrival fills the shortfall first and only the rest has value: from -3,
        // 5 arriving at 120 leave 2 worth 240.
        if (s.qty >= 0)
          s.valuePaisa += *line;
        else
          s.valuePaisa += roundHalfUpPaisa(std::max(newOn, 0.0) * double(*unit));
        // The average is not recomputed while the quantity is zero or less, so the new unit cost
        // is set here.
        if (newOn <= 0) s.avgPaisa = *unit;
      } else if (line) {
        // Uncosted stock already on hand takes the first known cost: 4 uncosted plus 6 bought for
        // 600 are worth 1000, average 100.
        if (s.qty >= 0)
          s.valuePaisa = roundHalfUpPaisa(double(*unit) * s.qty) + *line;
        else
          s.valuePaisa = roundHalfUpPaisa(std::max(newOn, 0.0) * double(*unit));
        s.avgPaisa = *unit;
      }
      if (line && (m.reason == kFoldRestock || m.reason == kFoldOpening)) {
        s.lastCostPaisa = *unit;
        s.lastPurchaseAt = m.createdAt;
      }
      s.qty = newOn;
    } else if (q < 0) {
      if (s.avgPaisa) {
        const qint64 cost = roundHalfUpPaisa(double(*s.avgPaisa) * std::fabs(q));
        // Capped at the value left, so a rounded-up cost cannot push the value below zero.
        s.valuePaisa -= std::min(s.valuePaisa, cost);
      }
      if (m.reason == kFoldSale) s.lastSoldAt = m.createdAt;
      s.qty += q;
    }

    if (s.qty <= 0) {
      // The average is kept, ready to price a later arrival that has no cost.
      s.valuePaisa = 0;
    } else if (s.avgPaisa && !avgFromRevalue) {
      // Rounding can move the average even on a departure: 3 worth 100 average 33, and once one
      // leaves, 67 / 2 gives 34.
      s.avgPaisa = roundHalfUpPaisa(double(s.valuePaisa) / s.qty);
    }
    s.watermarkCreatedAt = m.createdAt;
    s.watermarkId = m.id;
  }
  return s;
}

}  // namespace qirvane
