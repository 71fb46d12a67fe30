#pragma once
// A paper's preview opened by a benchmark: the UI thread turned, each turn timed, until
// the preview's task is done, each page that shows closed at once.
#include <QWidget>

#include "business/ui_turns.h"
#include "features/common/kit/paper_zoom.h"

namespace qirvane::bench {

// Whether a page showed in the window before `done` held.
inline bool closePagesUntil(QWidget& window, const bool& done, TurnTimer* turns) {
  bool seen = false;
  turnUntil(
      [&] {
        for (PaperZoom* z : window.findChildren<PaperZoom*>())
          if (z->isVisible()) {
            seen = true;
            z->close();
          }
        return done;
      },
      turns);
  return seen;
}

}  // namespace qirvane::bench
