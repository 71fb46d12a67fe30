#include "core/db/app_db.h"

#include <QDir>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <mutex>
#include <sqlite3.h>

#include "core/db/bulk_delete.h"
#include "core/db/migrations.h"
#include "core/db/row_writes.h"
#include "core/util/errors.h"
#include "db/tables/home_snoozes.h"

namespace qirvane {

namespace {
void pointSqliteTempAtPlatformTemp() {
  static std::once_flag once;
  std::call_once(once, [] {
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
  return openFile(fileFor(name), name);
}

std::unique_ptr<AppDb> AppDb::openFile(const QString& path, const QString& name) {
  std::unique_ptr<AppDb> db(new AppDb(path, name));
  db->openAndMigrate();
  return db;
}

AppDb::AppDb(QString path, QString name)
    : db::AppDbBase(conn_), path_(std::move(path)), name_(std::move(name)), bus_(std::make_unique<ChangeBus>()) {}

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
}

void AppDb::close() {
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

void AppDb::snoozeParty(const QString& businessId, const QString& partyId, const QDateTime& until) {
  rows::upsert<db::HomeSnoozesTable>(conn_, db::HomeSnoozesCompanion::insert(businessId, partyId, until));
}

// ---- bulk deletes ----

namespace detail {
struct LongJobResult {
  sqlite::TableSet tables;
  std::exception_ptr error;
};
}  // namespace detail

QCoro::Task<> AppDb::runLongJob(std::function<void(sqlite::Connection&)> job) {
  if (!conn_.isOpen()) throw sqlite::SqliteError(21, QStringLiteral("the database is closed"));
  const QString file = path_;
  QFuture<detail::LongJobResult> future = QtConcurrent::run([file, job]() {
    detail::LongJobResult out;
    try {
      sqlite::Connection c;
      c.open(file);
      c.setCommitListener([&out](const sqlite::TableSet& t) { out.tables.unite(t); });
      job(c);
    } catch (...) {
      out.error = std::current_exception();
    }
    return out;
  });
  detail::LongJobResult result = co_await future;
  // Announce even after a failure: a job may have committed some units first.
  bus_->announce(result.tables);
  if (result.error) std::rethrow_exception(result.error);
}

QCoro::Task<> AppDb::deleteBusinessLocal(QString businessId) {
  auto task = runLongJob([businessId](sqlite::Connection& c) { bulk::deleteBusiness(c, businessId); });
  co_await task;
}

QCoro::Task<> AppDb::resetBusinessDataLocal(QString businessId) {
  auto task = runLongJob([businessId](sqlite::Connection& c) { bulk::resetBusinessData(c, businessId); });
  co_await task;
}

QCoro::Task<> AppDb::wipeSyncedData() {
  auto task = runLongJob([](sqlite::Connection& c) { bulk::wipeSyncedData(c); });
  co_await task;
}

QStringList AppDb::razerSessionIdsOf(const QString& businessId) { return bulk::razerSessionIdsOf(conn_, businessId); }

}  // namespace qirvane
