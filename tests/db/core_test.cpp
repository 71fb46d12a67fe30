// The connection layer, transactions, operation groups and watched reads.
#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

#include <sqlite3.h>

#include "core/db/app_db.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

class DbCore : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/core.sqlite"), QStringLiteral("core"));
    db->connection().exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT);"
        "CREATE TABLE IF NOT EXISTS u (id INTEGER PRIMARY KEY, v TEXT);"
        "CREATE TABLE IF NOT EXISTS q (id INTEGER PRIMARY KEY, grp TEXT)"));
    connect();
  }
  void connect() {
    QObject::connect(&db->changes(), &ChangeBus::committed, &ctx, [this](const QSet<QString>& t) { announced.push_back(t); });
  }
  void insertQ() { db->connection().run(QStringLiteral("INSERT INTO q (grp) VALUES (?)"), AppDb::currentOpGroup()); }
  QStringList groups() {
    QStringList out;
    auto s = db->connection().prepare(QStringLiteral("SELECT grp FROM q ORDER BY id"));
    while (s->step()) out << (s->isNull(0) ? QStringLiteral("<null>") : s->text(0));
    return out;
  }
  qint64 count(const QString& table) {
    auto s = db->connection().prepare(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    s->step();
    const auto n = s->i64(0);
    s->reset();
    return n;
  }
  static void spin() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::unique_ptr<AppDb> db;
  QObject ctx;
  std::vector<QSet<QString>> announced;
};

TEST_F(DbCore, AccessSetsComeFromTheStatements) {
  struct Case {
    const char* sql;
    QSet<QString> reads;
    QSet<QString> writes;
  };
  const Case cases[] = {
      {"SELECT v FROM t WHERE id = 1", {"t"}, {}},
      {"SELECT COUNT(*) FROM u", {"u"}, {}},
      {"SELECT t.v FROM t JOIN u ON u.id = t.id", {"t", "u"}, {}},
      {"INSERT INTO t (v) SELECT v FROM u", {"u"}, {"t"}},
      {"DELETE FROM u", {}, {"u"}},
      {"UPDATE t SET v = 'x' WHERE id IN (SELECT id FROM u)", {"t", "u"}, {"t"}},
  };
  for (const auto& c : cases) {
    auto s = db->connection().prepareUncached(QString::fromUtf8(c.sql));
    EXPECT_EQ(s.access().reads, c.reads) << c.sql;
    EXPECT_EQ(s.access().writes, c.writes) << c.sql;
  }
}

TEST_F(DbCore, AnnouncesOnlyTablesActuallyChangedOncePerCommit) {
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO u (v) VALUES ('a')"));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], QSet<QString>{"u"});
  announced.clear();

  // An update that matches nothing changes nothing; a delete without WHERE counts.
  c.run(QStringLiteral("UPDATE t SET v = 'z' WHERE id = 999"));
  EXPECT_TRUE(announced.empty());
  db->transaction([&] {
    c.run(QStringLiteral("INSERT INTO t (v) VALUES ('x')"));
    c.run(QStringLiteral("DELETE FROM u"));
    EXPECT_TRUE(announced.empty()) << "nothing is announced before the commit";
  });
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], (QSet<QString>{"t", "u"}));
  announced.clear();

  // A rolled back transaction announces nothing; an undone savepoint drops its tables.
  EXPECT_THROW(db->transaction([&] {
    c.run(QStringLiteral("INSERT INTO t (v) VALUES ('y')"));
    throw std::runtime_error("boom");
  }), std::runtime_error);
  EXPECT_TRUE(announced.empty());
  db->transaction([&] {
    c.run(QStringLiteral("INSERT INTO t (v) VALUES ('y')"));
    try {
      db->transaction([&] {
        c.run(QStringLiteral("INSERT INTO u (v) VALUES ('y')"));
        throw std::runtime_error("inner");
      });
    } catch (const std::runtime_error&) {
    }
  });
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], QSet<QString>{"t"});
}

