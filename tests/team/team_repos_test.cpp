// Team membership, business, profile and notification writes.
#include "team_fixture.h"

#include <QCryptographicHash>

#include "core/repos/repo_base.h"
#include "core/repos/team_repos.h"
#include "db/tables/business_members.h"

namespace qirvane {
namespace {

using TeamReposTest = test::TeamFixture;

TEST_F(TeamReposTest, TagScopeAndAssignmentsFollowTheWantedSet) {
  run("INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t1', 'biz', 'A', 0, 0), "
      "('t2', 'biz', 'B', 0, 0), ('t3', 'biz', 'C', 0, 0), ('t5', 'biz', 'E', 0, 0), ('t9', 'other', 'I', 0, 0)");
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'P', 0, 0), "
      "('p2', 'biz', 'customer', 'Q', 0, 0)");
  TeamRepo team(*db);
  // The list given is the whole wanted set for one member in one business, not an addition to what
  // he has.
  team.setTagScope("o", "biz", {"t1", "t2"}, "m");
  team.setTagScope("o", "other", {"t9"}, "m");  // another business stays apart
  team.setTagScope("o", "biz", {"t5"}, "x");    // and another member
  // Two for m in biz, one for m in the other business and one for x make four.
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_tag_assignments WHERE deleted_at IS NULL"), 4);
  const qint64 outbox = totalOutbox();
  // The same two tags in another order are the same set, so nothing is queued.
  team.setTagScope("o", "biz", {"t2", "t1"}, "m");
  EXPECT_EQ(totalOutbox(), outbox);  // nothing changes
  // From t1 and t2 to t2 and t3: t1 is taken away, t3 is added and t2 stays.
  team.setTagScope("o", "biz", {"t2", "t3"}, "m");
  EXPECT_EQ(text("SELECT group_concat(tag_id) FROM (SELECT tag_id FROM member_tag_assignments WHERE business_id = 'biz' "
                 "AND assigned_user_id = 'm' AND deleted_at IS NULL ORDER BY tag_id)"),
            "t2,t3");
  // A removed tag keeps its row, marked with who removed it, so queries for the present scope must
  // filter on deleted_at.
  EXPECT_EQ(text("SELECT deleted_by FROM member_tag_assignments WHERE tag_id = 't1'"), "o");
  team.setTagScope("o", "biz", {}, "m");
  // An empty set takes away everything m had in biz. The two left belong to the other business and
  // to x.
  EXPECT_EQ(count("SELECT COUNT(*) FROM member_tag_assignments WHERE deleted_at IS NULL"), 2);

  team.setAssignments("o", "biz", {"p1", "p2"}, "m");
  team.setAssignments("o", "biz", {"p2"}, "m");
  EXPECT_EQ(text("SELECT group_concat(party_id) FROM party_assignments WHERE deleted_at IS NULL"), "p2");
  // The last row queued is the removal of p1, since p2 was already assigned and needed no write.
  EXPECT_TRUE(lastOutbox("party_assignments").has("deleted_at"));
}

