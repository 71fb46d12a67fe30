/*
 * Covers a tab change with two pictures that cross-fade over the live widgets. begin() has to run
 * before the body changes, because the constructor grabs the old picture; the new one is grabbed
 * during the animation, at the first progress above zero. Each tick stores t_ and repaints, and
 * paintEvent() derives opacity and shift from it. The overlay belongs to the viewport and deletes
 * itself at the end.
 */
#include "features/common/kit/tab_slide.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

TabSlide::TabSlide(QWidget* viewport, QWidget* body, bool fromRight)
    : QWidget(viewport), body_(body), anim_(new QVariantAnimation(this)), fromRight_(fromRight) {
  setObjectName(QStringLiteral("tabSlide"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QRect r = bodyRect();
  if (body_ && !r.isEmpty()) old_ = body_->grab(QRect(body_->mapFrom(viewport, r.topLeft()), r.size()));
  setGeometry(r);
  anim_->setDuration(kMs);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toDouble();
    // The new body is pictured once the page has laid it out (after the first turn).
    if (new_.isNull() && t_ > 0 && body_) {
      const QRect r = bodyRect();
      setGeometry(r);
      if (!r.isEmpty()) new_ = body_->grab(QRect(body_->mapFrom(parentWidget(), r.topLeft()), r.size()));
    }
    update();
  });
  // Deferred, since the animation sending this signal is a child of the overlay and would be
  // destroyed in the middle of it.
  connect(anim_, &QVariantAnimation::finished, this, &QObject::deleteLater);
  raise();
  show();
  AnimationSpeed::start(anim_);
}

void TabSlide::begin(QWidget* viewport, QWidget* body, bool fromRight) {
  if (!viewport) return;
  // Deleted at once, and even when no new slide follows, so an old picture never stays over the
  // changed body.
  for (TabSlide* running : viewport->findChildren<TabSlide*>(Qt::FindDirectChildrenOnly)) delete running;
  if (!body || !viewport->isVisible() || !body->isVisible()) return;
  // The picture of the old body is taken where the page has laid it out.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  new TabSlide(viewport, body, fromRight);
}

// The part of the body the viewport shows, in the viewport's coordinates.
QRect TabSlide::bodyRect() const {
  QWidget* viewport = parentWidget();
  if (!body_ || !viewport || !body_->isVisible()) return {};
  // A body 1000 px tall scrolled up by 300 in a 400 px viewport gives just the 400 px on show.
  const QRect onViewport(body_->mapTo(viewport, QPoint(0, 0)), body_->size());
  return onViewport.intersected(viewport->rect());
}

double TabSlide::inOpacity(double t) { return controls::easeOutCubic().valueForProgress(std::clamp(t, 0.0, 1.0)); }

// From the right the shift starts at 0.12 widths; halfway the opacity is 0.875, which leaves
// 0.015.
double TabSlide::inShift(double t, bool fromRight) { return (fromRight ? kShift : -kShift) * (1.0 - inOpacity(t)); }

double TabSlide::outOpacity(double t) {
  // The curve runs backwards: 1 at the start, 0.125 halfway, 0 at the end.
  return QEasingCurve(QEasingCurve::InCubic).valueForProgress(1.0 - std::clamp(t, 0.0, 1.0));
}

void TabSlide::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The opaque fill hides the live body, which would otherwise show through the half-faded
  // pictures.
  p.fillRect(rect(), sky().canvas);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  if (!old_.isNull()) {
    p.setOpacity(outOpacity(t_));
    p.drawPixmap(0, 0, old_);
  }
  if (!new_.isNull()) {
    p.setOpacity(inOpacity(t_));
    // A right-to-left layout flips the side the new body comes from.
    p.drawPixmap(QPointF(inShift(t_, fromRight_ != rtl) * width(), 0), new_);
  }
}

}  // namespace qirvane
