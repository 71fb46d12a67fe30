#pragma once
// The grouped rows of a record's detail page (a ledger line, a pay record): a rounded card
// per group, each row an icon, a muted label and the value, a hairline between rows, and
// a chevron on a row that opens something.
#include <QColor>
#include <QString>

#include <functional>

class QVBoxLayout;
class QWidget;

namespace qirvane {

// A new group card named `name` (its object name), added to `into`.
QWidget* addDetailGroup(QWidget* parent, QVBoxLayout* into, const QString& name);
// Adds a row to a group made by addDetailGroup; `key` names the row. Returns the row's
// text as "label: value".
QString addDetailRow(QWidget* group, const QString& icon, const QString& label, const QString& value,
                     std::function<void()> onTap = {}, const QString& key = {});
// Sets a label's colour and the page's font at a size and weight.
void detailInk(QWidget* w, const QColor& c, qreal px, int weight = 500);

}  // namespace qirvane
