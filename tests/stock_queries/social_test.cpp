// Team and groups, the change history, approvals, reports and names, chat and
// notifications, and what a shop hides from its customers.
#include <gtest/gtest.h>

#include "core/db/queries/social_queries.h"
#include "core/util/clock.h"
#include "stock_queries/fixture.h"

using namespace qirvane;
using namespace qirvane::test;

namespace {

// Runs the social queries against rows written straight into the test database by ins, then
// compares what comes back with results worked out by hand. The tests build a query object on *db,
// and ids() turns a returned list into its ids in order, so one comparison covers both selection
// and sorting. Where a watched value has to follow a change, the change goes through
// db->transaction and the same watch object is read again. Times are small made-up seconds unless
// a test is about a time window, which counts from fixedNow() or a local midnight.
class Social : public StockDb {
 protected:
  template <typename L>
  static QStringList ids(const L& list) {
    QStringList out;
    for (const auto& r : list) out << r.id();
    return out;
  }
};

// Four settings keys cover the precedence: prices has all against party, stock has all against
// tag, offers has two tags that disagree, and photos hangs on a tag the party no longer has.
TEST_F(Social, VisibilityPrecedencePartyOverTagOverAll) {
  const QString b = s("b");
  ins("parties", {{"id", s("me")}, {"business_id", b}, {"linked_user_id", s("u")}});
  ins("party_tags", {{"id", s("pt1")}, {"business_id", b}, {"party_id", s("me")}, {"tag_id", s("t1")}});
  ins("party_tags", {{"id", s("pt2")}, {"business_id", b}, {"party_id", s("me")}, {"tag_id", s("t2")}});
  // This membership row is trashed, so tag t3 must not count for the party, although the row is
  // still in the table.
  ins("party_tags", {{"id", s("pt3")}, {"business_id", b}, {"party_id", s("me")}, {"tag_id", s("t3")}, {"deleted_at", 1}});
  // A tag or party left out becomes a null QVariant, so a setting carries an owner id just for the
  // scope it belongs to.
  auto setting = [&](const char* id, const char* scope, const char* key, bool value, const char* tag = nullptr, const char* party = nullptr) {
    ins("customer_visibility_settings", {{"id", s(id)}, {"business_id", b}, {"scope", s(scope)}, {"setting_key", s(key)}, {"value", value ? 1 : 0},
                                         {"tag_id", tag ? QVariant(s(tag)) : QVariant()}, {"party_id", party ? QVariant(s(party)) : QVariant()}});
  };
  setting("a1", "all", "prices", false);
  setting("p1", "party", "prices", true, nullptr, "me");  // party shows it again
  setting("a2", "all", "stock", false);
  setting("t1", "tag", "stock", true, "t1");  // tag shows it again
  setting("t2", "tag", "offers", false, "t1");
  setting("t3", "tag", "offers", true, "t2");  // one tag hides: hidden
  setting("t4", "tag", "photos", false, "t3");  // only a trashed tag row: no effect
  Phase4Queries q(*db);
  // The party's own true beats the shop-wide false for prices, and tag t1's true beats it for
  // stock. Offers is false for t1 and true for t2, and the false wins, so it is the one key left
  // hidden.
  EXPECT_EQ(q.hiddenVisibilityKeys(b, s("u")), QSet<QString>{s("offers")});
  // With no user there is no party and no tag to look up, so the shop-wide settings stand alone:
  // prices and stock are hidden, and the tag setting for offers has no effect.
  EXPECT_EQ(q.hiddenVisibilityKeys(b, std::nullopt), (QSet<QString>{s("prices"), s("stock")}));
}

// Supplier rows show up in three ways here: the kind in after_json (l1), the kind in before_json
// (l2), and the table name (l4). The default arguments must leave out all three.
TEST_F(Social, EditLogFeedFiltersSuppliersAndEmptyEntryLists) {
  const QString b = s("b");
  auto log = [&](const char* id, const char* table, qint64 at, const char* after = "{}", const char* before = "{}", const char* entry = nullptr) {
    ins("edit_logs", {{"id", s(id)}, {"business_id", b}, {"table_name", s(table)}, {"at", at}, {"after_json", s(after)},
                      {"before_json", s(before)}, {"entry_id", entry ? QVariant(s(entry)) : QVariant()}});
  };
  log("l1", "parties", 10, R"({"kind":"supplier"})");
  // The supplier kind stands in the state before the change alone, as when a row was removed or
  // changed to something else, so a filter that reads after_json by itself would let it through.
  log("l2", "parties", 20, "{}", R"({"kind":"supplier"})");
  log("l3", "parties", 30);
  log("l4", "supplier_payments", 40);
  log("l5", "entries", 50, "{}", "{}", "e1");
  Phase4Queries q(*db);
  EditLogFeedArgs a;
  // Newest first: l5 at 50, then l3 at 30, a parties row whose JSON names no kind.
  EXPECT_EQ(ids(q.editLogsFeed(b, a)), (QStringList{s("l5"), s("l3")}));
  a.includeSuppliers = true;
  // The limit applies after sorting, so with suppliers let in the two newest are l5 at 50 and l4
  // at 40.
  a.limit = 2;
  EXPECT_EQ(ids(q.editLogsFeed(b, a)), (QStringList{s("l5"), s("l4")}));
  a.targetTables = QStringList{};
  // An empty entryIds list means "none of them" and gives no rows, which is different from an
  // unset one that does not filter.
  a.entryIds = QStringList{};
  EXPECT_TRUE(q.editLogsFeed(b, a).isEmpty());
  // targetTables stays an empty list from here on, and rows still come back below, so an empty
  // table list does not filter while an empty entry list does.
  a.entryIds.reset();
  a.from = QDateTime::fromSecsSinceEpoch(20);
  // The window takes in its start and leaves out its end: l2 at 20 is in, l4 at 40 is out.
  a.to = QDateTime::fromSecsSinceEpoch(40);
  a.limit = 10;
  EXPECT_EQ(ids(q.editLogsFeed(b, a)), (QStringList{s("l3"), s("l2")}));
}

// A khata's history has to be gathered through its child rows, since a log row carries just its
// own table, row id and perhaps an entry id.
TEST_F(Social, KhataHistoryCollectsItsRows) {
  // The entry is trashed on purpose: its log rows must still belong to the khata's history.
  ins("entries", {{"id", s("e")}, {"business_id", s("b")}, {"khata_id", s("k")}, {"deleted_at", 1}});
  ins("entries", {{"id", s("other")}, {"business_id", s("b")}, {"khata_id", s("k2")}});
  ins("installment_plans", {{"id", s("ip")}, {"business_id", s("b")}, {"khata_id", s("k")}});
  // The installment has no khata_id of its own, so it is reached through its plan: i to ip to k.
  ins("installments", {{"id", s("i")}, {"business_id", s("b")}, {"plan_id", s("ip")}});
  ins("khata_guarantors", {{"id", s("g")}, {"business_id", s("b")}, {"khata_id", s("k")}});
  // One counter gives both the log id and its time, so h1 to h9 are unique and in time order.
  int at = 0;
  for (const auto& [table, row, entry] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"khatas", "k", nullptr}, {"invoice", "k", nullptr}, {"entries", "e", "e"}, {"sale_items", "x", "e"}, {"installment_plans", "ip", nullptr},
           {"installments", "i", nullptr}, {"khata_guarantors", "g", nullptr}, {"entries", "other", "other"}, {"khatas", "k2", nullptr}})
    ins("edit_logs", {{"id", QStringLiteral("h%1").arg(++at)}, {"business_id", s("b")}, {"table_name", s(table)}, {"row_id", s(row)},
                      {"entry_id", entry ? QVariant(s(entry)) : QVariant()}, {"at", at}});
  Phase4Queries q(*db);
  // Nine log rows go in and seven belong to k. The entry "other" and the khata k2 drop out. The
  // sale_items row x counts through its entry_id e, as no sale_items row is inserted.
  EXPECT_EQ(q.khataHistory(s("k"), std::nullopt, std::nullopt, std::nullopt).size(), 7);
  EXPECT_EQ(q.entryIdsOfParty(s("nobody")), QStringList{});
}

