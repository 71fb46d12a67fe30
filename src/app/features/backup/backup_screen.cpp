/*
 * Draws the backup page and runs the backup and restore flows behind its tiles. The two backup
 * tiles only start jobs on the shared media job controller, while restore() is a long coroutine on
 * the screen itself: pick a file, parse it, refuse or confirm, check an email code, apply, then
 * hand the photos to the same controller. busy_ and busyText_ hold the busy state, so a render in
 * the middle of a restore redraws it correctly. Because the screen can be destroyed at a wait, the
 * coroutines test a QPointer to it before they touch it again.
 */
#include "features/backup/backup_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/backup/backup_service.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "features/backup/media_job_banner.h"
#include "features/common/account/media_job_provider.h"
#include "features/common/account/control_seams.h"
#include "features/common/money/dialog_run.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

const QString kAlreadyRunning = QStringLiteral("A backup or restore is already running.");
// Shown for a failure that is not a BackupError; a BackupError brings its own message for the
// user.
const QString kRestoreFailed =
    QStringLiteral("Something went wrong while restoring. Your backup file is safe — please try again.");

QLabel* backupLabel(const QString& text, qreal px, bool bold, const QColor& color, QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  if (!name.isEmpty()) l->setObjectName(name);
  QFont f = l->font();
  f.setPixelSize(int(px));
  f.setBold(bold);
  l->setFont(f);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
  return l;
}

