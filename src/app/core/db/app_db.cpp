#include "core/db/app_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <mutex>
#include <sqlite3.h>

#include "core/db/bulk_delete.h"
#include "core/db/wal_log_count.h"
#include "core/db/migrations.h"
#include "core/db/row_writes.h"
#include "core/util/errors.h"
#include "core/util/clock.h"
#include "db/tables/home_snoozes.h"

namespace qirvane {

namespace {
void pointSqliteTempAtPlatformTemp() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite::startLibrary();  // the mprintf below starts the library
    const QByteArray dir = QDir::tempPath().toUtf8();
    sqlite3_temp_directory = sqlite3_mprintf("%s", dir.constData());
  });
}
}  // namespace

QString AppDb::databaseFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString AppDb::fileFor(const QString& name) {
  const bool unsafe = name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
                      std::any_of(name.cbegin(), name.cend(), [](QChar ch) {
                        return ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':') || ch.category() == QChar::Other_Control;
                      });
  if (unsafe) throw ArgumentError(QStringLiteral("not a database name: ") + name);
  return databaseFolder() + QLatin1Char('/') + name + QStringLiteral(".sqlite");
}

std::unique_ptr<AppDb> AppDb::open(const QString& name) {
  QDir().mkpath(databaseFolder());
  const QString path = fileFor(name);
  // The shop's books are the user's alone: the file is made 0600 before SQLite opens it,
  // so its -wal and -shm files, which SQLite makes with the database's mode, are too.
  if (!QFileInfo::exists(path)) {
    QFile made(path);
    if (made.open(QIODevice::WriteOnly)) made.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
  return openFile(path, name);
}

std::unique_ptr<AppDb> AppDb::openFile(const QString& path, const QString& name) {
  std::unique_ptr<AppDb> db(new AppDb(path, name));
  db->openAndMigrate();
  return db;
}

AppDb::AppDb(QString path, QString name)
    : db::AppDbBase(conn_),
      path_(std::move(path)),
      name_(std::move(name)),
      bus_(std::make_unique<ChangeBus>()),
      jobs_(std::make_shared<LongJobs>()) {}

AppDb::~AppDb() { close(); }

void AppDb::openAndMigrate() {
  pointSqliteTempAtPlatformTemp();
  TxUnit::watchEventLoopOfThisThread();
  conn_.open(path_);
  try {
    migrateOnOpen(conn_);
  } catch (...) {
    conn_.close();
    throw;
  }
  ChangeBus* bus = bus_.get();
  conn_.setCommitListener([bus](const sqlite::TableSet& tables) { bus->announce(tables); });
  // A write of this (the UI) thread waits for at most one short transaction of a long
  // job, and the WAL is checkpointed on a worker instead of inside a commit here.
  longjob::installUiBusyHandler(conn_.handle(), jobs_->turn().get());
  sqlite3_wal_hook(conn_.handle(), &AppDb::walCommitted, this);
}

int AppDb::walCommitted(void* self, sqlite3* handle, const char*, int pages) {
  auto* db = static_cast<AppDb*>(self);
  // A write of this connection got through: a job holding back for it goes on.
  db->jobs_->turn()->writerWaiting.store(false);
  db->lastWriteMs_ = nowMs();
  LongJobs& jobs = *db->jobs_;
  LogState& log = *db->log_;
  const bool restarted = pages < log.pages;
  log.figures.restarts += restarted ? 1 : 0;
  log.figures.framesAdded += restarted ? pages : pages - log.pages;
  log.pages = pages;
  log.figures.logPagesMost = std::max(log.figures.logPagesMost, pages);
  longjob::WriterTurn& turn = *jobs.turn();
  if (pages > longjob::kLogFileFrames) turn.logWide.store(true);
  if (pages < kCheckpointPages) {
    // The log restarted (or is still small).
    db->nextCheckpointAt_ = kCheckpointPages;
    log.copyAt = kWideLogPages;
    log.copyDue = false;
    if (!jobs.checkpointRunning()) {
      jobs.forgetCheckpointedFrames();
      // Its file, grown past its size, is cut back in steps by a worker (a job's end
      // cuts it) once the log has started again, never inside a commit here.
      if (restarted && turn.logWide.load()) jobs.startCheckpoint(db->path_);
    }
    return SQLITE_OK;
  }
  // SQLite restarts the log at the start of a write only when every frame is in the
  // database. A checkpoint on a worker never gets there while this connection goes on
  // committing: the worker copies the bulk, and the last few frames are copied once
  // the commits pause (a short passive checkpoint after a commit, outside any
  // transaction), so that the next write starts the log from the beginning.
  // A worker's count of the log it copied: only a count of this log leaves a tail here
  // (the log's header is read only then).
  int copied = wal_log_count::anyFramesOf(jobs.checkpointedFrames());
  const auto isTail = [&] { return !jobs.checkpointRunning() && copied >= 0 && copied <= pages && pages - copied <= kCheckpointTailPages; };
  if (isTail()) copied = wal_log_count::framesOf(jobs.checkpointedFrames(), wal_log_count::logOf(db->path_));
  const bool tailLeft = isTail();
  // A holder that was asked to await the copy and has not, over a further bound's
  // growth, has the rest copied here (a run that awaits moves the bound on when a
  // reader holds the log back, so it never gets there).
  const int wideCeiling = log.copyAt + kWideLogPages;
  if (*db->wideLogHolders_ > 0 && pages < wideCeiling) {
    // A page run commits hundreds of pages a slice: copying here would hold the UI
    // thread for as long as the copy takes. The run awaits a worker's copy instead,
    // before its next slice, when only the tail is left or the log passed its bound.
    if (tailLeft || pages >= log.copyAt) {
      log.copyDue = true;
    } else if (!jobs.checkpointRunning() && pages >= db->nextCheckpointAt_) {
      jobs.startCheckpoint(db->path_);
      db->nextCheckpointAt_ = pages + kCheckpointTailPages;
    }
    return SQLITE_OK;
  }
  if (jobs.checkpointRunning()) return SQLITE_OK;
  // When commits come faster than the worker copies (the flush off, a burst of writes),
  // the writer copies what is left itself once the log passes one and a half steps, which
  // bounds the log to about that size plus what one worker run lets through (a
  // WideLog holder that does not await the copy raises that size).
  const int writerCopiesAt = *db->wideLogHolders_ > 0 ? wideCeiling : kCheckpointPages * 3 / 2;
  // A log far past that bound was written by a job while a long read held it back (a
  // first pull's index builds beside a screen's read): a worker copies it, not this
  // commit, which would hold the UI thread for as long as the copy takes.
  if (!tailLeft && *db->wideLogHolders_ == 0 && pages - std::max(copied, 0) > writerCopiesAt * 2) {
    jobs.startCheckpoint(db->path_);
    db->nextCheckpointAt_ = pages + kCheckpointTailPages;
    return SQLITE_OK;
  }
  if (tailLeft || pages >= writerCopiesAt) {
    jobs.forgetCheckpointedFrames();
    int logFrames = 0;
    int done = 0;
    QElapsedTimer took;
    took.start();
    const int rc = sqlite3_wal_checkpoint_v2(handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &done);
    log.figures.writerCopyFramesMost = std::max(log.figures.writerCopyFramesMost, pages - std::max(copied, 0));
    log.figures.writerCopyUsMost = std::max(log.figures.writerCopyUsMost, took.nsecsElapsed() / 1000);
    if (rc == SQLITE_OK && logFrames >= 0 && done >= logFrames) return SQLITE_OK;  // the next write restarts the log
    // A reader still needs older frames: the worker tries again further on.
    db->nextCheckpointAt_ = pages + kCheckpointTailPages;
    return SQLITE_OK;
  }
  // Again once the log grew by a further step while a reader kept it from being reset.
  if (pages >= db->nextCheckpointAt_) {
    jobs.startCheckpoint(db->path_);
    db->nextCheckpointAt_ = pages + kCheckpointTailPages;
  }
  return SQLITE_OK;
}

QCoro::Task<> AppDb::copyLogOffThread() {
  // Not a coroutine itself: the task holds only what it shares with this database.
  return [](std::shared_ptr<LongJobs> jobs, std::shared_ptr<LogState> log, QString path) -> QCoro::Task<> {
    const int asked = log->pages;
    co_await LongJobs::checkpointNow(jobs, path);
    log->copyDue = false;
    // A reader holding older frames kept part of what the log held when this was asked
    // (frames committed meanwhile, by other page runs or the user, do not count): the
    // holder is asked again only once the log grew by a further bound, so it never
    // waits slice after slice for copies that cannot go further.
    if (wal_log_count::anyFramesOf(jobs->checkpointedFrames()) < asked) {
      jobs->forgetCheckpointedFrames();
      log->copyAt = std::max(log->pages, asked) + kWideLogPages;
    }
  }(jobs_, log_, path_);
}

void AppDb::setDiskFlush(bool on) {
  conn_.exec(on ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=OFF"));
  jobs_->setDiskFlush(on);
}

void AppDb::holdLogFile(bool held) {
  longjob::WriterTurn& turn = *jobs_->turn();
  if (held) {
    ++turn.logCutHolds;
    return;
  }
  if (--turn.logCutHolds == 0 && turn.logWide.load()) jobs_->startCheckpoint(path_);
}

bool AppDb::logFileHeld() const { return jobs_->turn()->logCutHolds.load() > 0; }

void AppDb::setFileMapped(bool on) {
  if (on == fileMapped()) return;
  const qint64 bytes = on ? sqlite::OpenOptions{}.mmapBytes : 0;
  jobs_->setMapBytes(bytes);
  if (conn_.isOpen()) conn_.exec(QStringLiteral("PRAGMA mmap_size=%1").arg(bytes));
}

bool AppDb::fileMapped() const { return jobs_->mapBytes() > 0; }

void AppDb::close() {
  // Nothing may write the file after it is closed (it may be deleted next).
  jobs_->cancelAll(true);
  jobs_->waitIdleBlocking();
  if (!conn_.isOpen()) return;
  emit bus_->closing();
  try {
    conn_.close();
  } catch (...) {
    // Closing errors are of no use to anyone at this point.
  }
}

// ---- settings ----

std::optional<QString> AppDb::getSetting(const QString& key) {
  auto s = conn_.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"));
  s->bind(1, key);
  if (!s->step()) return std::nullopt;
  auto v = s->text(0);
  s->reset();
  return v;
}

void AppDb::setSetting(const QString& key, const QString& value) {
  conn_.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
            key, value);
}

void AppDb::deleteSetting(const QString& key) { conn_.run(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), key); }

