// A supplier's bill of Dal x5 at Rs 5 a piece, two of them sold, whose rate is changed
// on the devices while apart (or on the device that only pulled the bill). The change
// books a rate correction for the two sold: -2 x (new rate - 5). After both sync, in
// either order: both devices and the backend hold the same rows, the live corrections
// of the bill are exactly those of the versions of it that stand (their sum is that of
// the rate the bill holds), and the Dal's cost is the same on both devices, the three
// on hand valued at that rate. So too when a device adds a product new to the bill, renames
// the line or puts the bill in the trash while the other changes the rate, or one changes
// the rate of a product new to the bill and then takes it off while the other changes that
// rate too, and for phones kept by their codes.
#include <QSet>

#include "core/stock/cost_engine.h"

#include "pulled_cost_folds.h"
#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

constexpr qint64 kBoughtAt = 500;
constexpr qint64 kSold = 2;
constexpr qint64 kBought = 5;
constexpr qint64 kRiceRate = 400;
constexpr qint64 kRiceSoldPast = 2;  // of the four Rice sold, two in stock

// One change of the bill: on which device, to which rate (the same rate: an edit that
// changes nothing of the cost, as a note changed with the lines given again).
enum class Op {
  rate,      // the Dal line written again at the rate
  renamed,   // and its name changed
  withRice,  // and a line of Rice added, a product new to the bill, sold past its stock
  trash,     // the bill put in the trash
};
struct RateEdit {
  int device;  // 1 or 2
  qint64 rate;
  Op op = Op::rate;
  qint64 riceRate = kRiceRate;  // the Rice line's, with Op::withRice
};

struct RateCase {
  const char* what;
  QList<RateEdit> before;  // made and synced before the devices part
  QList<RateEdit> onOne, onTwo;  // made apart
  // Device two's pulls end before they fold the costs of what they brought (the device
  // closed in between): it holds no cost of the Dal until it folds it itself.
  bool twoFoldsNothingPulled = false;
  // The Dal is a phone kept by its units, each of the five bought by its code.
  bool units = false;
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

// The bill's other changes while apart, its rate changed with them or on the other device.
const RateCase kOtherChangeCases[] = {
    {"a product new to the bill added here, the rate changed there", {}, {{1, 500, Op::withRice}}, {{2, 700}}},
    {"the rate changed here, a product new to the bill added there", {}, {{1, 600}}, {{2, 500, Op::withRice}}},
    {"a product new to the bill added here with a rate change, there the rate changed", {}, {{1, 600, Op::withRice}}, {{2, 700}}},
    {"a product new to the bill added on both devices", {}, {{1, 600, Op::withRice}}, {{2, 700, Op::withRice}}},
    {"the line renamed here, the rate changed there", {}, {{1, 500, Op::renamed}}, {{2, 700}}},
    {"the line renamed with a rate change here, the rate changed there", {}, {{1, 600, Op::renamed}}, {{2, 700}}},
    {"the rate changed here, the bill put in the trash there", {}, {{1, 600}}, {{2, 0, Op::trash}}},
    {"the bill put in the trash here, the rate changed there", {}, {{1, 0, Op::trash}}, {{2, 700}}},
    {"a product new to the bill added, then taken off it on the other device", {{1, 600, Op::withRice}}, {}, {{2, 600}}},
    {"a product new to the bill added, then taken off it there, the rate changed here", {{1, 500, Op::withRice}}, {{1, 600, Op::withRice}},
     {{2, 500}}},
    {"the Rice's rate changed here, then the Rice taken off it here, the Rice's rate changed there", {{1, 500, Op::withRice}},
     {{1, 500, Op::withRice, 450}, {1, 500}}, {{2, 500, Op::withRice, 500}}},
    {"the Rice's rate changed here, the Rice's rate changed there, then the Rice taken off it there", {{1, 500, Op::withRice}},
     {{1, 500, Op::withRice, 500}}, {{2, 500, Op::withRice, 450}, {2, 500}}},
    {"phones by their codes, the rate changed here and there", {}, {{1, 600}}, {{2, 700}}, false, true},
    {"phones by their codes, the rate changed on the device that only pulled the bill", {}, {}, {{2, 700}}, false, true},
    {"phones by their codes, the rate changed, then again on the other device", {{1, 600}}, {}, {{2, 700}}, false, true},
};

class BillRateMeetTest : public TwoDevicesMeetTest {
 public:
  void SetUp() override {
    TwoDevicesMeetTest::SetUp();
    foldPulledCosts(one, true);
    foldPulledCosts(two, true);
  }

