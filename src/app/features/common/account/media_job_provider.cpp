/*
 * Builds the backup job controller by handing it hooks into the backup service, the upload queue,
 * the save dialog and the system tray, then starts its clean-up sweep from the event loop. The two
 * clearing functions end an account's job and remove photos business by business, because the
 * media folder is shared by the accounts. They differ in what happens to photos still waiting:
 * after a sign-out these keep everything in place, while a wipe of a former user's data does not
 * spare them.
 */
#include "features/common/account/media_job_provider.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>

#include "core/backup/backup_service.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/media/upload_service.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "features/common/money/dialog_run.h"

namespace qirvane {

QCoro::Task<bool> saveCopyDialog(QWidget* parent, QString path, QString fileName, QString mimeType) {
  auto* dialog = new QFileDialog(parent, QStringLiteral("Save backup"),
                                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName));
  dialog->setObjectName(QStringLiteral("backupSaveDialog"));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setMimeTypeFilters({mimeType});
  // The dialog must outlive its closing, because the chosen file is read from it afterwards; it is
  // deleted by hand below.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  QPointer<QFileDialog> guard(dialog);
  const int code = co_await runDialog(dialog);
  // The parent may be destroyed while the dialog is open and take the dialog with it. That counts
  // as no copy saved.
  if (!guard) co_return false;
  const QStringList chosen = guard->selectedFiles();
  guard->deleteLater();
  if (code != QDialog::Accepted || chosen.isEmpty()) co_return false;
  const QString to = chosen.first();
  // Choosing the source file itself is already a success. Going on would remove the very file to
  // be copied.
  if (to == path) co_return true;
  // QFile::copy refuses to replace an existing file, so the old one has to go first.
  QFile::remove(to);
  co_return QFile::copy(path, to);
}

namespace {

void trayNotice(int, const QString& title, const QString& body) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // One icon is shared by all notices. It belongs to the application object, and the guarded
  // pointer turns null if it is destroyed.
  static QPointer<QSystemTrayIcon> tray;
  if (!tray) {
    tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
    // Connected once, when the icon is made, so a click on a notice opens the backup page once
    // however many notices were shown.
    QObject::connect(tray, &QSystemTrayIcon::messageClicked, [] { AppRouter::instance().pushLocation(QStringLiteral("/backup")); });
  }
  tray->show();
  tray->showMessage(title, body);
}

}  // namespace

const Provider<backup::MediaJobController> mediaJobProvider{
    QStringLiteral("mediaJobProvider"), [](Ref& ref) {
      AppDb* db = &ref.read(dbProvider);
      SyncEngine* engine = ref.read(syncEngineProvider).engine.get();
      UploadService* uploads = &ref.read(uploadServiceProvider);
      // Shared by the two hooks that capture it, which keep it alive as long as the controller
      // holds them.
      auto service = std::make_shared<backup::BackupService>(*db, engine);
      backup::MediaJobHooks h;
      // The user is asked for at each call and not captured, so the job sees a change of account.
      h.userId = [] { return currentUserId(); };
      h.collect = [service]() -> QCoro::Task<backup::Json> { co_return co_await service->collectServer(currentUserId()); };
      h.imageKeys = [service]() -> QCoro::Task<QSet<QString>> { co_return co_await service->imageKeys(currentUserId()); };
      h.download = [uploads](QString key) -> QCoro::Task<std::optional<QByteArray>> {
        // Bytes waiting in the upload queue are used first, since such a photo may not be on the
        // server yet.
        if (auto queued = uploads->bytesFor(key)) co_return queued;
        co_return co_await uploads->imageBytes(key);
      };
      h.uploadToKey = [uploads](QString key, QByteArray bytes) { return uploads->parkForKey(key, bytes); };
      h.waitsForUpload = [uploads](QString key) { return uploads->isParked(key); };
      h.share = [](QString path, QString name, QString mime) -> QCoro::Task<bool> {
        // The active window is looked up when the copy is offered, because the controller can
        // outlive the window it was started from.
        co_return co_await saveCopyDialog(QApplication::activeWindow(), path, name, mime);
      };
      h.isForeground = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
      h.notify = trayNotice;
      h.supportDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
      auto controller = std::make_shared<backup::MediaJobController>(std::move(h));
      QPointer<backup::MediaJobController> weak(controller.get());
      // The zero timer delays the sweep until control is back in the event loop, when this
      // provider has finished building. With the controller as its context, the timer does nothing
      // if the controller is destroyed first.
      QTimer::singleShot(0, controller.get(), [weak] {
        if (weak) spawn(weak->startupSweep(), weak, QStringLiteral("backup sweep"));
      });
      return controller;
    }};

bool clearSignedOutMedia(ProviderContainer& container, const std::optional<QString>& userId) {
  UploadService& uploads = container.read(uploadServiceProvider);
  // Read once and used for both the reset and the early return, so the staging and the photos
  // share one fate. With two photos pending, the reset is told so, no business is cleared and the
  // answer is false.
  const bool photosPending = uploads.pendingCount() > 0;
  container.read(mediaJobProvider).reset(userId, photosPending);
  if (photosPending) return false;
  // The media folder sits beside every account's database: only this account's
  // businesses are cleared.
  for (const QString& id : mediaBusinessesOf(container.read(dbProvider))) uploads.clearBusiness(id);
  return true;
}

QStringList mediaBusinessesOf(AppDb& db) {
  // The ids come from the open database, so a caller about to wipe it has to collect them first
  // and pass them to clearFormerUserMedia.
  return Phase1Queries(db).allBusinessIds().values();
}

void clearFormerUserMedia(ProviderContainer& container, const std::optional<QString>& userId, const QStringList& businessIds) {
  // False tells the job that no photo holds it back, whatever the queue contains.
  container.read(mediaJobProvider).reset(userId, false);
  UploadService& uploads = container.read(uploadServiceProvider);
  for (const QString& id : businessIds) uploads.clearBusiness(id);
}

}  // namespace qirvane
