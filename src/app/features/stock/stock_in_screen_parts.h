#pragma once
// The stock-in bill's small shared parts: its width, words, labels and cards, and
// the restyling that leaves an unchanged style sheet alone.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace qirvane {

inline constexpr int kBillWidth = 760;

// A bill text by its key, in the window's language.
QString siText(const char* key, const char* fallback);
// A small label of the given object name, size and weight.
QLabel* siSmallLabel(QWidget* parent, const char* name, qreal px = 12.5, int weight = 400);
// A card frame of the given object name.
QFrame* siCard(QWidget* parent, const QString& name);
// Sets the widget's window colour.
void siTint(QWidget* w, const QColor& c);
// The style sheet of a card of that name and border.
QString siCardStyle(const QString& name, const QColor& border);
// A style sheet set again polishes the widget and all it holds once more: only on a change.
void siRestyle(QWidget* w, const QString& sheet);

}  // namespace qirvane
