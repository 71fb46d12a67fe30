// What the writers of the staff and portal tables leave in their rows: one attendance row
// per employee and day that later marks replace and bring back, days held as local
// midnight, an offer's cleared details stored as NULL, and visibility rows under the id
// every device derives for the switch.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/people_capital_rules.h"
#include "core/db/tables/portal_rules.h"
#include "core/repos/employee_repo.h"
#include "core/repos/offer_repo.h"
#include "core/repos/visibility_repo.h"
#include "core/util/clock.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane {
namespace ppwrites {

QString s(const char* t) { return QString::fromUtf8(t); }

class PeoplePortalWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::openNewDb(test::testDir() + s("/people_portal_writes.sqlite"));
    run(s("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'o', 0, 0)"));
  }
  void TearDown() override {
    if (db) db->close();
  }
  template <typename... A>
  void run(const QString& sql, const A&... args) {
    db->connection().run(sql, args...);
  }
  template <typename... A>
  qint64 count(const QString& sql, const A&... args) {
    return query::scalar<qint64>(db->connection(), sql, args...);
  }
  Payload lastOutbox(const char* table) {
    return Payload::parse(query::scalar<QString>(
        db->connection(), s("SELECT payload_json FROM outbox WHERE table_name = ? ORDER BY seq DESC LIMIT 1"), s(table)));
  }
  static QDateTime at(int day, int hour, int minute = 0) { return QDateTime(QDate(2024, 3, day), QTime(hour, minute)); }

  ScopedVirtualTime clock{QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc()).toMSecsSinceEpoch()};
  std::unique_ptr<AppDb> db;
};

