// A table's next page is asked for as soon as a full page arrives, and stored after it:
// the request goes out before the current page is stored, pages are stored in order with
// the cursor after each, and a page that fails stops the table with its earlier pages'
// cursor kept and the page asked for ahead dropped (never stored, its error not counted);
// an engine that goes while such a request is under way leaves nothing behind.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/sync_catalogue.h"
#include "core/db/transaction.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_engine_parts.h"
#include "core/util/errors.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "sync/fake_session.h"
#include "support/event_wait.h"
#include "support/fresh_db.h"
#include "support/wal_growth.h"

namespace qirvane {
namespace {

using test::await;

constexpr int kTagsPage = 500;  // the tags table's page size

// Records each tags request with what the device had stored of the table when it went
// out; can hold back one answer and fail another.
class RecordingBackend : public test::FakeBackendClient {
 public:
  std::function<QString()> storedNow;  // the device's stored tags and cursor, as text
  QStringList events;
  int failRequest = -1;  // the number of the tags request that fails
  int delayMs = 0;       // how long each tags request takes
  QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options) override {
    if (query.table != QLatin1String("tags")) return FakeBackendClient::select(std::move(query), std::move(options));
    const int n = requests++;
    events << QStringLiteral("request %1 after %2 with %3")
                  .arg(n)
                  .arg(query.after ? query.after->id : QStringLiteral("-"))
                  .arg(storedNow ? storedNow() : QString());
    if (n == failRequest) failNext(QStringLiteral("PGRST500"));
    if (delayMs > 0) delayNext(delayMs);
    return track(FakeBackendClient::select(std::move(query), std::move(options)));
  }
  int requests = 0;
  int finished = 0;  // tags requests answered, failed or cancelled

