#pragma once
// The secondary indexes a new device's first pull leaves out while it stores its rows.
// A page of a thousand pulled rows lands on leaves far apart in every index whose order
// is not the order the backend sends (a khata's rows together, or by date: both come),
// so each such row writes a page of the log and a page of the file per index. Those
// indexes are dropped before the first page and made again after the rows, one at a
// time, each in one statement (`CREATE INDEX`, a sort of the table). What is dropped
// and not yet made again is listed in the file's `index_build_pending` (the exact
// CREATE text of each), so a process that ends first builds them at the next open,
// before the kept sums it left half built are filled from the rows.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/db/sqlite/sqlite.h"

namespace qirvane::deferred {

// The tables whose secondary indexes a first pull builds after its rows.
const QStringList& tables();

struct PendingIndex {
  QString name;
  QString table;
  QString sql;      // its CREATE INDEX text, as the file held it
  int columns = 1;  // the columns of its key, the row id included
  friend bool operator==(const PendingIndex&, const PendingIndex&) = default;
};

// Records and drops the secondary indexes of tables() that a pull's pages scatter
// (inside the caller's transaction): all but those led by the row's id, which the pages
// fill at their end, and the partial ones, which hold a few rows. An index already
// recorded keeps its record.
void dropForBulk(sqlite::Connection& c);

// What is recorded and not built yet, in the order it was recorded.
QList<PendingIndex> pending(sqlite::Connection& c);

// The rows of a table, about (its largest row id: pulled rows are appended).
qint64 rowsOf(sqlite::Connection& c, const QString& table);

// How a build ended.
enum class Built { built, gaveWay };

// Where a build's time went, for the log and the benchmarks (steady clock, nanoseconds).
struct BuildTimes {
  qint64 longestQuietNs = 0;  // the longest stretch of the statement between two asks of giveWay
  qint64 commitNs = 0;        // its commit (with its record's delete)
  qint64 unwindNs = 0;        // from giveWay's true to the transaction rolled back
};

// Builds one recorded index in a transaction of its own (the statement, then its record
// dropped; the list itself with the last one). With `giveWay`, asked once the write lock
// is taken and then every few thousand steps of the statement, the build stops, rolled back whole, once it answers true; a
// rolled-back build leaves its record for the next try.
Built buildOne(sqlite::Connection& c, const PendingIndex& index, const std::function<bool()>& giveWay = {},
               BuildTimes* times = nullptr);

// Builds everything recorded, each in its own transaction (or the caller's), without
// giving way: the open of a file a process left so.
void buildAll(sqlite::Connection& c);

}  // namespace qirvane::deferred
