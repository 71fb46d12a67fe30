// The reminders list: sections and the done list, the chips' counts, search and the
// filter's summary line, ticking, deleting with undo, the filter sheet and the month
// picker, the owner-only gate, and how it looks.
#include "reminders/reminder_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include "core/account/app_mode.h"
#include "core/reminders/reminder_rules.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/util/clock.h"
#include "db/tables/reminders.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/reminders/reminder_actions.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/reminders/reminders_screen.h"
#include "support/log_lines.h"
#include "core/format/date_format.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

using RemindersScreenTest = test::ReminderFixture;

TEST_F(RemindersScreenTest, SectionsCountsAndTheDoneList) {
  add(u"Earlier today"_s, at(11, 9));
  add(u"Later today"_s, at(11, 18));
  add(u"No date"_s, std::nullopt);
  const QString d1 = add(u"Done one"_s, at(10, 9));
  const QString d2 = add(u"Done two"_s, at(9, 9));
  reminders().tickDone(row(d1));
  clock_.advance(60'000);
  reminders().tickDone(row(d2));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 3; }));
  EXPECT_EQ(screen->toDoChipText(), u"To do  3"_s);
  EXPECT_EQ(screen->headings(), (QStringList{u"Late"_s, u"Today"_s, u"No date"_s}));
  EXPECT_EQ(titles(screen->shownReminders()), (QStringList{u"Earlier today"_s, u"Later today"_s, u"No date"_s}));
  EXPECT_TRUE(screen->summaryText().isEmpty());

  screen->setFilter(screen->filter().copyWith({.done = true}));
  // The new list is worked out off the UI thread; the shown rows stay until it comes,
  // never delivered inside setFilter even when the worker answers at once.
  EXPECT_FALSE(screen->loaded());
  EXPECT_EQ(screen->shownReminders().size(), 3);
  waitList(*screen);
  // Most recently changed first, no headings.
  EXPECT_EQ(titles(screen->shownReminders()), (QStringList{u"Done two"_s, u"Done one"_s}));
  EXPECT_TRUE(screen->headings().isEmpty());
}

// The sections follow the clock while the list stays open: a time that has passed
// turns late at the next five-minute mark, and at midnight tomorrow becomes today.
TEST_F(RemindersScreenTest, SectionsFollowTheClock) {
  struct Timers {
    explicit Timers(TimerSource* t) { TimerSource::setCurrent(t); }
    ~Timers() { TimerSource::setCurrent(nullptr); }
  } timers(&clock_);
  add(u"Soon"_s, at(11, 12, 3));
  add(u"Next day"_s, at(12, 9));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 2; }));
  struct Step {
    qint64 advanceMs;
    QStringList headings;
  };
  for (const Step& step : {Step{0, {u"Today"_s, u"Tomorrow"_s}},
                           Step{5 * 60'000, {u"Late"_s, u"Tomorrow"_s}},
                           Step{12 * 3600'000 - 5 * 60'000, {u"Late"_s, u"Today"_s}}}) {
    clock_.advance(step.advanceMs);
    EXPECT_TRUE(test::waitFor([&] {
      screen->renderNow();
      return screen->headings() == step.headings;
    })) << screen->headings().join(u", "_s).toStdString();
  }
}

