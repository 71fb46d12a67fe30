// The khata filter page edits the board live: a change that turns other filters off
// names them in an undo pill and pulses their tiles, Undo brings them back, Clear
// lists every filter it turned off, typing a khata number keeps a money report; the
// tiles' badges and chips, the tabs' dots, the help cards and the active filter chips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <optional>

#include "board_fixture.h"
#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/nav/nav_stack.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/product_page_aids.h"
#include <QCheckBox>
#include "features/common/khata/khata_filter_chips.h"
#include "features/khatas/khata_filter_help.h"
#include "features/khatas/khata_filter_page.h"
#include "features/common/filters/khata_filter_tiles.h"
#include "features/khatas/khatas_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// English texts straight from the string tables, independent of the language notifier that some
// tests switch over.
const Strings& fpEn() { return stringsFor(AppLanguage::en); }

// Looks a chip up by its object name, which is the filter's key and its choice, such as
// "status:owing". Null means the page has no such chip at this moment, and some tests use just
// that as their check. Call it anew for each use instead of keeping the pointer: the page can
// build a panel again, and the chips of the old one go with it.
FilterChip* fpChip(QWidget* page, const QString& key) {
  for (FilterChip* c : page->findChildren<FilterChip*>())
    if (c->objectName() == key) return c;
  return nullptr;
}

