#pragma once
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "core/l10n/strings.h"

class QVariantAnimation;

namespace qirvane {

struct MoneyDirectionSwitchStyle {
  int height = 60;
  int radius = 30;
  int inset = 4;
  int thumbHeight = 52;
  int thumbRadius = 26;
  qreal thumbShadowOpacity = 0.32;
  int thumbShadowY = 2;
  int thumbShadowBlur = 8;
  int slideMs = 240;
  int arrowSize = 18;
  int arrowGap = 6;
  qreal labelSize = 14.5;
  int labelWeight = 800;
  // A sideways fling: at least this long and faster than flingSpeed (px per second).
  int flingDistance = 24;
  qreal flingSpeed = 100;
};

// How one screen lays the switch out: the pill's and the thumb's heights (each rounded
// to a full half-circle), whether "Received" takes the left half, and how long the two
// labels take to trade their colours (0: at once).
struct MoneyDirectionShape {
  int height = 60;
  int thumbHeight = 52;
  bool receivedFirst = false;
  int inkMs = 0;
};

// Two halves, "Gave" (left, up-right arrow) and "Received" (right, down-left arrow),
// or the other way round when the shape puts "Received" first, under a sliding thumb. It holds no choice of its own: tapping the other half, the
// arrow keys, or a fast sideways fling (to the right for "Gave", to the left for
// "Received", as the money is flung away or pulled in) call onChanged, and the thumb
// moves when the owner sets the new value. A locked owner turns the fling off; taps
// still reach it, so that it can say why nothing changes.
class MoneyDirectionSwitch : public QWidget {
  Q_OBJECT
 public:
  MoneyDirectionSwitch(bool received, std::function<void(bool)> onChanged, QString receivedLabel, QString gaveLabel,
                       QColor thumbColor, QColor thumbInk, QWidget* parent = nullptr);
  void setReceived(bool received);
  bool received() const { return received_; }
  void setColors(QColor thumbColor, QColor thumbInk);
  // The halves' words as two fields of the text table, read again in each new language
  // (the labels handed in follow by their words alone, which may stand for two texts).
  void followLabels(Txt received, Txt gave);
  void setFlingEnabled(bool on) { flingOn_ = on; }
  void setShape(const MoneyDirectionShape& shape);
  const MoneyDirectionShape& shape() const { return shape_; }
  // The value a tap on the left or the right half asks for.
  bool valueOfHalf(bool left) const { return left == shape_.receivedFirst; }
  // The labels in another size and weight, shrunk to fit their half instead of cut.
  void setFittedLabels(qreal size, int weight) {
    fittedLabels_ = std::pair{size, weight};
    update();
  }
  QRectF thumbRect() const;
  QSize sizeHint() const override;
  static MoneyDirectionSwitchStyle& style();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void ask(bool value);
  qreal restingPos(bool received) const { return received == shape_.receivedFirst ? 0 : 1; }
  bool received_;
  MoneyDirectionShape shape_;
  std::function<void(bool)> onChanged_;
  QString receivedLabel_, gaveLabel_;
  QColor thumbColor_, thumbInk_;
  qreal pos_;  // 0 left .. 1 right
  QVariantAnimation* anim_;
  qreal ink_;  // 0 "Gave" drawn as chosen .. 1 "Received"
  QVariantAnimation* inkAnim_;
  std::optional<QPointF> pressAt_;
  quint64 pressTime_ = 0;
  bool flingOn_ = true;
  std::optional<std::pair<qreal, int>> fittedLabels_;
};

struct InOutPairStyle {
  int gap = 8;
  int radius = 12;
  int padding = 8;
  int arrowSize = 16;
  int arrowGap = 6;
  qreal labelSize = 13;
  int labelWeight = 800;
  qreal subSize = 11.5;
  int subWeight = 700;
  qreal onFillOpacity = 0.13;
  int fadeMs = 200;
};

// One of the pair's buttons.
class InOutButton : public QWidget {
  Q_OBJECT
 public:
  InOutButton(bool in, QString label, std::optional<QString> sub, bool on, std::function<void()> onTap,
              QWidget* parent = nullptr);
  void setOn(bool on);
  bool isOn() const { return on_; }
  QColor tone() const;
  QColor currentFill() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  bool in_;
  QString label_;
  std::optional<QString> sub_;
  bool on_;
  qreal t_;
  std::function<void()> onTap_;
  QVariantAnimation* anim_;
  InOutPairStyle style_;
};

// "In" and "out" toggle buttons side by side, drawn with the money colours.
class InOutPair : public QWidget {
  Q_OBJECT
 public:
  InOutPair(QString inLabel, QString outLabel, std::optional<QString> inSub, std::optional<QString> outSub, bool inOn,
            bool outOn, std::function<void()> onIn, std::function<void()> onOut, QString inKey, QString outKey,
            QWidget* parent = nullptr);
  InOutButton* inButton() const { return in_; }
  InOutButton* outButton() const { return out_; }

 private:
  InOutButton* in_;
  InOutButton* out_;
};

// The height of a pinned in/out header at a text scale.
int inOutStickyExtent(double textScale, bool withSub);
int inOutStickyExtent(const QWidget* context, bool withSub);

// A header of fixed height pinned above a list: the background colour with the
// child centred, 12 px at the sides and 8 px above and below.
class StickyInOutHeader : public QWidget {
  Q_OBJECT
 public:
  StickyInOutHeader(QWidget* child, QColor background, int extent, QWidget* parent = nullptr);
  // Takes a new description; rebuilds (and answers true) only when the child is
  // another object, the colour another colour or the extent another height.
  bool set(QWidget* child, QColor background, int extent);
  int rebuilds() const { return rebuilds_; }
  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  QPointer<QWidget> child_;
  QColor background_;
  int extent_;
  int rebuilds_ = 0;
};

}  // namespace qirvane
