// An hourly employee's in and out times: the stored list of stretches read and written,
// the day's total split at the working day, closing across midnight; on the attendance
// screen punching in and out, what a write of times leaves in the day's row, removing
// with undo, the hours sheet, copying yesterday; and how the rows look.
#include "employees/hourly_attendance.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "core/auth/permission_providers.h"
#include "core/nav/nav_stack.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_text.h"
#include "core/util/clock.h"
#include "features/common/kit/snack_bar.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_punch_sheets.h"
#include "features/employees/employee_punches.h"
#include "support/background_reads.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;

// Builds a local time in May 2025, so each test names only day, hour and minute, and a stretch
// past midnight shows up as the next day number.
QDateTime at(int d, int h, int m) { return QDateTime(QDate(2025, 5, d), QTime(h, m)); }

// Each table row is one call with its expected result, and the row's name or number is printed on
// failure, so a new case needs only a new row.
TEST(PunchTimes, ReadWriteAndTotals) {
  // The zone is set before the first at(), because at() makes local times and the stored strings
  // carry no offset. tzset() makes the C library take up the changed variable.
  qputenv("TZ", "Asia/Karachi");
  tzset();
  const std::optional<QDateTime> none;
  // The inputs are the stored text plus the row's own in and out times, which serve as a fallback
  // when the text is absent, blank, an empty array or not JSON. Once the text gives a usable
  // stretch they are ignored: the last row passes an in time of the 1st, which does not appear in
  // the result. An entry whose "i" is missing or not a time is dropped, while a bad or null "o"
  // leaves the stretch open.
  const struct {
    const char* what;
    std::optional<QString> text;
    std::optional<QDateTime> inAt, outAt;
    QList<PunchSession> expected;
  } reads[] = {
      {"nothing", std::nullopt, none, none, {}},
      {"blank, in only", QString("  "), at(3, 9, 0), none, {{at(3, 9, 0), none}}},
      {"empty array falls back", QString("[]"), at(3, 9, 0), at(3, 17, 0), {{at(3, 9, 0), at(3, 17, 0)}}},
      {"not json", QString("{oops"), at(3, 9, 0), none, {{at(3, 9, 0), none}}},
      {"no usable in", QString(R"([{"o":"2025-05-03T10:00:00.000"},{"i":7},"x"])"), none, none, {}},
      {"bad out is open", QString(R"([{"i":"2025-05-03T09:00:00.000","o":"soon"}])"), none, none, {{at(3, 9, 0), none}}},
      {"two, one open", QString(R"([{"i":"2025-05-03T09:00:00.000","o":"2025-05-03T13:00:00.000"},{"i":"2025-05-03T14:00:00.000","o":null}])"),
       at(1, 1, 1), none, {{at(3, 9, 0), at(3, 13, 0)}, {at(3, 14, 0), none}}},
  };
  for (const auto& r : reads) EXPECT_EQ(parsePunches(r.text, r.inAt, r.outAt), r.expected) << r.what;

  // An empty list encodes to no value at all, not to "[]".
  EXPECT_FALSE(encodePunches({}));
  // An open stretch is written without an "o" key, which reads back the same as a null one.
  EXPECT_EQ(encodePunches({{at(3, 9, 5), none}}), QString(R"([{"i":"2025-05-03T09:05:00.000"}])"));
  // The out is given as 06:00 on the 3rd, before the in at 22:00, so closePunchAt moves it to
  // 06:00 on the 4th.
  const QList<PunchSession> night{{at(3, 22, 0), closePunchAt(at(3, 22, 0), at(3, 6, 0))}};
  EXPECT_EQ(parsePunches(encodePunches(night), none, none), night);  // written and read back alike
  EXPECT_EQ(night.first().out, at(4, 6, 0));
  // Only an out earlier than the in rolls over. An equal one stays on the same day and gives a
  // stretch of zero length.
  EXPECT_EQ(closePunchAt(at(3, 9, 0), at(3, 9, 0)), at(3, 9, 0));

  // The stretches last 240 and 330 minutes, 570 together. A working day of 480 splits that into
  // 480 and 90 overtime, and one of 600 leaves no overtime. A working day of 0 counts as 480. An
  // open stretch adds nothing, and the night from 22:00 to 06:00 gives exactly 480.
  const QList<PunchSession> split{{at(3, 9, 0), at(3, 13, 0)}, {at(3, 14, 0), at(3, 19, 30)}};
  const struct {
    QList<PunchSession> sessions;
    qint64 daily;
    PunchTotal total;
  } totals[] = {{split, 480, {480, 90}}, {split, 0, {480, 90}}, {split, 600, {570, 0}},
                {{{at(3, 9, 0), none}}, 480, {0, 0}}, {night, 480, {480, 0}}};
  for (const auto& t : totals) EXPECT_EQ(totalOfPunches(t.sessions, t.daily), t.total) << t.daily;
  EXPECT_EQ(punchHhmm(at(3, 9, 5)), "09:05");
}

