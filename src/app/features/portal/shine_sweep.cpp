/*
 * Runs a looping animation from 0 to 1 that repaints the card; during that repaint the card's own
 * paint code asks for the band and for the icon's push. Show and hide events and every paintBand
 * call go through follow(), the one place that starts or stops the loop. Because painting calls it
 * too, a change of the motion setting takes effect at the next repaint.
 */
#include "features/portal/shine_sweep.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/util/animation_speed.h"

namespace qirvane {

bool shineLessMotion() { return AnimationSpeed::instant() || !QApplication::isEffectEnabled(Qt::UI_General); }

ShinePhase shinePhaseAt(qreal v) {
  ShinePhase out;
  // At v = 0.09 the sweep is 0.2 and the push 3 * (1 - 0.6) = 1.2 px. From v = 0.45 on both hold
  // still, which leaves about 1.9 s of rest in each cycle.
  out.sweep = std::clamp(v / 0.45, 0.0, 1.0);
  out.nudge = 3.0 * (1.0 - std::abs(2.0 * out.sweep - 1.0));
  return out;
}

ShineSweep::ShineSweep(QWidget* card, qreal radius) : QObject(card), card_(card), radius_(radius) {
  card->installEventFilter(this);
}

bool ShineSweep::running() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }

ShinePhase ShineSweep::phase() const {
  if (!running()) return {};
  return shinePhaseAt(anim_->currentValue().toReal());
}

qreal ShineSweep::nudge() const { return phase().nudge; }

void ShineSweep::follow() {
  const bool wanted = card_ && card_->isVisible() && !shineLessMotion();
  if (!wanted) {
    if (anim_) anim_->stop();
    return;
  }
  if (running()) return;
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(cycleMs);
    anim_->setLoopCount(-1);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] {
      if (card_) card_->update();
    });
  }
  anim_->start();
}

void ShineSweep::paintBand(QPainter& p, const QRectF& box) {
  follow();
  if (!running()) return;
  const qreal t = phase().sweep;
  const qreal bw = box.width() * 0.45;
  // The band's alignment runs from -1 (at the start edge) to 2.2 (past the end edge).
  const qreal x = 3.2 * t - 1.0;
  // In a box 100 wide the band is 45 wide and its left edge goes from 0 to 88.
  const qreal left = box.left() + (box.width() - bw) * (x + 1.0) / 2.0;
  const QRectF band(left, box.top(), bw, box.height());
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(box, radius_, radius_);
  p.setClipPath(clip, Qt::IntersectClip);
  // The clip is set before turning, so the card's corners stay upright while the band tilts about
  // 20 degrees around its own centre.
  p.translate(band.center());
  p.rotate(0.35 * 180.0 / std::numbers::pi);
  const QRectF local(-bw / 2, -band.height() / 2, bw, band.height());
  QLinearGradient g(local.left(), 0, local.right(), 0);
  g.setColorAt(0, QColor(255, 255, 255, 0));
  g.setColorAt(0.5, QColor(255, 255, 255, 56));
  g.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillRect(local, g);
  p.restore();
}

bool ShineSweep::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) follow();
  return QObject::eventFilter(watched, event);
}

}  // namespace qirvane
