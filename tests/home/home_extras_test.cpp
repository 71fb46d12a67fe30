// The home's live profit and staff cards, the layout pictures of the "Home style"
// sheet, the look sheet, dragging blocks in the editor, the hide-balances switch on
// the money cards and the hooks bound at start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <memory>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/window_class.h"
#include "core/format/money_format.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/home_calls.h"
#include "features/common/home/home_catalog.h"
#include "l10n/text_fields.h"
#include "features/home/home_balances.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_editor_screens.h"
#include "features/home/home_group_card.h"
#include "features/home/home_layout_edit.h"
#include "features/common/home/home_live_cards.h"
#include "features/home/home_screen.h"
#include "features/common/home/home_storage.h"
#include "features/common/home/learn_controls.h"
#include "features/common/home/learn_providers.h"
#include "features/home/home_style_sheets.h"
#include "features/home/home_thumbs.h"
#include "features/common/account/reveal_gate.h"
#include "support/clock_from.h"
#include "support/live_animations.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Drains the event queue several times, because handling one event can post another: a provider
// delivers its data, the card asks for a new layout, the layout asks for a paint. It doesn't wait
// for timers; the tests that need a delay to pass advance a virtual clock instead.
void homeExtrasSettle(int rounds = 4) {
  for (int i = 0; i < rounds; ++i) QApplication::processEvents();
}

// The rows are sparse while the line has one value per day up to today, so the days between rows
// have to be filled with 0. On 12 March the line starts at the 10th: 5000, then 0 for the 11th,
// then -200.
TEST(HomeProfitLine, LeadingEmptyDaysAreDropped) {
  // The month's first sale with profit falls on the 10th.
  const QDate first(2026, 3, 1);
  // There is no row for the 11th on purpose. For the case of 9 March both rows lie after today and
  // must not reach the line, which leaves nine zeros for the nine days from the 1st.
  const QList<ProfitDayRow> rows = {{QDate(2026, 3, 10), 5000}, {QDate(2026, 3, 12), -200}};
  struct Case {
    QDate today;
    QList<qint64> line;
    bool drawn;
  } cases[] = {
      {QDate(2026, 3, 9), QList<qint64>(9, 0), true},  // nothing yet: every day kept
      {QDate(2026, 3, 12), {5000, 0, -200}, false},     // three values: no line
      {QDate(2026, 3, 13), {5000, 0, -200, 0}, true},
  };
  for (const Case& c : cases) {
    const QList<qint64> line = homeProfitLine(rows, first, c.today);
    EXPECT_EQ(line, c.line) << c.today.toString().toStdString();
    // This compares the length with the limit for drawing: three values give no line, four do. It
    // keeps the table's expectations in step with the lengths; no card is built here.
    EXPECT_EQ(line.size() > 3, c.drawn) << c.today.toString().toStdString();
  }
  // Without rows there is no first day to start from, so both days from the 1st to the 2nd stay in
  // as zeros.
  EXPECT_EQ(homeProfitLine({}, first, QDate(2026, 3, 2)), (QList<qint64>{0, 0}));
}

// Sales and cash in hand stand in as full-width blocks 72 high, and the other cards share rows 47
// high. Four cards with two of each sort give 2 * 72 + 47 = 191. A single paired card still takes
// up a whole row, hence 47 for "received" alone.
TEST(HomeGhosts, MoneyCardsSplitIntoLargeAndPaired) {
  struct Case {
    QStringList cards;
    QStringList large, paired;
    int height;
  } cases[] = {
      {{u"received"_s}, {}, {u"received"_s}, 47},
      {{u"sales"_s, u"received"_s, u"remaining"_s, u"cashinhand"_s},
       {u"sales"_s, u"cashinhand"_s},
       {u"received"_s, u"remaining"_s},
       2 * 72 + 47},
      {{u"remaining"_s, u"sales"_s}, {u"sales"_s}, {u"remaining"_s}, 72 + 47},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HomeBlockGhost::largeCards(c.cards), c.large);
    // Both lists keep the order of the input among themselves, so the two splits together must
    // account for every card that was passed in.
    EXPECT_EQ(HomeBlockGhost::pairedCards(c.cards), c.paired);
    EXPECT_EQ(HomeBlockGhost::ghostHeight(HomeBlockKind::balances, c.cards), c.height);
  }
  EXPECT_EQ(HomeBlockGhost::ghostHeight(HomeBlockKind::group, {}), 0);
  EXPECT_EQ(HomeBlockGhost::ghostHeight(HomeBlockKind::calls, {}), 105);
  EXPECT_EQ(HomeBlockGhost::ghostHeight(HomeBlockKind::widget, {}), 78);
}

// The result is an insert position in the full block list, not a count of shown rows. Past the
// middle of the first row, at y 60, the drop goes before the next shown row, which is block 2, so
// the position is 2 and not 1.
TEST(HomeEditorDrop, PositionCountsHiddenBlocks) {
  // Shown rows of blocks 0, 2 and 3; block 1 is hidden.
  const QList<homeedit::ShownRow> rows = {{0, 0, 99}, {2, 100, 199}, {3, 200, 299}};
  // The values sit on both sides of each row's middle: 140 is in the upper half of the row from
  // 100 to 199 and gives its own index 2, while 160 is in the lower half and gives 3. Below the
  // last row the position is the total number of blocks, 4.
  struct Case {
    int y, position;
  } cases[] = {{10, 0}, {60, 2}, {140, 2}, {160, 3}, {260, 4}, {1000, 4}};
  for (const Case& c : cases) EXPECT_EQ(homeedit::dropPosition(rows, c.y, 4), c.position) << c.y;
}

