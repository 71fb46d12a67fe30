// The scheduler's triggers on virtual time, and the realtime service's handling of
// row changes, sync pings and chat-message hints.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "core/sync/realtime_service.h"
#include "core/sync/sync_scheduler.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "db/tables/parties.h"
#include "two_devices.h"
#include "fake_session.h"
#include "support/event_wait.h"
#include "support/fake_backend_client.h"
#include "support/fresh_db.h"
#include "support/log_lines.h"

namespace qirvane {
namespace {

using test::await;
using test::TwoDevicesTest;

void turn() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = AppDb::openFile(dir.filePath(QStringLiteral("s.sqlite")), QStringLiteral("s"));
    BackendSettings s;
    s.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    s.apiKey = "k";
    s.sessionFile = dir.filePath(QStringLiteral("none.json"));
    client = std::make_unique<HttpBackendClient>(s);  // nobody signed in: runs end at once
    engine = std::make_unique<SyncEngine>(*db, *client);
    SyncScheduler::Services services;
    services.touchPresence = [this] { ++presence; };
    services.pendingMedia = [this] { return photos; };
    scheduler = std::make_unique<SyncScheduler>(*engine, services);
  }
  void queue(int n) {
    for (int i = 0; i < n; ++i)
      db->connection().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('parties', ?, '{}')"),
                           QStringLiteral("r%1").arg(next++));
    turn();
  }

  ScopedVirtualTime time;
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<SyncEngine> engine;
  std::unique_ptr<SyncScheduler> scheduler;
  int presence = 0;
  int photos = 0;
  int next = 0;
};

TEST_F(SchedulerTest, WaitingChangesKickAtStartAgainAfterTheDebounceAndArmTheRetry) {
  queue(3);
  scheduler->start();
  EXPECT_EQ(scheduler->kicks(), 1);
  EXPECT_EQ(presence, 1);
  EXPECT_TRUE(scheduler->retryArmed());
  time.advance(299);
  EXPECT_EQ(scheduler->kicks(), 1);
  time.advance(1);
  EXPECT_EQ(scheduler->kicks(), 2);
  // Five changes 100 ms apart: one kick, 300 ms after the fifth.
  for (int i = 0; i < 5; ++i) {
    queue(1);
    time.advance(100);
  }
  EXPECT_EQ(scheduler->kicks(), 2);
  time.advance(200);
  EXPECT_EQ(scheduler->kicks(), 3);
  // The retry ticks every 300 s while changes wait; presence every 120 s.
  time.advance(SyncScheduler::kRetryMs - 400);
  EXPECT_EQ(scheduler->kicks(), 4);
  EXPECT_EQ(presence, 3);
  // Rows pushed: a falling count never kicks and the retry stops.
  db->connection().run(QStringLiteral("DELETE FROM outbox"));
  turn();
  EXPECT_EQ(scheduler->kicks(), 4);
  EXPECT_FALSE(scheduler->retryArmed());
  time.advance(SyncScheduler::kRetryMs);
  EXPECT_EQ(scheduler->kicks(), 4);
  scheduler->dispose();
  queue(1);
  time.advance(1000);
  EXPECT_EQ(scheduler->kicks(), 4);
}

TEST_F(SchedulerTest, OnlyAReturnOfTheNetworkAndOfTheAppKick) {
  scheduler->start();
  EXPECT_EQ(scheduler->kicks(), 1);
  EXPECT_FALSE(scheduler->retryArmed());  // nothing waits
  scheduler->connectivityChanged(true);   // the first event never kicks
  scheduler->connectivityChanged(true);
  EXPECT_EQ(scheduler->kicks(), 1);
  scheduler->connectivityChanged(false);
  scheduler->connectivityChanged(true);
  EXPECT_EQ(scheduler->kicks(), 2);
  scheduler->appResumed();
  EXPECT_EQ(scheduler->kicks(), 3);
  EXPECT_EQ(presence, 2);
  photos = 1;  // a waiting photo keeps the retry armed
  scheduler->mediaQueueChanged();
  EXPECT_TRUE(scheduler->retryArmed());
}

