// The backup screen: who sees the restore section, the guarded restore dialogue
// (refusals, the confirmation's checkbox, the e-mailed code) and the job banner.
#include "wallets/wallet_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QImage>

#include "core/account/app_mode.h"
#include "core/backup/backup_service.h"
#include "core/repos/repo_base.h"
#include "core/util/async.h"
#include "db/tables/businesses.h"
#include "db/tables/parties.h"
#include "features/backup/backup_screen.h"
#include "features/backup/media_job_banner.h"
#include "features/common/account/media_job_provider.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "core/util/errors.h"
#include "support/dialogs.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using backup::Json;


class BackupScreenTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    db->transaction([&] {
      OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert(QStringLiteral("biz"), QStringLiteral("u1"), QStringLiteral("Ali Traders")));
      OutboxTx(*db).insert<db::PartiesTable>(
          db::PartiesCompanion::insert(QStringLiteral("p1"), QStringLiteral("biz"), QStringLiteral("customer"), QStringLiteral("Bilal")));
    });
    // Both halves of the code exchange end at once and only log: sending adds the purpose,
    // verifying adds purpose and code joined by a colon. An empty list therefore means that no
    // code was asked for.
    auto& codes = container->read(emailCodeSeamProvider);
    codes.sendOtp = [this](QString purpose) -> QCoro::Task<> {
      purposes << purpose;
      co_return;
    };
    codes.verifyOtp = [this](QString purpose, QString code) -> QCoro::Task<> {
      purposes << purpose + ":" + code;
      co_return;
    };
    auto& jobs = container->read(mediaJobProvider);
    // The job is told the window is inactive, which makes a finished local backup wait in the
    // banner for the user to save it. The banner test depends on this.
    jobs.hooks().isForeground = [] { return false; };
    jobs.hooks().notify = [](int, QString, QString) {};
  }
  // Writes the document in the backup encoding under the test directory. The file is closed when
  // the function returns, so its bytes are on disk before a restore reads them.
  QString backupFile(const QString& name, const Json& doc) {
    const QString path = test::testDir() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(backup::encodeBackup(doc, true));
    return path;
  }
  // Reads the database as it is at the moment of the call, so a test must take its backup before
  // it changes any rows.
  Json ownBackup() { return backup::collectBackupOn(db->connection(), QStringLiteral("u1")); }
  // The picker answers with the given path at once. It is stored in the screen, which keeps the
  // captured path alive while the coroutine runs; start another restore only after the screen
  // stops being busy.
  void startRestore(BackupScreen& screen, const QString& path) {
    screen.pickFile = [path](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return path; };
    spawn(screen.restore(), &screen);
  }
  // A failed ASSERT here leaves only this helper, not the calling test, so callers wait for the
  // dialog with their own ASSERT first.
  static void click(QDialog* d, const QString& button) {
    ASSERT_NE(d, nullptr);
    auto* b = d->findChild<QAbstractButton*>(button);
    ASSERT_NE(b, nullptr) << button.toStdString();
    b->click();
    settle();
  }
  QStringList purposes;
};

TEST_F(BackupScreenTest, RestoreSectionIsForOwnersOnly) {
  BackupScreen screen(*container);
  screen.renderNow();
  EXPECT_TRUE(screen.findChild<QWidget*>("backupRestore"));
  // The mode changes while the screen is alive, so the section has to disappear from a screen that
  // already showed it.
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  screen.renderNow();
  EXPECT_FALSE(screen.restoreShown());
  EXPECT_FALSE(screen.findChild<QWidget*>("backupRestore"));
}

