// The start-up salary pass: what it reports, that a missing-attendance period is told
// once, that a second visit writes nothing more, that a changed salary kind pays the
// new way from then on, and that the splash runs it at every start.
#include "wallets/wallet_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/account/account_store.h"
#include "core/account/token_store.h"
#include "core/repos/employee_repo.h"
#include "core/sync/sync_providers.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/employees/employee_auto_salary_pass.h"
#include "features/splash/splash_screen.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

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
    EXPECT_TRUE(test::waitFor([&] { return done; }));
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

// A monthly employee made daily: the months paid before stay as they were, and from
// then on each day is paid by its own attendance, the unmarked days told as skipped.
TEST_F(AutoSalaryPassTest, AChangedSalaryKindPaysTheNewWayAndLeavesWhatWasPaid) {
  VirtualTime clock;
  clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)).toMSecsSinceEpoch());
  Clock::setCurrent(&clock);
  db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 0, 0)");
  for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"}) db->setCursor(t, QDateTime::currentDateTime());
  db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, pay_day, half_day_bp, "
                       "joining_date, created_at, updated_at) VALUES ('k', 'biz', 'Kamran', 'monthly', 3000000, 1, 1, 5000, ?, 0, 0)",
                       toUnixSeconds(QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
  EmployeeRepo& staff = container->read(employeeRepoProvider);
  const auto paid = [&] {
    return text("SELECT IFNULL(GROUP_CONCAT(x, ' '), '') FROM (SELECT date(period_start, 'unixepoch', 'localtime') || '=' || "
                "amount_paisa || ':' || json_extract(basis_json, '$.kind') AS x FROM employee_txns WHERE employee_id = 'k' "
                "AND auto = 1 AND deleted_at IS NULL ORDER BY period_start)");
  };
  const AutoSalaryResult monthly = staff.postAutoSalary("biz", "u1");
  EXPECT_EQ(monthly.created.size(), 2);
  EXPECT_EQ(paid(), "2026-01-01=3000000:monthly 2026-02-01=3000000:monthly");

  db->connection().run("UPDATE employees SET salary_kind = 'daily', salary_paisa = 100000 WHERE id = 'k'");
  const auto kamran = *staff.getEmployee("k");
  staff.markDay("u1", QDateTime(QDate(2026, 3, 5), QTime(0, 0)), kamran, AttendanceMark{"present"});
  staff.markDay("u1", QDateTime(QDate(2026, 3, 7), QTime(0, 0)), kamran, AttendanceMark{"half"});
  const AutoSalaryResult daily = staff.postAutoSalary("biz", "u1");
  ASSERT_EQ(daily.created.size(), 2);
  EXPECT_EQ(paid(), "2026-01-01=3000000:monthly 2026-02-01=3000000:monthly 2026-03-05=100000:daily 2026-03-07=50000:daily");
  // The last twelve days up to yesterday: ten of them without a mark.
  EXPECT_EQ(daily.skipped.size(), 10);
  EXPECT_EQ(daily.skipped.first().key, autoSalaryIdFor("k", QDate(2026, 2, 26)));
  EXPECT_EQ(daily.skippedNames, QStringList{"Kamran"});
  EXPECT_TRUE(staff.postAutoSalary("biz", "u1").created.isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE employee_id = 'k'"), 4);
  Clock::setCurrent(nullptr);
}

// A daily employee paid for the 1st of a month and then made monthly: that month is
// still paid in full (the day's line and the month's share their first day), once; a
// change between daily and hourly pays no day twice.
TEST_F(AutoSalaryPassTest, AMonthStartingOnAPaidDayIsStillPaid) {
  VirtualTime clock;
  clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(12, 0)).toMSecsSinceEpoch());
  Clock::setCurrent(&clock);
  db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 0, 0)");
  for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"}) db->setCursor(t, QDateTime::currentDateTime());
  db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, pay_day, half_day_bp, "
                       "joining_date, created_at, updated_at) VALUES ('d', 'biz', 'Danish', 'daily', 100000, 1, 1, 5000, ?, 0, 0)",
                       toUnixSeconds(QDateTime(QDate(2026, 2, 27), QTime(0, 0))));
  EmployeeRepo& staff = container->read(employeeRepoProvider);
  const auto paid = [&] {
    return text("SELECT IFNULL(GROUP_CONCAT(x, ' '), '') FROM (SELECT date(period_start, 'unixepoch', 'localtime') || '..' || "
                "date(period_end, 'unixepoch', 'localtime') || '=' || amount_paisa AS x FROM employee_txns WHERE employee_id = 'd' "
                "AND auto = 1 AND deleted_at IS NULL ORDER BY period_start, period_end)");
  };
  staff.markDay("u1", QDateTime(QDate(2026, 3, 1), QTime(0, 0)), *staff.getEmployee("d"), AttendanceMark{"present"});
  ASSERT_EQ(staff.postAutoSalary("biz", "u1").created.size(), 1);
  EXPECT_EQ(paid(), "2026-03-01..2026-03-01=100000");

  // Hourly for a day: the 1st stays paid once.
  db->connection().run("UPDATE employees SET salary_kind = 'hourly' WHERE id = 'd'");
  EXPECT_TRUE(staff.postAutoSalary("biz", "u1").created.isEmpty());

  db->connection().run("UPDATE employees SET salary_kind = 'monthly', salary_paisa = 3000000 WHERE id = 'd'");
  clock.setNow(QDateTime(QDate(2026, 4, 2), QTime(12, 0)).toMSecsSinceEpoch());
  const AutoSalaryResult month = staff.postAutoSalary("biz", "u1");
  ASSERT_EQ(month.created.size(), 1);
  EXPECT_NE(month.created.first().txnId, autoSalaryIdFor("d", QDate(2026, 3, 1)));
  EXPECT_EQ(paid(), "2026-03-01..2026-03-01=100000 2026-03-01..2026-03-31=3000000");
  // The line of the day keeps its id; a second run writes nothing.
  EXPECT_EQ(count(QString("SELECT COUNT(*) FROM employee_txns WHERE id = '%1'").arg(autoSalaryIdFor("d", QDate(2026, 3, 1)))), 1);
  EXPECT_TRUE(staff.postAutoSalary("biz", "u1").created.isEmpty());
  Clock::setCurrent(nullptr);
}