class SchedulerCatchUpTest : public TwoDevicesTest {};

TEST_F(SchedulerCatchUpTest, AChangeWrittenWhileARunPullsGoesOutWithOneMoreRun) {
  await(one.engine->syncNow(), 60000);  // the business is on the backend
  // Virtual time: no debounce or retry fires unless the test moves the clock.
  ScopedVirtualTime time;
  SyncScheduler scheduler(*one.engine);
  scheduler.start();
  auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) qirvane::test::waitForEvents();
    return done();
  };
  ASSERT_TRUE(waitFor([&] { return !one.engine->isRunning(); }));
  // The run pushes the first change; before it pulls, the shopkeeper writes another
  // and the app comes back to the front, which kicks while the run is still going.
  bool wrote = false;
  one.engine->afterPush = [&]() -> QCoro::Task<> {
    if (!wrote) {
      wrote = true;
      party(one, QStringLiteral("p-late"), QStringLiteral("Written during the pull"));
      scheduler.appResumed();
    }
    co_return;
  };
  party(one, QStringLiteral("p-first"), QStringLiteral("First"));
  turn();
  time.advance(SyncScheduler::kDebounceMs);
  ASSERT_TRUE(waitFor([&] { return wrote && outboxRows(one) == 0; })) << "the later change waited for the retry";
  // The run that pushed it ends with its pull.
  ASSERT_TRUE(waitFor([&] { return !one.engine->isRunning(); }));
  scheduler.dispose();
  one.engine->afterPush = nullptr;
}

// A change written while the backend cannot be reached is tried again after a short
// back-off that grows (5 s, then 10 s), not after the five minutes of the retry; when
// the backend answers again anywhere, a run starts at once and the change reaches the
// other device.
TEST_F(SchedulerCatchUpTest, AWriteWithoutNetworkIsRetriedSoonAndAtOnceWhenTheBackendAnswers) {
  await(one.engine->syncNow(), 60000);
  ScopedVirtualTime time;
  SyncScheduler scheduler(*one.engine);
  QObject::connect(one.client.get(), &BackendClient::reached, &scheduler, &SyncScheduler::backendReached);
  auto waitFor = [](const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 20000) qirvane::test::waitForEvents();
    return done();
  };
  scheduler.start();
  ASSERT_TRUE(waitFor([&] { return !one.engine->isRunning(); }));
  EXPECT_EQ(scheduler.backoffMs(), 0);  // nothing waits

  // The backend drops every request: the network is gone.
  localbackend::Fault away;
  away.pathPrefix = QStringLiteral("/");
  away.times = 1000;
  away.drop = true;
  server->addFault(away);
  party(one, QStringLiteral("p-away"), QStringLiteral("Written offline"));
  turn();
  time.advance(SyncScheduler::kDebounceMs);
  const int first = scheduler.kicks();
  ASSERT_TRUE(waitFor([&] { return scheduler.backoffMs() == SyncScheduler::kBackoffFirstMs; }));
  EXPECT_EQ(one.engine->status().value().phase, SyncStatus::Phase::waitingForNetwork);
  time.advance(SyncScheduler::kBackoffFirstMs - 1);
  EXPECT_EQ(scheduler.kicks(), first);
  time.advance(1);
  EXPECT_EQ(scheduler.kicks(), first + 1);
  ASSERT_TRUE(waitFor([&] { return scheduler.backoffMs() == 2 * SyncScheduler::kBackoffFirstMs; }));
  EXPECT_EQ(outboxRows(one), 1);

  // The backend is back: the next answer it gives (here the other device's run)
  // starts a run on this device at once.
  server->clearFaults();
  const int before = scheduler.kicks();
  await(two.engine->syncNow(), 60000);
  EXPECT_EQ(scheduler.kicks(), before);  // another client's answer is not this app's
  await(one.client->refreshSession());
  ASSERT_TRUE(waitFor([&] { return outboxRows(one) == 0 && !one.engine->isRunning(); }));
  EXPECT_GT(scheduler.kicks(), before);
  // The engine is idle as soon as its run ends; the scheduler hears of that end on a
  // later turn of the event loop. Virtual time stands still, so the back-off cannot
  // fire meanwhile: only the run's end clears it.
  EXPECT_TRUE(waitFor([&] { return scheduler.backoffMs() == 0; }))
      << "the back-off is still armed after a run that reached the backend: " << scheduler.backoffMs();
  await(two.engine->syncNow(), 60000);
  EXPECT_EQ(rowsOf(two, QStringLiteral("parties")), 1);
  scheduler.dispose();
}

class RealtimeTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    // The channel's status as the service logs it ("[realtime] biz:... status=..."),
    // with the reason the channel gave after " err=".
    log_.emplace([this](const QString& line) {
      const qsizetype at = line.indexOf(QLatin1String(" status="));
      if (!line.startsWith(QLatin1String("[realtime] ")) || at < 0) return;
      status = line.mid(at + 8);
      const qsizetype err = status.indexOf(QLatin1String(" err="));
      error = err < 0 ? QString() : status.mid(err + 5);
      if (err >= 0) status.truncate(err);
    });
  }
  void TearDown() override { log_.reset(); }
  static bool within(int ms, const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) qirvane::test::waitForEvents();
    return done();
  }
  bool hasParty(test::Device& d, const QString& id) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ?"), id) == 1;
  }
  QString status;  // the last status of a channel
  QString error;   // and the reason it gave, if any
  std::optional<test::LogLines> log_;
};

// The device that made the business joins its channel before the business reaches the
// backend, which refuses the join. The run that uploads the business row joins it at
// once (its own retry is a minute away here), and changes of another device arrive live.
TEST_F(RealtimeTest, AJoinRefusedBeforeTheBusinessWasUploadedIsTriedAgainRightAfterItsPush) {
  one.client->setRealtimeTiming({25000, 60000, 180000});
  RealtimeService rt(*one.client, *one.engine);
  rt.subscribe(biz);
  ASSERT_TRUE(within(10000, [&] { return status == QLatin1String("CHANNEL_ERROR"); })) << status.toStdString();
  EXPECT_EQ(error, QStringLiteral("42501")) << "the refusal's reason is logged with its status";
  ASSERT_TRUE(await(one.engine->syncNow()).ok());
  ASSERT_TRUE(within(10000, [&] { return status == QLatin1String("SUBSCRIBED"); })) << status.toStdString();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  await(two.engine->syncNow());
  party(two, QStringLiteral("p-live"), QStringLiteral("Live"));
  ASSERT_TRUE(await(two.engine->syncNow()).ok());
  EXPECT_TRUE(within(10000, [&] { return hasParty(one, QStringLiteral("p-live")); }));
  rt.unsubscribe();
}

// The backend goes away and comes back while another device writes: the channel joins
// again by itself and the pull that follows brings what it missed, with no run asked.
TEST_F(RealtimeTest, AfterTheBackendWasAwayTheChannelJoinsAgainAndPullsWhatItMissed) {
  converge();
  two.client->setRealtimeTiming({25000, 3000, 3000});  // the upload comes first
  RealtimeService rt(*two.client, *two.engine);
  rt.subscribe(biz);
  ASSERT_TRUE(within(10000, [&] { return status == QLatin1String("SUBSCRIBED"); }));
  const quint16 port = QUrl(server->baseUrl()).port();
  server.reset();
  ASSERT_TRUE(within(10000, [&] { return status != QLatin1String("SUBSCRIBED"); }));
  EXPECT_FALSE(error.isEmpty()) << "a drop says why: " << status.toStdString();
  party(one, QStringLiteral("p-missed"), QStringLiteral("Written meanwhile"));
  server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
  ASSERT_EQ(server->start(port), port);
  ASSERT_TRUE(await(one.engine->syncNow()).ok());  // uploaded before the other joins again
  EXPECT_FALSE(hasParty(two, QStringLiteral("p-missed")));
  EXPECT_TRUE(within(15000, [&] { return hasParty(two, QStringLiteral("p-missed")); }));
  rt.unsubscribe();
}

