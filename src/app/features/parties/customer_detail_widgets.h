#pragma once
#include <QColor>
#include <QPixmap>
// The small painted pieces the customer page is built from: labels, cards, the round
// quick-action buttons and the icon rows of the details tab.
#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

namespace qirvane {
class Strings;
}

namespace qirvane::cust_ui {

// "No entries yet": names the New khata button rather than placing it (on the desktop it
// is not below the list).
QString noEntriesText(const Strings& s);
// A word-wrapped label; px 0 keeps the font size, an invalid colour the palette's.
QLabel* label(QWidget* parent, const QString& text, int px = 0, bool bold = false, QColor color = {});
// A filled card frame in the theme's card colour.
QWidget* card(QWidget* parent);
// A quick action: an accent icon over its text.
QToolButton* actionCircle(QWidget* parent, const QString& key, const QString& icon, const QString& text);
// The icon with a round status dot at its top-right corner, ringed when a ring colour
// is given (a ring of 2 in that colour around the dot).
QPixmap withCornerDot(QPixmap icon, const QColor& dot, qreal diameter, const QColor& ring = QColor());
// A card row: icon, caption over value, and an optional trailing control.
// A group's chip: its name in an outlined pill and, when `onRemove` is given, a delete
// mark at the end. Only the mark takes the customer out of the group.
QWidget* groupChip(QWidget* parent, const QString& id, const QString& name, std::function<void()> onRemove);
QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value,
                   QWidget* trailing = nullptr);

}  // namespace qirvane::cust_ui
