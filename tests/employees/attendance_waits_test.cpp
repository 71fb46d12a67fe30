// An hourly employee's times written by an operation that waits (a time picker, the
// hours sheet, a confirm, the snack's "Undo") while the world moves: a punch pulled in
// from another device reaches the day, or midnight turns today's page to the new day.
// The write keeps what arrived and lands on the day the operation started on.
#include "employees/hourly_attendance.h"

#include <QPushButton>
#include <QTimeEdit>

#include <functional>

#include "core/auth/permission_providers.h"
#include "core/repos/employee_repo.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/employees/attendance_logic.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_punches.h"
#include "support/background_reads.h"
#include "support/time_zone.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

QDateTime onMay(int d, int h, int m) { return QDateTime(QDate(2025, 5, d), QTime(h, m)); }

class AttendanceWaits : public test::HourlyAttendance {
 public:
  void SetUp() override {
    // Two seconds before midnight on the 10th: a snack's "Undo" is still there after it.
    setUpAt(QDateTime(QDate(2025, 5, 10), QTime(23, 59, 58)), [](const QString&) { return true; });
  }
  // Stores the day's stretches as a pull from another device would.
  void pulled(int day, const QList<PunchSession>& sessions) {
    const db::Employee e = *repo().getEmployee("h");
    repo().markDay("u2", onMay(day, 0, 0), e, attendanceMarkOfSessions(sessions, e.dailyMinutes(), repo().dayFor("h", onMay(day, 0, 0))));
    redraw();
  }
  // The day's stretches as stored; none when the day has no live row.
  std::optional<QList<PunchSession>> stored(int day) {
    const auto r = repo().dayFor("h", onMay(day, 0, 0));
    if (!r || r->deletedAt()) return std::nullopt;
    return parsePunches(r->punches(), r->inAt(), r->outAt());
  }
  std::optional<qint64> minutes(int day) {
    const auto r = repo().dayFor("h", onMay(day, 0, 0));
    return r ? r->minutes() : std::nullopt;
  }
  static bool confirmOpen() { return !dialogText(QStringLiteral("confirmTitle")).isEmpty(); }
  static bool confirm() { return answer(true); }
  void midnight() {
    time_->advance(3000);
    redraw();
  }
};

using WaitSessions = QList<PunchSession>;
enum class WaitMove { punch, midnight };
// Starts the operation, moves the world (`move`) while it waits, then answers it.
using WaitRun = std::function<void(AttendanceWaits&, AttendanceScreen&, const std::function<void()>& move)>;
struct WaitCase {
  const char* what;
  WaitSessions before;
  WaitRun run;
  WaitMove move;
  std::optional<WaitSessions> tenth;
};

const std::optional<QDateTime> kWaitOpen;
const WaitSessions kWaitMorning{{onMay(10, 9, 0), onMay(10, 10, 0)}};
// What the other device stores while the operation waits: a second spell, still inside.
const WaitSessions kWaitPunch{{onMay(10, 9, 0), onMay(10, 10, 0)}, {onMay(10, 14, 0), kWaitOpen}};

void addTime(AttendanceWaits&, AttendanceScreen& p, const std::function<void()>& move, QTime in, QTime out) {
  spawn(p.addSession("h"), &p, "t");
  ASSERT_TRUE(AttendanceWaits::pick(in.hour(), in.minute()));
  move();
  ASSERT_TRUE(AttendanceWaits::pick(out.hour(), out.minute()));
}
void editOut(AttendanceWaits&, AttendanceScreen& p, const std::function<void()>& move) {
  spawn(p.editSessionTime("h", 0, false), &p, "t");
  ASSERT_TRUE(AttendanceWaits::shown<QTimeEdit>(QStringLiteral("empTimeEdit")));
  move();
  ASSERT_TRUE(AttendanceWaits::pick(10, 30));
}
void undoRemoval(AttendanceWaits& t, AttendanceScreen& p, const std::function<void()>& move) {
  p.removeSession("h", 1);
  SnackBar* snack = SnackBarHost::of(&p)->current();
  ASSERT_TRUE(snack && snack->actionButton());
  QPointer<QAbstractButton> undo(snack->actionButton());
  move();
  ASSERT_TRUE(undo) << "the snack is still there";
  undo->click();
  t.redraw();
}

