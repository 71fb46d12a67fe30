#pragma once
// The services of one open account, owned together: its database (and with it the
// database's long jobs) and the provider container whose dbProvider is that database.
// An account change never patches services in place: the old boot is disposed and a
// new one created, so every provider, repository and watched read is made anew
// against the new database.
//
// Disposal runs in one order: cancel the long jobs and wait for them, dispose the
// container (its providers and the watched reads they hold), end the watched reads
// still held elsewhere and close the database. A task that resumes after the boot is
// gone finds its database gone and ends quietly.
#include <QString>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;

class AppBoot {
 public:
  // The database of nobody signed in, and of the first account that claims one.
  static QString defaultDbName() { return QStringLiteral("qirvane"); }

  // Opens the account database of that name in the database folder (creating or
  // upgrading it), finishes the bulk deletes an earlier run left part-way (a failure
  // there is logged; the boot goes on), then builds the container over it.
  static QCoro::Task<std::unique_ptr<AppBoot>> create(QString dbName);
  // The same over an explicit file, with extra overrides for the container (tests).
  static QCoro::Task<std::unique_ptr<AppBoot>> createAt(QString path, QString dbName, std::vector<Override> overrides = {});
  // For a caller that cannot wait (the library's synchronous entry point): opens and
  // builds at once; the unfinished bulk deletes are finished by a long job of the
  // boot, whose tables are announced when it ends.
  static std::unique_ptr<AppBoot> openNow(const QString& dbName);

  AppBoot(const AppBoot&) = delete;
  AppBoot& operator=(const AppBoot&) = delete;
  // Without disposeRest: the same order, the jobs waited for in place (they stop
  // within one statement once cancelled).
  ~AppBoot();

  AppDb& db() const { return *db_; }
  ProviderContainer& container() const { return *container_; }

  // Ends the boot in the order above. It takes the boot, so nothing reaches it while
  // it goes or after.
  static QCoro::Task<> disposeRest(std::unique_ptr<AppBoot> boot);

 private:
  AppBoot(std::unique_ptr<AppDb> db, std::vector<Override> overrides);
  static QCoro::Task<> finishPendingOf(AppDb& db);

  std::unique_ptr<AppDb> db_;
  std::unique_ptr<ProviderContainer> container_;
};

}  // namespace qirvane
