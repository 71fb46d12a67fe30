// One employee's month of attendance: the month bar's limits, the counts and hours of the
// card, and what an attendance-based month comes to (weekly rates taken to the month).
#include "wallets/wallet_fixture.h"

#include <QToolButton>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/repos/employee_repo.h"
#include "core/util/clock.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_month_grid.h"
#include "features/employees/employees_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;
using db::EmployeeAttendance;

// Builds the row in memory, so the rules can be tested with no database. The constructor's
// arguments are positional, and only the salary kind, the rate and the two attendance flags vary
// between cases; every other value stays fixed.
Employee termsRow(const QString& kind, qint64 rate, bool attendanceBased, bool absentDeduct) {
  const QDateTime t0 = QDateTime::fromSecsSinceEpoch(0);
  return Employee("e", t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt, "E",
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt, kind, rate, std::nullopt, false, attendanceBased, absentDeduct, 0, 5000, 480, 10000,
                  std::nullopt, std::nullopt, true, "active", std::nullopt, "[]", 0);
}

TEST(StaffMonthRules, WhatTheMonthComesTo) {
  // A 28-day month keeps the sums whole: 2,800,000 over 28 days is 100,000 a day, so two absences
  // cut 200,000, and a weekly 700,000 taken four times is 2,800,000.
  const QDate feb(2025, 2, 1);  // 28 days
  EmployeeMonthTally none;
  EmployeeMonthTally twoAbsent;
  twoAbsent.absent = 2;
  struct Case {
    const char* name;
    Employee e;
    EmployeeMonthTally tally;
    // nullopt means the rules should give no figure at all, which is different from a figure of
    // zero. The deducted value is not compared in that case.
    std::optional<qint64> amount;
    qint64 deducted;
  };
  const Case cases[] = {
      {"monthly, nothing marked: the full rate", termsRow("monthly", 3'000'000, true, true), none, 3'000'000, 0},
      {"monthly, two absences cut", termsRow("monthly", 2'800'000, true, true), twoAbsent, 2'600'000, 200'000},
      {"absences not cut without the rule", termsRow("monthly", 2'800'000, true, false), twoAbsent, 2'800'000, 0},
      // A week's 7,000 over February's 28 days is 28,000 for the month.
      {"weekly taken to the month", termsRow("weekly", 700'000, true, true), none, 2'800'000, 0},
      {"not attendance-based: no figure", termsRow("monthly", 3'000'000, false, true), none, std::nullopt, 0},
      {"no salary: no figure", termsRow("monthly", 0, true, true), none, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto worth = employeeMonthWorth(c.e, c.tally, feb);
    // Must be an ASSERT: both optionals are dereferenced below. A mismatch ends the whole test, so
    // later cases do not run, while the EXPECTs let the loop go on.
    ASSERT_EQ(worth.has_value(), c.amount.has_value());
    if (!worth) continue;
    EXPECT_EQ(worth->amountPaisa, *c.amount);
    EXPECT_EQ(worth->deductedPaisa, c.deducted);
  }
}

class StaffMonthGrid : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    // The database pointer gets a deleter that does nothing, because the fixture keeps ownership
    // and a second delete would crash. The permission lambda copies the shared pointer, not the
    // set, so a key inserted later is seen the next time the provider is evaluated.
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith(
            [denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
    // Makes May 2025 the current month for every grid opened afterwards; the titles and the limit
    // on stepping forward depend on it.
    clock_.setNow(QDateTime(QDate(2025, 5, 20), QTime(11, 0)).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
  }
  void TearDown() override {
    WalletFixture::TearDown();
    // The current clock is held by pointer and clock_ is a member of the fixture, so it has to be
    // unhooked before the fixture is destroyed.
    Clock::setCurrent(nullptr);
  }
  EmployeeRepo& repo() { return container->read(employeeRepoProvider); }
  // Returns the row as read back from the repo, not the input. The id is always "h", which the
  // tests use to fetch the row again, so each test hires once.
  Employee hire(SalaryKind kind, qint64 rate, bool attendanceBased) {
    NewEmployee e;
    e.name = QStringLiteral("Hamid");
    e.id = QStringLiteral("h");
    e.salaryKind = kind;
    e.salaryPaisa = rate;
    e.attendanceBased = attendanceBased;
    e.queueApproval = false;
    repo().createEmployee("u1", "biz", e);
    return *repo().getEmployee("h");
  }
  void mark(const Employee& e, QDate day, const QString& status, std::optional<qint64> minutes = std::nullopt,
            std::optional<qint64> overtime = std::nullopt) {
    AttendanceMark m;
    m.status = status;
    m.minutes = minutes;
    m.overtimeMinutes = overtime;
    repo().markDay("u1", QDateTime(day, QTime(0, 0)), e, m);
  }
  // The grid has no parent, so the caller owns it. Its height is worked out from the width before
  // it is shown.
  std::unique_ptr<EmployeeMonthGrid> open(const Employee& e, int width = 390) {
    auto g = std::make_unique<EmployeeMonthGrid>(*container, e);
    g->resize(width, g->heightForWidth(width));
    g->show();
    settle();
    return g;
  }
  // Keys in this set are refused and all others are granted, so a test starts with every right.
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
  VirtualTime clock_;
};

TEST_F(StaffMonthGrid, TheBarStopsAtTheCurrentMonthAndStepsOverTheYear) {
  auto g = open(hire(SalaryKind::monthly, 3'000'000, false));
  EXPECT_EQ(g->title(), "May 2025");
  EXPECT_FALSE(g->canGoForward());
  EXPECT_FALSE(g->forwardButton()->isEnabled());
  // Calling the method goes round the disabled button, so this checks that the step itself keeps
  // the limit.
  g->stepForward();  // refused
  EXPECT_EQ(g->month(), QDate(2025, 5, 1));
  g->backButton()->click();
  EXPECT_EQ(g->title(), "April 2025");
  EXPECT_TRUE(g->forwardButton()->isEnabled());
  // From April, four steps pass March, February and January and land in December of the year
  // before.
  for (int i = 0; i < 4; ++i) g->stepBack();
  EXPECT_EQ(g->title(), "December 2024");
  // A new row of the employee keeps the month on show.
  g->setEmployee(*repo().getEmployee("h"));
  EXPECT_EQ(g->month(), QDate(2024, 12, 1));
}

// Open over a month's end: the month on show stays, and the step forward opens at once.
TEST_F(StaffMonthGrid, ANewMonthWhileOpenAllowsTheStepForward) {
  // Has to be in place before the grid opens, so that the grid starts at ten minutes to midnight
  // on the last day of May.
  ScopedVirtualTime time(QDateTime(QDate(2025, 5, 31), QTime(23, 50)).toMSecsSinceEpoch());
  auto g = open(hire(SalaryKind::monthly, 3'000'000, false));
  EXPECT_FALSE(g->forwardButton()->isEnabled());
  // Twenty minutes in milliseconds: 23:50 on 31 May becomes 00:10 on 1 June. Nothing else touches
  // the grid before the checks, so the passing of time alone must enable the button.
  time.advance(20 * 60 * 1000);
  EXPECT_EQ(g->title(), "May 2025");
  ASSERT_TRUE(g->forwardButton()->isEnabled());
  g->forwardButton()->click();
  EXPECT_EQ(g->title(), "June 2025");
  EXPECT_FALSE(g->forwardButton()->isEnabled());
}

TEST_F(StaffMonthGrid, CountsHoursAndTheMonthFigureFollowTheMarks) {
  const Employee hamid = hire(SalaryKind::hourly, 20'000, true);
  auto g = open(hamid);
  // Nothing marked: four zeros and, for an hourly employee, 0m.
  EXPECT_EQ(g->cardTexts().mid(0, 5), (QStringList{"Present: 0", "Half day: 0", "Absent: 0", "Leave: 0",
                                                   "Total hours this month: 0m"}));
  mark(hamid, QDate(2025, 5, 5), "present", 480, 0);
  mark(hamid, QDate(2025, 5, 6), "present", 480, 90);
  mark(hamid, QDate(2025, 5, 7), "off");
  mark(hamid, QDate(2025, 5, 8), "holiday");
  mark(hamid, QDate(2025, 4, 30), "absent");  // the month before: not this month's
  // Five marks are written but April's falls outside the month, leaving four rows. The off day and
  // the holiday are rows too, though they add to none of the four counts.
  ASSERT_TRUE(test::waitFor([&] { return g->days().size() == 4; }));
  const QStringList texts = g->cardTexts();
  // The minutes are 480 + 480 + 90 = 1,050, or 17h 30m, of which 960 are normal time. Only the two
  // present days carry minutes, hence "over 2 days".
  EXPECT_EQ(texts.mid(0, 7), (QStringList{"Present: 2", "Half day: 0", "Absent: 0", "Leave: 0",
                                          "Total hours this month: 17h 30m", "16h normal + 1h 30m overtime",
                                          "over 2 days"}));
  // Paid by the hour: the month's minutes at the rate, through the salary rules.
  const auto worth = employeeMonthWorth(*repo().getEmployee("h"), employeeMonthTally(g->days()), QDate(2025, 5, 1));
  ASSERT_TRUE(worth.has_value());
  // A floor rather than an exact sum: 16 normal hours at 20,000 make 320,000 paisa, and what the
  // overtime adds is left to the salary rules.
  EXPECT_GE(worth->amountPaisa, 16 * 20'000);
  EXPECT_TRUE(texts.contains("This month comes to: " + formatPaisa(worth->amountPaisa))) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Nothing is written until you write it."));

  // A viewer without the money right sees counts and hours only.
  denied_->insert(QStringLiteral("view_employee_money"));
  // Changing the set does not notify the provider; without this it would keep its earlier answer
  // and the money line would stay.
  container->invalidate(hasPermProvider(QStringLiteral("view_employee_money")));
  settle();
  EXPECT_FALSE(g->cardTexts().join('|').contains("This month comes to"));

  // A month stepped to shows its own rows only.
  g->stepBack();
  ASSERT_TRUE(test::waitFor([&] { return g->days().size() == 1; }));
  EXPECT_EQ(g->cardTexts().at(2), "Absent: 1");
}

TEST_F(StaffMonthGrid, NonHourlyHidesTheHoursBoxAndThePageDoorsAreBound) {
  auto g = open(hire(SalaryKind::monthly, 3'000'000, true));
  const QStringList texts = g->cardTexts();
  EXPECT_FALSE(texts.join('|').contains("Total hours"));
  // With no day marked the full monthly rate stands: 3,000,000 paisa is Rs 30,000.
  EXPECT_TRUE(texts.contains("This month comes to: Rs 30,000")) << texts.join('|').toStdString();
  EXPECT_FALSE(texts.join('|').contains("Cut for"));

  // Registration binds the doors, so it comes before they are read.
  registerEmployeeScreens(*container);
  const EmployeeDoors& doors = container->read(employeeDoorsProvider);
  ASSERT_TRUE(bool(doors.monthGrid));
  EXPECT_TRUE(bool(doors.slip));
  // No parent is passed, so the unique_ptr is the widget's sole owner.
  std::unique_ptr<QWidget> made(doors.monthGrid(*container, *repo().getEmployee("h"), nullptr));
  EXPECT_NE(qobject_cast<EmployeeMonthGrid*>(made.get()), nullptr);
}

TEST_F(StaffMonthGrid, Looks) {
  const Employee hamid = hire(SalaryKind::monthly, 3'000'000, true);
  // hire() does not set this flag, so it is written straight to the table. The grid below is given
  // a freshly read row because hamid still holds the values from before the update.
  db->connection().run(QStringLiteral("UPDATE employees SET absent_deduct = 1 WHERE id = 'h'"));
  const QString statuses[] = {"present", "present", "half", "absent", "leave", "off", "holiday", "present"};
  for (int i = 0; i < 8; ++i) mark(hamid, QDate(2025, 5, 1 + i), statuses[i]);
  eachLook([&](const QString& suffix, QSize size) {
    QWidget host;
    host.resize(size);
    // The host owns the grid and deletes it when it goes out of scope at the end of each look.
    auto* g = new EmployeeMonthGrid(*container, *repo().getEmployee("h"), &host);
    // Leaves 16 pixels on each side and stops at 560: a 390-wide look gives a grid of 358.
    const int w = std::min(size.width() - 32, 560);
    g->setGeometry(16, 16, w, g->heightForWidth(w));
    host.show();
    // A failed ASSERT here returns from the lambda only, so that look gets no picture.
    ASSERT_TRUE(test::waitFor([&] { return g->days().size() == 8; }));
    // The height is asked for again now that the eight rows are loaded, since the first answer was
    // given before they were known to be there.
    g->setGeometry(16, 16, w, g->heightForWidth(w));
    settle();
    test::savePng(&host, QStringLiteral("employee_month_grid") + suffix);
  });
}

}  // namespace
}  // namespace qirvane
