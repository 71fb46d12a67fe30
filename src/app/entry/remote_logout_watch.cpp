#include "entry/remote_logout_watch.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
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
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using controls::fontPx;

namespace {

// The notice of a remote sign-out: modal, one "OK"; a click beside it does not close it.
class RemoteLogoutNotice : public QDialog {
 public:
  explicit RemoteLogoutNotice(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("remoteLogoutNotice"));
    setModal(true);
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    const ConfirmDialogStyle st;
    setWindowTitle(s[Txt::signedOutByShop]);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(st.padding, st.padding, st.padding, st.padding);
    col->setSpacing(st.gap);
    auto* title = new AutoText(controls::labelContent(s[Txt::signedOutByShop], fontPx(st.titleSize, st.titleWeight), t.ink, 0), this);
    title->setObjectName(QStringLiteral("remoteLogoutTitle"));
    col->addWidget(title);
    auto* body = new AutoText(controls::labelContent(s[Txt::signedOutByShopBody], fontPx(st.messageSize), t.muted, 0), this);
    body->setObjectName(QStringLiteral("remoteLogoutMessage"));
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* ok = new QPushButton(s[Txt::ok], this);
    ok->setObjectName(QStringLiteral("remoteLogoutOk"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    ok->setDefault(true);
    row->addWidget(ok);
    col->addLayout(row);
    setMinimumWidth(st.width);
    setMaximumWidth(480);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), sky().card);
    p.setPen(QPen(sky().line, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
};

// Shows the notice over `context` and completes when it is closed (or goes away).
QCoro::Task<> showRemoteLogoutNotice(QPointer<QWidget> context) {
  if (!context) co_return;
  auto slot = std::make_shared<NavResultSlot>();
  auto* notice = new RemoteLogoutNotice(context->window());
  notice->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(notice, &QDialog::finished, slot.get(), [slot](int) { slot->complete(NavResult{}); });
  QObject::connect(notice, &QObject::destroyed, slot.get(), [slot] { slot->complete(NavResult{true, std::nullopt}); });
  QPointer<QDialog> held(notice);
  QObject::connect(context, &QObject::destroyed, notice, [held] {
    if (held) held->deleteLater();
  });
  notice->adjustSize();
  const QRect area(context->window()->mapToGlobal(QPoint(0, 0)), context->window()->size());
  notice->move(area.center() - notice->rect().center());
  notice->show();
  auto waiting = awaitNavResult(slot);
  co_await waiting;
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
