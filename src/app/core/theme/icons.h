#pragma once
#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace qirvane {

// The vendored icon set. An icon is named "style/name" (styles: filled, outlined,
// round), for example "round/close"; every name the code uses is listed in
// vendor/material-icons/icons.txt and compiled in as :/icons/<style>/<name>.svg.
class IconRegistry {
 public:
  // The resource path of an icon; empty when the set does not hold it.
  static QString path(const QString& icon);
  static bool has(const QString& icon) { return !path(icon).isEmpty(); }
  // The icon drawn in one colour, size x size logical pixels at the device pixel ratio.
  static QPixmap pixmap(const QString& icon, int size, const QColor& color, qreal dpr = 1.0);
  // Draws the icon centred in rect at the given size.
  static void paint(QPainter* painter, const QRectF& rect, const QString& icon, qreal size, const QColor& color);
};

}  // namespace qirvane