TEST_F(DbCore, NestedFailureUndoesOnlyTheInnerUnit) {
  auto& c = db->connection();
  db->transaction([&] {
    c.run(QStringLiteral("INSERT INTO t (v) VALUES ('outer')"));
    EXPECT_THROW(db->transaction([&] {
      c.run(QStringLiteral("INSERT INTO t (v) VALUES ('inner')"));
      throw std::runtime_error("inner fails");
    }), std::runtime_error);
    c.run(QStringLiteral("INSERT INTO t (v) VALUES ('after')"));
  });
  EXPECT_EQ(count(QStringLiteral("t")), 2);
  EXPECT_FALSE(c.inTransaction());
}

TEST_F(DbCore, OperationGroups) {
  insertQ();  // outside both wrappers
  EXPECT_FALSE(AppDb::currentOpGroup().has_value());
  db->transaction([&] { insertQ(); insertQ(); });
  db->transaction([&] { insertQ(); });
  db->asOneAction([&] {
    db->transaction([&] { insertQ(); });
    db->transaction([&] { db->transaction([&] { insertQ(); }); });
  });
  EXPECT_FALSE(AppDb::currentOpGroup().has_value());
  // A follow-up re-enters the group it captured.
  std::optional<QString> captured;
  db->transaction([&] { captured = AppDb::currentOpGroup(); insertQ(); });
  {
    OpGroupScope again(*captured);
    insertQ();
  }
  EXPECT_FALSE(AppDb::currentOpGroup().has_value());
  const QStringList g = groups();
  ASSERT_EQ(g.size(), 8);
  EXPECT_EQ(g[6], g[7]);
  EXPECT_NE(g[6], g[5]);
  EXPECT_EQ(g[0], QStringLiteral("<null>"));
  EXPECT_EQ(g[1], g[2]);
  EXPECT_NE(g[2], g[3]);
  EXPECT_EQ(g[4], g[5]);
  EXPECT_NE(g[3], g[4]);
  EXPECT_EQ(g[1].size(), 36);
  EXPECT_EQ(g[1].at(14), QLatin1Char('7'));
}

TEST_F(DbCore, AsOneActionIsOneTransaction) {
  auto& c = db->connection();
  // The second part of the action fails: the first part must not stay written.
  EXPECT_THROW(db->asOneAction([&] {
    db->transaction([&] { c.run(QStringLiteral("INSERT INTO t (v) VALUES ('khata')")); });
    db->transaction([&] {
      c.run(QStringLiteral("INSERT INTO u (v) VALUES ('payment')"));
      throw std::runtime_error("payment failed");
    });
  }), std::runtime_error);
  EXPECT_EQ(count(QStringLiteral("t")), 0);
  EXPECT_EQ(count(QStringLiteral("u")), 0);
}

// SQLite rolls the whole transaction back on an INSERT OR ROLLBACK conflict (as on a
// full disk or an I/O error). A body that catches the error of the inner unit must
// not go on writing outside any transaction: every later statement and unit of the
// action fails, the action reports the failure and nothing of it stays.
TEST_F(DbCore, AWholeRollbackInsideAnActionFailsEverythingUntilTheActionEnds) {
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO t (id, v) VALUES (1, 'kept')"));
  std::vector<std::string> laterFailures;
  EXPECT_THROW(db->asOneAction([&] {
    c.run(QStringLiteral("INSERT INTO u (v) VALUES ('first part')"));
    try {
      db->transaction([&] { c.run(QStringLiteral("INSERT OR ROLLBACK INTO t (id, v) VALUES (1, 'clash')")); });
      ADD_FAILURE() << "the conflict did not fail";
    } catch (const sqlite::SqliteError&) {
      // the body carries on, as a body that treats the inner unit as optional would
    }
    try {
      c.run(QStringLiteral("INSERT INTO u (v) VALUES ('after the loss')"));
    } catch (const sqlite::SqliteError& e) {
      laterFailures.push_back("statement");
      EXPECT_EQ(e.resultCode(), SQLITE_ABORT_ROLLBACK);
    }
    try {
      db->transaction([&] { insertQ(); });
    } catch (const sqlite::SqliteError&) {
      laterFailures.push_back("unit");
    }
  }), sqlite::SqliteError);
  EXPECT_EQ(laterFailures, (std::vector<std::string>{"statement", "unit"}));
  EXPECT_EQ(count(QStringLiteral("u")), 0) << "no part of the action stays";
  EXPECT_EQ(count(QStringLiteral("q")), 0);
  EXPECT_FALSE(c.inTransaction());
  EXPECT_EQ(c.openUnits(), 0);

  // The next action works as usual.
  db->asOneAction([&] { c.run(QStringLiteral("INSERT INTO u (v) VALUES ('next')")); });
  EXPECT_EQ(count(QStringLiteral("u")), 1);
}

