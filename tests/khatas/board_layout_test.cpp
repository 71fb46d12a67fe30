// What a shopkeeper sees of the board: the top bar while loading, the floating
// buttons after a late layout, the card's count wording, and the rows' quick-view
// eye and press-and-hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QWidgetAction>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "board_fixture.h"
#include "controls/controls_test_util.h"
#include "core/account/resume_session.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/prefs/user_prefs.h"
#include "features/common/home/home_layout.h"
#include "features/common/home/home_storage.h"
#include "features/khatas/balances_card.h"
#include "features/khatas/khata_row_delegate.h"
#include "features/khatas/khatas_screen.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/turning_spinner.h"

namespace qirvane {
namespace {

using test::BoardFixture;

// The board as the shell holds it: the top of a navigation stack in a window.
struct BoardWindow {
  explicit BoardWindow(ProviderContainer& c, QSize size) {
    window.resize(size);
    auto* l = new QVBoxLayout(&window);
    l->setContentsMargins(0, 0, 0, 0);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, &c);
    board = new KhatasScreen(c, {});
    stack->replaceAll(board, QStringLiteral("board"));
    window.show();
    BoardFixture::settle();
    board->renderNow();
    BoardFixture::settle();
  }
  QRect rowRect(int row) const { return board->list()->visualRect(board->model()->index(row)); }
  // The quick view's sheet, when one is open.
  QWidget* sheet() const { return window.findChild<QWidget*>(QStringLiteral("khataQuickView")); }
  void closeSheet() {
    if (QWidget* s = sheet()) NavStack::of(s)->pop();
    test::settle(10);
  }
  QWidget window;
  NavStack* stack = nullptr;
  KhatasScreen* board = nullptr;
};

TEST(KhataBoardTop, FloatingButtonsSitAtTheBottomAfterALateLayout) {
  BoardFixture f(12);
  // Built and rendered before the shell gives it its size, as the home tab is.
  KhatasScreen screen(*f.container, {});
  BoardFixture::settle();
  screen.renderNow();
  for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
    screen.resize(size);
    screen.show();
    BoardFixture::settle();
    auto* add = screen.findChild<QPushButton*>(QStringLiteral("newKhataButton"));
    ASSERT_TRUE(add && add->isVisible());
    const QRect pane = add->parentWidget()->rect();
    EXPECT_TRUE(pane.contains(add->geometry())) << size.width();
    EXPECT_GT(add->geometry().top(), pane.height() / 2) << size.width();
    auto* bar = screen.findChild<QWidget*>(QStringLiteral("khatasBar"));
    EXPECT_FALSE(add->geometry().intersects(bar->geometry())) << size.width();
  }
}

// Scrolled to the end, the last row stands clear above the floating "New khata" button.
// Shown at a size and rendered once its rows are in.
void showBoardAt(KhatasScreen& screen, QSize size) {
  screen.resize(size);
  screen.show();
  BoardFixture::settle();
  screen.renderNow();
  BoardFixture::settle();
}

TEST(KhataBoardTop, TheLastRowEndsAboveTheNewKhataButton) {
  BoardFixture f(30);
  for (const QSize size : {QSize(420, 800), QSize(1280, 800)}) {
    SCOPED_TRACE(size.width());
    KhatasScreen screen(*f.container, {});
    showBoardAt(screen, size);
    auto* add = screen.findChild<QPushButton*>(QStringLiteral("newKhataButton"));
    ASSERT_TRUE(add && add->isVisible());
    QListView* list = screen.list();
    const int rows = screen.model()->rowCount();
    ASSERT_GT(rows * KhataRowDelegate::style().height, list->viewport()->height()) << "more rows than the view holds";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    BoardFixture::settle();
    const QRect last = list->visualRect(screen.model()->index(rows - 1));
    const int lastBottom = list->viewport()->mapTo(add->parentWidget(), last.bottomLeft()).y();
    EXPECT_LT(lastBottom, add->geometry().top());
    // 150 below the last row: the view's own end plus the space.
    EXPECT_EQ(list->viewport()->height() - last.bottom() - 1, 150);
  }
}

