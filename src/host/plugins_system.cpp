// Plugins over the desktop session: links, connectivity, drops, notifications,
// package information, clipboard, preferences and URL launching.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QNetworkInformation>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>

#include "core/platform/channels.h"
#include "core/platform/plugin_registry.h"
#include "core/util/errors.h"
#include "deep_link_server.h"
#include "host_plugins.h"
#include "main_window.h"

#ifndef QIRVANE_VERSION
// Used when the build defines no version. A definition from the build must be a quoted string too,
// since QStringLiteral below accepts only a literal.
#define QIRVANE_VERSION "0.0.0"
#endif
#ifndef QIRVANE_BUILD_NUMBER
#define QIRVANE_BUILD_NUMBER "0"
#endif

namespace qirvane {

// ---- Deep links -------------------------------------------------------------

void DeepLinksPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment& env) {
  PluginRegistry* registry = registrar->registry();
  // Copied, because the handler outlives this call. The link is not used up by reading: each call
  // of initialLink returns the same one.
  const QString initial = env.initialLink;
  registrar->channel(channels::deepLinks())
      .onSync(QStringLiteral("initialLink"), [initial](const QVariantMap&) -> QVariant { return initial; });
  if (env.links) {
    QPointer<MainWindow> window = env.window;
    // With the registry as context object the connection ends when the registry is destroyed. The
    // window is held in a QPointer, as it may go earlier.
    QObject::connect(env.links, &DeepLinkServer::linkReceived, registry, [registry, window](const QString& link) {
      // A second start always brings the running window forward, link or not.
      if (window) {
        // Out of the taskbar if minimised, but a maximised or full-screen window stays so.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        // show comes first because a hidden window can be neither raised nor activated.
        window->show();
        window->raise();
        window->activateWindow();
      }
      // A second start without a link has an empty scheme and so only brings the window forward.
      // QUrl lower-cases the scheme, so "QIRVANE:" matches as well.
      if (QUrl(link).scheme() == QLatin1String("qirvane")) registry->emitEvent(channels::deepLinks(), QStringLiteral("link"), link);
    });
  }
}

// ---- Connectivity -----------------------------------------------------------

namespace connectivity_plugin {
// Only a definite Disconnected counts as offline. Unknown, and a network that reaches no further
// than the local site, both give true.
bool reachable() {
  auto* info = QNetworkInformation::instance();
  // Without a backend, or before it knows, the link counts as present: the
  // request itself will tell.
  return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
}  // namespace connectivity_plugin

void ConnectivityPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  PluginRegistry* registry = registrar->registry();
  // The instance is shared by the whole process and stays null until a backend is loaded, so
  // loading is tried only when there is none. If it fails, no change events are sent and check
  // answers true.
  if (!QNetworkInformation::instance())
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (auto* info = QNetworkInformation::instance()) {
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, registry, [registry] {
      // Sends the same yes or no as check, not Qt's finer state, so two events in a row can carry
      // the same value.
      registry->emitEvent(channels::connectivity(), QStringLiteral("changed"), connectivity_plugin::reachable());
    });
  }
  registrar->channel(channels::connectivity())
      .onSync(QStringLiteral("check"), [](const QVariantMap&) -> QVariant { return connectivity_plugin::reachable(); });
}

// ---- Drag and drop ----------------------------------------------------------

void DragAndDropPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment& env) {
  PluginRegistry* registry = registrar->registry();
  // Fixed at registration: isAvailable keeps this answer even if the window is closed later.
  const bool hasWindow = !env.window.isNull();
  if (env.window) {
    QObject::connect(env.window, &MainWindow::filesDropped, registry, [registry](const QStringList& paths) {
      // All paths of one signal travel in a single event.
      registry->emitEvent(channels::dragAndDrop(), QStringLiteral("files"), paths);
    });
  }
  registrar->channel(channels::dragAndDrop())
      .onSync(QStringLiteral("isAvailable"), [hasWindow](const QVariantMap&) -> QVariant { return hasWindow; });
}

// ---- Local notifications ----------------------------------------------------

namespace notification_plugin {
// Shows notifications through one tray icon that is created on first use and then kept, so no icon
// appears in the tray before there is something to tell. The registry is borrowed, not owned, and
// must outlive this object.
class Tray : public QObject {
 public:
  explicit Tray(PluginRegistry* registry) : registry_(registry) {}

