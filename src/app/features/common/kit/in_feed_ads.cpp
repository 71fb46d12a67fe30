#include "features/common/kit/in_feed_ads.h"

#include <QColor>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include "core/engage/ads_pacing.h"

namespace qirvane {

InFeedAdSource::InFeedAdSource(ProviderContainer& container, QObject* parent) : QObject(parent), container_(&container) {
  container.listen(showAdsProvider, this, [this](bool&) { follow(); });
  follow();
}

InFeedAdSource::~InFeedAdSource() {
  if (retry_) TimerSource::current().cancel(retry_);
}

void InFeedAdSource::follow() {
  if (!container_) return;
  if (!container_->read(showAdsProvider)) {
    // Ads off: the banner goes.
    if (retry_) TimerSource::current().cancel(retry_);
    retry_ = 0;
    const bool had = loaded_;
    banner_ = QPixmap();
    loaded_ = loading_ = false;
    retries_ = 0;
    if (had) emit changed();
    return;
  }
  if (!loaded_ && !loading_) load();
}

void InFeedAdSource::load() {
  if (loading_ || loaded_ || !container_) return;
  loading_ = true;
  AdsClient& client = container_->read(adsClientProvider);
  const QString resource = client.bannerResource();
  QPixmap picture;
  if (!resource.isEmpty()) picture = QPixmap(resource);
  loading_ = false;
  if (!picture.isNull()) {
    banner_ = picture;
    loaded_ = true;
    retries_ = 0;
    emit changed();
    return;
  }
  if (retries_ >= kMaxRetries) return;
  ++retries_;
  retry_ = TimerSource::current().start(4000LL * retries_, this, [this] {
    retry_ = 0;
    if (container_ && container_->read(showAdsProvider)) load();
  });
}

void paintInFeedAd(QPainter* p, const QRect& rect, const QPixmap& banner, bool compact, const QColor& base,
                   const QMargins& margin) {
  if (banner.isNull()) return;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QSize s = inFeedAdSize(compact);
  const QRectF box(rect.left() + (rect.width() - s.width()) / 2.0, rect.top() + margin.top(), s.width(), s.height());
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  p->setClipPath(clip);
  p->fillRect(box, base);
  // The banner keeps its shape, centred in the slot: drawn into the slot's rectangle a
  // banner of another shape would be stretched to it.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  QPixmap fit = banner.scaled(s * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  fit.setDevicePixelRatio(dpr);
  const QSizeF shown = fit.deviceIndependentSize();
  p->drawPixmap(QPointF(box.center().x() - shown.width() / 2.0, box.center().y() - shown.height() / 2.0), fit);
  p->restore();
}

}  // namespace qirvane
