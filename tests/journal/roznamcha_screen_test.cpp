// The Day Book screen: the day it opens on, the arrows and the pill, the clock passing
// midnight, the filter's reset on a new day, the account list kept open, the gates
// and the day page's blocks, and how it looks.
#include "journal/journal_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

#include "core/db/background_watch.h"
#include "core/repos/app_config_repo.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/layout_aids.h"
#include "features/journal/roznamcha_day_page.h"
#include "features/journal/roznamcha_screen.h"
#include "support/live_animations.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

class RoznamchaScreenTest : public test::JournalFixture {
 protected:
  std::unique_ptr<RoznamchaScreen> open(std::optional<QDateTime> day = std::nullopt, QSize size = {390, 844}) {
    auto s = std::make_unique<RoznamchaScreen>(*container, day);
    s->resize(size);
    s->show();
    waitLoaded(*s);
    return s;
  }
  static void waitLoaded(RoznamchaScreen& s) {
    EXPECT_TRUE(test::waitFor([&] { return BackgroundWatchBase::runsPending() == 0 && s.dayPage()->loaded(); }));
    settle();
    s.renderNow();
  }
  static void waitAnim(RoznamchaScreen& s) { EXPECT_TRUE(test::waitFor([&] { return !s.animating(); })); }
};

TEST_F(RoznamchaScreenTest, OpensOnTheRoutesDayWithinTheRange) {
  struct Case {
    std::optional<QDateTime> day;
    int page;
  };
  const QDate today(2025, 6, 11);
  for (const Case& c : {Case{std::nullopt, 20000}, Case{localMidnight(today.addDays(1)), 20000},
                        Case{localMidnight(today.addDays(-25000)), 0}, Case{localMidnight(today.addDays(-3)), 19997}}) {
    RoznamchaScreen s(*container, c.day);
    EXPECT_EQ(s.page(), c.page);
  }
  auto s = open(localMidnight(today.addDays(-3)));
  EXPECT_EQ(s->shownDay(), QDate(2025, 6, 8));
  EXPECT_TRUE(s->todayPill()->isVisibleTo(s.get()));
  EXPECT_TRUE(s->nextButton()->isEnabled());
  EXPECT_EQ(s->shownLabel(), u"8 Jun 2025"_s);
}

TEST_F(RoznamchaScreenTest, ArrowsPillAndTheShortWay) {
  test::LiveAnimations live;
  auto s = open();
  EXPECT_EQ(s->shownLabel(), u"Today \u00B7 11 Jun"_s);
  EXPECT_FALSE(s->nextButton()->isEnabled());
  EXPECT_FALSE(s->todayPill()->isVisibleTo(s.get()));
  s->prevButton()->click();
  EXPECT_TRUE(s->animating());  // one day away: animated
  waitAnim(*s);
  s->renderNow();
  EXPECT_EQ(s->page(), 19999);
  EXPECT_EQ(s->shownLabel(), u"Yesterday \u00B7 10 Jun"_s);
  EXPECT_TRUE(s->todayPill()->isVisibleTo(s.get()));
  s->goTo(19990);  // nine days: a jump
  EXPECT_FALSE(s->animating());
  EXPECT_EQ(s->page(), 19990);
  s->todayPill()->click();
  EXPECT_EQ(s->page(), 20000);
  s->goTo(0);
  s->prevButton()->click();  // nothing before the oldest page
  EXPECT_EQ(s->page(), 0);
}

// A sideways drag over the day page, from its middle, sent to the widget under the point.
void dragDayPage(RoznamchaScreen& s, int dx, int dy = 0) {
  QWidget* page = s.dayPage();
  const QPoint from(page->width() / 2, page->height() / 3);
  QWidget* target = page->childAt(from) ? page->childAt(from) : page;
  const QPoint local = target->mapFrom(page, from);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, local, Qt::LeftButton);
  for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, local + QPoint(dx * i / 4, dy * i / 4), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, local + QPoint(dx, dy), Qt::NoButton);
}

