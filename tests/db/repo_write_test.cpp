// The one write path of the repositories: a row, its outbox row (the row's own wire
// form, read back) and its edit log in one call, inside the caller's transaction only.
// Plain typed writes without outbox for the pull, restore and caches.
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/db/row_writes.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "db/tables/businesses.h"
#include "db/tables/home_snoozes.h"
#include "db/tables/tags.h"
#include "db/tables/user_settings.h"
#include "support/test_env.h"

using namespace qirvane;

namespace {

// Checks what a write through OutboxTx leaves behind, against the plain writes in rows:: that
// bypass the outbox. A write runs inside db->transaction, stores the row, queues its wire form
// and, when given a ChangeLog, queues an edit log as well. The tests then read the outbox with
// queued() and compare its payloads with the row the write returned. Virtual time makes the stamps
// exact. Preferences and party snoozes are checked the same way, the first queued and the second
// kept local.
class RepoWrite : public ::testing::Test {
 protected:
  void SetUp() override { db = AppDb::openFile(test::testDir() + QStringLiteral("/repo_write.sqlite"), QStringLiteral("rw")); }
  // For queries that give one row with one number, such as COUNT(*); the step result isn't looked
  // at.
  qint64 count(const QString& sqlText) {
    auto s = db->connection().prepareUncached(sqlText);
    s.step();
    return s.i64(0);
  }
  // The outbox rows, oldest first, as (table, row id, payload, group).
  struct Queued {
    QString table, rowId;
    Payload payload;
    std::optional<QString> group;
  };
  // Ordering by seq gives the order of queuing, and the tests rely on it when they pick rows by
  // position, such as rows[0] for the tag and rows[1] for its log.
  std::vector<Queued> queued() {
    std::vector<Queued> out;
    auto s = db->connection().prepareUncached(QStringLiteral("SELECT table_name, row_id, payload_json, op_group FROM outbox ORDER BY seq"));
    while (s.step()) out.push_back({s.text(0), s.text(1), Payload::parse(s.text(2)), s.optText(3)});
    return out;
  }
  db::Tag storedTag(const QString& id) {
    auto row = rows::find<db::TagsTable>(db->connection(), db::TagsCompanion{.id = id});
    EXPECT_TRUE(row.has_value());
    return *row;
  }
  // Sets no created_at or updated_at, so the stamps seen in the tests come from the write path and
  // not from the caller.
  static db::TagsCompanion vip() {
    db::TagsCompanion others;
    others.createdBy = std::optional<QString>(QStringLiteral("u1"));
    return db::TagsCompanion::insert(QStringLiteral("t1"), QStringLiteral("b1"), QStringLiteral("VIP"), others);
  }
  std::unique_ptr<AppDb> db;
};

TEST_F(RepoWrite, InsertQueuesTheStoredRowsWireFormAndItsEditLogInOneGroup) {
  // From here now() gives this fixed moment until advance() is called, so stamps can be compared
  // for equality.
  ScopedVirtualTime time(1'700'000'000'000);
  OutboxTx tx(*db);
  const db::Tag written = db->transaction([&] {
    return tx.insert<db::TagsTable>(vip(), ChangeLog{QStringLiteral("u1"), QStringLiteral("b1"), {}, Payload().set(QStringLiteral("name"), QStringLiteral("VIP")), {}, {}});
  });
  // The returned row must equal a fresh read of the table, so callers can use it without reading
  // again.
  EXPECT_EQ(written, storedTag(QStringLiteral("t1")));
  EXPECT_EQ(written.createdAt(), now()) << "the operation's time, not SQLite's clock";
  EXPECT_EQ(written.updatedAt(), now());

  const auto rows = queued();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].table, QStringLiteral("tags"));
  EXPECT_EQ(rows[0].rowId, QStringLiteral("t1"));
  EXPECT_EQ(rows[0].payload, Payload(written.toWire())) << "the payload is the stored row's wire form";
  EXPECT_EQ(rows[0].payload.str(QStringLiteral("created_at")), isoUtc(now()));
  EXPECT_EQ(rows[1].table, QStringLiteral("edit_logs"));
  EXPECT_EQ(rows[1].payload.str(QStringLiteral("action")), QStringLiteral("create"));
  EXPECT_EQ(rows[1].payload.str(QStringLiteral("row_id")), QStringLiteral("t1"));
  EXPECT_EQ(rows[1].payload.str(QStringLiteral("table_name")), QStringLiteral("tags"));
  ASSERT_TRUE(rows[0].group.has_value());
  // The shared group ties the row and its log together as one operation; the check above makes
  // sure that two absent groups can't pass as equal.
  EXPECT_EQ(rows[0].group, rows[1].group);
}

