#include "core/responsive/panel_card.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/responsive/window_class.h"

namespace qirvane {

PanelCard::PanelCard(QWidget* parent, int radius, QColor background)
    : QWidget(parent), radius_(radius), background_(background) {
  setObjectName(QStringLiteral("panelCard"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(1, radius / 2, 1, radius / 2);
  stack_ = new NavStack(this);
  l->addWidget(stack_);
  // The blank first page: popping back to it closes the panel.
  auto* blank = new QWidget;
  blank->setObjectName(QStringLiteral("panelBlank"));
  stack_->pushPage(blank, QStringLiteral("blank"));
}

void PanelCard::paintEvent(QPaintEvent*) {
  const SurfaceColors c = SurfaceColors::of(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  path.addRoundedRect(r, radius_, radius_);
  if (squareBottom_) {
    QPainterPath bottom;
    bottom.addRect(QRectF(r.left(), r.center().y(), r.width(), r.height() / 2));
    path = path.united(bottom);
  }
  p.fillPath(path, background_.isValid() ? background_ : c.surface);
  p.setPen(QPen(c.border, 1));
  p.drawPath(path);
}

}  // namespace qirvane

namespace qirvane {

void PanelCard::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    stack_->maybePop();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace qirvane
