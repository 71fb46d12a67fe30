#include "features/common/stock/product_folder_glyph.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/stock/product_folder_icons.h"

namespace qirvane {

namespace {
QColor mix(const QColor& c, const QColor& to, double t) {
  return QColor::fromRgbF(float(c.redF() + (to.redF() - c.redF()) * t), float(c.greenF() + (to.greenF() - c.greenF()) * t),
                          float(c.blueF() + (to.blueF() - c.blueF()) * t), c.alphaF());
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
  p.setPen(QPen(shine, 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(body.left() + g.r(), body.top() + 0.75), QPointF(body.right() - g.r(), body.top() + 0.75));
  if (icon) {
    const QRectF box(body.center().x() - g.iconSize() / 2, body.center().y() - g.iconSize() / 2, g.iconSize(), g.iconSize());
    QColor shade = mix(color, Qt::black, 0.45);
    shade.setAlphaF(0.45f);
    IconRegistry::paint(&p, box.translated(0, 1), *icon, g.iconSize(), shade);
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
  paintFolderGlyph(p, QRectF(0, 0, size, size), folderGlyphColor(folder, dark), dark,
                   key.isEmpty() ? std::nullopt : std::optional<QString>(folderIconOf(key)));
  return pm;
}

}  // namespace qirvane