// A tag's member search finds a customer by what the people list finds them by: their
// khatas' number, name, description and first item sold too; a trashed guarantor's
// phone finds nobody.
TEST_F(Social, ATagsMemberSearchFindsWhatThePeopleListFinds) {
  const QString b = s("b");
  ins("parties", {{"id", s("c1")}, {"business_id", b}, {"kind", s("customer")}, {"name", s("Ali")}});
  ins("party_tags", {{"id", s("a")}, {"business_id", b}, {"party_id", s("c1")}, {"tag_id", s("t1")}});
  // Prefix and number are stored apart, and the search for "K-7" must match them joined.
  ins("khatas", {{"id", s("k1")}, {"business_id", b}, {"party_id", s("c1")}, {"khata_no", 7}, {"khata_no_prefix", s("K-")},
                 {"name", s("Fridge plan")}, {"description", s("blue door")}});
  // The sold item is found through the note of this gave entry: "washer" matches "Washer x 2".
  ins("entries", {{"id", s("e1")}, {"business_id", b}, {"khata_id", s("k1")}, {"type", s("gave")}, {"note", s("Washer x 2")}});
  ins("khatas", {{"id", s("k2")}, {"business_id", b}, {"party_id", s("c1")}, {"name", s("Old sofa")}, {"deleted_at", 1}});
  // Just the guarantor's party row is trashed. The phone and the guarantor link below stay live,
  // so a search that checks those two alone would wrongly find c1.
  ins("parties", {{"id", s("g1")}, {"business_id", b}, {"kind", s("guarantor")}, {"name", s("Bilal")}, {"deleted_at", 1}});
  ins("party_phones", {{"id", s("ph")}, {"business_id", b}, {"party_id", s("g1")}, {"phone", s("03001234567")}});
  ins("khata_guarantors", {{"id", s("kg")}, {"business_id", b}, {"khata_id", s("k1")}, {"guarantor_party_id", s("g1")}});
  Phase4Queries q(*db);
  // The flag says whether c1 should be found. The lower-case texts also show that upper and lower
  // case do not matter.
  const std::pair<const char*, bool> searches[] = {
      {"ali", true},   {"K-7", true},    {"fridge", true}, {"blue door", true},
      {"washer", true}, {"old sofa", false}, {"Bilal", false}, {"0300123", false},
  };
  for (const auto& [text, found] : searches)
    EXPECT_EQ(ids(q.partiesByTag(b, s("t1"), s(text))), found ? QStringList{s("c1")} : QStringList{}) << text;
}

