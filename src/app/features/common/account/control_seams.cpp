/*
 * Connects the common controls to the services that do their work, by filling the function slots
 * of seams held in the container. Each bound lambda keeps a guarded pointer to the container and
 * looks the service up when it is called, so the slots hold no service of their own. When the
 * container is gone, the access calls answer none or false, the code calls throw "unavailable" and
 * the document gate answers waiting. bindCommonControlSeams runs the bindings together and also
 * sets the shell's business switcher.
 */
#include "features/common/account/control_seams.h"

#include <QPointer>

#include "core/account/app_mode.h"
#include "core/account/danger_service.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/app_config_repo.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/sync_refresh_button.h"
#include "core/auth/permission_providers.h"
#include "core/util/errors.h"
#include "core/nav/screen.h"
#include "core/util/async.h"
#include "features/common/account/business_switcher.h"
#include "features/common/account/local_media.h"
#include "core/nav/shell_actions.h"

namespace qirvane {

// Nothing is read while binding: mode and permissions are fetched anew at each call, so a later
// change of user or business shows without binding again.
void bindControlAccessSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  ControlAccessSeam& seam = container.read(controlAccessSeamProvider);
  seam.appMode = [c]() -> std::optional<QString> {
    if (!c) return std::nullopt;
    try {
      return c->read(appModeProvider).value();
    } catch (const AppError&) {
      return std::nullopt;  // no account database: nobody is using the app
    }
  };
  seam.hasPerm = [c](const QString& permission) {
    if (!c) return false;
    try {
      return c->read(hasPermProvider(permission));
    } catch (const AppError&) {
      return false;
    }
  };
  seam.assignedFilterUserId = [c]() -> std::optional<QString> {
    if (!c) return std::nullopt;
    try {
      return c->read(assignedFilterUserIdProvider);
    } catch (const AppError&) {
      return std::nullopt;
    }
  };
}

namespace {
// The co_return is never reached, but it makes this a coroutine. The error is therefore stored in
// the task and appears at the caller's co_await, like a failure of the real service, instead of
// being thrown by the call itself.
QCoro::Task<> failUnavailable() {
  throw AppError::withCode(QStringLiteral("unavailable"));
  co_return;
}

// The parameters are taken by value because the coroutine frame must own them across the wait; the
// caller's strings may be gone by then.
QCoro::Task<> sendCode(QPointer<ProviderContainer> c, QString purpose) {
  if (!c) throw AppError::withCode(QStringLiteral("unavailable"));
  auto sending = c->read(dangerServiceProvider).sendOtp(purpose);
  co_await sending;
}

QCoro::Task<> verifyCode(QPointer<ProviderContainer> c, QString purpose, QString code) {
  if (!c) throw AppError::withCode(QStringLiteral("unavailable"));
  auto verifying = c->read(dangerServiceProvider).verifyOtp(purpose, code);
  co_await verifying;
}

QCoro::Task<DocGenGate> askApproval(QPointer<ProviderContainer> c, QString userId, QString businessId, QString kind,
                                    QString summary, QString targetId) {
  // Gone with its boot: nothing is let through.
  if (!c) co_return DocGenGate::waiting;
  // An empty summary is passed on as none, so the repository can tell "no summary" from a text.
  co_return c->read(approvalRepoProvider)
      .docGenApprovalGate(userId, businessId, kind, summary.isEmpty() ? std::nullopt : std::optional<QString>(summary),
                          targetId);
}
}  // namespace

// An empty slot is answered by a failing task, so callers can await the result without first
// asking bound().
QCoro::Task<> EmailCodeSeam::send(const QString& purpose) const {
  return sendOtp ? sendOtp(purpose) : failUnavailable();
}

QCoro::Task<> EmailCodeSeam::verify(const QString& purpose, const QString& code) const {
  return verifyOtp ? verifyOtp(purpose, code) : failUnavailable();
}

void bindEmailCodeSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  EmailCodeSeam& seam = container.read(emailCodeSeamProvider);
  seam.sendOtp = [c](QString purpose) { return sendCode(c, purpose); };
  seam.verifyOtp = [c](QString purpose, QString code) { return verifyCode(c, purpose, code); };
}

void bindDocGenGateSeam(ProviderContainer& container) {
  QPointer<ProviderContainer> c(&container);
  // The database argument is left unnamed and unused; the gate works on the approval repository of
  // the bound container.
  container.read(docGenGateSeamProvider).gate = [c](AppDb&, QString userId, QString businessId, QString kind,
                                                    QString summary, QString targetId) {
    return askApproval(c, userId, businessId, kind, summary, targetId);
  };
}

void bindCommonControlSeams(ProviderContainer& container) {
  bindControlAccessSeam(container);
  bindLocalMedia(container);
  bindPhotoEditor(container);
  bindDocGenGateSeam(container);
  bindEmailCodeSeam(container);
  bindSyncNowSeam(container);
  bindAppLinkSeam(container);
  // The shell's "Switch shop".
  shellActions().showBusinessSwitcher = [](QWidget* from) {
    // The container is looked up from the widget that asked, not captured at boot, and a widget
    // without one opens nothing.
    ProviderContainer* c = providerContainerOf(from);
    if (!c) return;
    spawn(showBusinessSwitcher(from, *c), from, QStringLiteral("business switcher"));
  };
}

// These constants get external linkage from the extern declarations in the header, because a const
// at namespace scope is otherwise private to its source file. Keep the header included here.
const SeamProvider<ControlAccessSeam> controlAccessSeamProvider{QStringLiteral("controlAccessSeamProvider")};
const SeamProvider<EmailCodeSeam> emailCodeSeamProvider{QStringLiteral("emailCodeSeamProvider")};
const SeamProvider<DocGenGateSeam> docGenGateSeamProvider{QStringLiteral("docGenGateSeamProvider")};
const SeamProvider<PartyCreateSeam> partyCreateSeamProvider{QStringLiteral("partyCreateSeamProvider")};
const SeamProvider<MediaStageSeam> mediaStageSeamProvider{QStringLiteral("mediaStageSeamProvider")};

}  // namespace qirvane
