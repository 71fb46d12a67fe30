#include "core/theme/focus_ring.h"

#include <algorithm>
#include <functional>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {

// The one ring of the process; it lives as a child of the widget it marks, so it goes
// with that widget and is made again for the next.
QPointer<FocusRing>& ringSlot() {
  static QPointer<FocusRing> ring;
  return ring;
}

// A line edit inside a spin box, date field or combo box: its owner is the input.
QWidget* inputOwner(QWidget* w) {
  if (qobject_cast<QLineEdit*>(w) && w->parentWidget() &&
      (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())))
    return w->parentWidget();
  return w;
}

// Follows the focus and the last kind of input (keys or pointer) for the whole program.
class FocusFollower : public QObject {
 public:
  using QObject::QObject;
  bool keyboard = false;
  std::function<void(QWidget*)> onFocus;
  std::function<void()> onPointer;

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) {
          if (!keyboard) {
            keyboard = true;
            if (onFocus) onFocus(QApplication::focusWidget());
          }
        }
        break;
      }
      case QEvent::MouseButtonPress:
      case QEvent::TouchBegin:
        // A press the program sends (a control pressed by the keys) is no pointer.
        if (keyboard && event->spontaneous()) {
          keyboard = false;
          if (onPointer) onPointer();
        }
        break;
      default:
        break;
    }
    return false;
  }
};

FocusFollower*& followerSlot() {
  static FocusFollower* follower = nullptr;
  return follower;
}

}  // namespace

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("focusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void FocusRing::install() {
  if (followerSlot() || !qApp) return;
  auto* follower = new FocusFollower(qApp);
  followerSlot() = follower;
  follower->onFocus = [](QWidget* now) {
    if (!now) return;
    if (!ringSlot()) ringSlot() = new FocusRing(now);
    ringSlot()->follow(now);
  };
  follower->onPointer = [] {
    if (FocusRing* ring = ringSlot(); ring && ring->target_ && !ring->input_) ring->hide();
  };
  qApp->installEventFilter(follower);
  QObject::connect(qApp, &QApplication::focusChanged, follower, [follower](QWidget*, QWidget* now) {
    if (!now) {
      if (FocusRing* ring = ringSlot()) ring->follow(nullptr);
      return;
    }
    follower->onFocus(now);
  });
}

FocusRing* FocusRing::current() { return ringSlot(); }

bool FocusRing::isInput(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w)) return true;
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->isEditable();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
  if (const auto* rich = qobject_cast<const QTextEdit*>(w)) return !rich->isReadOnly();
  return false;
}

bool FocusRing::drawsOwnFocus(const QWidget* w) {
  if (!w || !qobject_cast<const QirvaneStyle*>(w->style())) return false;
  if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->hasFrame();
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return spin->hasFrame();
  if (const auto* combo = qobject_cast<const QComboBox*>(w)) return combo->hasFrame();
  return false;
}

void FocusRing::follow(QWidget* now) {
  if (target_) target_->removeEventFilter(this);
  target_ = nullptr;
  now = now ? inputOwner(now) : nullptr;
  const bool follows = now && !now->isWindow() && followerSlot();
  input_ = follows && isInput(now);
  // A control that marks its own focus (a sheet's row under its current-row ring) has no
  // second ring.
  const bool ownMark = follows && now->property("qirvaneMarksOwnFocus").toBool();
  const bool shown = follows && !ownMark && (input_ ? !drawsOwnFocus(now) : followerSlot()->keyboard);
  if (!shown) {
    hide();
    return;
  }
  target_ = now;
  if (parentWidget() != now) setParent(now);
  now->installEventFilter(this);
  place();
  show();
  update();
}

void FocusRing::place() {
  if (!target_) return;
  setGeometry(target_->rect());
  raise();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched == target_) {
    switch (event->type()) {
      case QEvent::Resize:
        place();
        break;
      case QEvent::ChildAdded: {
        // A child made later would lie over the ring: the ring goes back on top.
        QPointer<FocusRing> self(this);
        QTimer::singleShot(0, this, [self] {
          if (self) self->place();
        });
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  if (input_) {
    const qreal w = t.metrics.focusedBorderWidth;
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const qreal radius = std::min<qreal>(t.metrics.inputRadius, r.height() / 2);
    p.setPen(QPen(t.sky.primary, w));
    p.drawRoundedRect(r, radius, radius);
    return;
  }
  // Two lines, the primary colour outside and the card colour inside, so that the ring
  // shows on a light page and on a control filled in the brand colour alike.
  const QVariant own = target_ ? target_->property("qirvaneRadius") : QVariant();
  const qreal base = own.isValid() && own.toReal() > 0 ? own.toReal() : 12.0;
  const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = std::min<qreal>(base, outer.height() / 2);
  p.setPen(QPen(t.sky.primary, 2));
  p.drawRoundedRect(outer, radius, radius);
  const QRectF inner = outer.adjusted(1.75, 1.75, -1.75, -1.75);
  const qreal innerRadius = std::max<qreal>(0, radius - 1.75);
  p.setPen(QPen(t.sky.card, 1.5));
  p.drawRoundedRect(inner, innerRadius, innerRadius);
}

}  // namespace qirvane
