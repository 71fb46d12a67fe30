#pragma once
// The catalogue of synchronised tables: every table the device mirrors from the
// backend, in catalogue order, with its page size, its row identity and the sets the
// pull uses (priority, last, business-scoped, scope, customer-skipped). A server row
// is stored through the table's generated wire form (fromWire) as a plain typed
// write: pulled rows never queue an outbox row.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/db/schema/schema_def.h"
#include "core/db/schema/table_base.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/payload.h"

namespace qirvane {
class AppDb;
}

namespace qirvane::sync {

// Where a server row comes from. The device keeps server_updated_at in whole seconds
// while the backend stamps in microseconds, so two versions of one second look
// equal: a page replaces a local row whose stamp is empty, older or equal (a later
// page brings any newer version of that second); a live frame only one whose stamp
// is empty or older (the pull every frame schedules brings a newer one of the same
// second). Either way a late row never puts an older version back.
enum class PulledFrom { page, live };

// "user_id" for profiles, "id" for every other table: a row's identity on the wire, the
// keyset column of its pull and the conflict target of its push.
inline QString syncIdColumnOf(const QString& table) {
  return table == QLatin1String("profiles") ? QStringLiteral("user_id") : QStringLiteral("id");
}

struct SyncTableEntry {
  QString table;
  const schema::TableDef* def = nullptr;
  int pageSize = 500;
  bool scoped = false;          // narrowed to the local businesses, covered by the back-fill
  bool scope = false;           // pulled again when the user is granted a new scope
  bool customerPulled = true;   // a customer login pulls it
  int catalogueIndex = 0;

  // "user_id" for profiles, "id" for every other table: the row identity and the
  // keyset column of the pull.
  QString idColumn() const { return syncIdColumnOf(table); }
  // The text under the id column; throws AppError("bad_row") when it is missing or
  // not a text.
  QString rowId(const Payload& row) const;
  // Stores one server row: insert, or update the columns the wire carries when the
  // local row is not newer (see PulledFrom). Throws before writing anything when a
  // value does not fit its column.
  void apply(AppDb& db, const Payload& row, PulledFrom from = PulledFrom::page) const;
  // A page's row stored the same way on any connection to the account file (a pull's
  // page job), from its columns converted before the page's transaction
  // (`def->ops->wireColumns`, which throws for a value that does not fit its column);
  // `userId` is the signed-in user, read where the session lives.
  void applyPulledOn(sqlite::Connection& c, const Payload& row, const schema::ColumnMap& columns,
                     const std::optional<QString>& userId) const;
  // The same write on any connection to the account file (a restore's long job).
  void applyOn(sqlite::Connection& c, const Payload& row) const;
};

// The 80 tables in catalogue order, and in pull order.
const QList<SyncTableEntry>& syncTables();
const QList<SyncTableEntry>& pullOrderedTables();
const SyncTableEntry* findSyncTable(const QString& table);

const QStringList& priorityTables();
const QStringList& customerPriorityTables();
const QStringList& lastTables();

// The products one pull touched and, per product, the earliest movement time. A page
// of movements is offered on the UI thread as it is stored, so each row costs a hash
// lookup and the time's arithmetic; the local times are made once, when asked for.
class StockPullCapture {
 public:
  void offer(const QString& table, const Payload& row);
  void addProductId(const Payload::Json& value);
  void addMovement(const Payload& row);
  bool isEmpty() const { return productIds_.isEmpty(); }
  const QSet<QString>& productIds() const { return productIds_; }
  // Each product's earliest movement, in local time.
  QHash<QString, QDateTime> floors() const;

 private:
  QSet<QString> productIds_;
  QHash<QString, qint64> floorMs_;  // since the epoch
};

// Pull cursor helpers over the stored keyset form.
namespace cursor {
// "+00:00" and "+0000" at the end become "Z".
QString normalizeStamp(const QString& stamp);
// Not empty, a date-time, and none of , ( ) + |.
bool isWireSafe(const QString& stamp);
}  // namespace cursor

}  // namespace qirvane::sync