// A tappable row: icon, title and subtitle on the card colour.
class BackupTile : public QFrame {
 public:
  BackupTile(const QString& name, const QString& icon, const QColor& tint, const QString& title, const QString& subtitle,
             std::function<void()> tap, QWidget* parent)
      : QFrame(parent), tap_(std::move(tap)) {
    setObjectName(name);
    setCursor(Qt::PointingHandCursor);
    // A child widget does not paint its palette's Window colour by itself; without this the card
    // colour set below would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, sky().card);
    setPalette(p);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto* ic = new QLabel(this);
    ic->setPixmap(IconRegistry::pixmap(icon, 26, tint, devicePixelRatioF()));
    ic->setFixedSize(28, 28);
    row->addWidget(ic, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(backupLabel(title, 15, true, sky().ink, this));
    texts->addWidget(backupLabel(subtitle, 12.5, false, sky().muted, this));
    row->addLayout(texts, 1);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The tap counts on release and only inside the row, so a user can press, slide off and let go
    // without starting anything. An empty tap_ is skipped because calling an empty std::function
    // throws.
    if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()) && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

// The dialog does not delete itself on close. Each caller keeps a QPointer to it, waits for it
// with runDialog and then calls deleteLater; the pointer is null by then if the dialog went away
// with its parent.
QDialog* backupDialog(QWidget* parent, const QString& name, const QString& title) {
  auto* d = new QDialog(parent);
  d->setObjectName(name);
  d->setWindowTitle(title);
  d->setModal(true);
  d->setMinimumWidth(340);
  d->setMaximumWidth(460);
  return d;
}

}  // namespace

// A missing or unreadable stamp gives the plain "Backup file", so the confirm dialog has a line to
// show in either case.
QString backupMadeOnLine(const std::optional<QString>& exportedAt) {
  if (!exportedAt) return QStringLiteral("Backup file");
  QDateTime t = QDateTime::fromString(*exportedAt, Qt::ISODateWithMs);
  // A stamp that the first parse refuses gets a second try on its first 23 characters, the length
  // of yyyy-MM-ddTHH:mm:ss.zzz, so that whatever follows the milliseconds cannot spoil it.
  if (!t.isValid()) t = QDateTime::fromString(exportedAt->left(23), Qt::ISODateWithMs);
  if (!t.isValid()) return QStringLiteral("Backup file");
  return QStringLiteral("Made on ") + t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The restored count is listed even at 0, the other counts only above 0, and the last line is the
// closing status; showResult relies on that place to style it. With 120 restored, 2 skipped, no
// photos and cloudSaved set, the list has three lines: restored, skipped, saved to the cloud.
QStringList restoreResultLines(const backup::RestoreResult& r) {
  QStringList lines;
  lines << QStringLiteral("• %1 records restored").arg(r.restored);
  if (r.removed > 0) lines << QStringLiteral("• %1 old records removed").arg(r.removed);
  if (r.skipped > 0) lines << QStringLiteral("• %1 records skipped (unreadable)").arg(r.skipped);
  if (r.photos > 0) lines << QStringLiteral("• %1 photos restoring in the background").arg(r.photos);
  // Photos come before cloudSaved: while they are still being restored the user is asked to keep
  // the app open, even if the data is in the cloud already.
  if (r.photos > 0)
    lines << QStringLiteral("Your ledger is back. Photos are restoring in the background — please keep the app open and "
                            "connected to the internet.");
  else if (r.cloudSaved)
    lines << QStringLiteral("Your data is saved to the cloud.");
  else
    lines << QStringLiteral("Saved on this phone. Uploading to the cloud will finish in the background — keep the app "
                            "open and connected to the internet.");
  return lines;
}

BackupScreen::BackupScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("BackupScreen"));
  page_ = buildToolsPage(this, container.read(stringsProvider)[Txt::backupRestore]);
  page_.body->setMaximumWidth(720);
  // The picker is a replaceable member, and restore() goes through it alone to get a path. This
  // default captures nothing, so its coroutine depends only on its own parameter and locals.
  // Cancelling gives nullopt.
  pickFile = [](QWidget* parent) -> QCoro::Task<std::optional<QString>> {
    auto* d = new QFileDialog(parent, QStringLiteral("Backup (.json / .zip)"));
    d->setObjectName(QStringLiteral("backupOpenDialog"));
    d->setFileMode(QFileDialog::ExistingFile);
    d->setNameFilter(QStringLiteral("Backup (.json / .zip) (*.json *.zip)"));
    QPointer<QFileDialog> guard(d);
    const int code = co_await runDialog(d);
    // The dialog is a child of the screen's widget and may be destroyed during the wait; then
    // there is no selection left to read.
    if (!guard) co_return std::nullopt;
    const QStringList files = guard->selectedFiles();
    guard->deleteLater();
    if (code != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    co_return files.first();
  };
  // These three are the providers whose values change the page: the language its texts, the mode
  // and the membership whether the restore section shows. A membership that loads late therefore
  // brings the section in by a new render.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(appModeProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  scheduleRender();
}

// Outside employee mode restore is shown. In employee mode the membership must have loaded and
// carry the owner role, so while it is loading, failed or empty the section stays hidden.
bool BackupScreen::restoreShown() const {
  if (!container_) return false;
  if (container_->read(appModeProvider).value() != appmode::kEmployee) return true;
  const auto& m = container_->read(myMembershipProvider).value();
  return m.hasValue() && m.value() && m.value()->role() == QLatin1String("owner");
}

// Made anew for each call from the current providers. The engine goes in as a raw pointer and
// stays owned by its holder, not by the service.
backup::BackupService BackupScreen::service() {
  return backup::BackupService(container_->read(dbProvider), container_->read(syncEngineProvider).engine.get());
}

// Empties the column and builds the whole page again, so nothing may be kept in the widgets alone:
// what must outlast a render lives in members such as busy_ and busyText_.
void BackupScreen::render() {
  if (!container_) return;
  const AppStrings s = container_->read(stringsProvider);
  page_.bar->setTitle(s[Txt::backupRestore]);
  clearColumn(page_.column);
  // setBusy walks tiles_, so the list must hold only tiles of the current build; the old ones went
  // with the cleared column.
  tiles_.clear();
  banner_ = nullptr;
  QWidget* body = page_.body;
  auto* cloud = new QWidget(body);
  auto* cl = new QHBoxLayout(cloud);
  cl->setContentsMargins(4, 4, 4, 14);
  auto* icon = new QLabel(cloud);
  icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/cloud_done"), 20, sky().good, devicePixelRatioF()));
  cl->addWidget(icon, 0, Qt::AlignTop);
  cl->addWidget(backupLabel(s[Txt::autoBackupOn], 13, false, sky().ink, cloud, QStringLiteral("backupCloudLine")), 1);
  page_.column->addWidget(cloud);
  auto section = [&](const QString& text) {
    auto* l = backupLabel(text, 11.5, true, sky().muted, body);
    l->setContentsMargins(4, 10, 4, 6);
    page_.column->addWidget(l);
  };
  // Makes a tile in the current busy state and records it in tiles_, which is how setBusy finds it
  // later. A tile added without this helper would stay tappable during a restore.
  auto tile = [&](const QString& name, const QString& ic, const QColor& tint, const QString& title, const QString& sub,
                  std::function<void()> tap) {
    auto* t = new BackupTile(name, ic, tint, title, sub, std::move(tap), body);
    t->setEnabled(!busy_);
    page_.column->addWidget(t);
    page_.column->addSpacing(8);
    tiles_ << t;
    return t;
  };
  section(QStringLiteral("SAVE A BACKUP FILE"));
  tile(QStringLiteral("backupLocal"), QStringLiteral("outlined/description"), sky().primary, QStringLiteral("Local backup"),
       QStringLiteral("All your data in one file (no photos)"), [this] { localBackup(); });
  tile(QStringLiteral("backupComplete"), QStringLiteral("outlined/photo_library"), sky().primary,
       QStringLiteral("Complete backup"),
       QStringLiteral("Everything incl. photos — keeps running while you use the app, and continues where it left off"),
       [this] { completeBackup(); });
  banner_ = new MediaJobBanner(*container_, body);
  page_.column->addWidget(banner_);
  busyRow_ = new QWidget(body);
  busyRow_->setObjectName(QStringLiteral("backupBusy"));
  auto* bl = new QVBoxLayout(busyRow_);
  bl->setContentsMargins(0, 12, 0, 12);
  auto* spin = new TurningRing(busyRow_, 28);
  spin->setObjectName(QStringLiteral("backupBusySpinner"));
  spin->setColor(sky().primary);
  bl->addWidget(spin, 0, Qt::AlignHCenter);
  busyLabel_ = backupLabel(busyText_, 13, false, sky().muted, busyRow_, QStringLiteral("backupBusyText"));
  busyLabel_->setAlignment(Qt::AlignHCenter);
  bl->addWidget(busyLabel_);
  // Visibility and text come from the members, so a language change in the middle of a restore
  // keeps the spinner and its line.
  busyRow_->setVisible(busy_);
  page_.column->addWidget(busyRow_);
  if (restoreShown()) {
    section(QStringLiteral("RESTORE"));
    tile(QStringLiteral("backupRestore"), QStringLiteral("outlined/history"), sky().bad, s[Txt::restoreFromFile],
         QStringLiteral("Replace ALL your data with a backup file (.json or .zip)"),
         [this] { spawn(restore(), this, QStringLiteral("restore")); });
    auto* warn = backupLabel(
        QStringLiteral("Warning: restoring replaces everything you have now — on this phone and in the cloud — with what is "
                       "in the backup file. You will confirm with a code sent to your email."),
        12, false, sky().bad, body, QStringLiteral("backupWarning"));
    warn->setContentsMargins(4, 4, 4, 0);
    page_.column->addWidget(warn);
  }
  page_.column->addStretch(1);
}

// Stores the state for the next render and also updates the widgets that exist now, so progress
// shows without a rebuild. The null checks cover a call made before the first render. Switching
// off clears the text too.
void BackupScreen::setBusy(bool on, const QString& text) {
  busy_ = on;
  busyText_ = on ? text : QString();
  if (busyRow_) busyRow_->setVisible(on);
  if (busyLabel_) busyLabel_->setText(busyText_);
  for (QWidget* t : tiles_) t->setEnabled(!on);
}

void BackupScreen::localBackup() {
  auto& jobs = container_->read(mediaJobProvider);
  if (jobs.isRunning()) {
    showSnack(this, kAlreadyRunning);
    return;
  }
  // The task is spawned on the job controller, not on this screen, so the backup is not tied to
  // the life of the page. The running check above comes first because the controller is shared by
  // backups and photo restores.
  spawn(jobs.startLocalBackup(), &jobs, QStringLiteral("local backup"));
}

void BackupScreen::completeBackup() {
  auto& jobs = container_->read(mediaJobProvider);
  if (jobs.isRunning()) {
    showSnack(this, kAlreadyRunning);
    return;
  }
  spawn(jobs.startBackup(), &jobs, QStringLiteral("complete backup"));
  // The job goes on in the background, so the snack tells the user at once that it has begun.
  showSnack(this, QStringLiteral("Creating backup… you can keep using the app."));
}

// The message is taken by value, as the coroutine's frame must own it across the wait. The result
// is true however the dialog closes and tells the caller nothing. After the wait only the guard is
// touched, so this is fine even when the screen has gone.
QCoro::Task<bool> BackupScreen::showError(QString message) {
  auto* d = backupDialog(this, QStringLiteral("backupErrorDialog"), QStringLiteral("Can’t restore"));
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(24, 20, 24, 16);
  l->addWidget(backupLabel(QStringLiteral("Can’t restore"), 18, true, sky().ink, d));
  l->addWidget(backupLabel(message, 14, false, sky().ink, d, QStringLiteral("backupErrorText")));
  auto* ok = new QPushButton(QStringLiteral("OK"), d);
  ok->setObjectName(QStringLiteral("backupErrorOk"));
  connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  l->addWidget(ok, 0, Qt::AlignRight);
  QPointer<QDialog> guard(d);
  co_await runDialog(d);
  if (guard) guard->deleteLater();
  co_return true;
}

// Collects the current data from the server, writes it to a temporary file and passes that to the
// share hook. True means the hook reported it saved; a failed write or a closed screen gives
// false. The service is a local so that it lives through the wait.
QCoro::Task<bool> BackupScreen::saveCurrentData() {
  QPointer<BackupScreen> self(this);
  backup::BackupService svc = service();
  const backup::Json doc = co_await svc.collectServer(currentUserId());
  // container_ is a member and is read again below, so the screen must still exist after the
  // collection.
  if (!self) co_return false;
  const QString name = QStringLiteral("qirvane-backup-") + backup::io::dateStamp() + QStringLiteral(".json");
  const QString path = backup::io::tempPath(name);
  if (!backup::io::writeBytesAtomic(path, backup::encodeBackup(doc, true))) co_return false;
  const bool saved = co_await container_->read(mediaJobProvider).hooks().share(path, name, QStringLiteral("application/json"));
  // The temporary copy goes whether or not the user saved it. From here only locals are used, so
  // the screen needs no second check.
  backup::io::deleteQuiet(path);
  co_return saved;
}

// Shows what is in the backup and returns true only when "Replace everything" was pressed; Cancel
// or closing the dialog gives false. parsed is a reference, so the caller must keep it alive until
// this completes, as restore() does with its own local.
QCoro::Task<bool> BackupScreen::confirmReplace(const backup::ParsedBackup& parsed) {
  const backup::BackupSummary& sum = parsed.summary;
  auto* d = backupDialog(this, QStringLiteral("backupConfirmDialog"), QStringLiteral("Replace all data?"));
  QPointer<QDialog> guard(d);
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(24, 20, 24, 16);
  l->setSpacing(10);
  auto* head = new QHBoxLayout;
  auto* warnIcon = new QLabel(d);
  warnIcon->setPixmap(IconRegistry::pixmap(QStringLiteral("round/warning_amber"), 22, sky().bad, devicePixelRatioF()));
  head->addWidget(warnIcon);
  head->addWidget(backupLabel(QStringLiteral("Replace all data?"), 18, true, sky().ink, d), 1);
  l->addLayout(head);
  l->addWidget(backupLabel(QStringLiteral("This will permanently DELETE everything you have now and replace it with this "
                                          "backup — on this phone AND in the cloud. This cannot be undone."),
                           14, true, sky().ink, d));
  l->addWidget(backupLabel(backupMadeOnLine(sum.exportedAt), 13, false, sky().muted, d, QStringLiteral("backupMadeOn")));
  if (!sum.businessNames.isEmpty())
    l->addWidget(backupLabel(QStringLiteral("Business: ") + sum.businessNames.join(QStringLiteral(", ")), 13, false, sky().ink, d,
                             QStringLiteral("backupBusinesses")));
  QStringList shownCounts;
  // Adds a row and notes its label, so the countLabels property lists the rows in the order shown.
  // Customers, khatas and entries appear even at 0, while products and photos appear only above 0.
  auto count = [&](const QString& label, int n) {
    auto* row = new QHBoxLayout;
    row->addWidget(backupLabel(label, 13, false, sky().ink, d));
    auto* v = backupLabel(QString::number(n), 13, true, sky().ink, d);
    v->setAlignment(Qt::AlignRight);
    row->addWidget(v);
    l->addLayout(row);
    shownCounts << label;
  };
  count(QStringLiteral("Customers"), sum.countOf(QStringLiteral("parties")));
  count(QStringLiteral("Khatas"), sum.countOf(QStringLiteral("khatas")));
  count(QStringLiteral("Entries"), sum.countOf(QStringLiteral("entries")));
  if (sum.countOf(QStringLiteral("products")) > 0) count(QStringLiteral("Products"), sum.countOf(QStringLiteral("products")));
  if (sum.mediaCount > 0) count(QStringLiteral("Photos"), sum.mediaCount);
  d->setProperty("countLabels", shownCounts);
  if (!sum.isZip)
    l->addWidget(backupLabel(QStringLiteral("This is a data-only backup (no photos). Existing photos stay as they are."), 12.5,
                             false, sky().muted, d, QStringLiteral("backupDataOnly")));
  auto* saveFirst = new QPushButton(IconRegistry::pixmap(QStringLiteral("round/download"), 18, sky().primary, devicePixelRatioF()),
                                    QStringLiteral("Save current data first"), d);
  saveFirst->setObjectName(QStringLiteral("backupSaveFirst"));
  l->addWidget(saveFirst);
  auto* understand = new QCheckBox(QStringLiteral("I understand my current data will be replaced"), d);
  understand->setObjectName(QStringLiteral("backupUnderstand"));
  l->addWidget(understand);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), d);
  cancel->setObjectName(QStringLiteral("backupCancel"));
  auto* replace = new QPushButton(QStringLiteral("Replace everything"), d);
  replace->setObjectName(QStringLiteral("backupReplace"));
  // Starts disabled and follows the checkbox through the toggled connection below, so clearing the
  // tick disables it again.
  replace->setEnabled(false);
  QPalette rp = replace->palette();
  rp.setColor(QPalette::ButtonText, sky().bad);
  replace->setPalette(rp);
  buttons->addWidget(cancel);
  buttons->addWidget(replace);
  l->addLayout(buttons);
  connect(understand, &QCheckBox::toggled, replace, &QPushButton::setEnabled);
  connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  connect(replace, &QPushButton::clicked, d, &QDialog::accept);
  QPointer<BackupScreen> self(this);
  // The dialog is the connection's context, so the handler goes with it. The screen is held weakly
  // because it can be destroyed separately.
  connect(saveFirst, &QPushButton::clicked, d, [self, saveFirst, d] {
    if (!self) return;
    // While it runs the button shows a small ring in place of its label and is disabled.
    saveFirst->setEnabled(false);
    // Label and icon are read before they are cleared, since the task puts them back when the save
    // fails.
    const QString label = saveFirst->text();
    const QIcon icon = saveFirst->icon();
    saveFirst->setText(QString());
    saveFirst->setIcon(QIcon());
    showButtonRing(saveFirst, true, sky().primary);
    QPointer<QPushButton> button(saveFirst);
    // The lambda takes its values as parameters, not captures: the lambda object is a temporary
    // that is gone once this statement ends, while the parameters are copied into the coroutine's
    // frame and last through the wait.
    spawn([](QPointer<BackupScreen> self, QPointer<QPushButton> button, QString label, QIcon icon) -> QCoro::Task<> {
      bool ok = false;
      try {
        if (self) ok = co_await self->saveCurrentData();
      } catch (...) {
        ok = false;
      }
      // The dialog may have been closed while the save ran; with the button gone there is nothing
      // to put back.
      if (!button) co_return;
      showButtonRing(button, false, sky().primary);
      button->setText(label);
      button->setIcon(icon);
      button->setEnabled(true);
      // On success the restored label gives way to "Current data saved"; on failure it stays and a
      // snack tells the user. The button is enabled in both cases, so the save can be run again.
      if (ok) {
        button->setText(QStringLiteral("Current data saved"));
        button->setIcon(IconRegistry::pixmap(QStringLiteral("round/check"), 18, sky().good, button->devicePixelRatioF()));
      } else if (self) {
        showSnack(self, QStringLiteral("Could not save current data"));
      }
    }(self, button, label, icon), d, QStringLiteral("save current data"));
  });
  const int code = co_await runDialog(d);
  if (guard) guard->deleteLater();
  co_return code == QDialog::Accepted;
}