// A press on empty space (the bar between its items) takes the keyboard away
// from the search field, as a press on the list does.
TEST(KhataBoardTop, APressOnEmptySpaceTakesTheKeyboardFromTheSearch) {
  BoardFixture f(3);
  BoardWindow w(*f.container, QSize(420, 800));
  auto* search = w.board->findChild<QLineEdit*>(QStringLiteral("khatasSearch"));
  ASSERT_TRUE(search);
  QWidget* bar = w.board->findChild<QWidget*>(QStringLiteral("khatasBar"));
  ASSERT_TRUE(bar);
  struct Case {
    const char* name;
    QWidget* where;
    QPoint at;
  } cases[] = {
      {"the bar's start", bar, QPoint(2, bar->height() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.where);
    w.window.activateWindow();
    search->setFocus();
    BoardFixture::settle();
    ASSERT_TRUE(search->hasFocus());
    QTest::mouseClick(c.where, Qt::LeftButton, {}, c.at);
    BoardFixture::settle();
    EXPECT_FALSE(search->hasFocus());
  }
}

TEST(KhataBoardTop, RowsFollowTheCardWithoutABlankBand) {
  BoardFixture f(12);
  for (const QSize size : {QSize(420, 800), QSize(1280, 800)}) {
    KhatasScreen screen(*f.container, {});
    showBoardAt(screen, size);
    ASSERT_TRUE(screen.chipLabels().isEmpty());
    ASSERT_GT(screen.model()->rowCount(), 0);
    const BalancesCard* card = screen.card();
    const int cardBottom = card->mapTo(&screen, card->cardRect().bottomLeft().toPoint()).y();
    const int firstRow = screen.list()->viewport()->mapTo(&screen, screen.list()->visualRect(screen.model()->index(0)).topLeft()).y();
    EXPECT_GE(firstRow, cardBottom) << size.width();
    EXPECT_LE(firstRow - cardBottom, 10) << size.width();
  }
}

TEST(KhataBoardTop, HomeTabBackOnlyOnANarrowTabWithoutTheBottomMenu) {
  BoardFixture f(3);
  f.container->read(userPrefsProvider)
      .set(homeLayoutKey(QStringLiteral("biz")), HomeLayout::classic({}).copyWith(std::nullopt, false).toJsonString());
  KhatasScreen screen(*f.container, {});
  auto backShown = [&] {
    BoardFixture::settle();
    screen.renderNow();
    auto* b = screen.findChild<QWidget*>(QStringLiteral("homeTabBack"));
    return b && b->isVisibleTo(&screen);
  };
  screen.resize(390, 844);
  screen.show();
  EXPECT_TRUE(backShown());
  screen.resize(1280, 800);  // wide: the side menu leads home
  EXPECT_FALSE(backShown());
  screen.resize(390, 844);
  EXPECT_TRUE(backShown());
  f.container->read(userPrefsProvider).set(homeLayoutKey(QStringLiteral("biz")), std::nullopt);  // bottom menu on
  screen.resize(391, 844);
  EXPECT_FALSE(backShown());
  // The route's own board has its ordinary back button instead.
  f.container->read(userPrefsProvider)
      .set(homeLayoutKey(QStringLiteral("biz")), HomeLayout::classic({}).copyWith(std::nullopt, false).toJsonString());
  KhatasScreenArgs route;
  route.standalone = true;
  KhatasScreen standalone(*f.container, route);
  standalone.resize(390, 844);
  standalone.show();
  BoardFixture::settle();
  standalone.renderNow();
  EXPECT_FALSE(standalone.findChild<QWidget*>(QStringLiteral("homeTabBack")));
  EXPECT_TRUE(standalone.findChild<QWidget*>(QStringLiteral("khatasBack")));
}

// Too narrow for its items, the tab's bar draws them smaller together; the standalone
// board keeps them at their size and scrolls them sideways.
TEST(KhataBoardTop, ANarrowBarShrinksOnTheTabAndScrollsOnTheStandaloneBoard) {
  BoardFixture f(3);
  for (const bool standalone : {false, true}) {
    SCOPED_TRACE(standalone ? "standalone" : "tab");
    KhatasScreenArgs args;
    args.standalone = standalone;
    KhatasScreen screen(*f.container, args);
    showBoardAt(screen, QSize(300, 800));
    const QList<LabeledBarItem*> items = screen.findChildren<LabeledBarItem*>();
    ASSERT_FALSE(items.isEmpty());
    int natural = 0;
    for (LabeledBarItem* item : items) natural += item->naturalSize().width();
    ASSERT_GT(natural, 300) << "the bar is too narrow for its items";
    auto* strip = screen.findChild<QScrollArea*>(QStringLiteral("khatasBarStrip"));
    EXPECT_EQ(strip != nullptr, standalone);
    for (LabeledBarItem* item : items) {
      if (standalone) {
        EXPECT_EQ(item->scale(), 1.0) << item->label().toStdString();
      } else {
        EXPECT_LT(item->scale(), 1.0) << item->label().toStdString();
      }
      // Whatever the strip's scroll bar takes, an item keeps its full height.
      EXPECT_GE(item->height(), item->sizeHint().height()) << item->label().toStdString();
    }
    if (strip) {
      EXPECT_GT(strip->horizontalScrollBar()->maximum(), 0);
    }
    test::savePng(&screen, standalone ? QStringLiteral("khatas_board_bar_300_standalone") : QStringLiteral("khatas_board_bar_300_tab"));
  }
}

TEST(KhataBoardTop, WithoutABusinessOnlyTheTitledBarShows) {
  BoardFixture f(3);
  f.container->read(activeBusinessIdProvider).clear();
  KhatasScreen screen(*f.container, {});
  screen.resize(390, 844);
  screen.show();
  BoardFixture::settle();
  screen.renderNow();
  auto* loading = screen.findChild<QWidget*>(QStringLiteral("khatasLoading"));
  ASSERT_TRUE(loading);
  EXPECT_TRUE(loading->isVisible());
  EXPECT_EQ(screen.findChild<QLabel*>(QStringLiteral("khatasLoadingTitle"))->text(), QStringLiteral("Khatas"));
  // Under it the turning ring in the brand ink, in either theme.
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    BoardFixture::settle();
    screen.renderNow();
    auto* ring = static_cast<TurningRing*>(loading->findChild<QWidget*>(QStringLiteral("khatasLoadingRing")));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->color(), sky().primary);
  }
  test::savePng(&screen, QStringLiteral("khatas_board_loading_390"));
  // The business arrives: the board itself.
  f.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  BoardFixture::settle();
  screen.renderNow();
  EXPECT_FALSE(loading->isVisible());
  EXPECT_TRUE(screen.searchField()->isVisible());
}

