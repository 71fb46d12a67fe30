#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/platform/plugin_registry.h"

// Typed access to the native plugins. Feature code uses these classes, never channel
// names. Each facade is a small value over a registry (the app-wide one unless
// given); its calls keep working after the facade itself is gone. Every call may
// fail with an AppError: "unavailable" when the desktop lacks the facility, the
// channel codes for a broken call, or the plugin's own code.
namespace qirvane {

class PluginFacade {
 public:
  explicit PluginFacade(QString channel, PluginRegistry* registry = nullptr);
  PluginRegistry* registry() const { return registry_.data(); }

 protected:
  QCoro::Task<QVariant> invoke(const QString& method, QVariantMap args = {}) const;
  QMetaObject::Connection listen(const QString& event, QObject* context, std::function<void(const QVariant&)> fn) const;

 private:
  QString channel_;
  QPointer<PluginRegistry> registry_;
};

// Links that open the app (qirvane:// URLs), at start or while it runs.
class DeepLinks : public PluginFacade {
 public:
  explicit DeepLinks(PluginRegistry* r = nullptr);
  // The link the app was started with; empty when none.
  QCoro::Task<QUrl> initialLink() const;
  QMetaObject::Connection onLink(QObject* context, std::function<void(const QUrl&)> fn) const;
};

class Connectivity : public PluginFacade {
 public:
  explicit Connectivity(PluginRegistry* r = nullptr);
  // True while the machine has a network link (an undeterminable state counts as one).
  QCoro::Task<bool> isReachable() const;
  QMetaObject::Connection onChanged(QObject* context, std::function<void(bool reachable)> fn) const;
};

class DragAndDrop : public PluginFacade {
 public:
  explicit DragAndDrop(PluginRegistry* r = nullptr);
  // Local file paths dropped onto the main window.
  QMetaObject::Connection onFilesDropped(QObject* context, std::function<void(const QStringList&)> fn) const;
};

class FileSelector : public PluginFacade {
 public:
  explicit FileSelector(PluginRegistry* r = nullptr);
  // filters are dialog name filters, e.g. "Images (*.png *.jpg)". Empty when cancelled.
  QCoro::Task<QStringList> openFiles(const QString& title, const QStringList& filters = {}, bool multiple = false) const;
  // The path the user chose to save under; empty when cancelled.
  QCoro::Task<QString> saveLocation(const QString& title, const QString& suggestedName, const QStringList& filters = {}) const;
  // A folder the user chose, its confirm button reading confirmText; empty when cancelled.
  QCoro::Task<QString> folderLocation(const QString& title, const QString& confirmText) const;
};

class ImageCompressor : public PluginFacade {
 public:
  explicit ImageCompressor(PluginRegistry* r = nullptr);
  // Re-encodes as JPEG (or "png"), upright from its orientation tag, metadata dropped,
  // scaled down keeping the aspect ratio but never below minWidth x minHeight.
  QCoro::Task<QByteArray> compress(const QByteArray& bytes, int minWidth, int minHeight, int quality,
                                   const QString& format = QStringLiteral("jpeg")) const;
};

class LocalNotifications : public PluginFacade {
 public:
  explicit LocalNotifications(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<> show(int id, const QString& title, const QString& body, const QString& payload = {}) const;
  // The payload of a notification the user clicked.
  QMetaObject::Connection onTapped(QObject* context, std::function<void(const QString& payload)> fn) const;
};

class GallerySaver : public PluginFacade {
 public:
  explicit GallerySaver(PluginRegistry* r = nullptr);
  // Saves an encoded image into the user's pictures; answers the file written.
  QCoro::Task<QString> saveImage(const QByteArray& bytes, const QString& name) const;
};

struct ScanResult {
  QString text;
  QString format;  // "QRCode", "EAN-13", ... or "typed"
};

class Scanner : public PluginFacade {
 public:
  explicit Scanner(PluginRegistry* r = nullptr);
  QCoro::Task<bool> cameraAvailable() const;
  // Every code found in an encoded image (empty list when none).
  QCoro::Task<QList<ScanResult>> decodeImage(const QByteArray& bytes) const;
  QCoro::Task<QList<ScanResult>> decodeFile(const QString& path) const;
  // A code typed by hand or by a keyboard-like scanner; blank text fails with "bad_arguments".
  QCoro::Task<ScanResult> typedCode(const QString& text) const;
};

struct PackageDetails {
  QString appName;
  QString packageName;
  QString version;
  QString buildNumber;
};

class PackageInfo : public PluginFacade {
 public:
  explicit PackageInfo(PluginRegistry* r = nullptr);
  QCoro::Task<PackageDetails> get() const;
};

class Clipboard : public PluginFacade {
 public:
  explicit Clipboard(PluginRegistry* r = nullptr);
  QCoro::Task<> setText(const QString& text) const;
  QCoro::Task<QString> text() const;
  QCoro::Task<> setImage(const QByteArray& encoded) const;
  // PNG bytes of the image on the clipboard; empty when it holds none.
  QCoro::Task<QByteArray> image() const;
};

class Printing : public PluginFacade {
 public:
  explicit Printing(PluginRegistry* r = nullptr);
  // Asks for a printer and prints; false when the user cancelled.
  QCoro::Task<bool> printPdf(const QByteArray& pdf, const QString& jobName) const;
  QCoro::Task<bool> canRasterize() const;
  // One PNG per page, on a white ground.
  QCoro::Task<QList<QByteArray>> rasterize(const QByteArray& pdf, int dpi) const;
};

class Share : public PluginFacade {
 public:
  enum class Mode { Ask, SaveCopy, OpenWith };
  enum class Outcome { Saved, Opened, Copied, Dismissed };
  explicit Share(PluginRegistry* r = nullptr);
  // The desktop's share: save a copy, or open with the default application.
  QCoro::Task<Outcome> shareFile(const QByteArray& bytes, const QString& fileName, Mode mode = Mode::Ask) const;
  // Text goes to the clipboard, ready to paste into any messenger.
  QCoro::Task<Outcome> shareText(const QString& text) const;
};

class KeyValueStore : public PluginFacade {
 public:
  explicit KeyValueStore(PluginRegistry* r = nullptr);
  QCoro::Task<> set(const QString& key, const QVariant& value) const;
  QCoro::Task<QString> getString(const QString& key, const QString& fallback = {}) const;
  QCoro::Task<qint64> getInt(const QString& key, qint64 fallback = 0) const;
  QCoro::Task<bool> getBool(const QString& key, bool fallback = false) const;
  QCoro::Task<double> getDouble(const QString& key, double fallback = 0) const;
  QCoro::Task<QStringList> getStringList(const QString& key) const;
  QCoro::Task<bool> contains(const QString& key) const;
  QCoro::Task<> remove(const QString& key) const;
  QCoro::Task<QStringList> keys() const;
};

class UrlLauncher : public PluginFacade {
 public:
  explicit UrlLauncher(PluginRegistry* r = nullptr);
  QCoro::Task<bool> canLaunch(const QUrl& url) const;
  // Opens web, mail, telephone and messaging links in the application that handles them.
  QCoro::Task<bool> launch(const QUrl& url) const;
};

// Facilities this desktop build does not have. isAvailable() answers false; the
// operations fail with "unavailable".
class PushMessaging : public PluginFacade {
 public:
  explicit PushMessaging(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<QString> token() const;
};

class FirebaseCore : public PluginFacade {
 public:
  explicit FirebaseCore(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<> initialize() const;
};

class GoogleSignIn : public PluginFacade {
 public:
  explicit GoogleSignIn(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<QVariantMap> signIn() const;
};

class AppleSignIn : public PluginFacade {
 public:
  explicit AppleSignIn(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<QVariantMap> signIn() const;
};

class InAppReview : public PluginFacade {
 public:
  explicit InAppReview(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<> requestReview() const;
};

class Biometrics : public PluginFacade {
 public:
  explicit Biometrics(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<bool> authenticate(const QString& reason) const;
};

class WebView : public PluginFacade {
 public:
  explicit WebView(PluginRegistry* r = nullptr);
  QCoro::Task<bool> isAvailable() const;
  QCoro::Task<> open(const QUrl& url) const;
};

}  // namespace qirvane
