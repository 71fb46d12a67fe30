#pragma once
#include <QPixmap>

namespace qirvane {

// The program's logo image, size x size with rounded corners (a quarter of the side
// for small sizes, as the sidebar's 34 by 34 logo has 9).
QPixmap logoTile(int size, qreal dpr);

}  // namespace qirvane
