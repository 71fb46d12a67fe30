#pragma once
// One banner between a list's rows. It loads its ad only while ads are shown to the
// user (never in this build, where it takes no space), draws nothing until the ad has
// arrived, retries a failed load after 4, 8 and 12 seconds, and drops its ad when ads
// are switched off.
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/providers/provider_container.h"
#include "core/util/clock.h"

namespace qirvane {

class AdInFeedCard : public QWidget {
 public:
  static constexpr int kMaxRetries = 3;
  AdInFeedCard(ProviderContainer& container, bool compact, std::optional<QMargins> margin = std::nullopt, QWidget* parent = nullptr);
  ~AdInFeedCard() override;
  bool loaded() const { return loaded_; }
  bool loading() const { return loading_; }
  int retries() const { return retries_; }
  QSize adSize() const { return compact_ ? QSize(320, 50) : QSize(300, 250); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void load();
  QPointer<ProviderContainer> container_;
  bool compact_;
  QMargins margin_;
  QPixmap banner_;
  bool loaded_ = false;
  bool loading_ = false;
  int retries_ = 0;
  TimerId retry_ = 0;
};

}  // namespace qirvane
