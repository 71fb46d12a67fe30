/*
 * Registers the More tab and its screens in the container and fills the callbacks through which
 * other areas reach them. Tapped notices go through two hook objects held by the container: one
 * answers questions about visibility, customer messages and videos, the other turns a notice into
 * a route. The command palette hook sits in the global shell actions instead and finds its
 * container from the widget that asks.
 */
#include "features/more/more_register.h"

#include <variant>

#include "core/engage/tap_routing.h"
#include "core/nav/screen.h"
#include "core/repos/app_config_provider.h"
#include "core/util/async.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/comms/notification_center.h"
#include "features/common/home/learn_providers.h"
#include "features/more/docs_hub_screen.h"
#include "features/more/more_screen.h"
#include "features/more/palette_overlay.h"
#include "features/more/pending_uploads_screen.h"
#include "features/portal/customer_mode.h"
#include "core/nav/shell_actions.h"

namespace qirvane {

namespace {

// Where a tapped notice leads, for the tray, the banner and the notification centre.
void bindTapRouting(ProviderContainer& container) {
  // Taken by reference, so the assignments below change the object the container hands to other
  // readers.
  TapRoutingHooks& hooks = container.read(tapRoutingHooksProvider);
  hooks.hiddenKeys = [](ProviderContainer& c, const QString& businessId) -> std::optional<QSet<QString>> {
    const AsyncValue<QSet<QString>>& keys = c.read(hiddenVisibilityKeysProvider(businessId)).value();
    // No value yet is told apart from an empty set: nullopt means the keys are unknown, an empty
    // set means nothing is hidden.
    if (!keys.hasValue()) return std::nullopt;
    return keys.value();
  };
  hooks.complaintsHidden = [](const std::optional<QSet<QString>>& keys) { return complaintsHidden(keys); };
  hooks.openCustomerMessages = [](ProviderContainer& c) { c.read(customerShellIndexProvider).goToMessages(); };
  hooks.notePushVideo = [](ProviderContainer& c, const QString& videoId) {
    spawn(c.read(learnRepoProvider).logPushEvent(videoId), &c);
  };
  container.read(notificationTapHookProvider).destination = [](ProviderContainer& c, const QString& kind,
                                                                const QJsonObject& data) -> std::optional<QString> {
    const AlertDestination d = resolveAlertDestination(c, kind, data, true);
    const auto* screen = std::get_if<AlertScreen>(&d);
    if (!screen) return std::nullopt;  // the centre shows the message itself
    // Preparation runs before the route is returned, so its effect is in place when the caller
    // navigates.
    if (screen->prepare) screen->prepare(c);
    return screen->route;
  };
  // An update notice reads the remote configuration again before its message opens.
  container.read(notificationTapHookProvider).beforeMessage =
      [](ProviderContainer& c, const QString& kind, const QJsonObject& data) -> std::function<QCoro::Task<>()> {
    // An empty function tells the caller there is nothing to wait for.
    if (!std::holds_alternative<AlertStorePage>(resolveAlertDestination(c, kind, data, true))) return {};
    // The returned function keeps its own share of the repository for the refresh.
    const SharedAppConfig repo = c.read(appConfigRepoProvider);
    return [repo] { return repo->refresh(); };
  };
}

}  // namespace

void registerMoreScreens(ProviderContainer& container) {
  registerMoreScreen(container);
  registerPendingUploadsScreen(container);
  registerDocumentsHubScreen(container);
  bindTapRouting(container);
  // Ctrl+K and the sidebar's search field.
  shellActions().showCommandPalette = [](QWidget* from) {
    if (ProviderContainer* c = providerContainerOf(from)) showCommandPalette(from, *c);
  };
}

}  // namespace qirvane
