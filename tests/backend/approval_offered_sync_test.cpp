// The owner asks approval for an action of a staff member while the staff device is
// offline; the staff member does it and syncs. Through the local backend with an
// owner's and a staff device, for edits, deletes and additions of each kind of row:
// the owner's queue holds one request for the action, as the staff device would have
// filed it, and his decision (a rejection takes the action back) holds on both devices.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/social_queries.h"
#include "core/repos/approval_repo.h"
#include "core/repos/approval_undo_wiring.h"
#include "core/repos/entry_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/sync/sync_engine.h"
#include "approval_devices.h"

namespace qirvane {
namespace {
namespace offered {

using test::await;

// One device with the repositories the actions and their undo go through.
struct OfferDevice : test::ApprovalDevice {
  std::unique_ptr<KhataRepo> khatas;
  std::unique_ptr<EntryRepo> entries;
  std::unique_ptr<ProductRepo> products;

  void wire() {
    ApprovalDevice::wire();
    khatas = std::make_unique<KhataRepo>(*db, ledgerPorts());
    entries = std::make_unique<EntryRepo>(*db, ledgerPorts());
    products = std::make_unique<ProductRepo>(*db, approvals.get());
  }
  void close() {
    products.reset();
    entries.reset();
    khatas.reset();
    ApprovalDevice::close();
  }
  // Whether the row of the table is there and not in the trash.
  bool live(const QString& table, const QString& id) {
    return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id = ? AND deleted_at IS NULL").arg(table), id) == 1;
  }
  QString text(const QString& table, const QString& column, const QString& id) {
    const QStringList t = texts(QStringLiteral("SELECT CAST(\"%1\" AS TEXT) FROM \"%2\" WHERE id = ?").arg(column, table), id);
    return t.isEmpty() ? QString() : t.first();
  }
};

// The rows the owner made before the staff device went offline.
struct Shop {
  QString party, khata, entry, product;
};

struct OfferCase {
  const char* name;
  const char* approvalKey;
  const char* actionType;
  const char* targetTable;
  // The staff member's action, offline; returns the row it touched.
  std::function<QString(OfferDevice& staff, const QString& staffId, const Shop& shop)> act;
  // Whether the device's books hold the action (before a decision) or not (after the rejection).
  std::function<bool(OfferDevice& d, const QString& target)> holdsTheAction;
  bool approve = false;  // the owner approves (the action stands) instead of rejecting it
};

const QString kBiz = QStringLiteral("biz-a");

// An entry of `type` and `paisa` on the khata, dated `on`, written by `by`.
AddEntryArgs entryOf(const QString& by, const QString& khata, const char* type, qint64 paisa, const QDateTime& on) {
  AddEntryArgs e;
  e.actorUserId = by;
  e.businessId = kBiz;
  e.khataId = khata;
  e.type = QString::fromLatin1(type);
  e.amountPaisa = paisa;
  e.date = on;
  return e;
}

QString editEntry(OfferDevice& d, const QString& by, const Shop& s);

class ApprovalOfferedSyncTest : public test::StaffDevicesTest<OfferDevice>, public ::testing::WithParamInterface<OfferCase> {
 protected:
  // The staff member's rights as the employee form sets them: every action on customers,
  // khatas, entries and products, and approval asked for the one key given.
  void setRights(const char* approvalKey) {
    Payload perms;
    perms.set(QStringLiteral("view_customers"), "all");
    for (const char* k : {"add_customer", "edit_customer", "delete_customer", "add_khata", "edit_khata", "delete_khata", "add_entry",
                          "edit_entry", "delete_entry", "view_products", "add_product", "edit_product", "delete_product"})
      perms.set(QString::fromLatin1(k), "true");
    if (approvalKey) perms.set(QString::fromLatin1(approvalKey), "true");
    test::setStaffLoginRights(*owner.client, kBiz, staffId, perms);
    const SyncReport r = settle(owner);
    ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  }
  void makeStaff() {
    ASSERT_TRUE(settle(owner).ok());
    const Payload login = newStaffLogin(QStringLiteral("0300 4444444"), Payload(), QStringLiteral("Asif"));
    staffId = login.str(QStringLiteral("userId"));
    staff = device(QStringLiteral("staff"), login);
  }
  // A customer with a khata holding one entry of Rs 1,000, and a product, made by the owner.
  Shop ownersShop() {
    Shop s;
    PartyFields f;
    f.name = QStringLiteral("Naseem");
    s.party = owner.parties->createParty(ownerA, kBiz, QStringLiteral("customer"), f, true);
    CreateKhataArgs k;
    k.actorUserId = ownerA;
    k.businessId = kBiz;
    k.partyId = s.party;
    k.openedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 0), QTimeZone::utc());
    s.khata = owner.khatas->createKhata(OwnerPermissions(), k).id.value_or(QString());
    s.entry = owner.entries->addEntry(entryOf(ownerA, s.khata, "gave", 100000, k.openedAt)).id.value_or(QString());
    NewProduct p;
    p.actorUserId = ownerA;
    p.businessId = kBiz;
    p.name = QStringLiteral("Fridge");
    p.pricePaisa = 6000000;
    s.product = owner.products->createProduct(p);
    return s;
  }
  // The staff device signed in with every action's right and no approval asked, and the
  // owner's shop made and synced to both devices.
  void staffBesideTheOwnersShop() {
    makeStaff();
    if (HasFatalFailure()) return;
    setRights(nullptr);
    if (HasFatalFailure()) return;
    shop = ownersShop();
    ASSERT_FALSE(shop.party.isEmpty() || shop.khata.isEmpty() || shop.entry.isEmpty() || shop.product.isEmpty());
    ASSERT_TRUE(settle(owner).ok());
    ASSERT_TRUE(settle(staff).ok());
    ASSERT_TRUE(staff.live(QStringLiteral("entries"), shop.entry));
  }

