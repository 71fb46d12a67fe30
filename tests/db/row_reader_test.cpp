// A table's reader shares what repeats between the rows of one statement (a text whose
// bytes are the last row's, a time it has just converted): every row still reads as
// the plain conversions give it, in whatever local zone the statement runs.
#include <gtest/gtest.h>

#include <optional>

#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/time_util.h"
#include "db/tables/parties.h"
#include "support/time_zone.h"

using namespace qirvane;

namespace {

struct RowCase {
  const char* id;
  const char* business;
  const char* name;
  std::optional<const char*> email;  // nullopt: NULL
  qint64 created;
  qint64 updated;
  std::optional<qint64> deleted;
};

// Texts that repeat, come back, differ in bytes at the same length, empty against NULL,
// and not ASCII; times repeated within a row and down the column, before 1970, across
// daylight-saving changes, and more distinct ones in a row than a reader keeps.
const RowCase kRows[] = {
    {"p1", "b1", "Ali", std::nullopt, 0, 0, std::nullopt},
    {"p2", "b1", "Ali", "", 0, 1, 0},
    {"p3", "b1", "ilA", "", -1, -1, std::nullopt},
    {"p4", "b2", "", std::nullopt, -1, 1710054000, -1},
    {"p5", "b1", "", "a@b", 1710054000, 1710057600, 1710050400},
    {"p6", "b1", "Zoë ✓", "a@b", 1730613600, 1730617200, 1730610000},
    {"p7", "b1", "Zoë ✓", std::nullopt, 1700000000, 1720000000, 1740000000},
    {"p8", "b1", "Ali", "a@c", 1718000000, 1700000000, 1710054000},
    {"p9", "b1", "Alì", "a@c", 0, 1730613600, -1},
};

void fill(sqlite::Connection& c) {
  c.exec(QStringLiteral("CREATE TABLE t (seq INTEGER, id TEXT, business_id TEXT, name TEXT, email TEXT, created_at INTEGER, "
                        "updated_at INTEGER, deleted_at INTEGER)"));
  int seq = 0;
  for (const RowCase& r : kRows) {
    auto s = c.prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    s->bindAll(seq++, QString::fromUtf8(r.id), QString::fromUtf8(r.business), QString::fromUtf8(r.name),
               r.email ? std::optional<QString>(QString::fromUtf8(*r.email)) : std::nullopt, r.created, r.updated, r.deleted);
    s->run();
  }
}

const QString kSelect = QStringLiteral(
    "SELECT id, created_at, updated_at, deleted_at, business_id, 'customer' AS kind, name, email, 0 AS opening_balance_paisa, "
    "0 AS balance_paisa, 0 AS is_archived FROM t ORDER BY seq %1");

// The same instant, zone kind and local reading as the plain conversion.
void expectTime(const QDateTime& got, qint64 seconds, const char* what, const char* id) {
  const QDateTime want = fromUnixSeconds(seconds);
  EXPECT_EQ(got.toMSecsSinceEpoch(), want.toMSecsSinceEpoch()) << what << " of " << id;
  EXPECT_EQ(got.timeSpec(), want.timeSpec()) << what << " of " << id;
  EXPECT_EQ(got.offsetFromUtc(), want.offsetFromUtc()) << what << " of " << id;
  EXPECT_EQ(got.toString(Qt::ISODate), want.toString(Qt::ISODate)) << what << " of " << id;
}

void expectRow(const db::Party& p, const RowCase& r) {
  EXPECT_EQ(p.id(), QString::fromUtf8(r.id));
  EXPECT_EQ(p.businessId(), QString::fromUtf8(r.business)) << r.id;
  EXPECT_EQ(p.name(), QString::fromUtf8(r.name)) << r.id;
  EXPECT_FALSE(p.name().isNull()) << "an empty text is not a null one: " << r.id;
  ASSERT_EQ(p.email().has_value(), r.email.has_value()) << r.id;
  if (r.email) {
    EXPECT_EQ(*p.email(), QString::fromUtf8(*r.email)) << r.id;
  }
  EXPECT_EQ(p.kind(), QStringLiteral("customer"));
  expectTime(p.createdAt(), r.created, "created_at", r.id);
  expectTime(p.updatedAt(), r.updated, "updated_at", r.id);
  ASSERT_EQ(p.deletedAt().has_value(), r.deleted.has_value()) << r.id;
  if (r.deleted) expectTime(*p.deletedAt(), *r.deleted, "deleted_at", r.id);
  EXPECT_FALSE(p.serverUpdatedAt().has_value());
}

// The same cached statement read again after the local zone changed: no time of the
// earlier read is handed to the later one.
TEST(RowReader, RowsReadAsThePlainConversionsInEveryZone) {
  sqlite::Connection c;
  c.open(QStringLiteral(":memory:"), sqlite::OpenOptions{.wal = false});
  fill(c);
  for (const char* zone : {"Asia/Karachi", "America/New_York", "Europe/London", "UTC", "Asia/Karachi"}) {
    test::ScopedTimeZone tz(zone);
    const auto rows = query::queryList<db::PartiesTable>(c, kSelect.arg(QStringLiteral("ASC")));
    ASSERT_EQ(rows.size(), qsizetype(std::size(kRows))) << zone;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(zone);
      expectRow(rows[i], kRows[i]);
    }
  }
}

// Two statements over the same table stepped in turns on one thread, each with its
// reader: neither reads the other's values.
TEST(RowReader, ReadersOfOneTableInTurnsKeepTheirOwnValues) {
  test::ScopedTimeZone tz("America/New_York");
  sqlite::Connection c;
  c.open(QStringLiteral(":memory:"), sqlite::OpenOptions{.wal = false});
  fill(c);
  sqlite::Statement up = c.prepareUncached(kSelect.arg(QStringLiteral("ASC")));
  sqlite::Statement down = c.prepareUncached(kSelect.arg(QStringLiteral("DESC")));
  ASSERT_TRUE(up.step());
  ASSERT_TRUE(down.step());
  const db::PartiesTable::Reader upReader(up), downReader(down);
  const qsizetype n = qsizetype(std::size(kRows));
  for (qsizetype i = 0; i < n; ++i) {
    expectRow(upReader.read(), kRows[i]);
    expectRow(downReader.read(), kRows[n - 1 - i]);
    EXPECT_EQ(up.step(), i + 1 < n);
    EXPECT_EQ(down.step(), i + 1 < n);
  }
}

}  // namespace