TEST_F(RealtimeTest, AChatMessageBroadcastIsOnlyAHintToPull) {
  converge();
  RealtimeService rt(*two.client, *two.engine);
  rt.subscribe(biz);
  Payload row;
  row.set(QStringLiteral("id"), QStringLiteral("m1")).set(QStringLiteral("business_id"), biz);
  row.set(QStringLiteral("body"), QStringLiteral("forged")).set(QStringLiteral("sender_id"), owner);
  Payload msg;
  msg.set(QStringLiteral("row"), row);
  rt.onBroadcast(msg);
  EXPECT_EQ(rowsOf(two, QStringLiteral("messages")), 0);  // never written from the broadcast
  EXPECT_TRUE(rt.pullScheduled());
  rt.unsubscribe();
  rt.subscribe(biz);
  Payload foreign = msg;
  foreign.json()["row"]["business_id"] = "elsewhere";
  rt.onBroadcast(foreign);
  EXPECT_FALSE(rt.pullScheduled());
  // A ping of this business pulls; one of another business does not.
  Payload ping;
  ping.set(QStringLiteral("biz"), QStringLiteral("elsewhere"));
  rt.onSyncPing(ping);
  EXPECT_FALSE(rt.pullScheduled());
  ping.set(QStringLiteral("biz"), biz);
  rt.onSyncPing(ping);
  EXPECT_TRUE(rt.pullScheduled());
  // The subscription installs the engine's after-push hook and removes only its own.
  EXPECT_TRUE(bool(two.engine->afterPush));
  rt.unsubscribe();
  EXPECT_FALSE(bool(two.engine->afterPush));
}

TEST_F(RealtimeTest, ALiveChangeIsStoredUnlessTheRowWaitsInTheOutbox) {
  party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
  party(one, QStringLiteral("p2"), QStringLiteral("Bilal"));
  converge();
  RealtimeService rt(*two.client, *two.engine);
  two.db->transaction([&] {
    db::PartiesCompanion c;
    c.id = QStringLiteral("p2");
    c.name = QStringLiteral("Local");
    OutboxTx(*two.db).update<db::PartiesTable>(c);
  });
  auto serverRow = [&](const QString& id, const QString& name) {
    TableQuery q;
    q.table = QStringLiteral("parties");
    q.filters << RowFilter::eq(QStringLiteral("id"), id);
    Payload p = await(one.client->select(q)).first();
    p.set(QStringLiteral("name"), name);
    // A live frame is a newer version than the one the pull stored.
    const QDateTime stamp = *parseIsoLenient(p.str(QStringLiteral("server_updated_at")));
    p.set(QStringLiteral("server_updated_at"), isoUtc(stamp.addSecs(1)));
    return p;
  };
  await(rt.onChange(QStringLiteral("parties"), QStringLiteral("UPDATE"), serverRow(QStringLiteral("p1"), QStringLiteral("Live"))));
  await(rt.onChange(QStringLiteral("parties"), QStringLiteral("UPDATE"), serverRow(QStringLiteral("p2"), QStringLiteral("Live"))));
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p1'")), QStringLiteral("Live"));
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p2'")), QStringLiteral("Local"));
  EXPECT_EQ(outboxRows(two), 1);  // a live change queues nothing
  EXPECT_TRUE(rt.pullScheduled());
  two.engine->setRestoring(true);
  rt.unsubscribe();
  await(rt.onChange(QStringLiteral("parties"), QStringLiteral("UPDATE"), serverRow(QStringLiteral("p1"), QStringLiteral("Paused"))));
  EXPECT_FALSE(rt.pullScheduled());
}