TEST_F(Social, GroupsTagsAndTeam) {
  const QString b = s("b");
  ins("parties", {{"id", s("c1")}, {"business_id", b}, {"kind", s("customer")}, {"name", s("Ali")}});
  ins("parties", {{"id", s("s1")}, {"business_id", b}, {"kind", s("supplier")}, {"name", s("Sup")}});
  ins("party_tags", {{"id", s("a")}, {"business_id", b}, {"party_id", s("c1")}, {"tag_id", s("t1")}});
  ins("party_tags", {{"id", s("c")}, {"business_id", b}, {"party_id", s("c1")}, {"tag_id", s("t2")}});
  ins("party_tags", {{"id", s("d")}, {"business_id", b}, {"party_id", s("s1")}, {"tag_id", s("t1")}});
  Phase4Queries q(*db);
  // c1 carries both tags and must come back once, not once per tag row; s1 carries t1 alone and is
  // left out.
  EXPECT_EQ(ids(q.partiesByTagIds(b, {s("t1"), s("t2")})), QStringList{s("c1")});
  EXPECT_EQ(ids(q.partiesByTag(b, s("t1"))), (QStringList{s("c1"), s("s1")}));
  // The optional text narrows the tag's members by name, in any case: "su" finds "Sup" and not
  // "Ali".
  EXPECT_EQ(ids(q.partiesByTag(b, s("t1"), s("su"))), QStringList{s("s1")});
  EXPECT_TRUE(q.partiesByIds(b, {}).isEmpty());
  ins("khatas", {{"id", s("k1")}, {"business_id", b}, {"party_id", s("c1")}});
  // This khata is trashed while its group membership m2 stays live, so the group's count has to
  // look at the khata itself.
  ins("khatas", {{"id", s("k2")}, {"business_id", b}, {"party_id", s("s1")}, {"deleted_at", 1}});
  ins("khata_groups", {{"id", s("g")}, {"business_id", b}, {"name", s("G")}});
  ins("khata_group_members", {{"id", s("m1")}, {"business_id", b}, {"group_id", s("g")}, {"khata_id", s("k1")}});
  ins("khata_group_members", {{"id", s("m2")}, {"business_id", b}, {"group_id", s("g")}, {"khata_id", s("k2")}});
  // The second part of the pair is the number of khatas: k1 counts and the trashed k2 does not.
  EXPECT_EQ(q.khataGroups(b)[0].second, 1);
  // Given a user, the count covers khatas of parties assigned to that user. With no assignment yet
  // the group is still listed, with 0, and the assignment of c1 then brings it to 1.
  EXPECT_EQ(q.khataGroups(b, s("member"))[0].second, 0);
  ins("party_assignments", {{"id", s("pa")}, {"business_id", b}, {"party_id", s("c1")}, {"assigned_user_id", s("member")}});
  EXPECT_EQ(q.khataGroups(b, s("member"))[0].second, 1);
  ins("business_members", {{"id", s("e1")}, {"business_id", b}, {"user_id", s("u1")}, {"role", s("employee")}, {"is_active", 1}});
  ins("business_members", {{"id", s("e2")}, {"business_id", b}, {"user_id", s("u1")}, {"role", s("employee")}, {"is_active", 1}});
  ins("business_members", {{"id", s("e3")}, {"business_id", b}, {"user_id", s("u2")}, {"role", s("employee")}, {"is_active", 0}});
  // u1 has two active rows but is listed once, and u2 is inactive and left out.
  EXPECT_EQ(q.employeeUserIds(b), QStringList{s("u1")});
  // The watched list works by membership row, not by user, so the double row and the inactive one
  // both count: 3.
  EXPECT_EQ(q.watchEmployees(b)->value().size(), 3);
}

