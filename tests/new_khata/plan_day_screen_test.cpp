// Through the screens: an installment khata made on the 31st with its due day left empty
// is stored on the 31st and the last day of short months; its planner opened again
// keeps that day, and a changed number of payments leaves every saved row in place.
#include "new_khata/new_khata_form_fixture.h"

#include "core/util/clock.h"

namespace qirvane::test {
namespace {

// Replaces the current clock with one fixed instant for as long as the object lives. The
// destructor sets the current clock to null rather than restoring an earlier one, so two of these
// must not be nested.
class PinnedClock : public Clock {
 public:
  explicit PinnedClock(const QDateTime& at) : ms_(at.toMSecsSinceEpoch()) { Clock::setCurrent(this); }
  ~PinnedClock() override { Clock::setCurrent(nullptr); }
  qint64 nowMs() const override { return ms_; }

 private:
  qint64 ms_;
};

QList<QDate> rowDates(const PlannerModel& m) {
  QList<QDate> out;
  for (const auto& r : m.rows()) out << r.dueDate.date();
  return out;
}

struct PlanCase {
  QDate today;
  const char* dueDay;  // typed in the planner; "" empties the field
  // saved is compared twice, with the database rows and with the reopened planner.
  // reopenedWithFour repeats those dates and adds one more month.
  QList<QDate> saved, reopenedWithFour;
  const char* seededDay;
};

class PlanDayScreenTest : public NewKhataScreenTest {
 protected:
  void check(const PlanCase& c) {
    // Stays in scope until check returns, so saving and reopening both see the same today.
    const PinnedClock clock(QDateTime(c.today, QTime(10, 0)));
    InstallmentPlannerScreen* planner = fridgePlanner();
    ASSERT_TRUE(planner && planner->form());
    auto* count = planner->form()->findChild<QLineEdit*>("plannerCount");
    auto* dueDay = planner->form()->findChild<QLineEdit*>("plannerDueDay");
    ASSERT_TRUE(count && dueDay);
    count->selectAll();
    QTest::keyClicks(count, "3");
    dueDay->selectAll();
    // Typing an empty dueDay sends no keys, so without this Backspace the field would keep
    // whatever text it already held.
    QTest::keyClick(dueDay, Qt::Key_Backspace);
    QTest::keyClicks(dueDay, c.dueDay);
    settle();
    click(planner->form()->findChild<QPushButton*>("plannerSubmit"));
    settle();
    NewKhataScreen* s = root->findChild<NewKhataScreen*>();
    ASSERT_TRUE(s && s->plan());
    ASSERT_TRUE(await(s->save()));
    const QString id = newestKhata();
    // Due dates are stored as epoch seconds and turned back into local dates, matching the local
    // time the pinned clock is built from. Ordering by seq makes the list comparison positional.
    const QList<QDate> stored = query::queryMapped<QDate>(
        db->connection(),
        "SELECT i.due_date FROM installments i JOIN installment_plans p ON p.id = i.plan_id "
        "WHERE p.khata_id = ? AND i.deleted_at IS NULL ORDER BY i.seq",
        [](const sqlite::Statement& st) { return QDateTime::fromSecsSinceEpoch(st.i64(0)).toLocalTime().date(); }, id);
    EXPECT_EQ(stored, c.saved);

    AppRouter::instance().go("/installment-builder/" + id);
    settle();
    auto* again = stack->top() ? stack->top()->findChild<InstallmentPlannerScreen*>() : nullptr;
    ASSERT_TRUE(again && again->form());
    EXPECT_EQ(again->form()->model().dueDay, c.seededDay);
    EXPECT_EQ(rowDates(again->form()->model()), c.saved);
    auto* count2 = again->form()->findChild<QLineEdit*>("plannerCount");
    count2->selectAll();
    QTest::keyClicks(count2, "4");
    settle();
    EXPECT_EQ(rowDates(again->form()->model()), c.reopenedWithFour);
  }
};

using D = QDate;

// The empty day falls back to today's 31. February is cut to 29, yet March returns to 31, so each
// month is clamped from the due day and not from the previous row.
TEST_F(PlanDayScreenTest, MadeOnThe31stWithNoDueDay) {
  check({D(2024, 1, 31), "", {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31)},
         {D(2024, 1, 31), D(2024, 2, 29), D(2024, 3, 31), D(2024, 4, 30)}, "31"});
}

// The first payment falls in the month after today, 30 April, although 31 March is still ahead.
TEST_F(PlanDayScreenTest, DueDay31FromAShortMonth) {
  check({D(2024, 3, 5), "31", {D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30)},
         {D(2024, 4, 30), D(2024, 5, 31), D(2024, 6, 30), D(2024, 7, 31)}, "31"});
}

TEST_F(PlanDayScreenTest, DueDay30AcrossACommonFebruary) {
  check({D(2023, 1, 31), "30", {D(2023, 2, 28), D(2023, 3, 30), D(2023, 4, 30)},
         {D(2023, 2, 28), D(2023, 3, 30), D(2023, 4, 30), D(2023, 5, 30)}, "30"});
}

}  // namespace
}  // namespace qirvane::test
