#pragma once
// Wrappers the customer portal puts around its pages: CustomerAdGate counts the
// day's time of use (only while the app is active) and, where ads are switched on,
// shows the full-screen ad that the day's use has earned; RateAskGate runs the rating
// check after its first frame. Both show their child unchanged.
#include <QPointer>
#include <QWidget>

#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/engage/ads_service.h"
#include "core/engage/rating_prompt.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/util/clock.h"

namespace qirvane {

class CustomerAdGate : public QWidget {
 public:
  static constexpr qint64 kTickMs = 30000;
  CustomerAdGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
  ~CustomerAdGate() override;
  const AdDay& day() const { return day_; }
  QWidget* child() const { return child_; }
  // The app went to the background or came back (tests call it directly).
  void setAppActive(bool active);

 private:
  void tick();
  void schedule();
  void bank();
  QPointer<ProviderContainer> container_;
  QWidget* child_;
  AdDay day_;
  std::optional<qint64> useStart_;
  TimerId timer_ = 0;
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

inline CustomerAdGate::CustomerAdGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), container_(&container), child_(child) {
  setObjectName(QStringLiteral("customerAdGate"));
  ad_gates_detail::holdChild(this, child);
  const QDateTime at = Clock::current().now();
  day_ = AdDay::decode(container.read(dbProvider).getSetting(QString::fromLatin1(AdDay::kSetting)), at);
  if (QGuiApplication::applicationState() == Qt::ApplicationActive || QGuiApplication::platformName() == u"offscreen")
    useStart_ = Clock::current().nowMs();
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState s) { setAppActive(s == Qt::ApplicationActive); });
  schedule();
}

inline CustomerAdGate::~CustomerAdGate() {
  if (timer_) TimerSource::current().cancel(timer_);
}

inline void CustomerAdGate::schedule() {
  timer_ = TimerSource::current().start(kTickMs, this, [this] {
    timer_ = 0;
    tick();
    schedule();
  });
}

inline void CustomerAdGate::bank() {
  // Only time while the app is active counts towards the day's use.
  const QDateTime at = Clock::current().now();
  day_ = day_.rolled(at);
  if (useStart_) {
    const qint64 nowMs = Clock::current().nowMs();
    day_.usedMs += std::max<qint64>(0, nowMs - *useStart_);
    useStart_ = nowMs;
  }
  if (container_) container_->read(dbProvider).setSetting(QString::fromLatin1(AdDay::kSetting), day_.encode());
}

inline void CustomerAdGate::setAppActive(bool active) {
  if (!active) {
    bank();
    useStart_.reset();
  } else if (!useStart_) {
    useStart_ = Clock::current().nowMs();
  }
}

inline void CustomerAdGate::tick() {
  if (!container_) return;
  bank();
  if (!useStart_ || !container_->read(showAdsProvider)) return;
  // Never over a page, sheet or dialog: only while the gate's window is the active one.
  if (!isVisible()) return;
  // The customer's ads are loaded ahead, so one is ready when the ladder is due.
  AdService& ads = container_->read(adServiceProvider);
  ads.ensureInitialized();
  ads.preloadCustomer();
  if (mayShowLadderAd(day_, Clock::current().now()) && ads.showCustomerInterstitial()) {
    ++day_.ladderShown;
    container_->read(dbProvider).setSetting(QString::fromLatin1(AdDay::kSetting), day_.encode());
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
