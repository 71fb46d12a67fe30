#pragma once
// A scroll wheel of a few labels (hours, minutes, AM/PM): dragged, scrolled or stepped
// with the arrow keys, it snaps to whole items; a looping wheel runs round past its last
// item, and a wheel told to show an item spins there the short way in 220 ms. Each new
// item under the centre bar is announced.
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

namespace qirvane {

class TimeWheel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 38;
  static constexpr int kHeight = 144;
  static constexpr int kSpinMs = 220;

  TimeWheel(QStringList labels, bool loops, int width, QWidget* parent = nullptr);

  // The item under the centre bar (modulo the count on a looping wheel).
  int item() const;
  QString label() const { return labels_.value(item()); }
  // The raw position in items (a looping wheel counts on past its last item).
  double position() const { return pos_; }
  bool spinning() const;
  // Shows the item at once, with no announcement.
  void jumpTo(int item);
  // Spins to the item: the shorter way round on a looping wheel, forward at half a turn.
  void spinTo(int item);
  // New items (a 12- or 24-hour clock); the caller then jumps to the item it wants.
  void setLabels(QStringList labels);

  QSize sizeHint() const override;

 signals:
  void itemChanged(int item);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int itemAt(double pos) const;
  double clampPos(double pos) const;
  void setPosition(double pos);
  void animateTo(double end);

  QStringList labels_;
  bool loops_;
  int width_;
  double pos_ = 0;
  int shown_ = 0;
  bool pressed_ = false;
  double pressY_ = 0;
  double pressPos_ = 0;
  int wheelDelta_ = 0;
  QVariantAnimation* anim_;
};

}  // namespace qirvane
