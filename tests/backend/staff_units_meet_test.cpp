// A phone known by its IMEI, in stock once, sold while apart on the owner's device and on
// the device of a staff member who may only add entries (and read the history). The
// backend keeps the owner's copy of the phone in either order (the staff device's write of
// it is refused or overwritten): the owner's device sees no version of it replaced, and
// only the staff device finds the two sales. After both sync, in either order, and
// settle: the sale the backend holds the phone sold to keeps it, the staff member's sale
// keeps its money and no longer takes it out of stock, its history says so once, and both
// devices and the backend hold the phone alike; the owner's device settles it from the
// history line the staff device writes. What a staff member's line can't do: make any
// sale but his own give a phone up.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QThread>

#include <optional>
#include <tuple>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/khata/khata_lines_load.h"
#include "core/l10n/strings.h"
#include "core/logs/history_wording.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/tracked_units_meeting.h"
#include "core/sync/unique_numbers.h"
#include "core/util/uuid.h"
#include "db/tables/edit_logs.h"
#include "db/tables/entries.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "db/tables/stock_lots.h"
#include "support/phone_sales.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::SyncedDevice;

const QStringList kCodes = {QStringLiteral("356938035643809"), QStringLiteral("356938035643817")};

class StaffUnitsTest : public test::StaffDevicesTest<> {
 protected:
  void TearDown() override {
    for (SyncedDevice& d : more) d.close();
    StaffDevicesTest::TearDown();
  }

