#pragma once
// A control that is not a button but is pressed like one (a tile that opens a picker, a
// chip): Tab reaches it, Space, Return or keypad Enter press it as a click does (a held
// key presses once), and it is drawn again whenever it takes or loses the keys, so its
// edge can wear the accent while it holds them (`keysEdge`).
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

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

// A control pressed by place (the segments of a switch, a chart's bars, the cells of a
// grid, the eye on a card): Tab reaches it, the arrows move the place the keys stand on
// (Left and Right to the place before and after, Up and Down to the nearest one above or
// below), Enter, keypad Enter or Space click in its middle as a pointer would, and a ring
// marks the place while the control holds the keys. `places` gives the places in the
// control's own coordinates, in reading order; `start` the place the keys take first
// (the chosen segment), the first when none is given. A click takes no keys. Owned by
// the control.
class PlacesByKeys : public QObject {
 public:
  PlacesByKeys(QWidget* control, std::function<QList<QRectF>()> places, std::function<int()> start = {});
  // The place the keys stand on, -1 while the control does not hold them.
  int current() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void move(int to);
  void mark();
  QWidget* control_;
  std::function<QList<QRectF>()> places_;
  std::function<int()> start_;
  int at_ = -1;
  QPointer<QWidget> ring_;
};

// A left click at `at` in the control, as a pointer that did not move would give it.
void clickAt(QWidget* control, QPointF at);

// The colour of the control's edge: `accent` while it holds the keys, else `edge`.
QColor keysEdge(const QWidget* control, const QColor& edge, const QColor& accent);

}  // namespace qirvane