TEST(KhataFilterPage, UndoPillPulseAndClear) {
  // With virtual time the pill's lifetime is stepped through by advance(), so the checks at four
  // and five seconds need no real waiting.
  ScopedVirtualTime time(QDateTime(QDate(2025, 5, 14), QTime(10, 0)).toMSecsSinceEpoch());
  BoardFixture f(30);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  BoardFixture::settle();
  // Hide-settled is on from the start and counts as no filter: there is nothing to clear, and none
  // of the five tabs carries a dot.
  EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("filterClearAll"))->isVisible());
  for (int t = 0; t < 5; ++t) EXPECT_FALSE(page.tabDot(t));

  // Chips run through the board at once.
  QTest::mouseClick(fpChip(&page, QStringLiteral("status:owing")), Qt::LeftButton);
  QTest::mouseClick(fpChip(&page, QStringLiteral("type:oneTime")), Qt::LeftButton);
  BoardFixture::settle();
  // The answer is read from the board's state and not from the page, because the page edits the
  // board's filter directly and has no apply step.
  EXPECT_EQ(board.state().filter.status, QStringLiteral("owing"));
  EXPECT_EQ(board.state().filter.type, QStringLiteral("oneTime"));
  EXPECT_TRUE(fpChip(&page, QStringLiteral("status:owing"))->isSelected());
  // A status and a type can stand side by side, so neither choice turned anything off and there is
  // nothing to undo.
  EXPECT_FALSE(page.undoOffered());
  EXPECT_TRUE(page.tabDot(1));
  EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("filterClearAll"))->isVisible());

  // A money report turns both off: the pill names them, their tiles pulse.
  page.change(QStringLiteral("sale"), [](KhataFilterVm& vm) { vm.applySale(QStringLiteral("month"), std::nullopt, std::nullopt); });
  BoardFixture::settle();
  // The status filter goes by its tile's key, "balance", here. The displaced filters are a list in
  // a fixed order, which the pill can name one after another, while the pulsing tiles are a set
  // without order.
  EXPECT_EQ(page.displaced(), (QStringList{QStringLiteral("balance"), QStringLiteral("type")}));
  EXPECT_EQ(page.pulseKeys(), (QSet<QString>{QStringLiteral("balance"), QStringLiteral("type")}));
  auto* pill = page.findChild<FilterUndoPill*>(QStringLiteral("filterUndoPill"));
  ASSERT_TRUE(pill);
  EXPECT_TRUE(pill->hasSubtitle());
  // Made on the page already showing, it shows in its place above the page's foot.
  EXPECT_TRUE(pill->isVisible());
  // The pill keeps 14 pixels free at either side and its lower edge stays 78 above the page's
  // bottom, whatever its own height. On the 420 by 820 page that makes it 392 wide, ending at 742.
  EXPECT_EQ(pill->geometry(), QRect(14, page.height() - 78 - pill->height(), page.width() - 28, pill->height()));
  EXPECT_TRUE(page.tabDot(3));
  EXPECT_TRUE(page.tabDot(1));  // hide-settled is put aside while the report is on
  test::savePng(&page, QStringLiteral("khatas_filter_page_pill_390"));
  // This hands a program-wide setting a pointer into this test's container, so it has to be set
  // back to null before the fixture goes out of scope.
  setCurrentLanguage(&f.container->read(languageProvider));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      f.container->read(languageProvider).setValue(lang);
      for (const QSize size : {QSize(560, 800), QSize(390, 844)}) {
        // Each picture gets a page of its own, built after theme and language are set. It takes
        // its filters from the same board, so the sale report is on in all twelve: two themes,
        // three languages, two sizes.
        KhataFilterPage shot(&board);
        shot.resize(size);
        shot.show();
        BoardFixture::settle();
        test::savePng(&shot, QStringLiteral("khatas_filter_page_%1_%2_%3")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                 .arg(size.width()));
      }
    }
  }
  f.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
  // The theme belongs to the whole program, not to the fixture. Left dark, it would carry over
  // into the tests that run after this one.
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);

  page.undo();
  BoardFixture::settle();
  EXPECT_EQ(board.state().filter.status, QStringLiteral("owing"));
  EXPECT_EQ(board.state().filter.type, QStringLiteral("oneTime"));
  EXPECT_TRUE(board.state().filter.saleChoice.isEmpty());
  // Undo restores more than the two named filters: the report had also put hide-settled aside, and
  // that comes back with them.
  EXPECT_TRUE(board.state().filter.hideSettled);
  EXPECT_FALSE(page.undoOffered());

  // Typing a khata number beside a money report keeps the report and hides the pill.
  page.change(QStringLiteral("rec"), [](KhataFilterVm& vm) { vm.applyRec(QStringLiteral("today"), std::nullopt, std::nullopt); });
  // The recovery report has turned the restored status and type off again, so there is a pill for
  // the typing below to hide. It is offered at once, without the event loop having to run.
  EXPECT_TRUE(page.undoOffered());
  page.selectTab(4);
  BoardFixture::settle();
  // The number fields are reached on the last tab, so the tab is chosen and laid out before the
  // field is looked up.
  auto* from = page.findChild<QLineEdit*>(QStringLiteral("khataNo:From"));
  ASSERT_TRUE(from);
  QTest::keyClicks(from, QStringLiteral("12"));
  BoardFixture::settle();
  EXPECT_EQ(board.state().khataNoFrom, QStringLiteral("12"));
  EXPECT_EQ(board.state().filter.recChoice, QStringLiteral("today"));
  EXPECT_FALSE(page.undoOffered());
  // The same field object must still be there after the typing. Were the panel built again on each
  // key, the field would be replaced and the user would lose focus and cursor after the first
  // digit.
  EXPECT_EQ(page.findChild<QLineEdit*>(QStringLiteral("khataNo:From")), from);

  // Clear lists all three it turned off; the pill goes five seconds after the last change.
  page.change(QStringLiteral("group"), [](KhataFilterVm& vm) { vm.pickStatus(QStringLiteral("owing")); vm.pickType(QStringLiteral("installment")); });
  page.change(QStringLiteral("clear"), [](KhataFilterVm& vm) { vm.clearAll(); });
  // The khata number is the "12" typed earlier, which outlived the later changes. The recovery
  // report is not listed, because picking a status had already switched it off before the clear.
  EXPECT_EQ(page.displaced(), (QStringList{QStringLiteral("balance"), QStringLiteral("type"), QStringLiteral("khataNo")}));
  // The pill from the clear is four seconds old here. The sale choice displaces nothing and takes
  // that pill away; the type picked next displaces the sale and brings a new one.
  time.advance(4000);
  page.change(QStringLiteral("sale"), [](KhataFilterVm& vm) { vm.applySale(QStringLiteral("all"), std::nullopt, std::nullopt); });
  EXPECT_FALSE(page.undoOffered());  // nothing was on to turn off
  page.change(QStringLiteral("type"), [](KhataFilterVm& vm) { vm.pickType(QStringLiteral("fullPay")); });
  EXPECT_EQ(page.displaced(), QStringList{QStringLiteral("sale")});
  time.advance(4000);
  // Eight seconds after the clear but only four after the type was picked: the count starts again
  // with the latest change. One more second makes five, and the pill goes.
  EXPECT_TRUE(page.undoOffered());
  time.advance(1000);
  EXPECT_FALSE(page.undoOffered());

  // Flings move between tabs and stop at the ends.
  page.selectTab(4);
  // A negative fling goes to the next tab and a positive one to the previous. Tabs run from 0 to
  // 4, so a fling past either end leaves the tab as it is, without wrapping round.
  page.fling(-600);
  EXPECT_EQ(page.tab(), 4);
  page.fling(600);
  EXPECT_EQ(page.tab(), 3);
  page.selectTab(0);
  page.fling(600);
  EXPECT_EQ(page.tab(), 0);
}