void wheelDayPage(RoznamchaScreen& s, QPoint angle) {
  QWidget* page = s.dayPage();
  const QPoint at(page->width() / 2, page->height() / 3);
  QWheelEvent e(at, page->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(page, &e);
}

TEST_F(RoznamchaScreenTest, ASidewaysSwipeTurnsTheDay) {
  auto s = open();
  const int w = s->dayPage()->width();
  struct Case {
    const char* name;
    int dx, dy;
    int page;
  };
  const Case cases[] = {
      {"a short drag falls back", w / 10, 0, 20000},
      {"towards the future from today stays", -w / 2, 0, 20000},
      {"a long drag to the right goes back a day", w / 2, 0, 19999},
      {"a mostly upright drag scrolls, it does not turn", w / 3, w, 19999},
      {"and to the left comes forward again", -w / 2, 0, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dragDayPage(*s, c.dx, c.dy);
    waitAnim(*s);
    EXPECT_EQ(s->page(), c.page);
  }
  // A filter chosen on a day stays when a swipe falls back.
  s->setFilter(s->filter().copyWith(u"out"_s));
  dragDayPage(*s, w / 10);
  waitAnim(*s);
  EXPECT_EQ(s->filter().direction, std::optional<QString>(u"out"_s));
  // A sideways wheel (a touchpad) turns too; an upright one does not.
  wheelDayPage(*s, QPoint(0, -240));
  waitAnim(*s);
  EXPECT_EQ(s->page(), 20000);
  wheelDayPage(*s, QPoint(120, 0));
  waitAnim(*s);
  EXPECT_EQ(s->page(), 19999);
}

// While the finger holds the page it leans back and fades by how far it was drawn; let go,
// the page (the next day, or the same one falling back) stands upright again.
TEST_F(RoznamchaScreenTest, TheDayPageLeansWhileDraggedAndStandsUpAfter) {
  test::LiveAnimations live;
  auto s = open();
  auto* turn = s->findChild<PageTurn*>(u"rozPager"_s);
  ASSERT_NE(turn, nullptr);
  EXPECT_TRUE(turn->transform().identity);
  QWidget* page = s->dayPage();
  const int w = page->width();
  const QPoint from(w / 2, page->height() / 3);
  QWidget* target = page->childAt(from) ? page->childAt(from) : page;
  const QPoint local = target->mapFrom(page, from);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, target->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  struct Case {
    const char* name;
    int dx;
    int page;
  };
  for (const Case& c : {Case{"a short drag falls back", w / 6, 20000}, Case{"a long one turns to yesterday", w / 2, 19999}}) {
    SCOPED_TRACE(c.name);
    send(QEvent::MouseButtonPress, local, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, local + QPoint(c.dx * i / 4, 0), Qt::LeftButton);
    const PageTurnTransform held = turn->transform();
    EXPECT_FALSE(held.identity);
    EXPECT_LT(held.opacity, 1.0);
    EXPECT_LT(held.scale, 1.0);
    EXPECT_NE(held.dx, 0.0);
    send(QEvent::MouseButtonRelease, local + QPoint(c.dx, 0), Qt::NoButton);
    waitAnim(*s);
    EXPECT_EQ(s->page(), c.page);
    EXPECT_TRUE(turn->transform().identity);
  }
  // The arrow turns the page the same way, and it lands upright.
  s->renderNow();
  s->nextButton()->click();
  EXPECT_TRUE(s->animating());
  waitAnim(*s);
  EXPECT_EQ(s->page(), 20000);
  EXPECT_TRUE(turn->transform().identity);
}

// A press on a money line, a move and the release, sent as the window sends them: all
// three to the widget under the press (the list's viewport).
void pressMoveRelease(QWidget* target, QPoint at, int dx, int dy) {
  const auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
    QMouseEvent e(type, p, target->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, at, Qt::LeftButton);
  for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, at + QPoint(dx * i / 4, dy * i / 4), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at + QPoint(dx, dy), Qt::NoButton);
}

TEST_F(RoznamchaScreenTest, ATapOnALineOpensItAndASwipeFromItTurnsTheDay) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  leg(u"hbl"_s, u"in"_s, 1200, u"manual"_s, u"sale"_s);
  auto s = open();
  auto* lines = s->dayPage()->findChild<QListView*>(u"rozLines"_s);
  ASSERT_TRUE(lines && lines->model()->rowCount() == 1);
  QWidget* viewport = lines->viewport();
  const QPoint onLine = lines->visualRect(lines->model()->index(0, 0)).center();
  // A tap on a line is the list's click (it opens the line).
  QSignalSpy taps(lines, &QAbstractItemView::clicked);
  const int w = s->dayPage()->width();
  struct Case {
    const char* name;
    int dx, dy;
    bool opens;
    int page;
  };
  const Case cases[] = {
      {"a tap that moves a little opens the line", 6, 3, true, 20000},
      {"a short sideways drag falls back and opens nothing", w / 10, 0, false, 20000},
      {"the next tap opens the line again", 0, 0, true, 20000},
      {"a long sideways drag turns the day and opens nothing", w / 2, 0, false, 19999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    taps.clear();
    pressMoveRelease(viewport, onLine, c.dx, c.dy);
    waitAnim(*s);
    EXPECT_EQ(taps.count(), c.opens ? 1 : 0);
    EXPECT_EQ(s->page(), c.page);
  }
}

TEST_F(RoznamchaScreenTest, ASwipeThatStartsOnAButtonLeavesItUnpressed) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  leg(u"hbl"_s, u"out"_s, 800, u"expense"_s);
  auto s = open();
  s->setFilter(s->filter().copyWith(u"out"_s, u"expense"_s));
  waitLoaded(*s);
  auto* chip = s->dayPage()->findChild<QPushButton*>(u"rozFilterChip"_s);
  ASSERT_TRUE(chip);
  const RoznamchaFilter before = s->filter();
  QPointer<QPushButton> pressed = chip;
  pressMoveRelease(chip, chip->rect().center(), s->dayPage()->width() / 10, 0);
  waitAnim(*s);
  // The page may have drawn its chips again meanwhile (a read came in): the old chip is
  // then gone, and was let go with it.
  if (pressed) {
    EXPECT_FALSE(pressed->isDown());
  }
  EXPECT_EQ(s->filter(), before);  // no tap
  // A plain tap on it still works.
  chip = s->dayPage()->findChild<QPushButton*>(u"rozFilterChip"_s);
  ASSERT_TRUE(chip);
  QTest::mouseClick(chip, Qt::LeftButton);
  waitLoaded(*s);
  EXPECT_NE(s->filter(), before);
}

