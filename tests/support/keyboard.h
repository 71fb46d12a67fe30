#pragma once
#include <QApplication>
#include <QListView>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "support/background_reads.h"
#include "support/event_wait.h"

namespace qirvane::test {

// Types as a keyboard does: each key goes through the window to whatever holds its
// focus at that moment, and the event loop turns between keys, so a screen that
// re-renders after one key gets the next one the way a user's next key would.
inline void typeAsKeyboard(QWidget* inWindow, const QString& text) {
  QWindow* w = inWindow->window()->windowHandle();
  for (const QChar c : text) {
    QTest::keyClick(w, c.toLatin1());
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    settleBackgroundReads();
  }
}

// Clicks a widget through its window, as the pointer would (a blocked window drops it).
inline void clickThroughWindow(QWidget* w) {
  QWidget* top = w->window();
  top->activateWindow();
  (void)QTest::qWaitForWindowActive(top, 2000);
  (void)test::waitFor([w] { return w->isVisible(); }, 2000);
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
  QApplication::processEvents();
}

// Sends the left button's press, move or release to `w` at `local` (its own
// coordinates), the button held during a move.
inline void sendLeftButton(QWidget* w, QEvent::Type type, QPoint local) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// The ways a user opens a list's row: a click on it and, with the keys on the list,
// Enter, keypad Enter and Space on its current row.
struct RowOpening {
  const char* name;
  Qt::Key key;  // Qt::Key_unknown: a click
  Qt::KeyboardModifiers mods;
  bool isClick() const { return key == Qt::Key_unknown; }
};
inline const RowOpening kRowOpenings[] = {{"click", Qt::Key_unknown, {}},
                                          {"Enter", Qt::Key_Return, {}},
                                          {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                                          {"Space", Qt::Key_Space, {}}};

// Opens the row at `index` of `list` the way `way` does: a click at `offset` from the
// row's top left corner (its centre when none is given), or the list focused, the row
// made current and the key pressed on the list.
inline void openRow(QListView* list, const QModelIndex& index, const RowOpening& way, std::optional<QPoint> offset = {}) {
  if (way.isClick()) {
    const QRect row = list->visualRect(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, offset ? row.topLeft() + *offset : row.center());
    return;
  }
  list->setFocus(Qt::TabFocusReason);
  list->setCurrentIndex(index);
  QTest::keyClick(list, way.key, way.mods);
}

}  // namespace qirvane::test