TEST_F(TeamReposTest, DeletingAMemberEndsItAndLogsWhoItWas) {
  // Permissions that cannot be parsed must not stand in the way of removing the member.
  run("UPDATE business_members SET permissions_json = 'not json' WHERE id = 'bm-m'");
  const auto member = query::queryOne<db::BusinessMembersTable>(
      db->connection(), QStringLiteral("SELECT * FROM business_members WHERE id = 'bm-m'"));
  TeamRepo team(*db);
  team.deleteEmployee("o", *member);
  EXPECT_EQ(count("SELECT COUNT(*) FROM business_members WHERE id = 'bm-m' AND is_active = 0 AND deleted_by = 'o'"), 1);
  const Payload sent = lastOutbox("business_members");
  EXPECT_FALSE(sent.boolean("is_active", true));
  // Deletion switches the member off and records the deleter, but sends the deactivation time as
  // null.
  EXPECT_TRUE(sent.isNull("deactivated_at"));
  const Payload log = lastOutbox("edit_logs");
  EXPECT_EQ(log.str("action"), "delete");
  EXPECT_EQ(log.object("after")->str("role"), "employee");
  // The history line describes the removed member under after and leaves before empty, so a reader
  // of deletions has to look there for the role.
  EXPECT_FALSE(log.has("before") && !log.isNull("before"));
  // Removed meanwhile (another device, a list read before): refused, nothing written again.
  clock.advance(60'000);
  // The copy passed in still shows an active member; the refusal comes from the stored row.
  EXPECT_THROW(team.deleteEmployee("o", *member), RowGone);
  EXPECT_EQ(outboxRows("business_members"), 1);
  EXPECT_EQ(outboxRows("edit_logs"), 1);
}

TEST_F(TeamReposTest, BusinessCreateUpdateAndSettings) {
  BusinessRepo repo(*db);
  const QString id = repo.createBusiness("o", "Kiryana", QString("grocery"), std::nullopt, std::nullopt, std::nullopt,
                                         {"0300", "0301"}, "PK", "PKR", QString("   "));
  // The last argument is blank, and a blank value is not stored, so the settings stay an empty
  // object.
  EXPECT_EQ(text("SELECT settings_json FROM businesses WHERE id = ?", id), "{}");
  EXPECT_EQ(text("SELECT bill_prefix FROM businesses WHERE id = ?", id), "B");
  EXPECT_EQ(text("SELECT custom_fields_json FROM businesses WHERE id = ?", id), "{}");
  const Payload created = lastOutbox("businesses");
  // Settings travel in the payload as a JSON object, although the table holds them as text.
  EXPECT_TRUE(created.object("settings")->keys().isEmpty());
  EXPECT_EQ(created.json()["phones"].size(), 2u);

  repo.setBusinessSettings(id, Payload().set("whatsapp", "0300").set("stamp", "round"));
  run("UPDATE businesses SET custom_fields_json = '{\"ntn\":\"1\"}', signature_url = 'sig' WHERE id = ?", id);
  BusinessProfile p;
  p.name = "Kiryana 2";
  p.currency = "PKR";
  // A blank number removes the whatsapp key from the settings and leaves the others, so stamp
  // survives.
  p.whatsapp = QString(" ");
  repo.updateBusiness(id, p);
  EXPECT_EQ(text("SELECT settings_json FROM businesses WHERE id = ?", id), R"({"stamp":"round"})");
  // Custom fields are not touched by the profile update and keep their value.
  EXPECT_EQ(text("SELECT custom_fields_json FROM businesses WHERE id = ?", id), R"({"ntn":"1"})");
  // The profile is written as a whole: the signature was not set in it, so the stored one is
  // cleared. A caller must fill in every field he wants to keep.
  EXPECT_EQ(count("SELECT COUNT(*) FROM businesses WHERE id = ? AND signature_url IS NULL", id), 1);
  EXPECT_THROW(repo.updateBusiness("missing", p), RowGone);  // refused, nothing written
  EXPECT_THROW(repo.setBusinessSettings("missing", Payload()), RowGone);
  EXPECT_EQ(count("SELECT COUNT(*) FROM businesses WHERE id = 'missing'"), 0);

  const auto row = query::queryOne<db::BusinessesTable>(db->connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), id);
  EXPECT_FALSE(BusinessRepo::whatsappOf(*row));
  // A number in place of text is treated as no whatsapp at all; it is not converted.
  run("UPDATE businesses SET settings_json = '{\"whatsapp\":300}' WHERE id = ?", id);
  EXPECT_FALSE(BusinessRepo::whatsappOf(*query::queryOne<db::BusinessesTable>(
      db->connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), id)));
  // The stored text is trimmed when it is read.
  run("UPDATE businesses SET settings_json = '{\"whatsapp\":\" 0345 \"}' WHERE id = ?", id);
  EXPECT_EQ(BusinessRepo::whatsappOf(*query::queryOne<db::BusinessesTable>(
                db->connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), id)),
            "0345");
}