// Late rows: a pull page and a live frame meet on one party row. The device keeps the
// stamp in whole seconds, the backend in microseconds.
class LateRowTest : public RealtimeTest {
 protected:
  // The server's row of p1 under another name and stamp (unix microseconds).
  Payload version(const QString& name, qint64 micros) {
    TableQuery q;
    q.table = QStringLiteral("parties");
    q.filters << RowFilter::eq(QStringLiteral("id"), QStringLiteral("p1"));
    Payload p = await(one.client->select(q)).first();
    p.set(QStringLiteral("name"), name).set(QStringLiteral("server_updated_at"), isoUtcMicros(micros));
    return p;
  }
  void pulled(const Payload& row) {
    two.db->transaction([&] { sync::findSyncTable(QStringLiteral("parties"))->apply(*two.db, row); });
  }
  QString nameOnTwo() {
    return query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = 'p1'"));
  }
};

TEST_F(LateRowTest, ALiveFrameOlderThanThePulledRowIsDropped) {
  party(one, QStringLiteral("p1"), QStringLiteral("v1"));
  converge();
  RealtimeService rt(*two.client, *two.engine);
  const qint64 second = 2'000'000'000LL * 1'000'000;  // a whole second, in microseconds
  struct Case {
    const char* what;
    qint64 v2Micros;
  };
  for (const Case& c : {Case{"same second", second + 200'000}, Case{"an earlier second", second - 800'000}}) {
    SCOPED_TRACE(c.what);
    pulled(version(QStringLiteral("v3"), second + 700'000));
    await(rt.onChange(QStringLiteral("parties"), QStringLiteral("UPDATE"), version(QStringLiteral("v2"), c.v2Micros)));
    EXPECT_EQ(nameOnTwo(), QStringLiteral("v3"));
    // A page of the same second still replaces (a later page brings any newer one).
    pulled(version(QStringLiteral("v3b"), second + 100'000));
    EXPECT_EQ(nameOnTwo(), QStringLiteral("v3b"));
    // An older page does not.
    pulled(version(QStringLiteral("v0"), second - 5'000'000));
    EXPECT_EQ(nameOnTwo(), QStringLiteral("v3b"));
  }
  rt.unsubscribe();
}

TEST_F(LateRowTest, ALiveFrameOfTheSameSecondWaitsForTheFollowingPull) {
  party(one, QStringLiteral("p1"), QStringLiteral("v1"));
  converge();
  RealtimeService rt(*two.client, *two.engine);
  // Version 3 reaches the server; version 2 of the same second reached device two.
  one.db->transaction([&] {
    db::PartiesCompanion c;
    c.id = QStringLiteral("p1");
    c.name = QStringLiteral("v3");
    OutboxTx(*one.db).update<db::PartiesTable>(c);
  });
  ASSERT_TRUE(await(one.engine->pushNow(), 60000).ok());
  TableQuery q;
  q.table = QStringLiteral("parties");
  q.filters << RowFilter::eq(QStringLiteral("id"), QStringLiteral("p1"));
  const Payload v3 = await(one.client->select(q)).first();
  const QDateTime stamp = *parseIsoLenient(v3.str(QStringLiteral("server_updated_at")));
  pulled(version(QStringLiteral("v2"), stamp.toSecsSinceEpoch() * 1'000'000));
  await(rt.onChange(QStringLiteral("parties"), QStringLiteral("UPDATE"), v3));
  EXPECT_EQ(nameOnTwo(), QStringLiteral("v2"));  // equal in whole seconds: the frame waits
  EXPECT_TRUE(rt.pullScheduled());
  ASSERT_TRUE(await(two.engine->pull(), 60000).ok());
  EXPECT_EQ(nameOnTwo(), QStringLiteral("v3"));
  rt.unsubscribe();
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The run's watchdog cuts only work that stopped moving: steady progress for far longer
// than the limit is never cut; a whole limit without progress is cut once; nothing
// fires once the work is gone.
TEST(SyncWatchdog, CutsOnlyWorkThatStoppedMoving) {
  ScopedVirtualTime time;
  const qint64 limit = SyncEngine::kWatchdogMs;
  quint64 mark = 0;
  int cut = 0;
  QObject work;
  sync::watchProgress(&work, limit, [&] { return mark; }, [&] { ++cut; });
  for (int i = 0; i < 20; ++i) {  // a page every 100 s for 2,000 s
    time.advance(100000);
    ++mark;
  }
  EXPECT_EQ(cut, 0);
  time.advance(2 * limit);
  EXPECT_EQ(cut, 1);
  time.advance(10 * limit);
  EXPECT_EQ(cut, 1);

  // No progress at all: cut after the limit, not before.
  int stalled = 0;
  QObject idle;
  sync::watchProgress(&idle, limit, [] { return quint64(7); }, [&] { ++stalled; });
  time.advance(limit - 1);
  EXPECT_EQ(stalled, 0);
  time.advance(1);
  EXPECT_EQ(stalled, 1);

  // Work that ended (its flight is gone) is never cut.
  int late = 0;
  {
    QObject done;
    sync::watchProgress(&done, limit, [] { return quint64(0); }, [&] { ++late; });
  }
  time.advance(3 * limit);
  EXPECT_EQ(late, 0);
}

// A channel whose link keeps dropping right after each join: the pull a live change
// scheduled still runs when it is due, a join again pulls only when no pull waits, and
// live changes still put the pull off.
class RejoiningChannelBackend : public test::FakeBackendClient {
 public:
  std::unique_ptr<RealtimeChannel> channel(const QString& topic) override {
    auto c = FakeBackendClient::channel(topic);
    last = c.get();
    return c;
  }
  QPointer<RealtimeChannel> last;
};

TEST(RealtimeRejoinPull, AJoinAgainNeverPutsOffAPullAlreadyDue) {
  ScopedVirtualTime time;
  QTemporaryDir dir;
  auto db = test::openNewDb(dir.filePath(QStringLiteral("r.sqlite")), QStringLiteral("r"));
  RejoiningChannelBackend client;
  test::restoreHourSession(client, QStringLiteral("u1"));
  SyncEngine engine(*db, client);
  RealtimeService rt(client, engine);
  rt.subscribe(QStringLiteral("b1"));
  for (int i = 0; i < 5; ++i) turn();  // joined
  ASSERT_TRUE(client.last);
  EXPECT_FALSE(rt.pullScheduled()) << "the first join pulls nothing";
  const auto dropAndJoin = [&] {
    emit client.last->statusChanged(QStringLiteral("CLOSED"));
    emit client.last->statusChanged(QStringLiteral("SUBSCRIBED"));
  };
  const auto change = [&] { spawn(rt.onChange(QStringLiteral("parties"), QStringLiteral("DELETE"), Payload()), &rt, QStringLiteral("change")); };

  // A live change at 0: its pull is due at 4 s, whatever joins happen meanwhile.
  change();
  ASSERT_TRUE(rt.pullScheduled());
  for (int ms = 1000; ms < RealtimeService::kChangePullMs; ms += 1000) {
    time.advance(1000);
    dropAndJoin();
  }
  time.advance(999);
  EXPECT_TRUE(rt.pullScheduled());
  time.advance(1);
  EXPECT_FALSE(rt.pullScheduled()) << "the rejoins put the pull off";

  // With no pull waiting, a join again pulls 4 s later.
  dropAndJoin();
  EXPECT_TRUE(rt.pullScheduled());
  time.advance(RealtimeService::kChangePullMs);
  EXPECT_FALSE(rt.pullScheduled());

  // Live changes still put the pull off: 3 s apart, the pull runs 4 s after the last.
  change();
  time.advance(3000);
  change();
  time.advance(3000);
  EXPECT_TRUE(rt.pullScheduled());
  time.advance(1000);
  EXPECT_FALSE(rt.pullScheduled());
  rt.unsubscribe();
  turn();
}

}  // namespace
}  // namespace qirvane
