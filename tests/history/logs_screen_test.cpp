// The business history and the khata history: paging, filters and the strip, the
// day-close card, select all by ids, purging on every device, the guarantor Undo's
// right, and how the screens look.
#include "history/history_fixture.h"

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/format/money_format.h"
#include "core/providers/clock_step.h"
#include "core/theme/qirvane_theme.h"
#include "features/history/history_row.h"
#include "features/history/khata_history_screen.h"
#include "features/history/logs_filter_sheet.h"
#include "features/history/logs_screen.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/snack_bar.h"
#include "support/time_zone.h"

#include "core/prefs/account_notifiers.h"
#include "support/event_wait.h"
#include "support/keyboard.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Drives the two history screens and their filter sheets against a real database and a clock the
// tests can set. A test writes edit_logs rows with log(), opens a screen, waits for its
// asynchronous load, then compares the rows, totals, labels and geometry it exposes. The
// container, db and clock_ are shared between a test and the screens it opens, so a change made
// behind an open screen has to be announced or the clock step checked before the screen can
// follow. Most waits poll a condition with a timeout instead of sleeping.
class LogsScreenTest : public test::HistoryFixture {
 protected:
  // The order matters: the widget is sized and shown, its first load awaited, pending work
  // settled, and only then is it rendered, so geometry read by the caller is final. A load that
  // times out is recorded with EXPECT because ASSERT cannot be used in a function that returns a
  // value. The caller owns the parentless screen, which therefore goes before the fixture's
  // container.
  std::unique_ptr<LogsScreen> open(LogsScreenArgs args = {}, QSize size = {390, 844}) {
    auto s = std::make_unique<LogsScreen>(*container, args);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }, 5000));
    settle();
    s->renderNow();
    return s;
  }
  // Builds the JSON snapshot of an entry: entry(500) gives {"type":"gave","amount_paisa":500}. The
  // type is pasted in without escaping, so it must be a plain word.
  static QString entry(qint64 paisa, const char* type = "gave") {
    return u"{\"type\":\"%1\",\"amount_paisa\":%2}"_s.arg(QString::fromLatin1(type)).arg(paisa);
  }
};

TEST_F(LogsScreenTest, PagesOfFiftyGrowNearTheEnd) {
  // 120 rows make two full pages of 50 and a short one of 20, so both growth and the end of the
  // feed are reached. They lie one minute apart, from 08:00 to 09:59, which leaves no ties in the
  // newest-first order.
  for (int i = 0; i < 120; ++i) log(u"entries"_s, u"create"_s, std::nullopt, entry(100 + i), at(10, 8).addSecs(i * 60));
  auto screen = open();
  EXPECT_EQ(screen->shown().size(), 50);
  // Newest first.
  EXPECT_EQ(screen->shown().first().at(), at(10, 8).addSecs(119 * 60));
  // Moving the scroll bar to its end is what asks for the next page; nothing else calls for it
  // here.
  screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 100; }, 5000));
  EXPECT_EQ(screen->limit(), 100);
  // Under the last row: a ring while more rows exist, a plain gap once the feed is complete.
  auto footer = [&] {
    // The footer is part of the last row's height. Every row here holds the same kind of entry, so
    // taking the first row's height from the last row's leaves the footer alone.
    QListView* l = screen->list();
    const int n = l->model()->rowCount();
    return l->visualRect(l->model()->index(n - 1, 0)).height() - l->visualRect(l->model()->index(0, 0)).height();
  };
  EXPECT_EQ(footer(), 1 + 18 + 22 + 18);
  // The bar is pushed to its maximum again on each poll, because the maximum moves as new rows are
  // laid out and a single push could stop short of the end.
  ASSERT_TRUE(test::waitFor(
      [&] {
        QScrollBar* bar = screen->list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        return screen->shown().size() == 120;
      },
      5000));
  // Polled separately from the row count, since the footer may change a moment after the last rows
  // arrive.
  ASSERT_TRUE(test::waitFor([&] { return footer() == 1 + 24; }, 2000)) << footer();
}

TEST_F(LogsScreenTest, RouteArgumentsFiltersAndTheStrip) {
  // Each of the other two rows fails one filter: the February correction has the right table but
  // the wrong month, the entry the right month but the wrong table. One row left proves that both
  // filters apply together.
  log(u"cost_corrections"_s, u"create"_s, std::nullopt, u"{}"_s, QDateTime(QDate(2025, 1, 15), QTime(10, 0), Qt::LocalTime));
  log(u"cost_corrections"_s, u"create"_s, std::nullopt, u"{}"_s, QDateTime(QDate(2025, 2, 15), QTime(10, 0), Qt::LocalTime));
  log(u"entries"_s, u"create"_s, std::nullopt, entry(500), QDateTime(QDate(2025, 1, 16), QTime(10, 0), Qt::LocalTime));
  LogsScreenArgs args;
  args.initialTables = QStringList{u"cost_corrections"_s};
  args.initialFrom = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
  args.initialTo = QDateTime(QDate(2025, 1, 31), QTime(0, 0));
  auto screen = open(args);
  // No period was passed: giving dates alone is enough to make it custom.
  EXPECT_EQ(screen->filters().period, LogPeriod::custom);
  EXPECT_EQ(screen->stripText(), u"01/01/2025 – 31/01/2025 · Rate corrections"_s);
  EXPECT_EQ(screen->shown().size(), 1);
  EXPECT_TRUE(screen->strip()->isVisible());
  // One line, cut again to the width the window gives it, the whole text in the tooltip.
  auto* line = screen->strip()->findChild<QLabel*>(u"logsStripText"_s);
  ASSERT_TRUE(line);
  // The widths grow from step to step, so the line must be cut afresh from the full text each
  // time; cutting the text already shown could never bring back the lost words. The ellipsis has
  // to be there exactly when the full text is wider than the label.
  for (const int width : {330, 390, 1000}) {
    screen->resize(width, 844);
    settle();
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width()) << width;
    EXPECT_EQ(line->text().endsWith(u'…'), line->fontMetrics().horizontalAdvance(screen->stripText()) > line->width()) << width;
  }
  EXPECT_EQ(line->toolTip(), screen->stripText());
  // The strip's close: everything again, no strip.
  screen->strip()->findChild<QToolButton*>(u"logsStripClose"_s)->click();
  // Three rows mean that both the dates and the table filter were dropped, since each of them
  // alone would still hide a row.
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 3; }, 5000));
  screen->renderNow();
  EXPECT_FALSE(screen->strip()->isVisible());
  // The start date is still remembered after the close, though it no longer filters: the February
  // row and the entry are listed again.
  EXPECT_EQ(screen->filters().customFrom, QDate(2025, 1, 1));
}