TEST_F(RoznamchaScreenTest, MidnightMovesTodayAndKeepsAnEarlierDay) {
  auto s = open();
  bank(u"hbl"_s, u"HBL"_s);
  // Left open on today's page past midnight: the new today, "Today" with it.
  clock_.advance(12LL * 3600 * 1000 + 60'000);
  waitLoaded(*s);
  EXPECT_EQ(s->today(), QDate(2025, 6, 12));
  EXPECT_EQ(s->page(), 20000);
  EXPECT_EQ(s->shownDay(), QDate(2025, 6, 12));
  EXPECT_EQ(s->dayPage()->day(), QDate(2025, 6, 12));
  EXPECT_EQ(s->doorBar()->day(), QDate(2025, 6, 12));  // new money goes on the new day
  EXPECT_EQ(s->shownLabel(), u"Today \u00B7 12 Jun"_s);
  // On an earlier page the same day stays, one page further back.
  s->goTo(19990);
  const QDate before = s->shownDay();
  clock_.advance(24LL * 3600 * 1000);
  waitLoaded(*s);
  EXPECT_EQ(s->today(), QDate(2025, 6, 13));
  EXPECT_EQ(s->page(), 19989);
  EXPECT_EQ(s->shownDay(), before);
  EXPECT_EQ(s->doorBar()->day(), before);
}

TEST_F(RoznamchaScreenTest, BoardLinesAndFilters) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  bank(u"mcb"_s, u"MCB"_s, 0);
  leg(u"hbl"_s, u"out"_s, 1200, u"manual"_s, u"tea"_s);
  leg(u"hbl"_s, u"out"_s, 50000, u"transfer"_s);
  leg(u"mcb"_s, u"in"_s, 50000, u"transfer"_s);
  leg(u"hbl"_s, u"out"_s, 800, u"expense"_s);
  auto s = open();
  JournalDayPage* page = s->dayPage();
  const QString minus(QChar(0x2212));
  EXPECT_EQ(page->boardTexts().mid(0, 5),
            (QStringList{u"Day start: Rs 1,000"_s, u"Received: Rs 0"_s, u"Spent: Rs 20"_s, u"Day balance: "_s + minus + u"Rs 20"_s,
                         u"Right now: Rs 980"_s}));
  EXPECT_TRUE(page->boardTexts().contains(u"Moved between your own accounts: Rs 500 \u00B7 Not counted in received or spent"_s));
  // A day with only money out opens on the empty "in" list.
  EXPECT_EQ(page->headingText(), u"Entries (0)"_s);
  EXPECT_EQ(page->emptyText(), u"No money moved on this day"_s);
  const auto emptyIcon = [&page] { return page->findChild<QLabel*>(u"rozLinesEmptyIcon"_s)->property("iconName").toString(); };
  EXPECT_EQ(emptyIcon(), u"outlined/nights_stay"_s);
  auto* out = page->findChild<InOutButton*>(u"rozOutBtn"_s);
  ASSERT_TRUE(out);
  QTest::mouseClick(out, Qt::LeftButton);
  waitLoaded(*s);
  EXPECT_EQ(s->filter(), (RoznamchaFilter{u"out"_s, {}}));
  EXPECT_EQ(page->lineTitles(), (QStringList{u"tea"_s, u"Expense"_s}));
  EXPECT_EQ(page->headingText(), u"Entries (2)"_s);
  // Filter sheet: transfers and the two sources.
  EXPECT_EQ(page->filterOptions(), (QStringList{u"Transfers"_s, u"Expense"_s, u"By hand"_s}));
  page->chooseFilterOption(u"Expense"_s);  // a one-way source takes its direction
  waitLoaded(*s);
  EXPECT_EQ(s->filter(), (RoznamchaFilter{u"out"_s, u"expense"_s}));
  EXPECT_EQ(page->lineTitles(), QStringList{u"Expense"_s});
  EXPECT_EQ(page->filterChips(), QStringList{u"Expense"_s});
  EXPECT_EQ(page->filterOptions().first(), u"Clear"_s);
  page->chooseFilterOption(u"Transfers"_s);  // transfers and a source: nothing
  waitLoaded(*s);
  EXPECT_EQ(page->emptyText(), u"No entries match"_s);
  EXPECT_EQ(emptyIcon(), u"round/filter_alt_off"_s);
  test::savePng(s.get(), u"roznamcha_no_entries_match"_s);
  // The filter button carries the count in a badge, not as text beside it.
  auto* tune = page->findChild<QToolButton*>(u"rozFilter"_s);
  ASSERT_TRUE(tune);
  EXPECT_EQ(tune->property("badgeCount").toInt(), 2);
  EXPECT_TRUE(tune->text().isEmpty());
  EXPECT_EQ(page->filterChips(), (QStringList{u"Transfers"_s, u"Expense"_s}));
  page->chooseFilterOption(u"Transfers"_s);  // off again: both halves of nothing but the source
  waitLoaded(*s);
  EXPECT_EQ(s->filter(), (RoznamchaFilter{{}, u"expense"_s}));
  page->chooseFilterOption(u"Clear"_s);
  waitLoaded(*s);
  EXPECT_EQ(s->filter(), rozDefaultFilter());
  // A new day starts on money in again.
  s->prevButton()->click();
  waitAnim(*s);
  waitLoaded(*s);
  EXPECT_EQ(s->filter(), rozDefaultFilter());
  EXPECT_EQ(page->day(), QDate(2025, 6, 10));
}