// Gives each test a screen over a real store with one hourly employee, "h", and a clock that
// stands at 22:00 on the 10th until the test moves it. Tests act through the screen and then
// compare the stored row as one string.
class AttendanceTimes : public test::WalletFixture {
 protected:
  // The base runs first because the container is built on its db. The clock is set and installed
  // before any screen is opened, so the screen takes the 10th as today.
  void SetUp() override {
    WalletFixture::SetUp();
    // The callback answers true to every permission asked for, so no action is held back by
    // rights.
    container = test::attendanceContainer(db.get(), [](const QString&) { return true; });
    // Only the clock: timers stay real.
    clock_.setNow(at(10, 22, 0).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
    test::addHourlyEmployee(repo());
  }
  // The base is torn down while the test clock is still installed. The pointer to clock_ is then
  // cleared, since the member dies with the fixture.
  void TearDown() override {
    WalletFixture::TearDown();
    Clock::setCurrent(nullptr);
  }
  EmployeeRepo& repo() { return container->read(employeeRepoProvider); }
  // Waits for exactly one employee, so a test that adds a second has to build its own screen. The
  // caller owns the result, and it goes away at the end of the test body, before TearDown.
  std::unique_ptr<AttendanceScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<AttendanceScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->shownEmployees().size() == 1; }));
    redraw(*s);
    return s;
  }
  // The order matters: background reads finish first, then pending events are handled, and only
  // then is the screen rendered, so what is drawn and measured afterwards reflects the stored
  // data.
  static void redraw(AttendanceScreen& a) {
    EXPECT_TRUE(test::settleBackgroundReads());
    settle();
    a.renderNow();
  }
  // The card of the employee as the list holds it.
  AttendanceDayRow shownRow(AttendanceScreen& a, const QString& id = QStringLiteral("h")) {
    // The employee must exist, as the result of the lookup is dereferenced unchecked.
    return {*repo().getEmployee(id), a.rowOf(id)};
  }
  const Strings& en() { return *container->read(stringsProvider); }
  // The day's row as stored: status, in, out, minutes, overtime, punches.
  QString stored(int day = 10) {
    const auto r = repo().dayFor("h", at(day, 0, 0));
    if (!r || r->deletedAt()) return QStringLiteral("-");
    // The day number is part of the text so that an out on the following day cannot pass for one
    // on the same day.
    const auto hm = [](const std::optional<QDateTime>& t) { return t ? t->toString("d HH:mm") : QStringLiteral("none"); };
    return QStringLiteral("%1 %2 %3 %4+%5 %6")
        .arg(r->status(), hm(r->inAt()), hm(r->outAt()))
        .arg(r->minutes().value_or(-1))
        .arg(r->overtimeMinutes().value_or(-1))
        .arg(parsePunches(r->punches(), std::nullopt, std::nullopt).size());
  }
  // Polls the row of the 10th, since stored() is called with its default day, and prints the
  // actual row if the wait runs out. The redraw afterwards lets the next partRect() see the new
  // layout.
  void waitFor(AttendanceScreen& a, const QString& expected) {
    EXPECT_TRUE(test::waitFor([&] { return stored() == expected; })) << stored().toStdString();
    redraw(a);
  }
  template <typename T>
  static T* shown(const QString& name) { return test::shownWidget<T>(name); }
  VirtualTime clock_;
};

