#include "features/common/kit/pressed_by_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include <utility>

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

QColor keysEdge(const QWidget* control, const QColor& edge, const QColor& accent) {
  return control && control->hasFocus() ? accent : edge;
}

}  // namespace qirvane
