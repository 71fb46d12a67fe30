/*
 * Checks the action sheet in two ways: single rows are measured and painted on their own, and
 * whole sheets are opened from a label in a real window, then clicked, pulled or closed. The sheet
 * tests keep the run returned for each showActionSheet() call and read its done flag to see that
 * the pending call has ended. They call settle() after an opening before they look for rows,
 * because those are found by searching the window. The window's size and the opener's place in it
 * are set before the sheet is opened, since the form the sheet takes depends on them.
 */
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/dock_panel_host.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"

namespace qirvane {
namespace {

using test::settle;

// Leaving the subtitle out gives std::nullopt, which is not the same input as an empty QString;
// the subtitle test needs to build both. A row without a handler carries an empty std::function.
SheetAction act(QString label, std::function<void()> f = {}, QList<SheetTrailing> trailing = {},
                std::optional<QString> subtitle = std::nullopt, bool danger = false) {
  SheetAction a;
  a.icon = QStringLiteral("round/share");
  a.label = std::move(label);
  a.onSelect = std::move(f);
  a.trailing = std::move(trailing);
  a.subtitle = std::move(subtitle);
  a.danger = danger;
  return a;
}

// A lone trailing button is 54 px wide, while two or three are 46 px each; the height stays 54 in
// all three cases.
TEST(ActionSheetRow, TrailingWidthsAndSubtitle) {
  struct Case {
    int trailing;
    int width;
  };
  for (const Case& c : {Case{1, 54}, Case{2, 46}, Case{3, 46}}) {
    QList<SheetTrailing> t;
    for (int i = 0; i < c.trailing; ++i) t << SheetTrailing{QStringLiteral("round/download"), {}, QStringLiteral("PDF")};
    ActionSheetRow row(act(QStringLiteral("Share"), {}, t));
    // The row is never shown and has no layout, so it is given its own height for 356 px by hand
    // before its rectangles are read.
    row.resize(356, row.heightForWidth(356));
    for (int i = 0; i < c.trailing; ++i) {
      EXPECT_EQ(row.trailingRect(i).width(), c.width);
      EXPECT_EQ(row.trailingRect(i).height(), 54);
    }
    // At least 8 px lie between the main area and the first trailing button. The rectangles are in
    // floating point, hence the 0.01 of slack.
    EXPECT_LE(row.mainRect().right(), row.trailingRect(0).left() - 8 + 0.01);
  }
  // An empty subtitle counts as none: the row says it shows no subtitle and is no taller than one
  // built without it.
  ActionSheetRow empty(act(QStringLiteral("Edit"), {}, {}, QString()));
  ActionSheetRow none(act(QStringLiteral("Edit")));
  ActionSheetRow with(act(QStringLiteral("Edit"), {}, {}, QStringLiteral("Change the name")));
  EXPECT_FALSE(empty.showsSubtitle());
  EXPECT_EQ(empty.heightForWidth(356), none.heightForWidth(356));
  EXPECT_TRUE(with.showsSubtitle());
}

// In English a menu row with three trailing buttons has about 120 px for its label:
// a longer label takes a second line instead of being cut.
TEST(ActionSheetRow, LongLabelsBesideTrailingButtonsWrapWhole) {
  QList<SheetTrailing> three;
  for (const char* icon : {"round/tune", "outlined/picture_as_pdf", "outlined/image"})
    three << SheetTrailing{QString::fromLatin1(icon), {}, QStringLiteral("PDF")};
  // The yardstick for one line: a short label with the same three buttons at the same width, so
  // the room left for the text is equal.
  ActionSheetRow shortRow(act(QStringLiteral("Share"), {}, three));
  const int oneLine = shortRow.heightForWidth(356);
  QWidget column;
  column.setObjectName(QStringLiteral("actionRowsLongLabels"));
  // The layout makes each added row a child of column, which deletes them when the test ends.
  auto* lay = new QVBoxLayout(&column);
  for (const QString& label : {QStringLiteral("Expense Report"), QStringLiteral("Supplier statement")}) {
    SCOPED_TRACE(label.toStdString());
    auto* row = new ActionSheetRow(act(label, {}, three));
    // The second line is recognised by height alone: a row no taller than the yardstick has kept
    // its label on one line.
    EXPECT_GT(row->heightForWidth(356), oneLine) << "drawn on one line, cut";
    lay->addWidget(row);
  }
  lay->addWidget(new ActionSheetRow(act(QStringLiteral("Share"), {}, three)));
  column.resize(380, column.sizeHint().height());
  column.show();
  settle();
  test::savePng(&column, QStringLiteral("action_rows_long_labels_380"));
}

// The anchor is a child of the window and goes with it. googletest builds a new fixture for each
// test, so a resize in one does not carry over to the next.
class ActionSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 620);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(0, 0, 0, 0);
    anchor = new QLabel(QStringLiteral("screen"));
    lay->addWidget(anchor);
    window.show();
    settle();
  }
  // Searches the window anew at each call, so an empty list means the sheet is gone. Row pointers
  // from an earlier call must not be used once their sheet has closed.
  QList<ActionSheetRow*> rows() { return window.findChildren<ActionSheetRow*>(); }
  QWidget window;
  QLabel* anchor;
};