  // The owner's shop, synced: two customers with a khata each (k1, k2) and the phones, each
  // in stock once; then the staff device, synced, its login with the rights given.
  void openShop(int phones = 1, std::initializer_list<const char*> rights = {"add_entry", "view_logs"}) {
    ASSERT_TRUE(settle(owner).ok());
    owner.db->transaction([&] {
      for (const char* n : {"1", "2"}) {
        const QString p = QStringLiteral("p") + QLatin1String(n), k = QStringLiteral("k") + QLatin1String(n);
        OutboxTx(*owner.db).insert<db::PartiesTable>(db::PartiesCompanion::insert(p, biz, QStringLiteral("customer"), QStringLiteral("Ali ") + n));
        auto row = db::KhatasCompanion::insert(k, biz, p);
        row.khataNo = QString::fromLatin1(n).toInt();
        OutboxTx(*owner.db).insert<db::KhatasTable>(row);
      }
    });
    if (onBill)
      buyOnABill(kCodes.mid(0, phones));
    else
      phone = test::newPhoneProduct(*owner.db, ownerA, biz, kCodes.mid(0, phones));
    units = owner.texts(QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ? ORDER BY lot_code"), phone);
    unit = units.value(0);
    ASSERT_TRUE(settle(owner).ok());
    staff = staffDevice(QStringLiteral("staff"), QStringLiteral("0300 4444444"), rights, &staffId);
    ASSERT_TRUE(settle(staff).ok());
    ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE id = ? AND status = 'in_stock'"), unit), 1);
  }
  // The phones bought on a supplier's bill (bill) instead of as opening stock.
  void buyOnABill(const QStringList& codes) {
    PartyFields supplier;
    supplier.name = QStringLiteral("Saleem");
    std::tie(phone, bill) = test::newPhoneOnABill(*owner.db, ownerA, biz,
                                                  PartyRepo(*owner.db).createParty(ownerA, biz, QStringLiteral("supplier"), supplier, false, true),
                                                  codes, QDateTime::currentDateTime().addDays(-1));
    ASSERT_FALSE(bill.isEmpty());
  }
  SyncedDevice staffDevice(const QString& name, const QString& phoneNo, std::initializer_list<const char*> rights, QString* userId = nullptr) {
    const Payload login = newStaffLogin(phoneNo, test::staffRights(rights), QStringLiteral("Asif"));
    if (userId) *userId = login.str(QStringLiteral("userId"));
    return device(name, login);
  }

  // A sale on the khata of the phones given (the first alone by default; none for a line
  // that names no phone), by the user given; answers the entry.
  QString sell(SyncedDevice& d, const QString& actor, const QString& khata, qint64 paisa, std::optional<QStringList> phones = std::nullopt) {
    return test::sellPhones(*d.db, actor, biz, khata, phone, phones.value_or(QStringList{unit}), paisa, QDateTime::currentDateTime().addSecs(-3600));
  }

  // A few rounds on the devices given, then nothing is left refused on any and nothing
  // waits to be sent: a phone's refusal goes once its row is taken back and met, and a
  // history line refused because another device's copy was there first goes too.
  void settleAll(std::initializer_list<SyncedDevice*> devices) {
    for (int round = 0; round < 3; ++round)
      for (SyncedDevice* d : devices) settle(*d);
    for (SyncedDevice* d : devices) {
      EXPECT_EQ(d->refusals().join(QLatin1Char('|')).toStdString(), "");
      EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    }
  }

  // The phone as the device holds it: its status, whether live, and the entry of the live
  // movement it is sold to.
  std::string phoneOn(SyncedDevice& d, const QString& id) {
    return d.texts(QStringLiteral("SELECT l.status || ' ' || coalesce(l.deleted_at, 'live') || ' ' || coalesce(m.entry_id, '') FROM stock_lots "
                                  "l LEFT JOIN stock_movements m ON m.id = l.consumed_by_movement_id AND m.deleted_at IS NULL WHERE l.id = ?"),
                   id)
        .join(QLatin1Char(','))
        .toStdString();
  }
  int stockOn(SyncedDevice& d) { return int(d.count(QStringLiteral("SELECT CAST(round(stock_cached) AS INTEGER) FROM products WHERE id = ?"), phone)); }
  int movedOn(SyncedDevice& d) {
    return int(d.count(QStringLiteral("SELECT CAST(round(coalesce(SUM(qty), 0)) AS INTEGER) FROM stock_movements WHERE product_id = ? AND "
                                      "deleted_at IS NULL"),
                       phone));
  }
  QString movementOf(SyncedDevice& d, const QString& entry) {
    return d.texts(QStringLiteral("SELECT id FROM stock_movements WHERE entry_id = ?"), entry).value(0);
  }
  // The backend's copy of the phone against the owner device's.
  void expectTheBackendHoldsThePhoneAsTheOwnerDevice() {
    const QString there = query::scalar<QString>(
        store->db(), QStringLiteral("SELECT json_extract(body, '$.status') || ' ' || CASE WHEN json_extract(body, '$.deleted_at') IS NULL THEN "
                                    "'live' ELSE 'trashed' END || ' ' || coalesce(json_extract(body, '$.consumed_by_movement_id'), '') FROM "
                                    "rest_stock_lots WHERE row_id = ?"),
        unit);
    const QString here = query::scalar<QString>(
        owner.db->connection(), QStringLiteral("SELECT status || ' ' || CASE WHEN deleted_at IS NULL THEN 'live' ELSE 'trashed' END || ' ' || "
                                               "coalesce(consumed_by_movement_id, '') FROM stock_lots WHERE id = ?"),
        unit);
    EXPECT_EQ(there.toStdString(), here.toStdString());
  }

  // The lines of the entries' history that say the phone went to another sale first.
  static int soldFirstLines(SyncedDevice& d, const QStringList& entries) { return linesSaying(d, entries, QStringLiteral("another phone first")); }
  static int linesSaying(SyncedDevice& d, const QStringList& entries, const QString& words) {
    int n = 0;
    for (const QString& entry : entries)
      for (const db::EditLog& l : query::queryList<db::EditLogsTable>(
               d.db->connection(), QStringLiteral("SELECT * FROM edit_logs WHERE entry_id = ? AND action = 'edit'"), entry))
        if (history::historyChange(l, Strings::english()).contains(words)) ++n;
    return n;
  }

  bool onBill = false;  // the phones bought on a bill
  QString phone, unit, staffId, bill;
  QStringList units;
  std::vector<SyncedDevice> more;  // devices beyond the owner's and the staff member's
};

class StaffUnitsMeetTest : public StaffUnitsTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool staffFirst() const { return GetParam(); }
};