// The register's rules for times without the screen: a punch, a moved time, the stored
// mark of a day's stretches.
TEST(PunchTimes, PunchMoveAndTheMarkOfStretches) {
  const std::optional<QDateTime> none;
  // A stamp closes the last stretch if it is open and otherwise starts a new one. Closing at 02:00
  // a stretch begun at 22:00 gives 02:00 of the next day. Starting at 12:00 after an out at 13:00
  // is raised to 13:00, so stretches do not overlap.
  const struct {
    const char* what;
    QList<PunchSession> before;
    QDateTime stamp;
    QList<PunchSession> after;
  } punches[] = {
      {"first in", {}, at(3, 9, 0), {{at(3, 9, 0), none}}},
      {"out closes", {{at(3, 9, 0), none}}, at(3, 13, 0), {{at(3, 9, 0), at(3, 13, 0)}}},
      {"out after midnight", {{at(3, 22, 0), none}}, at(3, 2, 0), {{at(3, 22, 0), at(4, 2, 0)}}},
      {"in again", {{at(3, 9, 0), at(3, 13, 0)}}, at(3, 14, 0), {{at(3, 9, 0), at(3, 13, 0)}, {at(3, 14, 0), none}}},
      {"never before the last out", {{at(3, 9, 0), at(3, 13, 0)}}, at(3, 12, 0), {{at(3, 9, 0), at(3, 13, 0)}, {at(3, 13, 0), none}}},
  };
  for (const auto& c : punches) EXPECT_EQ(punchedSessions(c.before, c.stamp), c.after) << c.what;

  const PunchSession p{at(3, 9, 0), at(3, 17, 0)};
  // The flag picks the end to move: true for the in, false for the out.
  EXPECT_EQ(movedSessionTime(p, true, at(3, 10, 0)), (PunchSession{at(3, 10, 0), at(3, 17, 0)}));
  // An out moved to 08:00 falls before the in at 09:00, so it lands on the 4th, by the same rule
  // as closing a punch.
  EXPECT_EQ(movedSessionTime(p, false, at(3, 8, 0)), (PunchSession{at(3, 9, 0), at(4, 8, 0)}));
  // Moving the in of an open stretch leaves it open.
  EXPECT_EQ(movedSessionTime({at(3, 9, 0), none}, true, at(3, 8, 0)), (PunchSession{at(3, 8, 0), none}));

  // The closed stretches last 300 and 330 minutes, 630 in all, which a working day of 480 splits
  // into 480 and 150. The open one from 20:00 changes neither the total nor the out, but it is
  // still among the stretches.
  const AttendanceMark m = attendanceMarkOfSessions({{at(3, 8, 0), at(3, 13, 0)}, {at(3, 14, 0), at(3, 19, 30)}, {at(3, 20, 0), none}}, 480, std::nullopt);
  EXPECT_EQ(m.status, "present");
  EXPECT_EQ(m.inAt, at(3, 8, 0));
  EXPECT_EQ(m.outAt, at(3, 19, 30));  // the last closed stretch's out
  EXPECT_EQ(m.minutes, 480);
  EXPECT_EQ(m.overtimeMinutes, 150);
  EXPECT_TRUE(m.punches.has_value());
}

TEST_F(AttendanceTimes, PunchingInAndOutAcrossMidnightAndAfterALaterOut) {
  auto page = open();
  ASSERT_TRUE(page->partRect("h", AttPart::punch));
  EXPECT_FALSE(page->partRect("h", AttPart::chip, "present"));  // hourly: no chip row
  EXPECT_TRUE(page->partRect("h", AttPart::chip, "absent"));
  {
    // In, hours, absent, leave side by side: 7 px after the punch button, 6 between the others.
    const QRect parts[] = {*page->partRect("h", AttPart::punch), *page->partRect("h", AttPart::hours),
                           *page->partRect("h", AttPart::chip, "absent"), *page->partRect("h", AttPart::chip, "leave")};
    const int gaps[] = {7, 6, 6};
    // QRect::right() is the last pixel inside the rectangle, hence the extra 1: a part ending at
    // pixel 89 and one starting at 97 are 7 pixels apart.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(parts[i + 1].left() - parts[i].right() - 1, gaps[i]) << "after part " << i;
  }
  EXPECT_EQ(attendanceRowWords(en(), shownRow(*page)).punch, "In");
  // A tap on the drawn button punches in.
  const QRect punchAt = *page->partRect("h", AttPart::punch);
  // The parts are drawn by the list and are not widgets of their own, so the click goes to the
  // viewport at the drawn position.
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, punchAt.center());
  waitFor(*page, "present 10 22:00 none 0+0 1");
  EXPECT_EQ(attendanceRowWords(en(), shownRow(*page)).punch, "Out");
  EXPECT_TRUE(page->partRect("h", AttPart::timeOut, {}, 0));
  // The punch belongs to the day the page shows, not to the clock's date: 22:00 to 02:10 is 250
  // minutes, all stored on the 10th.
  clock_.setNow(at(11, 2, 10).toMSecsSinceEpoch());  // still on the 10th's page
  ASSERT_TRUE(page->punch("h"));
  waitFor(*page, "present 10 22:00 11 02:10 250+0 1");

  // A new spell never starts before the last one ended.
  ASSERT_TRUE(page->applySessions("h", {{at(10, 9, 0), at(10, 13, 20)}}));
  waitFor(*page, "present 10 09:00 10 13:20 260+0 1");
  // The clock is put back to 13:00, twenty minutes before the last out, to make the new in come
  // too early.
  clock_.setNow(at(10, 13, 0).toMSecsSinceEpoch());
  ASSERT_TRUE(page->punch("h"));
  // Only the count changes, because the open spell adds no minutes and the day's out stays that of
  // the last closed one.
  waitFor(*page, "present 10 09:00 10 13:20 260+0 2");
  EXPECT_EQ(page->sessionsOf("h").last().in, at(10, 13, 20));
  EXPECT_EQ(attendanceStatusLine(en(), *repo().getEmployee("h"), page->rowOf("h")),
            QStringLiteral("Present \u00B7 2 in/out \u00B7 still inside 13:20 \u00B7 4h 20m"));
  // The second spell's remove button, where it is drawn, takes it away.
  const QRect remove = *page->partRect("h", AttPart::timeRemove, {}, 1);
  QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, remove.center());
  waitFor(*page, "present 10 09:00 10 13:20 260+0 1");
}

