#pragma once
// The in-app banner's state: the notification shown over the top of the window while the
// app is in front, or none. Each show makes a new banner with its own id, so two equal
// notices are still two banners. The look (icon and tone) follows the notice's kind.
#include <QColor>
#include <QJsonObject>
#include <QString>

#include <optional>

#include "core/providers/provider_container.h"

namespace qirvane {

struct InAppBanner {
  int id = 0;
  QString title;
  std::optional<QString> body;
  QString kind;
  QJsonObject data;
  friend bool operator==(const InAppBanner&, const InAppBanner&) = default;
};

class InAppBannerNotifier : public ValueNotifier<std::optional<InAppBanner>> {
 public:
  void show(const QString& title, const std::optional<QString>& body, const QString& kind, const QJsonObject& data);
  void clear() { set(std::nullopt); }
  static constexpr int kShowMs = 5000;

 private:
  int counter_ = 0;
};
extern const Provider<InAppBannerNotifier> inAppBannerProvider;

struct BannerLook {
  QString icon;
  QColor tone;
  friend bool operator==(const BannerLook&, const BannerLook&) = default;
};
// First match: chat and broadcast; payments confirmed or submitted; rejected, anything
// "overdue" and late guarantors; offers; approvals; the bell.
BannerLook bannerLook(const QString& kind, bool dark);

}  // namespace qirvane