TEST(KhataFilterTiles, BadgesAndChipLabels) {
  const Strings& s = fpEn();
  // The khata number and the day range live in these four texts, outside the filter values. The
  // view models get pointers to them, so the texts must outlive every view model made below.
  BoundText noFrom, noTo, npFrom, npTo;
  const QDateTime today(QDate(2025, 5, 14), QTime(0, 0));
  // Makes a view model from default values, applies one edit and returns it, so the blocks do not
  // influence each other. The four texts are the exception: they are shared, and what is set in
  // one shows in every view model until it is cleared.
  auto vmOf = [&](auto edit) {
    KhataFilterValues v;
    KhataFilterVm vm(v, {&noFrom, &noTo, &npFrom, &npTo}, today);
    edit(vm);
    return vm;
  };
  {
    // No day given means the calling list runs up to today; the second argument keeps only the
    // khatas that are due, and the badge names both parts.
    const auto vm = vmOf([&](KhataFilterVm& m) { m.pickCalls(std::nullopt, true); });
    EXPECT_EQ(callsTileLook(s, vm, today).badge, QStringLiteral("Today · only due"));
    EXPECT_FALSE(dueTileLook(s, vm).on);  // the due tile is off while the calling list is on
  }
  {
    const auto vm = vmOf([&](KhataFilterVm& m) { m.pickCalls(today.addDays(3)); });
    EXPECT_EQ(callsTileLook(s, vm, today).badge, QStringLiteral("17 May"));
  }
  {
    // A range that ended yesterday is the late side's; one reaching today the due side's.
    const auto past = vmOf([&](KhataFilterVm& m) { m.applyDueRange(today.addDays(-10), today.addDays(-1)); });
    // The side is decided by where the range ends. This one runs from 4 May to 13 May, and with
    // today on the 14th it lies wholly in the past. The late chip then shows the dates, while the
    // due chip falls back to its plain name.
    EXPECT_TRUE(dueLateSideOn(past, today));
    EXPECT_FALSE(dueDueSideOn(past, today));
    EXPECT_EQ(dueLateChipLabel(s, past, today), QStringLiteral("4 May → 13 May"));
    EXPECT_EQ(dueDueChipLabel(s, past, today), QStringLiteral("Due"));
    EXPECT_EQ(dueTileLook(s, past).badge, QStringLiteral("4 May → 13 May"));
    const auto ahead = vmOf([&](KhataFilterVm& m) { m.applyDueRange(today, today.addDays(6)); });
    EXPECT_FALSE(dueLateSideOn(ahead, today));
    // The first day is today itself, which already belongs to the due side, so the range from 14
    // May to 20 May is written on the due chip.
    EXPECT_EQ(dueDueChipLabel(s, ahead, today), QStringLiteral("14 May → 20 May"));
    const auto bucket = vmOf([&](KhataFilterVm& m) { m.pickDueBucket(QStringLiteral("veryLate")); });
    EXPECT_EQ(dueTileLook(s, bucket).badge, QStringLiteral("Very late (8–30 days)"));
    // A named bucket has no dates to compare; its side comes from the bucket itself. "veryLate"
    // puts its label on the late chip as well as on the tile's badge.
    EXPECT_EQ(dueLateChipLabel(s, bucket, today), QStringLiteral("Very late (8–30 days)"));
  }
  {
    const auto vm = vmOf([&](KhataFilterVm& m) { m.pickStatus(QStringLiteral("settled")); });
    // Choosing settled khatas veils the calling and no-payment tiles, while the balance tile
    // carries the choice as its badge.
    EXPECT_TRUE(callsTileLook(s, vm, today).veiled);
    EXPECT_TRUE(noPayTileLook(s, vm).veiled);
    EXPECT_EQ(balanceTileLook(s, vm).badge, QStringLiteral("Settled"));
  }
  {
    const auto vm = vmOf([&](KhataFilterVm& m) { m.setHideSettled(false); });
    // Hide-settled is the normal state, so it is switching it off that earns a badge, even with no
    // status picked.
    EXPECT_EQ(balanceTileLook(s, vm).badge, QStringLiteral("Settled shown"));
  }
  // The spaces around the number are dropped, and a range with only an upper end shows an ellipsis
  // in place of the lower one. With both texts empty the tile is off, as checked after the clear.
  noTo.setText(QStringLiteral(" 15 "));
  EXPECT_EQ(khataNoTileLook(vmOf([](KhataFilterVm&) {})).badge, QStringLiteral("… → 15"));
  noTo.clear();
  EXPECT_FALSE(khataNoTileLook(vmOf([](KhataFilterVm&) {})).on);
  EXPECT_EQ(moneyChoiceLabel(s, QStringLiteral("custom"), today, std::nullopt), QStringLiteral("From 14 May"));
  EXPECT_EQ(moneyChoiceLabel(s, QStringLiteral("month"), std::nullopt, std::nullopt), QStringLiteral("This month"));
  EXPECT_EQ(noPayChoiceLabel(s, QStringLiteral("60-90")), QStringLiteral("60-90 days"));
}

