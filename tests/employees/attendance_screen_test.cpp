// The day's attendance register: status words, the days everyone shares off, the day
// pager, marking and clearing one employee by a tap on his card, everyone at once
// (with a search), the whole day cleared, week-offs for everyone, who is listed, what
// a user without the right sees, and how it looks.
#include "wallets/wallet_fixture.h"

#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>

#include "core/auth/permission_providers.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_text.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/employees/attendance_logic.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_day_pickers.h"
#include "features/common/people/employee_providers.h"
#include "support/background_reads.h"
#include "support/live_animations.h"
#include "support/time_zone.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::Employee;

class AttendanceTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([denied = denied_](Ref&, const QString& key) { return std::make_shared<bool>(!denied->contains(key)); })});
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  const Strings& en() { return *container->read(stringsProvider); }
  void hire(const QString& id, const QString& name, const QString& work = {}, const QString& offs = {}) {
    NewEmployee e;
    e.name = name;
    e.id = id;
    e.queueApproval = false;
    if (!work.isEmpty()) e.designation = work;
    if (!offs.isEmpty()) e.weekOffs = offs;
    container->read(employeeRepoProvider).createEmployee("u1", "biz", e);
  }
  std::unique_ptr<AttendanceScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<AttendanceScreen>(*container);
    s->resize(size);
    s->show();
    settle();
    redraw(*s);
    return s;
  }
  static void redraw(AttendanceScreen& a) {
    EXPECT_TRUE(test::settleBackgroundReads());
    settle();
    a.renderNow();
  }
  QString statusOf(const QString& id, int daysAgo = 0) {
    return text(QString("SELECT IFNULL(MAX(status), '-') FROM employee_attendance WHERE employee_id = '%1' AND deleted_at IS NULL "
                        "AND date(day, 'unixepoch', 'localtime') = '%2'")
                    .arg(id, QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate)));
  }
  QString lineOf(AttendanceScreen& a, const QString& id) {
    return attendanceStatusLine(en(), *container->read(employeeRepoProvider).getEmployee(id), a.rowOf(id));
  }
  // A tap on a part of an employee's card, where it is drawn; false when there is none.
  static bool tap(AttendanceScreen& a, const QString& id, AttPart part, const QString& status = {}) {
    const auto r = a.partRect(id, part, status);
    if (!r) return false;
    QTest::mouseClick(a.list()->viewport(), Qt::LeftButton, {}, r->center());
    settle();
    return true;
  }
  static bool choose(const QString& key) {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* r = qobject_cast<ActionSheetRow*>(w); r && r->isVisible() && r->action().key == key) {
        r->choose();
        settle();
        return true;
      }
    return false;
  }
  std::shared_ptr<QSet<QString>> denied_ = std::make_shared<QSet<QString>>();
};

TEST_F(AttendanceTest, WordsAndSharedDaysOff) {
  const struct {
    const char* status;
    const char* label;
  } cases[] = {{"present", "Present"}, {"half", "Half day"}, {"absent", "Absent"}, {"leave", "Leave"},
               {"off", "Weekly off"},  {"holiday", "Holiday"}, {"odd", "odd"}};
  for (const auto& c : cases) EXPECT_EQ(attendanceStatusLabel(en(), c.status), c.label);
  // Leave is the brand blue in either theme, never the lighter blue of dark links.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    EXPECT_EQ(attendanceStatusColor("leave"), QColor(0x03, 0x69, 0xA1)) << dark;
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  hire("a", "Ali", "", "0,5");
  hire("b", "Bilal", "", "5,6");
  hire("c", "Sana");
  const auto all = container->read(employeeRepoProvider).getEmployee("a");
  const auto b = container->read(employeeRepoProvider).getEmployee("b");
  const auto c = container->read(employeeRepoProvider).getEmployee("c");
  EXPECT_EQ(sharedWeekOffs({*all, *b}), QList<int>{5});
  EXPECT_TRUE(sharedWeekOffs({*all, *b, *c}).isEmpty());
  EXPECT_TRUE(sharedWeekOffs({}).isEmpty());
}

