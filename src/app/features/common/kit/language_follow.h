#pragma once
#include <QString>

#include <functional>

#include "core/l10n/strings.h"

class QWidget;

// Words a widget sets once from the text table (a caption, a hint, a tooltip) follow a
// change of the window's language while the widget stands: `apply` runs now and again
// whenever the change reaches the widget.
namespace qirvane::kit {

void followLanguage(QWidget* widget, std::function<void()> apply);

// The usual cases: the widget's text, placeholder or tooltip is one text of the table
// (a label, a button, a check box; a line edit's hint).
void setTextFollowing(QWidget* widget, Txt text);
void setPlaceholderFollowing(QWidget* widget, Txt text);
void setToolTipFollowing(QWidget* widget, Txt text);

}  // namespace qirvane::kit
