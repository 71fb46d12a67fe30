// A restore on one device replaces the books for every device of the business: the
// changes another device made before it, unsent while it ran, do not bring back what the
// restore removed nor overwrite what it put back. They wait in that device's refusals
// with what was sent, and its rows go back to the restored books. Both orders: the other
// device syncs after the restore, or before it (then its changes were the cloud's books
// the restore replaced, and a customer the restoring device never knew stays).
#include <tuple>

#include "core/sync/refused_changes.h"

#include "two_devices.h"

namespace qirvane {
namespace restore_devices {

using test::await;
using test::Device;
using test::TwoDevicesTest;

enum class Order { restoreFirst, otherFirst };

class RestoreDevicesTest : public TwoDevicesTest, public ::testing::WithParamInterface<Order> {
 public:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p-keep"), QStringLiteral("Kept"));
    party(one, QStringLiteral("p-cloud"), QStringLiteral("Newer"));
    converge();
  }
  void change(Device& d, const QString& id, const std::optional<QString>& name, bool trash = false) {
    d.db->transaction([&] {
      db::PartiesCompanion c;
      c.id = id;
      if (name) c.name = *name;
      if (trash) c.deletedAt = std::optional<QDateTime>(QDateTime::currentDateTimeUtc());
      OutboxTx(*d.db).update<db::PartiesTable>(c);
    });
  }
  // What the backup service does on device one once its own books are replaced: the
  // restore counted at the backend, then the restored rows pushed.
  void restoreOnOne() {
    ASSERT_TRUE(await(one.engine->markRestored({biz}), 60000));
    change(one, QStringLiteral("p-keep"), QStringLiteral("Kept"));
    change(one, QStringLiteral("p-cloud"), std::nullopt, true);
    ASSERT_TRUE(await(one.engine->pushNow(), 60000).ok());
  }
  static std::optional<QString> liveName(Device& d, const QString& id) {
    return query::scalarOpt<QString>(d.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = ? AND deleted_at IS NULL"), id);
  }
};

TEST_P(RestoreDevicesTest, ChangesMadeBeforeARestoreElsewhereDoNotUndoIt) {
  // Device two, offline: renames both customers and adds one.
  change(two, QStringLiteral("p-keep"), QStringLiteral("Offline rename"));
  change(two, QStringLiteral("p-cloud"), QStringLiteral("Offline rename of the newer"));
  party(two, QStringLiteral("p-off"), QStringLiteral("Made offline"));
  const bool restoreFirst = GetParam() == Order::restoreFirst;
  if (restoreFirst) {
    restoreOnOne();
    await(two.engine->syncNow(), 60000);
  } else {
    await(two.engine->syncNow(), 60000);
    restoreOnOne();
  }
  converge();
  expectSameRows();
  for (Device* d : {&one, &two}) {
    EXPECT_EQ(liveName(*d, QStringLiteral("p-keep")), std::optional<QString>(QStringLiteral("Kept")));
    EXPECT_EQ(liveName(*d, QStringLiteral("p-cloud")), std::nullopt);
    // Sent before the restore, the new customer was in the cloud's books and the restoring
    // device never knew it; made before it but unsent, it waits in the refusals.
    EXPECT_EQ(liveName(*d, QStringLiteral("p-off")).has_value(), !restoreFirst);
  }
  EXPECT_EQ(refusedChangeCount(*two.db), restoreFirst ? 3 : 0);
  if (restoreFirst) {
    const QString kept = query::scalar<QString>(two.db->connection(),
                                                QStringLiteral("SELECT payload_json FROM sync_refusals WHERE row_id = 'p-off' AND kind = 'restored'"));
    EXPECT_EQ(Payload::parse(kept).str(QStringLiteral("name")), QStringLiteral("Made offline"));
  }
  // A change made on the restored books goes out as any other.
  change(two, QStringLiteral("p-keep"), QStringLiteral("After the restore"));
  converge();
  EXPECT_EQ(liveName(one, QStringLiteral("p-keep")), std::optional<QString>(QStringLiteral("After the restore")));
}

INSTANTIATE_TEST_SUITE_P(BothOrders, RestoreDevicesTest, ::testing::Values(Order::restoreFirst, Order::otherFirst),
                         [](const ::testing::TestParamInfo<Order>& i) {
                           return i.param == Order::restoreFirst ? "RestoreFirst" : "OtherDeviceFirst";
                         });

}  // namespace restore_devices
}  // namespace qirvane
