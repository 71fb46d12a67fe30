#pragma once
// The soft band of light that sweeps across an invitation card every 3.4 seconds, and
// the small push it gives one icon of the card on the way. The card paints the band
// beneath its content; with less motion asked for there is no band and no push.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace qirvane {

// True when the platform (or a test) asks for animations to end at once.
bool shineLessMotion();

// Where the sweep stands at a point v (0 to 1) of its cycle: the band's way across
// (0 at the start edge, 1 past the end edge, reached after 45 % of the cycle) and the
// push in pixels (0, rising to 3 at mid-sweep, 0 again).
struct ShinePhase {
  qreal sweep = 0;
  qreal nudge = 0;
};
ShinePhase shinePhaseAt(qreal v);

class ShineSweep : public QObject {
  Q_OBJECT
 public:
  static constexpr int cycleMs = 3400;
  // Repaints `card` while it is shown and motion is allowed.
  ShineSweep(QWidget* card, qreal radius);
  bool running() const;
  ShinePhase phase() const;
  // The push of the nudged icon now (0 while still).
  qreal nudge() const;
  // Paints the band inside `box` (clipped to its rounded corners); nothing while still.
  void paintBand(QPainter& p, const QRectF& box);
  // Starts or stops the cycle by the card's visibility and the motion setting.
  void follow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> card_;
  qreal radius_;
  QVariantAnimation* anim_ = nullptr;
};

}  // namespace qirvane