  QVariant show(const QVariantMap& args) {
    const QString title = pluginargs::string(args, "title");
    const QString body = pluginargs::optionalString(args, "body");
    const QString payload = pluginargs::optionalString(args, "payload");
    // Asked on each call, because a tray can appear or vanish while the program runs.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) throwUnavailable(QStringLiteral("no system tray"));
    if (!icon_) {
      icon_ = new QSystemTrayIcon(this);
      QIcon image = QApplication::windowIcon();
      // A tray icon needs an image to be visible, so a standard one stands in when the application
      // has none.
      if (image.isNull()) image = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
      icon_->setIcon(image);
      icon_->setToolTip(QStringLiteral("Qirvane"));
      connect(icon_, &QSystemTrayIcon::messageClicked, this,
              [this] { registry_->emitEvent(channels::localNotifications(), QStringLiteral("tapped"), lastPayload_); });
      // The icon must be visible before showMessage, which does nothing for a hidden one.
      icon_->show();
    }
    // Stored before the message appears, so that a tap on it finds its own payload. The click
    // signal does not say which message was meant, so the event carries the latest payload.
    lastPayload_ = payload;
    icon_->showMessage(title, body, QSystemTrayIcon::Information);
    return {};
  }

 private:
  PluginRegistry* registry_;
  QSystemTrayIcon* icon_ = nullptr;
  QString lastPayload_;
};
}  // namespace notification_plugin

void LocalNotificationsPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  // The show handler keeps this raw pointer, so the object has to live as long as the channel can
  // call it.
  auto* tray = new notification_plugin::Tray(registrar->registry());
  registrar->adopt(tray);
  registrar->channel(channels::localNotifications())
      .onSync(QStringLiteral("isAvailable"), [](const QVariantMap&) -> QVariant { return QSystemTrayIcon::isSystemTrayAvailable(); })
      .onSync(QStringLiteral("show"), [tray](const QVariantMap& a) { return tray->show(a); });
}

// ---- Package information ----------------------------------------------------

void PackageInfoPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  registrar->channel(channels::packageInfo()).onSync(QStringLiteral("get"), [](const QVariantMap&) -> QVariant {
    // Version and build number are both strings, so a caller that wants to compare them must parse
    // them first.
    return QVariantMap{{QStringLiteral("appName"), QStringLiteral("Qirvane")},
                       {QStringLiteral("packageName"), QStringLiteral("qirvane")},
                       {QStringLiteral("version"), QStringLiteral(QIRVANE_VERSION)},
                       {QStringLiteral("buildNumber"), QStringLiteral(QIRVANE_BUILD_NUMBER)}};
  });
}

// ---- Clipboard --------------------------------------------------------------

void ClipboardPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  registrar->channel(channels::clipboard())
      .onSync(QStringLiteral("setText"),
              [](const QVariantMap& a) -> QVariant {
                QGuiApplication::clipboard()->setText(pluginargs::string(a, "text"));
                return {};
              })
      .onSync(QStringLiteral("getText"), [](const QVariantMap&) -> QVariant { return QGuiApplication::clipboard()->text(); })
      .onSync(QStringLiteral("setImage"),
              [](const QVariantMap& a) -> QVariant {
                const QImage image = QImage::fromData(pluginargs::bytes(a, "bytes"));
                // Refused before the clipboard is touched, so bad bytes leave its content in
                // place.
                if (image.isNull()) throwBadArguments(QStringLiteral("bytes are not an image"));
                QGuiApplication::clipboard()->setImage(image);
                return {};
              })
      .onSync(QStringLiteral("getImage"), [](const QVariantMap&) -> QVariant {
        const QImage image = QGuiApplication::clipboard()->image();
        // No image on the clipboard is a normal case and gives an empty byte array.
        if (image.isNull()) return QByteArray();
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        // Whatever format the image was copied in, it is handed out as PNG, which is lossless and
        // keeps transparency.
        image.save(&buffer, "PNG");
        return out;
      });
}

// ---- Shared preferences -----------------------------------------------------

namespace prefs_plugin {
// Keeps simple values in one INI file. Each method that takes a key goes through key(), and each
// change is flushed before the method returns, so a failed write reaches the caller that caused
// it.
class Store : public QObject {
 public:
  // The path depends on the application name, so that name must be set before a Store is built.
  Store()
      : settings_(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.ini"),
                  QSettings::IniFormat) {}

  static QString key(const QVariantMap& a) {
    const QString k = pluginargs::string(a, "key");
    // This matters most for remove: QSettings takes an empty key there to mean every entry, which
    // would clear the whole store.
    if (k.isEmpty()) throwBadArguments(QStringLiteral("empty key"));
    return k;
  }

