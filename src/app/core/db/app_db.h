#pragma once
// The one local database of the signed-in account (or of the signed-out state).
// Everything runs synchronously on the UI thread; long jobs (bulk deletes) run on a
// second connection off it and announce their tables back on the UI thread.
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/change_bus.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/transaction.h"
#include "core/db/watch.h"

namespace qirvane {

class AppDb {
 public:
  static constexpr int kSchemaVersion = 80;

  // Opens "<name>.sqlite" in the database folder, creating or upgrading it.
  static std::unique_ptr<AppDb> open(const QString& name);
  // The same for an explicit file (tests, tools).
  static std::unique_ptr<AppDb> openFile(const QString& path, const QString& name = {});
  // Where the account files live, and the file of one name.
  static QString databaseFolder();
  static QString fileFor(const QString& name);

  ~AppDb();
  AppDb(const AppDb&) = delete;
  AppDb& operator=(const AppDb&) = delete;

  // Closes the file; later calls fail. Called by the boot's disposal only.
  void close();
  bool isOpen() const { return conn_.isOpen(); }

  const QString& dbName() const { return name_; }
  const QString& path() const { return path_; }
  int schemaVersion() const { return kSchemaVersion; }

  sqlite::Connection& connection() { return conn_; }
  ChangeBus& changes() { return *bus_; }

  // Runs body in one transaction under an operation group (the current one when
  // nested, else a new one). A nested call is a savepoint: when its body throws only
  // its own writes are undone and the error reaches the outer body. The body is
  // synchronous: it must not start coroutines or turn an event loop.
  template <typename F>
  auto transaction(F&& body) -> decltype(body()) {
    return runInTransaction(conn_, std::forward<F>(body));
  }
  // One user action: one operation group and one transaction, so the action is
  // never half written; the transactions inside it become savepoints.
  template <typename F>
  auto asOneAction(F&& body) -> decltype(body()) {
    return runInTransaction(conn_, std::forward<F>(body));
  }
  // The operation group of the running action; nothing outside both wrappers.
  static std::optional<QString> currentOpGroup() { return OpGroupScope::current(); }

  // A watched read over this database.
  template <typename T>
  std::shared_ptr<Watch<T>> watch(std::function<T()> query) {
    return std::make_shared<Watch<T>>(*this, std::move(query));
  }
  // Tells the watched reads about tables written outside this connection.
  void announce(const QSet<QString>& tables) { bus_->announce(tables); }

  // ---- settings (device-local key/value store) ----
  std::optional<QString> getSetting(const QString& key);
  void setSetting(const QString& key, const QString& value);
  void deleteSetting(const QString& key);
  std::shared_ptr<Watch<std::optional<QString>>> watchSetting(const QString& key);

  // ---- small reads ----
  QSet<QString> allBusinessIds();
  // Rows of a table of the schema, soft-deleted ones included. A name that is not a
  // table of the schema is refused before any SQL is built from it.
  qint64 localRowCount(const QString& table);

  // ---- bulk deletes: long jobs on a second connection, off the UI thread ----
  // Each completes when its transaction has committed; the tables it changed are then
  // announced here. An error rolls everything back and reaches the awaiting caller.
  QCoro::Task<> deleteBusinessLocal(QString businessId);
  QCoro::Task<> resetBusinessDataLocal(QString businessId);
  QCoro::Task<> wipeSyncedData();
  QStringList razerSessionIdsOf(const QString& businessId);
  // Runs job on a second connection to this file on a worker thread and announces
  // the tables it committed on this (the UI) thread.
  QCoro::Task<> runLongJob(std::function<void(sqlite::Connection&)> job);

 private:
  AppDb(QString path, QString name);
  void openAndMigrate();

  QString path_;
  QString name_;
  sqlite::Connection conn_;
  std::unique_ptr<ChangeBus> bus_;
};

}  // namespace qirvane