TEST(KhataFilterTiles, WhatADateSheetAnswerChanges) {
  BoundText noFrom, noTo, npFrom, npTo;
  const QDate today(2025, 5, 14);
  // One view model is carried through the whole test, so each step starts from what the steps
  // before it left. Changing their order changes what is being checked.
  KhataFilterVm vm(KhataFilterValues{}, {&noFrom, &noTo, &npFrom, &npTo}, QDateTime(today, QTime(0, 0)));
  // Feeds one answer of the date sheet through filterDatesChange. An empty result means the answer
  // changes nothing and the filter is left untouched; otherwise the second part of the pair is the
  // edit to run on the view model. sideOn says whether the due filter in force belongs to the side
  // whose sheet was open.
  auto run = [&](const QString& which, const FilterDateResult& r, bool sideOn = false) {
    const auto step = filterDatesChange(which, r, sideOn, today);
    if (step) step->second(vm);
    return step.has_value();
  };
  // Cleared dates switch a money report off and give hide-settled back.
  ASSERT_TRUE(run(QStringLiteral("rec"), {QStringLiteral("today"), {}, {}, {}}));
  EXPECT_TRUE(vm.recActive());
  // A money report switches hide-settled off and remembers the former value in savedHideSettled.
  // Clearing the report puts the value back and empties the memory, so a later report starts
  // afresh.
  EXPECT_FALSE(vm.hideSettled);
  ASSERT_TRUE(run(QStringLiteral("rec"), {}));
  EXPECT_TRUE(vm.recChoice.isEmpty());
  EXPECT_TRUE(vm.hideSettled);
  EXPECT_FALSE(vm.savedHideSettled);
  // Today picked on the calling list is stored as no day.
  ASSERT_TRUE(run(QStringLiteral("calls"), {QStringLiteral("custom"), today, today, {}}));
  EXPECT_TRUE(vm.callsOn());
  // A calling list through today keeps no date, so it goes on meaning "today" when the day
  // changes. A later end is stored as a date: three days on is 17 May.
  EXPECT_FALSE(vm.callsThrough);
  ASSERT_TRUE(run(QStringLiteral("calls"), {QStringLiteral("custom"), {}, today.addDays(3), {}}));
  EXPECT_EQ(vm.callsThrough->date(), today.addDays(3));
  // Clearing the late sheet leaves a due-side choice alone; clearing its own side clears it.
  ASSERT_TRUE(run(QStringLiteral("due"), {QStringLiteral("bucket"), {}, {}, QStringLiteral("soon")}));
  EXPECT_EQ(vm.due, QStringLiteral("soon"));
  // The due filter holds "soon", which is on the due side, so an empty answer from the late sheet
  // yields no change at all. The same empty answer with its own side on resets the filter to
  // "any".
  EXPECT_FALSE(run(QStringLiteral("late"), {}, false));
  EXPECT_EQ(vm.due, QStringLiteral("soon"));
  ASSERT_TRUE(run(QStringLiteral("due"), {}, true));
  EXPECT_EQ(vm.due, QStringLiteral("any"));
  ASSERT_TRUE(run(QStringLiteral("late"), {QStringLiteral("custom"), today.addDays(-9), today.addDays(-2), {}}));
  EXPECT_EQ(vm.dueTo->date(), today.addDays(-2));
  ASSERT_TRUE(run(QStringLiteral("opened"), {QStringLiteral("all"), {}, {}, {}}));
  // "all" is the resting state for the opening date. For the sale report it is a choice that
  // counts as on, as the undo test shows when picking a type displaces it.
  EXPECT_TRUE(vm.isNeutral(QStringLiteral("opened")));
}

TEST(KhataFilterSheets, EachStaysWithinItsShareOfTheWindow) {
  // On a short window the help sheet takes at most 92 % of its height and the date
  // sheet 88 %, scrolling the rest.
  QWidget window;
  window.resize(390, 480);
  auto* l = new QVBoxLayout(&window);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  // The sheets open over the page on top of the stack, so there has to be one before either is
  // shown.
  stack->replaceAll(new QLabel("list"), "list");
  window.show();
  QApplication::processEvents();
  struct Case {
    const char* name;
    double share;
    std::function<void()> open;
  };
  // Opening a sheet starts a task that goes on until the sheet is answered. The lambdas cannot
  // wait for that, so they put the running task in these two holders, which stand outside the loop
  // and last until the test ends.
  std::optional<QCoro::Task<>> help;
  std::optional<QCoro::Task<std::optional<FilterDateResult>>> dates;
  const Case cases[] = {
      {"help", 0.92, [&] { help.emplace(showKhataFilterHelp(stack->top())); }},
      {"dates", 0.88,
       [&] {
         FilterDateSheetArgs a;
         a.firstDate = QDate(2020, 1, 1);
         a.lastDate = QDate(2030, 1, 1);
         dates.emplace(showFilterDateSheet(stack->top(), a));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    // A few turns of the event loop let the sheet open and its layouts settle before its card is
    // measured.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    QWidget* sheet = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>(QStringLiteral("bottomSheet")))
      if (w->isVisible()) sheet = w;
    ASSERT_TRUE(sheet);
    auto* card = sheet->findChild<QWidget*>(QStringLiteral("panelCard"));
    ASSERT_TRUE(card);
    // The share is cut down to whole pixels, not rounded: in a sheet 480 high the help card is 441
    // (from 441.6) and the date card 422 (from 422.4).
    EXPECT_EQ(card->height(), int(sheet->height() * c.share));
    // The sheet is removed directly instead of being answered, so the next case finds only its own
    // sheet under the shared name "bottomSheet".
    delete sheet;
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
  }
}

TEST(KhataFilterHelp, TwelveCardsOnlySaleAndRecoveryWithRules) {
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    const auto cards = khataFilterHelpCards(stringsFor(lang));
    ASSERT_EQ(cards.size(), 12);
    for (int i = 0; i < cards.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_FALSE(cards[i].title.isEmpty());
      EXPECT_FALSE(cards[i].body.isEmpty());
      // Only the sixth and seventh cards, sale and recovery, have rules. There are exactly two, in
      // a set order: first what is counted, then what is not. A card added before them shifts
      // these positions.
      if (i == 5 || i == 6) {
        ASSERT_EQ(cards[i].rules.size(), 2);
        EXPECT_TRUE(cards[i].rules[0].counted);
        EXPECT_FALSE(cards[i].rules[1].counted);
      } else {
        EXPECT_TRUE(cards[i].rules.isEmpty());
      }
    }
    // This check stands inside the language loop: the card keeps this same title in all three
    // languages.
    EXPECT_EQ(cards[9].title, QStringLiteral("Khata number"));
  }
  const auto en = khataFilterHelpCards(fpEn());
  // The empty line between the two paragraphs is part of the text itself and has to survive in the
  // string table.
  EXPECT_TRUE(en[6].body.contains(QStringLiteral("recovery.\n\nThis total")));
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight(), nullptr);
    KhataFilterHelp help(fpEn());
    help.resize(420, 900);
    help.show();
    QApplication::processEvents();
    test::savePng(&help, QStringLiteral("khatas_filter_help_%1").arg(dark ? u"dark" : u"light"));
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight(), nullptr);
}

