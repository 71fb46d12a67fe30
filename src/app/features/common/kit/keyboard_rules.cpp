#include "features/common/kit/keyboard_rules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include "features/common/kit/list_sheet_keys.h"

namespace qirvane {

namespace {

bool byKeys = false;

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

class KeyboardRules : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && editableNote(w)) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) plain->setTabChangesFocus(true);
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) rich->setTabChangesFocus(true);
      }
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

}  // namespace qirvane