TEST_F(AttendanceTest, TheDayPagerMovesByPagesAndReadsTheDaysBeside) {
  test::LiveAnimations live;
  const QDate d(2026, 3, 10);
  const struct {
    QDate day;
    int page;
  } pages[] = {{d, 366}, {d.addDays(-1), 365}, {d.addDays(-366), 0}, {d.addDays(-400), 0}, {d.addDays(3), 366}};
  for (const auto& c : pages) EXPECT_EQ(attendancePageFor(d, c.day), c.page) << c.day.toString().toStdString();
  EXPECT_EQ(attendanceDayFor(d, 0), d.addDays(-366));
  EXPECT_EQ(attendanceDayFor(d, 365), d.addDays(-1));

  hire("a", "Ali");
  EmployeeRepo& staff = container->read(employeeRepoProvider);
  const QDate today = QDate::currentDate();
  staff.markDay("u1", QDateTime(today.addDays(-1), QTime(0, 0)), *staff.getEmployee("a"), AttendanceMark{"leave"});
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 1 && page->dayReady(); }));
  EXPECT_EQ(page->daysRead(), (QList<QDate>{today.addDays(-1), today}));
  auto* label = page->findChild<PageTurnLabel*>("attDayLabel");
  ASSERT_EQ(label->shown().size(), 1u);
  EXPECT_EQ(label->shown()[0].first, "Today \u00B7 " + today.toString("dd/MM/yyyy"));
  EXPECT_FALSE(page->findChild<QToolButton*>("attNextDay")->isEnabled());

  // One day back slides there, and that day's marks were read before the move.
  page->goToPage(365);
  EXPECT_TRUE(page->animating());
  EXPECT_EQ(page->day(), today.addDays(-1));
  ASSERT_TRUE(page->dayReady());
  EXPECT_EQ(page->rowOf("a")->status(), "leave");
  EXPECT_EQ(page->daysRead(), (QList<QDate>{today.addDays(-2), today.addDays(-1), today}));
  ASSERT_TRUE(test::waitFor([&] { return !page->animating(); }));
  EXPECT_EQ(label->shown()[0].first, today.addDays(-1).toString("dd/MM/yyyy"));
  EXPECT_TRUE(page->findChild<QToolButton*>("attNextDay")->isEnabled());

  // Three days or more (a picked date) jump; the reads follow the shown day.
  page->goTo(today.addDays(-30));
  EXPECT_FALSE(page->animating());
  EXPECT_EQ(page->page(), 336);
  EXPECT_EQ(page->daysRead(), (QList<QDate>{today.addDays(-31), today.addDays(-30), today.addDays(-29)}));
  EXPECT_FALSE(page->rowOf("a"));
  page->goToPage(0);
  page->findChild<QToolButton*>("attPrevDay")->click();
  EXPECT_EQ(page->page(), 0);
  EXPECT_EQ(page->daysRead(), (QList<QDate>{today.addDays(-366), today.addDays(-365)}));

  // A tap marks the day shown, and only it.
  redraw(*page);
  ASSERT_TRUE(tap(*page, "a", AttPart::chip, "absent"));
  EXPECT_EQ(statusOf("a", 366), "absent");
  EXPECT_EQ(statusOf("a", 1), "leave");
  EXPECT_EQ(statusOf("a"), "-");
}

