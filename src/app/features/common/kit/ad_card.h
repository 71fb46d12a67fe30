#pragma once
// One banner between a list's rows. It loads its ad only while ads are shown to the
// user (never in this build, where it takes no space), draws nothing until the ad has
// arrived, retries a failed load after 4, 8 and 12 seconds, and drops its ad when ads
// are switched off.
#include <QMargins>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"
#include "features/common/kit/in_feed_ads.h"

namespace qirvane {

class AdInFeedCard : public QWidget {
 public:
  static constexpr int kMaxRetries = InFeedAdSource::kMaxRetries;
  AdInFeedCard(ProviderContainer& container, bool compact, std::optional<QMargins> margin = std::nullopt, QWidget* parent = nullptr);
  bool loaded() const { return source_->loaded(); }
  bool loading() const { return source_->loading(); }
  int retries() const { return source_->retries(); }
  QSize adSize() const { return inFeedAdSize(compact_); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  InFeedAdSource* source_;
  bool compact_;
  QMargins margin_;
};

}  // namespace qirvane
