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

}  // namespace qirvane