TEST_P(StaffUnitsMeetTest, ThePhoneSoldOnTheOwnersDeviceAndAStaffDeviceIsTakenOutOfStockOnce) {
  openShop();
  if (HasFatalFailure()) return;
  const QString onOwner = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  const QString onStaff = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  // The backend refuses the staff device's write of a phone another sale holds there: a
  // run may end with that refusal, so the runs' reports are not asked.
  await((staffFirst() ? staff : owner).engine->syncNow(), 60000);
  await((staffFirst() ? owner : staff).engine->syncNow(), 60000);
  const QString kept = onOwner, other = onStaff;
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(stockOn(*d), 0);
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + kept).toStdString());
    // The other sale keeps its money; its history says why, once.
    EXPECT_EQ(d->count(QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ? AND deleted_at IS NULL"), other), 3100000);
    EXPECT_EQ(soldFirstLines(*d, {other}), 1);
    EXPECT_EQ(soldFirstLines(*d, {kept}), 0);
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

// The phone's bill deleted on the owner's device while the phone was sold on the staff
// device: the sale keeps the phone, as on one device a bill deleted after its phone sold
// leaves the phone sold, and the sale's history says so once. The staff device may not
// bring the phone out of the trash; the owner's device does, from the staff device's line.
TEST_P(StaffUnitsMeetTest, APhoneSoldOnAStaffDeviceWhileTheOwnerDeletedItsBillStaysSoldToTheSale) {
  onBill = true;
  openShop();
  if (HasFatalFailure()) return;
  const QString sale = sell(staff, staffId, QStringLiteral("k2"), 3000000);
  ASSERT_TRUE(SupplierRepo(*owner.db).trashPurchase(bill, ownerA, false));
  ASSERT_EQ(phoneOn(owner, unit).substr(0, 9), "in_stock ") << "the bill's phone goes to the trash with it";
  await((staffFirst() ? staff : owner).engine->syncNow(), 60000);
  await((staffFirst() ? owner : staff).engine->syncNow(), 60000);
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + sale).toStdString());
    // The bill's stock line went with it; the sale's stays.
    EXPECT_EQ(movedOn(*d), -1);
    EXPECT_EQ(stockOn(*d), -1);
    EXPECT_EQ(linesSaying(*d, {sale}, QStringLiteral("was removed on another phone")), 1);
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

// The owner's device restores the bill (and sells the phone again, or not) before it pulls
// the staff device's line that its sale kept the phone: the phone ends with one sale, the
// owner's new one if there is one (the staff sale then gives it up), else the staff sale.
class BillBackTest : public StaffUnitsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BillBackTest, ThePhoneOfABillRestoredBeforeTheLineIsPulledEndsWithOneSale) {
  const bool soldAgain = GetParam();
  onBill = true;
  openShop();
  if (HasFatalFailure()) return;
  const QString sale = sell(staff, staffId, QStringLiteral("k2"), 3000000);
  ASSERT_TRUE(SupplierRepo(*owner.db).trashPurchase(bill, ownerA, false));
  await(owner.engine->syncNow(), 60000);
  for (int i = 0; i < 3; ++i) settle(staff);
  ASSERT_EQ(linesSaying(staff, {sale}, QStringLiteral("was removed on another phone")), 1);
  ASSERT_TRUE(SupplierRepo(*owner.db).restorePurchase(bill, ownerA));
  ASSERT_EQ(phoneOn(owner, unit), "in_stock live ");
  const QString kept = soldAgain ? sell(owner, ownerA, QStringLiteral("k1"), 3200000) : sale;
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + kept).toStdString());
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(soldFirstLines(*d, {sale}), soldAgain ? 1 : 0);
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

INSTANTIATE_TEST_SUITE_P(Restored, BillBackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "AndSoldAgain" : "Only"; });

