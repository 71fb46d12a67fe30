// More rows of the meeting table (two_devices_meet_test.cpp runs them): a supplier
// restored on both devices, a supplier's account written while the other device trashed
// him, a loan line written under a person the other device deleted, and a product or a
// variant trashed on one device while the other changes it, a customer trashed in the
// second a khata of his went to the trash on its own, and an investor deleted on one
// device while the other writes a line for him.
#include "core/repos/installment_repo.h"
#include "core/repos/recurring_expense_repo.h"
#include "core/repos/variant_repo.h"

#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

using T = TwoDevicesMeetTest;

// A supplier with a bill, a payment and a correction, all in the trash together.
QString addTrashedSupplierWithRecords(T& t) {
  const QString id = t.addSupplier(t.one);
  t.addBillFor(t.one, id);
  NewPayment p;
  p.actorUserId = t.owner;
  p.amountPaisa = 900;
  p.businessId = t.biz;
  p.legs = QList<WalletLeg>{{kMeetCash, 900}};
  p.walletId = kMeetCash;
  p.date = kMeetDay;
  p.supplierPartyId = id;
  EXPECT_TRUE(SupplierRepo(*t.one.db).addPayment(p));
  t.addCorrectionFor(t.one, id);
  t.trashParty(t.one, id);
  return id;
}

// A supplier with a bill, so that he has an account.
QString addSupplierWithAccount(T& t) {
  const QString id = t.addSupplier(t.one);
  t.addBillFor(t.one, id);
  return id;
}
void setOpening(Device& d, T& t, const QString& supplier) {
  EXPECT_TRUE(SupplierRepo(*d.db).setOpening(t.owner, t.biz, 9000, supplier, false, kMeetDay));
}

QString addLoanPerson(T& t) { return LoanRepo(*t.one.db).createPerson(t.owner, t.biz, QStringLiteral("Tariq")); }
void addLoanLineFor(Device& d, T& t, const QString& person) {
  LoanRepo repo(*d.db);
  LoanTxnArgs a;
  a.legs = {{kMeetCash, 4000}};
  EXPECT_TRUE(repo.addTxn(t.owner, 4000, t.biz, QStringLiteral("given"), *repo.getPerson(person), kMeetDay, a));
}
void deleteLoanPerson(Device& d, T& t, const QString& person) {
  LoanRepo repo(*d.db);
  repo.deletePerson(*repo.getPerson(person), t.owner);
}

QString addProduct(T& t) {
  NewProduct p;
  p.actorUserId = t.owner;
  p.businessId = t.biz;
  p.name = QStringLiteral("Sugar");
  p.pricePaisa = 900;
  p.openingStock = 20;
  return ProductRepo(*t.one.db).createProduct(p);
}
void priceProduct(Device& d, T& t, const QString& id) {
  ProductUpdate u;
  u.actorUserId = t.owner;
  u.name = QStringLiteral("Sugar");
  u.pricePaisa = 950;
  u.productId = id;
  ProductRepo(*d.db).updateProduct(u);
}
void trashProduct(Device& d, T& t, const QString& id) { ProductRepo(*d.db).moveToTrash(id, t.owner); }
// A variant with no stock of its own, so that it may go to the trash.
QString addVariant(T& t) {
  const auto id = VariantRepo(*t.one.db).create(t.owner, std::nullopt, QStringLiteral("Small"), {}, 400, addProduct(t));
  EXPECT_TRUE(id);
  return id.value_or(QString());
}
void priceVariant(Device& d, T& t, const QString& id) {
  VariantChange c;
  c.pricePaisa = 450;
  EXPECT_TRUE(VariantRepo(*d.db).update(id, t.owner, c));
}
void trashVariant(Device& d, T& t, const QString& id) { EXPECT_TRUE(VariantRepo(*d.db).trash(id, t.owner)); }

