#pragma once
// Advertising: the one switch every screen reads (off in this build, where nothing
// loads or shows an ad), the client interface (its stand-in draws the house banner
// from the app's resources and reaches no network), and the customer portal's
// day record that paces full-screen ads by the day's time of use.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/engage/ad_grace.h"
#include "core/providers/provider_container.h"

namespace qirvane {

// The full-screen formats an ad can be loaded for.
enum class AdFormat { interstitial, appOpen, customerInterstitial };

// The ads themselves. The build's client never shows anything.
class AdsClient {
 public:
  virtual ~AdsClient() = default;
  // Loads one full-screen ad of the format and holds it until it is shown; true when
  // one loaded. The house stand-in has none.
  virtual bool load(AdFormat) { return false; }
  virtual bool isAppOpenReady() const = 0;
  // True when an ad was shown.
  virtual bool showAppOpen() = 0;
  virtual bool showInterstitial() = 0;
  // The banner of an in-feed slot: the house picture from the app's resources.
  virtual QString bannerResource() const = 0;
};

class HouseAdsClient : public AdsClient {
 public:
  bool isAppOpenReady() const override { return false; }
  bool showAppOpen() override { return false; }
  bool showInterstitial() override { return false; }
  QString bannerResource() const override { return QStringLiteral(":/icons/outlined/storefront.svg"); }
};

// Whether rewarded ads may run: false in this build, so nothing shows.
inline const Provider<bool> rewardedAllowedProvider{QStringLiteral("rewardedAllowedProvider"),
                                                    [](Ref&) { return std::make_shared<bool>(false); }};
// The switch every ad slot reads: past the user's grace (always worked out first, so
// the grace start is kept in this build too) and rewarded ads allowed.
inline const Provider<bool> showAdsProvider{QStringLiteral("showAdsProvider"), [](Ref& ref) {
  if (ref.watch(adGraceProvider)) return std::make_shared<bool>(false);
  return std::make_shared<bool>(ref.watch(rewardedAllowedProvider));
}};
inline const Provider<AdsClient> adsClientProvider{
    QStringLiteral("adsClientProvider"), [](Ref&) -> std::shared_ptr<AdsClient> { return std::make_shared<HouseAdsClient>(); }};

// One local day's record of the customer portal's ads, kept in "ads_day_customer".
struct AdDay {
  static constexpr const char* kSetting = "ads_day_customer";
  QString dayKey;
  bool openShown = false;
  qint64 usedMs = 0;
  int ladderShown = 0;

  static QString dayKeyOf(const QDateTime& t);
  static AdDay freshFor(const QDateTime& now) { return AdDay{dayKeyOf(now), false, 0, 0}; }
  AdDay rolled(const QDateTime& now) const { return dayKey == dayKeyOf(now) ? *this : freshFor(now); }
  QString encode() const;
  static AdDay decode(const std::optional<QString>& text, const QDateTime& now);
  friend bool operator==(const AdDay&, const AdDay&) = default;
};

inline QString AdDay::dayKeyOf(const QDateTime& t) { return t.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

inline QString AdDay::encode() const {
  return dayKey + QLatin1Char('|') + (openShown ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('|') +
         QString::number(usedMs) + QLatin1Char('|') + QString::number(ladderShown);
}

inline AdDay AdDay::decode(const std::optional<QString>& text, const QDateTime& now) {
  const AdDay fallback = freshFor(now);
  if (!text || text->isEmpty()) return fallback;
  const QStringList parts = text->split(QLatin1Char('|'));
  if (parts.size() != 4) return fallback;
  bool okUsed = false, okLadder = false;
  const qint64 used = parts[2].toLongLong(&okUsed);
  const int ladder = parts[3].toInt(&okLadder);
  if (!okUsed || !okLadder || used < 0 || ladder < 0) return fallback;
  return AdDay{parts[0], parts[1] == u"1", used, ladder}.rolled(now);
}

// At most one app-open ad a local day.
inline bool mayShowOpenAd(const AdDay& day, const QDateTime& now) { return !day.rolled(now).openShown; }

// Due after 15 minutes of the day's use, then 45, then every further 60.
inline bool mayShowLadderAd(const AdDay& day, const QDateTime& now) {
  const AdDay d = day.rolled(now);
  const qint64 n = d.ladderShown;
  const qint64 minutes = n <= 0 ? 15 : 60 * n - 15;
  return d.usedMs >= minutes * 60000;
}

}  // namespace qirvane