// Another shop chosen while the history stands (the wide shell keeps the page): that
// shop's rows; the period stays, the employee filter of the shop left behind goes.
TEST_F(LogsScreenTest, AnotherShopChosenShowsItsOwnHistory) {
  db->connection().run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz2', "
                       "'Second Shop', 'u1', 'PKR', 0, 0)"_s);
  log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"K\"}"_s, at(11, 8));
  // This row's actor is u7, not u1. If the employee filter set below outlived the change of shop,
  // the row would be hidden and the wait would time out.
  db->connection().run(u"INSERT INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, after_json, at, "
                       "client_created_at) VALUES ('there', 'biz2', 'khatas', 'k9', 'u7', 'create', '{}', ?, ?)"_s,
                       at(11, 9).toSecsSinceEpoch(), at(11, 9).toSecsSinceEpoch());
  announceLogs();
  LogsScreenArgs args;
  args.initialPeriod = LogPeriod::today;
  auto screen = open(args);
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1; }, 5000));
  LogsFilters mine = screen->filters();
  mine.actorUserId = u"u1"_s;
  screen->setFilters(mine);
  container->read(activeBusinessIdProvider).setBusiness(u"biz2"_s);
  // Both shops have one row for today, so the size alone would already be true before the switch;
  // the id tells the two apart.
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1 && screen->shown().first().id() == u"there"_s; }, 5000));
  EXPECT_FALSE(screen->filters().actorUserId);
  EXPECT_EQ(screen->filters().period, LogPeriod::today);
}

TEST_F(LogsScreenTest, DayCloseCardAndTheEmptyText) {
  log(u"entries"_s, u"create"_s, std::nullopt, entry(50000, "received"), at(11, 9));
  // A deletion carries only the state before it. It is an entry of type "gave", so taking it back
  // lowers the given total.
  log(u"entries"_s, u"delete"_s, entry(20000), std::nullopt, at(11, 10));
  LogsScreenArgs args;
  args.initialPeriod = LogPeriod::today;
  auto screen = open(args);
  ASSERT_TRUE(test::waitFor([&] { return screen->dayClose().count == 2; }, 5000));
  EXPECT_EQ(screen->dayClose().receivedPaisa, 50000);
  EXPECT_EQ(screen->dayClose().givenPaisa, -20000);
  // Net is received less given: 50000 - (-20000) = 70000. The deletion also counts as an activity,
  // hence the count of 2.
  EXPECT_EQ(screen->dayClose().netPaisa(), 70000);
  LogsFilters f = screen->filters();
  // No row was logged on the 10th, so yesterday is empty while today is not.
  f.period = LogPeriod::yesterday;
  screen->setFilters(f);
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().isEmpty(); }, 5000));
  screen->renderNow();
  EXPECT_TRUE(screen->emptyLabel()->isVisible());
  EXPECT_EQ(screen->emptyLabel()->text(), u"No activity in this period"_s);
}

// Left open over Pakistan midnight, "Today" becomes the new day: its rows and its
// day-close figures, not those of the day before.
TEST_F(LogsScreenTest, TodayMovesOnAtMidnightWhileTheHistoryIsOpen) {
  log(u"entries"_s, u"create"_s, std::nullopt, entry(50000, "received"), at(11, 9));
  LogsScreenArgs args;
  args.initialPeriod = LogPeriod::today;
  auto screen = open(args);
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1 && screen->dayClose().count == 1; }, 5000));
  // The clock is moved first and the new row written next, but the screen learns of the new day
  // only through check() below, which stands in for the passing of time.
  clock_.setNow(at(12, 0, 5).toMSecsSinceEpoch());
  const QString next = log(u"entries"_s, u"create"_s, std::nullopt, entry(7000, "received"), at(12, 0, 1));
  container->read(clockStepProvider).check();
  // One row is shown both before and after midnight, so the wait must look at the id to know that
  // the day has changed.
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1 && screen->shown().first().id() == next; }, 5000));
  ASSERT_TRUE(test::waitFor([&] { return screen->dayClose().receivedPaisa == 7000; }, 5000));
  // Had the old day stayed in the sum, the card would show 57000 received and a count of 2.
  EXPECT_EQ(screen->dayClose().count, 1);
}

