/*
 * Shows one picture over a whole window, with zoom, pan and fade. Scale and pan are the only view
 * state: sheetRect() derives the sheet's place from them on each call, so painting and the tap
 * test in mouseReleaseEvent agree. The wheel and the keys go through setScale(), while a drag
 * writes the pan directly. The Escape key, the close button, a tap on the veil and the loss of the
 * opening widget end in close(), which completes the result slot that showPaperZoom() waits on.
 */
#include "features/common/kit/paper_zoom.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/util/animation_speed.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"

namespace qirvane {

PaperZoom::PaperZoom(QWidget* window, QImage image, QString closeLabel)
    : QWidget(window), image_(std::move(image)), slot_(std::make_shared<NavResultSlot>()) {
  setObjectName(QStringLiteral("paperZoom"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_DeleteOnClose, false);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("paperZoomClose"));
  close_->setAutoRaise(true);
  close_->setCursor(Qt::PointingHandCursor);
  close_->setToolTip(closeLabel.isEmpty() ? QStringLiteral("Close") : closeLabel);
  close_->setAccessibleName(close_->toolTip());
  close_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 26, Qt::white)));
  close_->setIconSize(QSize(26, 26));
  close_->setFixedSize(44, 44);
  close_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
  connect(close_, &QToolButton::clicked, this, &PaperZoom::close);
  if (window) {
    // The view is a child widget, not a window of its own, so it sees the window's resizes only
    // through this filter.
    window->installEventFilter(this);
    setGeometry(window->rect());
  }
  placeClose();
  auto* fade = new QVariantAnimation(this);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  fade->setDuration(kFadeMs);
  connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fade_ = v.toReal();
    update();
  });
  AnimationSpeed::start(fade, true);
}

// Gone with its window: a waiter still hears that it closed.
PaperZoom::~PaperZoom() {
  if (!slot_->isDone()) slot_->complete({});
}

void PaperZoom::setImage(QImage image) {
  // A null picture is ignored, so the one shown stays up.
  if (image.isNull()) return;
  image_ = std::move(image);
  update();
}

// Runs once: the flag keeps a second call, such as Escape after a tap, from completing the slot
// again. Listeners of closed() run before the slot completes, and deleteLater() keeps the view
// alive through both.
void PaperZoom::close() {
  if (closing_) return;
  closing_ = true;
  hide();
  emit closed();
  slot_->complete({});
  deleteLater();
}

// The sheet at 1x: the picture's proportions inside the window less the margins.
QRectF PaperZoom::fitted() const {
  const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (image_.isNull() || area.isEmpty()) return area;
  // For example, an 824 x 624 window leaves an 800 x 600 area, where a 1000 x 2000 picture becomes
  // 300 x 600, centred.
  QSizeF s = QSizeF(image_.size()).scaled(area.size(), Qt::KeepAspectRatio);
  return QRectF(area.center().x() - s.width() / 2, area.center().y() - s.height() / 2, s.width(), s.height());
}

QRectF PaperZoom::sheetRect() const {
  const QRectF f = fitted();
  const QSizeF s = f.size() * scale_;
  return QRectF(f.center().x() - s.width() / 2 + pan_.x(), f.center().y() - s.height() / 2 + pan_.y(), s.width(), s.height());
}

void PaperZoom::setScale(double scale, std::optional<QPointF> around) {
  const double next = std::clamp(scale, kMinZoom, kMaxZoom);
  if (around) {
    // The point under the pointer stays where it is.
    const QPointF c = fitted().center() + pan_;
    // Must run before scale_ changes, as it needs the old scale. Going from 1 to 2 with the
    // pointer 100 right of the centre moves the pan by 100 * (1 - 2) = -100; the point, now 200
    // from the centre, is still under the pointer.
    pan_ += (*around - c) * (1 - next / scale_);
  }
  scale_ = next;
  // At 1x or less the sheet goes back to the middle.
  if (scale_ <= 1) pan_ = {};
  update();
}

void PaperZoom::placeClose() {
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  close_->move(rtl ? 4 : width() - close_->width() - 4, 4);
  close_->raise();
}

void PaperZoom::resizeEvent(QResizeEvent*) { placeClose(); }

bool PaperZoom::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // False lets the window handle its own event as usual.
  return false;
}

void PaperZoom::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The veil carries the fade in its alpha (235 of 255 when complete), so it is filled before
  // setOpacity(); after it, the fade would count twice.
  p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * kVeil * fade_))));
  p.setOpacity(fade_);
  const QRectF sheet = sheetRect();
  p.fillRect(sheet, Qt::white);
  if (!image_.isNull()) p.drawImage(sheet, image_);
}

void PaperZoom::wheelEvent(QWheelEvent* e) {
  // A common wheel notch reports 120, so two notches zoom by 1.2 * 1.2 = 1.44.
  const double steps = e->angleDelta().y() / 120.0;
  if (steps != 0) setScale(scale_ * std::pow(1.2, steps), e->position());
  e->accept();
}

void PaperZoom::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = e->position();
  panAtPress_ = pan_;
  dragged_ = false;
}

void PaperZoom::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  const QPointF d = e->position() - *pressAt_;
  // Below 6 pixels the move still counts as a tap. Once past that, dragged_ stays set, so dragging
  // back to the start is not a tap.
  if (!dragged_ && d.manhattanLength() < 6) return;
  dragged_ = true;
  pan_ = panAtPress_ + d;
  update();
}

void PaperZoom::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressAt_) return;
  const bool tap = !dragged_;
  const QPointF at = *pressAt_;
  pressAt_.reset();
  // A tap on the veil closes; a tap on the sheet is nothing.
  if (tap && !sheetRect().contains(at)) close();
}

void PaperZoom::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Plus:
    case Qt::Key_Equal: setScale(scale_ * 1.25); return;
    case Qt::Key_Minus: setScale(scale_ / 1.25); return;
    default: QWidget::keyPressEvent(e);
  }
}

PaperZoom* openPaperZoom(QWidget* context, QImage image, QString closeLabel) {
  if (!context) return nullptr;
  auto* view = new PaperZoom(context->window(), std::move(image), std::move(closeLabel));
  // The context may go while its window lives on; the view then closes with it.
  QObject::connect(context, &QObject::destroyed, view, &PaperZoom::close);
  view->show();
  view->raise();
  view->setFocus();
  return view;
}

QCoro::Task<> showPaperZoom(QWidget* context, QImage image, QString closeLabel) {
  PaperZoom* view = openPaperZoom(context, std::move(image), std::move(closeLabel));
  if (!view) co_return;
  // The slot is shared, so it outlives the view, which may be deleted before the wait ends.
  auto waiting = awaitNavResult(view->slot());
  co_await waiting;
}

}  // namespace qirvane
