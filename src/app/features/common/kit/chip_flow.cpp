/*
 * Keeps child widgets in insertion order and wraps them into lines through place, which serves
 * both for measuring and, with apply set, for moving them. Adding or replacing an item announces
 * the new size hint before placing again.
 */
#include "features/common/kit/chip_flow.h"

namespace qirvane {

void ChipFlow::add(QWidget* w) {
  w->setParent(this);
  items_ << w;
  w->show();
  updateGeometry();
  place(width(), true);
}

void ChipFlow::replace(QWidget* old, QWidget* next) {
  const qsizetype i = items_.indexOf(old);
  if (i < 0) return;
  next->setParent(this);
  items_[i] = next;
  old->deleteLater();
  next->show();
  updateGeometry();
  place(width(), true);
}

void ChipFlow::clear() {
  for (QWidget* w : std::as_const(items_)) {
    // Deletion waits for the event loop, so hiding makes the item vanish at once.
    w->hide();
    w->deleteLater();
  }
  items_.clear();
  updateGeometry();
}

int ChipFlow::place(int width, bool apply) const {
  int x = 0, y = 0, rowH = 0;
  int rowStart = 0;  // the first item of the line being filled
  // Centres the items [from, to) of a finished line: across the width, and each in the
  // line's height.
  auto centreLine = [&](int from, int to, int lineWidth, int lineH) {
    if (!apply || !centred_) return;
    const int shift = std::max(0, (width - lineWidth) / 2);
    for (int j = from; j < to; ++j) {
      QWidget* w = items_[j];
      const QRect r = w->geometry();
      w->setGeometry(r.x() + shift, r.y() + (lineH - r.height()) / 2, r.width(), r.height());
    }
  };
  for (int i = 0; i < items_.size(); ++i) {
    QWidget* w = items_[i];
    const QSize s = w->sizeHint();
    // At width 100 and gap 8, a 50-wide item puts x at 58: a 40-wide one fits (98), a 45-wide one
    // wraps (103). Requiring x > 0 keeps an over-wide item from leaving an empty line above it.
    if (x > 0 && x + s.width() > width) {
      centreLine(rowStart, i, x - gap_, rowH);
      rowStart = i;
      x = 0;
      y += rowH + gap_;
      rowH = 0;
    }
    if (apply) w->setGeometry(x, y, std::min(s.width(), std::max(width, 1)), s.height());
    x += s.width() + gap_;
    rowH = std::max(rowH, s.height());
  }
  centreLine(rowStart, static_cast<int>(items_.size()), x - gap_, rowH);
  return y + rowH;
}

}  // namespace qirvane
