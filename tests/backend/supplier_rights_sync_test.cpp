// A supplier's account row under a staff member's rights. A bill, a return or a payment
// makes the supplier's account and moves what the shop owes him; a member who records
// bills or pays suppliers, without the right to manage suppliers, pushes those rows with
// his action. The backend takes the account only as such an action writes it (made
// with nothing owed to start with, its owed figure the backend's own sum), and nothing
// else of it: the starting balance, its date, the terms and the default wallet stay
// under the supplier right.
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <memory>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/wallet_ids.h"
#include "core/repos/wallet_repo.h"
#include "core/sync/sync_engine.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;
using Json = Payload::Json;
using localbackend::Identity;

using Device = test::SyncedDevice;

class SupplierRightsTest : public test::StaffDevicesTest<> {
 protected:
  QString supplier(Device& d, const QString& actor, const QString& name) {
    PartyFields f;
    f.name = name;
    return PartyRepo(*d.db).createParty(actor, biz, QStringLiteral("supplier"), f, false);
  }
  qint64 owedOn(Device& d, const QString& party) {
    return d.count(QStringLiteral("SELECT owed_paisa FROM supplier_accounts WHERE id = ? AND deleted_at IS NULL"),
                   supplierAccountIdFor(biz, party));
  }
};

// One member records bills, the other pays; neither may manage suppliers. Every row
// their actions make reaches the owner, the supplier's account among them.
TEST_F(SupplierRightsTest, ABillAndAPaymentByStaffWithoutTheSupplierRightReachTheOwnerWhole) {
  ASSERT_TRUE(settle(owner).ok());
  ASSERT_TRUE(WalletRepo(*owner.db).ensureCashWallet(biz, ownerA).has_value());
  // One supplier the owner has set a starting balance for (his account stands), one
  // with no account yet.
  const QString known = supplier(owner, ownerA, QStringLiteral("Known Traders"));
  const QString fresh = supplier(owner, ownerA, QStringLiteral("Fresh Traders"));
  ASSERT_TRUE(SupplierRepo(*owner.db).setOpening(ownerA, biz, 100000, known));
  ASSERT_TRUE(settle(owner).ok());

  const Payload buyerLogin = newStaffLogin(QStringLiteral("0300 5555551"), test::staffRights({"view_suppliers", "record_purchase"}));
  const Payload payerLogin = newStaffLogin(QStringLiteral("0300 5555552"), test::staffRights({"view_suppliers", "pay_suppliers", "view_wallet_cash"}));
  Device buyer = device(QStringLiteral("buyer"), buyerLogin);
  Device payer = device(QStringLiteral("payer"), payerLogin);
  ASSERT_TRUE(settle(buyer).ok());
  ASSERT_TRUE(settle(payer).ok());
  ASSERT_EQ(owedOn(buyer, known), 100000);

  const struct {
    const char* what;
    QString party;
    qint64 amount;
  } bills[] = {
      {"a bill for the supplier with an account", known, 20000},
      {"a bill for the supplier with none yet (the bill makes it)", fresh, 50000},
  };
  for (const auto& b : bills) {
    NewPurchase p;
    p.actorUserId = buyerLogin.str(QStringLiteral("userId"));
    p.businessId = biz;
    p.amountPaisa = b.amount;
    p.date = QDateTime::currentDateTime();
    p.supplierPartyId = b.party;
    PurchaseLine line;
    line.itemName = QStringLiteral("Rice");
    line.qty = 1;
    line.ratePaisa = b.amount;
    line.toStock = false;
    p.lines = {line};
    ASSERT_TRUE(SupplierRepo(*buyer.db).addPurchase(p).has_value()) << b.what;
  }
  ASSERT_EQ(owedOn(buyer, fresh), 50000);
  SyncReport r = settle(buyer);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(buyer.refusals().join(QStringLiteral("; ")).toStdString(), "");
  EXPECT_EQ(buyer.count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);

  ASSERT_TRUE(settle(payer).ok());
  NewPayment pay;
  pay.actorUserId = payerLogin.str(QStringLiteral("userId"));
  pay.businessId = biz;
  pay.amountPaisa = 30000;
  pay.date = QDateTime::currentDateTime();
  pay.supplierPartyId = known;
  pay.walletId = cashWalletIdFor(biz);
  ASSERT_TRUE(SupplierRepo(*payer.db).addPayment(pay).has_value());
  r = settle(payer);
  EXPECT_TRUE(r.ok()) << r.toString().toStdString();
  EXPECT_EQ(payer.refusals().join(QStringLiteral("; ")).toStdString(), "");
  EXPECT_EQ(payer.count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);

  // The owner holds the account the bill made and the owed figures the actions left;
  // the starting balance he set is as he set it.
  ASSERT_TRUE(settle(owner).ok());
  EXPECT_EQ(owedOn(owner, fresh), 50000);
  EXPECT_EQ(owedOn(owner, known), 100000 + 20000 - 30000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT opening_owed_paisa FROM supplier_accounts WHERE id = ?"), supplierAccountIdFor(biz, known)),
            100000);
  EXPECT_EQ(owner.count(QStringLiteral("SELECT COUNT(*) FROM supplier_accounts WHERE id = ? AND created_by = ?"), supplierAccountIdFor(biz, fresh),
                        buyerLogin.str(QStringLiteral("userId"))),
            1);
  // And the backend's own copies hold the same figures.
  auto backendOwed = [&](const QString& party) {
    auto s = store->db().prepare(QStringLiteral("SELECT json_extract(body, '$.owed_paisa') FROM rest_supplier_accounts WHERE row_id = ?"));
    s->bindAll(supplierAccountIdFor(biz, party));
    const qint64 v = s->step() ? s->i64(0) : -1;
    s->reset();
    return v;
  };
  EXPECT_EQ(backendOwed(fresh), 50000);
  EXPECT_EQ(backendOwed(known), 90000);
}

