// The rows of the writes that reach customers and staff: what customers see, their
// objections to an entry, their complaints, reminders and chats.
#include "robust/repo_writes.h"

#include "core/repos/call_repo.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/social_repos.h"
#include "core/repos/visibility_repo.h"
#include "db/tables/complaints.h"
#include "db/tables/disputes.h"
#include "db/tables/reminders.h"

namespace qirvane::test {

namespace {

QString complaintOf(RepoWritesTest& t, const QString& partyId) {
  return t.repo(complaintRepoProvider).open(u"u1"_s, u"The receipt is wrong"_s, u"biz"_s, {}, partyId, u"Receipt"_s);
}

// A reminder of the shop's own about a customer, as the caller read it.
db::Reminder reminderOf(RepoWritesTest& t, const QString& partyId) {
  return t.read<db::RemindersTable>(t.repo(reminderRepoProvider).createMine(u"u1"_s, u"biz"_s, t.at(12, 9), {}, u"Ask for the rent"_s,
                                                                             partyId, std::nullopt, u"Rent"_s));
}

// A call to the customer about his khata, to be made again later; answers the log's id.
QString callLater(RepoWritesTest& t, const QString& partyId, const QString& khataId) {
  return t.repo(callRepoProvider).showLater(u"u1"_s, u"biz"_s, {khataId}, u"No answer"_s, u"no_answer"_s, partyId, t.at(12, 9)).value(0);
}

// A chat with the customer, its first message from the shop.
void chatWith(RepoWritesTest& t, const QString& partyId) {
  (void)t.repo(chatRepoProvider).send(u"biz"_s, partyId, u"u9"_s, std::nullopt, u"u1"_s, u"Your bill is ready"_s, std::nullopt);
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
    {"ReminderRepo::createReminder", [](RepoWritesTest& t) {
       return Readied([&t] {
         return !t.repo(reminderRepoProvider).createReminder(u"u1"_s, u"biz"_s, t.at(12, 9), u"Count the drawer"_s, std::nullopt).isEmpty();
       });
     }, WriteRow::alone},
    {"ReminderRepo::createMine", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] { return !reminderOf(t, p).id().isEmpty(); });
     }},
    {"ReminderRepo::updateMine", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       return Readied([&t, r] {
         t.repo(reminderRepoProvider).updateMine(u"u1"_s, t.at(13, 9), {}, u"Ask again"_s, r.partyId(), r, std::nullopt, u"Rent"_s);
         return true;
       });
     }},
    {"ReminderRepo::cancel", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       return Readied([&t, r] { t.repo(reminderRepoProvider).cancel(r, u"u1"_s); return true; });
     }},
    {"ReminderRepo::remove", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       return Readied([&t, r] { t.repo(reminderRepoProvider).remove(r, u"u1"_s); return true; });
     }},
    {"ReminderRepo::restore", [](RepoWritesTest& t) {
       const QString id = reminderOf(t, t.customer(u"Asad"_s)).id();
       t.repo(reminderRepoProvider).remove(t.read<db::RemindersTable>(id), u"u1"_s);
       const db::Reminder r = t.read<db::RemindersTable>(id);
       return Readied([&t, r] { t.repo(reminderRepoProvider).restore(r); return true; });
     }},
    {"ReminderRepo::tickDone", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       return Readied([&t, r] { (void)t.repo(reminderRepoProvider).tickDone(r); return true; });
     }},
    {"ReminderRepo::setPending", [](RepoWritesTest& t) {
       const QString id = reminderOf(t, t.customer(u"Asad"_s)).id();
       (void)t.repo(reminderRepoProvider).tickDone(t.read<db::RemindersTable>(id));
       const db::Reminder r = t.read<db::RemindersTable>(id);
       return Readied([&t, r] { t.repo(reminderRepoProvider).setPending(r); return true; });
     }},
    {"ChatRepo::report", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       chatWith(t, p);
       return Readied([&t, p] { t.repo(chatRepoProvider).report(u"biz"_s, p, u"Rude words"_s, u"u1"_s); return true; });
     }},
    {"CallRepo::showLater", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString k = t.khataOf(p);
       return Readied([&t, p, k] { return !callLater(t, p, k).isEmpty(); });
     }},
    {"CallRepo::undo", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString c = callLater(t, p, t.khataOf(p));
       return Readied([&t, c] { t.repo(callRepoProvider).undo({c}); return true; });
     }},
};
// clang-format on

}  // namespace

std::span<const WriteRow> engageWriteRows() { return kEngageRows; }

}  // namespace qirvane::test