// A change of the list's filter leaves the day's board, account strip and pinned buttons
// as they were while the lines are read again: the page neither empties nor jumps to the top.
TEST_F(RoznamchaScreenTest, AFilterChangeKeepsTheDaysFiguresAndTheScroll) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  for (int i = 0; i < 14; ++i) {
    leg(u"hbl"_s, u"in"_s, 1000 + i, u"manual"_s, u"in %1"_s.arg(i));
    leg(u"hbl"_s, u"out"_s, 500 + i, u"manual"_s, u"out %1"_s.arg(i));
  }
  auto s = open();
  JournalDayPage* page = s->dayPage();
  QScrollBar* bar = page->scroll()->verticalScrollBar();
  bar->setValue(bar->maximum());
  settle();
  ASSERT_GT(bar->value(), 0);
  auto* pinnedOut = page->findChild<InOutButton*>(u"rozOutBtnPinned"_s);
  ASSERT_TRUE(pinnedOut);
  ASSERT_TRUE(pinnedOut->isVisible());
  const QStringList board = page->boardTexts();
  ASSERT_FALSE(board.isEmpty());
  QTest::mouseClick(pinnedOut, Qt::LeftButton);
  // Before the new read answers, the board and its figures are still there.
  EXPECT_TRUE(page->result().read.has_value());
  EXPECT_EQ(page->boardTexts(), board);
  waitLoaded(*s);
  EXPECT_EQ(s->filter().direction, u"out"_s);
  EXPECT_EQ(page->boardTexts(), board);
  EXPECT_GT(bar->value(), 0);
  // The pinned header is as tall as the text size asks for.
  auto* pinned = page->findChild<QWidget*>(u"rozPinned"_s);
  ASSERT_TRUE(pinned);
  EXPECT_GE(pinned->height(), inOutStickyExtent(1.0, true));
}

