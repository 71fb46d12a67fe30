// The rows of the ledger's writes: customers, khatas, entries, groups and sections.
#include "robust/repo_writes.h"

#include "core/repos/entry_repo.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/tag_repo.h"
#include "db/tables/custom_field_values.h"
#include "db/tables/entries.h"
#include "db/tables/khata_groups.h"
#include "db/tables/sections.h"
#include "db/tables/tags.h"

namespace qirvane::test {

namespace {

QString fieldDef(RepoWritesTest& t, const QString& scope = u"party"_s) {
  return t.repo(partyRepoProvider).createFieldDef(u"u1"_s, u"biz"_s, u"CNIC"_s, u"text"_s, true, 0, scope);
}

// clang-format off
const WriteRow kLedgerRows[] = {
    {"TagRepo::rename", [](RepoWritesTest& t) {
       const db::Tag g = t.read<db::TagsTable>(t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s));
       return Readied([&t, g] { t.repo(tagRepoProvider).rename(g, u"Gold"_s); return true; });
     }},
    {"TagRepo::deleteGroup", [](RepoWritesTest& t) {
       const db::Tag g = t.read<db::TagsTable>(t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s));
       return Readied([&t, g] { t.repo(tagRepoProvider).deleteGroup(g, u"u1"_s); return true; });
     }},
    {"TagRepo::addMember", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, g, p] { t.repo(tagRepoProvider).addMember(u"biz"_s, g, p, u"u1"_s); return true; });
     }},
    {"TagRepo::removeMember", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       t.repo(tagRepoProvider).addMember(u"biz"_s, g, p, u"u1"_s);
       return Readied([&t, g, p] { t.repo(tagRepoProvider).removeMember(g, p, u"u1"_s); return true; });
     }},
    {"TagRepo::setMembers", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, g, p] { t.repo(tagRepoProvider).setMembers(u"biz"_s, g, u"u1"_s, {p}); return true; });
     }},
    {"SectionRepo::rename", [](RepoWritesTest& t) {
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
       return Readied([&t, g, k] { t.repo(khataGroupRepoProvider).addKhatas(u"biz"_s, g, u"u1"_s, {k}); return true; });
     }},
    {"PartyRepo::updateParty", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] {
         PartyFields f;
         f.name = u"Asad Ali"_s;
         return t.repo(partyRepoProvider).updateParty(u"u1"_s, p, f) == LedgerResult::Written;
       });
     }},
    {"KhataRepo::createKhata", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return !t.khataOf(p).isEmpty(); });
     }},
    {"TagRepo::create", [](RepoWritesTest& t) {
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
       return Readied([&t] { return !t.customer(u"Asad"_s).isEmpty(); });
     }, WriteRow::alone},
    {"PartyRepo::moveToTrash", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return t.repo(partyRepoProvider).moveToTrash(p, u"u1"_s) == LedgerResult::Written; });
     }},
    {"PartyRepo::restoreFromTrash", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       (void)t.repo(partyRepoProvider).moveToTrash(p, u"u1"_s);
       return Readied([&t, p] { return t.repo(partyRepoProvider).restoreFromTrash(p, u"u1"_s) == LedgerResult::Written; });
     }},
    {"PartyRepo::setSection", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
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
       return Readied([&t, k] { return t.repo(khataRepoProvider).restoreFromTrash(k, u"u1"_s) == LedgerResult::Written; });
     }},
    {"EntryRepo::addEntry", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       return Readied([&t, k] { return !t.entryIn(k).isEmpty(); });
     }},
    {"EntryRepo::editEntry", [](RepoWritesTest& t) {
       const QString e = t.entryIn(t.khataOf(t.customer(u"Asad"_s)));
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
       const QString d = fieldDef(t);
       PartyFields f;
       f.name = u"Asad"_s;
       f.customValues = {{d, u"35202"_s}};
       const QString p = t.repo(partyRepoProvider).createParty(u"u1"_s, u"biz"_s, u"customer"_s, f, false);
       // The form holds the value it showed, and removes it on save.
       const auto v = query::queryOne<db::CustomFieldValuesTable>(t.db->connection(),
                                                                  u"SELECT * FROM custom_field_values WHERE party_id = ?"_s, p);
       return Readied([&t, v] { t.repo(partyRepoProvider).removeFieldValue(*v, u"u1"_s); return true; });
     }},
    {"PartyRepo::setKhataGuarantors", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       const QString g = t.customer(u"Bilal"_s);
       return Readied([&t, k, g] { t.repo(partyRepoProvider).setKhataGuarantors(u"u1"_s, u"biz"_s, {g}, k); return true; });
     }},
    {"PartyRepo::setRating", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { t.repo(partyRepoProvider).setRating(p, 4, u"Pays on time"_s); return true; });
     }},
    {"PartyRepo::setAlertPrefs", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { t.repo(partyRepoProvider).setAlertPrefs(p, {{u"entry"_s, false}}); return true; });
     }},
    {"PartyRepo::setPartyImage", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { t.repo(partyRepoProvider).setPartyImage(u"u1"_s, u"photos/asad.jpg"_s, p, u"photo"_s); return true; });
     }},
    {"KhataRepo::reassignParty", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       const QString to = t.customer(u"Bilal"_s);
       return Readied([&t, k, to] { return t.repo(khataRepoProvider).reassignParty(t.owner, k, to, u"u1"_s) == LedgerResult::Written; });
     }},
    {"KhataRepo::saveKhataFieldValues", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       const QString d = fieldDef(t, u"khata"_s);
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
       t.repo(entryRepoProvider).setDuplicateFlag(e);
       return Readied([&t, e] { t.repo(entryRepoProvider).clearDuplicateFlag(e.id()); return true; });
     }},
    {"EntryRepo::setKhataProducts", [](RepoWritesTest& t) {
       const QString k = t.khataOf(t.customer(u"Asad"_s));
       (void)t.entryIn(k);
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
};
// clang-format on

}  // namespace

std::span<const WriteRow> ledgerWriteRows() { return kLedgerRows; }

}  // namespace qirvane::test
