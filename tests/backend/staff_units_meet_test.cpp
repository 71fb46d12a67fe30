// A phone known by its IMEI, in stock once, sold while apart on the owner's device and on
// the device of a staff member who may only add entries (and read the history). After
// both sync, in either order, and settle: one sale holds the phone (the one whose line
// reached the backend first), the other keeps its money and no longer takes it out of
// stock, its history says so once, and both devices and the backend hold the phone alike.
// The backend keeps the owner's copy of the phone in either order (the staff device's
// write of it is refused or overwritten): the owner's device sees no version of it
// replaced, and only the staff device finds the two sales; the owner's device still
// settles it.
#include <gtest/gtest.h>

#include <QDateTime>

#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/strings.h"
#include "core/logs/history_wording.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "db/tables/edit_logs.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;

class StaffUnitsMeetTest : public test::StaffDevicesTest<>, public ::testing::WithParamInterface<bool> {
 protected:
  bool staffFirst() const { return GetParam(); }

  // The owner's shop, synced: two customers with a khata each (k1, k2) and the phone, in
  // stock once; then the staff device, synced.
  void openShop() {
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
    NewProduct p;
    p.actorUserId = ownerA;
    p.businessId = biz;
    p.name = QStringLiteral("Phone");
    p.pricePaisa = 3000000;
    p.trackUnits = true;
    p.openingStock = 1;
    p.openingUnitCostPaisa = 2500000;
    p.openingUnits << LotUnit{QStringLiteral("356938035643809")};
    phone = ProductRepo(*owner.db).createProduct(p);
    unit = query::scalar<QString>(owner.db->connection(), QStringLiteral("SELECT id FROM stock_lots WHERE product_id = ?"), phone);
    ASSERT_TRUE(settle(owner).ok());
    const Payload login = newStaffLogin(QStringLiteral("0300 4444444"), test::staffRights({"add_entry", "view_logs"}), QStringLiteral("Asif"));
    staffId = login.str(QStringLiteral("userId"));
    staff = device(QStringLiteral("staff"), login);
    ASSERT_TRUE(settle(staff).ok());
    ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE id = ? AND status = 'in_stock'"), unit), 1);
  }

  // A sale of the phone on the khata, by the user given; answers the entry.
  QString sell(test::SyncedDevice& d, const QString& actor, const QString& khata, qint64 paisa) {
    AddEntryArgs a;
    a.actorUserId = actor;
    a.amountPaisa = paisa;
    a.businessId = biz;
    a.date = QDateTime::currentDateTime().addSecs(-3600);
    a.khataId = khata;
    a.type = QStringLiteral("gave");
    a.notify = false;
    ProductSaleLine line;
    line.productId = phone;
    line.name = QStringLiteral("Phone");
    line.qty = 1;
    line.unitPricePaisa = paisa;
    line.lotIds = {unit};
    a.productLines = {line};
    StockLedgerPort stock(*d.db);
    const auto r = EntryRepo(*d.db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a);
    EXPECT_EQ(r.result, LedgerResult::Written);
    return r.id.value_or(QString());
  }

  // The first device syncs, then the second. The backend refuses the staff device's write
  // of a phone another sale holds there: a run may end with that refusal, so the runs'
  // reports are not asked.
  void syncApart() {
    await((staffFirst() ? staff : owner).engine->syncNow(), 60000);
    await((staffFirst() ? owner : staff).engine->syncNow(), 60000);
  }
  // A few rounds on both devices, then nothing is left refused on either: a phone's
  // refusal goes once its row is taken back and met.
  void settleBoth() {
    for (int round = 0; round < 3; ++round)
      for (test::SyncedDevice* d : {&owner, &staff}) settle(*d);
    for (test::SyncedDevice* d : {&owner, &staff}) {
      EXPECT_EQ(d->refusals().join(QLatin1Char('|')).toStdString(), "");
      EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    }
  }