TEST_F(RemindersScreenTest, SummaryLineSearchAndClear) {
  add(u"Rent"_s, at(12, 9), u"monthly"_s);
  for (int i = 0; i < 4; ++i) reminders().tickDone(row(add(u"Old %1"_s.arg(i), at(1, 9), std::nullopt)));
  add(u"Tea"_s, at(20, 10));
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 2; }));
  // A filter that keeps one pending and four done.
  screen->setFilter(screen->filter().copyWith({.dueTo = QDate(2025, 6, 12)}));
  waitList(*screen);
  EXPECT_EQ(titles(screen->shownReminders()), QStringList{u"Rent"_s});
  EXPECT_EQ(screen->summaryText(), u"1 reminder  ·  4 already done"_s);
  screen->setFilter(screen->filter().copyWith({.done = true}));
  waitList(*screen);
  EXPECT_EQ(screen->summaryText(), u"4 reminders  ·  1 still to do"_s);
  // Clear keeps the search and the list choice.
  screen->searchField()->setText(u"e"_s);
  waitList(*screen);
  screen->clearButton()->click();
  waitList(*screen);
  EXPECT_TRUE(screen->filter().done);
  EXPECT_EQ(screen->filter().query, u"e"_s);
  EXPECT_EQ(screen->filter().activeCount(), 0);
  EXPECT_TRUE(screen->summaryText().isEmpty());

  // A search alone: no summary line; nothing found says so.
  screen->setFilter(screen->filter().copyWith({.done = false}));
  screen->searchField()->setText(u"nothing like this"_s);
  waitList(*screen);
  EXPECT_TRUE(screen->summaryText().isEmpty());
  EXPECT_EQ(screen->emptyText(), u"Nothing matches that"_s);
  screen->searchField()->clear();
  waitList(*screen);
  EXPECT_EQ(screen->shownReminders().size(), 2);
}

TEST_F(RemindersScreenTest, EmptyTextsPerList) {
  auto screen = open();
  EXPECT_EQ(screen->emptyText(), u"No reminders yet"_s);
  screen->setFilter(screen->filter().copyWith({.done = true}));
  waitList(*screen);
  EXPECT_EQ(screen->emptyText(), u"Nothing finished yet"_s);
}

TEST_F(RemindersScreenTest, TickingOneTimeRepeatingAndDoneReminders) {
  QWidget window;
  window.resize(390, 844);
  auto* screen = new RemindersScreen(*container, &window);
  screen->resize(390, 844);
  window.show();
  const QString once = add(u"Call Ali"_s, at(11, 9));
  const QString daily = add(u"Count cash"_s, at(8, 10), u"daily"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 2; }));

  screen->tick(once);
  EXPECT_EQ(row(once).status(), u"done"_s);
  ASSERT_TRUE(SnackBarHost::of(&window)->current());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Mark done"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 1; }));

  // A daily reminder three days late moves to the next 10:00 after now, counted from its anchor.
  screen->tick(daily);
  const db::Reminder moved = row(daily);
  EXPECT_EQ(moved.status(), u"pending"_s);
  EXPECT_EQ(moved.dueAt().toLocalTime(), at(12, 10));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Next: 12 Jun, "_s + formatClock(at(12, 10), systemUses24HourClock()));

  // A done one goes back with its due time.
  screen->setFilter(screen->filter().copyWith({.done = true}));
  waitList(*screen);
  ASSERT_EQ(titles(screen->shownReminders()), QStringList{u"Call Ali"_s});
  screen->tick(once);
  EXPECT_EQ(row(once).status(), u"pending"_s);
  EXPECT_EQ(row(once).dueAt().toLocalTime(), at(11, 9));
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Back on your list"_s);
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().isEmpty(); }));
}

// Each row's tick is a button of its own to assistive technology, named for what it
// does, and pressing it ticks the reminder as a tap does; the section headings are no rows.
TEST_F(RemindersScreenTest, EachRowsTickIsANamedButtonThatTicks) {
  QWidget window;
  window.resize(390, 844);
  auto* screen = new RemindersScreen(*container, &window);
  screen->resize(390, 844);
  window.show();
  const QString once = add(u"Call Ali"_s, at(11, 9));
  add(u"Count cash"_s, at(12, 10));
  ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 2; }));
  struct Case {
    bool doneList;
    const char* name;
    const char* statusAfter;
  };
  const Case cases[] = {{false, "Mark done", "done"}, {true, "Move back to To do", "pending"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->setFilter(screen->filter().copyWith({.done = c.doneList}));
    waitList(*screen);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->list());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), screen->shownReminders().size());
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < list->childCount(); ++i)
      if (list->child(i)->text(QAccessible::Name) == u"Call Ali"_s) item = list->child(i);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    ASSERT_EQ(item->childCount(), 1);
    QAccessibleInterface* tick = item->child(0);
    EXPECT_EQ(tick->role(), QAccessible::Button);
    EXPECT_EQ(tick->text(QAccessible::Name), QString::fromUtf8(c.name));
    // Found where it is painted: at the row's leading side.
    const QPoint centre = tick->rect().center();
    EXPECT_EQ(list->childAt(centre.x(), centre.y()), item);
    EXPECT_EQ(item->childAt(centre.x(), centre.y()), tick);
    EXPECT_EQ(item->childAt(item->rect().right() - 4, centre.y()), nullptr);
    ASSERT_TRUE(tick->actionInterface());
    tick->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(row(once).status(), QString::fromUtf8(c.statusAfter));
  }
}

