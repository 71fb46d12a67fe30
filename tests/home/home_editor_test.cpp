// The layout editor, the block page and the door picker.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/text/auto_text.h"
#include "features/common/home/home_calls.h"
#include "features/home/home_editor_logic.h"
#include "features/home/home_balances.h"
#include <algorithm>
#include "features/home/home_layout_edit.h"
#include "features/common/home/learn_cta_card.h"
#include "features/home/home_group_card.h"
#include "features/common/kit/action_sheet.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/home/home_catalog.h"
#include "features/home/home_editor_screens.h"
#include "support/keyboard.h"
#include "features/common/home/home_storage.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Gives each test a shopkeeper's container over a real database, with one business that is active.
// The screens take their data from the container, and the tests check either a screen's own state
// or what reached the preferences.
class HomeEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/editor.sqlite"_s, u"editor"_s);
    // The pointer handed to the provider doesn't own the database; the fixture's db member does,
    // and must outlive the container.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(appModeProvider).set(appmode::kShopkeeper);
    db->connection().run(u"INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'o', 'Shop', 'PKR', 0, 0)"_s);
    // The business row is inserted before it is made active, so whatever follows the active id
    // finds it.
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
  }
  void TearDown() override {
    // The container goes first, since its providers still point at the database that is closed
    // next.
    container.reset();
    if (db) db->close();
  }
  // Reads the raw text saved for this business, or nothing when no layout was saved. A test can
  // thus tell an unsaved layout from a saved default.
  std::optional<QString> stored() { return container->read(userPrefsProvider).get(homeLayoutKey(u"biz"_s)); }
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(HomeEditorTest, ChangesAreStoredAfterAPause) {
  // Timers run on the test's own clock, so the pause before saving is stepped through to the
  // millisecond with no real waiting.
  ScopedVirtualTime time;
  HomeLayoutScreen screen(*container);
  screen.renderNow();
  const HomeLayout start = screen.current();
  EXPECT_EQ(start, HomeLayout::classic(homeActionDefaultOrder().mid(0, 7)));
  // An absent argument keeps that part of the layout as it is; here just the list of blocks is
  // replaced.
  screen.apply(start.copyWith(std::nullopt, std::nullopt, QList<HomeBlock>{start.blocks[0], start.blocks[1]}));
  time.advance(100);
  screen.apply(screen.current().copyWith(std::nullopt, std::nullopt, QList<HomeBlock>{start.blocks[1]}));
  time.advance(100);
  EXPECT_FALSE(stored().has_value());
  screen.setFooter(false);  // healed: "more" joins the last group
  // Changes came at 0, 100 and 200 ms, and each one starts the 300 ms wait again. This step
  // reaches 499 ms: a timer left running from the first change would have saved at 300. The next
  // millisecond completes the wait after the last change.
  time.advance(299);
  EXPECT_FALSE(stored().has_value());
  time.advance(1);
  ASSERT_TRUE(stored().has_value());
  // The saved text is parsed back and compared as a layout, so the test doesn't depend on how it
  // is written.
  const HomeLayout saved = homeLayoutFrom(stored(), {}).layout;
  EXPECT_FALSE(saved.footer);
  EXPECT_EQ(saved.blocks.size(), 1);
  EXPECT_EQ(saved.blocks[0].items.last(), u"more"_s);
  // A layout changed by hand no longer counts as the preset it began from.
  EXPECT_EQ(saved.preset, u"custom"_s);
  // Choosing a preset goes through the same delayed save as any other change.
  screen.pickPreset(u"simple"_s);
  time.advance(300);
  EXPECT_EQ(homeLayoutFrom(stored(), {}).layout.preset, u"simple"_s);
  // Reset removes the saved layout at once. No save may remain pending, or the timer would soon
  // write a layout back over the reset.
  screen.reset();
  EXPECT_FALSE(stored().has_value());
  EXPECT_FALSE(screen.savePending());
}

// A change made less than 300 ms before the editor closes is stored as it closes, not
// lost with the timer.
TEST_F(HomeEditorTest, AChangeMadeJustBeforeClosingIsKept) {
  ScopedVirtualTime time;
  {
    // The inner scope closes the editor while the clock stands at 100 ms. Time isn't advanced
    // afterwards, so the text found below can only have been written by the closing.
    HomeLayoutScreen screen(*container);
    screen.renderNow();
    screen.setFooter(false);
    time.advance(100);
    ASSERT_TRUE(screen.savePending());
    EXPECT_FALSE(stored().has_value());
  }
  ASSERT_TRUE(stored().has_value());
  EXPECT_FALSE(homeLayoutFrom(stored(), {}).layout.footer);
}

