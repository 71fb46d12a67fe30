#pragma once
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

namespace qirvane::test {

// The visible dialog of that object name (a window or a sheet inside one), or null.
inline QDialog* shownDialog(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == name && d->isVisible()) return d;
  return nullptr;
}

}  // namespace qirvane::test
