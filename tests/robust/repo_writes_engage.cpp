// The rows of the writes that reach customers and staff: what customers see, their
// objections to an entry, their complaints, reminders, chats, broadcasts, offers, reports
// of products, staff actions waiting for the owner, and the user's notices.
#include "robust/repo_writes.h"

#include "core/db/app_db.h"
#include "core/repos/approval_repo.h"
#include "core/repos/call_repo.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/offer_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "core/repos/team_repos.h"
#include "core/repos/visibility_repo.h"
#include "core/util/uuid.h"
#include "db/tables/complaints.h"
#include "db/tables/disputes.h"
#include "db/tables/offers.h"
#include "db/tables/parties.h"
#include "db/tables/reminders.h"

namespace qirvane::test {

namespace {

// Serves both as the write under test in the "open" row and as the groundwork of the other
// complaint rows, which read the row back from the id it answers.
QString complaintOf(RepoWritesTest& t, const QString& partyId) {
  return t.repo(complaintRepoProvider).open(u"u1"_s, u"The receipt is wrong"_s, u"biz"_s, {}, partyId, u"Receipt"_s);
}

// A reminder of the shop's own about a customer, as the caller read it.
db::Reminder reminderOf(RepoWritesTest& t, const QString& partyId) {
  // createMine answers an id, while the later reminder writes take the row, so it is read back at
  // once. The read dereferences its result and so depends on the reminder having been made.
  return t.read<db::RemindersTable>(t.repo(reminderRepoProvider).createMine(u"u1"_s, u"biz"_s, t.at(12, 9), {}, u"Ask for the rent"_s,
                                                                             partyId, std::nullopt, u"Rent"_s));
}

// A call to the customer about his khata, to be made again later; answers the log's id.
QString callLater(RepoWritesTest& t, const QString& partyId, const QString& khataId) {
  // showLater takes a list of khatas and answers a list of log ids. With one khata the first id is
  // the one wanted; an empty list makes value(0) an empty string, which the "showLater" row reads
  // as not made.
  return t.repo(callRepoProvider).showLater(u"u1"_s, u"biz"_s, {khataId}, u"No answer"_s, u"no_answer"_s, partyId, t.at(12, 9)).value(0);
}

// A chat with the customer, its first message from the shop.
void chatWith(RepoWritesTest& t, const QString& partyId) {
  (void)t.repo(chatRepoProvider).send(u"biz"_s, partyId, u"u9"_s, std::nullopt, u"u1"_s, u"Your bill is ready"_s, std::nullopt);
}

// A customer who has the portal's login "u9".
QString customerWithLogin(RepoWritesTest& t, const QString& name) {
  // The login is set straight in the table after the customer is made. Rows that need the Party
  // itself must read it after this call, or their copy would lack the link.
  const QString p = t.customer(name);
  t.db->connection().run(u"UPDATE parties SET linked_user_id = 'u9' WHERE id = ?"_s, p);
  return p;
}

// A message of the customer's own login to the shop, unread there.
void messageFromCustomer(RepoWritesTest& t, const QString& partyId) {
  (void)t.repo(chatRepoProvider).send(u"biz"_s, partyId, u"u1"_s, std::nullopt, u"u9"_s, u"Is my bill ready?"_s, std::nullopt);
}

// A product the shop shows in its window.
QString shownProduct(RepoWritesTest& t) {
  // Creating a product and showing it are two separate writes, and both are needed: a report of a
  // product that is not on show can be refused as "not_in_showcase".
  NewProduct p;
  p.actorUserId = u"u1"_s;
  p.businessId = u"biz"_s;
  p.name = u"Chappal"_s;
  p.pricePaisa = 90000;
  const QString id = t.repo(productRepoProvider).createProduct(p);
  t.repo(productRepoProvider).setShowcaseVisible(id, true);
  return id;
}

// The product is optional. With one, the offer hangs on a product row that can go meanwhile; with
// nullopt, as in the setActive and pushOffer rows, the offer itself is the row that matters.
QString offerOf(RepoWritesTest& t, const std::optional<QString>& productId) {
  return t.repo(offerRepoProvider).create(u"u1"_s, u"biz"_s, u"10%"_s, std::nullopt, productId, std::nullopt, u"Eid sale"_s);
}

// A notice to a user, as the program queues one. A write over all of a user's notices
// gets a user of its own, so that the notice the table moves is the only one it meets.
QString noticeFor(RepoWritesTest& t, const QString& kind, const QString& userId = u"u1"_s) {
  // Declared outside the transaction because the id is set inside the lambda and needed after it.
  QString id;
  t.db->transaction([&] {
    id = OutboxTx(*t.db).queueNotification({u"biz"_s, Payload(), kind, u"Rent is due"_s, userId, u"Asad owes 1,000"_s});
  });
  return id;
}

// A staff member's action waiting for the owner: the new customer he added.
QString requestOfNewCustomer(RepoWritesTest& t, const QString& partyId) {
  // The request is inserted with SQL, so its id has to be made here. target_row_id ties it to the
  // customer, which is how a decision on the request reaches the row it is about.
  const QString id = uuidV7();
  t.db->connection().run(u"INSERT INTO action_approvals (id, business_id, employee_id, action_type, target_table, "
                         "target_row_id, summary, created_at, updated_at) VALUES (?, 'biz', 'u5', 'customer_add', 'parties', "
                         "?, 'Added Asad', 0, 0)"_s,
                         id, partyId);
  return id;
}

// clang-format off
const WriteRow kEngageRows[] = {
    {"VisibilityRepo::setVisibility", [](RepoWritesTest& t) {
       // The customer is made while readying and his id captured, so the write itself does nothing
       // but set the rule: his balance is not to be shown.
       const QString p = t.customer(u"Asad"_s);
       return Readied([&t, p] {
         t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"party"_s, false, p);
         return true;
       });
     }, WriteRow::alone},  // a rule names its customer for the record, not as a parent
    {"VisibilityRepo::clearPartyOverrides", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // Without this rule in place the clearing would have nothing to work on.
       t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"party"_s, false, p);
       return Readied([&t, p] { t.repo(visibilityRepoProvider).clearPartyOverrides(u"biz"_s, p, u"u1"_s); return true; });
     }},
    {"VisibilityRepo::clearTagOverrides", [](RepoWritesTest& t) {
       const QString g = t.repo(tagRepoProvider).create(u"biz"_s, u"u1"_s, u"VIP"_s);
       // The same rule as for a customer, but with "tag" as its scope: the customer's place is
       // left empty and the group's id follows it.
       t.repo(visibilityRepoProvider).setVisibility(u"u1"_s, u"biz"_s, u"show_balance"_s, u"tag"_s, false, std::nullopt, g);
       return Readied([&t, g] { t.repo(visibilityRepoProvider).clearTagOverrides(u"biz"_s, g, u"u1"_s); return true; });
     }},
    {"DisputeRepo::raise", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // An objection needs an entry, and an entry a khata, so all three parents exist before the
       // write is readied.
       const QString e = t.entryIn(t.khataOf(p));
       return Readied([&t, p, e] {
         return !t.repo(disputeRepoProvider).raise(u"u9"_s, u"biz"_s, e, u"u1"_s, p, u"Asad"_s, u"Never took it"_s, std::nullopt).isEmpty();
       });
     }},
    {"DisputeRepo::resolve", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       const QString e = t.entryIn(t.khataOf(p));
       // Raised and read back while readying, so `resolve` is handed the dispute as the caller saw
       // it, whatever happens to the row afterwards.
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
       // The complaint is passed as a captured row, and the new update's id tells whether it was
       // added.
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
         // A reminder about no customer: the last argument is empty, so there is no parent row
         // that could go.
         return !t.repo(reminderRepoProvider).createReminder(u"u1"_s, u"biz"_s, t.at(12, 9), u"Count the drawer"_s, std::nullopt).isEmpty();
       });
     }, WriteRow::alone},
    {"ReminderRepo::createMine", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // Both the creation and the read back happen inside the write here, because reminderOf is
       // itself the call under test.
       return Readied([&t, p] { return !reminderOf(t, p).id().isEmpty(); });
     }},
    {"ReminderRepo::updateMine", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       return Readied([&t, r] {
         // The customer is taken from the reminder as read, so he stays the same while the time
         // moves from at(12, 9) to at(13, 9) and the text changes.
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
       // Just the id is kept, since the row as first read is out of date once the reminder has
       // been removed.
       const QString id = reminderOf(t, t.customer(u"Asad"_s)).id();
       t.repo(reminderRepoProvider).remove(t.read<db::RemindersTable>(id), u"u1"_s);
       // Read again after the removal, so that `restore` receives the reminder in its trashed
       // state.
       const db::Reminder r = t.read<db::RemindersTable>(id);
       return Readied([&t, r] { t.repo(reminderRepoProvider).restore(r); return true; });
     }},
    {"ReminderRepo::tickDone", [](RepoWritesTest& t) {
       const db::Reminder r = reminderOf(t, t.customer(u"Asad"_s));
       // What tickDone answers is dropped, so the write counts as made unless it throws.
       return Readied([&t, r] { (void)t.repo(reminderRepoProvider).tickDone(r); return true; });
     }},
    {"ReminderRepo::setPending", [](RepoWritesTest& t) {
       const QString id = reminderOf(t, t.customer(u"Asad"_s)).id();
       (void)t.repo(reminderRepoProvider).tickDone(t.read<db::RemindersTable>(id));
       // Read after the tick, so setPending starts from a reminder that is done. The row from
       // before the tick would still show it pending.
       const db::Reminder r = t.read<db::RemindersTable>(id);
       return Readied([&t, r] { t.repo(reminderRepoProvider).setPending(r); return true; });
     }},
    {"ChatRepo::report", [](RepoWritesTest& t) {
       const QString p = t.customer(u"Asad"_s);
       // The report is made on a conversation, so a first message has to open one.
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
       // The call is logged first and its id captured; `undo` takes a list, here of that one id.
       const QString c = callLater(t, p, t.khataOf(p));
       return Readied([&t, c] { t.repo(callRepoProvider).undo({c}); return true; });
     }},
    {"ChatRepo::send", [](RepoWritesTest& t) {
       const QString p = customerWithLogin(t, u"Asad"_s);
       // Opens the conversation, so the write under test is a second message into one that exists.
       // That gives the table a conversation row to take away, the case "conversations" in
       // madeAgain is there for.
       chatWith(t, p);
       return Readied([&t, p] {
         // `send` answers a payload, and one with any content counts as sent.
         return !t.repo(chatRepoProvider).send(u"biz"_s, p, u"u9"_s, std::nullopt, u"u1"_s, u"Paid, thank you"_s, std::nullopt).json().empty();
       });
     }, WriteRow::onRows, "conversations"},
    {"ChatRepo::setBlocked", [](RepoWritesTest& t) {
       const QString p = customerWithLogin(t, u"Asad"_s);
       // As with sending, the conversation is opened first so that there is a row to block.
       chatWith(t, p);
       return Readied([&t, p] { t.repo(chatRepoProvider).setBlocked(true, u"biz"_s, p, true); return true; });
     }, WriteRow::onRows, "conversations"},
    {"ChatRepo::markRead", [](RepoWritesTest& t) {
       const QString p = customerWithLogin(t, u"Asad"_s);
       // The message must come from the customer, not the shop: chatWith would leave the owner
       // with nothing unread, and markRead is expected to answer true.
       messageFromCustomer(t, p);
       // The id is worked out from the business and customer, without a query, so it can be known
       // before the write and matches the row the message made.
       const QString conversation = conversationIdFor(u"biz"_s, p);
       return Readied([&t, conversation] { return t.repo(chatRepoProvider).markRead(conversation, u"u1"_s, true); });
     }},
    {"BroadcastRepo::send", [](RepoWritesTest& t) {
       const QString p = customerWithLogin(t, u"Asad"_s);
       return Readied([&t, p] {
         Payload audience;
         audience.set("type", "selected");
         // The list goes in through the underlying JSON, with the Qt string converted to a
         // standard one. It holds the one customer who has a login.
         audience.json()["party_ids"] = Payload::Json::array({p.toStdString()});
         // `send` answers a number, so reaching nobody, 0, counts as not made.
         return t.repo(broadcastRepoProvider).send(u"u1"_s, std::nullopt, audience, u"Closed on Friday"_s, u"biz"_s, u"message"_s,
                                                   &t.repo(chatRepoProvider), std::nullopt, u"Shop"_s, u"Holiday"_s) > 0;
       });
     }},
    {"ReminderRepo::blast", [](RepoWritesTest& t) {
       // The login is linked before the row is read, so the Party handed to `blast` already
       // carries it.
       const db::Party p = t.read<db::PartiesTable>(customerWithLogin(t, u"Asad"_s));
       // The list holds this one customer, so a count above 0 means his notice went out.
       return Readied([&t, p] { return t.repo(reminderRepoProvider).blast(u"Please pay"_s, u"biz"_s, {p}, u"Reminder"_s) > 0; });
     }, WriteRow::alone},  // a reminder's notice names its customer for the record: its own check is beside the table
    {"ReminderRepo::blastEach", [](RepoWritesTest& t) {
       const db::Party p = t.read<db::PartiesTable>(customerWithLogin(t, u"Asad"_s));
       return Readied([&t, p] {
         // Differs from `blast` in that text, customer and title travel together in an item, so
         // recipients can have different messages.
         return t.repo(reminderRepoProvider).blastEach(u"biz"_s, {BlastItem{u"Please pay"_s, p, u"Reminder"_s}}) > 0;
       });
     }, WriteRow::alone},
    {"OfferRepo::create", [](RepoWritesTest& t) {
       // The offer is tied to a product on show, which gives this write a parent row that can go
       // before it runs.
       const QString product = shownProduct(t);
       return Readied([&t, product] { return !offerOf(t, product).isEmpty(); });
     }},
    {"OfferRepo::update", [](RepoWritesTest& t) {
       const QString o = offerOf(t, shownProduct(t));
       return Readied([&t, o] {
         // The answer is a result object, so a refusal can come back through ok() as well as by an
         // exception.
         return t.repo(offerRepoProvider).update(u"15%"_s, std::nullopt, true, o, std::nullopt, std::nullopt, u"Eid sale, more"_s).ok();
       });
     }},
    {"OfferRepo::setActive", [](RepoWritesTest& t) {
       const QString o = offerOf(t, std::nullopt);
       return Readied([&t, o] { t.repo(offerRepoProvider).setActive(o); return true; });
     }},
    {"OfferRepo::pushOffer", [](RepoWritesTest& t) {
       (void)customerWithLogin(t, u"Asad"_s);
       // Read after a customer with a login exists, since the push answers how many it reached and
       // needs at least one. Discount, id and title are then taken from this copy, not from a
       // fresh read.
       const db::Offer o = t.read<db::OffersTable>(offerOf(t, std::nullopt));
       return Readied([&t, o] { return t.repo(offerRepoProvider).pushOffer(u"biz"_s, o.discount(), o.id(), o.title()) > 0; });
     }, WriteRow::alone},  // its notices name the offer for the record: its own check is beside the table
    {"ProductReportRepo::report", [](RepoWritesTest& t) {
       const QString product = shownProduct(t);
       return Readied([&t, product] { return !t.repo(productReportRepoProvider).report(u"biz"_s, product, u"Fake"_s, u"u9"_s).isEmpty(); });
     }, WriteRow::alone},  // a report names its product for the record: its own check is beside the table
    {"ProductReportRepo::setStatus", [](RepoWritesTest& t) {
       // The report has to exist before its status can change, and it in turn needs a product on
       // show.
       const QString r = t.repo(productReportRepoProvider).report(u"biz"_s, shownProduct(t), u"Fake"_s, u"u9"_s);
       return Readied([&t, r] { t.repo(productReportRepoProvider).setStatus(r, u"dismissed"_s); return true; });
     }},
    {"ApprovalRepo::approve", [](RepoWritesTest& t) {
       // The customer exists before the request, as in real use: staff add him first and the owner
       // decides afterwards.
       const QString a = requestOfNewCustomer(t, t.customer(u"Asad"_s));
       return Readied([&t, a] { return t.repo(approvalRepoProvider).approve(a, u"u1"_s); });
     }},
    {"ApprovalRepo::reject", [](RepoWritesTest& t) {
       const QString a = requestOfNewCustomer(t, t.customer(u"Asad"_s));
       // reject answers whether it was done, and that is passed on unchanged. Its case with the
       // request itself gone is among the named rows further down.
       return Readied([&t, a] { return t.repo(approvalRepoProvider).reject(a, u"u1"_s, u"Not ours"_s); });
     }},
    {"NotificationRepo::markRead", [](RepoWritesTest& t) {
       const QString n = noticeFor(t, u"reminder"_s);
       return Readied([&t, n] { return t.repo(notificationRepoProvider).markRead(n); });
     }},
    {"NotificationRepo::markAllRead", [](RepoWritesTest& t) {
       (void)noticeFor(t, u"reminder"_s, u"u7"_s);
       // 'u7' appears in no other row, so a count above 0 can come only from the notice queued
       // just before.
       return Readied([&t] { return t.repo(notificationRepoProvider).markAllRead(u"u7"_s) > 0; });
     }},
    {"NotificationRepo::markTeamMessagesRead", [](RepoWritesTest& t) {
       (void)noticeFor(t, u"team_message"_s, u"u8"_s);
       // The notice is queued with the kind "team_message", where the neighbouring rows use
       // "reminder", so that this write finds one of its own kind to mark.
       return Readied([&t] { return t.repo(notificationRepoProvider).markTeamMessagesRead(u"u8"_s) > 0; });
     }},
    {"NotificationRepo::softDelete", [](RepoWritesTest& t) {
       const QString n = noticeFor(t, u"reminder"_s);
       return Readied([&t, n] { t.repo(notificationRepoProvider).softDelete(n, u"u1"_s); return true; });
     }},
    {"NotificationRepo::deleteAll", [](RepoWritesTest& t) {
       (void)noticeFor(t, u"reminder"_s, u"u6"_s);
       // The user 'u6' has this one notice, so deleting all of his touches no notice queued for
       // another row.
       return Readied([&t] { return t.repo(notificationRepoProvider).deleteAll(u"u6"_s, u"u6"_s) > 0; });
     }},
};
// clang-format on