  QString staffId;
  Shop shop;
};

TEST_P(ApprovalOfferedSyncTest, TheOwnerSeesOneRequestAndHisDecisionHoldsOnBothDevices) {
  const OfferCase& c = GetParam();
  staffBesideTheOwnersShop();
  if (HasFatalFailure()) return;

  // The owner asks approval; the staff device, offline, does not know and acts.
  setRights(c.approvalKey);
  if (HasFatalFailure()) return;
  const QString target = c.act(staff, staffId, shop);
  ASSERT_FALSE(target.isEmpty());
  ASSERT_TRUE(c.holdsTheAction(staff, target));
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals")), 0);

  SyncReport r = settle(staff);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  ASSERT_TRUE(settle(owner).ok());
  const auto queue = Phase4ReportQueries(*owner.db).pendingApprovalsRaw(kBiz);
  ASSERT_EQ(queue.size(), 1) << owner.texts(QStringLiteral("SELECT action_type || ' ' || status FROM action_approvals")).join(QLatin1Char('|')).toStdString();
  const db::ActionApproval& request = queue.first();
  EXPECT_EQ(request.actionType(), QString::fromLatin1(c.actionType));
  EXPECT_EQ(request.targetTable(), QString::fromLatin1(c.targetTable));
  EXPECT_EQ(request.targetRowId(), target);
  EXPECT_EQ(request.employeeId(), staffId);
  EXPECT_EQ(request.createdBy(), std::optional<QString>(staffId));
  EXPECT_FALSE(request.summary().value_or(QString()).isEmpty());
  // The action stands on the owner's books until he decides.
  EXPECT_TRUE(c.holdsTheAction(owner, target));
  // The staff device holds the request too once it syncs.
  ASSERT_TRUE(settle(staff).ok());
  EXPECT_EQ(staff.texts(QStringLiteral("SELECT id || ' ' || status FROM action_approvals")), QStringList{request.id() + QStringLiteral(" pending")});

  if (c.approve) {
    ASSERT_TRUE(owner.approvals->approve(request.id(), ownerA));
  } else {
    ASSERT_TRUE(owner.approvals->reject(request.id(), ownerA, QStringLiteral("not ours")));
  }
  ASSERT_TRUE(settle(owner).ok());
  r = settle(staff);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  ASSERT_TRUE(settle(owner).ok());
  const QString status = c.approve ? QStringLiteral("approved") : QStringLiteral("rejected");
  for (OfferDevice* d : {&owner, &staff}) {
    EXPECT_EQ(c.holdsTheAction(*d, target), c.approve) << (d == &owner ? "owner" : "staff");
    EXPECT_EQ(d->texts(QStringLiteral("SELECT status FROM action_approvals WHERE deleted_at IS NULL")), QStringList{status});
    EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
    EXPECT_EQ(d->count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
  }
}

// The staff device offers a request for every action under the rights it holds; with no
// approval asked at the backend either, nothing reaches the owner and the action stands.
TEST_F(ApprovalOfferedSyncTest, AnActionNoRuleAsksApprovalForFilesNothing) {
  staffBesideTheOwnersShop();
  if (HasFatalFailure()) return;
  ASSERT_EQ(editEntry(staff, staffId, shop), shop.entry);
  const SyncReport r = settle(staff);
  ASSERT_TRUE(r.ok()) << r.toString().toStdString();
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(storedRows(QStringLiteral("action_approvals")), 0);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals")), 0);
  EXPECT_EQ(owner.text(QStringLiteral("entries"), QStringLiteral("amount_paisa"), shop.entry), QStringLiteral("250000"));
  EXPECT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM sync_refusals")), 0);
}

const QDateTime kDay = QDateTime(QDate(2026, 2, 2), QTime(10, 0), QTimeZone::utc());

QString editCustomer(OfferDevice& d, const QString& by, const Shop& s) {
  PartyFields f;
  f.name = QStringLiteral("Naseem Bibi");
  return d.parties->updateParty(by, s.party, f) == LedgerResult::Written ? s.party : QString();
}
QString trashCustomer(OfferDevice& d, const QString& by, const Shop& s) {
  return d.parties->moveToTrash(s.party, by, true) == LedgerResult::Written ? s.party : QString();
}
QString addKhata(OfferDevice& d, const QString& by, const Shop& s) {
  CreateKhataArgs k;
  k.actorUserId = by;
  k.businessId = kBiz;
  k.partyId = s.party;
  k.openedAt = kDay;
  k.gateApproval = true;
  return d.khatas->createKhata(OwnerPermissions(), k).id.value_or(QString());
}
QString addEntry(OfferDevice& d, const QString& by, const Shop& s) {
  AddEntryArgs e = entryOf(by, s.khata, "received", 40000, kDay);
  e.gateApproval = true;
  return d.entries->addEntry(e).id.value_or(QString());
}
QString editEntry(OfferDevice& d, const QString& by, const Shop& s) {
  EditEntryArgs e;
  e.actorUserId = by;
  e.entryId = s.entry;
  e.amountPaisa = 250000;
  e.date = QDateTime(QDate(2026, 2, 1), QTime(9, 0), QTimeZone::utc());
  e.gateApproval = true;
  return d.entries->editEntry(e) == LedgerResult::Written ? s.entry : QString();
}
QString trashEntry(OfferDevice& d, const QString& by, const Shop& s) {
  return d.entries->moveToTrash(s.entry, by, true) == LedgerResult::Written ? s.entry : QString();
}
QString addProduct(OfferDevice& d, const QString& by, const Shop&) {
  NewProduct p;
  p.actorUserId = by;
  p.businessId = kBiz;
  p.name = QStringLiteral("Kettle");
  p.pricePaisa = 350000;
  p.gateApproval = true;
  return d.products->createProduct(p);
}
QString editProduct(OfferDevice& d, const QString& by, const Shop& s) {
  ProductUpdate u;
  u.actorUserId = by;
  u.productId = s.product;
  u.name = QStringLiteral("Fridge XL");
  u.pricePaisa = 6500000;
  u.unit = QStringLiteral("pc");
  u.gateApproval = true;
  d.products->updateProduct(u);
  return s.product;
}
QString trashProduct(OfferDevice& d, const QString& by, const Shop& s) {
  d.products->moveToTrash(s.product, by, {}, true);
  return s.product;
}

bool liveIn(const char* table, OfferDevice& d, const QString& id) { return d.live(QString::fromLatin1(table), id); }
bool trashedIn(const char* table, OfferDevice& d, const QString& id) {
  return d.count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id = ? AND deleted_at IS NOT NULL").arg(QString::fromLatin1(table)), id) == 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApprovalOfferedSyncTest,
    ::testing::Values(
        OfferCase{"CustomerEdit", "approve_customer_edit", "customer_edit", "parties", &editCustomer,
                  [](OfferDevice& d, const QString& id) { return d.text(QStringLiteral("parties"), QStringLiteral("name"), id) == QStringLiteral("Naseem Bibi"); }},
        OfferCase{"CustomerDelete", "approve_customer_delete", "customer_delete", "parties", &trashCustomer,
                  [](OfferDevice& d, const QString& id) { return trashedIn("parties", d, id); }},
        OfferCase{"KhataAdd", "approve_khata_add", "khata_add", "khatas", &addKhata,
                  [](OfferDevice& d, const QString& id) { return liveIn("khatas", d, id); }},
        OfferCase{"EntryAdd", "approve_entry_add", "entry_add", "entries", &addEntry,
                  [](OfferDevice& d, const QString& id) { return liveIn("entries", d, id); }},
        OfferCase{"EntryEdit", "approve_entry_edit", "entry_edit", "entries", &editEntry,
                  [](OfferDevice& d, const QString& id) { return d.text(QStringLiteral("entries"), QStringLiteral("amount_paisa"), id) == QStringLiteral("250000"); }},
        OfferCase{"EntryDelete", "approve_entry_delete", "entry_delete", "entries", &trashEntry,
                  [](OfferDevice& d, const QString& id) { return trashedIn("entries", d, id); }},
        OfferCase{"EntryDeleteApproved", "approve_entry_delete", "entry_delete", "entries", &trashEntry,
                  [](OfferDevice& d, const QString& id) { return trashedIn("entries", d, id); }, true},
        OfferCase{"ProductAdd", "approve_product_add", "product_add", "products", &addProduct,
                  [](OfferDevice& d, const QString& id) { return liveIn("products", d, id); }},
        OfferCase{"ProductEdit", "approve_product_edit", "product_edit", "products", &editProduct,
                  [](OfferDevice& d, const QString& id) { return d.text(QStringLiteral("products"), QStringLiteral("name"), id) == QStringLiteral("Fridge XL"); }},
        OfferCase{"ProductDelete", "approve_product_delete", "product_delete", "products", &trashProduct,
                  [](OfferDevice& d, const QString& id) { return trashedIn("products", d, id); }}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

}  // namespace offered
}  // namespace
}  // namespace qirvane
