#include "features/common/kit/pressed_by_keys.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

PressedByKeys::PressedByKeys(QWidget* control, std::function<void()> press, std::function<void()> redraw)
    : QObject(control), press_(std::move(press)), redraw_(std::move(redraw)) {
  control->setFocusPolicy(Qt::StrongFocus);
  control->installEventFilter(this);
}

bool PressedByKeys::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool pressKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // The keypad's Enter carries the keypad's mark; any other modifier is some other command.
      if (!pressKey || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) break;
      key->accept();
      if (!key->isAutoRepeat() && press_) press_();
      return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      // A control of its own is drawn again on the next turn: the keys also leave a control
      // that is being destroyed, whose own part is gone by then (and this piece with it).
      if (redraw_) QMetaObject::invokeMethod(this, [this] { redraw_(); }, Qt::QueuedConnection);
      else if (auto* w = qobject_cast<QWidget*>(watched)) w->update();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

namespace {

bool isPressKey(const QKeyEvent* key) {
  const bool pressKey = key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  return pressKey && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The mark of the place the keys stand on: a ring in the primary colour over the control.
class PlaceRing : public QWidget {
 public:
  explicit PlaceRing(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("placeRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // As the focus ring: the primary colour outside and the card colour inside, so that
    // it shows on a place filled in the brand colour too.
    const SkyTokens& t = ThemeController::instance().theme().sky;
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = std::min<qreal>(8, r.height() / 2);
    p.setPen(QPen(t.primary, 2));
    p.drawRoundedRect(r, radius, radius);
    const QRectF inner = r.adjusted(1.75, 1.75, -1.75, -1.75);
    const qreal innerRadius = std::max<qreal>(0, radius - 1.75);
    p.setPen(QPen(t.card, 1.5));
    p.drawRoundedRect(inner, innerRadius, innerRadius);
  }
};

}  // namespace

void clickAt(QWidget* control, QPointF at) {
  const QPointF global = control->mapToGlobal(at);
  QPointer<QWidget> guard(control);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(control, &press);
  if (!guard) return;
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(control, &release);
}

PlacesByKeys::PlacesByKeys(QWidget* control, std::function<QList<QRectF>()> places, std::function<int()> start)
    : QObject(control), control_(control), places_(std::move(places)), start_(std::move(start)) {
  // Tab only, as every control pressed by the keys alone: a click takes no keys.
  control->setFocusPolicy(Qt::TabFocus);
  control->setProperty("qirvanePressedByPlace", true);
  control->installEventFilter(this);
}

int PlacesByKeys::current() const { return control_->hasFocus() ? at_ : -1; }

void PlacesByKeys::move(int to) {
  at_ = to;
  mark();
}

void PlacesByKeys::mark() {
  // The places are asked only while the control holds the keys: the keys also leave a
  // control that is being destroyed, whose own part (and its places) is gone by then.
  const QList<QRectF> places = places_ && control_->hasFocus() ? places_() : QList<QRectF>{};
  if (!control_->hasFocus() || at_ < 0 || at_ >= places.size() || places[at_].isEmpty()) {
    if (ring_) ring_->hide();
    return;
  }
  if (!ring_) ring_ = new PlaceRing(control_);
  ring_->setGeometry(places[at_].toAlignedRect().adjusted(-2, -2, 2, 2));
  ring_->raise();
  ring_->show();
  ring_->update();
}

bool PlacesByKeys::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn: {
      const int count = places_ ? int(places_().size()) : 0;
      const int first = start_ ? start_() : 0;
      at_ = count == 0 ? -1 : std::clamp(first, 0, count - 1);
      mark();
      break;
    }
    case QEvent::FocusOut:
      mark();
      break;
    case QEvent::Resize:
      if (control_->hasFocus()) mark();
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const QList<QRectF> places = places_ ? places_() : QList<QRectF>{};
      if (places.isEmpty()) break;
      if (at_ < 0 || at_ >= places.size()) at_ = 0;
      if (isPressKey(key)) {
        key->accept();
        if (!key->isAutoRepeat()) clickAt(control_, places[at_].center());
        return true;
      }
      if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) break;
      const bool rtl = control_->layoutDirection() == Qt::RightToLeft;
      const int k = key->key();
      if (k == Qt::Key_Left || k == Qt::Key_Right) {
        // In reading order; the left arrow goes on in a right-to-left control.
        const int step = (k == Qt::Key_Right) != rtl ? 1 : -1;
        const int to = at_ + step;
        if (to < 0 || to >= places.size()) break;  // the window's arrows move on
        move(to);
        return true;
      }
      if (k == Qt::Key_Up || k == Qt::Key_Down) {
        const QPointF from = places[at_].center();
        int best = -1;
        qreal bestDx = std::numeric_limits<qreal>::max(), bestDy = bestDx;
        for (int i = 0; i < places.size(); ++i) {
          const QPointF c = places[i].center();
          const qreal dy = k == Qt::Key_Up ? from.y() - c.y() : c.y() - from.y();
          if (dy < 1) continue;
          const qreal dx = std::abs(c.x() - from.x());
          if (dy < bestDy - 0.5 || (std::abs(dy - bestDy) <= 0.5 && dx < bestDx)) {
            best = i;
            bestDy = dy;
            bestDx = dx;
          }
        }
        if (best < 0) break;
        move(best);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

QColor keysEdge(const QWidget* control, const QColor& edge, const QColor& accent) {
  return control && control->hasFocus() ? accent : edge;
}

}  // namespace qirvane
