// A push whose answer brings rows back meets them as a pull would, without waiting for
// one: device two edits a payment while device one trashes it, device two's push of the
// edit is answered late (after device one's trash reached the backend), so its second
// attempt stores the backend's trashed copy while its own new legs go up after it. The
// payment ends in the trash holding no live leg, before any pull.
#include <QDateTime>

#include "core/repos/entry_repo.h"
#include "core/repos/wallet_repo.h"
#include "core/util/clock.h"
#include "db/tables/khatas.h"
#include "support/event_wait.h"

#include "proxied_two_devices.h"
#include "two_devices_meet.h"

namespace qirvane {
namespace push_answer_meet {

using meet_test::kMeetCash;
using meet_test::kMeetDay;
using test::AnswerProxy;
using test::await;
using test::Device;
using test::eventually;

class PushAnswerMeetTest : public test::ProxiedTwoDevicesTest {
 public:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    meet_test::openMeetBooks(one, owner, biz, {{kMeetCash, "Cash box"}});
    convergeMoving();
  }

  static qint64 countOf(Device& d, const QString& sql, const QString& id) { return query::scalar<qint64>(d.db->connection(), sql, id); }
};

TEST_F(PushAnswerMeetTest, ALateAnswerThatStoresTheBackendsTrashLeavesTheRecordWithoutLiveLegs) {
  AddEntryArgs a;
  a.actorUserId = owner;
  a.amountPaisa = 10000;
  a.businessId = biz;
  a.date = kMeetDay;
  a.khataId = QStringLiteral("k1");
  a.type = QStringLiteral("received");
  a.legs = QList<WalletLeg>{{kMeetCash, 10000}};
  a.notify = false;
  const auto added = EntryRepo(*one.db).addEntry(a);
  ASSERT_EQ(added.result, LedgerResult::Written);
  const QString id = *added.id;
  converge();
  // The devices keep the backend's stamps in whole seconds: the trash below must read as
  // newer than the version device two edits.
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(eventually([&] { return QDateTime::currentSecsSinceEpoch() > second; }));

  // Device two's edit reaches the backend, its answer held back.
  proxy->onNext(AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/entries"));
  EditEntryArgs e;
  e.actorUserId = owner;
  e.amountPaisa = 12000;
  e.date = kMeetDay;
  e.entryId = id;
  e.notify = false;
  e.legs = std::optional<QList<WalletLeg>>(QList<WalletLeg>{{kMeetCash, 12000}});
  ASSERT_EQ(EntryRepo(*two.db).editEntry(e), LedgerResult::Written);
  auto push = two.engine->pushNow();
  ASSERT_TRUE(eventually([&] { return proxy->held() == 1; }));

  // Meanwhile device one trashes the payment and syncs: the backend's copy is newer.
  ASSERT_EQ(EntryRepo(*one.db).moveToTrash(id, owner, false, false), LedgerResult::Written);
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());

  const SyncReport r = awaitMoving(std::move(push), 500);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(countOf(two, QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NOT NULL"), id), 1);
  EXPECT_EQ(countOf(two,
                    QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'entry' AND source_id = ? AND deleted_at IS NULL"),
                    id),
            0);
}

}  // namespace push_answer_meet
}  // namespace qirvane
