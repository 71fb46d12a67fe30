// A change the backend refuses does not stay on the device that made it: the row goes
// back to the backend's version (or away when it was new there), both devices end with
// the same rows whichever synced first, the refusal keeps what was sent so that "Send
// again" queues it whole, and the count of refused changes stays until they are looked at.
#include <functional>
#include <tuple>

#include "core/sync/refused_changes.h"
#include "db/tables/sync_refusals.h"

#include "two_devices.h"

namespace qirvane {
namespace refused_changes {

using test::await;
using test::Device;
using test::TwoDevicesTest;

enum class Order { oneFirst, twoFirst };

struct RefusedCase {
  const char* what;
  // Device one's change, which the backend refuses; the row it names.
  std::function<void(class RefusedChangesTest&)> onOne;
  QString table, rowId;
  std::optional<QString> nameAfter;  // the row's name on both devices after, none: no row
  QString refusedName;               // the name the refusal keeps
};

class RefusedChangesTest : public TwoDevicesTest, public ::testing::WithParamInterface<std::tuple<int, Order>> {
 public:
  using TwoDevicesTest::foreignBiz;
  using TwoDevicesTest::one;
  using TwoDevicesTest::party;
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    converge();
  }

  static QString nameOf(Device& d, const QString& id) {
    return query::scalarOpt<QString>(d.db->connection(), QStringLiteral("SELECT name FROM parties WHERE id = ?"), id).value_or(QString());
  }
  static bool has(Device& d, const QString& id) {
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ?"), id) == 1;
  }
};

std::vector<RefusedCase> refusedCases() {
  return {
      {"a new customer written into a business the owner may not write",
       [](RefusedChangesTest& t) { t.party(t.one, QStringLiteral("p-new"), QStringLiteral("New one"), t.foreignBiz); },
       QStringLiteral("parties"), QStringLiteral("p-new"), std::nullopt, QStringLiteral("New one")},
      {"a customer edited into a business the owner may not write",
       [](RefusedChangesTest& t) {
         t.one.db->transaction([&] {
           db::PartiesCompanion c;
           c.id = QStringLiteral("p1");
           c.name = QStringLiteral("Moved away");
           c.businessId = t.foreignBiz;
           OutboxTx(*t.one.db).update<db::PartiesTable>(c);
         });
       },
       QStringLiteral("parties"), QStringLiteral("p1"), QStringLiteral("Ali"), QStringLiteral("Moved away")},
  };
}

TEST_P(RefusedChangesTest, ARefusedChangeGoesBackToTheBackendsVersionAndKeepsItsPayload) {
  const RefusedCase c = refusedCases().at(size_t(std::get<0>(GetParam())));
  SCOPED_TRACE(c.what);
  {
    c.onOne(*this);
    // Device two works meanwhile on another record.
    party(two, QStringLiteral("p2"), QStringLiteral("Bilal"));
    if (std::get<1>(GetParam()) == Order::oneFirst) {
      await(one.engine->syncNow(), 60000);
      await(two.engine->syncNow(), 60000);
    } else {
      await(two.engine->syncNow(), 60000);
      await(one.engine->syncNow(), 60000);
    }
    // Right after its own run, device one shows what the backend holds.
    EXPECT_EQ(has(one, c.rowId), c.nameAfter.has_value());
    if (c.nameAfter) {
      EXPECT_EQ(nameOf(one, c.rowId), *c.nameAfter);
    }
    converge();
    expectSameRows();
    EXPECT_EQ(has(two, c.rowId), c.nameAfter.has_value());
    EXPECT_EQ(nameOf(one, QStringLiteral("p2")), QStringLiteral("Bilal"));

    // The refusal keeps what was sent, and the count stays while it is not looked at,
    // however many clean runs follow.
    const auto refusals = query::queryList<db::SyncRefusalsTable>(
        one.db->connection(), QStringLiteral("SELECT * FROM sync_refusals WHERE table_name = ? AND row_id = ?"), c.table, c.rowId);
    ASSERT_EQ(refusals.size(), 1);
    EXPECT_EQ(Payload::parse(refusals[0].payloadJson()).str(QStringLiteral("name")), c.refusedName);
    EXPECT_EQ(refusedChangeCount(*one.db), 1);
    EXPECT_TRUE(await(one.engine->syncNow(), 60000).ok());
    EXPECT_EQ(refusedChangeCount(*one.db), 1);

    // "Send again" queues the refused change as it was sent.
    one.db->retryRefusal(refusals[0].seq());
    EXPECT_EQ(refusedChangeCount(*one.db), 0);
    const QString queued = query::scalarOpt<QString>(one.db->connection(),
                                                     QStringLiteral("SELECT payload_json FROM outbox WHERE table_name = ? AND row_id = ?"),
                                                     c.table, c.rowId)
                               .value_or(QString());
    EXPECT_EQ(Payload::parse(queued).str(QStringLiteral("name")), c.refusedName);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, RefusedChangesTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(Order::oneFirst, Order::twoFirst)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Order>>& i) {
                           return std::string(std::get<0>(i.param) == 0 ? "NewRow" : "EditedRow") +
                                  (std::get<1>(i.param) == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst");
                         });

}  // namespace refused_changes
}  // namespace qirvane