TEST_F(RemindersScreenTest, DeleteWithUndoStaysUntilUsed) {
  QWidget window;
  window.resize(390, 844);
  window.show();
  const QString id = add(u"Pay the supplier"_s, at(12, 9), u"weekly"_s);
  showSnack(&window, u"an older message"_s);
  deleteReminderWithUndo(&window, *container, row(id));
  EXPECT_TRUE(row(id).deletedAt().has_value());
  SnackBar* snack = SnackBarHost::of(&window)->current();
  ASSERT_TRUE(snack);
  EXPECT_EQ(snack->message(), u"Reminder deleted"_s);
  EXPECT_TRUE(snack->isPersistent());
  // No time-out: still there long after the usual four seconds.
  clock_.advance(60'000);
  settle();
  EXPECT_EQ(SnackBarHost::of(&window)->current(), snack);
  snack->actionButton()->click();
  settle();
  const db::Reminder back = row(id);
  EXPECT_FALSE(back.deletedAt().has_value());
  EXPECT_EQ(back.status(), u"pending"_s);
  EXPECT_EQ(back.dueAt().toLocalTime(), at(12, 9));
}

TEST_F(RemindersScreenTest, OnlyTheShopOwnerSeesTheList) {
  add(u"Secret"_s, at(12, 9));
  container->read(appModeProvider).set(appmode::kEmployee);
  RemindersScreen screen(*container);
  screen.resize(390, 844);
  screen.show();
  settle();
  screen.renderNow();
  EXPECT_TRUE(screen.message()->isVisibleTo(&screen));
  EXPECT_EQ(screen.message()->text(), u"You don't have access to this"_s);
  EXPECT_FALSE(screen.list()->isVisibleTo(&screen));
  EXPECT_FALSE(screen.newButton()->isVisibleTo(&screen));
  EXPECT_TRUE(screen.shownReminders().isEmpty());
}

TEST_F(RemindersScreenTest, FilterSheetChipsReportEveryChange) {
  QList<ReminderFilter> heard;
  ReminderFilter start;
  start.query = u"rent"_s;
  start.dueFrom = QDate(2025, 3, 2);
  start.dueTo = QDate(2025, 3, 31);
  ReminderFilterSheet sheet(*container, start, {}, [&](const ReminderFilter& f) { heard << f; });
  sheet.resize(390, 844);
  sheet.show();
  settle();
  const auto tap = [&](const char* key) {
    auto* chip = sheet.shell()->findChild<FilterChip*>(QString::fromLatin1(key));
    ASSERT_TRUE(chip) << key;
    QTest::mouseClick(chip, Qt::LeftButton);
    settle();
  };
  const auto badge = [&](const char* tile) {
    auto* t = sheet.shell()->findChild<FilterTile*>(QString::fromLatin1(tile));
    return t ? t->state().summary : u"<none>"_s;
  };
  EXPECT_EQ(badge("rfTile_due"), u"02/03/2025 – 31/03/2025"_s);
  tap("rfBucket2");  // Tomorrow replaces the range
  ASSERT_EQ(heard.size(), 1);
  EXPECT_EQ(heard.last().bucket, ReminderBucket::tomorrow);
  EXPECT_FALSE(heard.last().dueFrom);
  EXPECT_EQ(heard.last().activeCount(), 1);
  EXPECT_EQ(badge("rfTile_due"), u"Tomorrow"_s);
  sheet.applyMonth(true, monthRange(2025, 3));
  EXPECT_EQ(heard.last().dueFrom, QDate(2025, 3, 1));
  EXPECT_EQ(heard.last().dueTo, QDate(2025, 3, 31));
  EXPECT_FALSE(heard.last().bucket);
  EXPECT_EQ(badge("rfTile_due"), u"March 2025"_s);
  tap("rfRepeatNo");
  tap("rfPersonNone");
  tap("rfPhotosYes");
  EXPECT_EQ(heard.last().activeCount(), 4);
  EXPECT_EQ(heard.last().repeating, std::optional<bool>(false));
  EXPECT_EQ(heard.last().hasPerson, std::optional<bool>(false));
  // Without a person picker bound there is no pick chip.
  EXPECT_FALSE(sheet.shell()->findChild<FilterChip*>(u"rfPersonPick"_s));
  tap("rfPersonAny");
  EXPECT_EQ(heard.last().hasPerson, std::optional<bool>(true));
  EXPECT_EQ(badge("rfTile_person"), u"Anyone"_s);
  // The shell's reset keeps the search and the list choice.
  sheet.set(sheet.filter().cleared());
  EXPECT_EQ(heard.last().activeCount(), 0);
  EXPECT_EQ(heard.last().query, u"rent"_s);
}

TEST_F(RemindersScreenTest, MonthPickerBoundsAndSelection) {
  ReminderMonthSheet written(u"Written on"_s, QDate(2016, 5, 3), 2020, 2025);
  EXPECT_EQ(written.year(), 2020);  // raised to the first year
  EXPECT_FALSE(written.selectedMonth());
  EXPECT_FALSE(written.canStep(-1));
  for (int i = 0; i < 10; ++i) written.stepYear(1);
  EXPECT_EQ(written.year(), 2025);
  EXPECT_FALSE(written.canStep(1));
  ReminderMonthSheet due(u"Reminder date"_s, QDate(2025, 3, 9), 2020, 2035);
  EXPECT_EQ(due.selectedMonth(), 3);
  EXPECT_EQ(due.monthButton(3)->text(), u"Mar"_s);
  due.stepYear(1);
  EXPECT_FALSE(due.selectedMonth());
}

// A long headline takes a second line (ending in an ellipsis) and its card grows by it;
// a short one keeps the usual card. On a wide window the long one fits on one line.
TEST_F(RemindersScreenTest, LongHeadlinesTakeTwoLines) {
  const QString longTitle = u"Ask the landlord about the shutter repair before Eid comes"_s;
  add(u"Order rice"_s, at(12, 10));
  add(longTitle, at(12, 11));
  add(u"Count the stock"_s, at(12, 12));
  struct Case {
    QSize size;
    bool grows;
  };
  for (const Case c : {Case{{390, 844}, true}, Case{{1280, 800}, false}}) {
    SCOPED_TRACE(c.size.width());
    auto screen = open(c.size);
    ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 3; }));
    waitList(*screen);
    QListView* list = screen->list();
    QList<int> heights;
    for (int row = 0; row < list->model()->rowCount() - 1; ++row) heights << list->visualRect(list->model()->index(row, 0)).height();
    // A heading, then the three rows; the last row carries the list's end space and is left out.
    ASSERT_EQ(heights.size(), 3);
    EXPECT_EQ(heights[1], ReminderRowDelegate::kRowHeight);
    if (c.grows) {
      EXPECT_GT(heights[2], ReminderRowDelegate::kRowHeight);
    } else {
      EXPECT_EQ(heights[2], ReminderRowDelegate::kRowHeight);
    }
    test::savePng(screen.get(), u"reminders_long_headline_"_s + QString::number(c.size.width()));
  }
}