// Each test gets a database file with one business and a provider container that reads from it,
// set to the shopkeeper mode. Tests about members switch the mode themselves, after their rows are
// in place.
class HomeExtrasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Dates are stored as Unix seconds but months are counted in local time, so the zone has to be
    // fixed. 1 March 00:30 in this zone is still 28 February 19:30 in UTC, and the staff figures
    // depend on which month that is. tzset makes the C library take up the changed variable.
    qputenv("TZ", "Asia/Karachi");
    tzset();
    db = AppDb::openFile(test::testDir() + u"/home_extras.sqlite"_s, u"home_extras"_s);
    // The provider gets a shared pointer whose deleter does nothing, because the fixture's
    // unique_ptr owns the database. Nothing that holds the pointer from the container may
    // therefore outlive db.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    // The business row goes in before it is made the active one, so that whatever reacts to the
    // switch finds it. Its id 'biz' is the one that the helpers below write into their rows.
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'owner', 'Ali Traders', 'PKR', 0, 0)");
    container->read(appModeProvider).set(appmode::kShopkeeper);
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  }
  // The order matters: events still waiting may touch the providers, so they run first; the
  // container then goes while the database is still open; the database is closed last.
  void TearDown() override {
    homeExtrasSettle();
    container.reset();
    // The theme lives in a process-wide object, not in the container, so a dark theme left by one
    // test would show up in the next one.
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
    if (db) db->close();
  }
  // Binds the arguments in turn to the question marks of the statement, so their number and order
  // must match.
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  // The id also serves as the name. No user is linked to the profile; the test for members sets
  // user_id afterwards.
  void employee(const char* id) {
    run("INSERT INTO employees (id, business_id, name, created_at, updated_at) VALUES (?, 'biz', ?, 0, 0)", QString::fromLatin1(id),
        QString::fromLatin1(id));
  }
  // The kind decides the direction: "salary_due" raises what is owed to the employee, while
  // "salary_paid" and "advance" lower it. The amount is a positive number of paisa, 100 to the
  // rupee, and the time is taken as local time.
  void payRecord(const char* id, const char* employeeId, const char* kind, qint64 paisa, const QDateTime& at) {
    run("INSERT INTO employee_txns (id, business_id, employee_id, kind, amount_paisa, tx_date, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, ?, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(employeeId), QString::fromLatin1(kind), paisa, toUnixSeconds(at));
  }
  // Reads the shared switch itself and not a card, so the tests can tell a changed state from a
  // card that just painted something else.
  bool hidden() { return container->read(balancesHiddenProvider).value(); }

  // Declared before the container, since members are destroyed in reverse order and the container
  // must go first.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

// The clock is pinned because one of the figures covers the current month. The card is built only
// once the records are stored, so its first load already sees them all.
TEST_F(HomeExtrasTest, StaffCardFigures) {
  // Mid-February: a payment on the month's last day counts, one on 1 March does not.
  ScopedVirtualTime time(QDateTime(QDate(2026, 2, 15), QTime(12, 0)).toMSecsSinceEpoch());
  std::unique_ptr<QWidget> empty(makeHomeWidgetBlock(*container, u"staff"_s, true, nullptr));
  ASSERT_NE(empty, nullptr);
  homeExtrasSettle();
  EXPECT_TRUE(empty->isHidden());  // no employees: no space, also in the previews
  employee("e1");
  employee("e2");
  employee("e3");
  const QDateTime lastDay(QDate(2026, 2, 28), QTime(23, 0));
  // Worked through: e1 is due 600000 and got 100000, which leaves 500000; e2 is due 250000 and got
  // 50000, which leaves 200000; together 700000 is to pay. The 150000 of e3 is an advance and is
  // shown separately, not set off against the others.
  payRecord("t1", "e1", "salary_due", 600000, QDateTime(QDate(2026, 2, 1), QTime(9, 0)));
  payRecord("t2", "e1", "salary_paid", 100000, lastDay);
  // A due from the month before still counts in the balance, since a balance runs over all dates.
  payRecord("t3", "e2", "salary_due", 250000, QDateTime(QDate(2026, 1, 31), QTime(9, 0)));
  // Dated after the current month, this payment lowers the balance of e2 but stays out of the
  // amount paid this month, which is therefore the 100000 of e1 alone.
  payRecord("t4", "e2", "salary_paid", 50000, QDateTime(QDate(2026, 3, 1), QTime(0, 30)));
  payRecord("t5", "e3", "advance", 150000, QDateTime(QDate(2026, 2, 3), QTime(9, 0)));
  auto card = std::make_unique<HomeStaffCard>(*container, false);
  card->resize(390, 300);
  card->show();
  homeExtrasSettle();
  // The figures are empty until the query has answered, so this has to hold before they are
  // dereferenced below.
  ASSERT_TRUE(card->figures().has_value());
  // Balances of +5,000, +2,000 and -1,500 rupees.
  EXPECT_EQ(*card->figures(), (HomeStaffFigures{700000, 150000, 100000}));
  EXPECT_FALSE(card->isHidden());
  EXPECT_EQ(card->hero()->amountText(), formatPaisa(700000, u"PKR"));
  // The eye hides the amounts (no PIN: showing them again needs no question).
  QTest::mouseClick(card->hero(), Qt::LeftButton, {}, card->hero()->eyeRect().center().toPoint());
  homeExtrasSettle();
  EXPECT_TRUE(hidden());
  EXPECT_NE(card->hero()->amountText(), formatPaisa(700000, u"PKR"));
  // The smaller figures under the main amount must be masked too; the advance could otherwise
  // still be read while the card counts as hidden.
  EXPECT_NE(card->hero()->statValueText(0), formatPaisa(150000, u"PKR"));
  QTest::mouseClick(card->hero(), Qt::LeftButton, {}, card->hero()->eyeRect().center().toPoint());
  homeExtrasSettle();
  EXPECT_FALSE(hidden());
  // The preview takes no taps and has no eye.
  HomeStaffCard preview(*container, true);
  homeExtrasSettle();
  EXPECT_TRUE(preview.hero()->eyeRect().isEmpty());
}

// The two rights open the card, but whose money it sums up is decided by a third one. With 100000
// due to another employee and 30000 to the member, a sum over everyone would be 130000.
TEST_F(HomeExtrasTest, StaffCardForAMemberWithBothStaffRights) {
  // The known user id is held outside the container, which is why the test clears it again at its
  // end. It has to be set before the membership is looked up.
  setLastKnownUserId(u"m"_s);
  run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('bm', 'biz', 'm', 'employee', '{\"view_employees\":\"true\",\"view_employee_money\":\"true\"}', 1, 0, 0)");
  employee("other");
  employee("mine");
  // This link is what makes the profile the member's own; the name 'mine' plays no part in it.
  run("UPDATE employees SET user_id = 'm' WHERE id = 'mine'");
  payRecord("t1", "other", "salary_due", 100000, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
  payRecord("t2", "mine", "salary_due", 30000, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
  container->read(appModeProvider).set(appmode::kEmployee);
  // The returned value is not used. The read starts the lookup of the membership, and the events
  // handled next let its answer arrive before the blocks ask for the rights.
  container->read(hasPermProvider(u"view_employees"_s));  // the membership loads
  homeExtrasSettle();
  // The factory hands over ownership of what it returns, so even a result expected to be null goes
  // into a unique_ptr.
  EXPECT_EQ(std::unique_ptr<QWidget>(makeHomeWidgetBlock(*container, u"profit"_s, false, nullptr)), nullptr);
  std::unique_ptr<QWidget> block(makeHomeWidgetBlock(*container, u"staff"_s, false, nullptr));
  ASSERT_NE(block, nullptr);
  homeExtrasSettle();
  auto* card = qobject_cast<HomeStaffCard*>(block.get());
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(card->figures().has_value());
  EXPECT_EQ(card->figures()->toPayPaisa, 30000);  // without "view_other_employees": only their own profile
  forgetLastKnownUserId();
}

// The factory answers with null for a block that the user may not see, and also for a name it
// doesn't know. The employee here has no membership row, so no right is granted to open any of the
// cards.
TEST_F(HomeExtrasTest, LiveCardsFollowWhoIsLooking) {
  employee("e1");
  struct Case {
    QString mode;
    const char* name;
    bool shown;
  } cases[] = {
      {appmode::kShopkeeper, "profit", true}, {appmode::kShopkeeper, "staff", true}, {appmode::kEmployee, "profit", false},
      {appmode::kEmployee, "flow", false},    {appmode::kEmployee, "staff", false},  {appmode::kShopkeeper, "weather", false},
  };
  for (const Case& c : cases) {
    container->read(appModeProvider).set(c.mode);
    std::unique_ptr<QWidget> w(makeHomeWidgetBlock(*container, QString::fromLatin1(c.name), false, nullptr));
    EXPECT_EQ(w != nullptr, c.shown) << c.mode.toStdString() << " " << c.name;
  }
  const Strings& en = stringsFor(AppLanguage::en);
  // A name without a text of its own is returned as it is, so a stored layout with an unknown
  // block still gives the editor something to show.
  EXPECT_EQ(homeWidgetName(u"weather"_s, en), u"weather"_s);
  EXPECT_EQ(homeWidgetName(u"staff"_s, en), u"Salary to pay"_s);
}

// A thumbnail lays the page out at the full phone width of 360 and then scales it down, so the
// doors wrap as they do on a phone instead of being squeezed into 144 pixels.
TEST_F(HomeExtrasTest, ThumbnailsDrawThePhonePage) {
  const HomeLayout classic = homePreset(u"classic"_s, {});
  HomeLayoutThumb small(*container, classic, 144, 240);
  // 144 / 360 = 0.4; the scale follows from the width.
  EXPECT_DOUBLE_EQ(small.scale(), 0.4);
  QWidget* page = small.page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->width(), 360);
  // Groups are drawn with their doors in the phone form; other blocks as stand-ins.
  int groups = 0, ghosts = 0;
  // Counts what the layout should produce from its visible blocks, so the test stays right when
  // the preset gets other blocks.
  for (const HomeBlock& b : classic.visible()) (b.kind == HomeBlockKind::group ? groups : ghosts)++;
  EXPECT_EQ(page->findChildren<HomeGroupCard*>().size(), groups);
  EXPECT_EQ(page->findChildren<HomeBlockGhost*>().size(), ghosts);
  // The small picture must take the phone form whatever the size of the window it is shown in.
  for (HomeGroupCard* g : page->findChildren<HomeGroupCard*>()) EXPECT_FALSE(isWide(g));
  // Every block hidden: an empty page.
  HomeLayout none = classic;
  for (HomeBlock& b : none.blocks) b.on = false;
  HomeLayoutThumb empty(*container, none, 144, 240);
  EXPECT_TRUE(empty.page()->findChildren<HomeGroupCard*>().isEmpty());
  EXPECT_TRUE(empty.page()->findChildren<HomeBlockGhost*>().isEmpty());
  // Doors this user may not open are left out.
  container->read(appModeProvider).set(appmode::kEmployee);
  HomeLayout owners;
  // Both doors are out of reach in employee mode, so a group card that is drawn for this block
  // must come out with no doors at all.
  owners.blocks = {HomeBlock::group(u"g"_s, std::nullopt, HomeTileStyle::tile, 4, {u"investors"_s, u"staff"_s})};
  HomeLayoutThumb staffView(*container, owners, 144, 240);
  for (HomeGroupCard* g : staffView.page()->findChildren<HomeGroupCard*>()) EXPECT_TRUE(g->shownDoors().isEmpty());
}

// The mark goes by the layout's preset id, not by comparing blocks. A layout with exactly the
// blocks of "counter" but the preset "custom" therefore has no marked card.
TEST_F(HomeExtrasTest, PresetsSheetMarksTheCurrentDesign) {
  const Strings& s = *container->read(stringsProvider);
  EXPECT_EQ(homeStylePresetIds().size(), 12);
  EXPECT_EQ(homeStylePresetIds().first(), u"classic"_s);
  EXPECT_EQ(homeStylePresetName(u"bigbuttons"_s, s), u"Big buttons"_s);
  // An id without a text falls back to the id itself, like the widget names.
  EXPECT_EQ(homeStylePresetName(u"nothing"_s, s), u"nothing"_s);
  EXPECT_EQ(homeStyleCardWidth(390), 173);
  // Builds a fresh sheet for the given layout and returns the names of the preset cards that carry
  // the "selected" property. The count of thumbnails is checked on each sheet, so a missing preset
  // fails here as well.
  const auto selected = [&](const HomeLayout& current) {
    std::unique_ptr<QWidget> sheet(makeHomePresetsSheet(*container, current, {}, 390));
    QStringList out;
    for (QWidget* w : sheet->findChildren<QWidget*>())
      if (w->objectName().startsWith(u"hlPreset_"_s) && w->property("selected").toBool()) out << w->objectName();
    EXPECT_EQ(sheet->findChildren<HomeLayoutThumb*>().size(), 12);
    return out;
  };
  HomeLayout custom = homePreset(u"counter"_s, {});
  // Changing the id alone is enough to make it a design of the user's own; the blocks stay the
  // same.
  custom.preset = u"custom"_s;
  EXPECT_TRUE(selected(custom).isEmpty());
  EXPECT_EQ(selected(homePreset(u"counter"_s, {})), QStringList{u"hlPreset_counter"_s});
}

// Goes through the ways in which the layout changes, a picked preset and a dragged block, and then
// checks that the result also reached the stored preferences and not just the screen.
TEST_F(HomeExtrasTest, EditorAppliesAPickedPresetAndDraggedBlocks) {
  ScopedVirtualTime time;
  HomeLayoutScreen screen(*container);
  screen.resize(390, 2400);
  screen.show();
  screen.renderNow();
  homeExtrasSettle();
  screen.pickPreset(u"counter"_s);
  EXPECT_EQ(screen.current().preset, u"counter"_s);
  // Dragging the first shown block below the last one puts it at the end.
  HomeLayout l;
  l.preset = u"custom"_s;
  l.blocks = {HomeBlock::balancesBlock({u"sales"_s}), HomeBlock::learnBlock(false), HomeBlock::callsBlock(),
              HomeBlock::widgetBlock(u"flow"_s)};
  screen.apply(l);
  // The rows for the new layout exist only after a render, and the lookups by object name below
  // need them.
  screen.renderNow();
  homeExtrasSettle();
  QWidget* grip = screen.findChild<QWidget*>(u"hlBlockDrag_balances_"_s);
  ASSERT_NE(grip, nullptr);
  QWidget* last = screen.findChild<QWidget*>(u"hlBlock_widget_flow"_s);
  ASSERT_NE(last, nullptr);
  // Five pixels below the last row, turned into the grip's own coordinates, because all mouse
  // events are sent to the grip even when the pointer is far outside it.
  const QPoint below = grip->mapFromGlobal(last->mapToGlobal(QPoint(10, last->height() + 5)));
  QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(5, 5));
  // A first short move of 35 pixels starts the drag before the jump to the target, as a real
  // pointer would.
  QTest::mouseMove(grip, QPoint(5, 40));
  QTest::mouseMove(grip, below);
  QTest::mouseRelease(grip, Qt::LeftButton, {}, below);
  QList<HomeBlockKind> kinds;
  for (const HomeBlock& b : screen.current().blocks) kinds << b.kind;
  EXPECT_EQ(kinds, (QList<HomeBlockKind>{HomeBlockKind::learn, HomeBlockKind::calls, HomeBlockKind::widget, HomeBlockKind::balances}));
  // Saving is delayed so that quick changes don't each write. Advancing the virtual clock by 300
  // ms lets the write happen, and the next line reads the layout back from the preferences through
  // its JSON form.
  time.advance(300);
  EXPECT_EQ(homeLayoutFrom(container->read(userPrefsProvider).get(homeLayoutKey(u"biz"_s)), {}).layout.blocks.last().kind,
            HomeBlockKind::balances);
  // A drop where the block already is changes nothing.
  const HomeLayout before = screen.current();
  // Position 0 is the place of block 0 itself. The whole layout is compared, so its preset name
  // must stay as well.
  screen.dropBlock(0, 0);
  EXPECT_EQ(screen.current(), before);
}

TEST_F(HomeExtrasTest, EditorDoorsAreRemovedAndDraggedBetweenGroups) {
  ScopedVirtualTime time;
  HomeLayoutScreen screen(*container);
  screen.resize(390, 2400);
  screen.show();
  HomeLayout l;
  l.preset = u"custom"_s;
  l.blocks = {HomeBlock::group(u"a"_s, std::nullopt, HomeTileStyle::tile, 4, {u"cash"_s, u"daybook"_s}),
              HomeBlock::group(u"b"_s, std::nullopt, HomeTileStyle::list, 4, {u"logs"_s, u"daybook"_s})};
  // Has to run after each change before cards are looked up or clicked, since their positions come
  // from the last render.
  const auto settled = [&] {
    screen.renderNow();
    homeExtrasSettle();
  };
  // Looks the card up anew each time, because a render can replace it and leave an older pointer
  // behind. The check for visibility skips cards that no longer stand on the screen.
  const auto card = [&](const QString& id) -> HomeGroupCard* {
    for (HomeGroupCard* c : screen.findChildren<HomeGroupCard*>())
      if (c->isVisible() && c->editBlockId() == id) return c;
    return nullptr;
  };
  // A group that is gone gives "(none)", which keeps it apart from a group that is still there but
  // has no doors.
  const auto items = [&](const QString& id) {
    for (const HomeBlock& b : screen.current().blocks)
      if (b.id == id) return b.items;
    return QStringList{u"(none)"_s};
  };
  screen.apply(l);
  settled();
  HomeGroupCard* a = card(u"a"_s);
  HomeGroupCard* b = card(u"b"_s);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->addRect().isEmpty());
  // "daybook" of the first group onto a group that already holds it: nothing changes.
  const auto drag = [&](HomeGroupCard* from, int door, HomeGroupCard* onto, int target) {
    const QPoint start = from->doorBox(door).center().toPoint();
    // The pressed card keeps getting the mouse events during the drag, so the target inside the
    // other card is expressed in the first card's coordinates.
    const QPoint end = from->mapFromGlobal(onto->mapToGlobal(onto->doorBox(target).center().toPoint()));
    QTest::mousePress(from, Qt::LeftButton, {}, start);
    // The door lifts only once it has been held this long; moving earlier would drop the press.
    // The clock is virtual, so no real time goes by.
    time.advance(HomeGroupCard::kHoldMs);
    QTest::mouseMove(from, start + QPoint(0, 30));
    QTest::mouseMove(from, end);
    QTest::mouseRelease(from, Qt::LeftButton, {}, end);
  };
  // The second door of "a" is "daybook", which "b" holds as well. A door may stand in a group
  // once, so the move is refused and "a" keeps it too.
  drag(a, 1, b, 0);
  EXPECT_EQ(items(u"a"_s), (QStringList{u"cash"_s, u"daybook"_s}));
  // "cash" dragged onto "logs" of the other group lands before it.
  drag(a, 0, b, 0);
  EXPECT_EQ(items(u"a"_s), QStringList{u"daybook"_s});
  EXPECT_EQ(items(u"b"_s), (QStringList{u"cash"_s, u"logs"_s, u"daybook"_s}));
  // Within a group: the last door dropped on the first, shown there while it hovers.
  settled();
  // The layout has changed, so the old pointer is not used any further.
  b = card(u"b"_s);
  const QPoint start = b->doorBox(2).toAlignedRect().topLeft() + QPoint(12, 10);  // off the door's middle
  const QPoint end = b->doorBox(0).center().toPoint();
  QTest::mousePress(b, Qt::LeftButton, {}, start);
  time.advance(HomeGroupCard::kHoldMs);
  QTest::mouseMove(b, start - QPoint(0, 30));
  QTest::mouseMove(b, end);
  // The list gives the original indexes in the order drawn: door 2 first, then 0 and 1. The layout
  // itself is still unchanged here; it takes the new order at the release.
  EXPECT_EQ(b->displayOrder(), (QList<int>{2, 0, 1}));
  EXPECT_EQ(card(u"a"_s)->displayOrder(), QList<int>{0});
  QWidget* lifted = screen.findChild<QWidget*>(u"hlLiftedDoor"_s);
  ASSERT_NE(lifted, nullptr);  // the door's copy follows the pointer
  EXPECT_TRUE(lifted->geometry().contains(lifted->parentWidget()->mapFromGlobal(b->mapToGlobal(end))));
  // Held where it was grabbed: the press point of the door, scaled with the copy.
  const QPoint grab = start - b->doorBox(2).toAlignedRect().topLeft();
  // The grab point is (12, 10), so the scaled offset is (12.96, 10.8), cut down to (12, 10). The
  // copy is 1.08 times the size of the door, and scaling the offset keeps the same spot under the
  // pointer.
  EXPECT_EQ(lifted->parentWidget()->mapFromGlobal(b->mapToGlobal(end)) - lifted->pos(), QPoint(int(grab.x() * 1.08), int(grab.y() * 1.08)));
  QTest::mouseRelease(b, Qt::LeftButton, {}, end);
  EXPECT_EQ(screen.findChild<QWidget*>(u"hlLiftedDoor"_s), nullptr);
  EXPECT_EQ(items(u"b"_s), (QStringList{u"daybook"_s, u"cash"_s, u"logs"_s}));
  // The badge takes a door off; the group's last door takes the group with it.
  settled();
  b = card(u"b"_s);
  // Badge 1 belongs to "cash", as the order is now daybook, cash, logs.
  QTest::mouseClick(b, Qt::LeftButton, {}, b->removeRect(1).center().toPoint());
  EXPECT_EQ(items(u"b"_s), (QStringList{u"daybook"_s, u"logs"_s}));
  settled();
  a = card(u"a"_s);
  // "daybook" is the one door left in "a" since "cash" moved away, so taking it off removes the
  // block.
  QTest::mouseClick(a, Qt::LeftButton, {}, a->removeRect(0).center().toPoint());
  EXPECT_EQ(items(u"a"_s), QStringList{u"(none)"_s});
  // A door dragged in from another group makes the door under it grow, and leaving
  // puts it back; a door of the group itself is previewed in place instead.
  {
    HomeGroupCard::Config gc;
    gc.items = {u"cash"_s, u"daybook"_s, u"logs"_s};
    HomeGroupCard g(*container, gc);
    // The id "g" is what the card compares with the group of a drag to tell its own doors from
    // foreign ones. The callbacks stay empty, as nothing is clicked here.
    g.setEdit(HomeGroupEdit{u"g"_s, {}, {}, {}, {}});
    g.resize(390, g.heightForWidth(390));
    g.setDragPreview(HomeDoorDrag{u"other"_s, 0, u"expenses"_s}, 1);
    EXPECT_DOUBLE_EQ(g.doorScale(1), 1.08);
    EXPECT_DOUBLE_EQ(g.doorScale(0), 1.0);
    // Moving the target from door 1 to door 2 must let the first one shrink back, so that one door
    // at a time is enlarged.
    g.setDragPreview(HomeDoorDrag{u"other"_s, 0, u"expenses"_s}, 2);
    EXPECT_DOUBLE_EQ(g.doorScale(1), 1.0);
    EXPECT_DOUBLE_EQ(g.doorScale(2), 1.08);
    g.setDragPreview(HomeDoorDrag{u"g"_s, 0, u"cash"_s}, 2);
    EXPECT_DOUBLE_EQ(g.doorScale(2), 1.0);
    g.setDragPreview(std::nullopt, std::nullopt);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(g.doorScale(i), 1.0);
  }
  // The "more" door carries no remove badge.
  HomeGroupCard::Config c;
  c.items = {u"more"_s, u"logs"_s};
  HomeGroupCard more(*container, c);
  more.setEdit(HomeGroupEdit{u"m"_s, {}, {}, {}, {}});
  more.resize(390, more.heightForWidth(390));
  EXPECT_TRUE(more.removeRect(0).isEmpty());
  EXPECT_FALSE(more.removeRect(1).isEmpty());
}