TEST_F(Social, ReportsAndNames) {
  const QString b = s("b");
  const QDate day(2026, 3, 9);
  // Local midnight in seconds, because the collection is grouped by local calendar day.
  const qint64 start = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
  ins("entries", {{"id", s("a")}, {"business_id", b}, {"type", s("gave")}, {"amount_paisa", 100}, {"entry_date", start}});
  ins("entries", {{"id", s("r")}, {"business_id", b}, {"type", s("received")}, {"amount_paisa", 40}, {"entry_date", start + 3600}});
  // A discount is typed as received but brings in no money. It is the sole entry inside the window
  // on the second day, so that day must give no line at all.
  ins("entries", {{"id", s("d")}, {"business_id", b}, {"type", s("received")}, {"settlement", s("discount")}, {"amount_paisa", 5},
                  {"entry_date", start + 86400 + 10}});
  // This entry falls exactly on the end of the window passed below, which is not part of it.
  ins("entries", {{"id", s("end")}, {"business_id", b}, {"type", s("gave")}, {"amount_paisa", 9}, {"entry_date", start + 2 * 86400}});
  Phase4ReportQueries r(*db);
  EXPECT_EQ(r.dailyCollection(b, QDateTime::fromSecsSinceEpoch(start), QDateTime::fromSecsSinceEpoch(start + 2 * 86400)),
            (QList<CollectionDay>{{day, 100, 40}}));
  ins("parties", {{"id", s("hid")}, {"business_id", b}, {"kind", s("customer")}, {"balance_paisa", 500}});
  ins("parties", {{"id", s("owes")}, {"business_id", b}, {"kind", s("customer")}, {"balance_paisa", 300}});
  // The whole balance of hid sits in this one khata, and the khata is in a hidden group, so hiding
  // it takes 500 - 500 = 0.
  ins("khatas", {{"id", s("hk")}, {"business_id", b}, {"party_id", s("hid")}, {"balance_paisa", 500}});
  ins("khata_groups", {{"id", s("g")}, {"business_id", b}, {"hidden", 1}});
  ins("khata_group_members", {{"id", s("m")}, {"business_id", b}, {"group_id", s("g")}, {"khata_id", s("hk")}});
  // A party whose debt is wholly hidden is no debtor here, though its own balance_paisa still says
  // 500.
  EXPECT_EQ(ids(r.topDebtors(b)), QStringList{s("owes")});
  // This list keeps the hidden customer but shows 0 for it, which puts it behind owes with 300.
  const auto all = r.customersByBalance(b);
  ASSERT_EQ(all.size(), 2);
  EXPECT_EQ(all[1].balancePaisa(), 0);
  ins("business_members", {{"id", s("o")}, {"business_id", b}, {"user_id", s("owner")}, {"role", s("owner")}});
  ins("business_members", {{"id", s("e")}, {"business_id", b}, {"user_id", s("emp")}, {"role", s("employee")}});
  // This member has both a _name in the permissions and a profile with another name; the
  // permissions name must win.
  ins("business_members", {{"id", s("n")}, {"business_id", b}, {"user_id", s("named")}, {"role", s("employee")},
                           {"permissions_json", s(R"({"_name":"Bilal"})")}});
  ins("business_members", {{"id", s("c")}, {"business_id", b}, {"user_id", s("cust")}, {"role", s("customer")}});
  ins("profiles", {{"user_id", s("named")}, {"full_name", s("Profile Name")}});
  const auto names = r.walletActorNames(b);
  // A member without any name falls back by role: the owner reads "Owner", an employee "-".
  // Customers are not in the map.
  EXPECT_EQ(names.value(s("owner")), s("Owner"));
  EXPECT_EQ(names.value(s("emp")), s("-"));
  EXPECT_EQ(names.value(s("named")), s("Bilal"));
  EXPECT_FALSE(names.contains(s("cust")));
}

