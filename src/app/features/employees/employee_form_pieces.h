#pragma once
// The painted and small pieces of the employee form: its switch rows, tappable rows,
// the opening amount's sign chip and a photo row's picture.
#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace qirvane {

// A photo key that is still a local upload token, not a stored object.
bool empPhotoIsUploadToken(const QString& key);
// A switch with a bold title and an optional muted line under it; the toggle is
// reported after the switch's own signal has finished.
QWidget* empSwitchRow(const QString& key, const QString& title, const QString& sub, bool on,
                      std::function<void(bool)> onToggle, QWidget* parent);
// A whole-width row that runs `onTap` on a click, Space or Enter.
QWidget* newEmpTapRow(std::function<void()> onTap, QWidget* parent);
QLabel* empIconLabel(const QString& icon, const QColor& color, QWidget* parent, int size = 20);
// The opening amount's sign chip: arrow, word and a swap mark.
QWidget* newEmpSignChip(QString arrow, QString word, QColor color, std::function<void()> onTap, QWidget* parent);
// The 40-point picture of a photo row: the picked bytes, or a placeholder with an add mark.
QWidget* newEmpPhotoThumb(QByteArray bytes, QWidget* parent);

}  // namespace qirvane