// The round look marks the "learn" door with a pulsing dot, just past the top-right
// corner of its box, while the learn content holds a video not seen yet; other looks,
// and round groups without the door, carry none. The dot follows the content.
// At speed, the doors of an edited group rock out and back over 1400 ms each way without
// end, and a door under a drag from another group grows to 1.08 over 120 ms.
TEST_F(HomeExtrasTest, EditedDoorsRockAndGrowAtTheirOwnPace) {
  // With this in place animations run at their real pace. Without it, as in the test before, the
  // enlarged door has its full scale of 1.08 at once.
  test::LiveAnimations live;
  HomeGroupCard::Config gc;
  gc.items = {u"cash"_s, u"daybook"_s, u"logs"_s};
  HomeGroupCard g(*container, gc);
  g.setEdit(HomeGroupEdit{u"g"_s, {}, {}, {}, {}});
  g.resize(390, g.heightForWidth(390));
  // Collects the animations that belong to the card and are running at this moment, so stopped
  // ones don't disturb the counts.
  const auto running = [&g] {
    QList<QVariantAnimation*> out;
    for (auto* a : g.findChildren<QVariantAnimation*>())
      if (a->state() == QAbstractAnimation::Running) out << a;
    return out;
  };
  ASSERT_EQ(running().size(), 1);
  QVariantAnimation* rock = running().first();
  // One loop covers the way out and the way back, which makes 2800 ms, and a loop count of -1
  // repeats it without end.
  EXPECT_EQ(rock->duration(), 2 * 1400);
  EXPECT_EQ(rock->loopCount(), -1);
  EXPECT_EQ(rock->easingCurve().type(), QEasingCurve::Linear);
  g.setDragPreview(HomeDoorDrag{u"other"_s, 0, u"expenses"_s}, 1);
  // Two animations run now, so the one for growing is found as the one that isn't the rocking.
  QVariantAnimation* grow = nullptr;
  for (auto* a : running())
    if (a != rock) grow = a;
  ASSERT_TRUE(grow);
  EXPECT_EQ(grow->duration(), 120);
  // Checked right after the start, before the 120 ms are over; a door that jumped to its size
  // would fail here.
  EXPECT_LT(g.doorScale(1), 1.08);
  // Jumps to the end instead of waiting for it. The rocking must go on next to it, as the last
  // line checks.
  grow->setCurrentTime(grow->duration());
  EXPECT_DOUBLE_EQ(g.doorScale(1), 1.08);
  EXPECT_EQ(rock->state(), QAbstractAnimation::Running);
}