TEST_F(ActionSheetTest, ChoosingARowClosesTheSheetThenRunsTheAction) {
  QStringList log;
  NavStack* sheetStack = nullptr;
  // The handler writes over -1 when it runs, and writes -2 if it runs before sheetStack is known,
  // so a failure tells "never ran" from "ran too early".
  int stackDepthWhenRun = -1;
  auto run = test::startVoid(showActionSheet(
      anchor, {act(QStringLiteral("Edit"), [&] { log << "edit"; }),
               act(QStringLiteral("Share"), [&] { stackDepthWhenRun = sheetStack ? sheetStack->count() : -2; log << "share"; },
                   {SheetTrailing{QStringLiteral("round/download"), [&] { log << "pdf"; }, QStringLiteral("PDF")}})}));
  settle();
  ASSERT_EQ(rows().size(), 2);
  EXPECT_EQ(rows()[0]->action().label, QStringLiteral("Edit"));
  // The stack can only be looked up from a row of the open sheet. The handler captured the
  // variable by reference, so it sees the value set here.
  sheetStack = NavStack::of(rows()[1]);
  ASSERT_NE(sheetStack, nullptr);
  // Counted with the sheet still on the stack. If that gives 2, the handler has to see 1: the
  // sheet is popped first, and the action may then open something of its own.
  const int before = sheetStack->count();
  test::click(rows()[1], rows()[1]->mainRect().center().toPoint());
  EXPECT_EQ(log, QStringList{QStringLiteral("share")});
  EXPECT_EQ(stackDepthWhenRun, before - 1) << "the sheet was popped before the action ran";
  settle();
  EXPECT_TRUE(run->done);
  EXPECT_TRUE(rows().isEmpty());

  // A click on a trailing button runs that button's handler and not the row's. The log still holds
  // "share" from the first half, so only the last entry and the absence of "row" are checked.
  auto run2 = test::startVoid(showActionSheet(anchor, {act(QStringLiteral("Share"), [&] { log << "row"; },
                                                           {SheetTrailing{QStringLiteral("round/download"),
                                                                          [&] { log << "pdf"; }, QStringLiteral("PDF")}})}));
  settle();
  // value(0) gives nullptr on an empty list, which the assertion below reports instead of reading
  // past the end.
  ActionSheetRow* row = rows().value(0);
  ASSERT_NE(row, nullptr);
  test::click(row, row->trailingRect(0).center().toPoint());
  EXPECT_EQ(log.last(), QStringLiteral("pdf"));
  EXPECT_FALSE(log.contains(QStringLiteral("row")));
  settle();
  EXPECT_TRUE(run2->done);
}

TEST_F(ActionSheetTest, DocksAs380PanelWithAHostAndEmptyListOpensEmptySheet) {
  window.resize(1200, 700);
  auto* host = new DockPanelHost;
  auto* content = new QLabel(QStringLiteral("content"));
  host->setContent(content);
  window.layout()->addWidget(host);
  settle();
  // The opener is the label inside the host, so the sheet docks there. The second half opens from
  // the anchor, which lies outside the host.
  auto run = test::startVoid(showActionSheet(content, {act(QStringLiteral("Edit"))}));
  settle();
  EXPECT_TRUE(host->isOpen());
  EXPECT_EQ(host->panelWidth(), 380);
  // Closing the panel from outside, with no row chosen, must still end the pending call.
  host->close();
  settle(20);
  EXPECT_TRUE(run->done);

  // No actions is not an error: the sheet opens with its scroll area and no rows.
  auto run2 = test::startVoid(showActionSheet(anchor, {}));
  settle();
  EXPECT_NE(window.findChild<QScrollArea*>(QStringLiteral("actionSheet")), nullptr);
  EXPECT_TRUE(rows().isEmpty());
}

TEST_F(ActionSheetTest, CompactSheetClosesWhenPulledPast72) {
  window.resize(420, 700);
  settle();
  auto run = test::startVoid(showActionSheet(anchor, {act(QStringLiteral("Edit"))}));
  settle();
  auto* pull = window.findChild<SheetPullToClose*>();
  ASSERT_NE(pull, nullptr) << "compact sheets close by a pull even when the rows fit";
  pull->scrollStarted();
  // The limit itself is not enough: at -72 the sheet stays, and at -72.5 it closes. The offsets
  // are handed straight to the pull object, so no real scrolling is involved.
  pull->scrolledTo(-72, true);
  settle();
  EXPECT_FALSE(run->done);
  pull->scrolledTo(-72.5, true);
  settle(20);
  EXPECT_TRUE(run->done);
}

