// The day's attendance register: status words, the days everyone shares off, marking
// and clearing one employee, everyone at once (with a search), the whole day cleared,
// week-offs for everyone, who is listed, what a user without the right sees, and how
// it looks.
#include "wallets/wallet_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/auth/permission_providers.h"
#include "core/repos/employee_repo.h"
#include "core/text/auto_text.h"
#include "features/common/action_sheet.h"
#include "features/employees/attendance_screen.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_providers.h"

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
    settle();
    a.renderNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString statusOf(const QString& id, int daysAgo = 0) {
    return text(QString("SELECT IFNULL(MAX(status), '-') FROM employee_attendance WHERE employee_id = '%1' AND deleted_at IS NULL "
                        "AND date(day, 'unixepoch', 'localtime') = '%2'")
                    .arg(id, QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate)));
  }
  static QString lineOf(AttendanceScreen& a, const QString& id) {
    return a.findChild<QWidget*>("attRow_" + id)->findChild<AutoText*>("attStatus")->text();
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

TEST_F(AttendanceTest, MarkingClearingAndEveryone) {
  hire("a", "Ali", "Cashier");
  hire("b", "Bilal");
  hire("c", "Chand");
  db->connection().run("UPDATE employees SET status = 'left' WHERE id = 'c'");
  auto page = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownEmployees().size() == 2; }));  // one who left is not listed
  redraw(*page);
  EXPECT_EQ(lineOf(*page, "a"), "Cashier");
  EXPECT_EQ(lineOf(*page, "b"), "Not marked");
  EXPECT_FALSE(page->findChild<QWidget*>("attNextDay")->isEnabled());

  // A chip marks; the same chip again clears.
  page->findChild<QWidget*>("attRow_a")->findChild<QPushButton*>("attChip_absent")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowOf("a").has_value(); }));
  EXPECT_EQ(statusOf("a"), "absent");
  redraw(*page);
  EXPECT_EQ(lineOf(*page, "a"), "Absent");
  EXPECT_TRUE(page->mark("a", "absent"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->rowOf("a"); }));
  EXPECT_EQ(statusOf("a"), "-");

  // Everyone present keeps a row's note; a second time writes nothing.
  container->read(employeeRepoProvider).markDay("u1", QDateTime(QDate::currentDate(), QTime(0, 0)),
                                                *container->read(employeeRepoProvider).getEmployee("b"),
                                                AttendanceMark{"absent", std::nullopt, std::nullopt, std::nullopt, 240, 30, QString("late")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowOf("b").has_value(); }));
  page->markEveryone("present");
  EXPECT_EQ(statusOf("a") + statusOf("b"), "presentpresent");
  EXPECT_EQ(text("SELECT note || '/' || minutes || '/' || overtime_minutes FROM employee_attendance WHERE employee_id = 'b' AND deleted_at IS NULL"),
            "late/240/30");
  const qint64 writes = count("SELECT IFNULL(MAX(rowid), 0) FROM outbox");
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowOf("a").has_value() && page->rowOf("b")->status() == "present"; }));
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
  EXPECT_FALSE(page->rowOf("b"));
  EXPECT_TRUE(page->findChild<QWidget*>("attNextDay")->isEnabled());
  page->goTo(QDate::currentDate().addDays(-400));
  EXPECT_EQ(page->day(), QDate::currentDate().addDays(-366));
}

TEST_F(AttendanceTest, ClearDayAndWeekOffsForEveryone) {
  hire("a", "Ali", "", "0,5");
  hire("b", "Bilal", "", "5");
  auto page = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownEmployees().size() == 2; }));
  page->markEveryone("absent");
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowOf("a") && page->rowOf("b"); }));
  spawn(page->clearEveryone(), page.get(), "t");
  ASSERT_TRUE(QTest::qWaitFor([] { return !dialogText("confirmTitle").isEmpty(); }));
  EXPECT_EQ(dialogText("confirmTitle"), "Clear the whole day");
  ASSERT_TRUE(answer(true));
  EXPECT_EQ(statusOf("a") + statusOf("b"), "--");

  // The sheet starts on the shared day (Friday); its answer goes to everyone.
  spawn(page->weekOffForAll(), page.get(), "t");
  QWidget* sheet = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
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
  ASSERT_TRUE(QTest::qWaitFor([&] { return text("SELECT week_offs FROM employees WHERE id = 'b'") == "0,5"; }));
  EXPECT_EQ(text("SELECT week_offs FROM employees WHERE id = 'a'"), "0,5");
}

TEST_F(AttendanceTest, RightsDecideTheControls) {
  hire("a", "Ali");
  denied_->insert("mark_attendance");
  auto page = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownEmployees().size() == 1; }));
  redraw(*page);
  EXPECT_FALSE(page->findChild<QWidget*>("attRow_a")->findChild<QPushButton*>("attChip_present")->isEnabled());
  EXPECT_FALSE(page->findChild<QWidget*>("attMore_a"));
  EXPECT_FALSE(page->findChild<QToolButton*>("attBulkMenu")->isVisible());
  EXPECT_FALSE(page->findChild<QPushButton*>("attAllPresent")->isVisible());
  denied_->insert("view_employees");
  container->invalidate(hasPermProvider("view_employees"));
  redraw(*page);
  EXPECT_TRUE(page->findChild<AutoText*>("attNotAllowed"));
}

TEST_F(AttendanceTest, Looks) {
  const char* names[] = {"Ali Raza", "Bilal Ahmed", "Chand Bibi", "Danish", "Ehsan", "Farah", "Ghulam Mustafa Khan"};
  for (int i = 0; i < 7; ++i) hire(QString("e%1").arg(i), names[i], i == 1 ? QString("Cashier") : QString());
  auto page = open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->shownEmployees().size() == 7; }));
  page->mark("e0", "present");
  page->mark("e2", "half");
  page->mark("e3", "absent");
  page->mark("e4", "leave");
  page->mark("e5", "holiday");
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->rowOf("e5").has_value(); }));
  page.reset();
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      Language scope(*container, lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        auto shot = open(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shot->rowOf("e5").has_value(); }));
        redraw(*shot);
        test::savePng(shot.get(), QStringLiteral("attendance_%1_%2_%3").arg(dark ? "dark" : "light", appLanguageName(lang)).arg(size.width()));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
