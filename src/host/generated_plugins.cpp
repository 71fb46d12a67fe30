/*
 * Hooks each native plugin to the registry and holds helpers for dialogs and file names.
 * Registration is one straight pass: a registrar is fetched per key and handed to that plugin's
 * static registerWith together with the shared environment. The dialog helper is a coroutine:
 * DialogWaiter turns both ways a dialog can go away into one signal, and runDialog suspends on it,
 * then returns the result or throws.
 */
#include "core/platform/plugin_registry.h"
#include "host_plugins.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include "core/util/errors.h"

namespace qirvane {

namespace {
// Plugins need no common base class: a type fits if it has a static registerWith taking a
// registrar and the environment. The key is a separate literal that the compiler does not check
// against the type, so a rename must change both.
template <typename Plugin>
void registerPlugin(PluginRegistry* registry, const char* key, const HostEnvironment& env) {
  Plugin::registerWith(registry->registrarFor(QLatin1String(key)), env);
}
}  // namespace

void RegisterGeneratedPlugins(PluginRegistry* registry, const HostEnvironment& env) {
  registerPlugin<DeepLinksPlugin>(registry, "DeepLinksPlugin", env);
  registerPlugin<ConnectivityPlugin>(registry, "ConnectivityPlugin", env);
  registerPlugin<DragAndDropPlugin>(registry, "DragAndDropPlugin", env);
  registerPlugin<FileSelectorPlugin>(registry, "FileSelectorPlugin", env);
  registerPlugin<FirebaseCorePlugin>(registry, "FirebaseCorePlugin", env);
  registerPlugin<FirebaseMessagingPlugin>(registry, "FirebaseMessagingPlugin", env);
  registerPlugin<ImageCompressorPlugin>(registry, "ImageCompressorPlugin", env);
  registerPlugin<LocalNotificationsPlugin>(registry, "LocalNotificationsPlugin", env);
  registerPlugin<GallerySaverPlugin>(registry, "GallerySaverPlugin", env);
  registerPlugin<GoogleSignInPlugin>(registry, "GoogleSignInPlugin", env);
  registerPlugin<InAppReviewPlugin>(registry, "InAppReviewPlugin", env);
  registerPlugin<LocalAuthPlugin>(registry, "LocalAuthPlugin", env);
  registerPlugin<ScannerPlugin>(registry, "ScannerPlugin", env);
  registerPlugin<PackageInfoPlugin>(registry, "PackageInfoPlugin", env);
  registerPlugin<ClipboardPlugin>(registry, "ClipboardPlugin", env);
  registerPlugin<PrintingPlugin>(registry, "PrintingPlugin", env);
  registerPlugin<SharePlugin>(registry, "SharePlugin", env);
  registerPlugin<SharedPreferencesPlugin>(registry, "SharedPreferencesPlugin", env);
  registerPlugin<AppleSignInPlugin>(registry, "AppleSignInPlugin", env);
  registerPlugin<UrlLauncherPlugin>(registry, "UrlLauncherPlugin", env);
  registerPlugin<WebViewPlugin>(registry, "WebViewPlugin", env);
}

DialogWaiter::DialogWaiter(QDialog* dialog) {
  connect(dialog, &QDialog::finished, this, &DialogWaiter::done);
  // QDialog's own codes are 0 for rejected and 1 for accepted, so -1 can stand for a dialog
  // destroyed without an answer.
  connect(dialog, &QObject::destroyed, this, [this] { emit done(-1); });
}

QCoro::Task<int> runDialog(QDialog* dialog) {
  QPointer<QDialog> guard(dialog);
  // The answer arrives on a later turn of the event loop, after the deletion that closing
  // posts for a dialog that deletes itself; it would be gone with what the user chose.
  // Such a dialog is deleted here once its caller has read it.
  const bool deleteOnClose = dialog->testAttribute(Qt::WA_DeleteOnClose);
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  DialogWaiter waiter(dialog);
  dialog->open();
  const int result = co_await qCoro(&waiter, &DialogWaiter::done);
  // The guard also catches a dialog deleted between its answer and this resumption. Any negative
  // result counts as cancelled.
  if (result < 0 || !guard) throw AppError::withCode(QStringLiteral("cancelled"));
  // deleteLater only posts the deletion, so a caller must read the dialog's fields before it next
  // returns to the event loop.
  if (deleteOnClose) guard->deleteLater();
  co_return result;
}

QString safeFileName(const QString& name, const QString& fallback) {
  QString out;
  for (const QChar c : name) {
    // Dropped characters leave no gap: "../a/b.txt" becomes "..ab.txt" here and "ab.txt" after the
    // dots go.
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) continue;
    out.append(c);
  }
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  out = out.trimmed();
  // The limit counts UTF-16 units, not bytes. The fallback is returned as given, neither filtered
  // nor cut.
  return out.isEmpty() ? fallback : out.left(200);
}

}  // namespace qirvane