TEST(BalancesCardCount, TheCountReadsWithTheTabNameInLowerCaseAndOneInTheSingular) {
  struct Case {
    AppLanguage lang;
    qint64 count;
    const char* text;
  };
  const Case cases[] = {
      {AppLanguage::en, 0, "0 khatas"},  {AppLanguage::en, 1, "1 khata"}, {AppLanguage::en, 12, "12 khatas"},
      {AppLanguage::ur, 1, "1 khata"},  {AppLanguage::ur, 2, "2 khatay"}, {AppLanguage::hi, 1, "1 khata"},
      {AppLanguage::hi, 2, "2 khaate"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cardCountText(stringsFor(c.lang), c.count), QString::fromUtf8(c.text)) << int(c.lang) << " " << c.count;
}

TEST(KhataBoardRows, TheEyeAndAHeldPressOpenTheQuickViewAndNotTheLedger) {
  BoardFixture f(8);
  f.container->read(resumeEnabledProvider).set(true);
  BoardWindow w(*f.container, QSize(420, 800));
  KhatasScreen& board = *w.board;
  QListView* list = board.list();
  QSignalSpy opened(list, &QListView::clicked);
  auto shownKhata = [&] { return f.db->getSetting(QStringLiteral("resume_quick_view")).value_or(QString()).section(u'|', 2, 2); };
  auto idAt = [&](int row) { return board.model()->rowAt(row).khata.id(); };

  // The eye sits inside the row, at its end.
  const QRect first = w.rowRect(0);
  const QRect eye = board.rowDelegate()->eyeRect(first);
  ASSERT_FALSE(eye.isEmpty());
  EXPECT_TRUE(first.contains(eye));
  EXPECT_GT(eye.center().x(), first.center().x());
  test::savePng(&w.window, QStringLiteral("khatas_board_rows_eye_420"));

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, eye.center());
  BoardFixture::settle();
  EXPECT_EQ(shownKhata(), idAt(0));
  EXPECT_TRUE(w.sheet());
  EXPECT_EQ(opened.count(), 0);
  w.closeSheet();
  ASSERT_FALSE(w.sheet());

  // Held for the hold time on the second row: the quick view; the release opens nothing more.
  {
    ScopedVirtualTime time;
    const QPoint at = w.rowRect(1).center() - QPoint(60, 0);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    time.advance(KhatasScreen::kHoldMs - 1);
    BoardFixture::settle();
    EXPECT_FALSE(w.sheet());
    time.advance(1);
    BoardFixture::settle();
    EXPECT_EQ(shownKhata(), idAt(1));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    BoardFixture::settle();
    EXPECT_EQ(opened.count(), 0);
  }
  w.closeSheet();

  // A right click offers "Open" and "Details"; "Details" is the quick view.
  {
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, w.rowRect(3).center());
    BoardFixture::settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QStringList items;
    QWidget* details = nullptr;
    for (QAction* a : menu->actions())
      if (auto* wa = qobject_cast<QWidgetAction*>(a); wa && wa->defaultWidget()) {
        items << wa->defaultWidget()->objectName();
        if (items.last() == u"rowDetails") details = wa->defaultWidget();
      }
    EXPECT_EQ(items, (QStringList{QStringLiteral("rowOpen"), QStringLiteral("rowDetails")}));
    EXPECT_FALSE(w.sheet()) << "the menu comes first";
    ASSERT_TRUE(details);
    QTest::mouseClick(details, Qt::LeftButton, {}, details->rect().center());
    BoardFixture::settle();
    EXPECT_EQ(shownKhata(), idAt(3));
    EXPECT_TRUE(w.sheet());
    EXPECT_EQ(opened.count(), 0);
    w.closeSheet();
  }

  // While selecting there is no eye and no quick view: a tap ticks the khata.
  board.enterSelect();
  board.renderNow();
  EXPECT_TRUE(board.rowDelegate()->eyeRect(w.rowRect(0)).isEmpty());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, eye.center());
  BoardFixture::settle();
  EXPECT_FALSE(w.sheet());
  EXPECT_TRUE(board.selected().contains(idAt(0)));
  board.exitSelect();
  board.renderNow();

  // A short tap opens the ledger, not the quick view; a press that moves away is no hold.
  {
    ScopedVirtualTime time;
    const QPoint at = w.rowRect(2).center() - QPoint(60, 0);
    const int clicks = opened.count();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    time.advance(100);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    BoardFixture::settle();
    EXPECT_EQ(opened.count(), clicks + 1);
    EXPECT_FALSE(w.sheet());

    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, 30)), list->viewport()->mapToGlobal(QPointF(at + QPoint(0, 30))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    time.advance(KhatasScreen::kHoldMs * 2);
    BoardFixture::settle();
    EXPECT_FALSE(w.sheet());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(0, 30));
    BoardFixture::settle();
  }
  w.closeSheet();

}

}  // namespace
}  // namespace qirvane
