/*
 * Shows a product's photos as side-by-side pages in a fixed-height view, turned by drag, wheel or
 * dot and opened by a tap. State is the page index plus an offset in page widths, and place()
 * derives the page positions from the two. Mouse input on the view goes through the event filter
 * to the swipe handler, whose hooks move the offset or settle on a page. A turn changes the index
 * at once, then glides the offset back to zero.
 */
#include "features/products/product_gallery_strip.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

ProductGalleryStrip::ProductGalleryStrip(ProviderContainer& container, QStringList photos, int index, QWidget* parent)
    : QWidget(parent), photos_(std::move(photos)) {
  setObjectName(QStringLiteral("pdGallery"));
  // The inner max keeps the upper bound at 0 for an empty list, since std::clamp needs a high
  // bound no lower than its low one.
  index_ = std::clamp(index, 0, std::max(0, int(photos_.size()) - 1));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  view_ = new QWidget(this);
  view_->setObjectName(QStringLiteral("pdGalleryView"));
  view_->setFixedHeight(220);
  view_->setCursor(Qt::PointingHandCursor);
  // No layout holds the pages, so the view's resize events, caught here, give them their geometry.
  view_->installEventFilter(this);
  l->addWidget(view_);
  for (const QString& key : photos_) {
    auto* page = new R2Image(container, key, ImageFit::cover, false, view_);
    // The strip takes every press: a drag turns the page, a tap opens the photo.
    page->setAttribute(Qt::WA_TransparentForMouseEvents);
    pages_ << page;
  }
  if (photos_.size() > 1) {
    auto* dots = new QWidget(this);
    auto* dl = new QHBoxLayout(dots);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(6);
    dl->addStretch(1);
    for (int i = 0; i < photos_.size(); ++i) {
      auto* dot = new QPushButton(dots);
      dot->setObjectName(QStringLiteral("pdGalleryDot_") + QString::number(i));
      dot->setFixedSize(10, 10);
      dot->setFlat(true);
      dot->setCursor(Qt::PointingHandCursor);
      connect(dot, &QPushButton::clicked, this, [this, i] { turnTo(i); });
      dl->addWidget(dot);
      dots_ << dot;
    }
    dl->addStretch(1);
    l->addWidget(dots);
  }
  glide_ = new QVariantAnimation(this);
  glide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    offset_ = v.toDouble();
    place();
  });
  // Taking hold stops the glide, which would otherwise keep overwriting the offset the drag sets.
  swipe_.setHooks({
      .width = [this] { return double(view_->width()); },
      .took = [this] { glide_->stop(); },
      .follow =
          [this](double offset) {
            // Past the first or the last photo the strip gives only a little.
            const double low = index_ > 0 ? -1.0 : -0.15, high = index_ < photos_.size() - 1 ? 1.0 : 0.15;
            offset_ = std::clamp(offset, low, high);
            place();
          },
      .settle = [this](int step) { settle(step); },
      .wheel = [this](int step) { settle(step); },
      .fling = {},
  });
  paintDots();
}

// Out-of-range targets land on the nearest end.
void ProductGalleryStrip::turnTo(int index) {
  const int to = std::clamp(index, 0, std::max(0, int(photos_.size()) - 1));
  if (to == index_) return;
  // Shifting the offset against the index keeps the pages where they are, so the glide starts
  // without a jump: from page 1 at offset 0.4 to page 2, the offset becomes -0.6 and page 2 stays
  // 0.6 widths away.
  offset_ -= to - index_;
  index_ = to;
  paintDots();
  if (onIndex) onIndex(index_);
  glideHome(isVisible() ? AnimationSpeed::scaled(260) : 0);
}

void ProductGalleryStrip::settle(int step) {
  // turnTo() does nothing when the clamped target is the current page, so an unchanged index means
  // an end was reached.
  const int before = index_;
  turnTo(index_ + step);
  if (index_ != before) return;
  // Nowhere to turn: the strip falls back onto its page.
  glideHome(std::abs(offset_) < 1e-6 ? 0 : AnimationSpeed::scaled(200));
}

void ProductGalleryStrip::glideHome(int ms) {
  // A glide left running would move the offset again after the direct reset below.
  glide_->stop();
  if (ms == 0) {
    offset_ = 0;
    place();
    return;
  }
  glide_->setDuration(ms);
  glide_->setStartValue(offset_);
  glide_->setEndValue(0.0);
  AnimationSpeed::start(glide_);
}

// With width 400, index 1 and offset 0.25, page 2 sits at x 300, or at -300 in a right-to-left
// layout.
void ProductGalleryStrip::place() {
  const int w = view_->width(), h = view_->height();
  const double side = isRightToLeft() ? -1.0 : 1.0;
  for (int i = 0; i < pages_.size(); ++i)
    pages_[i]->setGeometry(int(std::lround(side * (i - index_ - offset_) * w)), 0, w, h);
}

void ProductGalleryStrip::paintDots() {
  const SkyTokens& t = sky();
  for (int i = 0; i < dots_.size(); ++i)
    dots_[i]->setStyleSheet(
        QStringLiteral("border: none; border-radius: 5px; background: %1;").arg((i == index_ ? t.accent : t.line).name()));
}

bool ProductGalleryStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    if (event->type() == QEvent::Resize) place();
    // The swipe handler sees the event first, so a release it consumes never counts as a tap.
    if (swipe_.handle(event, isRightToLeft())) return true;
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        view_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      if (onTap) onTap(index_);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ProductGalleryStrip::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Dot colours are baked into style sheets and page positions depend on direction, so both are
  // redone here.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LayoutDirectionChange) {
    paintDots();
    place();
  }
}

}  // namespace qirvane
