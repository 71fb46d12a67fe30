#pragma once
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

namespace qirvane {

class MainWindow;
class DeepLinkServer;
class PluginRegistry;
class PluginRegistrar;

// What the plugins may use of the host: the window (dialog parent, drop target),
// the single-instance link server and the link the program was started with. Any of
// them may be missing (tests register plugins without a window).
struct HostEnvironment {
  QPointer<MainWindow> window;
  QPointer<DeepLinkServer> links;
  QString initialLink;
};

// Registers the native plugins, each under its own key (its class name), in this order:
// DeepLinksPlugin, ConnectivityPlugin, DragAndDropPlugin, FileSelectorPlugin,
// FirebaseCorePlugin, FirebaseMessagingPlugin, ImageCompressorPlugin,
// LocalNotificationsPlugin, GallerySaverPlugin, GoogleSignInPlugin, InAppReviewPlugin,
// LocalAuthPlugin, ScannerPlugin, PackageInfoPlugin, ClipboardPlugin, PrintingPlugin,
// SharePlugin, SharedPreferencesPlugin, AppleSignInPlugin, UrlLauncherPlugin, WebViewPlugin.
void RegisterGeneratedPlugins(PluginRegistry* registry, const HostEnvironment& env = {});

#define QIRVANE_HOST_PLUGIN(Name) \
  struct Name {                   \
    static void registerWith(PluginRegistrar* registrar, const HostEnvironment& env); \
  };
QIRVANE_HOST_PLUGIN(DeepLinksPlugin)
QIRVANE_HOST_PLUGIN(ConnectivityPlugin)
QIRVANE_HOST_PLUGIN(DragAndDropPlugin)
QIRVANE_HOST_PLUGIN(FileSelectorPlugin)
QIRVANE_HOST_PLUGIN(FirebaseCorePlugin)
QIRVANE_HOST_PLUGIN(FirebaseMessagingPlugin)
QIRVANE_HOST_PLUGIN(ImageCompressorPlugin)
QIRVANE_HOST_PLUGIN(LocalNotificationsPlugin)
QIRVANE_HOST_PLUGIN(GallerySaverPlugin)
QIRVANE_HOST_PLUGIN(GoogleSignInPlugin)
QIRVANE_HOST_PLUGIN(InAppReviewPlugin)
QIRVANE_HOST_PLUGIN(LocalAuthPlugin)
QIRVANE_HOST_PLUGIN(ScannerPlugin)
QIRVANE_HOST_PLUGIN(PackageInfoPlugin)
QIRVANE_HOST_PLUGIN(ClipboardPlugin)
QIRVANE_HOST_PLUGIN(PrintingPlugin)
QIRVANE_HOST_PLUGIN(SharePlugin)
QIRVANE_HOST_PLUGIN(SharedPreferencesPlugin)
QIRVANE_HOST_PLUGIN(AppleSignInPlugin)
QIRVANE_HOST_PLUGIN(UrlLauncherPlugin)
QIRVANE_HOST_PLUGIN(WebViewPlugin)
#undef QIRVANE_HOST_PLUGIN

// Waits for a window-modal dialog opened with open() (no nested event loop) and
// answers its result; fails with "cancelled" when the dialog is destroyed first.
class DialogWaiter : public QObject {
  Q_OBJECT
 public:
  explicit DialogWaiter(QDialog* dialog);
 signals:
  void done(int result);
};
QCoro::Task<int> runDialog(QDialog* dialog);

// A file name safe to create inside a folder: no separators, no leading dots.
QString safeFileName(const QString& name, const QString& fallback);
// Where the save dialog opens: the Documents folder when it exists, else home.
QString defaultSaveFolder();

}  // namespace qirvane
