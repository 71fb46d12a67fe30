// A supplier's bill of Dal x5 at Rs 5 a piece, two of them sold, whose rate is changed
// on the devices while apart (or on the device that only pulled the bill). The change
// books a rate correction for the two sold: -2 x (new rate - 5). After both sync, in
// either order: both devices and the backend hold the same rows, the live corrections
// of the bill are exactly those of the versions of it that stand (their sum is that of
// the rate the bill holds), and the Dal's cost is the same on both devices, the three
// on hand valued at that rate.
#include <QSet>

#include "core/stock/cost_engine.h"

#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

constexpr qint64 kBoughtAt = 500;
constexpr qint64 kSold = 2;
constexpr qint64 kBought = 5;

// One change of the bill: on which device, to which rate (the same rate: an edit that
// changes nothing of the cost, as a note changed with the lines given again).
struct RateEdit {
  int device;  // 1 or 2
  qint64 rate;
};

struct RateCase {
  const char* what;
  QList<RateEdit> before;  // made and synced before the devices part
  QList<RateEdit> onOne, onTwo;  // made apart
  // Device two's pulls end before they fold the costs of what they brought (the device
  // closed in between): it holds no cost of the Dal until it folds it itself.
  bool twoFoldsNothingPulled = false;
};

const RateCase kRateCases[] = {
    {"the rate changed here and there", {}, {{1, 600}}, {{2, 700}}},
    {"the rate changed here, the bill written again unchanged there", {}, {{1, 600}}, {{2, 500}}},
    {"the rate changed here twice, once there", {}, {{1, 600}, {1, 650}}, {{2, 700}}},
    {"the rate changed on the device that only pulled the bill", {}, {}, {{2, 700}}},
    {"the rate changed on the device that only pulled the bill, its costs not folded", {}, {}, {{2, 700}}, true},
    {"the rate changed, then again on the device that only pulled it", {{1, 600}}, {}, {{2, 700}}},
    {"the rate changed, then again on the device that only pulled it, its costs not folded", {{1, 600}}, {}, {{2, 700}}, true},
    {"the rate changed, then the bill written again there, changed here", {{1, 600}}, {{1, 650}}, {{2, 600}}},
};

class BillRateMeetTest : public TwoDevicesMeetTest {
 public:
  void SetUp() override {
    TwoDevicesMeetTest::SetUp();
    foldPulledCosts(one, true);
    foldPulledCosts(two, true);
  }

  // The engine refolds the cost pools of the stock it pulls, as the application's does.
  static void foldPulledCosts(Device& d, bool fold) {
    d.engine->hooks.recomputeProductCosts = nullptr;
    d.engine->hooks.rebuildAllProductCosts = nullptr;
    if (!fold) return;
    d.engine->hooks.recomputeProductCosts = [](AppDb& db, const QStringList& ids, const QHash<QString, QDateTime>& floors) {
      CostRecompute how;
      how.changedFloors = floors;
      recomputeProductCosts(db.connection(), QSet<QString>(ids.begin(), ids.end()), how);
    };
    d.engine->hooks.rebuildAllProductCosts = [](AppDb& db, const QString& business) { rebuildAllProductCosts(db.connection(), business); };
  }

  QString dal, bill;