TEST_F(RepoWrite, UpdateDeleteAndRestoreSendTheWholeRowAndKeepItsCreation) {
  ScopedVirtualTime time(1'700'000'000'000);
  OutboxTx tx(*db);
  db->transaction([&] { tx.insert<db::TagsTable>(vip()); });
  const QDateTime created = now();
  // Moves the clock one minute on, so that an update which wrongly restamped created_at would
  // show.
  time.advance(60'000);

  // Only the key and the new name are set; the other columns stay absent, which leaves them as
  // stored rather than clearing them.
  db::TagsCompanion rename;
  rename.id = QStringLiteral("t1");
  rename.name = QStringLiteral("Gold");
  const db::Tag renamed = db->transaction([&] {
    return tx.update<db::TagsTable>(rename, ChangeLog{QStringLiteral("u1"), QStringLiteral("b1"), {}, {}, {}, {}});
  });
  EXPECT_EQ(renamed.name(), QStringLiteral("Gold"));
  EXPECT_EQ(renamed.businessId(), QStringLiteral("b1")) << "columns the update leaves out stay";
  EXPECT_EQ(renamed.createdAt(), created);
  EXPECT_EQ(renamed.updatedAt(), now());

  time.advance(60'000);
  const db::Tag deleted = db->transaction([&] {
    return tx.softDelete<db::TagsTable>(QStringLiteral("t1"), QStringLiteral("u2"), ChangeLog{QStringLiteral("u2"), QStringLiteral("b1"), {}, {}, {}, {}});
  });
  EXPECT_EQ(deleted.deletedAt(), std::optional<QDateTime>(now()));
  EXPECT_EQ(deleted.deletedBy(), std::optional<QString>(QStringLiteral("u2")));
  // The clock hasn't moved since the delete, so this step is about the cleared marks, not about
  // the time.
  const db::Tag restored = db->transaction([&] {
    return tx.restore<db::TagsTable>(QStringLiteral("t1"), ChangeLog{QStringLiteral("u1"), QStringLiteral("b1"), {}, {}, {}, {}});
  });
  EXPECT_FALSE(restored.deletedAt().has_value());
  EXPECT_FALSE(restored.deletedBy().has_value());

  const auto rows = queued();
  // The first insert passed no ChangeLog and so queued one row, while the three later writes
  // queued two each: 1 + 3 * 2 = 7. The row payloads therefore stand at 1, 3 and 5, with their
  // logs at 2, 4 and 6.
  ASSERT_EQ(rows.size(), 7u);  // insert; update + log; delete + log; restore + log
  EXPECT_EQ(rows[1].payload, Payload(renamed.toWire()));
  EXPECT_EQ(rows[1].payload.str(QStringLiteral("created_at")), isoUtc(created)) << "an update never moves created_at";
  EXPECT_EQ(rows[3].payload.str(QStringLiteral("deleted_at")), isoUtc(deleted.deletedAt().value()));
  EXPECT_TRUE(rows[5].payload.isNull(QStringLiteral("deleted_at"))) << "a restore sends the cleared mark";
  QStringList actions;
  for (const auto& r : rows)
    if (r.table == QStringLiteral("edit_logs")) actions << r.payload.str(QStringLiteral("action"));
  // The insert is absent here because it was made without a ChangeLog.
  EXPECT_EQ(actions, (QStringList{"edit", "delete", "restore"}));

  // A missing row: nothing is written, nothing queued.
  db::TagsCompanion ghost;
  ghost.id = QStringLiteral("nope");
  ghost.name = QStringLiteral("x");
  // The error has to leave the transaction call as well, so the caller learns that the row was
  // missing.
  EXPECT_THROW(db->transaction([&] { tx.update<db::TagsTable>(ghost); }), AppError);
  EXPECT_THROW(db->transaction([&] { tx.softDelete<db::TagsTable>(QStringLiteral("nope"), QStringLiteral("u")); }), AppError);
  EXPECT_EQ(queued().size(), 7u);
}

TEST_F(RepoWrite, EveryQueuingWriteRefusesToRunOutsideATransaction) {
  OutboxTx tx(*db);
  db::TagsCompanion rename;
  rename.id = QStringLiteral("t1");
  rename.name = QStringLiteral("Gold");
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"insert", [&] { tx.insert<db::TagsTable>(vip()); }},
      {"upsert", [&] { tx.upsert<db::TagsTable>(vip()); }},
      {"update", [&] { tx.update<db::TagsTable>(rename); }},
      {"softDelete", [&] { tx.softDelete<db::TagsTable>(QStringLiteral("t1"), QStringLiteral("u")); }},
      {"restore", [&] { tx.restore<db::TagsTable>(QStringLiteral("t1")); }},
      {"queueOutbox", [&] { tx.queueOutbox(QStringLiteral("tags"), QStringLiteral("t1"), Payload()); }},
      {"writeEditLog", [&] { tx.writeEditLog({QStringLiteral("create"), QStringLiteral("u"), QStringLiteral("b"), QStringLiteral("r"), QStringLiteral("tags"), {}, {}, {}}); }},
      {"queueNotification", [&] { tx.queueNotification({QStringLiteral("b"), Payload(), QStringLiteral("reminder"), QStringLiteral("T"), QStringLiteral("u"), {}}); }},
  };
  // The row must exist first, so that update, softDelete and restore have a target and can be
  // refused only for the missing transaction. A plain insert is used because it leaves the outbox
  // empty for the counts below.
  db->transaction([&] { rows::insert<db::TagsTable>(db->connection(), vip()); });
  for (const auto& [name, write] : cases) {
    try {
      write();
      ADD_FAILURE() << name << " ran outside a transaction";
    } catch (const AppError& e) {
      // The code is compared, not just the type, since a missing row also raises AppError and
      // would otherwise pass for the refusal.
      EXPECT_EQ(e.code(), QStringLiteral("no_transaction")) << name;
    }
  }
  // A refusal must come before the first write. A check made after storing the row would leave a
  // trace in one of these tables, or turn VIP into Gold.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM edit_logs")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM notifications")), 0);
  EXPECT_EQ(storedTag(QStringLiteral("t1")).name(), QStringLiteral("VIP"));
}