 private:
  QCoro::Task<QList<Payload>> track(QCoro::Task<QList<Payload>> call) {
    struct Count {
      int* n;
      ~Count() { ++*n; }
    } count{&finished};
    co_return co_await call;
  }
};

// Turns the event loop until every tags request has ended.
void untilAnswered(const RecordingBackend& client) {
  for (int i = 0; i < 2000 && client.finished < client.requests; ++i) test::waitForEvents();
  ASSERT_EQ(client.finished, client.requests);
}

QString tagId(int i) { return QStringLiteral("t%1").arg(i, 5, 10, QLatin1Char('0')); }

Payload tagRow(int i, const QString& stamp) {
  Payload p;
  p.set(QStringLiteral("id"), tagId(i))
      .set(QStringLiteral("business_id"), QStringLiteral("b1"))
      .set(QStringLiteral("name"), QStringLiteral("tag %1").arg(i))
      .set(QStringLiteral("position"), i)
      .set(QStringLiteral("created_at"), QStringLiteral("2026-03-01T10:00:00.000Z"))
      .set(QStringLiteral("updated_at"), QStringLiteral("2026-03-01T10:00:00.000Z"))
      .set(QStringLiteral("server_updated_at"), stamp);
  return p;
}

class PageAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { start(QStringLiteral("a")); }
  void start(const QString& name) {
    engine.reset();
    db = test::openNewDb(dir.filePath(name + QStringLiteral(".sqlite")), name);
    test::restoreHourSession(client, QStringLiteral("u1"));
    for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) client.table(t.table);  // every other table empty
    client.storedNow = [this] {
      return QStringLiteral("%1 rows, cursor %2")
          .arg(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags")))
          .arg(db->pullCursorFor(QStringLiteral("tags")) ? db->pullCursorFor(QStringLiteral("tags"))->id : QStringLiteral("-"));
    };
    engine = std::make_unique<SyncEngine>(*db, client);
  }
  // Rows 0 .. n-1, stamped one microsecond apart; the stamp at `badStampAt` cannot be read.
  void serve(int n, int badStampAt = -1) {
    for (int i = 0; i < n; ++i)
      client.table(QStringLiteral("tags"))
          << tagRow(i, QStringLiteral("2026-03-01T10:00:00.%1Z").arg(i + 1, 6, 10, QLatin1Char('0')) +
                           (i == badStampAt ? QStringLiteral(" (no time)") : QString()));  // sorts in its place
  }
  qint64 storedTags() { return query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags")); }
  QString cursorId() {
    const auto c = db->pullCursorFor(QStringLiteral("tags"));
    return c ? c->id : QString();
  }

  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  RecordingBackend client;
  std::unique_ptr<SyncEngine> engine;
};

TEST_F(PageAheadTest, TheNextPageIsAskedForBeforeTheCurrentOneIsStored) {
  serve(2 * kTagsPage + 7);
  client.delayMs = 150;  // each answer comes after the page before it is stored
  const SyncReport r = await(engine->pull());
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  // Each request carries the keyset its page's predecessor's last row gives, and goes
  // out while that page is still unstored; each page's cursor is its last row.
  EXPECT_EQ(client.events, (QStringList{QStringLiteral("request 0 after - with 0 rows, cursor -"),
                                        QStringLiteral("request 1 after %1 with 0 rows, cursor -").arg(tagId(kTagsPage - 1)),
                                        QStringLiteral("request 2 after %1 with %2 rows, cursor %3")
                                            .arg(tagId(2 * kTagsPage - 1))
                                            .arg(kTagsPage)
                                            .arg(tagId(kTagsPage - 1))}));
  EXPECT_EQ(storedTags(), 2 * kTagsPage + 7);
  EXPECT_EQ(cursorId(), tagId(2 * kTagsPage + 6));
  // The next pull starts from the stored cursor.
  client.events.clear();
  ASSERT_TRUE(await(engine->pull()).ok());
  ASSERT_EQ(client.events.size(), 1);
  EXPECT_TRUE(client.events[0].startsWith(QStringLiteral("request 3 after %1 ").arg(tagId(2 * kTagsPage + 6))));
}

TEST_F(PageAheadTest, AFailedPageStopsTheTableAndItsAskedForNextPageIsDropped) {
  struct Case {
    const char* name;
    int failRequest;  // a tags request that fails: its page is not stored
    bool cursorWriteFails;  // the second page's cursor cannot be stored (its next page is under way)
    int badStampAt;   // a row whose stamp cannot be read: as a page's last row, its page is stored, its cursor not
    qint64 stored;
    int cursorRow;
  };
  const Case cases[] = {
      {"the third page's request fails", 2, false, -1, 2 * kTagsPage, 2 * kTagsPage - 1},
      {"the second page's cursor cannot be stored", -1, true, -1, 2 * kTagsPage, kTagsPage - 1},
      {"the second page's last stamp is unreadable", -1, false, 2 * kTagsPage - 1, 2 * kTagsPage - 1, kTagsPage - 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(QStringLiteral("case%1").arg(n++));
    client.table(QStringLiteral("tags")).clear();
    client.requests = client.finished = 0;
    client.failRequest = c.failRequest;
    client.delayMs = 100;  // a page asked for ahead is still under way when its table fails
    serve(3 * kTagsPage + 1, c.badStampAt);
    if (c.cursorWriteFails)
      db->connection().exec(QStringLiteral("CREATE TRIGGER refuse_cursor BEFORE UPDATE ON sync_cursors WHEN NEW.table_name = 'tags' "
                                           "AND NEW.cursor_v2 LIKE '%|%1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                .arg(tagId(2 * kTagsPage - 1)));
    const SyncReport r = await(engine->pull());
    ASSERT_EQ(r.errors.size(), 1) << r.toString().toStdString();
    EXPECT_TRUE(r.errors[0].startsWith(QStringLiteral("tags: "))) << r.errors[0].toStdString();
    EXPECT_EQ(storedTags(), c.stored);
    EXPECT_EQ(cursorId(), tagId(c.cursorRow));
    // A page asked for ahead ends without being stored.
    untilAnswered(client);
    EXPECT_EQ(storedTags(), c.stored);
    EXPECT_EQ(client.requests, c.cursorWriteFails ? 3 : c.failRequest >= 0 ? c.failRequest + 1 : 2);
    // Mended, the next pull goes on from the cursor to the end.
    client.failRequest = -1;
    db->connection().exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_cursor"));
    if (c.badStampAt >= 0)
      client.table(QStringLiteral("tags"))[c.badStampAt] =
          tagRow(c.badStampAt, QStringLiteral("2026-03-01T10:00:00.%1Z").arg(c.badStampAt + 1, 6, 10, QLatin1Char('0')));
    const SyncReport again = await(engine->pull());
    EXPECT_TRUE(again.ok()) << again.toString().toStdString();
    EXPECT_EQ(storedTags(), 3 * kTagsPage + 1);
  }
}

TEST_F(PageAheadTest, AnEngineThatGoesWhileThePageAheadIsAskedForLeavesNothingBehind) {
  serve(3 * kTagsPage);
  client.delayMs = 150;
  bool gone = false;
  QObject::connect(&db->changes(), &ChangeBus::committed, &client, [&](const QSet<QString>& tables) {
    if (gone || !tables.contains(QStringLiteral("tags"))) return;
    gone = true;
    // The first page is being stored; the second is asked for. The engine goes at the
    // next turn, out of its own write.
    QTimer::singleShot(0, &client, [&] { engine.reset(); });
  });
  auto pulled = engine->pull();
  for (int i = 0; i < 2000 && (!gone || engine); ++i) test::waitForEvents();
  ASSERT_FALSE(engine);
  untilAnswered(client);
  EXPECT_EQ(client.requests, 2);
  EXPECT_EQ(storedTags(), kTagsPage);  // the first page, whole: a page is one transaction
}

// A customer's pass ends by listing, page by page, the products, offers and variants its
// shops show. An engine that goes while the first list is under way asks for no more.
class ShowcaseBackend : public test::FakeBackendClient {
 public:
  QStringList idLists;            // the tables whose ids were listed
  std::function<void()> onFirst;  // called as the first list goes out
  QCoro::Task<QList<Payload>> select(TableQuery query, CallOptions options) override {
    if (query.columns == QLatin1String("id") && query.table != QLatin1String("businesses")) {
      idLists << query.table;
      if (idLists.size() == 1) {
        delayNext(100);
        if (onFirst) onFirst();
      }
    }
    return FakeBackendClient::select(std::move(query), std::move(options));
  }
};

TEST(ShowcaseCheckTest, AnEngineThatGoesWhileTheShowcaseIsListedAsksForNoMore) {
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("showcase.sqlite")), QStringLiteral("showcase"));
  db->connection().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'o1', 'Shop', 0, 0)"));
  ShowcaseBackend client;
  for (const sync::SyncTableEntry& t : sync::pullOrderedTables()) client.table(t.table);
  BackendSession session;
  session.accessToken = QStringLiteral("access");
  session.refreshToken = QStringLiteral("refresh");
  session.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
  session.user.id = QStringLiteral("c1");
  session.user.email = QStringLiteral("c1@") + customerLoginDomain();
  client.restoreSession(session);
  auto engine = std::make_unique<SyncEngine>(*db, client);
  client.onFirst = [&] { QTimer::singleShot(0, &client, [&] { engine.reset(); }); };
  auto pulled = engine->pull();
  for (int i = 0; i < 2000 && engine; ++i) test::waitForEvents();
  ASSERT_FALSE(engine);
  // Time for the held answer to come and for whatever would follow it.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 400) test::waitForEvents();
  EXPECT_EQ(client.idLists, QStringList{QStringLiteral("products")});
}

// A row of a page whose value does not fit its column is skipped and logged; the rest of
// the page is stored and the cursor moves past it.
TEST_F(PageAheadTest, ARowThatDoesNotFitIsSkippedAndTheRestOfItsPageStored) {
  serve(3);
  client.table(QStringLiteral("tags"))[1].json()["name"] = Payload::Json::array();
  QStringList lines;
  engine->logSink = [&](const QString& line) { lines << line; };
  const SyncReport r = await(engine->pull());
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(storedTags(), 2);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags WHERE id = ?"), tagId(1)), 0);
  EXPECT_EQ(cursorId(), tagId(2));
  EXPECT_EQ(lines.filter(QStringLiteral("pull tags: skipped bad row %1: ").arg(tagId(1))).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
}

// The pages of a pass run on one job connection, one after another in the order given
// (a temporary table made by the first is there for the rest, which fill it in turn);
// a page that fails rolls back alone and the next goes on; each page's tables are
// announced as it completes; once the database closes, pages fail with "cancelled".
TEST(PageJobTest, PagesRunInTurnOnOneConnectionUntilTheDatabaseCloses) {
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("pages.sqlite")), QStringLiteral("pages"));
  const auto codeOf = [](QCoro::Task<> task) {
    try {
      test::await(std::move(task), 30000);
    } catch (const AppError& e) {
      return e.code();
    }
    return QStringLiteral("none");
  };
  const auto tag = [](int i) {
    return [i](sqlite::Connection& c, const LongJobControl&) {
      runInTransaction(c, [&] {
        c.run(QStringLiteral("INSERT INTO temp.turns VALUES (?)"), i);
        c.run(QStringLiteral("INSERT INTO tags (id, business_id, name, position, created_at, updated_at) VALUES (?, 'b1', ?, ?, 0, 0)"),
              tagId(i), QStringLiteral("tag %1").arg(i), i);
        if (i == 3) throw AppError::withCode(QStringLiteral("bad_row"));
      });
    };
  };
  QStringList announced;
  QObject::connect(&db->changes(), &ChangeBus::committed, [&](const QSet<QString>& tables) {
    if (tables.contains(QStringLiteral("tags"))) announced << QStringLiteral("tags");
  });
  auto job = std::make_unique<sync::PageJob>(*db);
  EXPECT_EQ(codeOf(job->run([](sqlite::Connection& c, const LongJobControl&) { c.exec(QStringLiteral("CREATE TEMP TABLE turns (n)")); })),
            QStringLiteral("none"));
  // Given together: each waits for the one before it.
  std::vector<QCoro::Task<>> given;
  for (int i = 1; i <= 4; ++i) given.push_back(job->run(tag(i)));
  QStringList codes;
  for (auto& t : given) codes << codeOf(std::move(t));
  EXPECT_EQ(codes.join(QLatin1Char(' ')).toStdString(), "none none bad_row none");
  EXPECT_EQ(announced.size(), 3);
  QString turns;
  EXPECT_EQ(codeOf(job->run([&turns](sqlite::Connection& c, const LongJobControl&) {
              turns = query::scalar<QString>(c, QStringLiteral("SELECT group_concat(n, ' ') FROM (SELECT n FROM temp.turns ORDER BY rowid)"));
            })),
            QStringLiteral("none"));
  EXPECT_EQ(turns.toStdString(), "1 2 4");
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags")), 3);