// Values bound from a QVariant take the stored forms: times as floored unix seconds,
// a null text as NULL (an empty text stays a text).
TEST_F(DbCore, VariantBindingsStoreTimesAsSecondsAndNullTextAsNull) {
  auto& c = db->connection();
  struct Case {
    QVariant value;
    const char* type;
    QString text;
  };
  const Case cases[] = {
      {QVariant(QDateTime::fromMSecsSinceEpoch(1'700'000'000'999, Qt::UTC)), "integer", QStringLiteral("1700000000")},
      {QVariant(QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC)), "integer", QStringLiteral("-1")},
      {QVariant(QString()), "null", QString()},
      {QVariant(QStringLiteral("")), "text", QStringLiteral("")},
      {QVariant(QStringLiteral("x")), "text", QStringLiteral("x")},
      {QVariant(), "null", QString()},
  };
  for (const auto& k : cases) {
    auto s = c.prepareUncached(QStringLiteral("SELECT typeof(?1), CAST(?1 AS TEXT)"));
    s.bind(1, k.value);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), QString::fromLatin1(k.type)) << k.value.toString().toStdString();
    EXPECT_EQ(s.text(1), k.text) << k.value.toString().toStdString();
    s.reset();
  }
}

TEST_F(DbCore, FinishedStatementsAreResetAndTheCacheIsBounded) {
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO t (v) VALUES ('a'), ('b')"));
  {
    auto s = c.prepare(QStringLiteral("SELECT v FROM t"));
    while (s->step()) {
    }
    EXPECT_FALSE(sqlite3_stmt_busy(s->handle())) << "a finished read must not hold its snapshot";
    // A statement left in the middle is reset when released.
    auto r = c.prepare(QStringLiteral("SELECT v FROM t ORDER BY v"));
    ASSERT_TRUE(r->step());
    EXPECT_TRUE(sqlite3_stmt_busy(r->handle()));
  }
  sqlite3_stmt* st = nullptr;
  int busy = 0;
  while ((st = sqlite3_next_stmt(c.handle(), st))) busy += sqlite3_stmt_busy(st);
  EXPECT_EQ(busy, 0);
  for (int i = 0; i < 200; ++i) c.run(QStringLiteral("SELECT %1").arg(i));
  EXPECT_LE(c.cachedStatementCount(), 64);
  // The same text used while it is still stepping gets its own statement.
  auto outer = c.prepare(QStringLiteral("SELECT v FROM t ORDER BY v"));
  ASSERT_TRUE(outer->step());
  auto inner = c.prepare(QStringLiteral("SELECT v FROM t ORDER BY v"));
  ASSERT_TRUE(inner->step());
  EXPECT_TRUE(outer->step());
  EXPECT_EQ(outer->text(0), QStringLiteral("b"));
}