std::vector<WaitCase> waitCases() {
  const WaitSessions twoSpells{kWaitMorning[0], {onMay(10, 11, 0), onMay(10, 12, 0)}};
  return {
      {"add_punch", kWaitMorning, [](AttendanceWaits& t, AttendanceScreen& p, const std::function<void()>& m) { addTime(t, p, m, {11, 0}, {12, 0}); },
       WaitMove::punch, WaitSessions{kWaitPunch[0], kWaitPunch[1], {onMay(10, 11, 0), onMay(10, 12, 0)}}},
      {"add_midnight", kWaitMorning, [](AttendanceWaits& t, AttendanceScreen& p, const std::function<void()>& m) { addTime(t, p, m, {22, 0}, {23, 30}); },
       WaitMove::midnight, WaitSessions{kWaitMorning[0], {onMay(10, 22, 0), onMay(10, 23, 30)}}},
      {"edit_punch", kWaitMorning, editOut, WaitMove::punch, WaitSessions{{onMay(10, 9, 0), onMay(10, 10, 30)}, kWaitPunch[1]}},
      {"edit_midnight", kWaitMorning, editOut, WaitMove::midnight, WaitSessions{{onMay(10, 9, 0), onMay(10, 10, 30)}}},
      {"yesterday_midnight", kWaitMorning,
       [](AttendanceWaits& t, AttendanceScreen& p, const std::function<void()>& move) {
         AttendanceMark y;
         y.status = QStringLiteral("present");
         y.punches = encodePunches({{onMay(9, 8, 0), onMay(9, 12, 0)}});
         t.repo().markDay("u1", onMay(9, 0, 0), *t.repo().getEmployee("h"), y);
         spawn(p.copyYesterday("h"), &p, "t");
         ASSERT_TRUE(test::waitFor([] { return AttendanceWaits::confirmOpen(); }, 60000));
         move();
         ASSERT_TRUE(AttendanceWaits::confirm());
       },
       WaitMove::midnight, WaitSessions{{onMay(10, 8, 0), onMay(10, 12, 0)}}},
      {"undo_punch", twoSpells, undoRemoval, WaitMove::punch, WaitSessions{kWaitPunch[0], {onMay(10, 11, 0), onMay(10, 12, 0)}, kWaitPunch[1]}},
      {"undo_midnight", twoSpells, undoRemoval, WaitMove::midnight, twoSpells},
  };
}

class AttendanceWaitTable : public AttendanceWaits, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(AttendanceWaitTable, TheWriteKeepsWhatArrivedAndStaysOnItsDay) {
  const WaitCase& c = GetParam();
  pulled(10, c.before);
  AttendanceScreen& page = open();
  ASSERT_EQ(page.day(), QDate(2025, 5, 10));
  ASSERT_EQ(page.sessionsOf("h"), c.before);
  c.run(*this, page, [&] {
    if (c.move == WaitMove::punch) {
      pulled(10, kWaitPunch);
      return;
    }
    midnight();
    ASSERT_EQ(page.day(), QDate(2025, 5, 11)) << "today's page moved on";
  });
  redraw();
  EXPECT_EQ(stored(10), c.tenth);
  EXPECT_FALSE(stored(11)) << "the new day is not marked";
}

INSTANTIATE_TEST_SUITE_P(Operations, AttendanceWaitTable, ::testing::ValuesIn(waitCases()),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.what); });

// The hours sheet open across midnight gives its hours to the day it was opened on.
TEST_F(AttendanceWaits, HoursChosenAcrossMidnightGoToTheirDay) {
  pulled(10, {{onMay(10, 9, 0), onMay(10, 10, 0)}});
  AttendanceScreen& page = open();
  spawn(page.hours("h"), &page, "t");
  ASSERT_TRUE(shown<QPushButton>(QStringLiteral("empMinCell15")));
  midnight();
  ASSERT_EQ(page.day(), QDate(2025, 5, 11));
  shown<QPushButton>(QStringLiteral("empMinCell15"))->click();
  settle();
  shown<QPushButton>(QStringLiteral("empHoursSave"))->click();
  redraw();
  EXPECT_EQ(minutes(10), 75) << "an hour and the 15 minutes chosen";
  EXPECT_EQ(stored(10), (QList<PunchSession>{{onMay(10, 9, 0), onMay(10, 10, 0)}})) << "its times kept";
  EXPECT_FALSE(stored(11)) << "the new day is not marked";
  EXPECT_FALSE(minutes(11));
}

}  // namespace
}  // namespace qirvane
