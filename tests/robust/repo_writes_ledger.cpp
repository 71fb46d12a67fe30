// The rows of the ledger's writes: customers, khatas, entries, groups and sections.
#include "robust/repo_writes.h"

#include "core/repos/khata_group_repo.h"
#include "core/repos/tag_repo.h"
#include "db/tables/khata_groups.h"
#include "db/tables/sections.h"
#include "db/tables/tags.h"

namespace qirvane::test {

namespace {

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
};
// clang-format on

}  // namespace

std::span<const WriteRow> ledgerWriteRows() { return kLedgerRows; }

}  // namespace qirvane::test
