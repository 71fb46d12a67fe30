// The rows of the account's own writes: the business's profile and settings, the user's
// profile, the team's members and what they may see, customers' payments from the portal,
// and stock sent out to another place or shop.
#include "robust/repo_writes.h"

#include "core/repos/payment_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/tag_repo.h"
#include "core/repos/team_repos.h"
#include "core/repos/transfer_repo.h"
#include "db/tables/business_members.h"
#include "db/tables/payment_submissions.h"
#include "db/tables/stock_movements.h"

namespace qirvane::test {

namespace {

// The currency is copied from the stored business, so a write with this profile changes the name
// and phone but leaves PKR as the fixture set it. Rows call this while readying, which makes the
// read older than the write. `read` dereferences its result, so the 'biz' row has to be there
// already.
BusinessProfile profileOf(RepoWritesTest& t) {
  const db::Business b = t.read<db::BusinessesTable>(u"biz"_s);
  BusinessProfile p;
  p.name = u"Shop and sons"_s;
  p.currency = b.currency();
  p.phones = {u"03001234567"_s};
  return p;
}

// A member of the team, as the team page read him.
db::BusinessMember member(RepoWritesTest& t) {
  // Plain SQL puts the member in place, with no repository write involved. His user id 'u5' is the
  // one the tag scope and assignment rows also use.
  t.db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                         "created_at, updated_at) VALUES ('m5', 'biz', 'u5', 'employee', '{}', 1, 0, 0)"_s);
  // The whole row is answered, not its id, because deleteEmployee is handed the member as the
  // caller read him.
  return t.read<db::BusinessMembersTable>(u"m5"_s);
}

// Answers the new group's id, which the tag scope row passes on in a list.
QString group(RepoWritesTest& t, const QString& name) { return t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, name); }

// A customer's report of a payment of 1,000 into his khata, as the portal sends it.
QString submission(RepoWritesTest& t, const QString& partyId, const QString& khataId) {
  // The actor is 'u9', not the owner 'u1': the report comes from the customer's side. The confirm
  // and reject rows pass the same 'u9'.
  SubmitPaymentArgs a;
  a.actorUserId = u"u9"_s;
  // 100,000 paisa at 100 to the rupee is 1,000 rupees. receivedFor takes its amount from the
  // stored report, so changing this figure changes the recorded entry with it.
  a.amountPaisa = 100000;
  a.businessId = u"biz"_s;
  a.khataId = khataId;
  a.partyId = partyId;
  a.referenceNumber = u"TX-7"_s;
  return t.repo(paymentRepoProvider).submitPayment(a);
}
// The entry the confirmations page records for it.
AddEntryArgs receivedFor(RepoWritesTest& t, const db::PaymentSubmission& s) {
  // Amount and khata come from the submission as it was read, so entry and report agree by
  // construction. A submission without a khata would give an empty id here; those made by
  // `submission` name one.
  AddEntryArgs a;
  a.actorUserId = u"u1"_s;
  a.amountPaisa = s.amountPaisa();
  a.businessId = u"biz"_s;
  a.date = t.at(11, 10);
  a.khataId = s.khataId().value_or(QString());
  // Money received, the opposite direction to the "gave" entry that entryIn makes.
  a.type = u"got"_s;
  a.notify = false;
  return a;
}
// Builds the chain in the order it depends on: customer, his khata, the report into it. The row is
// then read back, since the confirm and reject calls take the submission itself and not its id.
db::PaymentSubmission submitted(RepoWritesTest& t) {
  const QString p = t.customer(u"Asad"_s);
  return t.read<db::PaymentSubmissionsTable>(submission(t, p, t.khataOf(p)));
}

