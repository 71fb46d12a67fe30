#pragma once
// A control that is not a button but is pressed like one (a tile that opens a picker, a
// chip): Tab reaches it, Space, Return or keypad Enter press it as a click does (a held
// key presses once), and it is drawn again whenever it takes or loses the keys, so its
// edge can wear the accent while it holds them (`keysEdge`).
#include <QColor>
#include <QObject>

#include <functional>

class QWidget;

namespace qirvane {

class PressedByKeys : public QObject {
 public:
  // `press` runs on the keys (the control's click); `redraw` on the turn after the control
  // takes or loses the keys (an update of the control when none is given). Owned by the
  // control.
  PressedByKeys(QWidget* control, std::function<void()> press, std::function<void()> redraw = {});

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> press_;
  std::function<void()> redraw_;
};

// The colour of the control's edge: `accent` while it holds the keys, else `edge`.
QColor keysEdge(const QWidget* control, const QColor& edge, const QColor& accent);

}  // namespace qirvane