// The pager follows a sideways drag over the list: far enough turns the day (towards
// the reading end goes back), a short drag falls back into place, there is no day after
// today, and the press under a drag never lands as a tap.
TEST_F(AttendanceTest, ADragTurnsTheDay) {
  hire("a", "Ali");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 1 && page->dayReady(); }));
  redraw(*page);
  QWidget* area = page->list()->viewport();
  const QPoint chip = page->partRect("a", AttPart::chip, "absent")->center();
  const auto drag = [&](int dx) {
    QTest::mousePress(area, Qt::LeftButton, {}, chip);
    for (int step = 1; step <= 4; ++step) {
      QMouseEvent move(QEvent::MouseMove, QPointF(chip + QPoint(dx * step / 4, 0)), area->mapToGlobal(QPointF(chip + QPoint(dx * step / 4, 0))),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(area, &move);
    }
    QTest::mouseRelease(area, Qt::LeftButton, {}, chip + QPoint(dx, 0));
    settle();
  };
  const int wide = area->width();
  const struct {
    int dx;
    int page;
  } cases[] = {
      {-wide / 2, 366},  // nothing after today
      {wide / 2, 365},   // back a day
      {wide / 10, 365},  // too short: stays
      {-wide / 2, 366},  // forward again
  };
  for (const auto& c : cases) {
    drag(c.dx);
    EXPECT_EQ(page->page(), c.page) << c.dx;
    ASSERT_TRUE(test::waitFor([&] { return !page->animating(); }));
    EXPECT_DOUBLE_EQ(page->position(), double(c.page)) << c.dx;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM employee_attendance"), 0);
  // A sideways wheel steps a day too.
  QWheelEvent wheel(QPointF(chip), area->mapToGlobal(QPointF(chip)), {}, QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(area, &wheel);
  EXPECT_EQ(page->page(), 365);
}

// The day's marks by employee, off the UI thread: empty without a business, following
// writes, a later row of the same employee winning.
TEST_F(AttendanceTest, TheDayMapFollowsTheBusinessAndItsWrites) {
  hire("a", "Ali");
  hire("b", "Bilal");
  EmployeeRepo& staff = container->read(employeeRepoProvider);
  const QDate today = QDate::currentDate();
  staff.markDay("u1", QDateTime(today, QTime(0, 0)), *staff.getEmployee("a"), AttendanceMark{"half"});
  QObject context;
  std::optional<AttendanceDayMap> now, yesterday;
  container->listen(attendanceDayProvider(today), &context, [&](AsyncCell<AttendanceDayMap>& c) {
    now = c.value().hasValue() ? std::optional(c.value().value()) : std::nullopt;
  }, true);
  container->listen(attendanceDayProvider(today.addDays(-1)), &context, [&](AsyncCell<AttendanceDayMap>& c) {
    yesterday = c.value().hasValue() ? std::optional(c.value().value()) : std::nullopt;
  }, true);
  const auto statusIn = [](const std::optional<AttendanceDayMap>& m, const QString& id) {
    const auto it = m ? m->constFind(id) : AttendanceDayMap::const_iterator();
    return m && it != m->constEnd() ? it->status() : QString("-");
  };
  ASSERT_TRUE(test::waitFor([&] { return now && yesterday; }));
  EXPECT_EQ(now->keys(), QStringList{"a"});
  EXPECT_EQ(statusIn(now, "a"), "half");
  EXPECT_TRUE(yesterday->isEmpty());
  staff.markDay("u1", QDateTime(today, QTime(0, 0)), *staff.getEmployee("b"), AttendanceMark{"absent"});
  ASSERT_TRUE(test::waitFor([&] { return now && now->size() == 2; }));
  EXPECT_EQ(statusIn(now, "b"), "absent");
  // A second row of Ali's day (as a pull from another device may leave), written later.
  db->transaction([&] {
    db->connection().run("INSERT INTO employee_attendance (id, business_id, employee_id, day, status, created_at, updated_at) "
                         "SELECT 'zz-later', business_id, employee_id, day, 'leave', created_at + 5, updated_at + 5 "
                         "FROM employee_attendance WHERE employee_id = 'a'");
    return 0;
  });
  ASSERT_TRUE(test::waitFor([&] { return statusIn(now, "a") == "leave"; }));
  container->read(activeBusinessIdProvider).clear();
  ASSERT_TRUE(test::waitFor([&] { return now && now->isEmpty(); }));
}

TEST_F(AttendanceTest, MarkingClearingAndEveryone) {
  hire("a", "Ali", "Cashier");
  hire("b", "Bilal");
  hire("c", "Chand");
  db->connection().run("UPDATE employees SET status = 'left' WHERE id = 'c'");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 2; }));  // one who left is not listed
  redraw(*page);
  EXPECT_EQ(lineOf(*page, "a"), "Cashier");
  EXPECT_EQ(lineOf(*page, "b"), "Not marked");
  EXPECT_FALSE(page->findChild<QWidget*>("attNextDay")->isEnabled());

  // A chip marks; the same chip again clears.
  ASSERT_TRUE(tap(*page, "a", AttPart::chip, "absent"));
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a").has_value(); }));
  EXPECT_EQ(statusOf("a"), "absent");
  redraw(*page);
  EXPECT_EQ(lineOf(*page, "a"), "Absent");
  EXPECT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(test::waitFor([&] { return !page->rowOf("a"); }));
  EXPECT_EQ(statusOf("a"), "-");
  // Two taps before the list has caught up: the second reads the stored mark and clears it.
  EXPECT_TRUE(page->mark("a", "half"));
  EXPECT_TRUE(page->mark("a", "half"));
  EXPECT_EQ(statusOf("a"), "-");

  // Everyone present keeps a row's note; a second time writes nothing.
  container->read(employeeRepoProvider).markDay("u1", QDateTime(QDate::currentDate(), QTime(0, 0)),
                                                *container->read(employeeRepoProvider).getEmployee("b"),
                                                AttendanceMark{"absent", std::nullopt, std::nullopt, std::nullopt, 240, 30, QString("late")});
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("b").has_value(); }));
  page->markEveryone("present");
  EXPECT_EQ(statusOf("a") + statusOf("b"), "presentpresent");
  EXPECT_EQ(text("SELECT note || '/' || minutes || '/' || overtime_minutes FROM employee_attendance WHERE employee_id = 'b' AND deleted_at IS NULL"),
            "late/240/30");
  const qint64 writes = count("SELECT IFNULL(MAX(rowid), 0) FROM outbox");
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a").has_value() && page->rowOf("b")->status() == "present"; }));
  page->markEveryone("present");
  EXPECT_EQ(count("SELECT IFNULL(MAX(rowid), 0) FROM outbox"), writes);

  // With a search only the matching employees change.
  page->setQuery("bil");
  page->markEveryone("holiday");
  EXPECT_EQ(statusOf("a") + "/" + statusOf("b"), "present/holiday");

  // Another day is its own; the day is held to today.
  page->goTo(QDate::currentDate().addDays(5));
  EXPECT_EQ(page->day(), QDate::currentDate());
  page->goTo(QDate::currentDate().addDays(-1));
  redraw(*page);
  ASSERT_TRUE(page->dayReady());
  EXPECT_FALSE(page->rowOf("b"));
  EXPECT_TRUE(page->findChild<QWidget*>("attNextDay")->isEnabled());
  page->goTo(QDate::currentDate().addDays(-400));
  EXPECT_EQ(page->day(), QDate::currentDate().addDays(-366));
}