QString addInvestor(T& t) {
  InvestorDetails d;
  d.name = QStringLiteral("Kamran");
  return InvestorRepo(*t.one.db).createInvestor(t.owner, t.biz, d);
}
// Money he puts in: his capital changes, so his own row is written with the line.
void addInvestorLineFor(Device& d, T& t, const QString& investor) {
  InvestorRepo repo(*d.db);
  EXPECT_FALSE(repo.addTxn(t.owner, 5000, t.biz, *repo.getInvestor(investor), InvestorTxnKind::investIn, kMeetDay, {{kMeetCash, 5000}}).isEmpty());
}
void deleteInvestor(Device& d, T& t, const QString& investor) {
  InvestorRepo repo(*d.db);
  repo.deleteInvestor(*repo.getInvestor(investor), t.owner);
}

// A plan of two installments on the khata.
QString addPlan(T& t) {
  PlanArgs a;
  a.actorUserId = t.owner;
  a.businessId = t.biz;
  a.khataId = QStringLiteral("k1");
  a.totalPaisa = 10000;
  a.rows = {{1, kMeetDay.addMonths(1), 5000, 0}, {2, kMeetDay.addMonths(2), 5000, 0}};
  const auto id = InstallmentRepo(*t.one.db).createPlan(OwnerPermissions{}, a).planId;
  EXPECT_TRUE(id);
  return id.value_or(QString());
}
void moveFirstInstallment(Device& d, T& t, const QString& plan) {
  const QString first = query::scalar<QString>(d.db->connection(), QStringLiteral("SELECT id FROM installments WHERE plan_id = ? AND seq = 1"), plan);
  EXPECT_EQ(InstallmentRepo(*d.db).editInstallment(OwnerPermissions{}, t.owner, kMeetDay.addDays(40), first), LedgerResult::Written);
}
void cancelPlan(Device& d, T& t, const QString& plan) {
  EXPECT_EQ(InstallmentRepo(*d.db).cancelPlan(OwnerPermissions{}, t.owner, plan), LedgerResult::Written);
}

// A repeating expense's template, and a change of its amount.
RecurringTemplate rentTemplate(qint64 paisa) {
  RecurringTemplate r;
  r.amountPaisa = paisa;
  r.dayOfMonth = 5;
  r.frequency = QStringLiteral("monthly");
  r.label = QStringLiteral("Shop rent");
  r.walletId = kMeetCash;
  return r;
}
QString addTemplate(T& t) {
  const auto id = RecurringExpenseRepo(*t.one.db).create(t.owner, t.biz, rentTemplate(20000));
  EXPECT_TRUE(id);
  return id.value_or(QString());
}
void editTemplate(Device& d, T& t, const QString& id) { EXPECT_TRUE(RecurringExpenseRepo(*d.db).edit(id, t.owner, rentTemplate(25000))); }
void trashTemplate(Device& d, T& t, const QString& id) { EXPECT_TRUE(RecurringExpenseRepo(*d.db).trash(id, t.owner)); }

// The clock held at one second, so that a khata's own trash and its party's trash fall in it.
class HeldSecond : public Clock {
 public:
  explicit HeldSecond(qint64 s) : ms_(s * 1000) { Clock::setCurrent(this); }
  ~HeldSecond() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return ms_; }

 private:
  qint64 ms_;
};
// The second both devices write in, a few seconds on from the case's start: the
// versions' times tie.
qint64 sharedSecond = 0;
void editPartyInSecond(Device& d, T& t, const QString& id, const QString& name, const QStringList& phones) {
  HeldSecond held(sharedSecond);
  t.editParty(d, id, name, phones);
}
QString khataAloneOf(const QString& party) { return QStringLiteral("k-alone-%1").arg(party); }
qint64 khataAloneTrashedAt(Device& d, const QString& party) {
  return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT deleted_at FROM khatas WHERE id = ?"), khataAloneOf(party));
}
// A customer with two khatas, each with a payment; one of them trashed on its own.
QString addCustomerWithAKhataTrashedAlone(T& t) {
  const QString id = t.addPartyWithPhone(t.one, QStringLiteral("customer"));
  t.addKhataWithPayment(t.one, id);
  t.one.db->transaction([&] {
    auto k = db::KhatasCompanion::insert(khataAloneOf(id), t.biz, id);
    k.khataNo = 200 + (++t.khatas);
    OutboxTx(*t.one.db).insert<db::KhatasTable>(k);
  });
  t.addEntry(t.one, QStringLiteral("received"), 600, {{kMeetCash, 600}}, khataAloneOf(id));
  EXPECT_EQ(KhataRepo(*t.one.db).moveToTrash(khataAloneOf(id), t.owner), LedgerResult::Written);
  return id;
}
// The customer's trash in the second his khata went to the trash on its own.
void trashPartyThatSecond(Device& d, T& t, const QString& id) {
  HeldSecond held(khataAloneTrashedAt(d, id));
  t.trashParty(d, id);
}

