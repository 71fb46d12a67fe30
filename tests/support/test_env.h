#pragma once
#include <QString>
#include <gtest/gtest.h>

class QWidget;

namespace qirvane::test {

// The temporary folder of the running test: HOME, the XDG folders and
// QStandardPaths (in test mode) all point below it, so parallel runs never meet.
QString testDir();

// Saves a picture of the widget as <build>/test-png/<name>.png for review; returns the path.
QString savePng(QWidget* widget, const QString& name);

}  // namespace qirvane::test