TEST_F(Social, ApprovalsDecidedCutoffAndReadyDocs) {
  const QString b = s("b");
  const QDateTime now = fixedNow();
  // 2'592'000 seconds are 30 days of 86'400. The cutoff itself is already too old: a decision at
  // cut is out, one at cut + 1 is in.
  const qint64 cut = now.toSecsSinceEpoch() - 2'592'000;
  ins("action_approvals", {{"id", s("at")}, {"business_id", b}, {"status", s("approved")}, {"decided_at", cut}});
  ins("action_approvals", {{"id", s("after")}, {"business_id", b}, {"status", s("rejected")}, {"decided_at", cut + 1}});
  ins("action_approvals", {{"id", s("doc")}, {"business_id", b}, {"employee_id", s("u")}, {"action_type", s("document_generate")},
                           {"status", s("approved")}, {"decided_at", cut + 2}});
  Phase4ReportQueries r(*db);
  // Approved and rejected both count as decided, with the newest decision first.
  EXPECT_EQ(ids(r.decidedApprovals(b, 10, now)), (QStringList{s("doc"), s("after")}));
  auto ready = r.watchReadyDocsCount(b, s("u"));
  EXPECT_EQ(ready->value(), 1);
  // The consumed row carries the approval's own id. Writing it in a transaction is what lets the
  // watch read before it now drop from 1 to 0.
  db->transaction([&] { ins("doc_gen_consumed", {{"id", s("doc")}}); });
  EXPECT_EQ(ready->value(), 0);
  EXPECT_FALSE(r.hasAnyApproval(s("none")));
}