// Writes that name a row only for the record (a notice's offer or customer, a report's
// product) or act on one the table does not see (a rejection's request, beside the rows
// its undo writes): each is made with that row trashed as a pull writes it and removed
// for good between the caller's read and the write.
struct NamedRow {
  // Used in the trace message alone, so that a failure says which write it belongs to.
  const char* write;
  // Goes into the SQL text as the table name, so it must be the table in which the id put in `row`
  // is found.
  const char* table;
  // Readies the write; `row` is the row it names.
  std::function<Readied(RepoWritesTest&, QString& row)> ready;
};

// Readying here differs from the main table in one way: the id of the named row is also handed out
// through `row`, so the test can take exactly that row away.
const NamedRow kNamedRows[] = {
    {"OfferRepo::pushOffer", "offers", [](RepoWritesTest& t, QString& row) {
       (void)customerWithLogin(t, u"Asad"_s);
       // The push is given the offer's values as read, so it has what it needs to build a notice
       // even when the offer is gone. Refusing therefore depends on looking at the row again at
       // the write.
       const db::Offer o = t.read<db::OffersTable>(offerOf(t, std::nullopt));
       row = o.id();
       return Readied([&t, o] { return t.repo(offerRepoProvider).pushOffer(u"biz"_s, o.discount(), o.id(), o.title()) > 0; });
     }},
    {"ReminderRepo::blast", "parties", [](RepoWritesTest& t, QString& row) {
       const db::Party p = t.read<db::PartiesTable>(customerWithLogin(t, u"Asad"_s));
       row = p.id();
       return Readied([&t, p] { return t.repo(reminderRepoProvider).blast(u"Please pay"_s, u"biz"_s, {p}, u"Reminder"_s) > 0; });
     }},
    {"ReminderRepo::blastEach", "parties", [](RepoWritesTest& t, QString& row) {
       const db::Party p = t.read<db::PartiesTable>(customerWithLogin(t, u"Asad"_s));
       row = p.id();
       return Readied([&t, p] {
         return t.repo(reminderRepoProvider).blastEach(u"biz"_s, {BlastItem{u"Please pay"_s, p, u"Reminder"_s}}) > 0;
       });
     }},
    {"ProductReportRepo::report", "products", [](RepoWritesTest& t, QString& row) {
       row = shownProduct(t);
       // A copy of its own, so that the write does not hold a reference to the caller's string.
       const QString product = row;
       return Readied([&t, product] { return !t.repo(productReportRepoProvider).report(u"biz"_s, product, u"Fake"_s, u"u9"_s).isEmpty(); });
     }},
    {"ApprovalRepo::reject", "action_approvals", [](RepoWritesTest& t, QString& row) {
       // The row that goes is the request, not the customer it is about. He stays live, which lets
       // the count of trashed customers show whether a rejection still undid him.
       row = requestOfNewCustomer(t, t.customer(u"Asad"_s));
       const QString a = row;
       return Readied([&t, a] { return t.repo(approvalRepoProvider).reject(a, u"u1"_s, u"Not ours"_s); });
     }},
};