  // Dal bought on a bill of five, two of them sold to Ali, all on device one.
  void addDalBill(int n) {
    NewProduct p;
    p.actorUserId = owner;
    p.businessId = biz;
    p.name = QStringLiteral("Dal %1").arg(n);
    p.pricePaisa = 800;
    dal = ProductRepo(*one.db).createProduct(p);
    NewPurchase b;
    b.actorUserId = owner;
    b.amountPaisa = kBought * kBoughtAt;
    b.businessId = biz;
    b.date = kMeetDay;
    b.queueApproval = false;
    b.supplierPartyId = addSupplier(one);
    b.lines = {dalLine(kBoughtAt)};
    bill = SupplierRepo(*one.db).addPurchase(b).value_or(QString());
    ASSERT_FALSE(bill.isEmpty());
    AddEntryArgs a;
    a.actorUserId = owner;
    a.amountPaisa = kSold * 800;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = QStringLiteral("k1");
    a.type = QStringLiteral("gave");
    a.notify = false;
    a.productLines = {{dal, std::nullopt, p.name, double(kSold), 800}};
    StockLedgerPort stock(*one.db);
    ASSERT_EQ(EntryRepo(*one.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a).result, LedgerResult::Written);
  }
  PurchaseLine dalLine(qint64 rate) {
    PurchaseLine line;
    line.productId = dal;
    line.itemName = QStringLiteral("Dal");
    line.qty = double(kBought);
    line.ratePaisa = rate;
    return line;
  }
  void rate(const RateEdit& r) {
    Device& d = r.device == 1 ? one : two;
    PurchaseEdit e;
    e.purchaseId = bill;
    e.actorUserId = owner;
    e.amountPaisa = kBought * r.rate;
    e.date = kMeetDay;
    e.queueApproval = false;
    e.items = QList<PurchaseLine>{dalLine(r.rate)};
    EXPECT_TRUE(SupplierRepo(*d.db).editPurchase(e));
  }

  qint64 standingRate(Device& d) {
    return number(d, QStringLiteral("SELECT rate_paisa FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL"), bill);
  }
  qint64 liveCorrections(Device& d) {
    return number(d, QStringLiteral("SELECT coalesce(SUM(amount_paisa), 0) FROM cost_corrections WHERE product_id = ? AND deleted_at IS NULL"),
                  dal);
  }
  // The live corrections of the Dal, by id, and their amounts.
  QString correctionsOf(Device& d) {
    return query::queryMapped<QString>(
               d.db->connection(),
               QStringLiteral("SELECT id || '=' || amount_paisa FROM cost_corrections WHERE product_id = ? AND deleted_at IS NULL ORDER BY id"),
               [](const sqlite::Statement& st) { return st.text(0); }, dal)
        .join(QLatin1Char(','));
  }
  QString correctionsAtTheBackend() {
    return query::queryMapped<QString>(
               store->db(),
               QStringLiteral("SELECT row_id || '=' || json_extract(body, '$.amount_paisa') FROM rest_cost_corrections WHERE "
                              "json_extract(body, '$.product_id') = ? AND json_extract(body, '$.deleted_at') IS NULL ORDER BY row_id"),
               [](const sqlite::Statement& st) { return st.text(0); }, dal)
        .join(QLatin1Char(','));
  }
  QString costOf(Device& d) {
    return query::scalar<QString>(d.db->connection(),
                                  QStringLiteral("SELECT coalesce(avg_cost_paisa, 'none') || ' ' || on_hand_value_paisa || ' ' || CAST(pool_qty AS INTEGER) "
                                                 "FROM product_costs WHERE product_id = ? AND variant_id IS NULL"),
                                  dal);
  }
};

TEST_P(BillRateMeetTest, TheCorrectionsAreThoseOfTheBillThatStands) {
  int n = 0;
  for (const RateCase& c : kRateCases) {
    SCOPED_TRACE(c.what);
    foldPulledCosts(two, !c.twoFoldsNothingPulled);
    addDalBill(++n);
    converge();
    for (const RateEdit& r : c.before) {
      rate(r);
      converge();
    }
    meet([&] { for (const RateEdit& r : c.onOne) rate(r); }, [&] { for (const RateEdit& r : c.onTwo) rate(r); });
    const qint64 standing = standingRate(one);
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_EQ(standingRate(*d), standing);
      // Each step of the rate that stands booked its share of the two sold.
      EXPECT_EQ(liveCorrections(*d), -kSold * (standing - kBoughtAt));
      EXPECT_EQ(costOf(*d), QStringLiteral("%1 %2 %3").arg(standing).arg((kBought - kSold) * standing).arg(kBought - kSold));
    }
    EXPECT_EQ(costOf(one), costOf(two));
    EXPECT_EQ(correctionsOf(one), correctionsOf(two));
    EXPECT_EQ(correctionsOf(one), correctionsAtTheBackend());
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, BillRateMeetTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace
}  // namespace qirvane::meet_test
