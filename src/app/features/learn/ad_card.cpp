/*
 * Holds one banner pixmap in a widget whose fixed height is switched between zero and the ad's
 * size. The constructor and each change of showAdsProvider run follow(), which either resets the
 * card or starts load(); a failed load() arms a timer that calls load() again. loaded_ is set only
 * together with a non-null banner_, and both sizeHint() and paintEvent() depend on it.
 */
#include "features/learn/ad_card.h"

#include <QPainter>
#include <QPainterPath>

#include "core/engage/ads_service.h"

namespace qirvane {

AdInFeedCard::AdInFeedCard(ProviderContainer& container, bool compact, std::optional<QMargins> margin, QWidget* parent)
    : QWidget(parent), container_(&container), compact_(compact), margin_(margin.value_or(QMargins(12, 6, 12, 6))) {
  setObjectName(QStringLiteral("adInFeedCard"));
  container.listen(showAdsProvider, this, [this](bool&) { follow(); });
  follow();
}

AdInFeedCard::~AdInFeedCard() {
  if (retry_) TimerSource::current().cancel(retry_);
}

void AdInFeedCard::follow() {
  if (!container_) return;
  if (!container_->read(showAdsProvider)) {
    // Ads off: the banner goes and the card takes no space.
    if (retry_) TimerSource::current().cancel(retry_);
    retry_ = 0;
    banner_ = QPixmap();
    loaded_ = loading_ = false;
    // A full set of retries is available again when ads are switched back on.
    retries_ = 0;
    setFixedHeight(0);
    hide();
    return;
  }
  if (!loaded_ && !loading_) load();
}

void AdInFeedCard::load() {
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
    // With the default margins a compact card is 50 + 6 + 6 = 62 pixels high and a large one 250 +
    // 6 + 6 = 262.
    setFixedHeight(adSize().height() + margin_.top() + margin_.bottom());
    show();
    update();
    return;
  }
  if (retries_ >= kMaxRetries) return;
  ++retries_;
  retry_ = TimerSource::current().start(4000LL * retries_, this, [this] {
    retry_ = 0;
    if (container_ && container_->read(showAdsProvider)) load();
  });
}

QSize AdInFeedCard::sizeHint() const {
  if (!loaded_) return {0, 0};
  return adSize().grownBy(margin_);
}

void AdInFeedCard::paintEvent(QPaintEvent*) {
  if (!loaded_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QSize s = adSize();
  // Centred across the width: a compact ad in a card 400 wide starts at x = 40.
  const QRectF box((width() - s.width()) / 2.0, margin_.top(), s.width(), s.height());
  QPainterPath clip;
  clip.addRoundedRect(box, 12, 12);
  p.setClipPath(clip);
  p.fillRect(box, palette().color(QPalette::Base));
  p.drawPixmap(box.toRect(), banner_.scaled(s, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace qirvane