TEST_F(BackupScreenTest, RefusedFilesEndInTheErrorDialogAndLeaveDataAlone) {
  BackupScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  screen.renderNow();
  // A good backup of this account with only the first business's owner changed from u1 to u2, so
  // the refusal can come from nothing but the owner.
  Json foreign = ownBackup();
  foreign["businesses"][0]["owner_id"] = "u2";
  QFile notZip(test::testDir() + "/x.zip");
  notZip.open(QIODevice::WriteOnly);
  notZip.write("{\"app\":\"qirvane\"}");
  // Closing flushes the buffered text. The QFile object lives to the end of the test, so without
  // this the restore could read an empty file.
  notZip.close();
  struct Case {
    QString path;
    QString message;
  };
  const std::vector<Case> cases = {
      {backupFile("foreign.json", foreign), QString::fromUtf8(backup::kOtherAccount)},
      {notZip.fileName(), QString::fromUtf8(backup::kZipUnreadable)},
      {backupFile("empty.json", Json{{"app", "qirvane"}, {"format", "server"}}), QString::fromUtf8(backup::kEmptyBackup)},
  };
  for (const Case& c : cases) {
    startRestore(screen, c.path);
    ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupErrorDialog") != nullptr; }, 5000)) << c.path.toStdString();
    EXPECT_EQ(test::shownDialog("backupErrorDialog")->findChild<QLabel*>("backupErrorText")->text(), c.message);
    click(test::shownDialog("backupErrorDialog"), "backupErrorOk");
    // The same screen serves every case, so one restore has to end before the next begins.
    EXPECT_TRUE(test::waitFor([&] { return !screen.busy(); }, 5000));
    // The refusal comes before the confirmation: a bad file never reaches the question about
    // replacing data.
    EXPECT_FALSE(test::shownDialog("backupConfirmDialog"));
  }
  // A file picker that cannot open: the dialog says so, the platform's words go to the log.
  screen.pickFile = [](QWidget*) -> QCoro::Task<std::optional<QString>> {
    throw std::runtime_error("portal: no such interface");
    // Never reached, but its co_return makes the lambda a coroutine, so the exception travels
    // inside the task and appears where the screen awaits it.
    co_return std::nullopt;
  };
  spawn(screen.restore(), &screen);
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupErrorDialog") != nullptr; }, 5000));
  EXPECT_EQ(test::shownDialog("backupErrorDialog")->findChild<QLabel*>("backupErrorText")->text(),
            QStringLiteral("Could not open the file picker."));
  click(test::shownDialog("backupErrorDialog"), "backupErrorOk");
  EXPECT_TRUE(purposes.isEmpty());
}

TEST_F(BackupScreenTest, ConfirmedRestoreReplacesTheData) {
  // The file holds the name Bilal; the row is renamed just below. Reading Bilal again later proves
  // that the rows came from the file.
  const QString path = backupFile("own.json", ownBackup());
  db->connection().run(QStringLiteral("UPDATE parties SET name = 'Changed', updated_at = updated_at + 1"));
  // Empties the outbox, so the restore starts with no queued changes from SetUp.
  db->connection().run(QStringLiteral("DELETE FROM outbox"));
  BackupScreen screen(*container);
  screen.resize(1280, 800);
  screen.show();
  screen.renderNow();

  // Cancelled at the confirmation: nothing changes and no code is asked for.
  startRestore(screen, path);
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupConfirmDialog") != nullptr; }, 5000));
  QDialog* confirm = test::shownDialog("backupConfirmDialog");
  EXPECT_EQ(confirm->property("countLabels").toStringList(), (QStringList{"Customers", "Khatas", "Entries"}));
  EXPECT_TRUE(confirm->findChild<QLabel*>("backupDataOnly"));
  EXPECT_EQ(confirm->findChild<QLabel*>("backupBusinesses")->text(), "Business: Ali Traders");
  test::savePng(confirm, "backup_confirm");
  auto* replace = confirm->findChild<QPushButton*>("backupReplace");
  EXPECT_FALSE(replace->isEnabled());
  confirm->findChild<QCheckBox*>("backupUnderstand")->setChecked(true);
  EXPECT_TRUE(replace->isEnabled());
  // The box is ticked by now, so this also shows that the tick alone starts nothing.
  click(confirm, "backupCancel");
  // The dialog must be gone as well, or the next wait would find this cancelled one instead of the
  // new one.
  ASSERT_TRUE(test::waitFor([&] { return !screen.busy() && !test::shownDialog("backupConfirmDialog"); }, 5000));
  EXPECT_EQ(text("SELECT name FROM parties WHERE id = 'p1'"), "Changed");
  EXPECT_TRUE(purposes.isEmpty());

  // Confirmed and verified with the mailed code.
  startRestore(screen, path);
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupConfirmDialog") != nullptr; }, 5000));
  test::shownDialog("backupConfirmDialog")->findChild<QCheckBox*>("backupUnderstand")->setChecked(true);
  click(test::shownDialog("backupConfirmDialog"), "backupReplace");
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("emailCodeDialog") != nullptr; }, 5000));
  auto* code = qobject_cast<EmailCodeDialog*>(test::shownDialog("emailCodeDialog"));
  code->codeField()->insert("123456");
  code->confirm();
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupResultDialog") != nullptr; }, 15000));
  // Matches a whole entry, so both the purpose and the typed code must have reached the verifier.
  EXPECT_TRUE(purposes.contains("replace_data:123456"));
  EXPECT_EQ(text("SELECT name FROM parties WHERE id = 'p1'"), "Bilal");
  test::savePng(test::shownDialog("backupResultDialog"), "backup_result");
  click(test::shownDialog("backupResultDialog"), "backupResultDone");
  EXPECT_TRUE(test::waitFor([&] { return !screen.busy(); }, 5000));
}

