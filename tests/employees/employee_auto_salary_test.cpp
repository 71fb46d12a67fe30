// The start-up salary pass: what it reports, that a missing-attendance period is told
// once, and that a second visit writes nothing more.
#include "wallets/wallet_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/repos/employee_repo.h"
#include "core/util/time_util.h"
#include "features/employees/employee_auto_salary_pass.h"

namespace qirvane {
namespace {

class AutoSalaryPassTest : public test::WalletFixture {
 protected:
  AutoSalarySkipped skip(const QString& id, const QString& key, const QString& name) { return {id, key, name}; }
  QList<SalaryNotice> run() {
    QList<SalaryNotice> said;
    auto pass = postAutoSalaries(container.get(), [&](const SalaryNotice& n) { said.append(n); });
    bool done = false;
    [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
      co_await t;
      flag = true;
    }(std::move(pass), done);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
    return said;
  }
};

TEST_F(AutoSalaryPassTest, NoticesForOneManyAndMissingAttendance) {
  const Strings& en = *container->read(stringsProvider);
  AutoSalaryResult none;
  EXPECT_TRUE(autoSalaryNotices(en, none, {}, "PKR").isEmpty());
  AutoSalaryResult one;
  one.created = {{250000, "e1", "Bilal", "t1"}};
  const auto n1 = autoSalaryNotices(en, one, {}, "PKR");
  ASSERT_EQ(n1.size(), 1);
  EXPECT_EQ(n1[0].title, "Salary written");
  EXPECT_TRUE(n1[0].body.startsWith(QStringLiteral("Bilal \u2014 "))) << n1[0].body.toStdString();
  EXPECT_EQ(n1[0].route, "/employee/e1");
  AutoSalaryResult three;
  three.created = {{1, "e1", "A", "t1"}, {2, "e2", "B", "t2"}, {3, "e1", "A", "t3"}};
  // Two periods of one employee name him once.
  const auto n3 = autoSalaryNotices(en, three, {skip("e4", "k1", "Sana"), skip("e4", "k2", "Sana"), skip("e5", "k3", "Usman")}, "PKR");
  ASSERT_EQ(n3.size(), 2);
  EXPECT_EQ(n3[0].body, "3 salaries written");
  EXPECT_EQ(n3[0].route, "/employees");
  EXPECT_EQ(n3[1].title, "Attendance missing");
  EXPECT_EQ(n3[1].body, QStringLiteral("No attendance for Sana, Usman \u2014 mark his days first"));
  EXPECT_EQ(n3[1].route, "/attendance");
}

TEST_F(AutoSalaryPassTest, SkipsAreToldOnceAndTheNewest120Kept) {
  EXPECT_TRUE(unsaidSalarySkips(*db, {}).isEmpty());
  EXPECT_FALSE(db->getSetting("emp_auto_skip_said").has_value());
  db->setSetting("emp_auto_skip_said", "{not json");  // unreadable counts as nothing said
  const auto first = unsaidSalarySkips(*db, {skip("e", "a", "X"), skip("e", "b", "X")});
  EXPECT_EQ(first.size(), 2);
  const auto again = unsaidSalarySkips(*db, {skip("e", "b", "X"), skip("e", "c", "X")});
  ASSERT_EQ(again.size(), 1);
  EXPECT_EQ(again[0].key, "c");
  EXPECT_EQ(*db->getSetting("emp_auto_skip_said"), R"(["a","b","c"])");
  QList<AutoSalarySkipped> many;
  for (int i = 0; i < 130; ++i) many.append(skip("e", QStringLiteral("k%1").arg(i), "X"));
  EXPECT_EQ(unsaidSalarySkips(*db, many).size(), 130);
  const QJsonArray kept = QJsonDocument::fromJson(db->getSetting("emp_auto_skip_said")->toUtf8()).array();
  ASSERT_EQ(kept.size(), 120);
  EXPECT_EQ(kept.first().toString(), "k10");
  EXPECT_EQ(kept.last().toString(), "k129");
}

TEST_F(AutoSalaryPassTest, WritesDueSalariesOnceAndSaysMissingAttendanceOnce) {
  // Only the owner's device writes, once the staff tables have been pulled.
  db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 0, 0)");
  for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"}) db->setCursor(t, QDateTime::currentDateTime());
  const QDate today = QDate::currentDate();
  const qint64 joined = toUnixSeconds(QDateTime(today.addMonths(-3).addDays(-today.day() + 1), QTime(0, 0)));
  db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, pay_day, joining_date, "
                       "created_at, updated_at) VALUES ('m', 'biz', 'Bilal', 'monthly', 3000000, 1, 1, ?, 0, 0)",
                       joined);
  db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, joining_date, "
                       "created_at, updated_at) VALUES ('d', 'biz', 'Sana', 'daily', 100000, 1, ?, 0, 0)",
                       toUnixSeconds(QDateTime(today.addDays(-3), QTime(0, 0))));
  const auto first = run();
  const qint64 written = count("SELECT COUNT(*) FROM employee_txns WHERE employee_id = 'm' AND auto = 1");
  EXPECT_GE(written, 2);
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0].body, QStringLiteral("%1 salaries written").arg(written));
  EXPECT_EQ(first[1].body, QStringLiteral("No attendance for Sana \u2014 mark his days first"));
  // The next visit finds nothing new to write and nothing new to tell.
  EXPECT_TRUE(run().isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE employee_id = 'm' AND auto = 1"), written);
  // Without a signed-in user nothing is written.
  db->connection().run("DELETE FROM employee_txns");
  forgetLastKnownUserId();
  EXPECT_TRUE(run().isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns"), 0);
}

}  // namespace
}  // namespace qirvane