// Two staff devices sold the phone while the owner deleted its bill; the owner's device
// brings it back sold to the first staff sale before the second's line reaches it (the
// second staff device's pull read the phones before that): the second sale gives it up.
TEST_F(StaffUnitsTest, TwoStaffSalesOfAPhoneWhoseBillWentLeaveItWithOne) {
  onBill = true;
  openShop();
  if (HasFatalFailure()) return;
  QString staff2Id;
  more.push_back(staffDevice(QStringLiteral("staff2"), QStringLiteral("0300 5555555"), {"add_entry", "view_logs"}, &staff2Id));
  SyncedDevice& third = more.back();
  ASSERT_TRUE(settle(third).ok());
  const QString s1 = sell(staff, staffId, QStringLiteral("k2"), 3000000);
  const QString s2 = sell(third, staff2Id, QStringLiteral("k1"), 3100000);
  ASSERT_TRUE(SupplierRepo(*owner.db).trashPurchase(bill, ownerA, false));
  await(owner.engine->syncNow(), 60000);
  for (int i = 0; i < 3; ++i) settle(staff);
  await(third.engine->syncNow(), 60000);
  for (int i = 0; i < 2; ++i) settle(owner);
  const std::optional<QDateTime> was = third.db->cursorFor(QStringLiteral("stock_lots"));
  ASSERT_TRUE(was);
  third.db->setCursor(QStringLiteral("stock_lots"), QDateTime::currentDateTimeUtc().addSecs(3600));
  settle(third);
  third.db->setCursor(QStringLiteral("stock_lots"), *was);
  settleAll({&owner, &staff, &third});
  for (SyncedDevice* d : {&owner, &staff, &third}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : d == &staff ? "the staff device" : "the second staff device");
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + s1).toStdString());
    EXPECT_EQ(movedOn(*d), -1) << "the phone is taken out of stock once (the bill's stock line gone)";
    EXPECT_EQ(soldFirstLines(*d, {s2}), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, StaffUnitsMeetTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "StaffSyncsFirst" : "OwnerSyncsFirst"; });

// More devices find the two sales: a second staff device that may not read the history, or
// a second device of the owner's. Each writes the other sale's line under one id, so the
// backend keeps one; the one refused leaves no refusal behind and is not written again.
class MoreDevicesTest : public StaffUnitsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MoreDevicesTest, TheOtherSaleHasOneLineWhateverDevicesFindTheTwoSales) {
  const bool secondOwnerDevice = GetParam();  // else a second staff device without the history right
  openShop();
  if (HasFatalFailure()) return;
  more.push_back(secondOwnerDevice ? device(QStringLiteral("owner2"), QStringLiteral("a@shop.test"), QStringLiteral("password-a"))
                                   : staffDevice(QStringLiteral("staff2"), QStringLiteral("0300 5555555"), {"add_entry"}));
  SyncedDevice& third = more.back();
  ASSERT_TRUE(settle(third).ok());
  const QString onOwner = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  const QString onStaff = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  settle(staff);
  settle(third);
  // The staff sale reached the backend a second before the owner's: a device of the owner's
  // that meets them from its own copy of the phone still decides as the staff device's line.
  QThread::msleep(1100);
  settle(owner);
  // The staff device and the third find the two sales, each before the other's line is there.
  await(staff.engine->syncNow(), 60000);
  await(third.engine->syncNow(), 60000);
  settleAll({&owner, &staff, &third});
  EXPECT_EQ(movedOn(owner), 0);
  for (SyncedDevice* d : {&owner, &staff}) EXPECT_EQ(soldFirstLines(*d, {onOwner, onStaff}), 1);
  EXPECT_EQ(query::scalar<qint64>(store->db(), QStringLiteral("SELECT COUNT(*) FROM rest_edit_logs WHERE json_extract(body, '$.entry_id') IN "
                                                              "(?, ?) AND json_extract(body, '$.action') = 'edit'"),
                                  onOwner, onStaff),
            1);
}

INSTANTIATE_TEST_SUITE_P(Devices, MoreDevicesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "ASecondOwnerDevice" : "AStaffDeviceWithoutTheHistory"; });

