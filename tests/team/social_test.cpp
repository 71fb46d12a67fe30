// Chat, complaints and broadcasts.
#include "team_fixture.h"

#include <functional>

#include "core/db/tables/portal_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "db/tables/complaints.h"

namespace qirvane {
namespace {

// Adds three customers, of whom p1 and p3 have logins and p2 has none, and a chat repository whose
// pushes land in a list instead of leaving the device. Tests read that list to see who would have
// been alerted.
class SocialTest : public test::TeamFixture {
 protected:
  void SetUp() override {
    TeamFixture::SetUp();
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) VALUES "
        "('p1', 'biz', 'customer', 'Ali', 'cu1', 0, 0), ('p2', 'biz', 'customer', 'Bo', NULL, 0, 0), "
        "('p3', 'biz', 'customer', 'Cy', 'cu3', 0, 0)");
    // Built after the base SetUp, because the database does not exist before it. The callback
    // keeps each push in the order it was asked for.
    chatRepo = std::make_unique<ChatRepo>(*db, [this](const PushRequest& p) { pushes.append(p); });
  }
  QList<PushRequest> pushes;
  std::unique_ptr<ChatRepo> chatRepo;
  ChatRepo& chat() { return *chatRepo; }
};

TEST_F(SocialTest, ChatSendBlockReadAndReport) {
  // The id is worked out from business and customer alone, so it is known before any conversation
  // row exists.
  const QString conv = conversationIdFor("biz", "p1");
  chat().setBlocked(true, "biz", "p1", false);  // the customer blocks first: the row appears
  // A block can be the first thing that happens in a chat: the row it creates has neither a last
  // message nor a creator.
  EXPECT_EQ(count("SELECT COUNT(*) FROM conversations WHERE id = ? AND last_message_at IS NULL AND created_by IS NULL", conv), 1);
  // A picture without text. The message keeps an empty body, while the notification and the push
  // show a camera sign in its place, and with no name given their title is the general one.
  const Payload msg = chat().send("biz", "p1", "cu1", std::nullopt, "o", std::nullopt, QString("biz/p.jpg"));
  EXPECT_TRUE(!msg.has("body") || msg.isNull("body"));
  EXPECT_EQ(msg.str("conversation_id"), conv);
  // The conversation row queued last still carries the customer's block, so sending has not lifted
  // it.
  EXPECT_FALSE(lastOutbox("conversations").isNull("blocked_by_party_at"));
  EXPECT_EQ(lastOutbox("notifications").str("body"), "📷");
  EXPECT_EQ(lastOutbox("notifications").str("title"), "New message");
  ASSERT_EQ(pushes.size(), 1);
  EXPECT_EQ(pushes[0].title, "New message");
  EXPECT_EQ(pushes[0].body, "📷");
  // The push carries the id of the stored notification, which ties the two together. The query can
  // do without a condition because just one notification exists so far.
  EXPECT_EQ(pushes[0].data.str("notif_id"), text("SELECT id FROM notifications"));

  // Each side has its own block column, and the last argument picks it: true for staff, false for
  // the customer. Setting and lifting the staff block leaves the customer's in place.
  chat().setBlocked(true, "biz", "p1", true);
  chat().setBlocked(false, "biz", "p1", true);
  EXPECT_EQ(count("SELECT COUNT(*) FROM conversations WHERE blocked_by_staff_at IS NULL AND blocked_by_party_at IS NOT NULL"),
            1);

  chat().send("biz", "p1", "o", QString("Shop"), "cu1", QString("Hi"), std::nullopt);
  // One message has gone each way by now, so a read by cu1 changes one row. Repeating it finds
  // nothing unread and queues nothing.
  const qint64 before = outboxRows("messages");
  chat().markRead(conv, "cu1", false);  // only the other side's messages
  EXPECT_EQ(outboxRows("messages"), before + 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages WHERE read_at IS NOT NULL AND sender_user_id = 'o'"), 1);
  chat().markRead(conv, "cu1", false);
  EXPECT_EQ(outboxRows("messages"), before + 1);

  chat().report("biz", "p1", "rude", "cu1");
  const Payload report = lastOutbox("conversation_reports");
  EXPECT_EQ(report.str("status"), "open");
  // The report is about the conversation as a whole, so it names no message.
  EXPECT_TRUE(!report.has("message_id") || report.isNull("message_id"));

  UserPrefs prefs(*db);
  ChatRepo::clearChat(prefs, conv);
  // Clearing stores the present moment in the user's preferences under the conversation's id. The
  // pinned clock makes the exact comparison possible.
  EXPECT_EQ(prefs.get("chat_clear:" + conv), QString::number(clock.nowMs()));
}

TEST_F(SocialTest, ComplaintLifecycle) {
  ComplaintRepo repo(*db);
  // A complaint opened by staff may start in a later status. It then gets the time of its status
  // change at once, and a line in the history.
  const QString solved = repo.open("o", "Broken", "biz", {}, "p1", std::nullopt, true, "solved");
  EXPECT_EQ(count("SELECT COUNT(*) FROM complaints WHERE id = ? AND status_changed_at IS NOT NULL", solved), 1);
  EXPECT_EQ(outboxRows("edit_logs"), 1);
  const QString pending = repo.open("cu1", "Late", "biz", {"k1"}, "p1", std::nullopt);
  // A complaint that starts as pending has had no status change, so that time stays empty.
  EXPECT_EQ(count("SELECT COUNT(*) FROM complaints WHERE id = ? AND status_changed_at IS NULL", pending), 1);
  EXPECT_EQ(outboxRows("edit_logs"), 1);  // a customer's complaint leaves no history line
  // This copy is read while the complaint is pending and is passed to each later call without
  // being refreshed.
  const auto c = query::queryOne<db::ComplaintsTable>(db->connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ?"), pending);
  const qint64 outbox = totalOutbox();
  // Setting the status the complaint already has writes nothing at all, not even an update entry.
  repo.setStatus("o", *c, std::nullopt, "pending");
  EXPECT_EQ(totalOutbox(), outbox);
  repo.setStatus("o", *c, std::nullopt, "solving");
  const Payload update = lastOutbox("complaint_updates");
  EXPECT_EQ(update.str("kind"), "status");
  EXPECT_EQ(update.str("new_status"), "solving");
  EXPECT_EQ(lastOutbox("edit_logs").object("before")->str("status"), "pending");
  repo.addUpdate("cu1", QString("Any news?"), *c, {});
  // Status moves and written messages share one table of updates and are told apart by kind.
  EXPECT_EQ(lastOutbox("complaint_updates").str("kind"), "message");
  repo.softDelete("o", *c);
  const Payload gone = lastOutbox("complaints");
  EXPECT_FALSE(gone.isNull("deleted_at"));
  // The copy passed in still says pending; the deletion sends solving, which is the status stored
  // in the database.
  EXPECT_EQ(gone.str("status"), "solving");
  EXPECT_EQ(lastOutbox("edit_logs").str("action"), "delete");
}

// A complaint written while its customer went (trashed on this device, trashed by a pull
// of another device's delete, or removed for good) is refused as gone: no complaint, no
// outbox row, no history line.
TEST_F(SocialTest, AComplaintForACustomerWhoWentIsRefusedAsGone) {
  ComplaintRepo repo(*db);
  // Each entry makes the customer disappear in its own way. The pull is played by a plain SQL
  // update, which goes past the repository and queues nothing itself.
  const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
      {"trashed here", [this](const QString& id) { (void)PartyRepo(*db).moveToTrash(id, "o"); }},
      {"trashed by a pull",
       [this](const QString& id) { run("UPDATE parties SET deleted_at = 1749630000, deleted_by = 'u2' WHERE id = ?", id); }},
      {"removed for good", [this](const QString& id) { run("DELETE FROM parties WHERE id = ?", id); }},
  };
  // Who writes it: the shop's form, or the customer's own.
  const std::pair<const char*, bool> writers[] = {{"the shop's form", true}, {"the customer's form", false}};
  int n = 0;
  for (const auto& [way, goAway] : ways) {
    for (const auto& [writer, staff] : writers) {
      SCOPED_TRACE(std::string(writer) + ", " + way);
      // Every round gets a new customer, gone1 to gone6, since the trashed ones keep their rows
      // and a reused id would collide.
      const QString party = QStringLiteral("gone%1").arg(++n);
      run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
          "VALUES (?, 'biz', 'customer', 'Dee', 'cu9', 0, 0)",
          party);
      goAway(party);
      // Counted after the customer went, so that whatever the trashing itself writes is not taken
      // for a trace of the complaint.
      const qint64 outbox = totalOutbox();
      const qint64 logs = count("SELECT COUNT(*) FROM edit_logs");
      EXPECT_THROW(repo.open(staff ? "o" : "cu9", "Broken", "biz", {"k1"}, party, QString("Fan"), staff), RowGone);
      EXPECT_EQ(count("SELECT COUNT(*) FROM complaints WHERE party_id = ?", party), 0);
      EXPECT_EQ(totalOutbox(), outbox);
      EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs"), logs);
    }
  }
}

