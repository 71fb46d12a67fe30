#include "core/boot/app_boot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <exception>

#include "core/account/danger_service.h"
#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/prefs/user_prefs.h"
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

// How long a boot that cannot await waits for its cancelled long jobs.
constexpr int kJobsEndMs = 3000;

std::vector<Override> withDatabase(AppDb& db, std::vector<Override> overrides) {
  // The container reaches the database without owning it: the boot closes it.
  overrides.insert(overrides.begin(), dbProvider.overrideWithValue(std::shared_ptr<AppDb>(&db, [](AppDb*) {})));
  return overrides;
}

}  // namespace

AppBoot::AppBoot(std::unique_ptr<AppDb> db, std::vector<Override> overrides)
    : db_(std::move(db)), container_(std::make_unique<ProviderContainer>(withDatabase(*db_, std::move(overrides)))) {}

AppBoot::~AppBoot() {
  if (!db_) return;
  db_->cancelLongJobs(true);
  // Cancelled jobs end within one statement; the wait is bounded all the same (a job
  // still running then keeps the database open until the process ends), so the
  // window's close never hangs on one.
  QElapsedTimer waited;
  waited.start();
  while (db_->runningLongJobs() > 0 && waited.elapsed() < kJobsEndMs) QThread::msleep(5);
  container_.reset();
  if (db_->runningLongJobs() > 0) {
    // Never closed under a job that still runs: the database is left to the end of the
    // process (its last transaction rolls back on the next open).
    logLine("[boot] ", QStringLiteral("a long job did not end in time; the database is left open"));
    static auto* leftOpen = new std::vector<std::unique_ptr<AppDb>>();  // never destroyed: no wait at exit
    leftOpen->push_back(std::move(db_));
    return;
  }
  db_->close();
}

QCoro::Task<> AppBoot::finishPendingOf(AppDb& db) {
  try {
    auto finishing = db.finishPendingBulkDeletes();
    co_await finishing;
  } catch (const std::exception& e) {
    logLine("[boot] ", QStringLiteral("unfinished bulk delete could not be finished: ") + QString::fromUtf8(e.what()));
  }
  // A "delete forever" cut short is finished before any screen reads what it left.
  try {
    DeletionQueries deletion(db);
    if (deletion.hasPendingForeverDeletes()) {
      auto finishing = deletion.finishForeverDeletesAsJob();
      co_await finishing;
    }
  } catch (const std::exception& e) {
    logLine("[boot] ", QStringLiteral("unfinished delete forever could not be finished: ") + QString::fromUtf8(e.what()));
  }
  // A removal the server already made but this device did not finish is retried.
  // Like the delete above, it never stops the start: what is left is tried next time.
  try {
    if (DangerService::hasPendingLocalRemovals(db)) {
      auto retrying = DangerService::finishLocalRemovals(db);
      co_await retrying;
    }
  } catch (const std::exception& e) {
    logLine("[boot] ", QStringLiteral("unfinished local removal could not be finished: ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<std::unique_ptr<AppBoot>> AppBoot::create(QString dbName) {
  QDir().mkpath(AppDb::databaseFolder());
  auto boot = createAt(AppDb::fileFor(dbName), dbName);
  std::unique_ptr<AppBoot> made = co_await boot;
  co_return std::move(made);
}

QCoro::Task<std::unique_ptr<AppBoot>> AppBoot::createAt(QString path, QString dbName, std::vector<Override> overrides) {
  std::unique_ptr<AppDb> db = AppDb::openFile(path, dbName);
  // Before any provider reads: a delete left part-way is finished first.
  auto finishing = finishPendingOf(*db);
  co_await finishing;
  std::unique_ptr<AppBoot> boot(new AppBoot(std::move(db), std::move(overrides)));
  co_return std::move(boot);
}

std::unique_ptr<AppBoot> AppBoot::openNow(const QString& dbName) {
  std::unique_ptr<AppBoot> boot(new AppBoot(AppDb::open(dbName), {}));
  if (boot->db().hasPendingBulkDeletes() || DangerService::hasPendingLocalRemovals(boot->db()) ||
      DeletionQueries(boot->db()).hasPendingForeverDeletes())
    spawn(finishPendingOf(boot->db()), nullptr, QStringLiteral("finishing a bulk delete"));
  return boot;
}

QCoro::Task<> AppBoot::disposeRest(std::unique_ptr<AppBoot> boot) {
  if (!boot || !boot->db_) co_return;
  boot->db_->cancelLongJobs(true);
  auto jobsDone = boot->db_->longJobsDone();
  co_await jobsDone;
  boot->container_.reset();
  boot->db_->close();
  boot->db_.reset();
}

}  // namespace qirvane
