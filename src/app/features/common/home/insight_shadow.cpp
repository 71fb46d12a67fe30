#include "features/common/home/insight_shadow.h"

#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qirvane {

namespace {

// One pass of a running-sum box of radius `r` along the rows (or the columns) of an
// 8-bit image; what lies past the edge counts as clear.
void boxPass(QImage& img, int r, bool rows) {
  const int w = img.width(), h = img.height();
  const int lines = rows ? h : w, len = rows ? w : h;
  const qsizetype stride = img.bytesPerLine();
  uchar* bits = img.bits();
  std::vector<int> in(static_cast<size_t>(len), 0);
  const int span = 2 * r + 1;
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> uchar& { return rows ? bits[l * stride + i] : bits[i * stride + l]; };
    for (int i = 0; i < len; ++i) in[size_t(i)] = at(i);
    int sum = 0;
    for (int i = 0; i < std::min(r, len); ++i) sum += in[size_t(i)];
    for (int i = 0; i < len; ++i) {
      if (i + r < len) sum += in[size_t(i + r)];
      if (i - r - 1 >= 0) sum -= in[size_t(i - r - 1)];
      at(i) = uchar((sum + span / 2) / span);
    }
  }
}

// The shadow of one rounded rectangle, coloured, with its blur's reach as a border.
QImage shadowImage(const QSizeF& face, qreal radius, const QColor& color, qreal blur, qreal dpr, int pad) {
  const int w = int(std::ceil(face.width() * dpr)) + 2 * pad;
  const int h = int(std::ceil(face.height() * dpr)) + 2 * pad;
  QImage mask(w, h, QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(pad, pad, face.width() * dpr, face.height() * dpr), radius * dpr, radius * dpr);
  }
  // Three boxes each way come close to the gaussian.
  const qreal sigma = shadowSigma(blur) * dpr;
  const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  for (int i = 0; i < 3; ++i) {
    boxPass(mask, r, true);
    boxPass(mask, r, false);
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  const int ca = color.alpha();
  for (int y = 0; y < h; ++y) {
    const uchar* m = mask.constScanLine(y);
    auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int a = m[x] * ca / 255;
      o[x] = qRgba(color.red() * a / 255, color.green() * a / 255, color.blue() * a / 255, a);
    }
  }
  out.setDevicePixelRatio(dpr);
  return out;
}

}  // namespace

qreal shadowSigma(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

qreal shadowReach(qreal blur) { return blur > 0 ? std::ceil(3 * shadowSigma(blur)) + 1 : 0; }

void paintSoftShadow(QPainter& p, const QRectF& face, qreal radius, const QColor& color, qreal blur) {
  if (color.alpha() == 0 || face.isEmpty()) return;
  const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1;
  const int pad = int(std::ceil(shadowReach(blur) * dpr));
  // The cards repaint on every frame of their sheen and press: the blur is made once per look.
  static QCache<QString, QImage> cache(16 * 1024 * 1024);
  const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                          .arg(face.width())
                          .arg(face.height())
                          .arg(radius)
                          .arg(color.rgba(), 0, 16)
                          .arg(blur)
                          .arg(dpr);
  const QPointF at = face.topLeft() - QPointF(pad / dpr, pad / dpr);
  if (const QImage* kept = cache.object(key)) {
    p.drawImage(at, *kept);
    return;
  }
  const QImage made = shadowImage(face.size(), radius, color, blur, dpr, pad);
  p.drawImage(at, made);
  cache.insert(key, new QImage(made), made.sizeInBytes());  // one larger than the whole cache is not kept
}

InsightCardEffect::InsightCardEffect(std::function<CardShadow()> shadow, QObject* parent)
    : QGraphicsEffect(parent), shadow_(std::move(shadow)) {}

void InsightCardEffect::setEntrance(qreal opacity, qreal rise) {
  if (opacity == opacity_ && rise == rise_) return;
  opacity_ = opacity;
  rise_ = rise;
  setProperty("rise", rise);  // read by the tests
  update();
}

QRectF InsightCardEffect::boundingRectFor(const QRectF& rect) const {
  QRectF out = rect.adjusted(0, 0, 0, kMaxRise);
  const CardShadow s = shadow();
  if (s.blur > 0) {
    const qreal reach = shadowReach(s.blur);
    const QRectF under = rect.marginsRemoved(s.inset).translated(s.offset).adjusted(-reach, -reach, reach, reach);
    out = out.united(under).united(under.translated(0, kMaxRise));
  }
  return out;
}

void InsightCardEffect::draw(QPainter* painter) {
  if (opacity_ <= 0) return;
  const CardShadow s = shadow();
  if (!s.none()) {
    const QRectF face = sourceBoundingRect(Qt::LogicalCoordinates).marginsRemoved(s.inset).translated(s.offset);
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->translate(0, rise_);
    paintSoftShadow(*painter, face, s.radius, s.color, s.blur);
    painter->restore();
  }
  if (opacity_ >= 1 && rise_ == 0) {
    drawSource(painter);
    return;
  }
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  painter->save();
  painter->setOpacity(painter->opacity() * opacity_);
  painter->drawPixmap(QPointF(offset) + QPointF(0, rise_), pixmap);
  painter->restore();
}

}  // namespace qirvane