// The money cards' and the calling list's previews write the business's own currency.
TEST_F(HomeEditorTest, TheMoneyCardsPreviewUsesTheBusinessCurrency) {
  // The currency is changed before the screen is built, so the previews are expected to show it
  // from the start. INR differs from the fixture's PKR, so a preview with a fixed currency would
  // be caught.
  db->connection().run(u"UPDATE businesses SET currency = 'INR' WHERE id = 'biz'"_s);
  HomeLayoutScreen screen(*container);
  screen.resize(390, 2400);
  screen.show();
  screen.renderNow();
  // Handling one event can post others, such as a new layout pass, so several rounds are run
  // before the widgets are inspected.
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  const QList<HomeBalancesBlock*> previews = screen.findChildren<HomeBalancesBlock*>();
  // Without this check a screen with no previews would pass, because the loop below would have
  // nothing to look at.
  ASSERT_FALSE(previews.isEmpty());
  for (HomeBalancesBlock* b : previews) EXPECT_EQ(b->currency(), u"INR"_s);
  const QList<HomeCallsSection*> calls = screen.findChildren<HomeCallsSection*>();
  ASSERT_FALSE(calls.isEmpty());
  for (HomeCallsSection* c : calls) EXPECT_EQ(c->currency(), u"INR"_s);
}

// The learn block shows its live preview; the "Not showing" chips wrap inside the
// column however many blocks are hidden.
TEST_F(HomeEditorTest, TheLearnPreviewAndHiddenChipsThatWrap) {
  HomeLayoutScreen screen(*container);
  screen.resize(390, 2400);
  screen.show();
  screen.renderNow();
  HomeLayout l = screen.current();
  // The block is added just when the starting layout lacks one, so the test holds whatever the
  // default contains and doesn't create a second.
  if (std::none_of(l.blocks.begin(), l.blocks.end(), [](const HomeBlock& b) { return b.kind == HomeBlockKind::learn; }))
    l.blocks.append(HomeBlock{HomeBlockKind::learn});
  screen.apply(l);
  screen.renderNow();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  EXPECT_FALSE(screen.findChildren<LearnCtaCard*>().isEmpty());
  HomeLayout off = screen.current();
  // Each call returns a changed copy, so the result is fed into the next; starting from the first
  // layout every time would leave just one block hidden.
  for (int i = 0; i < off.blocks.size(); ++i) off = homeedit::setOn(off, i, false);
  screen.apply(off);
  screen.renderNow();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  auto* chips = screen.findChild<QWidget*>(u"hlHiddenChips"_s);
  ASSERT_TRUE(chips);
  // Collects the distinct heights at which chips stand. Two different values are enough to show
  // that the row has wrapped.
  QSet<int> lines;
  for (QPushButton* b : chips->findChildren<QPushButton*>()) {
    // The box may hold other buttons as well; the name prefix picks out the chips that bring a
    // block back.
    if (!b->objectName().startsWith(u"hlBring_"_s)) continue;
    EXPECT_LE(b->geometry().right(), chips->width()) << b->text().toStdString();
    EXPECT_FALSE(b->icon().isNull());
    lines.insert(b->y());
  }
  EXPECT_GT(lines.size(), 1);
}

// The bottom menu is a switch row: its icon, its title over the subtitle, and a press
// anywhere on the row turns it.
TEST_F(HomeEditorTest, TheBottomMenuIsASwitchRowWithItsSubtitle) {
  HomeLayoutScreen screen(*container);
  screen.resize(390, 2400);
  screen.show();
  screen.renderNow();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  auto* box = screen.findChild<QAbstractButton*>(u"hlFooter"_s);
  auto* title = screen.findChild<AutoText*>(u"hlFooterTitle"_s);
  auto* sub = screen.findChild<AutoText*>(u"hlFooterSub"_s);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(title->text(), u"Bottom menu"_s);
  EXPECT_EQ(sub->text(), u"The menu at the bottom of the screen"_s);
  EXPECT_GT(sub->y(), title->y());
  // The hint over the list: small muted text on two lines at most.
  auto* hint = screen.findChild<AutoText*>(u"hlHint"_s);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->content().maxLines, 2);
  EXPECT_EQ(hint->content().overflow, TextOverflow::ellipsis);
  // The hint's colour is read from the current theme and not written out, so the check follows a
  // change of palette.
  EXPECT_EQ(hint->content().style.color, sky().muted);
  test::savePng(&screen, u"home_editor_switch_rows_390"_s);
  const bool before = screen.current().footer;
  // The click goes to the title and not to the switch, so it passes only when the row itself takes
  // the press.
  QTest::mouseClick(title, Qt::LeftButton);
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  EXPECT_EQ(screen.current().footer, !before) << "a press on the row's title turns the switch";
  // The switch is looked up again because a change can rebuild the rows, and the pointer from
  // before the click may then be stale.
  auto* again = screen.findChild<QAbstractButton*>(u"hlFooter"_s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->isChecked(), !before);
}

