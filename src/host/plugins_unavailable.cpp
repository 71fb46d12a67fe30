// Layers for facilities this desktop build does not have: each answers false to
// "isAvailable" and fails every other method with "unavailable".
#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "host_plugins.h"

namespace qirvane {

namespace unavailable_plugins {
// What throwUnavailable throws is kept in the task and comes out where the caller awaits it, not
// at the call, because the co_return below makes this a coroutine. Without that line it would be
// an ordinary function with no task to return. `what` is taken by value so that the coroutine
// frame owns its copy.
QCoro::Task<QVariant> refuse(QString what) {
  throwUnavailable(what);
  co_return QVariant();
}

void registerRefusing(PluginRegistrar* registrar, const QString& channel, const QString& what) {
  // The handler captures `what` by copy because it runs after registerWith's temporary string is
  // gone; a reference would dangle. isAvailable is answered through onSync with a plain value, so
  // asking is no error, while other methods reach `otherwise`, which ignores their arguments.
  registrar->channel(channel)
      .onSync(QStringLiteral("isAvailable"), [](const QVariantMap&) -> QVariant { return false; })
      .otherwise([what](QVariantMap) { return refuse(what); });
}
}  // namespace unavailable_plugins


// The host environment goes unnamed here and in the registrations below: the refusal does not
// depend on it.
void FirebaseCorePlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::firebaseCore(), QStringLiteral("push messaging services are not available on this computer"));
}
void FirebaseMessagingPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::pushMessaging(), QStringLiteral("push messages are not available on this computer"));
}
void GoogleSignInPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::googleSignIn(), QStringLiteral("Google sign-in is not available on this computer"));
}
void InAppReviewPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::inAppReview(), QStringLiteral("store reviews are not available on this computer"));
}
void LocalAuthPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::localAuth(), QStringLiteral("biometric authentication is not available on this computer"));
}
void AppleSignInPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::appleSignIn(), QStringLiteral("Sign in with Apple is not available on this computer"));
}
void WebViewPlugin::registerWith(PluginRegistrar* r, const HostEnvironment&) {
  unavailable_plugins::registerRefusing(r, channels::webView(), QStringLiteral("web pages inside the app are not available on this computer"));
}

}  // namespace qirvane