// Feeds the learn content by hand in three steps, none yet, one new video, then learning switched
// off, and checks the same five cards after each step.
TEST_F(HomeExtrasTest, TheRoundLearnDoorCarriesADotWhileAVideoIsUnseen) {
  // New Year's Day: the video came out an hour ago, still in the old year.
  test::ClockFrom clock(QDateTime(QDate(2026, 1, 1), QTime(0, 30)));
  // The cell starts without data and the test fills it, so the moment when content arrives is
  // under its control.
  auto cell = std::make_shared<AsyncCell<LearnDataPtr>>();
  // The fixture's container has no replacement for the learn content, so this test builds its own.
  // State is kept per container, so the mode and the business have to be set again.
  ProviderContainer c(std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
                                            learnDataProvider.overrideWithValue(cell)});
  c.read(appModeProvider).set(appmode::kShopkeeper);
  c.read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  struct Case {
    HomeTileStyle style;
    QStringList items;
    int learnAt;  // display position of the door that carries the dot, or -1
  } cases[] = {
      {HomeTileStyle::circle, {u"cash"_s, u"learn"_s, u"logs"_s}, 1},
      {HomeTileStyle::circle, {u"learn"_s}, 0},
      {HomeTileStyle::circle, {u"cash"_s, u"logs"_s}, -1},
      {HomeTileStyle::tile, {u"cash"_s, u"learn"_s}, -1},
      {HomeTileStyle::list, {u"learn"_s}, -1},
  };
  // The cards listen to the container c, so they must be gone before it. The list is declared
  // after c and is also cleared by hand at the end.
  std::vector<std::unique_ptr<HomeGroupCard>> cards;
  for (const Case& k : cases) {
    HomeGroupCard::Config gc;
    gc.items = k.items;
    gc.style = k.style;
    auto card = std::make_unique<HomeGroupCard>(c, gc);
    card->resize(390, card->heightForWidth(390));
    card->show();
    cards.push_back(std::move(card));
  }
  // A card without the door or with another look may have no dot object at all, so the pointer is
  // tested before its visibility.
  const auto dotShown = [](HomeGroupCard& g) { return g.learnDot() && g.learnDot()->isVisible(); };
  homeExtrasSettle();
  // No content yet: nothing is new.
  for (auto& g : cards) EXPECT_FALSE(dotShown(*g));

  LearnData d;
  LearnVideo v;
  v.id = u"v1"_s;
  v.sectionKey = u"course"_s;
  // One hour before 00:30 on 1 January is 23:30 on 31 December. A check that compared just the
  // year would take this fresh video for an old one.
  v.publishedAt = Clock::current().now().addSecs(-3600);
  d.videos << v;
  cell->setData(std::make_shared<const LearnData>(d));
  homeExtrasSettle();
  ASSERT_FALSE(c.read(learnNewVideoIdsProvider).isEmpty());
  for (size_t i = 0; i < cards.size(); ++i) {
    HomeGroupCard& g = *cards[i];
    EXPECT_EQ(dotShown(g), cases[i].learnAt >= 0) << i;
    // For cards without the door learnAt is -1, which is no valid door position, so they stop
    // here.
    if (cases[i].learnAt < 0 || !dotShown(g)) continue;
    const QRectF box = g.doorBox(cases[i].learnAt);
    const QRect dot = g.learnDot()->geometry();
    // QRect::right() is the last pixel inside, one less than the true edge, while QRectF::right()
    // is the edge; hence the + 1. The dot reaches 3 pixels past the box to the right and above,
    // with 1 pixel allowed for rounding.
    EXPECT_NEAR(dot.right() + 1, box.right() + 3, 1) << i;
    EXPECT_NEAR(dot.top(), box.top() - 3, 1) << i;
  }

  // Learning switched off by the content: no video counts as new, the dot goes.
  d.config.enabled = false;
  // The video is still in the list; the switch alone must make it stop counting. A new object is
  // passed because the data is shared as const.
  cell->setData(std::make_shared<const LearnData>(d));
  homeExtrasSettle();
  for (auto& g : cards) EXPECT_FALSE(dotShown(*g));
  cards.clear();
  homeExtrasSettle();
}

