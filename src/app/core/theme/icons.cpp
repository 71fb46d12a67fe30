/*
 * Turns icon names into tinted pixmaps: path finds the SVG resource, pixmap renders and recolours
 * it, and paint draws the result centred in a rectangle. The pixmaps sit in one cache without a
 * lock, so calls belong on the GUI thread.
 */
#include "core/theme/icons.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace qirvane {

QString IconRegistry::path(const QString& icon) {
  const int slash = icon.indexOf(QLatin1Char('/'));
  // Exactly one slash with text on both sides passes: "round/close" does, while "/close", "round/"
  // and "a/b/c" give an empty path.
  if (slash <= 0 || slash == icon.size() - 1 || icon.indexOf(QLatin1Char('/'), slash + 1) >= 0) return {};
  const QString p = QStringLiteral(":/icons/") + icon + QStringLiteral(".svg");
  return QFile::exists(p) ? p : QString();
}

QPixmap IconRegistry::pixmap(const QString& icon, int size, const QColor& color, qreal dpr) {
  static QHash<QString, QPixmap> cache;
  const QString key = icon + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') +
                      QString::number(color.rgba(), 16) + QLatin1Char('|') + QString::number(dpr);
  auto it = cache.constFind(key);
  if (it != cache.constEnd()) return *it;
  const int px = qMax(1, qRound(size * dpr));
  QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  const QString p = path(icon);
  if (!p.isEmpty()) {
    QSvgRenderer svg(p);
    QPainter painter(&img);
    svg.render(&painter, QRectF(0, 0, px, px));
    // SourceIn keeps the alpha the SVG left and replaces its colours, so the fill tints only the
    // drawn shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(img.rect(), color);
  }
  QPixmap pm = QPixmap::fromImage(img);
  pm.setDevicePixelRatio(dpr);
  // Emptied whole once past 512 entries; pixmaps already handed out share their data and stay
  // valid.
  if (cache.size() > 512) cache.clear();
  cache.insert(key, pm);
  return pm;
}

void IconRegistry::paint(QPainter* painter, const QRectF& rect, const QString& icon, qreal size, const QColor& color) {
  const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const QPixmap pm = pixmap(icon, qRound(size), color, dpr);
  const QRectF target(rect.center().x() - size / 2, rect.center().y() - size / 2, size, size);
  painter->drawPixmap(target, pm, QRectF(pm.rect()));
}

}  // namespace qirvane
