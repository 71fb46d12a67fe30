#pragma once
// A light diagonal band that sweeps across a rounded card on a 3.4-second repeating
// cycle while the card is shown, with icons that nudge sideways in step with it. Under
// reduced motion (the platform's or the user's setting, or animations made instant, as
// it stands when the card is shown) nothing moves: no band is drawn and icons stay as
// they are. The referral banner and the shop invitation cards use it.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <optional>

class QPainter;
class QVariantAnimation;
class QWidget;

namespace qirvane {

// Where the band stands at a point of the cycle (0 to 1): its horizontal alignment in
// the card, from -1 (at the start edge) to 2.2 (beyond the end edge), reached at 45 % of
// the cycle and held there for the rest of it.
double shineBandAt(double phase);
// How far an icon stands aside at that point: rising evenly to 3 px mid-sweep and back
// to 0 at its end, 0 at rest.
double shineNudgeAt(double phase);
// Whether motion is asked to stop.
bool shineReducedMotion();

class ShineSweep : public QObject {
  Q_OBJECT
 public:
  static constexpr int kCycleMs = 3400;
  // The sweep of `card`, whose corners are rounded by `radius`. It runs while the card
  // is shown.
  ShineSweep(QWidget* card, qreal radius);
  // Draws the band over the card's background (the card's paint event calls it).
  void paintBand(QPainter* p, const QRectF& rect) const;
  // The icon, wrapped so that it nudges with the sweep; the icon itself under
  // reduced motion.
  QWidget* nudging(QWidget* icon);
  // How far a painted icon stands aside now (0 while the sweep is still), for cards
  // that draw their icons themselves.
  double nudge() const;
  bool running() const;
  double phase() const { return phase_; }
  // Moves the sweep to a point of its cycle (the animation does this as it runs).
  void setPhase(double phase);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* card_;
  qreal radius_;
  double phase_ = 0;
  QVariantAnimation* anim_ = nullptr;
  QList<QPointer<QWidget>> icons_;
};

}  // namespace qirvane