// The supplier is back with everything his trash took: each bill, bill item, payment and
// correction of his live, and his account.
const char* const kSupplierBackWithItsRecords =
    "SELECT (SELECT COUNT(*) FROM supplier_purchases WHERE supplier_party_id = ?1 AND deleted_at IS NOT NULL) + "
    "(SELECT COUNT(*) FROM purchase_items WHERE supplier_party_id = ?1 AND deleted_at IS NOT NULL) + "
    "(SELECT COUNT(*) FROM supplier_payments WHERE supplier_party_id = ?1 AND deleted_at IS NOT NULL) + "
    "(SELECT COUNT(*) FROM supplier_corrections WHERE supplier_party_id = ?1 AND deleted_at IS NOT NULL) + "
    "(SELECT COUNT(*) FROM supplier_accounts WHERE party_id = ?1 AND deleted_at IS NOT NULL) = 0 AND "
    "(SELECT COUNT(*) FROM supplier_purchases WHERE supplier_party_id = ?1) = 1 AND "
    "(SELECT COUNT(*) FROM supplier_payments WHERE supplier_party_id = ?1) = 1 AND "
    "(SELECT COUNT(*) FROM supplier_corrections WHERE supplier_party_id = ?1) = 1 AND "
    "(SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = "
    "(SELECT CASE name WHEN 'One' THEN 1 WHEN 'Two' THEN 2 WHEN 'Saleem' THEN 1 END FROM parties WHERE id = ?1)";
// The account is in the trash with its supplier, under his stamp.
const char* const kAccountWithItsSupplier =
    "SELECT COUNT(*) = 1 FROM supplier_accounts a JOIN parties p ON p.id = a.party_id WHERE p.id = ?1 AND p.deleted_at IS NOT NULL "
    "AND a.deleted_at IS p.deleted_at";
// Nothing of the investor's is live: each of his lines is in the trash under his own stamp.
const char* const kNothingLiveUnderTheInvestor =
    "SELECT COUNT(*) = 0 FROM investor_txns t JOIN investors i ON i.id = t.investor_id WHERE i.id = ?1 AND t.deleted_at IS NOT i.deleted_at";
const char* const kNothingLiveUnderThePerson =
    "SELECT COUNT(*) = 0 FROM loan_txns t JOIN loan_people p ON p.id = t.loan_person_id WHERE p.id = ?1 AND t.deleted_at IS NOT p.deleted_at";
// The customer is back with the khata his trash took and its payment; the khata trashed
// on its own before stays in the trash.
const char* const kBackWithWhatHisTrashTook =
    "SELECT (SELECT COUNT(*) FROM parties WHERE id = ?1 AND deleted_at IS NULL) = 1 AND "
    "(SELECT COUNT(*) FROM khatas WHERE id = 'k-of-' || ?1 AND deleted_at IS NULL) = 1 AND "
    "(SELECT COUNT(*) FROM entries WHERE khata_id = 'k-of-' || ?1 AND deleted_at IS NULL) = 1 AND "
    "(SELECT COUNT(*) FROM khatas WHERE id = 'k-alone-' || ?1 AND deleted_at IS NOT NULL) = 1";
// Nothing of the plan's is live: each installment of it is in the trash under its stamp.
const char* const kNothingLiveUnderThePlan =
    "SELECT COUNT(*) = 0 FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.id = ?1 AND i.deleted_at IS NOT p.deleted_at";
