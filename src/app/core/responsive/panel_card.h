#pragma once
#include <QWidget>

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

 protected:
  void paintEvent(QPaintEvent* e) override;
  // Escape asks the panel's stack to pop its top page (the page may refuse).
  void keyPressEvent(QKeyEvent* e) override;

 private:
  NavStack* stack_;
  int radius_;
  QColor background_;
  bool squareBottom_ = false;
};

}  // namespace qirvane