// A product with ten pieces in stock.
QString stocked(RepoWritesTest& t) {
  // No quantity is given at creation; the pieces come from the restock that follows. The price is
  // 900 rupees, the cost 500.
  NewProduct n;
  n.actorUserId = u"u1"_s;
  n.businessId = u"biz"_s;
  n.name = u"Chappal"_s;
  n.pricePaisa = 90000;
  const QString p = t.repo(productRepoProvider).createProduct(n);
  StockAdjustment a;
  a.actorUserId = u"u1"_s;
  a.businessId = u"biz"_s;
  a.productId = p;
  a.reason = u"restock"_s;
  a.qty = 10;
  a.unitCostPaisa = 50000;
  // Has to come before a transfer is sent: sendOut asks for 2, which these 10 cover.
  t.repo(productRepoProvider).restock(a);
  return p;
}
// Only fills in the arguments and writes nothing. The send row and sentOut share it, so both move
// the same two pieces to the same label.
TransferArgsOut sendOut(const QString& productId) {
  TransferArgsOut a;
  a.actorUserId = u"u1"_s;
  a.businessId = u"biz"_s;
  a.destLabel = u"Godown"_s;
  a.qty = 2;
  a.productId = productId;
  return a;
}
// The movement of two pieces sent out to the godown.
QString sentOut(RepoWritesTest& t) {
  const QString p = stocked(t);
  (void)t.repo(transferRepoProvider).send(sendOut(p));
  // The answer of `send` is dropped and the movement looked up instead. The product was made in
  // this call and sent out once, so product and reason together point to one row.
  return t.text(u"SELECT id FROM stock_movements WHERE product_id = '%1' AND reason = 'transfer_out'"_s.arg(p));
}

