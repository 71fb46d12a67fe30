// The read helpers: typed rows, one row, one value, and lists bound into IN (...).
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "db/tables/tags.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Puts three tag rows, Alpha, Beta and Gamma, into the database before each test and reads them
// back through the query helpers. The caller writes the SQL, placeholders() supplies the text
// inside IN (...), and the list itself is passed as one argument among the scalars. The tests
// cover the edges of such reads: a list in the middle of the arguments, an empty list, a row that
// isn't there, a NULL aggregate and a query with more rows than the caller takes.
class QueryHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/query.sqlite"), QStringLiteral("query"));
    for (const auto& [id, name] : {std::pair{"t1", "Alpha"}, {"t2", "Beta"}, {"t3", "Gamma"}})
      db->connection().run(QStringLiteral("INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES (?, 'b', ?, 0, 0)"),
                           QString::fromLatin1(id), QString::fromLatin1(name));
  }
  std::unique_ptr<AppDb> db;
};

TEST_F(QueryHelpers, ListsBindInOrderBetweenScalars) {
  const QStringList ids{QStringLiteral("t3"), QStringLiteral("t1"), QStringLiteral("nope")};
  // The markers fill from left to right with b, t3, t1, nope, Gamma, so the list must sit between
  // the two scalars just as in the SQL. The name test then drops t3, and nope has no row, which
  // leaves t1.
  auto rows = query::queryList<db::TagsTable>(
      db->connection(),
      QStringLiteral("SELECT * FROM tags WHERE business_id = ? AND id IN (") + query::placeholders(ids.size()) +
          QStringLiteral(") AND name <> ? ORDER BY name"),
      QStringLiteral("b"), ids, QStringLiteral("Gamma"));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].id(), QStringLiteral("t1"));
}

TEST_F(QueryHelpers, EmptyListMatchesNothing) {
  EXPECT_EQ(query::placeholders(0), QStringLiteral("NULL"));
  // With no ids the text becomes IN (NULL), which is still valid SQL and holds no marker, so the
  // empty list has nothing to bind.
  auto rows = query::queryList<db::TagsTable>(
      db->connection(), QStringLiteral("SELECT * FROM tags WHERE id IN (") + query::placeholders(0) + QLatin1Char(')'),
      QStringList{});
  EXPECT_TRUE(rows.isEmpty());
  auto notIn = query::scalar<qint64>(
      db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags WHERE id NOT IN (") + query::placeholders(0) + QLatin1Char(')'),
      QStringList{});
  EXPECT_EQ(notIn, 0) << "NOT IN (NULL) is never true either: callers skip the condition for an empty list";
}

TEST_F(QueryHelpers, OneRowAndScalars) {
  auto one = query::queryOne<db::TagsTable>(db->connection(), QStringLiteral("SELECT * FROM tags WHERE id = ?"), QStringLiteral("t2"));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->name(), QStringLiteral("Beta"));
  EXPECT_FALSE(query::queryOne<db::TagsTable>(db->connection(), QStringLiteral("SELECT * FROM tags WHERE id = ?"), QStringLiteral("x")));
  // A NULL sum reads as 0; scalarOpt keeps the difference.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT SUM(position) FROM tags WHERE id = 'x'")), 0);
  EXPECT_FALSE(query::scalarOpt<qint64>(db->connection(), QStringLiteral("SELECT SUM(position) FROM tags WHERE id = 'x'")));
  // The query yields three rows and the helper takes the first, Gamma, leaving the rest unread.
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT name FROM tags ORDER BY name DESC")), QStringLiteral("Gamma"));
  // A cached read is reset after its first row, so the next write is not blocked by it.
  EXPECT_NO_THROW(db->transaction([&] { db->connection().run(QStringLiteral("DELETE FROM tags")); }));
}

}  // namespace
