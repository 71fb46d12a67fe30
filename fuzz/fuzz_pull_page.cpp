// A pull page as the client reads it: the first line names a synchronised table, the
// rest is the body of the backend's answer. The rows are stored as a pull stores them
// (one transaction, a bad row skipped). A row that is refused leaves nothing behind,
// a stored row can be found by its id, and the database stays sound.
#include <QTemporaryDir>

#include <cstring>

#include "core/backend/http_backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/errors.h"
#include "fuzz_support.h"

using namespace qirvane;

namespace {

struct PullDb {
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  PullDb() { db = AppDb::openFile(dir.filePath(QStringLiteral("pull.sqlite")), QStringLiteral("pull")); }
};

PullDb& pullDb() {
  static PullDb* d = [] {
    fuzz::quietLogLines();
    return new PullDb;
  }();
  return *d;
}

qint64 totalChanges(AppDb& db) { return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT total_changes()")); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  AppDb& db = *pullDb().db;
  const uint8_t* nl = static_cast<const uint8_t*>(memchr(data, '\n', size));
  if (!nl) return 0;
  const QString table = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(nl - data));
  const sync::SyncTableEntry* tbl = sync::findSyncTable(table);
  if (!tbl) return 0;

  HttpBackendClient::Reply reply;
  reply.status = 200;
  reply.body = QByteArray(reinterpret_cast<const char*>(nl + 1), qsizetype(data + size - nl - 1));
  QList<Payload> rows;
  try {
    rows = HttpBackendClient::rowsOf(reply);
  } catch (const AppError& refused) {
    FUZZ_CHECK(refused.code() == QStringLiteral("bad_reply"));
    return 0;
  }

  db.transaction([&] {
    for (const Payload& row : rows) {
      const qint64 before = totalChanges(db);
      try {
        tbl->apply(db, row);
      } catch (const std::exception&) {
        FUZZ_CHECK(totalChanges(db) == before);  // refused whole, never half written
        continue;
      }
      std::optional<QString> id;
      try {
        id = tbl->rowId(row);
      } catch (const std::exception&) {
      }
      if (id && totalChanges(db) != before) {
        const qint64 found = query::scalar<qint64>(
            db.connection(), QStringLiteral("SELECT count(*) FROM \"%1\" WHERE \"%2\" = ?").arg(table, tbl->idColumn()), *id);
        FUZZ_CHECK(found == 1);
      }
    }
  });
  db.connection().run(QStringLiteral("DELETE FROM \"%1\"").arg(table));
  static int runs = 0;
  if (++runs % 256 == 0)
    FUZZ_CHECK(query::scalar<QString>(db.connection(), QStringLiteral("PRAGMA quick_check")) == QStringLiteral("ok"));
  return 0;
}
