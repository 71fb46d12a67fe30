/*
 * Builds the layout widgets, paints or clicks them and compares what comes out with worked
 * numbers. Tests of pure functions (column cells, page turn transform, page labels) call them
 * directly; the widget tests show a host, call settle() and then read geometry, pixels or callback
 * counts. Pixel tests render into an image and sample it, so they check what is drawn and not just
 * what is stored. The icon test reads the program's source files from disk and so depends on
 * QIRVANE_SOURCE_DIR. Each test builds its own widgets and shares no fixture with the others.
 */
#include <QCursor>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QtTest/QTest>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

#include <functional>

#include "controls/controls_test_util.h"
#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/thin_divider.h"

namespace qirvane {
namespace {

using test::settle;

TEST(WideTable, FixedWidthWinsOverFlexAndMissingCellsStayEmpty) {
  // Date has flex 5 and also a fixed width of 100, and the fixed width counts. That leaves 400 -
  // 100 = 300 for the other two, split 2 to 1: Name gets 200 and Amount 100.
  const std::vector<WideTableCol> cols{{QStringLiteral("Name"), 2, std::nullopt, false},
                                       {QStringLiteral("Date"), 5, 100, false},
                                       {QStringLiteral("Amount"), 1, std::nullopt, true}};
  const auto cells = wideTableCells(cols, 422);  // 400 inside the 14/8 insets
  ASSERT_EQ(cells.size(), 3u);
  // Each pair is the left edge and the width. The left edges add up from the 14 inset: 14, then 14
  // + 200 = 214, then 214 + 100 = 314.
  EXPECT_EQ(cells[0], std::make_pair(14, 200));
  EXPECT_EQ(cells[1], std::make_pair(214, 100));
  EXPECT_EQ(cells[2], std::make_pair(314, 100));
  int taps = 0;
  auto* extra = new QLabel(QStringLiteral("dropped"));
  // The QPointer turns null when the label is destroyed, so the check further down can tell that
  // the row deleted the surplus label without touching freed memory.
  QPointer<QLabel> extraGuard = extra;
  WideTableRow row(cols, {new QLabel(QStringLiteral("Ali")), new QLabel(QStringLiteral("1 May")), new QLabel(QStringLiteral("500")), extra},
                   [&] { ++taps; });
  // One label for three columns: cell 1 has no widget, and cellAt() answers null for it just as it
  // does for an index past the last column.
  WideTableRow shortRow(cols, {new QLabel(QStringLiteral("Ali"))}, {});
  EXPECT_EQ(row.cellAt(3), nullptr);
  EXPECT_TRUE(extraGuard.isNull()) << "cells beyond the columns are ignored";
  EXPECT_EQ(shortRow.cellAt(1), nullptr);
  row.resize(422, 44);
  row.show();
  settle();
  // The numeric column's cell sits at the end side of its box (10 px kept free).
  EXPECT_EQ(row.cellAt(2)->geometry().right() + 1, 314 + 100 - 10);
  test::click(&row);
  EXPECT_EQ(taps, 1);
}

// A row's click reports where it was let go, wherever the pointer stands: a click
// that does not move the pointer (as here) must still find the painted button.
TEST(PaintedList, ARowClickReportsWhereItWasLetGo) {
  QWidget host;
  host.resize(320, 300);
  QListView* list = newPaintedList(&host, true, false);
  list->setGeometry(host.rect());
  QStringListModel model({QStringLiteral("Ali"), QStringLiteral("Bilal"), QStringLiteral("Chand")});
  list->setModel(&model);
  std::optional<std::pair<int, QPoint>> got;
  onRowClick(list, &host, [&](const QModelIndex& i, QPoint at) { got.emplace(i.row(), at); });
  host.show();
  settle();
  QWidget* vp = list->viewport();
  auto row = [&](int r) { return list->visualRect(model.index(r, 0)); };
  // A point 12 px in from the right edge of the row, at half its height, which falls on the
  // painted button.
  auto button = [&](int r) { return QPoint(row(r).right() - 12, row(r).center().y()); };
  // In the first case the click goes to row 2's button while the pointer rests on row 0's. A
  // handler that asked QCursor for the position would report row 0's button, so the comparison
  // with `at` would fail. In the third case pointer and click coincide.
  const struct {
    int row;
    bool onButton;
    int parkedRow;  // the row whose button the pointer rests on meanwhile
  } cases[] = {{2, true, 0}, {0, false, 0}, {1, true, 1}, {1, false, 2}};
  for (const auto& c : cases) {
    const QPoint parked = vp->mapToGlobal(button(c.parkedRow));
    QCursor::setPos(parked);
    settle();
    const QPoint at = c.onButton ? button(c.row) : QPoint(row(c.row).left() + 8, row(c.row).center().y());
    // Emptied before each click, so a click that reports nothing stops at the ASSERT instead of
    // passing on the previous case's answer.
    got.reset();
    QTest::mouseClick(vp, Qt::LeftButton, {}, at);
    ASSERT_TRUE(got) << c.row;
    EXPECT_EQ(got->first, c.row);
    EXPECT_EQ(got->second, at) << "row " << c.row << (c.onButton ? " button" : " body") << ": reported " << got->second.x()
                               << "," << got->second.y() << " for " << at.x() << "," << at.y();
  }
}

TEST(ScrollTopFab, ShowsOnlyPast320) {
  QScrollArea area;
  auto* content = new QWidget;
  // 3000 px of content in an area 400 px high gives the scroll bar a range well beyond 321, so the
  // values set below are not clamped.
  content->setMinimumHeight(3000);
  area.setWidget(content);
  area.resize(300, 400);
  area.show();
  ScrollTopFab fab(area.verticalScrollBar(), QStringLiteral("khatas-top"));
  // The limit itself does not count: 320 hides the button and 320.5 shows it. The scroll bar holds
  // whole numbers, so 321 is its first value that shows the button.
  EXPECT_FALSE(ScrollTopFab::shouldShow(320));
  EXPECT_TRUE(ScrollTopFab::shouldShow(320.5));
  area.verticalScrollBar()->setValue(320);
  EXPECT_FALSE(fab.isShown());
  area.verticalScrollBar()->setValue(321);
  EXPECT_TRUE(fab.isShown());
  // No layout manages the button, so it gets its size here; the click at (20, 20) has to land
  // inside it.
  fab.resize(fab.sizeHint());
  test::click(&fab, {20, 20});
  settle();
  EXPECT_EQ(area.verticalScrollBar()->value(), 0);
  EXPECT_FALSE(fab.isShown());
}

TEST(SheetPullToClose, ClosesOnceAfter72PulledByTheUser) {
  NavStack stack;
  // A page lies under the sheet, so the stack still has one when the sheet closes.
  stack.pushPage(new QWidget, QStringLiteral("base"));
  auto* area = new QScrollArea;
  auto run = test::start(stack.push(area, QStringLiteral("sheet")));
  auto* pull = new SheetPullToClose(area);
  int asked = 0;
  QObject::connect(pull, &SheetPullToClose::closeRequested, [&] { ++asked; });
  pull->scrollStarted();
  // Two steps of 40 would make 80, past the limit of 72, if movement without a finger were
  // counted. The total has to stay at 0.
  pull->overscrolled(-40, false);  // a fling without a finger down
  pull->overscrolled(-40, false);
  EXPECT_EQ(pull->pulled(), 0);
  pull->overscrolled(-40, true);
  // 40 + 32 = 72 exactly, and that does not ask to close yet: the pull has to go beyond 72.
  pull->overscrolled(-32, true);
  EXPECT_EQ(pull->pulled(), 72);
  EXPECT_EQ(asked, 0);
  // The end of a scroll sets the total back to 0, so separate short pulls do not add up to a
  // close.
  pull->scrollEnded();
  EXPECT_EQ(pull->pulled(), 0);
  // scrolledTo() takes a position where overscrolled() takes a step. Both positions lie past 72,
  // yet one request comes out of the two.
  pull->scrolledTo(-72.5, true);
  pull->scrolledTo(-90, true);
  EXPECT_EQ(asked, 1) << "asks at most once";
  settle();
  // The handler connected above just counts. The finished run shows that the sheet's page was
  // closed without the test popping it.
  EXPECT_TRUE(run->done);
}

TEST(SheetPullToClose, AreaTornDownWhileWatchedIsSafe) {
  // The viewport's last events reach the filter after the area's own destructor ran.
  auto* area = new QScrollArea;
  // Watched through a QPointer, because the object is expected to be destroyed together with the
  // area and may not be read afterwards.
  QPointer<QObject> pull = new SheetPullToClose(area);
  area->resize(200, 200);
  area->show();
  settle();
  delete area;
  EXPECT_TRUE(pull.isNull()) << "the watcher goes with its area";
  settle();  // late events of the torn-down viewport find nothing to call
}

TEST(PageTurn, TransformAndLabels) {
  // A difference of 0.003 page counts as no movement, so the page is drawn without any transform.
  const PageTurnTransform same = pageTurnTransform(5, 5.003);
  EXPECT_TRUE(same.identity);
  // The shift follows the first argument minus the second, clamped to -1..1. Here 6 - 5 = 1 gives
  // dx -26; below, 0 - 9 = -9 becomes -1 and gives dx 26.
  const PageTurnTransform next = pageTurnTransform(6, 5);
  EXPECT_DOUBLE_EQ(next.dx, -26);
  EXPECT_DOUBLE_EQ(next.dy, 8);
  EXPECT_DOUBLE_EQ(next.scale, 0.93);
  EXPECT_DOUBLE_EQ(next.opacity, 0.45);
  const PageTurnTransform far = pageTurnTransform(0, 9);
  EXPECT_DOUBLE_EQ(far.dx, 26) << "clamped to one page";
  EXPECT_EQ(pageTurnLabels(366).size(), 1u);
  // Between two pages both labels are shown, each with its page minus the position: 365 - 365.25 =
  // -0.25 and 366 - 365.25 = 0.75. A whole position such as 366 gives a single label.
  const auto between = pageTurnLabels(365.25);
  ASSERT_EQ(between.size(), 2u);
  EXPECT_EQ(between[0].first, 365);
  EXPECT_DOUBLE_EQ(between[0].second, -0.25);
  EXPECT_DOUBLE_EQ(between[1].second, 0.75);
  PageTurnLabel label(366, [](int p) { return QString::number(p); });
  EXPECT_EQ(label.shown().front().first, QStringLiteral("366")) << "the fallback page until the pager lays out";
  QStringList built;
  PageTurnLabel strip(0, [](int p) { return QStringLiteral("Day %1").arg(p); },
                      [&](const QString& t, double shift) {
                        built << QStringLiteral("%1@%2").arg(t).arg(shift);
                        return new QLabel(t);
                      });
  // The constructor has already built the label for page 0. Clearing the list leaves just what
  // setPage() builds.
  built.clear();
  strip.setPage(2.5);
  EXPECT_EQ(built, (QStringList{QStringLiteral("Day 2@-0.5"), QStringLiteral("Day 3@0.5")}));
  EXPECT_EQ(strip.findChildren<QLabel*>().size(), 2);
  strip.setPage(3);
  // The count is taken without running the event loop in between, so the labels of 2.5 must leave
  // the strip inside setPage() and not through a deferred delete.
  EXPECT_EQ(strip.findChildren<QLabel*>().size(), 1);
}

// A title too long for the strip stays on one line, drawn smaller rather than cut: its
// glyphs come out shorter than a title that fits, and no ellipsis takes their place.
TEST(PageTurn, ALongTitleIsDrawnSmallerToFitItsStrip) {
  const auto inkHeight = [](const QString& title) {
    PageTurnLabel label(0, [title](int) { return title; });
    label.resize(150, 44);
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background. Otherwise every pixel would be opaque
    // and the whole image would count as ink.
    label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    int top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top;
  };
  const struct {
    QString title;
    bool shrinks;
  } cases[] = {
      {QStringLiteral("HIH"), false},
      {QStringLiteral("HIH HIH HIH HIH HIH"), true},
      {QStringLiteral("HIH HIH HIH HIH HIH HIH HIH"), true},
  };
  const int full = inkHeight(QStringLiteral("HIH"));
  // The reference title must have left ink, or the comparisons below would have nothing to measure
  // against.
  ASSERT_GT(full, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    if (c.shrinks) {
      EXPECT_LT(inkHeight(c.title), full);
    } else {
      EXPECT_EQ(inkHeight(c.title), full);
    }
  }
}

// While the page moves the child is drawn once and its picture moved; a change of the
// child (its rows, its scroll position, or one its owner announces) draws it again.
TEST(PageTurn, AMovingPageRedrawsItsChildOnlyWhenTheChildChanges) {
  // Fills every row with one flat colour and counts the calls, so a test can tell both whether the
  // list was painted and with which colour. Eight rows of 60 px make 480 px in a view 240 px high,
  // which leaves room to scroll by 30.
  struct Fill : QStyledItemDelegate {
    QColor colour = Qt::red;
    int paints = 0;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex&) const override {
      // Qt declares paint() const, so the counter has to be raised through a const_cast.
      ++const_cast<Fill*>(this)->paints;
      p->fillRect(o.rect, colour);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {200, 60}; }
  };
  QWidget window;
  window.resize(240, 240);
  QStringListModel model(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                     QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h")});
  auto* view = new QListView;
  view->setModel(&model);
  auto* fill = new Fill(view);
  view->setItemDelegate(fill);
  auto* turn = new PageTurn(0, 0, view, &window);
  turn->setGeometry(0, 0, 240, 240);
  window.show();
  settle();
  // Sets the counter to 0 before grabbing, so fill->paints afterwards holds the paints this one
  // grab caused.
  const auto centre = [&] {
    fill->paints = 0;
    return turn->grab().toImage().pixelColor(120, 120);
  };
  // Compares channels with a margin of 60 instead of an exact colour, because a page in mid-turn
  // is drawn partly transparent and mixes with what is behind it.
  const auto reddish = [](const QColor& c) { return c.red() > c.blue() + 60; };
  const auto bluish = [](const QColor& c) { return c.blue() > c.red() + 60; };

  turn->setPage(0.5);
  EXPECT_TRUE(reddish(centre()));
  EXPECT_GT(fill->paints, 0);
  turn->setPage(0.6);
  EXPECT_TRUE(reddish(centre()));
  EXPECT_EQ(fill->paints, 0) << "an unchanged child is not drawn again while the page moves";

  struct Case {
    const char* what;
    QColor colour;
    std::function<void()> change;
  };
  // The colours alternate, starting from the red picture already taken, so a picture kept from the
  // case before shows the wrong colour.
  const Case cases[] = {
      {"a row changed", Qt::blue, [&] { model.setData(model.index(2), QStringLiteral("c2")); }},
      {"a row came", Qt::red, [&] { model.insertRows(0, 1); }},
      {"scrolled", Qt::blue, [&] { view->verticalScrollBar()->setValue(30); }},
      {"the owner's refresh", Qt::red, [&] { turn->refresh(); }},
      {"resized", Qt::blue, [&] { turn->resize(230, 240); }},
  };
  for (const Case& c : cases) {
    // Setting the delegate's colour tells the view nothing. The redraw has to come from the change
    // made next.
    fill->colour = c.colour;
    fill->paints = 0;
    c.change();
    settle();
    // The child may be painted during settle() or during the grab. The first count is saved here
    // because centre() sets the counter to 0, and the two are added.
    const int before = fill->paints;
    const QColor seen = centre();
    EXPECT_GT(before + fill->paints, 0) << c.what;
    EXPECT_TRUE(c.colour == Qt::blue ? bluish(seen) : reddish(seen)) << c.what << " " << seen.name().toStdString();
  }
  turn->setPage(0.0);
  fill->colour = Qt::red;
  view->viewport()->update();
  settle();
  EXPECT_TRUE(reddish(centre())) << "at rest the child is drawn as it is";
}


// A divider made in one theme is drawn in the other's line colour once the theme changes
// while its page is open.
TEST(ThinDivider, TakesTheLineColourOfTheThemeInForce) {
  QWidget page;
  QFrame* line = thinDivider(&page, QStringLiteral("divider"));
  line->setFixedWidth(40);
  // Samples the middle of the 40 px line in row 0, the sole row of a divider 1 px high.
  const auto drawn = [&] {
    QImage img(line->size(), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    line->render(&img);
    return QColor(img.pixel(20, 0)).rgb();
  };
  EXPECT_EQ(drawn(), sky().line.rgb());
  const QRgb light = drawn();
  {
    // The dark theme holds for this block; when the scope ends the earlier one is back in force,
    // and the same divider has to return to its first colour.
    test::ThemeScope dark(true);
    EXPECT_EQ(drawn(), sky().line.rgb());
    // The two themes must differ in line colour, or an unchanged divider would pass as well.
    EXPECT_NE(drawn(), light);
  }
  EXPECT_EQ(drawn(), light);
  EXPECT_EQ(line->height(), 1);
}

TEST(SearchClearButton, FollowsTheFieldAndClearsBeforeCallingBack) {
  QWidget host;
  auto* field = new QLineEdit(&host);
  // A starting value the field never holds, so a callback that was not called can be told from one
  // that saw an empty field.
  QString seen = QStringLiteral("unset");
  // The callback reads the field when it is called. It sees an empty text just when the button
  // clears the field first.
  auto* clear = new SearchClearButton(field, [&] { seen = field->text(); }, &host);
  host.show();
  EXPECT_FALSE(clear->isVisible());
  field->setText(QStringLiteral("ali"));
  EXPECT_TRUE(clear->isVisible());
  test::click(clear, {10, 10});
  EXPECT_EQ(seen, QString());
  EXPECT_FALSE(clear->isVisible());
  field->setText(QStringLiteral("x"));
  field->clear();  // cleared by another part of the screen
  EXPECT_FALSE(clear->isVisible());
}

TEST(KeyboardInsetHeal, FocusHelpers) {
  QWidget host;
  auto* field = new QLineEdit(&host);
  auto* label = new QLabel(QStringLiteral("x"), &host);
  label->setFocusPolicy(Qt::StrongFocus);
  host.show();
  host.activateWindow();
  field->setFocus();
  settle();
  // The focus checks mean nothing unless the window became active and the field took the focus, so
  // the test stops here otherwise.
  ASSERT_EQ(QApplication::focusWidget(), field);
  EXPECT_TRUE(KeyboardInsetHeal::editableHasFocus());
  // The field keeps the focus but can no longer be typed into, so it does not count as editable.
  // unfocusForNavigation() takes the focus away from it all the same.
  field->setReadOnly(true);
  EXPECT_FALSE(KeyboardInsetHeal::editableHasFocus());
  KeyboardInsetHeal::unfocusForNavigation();
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

// Every icon the code names resolves to exactly one file: a vendored one, or one drawn
// for the program where the set has none (never both).
TEST(IconRegistry, EveryIconNameInTheCodeResolves) {
  // Finds quoted names made of a style, a slash and a base name, such as "round/close". Capture 1
  // is the name without its quotes. A name put together at run time does not match and is not
  // checked.
  static const QRegularExpression ref(QStringLiteral("\"((filled|outlined|round)/([a-z0-9_]+))\""));
  QSet<QString> names;
  QDirIterator it(QStringLiteral(QIRVANE_SOURCE_DIR "/src/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (auto m = ref.globalMatch(text); m.hasNext();) names.insert(m.next().captured(1));
  }
  // With a wrong source folder the set would be empty and the loop below would pass without
  // checking anything.
  ASSERT_FALSE(names.isEmpty());
  for (const QString& n : names) {
    EXPECT_TRUE(IconRegistry::has(n)) << n.toStdString();
    const QString base = n.section(QLatin1Char('/'), 1);
    // Every style is tried in both folders, but a file counts just when the style is the name's
    // own. For "round/close" the sum is 0 when neither folder has it, 1 when one has it and 2 when
    // both do.
    int files = 0;
    for (const char* folder : {"/vendor/material-icons/", "/src/app/core/theme/own_icons/"})
      for (const char* style : {"filled", "outlined", "round"})
        files += QFile::exists(QStringLiteral(QIRVANE_SOURCE_DIR) + QLatin1String(folder) + QLatin1String(style) +
                               QLatin1Char('/') + base + QStringLiteral(".svg")) &&
                 n.startsWith(QLatin1String(style) + QLatin1Char('/'));
    EXPECT_EQ(files, 1) << n.toStdString();
  }
  // has() refuses a name without a file and also a bare name without its style.
  EXPECT_FALSE(IconRegistry::has(QStringLiteral("round/no_such_icon")));
  EXPECT_FALSE(IconRegistry::has(QStringLiteral("close")));
  const QImage img = IconRegistry::pixmap(QStringLiteral("round/close"), 24, Qt::red).toImage();
  EXPECT_EQ(img.pixelColor(12, 12).red(), 255) << "drawn in the asked colour";
}

}  // namespace
}  // namespace qirvane
