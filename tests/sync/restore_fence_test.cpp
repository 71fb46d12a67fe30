// A restore replaces the books: a sync run that outlasted its watchdog and is still
// waiting for a page when the restore begins stores nothing of the books before it, and
// the restore's own pull is a pass of its own. Device two reaches the backend through a
// proxy that holds the page; its timers run on virtual time.
#include <QDateTime>

#include "core/util/clock.h"
#include "support/event_wait.h"

#include "proxied_two_devices.h"

namespace qirvane {
namespace restore_fence {

using test::AnswerProxy;
using test::await;
using test::Device;
using test::eventually;

class RestoreFenceTest : public test::ProxiedTwoDevicesTest {
 public:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    convergeMoving();
  }

  static QString nameOf(Device& d, const QString& id) {
    return query::scalarOpt<QString>(d.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = ?"), id).value_or(QString());
  }
  void rename(Device& d, const QString& name) {
    d.db->transaction([&] {
      db::PartiesCompanion c;
      c.id = QStringLiteral("p1");
      c.name = name;
      OutboxTx(*d.db).update<db::PartiesTable>(c);
    });
  }
};

TEST_F(RestoreFenceTest, ARunPastItsWatchdogStoresNothingIntoTheRestoredBooks) {
  rename(one, QStringLiteral("Before the restore"));
  ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());

  // Two's run waits for its page of customers past the watchdog (each attempt may wait
  // longer than the watchdog, so only the watchdog ends the wait).
  two.engine->attemptLimitMs = 10LL * SyncEngine::kWatchdogMs;
  proxy->onNext(AnswerProxy::Act::hold, "GET", QStringLiteral("/rest/v1/parties"));
  const SyncReport cut = awaitMoving(two.engine->syncNow(), 10000);
  ASSERT_EQ(proxy->held(), 1);
  ASSERT_TRUE(cut.errors.join(QLatin1Char(' ')).contains(QStringLiteral("watchdog"))) << cut.errors.join('\n').toStdString();

  // The restore on two, as the backup service runs it: the pause, the restored row
  // written and pushed, the pause lifted; then the old page comes.
  two.engine->setRestoring(true);
  rename(two, QStringLiteral("Restored"));
  ASSERT_TRUE(await(two.engine->pushNow(), 60000).ok());
  two.engine->setRestoring(false);
  proxy->release();
  ASSERT_TRUE(eventually([&] {
    return nameOf(two, QStringLiteral("p1")) != QLatin1String("Restored") ||
           !twoLog.filter(QStringLiteral("restored meanwhile")).isEmpty();
  }));
  EXPECT_EQ(nameOf(two, QStringLiteral("p1")), QStringLiteral("Restored"));

  // The restore's closing pull is a pass of its own, and the devices then agree.
  two.engine->attemptLimitMs = 2000;
  const SyncReport after = await(two.engine->pull(), 60000);
  EXPECT_TRUE(after.ok()) << after.errors.join('\n').toStdString();
  EXPECT_EQ(nameOf(two, QStringLiteral("p1")), QStringLiteral("Restored"));
  converge();
  expectSameRows();
  EXPECT_EQ(nameOf(one, QStringLiteral("p1")), QStringLiteral("Restored"));
}

}  // namespace restore_fence
}  // namespace qirvane
