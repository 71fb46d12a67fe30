#pragma once
// Wrappers the customer portal puts around its pages: CustomerAdGate counts the
// day's time of use (only while the app is active) and, where ads are switched on,
// shows at most one app-open ad a day soon after a cold start and the full-screen ad
// that the day's use has earned, never over a page, sheet or dialog, nor right after
// the app was opened from a notification; RateAskGate runs the rating check after its
// first frame. Both show their child unchanged.
#include <QPointer>
#include <QWidget>

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/engage/ad_grace.h"
#include "core/engage/ads_pacing.h"
#include "core/engage/ads_service.h"
#include "core/engage/rating_prompt.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

class CustomerAdGate : public QWidget {
 public:
  static constexpr qint64 kTickMs = 30000;
  // The app-open ad is tried only this soon after the gate was made (a cold start)...
  static constexpr qint64 kColdStartMs = 25000;
  // ...waiting at most this long for it to load, looking every 250 ms.
  static constexpr qint64 kOpenAdWaitMs = 3000;
  static constexpr qint64 kOpenAdPollMs = 250;
  CustomerAdGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~CustomerAdGate() override;
  const AdDay& day() const { return day_; }
  QWidget* child() const { return child_; }
  // The app went to the background or came back (tests call it directly).
  void setAppActive(bool active);
  // Whether an ad may come now: shown, the app in front, nothing (page, sheet, dialog,
  // keyboard) over the shell, no ad showing, and ads on for this user.
  bool safeMoment() const;

 private:
  void tick();
  void schedule();
  void bank();
  void save();
  void armAds();
  void tryColdStart();
  void waitForOpenAd(qint64 waitedMs);
  QPointer<ProviderContainer> container_;
  QWidget* child_;
  AdDay day_;
  std::optional<qint64> useStart_;
  TimerId timer_ = 0;
  TimerId openWait_ = 0;
  qint64 createdMs_ = 0;
  bool armed_ = false;
  bool showing_ = false;
};

class RateAskGate : public QWidget {
 public:
  RateAskGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  bool checked() const { return checked_; }

 private:
  QWidget* child_;
  bool checked_ = false;
};



namespace ad_gates_detail {
inline QVBoxLayout* holdChild(QWidget* self, QWidget* child) {
  auto* l = new QVBoxLayout(self);
  l->setContentsMargins(0, 0, 0, 0);
  if (child) {
    child->setParent(self);
    l->addWidget(child);
  }
  return l;
}
}  // namespace ad_gates_detail

// The cold-start app-open ad is tried once a run of the program, whatever gates come.
inline bool& customerAdColdStartTried() {
  static bool tried = false;
  return tried;
}

inline CustomerAdGate::CustomerAdGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(&container), child_(child) {
  setObjectName(QStringLiteral("customerAdGate"));
  ad_gates_detail::holdChild(this, child);
  const QDateTime at = Clock::current().now();
  createdMs_ = Clock::current().nowMs();
  day_ = AdDay::decode(container.read(dbProvider).getSetting(QString::fromLatin1(AdDay::kSetting)), at);
  if (QGuiApplication::applicationState() == Qt::ApplicationActive || QGuiApplication::platformName() == u"offscreen")
    useStart_ = Clock::current().nowMs();
  onApplicationState(this, [this](Qt::ApplicationState s) { setAppActive(s == Qt::ApplicationActive); });
  schedule();
  // Armed once the shell is on screen, so that a cold start can show its ad.
  openWait_ = TimerSource::current().start(0, this, [this] {
    openWait_ = 0;
    armAds();
  });
}

inline CustomerAdGate::~CustomerAdGate() {
  if (timer_) TimerSource::current().cancel(timer_);
  if (openWait_) TimerSource::current().cancel(openWait_);
}

inline void CustomerAdGate::schedule() {
  timer_ = TimerSource::current().start(kTickMs, this, [this] {
    timer_ = 0;
    tick();
    schedule();
  });
}

inline void CustomerAdGate::save() {
  if (container_) container_->read(dbProvider).setSetting(QString::fromLatin1(AdDay::kSetting), day_.encode());
}

