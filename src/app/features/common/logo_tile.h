#pragma once
#include <QFont>
#include <QPixmap>

namespace qirvane {

// The program's logo tile: a bold "Q" on the brand colour, size x size, rounded.
QPixmap logoTile(int size, const QFont& font, qreal dpr);

}  // namespace qirvane