// In edit mode each remove badge and the add cell are controls with keys and names
// (the card paints them); a door lifts only after it has been held, and a pointer that
// moves off before then lifts nothing.
TEST_F(HomeExtrasTest, EditBadgesCarryKeysAndADoorLiftsOnlyAfterItsHold) {
  ScopedVirtualTime time;
  struct Look {
    HomeTileStyle style;
    const char* addName;
  };
  // The list look words its add cell differently, so the expected name also tells the two runs
  // apart in a failure message.
  for (const Look& look : {Look{HomeTileStyle::tile, "Add"}, Look{HomeTileStyle::list, "Add more"}}) {
    SCOPED_TRACE(look.addName);
    QStringList removed;
    int adds = 0;
    QList<HomeDoorDrag> moves;
    HomeGroupCard::Config gc;
    gc.items = {u"more"_s, u"cash"_s, u"daybook"_s};
    gc.style = look.style;
    HomeGroupCard card(*container, gc);
    // The callbacks write into the locals above by reference. The card is declared after them and
    // so is destroyed first.
    card.setEdit(HomeGroupEdit{u"g"_s, [&](const QString& id) { removed << id; }, [&] { ++adds; },
                               [&](const HomeDoorDrag& d, QPoint) { moves << d; }, {}});
    card.resize(390, card.heightForWidth(390));
    card.show();
    homeExtrasSettle();
    const auto key = [&](const QString& name) { return card.findChild<HomeGroupCardKey*>(name); };
    EXPECT_EQ(key(u"hlRemove_g_more"_s), nullptr);  // the lock does nothing
    HomeGroupCardKey* cash = key(u"hlRemove_g_cash"_s);
    ASSERT_NE(cash, nullptr);
    EXPECT_EQ(cash->accessibleName(), u"Remove"_s);
    // The key is larger than the painted badge so that a finger can hit it. It must cover the
    // badge fully, and a click in its corner must count as well.
    EXPECT_EQ(cash->size(), QSize(44, 44));
    EXPECT_TRUE(QRectF(cash->geometry()).contains(card.removeRect(1)));
    QTest::mouseClick(cash, Qt::LeftButton, {}, QPoint(4, 4));  // a corner of the wider tap area
    EXPECT_EQ(removed, QStringList{u"cash"_s});
    HomeGroupCardKey* add = key(u"hlAddItem_g"_s);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleName(), QString::fromLatin1(look.addName));
    EXPECT_EQ(QRectF(add->geometry()), card.addRect().toAlignedRect());
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    EXPECT_EQ(adds, 1);

    const QPoint at = card.doorBox(2).center().toPoint();
    // Held one millisecond short, nothing lifts; at the hold the door lifts in place.
    QTest::mousePress(&card, Qt::LeftButton, {}, at);
    // Tests the limit exactly: nothing at one millisecond short, and one more millisecond lifts
    // the door without any movement of the pointer.
    time.advance(HomeGroupCard::kHoldMs - 1);
    EXPECT_TRUE(moves.isEmpty());
    time.advance(1);
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves[0], (HomeDoorDrag{u"g"_s, 2, u"daybook"_s}));
    // The card only reports the lifted door; its owner has to pass the drag back as a preview.
    // Here the test takes the place of the editor.
    card.setDragPreview(moves[0], 2);
    homeExtrasSettle();
    EXPECT_EQ(key(u"hlRemove_g_daybook"_s), nullptr);  // no badges while a door is lifted
    QTest::mouseRelease(&card, Qt::LeftButton, {}, at);
    // Ending the preview is also up to the owner, and the badges return with it.
    card.setDragPreview(std::nullopt, std::nullopt);
    homeExtrasSettle();
    EXPECT_NE(key(u"hlRemove_g_daybook"_s), nullptr);
    // Moved off before the hold: the press is let go, the hold later lifts nothing.
    moves.clear();
    QTest::mousePress(&card, Qt::LeftButton, {}, at);
    // 100 ms is well inside the hold, so the move counts as a scroll or a slip and cancels the
    // press. Waiting out the full time afterwards must not bring it back.
    time.advance(100);
    QTest::mouseMove(&card, at + QPoint(0, 30));
    time.advance(HomeGroupCard::kHoldMs);
    QTest::mouseMove(&card, at + QPoint(0, 60));
    QTest::mouseRelease(&card, Qt::LeftButton, {}, at + QPoint(0, 60));
    EXPECT_TRUE(moves.isEmpty());
  }
}