// The shop's currency changed while a history is open shows on the day-close card and
// on the document rows of both histories.
TEST_F(LogsScreenTest, TheHistoriesFollowTheShopsCurrency) {
  // The shop's own row has to exist, or the UPDATE further down would match nothing and the
  // currency would never change.
  db->connection().run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', "
                       "'Shop', 'u1', 'PKR', 0, 0)"_s);
  log(u"entries"_s, u"create"_s, std::nullopt, entry(50000, "received"), at(11, 9));
  LogsScreenArgs args;
  args.initialPeriod = LogPeriod::today;
  auto screen = open(args);
  // This screen is never shown; its row context must follow the shop's currency all the same.
  KhataHistoryScreen khata(*container, u"k1"_s);
  auto* card = screen->findChild<DayCloseCard*>();
  ASSERT_TRUE(card);
  ASSERT_TRUE(test::waitFor([&] { return screen->dayClose().count == 1; }, 5000));
  screen->renderNow();
  EXPECT_EQ(card->netText(), formatPaisa(50000, u"PKR"));
  EXPECT_EQ(khata.rowContext().currency, u"PKR"_s);
  db->connection().run(u"UPDATE businesses SET currency = 'INR' WHERE id = 'biz'"_s);
  // The UPDATE runs straight on the connection, so the table is announced by hand to make the
  // watchers of businesses read it again.
  db->announce({u"businesses"_s});
  // Rendering inside the wait brings the card up to date before each reading. The amount stays
  // 50000 paisa: the currency changes how it is written, not its value.
  ASSERT_TRUE(test::waitFor([&] {
    screen->renderNow();
    return card->netText() == formatPaisa(50000, u"INR") && khata.rowContext().currency == u"INR"_s;
  }, 5000)) << card->netText().toStdString();
}

TEST_F(LogsScreenTest, SelectAllComparesTheIdsNotTheCount) {
  // The two groups are equal in size on purpose. Comparing counts would find 5 selected and 5
  // filtered, take everything as selected already, and clear the selection instead of choosing the
  // deletions.
  QStringList edits, deletions;
  for (int i = 0; i < 5; ++i) edits << log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"K\"}"_s, at(9, 8 + i));
  for (int i = 0; i < 5; ++i) deletions << log(u"khatas"_s, u"delete"_s, u"{}"_s, std::nullopt, at(10, 8 + i));
  auto screen = open();
  screen->setSelecting(true);
  // The edits are picked before the filter is set, so the selection holds rows that the filter
  // then takes off the list.
  for (const QString& id : edits) screen->toggle(id);
  LogsFilters f;
  f.action = u"delete"_s;
  screen->setFilters(f);
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 5; }, 5000));
  // Five picked by hand, five other rows filtered: the press selects the filtered five.
  screen->selectAllFiltered();
  ASSERT_TRUE(test::waitFor([&] { return !screen->selectAllRunning(); }, 5000));
  // Compared as sets, since the order of the selection does not matter. The five edits must be
  // gone: the press replaces the selection and does not add to it.
  EXPECT_EQ(QSet<QString>(screen->selected().begin(), screen->selected().end()),
            QSet<QString>(deletions.begin(), deletions.end()));
  // Now the selected ids equal the filtered ids, so the same press clears them.
  screen->selectAllFiltered();
  ASSERT_TRUE(test::waitFor([&] { return !screen->selectAllRunning(); }, 5000));
  EXPECT_TRUE(screen->selected().isEmpty());
}

TEST_F(LogsScreenTest, PurgeDeletesOnEveryDeviceAfterAsking) {
  // A host window is needed because the confirm dialog and the snack bar are looked up through it.
  // The screen is its child and is deleted with it, which is why open() is not used here.
  QWidget window;
  window.resize(390, 844);
  auto* screen = new LogsScreen(*container, {}, &window);
  screen->resize(390, 844);
  window.show();
  const QString a = log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"K\"}"_s, at(9, 8));
  const QString b = log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"L\"}"_s, at(9, 9));
  announceLogs();
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 2; }, 5000));
  screen->renderNow();
  // The default user of the fixture may delete; an employee without the right is covered further
  // down.
  EXPECT_TRUE(screen->deleteButton()->isVisibleTo(screen));
  screen->setSelecting(true);
  screen->toggle(a);
  // Cancel changes nothing.
  screen->deleteSelected();
  // deleteSelected() returns before the question is answered, so the test waits for the dialog's
  // title and then answers. The number in the title is the size of the selection.
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmTitle"_s).isEmpty(); }, 3000));
  EXPECT_EQ(dialogText(u"confirmTitle"_s), u"Delete (1)"_s);
  ASSERT_TRUE(answer(false));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM edit_logs"_s), 2);
  EXPECT_TRUE(screen->selecting());
  // Row a is not toggled again: after the cancel the selection still stands, and a second toggle
  // would take it out.
  screen->deleteSelected();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmTitle"_s).isEmpty(); }, 3000));
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1; }, 5000));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM edit_logs WHERE id = '"_s + a + u"'"_s), 0);
  // Deleting the local row is half of the purge. Something must also be queued in the outbox, from
  // which the other devices hear of it; how many rows that takes is left open.
  EXPECT_GE(count(u"SELECT COUNT(*) FROM outbox"_s), 1);
  EXPECT_FALSE(screen->selecting());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Done"_s);
  Q_UNUSED(b);
}