// The owner's device pulls the staff device's line before the movement of the sale it
// names, that sale's entry or its sale line (each reached the backend after the owner's pull had
// read its table; entries come before the history in one pull): the line waits for it,
// and the phone is met once it comes.
// A second device of the owner's pulls the owner's sale of the phone before its entry (the
// entries were read when the sale reached the backend): it waits for the entry, and the
// owner's sale keeps the phone on every device, as the staff sale's line has it.
TEST_F(StaffUnitsTest, AnOwnersSalePulledBeforeItsEntryIsNotTakenForAStaffSale) {
  openShop();
  if (HasFatalFailure()) return;
  more.push_back(device(QStringLiteral("owner2"), QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  SyncedDevice& second = more.back();
  ASSERT_TRUE(settle(second).ok());
  const QString onStaff = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  settle(staff);
  settle(second);
  QThread::msleep(1100);  // the staff sale reached the backend a second first
  const QString onOwner = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  settle(owner);
  const std::optional<QDateTime> was = second.db->cursorFor(QStringLiteral("entries"));
  ASSERT_TRUE(was);
  second.db->setCursor(QStringLiteral("entries"), QDateTime::currentDateTimeUtc().addSecs(3600));
  await(second.engine->syncNow(), 60000);
  second.db->setCursor(QStringLiteral("entries"), *was);
  settleAll({&owner, &staff, &second});
  for (SyncedDevice* d : {&owner, &staff, &second}) {
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + onOwner).toStdString());
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(soldFirstLines(*d, {onOwner, onStaff}), 1);
  }
}

class LineAheadTest : public StaffUnitsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(LineAheadTest, ALinePulledBeforeTheSaleItNamesWaitsForIt) {
  const QString table = QString::fromLatin1(GetParam());
  openShop();
  if (HasFatalFailure()) return;
  sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  ASSERT_TRUE(settle(owner).ok());
  sell(staff, staffId, QStringLiteral("k2"), 3100000);
  for (int i = 0; i < 3; ++i) settle(staff);
  const std::optional<QDateTime> was = owner.db->cursorFor(table);
  ASSERT_TRUE(was);
  owner.db->setCursor(table, QDateTime::currentDateTimeUtc().addSecs(3600));
  await(owner.engine->syncNow(), 60000);
  owner.db->setCursor(table, *was);
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db));
  }
}

