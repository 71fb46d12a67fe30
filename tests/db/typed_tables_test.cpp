// The generated tables of AppDb run on its own connection: their writes join its
// transactions and reach its watched reads.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/db/app_db.h"
#include "core/db/row_writes.h"
#include "db/tables/businesses.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Checks that a typed table and AppDb act as one: a row inserted through the table must obey
// AppDb's transaction and wake AppDb's watch. This helper reads the names back through the table's
// own connection, and it serves both as the body of the watch and as the direct check inside and
// after a transaction.
QStringList businessNames(db::BusinessesTable& table) {
  QStringList out;
  auto st = table.database()->prepare(QStringLiteral("SELECT * FROM businesses ORDER BY name"));
  const db::BusinessesTable::Reader reader(*st);
  while (st->step()) out << reader.read().name();
  return out;
}

TEST(AppDbTypedTables, WritesJoinTheTransactionAndWakeWatches) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/typed.sqlite"), QStringLiteral("typed"));
  db::BusinessesTable& table = db->businesses();
  // Compares addresses, not contents. On a second connection the inserts would stand outside
  // db->transaction() and a rollback would not undo them.
  ASSERT_EQ(table.database(), &db->connection()) << "the typed tables use the database's own connection";

  auto names = db->watch<QStringList>([&] { return businessNames(table); });
  QObject ctx;
  std::vector<QStringList> seen;
  names->listen(&ctx, [&](const QStringList& v) { seen.push_back(v); });
  auto spin = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };

  db->transaction([&] {
    rows::insert<db::BusinessesTable>(*table.database(), db::BusinessesCompanion::insert(QStringLiteral("b1"), QStringLiteral("u"), QStringLiteral("Alpha")));
  });
  spin();
  // The insert succeeds and is read back before the throw, so what is tested is the undoing of a
  // finished write. The exception must also reach the caller after the rollback.
  EXPECT_THROW(db->transaction([&] {
    rows::insert<db::BusinessesTable>(*table.database(), db::BusinessesCompanion::insert(QStringLiteral("b2"), QStringLiteral("u"), QStringLiteral("Beta")));
    EXPECT_EQ(businessNames(table), (QStringList{"Alpha", "Beta"})) << "visible inside its own transaction";
    throw std::runtime_error("the action failed");
  }),
               std::runtime_error);
  spin();

  EXPECT_EQ(seen, (std::vector<QStringList>{{}, {"Alpha"}})) << "one wake-up for the commit, none for the rollback";
  EXPECT_EQ(businessNames(table), QStringList{"Alpha"}) << "the failed write was rolled back";
  // The watch names no table itself; it has to learn from the reads made in its body that
  // businesses concerns it.
  EXPECT_TRUE(names->readTables().contains(QStringLiteral("businesses")));
}

}  // namespace