// A delete the database refuses keeps the rows and the selection, and says so.
TEST_F(LogsScreenTest, AFailedPurgeSaysSo) {
  QWidget window;
  window.resize(390, 844);
  auto* screen = new LogsScreen(*container, {}, &window);
  screen->resize(390, 844);
  window.show();
  const QString a = log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"K\"}"_s, at(9, 8));
  announceLogs();
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1; }, 5000));
  // The trigger makes SQLite abort the DELETE. It is created after the row is written and fires on
  // deletes alone, so the setup is not touched by it. Its message is a text that must not turn up
  // in the snack bar.
  db->connection().exec(u"CREATE TRIGGER refuse_purge BEFORE DELETE ON edit_logs BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  screen->setSelecting(true);
  screen->toggle(a);
  screen->deleteSelected();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmTitle"_s).isEmpty(); }, 3000));
  ASSERT_TRUE(answer(true));
  // No wait stands between the answer and these checks, so the refusal must have been handled by
  // the time answer() returns.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM edit_logs"_s), 1);
  EXPECT_TRUE(screen->selecting());
  ASSERT_TRUE(SnackBarHost::of(&window)->current());
  // The error snack; the database's own words go to the log, not to the shopkeeper.
  EXPECT_TRUE(SnackBarHost::of(&window)->current()->isError());
  EXPECT_EQ(SnackBarHost::of(&window)->current()->message(), u"Something went wrong"_s);
}

TEST_F(LogsScreenTest, StaffWithoutTheRightSeeNoDeleteNorExpenseRows) {
  // The employee holds view_logs and nothing more, and is signed in before the screen is built so
  // that it opens with those rights.
  asEmployee(u"{\"view_logs\":\"true\"}"_s);
  log(u"expenses"_s, u"create"_s, std::nullopt, u"{\"amount_paisa\":500}"_s, at(10, 9));
  log(u"entries"_s, u"create"_s, std::nullopt, entry(500), at(10, 10));
  auto screen = open();
  // Two rows were logged and one is shown: the expense is left out of the feed itself.
  ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 1; }, 5000));
  EXPECT_EQ(screen->shown().first().targetTable(), u"entries"_s);
  EXPECT_FALSE(screen->deleteButton()->isVisibleTo(screen.get()));
  // Hiding the button is not the whole guard: the screen also refuses to enter selection mode when
  // asked directly.
  screen->setSelecting(true);
  EXPECT_FALSE(screen->selecting());
}

TEST_F(LogsScreenTest, GuarantorUndoNeedsTheGuarantorRight) {
  asEmployee(u"{\"view_logs\":\"true\"}"_s);
  const QString id = log(u"khata_guarantors"_s, u"delete"_s, u"{\"guarantor_party_id\":\"g1\",\"khata_id\":\"k1\",\"name\":\"G\"}"_s,
                         std::nullopt, at(10, 9));
  // The result is dereferenced without a check, which holds because the row was written just
  // above.
  const auto row = *query::queryOne<db::EditLogsTable>(db->connection(), u"SELECT * FROM edit_logs WHERE id = ?"_s, id);
  EXPECT_FALSE(historyMayUndo(*container, row));
  // The undo checks the right itself and does not rely on its caller having asked historyMayUndo()
  // first. It reports false and puts no guarantor back.
  EXPECT_FALSE(undoGuarantorRemoval(*container, row));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM khata_guarantors"_s), 0);
}

// The row's two trailing marks name themselves under the pointer; the rest of the row
// shows no tooltip.
TEST_F(LogsScreenTest, TheTrailingMarksCarryTheirTooltips) {
  log(u"entries"_s, u"create"_s, std::nullopt, entry(500), at(10, 9));
  auto screen = open();
  QListView* list = screen->list();
  auto* rows = qobject_cast<HistoryRowDelegate*>(list->itemDelegate());
  ASSERT_TRUE(rows);
  // The only row is also the last one, so its rectangle includes the footer. That is cut off, as
  // the marks are centred on the row proper.
  const QRect r = list->visualRect(list->model()->index(0, 0)).adjusted(0, 0, 0, -rows->footerHeight(0));
  const db::EditLog row = screen->shown().first();
  const int cy = r.center().y();
  // Points are measured from the trailing edge: 28 px in lies on the outer mark, 68 px in on the
  // inner one. With a right edge at 389 that is x = 361 and x = 321. Right to left, the same
  // distance counts from the left edge.
  EXPECT_EQ(rows->tipAt(row, r, {r.right() - 8 - 20, cy}, false), u"Open"_s);
  EXPECT_EQ(rows->tipAt(row, r, {r.right() - 8 - 60, cy}, false), u"Details"_s);
  EXPECT_EQ(rows->tipAt(row, r, {r.left() + 8 + 20, cy}, true), u"Open"_s);  // right to left
  EXPECT_EQ(rows->tipAt(row, r, {r.center().x(), cy}, false), QString());
}

