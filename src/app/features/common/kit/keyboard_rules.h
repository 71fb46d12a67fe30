#pragma once
// The keys every page answers the same way, for the whole program at once:
// - a list (an item view) opens its current row on Enter, keypad Enter or Space as a
//   click on that row does;
// - Enter or keypad Enter presses the focused button, as Space does;
// - an editable multi-line note passes Tab on (Tab moves to the next control, Shift+Tab
//   back) instead of typing it.
// A sheet that walks its own rows (`ListSheetKeys`) and a pop-up list (a combo box's,
// a completer's) keep their keys.

namespace qirvane {

// Installs the rules on the application; a second call does nothing.
void installKeyboardRules();

// True while a list's row is being opened by the keys (the view's click is sent from
// the keyboard): the row has no point where a pointer let go.
bool rowOpenedByKeys();

}  // namespace qirvane