std::shared_ptr<Watch<std::optional<QString>>> AppDb::watchSetting(const QString& key) {
  return watch<std::optional<QString>>([this, key] { return getSetting(key); });
}

// ---- small reads ----

qint64 AppDb::localRowCount(const QString& table) {
  if (!isSchemaTable(table)) throw ArgumentError(QStringLiteral("no such table: ") + table);
  auto s = conn_.prepare(QStringLiteral("SELECT COUNT(*) AS c FROM \"") + table + QStringLiteral("\""));
  s->step();
  const qint64 c = s->i64(QStringLiteral("c"));
  s->reset();
  return c;
}

QString AppDb::businessCurrency(const QString& businessId) {
  auto s = conn_.prepare(QStringLiteral("SELECT COALESCE(currency, 'PKR') FROM businesses WHERE id = ?"));
  s->bind(1, businessId);
  const QString currency = s->step() ? s->text(0) : QStringLiteral("PKR");
  s->reset();
  return currency;
}

void AppDb::snoozeParty(const QString& businessId, const QString& partyId, const QDateTime& until) {
  rows::upsert<db::HomeSnoozesTable>(conn_, db::HomeSnoozesCompanion::insert(businessId, partyId, until));
}

// ---- bulk deletes ----

QCoro::Task<> AppDb::runLongJob(LongJobWork job) {
  // Not a coroutine itself: the task holds only what it shares with this database.
  return LongJobs::run(jobs_, QPointer<ChangeBus>(bus_.get()), path_, std::move(job));
}

QCoro::Task<> AppDb::runBackgroundRead(LongJobWork read) { return LongJobs::runRead(jobs_, path_, std::move(read)); }

QCoro::Task<> AppDb::deleteBusinessLocal(QString businessId) {
  return runLongJob([businessId](sqlite::Connection& c, const LongJobControl& control) { bulk::deleteBusiness(c, businessId, control); });
}

QCoro::Task<> AppDb::resetBusinessDataLocal(QString businessId) {
  return runLongJob(
      [businessId](sqlite::Connection& c, const LongJobControl& control) { bulk::resetBusinessData(c, businessId, control); });
}

QCoro::Task<> AppDb::wipeSyncedData() {
  return runLongJob([](sqlite::Connection& c, const LongJobControl& control) { bulk::wipeSyncedData(c, control); });
}

QCoro::Task<> AppDb::finishPendingBulkDeletes() {
  return runLongJob([](sqlite::Connection& c, const LongJobControl& control) { bulk::finishPending(c, control); });
}

bool AppDb::hasPendingBulkDeletes() { return bulk::hasPending(conn_); }

QStringList AppDb::razerSessionIdsOf(const QString& businessId) { return bulk::razerSessionIdsOf(conn_, businessId); }

}  // namespace qirvane
