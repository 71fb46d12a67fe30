#include "core/boot/app_boot.h"

#include <QDir>

#include <exception>

#include "core/account/danger_service.h"
#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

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
  db_->waitForLongJobs();
  container_.reset();
  db_->close();
}

QCoro::Task<> AppBoot::finishPendingOf(AppDb& db) {
  try {
    auto finishing = db.finishPendingBulkDeletes();
    co_await finishing;
  } catch (const std::exception& e) {
    logLine("[boot] ", QStringLiteral("unfinished bulk delete could not be finished: ") + QString::fromUtf8(e.what()));
  }
  // A removal the server already made but this device did not finish is retried.
  if (DangerService::hasPendingLocalRemovals(db)) {
    auto retrying = DangerService::finishLocalRemovals(db);
    co_await retrying;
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
  if (boot->db().hasPendingBulkDeletes() || DangerService::hasPendingLocalRemovals(boot->db())) spawn(finishPendingOf(boot->db()), nullptr, QStringLiteral("finishing a bulk delete"));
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
