#include "features/common/kit/shine_sweep.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/util/animation_speed.h"

namespace qirvane {

namespace {
// The band crosses in the first part of the cycle and rests for the rest of it.
constexpr double kShineCrossShare = 0.45;
constexpr double kShineNudgePx = 3.0;
// How far through its crossing the band is (0 to 1).
double shineSweepT(double phase) {
  const double p = phase - std::floor(phase);
  return std::clamp(p / kShineCrossShare, 0.0, 1.0);
}
}  // namespace

double shineBandAt(double phase) { return 3.2 * shineSweepT(phase) - 1; }

double shineNudgeAt(double phase) {
  const double t = shineSweepT(phase);
  return kShineNudgePx * (1 - std::abs(2 * t - 1));
}

bool shineReducedMotion() {
  if (AnimationSpeed::instant()) return true;
  if (qEnvironmentVariableIsSet("QIRVANE_REDUCED_MOTION")) return qEnvironmentVariableIntValue("QIRVANE_REDUCED_MOTION") != 0;
  // Desktop platforms turn the toolkit's effects off when the user asks for less motion.
  return !QApplication::isEffectEnabled(Qt::UI_General);
}

ShineSweep::ShineSweep(QWidget* card, qreal radius) : QObject(card), card_(card), radius_(radius) {
  anim_ = new QVariantAnimation(this);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setDuration(kCycleMs);
  anim_->setLoopCount(-1);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPhase(v.toDouble()); });
  card->installEventFilter(this);
  if (card->isVisible() && !shineReducedMotion()) anim_->start();
}

bool ShineSweep::running() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }

double ShineSweep::nudge() const { return running() ? shineNudgeAt(phase_) : 0; }

void ShineSweep::setPhase(double phase) {
  phase_ = phase;
  const int dx = int(std::lround(shineNudgeAt(phase)));
  for (const QPointer<QWidget>& icon : std::as_const(icons_))
    if (icon) icon->move(int(kShineNudgePx) + dx, 0);
  card_->update();
}

bool ShineSweep::eventFilter(QObject* watched, QEvent* event) {
  if (watched == card_ && anim_) {
    // The motion setting is asked again each time the card comes into view.
    if (event->type() == QEvent::Show && !running() && !shineReducedMotion()) anim_->start();
    else if (event->type() == QEvent::Hide) anim_->stop();
  }
  return QObject::eventFilter(watched, event);
}

void ShineSweep::paintBand(QPainter* p, const QRectF& rect) const {
  if (!running()) return;
  // Between sweeps the band waits past the end edge, out of sight: its rotated box would
  // otherwise leave a faint glow lying along that edge for most of each cycle.
  if (shineSweepT(phase_) >= 1) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(rect, radius_, radius_);
  p->setClipPath(clip);
  // A box 45 % as wide as the card and as high, placed by its alignment along the card,
  // turned 0.35 radians about its centre and lit across by a white gradient.
  const double width = 0.45 * rect.width();
  const double left = rect.left() + (rect.width() - width) * (shineBandAt(phase_) + 1) / 2;
  const QPointF centre(left + width / 2, rect.center().y());
  p->translate(centre);
  p->rotate(0.35 * 180 / M_PI);
  const QRectF box(-width / 2, -rect.height() / 2, width, rect.height());
  QLinearGradient band(box.topLeft(), box.topRight());
  QColor light(Qt::white);
  light.setAlphaF(0);
  band.setColorAt(0, light);
  light.setAlphaF(0.22);
  band.setColorAt(0.5, light);
  light.setAlphaF(0);
  band.setColorAt(1, light);
  p->fillRect(box, band);
  p->restore();
}

QWidget* ShineSweep::nudging(QWidget* icon) {
  if (shineReducedMotion()) return icon;
  auto* holder = new QWidget(icon->parentWidget());
  holder->setObjectName(icon->objectName() + QStringLiteral("Nudge"));
  const QSize s = icon->sizeHint();
  holder->setFixedSize(s.width() + int(2 * kShineNudgePx), s.height());
  icon->setParent(holder);
  icon->setFixedSize(s);
  icon->move(int(kShineNudgePx), 0);
  icon->show();
  icons_.append(icon);
  return holder;
}

}  // namespace qirvane