TEST_F(AttendanceTimes, WritesOfTimesRemovalWithUndoAndAbsentBecomingPresent) {
  auto page = open();
  // An absent day holds neither times nor minutes, and the punch that follows turns the same day
  // to present.
  ASSERT_TRUE(page->mark("h", "absent"));
  waitFor(*page, "absent none none -1+-1 0");
  ASSERT_TRUE(page->punch("h"));
  waitFor(*page, "present 10 22:00 none 0+0 1");
  // 300 and 240 minutes with a working day of 480; the last open spell adds nothing and
  // the out is the last closed one's.
  ASSERT_TRUE(page->applySessions("h", {{at(10, 8, 0), at(10, 13, 0)}, {at(10, 14, 0), at(10, 18, 0)}, {at(10, 19, 0), std::nullopt}}));
  waitFor(*page, "present 10 08:00 10 18:00 480+60 3");
  ASSERT_TRUE(page->applySessions("h", {{at(10, 8, 0), at(10, 13, 0)}}));
  waitFor(*page, "present 10 08:00 10 13:00 300+0 1");
  // Taking away the only spell leaves no live row, rather than a present day with nothing in it.
  // Undo then has to bring back status, times and minutes together.
  page->removeSession("h", 0);
  waitFor(*page, "-");
  SnackBar* snack = SnackBarHost::of(page.get())->current();
  ASSERT_TRUE(snack && snack->actionButton());
  EXPECT_EQ(snack->message(), "Time removed");
  snack->actionButton()->click();
  waitFor(*page, "present 10 08:00 10 13:00 300+0 1");
}

TEST_F(AttendanceTimes, TheHoursSheetSetsMinutesAndKeepsTheTimes) {
  auto page = open();
  ASSERT_TRUE(page->applySessions("h", {{at(10, 9, 0), at(10, 10, 0)}}));
  waitFor(*page, "present 10 09:00 10 10:00 60+0 1");
  // The operation is started and not waited for, because it ends only once the sheet is answered,
  // which the test does below.
  spawn(page->hours("h"), page.get(), "t");
  auto* save = shown<QPushButton>("empHoursSave");
  ASSERT_TRUE(save);
  // The hour cells are squares, seven to a row.
  for (const char* key : {"empHourCell1", "empHourCell14"}) {
    auto* cell = shown<QPushButton>(key);
    ASSERT_TRUE(cell);
    EXPECT_NEAR(cell->height(), cell->width(), 1) << key;
    EXPECT_GT(cell->width(), 30) << key;
  }
  // Nine hours and 30 minutes make 570, which is 90 over the working day of 480. The settle()
  // after each click lets the sheet take up the choice before the next one.
  shown<QPushButton>("empHourCell9")->click();
  settle();
  shown<QPushButton>("empMinCell30")->click();
  settle();
  EXPECT_EQ(shown<QLabel>("empHoursOvertime")->text(), "1h 30m overtime");
  shown<QPushButton>("empHoursSave")->click();
  // The chosen minutes replace the counted 60, while the in, the out and the single spell stay as
  // they were.
  waitFor(*page, "present 10 09:00 10 10:00 480+90 1");
  EXPECT_EQ(attendanceRowWords(en(), shownRow(*page)).hours, "9h 30m");
  // The next change of times counts again from the times.
  clock_.setNow(at(10, 11, 0).toMSecsSinceEpoch());
  // The punch opens a second spell and has the total counted anew, so the 570 set by hand gives
  // way to the 60 minutes of the closed spell.
  ASSERT_TRUE(page->punch("h"));
  waitFor(*page, "present 10 09:00 10 10:00 60+0 2");

  // A fresh sheet from 0: Save waits for a cell; 15 minutes first gives 15 minutes.
  ASSERT_TRUE(page->applySessions("h", {}));
  waitFor(*page, "-");
  spawn(page->hours("h"), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { auto* s = shown<QPushButton>("empHoursSave"); return s && !s->isEnabled(); }));
  // The zero cell is already checked on opening, yet Save stays disabled until a cell is clicked.
  EXPECT_TRUE(shown<QPushButton>("empMinCell0")->isChecked());
  shown<QPushButton>("empMinCell15")->click();
  settle();
  shown<QPushButton>("empHoursSave")->click();
  // Hours alone are enough to make the day present, with no in, out or spell stored.
  waitFor(*page, "present none none 15+0 0");
}

