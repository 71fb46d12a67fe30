/*
 * Gives every plugin channel a single spelling, so that the side that registers a plugin and the
 * side that calls it can't drift apart: in facades.cpp each facade's constructor passes one of
 * these names to its PluginFacade base, which then uses it for both calls and events. They are
 * inline functions, so the header can be included from many source files without duplicate
 * definitions, and QStringLiteral builds the string data at compile time.
 */
#pragma once
#include <QString>

// Channel names shared by the host's plugins and the library's facades. Method
// names are written next to the facade that calls them.
namespace qirvane::channels {

inline QString deepLinks() { return QStringLiteral("qirvane/deep_links"); }
inline QString connectivity() { return QStringLiteral("qirvane/connectivity"); }
inline QString dragAndDrop() { return QStringLiteral("qirvane/drag_and_drop"); }
inline QString fileSelector() { return QStringLiteral("qirvane/file_selector"); }
inline QString firebaseCore() { return QStringLiteral("qirvane/firebase_core"); }
inline QString pushMessaging() { return QStringLiteral("qirvane/push_messaging"); }
inline QString imageCompressor() { return QStringLiteral("qirvane/image_compressor"); }
inline QString localNotifications() { return QStringLiteral("qirvane/local_notifications"); }
inline QString gallerySaver() { return QStringLiteral("qirvane/gallery_saver"); }
inline QString googleSignIn() { return QStringLiteral("qirvane/google_sign_in"); }
inline QString inAppReview() { return QStringLiteral("qirvane/in_app_review"); }
// Its facade goes by a different name: Biometrics is the class that passes this channel.
inline QString localAuth() { return QStringLiteral("qirvane/local_auth"); }
inline QString scanner() { return QStringLiteral("qirvane/scanner"); }
inline QString packageInfo() { return QStringLiteral("qirvane/package_info"); }
inline QString clipboard() { return QStringLiteral("qirvane/clipboard"); }
inline QString printing() { return QStringLiteral("qirvane/printing"); }
inline QString share() { return QStringLiteral("qirvane/share"); }
inline QString keyValueStore() { return QStringLiteral("qirvane/key_value_store"); }
inline QString appleSignIn() { return QStringLiteral("qirvane/apple_sign_in"); }
inline QString urlLauncher() { return QStringLiteral("qirvane/url_launcher"); }
inline QString webView() { return QStringLiteral("qirvane/web_view"); }

}  // namespace qirvane::channels
