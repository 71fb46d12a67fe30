#pragma once
// "/backup": saving a backup file (a background job) and restoring one: pick a file,
// read it, refuse what may not be restored, show what it holds, let the owner save
// the current data first, confirm with a code mailed to the owner, replace the data,
// then restore the photos in the background.
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/backup/backup_service.h"
#include "core/nav/screen.h"
#include "features/common/money/tools_support.h"

class QCheckBox;
class QDialog;
class QLabel;

namespace qirvane {

class ProviderContainer;
class MediaJobBanner;

// The export time of the confirmation: "Made on yyyy-MM-dd HH:mm" in local time, or
// "Backup file" when the backup has no readable time.
QString backupMadeOnLine(const std::optional<QString>& exportedAt);
// The bullet lines and closing note of the result dialog.
QStringList restoreResultLines(const backup::RestoreResult& r);

class BackupScreen : public Screen {
  Q_OBJECT
 public:
  explicit BackupScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // The file the restore reads: the platform's open dialog unless a test sets it.
  std::function<QCoro::Task<std::optional<QString>>(QWidget*)> pickFile;

  bool busy() const { return busy_; }
  QString busyText() const { return busyText_; }
  bool restoreShown() const;
  MediaJobBanner* banner() const { return banner_; }

  void localBackup();
  void completeBackup();
  QCoro::Task<> restore();

 protected:
  void render() override;

 private:
  void setBusy(bool on, const QString& text = {});
  QCoro::Task<bool> showError(QString message);
  QCoro::Task<bool> confirmReplace(const backup::ParsedBackup& parsed);
  QCoro::Task<> showResult(backup::RestoreResult result);
  QCoro::Task<bool> saveCurrentData();
  backup::BackupService service();

  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  MediaJobBanner* banner_ = nullptr;
  QWidget* busyRow_ = nullptr;
  QLabel* busyLabel_ = nullptr;
  QList<QWidget*> tiles_;
  bool busy_ = false;
  QString busyText_;
};

void registerBackupScreen(ProviderContainer& container);

}  // namespace qirvane
