// Dal bought on device one (five at Rs 5), then on device two, whose clock is apart from
// device one's, five more at Rs 9 (or five more bought on device one, that bill then put
// in the trash on device two). Device one pulls what device two did, its pull folding the
// costs of what it brought or ending before it does (the program closed in between), then
// sells two. Its cost of the Dal is that of all its movements folded from the start, as a
// device that never folded before would fold them: the pulled change counts, whether its
// times lie before or after device one's own on the time line.
#include <QSet>

#include "core/stock/cost_engine.h"

#include "pulled_cost_folds.h"
#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

constexpr qint64 kPulledFirstRate = 500;
constexpr qint64 kPulledSecondRate = 900;
constexpr qint64 kPulledBought = 5;
constexpr qint64 kPulledSold = 2;

// A clock set off from the system's by a signed amount.
class PulledOffClock : public Clock {
 public:
  explicit PulledOffClock(qint64 ms) : ms_(ms) { Clock::setCurrent(this); }
  ~PulledOffClock() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return QDateTime::currentMSecsSinceEpoch() + ms_; }

 private:
  qint64 ms_;
};

struct PulledFoldCase {
  const char* what;
  qint64 twoClockMs;  // device two's clock against device one's
  bool onePullFolds;  // device one's pull folds the costs of the stock it brought
  // Device one buys the second five itself, and device two puts that bill in the trash.
  bool twoTrashesOnesBill = false;
};

const PulledFoldCase kPulledFoldCases[] = {
    {"device two an hour behind, the pull folding", -3600 * 1000, true},
    {"device two an hour behind, the pull ending before its fold", -3600 * 1000, false},
    {"device two a minute behind, the pull ending before its fold", -60 * 1000, false},
    {"device two an hour ahead, the pull ending before its fold", 3600 * 1000, false},
    {"device two an hour behind trashes a bill, the pull folding", -3600 * 1000, true, true},
    {"device two an hour behind trashes a bill, the pull ending before its fold", -3600 * 1000, false, true},
};

class PulledCostFoldTest : public TwoDevicesMeetTest {
 public:
  QString dalProduct(int n) {
    NewProduct p;
    p.actorUserId = owner;
    p.businessId = biz;
    p.name = QStringLiteral("Dal %1").arg(n);
    p.pricePaisa = 1000;
    return ProductRepo(*one.db).createProduct(p);
  }
  QString buy(Device& d, const QString& dal, qint64 rate) {
    NewPurchase b;
    b.actorUserId = owner;
    b.amountPaisa = kPulledBought * rate;
    b.businessId = biz;
    b.date = kMeetDay;
    b.queueApproval = false;
    b.supplierPartyId = addSupplier(d);
    PurchaseLine line;
    line.productId = dal;
    line.itemName = QStringLiteral("Dal");
    line.qty = double(kPulledBought);
    line.ratePaisa = rate;
    b.lines = {line};
    const auto bill = SupplierRepo(*d.db).addPurchase(b);
    EXPECT_TRUE(bill.has_value());
    return bill.value_or(QString());
  }
  void sell(Device& d, const QString& dal) {
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = kPulledSold * 1000;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = QStringLiteral("k1");
    a.type = QStringLiteral("gave");
    a.notify = false;
    a.productLines = {{dal, std::nullopt, QStringLiteral("Dal"), double(kPulledSold), 1000}};
    StockLedgerPort stock(*d.db);
    ASSERT_EQ(EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a).result, LedgerResult::Written);
  }
  QString costOf(Device& d, const QString& dal) {
    return query::scalar<QString>(d.db->connection(),
                                  QStringLiteral("SELECT coalesce(avg_cost_paisa, 'none') || ' ' || on_hand_value_paisa || ' ' || CAST(pool_qty AS INTEGER) "
                                                 "FROM product_costs WHERE product_id = ? AND variant_id IS NULL"),
                                  dal);
  }
};

TEST_P(PulledCostFoldTest, APulledMovementCountsWhereverItsClockPutIt) {
  int n = 0;
  for (const PulledFoldCase& c : kPulledFoldCases) {
    SCOPED_TRACE(c.what);
    foldPulledCosts(one, true);
    foldPulledCosts(two, true);
    const QString dal = dalProduct(++n);
    ASSERT_FALSE(dal.isEmpty());
    buy(one, dal, kPulledFirstRate);
    converge();
    ASSERT_EQ(costOf(one, dal), QStringLiteral("%1 %2 %3").arg(kPulledFirstRate).arg(kPulledBought * kPulledFirstRate).arg(kPulledBought));
    const QString second = c.twoTrashesOnesBill ? buy(one, dal, kPulledSecondRate) : QString();
    if (c.twoTrashesOnesBill) converge();
    {
      PulledOffClock apart(c.twoClockMs);
      if (c.twoTrashesOnesBill)
        trashBill(two, second);
      else
        buy(two, dal, kPulledSecondRate);
      ASSERT_TRUE(await(two.engine->syncNow(), 60000).ok());
    }
    foldPulledCosts(one, c.onePullFolds);
    if (GetParam() == Order::twoFirst) {
      ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
    }
    // The program that comes back folds what its writes change, as the application's does.
    foldPulledCosts(one, true);
    sell(one, dal);
    if (GetParam() == Order::oneFirst) {
      // The sale goes first; device one pulls the bill only after it.
      foldPulledCosts(one, c.onePullFolds);
      ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
      foldPulledCosts(one, true);
      sell(one, dal);
    }
    const QString folded = costOf(one, dal);
    rebuildAllProductCosts(one.db->connection(), biz);
    EXPECT_EQ(folded, costOf(one, dal)) << "the incremental fold against a fold from the start";
    const qint64 sold = GetParam() == Order::oneFirst ? 2 * kPulledSold : kPulledSold;
    EXPECT_TRUE(folded.endsWith(QStringLiteral(" %1").arg((c.twoTrashesOnesBill ? 1 : 2) * kPulledBought - sold))) << folded.toStdString();
    converge();
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PulledCostFoldTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "SaleBeforePull" : "PullBeforeSale"; });

}  // namespace
}  // namespace qirvane::meet_test
