// What a pull stores reaches the screens with the figures rebuilt from it, as one change,
// even when the user writes while the pull is between its rows and its rebuilds: whoever
// is told that the books changed finds a pulled khata's Paid and Remaining agreeing, and
// the user's own write reaches its screen by the pass's end or within the hold's wait.
#include <QCoreApplication>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/db/change_bus.h"
#include "core/repos/entry_repo.h"
#include "core/repos/installment_repo.h"
#include "core/sync/derived_rows.h"
#include "core/sync/realtime_service.h"
#include "core/sync/sync_engine_parts.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "proxied_two_devices.h"
#include "pulled_khata_figures.h"

namespace qirvane {
namespace pull_hold {

using test::Device;

const QDateTime kDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));
const QString kPulled = QStringLiteral("k1");  // the khata whose payments come with the pull
const QString kOwn = QStringLiteral("k2");     // the khata the user writes to meanwhile

// What a khata's page shows of the pulled khata, and how many entries the user's own holds.
struct Told : test::KhataFigures {
  qint64 own = 0;
  friend bool operator==(const Told&, const Told&) = default;
  std::string text() const { return KhataFigures::text() + QStringLiteral(" own %1").arg(own).toStdString(); }
};

Told toldOf(Device& d) {
  Told t{test::khataFiguresOf(d, kPulled, QStringLiteral("p1"))};
  t.own = query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = ? AND deleted_at IS NULL"),
                                kOwn);
  return t;
}

void addPayment(Device& d, const char* id, qint64 paisa) {
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::EntriesTable>(
        db::EntriesCompanion::insert(QString::fromLatin1(id), QStringLiteral("biz-1"), kPulled, QStringLiteral("received"), paisa, kDay));
  });
}

// Whether the pass goes on past the hold's wait for the user's write.
enum class PassEnds { withinTheWait, afterIt };
struct HoldCase {
  const char* name;
  PassEnds ends;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class PullHoldTest : public test::ProxiedTwoDevicesTest {
 protected:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    party(one, QStringLiteral("p2"), QStringLiteral("Bilal"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kPulled, biz, QStringLiteral("p1")));
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kOwn, biz, QStringLiteral("p2")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kPulled, QStringLiteral("gave"), 45125, kDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-paid"), biz, kPulled, QStringLiteral("received"), 35000, kDay));
    });
    convergeMoving();
  }
  void TearDown() override {
    sync::setDerivedRowsStepRecords(0);
    sync::setDerivedRowsStepObserver({});
    ProxiedTwoDevicesTest::TearDown();
  }
};

class UserWriteDuringAPullTest : public PullHoldTest, public ::testing::WithParamInterface<HoldCase> {};

