#pragma once
// Tab walks a form as it stands on the screen.
class QWidget;

namespace qirvane {

// Orders the Tab stops under `form` as its layouts place them: each layout's items in
// turn (a grid's by row, then column), then the children no layout holds by where they
// stand (top to bottom, then along the line). Kept from then on: a control added under
// the form later (an account row that comes with an amount, a new item line) takes its
// place on the next turn of the event loop instead of joining the end of the walk.
// Called again on the same form, it orders the stops at once.
void keepTabOrderAsLaidOut(QWidget* form);

// Puts the Tab stops of `control` (itself and those under it, as its layouts place them)
// where it stands: right after the stop laid out before it in the nearest enclosing
// widget that has one. For a control built after the fields around it, or built anew
// while the form is open, whose stops would otherwise come last in the window's walk.
// Moves no other stop.
void placeTabStopsWhereTheyStand(QWidget* control);

}  // namespace qirvane
