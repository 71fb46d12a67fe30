/*
 * Draws the panel's shadow and card and keeps the keyboard inside the card. The shadow lies
 * outside the card's own rectangle, so the holder around it has to paint it: an event filter on
 * both widgets repaints the holder when the card moves and draws the shadow just before the
 * holder's own painting. The card wraps a page stack that starts with a blank page, and Tab,
 * Escape and the first focus are all settled within it.
 */
#include "core/responsive/panel_card.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/nav/nav_stack.h"
#include "core/nav/page_in_focus.h"
#include "core/responsive/window_class.h"

namespace qirvane {

void paintPanelShadow(QPainter& p, const QRectF& card, qreal radius, bool dark) {
  struct Layer {
    int alpha;
    qreal dy;
    qreal blur;
  };
  static const Layer lightLayers[] = {{0x1A, 12, 32}, {0x0F, 2, 6}};
  static const Layer darkLayers[] = {{0x66, 12, 32}};
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const auto paintLayer = [&](const Layer& l) {
    // A blur as rings stacked outwards: full strength under the card, fading to
    // nothing half the blur beyond its edge.
    const int rings = std::max(3, int(l.blur / 2));
    // For blur 32 there are 16 rings growing 1, 2 ... 16 px beyond the card; for blur 6 there are
    // 3, each with alpha 15 / 3 = 5. The floor of 1 keeps a faint layer from dividing down to
    // alpha 0 and vanishing.
    for (int k = 0; k < rings; ++k) {
      const qreal grow = l.blur / 2 * (k + 1) / rings;
      p.setBrush(QColor(0, 0, 0, std::max(1, l.alpha / rings)));
      p.drawRoundedRect(card.translated(0, l.dy).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
    }
  };
  if (dark)
    for (const Layer& l : darkLayers) paintLayer(l);
  else
    for (const Layer& l : lightLayers) paintLayer(l);
  p.restore();
}

namespace {
class PanelShadowHolder : public QObject {
 public:
  PanelShadowHolder(QWidget* holder, QWidget* card, qreal radius) : QObject(holder), holder_(holder), card_(card), radius_(radius) {
    holder->installEventFilter(this);
    card->installEventFilter(this);
    connect(card, &QObject::destroyed, this, [this] {
      holder_->update();
      deleteLater();
    });
  }
  // Works on geometry() in the holder's coordinates, hence the check that the card is still its
  // direct child. Returning false lets the holder then paint itself over the shadow; the local
  // painter has ended by then, as a widget takes one painter at a time.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == card_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show ||
                             e->type() == QEvent::Hide))
      holder_->update();
    if (watched == holder_ && e->type() == QEvent::Paint && card_ && card_->isVisible() && card_->parentWidget() == holder_) {
      QPainter p(holder_);
      paintPanelShadow(p, QRectF(card_->geometry()), radius_, SurfaceColors::of(holder_).dark);
    }
    return false;
  }

 private:
  QWidget* holder_;
  QPointer<QWidget> card_;
  qreal radius_;
};
}  // namespace

void holdPanelShadow(QWidget* holder, QWidget* card, qreal radius) { new PanelShadowHolder(holder, card, radius); }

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
  // Half a pixel inwards, so the 1 px border falls on whole pixels and is not cut off at the
  // widget's edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  path.addRoundedRect(r, radius_, radius_);
  // Joining a plain rectangle over the lower half fills in the two rounded bottom corners, and the
  // border follows the joined outline.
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

void PanelCard::takeFocus() {
  // A control of the card keeps it; the page itself (given it as it was pushed) passes it on.
  if (QWidget* f = QApplication::focusWidget();
      f && isAncestorOf(f) && f->isVisible() && (f->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
    return;
  const QList<QWidget*> stops = tabStopsIn(this);
  if (stops.isEmpty()) setFocus(Qt::OtherFocusReason);
  else stops.first()->setFocus(Qt::TabFocusReason);
}

bool PanelCard::focusNextPrevChild(bool next) {
  moveFocusWithin(this, next);
  // True even when no control took the focus; false would let Qt look for the next one in the
  // parent.
  return true;
}

void PanelCard::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    stack_->maybePop();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace qirvane
