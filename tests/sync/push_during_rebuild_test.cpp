// A push's answer that lands while a pull is between the steps of its rebuilds (its
// balances already rebuilt, its supplier figures still going) is rebuilt with the rest:
// every telling of the bus finds the khata's Paid and Remaining agreeing with its
// entries, and so do the figures once the pull is done.
#include <QCoreApplication>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/db/change_bus.h"
#include "core/repos/entry_repo.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_purchases.h"
#include "proxied_two_devices.h"
#include "pulled_khata_figures.h"

namespace qirvane {
namespace push_during_rebuild {

using test::Device;

const QDateTime kDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));
const QString kKhata = QStringLiteral("k1");

using Figures = test::KhataFigures;

Figures figuresOf(Device& d) { return test::khataFiguresOf(d, kKhata, QStringLiteral("p1")); }

class PushDuringRebuildTest : public test::ProxiedTwoDevicesTest {
 protected:
  void SetUp() override {
    ProxiedTwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ahmed"));
    for (const char* s : {"s1", "s2"}) party(one, QString::fromLatin1(s), QStringLiteral("Supplier"));
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(kKhata, biz, QStringLiteral("p1")));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-gave"), biz, kKhata, QStringLiteral("gave"), 45125, kDay));
      tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(QStringLiteral("k1-paid"), biz, kKhata, QStringLiteral("received"), 35000, kDay));
    });
    convergeMoving();
  }
};

TEST_F(PushDuringRebuildTest, AnAnswerStoredBetweenTheRebuildStepsReachesTheScreensWithTheBalanceItMoves) {
  // The devices keep the backend's stamps in whole seconds: the trash below must read as
  // newer than the version device two edits.
  ASSERT_TRUE(test::nextWholeSecond());
  // Two suppliers' bills for device two's pull: their figures are rebuilt one a step.
  one.db->transaction([&] {
    OutboxTx tx(*one.db);
    for (int i = 1; i <= 2; ++i) {
      const QString supplier = QStringLiteral("s%1").arg(i);
      tx.insert<db::SupplierAccountsTable>(db::SupplierAccountsCompanion::insert(QStringLiteral("sa%1").arg(i), biz, supplier, {}));
      db::SupplierPurchasesCompanion bill;
      bill.supplierPartyId = supplier;
      tx.insert<db::SupplierPurchasesTable>(db::SupplierPurchasesCompanion::insert(QStringLiteral("sp%1").arg(i), biz, kDay, 1000 * i, bill));
    }
  });
  ASSERT_TRUE(awaitMoving(one.engine->syncNow(), 500).ok());

  // Device two changes the payment; its push's first answer is held back.
  proxy->onNext(test::AnswerProxy::Act::hold, "POST", QStringLiteral("/rest/v1/entries"));
  ASSERT_EQ(test::editPaymentTo(two, owner, QStringLiteral("k1-paid"), 36500, kDay), LedgerResult::Written);
  ASSERT_TRUE(figuresOf(two).agree()) << figuresOf(two).text();

  test::Tellings<Figures> tellings(two, [&] { return figuresOf(two); });
  std::vector<Figures>& told = tellings.told;

  // Between two supplier steps of the pull: the push goes out, the other device trashes
  // the payment meanwhile, and the push's answer (the backend's copy, trashed) is stored
  // before the pull goes on.
  two.engine->rebuildStepRows = 1;
  bool stopped = false;
  std::optional<SyncReport> pushed;
  two.engine->betweenRebuildSteps = [&]() -> QCoro::Task<> {
    if (stopped) co_return;
    stopped = true;
    told.clear();
    auto push = two.engine->pushNow();
    while (proxy->held() == 0) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    EXPECT_EQ(EntryRepo(*one.db).moveToTrash(QStringLiteral("k1-paid"), owner, false, false), LedgerResult::Written);
    const SyncReport trashed = co_await one.engine->syncNow();
    EXPECT_TRUE(trashed.ok()) << trashed.toString().toStdString();
    pushed = co_await push;
  };
  const SyncReport r = awaitMoving(two.engine->pull(), 500);
  two.engine->betweenRebuildSteps = {};
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();

  ASSERT_TRUE(stopped) << "the pull was never stopped between two rebuild steps";
  ASSERT_TRUE(pushed.has_value());
  EXPECT_TRUE(pushed->ok()) << pushed->toString().toStdString();
  ASSERT_FALSE(told.empty()) << "the answer was never told";
  for (const Figures& f : told) EXPECT_TRUE(f.agree()) << f.text();
  const Figures after = figuresOf(two);
  EXPECT_EQ(after.paid, 0) << after.text();
  EXPECT_TRUE(after.agree()) << after.text();
}

}  // namespace push_during_rebuild
}  // namespace qirvane