// The party's phones are those its name says: "One" holds one, "Two" two.
const char* const kPhonesOfTheName =
    "SELECT (SELECT COUNT(*) FROM party_phones WHERE party_id = ?1 AND deleted_at IS NULL) = "
    "(SELECT CASE name WHEN 'One' THEN 1 WHEN 'Two' THEN 2 END FROM parties WHERE id = ?1)";
// The product stays in the trash with its stock movements' figures as they were.
const char* const kProductStaysTrashed = "SELECT COUNT(*) FROM products WHERE id = ? AND deleted_at IS NOT NULL";

}  // namespace

std::vector<MeetCase> moreMeetCases() {
  return {
      // A supplier restored on one device, restored and renamed on the other: he is live
      // with the phones of the version that won, his bills, payments and corrections back.
      {"a trashed supplier restored here, restored and renamed with other phones there", QStringLiteral("parties"), addTrashedSupplierWithRecords,
       [](T& t, const QString& id) { t.restoreParty(t.one, id); },
       [](T& t, const QString& id) {
         t.restoreParty(t.two, id);
         t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")});
       },
       true, -1, kSupplierBackWithItsRecords},
      {"a trashed supplier restored and renamed here, restored there", QStringLiteral("parties"), addTrashedSupplierWithRecords,
       [](T& t, const QString& id) {
         t.restoreParty(t.one, id);
         t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")});
       },
       [](T& t, const QString& id) { t.restoreParty(t.two, id); }, true, -1, kSupplierBackWithItsRecords},

      // A supplier's account written on one device after the other trashed the supplier:
      // it stays in the trash with him.
      {"a supplier's opening owed set there, the supplier trashed here", QStringLiteral("parties"), addSupplierWithAccount,
       [](T& t, const QString& id) { t.trashParty(t.one, id); }, [](T& t, const QString& id) { setOpening(t.two, t, id); }, false, -1,
       kAccountWithItsSupplier},
      {"a supplier's opening owed set here, the supplier trashed there", QStringLiteral("parties"), addSupplierWithAccount,
       [](T& t, const QString& id) { setOpening(t.one, t, id); }, [](T& t, const QString& id) { t.trashParty(t.two, id); }, false, -1,
       kAccountWithItsSupplier},

      // A loan line written under a person the other device deleted: it goes to the trash
      // with him, its legs with it, and his trash holds against the balance the write pushed.
      {"a loan line written there for a person deleted here", QStringLiteral("loan_people"), addLoanPerson,
       [](T& t, const QString& id) { deleteLoanPerson(t.one, t, id); }, [](T& t, const QString& id) { addLoanLineFor(t.two, t, id); }, false,
       -1, kNothingLiveUnderThePerson},
      {"a loan line written here for a person deleted there", QStringLiteral("loan_people"), addLoanPerson,
       [](T& t, const QString& id) { addLoanLineFor(t.one, t, id); }, [](T& t, const QString& id) { deleteLoanPerson(t.two, t, id); }, false,
       -1, kNothingLiveUnderThePerson},

      // An investor deleted on one device while the other writes a line for him: deleting
      // an investor has no restore, so the delete holds whichever lands last, and the line
      // goes to the trash with him, its wallet legs with it.
      {"an investor's line written there for an investor deleted here", QStringLiteral("investors"), addInvestor,
       [](T& t, const QString& id) { deleteInvestor(t.one, t, id); },
       [](T& t, const QString& id) { addInvestorLineFor(t.two, t, id); }, false, -1, kNothingLiveUnderTheInvestor},
      {"an investor's line written here for an investor deleted there", QStringLiteral("investors"), addInvestor,
       [](T& t, const QString& id) { addInvestorLineFor(t.one, t, id); },
       [](T& t, const QString& id) { deleteInvestor(t.two, t, id); }, false, -1, kNothingLiveUnderTheInvestor},

      // Both devices change a customer's phones in one second: the versions' times tie,
      // and the phones are still those of the version whose name won.
      {"a customer's phones changed on both in one second", QStringLiteral("parties"),
       [](T& t) {
         sharedSecond = QDateTime::currentSecsSinceEpoch() + 5;
         return t.addPartyWithPhone(t.one, QStringLiteral("customer"));
       },
       [](T& t, const QString& id) {
         editPartyInSecond(t.one, t, id, QStringLiteral("One"), {QStringLiteral("03001111111")});
       },
       [](T& t, const QString& id) {
         editPartyInSecond(t.two, t, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")});
       },
       true, -1, kPhonesOfTheName},

      // An installment moved to another day on one device while the other cancels its
      // plan: it stays cancelled with its plan.
      {"an installment moved there, its plan cancelled here", QStringLiteral("installment_plans"), addPlan,
       [](T& t, const QString& id) { cancelPlan(t.one, t, id); }, [](T& t, const QString& id) { moveFirstInstallment(t.two, t, id); }, false,
       -1, kNothingLiveUnderThePlan},
      {"an installment moved here, its plan cancelled there", QStringLiteral("installment_plans"), addPlan,
       [](T& t, const QString& id) { moveFirstInstallment(t.one, t, id); }, [](T& t, const QString& id) { cancelPlan(t.two, t, id); }, false,
       -1, kNothingLiveUnderThePlan},

      // A repeating expense's template trashed on one device while the other changes its
      // amount: the trash holds in both orders, so no expense is booked from it.
      {"a repeating expense changed here, trashed there", QStringLiteral("recurring_expenses"), addTemplate,
       [](T& t, const QString& id) { editTemplate(t.one, t, id); }, [](T& t, const QString& id) { trashTemplate(t.two, t, id); }, false, 1},
      {"a repeating expense trashed here, changed there", QStringLiteral("recurring_expenses"), addTemplate,
       [](T& t, const QString& id) { trashTemplate(t.one, t, id); }, [](T& t, const QString& id) { editTemplate(t.two, t, id); }, false, 1},

      // A product trashed on one device while its price changes on the other: the trash
      // holds in both orders.
      {"a product's price changed here, the product trashed there", QStringLiteral("products"), addProduct,
       [](T& t, const QString& id) { priceProduct(t.one, t, id); }, [](T& t, const QString& id) { trashProduct(t.two, t, id); }, false, -1,
       kProductStaysTrashed},
      {"a product trashed here, its price changed there", QStringLiteral("products"), addProduct,
       [](T& t, const QString& id) { trashProduct(t.one, t, id); }, [](T& t, const QString& id) { priceProduct(t.two, t, id); }, false, -1,
       kProductStaysTrashed},
      {"a variant's price changed here, the variant trashed there", QStringLiteral("product_variants"), addVariant,
       [](T& t, const QString& id) { priceVariant(t.one, t, id); }, [](T& t, const QString& id) { trashVariant(t.two, t, id); }, false},
      {"a variant trashed here, its price changed there", QStringLiteral("product_variants"), addVariant,
       [](T& t, const QString& id) { trashVariant(t.one, t, id); }, [](T& t, const QString& id) { priceVariant(t.two, t, id); }, false},

      // A customer trashed on one device in the second one of his khatas went to the trash
      // on its own, renamed on the other: the trash holds, and his restore brings back the
      // khata his trash took and not the other.
      {"a customer trashed here as a khata of his was trashed alone, renamed there", QStringLiteral("parties"),
       addCustomerWithAKhataTrashedAlone, [](T& t, const QString& id) { trashPartyThatSecond(t.one, t, id); },
       [](T& t, const QString& id) { t.editParty(t.two, id, QStringLiteral("Two"), {QStringLiteral("03002222222"), QStringLiteral("03003333333")}); },
       true, -1, kBackWithWhatHisTrashTook, [](T& t, const QString& id) { t.restoreParty(t.one, id); }},
      {"a customer renamed here, trashed there as a khata of his was trashed alone", QStringLiteral("parties"),
       addCustomerWithAKhataTrashedAlone,
       [](T& t, const QString& id) { t.editParty(t.one, id, QStringLiteral("One"), {QStringLiteral("03001111111")}); },
       [](T& t, const QString& id) { trashPartyThatSecond(t.two, t, id); }, true, -1, kBackWithWhatHisTrashTook,
       [](T& t, const QString& id) { t.restoreParty(t.one, id); }},
  };
}

}  // namespace qirvane::meet_test
