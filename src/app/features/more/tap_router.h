#pragma once
// Carries out where a tapped notice leads (the tray's tap and the in-app banner's).
#include <QJsonObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

namespace qirvane {

class ProviderContainer;

// Starts the routing and returns at once.
void handleNotificationTap(ProviderContainer& container, const QJsonObject& data);
// Opens the decided screen (pushed, or replacing the stack), the update page via a
// refreshed configuration, or the notification centre. A customer's complaint notice
// first waits, at most 3 s, for the shop's hidden keys.
QCoro::Task<> routeTrayTap(QPointer<ProviderContainer> container, QJsonObject data);

}  // namespace qirvane