// A changed account takes at most two lines, the second cut with an ellipsis, and runs
// in the direction of the names: an Urdu account reads right to left in an English row.
TEST_F(LogsScreenTest, TheAccountLineWrapsToTwoLinesInTheNamesDirection) {
  const QString longName = u"Meezan Bank current account of the shop, the branch by the old grain market"_s;
  const QString twoLines = u"Meezan Bank current account of the shop"_s;
  // The direction comes from the two names, not from the label: the Urdu pair reads right to left
  // although "Account: " is Latin. One name with letters is enough, as "—" to "Bank" shows in a
  // right-to-left row.
  const struct {
    QString was, now;
    Qt::LayoutDirection row;
    int lines;
    bool elided;
    Qt::LayoutDirection direction;
  } cases[] = {
      {u"Cash"_s, u"Bank"_s, Qt::LeftToRight, 1, false, Qt::LeftToRight},
      {u"نقد"_s, u"بینک"_s, Qt::LeftToRight, 1, false, Qt::RightToLeft},
      {u"—"_s, u"Bank"_s, Qt::RightToLeft, 1, false, Qt::LeftToRight},
      {u"—"_s, u"—"_s, Qt::RightToLeft, 1, false, Qt::RightToLeft},  // no letter: the row's own
      {u"Cash"_s, twoLines, Qt::LeftToRight, 2, false, Qt::LeftToRight},
      {longName, longName, Qt::LeftToRight, 2, true, Qt::LeftToRight},
  };
  for (const auto& c : cases) {
    const HistoryAccountLines a = historyAccountLines(u"Account: "_s, c.was, c.now, 260, c.row);
    EXPECT_EQ(a.lines, c.lines) << c.now.toStdString();
    EXPECT_EQ(a.elided, c.elided) << c.now.toStdString();
    EXPECT_EQ(a.direction, c.direction) << c.was.toStdString();
    EXPECT_EQ(a.layout->lineCount(), a.lines);
    // Every line must fit the 260 px given, including the second one after its ellipsis was added.
    for (int i = 0; i < a.layout->lineCount(); ++i) EXPECT_LE(a.layout->lineAt(i).naturalTextWidth(), 260.0);
    if (c.elided) {
      EXPECT_TRUE(a.layout->text().endsWith(QChar(0x2026)));
    }
  }
  // The rows make room for the lines they draw.
  log(u"entries"_s, u"edit"_s, u"{\"account\":\"Cash\"}"_s, u"{\"account\":\"Bank\"}"_s, at(10, 9));
  // The trailing " 2" makes the two long names differ, so the row records a real change of
  // account. The times put the one-line row first, the two-line row second and the row without an
  // account line last.
  log(u"entries"_s, u"edit"_s, u"{\"account\":\"%1\"}"_s.arg(longName), u"{\"account\":\"%1\"}"_s.arg(longName + u" 2"_s), at(10, 8));
  log(u"entries"_s, u"create"_s, std::nullopt, entry(500), at(10, 7));
  auto screen = open();
  QListView* list = screen->list();
  const auto height = [&](int row) { return list->visualRect(list->model()->index(row, 0)).height(); };
  auto* rows = qobject_cast<HistoryRowDelegate*>(list->itemDelegate());
  ASSERT_TRUE(rows);
  const int step = historyAccountLines(u"Account: "_s, u"Cash"_s, u"Bank"_s, 260, Qt::LeftToRight).lineStep;
  // Row 2 is last, so its height includes the footer, which is added back before comparing. The 2
  // px are paid once per row, not per line: with a step of 16, one line adds 18 and two lines add
  // 34.
  EXPECT_EQ(height(0) - height(2) + rows->footerHeight(2), step + 2);
  EXPECT_EQ(height(1) - height(2) + rows->footerHeight(2), 2 * step + 2);
}

TEST_F(LogsScreenTest, FilterSheetDraftRules) {
  staff(u"s1"_s, u"Bilal"_s);
  LogsFilterSheet sheet(*container, u"biz"_s, {}, {{u"u1"_s, u"Owner"_s}, {u"s1"_s, u"Bilal"_s}});
  // An end without a start makes the period custom and lets the range begin at 1 January 2020.
  sheet.setEnd(QDate(2025, 3, 5));
  EXPECT_EQ(sheet.draft().period, LogPeriod::custom);
  EXPECT_EQ(sheet.draft().customRange, std::make_pair(QDate(2020, 1, 1), QDate(2025, 3, 5)));
  // A start after the end: the start day alone; the tiles keep both.
  sheet.setStart(QDate(2025, 4, 1));
  // customRange is the range that filters, while customFrom and customTo keep what was picked.
  // Start 1 April with end 5 March therefore filters 1 April alone, and the end tile still reads 5
  // March.
  EXPECT_EQ(sheet.draft().customRange, std::make_pair(QDate(2025, 4, 1), QDate(2025, 4, 1)));
  EXPECT_EQ(sheet.draft().customTo, QDate(2025, 3, 5));
  // "Today" clears the dates; "Clear" keeps the rate corrections.
  sheet.choosePeriod(LogPeriod::today);
  EXPECT_FALSE(sheet.draft().customFrom);
  sheet.chooseRateCorrections(true);
  // An action is chosen so that clear() has something to drop beside the rate corrections it
  // keeps.
  sheet.chooseAction(u"edit"_s);
  sheet.clear();
  EXPECT_FALSE(sheet.draft().action);
  EXPECT_EQ(sheet.draft().tables, QStringList{u"cost_corrections"_s});
  // "Me" and every other employee, the signed-in user once.
  settle();
  // The signed-in user u1 is in the list as "Owner" but appears as "Me"; showing both would offer
  // the same person twice.
  const QStringList chips = sheet.chipLabels();
  EXPECT_TRUE(chips.contains(u"Me"_s));
  EXPECT_TRUE(chips.contains(u"Bilal"_s));
  EXPECT_FALSE(chips.contains(u"Owner"_s));
  // Clearing one tile while the other is unset turns the period back to all.
  sheet.setEnd(QDate(2025, 3, 5));
  // The start has been unset since "Today" was chosen, so removing the end leaves no date at all
  // and a custom period would have no meaning.
  sheet.setEnd(std::nullopt);
  EXPECT_EQ(sheet.draft().period, LogPeriod::all);
}