// A row's chips wrap onto another line where one line cannot hold them, and the row
// grows for it; none is cut off.
TEST_F(RemindersScreenTest, ChipsWrapOnANarrowRow) {
  db->connection().exec(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES "
                        u"('p1', 'biz', 'Haji Abdul Ghaffar Cloth House and Sons', 'customer', 0, 0)"_s);
  db->announce({u"parties"_s});
  add(u"Collect"_s, at(11, 9), u"monthly"_s, u"p1"_s, {u"a.jpg"_s, u"b.jpg"_s});
  struct Case {
    QSize size;
    bool grows;
  };
  for (const Case c : {Case{{360, 844}, true}, Case{{1280, 800}, false}}) {
    SCOPED_TRACE(c.size.width());
    auto screen = open(c.size);
    ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 1; }));
    waitList(*screen);
    QListView* list = screen->list();
    const int last = list->model()->rowCount() - 1;
    const int height = list->visualRect(list->model()->index(last, 0)).height() - 96;  // less the list's end space
    // Each further line of chips adds a chip's height and the gap above it.
    if (c.grows) {
      EXPECT_GT(height, ReminderRowDelegate::kRowHeight);
      EXPECT_EQ((height - ReminderRowDelegate::kRowHeight) % (ReminderChip::kHeight + 6), 0) << height;
    } else {
      EXPECT_EQ(height, ReminderRowDelegate::kRowHeight);
    }
    test::savePng(screen.get(), u"reminders_chips_wrap_"_s + QString::number(c.size.width()));
  }
}