inline void CustomerAdGate::bank() {
  // Only time while the app is active counts towards the day's use; a stretch over
  // midnight counts in the new day.
  const QDateTime at = Clock::current().now();
  day_ = day_.rolled(at);
  if (useStart_) {
    const qint64 nowMs = Clock::current().nowMs();
    day_.usedMs += std::max<qint64>(0, nowMs - *useStart_);
    useStart_ = nowMs;
  }
  save();
}

inline void CustomerAdGate::setAppActive(bool active) {
  if (!active) {
    bank();
    useStart_.reset();
    return;
  }
  if (!useStart_) useStart_ = Clock::current().nowMs();
  if (container_ && container_->read(showAdsProvider)) container_->read(adServiceProvider).preloadCustomer();
}

inline bool CustomerAdGate::safeMoment() const {
  if (!container_ || showing_ || !useStart_ || !isVisible()) return false;
  if (window() && !window()->isVisible()) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  // A sheet or side panel over the window, or a page pushed over the one holding the gate.
  if (QWidget* w = window())
    for (QWidget* layer : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (layer->isVisible() && (layer->objectName() == QLatin1String("bottomSheet") ||
                                 layer->objectName() == QLatin1String("floatingPanel")))
        return false;
  for (const QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (const auto* nav = qobject_cast<const NavStack*>(p)) {
      const QWidget* top = nav->top();
      if (top && top != this && !top->isAncestorOf(this)) return false;
    }
  if (QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible()) return false;
  return container_->read(showAdsProvider);
}

inline void CustomerAdGate::armAds() {
  if (armed_ || !container_ || !container_->read(showAdsProvider)) return;
  armed_ = true;
  AdService& ads = container_->read(adServiceProvider);
  ads.ensureInitialized();
  ads.preloadCustomer();
  tryColdStart();
}

inline void CustomerAdGate::tryColdStart() {
  if (customerAdColdStartTried()) return;
  customerAdColdStartTried() = true;
  if (!container_ || !container_->read(customerOpenAdProvider)) return;
  if (Clock::current().nowMs() - createdMs_ > kColdStartMs) return;
  const QDateTime now = Clock::current().now();
  if (!mayShowOpenAd(day_, now) || openedByNotification(now)) return;
  waitForOpenAd(0);
}

inline void CustomerAdGate::waitForOpenAd(qint64 waitedMs) {
  openWait_ = 0;
  if (!container_) return;
  AdService& ads = container_->read(adServiceProvider);
  if (!ads.isAppOpenReady() && waitedMs < kOpenAdWaitMs) {
    openWait_ = TimerSource::current().start(kOpenAdPollMs, this, [this, waitedMs] { waitForOpenAd(waitedMs + kOpenAdPollMs); });
    return;
  }
  if (!ads.isAppOpenReady() || openedByNotification(Clock::current().now()) || !safeMoment()) return;
  if (ads.showAppOpen()) {
    day_ = day_.rolled(Clock::current().now());
    day_.openShown = true;
    save();
  }
}

inline void CustomerAdGate::tick() {
  if (!container_) return;
  armAds();  // ads allowed later arm here
  bank();
  const QDateTime now = Clock::current().now();
  if (!container_->read(showAdsProvider) || !container_->read(customerLadderAdProvider)) return;
  if (!mayShowLadderAd(day_, now) || openedByNotification(now) || !safeMoment()) return;
  AdService& ads = container_->read(adServiceProvider);
  showing_ = true;
  const bool shown = ads.showCustomerInterstitial();
  showing_ = false;
  if (shown) {
    ++day_.ladderShown;
    save();
  }
}

inline RateAskGate::RateAskGate(ProviderContainer& container, QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("rateAskGate"));
  ad_gates_detail::holdChild(this, child);
  QPointer<ProviderContainer> c(&container);
  QTimer::singleShot(0, this, [this, c] {
    if (!c) return;
    maybeAskForRating(*c);
    checked_ = true;
  });
}

}  // namespace qirvane
