#include "core/nav/route_guard.h"

#include <QStringList>

#include "core/providers/declared_doors.h"

namespace qirvane {

namespace {
std::function<DesktopRouteVerdict()>& verdictSource() {
  static std::function<DesktopRouteVerdict()> source;
  return source;
}
}  // namespace

DesktopRouteVerdict desktopRouteVerdict(const std::optional<QString>& appMode, bool signedIn) {
  if (!signedIn || !appMode) return DesktopRouteVerdict::toSplash;
  if (*appMode == QLatin1String("customer")) return DesktopRouteVerdict::toBlocked;
  return DesktopRouteVerdict::allow;
}

void setDesktopVerdictSource(std::function<DesktopRouteVerdict()> source) { verdictSource() = std::move(source); }
bool hasDesktopVerdictSource() { return bool(verdictSource()); }

namespace {
const DoorDeclaration desktopVerdictDoor{QStringLiteral("setDesktopVerdictSource"),
                                         [](ProviderContainer&) { return hasDesktopVerdictSource(); }};
}  // namespace

bool isOpenPath(const QString& path) {
  static const QStringList open = {QStringLiteral("/splash"),  QStringLiteral("/login"),     QStringLiteral("/signup"),
                                   QStringLiteral("/otp"),     QStringLiteral("/forgot"),    QStringLiteral("/recover"),
                                   QStringLiteral("/mfa-verify"), QStringLiteral("/qr-login"), QStringLiteral("/access-blocked"),
                                   // the stuck splash offers creating a first business before any mode exists
                                   QStringLiteral("/create-business")};
  return open.contains(path);
}

std::optional<QString> desktopGateRedirect(const QString& location) {
  const auto& source = verdictSource();
  if (!source) return std::nullopt;
  qsizetype cut = location.indexOf(QLatin1Char('?'));
  const qsizetype hash = location.indexOf(QLatin1Char('#'));
  if (hash >= 0 && (cut < 0 || hash < cut)) cut = hash;
  if (isOpenPath(cut < 0 ? location : location.left(cut))) return std::nullopt;
  switch (source()) {
    case DesktopRouteVerdict::allow: return std::nullopt;
    case DesktopRouteVerdict::toSplash: return QStringLiteral("/splash");
    case DesktopRouteVerdict::toBlocked: return QStringLiteral("/access-blocked");
  }
  return std::nullopt;
}

}  // namespace qirvane