// A range with a start and no end runs to the shop's today, the computer's local day
// as on the Day Book, in every zone: at 23:59 still the day, at 00:01 the next one; and
// "Today" holds an entry made a minute after midnight, not the one a minute before.
TEST_F(LogsScreenTest, TheHistoryCountsTheShopsDayInEveryZone) {
  for (const char* zone : {"Asia/Karachi", "Asia/Kolkata", "Asia/Dubai", "UTC"}) {
    // The zone must be set before any local QDateTime below is made. In Karachi 00:01 on 12 June
    // is 19:01 UTC on the 11th, so a day counted in UTC would put both rows on the same date.
    const test::ScopedTimeZone tz(zone);
    // The database lasts for the whole test, so rows of the previous zone would otherwise be
    // counted in this one.
    db->connection().run(u"DELETE FROM edit_logs"_s);
    const QString before = log(u"entries"_s, u"create"_s, std::nullopt, entry(100, "received"),
                               QDateTime(QDate(2025, 6, 11), QTime(23, 59), Qt::LocalTime));
    const QString after = log(u"entries"_s, u"create"_s, std::nullopt, entry(200, "received"),
                              QDateTime(QDate(2025, 6, 12), QTime(0, 1), Qt::LocalTime));
    // Both rows exist in both cases. At 23:59:30 the row of 00:01 still lies ahead and must stay
    // out of "Today"; at 00:01:30 the row of 23:59 must have left it.
    const struct {
      QDateTime now;
      QDate end;
      QString todays;
    } cases[] = {{QDateTime(QDate(2025, 6, 11), QTime(23, 59, 30), Qt::LocalTime), QDate(2025, 6, 11), before},
                 {QDateTime(QDate(2025, 6, 12), QTime(0, 1, 30), Qt::LocalTime), QDate(2025, 6, 12), after}};
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << zone << " " << c.now.toString(Qt::ISODate).toStdString());
      clock_.setNow(c.now.toMSecsSinceEpoch());
      LogsScreenArgs args;
      args.initialFrom = QDateTime(QDate(2025, 6, 1), QTime(0, 0));
      auto screen = open(args);
      ASSERT_TRUE(screen->filters().customRange);
      EXPECT_EQ(screen->filters().customRange->second, c.end);
      // The sheet works out the open end in its own draft, apart from the screen, so the two are
      // checked against the same day.
      LogsFilterSheet sheet(*container, u"biz"_s, LogsFilters{}, {});
      sheet.setStart(QDate(2025, 6, 1));
      ASSERT_TRUE(sheet.draft().customRange);
      EXPECT_EQ(sheet.draft().customRange->second, c.end);
      LogsScreenArgs todayArgs;
      todayArgs.initialPeriod = LogPeriod::today;
      auto today = open(todayArgs);
      ASSERT_TRUE(test::waitFor([&] { return today->shown().size() == 1; }, 5000));
      EXPECT_EQ(today->shown().first().id(), c.todays);
    }
  }
}

// The bar: the filter button carries an accent dot while a filter is set, and while
// rows are being chosen the close button stands first, where the back arrow was.
TEST_F(LogsScreenTest, TheBarsFilterDotAndTheLeadingCloseWhileChoosing) {
  log(u"khatas"_s, u"edit"_s, u"{}"_s, u"{\"name\":\"K\"}"_s, at(9, 8));
  auto screen = open();
  auto* filter = screen->findChild<QToolButton*>(u"logsFilter"_s);
  auto* close = screen->findChild<QToolButton*>(u"logsCloseSelection"_s);
  auto* back = screen->findChild<QToolButton*>(u"walletBack"_s);
  ASSERT_TRUE(filter && close && back);
  // Looks for the dot by sampling one pixel near the top right of the icon drawn at 22 by 22. The
  // alpha check rules out a faint edge, and the colour must equal the theme's accent exactly.
  const auto dotShown = [&] {
    screen->renderNow();
    const QImage icon = filter->icon().pixmap(22, 22).toImage();
    return icon.pixelColor(18, 4).alpha() > 200 && icon.pixelColor(18, 4) == sky().accent;
  };
  EXPECT_FALSE(dotShown());
  LogsFilters f;
  f.action = u"edit"_s;
  screen->setFilters(f);
  EXPECT_TRUE(dotShown());
  screen->setSelecting(true);
  screen->renderNow();
  settle();
  // The close button and the back arrow take turns: one is visible while the other is hidden, and
  // leaving the selection swaps them again.
  EXPECT_TRUE(close->isVisible());
  EXPECT_FALSE(back->isVisible());
  auto* title = screen->findChild<QLabel*>(u"walletTitle"_s);
  ASSERT_TRUE(title);
  EXPECT_LT(close->geometry().right(), title->geometry().left()) << "the close button comes before the title";
  screen->setSelecting(false);
  screen->renderNow();
  settle();
  EXPECT_TRUE(back->isVisible());
  EXPECT_FALSE(close->isVisible());
}

