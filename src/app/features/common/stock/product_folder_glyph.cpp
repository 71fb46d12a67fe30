/*
 * Paints a folder picture with QPainter, either into a given area or as a finished pixmap for one
 * product folder. folderGlyphPixmap takes colour and icon from the folder and the current theme,
 * then calls paintFolderGlyph, which layers tab, body, shine, icon shadow and icon from back to
 * front. FolderGeom supplies the proportions, so the shape scales with its square. Blurring the
 * shadow is the slow step, so its result is kept in the shared QPixmapCache.
 */
#include "features/common/stock/product_folder_glyph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/product_folder_icons.h"

namespace qirvane {

namespace {
// Blends each colour channel linearly and keeps the alpha of c: t = 0 gives c, t = 1 gives the
// red, green and blue of `to`.
QColor mix(const QColor& c, const QColor& to, double t) {
  return QColor::fromRgbF(float(c.redF() + (to.redF() - c.redF()) * t), float(c.greenF() + (to.greenF() - c.greenF()) * t),
                          float(c.blueF() + (to.blueF() - c.blueF()) * t), c.alphaF());
}

// One pass of a box blur of radius r over every channel, along rows or columns.
void boxBlur(QImage& img, int r, bool rows) {
  const int w = img.width(), h = img.height();
  const int lines = rows ? h : w, len = rows ? w : h;
  QList<int> acc(4);
  QList<QRgb> line(len);
  for (int i = 0; i < lines; ++i) {
    // The whole row or column is copied first, so the averages read values from before this pass
    // and not pixels it has already written.
    for (int k = 0; k < len; ++k) line[k] = rows ? img.pixel(k, i) : img.pixel(i, k);
    for (int k = 0; k < len; ++k) {
      int a = 0, rr = 0, g = 0, b = 0, n = 0;
      for (int d = -r; d <= r; ++d) {
        const int at = k + d;
        // Near an edge the window holds fewer pixels and n shrinks with it. d = 0 is always
        // inside, so the division below never meets zero.
        if (at < 0 || at >= len) continue;
        const QRgb c = line[at];
        a += qAlpha(c), rr += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
      }
      const QRgb out = qRgba(rr / n, g / n, b / n, a / n);
      if (rows) img.setPixel(k, i, out);
      else img.setPixel(i, k, out);
    }
  }
}

// The icon's soft shadow: the icon in the shade colour, blurred (Gaussian-like, from three
// box passes) by about 2.5 points; made once per icon, size, colour and pixel ratio.
QPixmap blurredIconShade(const QString& icon, double size, const QColor& shade, qreal dpr) {
  // The key must name everything the picture depends on; an input left out would bring back a
  // shadow made for another one.
  const QString key = QStringLiteral("folderShade|%1|%2|%3|%4").arg(icon).arg(size).arg(shade.rgba()).arg(dpr);
  QPixmap cached;
  if (QPixmapCache::find(key, &cached)) return cached;
  const int pad = 4;
  QImage img(QSize(int(std::ceil(size)) + 2 * pad, int(std::ceil(size)) + 2 * pad) * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(Qt::transparent);
  {
    // The block ends the painter before boxBlur reads and writes the pixels.
    QPainter ip(&img);
    ip.setRenderHint(QPainter::Antialiasing);
    IconRegistry::paint(&ip, QRectF(pad, pad, size, size), icon, size, shade);
  }
  // At pixel ratio 1 this rounds to 2, a window of 5 pixels; three passes then spread like a
  // Gaussian with a sigma of about 2.45 pixels.
  const int r = std::max(1, int(std::lround(1.5 * dpr)));
  for (int pass = 0; pass < 3; ++pass) {
    boxBlur(img, r, true);
    boxBlur(img, r, false);
  }
  cached = QPixmap::fromImage(img);
  QPixmapCache::insert(key, cached);
  return cached;
}
}  // namespace

void paintFolderGlyph(QPainter& p, const QRectF& area, const QColor& color, bool dark, const std::optional<QString>& icon) {
  const double s = qMin(area.width(), area.height());
  if (s <= 0) return;
  const QPointF origin(area.center().x() - s / 2, area.center().y() - s / 2);
  const FolderGeom g{s};
  const double light = dark ? 0.28 : 0.36;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(origin);
  p.setPen(Qt::NoPen);
  // The tab: top corners rounded, square at the bottom (the body covers it).
  const QRectF tab = g.tab();
  const double tr = 0.7 * g.r();
  QPainterPath tabPath;
  tabPath.moveTo(tab.left(), tab.bottom());
  tabPath.lineTo(tab.left(), tab.top() + tr);
  tabPath.quadTo(tab.left(), tab.top(), tab.left() + tr, tab.top());
  tabPath.lineTo(tab.right() - tr, tab.top());
  tabPath.quadTo(tab.right(), tab.top(), tab.right(), tab.top() + tr);
  tabPath.lineTo(tab.right(), tab.bottom());
  tabPath.closeSubpath();
  // The tab reaches two corner radii below the body's top edge, so it also fills the gap behind
  // the body's rounded top left corner.
  p.fillPath(tabPath, mix(color, Qt::white, 0.38 * light));
  const QRectF body = g.body();
  QLinearGradient grad(body.topLeft(), body.bottomLeft());
  grad.setColorAt(0, mix(color, Qt::white, light));
  grad.setColorAt(1, color);
  QPainterPath bodyPath;
  bodyPath.addRoundedRect(body, g.r(), g.r());
  p.fillPath(bodyPath, grad);
  QColor shine(Qt::white);
  shine.setAlphaF(0.3f);
  // The pen is 1.5 wide and its line lies 0.75 below the edge, so the shine stays inside the body.
  p.setPen(QPen(shine, 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(body.left() + g.r(), body.top() + 0.75), QPointF(body.right() - g.r(), body.top() + 0.75));
  if (icon) {
    const QRectF box(body.center().x() - g.iconSize() / 2, body.center().y() - g.iconSize() / 2, g.iconSize(), g.iconSize());
    QColor shade = mix(color, Qt::black, 0.45);
    shade.setAlphaF(0.45f);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The -4 cancels the padding inside the shadow pixmap, and the 1 drops the shadow one point
    // below the icon.
    p.drawPixmap(box.topLeft() + QPointF(-4, 1 - 4), blurredIconShade(*icon, g.iconSize(), shade, dpr));
    QColor white(Qt::white);
    white.setAlphaF(0.95f);
    IconRegistry::paint(&p, box, *icon, g.iconSize(), white);
  }
  p.restore();
}

QPixmap folderGlyphPixmap(const db::ProductFolder& folder, int size, qreal dpr) {
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const bool dark = sky().brightness == Brightness::dark;
  const QString key = folder.icon().value_or(QString());
  // A missing or empty key gives the bare shape here; folderIconOf alone would answer with the
  // outlined folder icon.
  paintFolderGlyph(p, QRectF(0, 0, size, size), folderGlyphColor(folder, dark), dark,
                   key.isEmpty() ? std::nullopt : std::optional<QString>(folderIconOf(key)));
  return pm;
}

}  // namespace qirvane