// Cards are kept as pictures: a card whose mark changed is drawn again, and a card back
// to what it was looks as it did.
TEST_F(AttendanceTest, ACardIsDrawnAgainWhenItsMarkChanges) {
  hire("a", "Ali", "Cashier");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->dayReady() && page->shownEmployees().size() == 1; }));
  redraw(*page);
  const QRect chip = *page->partRect("a", AttPart::chip, "absent");
  const auto picture = [&] { return page->list()->viewport()->grab(chip).toImage(); };
  const QImage unmarked = picture();
  ASSERT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a").has_value(); }));
  redraw(*page);
  const QImage marked = picture();
  EXPECT_NE(marked, unmarked) << "the chosen chip shows";
  ASSERT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(test::waitFor([&] { return !page->rowOf("a"); }));
  redraw(*page);
  EXPECT_EQ(picture(), unmarked);
}

// A mark changed on the day in sight blends its card's chips (and ends as the chosen
// chip); stepping to a day where he has another mark does not.
TEST_F(AttendanceTest, AChangedMarkBlendsItsChipsAndADayStepDoesNot) {
  hire("a", "Ali", "Cashier");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->dayReady() && page->shownEmployees().size() == 1; }));
  redraw(*page);
  auto* cards = qobject_cast<AttendanceRowDelegate*>(page->list()->itemDelegate());
  ASSERT_TRUE(cards);
  EXPECT_EQ(cards->chipFadesStarted(), 0);
  ASSERT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a").has_value(); }));
  redraw(*page);
  EXPECT_EQ(cards->chipFadesStarted(), 1);
  const QDate yesterday = QDate::currentDate().addDays(-1);
  page->goTo(yesterday);
  ASSERT_TRUE(test::waitFor([&] { return page->day() == yesterday && page->dayReady(); }));
  redraw(*page);
  EXPECT_FALSE(page->rowOf("a").has_value());
  EXPECT_EQ(cards->chipFadesStarted(), 1) << "the other day's cards are no change";
}