TEST_F(LogsScreenTest, KhataHistoryFiltersInLocalDays) {
  const QString k = u"k1"_s;
  // Odd days are edits and even days creations, each at 23:30, close to the end of its day.
  for (int d = 1; d <= 6; ++d)
    log(u"khatas"_s, d % 2 ? u"edit"_s : u"create"_s, u"{}"_s, u"{\"name\":\"Day %1\"}"_s.arg(d), at(d, 23, 30), u"u1"_s, k);
  KhataHistoryScreen screen(*container, k);
  screen.resize(390, 844);
  screen.show();
  ASSERT_TRUE(test::waitFor([&] { return screen.shown().size() == 6; }, 5000));
  // No paging here: a plain gap of 24 under the last row.
  auto* list = screen.findChild<QListView*>(u"khataHistoryList"_s);
  ASSERT_NE(list, nullptr);
  const QRect first = list->visualRect(list->model()->index(0, 0));
  const QRect last = list->visualRect(list->model()->index(5, 0));
  // The first and last rows are otherwise equally high, so the difference is the gap alone.
  EXPECT_EQ(last.height() - first.height(), 24);
  KhataHistoryFilters f;
  f.to = QDate(2025, 6, 3);
  screen.setFilters(f);
  // The end day counts in full: days 1, 2 and 3 remain. Cutting at the start of 3 June would lose
  // the row of 23:30 and leave two.
  ASSERT_TRUE(test::waitFor([&] { return screen.shown().size() == 3; }, 5000));
  EXPECT_EQ(screen.stripText(), u"… – 03/06/2025"_s);
  f.action = u"edit"_s;
  screen.setFilters(f);
  // The action joins the date instead of replacing it: of days 1 to 3, the edits are 1 and 3.
  ASSERT_TRUE(test::waitFor([&] { return screen.shown().size() == 2; }, 5000));
  EXPECT_EQ(screen.stripText(), u"Edited  ·  … – 03/06/2025"_s);
  // A start after the end: nothing.
  f = {};
  // Unlike the business history's sheet, which falls back to the start day, a reversed range here
  // matches no row.
  f.from = QDate(2025, 6, 5);
  f.to = QDate(2025, 6, 2);
  screen.setFilters(f);
  ASSERT_TRUE(test::waitFor([&] { return screen.shown().isEmpty(); }, 5000));
  screen.renderNow();
  EXPECT_TRUE(screen.emptyLabel()->isVisible());
  auto* mark = screen.findChild<QLabel*>(u"khataHistoryEmptyIcon"_s);
  ASSERT_NE(mark, nullptr);
  EXPECT_TRUE(mark->isVisible());
  // Measured in device-independent pixels, so the check holds at any screen scale.
  EXPECT_EQ(mark->pixmap().deviceIndependentSize().toSize(), QSize(56, 56));
  // The sheet: "Clear" alone keeps nothing of the draft until "Done".
  KhataHistoryFilterSheet sheet(f);
  sheet.clear();
  EXPECT_FALSE(sheet.draft().any());
  // The sheet edits a draft of its own, so clearing it leaves the filters of the open screen as
  // they were.
  EXPECT_TRUE(screen.filters().any());
}

// The business history and the khata history: a row shows its detail by a click on it
// and, with the keys on the list, by Enter, keypad Enter and Space on its current row.
TEST_F(LogsScreenTest, ARowShowsItsDetailByAClickAndByTheKeys) {
  installKeyboardRules();
  // Both rows belong to khata k1, so the two screens list the same two rows and can share one
  // check.
  log(u"khatas"_s, u"edit"_s, u"{\"name\":\"Asif\"}"_s, u"{\"name\":\"Asif Traders\"}"_s, at(10, 9), u"u1"_s, u"k1"_s);
  log(u"khatas"_s, u"create"_s, std::nullopt, u"{\"name\":\"Asif\"}"_s, at(9, 9), u"u1"_s, u"k1"_s);
  // Searches the widgets of the whole application, as the detail need not be a child of the test
  // window. An empty string means that no detail is showing.
  auto shownDetail = [] {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* l = qobject_cast<QLabel*>(w); l && l->objectName() == u"historyDetailTitle"_s && l->isVisible()) return l->text();
    return QString();
  };
  struct List {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    QString listName;
  };
  const List lists[] = {
      {"business history", [this](QWidget* parent) { return new LogsScreen(*container, LogsScreenArgs{}, parent); }, u"logsList"_s},
      {"khata history", [this](QWidget* parent) { return new KhataHistoryScreen(*container, u"k1"_s, parent); }, u"khataHistoryList"_s}};
  for (const List& which : lists) {
    // Holds the title a click brings up, as the measure for the keys. A click must therefore come
    // before the keys in kRowOpenings, or they would be compared with an empty title.
    QString byClick;
    for (const test::RowOpening& way : test::kRowOpenings) {
      SCOPED_TRACE(std::string(which.name) + ", " + way.name);
      // A detail left from the round before would satisfy the later waits at once, so it has to be
      // gone first.
      ASSERT_TRUE(test::waitFor([&] { return shownDetail().isEmpty(); }, 5000));
      QWidget window;
      auto* l = new QVBoxLayout(&window);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(which.make(&window));
      window.resize(390, 844);
      window.show();
      window.activateWindow();
      // Key presses reach the list only in an active window.
      ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
      auto* list = window.findChild<QListView*>(which.listName);
      ASSERT_NE(list, nullptr);
      ASSERT_TRUE(test::waitFor([&] { return list->model()->rowCount() == 2; }, 5000));
      settle();
      // The second row is used so that a key which always opened the first one would be caught.
      const QModelIndex second = list->model()->index(1, 0);
      test::openRow(list, second, way, QPoint(60, 20));
      if (way.isClick()) {
        ASSERT_TRUE(test::waitFor([&] { return !shownDetail().isEmpty(); }, 5000)) << "a click on the row showed nothing";
        byClick = shownDetail();
        continue;
      }
      // EXPECT lets the remaining keys run after a failure, while the click above uses ASSERT
      // because later rounds depend on its title.
      EXPECT_TRUE(test::waitFor([&] { return !shownDetail().isEmpty(); }, 5000)) << "the keys showed nothing";
      EXPECT_EQ(shownDetail(), byClick);
    }
  }
}

