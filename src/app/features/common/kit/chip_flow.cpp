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
    w->hide();
    w->deleteLater();
  }
  items_.clear();
  updateGeometry();
}

int ChipFlow::place(int width, bool apply) const {
  int x = 0, y = 0, rowH = 0;
  for (QWidget* w : items_) {
    const QSize s = w->sizeHint();
    if (x > 0 && x + s.width() > width) {
      x = 0;
      y += rowH + gap_;
      rowH = 0;
    }
    if (apply) w->setGeometry(x, y, std::min(s.width(), std::max(width, 1)), s.height());
    x += s.width() + gap_;
    rowH = std::max(rowH, s.height());
  }
  return y + rowH;
}

}  // namespace qirvane