  QVariant set(const QVariantMap& a) {
    const QString k = key(a);
    // A missing value gives an invalid QVariant, which falls to the default case and is refused.
    const QVariant v = a.value(QStringLiteral("value"));
    switch (v.typeId()) {
      case QMetaType::QString:
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::Double:
      case QMetaType::QStringList:
        break;
      default:
        throwBadArguments(QStringLiteral("value must be a string, number, boolean or list of strings"));
    }
    settings_.setValue(k, v);
    flush();
    return {};
  }
  // An INI file holds text, so after a reload a number or boolean comes back as a string, true as
  // "true". A key that is not there gives an invalid QVariant.
  QVariant get(const QVariantMap& a) { return settings_.value(key(a)); }
  QVariant contains(const QVariantMap& a) { return settings_.contains(key(a)); }
  QVariant remove(const QVariantMap& a) {
    // QSettings also removes the keys below this one: removing "a" takes "a/b" with it. A key that
    // does not exist is no error.
    settings_.remove(key(a));
    flush();
    return {};
  }
  // Full names are listed, with any group in front, as in "a/b".
  QVariant keys() { return settings_.allKeys(); }

 private:
  void flush() {
    // setValue and remove only change memory, and sync writes the file. The status is therefore
    // read after it; before it, a full disk or a missing permission would not show.
    settings_.sync();
    if (settings_.status() != QSettings::NoError) throw AppError::withCode(QStringLiteral("write_failed"), settings_.fileName());
  }
  QSettings settings_;
};
}  // namespace prefs_plugin

void SharedPreferencesPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  // One store serves all five handlers, which hold it as a raw pointer, so it must stay alive
  // while they can be called.
  auto* store = new prefs_plugin::Store;
  registrar->adopt(store);
  registrar->channel(channels::keyValueStore())
      .onSync(QStringLiteral("set"), [store](const QVariantMap& a) { return store->set(a); })
      .onSync(QStringLiteral("get"), [store](const QVariantMap& a) { return store->get(a); })
      .onSync(QStringLiteral("contains"), [store](const QVariantMap& a) { return store->contains(a); })
      .onSync(QStringLiteral("remove"), [store](const QVariantMap& a) { return store->remove(a); })
      .onSync(QStringLiteral("keys"), [store](const QVariantMap&) { return store->keys(); });
}

// ---- URL launching ----------------------------------------------------------

namespace url_plugin {
// Only the kinds of link the app opens: a link from outside (a feed, a synced row)
// must not reach local files, shares or arbitrary handlers through the desktop.
bool allowedScheme(const QUrl& url) {
  static const QStringList kSchemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                                       QStringLiteral("tel"),  QStringLiteral("sms"),   QStringLiteral("whatsapp")};
  // The whole scheme must match an entry, so "file" or an unlisted application's scheme is
  // refused.
  return kSchemes.contains(url.scheme().toLower());
}
// Looks only at the link itself: "mailto" passes even on a desktop without a mail program.
bool isLaunchable(const QUrl& url) { return url.isValid() && allowedScheme(url); }
QUrl launchable(const QVariantMap& a) {
  // Strict mode does not repair the text, so an address with a raw space is invalid here instead
  // of being quietly encoded.
  const QUrl url(pluginargs::string(a, "url"), QUrl::StrictMode);
  // Text such as "page/one" parses as a relative URL without a scheme. It is caught here, so the
  // message below can name the scheme it refuses.
  if (!url.isValid() || url.scheme().isEmpty()) throwBadArguments(QStringLiteral("not an absolute URL"));
  if (!allowedScheme(url)) throwBadArguments(QStringLiteral("links of kind ") + url.scheme() + QStringLiteral(" are not opened"));
  return url;
}
}  // namespace url_plugin

void UrlLauncherPlugin::registerWith(PluginRegistrar* registrar, const HostEnvironment&) {
  registrar->channel(channels::urlLauncher())
      .onSync(QStringLiteral("canLaunch"),
              [](const QVariantMap& a) -> QVariant {
                // Parsed in the same strict mode as in launchable, so both handlers accept the
                // same links. This one answers false where launch throws.
                return url_plugin::isLaunchable(QUrl(pluginargs::string(a, "url"), QUrl::StrictMode));
              })
      .onSync(QStringLiteral("launch"), [](const QVariantMap& a) -> QVariant {
        // launchable throws before openUrl is reached, so a refused link does not get to the
        // desktop. The result is what openUrl reports.
        return QDesktopServices::openUrl(url_plugin::launchable(a));
      });
}

}  // namespace qirvane
