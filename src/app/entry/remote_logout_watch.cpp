#include "entry/remote_logout_watch.h"

#include <QGuiApplication>
#include <QWidget>

#include <exception>

#include "core/auth/account_switcher.h"
#include "core/auth/remote_logout.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/engage/push_service.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "entry/one_button_notice.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

namespace {

// The notice of a remote sign-out; completes when it is closed (or goes away).
QCoro::Task<> showRemoteLogoutNotice(QPointer<QWidget> context) {
  const Strings& s = currentStrings();
  auto shown = showOneButtonNotice(context, {QStringLiteral("remoteLogout"), s[Txt::signedOutByShop], s[Txt::signedOutByShopBody]});
  co_await shown;
}

}  // namespace

RemoteLogoutWatch::RemoteLogoutWatch(ProviderContainer& container, QWidget* root)
    : QObject(root), container_(&container), root_(root) {
  setObjectName(QStringLiteral("remoteLogoutWatch"));
  // Back in front: check at once and count the interval from there; put away: no timer.
  onApplicationState(this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      check();
      startTimer();
    } else if (state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden) {
      stopTimer();
    }
  });
  check();
  startTimer();
}

RemoteLogoutWatch::~RemoteLogoutWatch() { stopTimer(); }

void RemoteLogoutWatch::startTimer() {
  stopTimer();
  timerSource_ = &TimerSource::current();
  timer_ = timerSource_->start(kIntervalMs, this, [this] {
    timer_ = 0;
    tick();
  });
}

void RemoteLogoutWatch::stopTimer() {
  // Only on the source that armed it: an id means nothing to another (the timer's
  // context is this watch, so it never fires after the watch is gone).
  if (timer_ && timerSource_ == &TimerSource::current()) timerSource_->cancel(timer_);
  timer_ = 0;
}

void RemoteLogoutWatch::tick() {
  check();
  startTimer();
}

void RemoteLogoutWatch::check() {
  if (inFlight_) return;
  inFlight_ = true;
  spawn(run(this), this, QStringLiteral("remote-logout check"));
}

QCoro::Task<> RemoteLogoutWatch::run(QPointer<RemoteLogoutWatch> self) {
  bool signOut = false;
  try {
    const std::optional<QString> user = AccountSwitcher::sessionUserId(backendClient());
    if (user) {
      auto asking = PushService::deviceRevokedAt();
      const std::optional<QDateTime> revoked = co_await asking;
      // The answer is about the account signed in when the call began: another account
      // switched to meanwhile is not judged by it.
      const bool sameUser = AccountSwitcher::sessionUserId(backendClient()) == user;
      if (self && revoked && sameUser && self->container_) {
        const std::optional<QString> stamp = self->container_->read(dbProvider).getSetting(RemoteLogout::loginStampKey(*user));
        signOut = RemoteLogout::shouldSignOutRaw(isoUtc(*revoked), stamp);
      }
    }
  } catch (const std::exception& e) {
    logLine("remote-logout check skipped: ", QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  if (signOut) {
    auto leaving = notifyAndSignOut(self);
    co_await leaving;
    if (!self) co_return;
  }
  self->inFlight_ = false;
  ++self->checks_;
}

QCoro::Task<> RemoteLogoutWatch::notifyAndSignOut(QPointer<RemoteLogoutWatch> self) {
  if (!self || !self->root_ || !self->container_) co_return;
  auto telling = showRemoteLogoutNotice(self->root_);
  co_await telling;
  if (!self || !self->root_ || !self->container_) co_return;
  try {
    auto leaving = runSignOut(self->root_, self->container_, true);
    co_await leaving;
  } catch (const std::exception& e) {
    logLine("remote-logout check skipped: ", QString::fromUtf8(e.what()));
  }
}

RemoteLogoutWatch* remoteLogoutWatchOf(QWidget* root) {
  return root ? root->findChild<RemoteLogoutWatch*>(QStringLiteral("remoteLogoutWatch"), Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace qirvane