// Every start runs the pass from the splash: the first writes what fell due and hands
// its notices to the push layer; the next start writes and tells nothing more.
TEST_F(AutoSalaryPassTest, TheSplashRunsItAtEveryStart) {
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(test::testDir() + QStringLiteral("/t.json")));
  test::FakeBackendClient backend;
  BackendSession session;
  session.user.id = QStringLiteral("u1");
  backend.restoreSession(session);
  setBackendClient(&backend);
  db->connection().run("INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', 0, 0)");
  for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"}) db->setCursor(t, QDateTime::currentDateTime());
  const QDate today = QDate::currentDate();
  db->connection().run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, pay_day, joining_date, "
                       "created_at, updated_at) VALUES ('m', 'biz', 'Bilal', 'monthly', 3000000, 1, 1, ?, 0, 0)",
                       toUnixSeconds(QDateTime(today.addMonths(-2).addDays(1 - today.day()), QTime(0, 0))));
  QStringList told;
  SyncEngine* engine = container->read(syncEngineProvider).engine.get();
  ASSERT_TRUE(engine);
  RealtimeService* rt = container->read(realtimeServiceProvider).service.get();
  ASSERT_TRUE(rt);
  rt->showArrivedNotification = [&](const QString& title, const QString& body, const QString& kind, const Payload& data,
                                    const std::optional<QString>&, const QString&) {
    told << title + " / " + body + " / " + kind + " / " + data.str("route");
  };
  const auto boot = [&] {
    db->deleteSetting("country");
    SplashScreen splash(*container);
    splash.resize(390, 844);
    splash.show();
    // The decision starts the pass, then writes the country of a fresh database.
    EXPECT_TRUE(test::waitFor([&] { return db->getSetting("country").has_value(); }));
    EXPECT_TRUE(test::waitFor([&] { return count("SELECT COUNT(*) FROM employee_txns WHERE auto = 1") == 2; }));
    // The sync runs it started end against this backend.
    EXPECT_TRUE(test::waitFor([&] { return !engine->isRunning(); }, 20000));
    settle();
  };
  boot();
  EXPECT_EQ(told, QStringList{"Salary written / 2 salaries written / employee_salary / /employees"});
  told.clear();
  boot();
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_txns WHERE auto = 1"), 2);
  EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
  rt->showArrivedNotification = nullptr;
  // The boot's sync engine goes before the backend it talks to.
  container.reset();
  setBackendClient(nullptr);
  AccountStore::resetProcessStore();
  RefreshTokenStore::setCurrent(nullptr);
}

}  // namespace
}  // namespace qirvane