// The page edits one group. Unlike on the layout screen, where the last badge takes the group
// away, a group on its own page keeps its last door.
TEST_F(HomeExtrasTest, BlockPageDoorsMoveByDragAndKeepOne) {
  ScopedVirtualTime time;
  HomeBlockEditScreen page(*container, HomeBlock::group(u"g1"_s, std::nullopt, HomeTileStyle::tile, 4, {u"cash"_s, u"daybook"_s, u"logs"_s}));
  page.resize(390, 1600);
  page.show();
  page.renderNow();
  homeExtrasSettle();
  // Picks the card in edit mode, and is called again after each render because the card may have
  // been replaced. The cast at its end gives both returns the same type, which a lambda without a
  // declared return type needs.
  const auto groupCard = [&] {
    for (HomeGroupCard* c : page.findChildren<HomeGroupCard*>())
      if (c->isVisible() && c->editing()) return c;
    return static_cast<HomeGroupCard*>(nullptr);
  };
  HomeGroupCard* c = groupCard();
  ASSERT_NE(c, nullptr);
  test::savePng(&page, u"home_block_page_light_en_390"_s);
  const QPoint start = c->doorBox(2).center().toPoint();
  const QPoint end = c->doorBox(0).center().toPoint();
  QTest::mousePress(c, Qt::LeftButton, {}, start);
  time.advance(HomeGroupCard::kHoldMs);
  QTest::mouseMove(c, start + QPoint(0, 30));
  QTest::mouseMove(c, end);
  QTest::mouseRelease(c, Qt::LeftButton, {}, end);
  EXPECT_EQ(page.block().items, (QStringList{u"logs"_s, u"cash"_s, u"daybook"_s}));
  // Badges take doors off until one is left.
  for (int round = 0; round < 3; ++round) {
    // Three rounds on three doors: "logs" goes, then "cash", and the third click on "daybook" must
    // change nothing. Each round renders first so that the badge positions fit the doors that are
    // left.
    page.renderNow();
    homeExtrasSettle();
    c = groupCard();
    ASSERT_NE(c, nullptr);
    QTest::mouseClick(c, Qt::LeftButton, {}, c->removeRect(0).center().toPoint());
  }
  EXPECT_EQ(page.block().items, QStringList{u"daybook"_s});
}