// A long menu on a narrow window stops at 88 % of the window's height and scrolls.
TEST_F(ActionSheetTest, CompactSheetOfManyRowsStopsShortOfTheTop) {
  window.resize(420, 700);
  settle();
  QList<SheetAction> many;
  for (int i = 0; i < 30; ++i) many << act(QStringLiteral("Row %1").arg(i));
  auto run = test::startVoid(showActionSheet(anchor, many));
  settle();
  QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("bottomSheet"));
  ASSERT_NE(sheet, nullptr);
  auto* card = sheet->findChild<QWidget*>(QStringLiteral("panelCard"));
  ASSERT_NE(card, nullptr);
  // For the 700 px window this is about 616 px, which leaves some 84 px of the screen in view
  // above the card.
  EXPECT_EQ(card->height(), int(700 * 0.88));
  // The card stands on the sheet's lower edge, so the height it gives up is at the top.
  EXPECT_EQ(card->geometry().bottom(), sheet->rect().bottom());
  auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("actionSheet"));
  ASSERT_NE(scroll, nullptr);
  EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

TEST_F(ActionSheetTest, MenuAtPointerIgnoresSubtitlesAndRunsAfterClosing) {
  QStringList log;
  // A menu is a window of its own and its pos() is in screen coordinates, so the point is mapped
  // before it is compared.
  const QPoint at = window.mapToGlobal(QPoint(120, 80));
  QMenu* menu = openActionMenuAt(anchor, at,
                                 {act(QStringLiteral("Edit"), [&] { log << "edit"; }, {}, QStringLiteral("hidden")),
                                  act(QStringLiteral("Delete"), [&] { log << "delete"; }, {}, std::nullopt, true)});
  settle();
  ASSERT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), at);
  QList<QWidget*> items;
  // The cast relies on the menu holding only QWidgetAction entries; a plain action or separator
  // added to it would need a check here.
  for (QAction* a : menu->actions()) items << static_cast<QWidgetAction*>(a)->defaultWidget();
  ASSERT_EQ(items.size(), 2);
  // The first item was given a subtitle and is still 42 px high, like the second.
  for (QWidget* w : items) EXPECT_EQ(w->height(), 42);
  // The menu may be deleted once it has closed. QPointer turns null in that case, so the last
  // check accepts either a deleted or a hidden menu.
  QPointer<QMenu> guard = menu;
  test::click(items[1]);
  EXPECT_EQ(log, QStringList{QStringLiteral("delete")});
  settle();
  EXPECT_TRUE(guard.isNull() || !guard->isVisible());
}

TEST_F(ActionSheetTest, RightClickRegionOffersTheActionsOfThatMoment) {
  int leftClicks = 0;
  QList<SheetAction> offered;
  // Counts left releases only, so the count shows that the region lets left clicks through and
  // that right clicks add nothing.
  struct Clickable : QLabel {
    int* n;
    explicit Clickable(int* c) : n(c) {}
    void mouseReleaseEvent(QMouseEvent* e) override {
      if (e->button() == Qt::LeftButton) ++*n;
    }
  };
  auto* child = new Clickable(&leftClicks);
  // The list is captured by reference and asked for at the click, so filling it later changes what
  // the next right click offers.
  ContextMenuRegion region([&] { return offered; }, child);
  region.resize(300, 200);
  region.show();
  settle();
  test::click(child, {10, 10}, Qt::RightButton);
  EXPECT_EQ(region.lastMenu(), nullptr) << "an empty list opens nothing";
  test::click(child, {10, 10});
  EXPECT_EQ(leftClicks, 1);
  offered = {act(QStringLiteral("Edit"))};
  test::click(child, {30, 40}, Qt::RightButton);
  ASSERT_NE(region.lastMenu(), nullptr);
  EXPECT_EQ(region.lastMenu()->pos(), child->mapToGlobal(QPoint(30, 40)));
  region.lastMenu()->close();
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// A picker row marked as the current choice ends in an accent check mark, on the side
// the text runs to; the other rows keep that end empty and the labels start alike.
TEST(ActionSheetRow, TheCurrentChoiceEndsInACheckMark) {
  // Counts pixels whose three channels each lie less than 24 from the accent, which takes in
  // slightly blended edges. QRect's right() and bottom() are inclusive, hence the <= in both
  // loops.
  const auto accentPixels = [](const QImage& img, const QRect& r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor c = img.pixelColor(x, y);
        const QColor a = sky().accent;
        if (std::abs(c.red() - a.red()) < 24 && std::abs(c.green() - a.green()) < 24 && std::abs(c.blue() - a.blue()) < 24) ++n;
      }
    return n;
  };
  for (Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(int(dir));
    SheetAction on, off;
    on.label = off.label = QStringLiteral("This month");
    on.current = true;
    ActionSheetRow marked(on), plain(off);
    int heights[2];
    QImage img[2];
    int i = 0;
    for (ActionSheetRow* row : {&marked, &plain}) {
      row->setLayoutDirection(dir);
      row->resize(356, row->heightForWidth(356));
      heights[i] = row->height();
      img[i] = QImage(row->size(), QImage::Format_ARGB32_Premultiplied);
      // A new QImage has undefined contents. With no render flags the widget's window background
      // is not drawn, so white stays wherever the row itself paints nothing.
      img[i].fill(Qt::white);
      row->render(&img[i], {}, {}, QWidget::RenderFlags());
      ++i;
    }
    EXPECT_EQ(heights[0], heights[1]);
    const QRect check = marked.checkRect().toAlignedRect();
    // Only the marked row has a check rectangle. It is reused on the plain row's picture to show
    // that the same spot holds no accent there.
    ASSERT_FALSE(check.isEmpty());
    EXPECT_TRUE(plain.checkRect().isEmpty());
    if (dir == Qt::LeftToRight) {
      EXPECT_GT(check.left(), 356 / 2);
    } else {
      EXPECT_LT(check.right(), 356 / 2);
    }
    EXPECT_GT(accentPixels(img[0], check), 10);
    EXPECT_EQ(accentPixels(img[1], check), 0);
  }
}