// Two themes, three languages and two window sizes make twelve pictures to look at. Nothing is
// compared, so this fails only if building or drawing a screen breaks.
TEST_F(HomeEditorTest, Pictures) {
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      // The language is set both in the container and, for the length of this round, through the
      // test's own language object, before the screen is built, so its texts come out in one
      // language.
      container->read(languageProvider).setValue(lang);
      test::MemoryLanguage current(lang);
      for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        HomeLayoutScreen screen(*container);
        screen.resize(size);
        screen.show();
        screen.renderNow();
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        test::savePng(&screen, u"home_editor_%1_%2_%3"_s.arg(dark ? u"dark"_s : u"light"_s, appLanguageName(lang)).arg(size.width()));
      }
    }
  }
  // The theme outlives the fixture, so it is set back to light here.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

// The list given to the picker holds the doors already placed. The test follows the search, the
// marks on placed doors, the order of picks and the effect of the user's mode.
TEST_F(HomeEditorTest, DoorPicker) {
  HomeLayoutAddScreen add(*container, {u"cash"_s});
  add.renderNow();
  const QStringList all = add.listed();
  EXPECT_FALSE(all.contains(u"computer_setup"_s));
  // A query of blanks is the same as no query and lists every door again.
  add.setQuery(u"   "_s);
  EXPECT_EQ(add.listed(), all);
  // Neither capitals nor the space count: "DAY book" finds "daybook" and no other door.
  add.setQuery(u"DAY book"_s);
  EXPECT_EQ(add.listed(), QStringList{u"daybook"_s});
  // The search is cleared and the page rendered again, because the buttons looked up next exist
  // just for doors in the list.
  add.setQuery({});
  add.renderNow();
  EXPECT_FALSE(add.findChild<QPushButton*>(u"hlAdd_cash"_s)->isEnabled());
  // A placed door says "Added" under its name; the others offer only their plus.
  EXPECT_TRUE(add.findChild<QPushButton*>(u"hlAdd_cash"_s)->findChild<QWidget*>(u"hlAddedNote"_s));
  EXPECT_FALSE(add.findChild<QPushButton*>(u"hlAdd_logs"_s)->findChild<QWidget*>(u"hlAddedNote"_s));
  EXPECT_TRUE(add.findChild<QPushButton*>(u"hlAdd_logs"_s)->isEnabled());
  add.resize(390, 844);
  add.show();
  QApplication::processEvents();
  test::savePng(&add, u"home_add_doors_390"_s);
  // Picks are kept in the order they were made, since that is the order in which the block
  // receives them.
  add.pick(u"logs"_s);
  add.pick(u"trash"_s);
  add.pick(u"cash"_s);  // already placed
  add.pick(u"new_khata"_s);
  EXPECT_EQ(add.picked(), (QStringList{u"logs"_s, u"trash"_s, u"new_khata"_s}));
  // The mode is changed under a picker that is already open, and its list must follow without the
  // picker being built again.
  container->read(appModeProvider).set(appmode::kEmployee);
  EXPECT_FALSE(add.listed().contains(u"investors"_s));
}