// The names on the language buttons are the same in each language, so that users can find their
// own even if the current one is foreign to them.
TEST_F(HomeExtrasTest, LookSheetSwitchesThemeAndLanguage) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    container->read(languageProvider).setValue(lang);
    std::unique_ptr<QWidget> sheet(makeHomeLookSheet(*container));
    QStringList labels;
    for (const char* id : {"en", "ur", "hi"})
      labels << sheet->findChild<QPushButton*>(u"hlLanguage_"_s + QString::fromLatin1(id))->text();
    EXPECT_EQ(labels, (QStringList{u"English"_s, u"Roman Urdu"_s, u"Hinglish"_s}));
    EXPECT_TRUE(sheet->findChild<QPushButton*>(u"hlLanguage_"_s + appLanguageName(lang))->isChecked());
  }
  std::unique_ptr<QWidget> sheet(makeHomeLookSheet(*container));
  sheet->findChild<QPushButton*>(u"hlLook_dark"_s)->click();
  EXPECT_EQ(container->read(themeModeProvider).value(), ThemeMode::dark);
  // The choice goes to the database too, so it is there at the next start.
  EXPECT_EQ(db->getSetting(u"theme_mode"_s), u"dark"_s);
  sheet->findChild<QPushButton*>(u"hlLanguage_ur"_s)->click();
  EXPECT_EQ(container->read(languageProvider).value(), AppLanguage::ur);
  container->read(themeModeProvider).setMode(ThemeMode::system);
  // The change was made outside the sheet, and the open sheet must follow it without being built
  // again.
  EXPECT_TRUE(sheet->findChild<QPushButton*>(u"hlLook_system"_s)->isChecked());
  container->read(languageProvider).setValue(AppLanguage::en);
}

// The two cards are separate widgets that share one switch. It is turned on with the eye of the
// first and off with the eye of the second, which shows that neither keeps a state of its own.
TEST_F(HomeExtrasTest, MoneyCardsFollowTheHideSwitch) {
  HomeBalancesBlock block(*container, u"biz"_s, u"PKR"_s, {u"sales"_s, u"received"_s}, false);
  block.resize(390, block.heightForWidth(390));
  block.show();
  HomeCashInHandCard cash(*container);
  cash.resize(390, 200);
  cash.show();
  homeExtrasSettle();
  EXPECT_FALSE(block.balancesHidden());
  ASSERT_FALSE(block.eyeRect().isEmpty());
  // The eye of the sales card hides every money figure of the home at once.
  QTest::mouseClick(&block, Qt::LeftButton, {}, block.eyeRect().center().toPoint());
  homeExtrasSettle();
  EXPECT_TRUE(hidden());
  EXPECT_TRUE(block.balancesHidden());
  EXPECT_TRUE(cash.hero()->options().hidden);
  EXPECT_FALSE(cash.hero()->eyeRect().isEmpty());
  QTest::mouseClick(cash.hero(), Qt::LeftButton, {}, cash.hero()->eyeRect().center().toPoint());
  homeExtrasSettle();
  EXPECT_FALSE(hidden());
  EXPECT_FALSE(block.balancesHidden());
  // The preview has no eye.
  HomeBalancesBlock preview(*container, u"biz"_s, u"PKR"_s, {u"sales"_s}, true);
  EXPECT_TRUE(preview.eyeRect().isEmpty());
}

