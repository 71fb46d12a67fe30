// Customer groups, sections and call logs.
#include "team_fixture.h"

#include "core/repos/approval_repo.h"
#include "core/repos/call_repo.h"
#include "core/repos/tag_repo.h"
#include "core/repos/repo_base.h"
#include "db/tables/sections.h"
#include "db/tables/tags.h"

namespace qirvane {
namespace {

// Each test drives the repositories directly, then reads the resulting rows, requests and outbox
// back with SQL. In the group test, changes made by "m" leave a request in action_approvals, while
// those made by "o" leave none.
class GroupsCallsTest : public test::TeamFixture {
 protected:
  void SetUp() override {
    TeamFixture::SetUp();
    member(R"({"approve_group_customer":"true","approve_next_call":"true"})");
    approvals = std::make_unique<ApprovalRepo>(*db);
    // Both customers name section s1 before any such section exists; only the section test inserts
    // that row.
    run("INSERT INTO parties (id, business_id, kind, name, section_id, created_at, updated_at) VALUES "
        "('A', 'biz', 'customer', 'Ali', 's1', 0, 0), ('B', 'biz', 'customer', 'Bo', 's1', 0, 0)");
  }
  // Tests lend this out as a raw pointer, so it stays owned here and outlives the repositories
  // made inside a test body.
  std::unique_ptr<ApprovalRepo> approvals;
};

TEST_F(GroupsCallsTest, MembershipChangesAndTheirRequests) {
  TagRepo tags(*db, approvals.get());
  const QString g = tags.create("biz", "o", "Gold");
  tags.addMember("biz", g, "A", "m");
  tags.addMember("biz", g, "A", "m");  // already a member: nothing
  // One row in all: creating the group as "o" and adding the same member a second time made no
  // request.
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), 1);
  EXPECT_EQ(text("SELECT summary FROM action_approvals"), "Added Ali to group Gold");
  // No such group (deleted for good meanwhile) and no such customer: refused, no request.
  EXPECT_THROW(tags.addMember("biz", "no-group", "ghost", "m"), RowGone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), 1);
  const qint64 before = totalOutbox();
  // The set equals the current members, so nothing may be queued for sending.
  tags.setMembers("biz", g, "m", {"A"});
  EXPECT_EQ(totalOutbox(), before);
  // An empty list takes out everybody, here just A. The queries below order by rowid to find the
  // latest request by insertion, whatever its time stamp.
  tags.setMembers("biz", g, "m", {});
  EXPECT_EQ(text("SELECT action_type FROM action_approvals ORDER BY rowid DESC LIMIT 1"), "group_customer_remove");
  EXPECT_EQ(Payload::parse(text("SELECT undo_json FROM action_approvals ORDER BY rowid DESC LIMIT 1")).json()["removed"][0],
            "A");

  tags.addMember("biz", g, "B", "o");
  const auto tag = query::queryOne<db::TagsTable>(db->connection(), QStringLiteral("SELECT * FROM tags WHERE id = ?"), g);
  const qint64 requests = count("SELECT COUNT(*) FROM action_approvals");
  // Time moves on so that A's earlier removal and the group's deletion can't share a stamp. With
  // equal stamps the join below could count A's link as well as B's, giving 2 instead of 1.
  clock.advance(5000);
  tags.deleteGroup(*tag, "o");
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_tags WHERE deleted_at IS NULL"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_tags p JOIN tags t ON t.id = p.tag_id WHERE p.deleted_at = t.deleted_at"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), requests);
}

TEST_F(GroupsCallsTest, DeletingASectionMovesItsCustomersFirst) {
  run("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s1', 'biz', 'Bazaar', 0, 0)");
  QStringList moved;
  // The callback stands in for moving a customer and only records the id. It must get an empty
  // section, and the section must still be live at each call: deleted first, the count would be 0.
  SectionRepo sections(*db, [&](const QString& party, const QString&, const std::optional<QString>& s) {
    EXPECT_FALSE(s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM sections WHERE deleted_at IS NULL"), 1);
    moved.append(party);
  });
  const auto s = query::queryOne<db::SectionsTable>(db->connection(), QStringLiteral("SELECT * FROM sections"));
  sections.deleteSection(*s, "o");
  // The order in which customers are moved is left open, so the ids are sorted before comparing.
  moved.sort();
  EXPECT_EQ(moved, (QStringList{"A", "B"}));
  EXPECT_EQ(text("SELECT deleted_by FROM sections"), "o");
}

TEST_F(GroupsCallsTest, CallsAreRecordedPerKhataAndUndone) {
  run("INSERT INTO khatas (id, business_id, party_id, created_at, updated_at) VALUES ('k1', 'biz', 'A', 0, 0), "
      "('k2', 'biz', 'A', 0, 0), ('k3', 'biz', 'A', 0, 0)");
  CallRepo calls(*db, approvals.get());
  // The promise is kept as a plain date and must stay the local day. Turned into UTC, 18:30 would
  // already be 6 March in a zone six hours behind.
  const QDateTime next(QDate(2024, 3, 5), QTime(18, 30));  // local time
  // With no khatas, one call is still logged, with a null khata_id. The outcome "no_answer" leaves
  // promise_date null even though a next time is passed.
  const QStringList one = calls.showLater("m", "biz", {}, std::nullopt, "no_answer", "A", next);
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE khata_id IS NULL AND promise_date IS NULL"), 1);
  // Three khatas give three log rows but one request, which targets the first id. The note is
  // trimmed before it enters the summary.
  const QStringList three = calls.showLater("m", "biz", {"k1", "k2", "k3"}, QString(" later "), "promised", "A", next);
  EXPECT_EQ(text("SELECT summary FROM action_approvals ORDER BY rowid DESC LIMIT 1"),
            "Ali · 5 Mar (3 khatas) — \"later\"");
  EXPECT_EQ(text("SELECT target_row_id FROM action_approvals ORDER BY rowid DESC LIMIT 1"), three.first());
  const Payload sent = lastOutbox("call_logs");
  EXPECT_EQ(sent.str("promise_date"), "2024-03-05");
  EXPECT_EQ(sent.str("promise_status"), "open");
  // A customer removed for good after the list was read: no call, no request.
  const qint64 requests = count("SELECT COUNT(*) FROM action_approvals");
  EXPECT_THROW(calls.showLater("m", "biz", {}, std::nullopt, "no_answer", "nobody", next), RowGone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM action_approvals"), requests);

  calls.undo({three[0]});
  const qint64 outbox = outboxRows("call_logs");
  // Of these ids one is already undone, one is live and one is unknown, so just one more outbox
  // row appears. Two of the three logs end up deleted, with no deleted_by.
  calls.undo({three[0], three[1], "missing"});
  EXPECT_EQ(outboxRows("call_logs"), outbox + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM call_logs WHERE deleted_at IS NOT NULL AND deleted_by IS NULL"), 2);
}

}  // namespace
}  // namespace qirvane
