// A staff member's sale end to end through sync against the local backend: the owner's
// device sets up the shop, a staff login made by the owner pulls it, opens an
// installment khata for a product with the down payment split over two wallets while
// the owner asks approval for new khatas, and pushes. The backend refuses nothing, and
// the owner's device then holds the request, the edit logs, the stock and the balances.
#include <gtest/gtest.h>

#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/khata/khata_form.h"
#include "core/khata/installment_schedule.h"
#include "core/repos/approval_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/sync_engine.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;

// One device: its database, its client and its sync engine, with the repositories a
// khata form writes through.
struct ShopDevice : test::SyncedDevice {
  std::unique_ptr<ApprovalRepo> approvals;
  std::unique_ptr<StockLedgerPort> stock;
  std::unique_ptr<EntryRepo> entries;
  std::unique_ptr<KhataRepo> khatas;
  std::unique_ptr<PartyRepo> parties;
  std::unique_ptr<InstallmentRepo> installments;

  khata::KhataRepos repos() { return {*db, *entries, *khatas, *parties, *installments}; }
  void wire() {
    approvals = std::make_unique<ApprovalRepo>(*db);
    stock = std::make_unique<StockLedgerPort>(*db);
    const LedgerPorts ports{approvals.get(), stock.get(), nullptr};
    entries = std::make_unique<EntryRepo>(*db, ports);
    khatas = std::make_unique<KhataRepo>(*db, ports);
    parties = std::make_unique<PartyRepo>(*db, ports);
    installments = std::make_unique<InstallmentRepo>(*db, ports);
  }
  // Ends the device: its repositories before its engine, database and client.
  void close() {
    installments.reset();
    parties.reset();
    khatas.reset();
    entries.reset();
    stock.reset();
    approvals.reset();
    SyncedDevice::close();
  }
};

// The shop of owner A (business "biz-a", made by A's client) on the local backend of
// the fixture; the devices are the owner's and a staff member's.
class StaffSaleSyncTest : public test::StaffDevicesTest<ShopDevice> {
 protected:
  void SetUp() override {
    StaffDevicesTest::SetUp();
    ownerId = ownerA;
  }

  // The owner's bank wallet and a fridge with five in stock, made on the owner's device.
  QString ownerBank() {
    NewWallet bank;
    bank.actorUserId = ownerId;
    bank.businessId = biz;
    bank.kind = QStringLiteral("bank");
    bank.name = QStringLiteral("Meezan");
    bank.accountNo = QStringLiteral("PK00 1234 5678");
    return WalletRepo(*owner.db).createWallet(bank);
  }
  QString ownerFridge() {
    NewProduct fridge;
    fridge.actorUserId = ownerId;
    fridge.businessId = biz;
    fridge.name = QStringLiteral("Fridge");
    fridge.pricePaisa = 6000000;
    fridge.openingStock = 5;
    fridge.openingUnitCostPaisa = 4500000;
    return ProductRepo(*owner.db).createProduct(fridge);
  }

  QString ownerId;
};

