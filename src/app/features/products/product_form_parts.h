#pragma once
// The product form's small widgets: the tap that opens a picker box, the photos row
// that wraps its tiles, the photos' drop area and one photo's tile; and the words and
// text helpers the form's files share.
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QResizeEvent>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/drop_paste_image.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

class ProviderContainer;

// A form text by its key, in the window's language.
QString pfText(const char* key, const char* fallback);
// The text without its outer blanks; none when nothing is left.
std::optional<QString> pfTrimmed(const QString& text);
// The typed text of a value box, one line or several.
QString pfBoxText(const QWidget* box);
// A field's caption label.
QLabel* pfCaption(QWidget* parent);

// A tap (or Enter, or Space) on a picker box opens its picker.
class PickerTap : public QObject {
 public:
  PickerTap(QWidget* target, std::function<void()> onTap) : QObject(target), onTap_(std::move(onTap)) {
    target->installEventFilter(this);
    target->setCursor(Qt::PointingHandCursor);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
      onTap_();
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        onTap_();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> onTap_;
};
// The photos row: fixed-size tiles wrapping onto as many centred rows as they need.
class PhotoFlow : public QWidget {
 public:
  PhotoFlow(QWidget* parent, int gap) : QWidget(parent), gap_(gap) {}
  void setItems(const QList<QWidget*>& items) {
    items_ = items;
    for (QWidget* w : items_) {
      w->setParent(this);
      w->show();
    }
    place(width(), true);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return {220, heightForWidth(std::max(220, width()))}; }
  QSize minimumSizeHint() const override { return {72, heightForWidth(std::max(72, width()))}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  int place(int width, bool apply) const {
    int y = 0;
    int i = 0;
    while (i < items_.size()) {
      // One row: as many as fit, then centred.
      int rowW = 0, rowH = 0, j = i;
      while (j < items_.size()) {
        const QSize sz = items_[j]->size();
        const int next = rowW == 0 ? sz.width() : rowW + gap_ + sz.width();
        if (rowW > 0 && next > width) break;
        rowW = next;
        rowH = std::max(rowH, sz.height());
        ++j;
      }
      if (apply) {
        int x = std::max(0, (width - rowW) / 2);
        for (int k = i; k < j; ++k) {
          items_[k]->move(x, y + (rowH - items_[k]->height()) / 2);
          x += items_[k]->width() + gap_;
        }
      }
      y += rowH + gap_;
      i = j;
    }
    return std::max(0, y - gap_);
  }
  int gap_;
  QList<QWidget*> items_;
};

// The photos' drop area, as tall as what it holds at its width.
class PhotoDropArea : public DropAndPasteImage {
 public:
  using DropAndPasteImage::DropAndPasteImage;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return child()->layout() ? child()->layout()->totalHeightForWidth(width) : 72; }
  QSize sizeHint() const override { return {220, heightForWidth(std::max(220, width()))}; }
  QSize minimumSizeHint() const override { return {96, heightForWidth(std::max(96, width()))}; }
};

// One photo: cropped to fill with rounded corners, the main one framed in the accent
// colour, a round dark badge at the top right that removes it, a tap that opens it.
class PhotoThumb : public QWidget {
 public:
  PhotoThumb(ProviderContainer& container, const QString& key, bool main, int size, std::function<void()> onTap,
             std::function<void()> onRemove, QWidget* parent)
      : QWidget(parent), main_(main), onTap_(std::move(onTap)) {
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setProperty("isMain", main);
    auto* image = new UploadableImage(container, key, ImageFit::cover, true, this);
    image->setObjectName(QStringLiteral("pfPhotoImage"));
    image->setGeometry(rect());
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    image->setMask(QRegion(clip.toFillPolygon().toPolygon()));
    frame_ = new QWidget(this);
    frame_->setGeometry(rect());
    frame_->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame_->installEventFilter(this);
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("pfPhotoRemove"));
    remove_->setAutoRaise(true);
    remove_->setCursor(Qt::PointingHandCursor);
    remove_->setGeometry(size - 24, 2, 22, 22);
    remove_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 14, QColor(Qt::white), devicePixelRatioF())));
    remove_->setIconSize(QSize(14, 14));
    remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(0, 0, 0, 160); border: none; border-radius: 11px; }"));
    remove_->setToolTip(currentStrings()[Txt::remove]);
    connect(remove_, &QToolButton::clicked, this, [f = std::move(onRemove)] { f(); });
  }
  bool isMain() const { return main_; }
  QToolButton* removeButton() const { return remove_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == frame_ && e->type() == QEvent::Paint) {
      QPainter p(frame_);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(Qt::NoBrush);
      if (main_) p.setPen(QPen(sky().accent, 2));
      else p.setPen(QPen(sky().line, 1));
      const qreal in = main_ ? 1.0 : 0.5;
      p.drawRoundedRect(QRectF(frame_->rect()).adjusted(in, in, -in, -in), kRadius, kRadius);
      return true;
    }
    return QWidget::eventFilter(o, e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  static constexpr qreal kRadius = 12;
  bool main_;
  std::function<void()> onTap_;
  QWidget* frame_ = nullptr;
  QToolButton* remove_ = nullptr;
};

}  // namespace qirvane
