#pragma once
#include <QString>

#include <functional>
#include <optional>

namespace qirvane {

enum class DesktopRouteVerdict { allow, toSplash, toBlocked };

// The pure decision: nobody signed in or no app mode yet -> splash; a customer
// account -> the block screen; shopkeepers and employees pass.
DesktopRouteVerdict desktopRouteVerdict(const std::optional<QString>& appMode, bool signedIn);

// The process-wide source of the current verdict, installed by the app root each
// time it starts. While none is installed every navigation passes.
void setDesktopVerdictSource(std::function<DesktopRouteVerdict()> source);
bool hasDesktopVerdictSource();

// Paths the guard never redirects (sign-in and start-up screens).
bool isOpenPath(const QString& path);

// The location to go to instead of `location`, or none to let it through. Only the
// path part counts; the verdict is asked afresh on every navigation.
std::optional<QString> desktopGateRedirect(const QString& location);

}  // namespace qirvane