// A cutoff worked out once, when the watch starts, would pass the first check and fail the last,
// so the clock is moved between the two.
TEST_F(Social, DecidedApprovalsWindowMovesOnWhileWatched) {
  const QString b = s("b");
  // The watch takes no time argument, so the clock must be set before it is created for the 30
  // days to count from fixedNow().
  ScopedVirtualTime time(fixedNow().toMSecsSinceEpoch());
  const qint64 cut = fixedNow().toSecsSinceEpoch() - 2'592'000;
  ins("action_approvals", {{"id", s("hourIn")}, {"business_id", b}, {"status", s("approved")}, {"decided_at", cut + 3600}});
  // The query object is a temporary that is gone after this statement, so the watch has to live on
  // without it.
  auto decided = Phase4ReportQueries(*db).watchDecidedApprovals(b, 10);
  EXPECT_EQ(ids(decided->value()), QStringList{s("hourIn")});
  time.advance(86'400'000);  // a day on, that decision is past the 30 days
  // The clock moving does not write anything; this insert is the change that makes the list be
  // read again. hourIn was one hour inside the window and is now 23 hours outside.
  db->transaction([&] {
    // decided_at holds seconds and the clock gives milliseconds, hence the division.
    ins("action_approvals", {{"id", s("today")}, {"business_id", b}, {"status", s("rejected")}, {"decided_at", time.nowMs() / 1000}});
  });
  EXPECT_EQ(ids(decided->value()), QStringList{s("today")});
}

TEST_F(Social, ConversationsAndMarkers) {
  const QString b = s("b");
  ins("parties", {{"id", s("p")}, {"business_id", b}, {"name", s("Ali")}, {"linked_user_id", s("them")}});
  // No message yet, so its place in the list comes from created_at: 500 puts it ahead of busy,
  // whose last message was at 100.
  ins("conversations", {{"id", s("quiet")}, {"business_id", b}, {"party_id", s("p")}, {"created_at", 500}});
  ins("conversations", {{"id", s("busy")}, {"business_id", b}, {"party_id", s("p")}, {"last_message_at", 100}, {"created_at", 1}});
  ins("messages", {{"id", s("m1")}, {"business_id", b}, {"conversation_id", s("busy")}, {"sender_user_id", s("them")}, {"body", s("hi")},
                   {"created_at", 10}});
  ins("messages", {{"id", s("m2")}, {"business_id", b}, {"conversation_id", s("busy")}, {"sender_user_id", s("me")}, {"body", s("yo")},
                   {"created_at", 20}});
  // A trashed message that is newer than the others: it must neither become the last text nor add
  // to the unread count.
  ins("messages", {{"id", s("m3")}, {"business_id", b}, {"conversation_id", s("busy")}, {"body", s("gone")}, {"created_at", 30}, {"deleted_at", 1}});
  Phase2Queries q(*db);
  const auto list = q.conversations(b, s("me"));
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].conversationId, s("quiet"));
  EXPECT_FALSE(list[0].lastBody.has_value());
  EXPECT_EQ(list[1].lastBody, s("yo"));
  // Just m1 counts as unread: m2 was sent by the asking user and m3 is trashed.
  EXPECT_EQ(list[1].unreadCount, 1);
  EXPECT_EQ(q.watchUnreadMessages(b, s("me"), true)->value(), 1);
  EXPECT_EQ(q.watchUnreadMessages(b, s("me"), false)->value(), 1);
  // The conversation id follows the colon in the key, and the value is a time in milliseconds kept
  // as text.
  ins("user_settings", {{"id", s("x1")}, {"user_id", s("me")}, {"key", s("chat_clear:busy")}, {"value", s("1700000000000")}});
  // A value that is not a number must be skipped, not turned into a marker at time zero, so one
  // marker remains.
  ins("user_settings", {{"id", s("x2")}, {"user_id", s("me")}, {"key", s("chat_clear:quiet")}, {"value", s("soon")}});
  const auto markers = q.chatClearMarkers(s("me"));
  EXPECT_EQ(markers.size(), 1);
  EXPECT_EQ(markers.value(s("busy")).toMSecsSinceEpoch(), 1'700'000'000'000);
}

}  // namespace