// The pull is stopped between two steps of the meeting that follows its pages: its
// payments are stored, the balances not yet rebuilt from them. The user adds an entry
// to another khata there, and every telling of the bus is read as a screen reads.
TEST_P(UserWriteDuringAPullTest, NoTellingShowsThePulledPaymentsBesideTheBalancesOfBefore) {
  const HoldCase& c = GetParam();
  ASSERT_TRUE(toldOf(two).agree()) << toldOf(two).text();
  addPayment(one, "k1-paid-2", 1500);
  addPayment(one, "k1-paid-3", 500);
  ASSERT_TRUE(awaitMoving(one.engine->syncNow(), 500).ok());

  test::Tellings<Told> tellings(two, [&] { return toldOf(two); });
  std::vector<Told>& told = tellings.told;
  told.clear();

  std::optional<Told> atTheWrite;
  sync::setDerivedRowsStepRecords(1);
  sync::setDerivedRowsStepObserver([&] {
    if (atTheWrite) return true;
    atTheWrite = toldOf(two);
    AddEntryArgs a;
    a.actorUserId = owner;
    a.businessId = biz;
    a.khataId = kOwn;
    a.type = QStringLiteral("gave");
    a.amountPaisa = 700;
    a.date = kDay;
    a.notify = false;
    EXPECT_EQ(EntryRepo(*two.db).addEntry(a).result, LedgerResult::Written);
    // The screens read again before the pass goes on.
    QCoreApplication::sendPostedEvents();
    if (c.ends == PassEnds::afterIt) {
      // The pass stands still past the wait: the user's write reaches its screen then,
      // with the balances rebuilt from what the pull stored.
      time.advance(sync::HeldChanges::kUserWriteWaitMs);
      QCoreApplication::sendPostedEvents();
      EXPECT_TRUE(!told.empty() && told.back().own == 1) << "the user's write waited past the hold's wait";
    }
    return true;
  });
  const SyncReport r = awaitMoving(two.engine->pull(), 100);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

  ASSERT_TRUE(atTheWrite.has_value()) << "the pull was never stopped between its rows and its rebuilds";
  ASSERT_EQ(atTheWrite->paid, 37000) << "the payments were not stored before the stop";
  ASSERT_EQ(atTheWrite->remaining, 45125 - 35000) << "the balances were rebuilt before the stop";
  ASSERT_FALSE(told.empty());
  for (const Told& t : told) EXPECT_TRUE(t.agree()) << t.text();
  EXPECT_EQ(told.back().paid, 37000) << told.back().text();
  EXPECT_EQ(told.back().own, 1) << told.back().text();
}