TEST(ActiveFilterChips, RowHeightClearAllAndTaps) {
  ActiveFilterChips row;
  row.resize(390, 60);
  row.show();
  // All chips share one counter and "Clear filters" has its own, which tells below which kind of
  // pill a click reached.
  int cleared = 0, all = 0;
  row.setChips({}, QStringLiteral("Clear filters"), [&] { ++all; });
  // Without chips the row takes no height at all, so the list beneath it moves up instead of
  // leaving a gap.
  EXPECT_EQ(row.height(), 0);
  EXPECT_FALSE(row.isVisible());
  row.setChips({{[&] { ++cleared; }, QStringLiteral("To receive")}}, QStringLiteral("Clear filters"), [&] { ++all; });
  EXPECT_TRUE(row.isVisible());
  // With one chip its own removal already clears everything; the clear-all pill joins only from
  // the second chip on.
  EXPECT_FALSE(row.hasClearAll());
  row.setChips({{[&] { ++cleared; }, QStringLiteral("To receive")},
                {[&] { ++cleared; }, QStringLiteral("A rather long group name that runs past the edge of a phone")}},
               QStringLiteral("Clear filters"), [&] { ++all; });
  EXPECT_TRUE(row.hasClearAll());
  QApplication::processEvents();
  QList<QWidget*> pills;
  for (QWidget* w : row.widget()->findChildren<QWidget*>())
    if (w->objectName().startsWith(QStringLiteral("activeChip"))) pills << w;
  // Two chips and the clear-all pill, which shares their name prefix and comes last. Clicking the
  // first and the third must therefore raise each counter by one.
  ASSERT_EQ(pills.size(), 3);
  QTest::mouseClick(pills[0], Qt::LeftButton);
  QTest::mouseClick(pills[2], Qt::LeftButton);
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(all, 1);
  test::savePng(&row, QStringLiteral("khatas_active_filter_chips"));
  // The row is 32 high at normal size and grows with the text, but only between one and two times.
  // A scale of 1.5 gives 48, while 3.0 would give 96 and stops at 64, and 0.8 stays at 32.
  for (const auto& [scale, height] : {std::pair{3.0, 64}, std::pair{0.8, 32}, std::pair{1.5, 48}}) {
    row.setTextScale(scale);
    EXPECT_EQ(row.rowHeight(), height);
  }
  // A row given no scale of its own follows the program's text size.
  const double before = controls::textScale();
  for (const auto& [scale, height] : {std::pair{1.25, 40}, std::pair{2.5, 64}, std::pair{1.0, 32}}) {
    controls::setTextScale(scale);
    // A new row is needed for each scale: the row above was given a scale of its own and would not
    // follow the program's.
    ActiveFilterChips own;
    own.setChips({{[] {}, QStringLiteral("To receive")}}, QStringLiteral("Clear filters"), [] {});
    EXPECT_EQ(own.rowHeight(), height) << scale;
  }
  // The text scale is program-wide, so later tests would be laid out at the last value tried here.
  controls::setTextScale(before);
}

