#pragma once

class QPushButton;

namespace qirvane {

// Lays a push button's label (icon and text) against its left edge, `padding` pixels
// in, and leaves everything else to the theme's style: the look the button's
// "qirvaneButton" property names, its colours in the current theme (also after a
// switch) and its frame. A per-widget style sheet would do the alignment too, but it
// takes the label over and draws it in a colour the theme no longer chooses.
void alignButtonTextLeft(QPushButton* button, int padding = 0);

}  // namespace qirvane