  db->close();
  EXPECT_EQ(codeOf(job->run(tag(5))), QStringLiteral("cancelled"));
  job.reset();
}

// A write of the UI thread that waits for a page goes before the pages queued after it
// (other tables' pages), so it waits for one page at most: the next page finds it stored.
TEST(PageJobTest, AWriteWaitingForAPageGoesBeforeThePagesQueuedAfterIt) {
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("turn.sqlite")), QStringLiteral("turn"));
  sync::PageJob job(*db);
  std::atomic<bool> holding{false};
  QString seenBySecond;
  auto first = job.run([&](sqlite::Connection& c, const LongJobControl& control) {
    runInTransaction(c, [&] {
      c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES ('page', '1')"));
      holding = true;
      // The page holds its transaction until the UI thread's write waits for it, however
      // loaded the machine (a bound keeps a broken wait from hanging the test).
      const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (control.writerWaitedFor() == std::chrono::nanoseconds::zero() && std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    });
  });
  auto second = job.run([&](sqlite::Connection& c, const LongJobControl&) {
    seenBySecond = query::scalarOpt<QString>(c, QStringLiteral("SELECT value FROM app_settings WHERE key = 'ui'")).value_or(QStringLiteral("-"));
  });
  for (int i = 0; i < 2000 && !holding; ++i) test::waitForEvents();
  ASSERT_TRUE(holding);
  db->setSetting(QStringLiteral("ui"), QStringLiteral("written"));
  test::await(std::move(first), 30000);
  test::await(std::move(second), 30000);
  EXPECT_EQ(seenBySecond.toStdString(), "written");
}

