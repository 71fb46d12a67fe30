/*
 * Paints a tool button whose tint and ripple are driven by two animations. Pointer and
 * enabled-state events set the hover and press flags, and retint turns those into one target
 * opacity for the tint to ease to. A left press or an activation key also restarts the ripple.
 * Each animation step asks for a repaint, and paintEvent reads the current values, so no drawing
 * state is kept besides the animations, the ink and the ripple's centre.
 */
#include "features/common/kit/ripple_button.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

// The ink is read from the palette once, here; a later palette change reaches it through setInk.
RippleButton::RippleButton(QWidget* parent, RippleButtonStyle style)
    : QToolButton(parent), style_(style), ink_(palette().color(QPalette::ButtonText)) {
  setAttribute(Qt::WA_Hover);
  tint_ = new QVariantAnimation(this);
  tint_->setObjectName(QStringLiteral("rippleTint"));
  tint_->setDuration(style_.tintMs);
  tint_->setEasingCurve(QEasingCurve::InOutCubic);
  tint_->setStartValue(0.0);
  tint_->setEndValue(0.0);
  connect(tint_, &QVariantAnimation::valueChanged, this, [this] { update(); });
  ripple_ = new QVariantAnimation(this);
  ripple_->setObjectName(QStringLiteral("rippleSpread"));
  ripple_->setDuration(style_.rippleMs);
  ripple_->setEasingCurve(QEasingCurve::OutCubic);
  // Both ends at 1 make an unused ripple count as finished, so paintEvent draws none before the
  // first press.
  ripple_->setStartValue(1.0);
  ripple_->setEndValue(1.0);
  connect(ripple_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void RippleButton::setInk(const QColor& ink) {
  ink_ = ink;
  update();
}

qreal RippleButton::tintOpacity() const { return tint_->currentValue().toReal(); }

QColor RippleButton::tintColour() const { return controls::withAlpha(ink_, tintOpacity()); }

qreal RippleButton::rippleProgress() const { return ripple_->currentValue().toReal(); }

void RippleButton::retint() {
  // Disabled outranks pressed, and pressed outranks hovered.
  const qreal to = !isEnabled() ? 0.0 : pressed_ ? style_.pressOpacity : hovered_ ? style_.hoverOpacity : 0.0;
  // Both values must match: with the end alone, a tint still on its way has not arrived yet.
  if (tint_->endValue().toReal() == to && tint_->currentValue().toReal() == to) return;
  tint_->stop();
  // Easing on from the present opacity avoids a jump: a pointer leaving when the tint is at 0.05
  // of 0.08 fades it from 0.05 to 0.
  tint_->setStartValue(tint_->currentValue());
  tint_->setEndValue(to);
  AnimationSpeed::start(tint_);
}

void RippleButton::startRipple(QPointF at) {
  rippleAt_ = at;
  ripple_->stop();
  ripple_->setStartValue(0.0);
  ripple_->setEndValue(1.0);
  AnimationSpeed::start(ripple_);
}

void RippleButton::enterEvent(QEnterEvent* e) {
  hovered_ = true;
  retint();
  QToolButton::enterEvent(e);
}

void RippleButton::leaveEvent(QEvent* e) {
  hovered_ = false;
  pressed_ = false;
  retint();
  QToolButton::leaveEvent(e);
}

void RippleButton::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && isEnabled()) {
    pressed_ = true;
    retint();
    startRipple(e->position());
  }
  QToolButton::mousePressEvent(e);
}

void RippleButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    pressed_ = false;
    // The button may be let go outside the box after a drag, so hover is worked out from the
    // release point.
    hovered_ = rect().contains(e->position().toPoint());
    retint();
  }
  QToolButton::mouseReleaseEvent(e);
}

void RippleButton::keyPressEvent(QKeyEvent* e) {
  // Space or Enter on a focused button ripples from its middle.
  if (!e->isAutoRepeat() && (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
    startRipple(QRectF(rect()).center());
  QToolButton::keyPressEvent(e);
}

void RippleButton::changeEvent(QEvent* e) {
  // A button turned off drops its tint.
  if (e->type() == QEvent::EnabledChange) {
    // hovered_ is kept, so a button enabled again under the pointer gets its hover tint back, but
    // not the press tint.
    pressed_ = false;
    retint();
  }
  QToolButton::changeEvent(e);
}

void RippleButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(box, style_.radius, style_.radius);
  p.setClipPath(shape);
  if (tintOpacity() > 0) p.fillPath(shape, tintColour());
  const qreal t = rippleProgress();
  if (t < 1.0) {
    // Far enough to reach the corner farthest from the press.
    qreal reach = 0;
    for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()})
      reach = std::max(reach, std::hypot(corner.x() - rippleAt_.x(), corner.y() - rippleAt_.y()));
    p.setPen(Qt::NoPen);
    // The circle fades as it grows: with the default style, halfway through its progress it has
    // half its reach and an opacity of 0.09.
    p.setBrush(controls::withAlpha(ink_, style_.rippleOpacity * (1.0 - t)));
    p.drawEllipse(rippleAt_, reach * t, reach * t);
  }
  // The focus ring and the icon are drawn unclipped and after the ripple, so they stay on top of
  // it.
  p.setClipping(false);
  if (hasFocus() && focusPolicy() != Qt::NoFocus) {
    p.setPen(QPen(controls::withAlpha(ink_, 0.6), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), style_.radius - 1, style_.radius - 1);
  }
  const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
  const QSize size = iconSize();
  const QRect iconRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  // The base class's paintEvent is not called, so the icon is all that shows of the button's
  // content; a text set on it is not drawn.
  icon().paint(&p, iconRect, Qt::AlignCenter, mode);
}

}  // namespace qirvane