// Renders an ordinary and a danger row on white and samples one pixel of the fill and one of the
// tile.
TEST(ActionSheetRow, DangerRowsUseTheMoneyOutColour) {
  for (bool danger : {false, true}) {
    SheetAction a;
    a.icon = QStringLiteral("round/delete");
    a.label = QStringLiteral("Delete");
    a.danger = danger;
    ActionSheetRow row(a);
    row.resize(356, row.heightForWidth(356));
    QImage img(row.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    row.render(&img, {}, {}, QWidget::RenderFlags());
    const QColor fill = img.pixelColor(6, row.height() / 2);     // the row, beside the tile
    const QColor tile = img.pixelColor(16, row.height() / 2 - 14);  // the tile's corner area
    const QColor expectedFill =
        danger ? lerpColor(Qt::white, money().negative, 0.10) : sky().fill;
    // The tile is tinted over the already tinted fill, so the two blends add up. For a channel
    // that is 55 in the negative colour, the fill is 255 - 20 = 235 and the tile 235 - 25 = 210.
    const QColor expectedTile =
        danger ? lerpColor(expectedFill, money().negative, 0.14) : sky().selected;  // over the row's fill
    EXPECT_NEAR(fill.red(), expectedFill.red(), 3) << danger;
    EXPECT_NEAR(fill.green(), expectedFill.green(), 3) << danger;
    EXPECT_NEAR(tile.green(), expectedTile.green(), 3) << danger;
  }
}

}  // namespace
}  // namespace qirvane

namespace qirvane {
namespace {

// The window lives on while the opener is deleted under an open sheet; the sheet has to go and the
// pending call has to end by themselves.
TEST_F(ActionSheetTest, OpenerGoingAwayClosesTheSheet) {
  auto* opener = new QLabel(QStringLiteral("opener"), &window);
  auto run = test::startVoid(showActionSheet(opener, {act(QStringLiteral("Edit"))}));
  settle();
  ASSERT_EQ(rows().size(), 1);
  delete opener;
  settle(20);
  EXPECT_TRUE(run->done);
  EXPECT_TRUE(rows().isEmpty());
}

// An opener that tells how many connections wait for its destruction.
class CountingOpener : public QLabel {
 public:
  using QLabel::QLabel;
  // receivers() is protected in QObject, so it takes a subclass to read it. It wants the signal in
  // its SIGNAL() string form.
  int destroyedListeners() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

TEST_F(ActionSheetTest, AClosedSheetLeavesNothingBehind) {
  auto* opener = new CountingOpener(QStringLiteral("opener"), &window);
  // Taken as a baseline instead of assuming zero. One connection kept per opening would end at
  // before + 3 after the loop.
  const int before = opener->destroyedListeners();
  for (int i = 0; i < 3; ++i) {
    auto run = test::startVoid(showActionSheet(opener, {act(QStringLiteral("Edit"))}));
    settle();
    ASSERT_EQ(rows().size(), 1);
    test::click(rows()[0], rows()[0]->mainRect().center().toPoint());
    settle();
    ASSERT_TRUE(run->done);
  }
  // Each open used to keep its result slots (and their connection to the opener)
  // for ever.
  EXPECT_EQ(opener->destroyedListeners(), before);
  delete opener;
}

}  // namespace
}  // namespace qirvane