// The search is one field for the whole visit: typed key by key it keeps every key,
// its caret and its undo.
TEST_F(HomeEditorTest, DoorSearchTypedKeyByKey) {
  HomeLayoutAddScreen add(*container, {});
  add.resize(420, 700);
  add.show();
  add.renderNow();
  auto* search = add.findChild<QLineEdit*>(u"hlAddSearch"_s);
  ASSERT_TRUE(search);
  // The click and the keys go through the window, as real input does, so the test also depends on
  // the field taking and keeping the focus.
  test::clickThroughWindow(search);
  test::typeAsKeyboard(&add, u"day boox"_s);
  // The same object must still be there after eight keys and the new lists they caused. A field
  // rebuilt with the list would lose its focus and its undo history.
  EXPECT_EQ(add.findChild<QLineEdit*>(u"hlAddSearch"_s), search);
  EXPECT_EQ(search->text(), u"day boox"_s);
  // Corrects the mistyped "x", which shows that deleting works in the middle of a search and the
  // list follows the corrected text.
  QTest::keyClick(add.windowHandle(), Qt::Key_Backspace);
  test::typeAsKeyboard(&add, u"k"_s);
  EXPECT_EQ(search->text(), u"day book"_s);
  EXPECT_EQ(add.listed(), QStringList{u"daybook"_s});
  // Setting a line edit's text from code clears its undo history, so an available undo shows that
  // the page didn't write the query back into the field.
  EXPECT_TRUE(search->isUndoAvailable());
  // The caret stays where the user put it.
  QTest::keyClick(add.windowHandle(), Qt::Key_Home);
  // With the caret at the start the letter lands in front of the text. Had the page set the text
  // again, the caret would have jumped to the end and given "day bookx".
  test::typeAsKeyboard(&add, u"x"_s);
  EXPECT_EQ(search->text(), u"xday book"_s);
}

// The search hint is in the user's language; "No results" is muted.
TEST_F(HomeEditorTest, DoorSearchHintAndNoResults) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    container->read(languageProvider).setValue(lang);
    test::MemoryLanguage current(lang);
    HomeLayoutAddScreen add(*container, {});
    add.resize(420, 700);
    add.show();
    add.renderNow();
    auto* search = add.findChild<QLineEdit*>(u"hlAddSearch"_s);
    ASSERT_TRUE(search);
    // The expected hint comes from the string table of the same language, so a changed translation
    // doesn't break the test.
    EXPECT_EQ(search->placeholderText(), stringsFor(lang)[Txt::search]);
    // A string of letters that matches no door, so the list is empty in all three languages.
    add.setQuery(u"zzzzqq"_s);
    add.renderNow();
    auto* none = add.findChild<QLabel*>(u"hlAddNone"_s);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->palette().color(QPalette::WindowText), sky().muted);
  }
  container->read(languageProvider).setValue(AppLanguage::en);
}

// The block starts hidden, which is what the last argument says, and the test goes through every
// edit of the page in turn. Each step builds on the state left by the one before, so their order
// matters.
TEST_F(HomeEditorTest, BlockPage) {
  HomeBlockEditScreen page(*container, HomeBlock::group(u"g1"_s, u"Mine"_s, HomeTileStyle::tile, 4, {u"cash"_s, u"more"_s}, false));
  page.renderNow();
  page.setStyle(HomeTileStyle::circle);
  EXPECT_EQ(page.block().cols, 4);
  page.setStyle(HomeTileStyle::big);
  EXPECT_EQ(page.block().cols, 2);
  // The two columns forced by the big look stay: going back to tiles doesn't bring back the
  // earlier four, as two is allowed for tiles.
  page.setStyle(HomeTileStyle::tile);
  EXPECT_EQ(page.block().cols, 2);
  page.removeDoor(u"cash"_s);
  EXPECT_EQ(page.block().items, QStringList{u"more"_s});
  page.removeDoor(u"more"_s);  // the last door stays
  EXPECT_EQ(page.block().items, QStringList{u"more"_s});
  // New doors go to the end, giving more, logs, trash; moving position 2 to the front then gives
  // trash, more, logs.
  page.addDoors({u"logs"_s, u"trash"_s});
  page.moveDoor(2, 0);
  EXPECT_EQ(page.block().items, (QStringList{u"trash"_s, u"more"_s, u"logs"_s}));
  // The preview's heading follows the typed name at once, the field keeping its place.
  auto* nameField = page.findChild<QLineEdit*>(u"hlbName"_s);
  ASSERT_NE(nameField, nullptr);
  auto* preview = page.findChild<HomeGroupCard*>();
  ASSERT_NE(preview, nullptr);
  // The card writes its heading in capitals while the field keeps its own widget. Rebuilding the
  // page at each key would take the caret from the user.
  page.setName(u"Daily"_s);
  EXPECT_EQ(preview->titleText(), u"DAILY"_s);
  EXPECT_EQ(page.findChild<QLineEdit*>(u"hlbName"_s), nameField);
  // Clearing the name to blanks removes the title from the block, and the preview's heading goes
  // with it.
  page.setName(u"  "_s);
  EXPECT_FALSE(page.block().title.has_value());
  EXPECT_TRUE(preview->titleText().isEmpty());
  // A live card can replace a group as well. The kind changes, but the id and the hidden state
  // stay, so the block keeps its place in the layout.
  page.takeReady(HomeBlock::widgetBlock(u"profit"_s));
  EXPECT_EQ(page.block().kind, HomeBlockKind::widget);
  EXPECT_EQ(page.block().id, u"g1"_s);
  EXPECT_FALSE(page.block().on);
  EXPECT_EQ(homeReadyGroups().size(), 10);
  page.renderNow();
}