// A long name over a sheet stays on one line of the sheet's own width and ends in an
// ellipsis, whole in its tooltip, on both the hours sheet and the in-and-out sheet.
TEST_F(AttendanceTimes, ALongNameKeepsToOneLineOnTheTimeSheets) {
  for (const char* name : {"Muhammad Bilal Ahmed Qureshi the Second of Anarkali Bazaar",
                           "Haji Ghulam Rasool Sahab Karyana Walay Anarkali Bazaar Lahore",
                           "Ramesh Kumar Sharma Kirana Bhandar Wale Bhaiya Chandni Chowk"}) {
    SCOPED_TRACE(name);
    // The name goes into the table before the screen is opened, so the card and both sheets have
    // it from the start.
    db->connection().exec(QStringLiteral("UPDATE employees SET name = '%1' WHERE id = 'h'").arg(QString::fromUtf8(name)));
    auto page = open({320, 760});
    for (const auto& [sheet, who] : {std::pair{0, "empHoursWho"}, std::pair{1, "empTimesWho"}}) {
      if (sheet == 0) spawn(page->hours("h"), page.get(), "t");
      else spawn(page->editTimes("h"), page.get(), "t");
      auto* label = shown<QLabel>(who);
      ASSERT_TRUE(label) << who;
      settle();
      EXPECT_TRUE(label->text().endsWith(u'…')) << who << ": " << label->text().toStdString();
      // The shortened text must really fit the space inside the label, as an ellipsis alone would
      // not prove that.
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << who;
      EXPECT_LE(label->width(), 320) << who;
      EXPECT_TRUE(label->toolTip().startsWith(QString::fromUtf8(name))) << who;
      // The sheet is closed before the next one opens, so each is looked up and measured over the
      // bare page.
      if (NavStack* st = NavStack::of(label)) st->pop();
      settle();
    }
  }
}