// Runs five writes in two ways, trashed and removed, ten cases in one database. What earlier cases
// made stays behind, so the checks compare counts before and after the write and do not expect
// fixed numbers.
TEST_F(RepoWritesTest, AWriteOnARowItNamesForTheRecordIsRefusedWhenTheRowWentMeanwhile) {
  for (const NamedRow& named : kNamedRows)
    for (const bool removed : {false, true}) {
      SCOPED_TRACE(std::string(named.write) + (removed ? " removed for good meanwhile" : " trashed meanwhile"));
      QString row;
      // Readied before the row is touched: the write holds what the caller read while the row was
      // still live.
      const Readied write = named.ready(*this, row);
      const QString table = QString::fromLatin1(named.table);
      // A table name cannot be bound as a parameter, so it is put into the text, while the id is
      // bound. Plain SQL also keeps this change out of the repositories, as if it had come from
      // elsewhere.
      db->connection().run(removed ? u"DELETE FROM %1 WHERE id = ?"_s.arg(table)
                                   : u"UPDATE %1 SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?"_s.arg(table),
                           row);
      // Counted after the readying and the row's going, since readying queues rows of its own. Any
      // difference later is the work of the write alone.
      const qint64 queued = count(u"SELECT COUNT(*) FROM outbox"_s);
      const qint64 notices = count(u"SELECT COUNT(*) FROM notifications"_s);
      // The customer just trashed in the blast cases is already in this number. For the rejection
      // it is the other way round: if it went ahead and trashed the added customer, the count
      // would rise by one.
      const qint64 trashed = count(u"SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL"_s);
      QString refusal;
      try {
        // Answering false is not enough to pass: `refusal` would stay empty and the check of the
        // code below would fail. The write has to throw an AppError, and other exceptions are not
        // caught here.
        EXPECT_FALSE(write()) << "no success for a row gone";
      } catch (const AppError& e) {
        refusal = e.code();
      }
      // The product's own refusal says it is no longer in the window.
      EXPECT_TRUE(refusal == QLatin1String(kRowGoneCode) || refusal == u"not_in_showcase"_s) << refusal.toStdString();
      // A refusal must leave nothing half done: a write that queued its change or notice and then
      // threw would be caught by these counts.
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM outbox"_s), queued) << "nothing queued";
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM notifications"_s), notices) << "nobody told";
      EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL"_s), trashed) << "nothing undone";
    }
}

}  // namespace

// A view of the static array, valid for the whole run. The named rows are not part of it; they are
// run by the test above.
std::span<const WriteRow> engageWriteRows() { return kEngageRows; }

}  // namespace qirvane::test