// A page whose transaction takes long (each row held a millisecond on the job's
// connection) gives way to a write of the UI thread that begins meanwhile: the write
// waits far less than the page's transaction, and the page, rolled back, is written again
// whole after it. A run of writes holds a page back twice at most: it is stored while
// they go on.
TEST(PageJobTest, ALongPageGivesWayToAWaitingWriteAndIsWrittenAgainWhole) {
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("way.sqlite")), QStringLiteral("way"));
  const sync::SyncTableEntry& tags = *sync::findSyncTable(QStringLiteral("tags"));
  static constexpr int kRows = 300;
  static std::atomic<int> rowsWritten{0};
  rowsWritten = 0;
  sync::PageJob job(*db);
  test::await(job.run([](sqlite::Connection& c, const LongJobControl&) {
                ASSERT_EQ(sqlite3_create_function(
                              c.handle(), "held_row", 0, SQLITE_UTF8, nullptr,
                              [](sqlite3_context* ctx, int, sqlite3_value**) {
                                ++rowsWritten;
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                sqlite3_result_null(ctx);
                              },
                              nullptr, nullptr),
                          SQLITE_OK);
                c.exec(QStringLiteral("CREATE TEMP TRIGGER held AFTER INSERT ON main.tags BEGIN SELECT held_row(); END"));
              }),
              30000);
  const auto page = [&](int first) {
    QList<Payload> rows;
    for (int i = first; i < first + kRows; ++i) rows << tagRow(i, QStringLiteral("2026-03-01T10:00:00.000Z"));
    return job.run([&tags, rows](sqlite::Connection& c, const LongJobControl& control) {
      const sync::StoredPage stored = sync::storePulledPage(c, tags, rows, std::nullopt, std::nullopt, control);
      EXPECT_EQ(stored.stored.size(), kRows);
    });
  };
  const auto untilInside = [&](int rows) {
    for (int i = 0; i < 20000 && rowsWritten < rows; ++i) test::waitForEvents();
    ASSERT_GE(rowsWritten.load(), rows);
  };

  // One write in the middle of a page.
  auto first = page(0);
  untilInside(20);
  QElapsedTimer waited;
  waited.start();
  db->setSetting(QStringLiteral("ui"), QStringLiteral("written"));
  const qint64 writeMs = waited.elapsed();
  test::await(std::move(first), 60000);
  EXPECT_LT(writeMs, kRows / 2) << "the write waited for the page's transaction";
  EXPECT_GT(rowsWritten.load(), kRows) << "the page was not written again after the write";
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags")), kRows);
  EXPECT_EQ(db->getSetting(QStringLiteral("ui")).value_or(QString()).toStdString(), "written");

  // Writes one after another for as long as the page runs.
  rowsWritten = 0;
  int writes = 0;
  QTimer writer;
  writer.setInterval(2);
  QObject::connect(&writer, &QTimer::timeout, [&] {
    if (rowsWritten > 0) db->setSetting(QStringLiteral("ui"), QString::number(writes++));
  });
  writer.start();
  test::await(page(kRows), 60000);
  writer.stop();
  EXPECT_GT(writes, 3);
  EXPECT_LE(rowsWritten.load(), 3 * kRows);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM tags")), 2 * kRows);
}