// Lists the outcome and goes to the start route once the dialog closes. The result is taken by
// value so that the frame owns it during the wait.
QCoro::Task<> BackupScreen::showResult(backup::RestoreResult result) {
  auto* d = backupDialog(this, QStringLiteral("backupResultDialog"), QStringLiteral("Restore complete"));
  auto* l = new QVBoxLayout(d);
  l->setContentsMargins(24, 20, 24, 16);
  l->setSpacing(8);
  l->addWidget(backupLabel(QStringLiteral("Restore complete"), 18, true, sky().ink, d));
  const QStringList lines = restoreResultLines(result);
  // The last line is the status sentence from restoreResultLines, so it alone is small and muted.
  for (int i = 0; i < lines.size(); ++i)
    l->addWidget(backupLabel(lines[i], i + 1 == lines.size() ? 12.5 : 14, false, i + 1 == lines.size() ? sky().muted : sky().ink, d));
  auto* done = new QPushButton(QStringLiteral("Done"), d);
  done->setObjectName(QStringLiteral("backupResultDone"));
  connect(done, &QPushButton::clicked, d, &QDialog::accept);
  l->addWidget(done, 0, Qt::AlignRight);
  QPointer<QDialog> guard(d);
  co_await runDialog(d);
  if (guard) guard->deleteLater();
  // Navigation may take this screen away, which is why restore() tests self again before it calls
  // setBusy.
  AppRouter::instance().go(QStringLiteral("/"));
}