TEST_F(AttendanceTest, ClearDayAndWeekOffsForEveryone) {
  hire("a", "Ali", "", "0,5");
  hire("b", "Bilal", "", "5");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 2; }));
  page->markEveryone("absent");
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a") && page->rowOf("b"); }));
  spawn(page->clearEveryone(), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Clear the whole day");
  ASSERT_TRUE(answer(true));
  EXPECT_EQ(statusOf("a") + statusOf("b"), "--");

  // A row's "Clear the mark" clears the day even when the mark changed while the menu was open.
  ASSERT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("a").has_value(); }));
  spawn(page->rowMenu("a"), page.get(), "t");
  ASSERT_TRUE(test::waitFor([] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* r = qobject_cast<ActionSheetRow*>(w); r && r->isVisible() && r->action().key == "attRowClear") return true;
    return false;
  }));
  container->read(employeeRepoProvider).markDay("u1", QDateTime(QDate::currentDate(), QTime(0, 0)),
                                                *container->read(employeeRepoProvider).getEmployee("a"),
                                                AttendanceMark{"half", std::nullopt, std::nullopt, std::nullopt, 0, 0, QString()});
  ASSERT_TRUE(choose("attRowClear"));
  ASSERT_TRUE(test::waitFor([&] { return statusOf("a") == "-"; }));

  // The sheet starts on the shared day (Friday); its answer goes to everyone.
  spawn(page->weekOffForAll(), page.get(), "t");
  QWidget* sheet = nullptr;
  ASSERT_TRUE(test::waitFor([&] {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "empWeekOffSheet" && w->isVisible()) sheet = w;
    return sheet != nullptr;
  }));
  auto* sheetObj = static_cast<EmployeeWeekOffSheet*>(sheet);
  EXPECT_EQ(sheetObj->days(), QList<int>{5});
  sheetObj->toggle(0);
  sheet->findChild<QWidget*>("empWeekOffSave");
  QWidget* save = sheet->findChild<QWidget*>("empWeekOffSave");
  QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
  ASSERT_TRUE(test::waitFor([&] { return text("SELECT week_offs FROM employees WHERE id = 'b'") == "0,5"; }));
  EXPECT_EQ(text("SELECT week_offs FROM employees WHERE id = 'a'"), "0,5");
}