TEST_F(DbCore, WatchRerunsQueuedCoalescedAndOnlyForItsTables) {
  auto& c = db->connection();
  int runs = 0;
  auto w = db->watch<qint64>([&] {
    ++runs;
    return count(QStringLiteral("t"));
  });
  std::vector<qint64> seen;
  QObject listener;
  w->listen(&listener, [&](const qint64& n) { seen.push_back(n); });
  EXPECT_EQ(seen, std::vector<qint64>{0});
  EXPECT_EQ(w->readTables(), QSet<QString>{"t"});

  c.run(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
  c.run(QStringLiteral("INSERT INTO t (v) VALUES ('b')"));
  EXPECT_EQ(seen.size(), 1u) << "never delivered inside the writer's call stack";
  spin();
  EXPECT_EQ(seen, (std::vector<qint64>{0, 2})) << "two commits, one re-run";
  EXPECT_EQ(runs, 2);

  c.run(QStringLiteral("INSERT INTO u (v) VALUES ('x')"));
  spin();
  EXPECT_EQ(runs, 2) << "a table it does not read";

  // Nobody listens: no re-run until someone listens again.
  w->unlisten(1);
  c.run(QStringLiteral("DELETE FROM t"));
  spin();
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(w->value(), 0);
  EXPECT_EQ(runs, 3);
}

// A read made between a commit and its delivery turn (value(), a new listener) must
// not swallow the new value for the listeners already there, nor give anyone a value
// twice.
TEST_F(DbCore, ReadsBeforeTheDeliveryTurnKeepEveryListenerInformedOnce) {
  auto& c = db->connection();
  auto w = db->watch<qint64>([&] { return count(QStringLiteral("t")); });
  std::vector<qint64> first, second;
  QObject a, b;
  w->listen(&a, [&](const qint64& n) { first.push_back(n); });

  c.run(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
  EXPECT_EQ(w->value(), 1) << "a direct read sees the commit at once";
  spin();
  EXPECT_EQ(first, (std::vector<qint64>{0, 1}));

  c.run(QStringLiteral("INSERT INTO t (v) VALUES ('b')"));
  w->listen(&b, [&](const qint64& n) { second.push_back(n); });
  EXPECT_EQ(second, std::vector<qint64>{2}) << "a new listener gets the current value at once";
  spin();
  EXPECT_EQ(first, (std::vector<qint64>{0, 1, 2}));
  EXPECT_EQ(second, std::vector<qint64>{2}) << "and not a second time";

  c.run(QStringLiteral("DELETE FROM t"));
  spin();
  EXPECT_EQ(first, (std::vector<qint64>{0, 1, 2, 0}));
  EXPECT_EQ(second, (std::vector<qint64>{2, 0}));
}

TEST_F(DbCore, ListenerEndsWithItsContext) {
  auto w = db->watch<qint64>([&] { return count(QStringLiteral("t")); });
  int calls = 0;
  {
    QObject listener;
    w->listen(&listener, [&](const qint64&) { ++calls; });
    EXPECT_EQ(w->listenerCount(), 1);
  }
  EXPECT_EQ(w->listenerCount(), 0);
  db->connection().run(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
  spin();
  EXPECT_EQ(calls, 1);
}

#ifndef NDEBUG
// A debug build stops when an event loop turns inside a transaction, and only then.
TEST_F(DbCore, EventLoopInsideATransactionStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QCoreApplication::processEvents();
  EXPECT_DEATH({ db->transaction([&] { QCoreApplication::processEvents(); }); },
               "an event loop turned while a database transaction was open");
}
#endif

}  // namespace

// The library's allocation counters take one process-wide lock on every allocation of
// every connection, so they must be off however the first database of a run is opened.
// The case runs in a fresh process of its own, where opening the app's database is the
// first thing to touch the library.
TEST(DbLibrary, AllocationCountersAreOffOnceTheAppsDatabaseIsOpen) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto db = AppDb::openFile(test::testDir() + QStringLiteral("/counters.sqlite"), QStringLiteral("counters"));
        db->connection().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS c (v TEXT); INSERT INTO c VALUES ('x')"));
        std::exit(sqlite3_memory_used() == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}
