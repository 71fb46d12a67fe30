// The rows of the ledger's writes: customers, khatas, entries, groups and sections.
#include "robust/repo_writes.h"

#include "core/repos/cost_correction_repo.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/investor_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/tag_repo.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/entries.h"
#include "db/tables/installments.h"
#include "db/tables/khata_groups.h"
#include "db/tables/sections.h"
#include "db/tables/tags.h"

namespace qirvane::test {

namespace {

// Creates a custom field definition and returns its id. The scope defaults to party; the row for
// saveKhataFieldValues passes khata instead, because there the value is kept on a khata and not on
// a customer.
QString fieldDef(RepoWritesTest& t, const QString& scope = u"party"_s) {
  return t.repo(partyRepoProvider).createFieldDef(u"u1"_s, u"biz"_s, u"CNIC"_s, u"text"_s, true, 0, scope);
}

// A plan of two monthly installments of 5,000 on the khata, with 1,000 of markup.
PlanArgs planOn(RepoWritesTest& t, const QString& khataId) {
  // Amounts are in paisa, 100 to the rupee, so 500000 is the 5,000 of one installment. The two
  // rows add up to totalPaisa (500000 + 500000 = 1000000); a change to one figure has to be
  // carried into the other. The khata must already exist, as its id goes straight into the plan.
  PlanArgs a;
  a.actorUserId = u"u1"_s;
  a.businessId = u"biz"_s;
  a.khataId = khataId;
  a.markupPaisa = 100000;
  a.totalPaisa = 1000000;
  a.rows = {qirvane::ScheduleRow{1, t.at(11, 10), 500000, 0}, qirvane::ScheduleRow{2, t.at(12, 10), 500000, 0}};
  return a;
}
// The plan as the planner holds it.
db::InstallmentPlan planOf(RepoWritesTest& t, const QString& khataId) {
  // Goes through the same createPlan call that has a row of its own below, then reads the stored
  // plan back, since removePlan and replacePlan take the whole row and not an id. planId is
  // optional: if no plan was made, value_or passes an empty id to the read rather than
  // dereferencing nothing.
  const auto id = t.repo(installmentRepoProvider).createPlan(t.owner, planOn(t, khataId)).planId;
  return t.read<db::InstallmentPlansTable>(id.value_or(QString()));
}
// A product with five pieces in stock at 600 each.
QString stockedProduct(RepoWritesTest& t) {
  // The opening stock is worth 5 x 60000 = 300000 paisa. The two cost correction rows build their
  // figures on this quantity and unit cost, so they must change together with it.
  NewProduct p;
  p.actorUserId = u"u1"_s;
  p.businessId = u"biz"_s;
  p.name = u"Kettle"_s;
  p.pricePaisa = 90000;
  p.openingStock = 5;
  p.openingUnitCostPaisa = 60000;
  return t.repo(productRepoProvider).createProduct(p);
}
// Returns the new investor's id. The name and the amount of 100000 are repeated in splitFor, which
// describes the same investor as a share of the profit.
QString splitInvestor(RepoWritesTest& t) {
  InvestorDetails d;
  d.name = u"Hamid"_s;
  d.amountPaisa = 100000;
  return t.repo(investorRepoProvider).createInvestor(u"u1"_s, u"biz"_s, d);
}
// A split of 20,000 profit, all of it the investor's.
ProfitSplitResult splitFor(const QString& investorId) {
  // The figures agree with each other: the investor's capital is the total capital (100000 of
  // 100000), so the share is 10000 basis points, or 100%, and the share of the profit is the full
  // 2000000. With a second investor, the capitals, shares and basis points would all need dividing
  // again.
  ProfitSplitResult r;
  r.profitPaisa = 2000000;
  r.totalCapitalPaisa = 100000;
  InvestorShare s;
  s.investorId = investorId;
  s.name = u"Hamid"_s;
  s.capitalPaisa = 100000;
  s.sharePaisa = 2000000;
  s.shareBp = 10000;
  r.shares = {s};
  return r;
}

// clang-format off
const WriteRow kLedgerRows[] = {
    {"TagRepo::rename", [](RepoWritesTest& t) {
       // The pattern of the whole table: the outer lambda prepares the rows the write needs, and
       // the closure it returns makes the write itself. Here create gives back an id, while rename
       // wants the tag row, so the row is read first. Work moved from one lambda to the other
       // would change what counts as the write.
       const db::Tag g = t.read<db::TagsTable>(t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s));
       // The tag is captured by value because the local is gone once the outer lambda returns,
       // while t is held by reference and must outlive the closure. rename gives no result that is
       // looked at here, so the closure returns true once the call has come back.
       return Readied([&t, g] { t.repo(tagRepoProvider).rename(g, u"Gold"_s); return true; });
     }},
    {"TagRepo::deleteGroup", [](RepoWritesTest& t) {
       const db::Tag g = t.read<db::TagsTable>(t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s));
       return Readied([&t, g] { t.repo(tagRepoProvider).deleteGroup(g, u"u1"_s); return true; });
     }},
    {"TagRepo::addMember", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       // Group and customer are captured as ids, since addMember takes ids where rename and
       // deleteGroup take the row. Both exist before the closure runs, so the membership is the
       // one thing it adds.
       return Readied([&t, g, p] { t.repo(tagRepoProvider).addMember(u"biz"_s, g, p, u"u1"_s); return true; });
     }},
    {"TagRepo::removeMember", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       // The membership is made during preparation so that the removal has something to remove.
       // Without this step the closure would still return true, but on a group that never held the
       // customer.
       t.repo(tagRepoProvider).addMember(u"biz"_s, g, p, u"u1"_s);
       return Readied([&t, g, p] { t.repo(tagRepoProvider).removeMember(g, p, u"u1"_s); return true; });
     }},
    {"TagRepo::setMembers", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       // setMembers takes a list of customers, here a list of one. Nobody has been added to the
       // group beforehand, so the customer in the list is a new member.
       return Readied([&t, g, p] { t.repo(tagRepoProvider).setMembers(u"biz"_s, g, u"u1"_s, {p}); return true; });
     }},
    {"SectionRepo::rename", [](RepoWritesTest& t) {
       // The section is read back as a row because rename and deleteSection both take the row;
       // setSection further down gets by with the id.
       const db::Section s = t.read<db::SectionsTable>(t.repo(sectionRepoProvider).create(u"biz"_s, u"u1"_s, u"Street 4"_s));
       return Readied([&t, s] { t.repo(sectionRepoProvider).rename(s, u"Street 5"_s); return true; });
     }},
    {"SectionRepo::deleteSection", [](RepoWritesTest& t) {
       const db::Section s = t.read<db::SectionsTable>(t.repo(sectionRepoProvider).create(u"biz"_s, u"u1"_s, u"Street 4"_s));
       return Readied([&t, s] { t.repo(sectionRepoProvider).deleteSection(s, u"u1"_s); return true; });
     }},
    {"KhataGroupRepo::rename", [](RepoWritesTest& t) {
       const db::KhataGroup g = t.read<db::KhataGroupsTable>(t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s));
       return Readied([&t, g] { t.repo(khataGroupRepoProvider).rename(g, u"Committee 2"_s); return true; });
     }},
    {"KhataGroupRepo::addKhatas", [](RepoWritesTest& t) {
       const QString g = t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s);
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // The khata needs a customer first, so khataOf is fed the id that customer returns. The
       // braces make a list of one khata.
       return Readied([&t, g, k] { t.repo(khataGroupRepoProvider).addKhatas(u"biz"_s, g, u"u1"_s, {k}); return true; });
     }},
    {"PartyRepo::updateParty", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // The fields are built inside the closure, so just the customer's id has to be captured.
       // Unlike the rows that return a plain true, this one compares the result with
       // LedgerResult::Written, so any other outcome comes back as false.
       return Readied([&t, p] {
         PartyFields f;
         f.name = u"Asad Ali"_s;
         return t.repo(partyRepoProvider).updateParty(u"u1"_s, p, f) == LedgerResult::Written;
       });
     }},
    {"KhataRepo::createKhata", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // Here khataOf is the write under test and not preparation, so it is called inside the
       // closure. It returns the khata's id, and an empty id counts as not written.
       return Readied([&t, p] { return !t.khataOf(p).isEmpty(); });
     }},
    {"TagRepo::create", [](RepoWritesTest& t) {
       // Nothing is prepared, so the closure holds t alone. The alone mark goes on rows like this
       // one, whose write hangs on no earlier row; rows that change or link something already
       // stored go without it.
       return Readied([&t] { return !t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s).isEmpty(); });
     }, WriteRow::alone},
    {"SectionRepo::create", [](RepoWritesTest& t) {
       return Readied([&t] { return !t.repo(sectionRepoProvider).create(u"biz"_s, u"u1"_s, u"Street 4"_s).isEmpty(); });
     }, WriteRow::alone},
    {"KhataGroupRepo::create", [](RepoWritesTest& t) {
       return Readied([&t] { return !t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s).isEmpty(); });
     }, WriteRow::alone},
    {"KhataGroupRepo::setHidden", [](RepoWritesTest& t) {
       const db::KhataGroup g = t.read<db::KhataGroupsTable>(t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s));
       return Readied([&t, g] { t.repo(khataGroupRepoProvider).setHidden(g, true); return true; });
     }},
    {"KhataGroupRepo::remove", [](RepoWritesTest& t) {
       const db::KhataGroup g = t.read<db::KhataGroupsTable>(t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s));
       return Readied([&t, g] { t.repo(khataGroupRepoProvider).remove(g, u"u1"_s); return true; });
     }},
    {"PartyRepo::createParty", [](RepoWritesTest& t) {
       // The same customer helper that prepares other rows is the write itself here, so it must
       // stay inside the closure.
       return Readied([&t] { return !t.customer(u"Asad"_s).isEmpty(); });
     }, WriteRow::alone},
    {"PartyRepo::moveToTrash", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return t.repo(partyRepoProvider).moveToTrash(p, u"u1"_s) == LedgerResult::Written; });
     }},
    {"PartyRepo::restoreFromTrash", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       (void)t.repo(partyRepoProvider).moveToTrash(p, u"u1"_s);
       // The customer is already in the trash when the closure starts. The result of that earlier
       // move is dropped on purpose, so the value returned here speaks for the restore alone.
       return Readied([&t, p] { return t.repo(partyRepoProvider).restoreFromTrash(p, u"u1"_s) == LedgerResult::Written; });
     }},
    {"PartyRepo::setSection", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // The section is created along with the customer, ahead of the closure, so that setSection
       // has an existing section to point at. Its three arguments (customer, actor, section) are
       // all strings, so the compiler would not notice two of them swapped.
       const QString s = t.repo(sectionRepoProvider).create(u"biz"_s, u"u1"_s, u"Street 4"_s);
       return Readied([&t, p, s] { t.repo(partyRepoProvider).setSection(p, u"u1"_s, s); return true; });
     }},
    {"KhataRepo::updateDetails", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] {
         KhataDetails d;
         d.actorUserId = u"u1"_s;
         d.name = u"Blue"_s;
         d.openedAt = t.at(10, 9);
         return t.repo(khataRepoProvider).updateDetails(t.owner, k, d) == LedgerResult::Written;
       });
     }},
    {"KhataRepo::setClosed", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] { return t.repo(khataRepoProvider).setClosed(k, u"u1"_s, true) == LedgerResult::Written; });
     }},
    {"KhataRepo::moveToTrash", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] { return t.repo(khataRepoProvider).moveToTrash(k, u"u1"_s) == LedgerResult::Written; });
     }},
    {"KhataRepo::restoreFromTrash", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       (void)t.repo(khataRepoProvider).moveToTrash(k, u"u1"_s);
       // As with customers, the khata is put in the trash during preparation, and the closure
       // makes just the restore.
       return Readied([&t, k] { return t.repo(khataRepoProvider).restoreFromTrash(k, u"u1"_s) == LedgerResult::Written; });
     }},
    {"EntryRepo::addEntry", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // entryIn is the write here, whereas in the rows that follow it is preparation. A non-empty
       // entry id counts as success.
       return Readied([&t, k] { return !t.entryIn(k).isEmpty(); });
     }},
    {"EntryRepo::editEntry", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
       // The entry to change travels inside the arguments, as entryId, next to the new amount of
       // 150000 paisa (1,500) and the new date. The closure captures the id and not the row.
       return Readied([&t, e] {
         EditEntryArgs x;
         x.actorUserId = u"u1"_s;
         x.amountPaisa = 150000;
         x.date = t.at(10, 10);
         x.entryId = e;
         return t.repo(entryRepoProvider).editEntry(x) == LedgerResult::Written;
       });
     }},
    {"EntryRepo::moveToTrash", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
       return Readied([&t, e] { return t.repo(entryRepoProvider).moveToTrash(e, u"u1"_s) == LedgerResult::Written; });
     }},
    {"EntryRepo::restoreFromTrash", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
       (void)t.repo(entryRepoProvider).moveToTrash(e, u"u1"_s);
       return Readied([&t, e] { return t.repo(entryRepoProvider).restoreFromTrash(e, u"u1"_s) == LedgerResult::Written; });
     }},
    {"PartyRepo::setDeleted", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return t.repo(partyRepoProvider).setDeleted(p, u"u1"_s, true) == LedgerResult::Written; });
     }},
    {"PartyRepo::createFieldDef", [](RepoWritesTest& t) {
       return Readied([&t] { return !fieldDef(t).isEmpty(); });
     }, WriteRow::alone},
    {"PartyRepo::stopAutoAddField", [](RepoWritesTest& t) {
       const QString d = fieldDef(t);
       return Readied([&t, d] { t.repo(partyRepoProvider).stopAutoAddField(d); return true; });
     }},
    {"PartyRepo::removeFieldValue", [](RepoWritesTest& t) {
       // The definition has to come first, as its id is the key under which the customer's value
       // is saved. createParty is called directly because the customer helper is given a name and
       // has no place for custom values.
       const QString d = fieldDef(t);
       PartyFields f;
       f.name = u"Asad"_s;
       f.customValues = {{d, u"35202"_s}};
       const QString p = t.repo(partyRepoProvider).createParty(u"u1"_s, u"biz"_s, u"customer"_s, f, false);
       // The form holds the value it showed, and removes it on save.
       const auto v = query::queryOne<db::CustomFieldValuesTable>(t.db->connection(),
                                                                  u"SELECT * FROM custom_field_values WHERE party_id = ?"_s, p);
       // v holds the stored value row, found by customer alone, which is enough because this
       // customer was saved with a single custom value. It is dereferenced when the closure runs,
       // so this row relies on createParty having stored that value.
       return Readied([&t, v] { t.repo(partyRepoProvider).removeFieldValue(*v, u"u1"_s); return true; });
     }},
    {"PartyRepo::setKhataGuarantors", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // The guarantor is a second customer, distinct from the one who owns the khata. Both must
       // exist before the closure links them.
       const QString g = t.customer(u"Bilal"_s);
       return Readied([&t, k, g] { t.repo(partyRepoProvider).setKhataGuarantors(u"u1"_s, u"biz"_s, {g}, k); return true; });
     }},
    {"PartyRepo::setRating", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { t.repo(partyRepoProvider).setRating(p, 4, u"Pays on time"_s); return true; });
     }},
    {"PartyRepo::setAlertPrefs", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // The outer braces make the set of preferences and the inner pair is one entry of it: the
       // key entry, switched to false.
       return Readied([&t, p] { t.repo(partyRepoProvider).setAlertPrefs(p, {{u"entry"_s, false}}); return true; });
     }},
    {"PartyRepo::setPartyImage", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { t.repo(partyRepoProvider).setPartyImage(u"u1"_s, u"photos/asad.jpg"_s, p, u"photo"_s); return true; });
     }},
    {"KhataRepo::reassignParty", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // A second customer is needed to receive the khata. The closure moves it from Asad to Bilal
       // and expects Written.
       const QString to = t.customer(u"Bilal"_s);
       return Readied([&t, k, to] { return t.repo(khataRepoProvider).reassignParty(t.owner, k, to, u"u1"_s) == LedgerResult::Written; });
     }},
    {"KhataRepo::saveKhataFieldValues", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       const QString d = fieldDef(t, u"khata"_s);
       // The field's id is passed twice: as the key of the value Red, and in a list of its own.
       // Both must name the definition made above with the khata scope.
       return Readied([&t, k, d] { t.repo(khataRepoProvider).saveKhataFieldValues(u"u1"_s, u"biz"_s, k, {{d, u"Red"_s}}, {d}); return true; });
     }},
    {"KhataRepo::setDeleted", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] { return t.repo(khataRepoProvider).setDeleted(k, u"u1"_s, true) == LedgerResult::Written; });
     }},
    {"KhataRepo::setPrivateNote", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] { t.repo(khataRepoProvider).setPrivateNote(u"biz"_s, k, u"u1"_s, u"Call after Eid"_s); return true; });
     }},
    {"KhataGroupRepo::setHideFromCustomers", [](RepoWritesTest& t) {
       const db::KhataGroup g = t.read<db::KhataGroupsTable>(t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s));
       return Readied([&t, g] { t.repo(khataGroupRepoProvider).setHideFromCustomers(g, true); return true; });
     }},
    {"KhataGroupRepo::removeKhata", [](RepoWritesTest& t) {
       const QString g = t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s);
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // The khata is put into the group first, so that removeKhata finds it there. The row after
       // this one prepares the same state and differs in passing a list to removeKhatas.
       t.repo(khataGroupRepoProvider).addKhatas(u"biz"_s, g, u"u1"_s, {k});
       return Readied([&t, g, k] { t.repo(khataGroupRepoProvider).removeKhata(g, k, u"u1"_s); return true; });
     }},
    {"KhataGroupRepo::removeKhatas", [](RepoWritesTest& t) {
       const QString g = t.repo(khataGroupRepoProvider).create(u"biz"_s, u"u1"_s, u"Committee"_s);
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       t.repo(khataGroupRepoProvider).addKhatas(u"biz"_s, g, u"u1"_s, {k});
       return Readied([&t, g, k] { t.repo(khataGroupRepoProvider).removeKhatas(g, {k}, u"u1"_s); return true; });
     }},
    {"EntryRepo::setDeleted", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
       return Readied([&t, e] { return t.repo(entryRepoProvider).setDeleted(e, u"u1"_s, true, true) == LedgerResult::Written; });
     }},
    {"EntryRepo::setDuplicateFlag", [](RepoWritesTest& t) {
       const db::Entry e = t.read<db::EntriesTable>(t.entryIn(t.khataOf(t.customer(u"Asad"_s))));
       return Readied([&t, e] { t.repo(entryRepoProvider).setDuplicateFlag(e); return true; });
     }},
    {"EntryRepo::clearDuplicateFlag", [](RepoWritesTest& t) {
       const db::Entry e = t.read<db::EntriesTable>(t.entryIn(t.khataOf(t.customer(u"Asad"_s))));
       // The flag is set in advance so that there is one to clear. The copy in e was read before
       // the flag was set and is out of date by then, which does no harm because the closure uses
       // nothing but its id.
       t.repo(entryRepoProvider).setDuplicateFlag(e);
       return Readied([&t, e] { t.repo(entryRepoProvider).clearDuplicateFlag(e.id()); return true; });
     }},
    {"EntryRepo::setKhataProducts", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       (void)t.entryIn(k);
       // The khata already has an entry when its products are set. The sale line is described by
       // name, quantity and price without a product id: 1 x 100000 makes 100000 paisa.
       return Readied([&t, k] {
         ProductSaleLine l;
         l.name = u"Fan"_s;
         l.qty = 1;
         l.unitPricePaisa = 100000;
         t.repo(entryRepoProvider).setKhataProducts(u"u1"_s, k, {l});
         return true;
       });
     }},
    {"EntryRepo::setPrivateNote", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
       return Readied([&t, e] { t.repo(entryRepoProvider).setPrivateNote(u"biz"_s, e, u"u1"_s, u"Cash in hand"_s); return true; });
     }},
    {"InstallmentRepo::createPlan", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       // createPlan returns both a result and a plan id. This row checks the result, while planOf
       // uses the id. The arguments are built inside the closure from the captured khata id.
       return Readied([&t, k] { return t.repo(installmentRepoProvider).createPlan(t.owner, planOn(t, k)).result == LedgerResult::Written; });
     }},
    {"InstallmentRepo::cancelPlan", [](RepoWritesTest& t) {
       const db::InstallmentPlan plan = planOf(t, t.khataOf(t.customer(u"Asad"_s)));
       return Readied([&t, plan] { return t.repo(installmentRepoProvider).cancelPlan(t.owner, u"u1"_s, plan.id()) == LedgerResult::Written; });
     }},
    {"InstallmentRepo::removePlan", [](RepoWritesTest& t) {
       const db::InstallmentPlan plan = planOf(t, t.khataOf(t.customer(u"Asad"_s)));
       return Readied([&t, plan] { return t.repo(installmentRepoProvider).removePlan(t.owner, u"u1"_s, plan) == LedgerResult::Written; });
     }},
    {"InstallmentRepo::replacePlan", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       const db::InstallmentPlan plan = planOf(t, k);
       // The new plan is planOn's again, with the same khata, rows and sums, and differs from the
       // stored one in its frequency. The old plan is captured as a row because replacePlan takes
       // it whole.
       return Readied([&t, k, plan] {
         PlanArgs next = planOn(t, k);
         next.frequency = u"weekly"_s;
         return t.repo(installmentRepoProvider).replacePlan(t.owner, plan, next).result == LedgerResult::Written;
       });
     }},
    {"InstallmentRepo::reverseMarkup", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       (void)planOf(t, k);
       // A step of the plan's removal, inside the caller's action.
       return Readied([&t, k] {
         // The plan made above carries a markup of 100000, so there is something to reverse, and a
         // result of zero counts as not written. The inner lambda can capture by reference because
         // transaction hands back its result before the closure returns.
         return t.db->transaction([&] { return t.repo(installmentRepoProvider).reverseMarkup(u"u1"_s, u"biz"_s, k) > 0; });
       });
     }},
    {"InstallmentRepo::editInstallment", [](RepoWritesTest& t) {
       const db::InstallmentPlan plan = planOf(t, t.khataOf(t.customer(u"Asad"_s)));
       // planOf returns the plan and not its installments, so the id is looked up by plan and
       // sequence number. Number 1 is the installment due at (11, 10); the closure moves it to
       // (11, 20), still ahead of the second at (12, 10).
       const QString first = query::scalar<QString>(t.db->connection(), u"SELECT id FROM installments WHERE plan_id = ? AND seq = 1"_s, plan.id());
       return Readied([&t, first] {
         return t.repo(installmentRepoProvider).editInstallment(t.owner, u"u1"_s, t.at(11, 20), first) == LedgerResult::Written;
       });
     }},
    {"InstallmentRepo::payInstallment", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       (void)planOf(t, k);
       return Readied([&t, k] {
         // The payment names the khata and not an installment or a plan. Its 500000 paisa equals
         // one installment exactly, and its date is the day the first one falls due.
         InstallmentPayment p;
         p.actorUserId = u"u1"_s;
         p.businessId = u"biz"_s;
         p.khataId = k;
         p.amountPaisa = 500000;
         p.date = t.at(11, 10);
         return t.repo(installmentRepoProvider).payInstallment(t.owner, p).result == LedgerResult::Written;
       });
     }},
    {"CostCorrectionRepo::post", [](RepoWritesTest& t) {
       const QString p = stockedProduct(t);
       // A step of a bill's rate change, inside its action. The product is named for the
       // record only (a correction outlives it), so the write hangs on no row.
       return Readied([&t, p] {
         return t.db->transaction([&] {
           // The arguments are positional, so their order matters, and the two unit costs side by
           // side could be swapped unnoticed. The 50000 is the five pieces of stock times the
           // 10000 between 70000 and 60000. An empty optional counts as not written.
           return CostCorrectionRepo(*t.db).post({u"u1"_s, -50000, u"biz"_s, 70000, 60000, p, std::nullopt, std::nullopt}).has_value();
         });
       });
     }, WriteRow::alone},
    {"CostCorrectionRepo::captureMany", [](RepoWritesTest& t) {
       const QString p = stockedProduct(t);
       return Readied([&t, p] {
         // The values follow from the five pieces in stock: 5 x 60000 = 300000 before and 5 x
         // 70000 = 350000 after, a change of 50000. Change the stock or a unit cost and these
         // totals must be worked out again.
         CostChange c;
         c.oldValuePaisa = 300000;
         c.newValuePaisa = 350000;
         c.oldUnitCostPaisa = 60000;
         c.newUnitCostPaisa = 70000;
         // The bill's rewrite moved no stock here: the whole change is booked.
         return t.db->transaction([&] {
           // The product without a second key part names the cost pool, and the empty lambda
           // stands where a bill's rewrite would run. The returned list must hold something for
           // the write to count.
           return !CostCorrectionRepo(*t.db).captureMany(u"u1"_s, u"biz"_s, {{CostPoolKey{p, std::nullopt}, c}}, [] {}).isEmpty();
         });
       });
     }, WriteRow::alone},
    {"ExpenseCategoryRepo::addSuggested", [](RepoWritesTest& t) {
       // The cursor is set during preparation, so the closure makes no call but addSuggested. That
       // call returns an optional, and a filled one counts as written.
       t.db->setCursor(u"expense_categories"_s, QDateTime::currentDateTime());
       return Readied([&t] {
         return t.repo(expenseCategoryRepoProvider).addSuggested(u"biz"_s, u"u1"_s, u"wifi"_s, u"internet"_s).has_value();
       });
     }, WriteRow::alone},
    // The shares name their investors for the record (name and capital copied), so a
    // saved split hangs on no row; posting it does.
    {"InvestorRepo::saveSplit", [](RepoWritesTest& t) {
       const QString i = splitInvestor(t);
       return Readied([&t, i] { return !t.repo(investorRepoProvider).saveSplit(u"u1"_s, u"biz"_s, u"March"_s, splitFor(i)).isEmpty(); });
     }, WriteRow::alone},
    {"InvestorRepo::postSplitToProfiles", [](RepoWritesTest& t) {
       InvestorRepo& r = t.repo(investorRepoProvider);
       // Read from the inside out: the investor is created, a split is worked out for them, saved,
       // and read back by the id saveSplit returns. The dereference relies on that read finding
       // the split.
       const db::ProfitSplit split = *r.getSplit(r.saveSplit(u"u1"_s, u"biz"_s, u"March"_s, splitFor(splitInvestor(t))));
       // The shares are taken from storage and not from splitFor, because posting works on the
       // saved share rows.
       const QList<db::ProfitSplitShare> shares = r.sharesOf(split.id());
       // The sheet says how many profiles took their share.
       return Readied([&t, split, shares] { return t.repo(investorRepoProvider).postSplitToProfiles(u"u1"_s, u"biz"_s, shares, split) >= 0; });
     }},
    {"InvestorRepo::deleteSplit", [](RepoWritesTest& t) {
       InvestorRepo& r = t.repo(investorRepoProvider);
       const db::ProfitSplit split = *r.getSplit(r.saveSplit(u"u1"_s, u"biz"_s, u"March"_s, splitFor(splitInvestor(t))));
       // The split is saved but not posted, so the deletion starts from a split whose shares have
       // not been taken into the investor's profile.
       return Readied([&t, split] { t.repo(investorRepoProvider).deleteSplit(split, u"u1"_s); return true; });
     }},
};
// clang-format on

}  // namespace

// The span points into the table without copying it and takes its length from the array, so a new
// row needs no count changed. The table lives as long as the program, so callers may keep the
// span.
std::span<const WriteRow> ledgerWriteRows() { return kLedgerRows; }

}  // namespace qirvane::test