TEST_F(TeamReposTest, ProfileWritesOnlyWhatIsGiven) {
  ProfileRepo repo(*db);
  ProfileUpdate first;
  first.recoveryEmail = QString("r@x.pk");
  // The first write for a user creates his row, and what was not given gets defaults: an empty
  // name, English, PKR and no notification choices.
  repo.updateProfile("u1", first);
  Payload sent = lastOutbox("profiles");
  EXPECT_EQ(sent.str("full_name"), "");
  EXPECT_EQ(sent.str("language"), "en");
  EXPECT_EQ(sent.str("currency"), "PKR");
  EXPECT_TRUE(sent.object("notification_prefs")->keys().isEmpty());

  ProfileUpdate second;
  second.fullName = QString("Asad");
  // Three kinds of value are told apart here. An unset field keeps what is stored, a blank city
  // becomes NULL, and an empty signature is stored as an empty text.
  second.city = QString("   ");
  second.signatureUrl = QString("");
  repo.updateProfile("u1", second);
  EXPECT_EQ(text("SELECT recovery_email FROM profiles WHERE user_id = 'u1'"), "r@x.pk");
  EXPECT_EQ(count("SELECT COUNT(*) FROM profiles WHERE city IS NULL AND signature_url = ''"), 1);
  sent = lastOutbox("profiles");
  // The payload carries the whole row, so the address saved by the first call is sent again.
  EXPECT_EQ(sent.str("recovery_email"), "r@x.pk");
  EXPECT_TRUE(sent.isNull("city"));

  repo.setNotificationPrefs("u1", Payload().set("notify_chat", false));
  // Saving the notification choices leaves the name from the earlier write alone.
  EXPECT_EQ(text("SELECT full_name FROM profiles WHERE user_id = 'u1'"), "Asad");
  EXPECT_FALSE(lastOutbox("profiles").object("notification_prefs")->boolean("notify_chat", true));
}

// The backup PIN's salt is the one shared value: a device setting of the old name
// does not change the hash, so a stored PIN keeps verifying.
TEST_F(TeamReposTest, BackupPinSaltIsTheSharedValue) {
  const QString hash = ProfileRepo::backupPinHash("1234");
  // The expected value is computed here apart from the repository: SHA-256 over salt, colon and
  // PIN, written as hex. Changing any part of that recipe would make every PIN hash already stored
  // fail to match.
  EXPECT_EQ(hash, QString::fromLatin1(QCryptographicHash::hash("tamrick.sealed.cod.q8:1234", QCryptographicHash::Sha256).toHex()));
  db->setSetting("backup_pin_salt", "other");
  EXPECT_EQ(ProfileRepo::backupPinHash("1234"), hash);
}

TEST_F(TeamReposTest, NotificationsReadAndRemoved) {
  // The two flags fill the read and deletion times with a fixed value or leave them NULL.
  const auto add = [&](const QString& id, const QString& kind, bool read = false, bool removed = false) {
    run("INSERT INTO notifications (id, user_id, business_id, kind, title, data_json, read_at, created_at, deleted_at) "
        "VALUES (?, 'u', 'biz', ?, 'T', '{\"a\":1}', ?, 0, ?)",
        id, kind, read ? QVariant(5) : QVariant(), removed ? QVariant(5) : QVariant());
  };
  add("n1", "broadcast");
  add("n2", "chat_message");
  add("n3", "team_message");
  add("n4", "reminder", false, true);
  add("n5", "reminder", true);
  NotificationRepo repo(*db);
  // Already read, so marking it again queues nothing.
  repo.markRead("n5");
  EXPECT_EQ(totalOutbox(), 0);
  repo.markAllRead("u");
  // Of the unread ones just n1 is marked. Chat and team messages are left out, and so is n4, which
  // was already removed.
  EXPECT_EQ(text("SELECT group_concat(id) FROM notifications WHERE read_at IS NULL ORDER BY id"), "n2,n3,n4");
  // The data column is stored as text but sent as a parsed object.
  EXPECT_EQ(lastOutbox("notifications").object("data")->i64("a"), 1);
  repo.markTeamMessagesRead("u");
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE id = 'n3' AND read_at IS NOT NULL"), 1);
  // The chat message n2 and the team message n3 are passed over, though n3 is read by now, and n4
  // was removed before.
  EXPECT_EQ(repo.deleteAll("u", "u"), 2);  // n1 and n5
  EXPECT_FALSE(lastOutbox("notifications").isNull("read_at"));
  EXPECT_EQ(repo.deleteAll("u", "u"), 0);
  run("DELETE FROM notifications WHERE kind <> 'chat_message'");
  // A chat message is all that is left, and it does not count as removable here.
  EXPECT_EQ(repo.deleteAll("u", "u"), 0);
  // A removal of an unread notice sends it as still unread, with who removed it.
  add("n6", "broadcast");
  repo.softDelete("n6", "v");
  const Payload removed = lastOutbox("notifications");
  // The key has to be present with a null value; leaving it out would not state that the notice is
  // unread.
  EXPECT_TRUE(removed.has("read_at") && removed.isNull("read_at"));
  EXPECT_EQ(removed.str("deleted_by"), "v");
  EXPECT_FALSE(removed.isNull("deleted_at"));
}

}  // namespace
}  // namespace qirvane
