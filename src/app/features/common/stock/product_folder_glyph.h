#pragma once
// The drawn folder shape of the product board: a tab and a body in the folder's
// colour, lightened towards the top, with the folder's icon on it (or bare).
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

#include "db/tables/product_folders.h"

class QPainter;

namespace qirvane {

// The shape inside a square of the given side.
struct FolderGeom {
  double side = 0;
  double w() const { return 0.78 * side; }
  double h() const { return 0.78 * w(); }
  double left() const { return (side - w()) / 2; }
  double top() const { return (side - h()) * 0.44; }
  double tabRise() const { return 0.15 * h(); }
  double r() const { return 0.1 * w(); }
  QRectF tab() const { return QRectF(QPointF(left(), top()), QPointF(left() + 0.43 * w(), top() + tabRise() + 2 * r())); }
  QRectF body() const { return QRectF(QPointF(left(), top() + tabRise()), QPointF(left() + w(), top() + h())); }
  double iconSize() const { return 0.52 * w(); }
};

// Paints the folder into the largest square centred in `area`; `icon` is an icon
// registry name, none for the bare shape.
void paintFolderGlyph(QPainter& painter, const QRectF& area, const QColor& color, bool dark,
                      const std::optional<QString>& icon);

// The board's small folder picture: the shape in the folder's glyph colour with its icon.
QPixmap folderGlyphPixmap(const db::ProductFolder& folder, int size, qreal dpr);

}  // namespace qirvane
