#include "features/common/kit/shine_sweep.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

#include "core/util/animation_speed.h"

namespace qirvane {

namespace {
// The band crosses in the first part of the cycle and rests for the rest of it.
constexpr double kShineCrossShare = 0.45;
constexpr double kShineNudgePx = 3.0;
double shineEased(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }
}  // namespace

std::optional<double> shineBandAt(double phase) {
  const double p = phase - std::floor(phase);
  if (p >= kShineCrossShare) return std::nullopt;
  // From a band's width before the card to a band's width past it.
  return -0.25 + 1.5 * shineEased(p / kShineCrossShare);
}

double shineNudgeAt(double phase) {
  const double p = phase - std::floor(phase);
  if (p >= kShineCrossShare) return 0;
  return kShineNudgePx * std::sin(M_PI * p / kShineCrossShare);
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
  const std::optional<double> at = shineBandAt(phase_);
  if (!at) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(rect, radius_, radius_);
  p->setClipPath(clip);
  // A band at 45 degrees: its centre runs along the diagonal from the top-left corner.
  const double run = rect.width() + rect.height();
  const double centre = rect.left() + *at * run;
  const double half = 0.12 * run;
  QLinearGradient band(QPointF(centre - half, rect.top()), QPointF(centre + half, rect.top() + 2 * half));
  QColor light(Qt::white);
  light.setAlphaF(0);
  band.setColorAt(0, light);
  light.setAlphaF(0.28);
  band.setColorAt(0.5, light);
  light.setAlphaF(0);
  band.setColorAt(1, light);
  p->fillRect(rect, band);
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