// Saves pictures for people to look at; what it checks itself is that the expected rows are loaded
// before each list is drawn. The nine rows all fall on the 11th, so "Today" holds every one, and
// between them they cover several tables, two actors, changed accounts and a guarantor removal.
TEST_F(LogsScreenTest, Looks) {
  staff(u"s1"_s, u"Bilal Ahmed"_s);
  db->connection().run(u"INSERT INTO parties (id, business_id, name, kind, created_at, updated_at) VALUES ('p1', 'biz', 'Corner Shop', 'customer', 0, 0)"_s);
  log(u"entries"_s, u"create"_s, std::nullopt, entry(65000, "received"), at(11, 9), u"s1"_s);
  log(u"entries"_s, u"edit"_s, u"{\"amount_paisa\":50000,\"account\":\"Cash\"}"_s,
      u"{\"amount_paisa\":65000,\"account\":\"Meezan Bank\"}"_s, at(11, 10));
  // Urdu names with a long new account bring the wrapped right-to-left account line into the
  // pictures.
  log(u"entries"_s, u"edit"_s, u"{\"account\":\"نقد دراز\"}"_s,
      u"{\"account\":\"میزان بینک کا کرنٹ اکاؤنٹ، پرانی غلہ منڈی والی شاخ\"}"_s, at(11, 10, 15));
  log(u"parties"_s, u"edit"_s, u"{\"name\":\"Corner\"}"_s, u"{\"name\":\"Corner Shop\"}"_s, at(11, 10, 30), u"s1"_s, u"p1"_s);
  log(u"khata_guarantors"_s, u"delete"_s, u"{\"guarantor_party_id\":\"g1\",\"khata_id\":\"k1\",\"name\":\"G\"}"_s,
      std::nullopt, at(11, 11));
  log(u"loan_people"_s, u"update"_s, u"{\"phone\":\"0300\"}"_s, u"{\"phone\":\"0301\"}"_s, at(11, 11, 30));
  log(u"invoice"_s, u"create"_s, std::nullopt, u"{\"amount_paisa\":125000}"_s, at(11, 11, 45));
  log(u"products"_s, u"delete"_s, u"{\"name\":\"Tea\"}"_s, std::nullopt, at(11, 11, 50), u"s1"_s);
  log(u"khatas"_s, u"edit"_s, u"{\"name\":\"Main\",\"khata_no\":7}"_s, u"{\"name\":\"Main shop\",\"khata_no\":7}"_s,
      at(11, 11, 55), u"s1"_s, u"k1"_s);
  LogsScreenArgs args;
  args.initialPeriod = LogPeriod::today;
  eachLook([&](const QString& suffix, QSize size) {
    // Sizes wider than 1000 are drawn at 1280 by 800; the others are kept as given.
    const QSize wide = size.width() > 1000 ? QSize(1280, 800) : size;
    auto screen = open(args, wide);
    ASSERT_TRUE(test::waitFor([&] { return screen->shown().size() == 9; }, 5000));
    settle();
    screen->renderNow();
    test::savePng(screen.get(), u"history"_s + suffix);
  });
  auto screen = open(args);
  screen->setSelecting(true);
  screen->toggle(screen->shown().first().id());
  screen->renderNow();
  test::savePng(screen.get(), u"history_selecting"_s);
  LogsFilterSheet sheet(*container, u"biz"_s, screen->filters(), {{u"s1"_s, u"Bilal Ahmed"_s}});
  sheet.resize(390, 700);
  sheet.show();
  settle();
  test::savePng(&sheet, u"history_filter_sheet"_s);
  KhataHistoryScreen kh(*container, u"k1"_s);
  kh.resize(390, 844);
  kh.show();
  // Of the nine rows, this khata's history shows the one edit logged for k1.
  ASSERT_TRUE(test::waitFor([&] { return kh.shown().size() == 1; }, 5000));
  kh.renderNow();
  settle();
  test::savePng(&kh, u"khata_history"_s);
  // With a filter that leaves nothing: the strip over the large history mark and the words.
  KhataHistoryFilters none;
  // Nothing was logged as a restore, so this action is sure to leave the list empty.
  none.action = u"restore"_s;
  kh.setFilters(none);
  ASSERT_TRUE(test::waitFor([&] { return kh.shown().isEmpty(); }, 5000));
  kh.renderNow();
  settle();
  test::savePng(&kh, u"khata_history_empty"_s);
}

}  // namespace
}  // namespace qirvane