  // The phone as the device holds it: its status, whether live, and the entry of the live
  // movement it is sold to.
  std::string phoneOn(test::SyncedDevice& d) {
    return d.texts(QStringLiteral("SELECT l.status || ' ' || coalesce(l.deleted_at, 'live') || ' ' || coalesce(m.entry_id, '') FROM stock_lots "
                                  "l LEFT JOIN stock_movements m ON m.id = l.consumed_by_movement_id AND m.deleted_at IS NULL WHERE l.id = ?"),
                   unit)
        .join(QLatin1Char(','))
        .toStdString();
  }
  int stockOn(test::SyncedDevice& d) {
    return int(d.count(QStringLiteral("SELECT CAST(round(stock_cached) AS INTEGER) FROM products WHERE id = ?"), phone));
  }
  int movedOn(test::SyncedDevice& d) {
    return int(d.count(QStringLiteral("SELECT CAST(round(coalesce(SUM(qty), 0)) AS INTEGER) FROM stock_movements WHERE product_id = ? AND "
                                      "deleted_at IS NULL"),
                       phone));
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

  // The lines of the entry's history that say the phone went to another sale first.
  static int soldFirstLines(test::SyncedDevice& d, const QString& entry) {
    int n = 0;
    for (const db::EditLog& l : query::queryList<db::EditLogsTable>(
             d.db->connection(), QStringLiteral("SELECT * FROM edit_logs WHERE entry_id = ? AND action = 'edit'"), entry))
      if (history::historyChange(l, Strings::english()).contains(QStringLiteral("another phone first"))) ++n;
    return n;
  }

  QString phone, unit, staffId;
};

TEST_P(StaffUnitsMeetTest, ThePhoneSoldOnTheOwnersDeviceAndAStaffDeviceIsTakenOutOfStockOnce) {
  openShop();
  if (HasFatalFailure()) return;
  const QString onOwner = sell(owner, ownerA, QStringLiteral("k1"), 3000000);
  const QString onStaff = sell(staff, staffId, QStringLiteral("k2"), 3100000);
  syncApart();
  // The sale kept: the one whose movement reached the backend first, in whole seconds as
  // the devices keep its stamps, then the lower movement id. The device that synced second
  // holds both.
  test::SyncedDevice& second = staffFirst() ? owner : staff;
  const auto landed = [&](const QString& entry) {
    return std::pair(second.count(QStringLiteral("SELECT server_updated_at FROM stock_movements WHERE entry_id = ?"), entry),
                     second.texts(QStringLiteral("SELECT id FROM stock_movements WHERE entry_id = ?"), entry).value(0));
  };
  const bool ownerKeeps = landed(onOwner) < landed(onStaff);
  const QString kept = ownerKeeps ? onOwner : onStaff;
  const QString other = ownerKeeps ? onStaff : onOwner;
  settleBoth();
  for (test::SyncedDevice* d : {&owner, &staff}) {
    SCOPED_TRACE(d == &owner ? "the owner's device" : "the staff device");
    EXPECT_EQ(stockOn(*d), 0);
    EXPECT_EQ(movedOn(*d), 0) << "the phone is taken out of stock once";
    EXPECT_EQ(phoneOn(*d), ("sold live " + kept).toStdString());
    // The other sale keeps its money; its history says why, once.
    EXPECT_EQ(d->count(QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ? AND deleted_at IS NULL"), other), ownerKeeps ? 3100000 : 3000000);
    EXPECT_EQ(soldFirstLines(*d, other), 1);
    EXPECT_EQ(soldFirstLines(*d, kept), 0);
  }
  expectTheBackendHoldsThePhoneAsTheOwnerDevice();
}

INSTANTIATE_TEST_SUITE_P(BothOrders, StaffUnitsMeetTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "StaffSyncsFirst" : "OwnerSyncsFirst"; });

}  // namespace
}  // namespace qirvane
