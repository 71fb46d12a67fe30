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

// The full-screen ads: at most one loaded ad of each format, the next one loaded as
// soon as one is used. The general interstitial shows at most once every 30 minutes,
// counted from the moment one reported that it was shown; the app-open ad counts as
// ready for 4 hours after it loaded, then a fresh one is loaded in its place; the
// customer interstitial has no pacing of its own (the customer gate paces it). With
// this client a load completes at once.
class AdService {
 public:
  static constexpr qint64 kCooldownMs = 30 * 60 * 1000;
  static constexpr qint64 kAppOpenFreshMs = 4 * 3600 * 1000;
  explicit AdService(AdsClient* client) : client_(client) {}

  bool initialized() const { return initialized_; }
  void ensureInitialized() { initialized_ = client_ != nullptr; }

  // The general interstitial.
  void preloadFullscreen() { loadInterstitial(); }
  void loadInterstitial() {
    if (interstitialReady_ || !client_) return;
    interstitialReady_ = client_->load(AdFormat::interstitial);
  }
  bool interstitialReady() const { return interstitialReady_; }
  // True when the show request was made (an ad was ready and the cooldown had passed);
  // otherwise a load starts, unless one is ready already.
  bool maybeShowInterstitial() {
    if (!interstitialReady_ || !offCooldown()) {
      loadInterstitial();
      return false;
    }
    interstitialReady_ = false;
    if (client_->showInterstitial()) lastShownMs_ = Clock::current().nowMs();
    loadInterstitial();  // shown, dismissed or failed: the next one loads at once
    return true;
  }
  bool offCooldown() const { return !lastShownMs_ || Clock::current().nowMs() - *lastShownMs_ >= kCooldownMs; }

  // The customer portal's two formats.
  void preloadCustomer() {
    loadAppOpen();
    loadCustomerInterstitial();
  }
  void loadAppOpen() {
    if (isAppOpenReady() || !client_) return;
    appOpenLoadedMs_.reset();  // a stale one goes
    if (client_->load(AdFormat::appOpen)) appOpenLoadedMs_ = Clock::current().nowMs();
  }
  bool isAppOpenReady() const { return appOpenLoadedMs_ && Clock::current().nowMs() - *appOpenLoadedMs_ < kAppOpenFreshMs; }
  // True when the held app-open ad reported that it was shown.
  bool showAppOpen() {
    if (!isAppOpenReady()) {
      loadAppOpen();
      return false;
    }
    appOpenLoadedMs_.reset();
    const bool shown = client_->showAppOpen();
    loadAppOpen();
    return shown;
  }
  void loadCustomerInterstitial() {
    if (customerReady_ || !client_) return;
    customerReady_ = client_->load(AdFormat::customerInterstitial);
  }
  bool customerInterstitialReady() const { return customerReady_; }
  bool showCustomerInterstitial() {
    if (!customerReady_) {
      loadCustomerInterstitial();
      return false;
    }
    customerReady_ = false;
    const bool shown = client_->showInterstitial();
    loadCustomerInterstitial();
    return shown;
  }

 private:
  AdsClient* client_;
  bool initialized_ = false;
  bool interstitialReady_ = false;
  bool customerReady_ = false;
  std::optional<qint64> lastShownMs_;
  std::optional<qint64> appOpenLoadedMs_;
};

// The service over the container's ads client.
inline const Provider<AdService> adServiceProvider{QStringLiteral("adServiceProvider"), [](Ref& ref) {
  return std::make_shared<AdService>(&ref.watch(adsClientProvider));
}};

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
