/*
 * Checks which reminders count as the user's own note to self: isMyReminder is asked about rows
 * written straight into a fresh database. The answer is true only for a live, untagged row of kind
 * "self"; everything else, a failed read included, is false.
 */
#include <gtest/gtest.h>

#include "core/db/app_db.h"
#include "core/reminders/my_reminder.h"
#include "support/await.h"
#include "support/test_env.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class MyReminderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/my_reminder.sqlite"_s, u"my_reminder"_s);
    ASSERT_TRUE(db);
  }
  // An empty QVariant is stored as NULL, so it stands for "no tag" or "not deleted".
  void add(const QString& id, const QString& kind, const QVariant& tag, const QVariant& deletedAt) {
    db->connection().run(
        u"INSERT INTO reminders (id, created_at, updated_at, deleted_at, business_id, kind, due_at, tag) "
        u"VALUES (?, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?, 'b1', ?, '2025-02-01T00:00:00.000Z', ?)"_s,
        id, deletedAt, kind, tag);
  }
  std::unique_ptr<AppDb> db;
};

TEST_F(MyReminderTest, OnlyALiveUntaggedNoteToSelf) {
  add(u"mine"_s, u"self"_s, QVariant(), QVariant());
  add(u"deleted"_s, u"self"_s, QVariant(), u"2025-01-05T00:00:00.000Z"_s);
  add(u"tagged"_s, u"self"_s, u"zakat"_s, QVariant());
  // The rows after "mine" each break one condition, and "nobody" is never added, so an unknown id
  // is covered too.
  add(u"khata"_s, u"khata"_s, QVariant(), QVariant());
  struct Case {
    QString id;
    bool mine;
  };
  for (const Case& c : {Case{u"mine"_s, true}, Case{u"deleted"_s, false}, Case{u"tagged"_s, false},
                        Case{u"khata"_s, false}, Case{u"nobody"_s, false}})
    EXPECT_EQ(test::await(isMyReminder(*db, c.id)), c.mine) << c.id.toStdString();
}

TEST_F(MyReminderTest, AFailedReadIsFalse) {
  add(u"mine"_s, u"self"_s, QVariant(), QVariant());
  // Without the table the query itself fails, which is a different path from finding no row.
  db->connection().exec(u"DROP TABLE reminders"_s);
  EXPECT_FALSE(test::await(isMyReminder(*db, u"mine"_s)));
}

}  // namespace
}  // namespace qirvane