TEST_F(RepoWrite, ARefusedCompanionIsNamedByItsOwnTextAndNothingIsWritten) {
  OutboxTx tx(*db);
  db::BusinessesCompanion incomplete;
  incomplete.name = QStringLiteral("Shop");
  // The same incomplete companion goes through the queuing insert first and the plain insert
  // second, and both must refuse it with the same message.
  for (const bool queued : {true, false}) {
    try {
      db->transaction([&] {
        if (queued) tx.insert<db::BusinessesTable>(incomplete);
        else rows::insert<db::BusinessesTable>(db->connection(), incomplete);
      });
      ADD_FAILURE() << "an insert without id and owner was accepted";
    } catch (const schema::InvalidDataError& e) {
      // The text shows the companion with its absent id as Value.absent(), then names the column
      // that lacks a value.
      EXPECT_TRUE(e.message().startsWith(QStringLiteral("Sorry, BusinessesCompanion(id: Value.absent(), "))) << e.message().toStdString();
      EXPECT_TRUE(e.message().contains(QStringLiteral("• id: This value was required, but isn't present")));
    }
  }
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses")), 0);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
}

// A preference written twice keeps the time it was first made, locally and in what
// the backend receives; only updated_at and the value move.
TEST_F(RepoWrite, APreferenceUpdateKeepsItsCreationTime) {
  ScopedVirtualTime time(1'700'000'000'000);
  // The preference belongs to this user: its row id is built from the user id and the key, which
  // is how the row is found again below.
  setLastKnownUserId(QStringLiteral("u1"));
  UserPrefs prefs(*db);
  prefs.set(QStringLiteral("theme"), QStringLiteral("dark"));
  const QDateTime created = now();
  time.advance(3'600'000);
  // Setting no value keeps the row and stores NULL in it, so the cleared preference is still sent
  // as an update.
  prefs.set(QStringLiteral("theme"), std::nullopt);
  // The user id is held outside the fixture, so it is cleared here to keep it from reaching later
  // tests.
  setLastKnownUserId(std::nullopt);

  const QString id = userPrefId(QStringLiteral("u1"), QStringLiteral("theme"));
  auto row = rows::find<db::UserSettingsTable>(db->connection(), db::UserSettingsCompanion{.id = id});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->createdAt(), created);
  EXPECT_EQ(row->updatedAt(), now());
  EXPECT_FALSE(row->value().has_value());
  const auto rows = queued();
  // Two calls to set, two outbox rows: a preference write adds no edit log.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].payload, Payload(row->toWire()));
  EXPECT_EQ(rows[1].payload.str(QStringLiteral("created_at")), isoUtc(created));
  EXPECT_TRUE(rows[1].payload.isNull(QStringLiteral("value")));
}