TEST_F(AttendanceTimes, SameAsYesterdayCopiesClosedSpellsAndAsksOverExistingOnes) {
  AttendanceMark y;
  y.status = QStringLiteral("present");
  // Of yesterday's two spells only the closed one is copied, moved on by a day: 22:00 on the 9th
  // to 06:00 on the 10th becomes 22:00 on the 10th to 06:00 on the 11th, 480 minutes.
  y.punches = encodePunches({{at(9, 22, 0), at(10, 6, 0)}, {at(9, 23, 0), std::nullopt}});
  repo().markDay("u1", at(9, 0, 0), *repo().getEmployee("h"), y);
  auto page = open();
  spawn(page->copyYesterday("h"), page.get(), "t");
  waitFor(*page, "present 10 22:00 11 06:00 480+0 1");  // no question on an empty day

  ASSERT_TRUE(page->applySessions("h", {{at(10, 8, 0), at(10, 9, 0)}, {at(10, 10, 0), at(10, 11, 0)}}));
  waitFor(*page, "present 10 08:00 10 11:00 120+0 2");
  // The day now has two times, so the copy stops at a question. Refusing leaves the row as it was,
  // and accepting replaces both spells instead of adding to them.
  spawn(page->copyYesterday("h"), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmMessage"), "Today's 2 times go, and yesterday's come in their place.");
  ASSERT_TRUE(answer(false));
  EXPECT_EQ(stored(), "present 10 08:00 10 11:00 120+0 2");
  spawn(page->copyYesterday("h"), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmMessage").isEmpty(); }));
  ASSERT_TRUE(answer(true));
  waitFor(*page, "present 10 22:00 11 06:00 480+0 1");
}

// While the pager stands still the cards of the days either side are drawn ahead: the
// step back to the day before draws no card, and shows what a page put on that day
// before its first paint draws.
TEST_F(AttendanceTimes, TheDayBeforeIsDrawnAheadAsItsOwnPaintDrawsIt) {
  NewEmployee e;
  e.name = QStringLiteral("Danish");
  e.id = QStringLiteral("d");
  e.queueApproval = false;
  repo().createEmployee("u1", "biz", e);
  AttendanceMark times;
  times.status = QStringLiteral("present");
  times.punches = encodePunches({{at(9, 9, 0), at(9, 13, 0)}, {at(9, 14, 0), std::nullopt}});
  repo().markDay("u1", at(9, 0, 0), *repo().getEmployee("h"), times);
  AttendanceMark absent;
  absent.status = QStringLiteral("absent");
  repo().markDay("u1", at(9, 0, 0), *repo().getEmployee("d"), absent);
  // True once the screen is at rest: the day is loaded, both employees are listed, nothing is
  // moving and the neighbouring days are drawn. Counting or grabbing earlier could catch a
  // half-finished state.
  const auto still = [](AttendanceScreen& a) {
    return test::waitFor([&] {
      QCoreApplication::processEvents();
      return a.dayReady() && a.shownEmployees().size() == 2 && !a.animating() && !a.drawingAhead() &&
             test::settleBackgroundReads();
    });
  };
  const auto drawn = [](AttendanceScreen& a) {
    return static_cast<AttendanceRowDelegate*>(a.list()->itemDelegate())->picturesDrawn();
  };

  auto fresh = std::make_unique<AttendanceScreen>(*container);
  fresh->resize(390, 844);
  // The day is chosen before show(), so the first paint is already that of the 9th and cannot use
  // a card drawn ahead.
  fresh->goTo(at(9, 0, 0).date());
  fresh->show();
  ASSERT_TRUE(still(*fresh));
  redraw(*fresh);
  const QImage expected = fresh->list()->viewport()->grab().toImage();
  fresh.reset();

  auto page = std::make_unique<AttendanceScreen>(*container);
  page->resize(390, 844);
  page->show();
  ASSERT_TRUE(still(*page));
  redraw(*page);
  // Taken after the drawing ahead has finished, so the cards of the 9th are already in the count
  // and any later rise would mean a new drawing.
  const int before = drawn(*page);
  page->goTo(at(9, 0, 0).date());
  ASSERT_TRUE(still(*page));
  redraw(*page);
  const QImage shown = page->list()->viewport()->grab().toImage();
  // (the day before that, unmarked, draws as today does)
  EXPECT_EQ(drawn(*page), before) << "the day's cards were copied";
  EXPECT_EQ(page->rowOf("d")->status(), "absent");
  EXPECT_EQ(shown, expected);
}

// Compares no pixels: it saves twelve pictures to look at, from two themes, three languages and
// two sizes.
TEST_F(AttendanceTimes, Looks) {
  NewEmployee e;
  e.name = QStringLiteral("Saima Khan");
  e.id = QStringLiteral("s");
  e.designation = QStringLiteral("Cashier");
  e.queueApproval = false;
  repo().createEmployee("u1", "biz", e);
  // Built by hand because open() waits for a single employee and there are two here.
  auto page = std::make_unique<AttendanceScreen>(*container);
  page->show();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 2; }));
  ASSERT_TRUE(page->applySessions("h", {{at(10, 9, 0), at(10, 13, 0)}, {at(10, 14, 0), std::nullopt}}));
  ASSERT_TRUE(test::waitFor([&] { return page->sessionsOf("h").size() == 2; }));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      // Lives for one turn of the language loop, so both sizes are drawn in the same language.
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        page->resize(size);
        // Each picture needs its own redraw, since theme, language or size has changed since the
        // last one.
        redraw(*page);
        test::savePng(page.get(), QStringLiteral("attendance_hourly_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
      }
    }
  }
}

}  // namespace
}  // namespace qirvane