// A server that cannot mail the code says so, instead of asking for a retry that cannot
// work, and the data stays as it was.
TEST_F(BackupScreenTest, ACodeThatCannotBeMailedSaysSoAndLeavesTheData) {
  // Replaces the logging sender from SetUp for this test only.
  container->read(emailCodeSeamProvider).sendOtp = [](QString) -> QCoro::Task<> {
    throw AppError::withCode(QStringLiteral("mail_unavailable"));
    co_return;
  };
  const QString path = backupFile("own-nomail.json", ownBackup());
  db->connection().run(QStringLiteral("UPDATE parties SET name = 'Changed', updated_at = updated_at + 1"));
  db->connection().run(QStringLiteral("DELETE FROM outbox"));
  BackupScreen screen(*container);
  screen.resize(1280, 800);
  screen.show();
  screen.renderNow();
  startRestore(screen, path);
  ASSERT_TRUE(test::waitFor([] { return test::shownDialog("backupConfirmDialog") != nullptr; }, 5000));
  test::shownDialog("backupConfirmDialog")->findChild<QCheckBox*>("backupUnderstand")->setChecked(true);
  click(test::shownDialog("backupConfirmDialog"), "backupReplace");
  // Looks through all widgets of the application, so it does not matter which parent the snack bar
  // has. Gives an empty string while none is visible.
  const auto snack = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* s = qobject_cast<SnackBar*>(w); s && s->isVisible()) return s->message();
    return QString();
  };
  ASSERT_TRUE(test::waitFor([&] { return !screen.busy() && !snack().isEmpty(); }, 5000));
  EXPECT_EQ(snack(), emailCodeMessage(QStringLiteral("mail_unavailable")));
  // The line above compares with the same message function the app has; this one pins the wording
  // itself.
  EXPECT_TRUE(snack().contains("cannot send email")) << snack().toStdString();
  EXPECT_EQ(test::shownDialog("emailCodeDialog"), nullptr);
  EXPECT_EQ(text("SELECT name FROM parties WHERE id = 'p1'"), "Changed");
}