// Plain writes: no outbox row, whatever the table; an upsert replaces the non-key
// columns of an existing key.
TEST_F(RepoWrite, PlainWritesQueueNothing) {
  // One week and one hour after 1'700'000'000: 604'800 and 3'600 seconds.
  const QDateTime week = QDateTime::fromSecsSinceEpoch(1'700'604'800);
  const QDateTime hour = QDateTime::fromSecsSinceEpoch(1'700'003'600);
  rows::upsert<db::HomeSnoozesTable>(db->connection(), db::HomeSnoozesCompanion::insert(QStringLiteral("b"), QStringLiteral("p"), week));
  // Same business and party as above, so the earlier time must replace the later one; an upsert
  // that kept the larger value would fail here.
  rows::upsert<db::HomeSnoozesTable>(db->connection(), db::HomeSnoozesCompanion::insert(QStringLiteral("b"), QStringLiteral("p"), hour));
  rows::insert<db::TagsTable>(db->connection(), vip());
  // The key t1 is taken by now. Ignore skips the duplicate quietly, while the default on the next
  // line raises the SQLite error.
  rows::insert<db::TagsTable>(db->connection(), vip(), rows::OnConflict::Ignore);
  EXPECT_THROW(rows::insert<db::TagsTable>(db->connection(), vip()), sqlite::SqliteError);
  // The lookup goes by the business and party pair; the empty time passed here plays no part in
  // finding the row.
  auto snooze = rows::find<db::HomeSnoozesTable>(db->connection(), db::HomeSnoozesCompanion::insert(QStringLiteral("b"), QStringLiteral("p"), {}));
  ASSERT_TRUE(snooze.has_value());
  EXPECT_EQ(snooze->until(), hour);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
}

TEST_F(RepoWrite, SnoozePartyInsertsOrReplacesTheTimeOfItsPair) {
  const QString b = QStringLiteral("b1"), p = QStringLiteral("p1");
  const QDateTime base = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  db->snoozeParty(b, p, base.addSecs(604'800));
  // The next two calls each share one half of the pair with the first, so a match on the party or
  // the business alone would overwrite the wrong row.
  db->snoozeParty(b, QStringLiteral("p2"), base.addSecs(86'400));
  db->snoozeParty(QStringLiteral("b2"), p, base.addSecs(60));
  db->snoozeParty(b, p, base.addSecs(3'600));  // a shorter choice replaces the longer one
  auto until = [&](const QString& business, const QString& party) {
    auto s = db->connection().prepareUncached(QStringLiteral("SELECT until FROM home_snoozes WHERE business_id = ? AND party_id = ?"));
    s.bindAll(business, party);
    // A pair without a row gives nullopt, which can't equal an expected time, so a lost snooze
    // fails the comparison.
    return s.step() ? std::optional<qint64>(s.i64(0)) : std::nullopt;
  };
  EXPECT_EQ(until(b, p), base.addSecs(3'600).toSecsSinceEpoch());
  EXPECT_EQ(until(b, QStringLiteral("p2")), base.addSecs(86'400).toSecsSinceEpoch());
  EXPECT_EQ(until(QStringLiteral("b2"), p), base.addSecs(60).toSecsSinceEpoch());
  // Four calls but three distinct pairs, so the repeated one replaced its row instead of adding
  // another.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM home_snoozes")), 3);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0) << "snoozes stay on this device";
}

}  // namespace