// Pages that each commit megabytes of log have it copied into the file beside them; the
// copies never empty a log that grows meanwhile, so past its bound the job copies the
// rest and the log starts again: it stays bounded however much the pages write, and
// every row is in the file.
TEST(PageJobTest, ThePagesLogStaysBoundedWhileItIsCopiedBesideThem) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("log.sqlite"));
  auto db = test::openNewDb(path, QStringLiteral("log"));
  constexpr int kPages = 40, kRows = 300;
  const QString value(12 * 1024, QLatin1Char('v'));  // about 900 frames a page
  test::WalGrowth wal(path);
  {
    sync::PageJob job(*db);
    for (int p = 0; p < kPages; ++p) {
      test::await(job.run([p, value](sqlite::Connection& c, const LongJobControl&) {
                    runInTransaction(c, [&] {
                      for (int r = 0; r < kRows; ++r)
                        c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), QStringLiteral("k%1.%2").arg(p).arg(r),
                              value);
                    });
                  }),
                  30000);
      wal.sample();
    }
  }
  test::await(db->longJobsDone(), 30000);
  RecordProperty("largest_wal_bytes", std::to_string(wal.largest));
  RecordProperty("appended_wal_bytes", std::to_string(wal.appended));
  // Its bound (32 MB) and what the pages commit while the job waits for the copy.
  EXPECT_LT(wal.largest, 48ll * 1024 * 1024);
  EXPECT_GE(wal.restarts, 2);
  EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'k%'")),
            kPages * kRows);
}

}  // namespace
}  // namespace qirvane