TEST_F(RemindersScreenTest, Looks) {
  db->connection().exec(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES ('p1', 'biz', 'Ali Traders', 'customer', 0, 0)"_s);
  db->announce({u"parties"_s});
  add(u"Collect from Ali"_s, at(11, 9), std::nullopt, u"p1"_s);
  add(u"Pay electricity bill"_s, at(11, 18), u"monthly"_s, std::nullopt, {u"a.jpg"_s, u"b.jpg"_s},
      u"The bill is in the drawer"_s);
  add(u"Order rice"_s, at(12, 10), u"weekly"_s);
  add(QString(), at(16, 10), std::nullopt, std::nullopt, {}, u"Ask the landlord about the shutter repair before Eid"_s);
  add(u"Count the stock"_s, std::nullopt);
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size);
    ASSERT_TRUE(test::waitFor([&] { return screen->shownReminders().size() == 5; }));
    waitList(*screen);
    test::savePng(screen.get(), u"reminders"_s + suffix);
  });
  auto screen = open();
  screen->setFilter(screen->filter().copyWith({.repeating = true}));
  waitList(*screen);
  test::savePng(screen.get(), u"reminders_filtered"_s);
  ReminderFilterSheet sheet(*container, ReminderFilter{}.copyWith({.bucket = ReminderBucket::today}), {}, {});
  sheet.resize(390, 844);
  sheet.show();
  settle();
  test::savePng(&sheet, u"reminders_filter_sheet"_s);
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

TEST_F(RemindersScreenTest, AFailedReadSaysSo) {
  add(u"Rent"_s, at(12, 9));
  // The list's read fails: the table is gone from under it.
  db->connection().run(u"ALTER TABLE reminders RENAME TO reminders_moved"_s);
  test::LogLines log;
  auto screen = open();
  EXPECT_TRUE(screen->shownReminders().isEmpty());
  EXPECT_EQ(screen->emptyText(), currentStrings()[Txt::somethingWentWrong]);
  // The database's words are in the log, not on the page.
  EXPECT_TRUE(log.contains(u"[reminders] list read failed: "_s)) << log.joined().toStdString();
  EXPECT_FALSE(screen->emptyText().contains(u"no such table"_s));
  db->connection().run(u"ALTER TABLE reminders_moved RENAME TO reminders"_s);
}

}  // namespace
}  // namespace qirvane