// A staff member or a group added (or synced in) while the page is open shows at once:
// the first group brings the Group tile in, without a change of tab.
TEST(KhataFilterPage, AddedByAndGroupFollowTheStaffAndGroupsWhileOpen) {
  BoardFixture f(4);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  page.selectTab(4);
  BoardFixture::settle();
  EXPECT_FALSE(fpChip(&page, QStringLiteral("by:user-9")));
  EXPECT_FALSE(fpChip(&page, QStringLiteral("group:all"))) << "no groups, no Group tile";

  f.db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                        "created_at, updated_at) VALUES ('m9', 'biz', 'user-9', 'employee', "
                                        "'{\"_name\":\"Sana\"}', 0, 0)"));
  // The row was written by plain SQL, past the repositories, so the change has to be announced by
  // table name for the open page to read the staff again.
  f.db->announce({QStringLiteral("business_members")});
  ASSERT_TRUE(test::waitFor([&] { return fpChip(&page, QStringLiteral("by:user-9")) != nullptr; }, 3000));
  // The chip's label is the "_name" kept in the member's permissions_json.
  EXPECT_EQ(fpChip(&page, QStringLiteral("by:user-9"))->label(), "Sana");

  f.db->connection().run(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, created_at, updated_at) "
                                        "VALUES ('g1', 'biz', 'Market', 0, 0)"));
  f.db->announce({QStringLiteral("khata_groups")});
  ASSERT_TRUE(test::waitFor([&] { return fpChip(&page, QStringLiteral("group:g1")) != nullptr; }, 3000));
  EXPECT_TRUE(fpChip(&page, QStringLiteral("group:all")));
  // The new chips must arrive without moving the user: the page rebuilt its content and stayed on
  // the tab that was open.
  EXPECT_EQ(page.tab(), 4);
}

// The family headings of the first tab are in capitals on at most two lines, in every
// language, on a phone-wide page.
TEST(KhataFilterPage, FamilyHeadingsKeepToTwoLines) {
  BoardFixture f(3);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  setCurrentLanguage(&f.container->read(languageProvider));
  for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
    f.container->read(languageProvider).setValue(lang);
    // The page is made after the language is set, so its headings are built and measured in that
    // language from the start.
    KhataFilterPage page(&board);
    page.resize(390, 844);
    page.show();
    BoardFixture::settle();
    const QList<AutoText*> heads = page.findChildren<AutoText*>(QStringLiteral("filterFamilyHead"));
    ASSERT_EQ(heads.size(), 3) << appLanguageName(lang).toStdString();
    for (AutoText* head : heads) {
      // Text in a script without capitals passes this unchanged; for the others it proves that the
      // heading itself holds capitals.
      EXPECT_EQ(head->text(), head->text().toUpper());
      EXPECT_EQ(head->content().maxLines, 2);
      // maxLines is the limit the heading was given and lineCount what the layout made of it; the
      // two are checked apart, along with the width the text may wrap in.
      EXPECT_LE(head->item().lineCount(), 2) << head->text().toStdString();
      EXPECT_LE(head->width(), 220);
    }
  }
  f.container->read(languageProvider).setValue(AppLanguage::en);
  setCurrentLanguage(nullptr);
}

TEST(KhataFilterPage, HideSettledIsASwitchThatRunsThroughTheBoard) {
  BoardFixture f(4);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  BoardFixture::settle();
  // The control is found as a plain check box and then cast, so the test also proves that it is
  // the product's own switch. Either failure gives null and ends the test at the next line.
  auto* hide = dynamic_cast<ProductSwitch*>(page.findChild<QCheckBox*>(QStringLiteral("hideSettled")));
  ASSERT_TRUE(hide);
  EXPECT_EQ(hide->text(), "Hide settled (Rs 0)");
  const bool was = board.state().filter.hideSettled;
  EXPECT_EQ(hide->isChecked(), was);
  hide->click();
  BoardFixture::settle();
  EXPECT_EQ(board.state().filter.hideSettled, !was);
}

// The tests below watch animations run; the others see them end at once.
struct FpLiveAnimations {
  // The destructor brings instant animations back even when a failed ASSERT leaves the test early.
  // Declare it first in a test, so that it is destroyed last and the page's animations still run
  // live until the page is gone.
  FpLiveAnimations() { AnimationSpeed::setInstant(false); }
  ~FpLiveAnimations() { AnimationSpeed::setInstant(true); }
};

