/*
 * Gives the look forms a box drawn by a callback, a wrapping grid of cells that turns a click into
 * a cell number, and makers for the caption and the column. The grid works out its cells per row
 * in heightForWidth and again in rectOf, and clicks go through rectOf, so the two formulas must
 * stay the same.
 */
#include "features/common/look_form_kit.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "features/common/money_screen_kit.h"

namespace qirvane {

PaintedBox::PaintedBox(std::function<void(QPainter&, const QRect&)> paint, int height, QWidget* parent)
    : QWidget(parent), paint_(std::move(paint)) {
  setFixedHeight(height);
}

void PaintedBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paint_(p, rect());
}

SwatchGrid::SwatchGrid(const QString& objectName, Cells cells, std::function<void(int)> pick, QWidget* parent)
    : QWidget(parent), cells_(cells), pick_(std::move(pick)) {
  setObjectName(objectName);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int SwatchGrid::heightForWidth(int w) const {
  // The last cell of a row needs no gap after it, hence the gap added to w. Cells of 38 with a gap
  // of 10 in 320 give 330 / 48 = 6 per row, so 11 cells take 2 rows, 96 high. A narrow width still
  // counts one per row, which keeps the division below valid.
  const int perRow = qMax(1, (w + cells_.gap) / (cells_.width + cells_.gap));
  return ((cells_.count + perRow - 1) / perRow) * (cells_.width + cells_.gap);
}

QSize SwatchGrid::sizeHint() const { return {320, heightForWidth(width() > 0 ? width() : 320)}; }

QRectF SwatchGrid::rectOf(int i) const {
  const int perRow = qMax(1, (width() + cells_.gap) / (cells_.width + cells_.gap));
  return QRectF((i % perRow) * (cells_.width + cells_.gap), (i / perRow) * (cells_.width + cells_.gap), cells_.width,
                cells_.height);
}

void SwatchGrid::mouseReleaseEvent(QMouseEvent* e) {
  // A release in the gap between cells hits nothing and picks nothing.
  for (int i = 0; i < cells_.count; ++i)
    if (rectOf(i).contains(e->position())) {
      pick_(i);
      update();
      return;
    }
}

QLabel* lookFormCaption(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(walletFont(14, 700));
  return l;
}

LookFormBody newLookFormBody() {
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  return {body, bl};
}

}  // namespace qirvane