TEST_F(SocialTest, AStatusChangeReadsTheStoredComplaintNotTheCallersCopy) {
  ComplaintRepo repo(*db);
  // Two screens hold the same pending complaint; one of them moves it first.
  struct Case {
    const char* name;
    const char* first;
    const char* second;
    // How many status entries the complaint should have after both moves; a second move that
    // changes nothing leaves it at 1.
    qint64 items;
    const char* before;
  };
  // The last case is the telling one. The copy says pending and the second call asks for pending,
  // which looks like no change, yet the stored status is solving by then. It must count as a real
  // move, with solving as the status before it.
  const Case cases[] = {
      {"the same move twice", "solving", "solving", 1, "pending"},
      {"a further move", "solving", "solved", 2, "solving"},
      {"back to where the copy stood", "solving", "pending", 2, "solving"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = repo.open("cu1", "Late", "biz", {}, "p1", std::nullopt);
    // Read before the first move, so it still says pending when the second call uses it.
    const auto stale = query::queryOne<db::ComplaintsTable>(db->connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ?"), id);
    repo.setStatus("o", *stale, std::nullopt, c.first);
    const qint64 logs = outboxRows("edit_logs");
    repo.setStatus("o", *stale, QString("again"), c.second);
    EXPECT_EQ(count("SELECT COUNT(*) FROM complaint_updates WHERE complaint_id = ? AND kind = 'status'", id), c.items);
    EXPECT_EQ(text("SELECT status FROM complaints WHERE id = ?", id), c.second);
    // The count was taken after the first move, so the second adds one history line when it
    // changes something and none when it repeats: 2 - 1 = 1, or 1 - 1 = 0.
    EXPECT_EQ(outboxRows("edit_logs"), logs + c.items - 1);
    if (c.items > 1) {
      EXPECT_EQ(lastOutbox("edit_logs").object("before")->str("status"), c.before);
    }
  }
  // Deleted from one copy, then deleted or moved from the other: one deletion, one
  // history line, the status it was deleted with; the move is refused as gone.
  const QString id = repo.open("cu1", "Wrong item", "biz", {}, "p1", std::nullopt);
  const auto copy = query::queryOne<db::ComplaintsTable>(db->connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ?"), id);
  repo.softDelete("o", *copy);
  const QString deletedAt = text("SELECT deleted_at FROM complaints WHERE id = ?", id);
  const qint64 outbox = totalOutbox();
  // A second deletion passes quietly and writes nothing, while a status move on the deleted
  // complaint is refused. The first deleter stays on record.
  repo.softDelete("o2", *copy);
  EXPECT_THROW(repo.setStatus("o2", *copy, std::nullopt, "solved"), RowGone);
  EXPECT_EQ(totalOutbox(), outbox);
  EXPECT_EQ(text("SELECT status FROM complaints WHERE id = ?", id), "pending");
  EXPECT_EQ(text("SELECT deleted_at FROM complaints WHERE id = ?", id), deletedAt);
  EXPECT_EQ(text("SELECT deleted_by FROM complaints WHERE id = ?", id), "o");
}

TEST_F(SocialTest, BroadcastRecipientsAndChannels) {
  // Declines for p3 alone, who plays the customer with such messages turned off.
  BroadcastRepo repo(*db, [](const db::Party& p) { return p.id() != "p3"; });
  Payload group;
  group.set("type", "group");
  group.json()["ids"] = Payload::Json::array();
  // A group audience with no groups reaches nobody, yet the broadcast itself is still recorded,
  // with a sent count of 0.
  EXPECT_EQ(repo.send("o", std::nullopt, group, QString("b"), "biz", "alert", nullptr, std::nullopt, std::nullopt, "T"), 0);
  EXPECT_EQ(count("SELECT sent_count FROM shop_broadcasts"), 0);

  Payload selected;
  selected.set("type", "selected");
  selected.json()["party_ids"] = {"p1", "p2", "p3"};
  // p2 has no login (not counted); p3 turned such messages off (counted, not sent).
  EXPECT_EQ(repo.send("o", std::nullopt, selected, QString(" Sale "), "biz", "message", &chat(), QString("img"), QString("Shop"),
                      "Eid"),
            2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 1);
  // The chat message is the title, a line break and the body with its outer spaces removed. Just
  // p1 receives one.
  EXPECT_EQ(text("SELECT body FROM messages"), "Eid\nSale");
  // Channel and image are kept inside the stored audience JSON. The newest row is picked because
  // the empty broadcast above is in the table too.
  const Payload stored = Payload::parse(text("SELECT audience_json FROM shop_broadcasts ORDER BY rowid DESC LIMIT 1"));
  EXPECT_EQ(stored.str("channel"), "message");
  EXPECT_EQ(stored.str("image"), "img");

  // Without a chat repository customers are told by notification; staff always are.
  run("DELETE FROM notifications");
  EXPECT_EQ(repo.send("o", std::nullopt, selected, std::nullopt, "biz", "message", nullptr, std::nullopt, std::nullopt, "X"), 2);
  // The result counts p1 and p3, but only p1 gets a notification, since p3 turned them off.
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'broadcast'"), 1);
  Payload staff;
  staff.set("type", "employees");
  // Staff are told by notification even though the chat channel and a chat repository are given.
  // The sender o is not among those counted.
  EXPECT_EQ(repo.send("o", QString("m"), staff, std::nullopt, "biz", "message", &chat(), std::nullopt, std::nullopt, "Meet"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE kind = 'broadcast' AND user_id = 'm'"), 1);

  // A staff sender limited to assigned customers reaches only those.
  run("INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, updated_at) "
      "VALUES ('a1', 'biz', 'p3', 'm', 0, 0)");
  // All three customers are selected, but p3 is the one assigned to m. He is counted although he
  // turned such messages off.
  EXPECT_EQ(repo.send("m", QString("m"), selected, std::nullopt, "biz", "alert", nullptr, std::nullopt, std::nullopt, "Y"), 1);
}

// A broadcast is one write: what fails on the way for one customer leaves nothing of it
// behind and tells nobody (no push leaves for a message that rolled back); a customer whose
// chat was put in the trash is left out, and not counted, while the others are told; when
// every one's chat is in the trash the broadcast is refused as gone.
TEST_F(SocialTest, ABroadcastIsWrittenWholeOrNotAtAll) {
  Payload selected;
  selected.set("type", "selected");
  // The order matters: p1 is dealt with first, so a failure at p3 comes when there may already be
  // work for p1 to undo.
  selected.json()["party_ids"] = {"p1", "p3"};
  struct Case {
    const char* name;
    const char* channel;
    bool ruleFails;
    QStringList trashedChats;
    int sent;  // -1: refused
    qint64 broadcasts, messages, notifications, pushed;
  };
  // In the third case p3's chat is trashed, so p1 alone accounts for the one message, one
  // notification and one push beside the broadcast row. In the refused cases every count is 0.
  const Case cases[] = {
      {"the alert rule fails for the second customer", "alert", true, {}, -1, 0, 0, 0, 0},
      {"the alert rule fails on the chat channel", "message", true, {}, -1, 0, 0, 0, 0},
      {"the second customer's chat is in the trash", "message", false, {"p3"}, 1, 1, 1, 1, 1},
      {"every customer's chat is in the trash", "message", false, {"p1", "p3"}, -1, 0, 0, 0, 0},
  };
  // Everything a broadcast leaves behind is emptied before each case, trashed chats included, so
  // the expected counts are totals and not differences.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("DELETE FROM shop_broadcasts");
    run("DELETE FROM messages");
    run("DELETE FROM notifications");
    run("DELETE FROM conversations");
    run("DELETE FROM outbox");
    pushes.clear();
    // The trashed row gets the same derived id that sending works out, so the broadcast meets this
    // chat instead of starting a new one.
    for (const QString& party : c.trashedChats)
      run("INSERT INTO conversations (id, business_id, party_id, created_at, updated_at, deleted_at) VALUES (?, 'biz', ?, 0, 0, 5)",
          conversationIdFor("biz", party), party);
    const bool fails = c.ruleFails;
    BroadcastRepo repo(*db, [fails](const db::Party& p) {
      // Fails for the second customer alone, after the first has been accepted.
      if (fails && p.id() == "p3") throw std::runtime_error("the customer's choices could not be read");
      return true;
    });
    const auto send = [&] {
      return repo.send("o", std::nullopt, selected, QString("b"), "biz", c.channel, &chat(), std::nullopt, std::nullopt, "T");
    };
    if (c.ruleFails) {
      // The callback's own exception reaches the caller unchanged, not turned into a refusal.
      EXPECT_THROW(send(), std::runtime_error);
    } else if (c.sent < 0) {
      EXPECT_THROW(send(), RowGone);
    } else {
      EXPECT_EQ(send(), c.sent);
      // The stored count agrees with the returned one, and both leave out the customer with the
      // trashed chat.
      EXPECT_EQ(count("SELECT sent_count FROM shop_broadcasts"), c.sent);
    }
    if (c.sent < 0) {
      EXPECT_EQ(totalOutbox(), 0) << "nothing queued";
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM shop_broadcasts"), c.broadcasts);
    EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), c.messages);
    EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), c.notifications);
    EXPECT_EQ(pushes.size(), c.pushed) << "pushes leave only for what committed";
  }
}

}  // namespace
}  // namespace qirvane
