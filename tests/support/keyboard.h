#pragma once
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "support/background_reads.h"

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
  (void)QTest::qWaitFor([w] { return w->isVisible(); }, 2000);
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
  QApplication::processEvents();
}

}  // namespace qirvane::test
