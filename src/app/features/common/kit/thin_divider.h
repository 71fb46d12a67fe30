#pragma once
// A one-pixel line in the theme's line colour that parts a sheet's blocks.
class QFrame;
class QString;
class QWidget;

namespace qirvane {

QFrame* thinDivider(QWidget* parent, const QString& objectName);

}  // namespace qirvane
