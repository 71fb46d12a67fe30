/*
 * Plays a one-time highlight over a widget or list row and scrolls rows into view. setActive
 * starts an animation whose progress goes to a transparent mark lying on top, and the mark turns
 * that progress into intensity, a moving sheen and a border as it paints. For item views, a pulse
 * over a blank child is made on the viewport and then placed over a row. Scrolling is separate: it
 * polls until the target is laid out, then animates the enclosing scroll areas.
 */
#include "features/common/kit/highlight_pulse.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

#include "core/util/animation_speed.h"

namespace qirvane {

namespace {
// The standard ease-in-out: cubic Bezier (0.42, 0) (0.58, 1).
QEasingCurve pulseEaseInOut() {
  QEasingCurve c(QEasingCurve::BezierSpline);
  c.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
  return c;
}
}  // namespace

double highlightIntensityAt(double t) {
  struct Seg {
    double weight, from, to;
    QEasingCurve curve;
  };
  // Built once and kept, since this function runs on every paint of the mark.
  static const QEasingCurve easeInOut = pulseEaseInOut();
  // The weights are percentages of the run and add up to 100. At t = 0.105 the first 0.04 is past,
  // the local position is 0.065 / 0.13 = 0.5, and easing from 1.0 to 0.7 gives 0.85.
  static const Seg segs[] = {{4, 0.55, 1.0, QEasingCurve(QEasingCurve::OutCubic)}, {13, 1.0, 0.7, easeInOut},
                             {13, 0.7, 1.0, easeInOut},  {13, 1.0, 0.74, easeInOut},
                             {13, 0.74, 1.0, easeInOut}, {44, 1.0, 0.0, QEasingCurve(QEasingCurve::InOutCubic)}};
  t = std::clamp(t, 0.0, 1.0);
  double start = 0;
  for (const Seg& s : segs) {
    const double len = s.weight / 100.0;
    // The last segment takes whatever is left, so rounding in the summed lengths cannot leave t =
    // 1 without a segment.
    if (t <= start + len || &s == &segs[5]) {
      const double local = std::clamp((t - start) / len, 0.0, 1.0);
      return s.from + (s.to - s.from) * s.curve.valueForProgress(local);
    }
    start += len;
  }
  return 0;
}

namespace {
class PulseMark : public QWidget {
 public:
  PulseMark(QWidget* parent, double radius) : QWidget(parent), radius_(radius) {
    setObjectName(QStringLiteral("highlight-pulse-mark"));
    // Clicks pass through the mark to the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void setProgress(double t) {
    t_ = t;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double v = highlightIntensityAt(t_);
    // Near zero intensity there is nothing to see, as at the end of the run, where the value
    // reaches 0.
    if (v <= 0.001 || width() <= 0 || height() <= 0) return;
    const HighlightPulseStyle st;
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor wash = dark ? st.washDark : st.washLight;
    const QColor sweep = dark ? st.sweepDark : st.sweepLight;
    const double w = width(), h = height();
    // A radius over half the shorter side is cut down, which gives a pill shape at most.
    const double r = std::clamp(radius_, 0.0, std::min(w, h) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), r, r);
    p.save();
    p.setClipPath(shape);
    auto withAlpha = [](QColor c, double a) {
      c.setAlphaF(std::clamp(a, 0.0, 1.0));
      return c;
    };
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, withAlpha(wash, (dark ? 0.16 : 0.14) * v));
    g.setColorAt(1, withAlpha(wash, (dark ? 0.11 : 0.10) * v));
    p.fillRect(rect(), g);
    // The sheen crosses between t = 0.06 and t = 0.40. At t = 0.23, s is 0.5 and the band starts
    // at half the width; at either end of its path it lies fully outside the shape.
    const double s = std::clamp((t_ - 0.06) / 0.34, 0.0, 1.0);
    if (s > 0 && s < 1) {
      const double left = -0.45 * w + 1.9 * w * s;
      QLinearGradient band(left, 0, left + 0.45 * w, 0);
      band.setColorAt(0, Qt::transparent);
      band.setColorAt(0.5, withAlpha(sweep, std::sin(M_PI * s) * (dark ? 0.09 : 0.10) * v));
      band.setColorAt(1, Qt::transparent);
      p.fillRect(QRectF(left, 0, 0.45 * w, h), band);
    }
    // The accent bar is shortened by 18% of the height at each end, up to 6 pixels: 3.6 on a row
    // 20 high.
    const double inset = std::min(0.18 * h, 6.0);
    if (h - 2 * inset > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(st.accent, v));
      p.drawRoundedRect(QRectF(5, inset, 4, h - 2 * inset), 2, 2);
    }
    // Ends the clip to the shape, which would otherwise trim the antialiased edge of the border;
    // its path is set in by 0.875, half the pen width.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(st.accent, (dark ? 0.95 : 0.85) * v), 1.75));
    p.drawRoundedRect(QRectF(0.875, 0.875, w - 1.75, h - 1.75), std::max(0.0, r - 0.875), std::max(0.0, r - 0.875));
  }

 private:
  double radius_;
  double t_ = 0;
};
}  // namespace

