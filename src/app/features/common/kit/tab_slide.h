#pragma once
// The change of a tab's body: for 220 ms a picture of the old body fades out (ease-in
// cubic) while the new body fades in (ease-out cubic), sliding in from 12 % of the width
// on the side the new tab lies. It is an overlay on the visible part of the body inside
// `viewport`; the real widgets stay live under it and it goes away by itself.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace qirvane {

class TabSlide : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMs = 220;
  static constexpr double kShift = 0.12;
  // Call before the body changes. fromRight: the new tab lies to the right of the old
  // (in a right-to-left layout the sides mirror).
  TabSlide(QWidget* viewport, QWidget* body, bool fromRight);
  // A tab change's slide over `viewport`: a slide still running gives way to it; none
  // starts while the body is not shown (nothing to picture).
  static void begin(QWidget* viewport, QWidget* body, bool fromRight);
  bool fromRight() const { return fromRight_; }
  // At progress t (0..1) of the change: the new body's opacity and its shift in
  // widths (signed, towards the right), and the old body's opacity.
  static double inOpacity(double t);
  static double inShift(double t, bool fromRight);
  static double outOpacity(double t);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRect bodyRect() const;
  QPointer<QWidget> body_;
  QPixmap old_;
  QPixmap new_;
  QVariantAnimation* anim_;
  double t_ = 0;
  bool fromRight_;
};

}  // namespace qirvane