INSTANTIATE_TEST_SUITE_P(TheLengthsOfThePass, UserWriteDuringAPullTest,
                         ::testing::Values(HoldCase{"EndingWithinTheWait", PassEnds::withinTheWait},
                                           HoldCase{"GoingOnPastIt", PassEnds::afterIt}),
                         [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// A push under way while a pull holds what it stores, whose answer comes after the pull
// let its hold go: the backend's copy of the pushed payment (trashed by the other device
// meanwhile) reaches the screens with the balances rebuilt after it.
using PushAfterAPullTest = PullHoldTest;

TEST_F(PushAfterAPullTest, TheAnswerAfterThePullsEndIsToldWithTheBalancesItMoves) {
  // The devices keep the backend's stamps in whole seconds: the trash below must read as
  // newer than the version device two edits.
  ASSERT_TRUE(test::nextWholeSecond());
  // Rows for device two's pull to meet, on the other khata.
  one.db->transaction([&] {
    OutboxTx tx(*one.db);
    for (const char* id : {"k2-a", "k2-b"})
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QString::fromLatin1(id), biz, kOwn, QStringLiteral("gave"), 300, kDay));
  });
  ASSERT_TRUE(awaitMoving(one.engine->syncNow(), 500).ok());

  proxy->onNext(test::AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/entries"));
  ASSERT_EQ(test::editPaymentTo(two, owner, QStringLiteral("k1-paid"), 36500, kDay), LedgerResult::Written);
  ASSERT_TRUE(toldOf(two).agree()) << toldOf(two).text();

  test::Tellings<Told> tellings(two, [&] { return toldOf(two); });
  std::vector<Told>& told = tellings.told;

  // The push starts while the pull holds, between two steps of its meeting.
  std::optional<QCoro::Task<SyncReport>> push;
  sync::setDerivedRowsStepRecords(1);
  sync::setDerivedRowsStepObserver([&] {
    if (!push) push.emplace(two.engine->pushNow());
    return true;
  });
  ASSERT_TRUE(test::await(two.engine->pull(), 60000).ok());
  sync::setDerivedRowsStepObserver({});
  ASSERT_TRUE(push.has_value()) << "the pull was never stopped between two steps";
  ASSERT_TRUE(test::eventually([&] { return proxy->held() == 1; }));

  told.clear();
  ASSERT_EQ(EntryRepo(*one.db).moveToTrash(QStringLiteral("k1-paid"), owner, false, false), LedgerResult::Written);
  ASSERT_TRUE(awaitMoving(one.engine->syncNow(), 500).ok());
  const SyncReport r = awaitMoving(std::move(*push), 500);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(told.empty()) << "the answer was never told";
  for (const Told& t : told) EXPECT_TRUE(t.agree()) << t.text();
  EXPECT_EQ(told.back().paid, 0) << told.back().text();
}

// An installment row that arrives alone (its plan unchanged), whose paid part was figured
// on a device without this one's payments, with a pull or live over the channel: this
// device pours the khata's payments over its plan's schedule again, as after a plan pulled.
enum class InstallmentArrives { withAPull, live };

class PlanFiguresAfterAPullTest : public PullHoldTest, public ::testing::WithParamInterface<InstallmentArrives> {};

TEST_P(PlanFiguresAfterAPullTest, AnInstallmentArrivingAloneIsPaidFromTheKhatasPayments) {
  PlanArgs a;
  a.actorUserId = owner;
  a.businessId = biz;
  a.khataId = kPulled;
  a.totalPaisa = 40000;
  a.rows = {{1, kDay.addMonths(1), 20000, 0}, {2, kDay.addMonths(2), 20000, 0}};
  const auto plan = InstallmentRepo(*one.db).createPlan(OwnerPermissions{}, a).planId;
  ASSERT_TRUE(plan);
  convergeMoving();
  const auto paidOf = [&](Device& d, int seq) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT paid_paisa FROM installments WHERE plan_id = ? AND seq = ?"), *plan,
                                 seq);
  };
  ASSERT_EQ(paidOf(two, 1), 20000);
  ASSERT_EQ(paidOf(two, 2), 15000);

  // The first installment as a device that never held the khata's payments sends it.
  const QString first = query::scalar<QString>(one.db->connection(), QStringLiteral("SELECT id FROM installments WHERE plan_id = ? AND seq = 1"), *plan);
  db::InstallmentsCompanion i;
  i.id = first;
  i.paidPaisa = 0;
  i.status = QStringLiteral("pending");
  i.updatedAt = now();
  one.db->transaction([&] { OutboxTx(*one.db).update<db::InstallmentsTable>(i); });
  ASSERT_TRUE(awaitMoving(one.engine->syncNow(), 500).ok());

  if (GetParam() == InstallmentArrives::withAPull) {
    ASSERT_TRUE(awaitMoving(two.engine->pull(), 500).ok());
  } else {
    TableQuery q;
    q.table = QStringLiteral("installments");
    q.filters << RowFilter::eq(QStringLiteral("id"), first);
    Payload row = test::await(one.client->select(q)).first();
    // A frame of a later change than the version this device holds (stamps are kept in
    // whole seconds).
    const QDateTime stamp = *parseIsoLenient(row.str(QStringLiteral("server_updated_at")));
    row.set(QStringLiteral("server_updated_at"), isoUtc(stamp.addSecs(1)));
    RealtimeService rt(*two.client, *two.engine);
    test::await(rt.onChange(q.table, QStringLiteral("UPDATE"), row));
    rt.unsubscribe();
  }
  EXPECT_EQ(paidOf(two, 1), 20000);
  EXPECT_EQ(query::scalar<QString>(two.db->connection(), QStringLiteral("SELECT status FROM installments WHERE plan_id = ? AND seq = 1"), *plan),
            QStringLiteral("paid"));
  EXPECT_EQ(paidOf(two, 2), 15000);
}

INSTANTIATE_TEST_SUITE_P(BothArrivals, PlanFiguresAfterAPullTest,
                         ::testing::Values(InstallmentArrives::withAPull, InstallmentArrives::live),
                         [](const ::testing::TestParamInfo<InstallmentArrives>& i) {
                           return i.param == InstallmentArrives::live ? "Live" : "WithAPull";
                         });

}  // namespace pull_hold
}  // namespace qirvane
