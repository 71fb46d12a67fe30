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

// A text of the table as it reads in `from`, read in `to`: a field, or else a keyed text.
// Anything else comes back as it is: a text the table does not hold (a name, a text
// filled in), or one it holds for several texts that read otherwise in `to`.
QString tableTextIn(const QString& shown, AppLanguage from, AppLanguage to);

// For widgets handed words already read in the language of the moment (a dialog's
// question, a sheet's heading): the text (a line edit's hint) and tooltip they show
// follow the language whenever they are one of the table's texts.
void followShownText(QWidget* widget);

// For widgets that paint words they were handed in the language of the moment (a tile's
// title, a field's label drawn in its outline): whenever the language changes, `reread`
// gets a function that reads a text of the language shown until now in the new one (as
// tableTextIn does), puts it back in what the widget paints, and the widget is painted again.
using ReadInNew = std::function<QString(const QString&)>;
void followHeldTexts(QWidget* widget, std::function<void(const ReadInNew& inNew)> reread);

}  // namespace qirvane::kit