  QString dal, bill, rice;
  QStringList codes;  // the phones' codes, when the Dal is kept by its units

  // Dal bought on a bill of five, two of them sold to Ali, all on device one; and Rice,
  // two in stock at Rs 3, four of them sold.
  void addDalBill(int n, bool units = false) {
    NewProduct p;
    p.actorUserId = owner;
    p.businessId = biz;
    p.name = QStringLiteral("Dal %1").arg(n);
    p.pricePaisa = 800;
    p.trackUnits = units;
    dal = ProductRepo(*one.db).createProduct(p);
    codes.clear();
    if (units)
      for (int i = 0; i < kBought; ++i) codes << QStringLiteral("35693803564%1%2").arg(n, 2, 10, QLatin1Char('0')).arg(i);
    NewProduct r;
    r.actorUserId = owner;
    r.businessId = biz;
    r.name = QStringLiteral("Rice %1").arg(n);
    r.pricePaisa = 800;
    r.openingStock = 2;
    r.openingUnitCostPaisa = 300;
    rice = ProductRepo(*one.db).createProduct(r);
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
    a.amountPaisa = kSold * 800 + 4 * 800;
    a.businessId = biz;
    a.date = kMeetDay;
    a.khataId = QStringLiteral("k1");
    a.type = QStringLiteral("gave");
    a.notify = false;
    ProductSaleLine sold{dal, std::nullopt, p.name, double(kSold), 800};
    if (units)
      sold.lotIds = query::queryMapped<QString>(
                        one.db->connection(), QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ? ORDER BY lot_code"),
                        [](const sqlite::Statement& st) { return st.text(0); }, dal)
                        .mid(0, kSold);
    a.productLines = {sold, {rice, std::nullopt, r.name, 4.0, 800}};
    StockLedgerPort stock(*one.db);
    ASSERT_EQ(EntryRepo(*one.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a).result, LedgerResult::Written);
  }
  PurchaseLine dalLine(qint64 rate, const QString& name = QStringLiteral("Dal")) {
    PurchaseLine line;
    line.productId = dal;
    line.itemName = name;
    line.qty = double(kBought);
    line.ratePaisa = rate;
    for (const QString& code : codes) line.units << LotUnit{code};
    return line;
  }
  void rate(const RateEdit& r) {
    Device& d = r.device == 1 ? one : two;
    if (r.op == Op::trash) {
      trashBill(d, bill);
      return;
    }
    PurchaseEdit e;
    e.purchaseId = bill;
    e.actorUserId = owner;
    e.amountPaisa = kBought * r.rate;
    e.date = kMeetDay;
    e.queueApproval = false;
    e.items = QList<PurchaseLine>{dalLine(r.rate, r.op == Op::renamed ? QStringLiteral("Dal, loose") : QStringLiteral("Dal"))};
    if (r.op == Op::withRice) {
      PurchaseLine line;
      line.productId = rice;
      line.itemName = QStringLiteral("Rice");
      line.qty = 5.0;
      line.ratePaisa = r.riceRate;
      e.items->append(line);
      e.amountPaisa += 5 * r.riceRate;
    }
    EXPECT_TRUE(SupplierRepo(*d.db).editPurchase(e));
  }

