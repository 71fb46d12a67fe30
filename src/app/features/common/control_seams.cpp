/*
 * Connects the common controls to the services they call, and defines the providers that hold
 * those callbacks. Binding fills the container's seam object in place, and the bound callbacks
 * read the mode and permission providers when called, so nothing is fixed at boot. Until bound, a
 * seam's callbacks are empty.
 */
#include "features/common/control_seams.h"

#include <QPointer>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/util/errors.h"
#include "core/nav/screen.h"
#include "core/util/async.h"
#include "features/common/business_switcher.h"
#include "features/common/local_media.h"
#include "features/shell/shell_support.h"

namespace qirvane {

void bindControlAccessSeam(ProviderContainer& container) {
  // The callbacks hold a guarded pointer rather than the reference, so one called after the
  // container is gone answers none or false.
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
      // A permission that cannot be read counts as not granted.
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

void bindCommonControlSeams(ProviderContainer& container) {
  bindControlAccessSeam(container);
  bindLocalMedia(container);
  // The shell's "Switch shop".
  shellActions().showBusinessSwitcher = [](QWidget* from) {
    // The container is found from the calling widget at the time of the call, so this shared
    // action keeps no container of its own; a widget without one does nothing.
    ProviderContainer* c = providerContainerOf(from);
    if (!c) return;
    spawn(showBusinessSwitcher(from, *c), from, QStringLiteral("business switcher"));
  };
}

// Made with empty callbacks: before binding, mode() gives none and allows() gives false for
// whatever permission is asked.
const Provider<ControlAccessSeam> controlAccessSeamProvider{QStringLiteral("controlAccessSeamProvider"),
                                                            [](Ref&) { return std::make_shared<ControlAccessSeam>(); }};
const Provider<EmailCodeSeam> emailCodeSeamProvider{QStringLiteral("emailCodeSeamProvider"),
                                                    [](Ref&) { return std::make_shared<EmailCodeSeam>(); }};
const Provider<DocGenGateSeam> docGenGateSeamProvider{QStringLiteral("docGenGateSeamProvider"),
                                                      [](Ref&) { return std::make_shared<DocGenGateSeam>(); }};
const Provider<PartyCreateSeam> partyCreateSeamProvider{QStringLiteral("partyCreateSeamProvider"),
                                                        [](Ref&) { return std::make_shared<PartyCreateSeam>(); }};
const Provider<MediaStageSeam> mediaStageSeamProvider{QStringLiteral("mediaStageSeamProvider"),
                                                      [](Ref&) { return std::make_shared<MediaStageSeam>(); }};

}  // namespace qirvane