INSTANTIATE_TEST_SUITE_P(Behind, LineAheadTest, ::testing::Values("stock_movements", "entries", "sale_items"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A history line a staff member writes himself, of the shape a meeting writes: on the
// entry, naming the phone and the sale.
void writeLine(SyncedDevice& d, const QString& biz, const QString& actor, const QString& id, const QString& entry, const QString& unit,
               const QString& claimed, const char* says = "sold_first_elsewhere") {
  d.db->transaction([&] {
    Payload before, after;
    for (Payload* side : {&before, &after}) side->set(QStringLiteral("lot_id"), unit).set(QStringLiteral("claimed_by"), claimed);
    after.set(QString::fromLatin1(says), true);
    sync::writeMeetingLine(*d.db, {id, biz, QStringLiteral("entries"), entry, entry, actor, before, after, QDateTime::currentSecsSinceEpoch()});
  });
}
QString lineIdOf(const QString& unit, const QString& movement) {
  return derivedId(QStringLiteral("unit-sold-first-elsewhere"), unit + QLatin1Char(':') + movement);
}
QString keptLineIdOf(const QString& unit, const QString& movement) {
  return derivedId(QStringLiteral("unit-kept-from-the-trash"), unit + QLatin1Char(':') + movement);
}

// A staff member's own old sale of the phone product that named no phone; then the owner
// sells a phone. A line of the meeting's own shape naming his sale, on his entry or on the
// owner's, takes the phone from nobody: the owner's sale keeps it, and no device goes on
// meeting for it. A line naming a sale that exists nowhere is let go after a few meetings.
TEST_F(StaffUnitsTest, AStaffMembersOwnLinesTakeNoPhoneFromAnotherSale) {
  openShop(2);
  if (HasFatalFailure()) return;
  const QString mine = sell(staff, staffId, QStringLiteral("k2"), 100, QStringList{});
  ASSERT_TRUE(settle(staff).ok());
  ASSERT_TRUE(settle(owner).ok());
  const QString victim = sell(owner, ownerA, QStringLiteral("k1"), 3000000, QStringList{units[1]});
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(settle(staff).ok());
  const QString mx = movementOf(staff, mine), my = movementOf(staff, victim);
  ASSERT_FALSE(mx.isEmpty());
  ASSERT_FALSE(my.isEmpty());
  writeLine(staff, biz, staffId, lineIdOf(units[1], mx), mine, units[1], mx);
  writeLine(staff, biz, staffId, lineIdOf(units[1], my), victim, units[1], mx);
  writeLine(staff, biz, staffId, uuidV4(), victim, units[1], uuidV7());
  for (int i = 0; i < 12; ++i) {
    settle(staff);
    settle(owner);
  }
  for (SyncedDevice* d : {&owner, &staff}) {
    EXPECT_EQ(phoneOn(*d, units[1]), ("sold live " + victim).toStdString()) << "a staff member's line moved the owner's sale's phone";
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
}

// A staff member's own line that his old sale, which named no phone, keeps a phone another
// device put in the trash, naming a phone in stock, or one whose bill the owner deleted:
// the phone stays where it is. So does one whose flag says another thing than its id.
class OwnKeptLineTest : public StaffUnitsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OwnKeptLineTest, TakesNoPhoneFromStockOrTheTrash) {
  const bool inTheTrash = GetParam();
  onBill = inTheTrash;
  openShop();
  if (HasFatalFailure()) return;
  const QString mine = sell(staff, staffId, QStringLiteral("k2"), 100, QStringList{});
  ASSERT_TRUE(settle(staff).ok());
  if (inTheTrash) {
    ASSERT_TRUE(SupplierRepo(*owner.db).trashPurchase(bill, ownerA, false));
  }
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(settle(staff).ok());
  const std::string was = phoneOn(owner, unit);
  const QString mx = movementOf(staff, mine);
  ASSERT_FALSE(mx.isEmpty());
  writeLine(staff, biz, staffId, keptLineIdOf(unit, mx), mine, unit, mx, "kept_from_the_trash");
  writeLine(staff, biz, staffId, keptLineIdOf(unit, uuidV7()), mine, unit, mx, "sold_first_elsewhere");
  for (int i = 0; i < 4; ++i) {
    settle(staff);
    settle(owner);
  }
  for (SyncedDevice* d : {&owner, &staff}) {
    EXPECT_EQ(phoneOn(*d, unit), was) << "a staff member's line moved a phone";
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
}

INSTANTIATE_TEST_SUITE_P(Phone, OwnKeptLineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "InTheTrash" : "InStock"; });

// The owner's sale goes to the trash after the staff device wrote its line and before the
// owner's device met it: the phone, back in stock, is sold to the staff member's sale.
TEST_F(StaffUnitsTest, TheOwnersSaleTrashedBeforeItsDeviceMetLeavesThePhoneToTheStaffSale) {
  openShop();
  if (HasFatalFailure()) return;
  const QString eo = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  await(owner.engine->syncNow(), 60000);
  const QString es = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  for (int i = 0; i < 3; ++i) settle(staff);
  StockLedgerPort stock(*owner.db);
  EXPECT_EQ(EntryRepo(*owner.db, LedgerPorts{nullptr, &stock, nullptr}).moveToTrash(eo, ownerA, false, false), LedgerResult::Written);
  for (int i = 0; i < 4; ++i) {
    settle(owner);
    settle(staff);
  }
  for (SyncedDevice* d : {&owner, &staff}) {
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + es).toStdString());
    EXPECT_EQ(movedOn(*d), 0);
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db));
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

