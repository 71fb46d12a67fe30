#pragma once
// One-line texts that fit the width they are given.
#include <QEvent>
#include <algorithm>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QVariant>

namespace qirvane {

// A push button's text on one line, cut with "…" at the width the button has: the whole
// text is kept aside (and shown as the tooltip when cut) and the shown text follows every
// resize and every new text given through setFullText.
class ElideButtonText : public QObject {
 public:
  explicit ElideButtonText(QPushButton* button) : QObject(button), button_(button) {}

  static void setFullText(QPushButton* button, const QString& text) {
    button->setProperty("fullText", text);
    fit(button);
  }

  static void fit(QPushButton* button) {
    const QString full = button->property("fullText").toString();
    // The style's own inner margin on each side of a text button's label.
    const int room = std::max(0, button->width() - 2 * kInnerMargin - (button->icon().isNull() ? 0 : button->iconSize().width() + 4));
    const QString shown = QFontMetrics(button->font()).elidedText(full, Qt::ElideRight, room);
    if (button->text() != shown) button->setText(shown);
    button->setToolTip(shown == full ? QString() : full);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == button_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) fit(button_);
    return QObject::eventFilter(watched, e);
  }

 private:
  static constexpr int kInnerMargin = 8;
  QPushButton* button_;
};

// A label's text on one line, cut with "…" at the width the label has: the whole text is
// kept aside (and shown as the tooltip when cut) and the shown text follows every resize.
// The label asks for no width of its own.
class ElideLabelText : public QObject {
 public:
  ElideLabelText(QLabel* label, QString full) : QObject(label), label_(label), full_(std::move(full)) {
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->setWordWrap(false);
    label->installEventFilter(this);
    fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == label_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) fit();
    return QObject::eventFilter(watched, e);
  }

 private:
  void fit() {
    const int room = label_->contentsRect().width();
    const QString shown = room > 0 ? label_->fontMetrics().elidedText(full_, Qt::ElideRight, room) : full_;
    if (label_->text() != shown) label_->setText(shown);
    label_->setToolTip(shown == full_ ? QString() : full_);
  }
  QLabel* label_;
  QString full_;
};

// A one-line label drawn at its font's size when the text fits, else smaller (down to
// half) until it does; it follows every resize. The label asks for no width of its own.
class ShrinkLabelToFit : public QObject {
 public:
  ShrinkLabelToFit(QLabel* label, int pixelSize) : QObject(label), label_(label), size_(pixelSize) {
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    label->installEventFilter(this);
    fit();
  }

  void fit() {
    QFont f = label_->font();
    int px = size_;
    const int room = label_->contentsRect().width();
    while (px > size_ / 2) {
      f.setPixelSize(px);
      if (room <= 0 || QFontMetrics(f).horizontalAdvance(label_->text()) <= room) break;
      --px;
    }
    f.setPixelSize(px);
    if (label_->font() != f) label_->setFont(f);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == label_ && e->type() == QEvent::Resize) fit();
    return QObject::eventFilter(watched, e);
  }

 private:
  QLabel* label_;
  int size_;
};

}  // namespace qirvane