TEST_F(AttendanceTest, RightsDecideTheControls) {
  hire("a", "Ali");
  denied_->insert("mark_attendance");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 1; }));
  redraw(*page);
  // The chips are drawn but a tap on one writes nothing; there is no menu button.
  ASSERT_TRUE(tap(*page, "a", AttPart::chip, "present"));
  settle();
  EXPECT_EQ(statusOf("a"), "-");
  EXPECT_FALSE(page->partRect("a", AttPart::more));
  EXPECT_FALSE(page->findChild<QToolButton*>("attBulkMenu")->isVisible());
  EXPECT_FALSE(page->findChild<QPushButton*>("attAllPresent")->isVisible());
  denied_->insert("view_employees");
  container->invalidate(hasPermProvider("view_employees"));
  redraw(*page);
  EXPECT_TRUE(page->findChild<AutoText*>("attNotAllowed"));
}

// Left open over midnight: today's page becomes the new day (its marks go there and the
// forward step stays shut), while a day looked back at keeps showing that day.
TEST_F(AttendanceTest, LeftOpenOverMidnightTodayMovesOn) {
  test::ScopedTimeZone zone("Asia/Karachi");
  const QDate first(2026, 3, 10);
  ScopedVirtualTime time(QDateTime(first, QTime(23, 50)).toMSecsSinceEpoch());
  hire("a", "Ali");
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 1 && page->dayReady(); }));
  auto* label = page->findChild<PageTurnLabel*>("attDayLabel");
  auto* next = page->findChild<QToolButton*>("attNextDay");
  EXPECT_EQ(label->shown()[0].first, "Today \u00B7 10/03/2026");

  time.advance(20 * 60 * 1000);  // 00:10 on the 11th
  redraw(*page);
  const QDate second = first.addDays(1);
  EXPECT_EQ(page->today(), second);
  EXPECT_EQ(page->page(), AttendanceScreen::kLastPage);
  EXPECT_EQ(page->day(), second);
  EXPECT_EQ(label->shown()[0].first, "Today \u00B7 11/03/2026");
  EXPECT_FALSE(next->isEnabled());
  ASSERT_TRUE(test::waitFor([&] { return page->dayReady(); }));
  ASSERT_TRUE(tap(*page, "a", AttPart::chip, "present"));
  EmployeeRepo& staff = container->read(employeeRepoProvider);
  ASSERT_TRUE(test::waitFor([&] { return staff.dayFor("a", QDateTime(second, QTime(0, 0))).has_value(); }));
  EXPECT_FALSE(staff.dayFor("a", QDateTime(first, QTime(0, 0))));

  // A day looked back at stays the one shown when the next day comes.
  page->goToPage(AttendanceScreen::kLastPage - 1);
  ASSERT_TRUE(test::waitFor([&] { return !page->animating(); }));
  time.advance(24 * 3600 * 1000);
  redraw(*page);
  EXPECT_EQ(page->today(), second.addDays(1));
  EXPECT_EQ(page->day(), first);
  EXPECT_EQ(page->page(), AttendanceScreen::kLastPage - 2);
  EXPECT_EQ(label->shown()[0].first, "10/03/2026");
  EXPECT_TRUE(next->isEnabled());
}

TEST_F(AttendanceTest, Looks) {
  const char* names[] = {"Ali Raza", "Bilal Ahmed", "Chand Bibi", "Danish", "Ehsan", "Farah", "Ghulam Mustafa Khan"};
  for (int i = 0; i < 7; ++i) hire(QString("e%1").arg(i), names[i], i == 1 ? QString("Cashier") : QString());
  auto page = open();
  ASSERT_TRUE(test::waitFor([&] { return page->shownEmployees().size() == 7; }));
  page->mark("e0", "present");
  page->mark("e2", "half");
  page->mark("e3", "absent");
  page->mark("e4", "leave");
  page->mark("e5", "holiday");
  ASSERT_TRUE(test::waitFor([&] { return page->rowOf("e5").has_value(); }));
  page.reset();
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        auto shot = open(size);
        ASSERT_TRUE(test::waitFor([&] { return shot->rowOf("e5").has_value(); }));
        redraw(*shot);
        test::savePng(shot.get(), QStringLiteral("attendance_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
