#pragma once
// Where the keyboard focus is, on every screen: a focused input takes the primary
// border, 1.5 wide (text fields drawn by the app's style show it in their own panel;
// the ring draws it on every other input), and any other control reached from the
// keyboard shows a ring around its edge. A click takes the ring off controls again, as
// the platforms do; inputs keep their border whichever way they took the focus.
#include <QPointer>
#include <QWidget>

namespace qirvane {

class FocusRing : public QWidget {
  Q_OBJECT
 public:
  // Follows the application's focus from now on; once per process.
  static void install();
  // The ring as it stands, or none before the first focus.
  static FocusRing* current();
  // What the ring is drawn around now (none while hidden).
  QWidget* target() const { return isVisible() ? target_.data() : nullptr; }
  // Whether it draws the input border (true) or the control ring.
  bool inputLook() const { return input_; }

  // Whether a focused widget is a text input, whose border shows its focus.
  static bool isInput(const QWidget* widget);
  // Whether the widget draws that border itself (the app style's own field panel).
  static bool drawsOwnFocus(const QWidget* widget);

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit FocusRing(QWidget* parent = nullptr);
  void follow(QWidget* now);
  void place();

  QPointer<QWidget> target_;
  bool input_ = false;
  bool keyboard_ = false;
};

}  // namespace qirvane
