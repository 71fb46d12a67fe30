#include "features/common/kit/keyboard_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/pressed_by_keys.h"

namespace qirvane {

namespace {

bool byKeys = false;

constexpr const char* kPressedAsAWhole = "qirvanePressedAsAWhole";
constexpr const char* kPressedByPlace = "qirvanePressedByPlace";

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// A sheet above the view walks its own rows with the keys.
bool rowsWalkedBySheet(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    if (p->findChild<ListSheetKeys*>(QString(), Qt::FindDirectChildrenOnly)) return true;
    if (p->isWindow()) break;
  }
  return false;
}

bool openCurrentRow(QAbstractItemView* view) {
  if (view->window()->windowType() == Qt::Popup) return false;
  if (rowsWalkedBySheet(view)) return false;
  // A list whose rows hold parts of their own (each pressed where it is drawn) walks them itself.
  if (view->property(kPressedByPlace).toBool()) return false;
  const QModelIndex current = view->currentIndex();
  if (!current.isValid() || !(current.flags() & Qt::ItemIsEnabled)) return false;
  byKeys = true;
  emit view->clicked(current);
  byKeys = false;
  return true;
}

bool editableNote(QWidget* w) {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return !plain->isReadOnly();
  if (auto* rich = qobject_cast<QTextEdit*>(w)) return !rich->isReadOnly();
  return false;
}

// Buttons, lists, notes, fields and the like answer the keys themselves.
bool hasKeysOfItsOwn(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
         qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QTabBar*>(w);
}

bool showsPointingHand(const QWidget* w) {
  return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// A control a click presses as a whole; one inside another is a stop of its own (a pill
// of a card that opens something else than the card).
bool pressedAsAWhole(const QWidget* w) {
  return !w->isWindow() && showsPointingHand(w) && !hasKeysOfItsOwn(w) && !w->property(kPressedByPlace).toBool();
}

// As a widget is shown (or its click turns on or off): a page's scroll area gives up its own stop, and a control
// pressed as a whole becomes one.
void adopt(QWidget* w) {
  if (auto* area = qobject_cast<QScrollArea*>(w)) {
    if (area->focusPolicy() != Qt::NoFocus) area->setFocusPolicy(Qt::NoFocus);
    return;
  }
  if (w->property(kPressedAsAWhole).toBool()) {
    // A control no longer pressed (its click turned off) gives its stop up again.
    if (!showsPointingHand(w)) {
      w->setProperty(kPressedAsAWhole, false);
      w->setFocusPolicy(Qt::NoFocus);
    }
    return;
  }
  if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus || w->focusProxy() || !pressedAsAWhole(w)) return;
  w->setProperty(kPressedAsAWhole, true);
  // Tab only: a click presses it without taking the keys from a field (nor handing them
  // on, and the page's scroll with them, when what it opened rebuilds it).
  w->setFocusPolicy(Qt::TabFocus);
}

// Once laid out (a line just added has no place yet), the control is brought into view
// in each scroll area around it, the nearest first.
void bringIntoView(QWidget* w) {
  QTimer::singleShot(0, w, [guard = QPointer<QWidget>(w)] {
    if (!guard || !guard->hasFocus() || !guard->isVisible()) return;
    for (QWidget* p = guard->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget() && area->widget()->isAncestorOf(guard))
        area->ensureWidgetVisible(guard, 8, 8);
  });
}

class KeyboardRules : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* w = qobject_cast<QWidget*>(watched)) adopt(w);
      return false;
    }
    // A click turned on or off while shown; a cursor that follows the pointer over the
    // parts of a control (a hand over its eye only) is no such change.
    if (event->type() == QEvent::CursorChange) {
      if (auto* w = qobject_cast<QWidget*>(watched); w && w->isVisible() && !w->underMouse()) adopt(w);
      return false;
    }
    if (event->type() == QEvent::FocusIn) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w != QApplication::focusWidget()) return false;
      if (editableNote(w)) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setTabChangesFocus(true);
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->setTabChangesFocus(true);
      }
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) bringIntoView(w);
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // Only the widget the key is delivered to decides, not each of its parents.
    if (!w || w != QApplication::focusWidget()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    const bool enter = isEnter(key->key());
    if (!enter && key->key() != Qt::Key_Space) return false;
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
      if (key->isAutoRepeat()) return true;
      return openCurrentRow(view);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && enter) {
      if (key->isAutoRepeat()) return true;
      if (!button->isEnabled()) return false;
      button->animateClick();
      return true;
    }
    if (w->property(kPressedAsAWhole).toBool()) {
      if (!key->isAutoRepeat() && w->isEnabled()) clickAt(w, QRectF(w->rect()).center());
      return true;
    }
    return false;
  }
};

QPointer<KeyboardRules>& rulesSlot() {
  static QPointer<KeyboardRules> slot;
  return slot;
}

}  // namespace

void installKeyboardRules() {
  if (rulesSlot() || !qApp) return;
  auto* rules = new KeyboardRules(qApp);
  rulesSlot() = rules;
  qApp->installEventFilter(rules);
}

bool rowOpenedByKeys() { return byKeys; }

void pressedByPlace(QWidget* control) {
  if (control) control->setProperty(kPressedByPlace, true);
}

bool pressedAsAWholeByKeys(const QWidget* control) {
  return control && control->property(kPressedAsAWhole).toBool();
}

}  // namespace qirvane