// clang-format off
const WriteRow kAccountRows[] = {
    {"BusinessRepo::createBusiness", [](RepoWritesTest& t) {
       // Nothing is made beforehand, as a new business hangs on no earlier row. A non-empty id is
       // taken as the sign that it was made.
       return Readied([&t] {
         return !t.repo(businessRepoProvider).createBusiness(u"u1"_s, u"Second shop"_s, std::nullopt, std::nullopt, std::nullopt,
                                                             std::nullopt, {}, u"PK"_s, u"PKR"_s, std::nullopt).isEmpty();
       });
     }, WriteRow::alone},
    {"BusinessRepo::updateBusiness", [](RepoWritesTest& t) {
       // Read here and captured by value, so the write carries the profile as it stood before
       // anything happened to the business in between.
       const BusinessProfile p = profileOf(t);
       return Readied([&t, p] { t.repo(businessRepoProvider).updateBusiness(u"biz"_s, p); return true; });
     }},
    {"BusinessRepo::updateBusinessAs", [](RepoWritesTest& t) {
       const BusinessProfile p = profileOf(t);
       return Readied([&t, p] {
         // This variant reports a status, so any outcome but Written counts as not made; the plain
         // updateBusiness above can signal failure just by throwing.
         return t.repo(businessRepoProvider).updateBusinessAs(u"u1"_s, u"biz"_s, p) == BusinessRepo::ProfileWrite::Written;
       });
     }},
    {"BusinessRepo::setBusinessSettings", [](RepoWritesTest& t) {
       return Readied([&t] {
         t.repo(businessRepoProvider).setBusinessSettings(u"biz"_s, Payload().set("khata_profit_hidden", true));
         return true;
       });
     }},
    {"BusinessRepo::setBusinessSettingsAs", [](RepoWritesTest& t) {
       return Readied([&t] {
         return t.repo(businessRepoProvider).setBusinessSettingsAs(u"u1"_s, u"biz"_s, Payload().set("khata_profit_hidden", true)) ==
                BusinessRepo::ProfileWrite::Written;
       });
     }},
    {"ProfileRepo::updateProfile", [](RepoWritesTest& t) {
       // Stores a profile first, so the write under test changes one that exists: "Usman" becomes
       // "Usman Ali".
       ProfileUpdate first;
       first.fullName = u"Usman"_s;
       t.repo(profileRepoProvider).updateProfile(u"u1"_s, first);
       return Readied([&t] {
         ProfileUpdate u;
         u.fullName = u"Usman Ali"_s;
         u.city = u"Multan"_s;
         t.repo(profileRepoProvider).updateProfile(u"u1"_s, u);
         return true;
       });
     }, WriteRow::alone},  // the user's own row under his user id: no trash, and no row of the table's to move
    {"ProfileRepo::setNotificationPrefs", [](RepoWritesTest& t) {
       // Gives the user a stored profile before his preferences are set on it.
       ProfileUpdate first;
       first.fullName = u"Usman"_s;
       t.repo(profileRepoProvider).updateProfile(u"u1"_s, first);
       return Readied([&t] { t.repo(profileRepoProvider).setNotificationPrefs(u"u1"_s, Payload().set("reminder", false)); return true; });
     }, WriteRow::alone},
    {"TeamRepo::setTagScope", [](RepoWritesTest& t) {
       // The scope already holds "Bazaar" when the write asks for "VIP", so the call works against
       // an existing list and not an empty one.
       const QString before = group(t, u"Bazaar"_s);
       t.repo(teamRepoProvider).setTagScope(u"u1"_s, u"biz"_s, {before}, u"u5"_s);
       const QString wanted = group(t, u"VIP"_s);
       return Readied([&t, wanted] { t.repo(teamRepoProvider).setTagScope(u"u1"_s, u"biz"_s, {wanted}, u"u5"_s); return true; });
     }},
    {"TeamRepo::setAssignments", [](RepoWritesTest& t) {
       // As with the tag scope: one customer is assigned beforehand, and the write names a
       // different one.
       const QString before = t.customer(u"Asad"_s);
       t.repo(teamRepoProvider).setAssignments(u"u1"_s, u"biz"_s, {before}, u"u5"_s);
       const QString wanted = t.customer(u"Bilal"_s);
       return Readied([&t, wanted] { t.repo(teamRepoProvider).setAssignments(u"u1"_s, u"biz"_s, {wanted}, u"u5"_s); return true; });
     }},
    {"TeamRepo::deleteEmployee", [](RepoWritesTest& t) {
       const db::BusinessMember m = member(t);
       return Readied([&t, m] { t.repo(teamRepoProvider).deleteEmployee(u"u1"_s, m); return true; });
     }},
    {"PaymentRepo::submitPayment", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString k = t.khataOf(p);
       return Readied([&t, p, k] { return !submission(t, p, k).isEmpty(); });
     }},
    {"PaymentRepo::confirmWithEntry", [](RepoWritesTest& t) {
       const db::PaymentSubmission s = submitted(t);
       return Readied([&t, s] {
         // The entry's arguments are built at the write, yet from the captured submission, so they
         // still reflect the earlier read.
         return t.repo(paymentRepoProvider).confirmWithEntry(u"u9"_s, s, receivedFor(t, s)).result == LedgerResult::Written;
       });
     }},
    {"PaymentRepo::markConfirmed", [](RepoWritesTest& t) {
       const db::PaymentSubmission s = submitted(t);
       // This write links a report to an entry made beforehand, so the entry is created while
       // readying and its id alone is handed over.
       const QString e = t.entryIn(s.khataId().value_or(QString()));
       return Readied([&t, s, e] { t.repo(paymentRepoProvider).markConfirmed(u"u9"_s, e, s); return true; });
     }},
    {"PaymentRepo::reject", [](RepoWritesTest& t) {
       const db::PaymentSubmission s = submitted(t);
       return Readied([&t, s] { return t.repo(paymentRepoProvider).reject(u"u9"_s, u"No such payment"_s, s); });
     }},
    {"TransferRepo::send", [](RepoWritesTest& t) {
       const QString p = stocked(t);
       // The answer of `send` is not looked at; a refusal shows as an exception.
       return Readied([&t, p] { (void)t.repo(transferRepoProvider).send(sendOut(p)); return true; });
     }},
    {"TransferRepo::trashLeg", [](RepoWritesTest& t) {
       const QString m = sentOut(t);
       // trashLeg answers an optional stamp, and having one means the leg was trashed.
       return Readied([&t, m] { return t.repo(transferRepoProvider).trashLeg(u"u1"_s, m).has_value(); });
     }},
    {"TransferRepo::restoreLeg", [](RepoWritesTest& t) {
       const QString m = sentOut(t);
       // The restore is called with the stamp this trashing answers, so the trashing belongs to
       // the readying. The dereference relies on it having gone through.
       const QDateTime stamp = *t.repo(transferRepoProvider).trashLeg(u"u1"_s, m);
       return Readied([&t, m, stamp] { return t.repo(transferRepoProvider).restoreLeg(u"u1"_s, m, stamp); });
     }},
};
// clang-format on

}  // namespace

// The array has static storage, so the span stays valid after the return, and its length follows
// the array when a row is added.
std::span<const WriteRow> accountWriteRows() { return kAccountRows; }

}  // namespace qirvane::test
