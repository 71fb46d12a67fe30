// A payment that reaches a device from another reaches its screens with the balances it
// moves: whoever is told that the books changed (as every watched read is) finds the
// khata's Paid, its Remaining and the customer's balance agreeing, at every telling,
// whether the row came with a pull or live over the channel, added, edited or trashed.
#include <QCoreApplication>

#include <functional>
#include <ostream>
#include <vector>

#include "core/db/change_bus.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/entry_repo.h"
#include "core/sync/realtime_service.h"
#include "core/util/time_util.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "proxied_two_devices.h"
#include "two_devices.h"

namespace qirvane {
namespace {

using test::AnswerProxy;
using test::await;
using test::Device;
using test::TwoDevicesTest;

const QDateTime kToldDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));
const QString kToldKhata = QStringLiteral("k1");
const QString kToldPayment = QStringLiteral("k1-paid");

// The figures a khata's page and its customer's show.
struct ToldFigures {
  qint64 given = 0;
  qint64 paid = 0;
  qint64 remaining = 0;
  qint64 customer = 0;
  bool agree() const { return given - paid == remaining && remaining == customer; }
  friend bool operator==(const ToldFigures&, const ToldFigures&) = default;
  std::string text() const {
    return QStringLiteral("given %1 paid %2 remaining %3 customer %4").arg(given).arg(paid).arg(remaining).arg(customer).toStdString();
  }
};

ToldFigures toldFiguresOf(Device& d) {
  auto& c = d.db->connection();
  ToldFigures f;
  f.given = query::scalar<qint64>(
      c, QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = ? AND type <> 'received' AND deleted_at IS NULL"), kToldKhata);
  f.paid = query::scalar<qint64>(
      c, QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = ? AND type = 'received' AND deleted_at IS NULL"), kToldKhata);
  f.remaining = query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = ?"), kToldKhata);
  f.customer = query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM parties WHERE id = 'p1'"));
  return f;
}

enum class PaymentArrives { withAPull, live };
struct PaymentCase {
  const char* name;
  std::function<void(Device&)> write;  // on the sending device
  qint64 paidAfter;
  PaymentArrives arrives;
  const char* row = "k1-paid";  // the entry a live frame brings
};

void PrintTo(const PaymentCase& c, std::ostream* os) { *os << c.name; }

class RowsAndFiguresTest : public TwoDevicesTest, public ::testing::WithParamInterface<PaymentCase> {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kToldKhata, biz, QStringLiteral("p1")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kToldKhata, QStringLiteral("gave"), 45125, kToldDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(kToldPayment, biz, kToldKhata, QStringLiteral("received"), 35000, kToldDay));
    });
    converge();
    ASSERT_EQ(toldFiguresOf(two).paid, 35000);
    ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
  }
};

// Every telling of the bus on the receiving device, with the figures read at that moment.
TEST_P(RowsAndFiguresTest, EveryTellingOfTheReceivingDeviceFindsPaidAndRemainingAgreeing) {
  const PaymentCase& c = GetParam();
  std::vector<ToldFigures> told;
  QObject listening;
  // Read as a screen reads: again after each change of the tables it reads.
  const auto watched = two.db->watch<ToldFigures>([&] { return toldFiguresOf(two); });
  watched->listen(&listening, [&](const ToldFigures& f) { told.push_back(f); });
  ASSERT_EQ(told.size(), 1u);
  c.write(one);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
  if (c.arrives == PaymentArrives::withAPull) {
    ASSERT_TRUE(await(two.engine->pull(), 60000).ok());
  } else {
    TableQuery q;
    q.table = QStringLiteral("entries");
    q.filters << RowFilter::eq(QStringLiteral("id"), QString::fromLatin1(c.row));
    Payload row = await(one.client->select(q)).first();
    // A later second than the version the receiving device holds, as a frame of a later
    // change is (a frame of the same second waits for the pull).
    const QDateTime stamp = *parseIsoLenient(row.str(QStringLiteral("server_updated_at")));
    row.set(QStringLiteral("server_updated_at"), isoUtc(stamp.addSecs(1)));
    RealtimeService rt(*two.client, *two.engine);
    await(rt.onChange(QStringLiteral("entries"), QStringLiteral("UPDATE"), row));
    rt.unsubscribe();
  }
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u) << "the receiving device was never told";
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, c.paidAfter) << told.back().text();
  EXPECT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
}

using RowsAndFiguresOfARefusalTest = RowsAndFiguresTest;

void addToldPayment(Device& d) {
  d.db->transaction([&] {
    OutboxTx(*d.db).insert<db::EntriesTable>(
        db::EntriesCompanion::insert(QStringLiteral("k1-paid-2"), QStringLiteral("biz-1"), kToldKhata, QStringLiteral("received"), 1500, kToldDay));
  });
}
void editToldPayment(Device& d, qint64 paisa) {
  d.db->transaction([&] {
    db::EntriesCompanion e;
    e.id = kToldPayment;
    e.amountPaisa = paisa;
    e.updatedAt = now();
    OutboxTx(*d.db).update<db::EntriesTable>(e);
  });
}
void trashToldPayment(Device& d) {
  d.db->transaction([&] { OutboxTx(*d.db).softDelete<db::EntriesTable>(kToldPayment, QStringLiteral("actor")); });
}