TEST_F(StaffSaleSyncTest, AStaffSaleOnAnInstallmentKhataUnderApprovalIsRefusedNothing) {
  // The owner's shop: two wallets and a product in stock (the cash wallet is made once
  // the device has pulled its wallets).
  ASSERT_TRUE(settle(owner).ok());
  WalletRepo ownerWallets(*owner.db);
  const QString cash = ownerWallets.ensureCashWallet(biz, ownerId).value_or(QString());
  ASSERT_EQ(cash, cashWalletIdFor(biz));
  const QString bankId = ownerBank();
  const QString fridgeId = ownerFridge();
  ASSERT_TRUE(settle(owner).ok());

  // A staff login that may add customers, open khatas and take money, whose new
  // customers and khatas wait for approval.
  const Payload login = newStaffLogin(QStringLiteral("0300 4444444"),
                                      test::staffRights({"add_customer", "add_khata", "add_entry", "manage_installments", "view_wallet_cash",
                                                         "view_wallet_other_accounts", "approve_customer_add", "approve_khata_add",
                                                         "approve_entry_add"}),
                                      QStringLiteral("Asif"));
  const QString staffId = login.str(QStringLiteral("userId"));
  staff = device(QStringLiteral("staff"), login);
  ASSERT_TRUE(settle(staff).ok());
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM wallets")), 2);
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ?"), fridgeId), 1);
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM business_members WHERE user_id = ?"), staffId), 1);

  // A new customer, then the sale: one fridge on installments, 20,000 down, split over cash and the bank.
  PartyFields customer;
  customer.name = QStringLiteral("Bilal");
  customer.phones = {PhoneInput{QStringLiteral("0321 1234567"), std::nullopt}};
  const QString partyId = staff.parties->createParty(staffId, biz, QStringLiteral("customer"), customer, true);
  khata::KhataForm f;
  f.kind = khata::KhataKind::Installments;
  f.actorUserId = staffId;
  f.businessId = biz;
  f.deviceId = QStringLiteral("staff-device");
  f.partyId = partyId;
  f.name = QStringLiteral("Fridge");
  f.openedAt = QDateTime::currentDateTime().addSecs(-3600);
  khata::ItemLine line;
  line.productId = fridgeId;
  line.name = QStringLiteral("Fridge");
  line.qty = QStringLiteral("1");
  line.rate = QStringLiteral("60000");
  f.lines = {line};
  khata::InstallmentDraft plan;
  plan.totalPaisa = 6000000;
  plan.downPaymentPaisa = 2000000;
  plan.markupPaisa = 400000;
  plan.rows = khata::suggestSchedule(4400000, 4, QDateTime::currentDateTime().addDays(30), khata::kMonthly);
  plan.count = 4;
  f.plan = plan;
  f.split = {khata::DraftLeg{std::nullopt, 1500000}, khata::DraftLeg{bankId, 500000}};
  const GrantedPermissions granted({QStringLiteral("add_khata"), QStringLiteral("add_entry"), QStringLiteral("manage_installments")});
  ASSERT_EQ(khata::checkCreate(*staff.db, f, granted, QDate::currentDate()), khata::FormRefusal::None);
  const QString khataId = khata::createKhataFromForm(staff.repos(), f, granted, [&](qint64 amount) {
    EXPECT_EQ(amount, 2000000);
    return khata::ResolvedLegs{QList<WalletLeg>{{cash, 1500000}, {bankId, 500000}}, QStringLiteral("split")};
  });
  ASSERT_FALSE(khataId.isEmpty());
  ASSERT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE target_row_id IN (?, ?)"), khataId, partyId), 2);

  // Pushed whole: nothing refused, nothing left.
  const SyncReport pushed = settle(staff);
  EXPECT_TRUE(pushed.ok()) << pushed.toString().toStdString();
  EXPECT_EQ(staff.refusals(), QStringList());
  EXPECT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);

  // The owner's device sees it all.
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending' AND target_row_id = ?"), khataId), 1);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending' AND deleted_at IS NULL AND target_row_id = ?"),
                        partyId),
            1);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM party_phones WHERE party_id = ?"), partyId), 1);
  EXPECT_GE(owner.count(QStringLiteral("SELECT COUNT(*) FROM edit_logs WHERE actor_user_id = ?"), staffId), 3);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = ?"), khataId), 3);  // sale, down payment, markup
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM sale_items WHERE product_id = ?"), fridgeId), 1);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id "
                                       "WHERE p.khata_id = ?"),
                        khataId),
            4);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source = 'entry' AND deleted_at IS NULL")), 2);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), cash), 1500000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), bankId), 500000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT CAST(stock_cached AS INTEGER) FROM products WHERE id = ?"), fridgeId), 4);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = ?"), khataId), 6000000 + 400000 - 2000000);
  // The bank's details stayed the owner's: the staff's cache push took the balance only.
  EXPECT_EQ(query::scalar<QString>(owner.db->connection(), QStringLiteral("SELECT account_no FROM wallets WHERE id = ?"), bankId),
            QStringLiteral("PK00 1234 5678"));
  // The customer gets a login; the staff member takes the first installment, split over
  // both wallets, under approval too: the customer is told, through their own login.
  Payload login2;
  login2.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), biz).set(QStringLiteral("partyId"), partyId);
  login2.set(QStringLiteral("phone"), "0321 1234567");
  const Payload customerLogin = await(owner.client->invokeFunction(QStringLiteral("customer-auth"), {}, login2));
  ASSERT_TRUE(settle(staff).ok());
  InstallmentPayment pay;
  pay.actorUserId = staffId;
  pay.businessId = biz;
  pay.khataId = khataId;
  pay.amountPaisa = 1100000;
  pay.date = QDateTime::currentDateTime();
  pay.legs = QList<WalletLeg>{{cash, 600000}, {bankId, 500000}};
  pay.paymentType = QStringLiteral("split");
  pay.gateApproval = true;
  ASSERT_EQ(staff.installments->payInstallment(granted, pay).result, LedgerResult::Written);
  const SyncReport paid = settle(staff);
  EXPECT_TRUE(paid.ok()) << paid.toString().toStdString();
  EXPECT_EQ(staff.refusals(), QStringList());
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE action_type = 'entry_add' AND employee_id = ?"), staffId), 1);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), cash), 2100000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), bankId), 1000000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = ?"), khataId), 6000000 + 400000 - 2000000 - 1100000);
  auto customerClient = client(QStringLiteral("customer"));
  await(customerClient->signInWithPassword(loginName(customerLogin), customerLogin.str(QStringLiteral("password"))));
  EXPECT_EQ(await(customerClient->select(query(QStringLiteral("notifications")))).size(), 1);

  // And the owner approves: the decision reaches the staff's device.
  owner.approvals->approve(query::scalar<QString>(owner.db->connection(),
                                                  QStringLiteral("SELECT id FROM action_approvals WHERE target_row_id = ?"), khataId),
                           ownerId);
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(settle(staff).ok());
  EXPECT_EQ(staff.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'approved' AND target_row_id = ?"), khataId), 1);
  EXPECT_EQ(staff.refusals(), QStringList());
}

TEST_F(StaffSaleSyncTest, AStaffSaleEditAndTrashUnderTheEntryRightsAloneAreRefusedNothing) {
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(WalletRepo(*owner.db).ensureCashWallet(biz, ownerId).has_value());
  const QString bankId = ownerBank();
  const QString fridgeId = ownerFridge();
  PartyFields customer;
  customer.name = QStringLiteral("Bilal");
  const QString partyId = owner.parties->createParty(ownerId, biz, QStringLiteral("customer"), customer, false);
  CreateKhataArgs k;
  k.actorUserId = ownerId;
  k.businessId = biz;
  k.partyId = partyId;
  k.openedAt = QDateTime::currentDateTime().addDays(-1);
  const auto khataId = owner.khatas->createKhata(OwnerPermissions(), k).id;
  ASSERT_TRUE(khataId.has_value());
  ASSERT_TRUE(settle(owner).ok());

  // A staff login that adds, edits and removes entries, and nothing of stock or installments.
  const Payload login = newStaffLogin(QStringLiteral("0300 4444445"),
                                      test::staffRights({"add_entry", "edit_entry", "delete_entry", "view_wallet_cash", "view_wallet_other_accounts"}),
                                      QStringLiteral("Asif"));
  const QString staffId = login.str(QStringLiteral("userId"));
  staff = device(QStringLiteral("staff"), login);
  ASSERT_TRUE(settle(staff).ok());

  // A fridge sold on credit, then 50,000 received into the bank.
  AddEntryArgs sale;
  sale.actorUserId = staffId;
  sale.businessId = biz;
  sale.khataId = *khataId;
  sale.date = QDateTime::currentDateTime();
  sale.type = QStringLiteral("gave");
  sale.amountPaisa = 6000000;
  ProductSaleLine line;
  line.productId = fridgeId;
  line.name = QStringLiteral("Fridge");
  line.qty = 1;
  line.unitPricePaisa = 6000000;
  sale.productLines = {line};
  const auto sold = staff.entries->addEntry(sale);
  ASSERT_EQ(sold.result, LedgerResult::Written);
  AddEntryArgs paid = sale;
  paid.type = QStringLiteral("received");
  paid.amountPaisa = 5000000;
  paid.productLines = {};
  paid.legs = QList<WalletLeg>{{bankId, 5000000}};
  const auto received = staff.entries->addEntry(paid);
  ASSERT_EQ(received.result, LedgerResult::Written);
  SyncReport r = settle(staff);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(staff.refusals(), QStringList());

  // The payment corrected to 1.00, and the sale taken back.
  EditEntryArgs edit;
  edit.actorUserId = staffId;
  edit.entryId = *received.id;
  edit.amountPaisa = 100;
  edit.date = QDateTime::currentDateTime();
  ASSERT_EQ(staff.entries->editEntry(edit), LedgerResult::Written);
  ASSERT_EQ(staff.entries->moveToTrash(*sold.id, staffId), LedgerResult::Written);
  r = settle(staff);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(staff.refusals(), QStringList());

  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owner.count(QStringLiteral("SELECT balance_paisa FROM wallets WHERE id = ?"), bankId), 100);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT CAST(stock_cached AS INTEGER) FROM products WHERE id = ?"), fridgeId), 5);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM wallet_transactions WHERE source_id = ? AND deleted_at IS NULL"), *received.id), 1);
}

