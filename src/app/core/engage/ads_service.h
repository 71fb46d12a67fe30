#pragma once
// The full-screen ads of the process and the interleaving of in-feed cards with a
// list's rows. Nothing here decides whether this user sees ads: callers read
// showAdsProvider first, which is false in this build, so no ad is loaded or shown.
// The client is the house stand-in of ads_pacing.h: it reaches no network.
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/engage/ads_pacing.h"
#include "core/util/clock.h"

namespace qirvane {

// The unit of each ad format: the production id, else the ads service's test unit.
struct AdIds {
  static QString pick(const QString& production, const QString& test) { return production.isEmpty() ? test : production; }
  static QString appOpen() { return pick({}, QStringLiteral("house-app-open")); }
  static QString interstitial() { return pick({}, QStringLiteral("house-interstitial")); }
  static QString customerInterstitial() { return pick({}, QStringLiteral("house-interstitial")); }
  static QString banner() { return pick({}, QStringLiteral("house-banner")); }
};

// The general interstitial (at most one every 30 minutes, counted from the moment one
// reported that it was shown) and the customer portal's app-open ad and interstitial.
class AdService {
 public:
  static constexpr qint64 kCooldownMs = 30 * 60 * 1000;
  static constexpr qint64 kAppOpenFreshMs = 4 * 3600 * 1000;
  explicit AdService(AdsClient* client) : client_(client) {}

  bool initialized() const { return initialized_; }
  void ensureInitialized() { initialized_ = client_ != nullptr; }
  // True when the interstitial was shown; the cooldown counts from then.
  bool maybeShowInterstitial() {
    if (!client_ || !offCooldown()) return false;
    if (!client_->showInterstitial()) return false;
    lastShownMs_ = Clock::current().nowMs();
    return true;
  }
  bool offCooldown() const { return !lastShownMs_ || Clock::current().nowMs() - *lastShownMs_ >= kCooldownMs; }
  bool showAppOpen() { return client_ && client_->isAppOpenReady() && client_->showAppOpen(); }
  bool showCustomerInterstitial() { return client_ && client_->showInterstitial(); }

 private:
  AdsClient* client_;
  bool initialized_ = false;
  std::optional<qint64> lastShownMs_;
};

// A list's positions with one in-feed card after every `every` data rows (never
// before the first row or after the last one); with ads off, rows one to one.
struct AdSlots {
  qint64 count = 0;
  qint64 every = 9;
  bool adsOn = false;
  bool interleaved() const { return adsOn && every > 0 && count > every; }
  qint64 itemCount() const { return interleaved() ? count + (count - 1) / every : count; }
  // None where a card stands, else the data row at the position.
  std::optional<qint64> dataIndexAt(qint64 position) const {
    if (!interleaved()) return position;
    const qint64 r = position % (every + 1);
    if (r == every) return std::nullopt;
    return position / (every + 1) * every + r;
  }
};

}  // namespace qirvane