// The account rows a member may push, tried as an attacker would, against the store.
class SupplierAccountRulesTest : public test::StaffLoginsTest {
 protected:
  void SetUp() override {
    StaffLoginsTest::SetUp();
    if (HasFatalFailure()) return;
    ownerWho = store->authenticate(a->currentSession()->accessToken.toUtf8());
    for (const char* id : {"s-known", "s-fresh", "s-gone", "s-revive"}) put("parties", party(id, "supplier"));
    put("parties", party("c-1", "customer"));
    put("parties", party("s-gone", "supplier").set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z"));
    store->upsert(store->authenticate(b->currentSession()->accessToken.toUtf8()), QStringLiteral("parties"),
                  party("s-b", "supplier").set(QStringLiteral("business_id"), "biz-b"), {}, false);
    put("supplier_accounts", account("s-known", {{"opening_owed_paisa", 1000}, {"owed_paisa", 1000}, {"payment_terms_days", 30}}));
    put("supplier_accounts", account("s-revive", {{"deleted_at", "2026-01-03T00:00:00Z"}}));
    put("supplier_purchases", row("b1", {{"supplier_party_id", "s-known"}, {"kind", "purchase"}, {"amount_paisa", 700},
                                        {"purchase_date", "2026-01-02"}}));
    put("supplier_purchases", row("b2", {{"supplier_party_id", "s-known"}, {"kind", "return"}, {"amount_paisa", 200},
                                        {"purchase_date", "2026-01-02"}}));
    put("supplier_payments", row("p1", {{"supplier_party_id", "s-known"}, {"direction", "out"}, {"amount_paisa", 300},
                                       {"payment_date", "2026-01-02"}}));
    put("supplier_payments", row("p2", {{"supplier_party_id", "s-known"}, {"direction", "in"}, {"reason", "bonus"},
                                       {"amount_paisa", 50}, {"payment_date", "2026-01-02"}}));
    put("supplier_purchases", row("b3", {{"supplier_party_id", "s-fresh"}, {"kind", "purchase"}, {"amount_paisa", 400},
                                        {"purchase_date", "2026-01-02"}}));
  }

  static Payload party(const char* id, const char* kind) {
    return row(id, {{"kind", kind}, {"name", id}, {"opening_balance_paisa", 0}});
  }
  // The account of a supplier as a bill first makes it: nothing owed to start with.
  static Payload account(const char* supplierId, std::initializer_list<std::pair<const char*, Json>> fields = {}) {
    Payload p = row("", {{"party_id", supplierId}, {"opening_owed_paisa", 0}, {"opening_as_of", Json()}, {"owed_paisa", 0},
                         {"payment_terms_days", Json()}, {"default_wallet_id", Json()}, {"deleted_at", Json()}});
    p.set(QStringLiteral("id"), supplierAccountIdFor(QStringLiteral("biz-a"), QString::fromLatin1(supplierId)));
    for (const auto& [k, v] : fields) p.json()[k] = v;
    return p;
  }
  void put(const char* table, const Payload& r) { store->upsert(ownerWho, QString::fromLatin1(table), r, {}, false); }
  int write(const Identity& who, const Payload& r) { return StaffLoginsTest::write(who, "supplier_accounts", r); }
  Payload stored(const char* supplierId) {
    return store->select(ownerWho, QStringLiteral("supplier_accounts"),
                         QUrlQuery(QStringLiteral("id=eq.") + supplierAccountIdFor(QStringLiteral("biz-a"), QString::fromLatin1(supplierId))))
        .value(0);
  }

  Identity ownerWho;
};

TEST_F(SupplierAccountRulesTest, AMemberWhoseActionsMoveWhatIsOwedWritesTheAccountOnlyAsTheyDo) {
  const Identity buyer = member(QStringLiteral("0300 6666661"), {"view_suppliers", "record_purchase"});
  const Identity payer = member(QStringLiteral("0300 6666662"), {"view_suppliers", "pay_suppliers"});
  const Identity clerk = member(QStringLiteral("0300 6666663"), {"view_suppliers", "add_entry"});
  const Identity manager = member(QStringLiteral("0300 6666664"), {"view_suppliers", "manage_suppliers"});
  // The stored account of "s-known" with one column changed.
  Payload knownNow = account("s-known", {{"opening_owed_paisa", 1000}, {"owed_paisa", 1000}, {"payment_terms_days", 30}});
  auto changed = [&](const char* key, const Json& value) {
    Payload p = knownNow;
    p.json()[key] = value;
    return p;
  };
  const struct {
    const char* what;
    const Identity* who;
    Payload row;
    int status;
  } cases[] = {
      {"a new account with a starting balance", &buyer, account("s-fresh", {{"opening_owed_paisa", 500}}), 403},
      {"a new account with a start date", &buyer, account("s-fresh", {{"opening_as_of", "2026-01-01"}}), 403},
      {"a new account with payment terms", &buyer, account("s-fresh", {{"payment_terms_days", 15}}), 403},
      {"a new account with a default wallet", &payer, account("s-fresh", {{"default_wallet_id", "w1"}}), 403},
      {"a new account made in the trash", &buyer, account("s-fresh", {{"deleted_at", "2026-01-03T00:00:00Z"}}), 403},
      {"an account of a customer", &buyer, account("c-1"), 403},
      {"an account of a trashed supplier", &buyer, account("s-gone"), 403},
      {"an account of another business's supplier", &buyer, account("s-b").set(QStringLiteral("party_id"), "s-b"), 403},
      {"an account under another supplier's id", &buyer, account("s-fresh").set(QStringLiteral("id"), supplierAccountIdFor(QStringLiteral("biz-a"), QStringLiteral("s-other"))), 403},
      {"a new account by a member whose actions move nothing owed", &clerk, account("s-fresh"), 403},
      {"a bill's new account", &buyer, account("s-fresh"), 201},
      {"a payment's new account", &payer, account("s-fresh"), 201},
      {"the owed figure moved by a bill", &buyer, changed("owed_paisa", 1), 201},
      {"the owed figure moved by a payment", &payer, changed("owed_paisa", 99999), 201},
      {"the owed figure by a member whose actions move nothing owed", &clerk, changed("owed_paisa", 5), 403},
      {"the starting balance changed", &buyer, changed("opening_owed_paisa", 0), 403},
      {"the start date changed", &payer, changed("opening_as_of", "2026-01-01"), 403},
      {"the payment terms changed", &buyer, changed("payment_terms_days", 0), 403},
      {"the default wallet changed", &payer, changed("default_wallet_id", "w1"), 403},
      {"the account put in the trash", &buyer, changed("deleted_at", "2026-01-03T00:00:00Z"), 403},
      {"a trashed account of a live supplier brought back by a bill", &buyer, account("s-revive"), 201},
      {"the starting balance changed under the supplier right", &manager, changed("opening_owed_paisa", 2000), 201},
  };
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, k.row), k.status) << k.what;
  // Whatever owed figure a member sends, the backend's own sum is stored: the opening,
  // the bills (a return less), the payments (a bonus received counts nothing).
  EXPECT_EQ(stored("s-fresh").i64(QStringLiteral("owed_paisa")), 400);
  EXPECT_EQ(stored("s-fresh").i64(QStringLiteral("opening_owed_paisa")), 0);
  EXPECT_EQ(stored("s-known").i64(QStringLiteral("opening_owed_paisa")), 2000);
  EXPECT_EQ(stored("s-known").i64(QStringLiteral("payment_terms_days")), 30);
  EXPECT_TRUE(stored("s-revive").isNull(QStringLiteral("deleted_at")));
}

}  // namespace
}  // namespace qirvane