// The layouts catch up with a size change (no timers run, so a paused animation stays put).
void fpLayout() {
  // One pass is not enough for nested layouts, since laying out a child can post a new request for
  // its parent. Only layout requests are delivered, so nothing else moves in between.
  for (int i = 0; i < 8; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Pictures the panel area alone, without tabs or foot. Images are equal only if their sizes match
// too, so this can be held directly against a picture of the fade, which covers the same area.
QImage fpViewport(QWidget* page) { return page->findChild<QScrollArea*>(QStringLiteral("filterPanels"))->viewport()->grab().toImage(); }

// A change of tab cross-fades over 320 ms: the panel left shows on top at first and fades
// out easing in, the new one fades in easing out from 5 % of its width on the side it
// comes from to its place. A second change takes over from what shows at that moment.
TEST(KhataFilterPage, ATabChangeCrossFadesThePanelsAndSlidesTheNewOneIn) {
  FpLiveAnimations live;
  BoardFixture f(8);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  // Held by pointer so that the page can be destroyed in the middle of a fade at the end of the
  // test.
  auto page = std::make_unique<KhataFilterPage>(&board);
  page->resize(420, 820);
  page->show();
  BoardFixture::settle();
  const struct {
    const char* name;
    std::function<void(KhataFilterPage&)> change;
    int tab, direction;
  } cases[] = {{"tap a later tab", [](KhataFilterPage& p) { p.selectTab(3); }, 3, 1},
               {"tap an earlier tab", [](KhataFilterPage& p) { p.selectTab(1); }, 1, -1},
               {"fling left", [](KhataFilterPage& p) { p.fling(-600); }, 2, 1},
               {"fling right", [](KhataFilterPage& p) { p.fling(600); }, 1, -1}};
  // The cases form a chain from tab 0: to 3, back to 1, on to 2 and back to 1. The direction is +1
  // towards a later tab and -1 towards an earlier one, so reordering the cases changes the
  // expected values.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage before = fpViewport(page.get());
    c.change(*page);
    ASSERT_EQ(page->findChildren<KhataPanelFade*>().size(), 1);
    auto* fade = page->findChild<KhataPanelFade*>();
    QVariantAnimation* time = fade->animation();
    EXPECT_EQ(time->duration(), 320);
    ASSERT_EQ(time->state(), QAbstractAnimation::Running);
    // Paused at once, the animation moves only where setCurrentTime puts it, and the checks do not
    // depend on how fast the machine runs.
    time->pause();
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("filterPanel%1").arg(c.tab)));
    const int width = fade->width();
    time->setCurrentTime(0);
    // At a width of 420 the new panel starts 21 pixels off its place, to the right for a later tab
    // and to the left for an earlier one.
    EXPECT_EQ(fade->incomingOffset(), c.direction * qRound(0.05 * width));
    EXPECT_DOUBLE_EQ(fade->incomingOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(fade->outgoingOpacity(), 1.0);
    EXPECT_EQ(fade->grab().toImage(), before) << "the old panel shows on top at first";
    time->setCurrentTime(160);
    EXPECT_DOUBLE_EQ(fade->incomingOpacity(), QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.5));
    EXPECT_DOUBLE_EQ(fade->outgoingOpacity(), 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(0.5));
    // Halfway in time the slide is seven eighths done, since easing out gives 1 - 0.5³ = 0.875. Of
    // the 21 pixels at a width of 420, 2.625 are left, rounded to 3.
    EXPECT_EQ(fade->incomingOffset(), qRound(c.direction * 0.05 * width * 0.125));
    time->setCurrentTime(319);
    EXPECT_EQ(time->state(), QAbstractAnimation::Paused);
    // The fade ends at 320 ms but is deleted later, through the event loop. That is why its final
    // values can still be read below, and why the pointer becomes null only once the deferred
    // deletes are sent.
    QPointer<KhataPanelFade> gone = fade;
    time->setCurrentTime(320);
    EXPECT_EQ(fade->incomingOffset(), 0);
    EXPECT_DOUBLE_EQ(fade->incomingOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(fade->outgoingOpacity(), 0.0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
    EXPECT_EQ(page->tab(), c.tab);
    EXPECT_EQ(page->findChild<QScrollArea*>(QStringLiteral("filterPanels"))->widget()->x(), 0);
  }

  // A second change halfway: the first goes at once, the second starts from what showed.
  page->selectTab(4);
  auto* first = page->findChild<KhataPanelFade*>();
  ASSERT_TRUE(first);
  first->animation()->pause();
  first->animation()->setCurrentTime(120);
  test::savePng(page.get(), QStringLiteral("khatas_filter_page_tab_change"));
  // Taken before the second change, as this mixed picture of two panels is what the new fade has
  // to start from.
  const QImage halfway = fpViewport(page.get());
  QPointer<KhataPanelFade> firstGone = first;
  page->selectTab(0);
  // No events have run since the change, so the first fade was deleted on the spot, unlike one
  // that runs to its end. Its raw pointer must not be used from here on.
  EXPECT_FALSE(firstGone);
  ASSERT_EQ(page->findChildren<KhataPanelFade*>().size(), 1);
  auto* second = page->findChild<KhataPanelFade*>();
  second->animation()->pause();
  second->animation()->setCurrentTime(0);
  EXPECT_EQ(second->grab().toImage(), halfway);
  // From tab 4 to tab 0 is a move to an earlier tab, so the panel comes in from the left.
  EXPECT_EQ(second->incomingOffset(), -qRound(0.05 * second->width()));

  // Closed in the middle of a change, the page takes the change with it.
  second->animation()->resume();
  page.reset();
  QTest::qWait(60);
}

// Rebuilding the panel of the tab in view (a list that changed, a chip tapped) swaps it
// in place, with no cross-fade.
TEST(KhataFilterPage, ARebuildOfTheSameTabDoesNotFade) {
  FpLiveAnimations live;
  BoardFixture f(4);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  page.selectTab(4);
  // Choosing the tab starts a fade of its own. It has to be over first, or the checks below could
  // not tell it from one caused by the rebuild.
  ASSERT_TRUE(test::waitFor([&] { return !page.findChild<KhataPanelFade*>(); }, 3000));
  QWidget* panel = page.findChild<QScrollArea*>(QStringLiteral("filterPanels"))->widget();
  f.db->connection().run(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, created_at, updated_at) "
                                        "VALUES ('g1', 'biz', 'Market', 0, 0)"));
  f.db->announce({QStringLiteral("khata_groups")});
  ASSERT_TRUE(test::waitFor([&] { return fpChip(&page, QStringLiteral("group:g1")) != nullptr; }, 3000));
  EXPECT_NE(page.findChild<QScrollArea*>(QStringLiteral("filterPanels"))->widget(), panel) << "the panel was built again";
  EXPECT_FALSE(page.findChild<KhataPanelFade*>());
  QTest::mouseClick(fpChip(&page, QStringLiteral("group:g1")), Qt::LeftButton);
  BoardFixture::settle();
  EXPECT_EQ(board.state().filter.groupId, QStringLiteral("g1"));
  EXPECT_FALSE(page.findChild<KhataPanelFade*>());
}

