#pragma once
// The keys every page answers the same way, for the whole program at once:
// - a list (an item view) opens its current row on Enter, keypad Enter or Space as a
//   click on that row does;
// - Enter or keypad Enter presses the focused button, as Space does;
// - an editable multi-line note passes Tab on (Tab moves to the next control, Shift+Tab
//   back) instead of typing it;
// - a control a click presses as a whole (it shows the pointing hand and is no button,
//   list or field, which have keys of their own) is a Tab stop, wears the focus ring
//   while it holds the keys, and Enter, keypad Enter or Space press it where a click
//   would, in its middle; a control pressed by place (a chart's bars, an eye on a card)
//   answers the keys itself (`pressedByPlace`);
// - a page's scroll area is no Tab stop of its own: the controls in it are, and the
//   scroll keys reach it from them;
// - a control that takes the keys other than by a click is scrolled into view in every
//   scroll area around it, once it is laid out (a line added below the fold).
// A sheet that walks its own rows (`ListSheetKeys`) and a pop-up list (a combo box's,
// a completer's) keep their keys.

class QWidget;

namespace qirvane {

// Installs the rules on the application; a second call does nothing.
void installKeyboardRules();

// True while a list's row is being opened by the keys (the view's click is sent from
// the keyboard): the row has no point where a pointer let go.
bool rowOpenedByKeys();

// Marks a control whose click does what the place of the pointer says (a segment, a bar,
// an icon of a grid, a list whose rows hold parts of their own): the rules of the whole
// press and of a list's current row above leave it to its own keys.
void pressedByPlace(QWidget* control);

// Whether the rule above made the control a Tab stop pressed by the keys.
bool pressedAsAWholeByKeys(const QWidget* control);

}  // namespace qirvane
