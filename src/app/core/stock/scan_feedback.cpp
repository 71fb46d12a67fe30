/*
 * Places the aim rectangle, chooses the code the user pointed at, holds back repeats and words the
 * result. For a frame, aimBoxFor gives a box in view coordinates, aimPointInImage carries its
 * centre into camera pixels, and pickAimedCode measures from there to each barcodeCentre, so both
 * points are in the same units. The only state is the debounce table of last times per code, which
 * accept and touch both write.
 */
#include "core/stock/scan_feedback.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qirvane {

const char* scanFeedTitleKey(ScanFeed f) {
  switch (f) {
    case ScanFeed::sell: return "scanFeedSell";
    case ScanFeed::find: return "scanFeedFind";
    case ScanFeed::count: return "scanFeedCount";
    // Leaves the switch for the shared return below, which a value outside the enum would reach
    // too.
    case ScanFeed::capture: break;
  }
  return "scanFeedCapture";
}

const char* scanFeedTitleEnglish(ScanFeed f) {
  switch (f) {
    case ScanFeed::sell: return "Scan to sell";
    case ScanFeed::find: return "Scan to find";
    case ScanFeed::count: return "Scan to count";
    case ScanFeed::capture: break;
  }
  return "Scan to fill stock";
}

QString scanFeedAccent(ScanFeed f, bool dark) {
  switch (f) {
    case ScanFeed::sell: return dark ? QStringLiteral("#3BD89C") : QStringLiteral("#15803D");
    case ScanFeed::count: return dark ? QStringLiteral("#FBBF24") : QStringLiteral("#B45309");
    case ScanFeed::find:
    case ScanFeed::capture: break;
  }
  return QStringLiteral("#0EA5E9");
}

bool ScanDebounce::accept(const QString& code, qint64 nowMs) {
  auto it = lastSeen_.find(code);
  const bool had = it != lastSeen_.end();
  const qint64 last = had ? it.value() : 0;
  // Stored after the old time is read and before the verdict, so a refused sighting restarts the
  // window: with sightings at 0, 700, 1400 and 2200 ms, only those at 0 and 2200 are accepted.
  lastSeen_.insert(code, nowMs);
  return !had || nowMs - last >= kWindowMs;
}

namespace {
bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }
}  // namespace

std::optional<QRectF> aimBoxFor(const QSizeF& view, bool continuous) {
  if (!positiveFinite(view.width()) || !positiveFinite(view.height())) return std::nullopt;
  const double w = std::min(0.68 * view.width(), 280.0);
  // The second limit matters in low views: 1000 by 300 gives w = 280 and h = min(145.6, 90) = 90.
  const double h = std::min(0.52 * w, 0.3 * view.height());
  QPointF centre(view.width() / 2, view.height() / 2);
  if (continuous) centre.ry() -= 40;
  return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

std::optional<QPointF> aimPointInImage(const QSizeF& image, const QSizeF& view, const std::optional<QRectF>& aimBox) {
  // Written as "not above zero" so that NaN is refused as well.
  if (!(image.width() > 0) || !(image.height() > 0)) return std::nullopt;
  const QPointF fallback(image.width() / 2, image.height() / 2);
  if (!aimBox || !(view.width() > 0) || !(view.height() > 0)) return fallback;
  // The larger ratio makes the image cover the view, with the overflow cut equally on both sides.
  // A 1000 by 500 image in a 400 by 400 view has scale 0.8 and is drawn 800 wide, starting at
  // -200; view x 200 is then (200 + 200) / 0.8 = 500.
  const double scale = std::max(view.width() / image.width(), view.height() / image.height());
  if (!positiveFinite(scale)) return fallback;
  const QPointF c = aimBox->center();
  const double x = (c.x() - (view.width() - image.width() * scale) / 2) / scale;
  const double y = (c.y() - (view.height() - image.height() * scale) / 2) / scale;
  return QPointF(std::clamp(x, 0.0, image.width()), std::clamp(y, 0.0, image.height()));
}

std::optional<QPointF> barcodeCentre(const ScanBarcode& b) {
  if (b.corners.isEmpty()) return std::nullopt;
  QPointF sum;
  for (const QPointF& p : b.corners) sum += p;
  return sum / double(b.corners.size());
}

std::optional<QString> pickAimedCode(const QList<ScanBarcode>& barcodes, const std::optional<QPointF>& aimPoint) {
  std::optional<QString> fallback;
  std::optional<QString> kept;
  double best = std::numeric_limits<double>::infinity();
  for (const ScanBarcode& b : barcodes) {
    if (!b.rawValue || b.rawValue->isEmpty()) continue;
    if (!fallback) fallback = b.rawValue;
    if (!aimPoint) continue;
    const auto centre = barcodeCentre(b);
    if (!centre) continue;
    const QPointF d = *centre - *aimPoint;
    // The squared distance orders the codes as the true one would, without a root.
    const double dist = d.x() * d.x() + d.y() * d.y();
    if (dist < best) {
      best = dist;
      kept = b.rawValue;
    }
  }
  return kept ? kept : fallback;
}

QString scanRunningCount(int hits, double qtyTotal) {
  // Infinity equals its own floor, hence the finite test. Three hits totalling 2.5 read "3 ·
  // 2.50".
  const bool whole = std::isfinite(qtyTotal) && qtyTotal == std::floor(qtyTotal);
  return QString::number(hits) + QStringLiteral(" · ") + QString::number(qtyTotal, 'f', whole ? 0 : 2);
}

}  // namespace qirvane
