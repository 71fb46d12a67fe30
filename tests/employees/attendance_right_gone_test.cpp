// An hourly employee's times written by an operation that waits (a time picker, the
// hours sheet, a confirm) after the right to mark attendance was taken away meanwhile.
#include "employees/hourly_attendance.h"

#include <QPushButton>
#include <QTimeEdit>

#include <functional>
#include <memory>

#include "core/auth/permission_providers.h"
#include "core/l10n/strings.h"
#include "core/repos/employee_repo.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/employees/attendance_logic.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_punches.h"
#include "support/background_reads.h"
#include "support/event_wait.h"
#include "support/refused_writes.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

// Starts an attendance operation, takes the right away while it waits for an answer, then answers
// it and compares the stored day and the snack bar message. The denied set drives this: the
// permission check given to setUpAt reads it, and takeTheRight adds to it and invalidates the
// provider. Each case supplies only its own steps and calls gone() at the wait it is about. The
// loop around them restores the right, seeds the day and does the comparing.
QDateTime rightGoneAt(int d, int h, int m) { return QDateTime(QDate(2025, 5, d), QTime(h, m)); }

class AttendanceRightGone : public test::HourlyAttendance {
 public:
  void SetUp() override {
    // The lambda copies the shared pointer, not the set, so keys inserted later are seen by the
    // same check.
    setUpAt(QDateTime(QDate(2025, 5, 10), QTime(18, 0)), [denied = denied_](const QString& key) { return !denied->contains(key); });
  }
  void TearDown() override {
    test::hideShownSnacks();
    HourlyAttendance::TearDown();
  }
  // Writes through the repo rather than the screen, to seed a day without going through any
  // picker. Employee "h" must exist, since the result of getEmployee is dereferenced unchecked.
  void markDay(int day, const QList<PunchSession>& sessions) {
    const db::Employee e = *repo().getEmployee("h");
    repo().markDay("u1", rightGoneAt(day, 0, 0), e, attendanceMarkOfSessions(sessions, e.dailyMinutes(), repo().dayFor("h", rightGoneAt(day, 0, 0))));
    redraw();
  }
  // The day's row as stored, in one text: stretches and minutes.
  QString stored(int day) {
    // A missing row and a deleted one both read as "none". Null minutes become -1, which keeps
    // them apart from a stored 0.
    const auto r = repo().dayFor("h", rightGoneAt(day, 0, 0));
    if (!r || r->deletedAt()) return QStringLiteral("none");
    return r->punches().value_or(QString()) + QLatin1Char('|') + QString::number(r->minutes().value_or(-1));
  }
  void takeTheRight() {
    // The key goes into the set before the provider is invalidated, so a fresh evaluation finds it
    // denied.
    denied_->insert(QStringLiteral("mark_attendance"));
    container->invalidate(hasPermProvider(QStringLiteral("mark_attendance")));
    settle();
  }

  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
};

// Starts the operation, takes the right away while it waits (`gone`), then answers it.
using GoneRun = std::function<void(AttendanceRightGone&, AttendanceScreen&, const std::function<void()>& gone)>;
struct GoneCase {
  const char* what;
  GoneRun run;
};

// Nothing is written and the user is told the right went, whichever wait it went in.
TEST_F(AttendanceRightGone, ATimeAnsweredAfterTheRightWentWritesNothingAndSaysSo) {
  const GoneCase cases[] = {
      {"add, between the pickers",
       [](AttendanceRightGone&, AttendanceScreen& p, const std::function<void()>& gone) {
         spawn(p.addSession("h"), &p, "t");
         // The first time is answered while the right is still held, so the loss falls between the
         // two pickers and only the second answer comes too late.
         ASSERT_TRUE(pick(11, 0));
         gone();
         ASSERT_TRUE(pick(12, 0));
       }},
      {"edit an out time",
       [](AttendanceRightGone&, AttendanceScreen& p, const std::function<void()>& gone) {
         spawn(p.editSessionTime("h", 0, false), &p, "t");
         // Waiting for the time field proves the operation got past its start with the right in
         // hand; taking it earlier would test a refusal at the door instead.
         ASSERT_TRUE(shown<QTimeEdit>(QStringLiteral("empTimeEdit")));
         gone();
         ASSERT_TRUE(pick(10, 30));
       }},
      {"hours sheet",
       [](AttendanceRightGone&, AttendanceScreen& p, const std::function<void()>& gone) {
         spawn(p.hours("h"), &p, "t");
         ASSERT_TRUE(shown<QPushButton>(QStringLiteral("empMinCell15")));
         gone();
         shown<QPushButton>(QStringLiteral("empMinCell15"))->click();
         settle();
         shown<QPushButton>(QStringLiteral("empHoursSave"))->click();
         settle();
       }},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left the right denied, and an operation started that way might never reach
    // its wait.
    denied_->clear();
    container->invalidate(hasPermProvider(QStringLiteral("mark_attendance")));
    // The seeded stretch is 9:00 to 10:00. An added 11:00 to 12:00 or an out time moved to 10:30
    // would change the punches text, so a write that slipped through shows in stored().
    markDay(10, {{rightGoneAt(10, 9, 0), rightGoneAt(10, 10, 0)}});
    const QString before = stored(10);
    AttendanceScreen& page = open();
    c.run(*this, page, [this] { takeTheRight(); });
    redraw();
    EXPECT_EQ(stored(10).toStdString(), before.toStdString());
    EXPECT_EQ(test::shownSnack().toStdString(), currentStrings()[Txt::noAccessToThis].toStdString());
    // Hidden before the next case, so its message check cannot be met by the snack left from this
    // one.
    test::hideShownSnacks();
    page_.reset();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
