/*
 * Turns the data of a tapped notice into one navigation, run as a coroutine so the caller never
 * waits for it. A complaint notice in customer mode may pause first; then resolveAlertDestination
 * picks a route, the store page or neither, and neither ends at the notification list. The
 * container is held by QPointer and tested again after the pauses, because it can be destroyed
 * during one.
 */
#include "features/more/tap_router.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <variant>

#include "core/account/app_mode.h"
#include "core/engage/ad_grace.h"
#include "core/engage/tap_routing.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_provider.h"
#include "core/repos/app_config_repo.h"
#include "core/util/async.h"

namespace qirvane {

QCoro::Task<> routeTrayTap(QPointer<ProviderContainer> container, QJsonObject data) {
  if (!container) co_return;
  const QString kind = data.value(QStringLiteral("kind")).toString();
  // A customer's complaint notice waits, at most 3 s, for the shop's hidden keys.
  if (isComplaintAlertKind(kind) && container->read(appModeProvider).value() == appmode::kCustomer) {
    if (const auto biz = alertValue(data, "business_id")) {
      for (int waited = 0; waited < 3000; waited += 100) {
        // Up to 30 pauses of 100 ms. The loop ends early once the hook returns true, or at once
        // when no hook is set.
        if (!container) co_return;
        const TapRoutingHooks& hooks = container->read(tapRoutingHooksProvider);
        if (!hooks.hiddenKeys || hooks.hiddenKeys(*container, *biz)) break;
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(100));
        co_await pause;
      }
    }
  }
  if (!container) co_return;
  const AlertDestination d = resolveAlertDestination(*container, kind, data, false);
  if (const auto* s = std::get_if<AlertScreen>(&d)) {
    if (s->prepare) s->prepare(*container);
    if (s->replace) AppRouter::instance().go(s->route);
    else AppRouter::instance().pushLocation(s->route);
  } else if (std::holds_alternative<AlertStorePage>(d)) {
    // The configuration every screen reads, so what the read brings shows everywhere.
    const SharedAppConfig repo = container->read(appConfigRepoProvider);
    auto opening = openUpdateStore([repo] { return repo->refresh(); },
                                   [] { AppRouter::instance().pushLocation(QStringLiteral("/notifications")); });
    co_await opening;
  } else {
    AppRouter::instance().pushLocation(QStringLiteral("/notifications"));
  }
}

void handleNotificationTap(ProviderContainer& container, const QJsonObject& data) {
  noteNotificationTap();  // no ad comes right after a tap
  // The coroutine takes data by value, so the caller's object may go away while the routing is
  // still paused.
  spawn(routeTrayTap(QPointer<ProviderContainer>(&container), data), &container);
}

}  // namespace qirvane
