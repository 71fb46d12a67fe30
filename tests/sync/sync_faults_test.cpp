// Sync when the network and the clocks misbehave, on two devices of one owner: device
// two reaches the backend through a proxy that holds or cuts an answer on cue, the
// engines' timers run on virtual time, and after each case both devices and the backend
// are read back row by row. Each case is a row of one table.
#include <QDateTime>

#include <functional>

#include "core/db/queries/hard_delete.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "core/util/clock.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/loan_people.h"
#include "support/event_wait.h"

#include "proxied_two_devices.h"

namespace qirvane {
namespace sync_faults {

using test::AnswerProxy;
using test::await;
using test::Device;
using test::eventually;

const QString kActor = QStringLiteral("actor");
const QDateTime kDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));

class SyncFaultsTest : public test::ProxiedTwoDevicesTest {
 public:
  using TwoDevicesTest::biz;
  using TwoDevicesTest::converge;
  using TwoDevicesTest::expectSameRows;
  using TwoDevicesTest::one;
  using TwoDevicesTest::outboxRows;
  using TwoDevicesTest::server;
  using TwoDevicesTest::two;

  void SetUp() override {
    // Device two talks to the backend through the proxy.
    ProxiedTwoDevicesTest::SetUp();
    reader = client(QStringLiteral("reader"));
    await(reader->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    one.db->transaction([&] { OutboxTx(*one.db).insert<db::KhatasTable>(db::KhatasCompanion::insert(QStringLiteral("k1"), biz, QStringLiteral("p1"))); });
    convergeMoving();
  }

  // The backend's copy of a row (none when it holds none).
  std::optional<Payload> backendRow(const QString& table, const QString& id) {
    TableQuery q;
    q.table = table;
    q.filters << RowFilter::eq(QStringLiteral("id"), id);
    const QList<Payload> rows = await(reader->select(q));
    if (rows.isEmpty()) return std::nullopt;
    return rows.first();
  }
  // Waits until the wall clock's second turns: the devices keep the backend's stamps in
  // whole seconds, so a change made in the second its row was last pulled in does not
  // read as newer than it.
  void nextSecond() {
    const qint64 at = QDateTime::currentSecsSinceEpoch();
    ASSERT_TRUE(eventually([&] { return QDateTime::currentSecsSinceEpoch() > at; }));
  }
  static QString textOf(Device& d, const QString& sql, const QString& id) {
    return query::scalar<QString>(d.db->connection(), sql, id);
  }
  static qint64 countOf(Device& d, const QString& sql, const QString& id = {}) {
    return id.isEmpty() ? query::scalar<qint64>(d.db->connection(), sql) : query::scalar<qint64>(d.db->connection(), sql, id);
  }
  void entry(Device& d, const QString& id, const QString& khata, qint64 paisa, const QString& deviceId = {}) {
    d.db->transaction([&] {
      db::EntriesCompanion others;
      if (!deviceId.isEmpty()) others.sourceDeviceId = deviceId;
      OutboxTx(*d.db).insert<db::EntriesTable>(db::EntriesCompanion::insert(id, biz, khata, QStringLiteral("received"), paisa, kDay, others));
    });
  }
  void renameParty(Device& d, const QString& id, const QString& name) {
    d.db->transaction([&] {
      db::PartiesCompanion c;
      c.id = id;
      c.name = name;
      OutboxTx(*d.db).update<db::PartiesTable>(c);
    });
  }
  std::unique_ptr<HttpBackendClient> reader;
};

// ---- the cases ----

// A pull asked for while a pass is under way (a ping's pull) and past the table that
// changed meanwhile makes one more pass: the other device's new lender arrives.
void pullAskedDuringAPass(SyncFaultsTest& t) {
  t.proxy->onNext(AnswerProxy::Act::hold, "GET", QStringLiteral("/rest/v1/entries"));
  auto first = t.two.engine->pull();
  ASSERT_TRUE(eventually([&] { return t.proxy->held() == 1; }));
  ASSERT_TRUE(t.twoLog.filter(QStringLiteral("loan_people ok")).size() > 0) << t.twoLog.join('\n').toStdString();
  t.one.db->transaction([&] { OutboxTx(*t.one.db).insert<db::LoanPeopleTable>(db::LoanPeopleCompanion::insert(QStringLiteral("lp-1"), t.biz, QStringLiteral("Lender"))); });
  ASSERT_TRUE(await(t.one.engine->syncNow()).ok());
  auto asked = t.two.engine->pull();  // the ping's pull, while the pass waits for its last table
  t.proxy->release();
  await(std::move(first));
  await(std::move(asked));
  EXPECT_EQ(SyncFaultsTest::countOf(t.two, QStringLiteral("SELECT COUNT(*) FROM loan_people WHERE id = ?"), QStringLiteral("lp-1")), 1);
}

// A push the backend committed but answered after the attempt limit: the other device's
// later change of that row reaches the backend meanwhile, and the second attempt must
// not put the older name back.
void lateAnswerNotReplayedOverANewerRow(SyncFaultsTest& t) {
  t.nextSecond();
  t.proxy->onNext(AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/parties"));
  t.renameParty(t.two, QStringLiteral("p1"), QStringLiteral("from two, first"));
  auto push = t.two.engine->pushNow();
  ASSERT_TRUE(eventually([&] { return t.proxy->held() == 1; }));
  ASSERT_EQ(t.backendRow(QStringLiteral("parties"), QStringLiteral("p1"))->str(QStringLiteral("name")), QStringLiteral("from two, first"));
  t.renameParty(t.one, QStringLiteral("p1"), QStringLiteral("from one, later"));
  ASSERT_TRUE(await(t.one.engine->syncNow()).ok());
  const SyncReport r = t.awaitMoving(std::move(push), 500);
  EXPECT_EQ(t.backendRow(QStringLiteral("parties"), QStringLiteral("p1"))->str(QStringLiteral("name")), QStringLiteral("from one, later"))
      << r.toString().toStdString();
  t.converge();
  for (Device* d : {&t.one, &t.two})
    EXPECT_EQ(SyncFaultsTest::textOf(*d, QStringLiteral("SELECT name FROM parties WHERE id = ?"), QStringLiteral("p1")),
              QStringLiteral("from one, later"));
}

// The same late answer with nobody writing meanwhile: the retry finds its own change
// stored and sends nothing again; the rename stands everywhere.
void lateAnswerOfOwnChangeOnly(SyncFaultsTest& t) {
  t.proxy->onNext(AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/parties"));
  t.renameParty(t.two, QStringLiteral("p1"), QStringLiteral("from two"));
  auto push = t.two.engine->pushNow();
  ASSERT_TRUE(eventually([&] { return t.proxy->held() == 1; }));
  const SyncReport r = t.awaitMoving(std::move(push), 500);
  EXPECT_EQ(r.pushed, 1) << r.toString().toStdString();
  EXPECT_EQ(SyncFaultsTest::outboxRows(t.two), 0);
  t.converge();
  EXPECT_EQ(t.backendRow(QStringLiteral("parties"), QStringLiteral("p1"))->str(QStringLiteral("name")), QStringLiteral("from two"));
  EXPECT_EQ(SyncFaultsTest::textOf(t.one, QStringLiteral("SELECT name FROM parties WHERE id = ?"), QStringLiteral("p1")), QStringLiteral("from two"));
}

// A push whose connection is cut before its answer, twice: nothing is lost, the next
// run sends it.
void pushCutTwice(SyncFaultsTest& t) {
  t.proxy->onNext(AnswerProxy::Act::drop, "POST", QStringLiteral("/rest/v1/parties"), 2);
  t.renameParty(t.two, QStringLiteral("p1"), QStringLiteral("cut twice"));
  const SyncReport r = t.awaitMoving(t.two.engine->pushNow(), 500);
  EXPECT_FALSE(r.ok());
  t.converge();
  EXPECT_EQ(SyncFaultsTest::textOf(t.one, QStringLiteral("SELECT name FROM parties WHERE id = ?"), QStringLiteral("p1")), QStringLiteral("cut twice"));
}

// The duplicate flag set after a pull goes up alone: the owner's trash of one copy,
// made on the other device meanwhile, stays, and the khata counts one payment.
void duplicateFlagAlone(SyncFaultsTest& t) {
  t.entry(t.one, QStringLiteral("x"), QStringLiteral("k1"), 50000, QStringLiteral("dev-one"));
  t.entry(t.two, QStringLiteral("y"), QStringLiteral("k1"), 50000, QStringLiteral("dev-two"));
  ASSERT_TRUE(await(t.one.engine->syncNow()).ok());
  ASSERT_TRUE(await(t.two.engine->syncNow()).ok());  // x down: both flagged here, queued
  ASSERT_TRUE(await(t.one.engine->syncNow()).ok());
  t.one.db->transaction([&] { OutboxTx(*t.one.db).softDelete<db::EntriesTable>(QStringLiteral("x"), kActor); });
  ASSERT_TRUE(await(t.one.engine->syncNow()).ok());
  t.converge();
  EXPECT_FALSE(t.backendRow(QStringLiteral("entries"), QStringLiteral("x"))->str(QStringLiteral("deleted_at")).isEmpty());
  for (Device* d : {&t.one, &t.two}) {
    EXPECT_EQ(SyncFaultsTest::countOf(*d, QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = 'k1' AND deleted_at IS NULL")), 1);
    EXPECT_EQ(SyncFaultsTest::countOf(*d, QStringLiteral("SELECT duplicate_flag FROM entries WHERE id = ?"), QStringLiteral("y")), 1);
  }
}

// The requests of one pull group answered "JWT expired" together (the backend's clock
// past the token's end while the device's still counts it fresh): one refresh, the
// device keeps its session and the pull ends clean.
void expiredTogether(SyncFaultsTest& t) {
  localbackend::Fault f;
  f.pathPrefix = QStringLiteral("/rest/v1/");
  f.method = "GET";
  f.times = 4;
  f.status = 401;
  f.code = QStringLiteral("PGRST301");
  f.message = QStringLiteral("JWT expired");
  t.server->addFault(f);
  const SyncReport r = await(t.two.engine->pull());
  EXPECT_TRUE(t.two.client->currentSession().has_value()) << t.twoLog.join('\n').toStdString();
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(t.twoLog.filter(QStringLiteral("REJECTED")).size(), 0);
}

// Another backend takes the backend's address and refuses the app's key ("Invalid API
// key") on every request, the session refresh too: the user stays signed in, his change
// waits, and once this shop's backend answers again it goes up.
void foreignBackendAnswers(SyncFaultsTest& t) {
  t.entry(t.two, QStringLiteral("waits"), QStringLiteral("k1"), 4200, QStringLiteral("dev-two"));
  localbackend::Fault f;
  f.pathPrefix = QStringLiteral("/");
  f.times = 1000;
  f.status = 401;
  f.code = QStringLiteral("401");
  f.message = QStringLiteral("Invalid API key");
  t.server->addFault(f);
  for (int run = 0; run <= SyncEngine::kAuthRejectLimit; ++run) EXPECT_FALSE(await(t.two.engine->syncNow()).ok());
  EXPECT_TRUE(t.two.client->currentSession().has_value()) << t.twoLog.join('\n').toStdString();
  EXPECT_EQ(t.twoLog.filter(QStringLiteral("signing out")).size(), 0) << t.twoLog.join('\n').toStdString();
  EXPECT_GT(SyncFaultsTest::outboxRows(t.two), 0);
  t.server->clearFaults();
  t.converge();
  EXPECT_TRUE(t.backendRow(QStringLiteral("entries"), QStringLiteral("waits")).has_value());
}

// The device's clock a day ahead: the client refreshes before each request and the
// engine at the start of each run; a run started during a pull shares the refreshes.
void clockAheadRunDuringAPull(SyncFaultsTest& t) {
  t.time.setNow(t.time.nowMs() + 86400000);
  t.two.client->setRefreshMargin(86400 + 3600);
  auto pulling = t.two.engine->pull();
  auto run = t.two.engine->syncNow();
  const SyncReport a = await(std::move(pulling));
  const SyncReport b = await(std::move(run));
  EXPECT_TRUE(t.two.client->currentSession().has_value()) << t.twoLog.join('\n').toStdString();
  EXPECT_TRUE(a.ok() && b.ok()) << a.toString().toStdString() << " / " << b.toString().toStdString();
  t.two.client->setRefreshMargin(60);
}

// A khata trashed over 30 days ago is purged on one device while the other, open all
// along, restores it: it comes back to the first with its entries and balance.
void khataPurgedWhileRestored(SyncFaultsTest& t) {
  t.entry(t.one, QStringLiteral("e1"), QStringLiteral("k1"), 500000);
  t.entry(t.one, QStringLiteral("e2"), QStringLiteral("k1"), 120000);
  t.converge();
  t.one.db->transaction([&] { OutboxTx(*t.one.db).softDelete<db::KhatasTable>(QStringLiteral("k1"), kActor); });
  t.converge();
  harddelete::purgeOldTrash(t.one.db->connection(), now().addDays(31));
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM khatas WHERE id = 'k1'")), 0);
  t.two.db->transaction([&] { OutboxTx(*t.two.db).restore<db::KhatasTable>(QStringLiteral("k1")); });
  t.converge();
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = 'k1' AND deleted_at IS NULL")), 2);
}

// The same for a party trashed with its khata: restored on the other device, its khata
// and entries are whole again on the purging one. A trashed entry aged on its own goes.
void partyPurgedWhileRestored(SyncFaultsTest& t) {
  t.entry(t.one, QStringLiteral("e1"), QStringLiteral("k1"), 500000);
  t.entry(t.one, QStringLiteral("old"), QStringLiteral("k1"), 7000);
  t.one.db->transaction([&] { OutboxTx(*t.one.db).softDelete<db::EntriesTable>(QStringLiteral("old"), kActor); });
  t.converge();
  t.one.db->transaction([&] {
    OutboxTx tx(*t.one.db);
    tx.softDelete<db::KhatasTable>(QStringLiteral("k1"), kActor);
    tx.softDelete<db::PartiesTable>(QStringLiteral("p1"), kActor);
  });
  t.converge();
  harddelete::purgeOldTrash(t.one.db->connection(), now().addDays(31));
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = 'p1'")), 0);
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = 'old'")), 0);
  t.two.db->transaction([&] {
    OutboxTx tx(*t.two.db);
    tx.restore<db::PartiesTable>(QStringLiteral("p1"));
    tx.restore<db::KhatasTable>(QStringLiteral("k1"));
  });
  t.converge();
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM khatas WHERE id = 'k1' AND deleted_at IS NULL")), 1);
  EXPECT_EQ(SyncFaultsTest::countOf(t.one, QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = 'e1' AND deleted_at IS NULL")), 1);
}

struct Case {
  const char* name;
  void (*run)(SyncFaultsTest&);
  bool sameRows = true;  // both devices hold the same rows afterwards
};

const Case kCases[] = {
    {"PullAskedDuringAPass", pullAskedDuringAPass},
    {"LateAnswerNotReplayedOverANewerRow", lateAnswerNotReplayedOverANewerRow},
    {"LateAnswerOfOwnChangeOnly", lateAnswerOfOwnChangeOnly},
    {"PushCutTwice", pushCutTwice},
    {"DuplicateFlagAlone", duplicateFlagAlone},
    {"ExpiredTogether", expiredTogether},
    {"ForeignBackendAnswers", foreignBackendAnswers},
    {"ClockAheadRunDuringAPull", clockAheadRunDuringAPull},
    // The purged trashed entry stays on the other device, which has not purged.
    {"KhataPurgedWhileRestored", khataPurgedWhileRestored},
    {"PartyPurgedWhileRestored", partyPurgedWhileRestored, false},
};

class SyncFaultsTable : public SyncFaultsTest, public ::testing::WithParamInterface<Case> {};

TEST_P(SyncFaultsTable, BothDevicesAndTheBackendAgreeAfterwards) {
  GetParam().run(*this);
  if (HasFatalFailure()) return;
  converge();
  if (GetParam().sameRows) expectSameRows();
  EXPECT_TRUE(two.client->currentSession().has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncFaultsTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace sync_faults
}  // namespace qirvane