// An account card's second line stays on one line: a long provider name gives way and
// the masked number always shows whole.
TEST_F(RoznamchaScreenTest, AccountCardKeepsTheMaskedNumberWhole) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  db->connection().exec(
      "UPDATE wallets SET provider_name = 'Habib Bank Limited, Saddar Main Branch, Karachi Corporate Desk', "
      "account_no_last4 = '4321' WHERE id = 'hbl'");
  struct Case {
    QSize size;
    bool cut;
  };
  for (const Case c : {Case{{390, 844}, true}, Case{{1280, 800}, false}}) {
    SCOPED_TRACE(c.size.width());
    auto s = open(std::nullopt, c.size);
    s->setAccountsOpen(true);
    waitLoaded(*s);
    auto* sub = s->dayPage()->findChild<QWidget*>(u"rozAccountSub"_s);
    ASSERT_TRUE(sub);
    ASSERT_TRUE(test::waitFor([&] { return sub->width() > 0; }));
    const QString shown = sub->property("shownText").toString();
    EXPECT_TRUE(shown.endsWith(u"\u2022\u2022\u2022\u2022 4321"_s)) << shown.toStdString();
    EXPECT_EQ(shown.contains(QChar(0x2026)), c.cut) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(u"Habib"_s)) << shown.toStdString();
    EXPECT_EQ(sub->height(), sub->fontMetrics().height());
    s->setAccountsOpen(false);
    waitLoaded(*s);
  }
}

TEST_F(RoznamchaScreenTest, AccountListStaysOpenAcrossVisits) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  {
    auto s = open();
    EXPECT_FALSE(s->accountsOpen());
    EXPECT_TRUE(s->dayPage()->findChildren<QWidget*>(u"rozAccountCard"_s).isEmpty());
    s->setAccountsOpen(true);
    waitLoaded(*s);
    EXPECT_EQ(s->dayPage()->findChildren<QWidget*>(u"rozAccountCard"_s).size(), 1);
  }
  EXPECT_EQ(db->getSetting(u"roznamcha_accounts_open"_s), u"1"_s);
  auto s = open();
  EXPECT_TRUE(s->accountsOpen());
  s->prevButton()->click();
  waitAnim(*s);
  waitLoaded(*s);
  EXPECT_TRUE(s->accountsOpen());
}

TEST_F(RoznamchaScreenTest, GatesShapeTheScreen) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  leg(u"hbl"_s, u"in"_s, 1200, u"manual"_s, u"sale"_s);
  // The journal key alone: locked.
  asStaff({{u"view_roznamcha"_s, u"true"_s}});
  auto locked = open();
  EXPECT_TRUE(locked->locked());
  EXPECT_TRUE(locked->lockedMessage()->isVisibleTo(locked.get()));
  EXPECT_EQ(locked->lockedMessage()->text(), u"You don't have access to this"_s);
  auto* lock = locked->findChild<QLabel*>(u"rozLockedIcon"_s);
  ASSERT_TRUE(lock);
  EXPECT_FALSE(lock->pixmap().isNull());
  EXPECT_LT(lock->geometry().bottom(), locked->lockedMessage()->height() / 2);  // above the text
  test::savePng(locked.get(), u"roznamcha_locked"_s);
  locked.reset();
  // Lines of the other accounts, no past days: today whatever the route says, lines without board.
  asStaff({{u"view_wallets"_s, u"true"_s},
           {u"view_roznamcha"_s, u"true"_s},
           {u"view_roznamcha_entries"_s, u"true"_s},
           {u"view_roznamcha_other_accounts"_s, u"true"_s}});
  auto s = open(localMidnight(QDate(2025, 6, 1)));
  EXPECT_FALSE(s->locked());
  EXPECT_EQ(s->shownDay(), QDate(2025, 6, 11));
  EXPECT_FALSE(s->prevButton()->isVisibleTo(s.get()));
  EXPECT_FALSE(s->pickButton()->isVisibleTo(s.get()));
  EXPECT_FALSE(s->shareButton()->isVisibleTo(s.get()));
  EXPECT_FALSE(s->doorBar()->isVisibleTo(s.get()));  // no door keys
  EXPECT_FALSE(s->dayPage()->findChild<QWidget*>(u"rozBoard"_s));
  EXPECT_EQ(s->dayPage()->lineTitles(), QStringList{u"sale"_s});
  auto* in = s->dayPage()->findChild<InOutButton*>(u"rozInBtn"_s);
  ASSERT_TRUE(in);
  // Without a journal key for any account group there is nothing to list.
  asStaff({{u"view_wallets"_s, u"true"_s}, {u"view_roznamcha"_s, u"true"_s}, {u"view_roznamcha_entries"_s, u"true"_s}});
  waitLoaded(*s);
  EXPECT_TRUE(s->dayPage()->lineTitles().isEmpty());
  EXPECT_EQ(s->dayPage()->emptyText(), u"No money moved on this day"_s);
}