TEST_F(BackupScreenTest, BannerFollowsTheJob) {
  struct Case {
    backup::MediaJobState state;
    QString title, subtitle;
    MediaJobBannerView::Tone tone;
    bool stop, retry, save;
  };
  // 3 of 8 is 37.5 %, which the title rounds to 38%, while the subtitle carries the plain count.
  backup::MediaJobState running{backup::MediaJobKind::backup, "Creating backup", 3, 8, 0, true, false, {}, {}, QString("Saving photos…"), {}};
  backup::MediaJobState paused{backup::MediaJobKind::backup, "Backup paused", 4, 9, 1, false, true, {}, {}, QString("No internet."), {}};
  // The error text wins over the message "x", and a total of 0 gives neither a percentage nor a
  // count.
  backup::MediaJobState failed{backup::MediaJobKind::localBackup, "Creating backup", 0, 0, 0, false, false, {}, {}, QString("x"), QString("Disk full")};
  backup::MediaJobState ready{backup::MediaJobKind::backup, "Backup ready", 0, 0, 0, false, false, QString("/p"), QString("f.zip"), QString("Tap Save to keep it"), {}};
  // With no error, message or ready file the subtitle falls back to "Done" and there is nothing to
  // save.
  backup::MediaJobState done{backup::MediaJobKind::localBackup, "Creating backup", 0, 0, 0, false, false, {}, {}, {}, {}};
  using T = MediaJobBannerView::Tone;
  for (const Case& c : std::vector<Case>{
           {running, "Creating backup · 38%", "Saving photos… · 3/8", T::primary, true, false, false},
           {paused, "Backup paused", "No internet. · 4/9", T::danger, false, true, false},
           {failed, "Creating backup", "Disk full", T::danger, false, false, false},
           {ready, "Backup ready", "Tap Save to keep it", T::success, false, false, true},
           {done, "Creating backup", "Done", T::success, false, false, false}}) {
    const MediaJobBannerView v = mediaJobBannerView(c.state);
    EXPECT_EQ(v.title, c.title);
    EXPECT_EQ(v.subtitle, c.subtitle);
    EXPECT_EQ(v.tone, c.tone) << c.title.toStdString();
    // Close is expected exactly when stop is not offered, so a running job cannot be dismissed
    // from the banner.
    EXPECT_EQ(std::tuple(v.stop, v.retry, v.save, v.close), std::tuple(c.stop, c.retry, c.save, !c.stop)) << c.title.toStdString();
  }

  // A local backup while the window is inactive parks its file under the banner.
  BackupScreen screen(*container);
  screen.renderNow();
  auto& jobs = container->read(mediaJobProvider);
  // isVisibleTo asks whether the banner would show if the screen did, so it works before show() is
  // called.
  EXPECT_FALSE(screen.banner()->isVisibleTo(&screen));
  screen.localBackup();
  ASSERT_TRUE(test::waitFor([&] { return jobs.state() && jobs.state()->readyPath; }, 10000));
  EXPECT_TRUE(screen.banner()->isVisibleTo(&screen));
  EXPECT_EQ(screen.banner()->view().title, "Backup ready");
  {  // Save speaks in the banner's green, not the ink of an ordinary button.
    screen.resize(390, 844);
    screen.show();
    screen.renderNow();
    auto* save = screen.banner()->findChild<QPushButton*>(QStringLiteral("mediaJobSave"));
    ASSERT_TRUE(save && save->isVisibleTo(&screen));
    const QImage face = save->grab().toImage();
    bool green = false;
    for (int y = 0; y < face.height() && !green; ++y)
      for (int x = 0; x < face.width() && !green; ++x) {
        const QColor c = face.pixelColor(x, y);
        // Green must lead red by more than 50 and blue by more than 20: (20, 120, 80) passes,
        // while a grey such as (90, 90, 90) does not. One such pixel is enough.
        green = c.green() > c.red() + 50 && c.green() > c.blue() + 20;
      }
    EXPECT_TRUE(green);
  }
  eachLook([&](const QString& suffix, QSize size) {
    // A new screen for each look, on the same container, so the parked job is still there to be
    // drawn.
    BackupScreen shot(*container);
    shot.resize(size.width() > 1000 ? QSize(1280, 800) : size);
    shot.show();
    shot.renderNow();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&shot, "backup_screen" + suffix)).size(), 0);
  });
  // Comes after the pictures, since it clears the job they show.
  jobs.discardReady();
  EXPECT_FALSE(jobs.state());
}

}  // namespace
}  // namespace qirvane