// Leads the whole restore. Nothing is replaced before the file has been parsed, no refusal
// applies, the user has confirmed and the email code has been accepted. Failures are gathered in
// strings and shown at the end, after the busy state and the temporary file have been dealt with.
QCoro::Task<> BackupScreen::restore() {
  if (!container_ || busy_) co_return;
  QPointer<BackupScreen> self(this);
  ProviderContainer& c = *container_;
  backup::MediaJobController& jobs = c.read(mediaJobProvider);
  // A media job or another restore blocks this one before the picker opens, so the user does not
  // choose a file in vain.
  if (jobs.isRunning() || service().restoreRunning()) {
    co_await showError(QString::fromUtf8(backup::kRestoreRunning));
    co_return;
  }
  std::optional<QString> picked;
  QString pickerFailure;
  try {
    picked = co_await pickFile(this);
  } catch (const std::exception& e) {
    // The platform's words go to the log; the dialog says what the user needs.
    logLine("[backup] ", QStringLiteral("file picker failed: ") + QString::fromUtf8(e.what()));
    // Only the text is kept here, because C++ does not allow co_await inside a catch handler; the
    // dialog is shown after the block. failure below works the same way.
    pickerFailure = QStringLiteral("Could not open the file picker.");
  }
  if (self && !pickerFailure.isEmpty()) co_await showError(pickerFailure);
  if (!self || !picked) co_return;
  // temp is the staged zip that this coroutine must delete; handed becomes true once the photo job
  // has taken the file over. Both stand outside the try so that the cleanup at the end sees them
  // after an exception as well.
  std::optional<QString> temp;
  bool handed = false;
  QString failure;
  try {
    // There is no wait between here and the end of the parse, so the screen cannot go away in
    // between through this coroutine, and self needs no test.
    setBusy(true, QStringLiteral("Reading backup…"));
    backup::BackupService svc = service();
    const QString name = QFileInfo(*picked).fileName();
    backup::ParsedBackup parsed;
    try {
      if (name.toLower().endsWith(QLatin1String(".zip"))) {
        // temp is set before the parse, so a zip that turns out to be unreadable is still deleted
        // at the end.
        temp = svc.stageZipFile(*picked);
        parsed = backup::readBackup(std::nullopt, name, *temp);
      } else {
        QFile f(*picked);
        // The size is checked before readAll, so a file over the limit is never loaded into
        // memory. A file of exactly kMaxDocumentBytes passes.
        if (!f.open(QIODevice::ReadOnly) || f.size() > backup::kMaxDocumentBytes)
          throw backup::BackupError(QString::fromUtf8(backup::kInvalidBackup));
        parsed = backup::readBackup(f.readAll(), name);
        // The parse may leave a zip path for a file without the .zip ending; it is then cleaned up
        // like a staged one.
        temp = parsed.zipPath;
      }
    } catch (...) {
      setBusy(false);
      throw;
    }
    setBusy(false);
    const std::optional<QString> user = currentUserId();
    QString refusal;
    // The first reason that applies is the one shown: wrong account, then an empty backup, then
    // missing businesses. For the last, an account with businesses A and B and a file holding only
    // A is refused with B named, since a restore replaces everything and B would be lost.
    if (auto reason = backup::BackupService::accountMismatchReason(parsed.summary, user)) refusal = *reason;
    else if (parsed.summary.totalRows == 0) refusal = QString::fromUtf8(backup::kEmptyBackup);
    else if (const QStringList missing = svc.businessesMissingFromBackup(parsed, user); !missing.isEmpty())
      refusal = QStringLiteral("This backup does not include: ") + missing.join(QStringLiteral(", ")) +
                QStringLiteral(".\n\nRestoring would delete it. Please use a backup that includes all your businesses.");
    if (!refusal.isEmpty()) {
      co_await showError(refusal);
    } else if (co_await confirmReplace(parsed) && self) {
      std::function<QCoro::Task<>(QString)> verify = [&c](QString code) -> QCoro::Task<> {
        // The purpose "replace_data" is also given to confirmWithEmailOtp below; keep the two the
        // same.
        co_await c.read(emailCodeSeamProvider).verify(QStringLiteral("replace_data"), code);
      };
      const bool confirmed = co_await confirmWithEmailOtp(
          this, c, verify, QStringLiteral("Replace everything"),
          QStringLiteral("We sent a 6-digit code to your email. Enter it to replace ALL your data with this backup."),
          QStringLiteral("replace_data"), QStringLiteral("Confirm with email code"));
      if (self && confirmed) {
        setBusy(true, QStringLiteral("Starting…"));
        QPointer<BackupScreen> progressTo(this);
        // Keys and owners are copied out here because parsed is moved into applyRestore below and
        // must not be read after that.
        const QStringList keys = parsed.mediaKeys;
        QSet<QString> own;
        for (auto it = parsed.summary.owners.constBegin(); it != parsed.summary.owners.constEnd(); ++it)
          if (it.value() && it.value() == user) own.insert(it.key());
        // A named local: GCC destroys a temporary callable inside a co_await expression
        // twice, which here would release the guard's weak reference twice.
        backup::RestoreProgress progress = [progressTo](const QString& label, int done, int total) {
          // The restore can outlive the page, so progress is dropped once the screen is gone.
          if (!progressTo) return;
          // A step with fewer than two parts shows only its label: "Entries" with total 1 gives
          // "Entries…", and with 3 of 10 it gives "Entries 3/10".
          progressTo->setBusy(true, total < 2 ? label + QStringLiteral("…")
                                              : QStringLiteral("%1 %2/%3").arg(label).arg(done).arg(total));
        };
        const backup::RestoreResult result =
            co_await svc.applyRestore(std::move(parsed), user.value_or(QString()), std::move(progress));
        // This and the photo job do not depend on self: the data has been replaced by now, so the
        // active business and the photos must follow even if the user has left the page.
        if (result.activeBusinessId) c.read(activeBusinessIdProvider).setBusiness(*result.activeBusinessId);
        if (result.photos > 0 && result.zipPath) {
          // Set before the spawn, because from then on the photo job needs the zip and the cleanup
          // below must leave it alone. With no photos to restore it stays false and the file is
          // deleted.
          handed = true;
          spawn(jobs.startRestorePhotos(keys, *result.zipPath, own), &jobs, QStringLiteral("photo restore"));
        }
        if (self) {
          co_await showResult(result);
          if (self) setBusy(false);
        }
      }
    }
  } catch (const backup::BackupError& e) {
    failure = e.message();
  } catch (...) {
    failure = kRestoreFailed;
  }
  // Reached after success, refusal, cancel and exception alike, so the tiles cannot stay disabled.
  if (self) setBusy(false);
  // Does not ask for self: the file must go even when the screen was closed during the restore.
  if (temp && !handed) backup::io::deleteQuiet(*temp);
  // Comes last because it waits for the user; by now the page is usable again and the temporary
  // file is dealt with.
  if (self && !failure.isEmpty()) co_await showError(failure);
}

// Ties the route name to a factory. The route match is ignored, as the screen takes no arguments,
// and the new screen belongs to the given parent.
void registerBackupScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("BackupScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new BackupScreen(c, parent); });
}

}  // namespace qirvane
