#pragma once
#include <QWidget>

class QPainter;

namespace qirvane {

class NavStack;

// The rounded, bordered card that docked and floating panels sit on, holding the
// panel's own page stack.
class PanelCard : public QWidget {
  Q_OBJECT
 public:
  PanelCard(QWidget* parent, int radius, QColor background = {});
  NavStack* stack() const { return stack_; }
  // A bottom sheet's card: rounded at the top corners only, square at the bottom.
  void setSquareBottom(bool square) {
    squareBottom_ = square;
    update();
  }
  // Puts the keyboard focus on the first control of the open page, unless a control in
  // the card holds it already (the card itself when none takes it).
  void takeFocus();

 protected:
  // While the card is open Tab and Shift+Tab go round its own controls: the screen
  // behind it never gets the focus.
  bool focusNextPrevChild(bool next) override;

  void paintEvent(QPaintEvent* e) override;
  // Escape asks the panel's stack to pop its top page (the page may refuse).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  NavStack* stack_;
  int radius_;
  QColor background_;
  bool squareBottom_ = false;
};

// The theme's panel shadow under a card at `card` (in the painter's coordinates): light,
// black 0x1A offset (0, 12) blurred 32 plus black 0x0F offset (0, 2) blurred 6; dark,
// one black 0x66 offset (0, 12) blurred 32.
void paintPanelShadow(QPainter& p, const QRectF& card, qreal radius, bool dark);

// Paints the panel shadow of `card` on `holder` (a plain widget the card sits in) and
// keeps it in step as the card moves or resizes.
void holdPanelShadow(QWidget* holder, QWidget* card, qreal radius);

}  // namespace qirvane
