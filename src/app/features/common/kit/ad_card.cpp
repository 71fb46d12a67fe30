/*
 * Keeps one banner's place in a list in step with its ad source: the source's change signal runs
 * follow(), which sets height and visibility, and painting reads the same source.
 */
#include "features/common/kit/ad_card.h"

#include <QPainter>

namespace qirvane {

AdInFeedCard::AdInFeedCard(ProviderContainer& container, bool compact, std::optional<QMargins> margin, QWidget* parent)
    : QWidget(parent), compact_(compact), margin_(margin.value_or(inFeedAdMargins())) {
  setObjectName(QStringLiteral("adInFeedCard"));
  source_ = new InFeedAdSource(container, this);
  connect(source_, &InFeedAdSource::changed, this, &AdInFeedCard::follow);
  follow();
}

void AdInFeedCard::follow() {
  // Without a banner the card takes no space.
  setFixedHeight(inFeedAdHeight(loaded(), compact_, margin_));
  // Showing waits for a parent, because a widget shown without one opens as a window of its own.
  if (!loaded()) hide();
  else if (parentWidget()) show();
  update();
}

QSize AdInFeedCard::sizeHint() const {
  if (!loaded()) return {0, 0};
  return adSize().grownBy(margin_);
}

void AdInFeedCard::paintEvent(QPaintEvent*) {
  if (!loaded()) return;
  QPainter p(this);
  paintInFeedAd(&p, rect(), source_->banner(), compact_, palette().color(QPalette::Base), margin_);
}

}  // namespace qirvane