TEST_F(PeoplePortalWrites, AnAttendanceDayIsOneRowThatLaterMarksReplaceAndBringBack) {
  run(s("INSERT INTO employees (id, business_id, name, created_at, updated_at) VALUES ('e1', 'biz', 'Asif', 0, 0)"));
  EmployeeRepo repo(*db);
  const db::Employee e = *repo.getEmployee(s("e1"));
  const QString id = attendanceIdFor(s("e1"), QDate(2024, 3, 5));
  auto stored = [&] { return *query::queryOne<db::EmployeeAttendancesTable>(db->connection(), s("SELECT * FROM employee_attendance WHERE id = ?"), id); };

  // Marked late in the day with times, then again in the morning as a half day without them.
  repo.markDay(s("o"), at(5, 15, 30), e, {s("present"), at(5, 9), at(5, 17), std::nullopt, 480, 30, s("late")});
  repo.markDay(s("o"), at(5, 9), e, {s("half"), std::nullopt, std::nullopt, std::nullopt, 240, std::nullopt, std::nullopt});
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM employee_attendance")), 1);
  db::EmployeeAttendance row = stored();
  EXPECT_EQ(row.day(), at(5, 0)) << "the day is held as local midnight, whatever time it was marked";
  EXPECT_EQ(row.status(), s("half"));
  EXPECT_FALSE(row.inAt());
  EXPECT_FALSE(row.outAt());
  EXPECT_EQ(row.minutes(), 240);
  EXPECT_FALSE(row.overtimeMinutes());
  EXPECT_FALSE(row.note());

  repo.clearDay(s("o"), at(5, 20), e);
  ASSERT_TRUE(stored().deletedAt());
  EXPECT_EQ(stored().deletedBy(), s("o"));

  clock.advance(60'000);
  repo.markDay(s("m"), at(5, 11), e, {s("absent"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM employee_attendance")), 1);
  row = stored();
  EXPECT_EQ(row.status(), s("absent"));
  EXPECT_FALSE(row.deletedAt());
  EXPECT_FALSE(row.deletedBy()) << "a day marked again is live, with no one named as its deleter";
  EXPECT_EQ(row.updatedAt(), fromUnixSeconds(clock.nowMs() / 1000));
  const Payload pushed = lastOutbox("employee_attendance");
  EXPECT_TRUE(pushed.isNull("deleted_at"));
  EXPECT_TRUE(pushed.isNull("deleted_by"));
  EXPECT_EQ(pushed.str("day"), s("2024-03-05"));

  // A pay line given late in the evening is dated that day's midnight too.
  const auto txn = repo.addTxn(s("o"), 1500, s("biz"), e, EmployeeTxnKind::fine, at(6, 23, 59));
  ASSERT_TRUE(txn);
  EXPECT_EQ(repo.getTxn(*txn)->txDate(), at(6, 0));
}

TEST_F(PeoplePortalWrites, AnOfferWhoseDetailsAreClearedStoresAndPushesNull) {
  OfferRepo repo(*db);
  run(s("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('pr1', 'biz', 'Soap', 0, 0)"));
  const QString id = repo.create(s("o"), s("biz"), s("10% off"), at(30, 0), s("pr1"), at(1, 0), s("Eid sale"));
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM offers WHERE id = ? AND product_id = 'pr1' AND discount IS NOT NULL AND "
                    "starts_at IS NOT NULL AND ends_at IS NOT NULL AND is_active = 1"),
                  id),
            1);
  ASSERT_TRUE(repo.update(std::nullopt, std::nullopt, true, id, std::nullopt, std::nullopt, s("Eid sale")).ok());
  EXPECT_EQ(count(s("SELECT COUNT(*) FROM offers WHERE id = ? AND product_id IS NULL AND discount IS NULL AND "
                    "starts_at IS NULL AND ends_at IS NULL AND is_active = 1"),
                  id),
            1);
  const Payload pushed = lastOutbox("offers");
  for (const char* key : {"product_id", "discount", "starts_at", "ends_at"})
    EXPECT_TRUE(pushed.has(key) && pushed.isNull(key)) << key << ": the backend must learn that it was cleared";
}

TEST_F(PeoplePortalWrites, VisibilityRowsTakeTheIdOfTheirSwitchAndTarget) {
  // Expected values are UUID v5 (URL namespace) of the seed texts, computed independently.
  struct Case {
    const char* seed;
    const char* scope;
    std::optional<QString> tag, party;
    const char* expected;
  };
  const Case cases[] = {
      {"qirvane:cvs:biz-1:all::alert_payments", "all", std::nullopt, std::nullopt, "7f1b7728-635f-5c23-a005-4df6911581ef"},
      // The ids a caller happens to hold never enter the id of a switch for everyone.
      {"qirvane:cvs:biz-1:all::alert_payments", "all", s("tag-3"), s("party-9"), "7f1b7728-635f-5c23-a005-4df6911581ef"},
      {"qirvane:cvs:biz-1:tag:tag-3:show_products", "tag", s("tag-3"), s("party-9"),
       "ab42c493-794e-5d78-a488-970e5dd2bd53"},
      {"qirvane:cvs:biz-1:party:party-9:show_item", "party", s("tag-3"), s("party-9"),
       "df6677b0-3280-5174-bd12-57cb55f0d8a2"},
  };
  for (const Case& c : cases) {
    const QString key = s(c.seed).section(QLatin1Char(':'), -1);
    EXPECT_EQ(visibilitySettingIdFor(s("biz-1"), s(c.scope), c.tag, c.party, key), s(c.expected)) << c.seed;
  }

  // The rows the settings screens write sit under those same ids.
  VisibilityRepo repo(*db);
  repo.setVisibility(s("o"), s("biz-1"), s("alert_payments"), s("all"), false);
  repo.setVisibility(s("o"), s("biz-1"), s("show_products"), s("tag"), false, std::nullopt, s("tag-3"));
  repo.setVisibility(s("o"), s("biz-1"), s("show_item"), s("party"), false, s("party-9"));
  for (const Case& c : {cases[0], cases[2], cases[3]})
    EXPECT_EQ(count(s("SELECT COUNT(*) FROM customer_visibility_settings WHERE id = ? AND value = 0"), s(c.expected)), 1)
        << c.seed;
}

}  // namespace ppwrites
}  // namespace qirvane