namespace {

TEST_F(Social, BusinessesNotificationsAndCustomerService) {
  ins("businesses", {{"id", s("mine")}, {"owner_id", s("u")}, {"server_updated_at", 5}, {"created_at", 1}});
  // Unlike mine, this business has no server_updated_at, so ownedBusinessIds leaves it out while
  // the watched list still shows it.
  ins("businesses", {{"id", s("fresh")}, {"owner_id", s("u")}, {"created_at", 2}});
  ins("businesses", {{"id", s("work")}, {"owner_id", s("o")}, {"created_at", 3}});
  ins("businesses", {{"id", s("gone")}, {"owner_id", s("o")}, {"deleted_at", 9}});
  ins("business_members", {{"id", s("m1")}, {"business_id", s("work")}, {"user_id", s("u")}, {"role", s("employee")}, {"is_active", 1}});
  // The membership is active but the business is trashed, so it must not appear among the
  // employee's businesses.
  ins("business_members", {{"id", s("m2")}, {"business_id", s("gone")}, {"user_id", s("u")}, {"role", s("employee")}, {"is_active", 1}});
  Phase2Queries q(*db);
  EXPECT_EQ(q.ownedBusinessIds(s("u")), QSet<QString>{s("mine")});
  EXPECT_EQ(ids(q.watchOwnedBusinesses(s("u"))->value()), (QStringList{s("mine"), s("fresh")}));
  EXPECT_EQ(ids(Phase4Queries(*db).employeeBusinesses(s("u"))), QStringList{s("work")});
  for (int i = 0; i < 3; ++i)
    ins("notifications", {{"id", QStringLiteral("n%1").arg(i)}, {"user_id", s("u")}, {"kind", s("info")}, {"created_at", i}});
  ins("notifications", {{"id", s("chat")}, {"user_id", s("u")}, {"kind", s("chat_message")}});
  ins("notifications", {{"id", s("t1")}, {"user_id", s("u")}, {"kind", s("team_message")}, {"created_at", 1}});
  ins("notifications", {{"id", s("t2")}, {"user_id", s("u")}, {"kind", s("team_message")}, {"created_at", 2}});
  // Chat and team messages are stored as notifications too but are not part of this count, so 3 of
  // the 6 rows remain.
  EXPECT_EQ(q.watchUnreadNotifications(s("u"))->value(), 3);
  // The limit of 1 keeps the newest message, t2; the unread count below has no limit and sees
  // both.
  EXPECT_EQ(ids(q.watchTeamMessages(s("u"), 1)->value()), QStringList{s("t2")});
  EXPECT_EQ(q.watchUnreadTeamMessages(s("u"))->value(), 2);
  ins("disputes", {{"id", s("d1")}, {"business_id", s("b")}, {"entry_id", s("e")}, {"status", s("resolved")}, {"created_at", 2}});
  ins("disputes", {{"id", s("d0")}, {"business_id", s("b")}, {"entry_id", s("e")}, {"status", s("open")}, {"created_at", 1}});
  // The newest dispute wins by created_at, 2 against 1, even though it is resolved, was inserted
  // first, and the older one is still open.
  EXPECT_EQ(q.watchDisputeOfEntry(s("e"))->value()->id(), s("d1"));
  ins("payment_methods", {{"id", s("pm1")}, {"business_id", s("b")}, {"is_visible", 0}, {"position", 1}});
  ins("payment_methods", {{"id", s("pm2")}, {"business_id", s("b")}, {"is_visible", 1}, {"position", 2}});
  EXPECT_EQ(ids(q.watchPaymentMethods(s("b"))->value()), (QStringList{s("pm1"), s("pm2")}));
  // The second argument leaves out hidden methods; without it they are listed too, by position.
  EXPECT_EQ(ids(q.watchPaymentMethods(s("b"), true)->value()), QStringList{s("pm2")});
  ins("complaints", {{"id", s("c1")}, {"business_id", s("b")}, {"status", s("pending")}, {"deleted_at", 4}});
  EXPECT_EQ(q.watchPendingComplaintCount(s("b"))->value(), 0);
  // Looking a complaint up by id still finds a trashed one, though it no longer counts as pending.
  EXPECT_TRUE(q.watchComplaint(s("c1"))->value().has_value());
}

}  // namespace
