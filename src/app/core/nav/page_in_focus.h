#pragma once
// Forms that put the keyboard into their first field wait until their page or sheet
// has finished sliding in, so the field does not jump and the page's arrival is not
// fought. The stack and the sheets name the animation that brings a page in.
#include <QList>

class QWidget;

namespace qirvane {

// The object name of a page's or sheet's entry animation.
inline constexpr const char* kPageEntryAnimation = "pageEntry";

// Gives `field` the focus once its page has arrived: at the end of this event-loop
// turn when no entry animation of an enclosing page is running, else when it
// finishes. A page dismissed before it arrived, or a field gone by then, takes none.
void focusWhenPageIn(QWidget* field);

// A layer laid over every page that keeps the keyboard to itself (the update notice):
// while it is shown, focus that goes anywhere else in its window comes back to it.
void holdKeyboard(QWidget* cover);
// Whether a shown keyboard-holding layer covers the window of `w`: the window-wide
// shortcuts then leave every key alone.
bool keyboardHeldIn(const QWidget* w);

// The controls inside `holder` that Tab stops at, in the window's focus order.
QList<QWidget*> tabStopsIn(QWidget* holder);
// Tab (next) or Shift+Tab inside `holder` alone: from the focused control to the next
// or previous of its stops, round from the last to the first. An open sheet or panel
// keeps the keys so; the page behind it never gets them.
void moveFocusWithin(QWidget* holder, bool next);

}  // namespace qirvane