INSTANTIATE_TEST_SUITE_P(
    TheWaysAPaymentArrives, RowsAndFiguresTest,
    ::testing::Values(
        PaymentCase{"AddedWithAPull", addToldPayment, 36500, PaymentArrives::withAPull},
        PaymentCase{"EditedWithAPull", [](Device& d) { editToldPayment(d, 36500); }, 36500, PaymentArrives::withAPull},
        PaymentCase{"TrashedWithAPull", [](Device& d) { trashToldPayment(d); }, 0, PaymentArrives::withAPull},
        PaymentCase{"AddedLive", addToldPayment, 36500, PaymentArrives::live, "k1-paid-2"},
        PaymentCase{"EditedLive", [](Device& d) { editToldPayment(d, 36500); }, 36500, PaymentArrives::live},
        PaymentCase{"TrashedLive", [](Device& d) { trashToldPayment(d); }, 0, PaymentArrives::live}),
    [](const ::testing::TestParamInfo<PaymentCase>& info) { return std::string(info.param.name); });

// A push answered late stores the backend's copy of the row it pushed (here trashed by
// the other device meanwhile): the screens learn of it with the balances rebuilt after
// it, not with the balance of the edit it replaced, whether the push is a run's (the
// pull after it rebuilds) or one of its own, as at sign-out or a trash.
struct AnsweredCase {
  const char* name;
  QCoro::Task<SyncReport> (*push)(SyncEngine&);
};

void PrintTo(const AnsweredCase& c, std::ostream* os) { *os << c.name; }

class AnsweredRowsAndFiguresTest : public test::ProxiedTwoDevicesTest, public ::testing::WithParamInterface<AnsweredCase> {
 protected:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kToldKhata, biz, QStringLiteral("p1")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kToldKhata, QStringLiteral("gave"), 45125, kToldDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(kToldPayment, biz, kToldKhata, QStringLiteral("received"), 35000, kToldDay));
    });
    convergeMoving();
  }
};

TEST_P(AnsweredRowsAndFiguresTest, TheBackendsCopyStoredByALateAnswerIsToldWithTheBalancesItMoves) {
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
  // The devices keep the backend's stamps in whole seconds: the trash below must read as
  // newer than the version device two edits.
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(test::eventually([&] { return QDateTime::currentSecsSinceEpoch() > second; }));

  proxy->onNext(AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/entries"));
  EditEntryArgs e;
  e.actorUserId = owner;
  e.amountPaisa = 36500;
  e.date = kToldDay;
  e.entryId = kToldPayment;
  e.notify = false;
  ASSERT_EQ(EntryRepo(*two.db).editEntry(e), LedgerResult::Written);
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();

  std::vector<ToldFigures> told;
  QObject listening;
  const auto watched = two.db->watch<ToldFigures>([&] { return toldFiguresOf(two); });
  watched->listen(&listening, [&](const ToldFigures& f) { told.push_back(f); });
  auto run = GetParam().push(*two.engine);
  ASSERT_TRUE(test::eventually([&] { return proxy->held() == 1; }));
  ASSERT_EQ(EntryRepo(*one.db).moveToTrash(kToldPayment, owner, false, false), LedgerResult::Written);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());

  const SyncReport r = awaitMoving(std::move(run), 500);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u);
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, 0) << told.back().text();
  EXPECT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();
}

// A payment the backend refuses (written into a business the owner may not write) goes
// away from the device that made it when a push of its own takes it back: the screens
// learn of it with the balances rebuilt without it.
TEST_F(RowsAndFiguresOfARefusalTest, APaymentTakenBackIsToldWithTheBalancesWithoutIt) {
  two.db->transaction([&] {
    OutboxTx(*two.db).insert<db::EntriesTable>(
        db::EntriesCompanion::insert(QStringLiteral("k1-refused"), foreignBiz, kToldKhata, QStringLiteral("received"), 1500, kToldDay));
    Phase1Queries(*two.db).recomputeAllBalances();
  });
  ASSERT_EQ(toldFiguresOf(two).paid, 36500);
  ASSERT_TRUE(toldFiguresOf(two).agree()) << toldFiguresOf(two).text();

  std::vector<ToldFigures> told;
  QObject listening;
  const auto watched = two.db->watch<ToldFigures>([&] { return toldFiguresOf(two); });
  watched->listen(&listening, [&](const ToldFigures& f) { told.push_back(f); });
  await(two.engine->pushNow(), 60000);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  ASSERT_GT(told.size(), 1u);
  for (const ToldFigures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  EXPECT_EQ(told.back().paid, 35000) << told.back().text();
}

INSTANTIATE_TEST_SUITE_P(
    TheWaysAPushGoes, AnsweredRowsAndFiguresTest,
    ::testing::Values(AnsweredCase{"ARun", [](SyncEngine& e) { return e.syncNow(); }},
                      AnsweredCase{"APushOfItsOwn", [](SyncEngine& e) { return e.pushNow(); }}),
    [](const ::testing::TestParamInfo<AnsweredCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane
