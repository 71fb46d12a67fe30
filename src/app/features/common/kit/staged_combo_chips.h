#pragma once
// The staged combinations of "Choose variations" as one painted flow of chips: each
// chip a tag mark, the combination's text, a code mark when it has a barcode, an edit
// mark when it can be opened, and a close mark that removes it. Hundreds of chips cost
// one widget; a tap on a chip opens it, a tap on its close mark removes it. From the
// keyboard the arrows move between chips, Enter or Space opens one and Delete removes it.
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

namespace qirvane {

struct StagedComboChip {
  QString text;         // the whole text (a long one is shortened when drawn)
  bool rated = false;   // has its own rate: the tinted face
  bool coded = false;   // has a barcode
  bool opens = false;   // can be opened for its own rate, quantity and barcode
};

class StagedComboChips : public QWidget {
  Q_OBJECT
 public:
  explicit StagedComboChips(QWidget* parent = nullptr);

  void setChips(QList<StagedComboChip> chips);
  const QList<StagedComboChip>& chips() const { return chips_; }
  int current() const { return current_; }
  std::function<void(int index)> onOpen;
  std::function<void(int index)> onRemove;

  // Where chip i stands at the widget's width, and its close mark.
  QRectF chipRect(int index) const;
  QRectF closeRect(int index) const;
  // What a tap at a point does: the chip's index, and whether it hit the close mark.
  void tapAt(const QPointF& pos);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // Chip widths are measured once per text; rows are placed per width.
  void measure();
  QList<QRectF> placed(int width, qreal* height) const;

  QList<StagedComboChip> chips_;
  int current_ = 0;  // the chip the keyboard is on
  QList<qreal> widths_;
  QList<QString> shown_;  // the text as drawn, shortened to fit
  mutable int placedWidth_ = -1;
  mutable QList<QRectF> rects_;
  mutable qreal height_ = 0;
};

}  // namespace qirvane
