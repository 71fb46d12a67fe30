#pragma once
// A sideways drag or wheel that turns a pager by one page. The drag takes over once the
// finger has gone 16 px, mostly sideways; it follows the finger as a share of a page and,
// let go past a fifth of the width, turns the page (less falls back). A sideways wheel
// turns a page a notch. A drag towards the reading end turns back, as in a paper book;
// right-to-left mirrors it. The press under a drag is never a tap: the pager's owner
// feeds every mouse and wheel event of the area here first and drops those it takes.
#include <QPointF>

#include <functional>
#include <utility>

class QEvent;

namespace qirvane {

class SwipeTurn {
 public:
  struct Hooks {
    std::function<double()> width;              // a whole page's width
    std::function<void()> took;                 // a drag took over (stop what moves the pager)
    std::function<void(double offset)> follow;  // the finger's offset, -1 to 1 pages
    std::function<void(int step)> settle;       // let go: 0 falls back, -1 or 1 turns
    std::function<void(int step)> wheel;        // a sideways wheel notch
  };
  SwipeTurn() = default;
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
  // True when the event belongs to the swipe (the caller drops it).
  bool handle(QEvent* e, bool rightToLeft);
  bool pressed() const { return pressed_; }
  bool dragging() const { return dragging_; }
  // The page a drag of dx pixels turns to: -1 back, 1 on.
  static int stepFor(double dx, bool rightToLeft) { return (dx > 0) != rightToLeft ? -1 : 1; }

 private:
  Hooks hooks_;
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF from_;
  int wheelX_ = 0;
};

}  // namespace qirvane
