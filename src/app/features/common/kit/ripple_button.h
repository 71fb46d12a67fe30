#pragma once
// A tool button that answers the pointer as a touch surface does: its fill eases to a
// light tint of its ink colour under the pointer (a little deeper while pressed), and a
// press sends a ripple out from the press point across its rounded box.
#include <QColor>
#include <QPointF>
#include <QToolButton>

class QVariantAnimation;

namespace qirvane {

struct RippleButtonStyle {
  int tintMs = 200;     // the fill's colour change, both ways
  int rippleMs = 450;   // a ripple spreading to the far corner and fading out
  qreal hoverOpacity = 0.08;
  qreal pressOpacity = 0.14;
  qreal rippleOpacity = 0.18;
  qreal radius = 14;    // of the box the tint and the ripple stay inside
};

class RippleButton : public QToolButton {
  Q_OBJECT
 public:
  explicit RippleButton(QWidget* parent = nullptr, RippleButtonStyle style = {});
  // The colour of the tint and the ripple (the icon's colour, as a rule).
  void setInk(const QColor& ink);
  QColor ink() const { return ink_; }
  const RippleButtonStyle& rippleStyle() const { return style_; }
  // The fill's opacity now (0 at rest) and the colour it is painted in.
  qreal tintOpacity() const;
  QColor tintColour() const;
  // The ripple's centre and progress (0..1; 1 once it has faded).
  QPointF rippleCentre() const { return rippleAt_; }
  qreal rippleProgress() const;
  QVariantAnimation* tintAnimation() const { return tint_; }
  QVariantAnimation* rippleAnimation() const { return ripple_; }

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void retint();
  void startRipple(QPointF at);
  RippleButtonStyle style_;
  QColor ink_;
  bool hovered_ = false;
  bool pressed_ = false;
  QPointF rippleAt_;
  QVariantAnimation* tint_;
  QVariantAnimation* ripple_;
};

}  // namespace qirvane
