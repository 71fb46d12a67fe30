// A group's deletion and a member's leaving, a khata's removed field values and a
// customer's cleared rules each carry one stamp even while the clock runs on between
// the writes; a khata's private note keeps its first creation and takes a
// writer when the stored row came without one.
#include "ledger_fixture.h"

#include <functional>

#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/visibility_repo.h"
#include "db/tables/khata_groups.h"

namespace qirvane {
namespace {

// Every reading of the time moves it on by 0.7 s, so writes that each read the clock
// land in different seconds.
struct RunningClock : Clock {
  explicit RunningClock(qint64 start) : ms(start) {}
  mutable qint64 ms;
  qint64 nowMs() const override { return ms += 700; }
};

class GroupStamp : public test::LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    khata("k2", "p1", 8);
    khata("k3", "p1", 9);
    run("INSERT INTO custom_field_defs (id, business_id, scope, label, type, created_at, updated_at) VALUES "
        "('A', 'biz', 'khata', 'A', 'text', 0, 0), ('B', 'biz', 'khata', 'B', 'text', 0, 0), ('C', 'biz', 'khata', 'C', 'text', 0, 0)");
  }
  void TearDown() override {
    Clock::setCurrent(&clock);
    LedgerFixture::TearDown();
  }
  qint64 stamps(const QString& groupId) {
    return count("SELECT COUNT(DISTINCT t) FROM (SELECT deleted_at AS t FROM khata_groups WHERE id = ?1 "
                 "UNION ALL SELECT deleted_at FROM khata_group_members WHERE group_id = ?1 AND deleted_at IS NOT NULL)",
                 groupId);
  }
};

TEST_F(GroupStamp, DeletingAndLeavingShareOneStamp) {
  KhataGroupRepo repo(*db, &approvals);
  const QString g = repo.create("biz", "owner", "VIP");
  repo.addKhatas("biz", g, "owner", {"k1", "k2", "k3"}, false);
  repo.setHidden(*money::rowById<db::KhataGroupsTable>(*db, g), true);
  RunningClock running(clock.nowMs());
  Clock::setCurrent(&running);

  repo.removeKhatas(g, {"k1", "k2"}, "owner", false);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT deleted_at) FROM khata_group_members WHERE group_id = ? AND deleted_at IS NOT NULL", g), 1);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT updated_at) FROM khatas WHERE id IN ('k1', 'k2')"), 1);

  repo.addKhatas("biz", g, "owner", {"k1"}, false);
  repo.remove(*money::rowById<db::KhataGroupsTable>(*db, g), "owner");
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_group_members WHERE group_id = ? AND deleted_at IS NULL", g), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_group_members m JOIN khata_groups g ON g.id = m.group_id "
                  "WHERE m.group_id = ? AND m.deleted_at = g.deleted_at", g),
            2)
      << "the two members left with the group carry its stamp";
  EXPECT_EQ(count("SELECT COUNT(DISTINCT updated_at) FROM khatas WHERE id IN ('k1', 'k3')"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM khatas WHERE in_hidden_group = 1"), 0);
}

TEST_F(GroupStamp, RemovedFieldValuesAndClearedRulesShareOneStamp) {
  KhataRepo khatas(*db, ports);
  VisibilityRepo rules(*db);
  khatas.saveKhataFieldValues("owner", "biz", "k1", {{"A", "1"}, {"B", "2"}, {"C", "3"}});
  for (const char* key : {"show_products", "show_item", "show_description"})
    rules.setVisibility("owner", "biz", QString::fromUtf8(key), "party", false, QStringLiteral("p1"));
  RunningClock running(clock.nowMs());
  Clock::setCurrent(&running);
  const struct {
    const char* name;
    std::function<void()> act;
    const char* stamps;
    qint64 cleared;
  } cases[] = {
      {"field values", [&] { khatas.saveKhataFieldValues("owner", "biz", "k1", {{"C", "3"}}, {"A", "B", "C"}); },
       "SELECT COUNT(*), COUNT(DISTINCT deleted_at), COUNT(DISTINCT updated_at) FROM custom_field_values "
       "WHERE deleted_at IS NOT NULL",
       2},
      {"customer rules", [&] { rules.clearPartyOverrides("biz", "p1", "owner"); },
       "SELECT COUNT(*), COUNT(DISTINCT deleted_at), COUNT(DISTINCT updated_at) FROM customer_visibility_settings "
       "WHERE deleted_at IS NOT NULL",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    const auto row = query::queryMapped<QList<qint64>>(
        db->connection(), QString::fromUtf8(c.stamps),
        [](const sqlite::Statement& st) { return QList<qint64>{st.i64(0), st.i64(1), st.i64(2)}; });
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0], (QList<qint64>{c.cleared, 1, 1}));
  }
}

class NoteRow : public test::LedgerFixture {};

TEST_F(NoteRow, KeepsItsFirstCreationAndTakesAMissingWriter) {
  KhataRepo khatas(*db, ports);
  struct Case {
    const char* name;
    const char* seed;  // the stored row before the write, or none
    const char* note;
    qint64 createdAt;  // expected, seconds; -1: the time of the write
    const char* createdBy;
    bool live;
  };
  const qint64 nowSec = toUnixSeconds(now());
  const Case cases[] = {
      {"new note", nullptr, " Pays on Fridays ", -1, "owner", true},
      {"blanked note revived", "INSERT INTO khata_private_notes (id, business_id, khata_id, note, created_at, created_by, "
                               "updated_at, deleted_at, deleted_by) VALUES ('k1', 'biz', 'k1', NULL, 100, 'first', 100, 200, 'first')",
       "again", 100, "first", true},
      {"pulled without a writer", "INSERT INTO khata_private_notes (id, business_id, khata_id, note, created_at, created_by, "
                                  "updated_at) VALUES ('k1', 'biz', 'k1', 'old', 100, NULL, 100)",
       "new", 100, "owner", true},
      {"blanked", "INSERT INTO khata_private_notes (id, business_id, khata_id, note, created_at, created_by, updated_at) "
                  "VALUES ('k1', 'biz', 'k1', 'old', 100, 'first', 100)",
       "   ", 100, "first", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("DELETE FROM khata_private_notes");
    if (c.seed) run(c.seed);
    const qint64 queued = outbox("khata_private_notes");
    khatas.setPrivateNote("biz", "k1", "owner", QString::fromUtf8(c.note));
    EXPECT_EQ(outbox("khata_private_notes"), queued + 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM khata_private_notes"), 1);
    EXPECT_EQ(count("SELECT created_at FROM khata_private_notes WHERE id = 'k1'"), c.createdAt < 0 ? nowSec : c.createdAt);
    EXPECT_EQ(query::scalar<QString>(db->connection(), "SELECT created_by FROM khata_private_notes WHERE id = 'k1'"),
              QString::fromUtf8(c.createdBy));
    EXPECT_EQ(khatas.privateNote("k1").has_value(), c.live);
    if (c.live) {
      EXPECT_EQ(khatas.privateNote("k1")->note(), QString::fromUtf8(c.note).trimmed());
    }
    const QString payload = query::scalar<QString>(
        db->connection(), "SELECT payload_json FROM outbox WHERE table_name = 'khata_private_notes' ORDER BY rowid DESC LIMIT 1");
    EXPECT_EQ(payload.contains(QStringLiteral("\"created_by\":\"") + QString::fromUtf8(c.createdBy) + '"'), true) << payload.toStdString();
    EXPECT_EQ(payload.contains(QStringLiteral("\"deleted_at\":null")), c.live) << payload.toStdString();
  }
}

}  // namespace
}  // namespace qirvane