// The owner's device pulls the staff device's line while the phone is back in stock there
// (the owner's sale just trashed), then sells the phone again: the new sale keeps it, and
// the staff sale, still without it, stops taking it out of stock.
TEST_F(StaffUnitsTest, ALinePulledWhileThePhoneIsInStockHoldsWhenTheOwnerSellsItAgain) {
  openShop();
  if (HasFatalFailure()) return;
  const QString eo = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  ASSERT_TRUE(settle(owner).ok());
  const QString es = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  for (int i = 0; i < 3; ++i) settle(staff);
  ASSERT_EQ(soldFirstLines(staff, {es}), 1);
  StockLedgerPort stock(*owner.db);
  ASSERT_EQ(EntryRepo(*owner.db, LedgerPorts{nullptr, &stock, nullptr}).moveToTrash(eo, ownerA, false, false), LedgerResult::Written);
  settle(owner);
  ASSERT_EQ(soldFirstLines(owner, {es}), 1) << "the owner's device pulled the line";
  const QString again = sell(owner, ownerA, QStringLiteral("k1"), 2900000);
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + again).toStdString());
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(soldFirstLines(*d, {es}), 1);
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

// The staff member edits his sale (its price) after his device found the owner's sale
// holding the phone and before the owner's device met it: the sale written again keeps
// its quantity and takes the phone out of stock no more.
TEST_F(StaffUnitsTest, AStaffSaleEditedBeforeTheOwnersDeviceMetItTakesThePhoneOutNoMore) {
  openShop(1, {"add_entry", "edit_entry", "view_logs"});
  if (HasFatalFailure()) return;
  const QString eo = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  ASSERT_TRUE(settle(owner).ok());
  const QString es = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  for (int i = 0; i < 3; ++i) settle(staff);
  ASSERT_EQ(soldFirstLines(staff, {es}), 1);
  const auto sale = query::queryOne<db::EntriesTable>(staff.db->connection(), QStringLiteral("SELECT * FROM entries WHERE id = ?"), es);
  ASSERT_TRUE(sale);
  QList<ProductSaleLine> lines;
  for (const khata::ItemLine& l : khata::openingSaleLines(*staff.db, *sale, true)) lines << l.toSaleLine(true);
  ASSERT_EQ(lines.size(), 1);
  lines[0].unitPricePaisa = 3050000;
  StockLedgerPort stock(*staff.db);
  EntryRepo(*staff.db, LedgerPorts{nullptr, &stock, nullptr}).setKhataProducts(staffId, sale->khataId(), lines);
  settleAll({&owner, &staff});
  for (SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(phoneOn(*d, unit), ("sold live " + eo).toStdString());
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(d->count(QStringLiteral("SELECT CAST(round(SUM(qty)) AS INTEGER) FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL"), es), 1)
        << "the sale keeps its quantity";
    EXPECT_FALSE(sync::anyUnitTakenOver(*d->db)) << "a device goes on meeting at every sync";
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

// A staff device's refusal of a phone that no other sale holds at the backend stays to be
// seen.
TEST_F(StaffUnitsTest, AStaffRefusalOfAPhoneNoOtherSaleHoldsStays) {
  openShop(2);
  if (HasFatalFailure()) return;
  const QString inStock = units[1];
  // The phone's cost changed on the owner's device while the staff device sold it: the
  // backend refuses the staff device's write of it, and that refusal stays to be seen.
  owner.db->transaction([&] {
    db::StockLotsCompanion c;
    c.id = inStock;
    c.unitCostPaisa = std::optional<qint64>(2400000);
    c.updatedAt = QDateTime::currentDateTimeUtc();
    OutboxTx(*owner.db).update<db::StockLotsTable>(c);
  });
  ASSERT_TRUE(settle(owner).ok());
  sell(staff, staffId, QStringLiteral("k2"), 3100000, QStringList{inStock});
  for (int i = 0; i < 2; ++i) {
    settle(staff);
    settle(owner);
  }
  EXPECT_TRUE(staff.refusals().join(QLatin1Char('|')).contains(QStringLiteral("stock_lots/") + inStock)) << "the refusal went with nothing settled";
}

}  // namespace
}  // namespace qirvane
