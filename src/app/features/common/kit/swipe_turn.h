#pragma once
// A sideways drag or wheel that turns a pager by one page. The drag takes over once the
// finger has gone 16 px, mostly sideways; it follows the finger as a share of a page and,
// let go past a fifth of the width, turns the page (less falls back). A sideways wheel
// turns a page a notch. A drag towards the reading end turns back, as in a paper book;
// right-to-left mirrors it. The press under a drag is never a tap: the pager's owner
// feeds every mouse and wheel event of the area here first and drops those it takes.
// A let-go drag also reports the finger's sideways speed at the end (pixels a second,
// positive to the right), for owners that turn on a fling rather than on the distance.
#include <QPointF>
#include <QPointer>

#include <functional>
#include <utility>

class QEvent;
class QWidget;

namespace qirvane {

class SwipeTurn {
 public:
  struct Hooks {
    std::function<double()> width;              // a whole page's width
    std::function<void()> took;                 // a drag took over (stop what moves the pager)
    std::function<void(double offset)> follow;  // the finger's offset, -1 to 1 pages
    std::function<void(int step)> settle;       // let go: 0 falls back, -1 or 1 turns
    std::function<void(int step)> wheel;        // a sideways wheel notch
    std::function<void(double velocityX)> fling;  // let go: the speed over the last 100 ms
  };
  SwipeTurn() = default;
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // True when the event belongs to the swipe (the caller drops it).
  bool handle(QEvent* e, bool rightToLeft);
  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }
  // The page a drag of dx pixels turns to: -1 back, 1 on.
  static int stepFor(double dx, bool rightToLeft) { return (dx > 0) != rightToLeft ? -1 : 1; }
  // A drag took over: the widget under the press (a line, a button) is told the press
  // ended far from it, so it lets go without a tap and nothing stays pressed while the
  // page moves. `sending` holds while that release is delivered (the owner's filter
  // lets it through); the target is cleared.
  static void releaseAway(QPointer<QWidget>& target, bool& sending);

 private:
  Hooks hooks_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF from_;
  // Where the finger was a little before now, for the speed at the end of a drag.
  QPointF sampleAt_;
  qint64 sampleMs_ = 0;
  QPointF lastAt_;
  qint64 lastMs_ = 0;
  int wheelX_ = 0;
};

}  // namespace qirvane