// "Custom" in No payment received grows the From and To fields and their hint in over
// 300 ms, from nothing to their natural height, and the tile grows with them; another
// choice shrinks them back out of sight.
TEST(KhataFilterPage, TheCustomDayFieldsGrowInAndOut) {
  FpLiveAnimations live;
  BoardFixture f(4);
  KhatasScreen board(*f.container, {});
  board.show();
  BoardFixture::settle();
  KhataFilterPage page(&board);
  page.resize(420, 820);
  page.show();
  page.selectTab(2);
  ASSERT_TRUE(test::waitFor([&] { return !page.findChild<KhataPanelFade*>(); }, 3000));
  auto* box = page.findChild<QWidget*>(QStringLiteral("np:customBox"));
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->isVisible());
  FilterTile* tile = nullptr;
  // Climbs from the box through its parents to the tile that holds it, and ends with null if there
  // is none.
  for (QWidget* w = box; w && !tile; w = w->parentWidget()) tile = qobject_cast<FilterTile*>(w);
  ASSERT_TRUE(tile);
  const int closedTile = tile->height();
  const QEasingCurve curve = controls::easeOutCubic();
  const struct {
    const char* chip;
    double from, to;
  } steps[] = {{"np:custom", 0, 1}, {"np:30-60", 1, 0}};
  int fullTile = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.chip);
    QTest::mouseClick(fpChip(&page, QString::fromLatin1(step.chip)), Qt::LeftButton);
    // A running animation is expected right after the click, in both directions; pausing it then
    // lets the loop below set each moment by hand.
    auto* grow = box->findChild<QVariantAnimation*>(QStringLiteral("filterGrow"));
    ASSERT_TRUE(grow);
    ASSERT_EQ(grow->state(), QAbstractAnimation::Running);
    EXPECT_EQ(grow->duration(), 300);
    grow->pause();
    BoardFixture::settle();  // the new chips show
    QWidget* content = box->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(content);
    // The rest of the tile (its chips wrap by what is selected) stays while the box moves.
    std::optional<int> rest;
    // Stops at 299 because the box may still be checked as visible there; at 300 the closing box
    // is hidden. On opening it counts as visible even at 0 ms, with no height yet.
    for (const int ms : {0, 150, 299}) {
      SCOPED_TRACE(ms);
      grow->setCurrentTime(ms);
      fpLayout();
      EXPECT_TRUE(box->isVisible());
      // The share runs from one end to the other along the eased curve. If the curve gives c at
      // 150 ms, the opening box has c of its natural height and the closing one 1 - c.
      const double share = step.from + (step.to - step.from) * curve.valueForProgress(ms / 300.0);
      const int natural = content->heightForWidth(box->width());
      // Keeps the height check from passing on an empty box, where zero would equal zero.
      EXPECT_GT(natural, 60);
      EXPECT_EQ(box->height(), qRound(share * natural));
      if (!rest) rest = tile->height() - box->height();
      EXPECT_EQ(tile->height() - box->height(), *rest) << "the tile grows with the fields";
      if (ms == 150 && step.to > 0) test::savePng(&page, QStringLiteral("khatas_filter_page_custom_days_growing"));
    }
    grow->setCurrentTime(300);
    fpLayout();
    if (step.to > 0) {
      EXPECT_EQ(box->height(), content->heightForWidth(box->width()));
      fullTile = tile->height();
      auto* from = page.findChild<QLineEdit*>(QStringLiteral("np:From"));
      ASSERT_TRUE(from);
      EXPECT_TRUE(from->isVisible());
      EXPECT_TRUE(box->rect().contains(from->geometry()));
      test::savePng(&page, QStringLiteral("khatas_filter_page_custom_days"));
    } else {
      EXPECT_FALSE(box->isVisible());
      // Once closed, the tile is exactly as high as its other content: the hidden box leaves no
      // space behind.
      EXPECT_EQ(tile->height(), *rest);
    }
  }
  EXPECT_GT(fullTile, closedTile);
  // Besides the movement, the last chip's choice has reached the board and replaced "custom".
  EXPECT_EQ(board.state().filter.npChoice, QStringLiteral("30-60"));
}

}  // namespace
}  // namespace qirvane
