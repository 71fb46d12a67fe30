#pragma once
// The purchase bill's small shared parts: the ink of a label, its fields, text
// buttons and icons, and its words.
#include <QColor>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

namespace qirvane {

// Sets the widget's text colour and font.
void purInk(QWidget* l, const QColor& c, qreal px, int weight = 500);
// The text without its outer blanks; none when nothing is left.
std::optional<QString> purTrimmed(const QString& t);
// A one-line field of the given object name; a decimal one takes digits and one point.
QLineEdit* purField(QWidget* parent, const QString& name, bool decimal);
// A flat text button of the given object name.
QPushButton* purTextButton(QWidget* parent, const QString& name);
// An icon of the given name and colour.
QIcon purIcon(const QString& name, const QColor& c);
// A bill text by its key, in the window's language.
QString purText(const char* key, const char* english);

}  // namespace qirvane