// "Ready blocks": its title and subtitle, the live cards, then each ready group as a
// preview of its doors; picking one fills the block with it and closes the sheet.
TEST_F(HomeEditorTest, ReadyBlocksShowPreviewsAndFillTheBlock) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  layout->addWidget(stack);
  // The container is attached to the window so that widgets opened inside it, such as the sheet,
  // can reach it without being handed it.
  setProviderContainer(&window, container.get());
  window.resize(390, 844);
  // An empty page stands below the block page, as the layout editor would, so the block page isn't
  // the root of the stack.
  stack->pushPage(new QWidget, u"editor"_s);
  auto* page = new HomeBlockEditScreen(*container, HomeBlock::group(u"g1"_s, u"Mine"_s, HomeTileStyle::tile, 4, {u"cash"_s}, false));
  stack->pushPage(page, u"HomeBlockEditScreen"_s);
  window.show();
  page->renderNow();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  // The sheet is opened by its button as a user would do it, and the extra rounds of events below
  // let it build and settle.
  page->findChild<QToolButton*>(u"hlReadyBtn"_s)->click();
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  auto* title = window.findChild<QLabel*>(u"hlReadyTitle"_s);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), u"Ready blocks"_s);
  auto* readySub = window.findChild<AutoText*>(u"hlReadySubtitle"_s);
  ASSERT_NE(readySub, nullptr);
  EXPECT_EQ(readySub->text(), u"Tap one to fill this block with it."_s);
  EXPECT_EQ(readySub->content().maxLines, 2);
  const QList<HomeBlock> groups = homeReadyGroups();
  ASSERT_FALSE(groups.isEmpty());
  for (const HomeBlock& g : groups) {
    // Each group's button is named after its id, so a missing group is reported by name. The check
    // on the preview comes before its use because the lookup can return null.
    auto* frame = window.findChild<QPushButton*>(u"hlReady_"_s + g.id);
    ASSERT_NE(frame, nullptr) << g.id.toStdString();
    auto* preview = frame->findChild<HomeGroupCard*>();
    ASSERT_NE(preview, nullptr) << g.id.toStdString();
    EXPECT_FALSE(preview->shownDoors().isEmpty()) << g.id.toStdString();
  }
  EXPECT_NE(window.findChild<QWidget*>(u"hlReadyW_flow"_s), nullptr);
  // On a narrow window the sheet rises to 85 % of it at once.
  QWidget* sheet = nullptr;
  // Sheets are looked up by name and a hidden one is passed over, so the measurement is taken on
  // the one now open.
  for (QWidget* w : window.findChildren<QWidget*>(u"bottomSheet"_s))
    if (w->isVisible()) sheet = w;
  ASSERT_NE(sheet, nullptr);
  auto* card = sheet->findChild<QWidget*>(u"panelCard"_s);
  ASSERT_NE(card, nullptr);
  // The height is cut to a whole number, as the cast shows: 85 % of 844 is 717.4 and gives 717.
  EXPECT_EQ(card->height(), int(sheet->height() * 0.85));
  test::savePng(&window, u"home_ready_blocks_390"_s);
  // The last group is taken so that the pick has to reach the end of the list, and its doors
  // differ from the single one the block began with.
  window.findChild<QPushButton*>(u"hlReady_"_s + groups.last().id)->click();
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  EXPECT_EQ(page->block().items, groups.last().items);
  EXPECT_EQ(page->block().id, u"g1"_s);  // the block keeps its place
  auto* gone = window.findChild<QLabel*>(u"hlReadyTitle"_s);
  // The closed sheet may be deleted already or merely hidden, so either state is accepted.
  EXPECT_TRUE(!gone || !gone->isVisible());
}