// A document approval opens once for the member, whichever device asks: its use reaches
// the backend, and a second device of the same login finds it spent.
TEST_F(StaffSaleSyncTest, AUsedDocumentApprovalDoesNotOpenOnAnotherDevice) {
  ASSERT_TRUE(settle(owner).ok());
  const Payload login = newStaffLogin(QStringLiteral("0300 4444445"), test::staffRights({"approve_doc_statement"}), QStringLiteral("Asif"));
  const QString staffId = login.str(QStringLiteral("userId"));
  staff = device(QStringLiteral("staff"), login);
  ASSERT_TRUE(settle(staff).ok());
  auto gate = [&](ShopDevice& d) { return d.approvals->docGenApprovalGate(staffId, biz, QStringLiteral("statement_khata"), QStringLiteral("Statement"), QStringLiteral("k1")); };
  ASSERT_EQ(gate(staff), DocGenGate::requested);
  ASSERT_TRUE(settle(staff).ok());
  ASSERT_TRUE(settle(owner).ok());
  const QString req = query::scalar<QString>(owner.db->connection(), QStringLiteral("SELECT id FROM action_approvals WHERE employee_id = ?"), staffId);
  owner.approvals->approve(req, ownerId);
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(settle(staff).ok());

  EXPECT_EQ(gate(staff), DocGenGate::allow);
  const SyncReport used = settle(staff);
  EXPECT_TRUE(used.ok()) << used.toString().toStdString();
  EXPECT_EQ(staff.refusals(), QStringList());
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(query::scalar<QString>(owner.db->connection(), QStringLiteral("SELECT status FROM action_approvals WHERE id = ?"), req),
            QStringLiteral("consumed"));

  ShopDevice second = device(QStringLiteral("staff-second"), login);
  ASSERT_TRUE(settle(second).ok());
  ASSERT_EQ(second.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE id = ?"), req), 1);
  EXPECT_EQ(gate(second), DocGenGate::requested) << "the approval was used on the first device";
  second.close();
}

}  // namespace
}  // namespace qirvane
