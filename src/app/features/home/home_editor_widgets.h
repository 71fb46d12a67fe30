#pragma once
// The small widgets the home editor's pages are built from: the section caption, the
// icon button and the text button.
#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace qirvane::home_ui {

// An upper-case muted caption over a section.
QLabel* sectionLabel(const QString& text, QWidget* parent);
// A flat icon button with its object name and tooltip.
QToolButton* iconButton(const QString& icon, const QString& key, const QString& tip, QWidget* parent, const QColor& c);
// A button of the given look ("filled", "text", ...).
QPushButton* button(const QString& text, const QString& key, const char* look, QWidget* parent);

}  // namespace qirvane::home_ui
