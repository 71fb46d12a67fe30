#pragma once
// Where an opened notification leads. One decision, resolveAlertDestination, turns a
// notification's kind and data into a screen to open, the update page or the message
// itself; the tray tap and the in-app banner carry it out here (handleNotificationTap),
// the notification centre in its own way. Notification rows come from other users'
// devices: every value put into a path or query is percent-encoded, and a "route" the
// data names is opened only when it resolves to a screen of the route table.
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

#include "core/providers/provider_container.h"

namespace qirvane {

// Open this location; the preparation runs first; replace clears the page stack.
struct AlertScreen {
  QString route;
  bool replace = false;
  std::function<void(ProviderContainer&)> prepare;
};
// The notification announces an app update.
struct AlertStorePage {};
// No screen to open: show the message itself.
struct AlertMessageOnly {};
using AlertDestination = std::variant<AlertScreen, AlertStorePage, AlertMessageOnly>;

// What the decision asks of other areas. Unset, complaints count as hidden and the
// customer shell's messages tab is not selected (the route still opens).
struct TapRoutingHooks {
  // The keys a customer's shop hides (none while not known yet).
  std::function<std::optional<QSet<QString>>(ProviderContainer&, const QString& businessId)> hiddenKeys;
  // Whether those keys hide complaints.
  std::function<bool(const std::optional<QSet<QString>>&)> complaintsHidden;
  // Selects the customer shell's messages tab.
  std::function<void(ProviderContainer&)> openCustomerMessages;
  // Notes the opening of a pushed learning video.
  std::function<void(ProviderContainer&, const QString& videoId)> notePushVideo;
};
extern const Provider<TapRoutingHooks> tapRoutingHooksProvider;

// A value of the data map that counts as present: a text that is not empty.
std::optional<QString> alertValue(const QJsonObject& data, const char* key);
// The data's "route" when it begins with "/" and names a screen of the route table,
// rebuilt with its query values percent-encoded; none otherwise.
std::optional<QString> safeAlertRoute(const QJsonObject& data);

AlertDestination resolveAlertDestination(ProviderContainer& container, const QString& kind, const QJsonObject& data,
                                         bool fromCentre);
// The location of a screen outcome; none for the other two.
std::optional<QString> alertLocation(const AlertDestination& d);

// Refreshes the remote configuration (a failure is ignored), then runs the action.
QCoro::Task<> openUpdateStore(std::function<QCoro::Task<>()> refresh, std::function<void()> action);

// The complaint kinds, whose customer rule reads the shop's hidden keys.
bool isComplaintAlertKind(const QString& kind);

}  // namespace qirvane
