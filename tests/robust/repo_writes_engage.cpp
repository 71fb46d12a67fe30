// The rows of the writes that reach customers and staff: what customers see, their
// objections to an entry and their complaints.
#include "robust/repo_writes.h"

#include "core/repos/dispute_repo.h"
#include "core/repos/social_repos.h"
#include "core/repos/visibility_repo.h"
#include "db/tables/complaints.h"
#include "db/tables/disputes.h"

namespace qirvane::test {

namespace {

QString complaintOf(RepoWritesTest& t, const QString& partyId) {
  return t.repo(complaintRepoProvider).open(u"u1"_s, u"The receipt is wrong"_s, u"biz"_s, {}, partyId, u"Receipt"_s);
}

// clang-format off
const WriteRow kEngageRows[] = {
    {"VisibilityRepo::setVisibility", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] {
         t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"party"_s, false, p);
         return true;
       });
     }, WriteRow::alone},  // a rule names its customer for the record, not as a parent
    {"VisibilityRepo::clearPartyOverrides", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"party"_s, false, p);
       return Readied([&t, p] { t.repo(visibilityRepoProvider).clearPartyOverrides(u"biz"_s, p, u"u1"_s); return true; });
     }},
    {"VisibilityRepo::clearTagOverrides", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"tag"_s, false, std::nullopt, g);
       return Readied([&t, g] { t.repo(visibilityRepoProvider).clearTagOverrides(u"biz"_s, g, u"u1"_s); return true; });
     }},
    {"DisputeRepo::raise", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString e = t.entryIn(t.khataOf(p));
       return Readied([&t, p, e] {
         return !t.repo(disputeRepoProvider).raise(u"u9"_s, u"biz"_s, e, u"u1"_s, p, u"Asad"_s, u"Never took it"_s, std::nullopt).isEmpty();
       });
     }},
    {"DisputeRepo::resolve", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString e = t.entryIn(t.khataOf(p));
       const db::Dispute d = t.read<db::DisputesTable>(
           t.repo(disputeRepoProvider).raise(u"u9"_s, u"biz"_s, e, u"u1"_s, p, u"Asad"_s, u"Never took it"_s, std::nullopt));
       return Readied([&t, d] { t.repo(disputeRepoProvider).resolve(u"u9"_s, d, u"fixed"_s); return true; });
     }},
    {"ComplaintRepo::open", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return !complaintOf(t, p).isEmpty(); });
     }},
    {"ComplaintRepo::addUpdate", [](RepoWritesTest& t) {
       const db::Complaint c = t.read<db::ComplaintsTable>(complaintOf(t, t.customer(u"Asad"_s)));
       return Readied([&t, c] { return !t.repo(complaintRepoProvider).addUpdate(u"u1"_s, u"Sent again"_s, c, {}).isEmpty(); });
     }},
    {"ComplaintRepo::setStatus", [](RepoWritesTest& t) {
       const db::Complaint c = t.read<db::ComplaintsTable>(complaintOf(t, t.customer(u"Asad"_s)));
       return Readied([&t, c] { t.repo(complaintRepoProvider).setStatus(u"u1"_s, c, u"Fixed"_s, u"resolved"_s); return true; });
     }},
    {"ComplaintRepo::softDelete", [](RepoWritesTest& t) {
       const db::Complaint c = t.read<db::ComplaintsTable>(complaintOf(t, t.customer(u"Asad"_s)));
       return Readied([&t, c] { t.repo(complaintRepoProvider).softDelete(u"u1"_s, c); return true; });
     }},
};
// clang-format on

}  // namespace

std::span<const WriteRow> engageWriteRows() { return kEngageRows; }

}  // namespace qirvane::test