// On a wide window the ready groups are still pictured as they stand on a phone's home:
// a block group shows its tall blocks in its columns, not the desk's row of small tiles.
TEST_F(HomeEditorTest, ReadyPreviewsKeepThePhoneLookOnAWideWindow) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  layout->addWidget(stack);
  setProviderContainer(&window, container.get());
  // Wide enough for the desk layout, which is what would change the previews if they followed the
  // window.
  window.resize(1280, 800);
  stack->pushPage(new QWidget, u"editor"_s);
  auto* page = new HomeBlockEditScreen(*container, HomeBlock::group(u"g1"_s, u"Mine"_s, HomeTileStyle::tile, 4, {u"cash"_s}, false));
  stack->pushPage(page, u"HomeBlockEditScreen"_s);
  window.show();
  page->renderNow();
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  page->findChild<QToolButton*>(u"hlReadyBtn"_s)->click();
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  auto* frame = window.findChild<QPushButton*>(u"hlReady_r_khata"_s);
  ASSERT_NE(frame, nullptr);
  auto* preview = frame->findChild<HomeGroupCard*>();
  ASSERT_NE(preview, nullptr);
  // Six doors are needed for the row check below, which looks at positions 2 and 3.
  ASSERT_EQ(preview->shownDoors().size(), 6);
  EXPECT_EQ(preview->width(), 328) << "the phone's width less the page's sides";
  EXPECT_GE(preview->doorBox(0).height(), 86) << "a block, not a 60-point tile";
  // Position 3 standing lower than position 2 means that the first row ended after three doors.
  EXPECT_GT(preview->doorBox(3).top(), preview->doorBox(2).top()) << "three to a row";
  test::savePng(&window, u"home_ready_blocks_1280"_s);
  // A live card's row ends in an add mark, which picks that card.
  auto* profit = window.findChild<ActionSheetRow*>(u"hlReadyW_profit"_s);
  ASSERT_NE(profit, nullptr);
  ASSERT_EQ(profit->action().trailing.size(), 1);
  EXPECT_EQ(profit->action().trailing.first().icon, u"round/add_circle_outline"_s);
  // The click is aimed at the centre of the mark, in the row's own coordinates. A click at the
  // row's middle would test the row and not its mark.
  const QPoint mark = profit->trailingRect(0).center().toPoint();
  QTest::mouseClick(profit, Qt::LeftButton, {}, mark);
  for (int i = 0; i < 8; ++i) QApplication::processEvents();
  EXPECT_EQ(page->block().kind, HomeBlockKind::widget);
  EXPECT_EQ(page->block().w, u"profit"_s);
}

// Escape and Alt+Left (the stack's back) leave the block page with its changes, as
// its own back arrow does: nothing done on the page is lost.
TEST_F(HomeEditorTest, BackByKeyReturnsTheChangedBlock) {
  NavStack stack;
  stack.resize(900, 700);
  stack.show();
  stack.pushPage(new QWidget, u"editor"_s);
  auto* page =
      new HomeBlockEditScreen(*container, HomeBlock::group(u"g1"_s, u"Mine"_s, HomeTileStyle::tile, 4, {u"cash"_s}, false));
  // The slot receives the page's result when it leaves, which is how the editor below gets the
  // changed block.
  auto slot = stack.pushPage(page, u"HomeBlockEditScreen"_s);
  page->setName(u"Daily"_s);
  page->setStyle(HomeTileStyle::circle);
  // False means that the stack didn't remove the page itself. The page holds the step back and
  // then leaves on its own with its block as the result, which is why the slot is done after the
  // events have run.
  EXPECT_FALSE(stack.maybePop());
  QCoreApplication::processEvents();
  ASSERT_TRUE(slot->isDone());
  ASSERT_FALSE(slot->result().cancelled);
  // Presence and type are both checked before the value is taken out, so a page that left without
  // a result fails here instead of giving a default block.
  ASSERT_TRUE(slot->result().value && slot->result().value->canConvert<HomeBlock>());
  const HomeBlock back = slot->result().value->value<HomeBlock>();
  EXPECT_EQ(back.title, std::optional<QString>(u"Daily"_s));
  EXPECT_EQ(back.style, HomeTileStyle::circle);
  // One page is left, the editor below: the block page was removed once and took nothing else with
  // it.
  EXPECT_EQ(stack.count(), 1);
}

}  // namespace
}  // namespace qirvane