HighlightPulse::HighlightPulse(QWidget* child, double radius, QWidget* parent)
    : QWidget(parent), child_(child), radius_(radius) {
  child_->setParent(this);
  mark_ = new PulseMark(this, radius);
  mark_->hide();
}

bool HighlightPulse::isPlaying() const { return anim_ && anim_->state() == QAbstractAnimation::Running; }

void HighlightPulse::setActive(bool active) {
  // Only a change from inactive to active starts the pulse, so repeating setActive(true) does not
  // restart it.
  const bool rising = active && !active_;
  active_ = active;
  if (!active) {
    mark_->hide();
    return;
  }
  if (!rising) return;
  done_ = false;
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(HighlightPulseStyle().durationMs);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    connect(anim_, &QVariantAnimation::valueChanged, mark_,
            [this](const QVariant& v) { static_cast<PulseMark*>(mark_)->setProgress(v.toDouble()); });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
      done_ = true;
      mark_->hide();
    });
  }
  // Stopping first makes a run still in progress begin again from 0. stop() does not emit
  // finished, so done_ stays false.
  anim_->stop();
  mark_->setGeometry(rect());
  mark_->show();
  mark_->raise();
  AnimationSpeed::start(anim_);
}

HighlightPulse* overlayPulse(QWidget* viewport, double radius) {
  // HighlightPulse needs a child to stretch, so an empty one stands in; the viewport owns the
  // pulse, which stays hidden until it is placed.
  auto* blank = new QWidget;
  blank->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* pulse = new HighlightPulse(blank, radius, viewport);
  pulse->setAttribute(Qt::WA_TransparentForMouseEvents);
  pulse->hide();
  return pulse;
}

void placeOverRow(HighlightPulse* pulse, const QAbstractItemView* view, const QModelIndex& index, const QMargins& inset) {
  if (!pulse) return;
  if (!view || !index.isValid()) {
    pulse->hide();
    return;
  }
  // visualRect is in viewport coordinates, so the pulse must be a child of that view's viewport,
  // and it has to be placed again after scrolling or a layout change.
  pulse->setGeometry(view->visualRect(index).marginsRemoved(inset));
  pulse->show();
  pulse->raise();
}

void HighlightPulse::resizeEvent(QResizeEvent*) {
  child_->setGeometry(rect());
  mark_->setGeometry(rect());
}

namespace {
void scrollInto(QWidget* target, double alignment, int ms, QEasingCurve::Type curve) {
  // Walks up through the parents, so nested scroll areas each move to bring the target in.
  for (QWidget* p = target->parentWidget(); p; p = p->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(p);
    if (!area || !area->widget()) continue;
    const QPoint inArea = target->mapTo(area->widget(), QPoint(0, 0));
    const int viewport = area->viewport()->height();
    QScrollBar* bar = area->verticalScrollBar();
    // Alignment 0 puts the target at the top and 1 at the bottom. For a target at 500, 100 high,
    // in a viewport of 400, alignment 0.5 gives 500 - 150 = 350, then limited to the bar's range.
    const int want = std::clamp(int(inArea.y() - alignment * (viewport - target->height())), bar->minimum(), bar->maximum());
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    anim->setStartValue(bar->value());
    anim->setEndValue(want);
    AnimationSpeed::start(anim, true);
  }
}

void scrollAttempt(std::function<QWidget*()> find, double alignment, QPointer<QObject> context, bool hasContext,
                   int tries) {
  // A null pointer alone could mean that no context was given or that it was destroyed; the flag
  // tells the two apart, and only the second cancels.
  if (hasContext && !context) return;
  QWidget* target = find();
  if (!target || !target->isVisible() || target->height() <= 0) {
    // Forty attempts with 39 waits of 60 ms between them, about 2.3 seconds in all.
    if (tries + 1 >= 40) return;  // the row never appeared: give up quietly
    QTimer::singleShot(60, [=] { scrollAttempt(find, alignment, context, hasContext, tries + 1); });
    return;
  }
  QTimer::singleShot(32, [=] {
    if (hasContext && !context) return;
    // The target is looked up again after the delay, as the widget found earlier may have been
    // replaced.
    QPointer<QWidget> t = find();
    if (!t) return;
    scrollInto(t, alignment, 550, QEasingCurve::InOutCubic);
    QTimer::singleShot(220, [=] {
      if ((hasContext && !context) || !t) return;
      // The second pass measures the same widget again, so a position that shifted since the first
      // is taken into account.
      scrollInto(t, alignment, 260, QEasingCurve::OutCubic);
    });
  });
}
}  // namespace

void scrollToFocus(std::function<QWidget*()> find, double alignment, QObject* context) {
  scrollAttempt(std::move(find), alignment, QPointer<QObject>(context), context != nullptr, 0);
}

}  // namespace qirvane
