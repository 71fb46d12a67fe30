// After a pull the supplier balances and the stock figures are rebuilt a few rows a
// step, each step its own transaction with the event loop let in between: what they
// leave equals one rebuild over the rows as they end up, a user's write that lands
// between two steps included.
#include <QTimer>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"
#include "db/tables/supplier_accounts.h"
#include "db/tables/supplier_purchases.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::TwoDevicesTest;

const QDateTime kBillDay = QDateTime(QDate(2026, 3, 14), QTime(10, 0));

QString rebuiltColumns(AppDb& db) {
  QStringList out;
  for (const char* sql : {"SELECT 'owed', id, owed_paisa FROM supplier_accounts ORDER BY id",
                          "SELECT 'stock', id, stock_cached FROM products ORDER BY id"}) {
    auto st = db.connection().prepareUncached(QString::fromLatin1(sql));
    while (st.step()) out << st.text(0) + QLatin1Char(' ') + st.text(1) + QLatin1Char(' ') + st.text(2);
  }
  return out.join(QLatin1Char('\n'));
}

// The same figures rebuilt in one step from the rows as they are.
QString rebuiltInOneStep(AppDb& db) {
  db.transaction([&] {
    SupplierQueries(db).recomputeSupplierBalances();
    const QStringList products = query::queryMapped<QString>(db.connection(), QStringLiteral("SELECT id FROM products"),
                                                             [](const sqlite::Statement& s) { return s.text(0); });
    Phase5Queries(db).rebuildStockCaches(products);
    Phase5Queries(db).reconcileLotStates(products);
  });
  return rebuiltColumns(db);
}

class PostPullStepsTest : public TwoDevicesTest {
 protected:
  void SetUp() override {
    TwoDevicesTest::SetUp();
    for (int i = 1; i <= 5; ++i) party(one, QStringLiteral("s%1").arg(i), QStringLiteral("Supplier %1").arg(i));
    // Kept figures that are wrong on the server: only the device's rebuild puts them right.
    one.db->transaction([&] {
      OutboxTx tx(*one.db);
      for (int i = 1; i <= 5; ++i) {
        const QString party = QStringLiteral("s%1").arg(i);
        db::SupplierAccountsCompanion account;
        account.owedPaisa = 999;
        tx.insert<db::SupplierAccountsTable>(db::SupplierAccountsCompanion::insert(QStringLiteral("sa%1").arg(i), biz, party, account));
        db::SupplierPurchasesCompanion bill;
        bill.supplierPartyId = party;
        tx.insert<db::SupplierPurchasesTable>(
            db::SupplierPurchasesCompanion::insert(QStringLiteral("sp%1").arg(i), biz, kBillDay, 1000 * i, bill));
        db::ProductsCompanion product;
        product.stockCached = 77.0;
        tx.insert<db::ProductsTable>(db::ProductsCompanion::insert(QStringLiteral("pr%1").arg(i), biz, QStringLiteral("P%1").arg(i), product));
        tx.insert<db::StockMovementsTable>(
            db::StockMovementsCompanion::insert(QStringLiteral("m%1").arg(i), biz, QStringLiteral("pr%1").arg(i), 2.0 * i, QStringLiteral("purchase")));
      }
    });
    ASSERT_TRUE(await(one.engine->syncNow()).ok());
  }
};

TEST_F(PostPullStepsTest, StepsLeaveWhatOneRebuildLeavesWithAUserWriteBetweenThem) {
  two.engine->rebuildStepRows = 1;
  int supplierSteps = 0;
  bool landed = false, pullRunningWhenLanded = false;
  const QSet<QString> stepTables{QStringLiteral("supplier_accounts")};
  QObject::connect(&two.db->changes(), &ChangeBus::committed, two.engine.get(), [&](const QSet<QString>& tables) {
    if (tables != stepTables) return;
    if (++supplierSteps != 1) return;
    // Between the first account's step and the next: a new bill of the first supplier,
    // written as the supplier screens write it (the account's own figure rebuilt with it).
    QTimer::singleShot(0, two.engine.get(), [&] {
      two.db->transaction([&] {
        db::SupplierPurchasesCompanion bill;
        bill.supplierPartyId = QStringLiteral("s1");
        OutboxTx(*two.db).insert<db::SupplierPurchasesTable>(
            db::SupplierPurchasesCompanion::insert(QStringLiteral("sp-late"), biz, kBillDay, 1234, bill));
        SupplierQueries(*two.db).rebuildSupplierCache(QStringLiteral("sa1"));
      });
      landed = true;
      pullRunningWhenLanded = two.engine->isRunning();
    });
  });
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(landed);
  EXPECT_TRUE(pullRunningWhenLanded);
  EXPECT_GE(supplierSteps, 5) << "the accounts were not rebuilt one a step";
  const QString stepped = rebuiltColumns(*two.db);
  EXPECT_TRUE(stepped.contains(QStringLiteral("owed sa1 2234"))) << stepped.toStdString();
  EXPECT_TRUE(stepped.contains(QStringLiteral("stock pr5 10"))) << stepped.toStdString();
  EXPECT_FALSE(stepped.contains(QStringLiteral(" 999"))) << stepped.toStdString();
  EXPECT_FALSE(stepped.contains(QStringLiteral(" 77"))) << stepped.toStdString();
  EXPECT_EQ(stepped.toStdString(), rebuiltInOneStep(*two.db).toStdString());
}

// The costs a pull folds again start at each product's earliest pulled movement, in
// whatever shape its time came: with a zone, an offset, none (local time) or not a
// time at all (the product is still folded, from its start).
TEST(StockPullCaptureTest, EachProductsFloorIsItsEarliestMovementWhateverTheTimesShape) {
  sync::StockPullCapture capture;
  const auto movement = [&](const char* product, const char* createdAt) {
    Payload::Json row = {{"product_id", product}};
    if (createdAt) row["created_at"] = createdAt;
    capture.offer(QStringLiteral("stock_movements"), Payload(row));
  };
  movement("p1", "2026-03-05T10:00:00Z");
  movement("p1", "2026-03-05T14:30:00+05:00");  // 09:30 UTC: the earlier one
  movement("p1", "2026-03-06T08:00:00.250Z");
  movement("p2", "2026-03-05 10:00");           // no zone: local time
  movement("p2", "2026-03-05T10:00:00.5+0530");
  movement("p3", "not a time");
  movement("p4", nullptr);

  EXPECT_EQ(capture.productIds(), (QSet<QString>{"p1", "p2", "p3", "p4"}));
  const QHash<QString, QDateTime> floors = capture.floors();
  EXPECT_EQ(floors.size(), 2);
  EXPECT_EQ(floors.value("p1"), QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC));
  const QDateTime local = *parseIsoLenient(QStringLiteral("2026-03-05 10:00"));
  const QDateTime offset = *parseIsoLenient(QStringLiteral("2026-03-05T10:00:00.5+0530"));
  EXPECT_EQ(floors.value("p2"), std::min(local, offset));
  EXPECT_EQ(floors.value("p1").timeSpec(), Qt::LocalTime);
}

}  // namespace
}  // namespace qirvane