// The server's switches, turned while the screen is open: either one off locks the Day
// Book at once, and on again opens it.
TEST_F(RoznamchaScreenTest, TheServersSwitchesAreFollowedWhileOpen) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  leg(u"hbl"_s, u"in"_s, 1200, u"manual"_s, u"sale"_s);
  auto s = open();
  ASSERT_FALSE(s->locked());
  for (ValueNotifier<bool>* remote : {&AppConfigRepo::notifiers().walletsEnabled, &AppConfigRepo::notifiers().roznamchaEnabled}) {
    remote->set(false);
    settle();
    s->renderNow();
    EXPECT_TRUE(s->locked());
    EXPECT_TRUE(s->lockedMessage()->isVisibleTo(s.get()));
    remote->set(true);
    settle();
    s->renderNow();
    EXPECT_FALSE(s->locked());
    EXPECT_FALSE(s->lockedMessage()->isVisibleTo(s.get()));
  }
}

// The board speaks the business's currency, and follows a change of it while open.
TEST_F(RoznamchaScreenTest, TheBusinessCurrencyIsFollowedWhileOpen) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  auto s = open();
  JournalDayPage* page = s->dayPage();
  ASSERT_FALSE(page->boardTexts().isEmpty());
  EXPECT_FALSE(page->boardTexts().first().contains(u"AED"_s)) << page->boardTexts().first().toStdString();
  db->connection().run(u"INSERT OR IGNORE INTO businesses (id, owner_id, name, currency, created_at, updated_at) "
                       "VALUES ('biz', 'u1', 'Shop', 'PKR', 0, 0)"_s);
  db->connection().run(u"UPDATE businesses SET currency = 'AED', updated_at = updated_at + 1 WHERE id = 'biz'"_s);
  db->announce({u"businesses"_s});
  waitLoaded(*s);
  ASSERT_TRUE(test::waitFor([&] { return page->boardTexts().value(0).contains(u"AED"_s); }))
      << page->boardTexts().value(0).toStdString();
}

// The door bar at the foot is set off from the page by a hairline along its top.
TEST_F(RoznamchaScreenTest, TheDoorBarHasALineOnTop) {
  bank(u"hbl"_s, u"HBL"_s, 100000);
  auto s = open();
  JournalDoorBar* bar = s->doorBar();
  ASSERT_TRUE(bar->isVisibleTo(s.get()));
  const QImage image = bar->grab().toImage();
  const QColor line = ThemeController::instance().theme().sky.line;
  EXPECT_EQ(image.pixelColor(image.width() / 2, 0), line);
  EXPECT_NE(image.pixelColor(image.width() / 2, 2), line);
}

TEST_F(RoznamchaScreenTest, Looks) {
  bank(u"hbl"_s, u"HBL Bank"_s, 2500000);
  bank(u"jc"_s, u"JazzCash"_s, 120000, u"mobile_wallet"_s);
  leg(u"hbl"_s, u"in"_s, 450000, u"counter_sale"_s, u"Morning sales"_s);
  leg(u"hbl"_s, u"in"_s, 120000, u"entry"_s, u"Aslam paid his khata"_s);
  leg(u"jc"_s, u"in"_s, 30000, u"manual"_s);
  leg(u"hbl"_s, u"out"_s, 90000, u"expense"_s, u"Electricity bill"_s);
  leg(u"hbl"_s, u"out"_s, 50000, u"transfer"_s);
  leg(u"jc"_s, u"in"_s, 50000, u"transfer"_s);
  eachLook([&](const QString& suffix, QSize size) {
    const bool wide = size.width() > 600;
    auto s = open(std::nullopt, wide ? QSize(1280, 800) : size);
    s->setAccountsOpen(wide);
    waitLoaded(*s);
    QString name = u"roznamcha"_s + suffix;
    test::savePng(s.get(), name.replace(u"_1100"_s, u"_1280"_s));
  });
}

}  // namespace
}  // namespace qirvane