// The period pill offers the nine periods; only the current one carries the check mark,
// and a row chosen there is the one marked the next time.
TEST_F(HomeExtrasTest, ThePeriodPickerMarksTheCurrentPeriod) {
  QWidget window;
  window.resize(390, 844);
  // The block is a child of the window because the sheet opens inside that window, where the rows
  // are searched for. The window owns it, so it isn't deleted here.
  auto* block = new HomeBalancesBlock(*container, u"biz"_s, u"PKR"_s, {u"sales"_s}, false, &window);
  block->resize(390, block->heightForWidth(390));
  window.show();
  homeExtrasSettle();
  // Opens the sheet through the pill and returns the rows that can be seen. Rows of a sheet closed
  // in an earlier round may still exist as children, which the check for visibility leaves out.
  const auto open = [&] {
    QTest::mouseClick(block, Qt::LeftButton, {}, block->pillRect().center().toPoint());
    homeExtrasSettle();
    QList<ActionSheetRow*> shown;
    for (ActionSheetRow* row : window.findChildren<ActionSheetRow*>())
      if (row->isVisible()) shown << row;
    return shown;
  };
  for (HomePeriod chosen : {HomePeriod::month, HomePeriod::yesterday}) {
    // Read before the click, since the choice changes it. In the second round it is "month",
    // picked in the first, so that round proves that the mark has moved.
    const QString was = homePeriodName(block->period().period);
    const QList<ActionSheetRow*> rows = open();
    ASSERT_EQ(rows.size(), homePeriods().size());
    QStringList marked;
    ActionSheetRow* pick = nullptr;
    for (ActionSheetRow* row : rows) {
      if (row->action().current) marked << row->objectName();
      EXPECT_FALSE(row->showsTile()) << row->objectName().toStdString();  // the labels line up
      EXPECT_EQ(row->checkRect().isEmpty(), !row->action().current);
      if (row->objectName() == u"homePeriod_"_s + homePeriodName(chosen)) pick = row;
    }
    EXPECT_EQ(marked, QStringList{u"homePeriod_"_s + was});
    if (chosen == HomePeriod::month) test::savePng(&window, u"home_period_sheet_light_en_390"_s);
    ASSERT_NE(pick, nullptr);
    QTest::mouseClick(pick, Qt::LeftButton, {}, pick->mainRect().center().toPoint());
    homeExtrasSettle();
    EXPECT_EQ(block->period().period, chosen);
  }
  const QList<ActionSheetRow*> last = open();
  ASSERT_EQ(last.size(), homePeriods().size());
  for (ActionSheetRow* row : last)
    EXPECT_EQ(row->action().current, row->objectName() == u"homePeriod_yesterday"_s);
}

TEST_F(HomeExtrasTest, HooksBoundAtStart) {
  // Has to come before the first door is opened, because it binds the functions that the doors and
  // the calls section use.
  registerHomeScreens(*container);
  // The customer has neither a phone number nor an app login, and both gaps are needed: the first
  // message comes from the missing login, the second from the missing number.
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'biz', 'customer', 'Bilal', 0, 0)");
  QWidget window;
  window.resize(390, 844);
  window.show();
  // "Receive" picks a customer first.
  const QMap<QString, HomeDoor> doors = homeDoorsById();
  openHomeDoor(doors.value(u"receive"_s), &window, *container);
  homeExtrasSettle();
  EXPECT_NE(window.findChild<RichPartyPicker*>(), nullptr);
  // A reminder to a customer without an app login offers to make one; the customer
  // screens' flow then asks for a phone number first.
  HomeCallsSection calls(*container, u"biz"_s, u"PKR"_s, 0, &window);
  calls.remindParty(u"p1"_s);
  SnackBarHost* host = SnackBarHost::of(&calls);
  // The assertion guards the pointers used below, and the message must carry a button, as the test
  // goes on by pressing it.
  ASSERT_TRUE(host && host->current());
  ASSERT_TRUE(host->current()->hasAction());
  host->current()->actionButton()->click();
  homeExtrasSettle();
  ASSERT_TRUE(host->current());
  EXPECT_EQ(host->current()->message(), stringsFor(AppLanguage::en)[Txt::addPhoneFirst]);
}

// Saves pictures for looking at and compares nothing. Two themes times three languages give 6
// rounds with four pictures each, two sizes of the home and two sheets, so 24, and one more with
// hidden balances.
TEST_F(HomeExtrasTest, Pictures) {
  // The last day of a month: the salary due this morning is this month's.
  test::ClockFrom clock(QDateTime(QDate(2026, 3, 31), QTime(15, 0)));
  employee("e1");
  payRecord("t1", "e1", "salary_due", 600000, QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
  HomeLayout l = homePreset(u"owner"_s, {});
  l.blocks.insert(1, HomeBlock::widgetBlock(u"staff"_s));
  // The layout is stored before a home screen is built, since the screen takes its blocks from the
  // preferences.
  container->read(userPrefsProvider).set(homeLayoutKey(u"biz"_s), l.toJsonString());
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      container->read(languageProvider).setValue(lang);
      test::MemoryLanguage current(lang);
      const QString tag = u"%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s, appLanguageName(lang));
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        HomeScreen home(*container);
        home.resize(size);
        home.show();
        // Events and renders take turns: data that arrives while events are handled changes the
        // cards, and the next render lays them out. One pass could save a picture of a half-loaded
        // page.
        for (int i = 0; i < 4; ++i) {
          QApplication::processEvents();
          home.renderNow();
        }
        test::savePng(&home, u"home_live_%1_%2"_s.arg(tag).arg(size.width()));
      }
      std::unique_ptr<QWidget> presets(makeHomePresetsSheet(*container, homePreset(u"classic"_s, {}), {}, 390));
      presets->resize(390, 1500);
      presets->show();
      homeExtrasSettle();
      test::savePng(presets.get(), u"home_presets_%1"_s.arg(tag));
      std::unique_ptr<QWidget> look(makeHomeLookSheet(*container));
      look->resize(390, look->sizeHint().height());
      look->show();
      homeExtrasSettle();
      test::savePng(look.get(), u"home_look_%1"_s.arg(tag));
    }
  }
  container->read(languageProvider).setValue(AppLanguage::en);
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  // The money cards with the balances hidden.
  HomeLayout money;
  money.blocks = {HomeBlock::balancesBlock({u"cashinhand"_s, u"sales"_s, u"received"_s, u"remaining"_s}), HomeBlock::widgetBlock(u"staff"_s)};
  container->read(userPrefsProvider).set(homeLayoutKey(u"biz"_s), money.toJsonString());
  // Set before the screen is built, so its cards start out with hidden amounts.
  container->read(balancesHiddenProvider).set(true);
  HomeScreen home(*container);
  home.resize(390, 844);
  home.show();
  for (int i = 0; i < 4; ++i) {
    QApplication::processEvents();
    home.renderNow();
  }
  test::savePng(&home, u"home_hidden_light_en_390"_s);
}

}  // namespace
}  // namespace qirvane
