// The rows of the supplier writes: a supplier's starting balance and its corrections, bills
// and their payments, a bill moved to another supplier, a stock-in without a bill put on a
// bill, a reminder about a supplier, and the supplier to the trash and back.
#include "robust/repo_writes.h"

#include "core/db/tables/money_supplier_rules.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"
#include "features/common/trash/trash_restore.h"

namespace qirvane::test {

namespace {

SupplierRepo& suppliers(RepoWritesTest& t) { return t.repo(supplierRepoProvider); }
QString supplier(RepoWritesTest& t, const QString& name = u"Rafiq Traders"_s) { return t.customer(name, u"supplier"_s); }
QString item(RepoWritesTest& t) {
  NewProduct p;
  p.actorUserId = u"u1"_s;
  p.businessId = u"biz"_s;
  p.name = u"Basmati 5kg"_s;
  p.pricePaisa = 150000;
  return t.repo(productRepoProvider).createProduct(p);
}

// A bill of two bags at 1,200 from the supplier (none: the bazaar), as the bill sheet builds it.
NewPurchase bill(RepoWritesTest& t, const std::optional<QString>& supplierId, const QString& productId) {
  PurchaseLine line;
  line.productId = productId;
  line.itemName = u"Basmati 5kg"_s;
  line.qty = 2;
  line.ratePaisa = 120000;
  NewPurchase p;
  p.actorUserId = u"u1"_s;
  p.amountPaisa = 240000;
  p.businessId = u"biz"_s;
  p.lines = {line};
  p.date = t.at(10, 10);
  p.supplierPartyId = supplierId;
  return p;
}
QString billOf(RepoWritesTest& t, const QString& supplierId) {
  return suppliers(t).addPurchase(bill(t, supplierId, item(t))).value_or(QString());
}
// 1,000 paid to the supplier from the bank account.
NewPayment payment(RepoWritesTest& t, const QString& supplierId, const std::optional<QString>& billId = {}) {
  NewPayment p;
  p.actorUserId = u"u1"_s;
  p.amountPaisa = 100000;
  p.businessId = u"biz"_s;
  p.date = t.at(10, 11);
  p.supplierPartyId = supplierId;
  p.purchaseId = billId;
  p.walletId = u"bankA"_s;
  return p;
}
QString paymentTo(RepoWritesTest& t, const QString& supplierId) {
  return suppliers(t).addPayment(payment(t, supplierId)).value_or(QString());
}
// The supplier with his account opened at nothing: a bill or a payment moves that account,
// which goes to the trash with him (a pull may bring its trash before his).
QString supplierWithAccount(RepoWritesTest& t) {
  const QString s = supplier(t);
  suppliers(t).setOpening(u"u1"_s, u"biz"_s, 0, s);
  t.readsToo(u"supplier_accounts"_s, supplierAccountIdFor(u"biz"_s, s), true);
  return s;
}
QString correctionOf(RepoWritesTest& t, const QString& supplierId) {
  return suppliers(t).addCorrection(u"u1"_s, u"biz"_s, t.at(10, 12), u"Counted with him"_s, supplierId, 50000).value_or(QString());
}

// A supplier's account is kept under an id every device derives from him: one removed for
// good is one never made, and a correction or starting balance makes it anew.
// clang-format off
const WriteRow kSupplierRows[] = {
    {"SupplierRepo::setOpening", [](RepoWritesTest& t) {
       // The starting balance of a supplier that has none yet, from his page.
       const QString s = supplier(t);
       return Readied([&t, s] { return suppliers(t).setOpening(u"u1"_s, u"biz"_s, 300000, s, false, t.at(1, 9)); });
     }},
    {.write = "SupplierRepo::addCorrection", .ready = [](RepoWritesTest& t) {
       const QString s = supplier(t);
       suppliers(t).setOpening(u"u1"_s, u"biz"_s, 300000, s);
       return Readied([&t, s] { return !correctionOf(t, s).isEmpty(); });
     }, .madeAgain = "supplier_accounts"},
    {.write = "SupplierRepo::editCorrection", .ready = [](RepoWritesTest& t) {
       const QString s = supplier(t);
       const QString c = correctionOf(t, s);
       return Readied([&t, c] { return suppliers(t).editCorrection(c, u"u1"_s, t.at(10, 12), u"Counted again"_s, 70000); });
     }, .madeAgain = "supplier_accounts"},
    {.write = "SupplierRepo::trashCorrection", .ready = [](RepoWritesTest& t) {
       const QString c = correctionOf(t, supplier(t));
       return Readied([&t, c] { return suppliers(t).trashCorrection(c, u"u1"_s); });
     }, .madeAgain = "supplier_accounts"},
    {"SupplierRepo::addPurchase", [](RepoWritesTest& t) {
       const QString s = supplierWithAccount(t);
       const QString p = item(t);
       return Readied([&t, s, p] { return suppliers(t).addPurchase(bill(t, s, p)).has_value(); });
     }},
    {"SupplierRepo::addPurchaseWithPayment", [](RepoWritesTest& t) {
       const QString s = supplierWithAccount(t);
       const QString p = item(t);
       return Readied([&t, s, p] { return suppliers(t).addPurchaseWithPayment(bill(t, s, p), payment(t, s)).has_value(); });
     }},
    {"SupplierRepo::editPurchase", [](RepoWritesTest& t) {
       const QString b = billOf(t, supplierWithAccount(t));
       return Readied([&t, b] {
         PurchaseEdit e;
         e.purchaseId = b;
         e.actorUserId = u"u1"_s;
         e.amountPaisa = 250000;
         e.billNo = u"B-17"_s;
         e.note = u"Freight added"_s;
         e.date = t.at(10, 10);
         return suppliers(t).editPurchase(e);
       });
     }},
    {"SupplierRepo::changePurchaseSupplier", [](RepoWritesTest& t) {
       const QString b = billOf(t, supplier(t));
       const QString other = supplier(t, u"Karim & Sons"_s);
       return Readied([&t, b, other] { return suppliers(t).changePurchaseSupplier(b, u"u1"_s, other); });
     }},
    {"SupplierRepo::trashPurchase", [](RepoWritesTest& t) {
       const QString b = billOf(t, supplier(t));
       return Readied([&t, b] { return suppliers(t).trashPurchase(b, u"u1"_s); });
     }},
    {"SupplierRepo::trashPurchaseWithPayments", [](RepoWritesTest& t) {
       const QString s = supplier(t);
       const auto made = suppliers(t).addPurchaseWithPayment(bill(t, s, item(t)), payment(t, s));
       const QString b = made ? made->purchaseId : QString();
       return Readied([&t, b] { return suppliers(t).trashPurchaseWithPayments(b, u"u1"_s).has_value(); });
     }},
    {"SupplierRepo::restorePurchase", [](RepoWritesTest& t) {
       const QString b = billOf(t, supplier(t));
       suppliers(t).trashPurchase(b, u"u1"_s);
       return Readied([&t, b] { return suppliers(t).restorePurchase(b, u"u1"_s); });
     }},
    // A stock-in made without a bill, put on a bill from the list of such stock-ins: the
    // bill is built from the movement and its product, both read inside its action.
    {"SupplierRepo::convertBareStockIn", [](RepoWritesTest& t) {
       const QString p = item(t);
       StockAdjustment a;
       a.actorUserId = u"u1"_s;
       a.businessId = u"biz"_s;
       a.productId = p;
       a.reason = u"restock"_s;
       a.qty = 3;
       a.unitCostPaisa = 110000;
       a.costValuePaisa = 330000;
       t.repo(productRepoProvider).restock(a);
       const QString m = query::scalar<QString>(t.db->connection(), u"SELECT id FROM stock_movements WHERE product_id = ?"_s, p);
       t.readsToo(u"stock_movements"_s, m);
       t.readsToo(u"products"_s, p);
       return Readied([&t, m] { return suppliers(t).convertBareStockIn(u"u1"_s, m).has_value(); });
     }},
    {"SupplierRepo::addPayment", [](RepoWritesTest& t) {
       const QString s = supplierWithAccount(t);
       return Readied([&t, s] { return !paymentTo(t, s).isEmpty(); });
     }},
    {"SupplierRepo::editPayment", [](RepoWritesTest& t) {
       const QString pay = paymentTo(t, supplierWithAccount(t));
       return Readied([&t, pay] {
         SupplierRepo::PaymentEdit e;
         e.paymentId = pay;
         e.actorUserId = u"u1"_s;
         e.amountPaisa = 120000;
         e.direction = u"out"_s;
         e.date = t.at(10, 11);
         e.walletId = u"bankA"_s;
         e.note = u"Paid in full"_s;
         return suppliers(t).editPayment(e);
       });
     }},
    {"SupplierRepo::trashPayment", [](RepoWritesTest& t) {
       const QString pay = paymentTo(t, supplier(t));
       return Readied([&t, pay] { return suppliers(t).trashPayment(pay, u"u1"_s); });
     }},
    {"SupplierRepo::restorePayment", [](RepoWritesTest& t) {
       const QString pay = paymentTo(t, supplier(t));
       suppliers(t).trashPayment(pay, u"u1"_s);
       return Readied([&t, pay] { return suppliers(t).restorePayment(pay, u"u1"_s); });
     }},
    // A reminder to self names the supplier in its text only (it is no row under him): it
    // hangs on him as read inside its action.
    {"SupplierRepo::addSelfReminder", [](RepoWritesTest& t) {
       const QString s = supplier(t);
       t.readsToo(u"parties"_s, s);
       return Readied([&t, s] { return suppliers(t).addSelfReminder(u"u1"_s, u"biz"_s, u"Ask for the new rate"_s, s, t.at(12, 9)); });
     }},
    {"SupplierRepo::trashSupplierPerson", [](RepoWritesTest& t) {
       const QString s = supplier(t);
       return Readied([&t, s] {
         PartyRepoTrash parties(t.repo(partyRepoProvider));
         return suppliers(t).trashSupplierPerson(s, u"u1"_s, parties) && parties.lastWritten();
       });
     }},
    {"SupplierRepo::restoreSupplierPerson", [](RepoWritesTest& t) {
       const QString s = supplier(t);
       PartyRepoTrash trash(t.repo(partyRepoProvider));
       suppliers(t).trashSupplierPerson(s, u"u1"_s, trash);
       return Readied([&t, s] {
         PartyRepoTrash parties(t.repo(partyRepoProvider));
         return suppliers(t).restoreSupplierPerson(s, u"u1"_s, parties) && parties.lastWritten();
       });
     }},
};
// clang-format on

}  // namespace

std::span<const WriteRow> supplierWriteRows() { return kSupplierRows; }

}  // namespace qirvane::test