  qint64 standingRate(Device& d) {
    return number(d, QStringLiteral("SELECT rate_paisa FROM purchase_items WHERE purchase_id = ? AND deleted_at IS NULL"), bill);
  }
  qint64 liveCorrections(Device& d, const QString& product = {}) {
    return number(d, QStringLiteral("SELECT coalesce(SUM(amount_paisa), 0) FROM cost_corrections WHERE product_id = ? AND deleted_at IS NULL"),
                  product.isEmpty() ? dal : product);
  }
  // The live corrections of the Dal, by id, and their amounts.
  QString correctionsOf(Device& d) {
    return query::queryMapped<QString>(
               d.db->connection(),
               QStringLiteral("SELECT id || '=' || amount_paisa FROM cost_corrections WHERE product_id IN (?1, ?2) AND deleted_at IS NULL "
                              "ORDER BY id"),
               [](const sqlite::Statement& st) { return st.text(0); }, dal, rice)
        .join(QLatin1Char(','));
  }
  QString correctionsAtTheBackend() {
    return query::queryMapped<QString>(
               store->db(),
               QStringLiteral("SELECT row_id || '=' || json_extract(body, '$.amount_paisa') FROM rest_cost_corrections WHERE "
                              "json_extract(body, '$.product_id') IN (?1, ?2) AND json_extract(body, '$.deleted_at') IS NULL ORDER BY row_id"),
               [](const sqlite::Statement& st) { return st.text(0); }, dal, rice)
        .join(QLatin1Char(','));
  }
  QString costOf(Device& d, const QString& product = {}) {
    return query::scalar<QString>(d.db->connection(),
                                  QStringLiteral("SELECT coalesce(avg_cost_paisa, 'none') || ' ' || on_hand_value_paisa || ' ' || CAST(pool_qty AS INTEGER) "
                                                 "FROM product_costs WHERE product_id = ? AND variant_id IS NULL"),
                                  product.isEmpty() ? dal : product);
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

// The bill's other changes: a product new to it, its line renamed, the bill in the trash,
// the Dal kept by its units. Rice sold past its stock books a correction when a bill brings
// it in; it stands with the version of the bill that carries the Rice.
TEST_P(BillRateMeetTest, TheCorrectionsFollowTheBillThroughItsOtherChanges) {
  int n = 100;
  for (const RateCase& c : kOtherChangeCases) {
    SCOPED_TRACE(c.what);
    foldPulledCosts(two, !c.twoFoldsNothingPulled);
    addDalBill(++n, c.units);
    converge();
    for (const RateEdit& r : c.before) {
      rate(r);
      converge();
    }
    meet([&] { for (const RateEdit& r : c.onOne) rate(r); }, [&] { for (const RateEdit& r : c.onTwo) rate(r); });
    const qint64 standing = standingRate(one);
    const qint64 riceRate = number(one, QStringLiteral("SELECT coalesce(MAX(rate_paisa), 0) FROM purchase_items WHERE product_id = '%1' AND "
                                                       "purchase_id = ? AND deleted_at IS NULL").arg(rice),
                                   bill);
    const bool riceStands = riceRate != 0;
    // A bill in the trash on one device keeps the other's change with it: its correction
    // stands as that of a change made before the bill went.
    qint64 trashedWith = 0;
    bool trashed = false;
    for (const RateEdit& r : c.onOne + c.onTwo) {
      if (r.op == Op::trash)
        trashed = true;
      else
        trashedWith = r.rate;
    }
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      EXPECT_EQ(number(*d, QStringLiteral("SELECT deleted_at IS NOT NULL FROM supplier_purchases WHERE id = ?"), bill), trashed ? 1 : 0);
      // The Rice sold past its stock takes the bill's rate when the version that stands brings it in.
      EXPECT_EQ(liveCorrections(*d, rice), riceStands ? -kRiceSoldPast * riceRate : 0);
      if (trashed) {
        EXPECT_EQ(liveCorrections(*d), -kSold * (trashedWith - kBoughtAt));
        EXPECT_EQ(costOf(*d), QStringLiteral("none 0 %1").arg(-kSold));
        continue;
      }
      EXPECT_EQ(standingRate(*d), standing);
      EXPECT_EQ(liveCorrections(*d), -kSold * (standing - kBoughtAt));
      EXPECT_EQ(costOf(*d), QStringLiteral("%1 %2 %3").arg(standing).arg((kBought - kSold) * standing).arg(kBought - kSold));
    }
    EXPECT_EQ(costOf(one), costOf(two));
    EXPECT_EQ(costOf(one, rice), costOf(two, rice));
    EXPECT_EQ(correctionsOf(one), correctionsOf(two));
    EXPECT_EQ(correctionsOf(one), correctionsAtTheBackend());
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, BillRateMeetTest, ::testing::Values(Order::oneFirst, Order::twoFirst),
                         [](const ::testing::TestParamInfo<Order>& i) { return i.param == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst"; });

}  // namespace
}  // namespace qirvane::meet_test
