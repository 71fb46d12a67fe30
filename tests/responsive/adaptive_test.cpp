/*
 * Checks how the interface adapts to width, first through pure functions that turn widths into a
 * window class, a sheet placement or a split, then through real widgets shown on screen. Opening a
 * panel or sheet returns a slot, and the tests follow it to see when the panel ended and with what
 * result. Animations finish at once by default, so geometry can be read right after an open or a
 * close. Tests of the movement itself switch animations on for a scope and set the animation's
 * time by hand instead of waiting.
 */
#include <gtest/gtest.h>

#include "../shell/qt_print.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "core/nav/app_router.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/util/animation_speed.h"
#include "support/await.h"
#include "support/event_wait.h"

using namespace qirvane;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Each lower bound belongs to the wider class: 600 is already medium and 1100 already expanded.
// NaN must give compact; every ordered comparison with NaN is false, so the order and direction of
// the width checks decide where it ends up.
TEST(WindowClasses, ByWidth) {
  EXPECT_EQ(windowClassForWidth(599.5), WindowClass::compact);
  EXPECT_EQ(windowClassForWidth(600), WindowClass::medium);
  EXPECT_EQ(windowClassForWidth(1099), WindowClass::medium);
  EXPECT_EQ(windowClassForWidth(1100), WindowClass::expanded);
  EXPECT_EQ(windowClassForWidth(std::nan("")), WindowClass::compact);
  EXPECT_EQ(windowClassText(WindowClass::medium), QStringLiteral("WindowClass.medium"));
}

// A window under 600 gets a bottom sheet whatever the host width. Above that, the intent sets the
// panel width (460 for forms and pickers, 380 for menus) and the host must be wide enough to dock
// it. Both thresholds leave the same room beside the panel: 1040 - 460 and 960 - 380 are each 580.
// With no host, or when asked from inside the panel, the sheet floats.
TEST(AppSheet, ContainerByWidth) {
  struct Case {
    double window;
    SheetIntent intent;
    std::optional<double> host;
    bool inPanel;
    SheetPlacement expected;
  };
  const Case cases[] = {
      {599, SheetIntent::form, 1040, false, {SheetContainer::bottomSheet, 0}},
      {599, SheetIntent::menu, std::nullopt, false, {SheetContainer::bottomSheet, 0}},
      {1280, SheetIntent::form, 1040, false, {SheetContainer::docked, 460}},
      {1280, SheetIntent::form, 1039, false, {SheetContainer::floating, 460}},
      {1280, SheetIntent::picker, 1039, false, {SheetContainer::floating, 460}},
      {1280, SheetIntent::menu, 960, false, {SheetContainer::docked, 380}},
      {1280, SheetIntent::menu, 959, false, {SheetContainer::floating, 380}},
      {1280, SheetIntent::form, std::nullopt, false, {SheetContainer::floating, 460}},
      {1280, SheetIntent::form, kInf, false, {SheetContainer::docked, 460}},  // not laid out yet
      {1280, SheetIntent::form, 1600, true, {SheetContainer::floating, 460}},  // from inside the docked panel
      {600, SheetIntent::form, 1040, false, {SheetContainer::docked, 460}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    EXPECT_EQ(placeSheet(c.window, c.intent, c.host, c.inPanel), c.expected);
  }
}

// The first argument alone settles the first flag, which turns on at 772, and the number, which
// goes from 372 to 400 at 1100. The second flag needs the second argument to reach its limit as
// well: 800 with 771 leaves it off.
TEST(MasterDetail, SplitDecision) {
  struct Case {
    double r, m;
    MasterDetailLayout expected;
  };
  const Case cases[] = {
      {771, 771, {false, false, 372}}, {772, 772, {true, true, 372}},   {1099, 1099, {true, true, 372}},
      {1100, 1100, {true, true, 400}}, {1100, 620, {true, false, 400}}, {800, 771, {true, false, 372}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(masterDetailLayout(c.r, c.m), c.expected);
  }
}

// Animations run for the scope (they finish at once elsewhere in the tests).
struct LiveAnimations {
  // The setting is global, so it is restored in the destructor, which also runs when a failed
  // ASSERT returns early. It goes back to true and not to a remembered value, so two of these
  // scopes must not overlap.
  LiveAnimations() { AnimationSpeed::setInstant(false); }
  ~LiveAnimations() { AnimationSpeed::setInstant(true); }
  // A copy would turn instant animations back on when destroyed, while the first scope still needs
  // them running.
  LiveAnimations(const LiveAnimations&) = delete;
  LiveAnimations& operator=(const LiveAnimations&) = delete;
};

// A host window with a dock host around a content widget.
struct DockFixture {
  // Declared by value, so it goes with the fixture and takes the host, its child, along. The raw
  // pointers below are not to be deleted by a test.
  QWidget window;
  DockPanelHost* host;
  QWidget* content;
  explicit DockFixture(int width) {
    // The host starts 236 pixels in from the left, so the window is wider than the host: for 1100
    // the window is 1336. A test that mixed up the two widths would then fail.
    window.resize(width + 236, 800);
    host = new DockPanelHost(&window);
    content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    host->setContent(content);
    host->setGeometry(236, 0, width, 800);
    window.show();
    // Lets the show and resize events arrive before a test reads any geometry.
    QApplication::processEvents();
  }
};

// Builds a form whose button pops the navigation stack with the given value. The stack is looked
// up on the click, not here, because the form has no parent yet while it is being built. The value
// is captured by copy, and passing the form as context drops the connection when the form goes.
QWidget* closingForm(const QVariant& value) {
  auto* w = new QWidget;
  auto* b = new QPushButton(QStringLiteral("save"), w);
  b->setObjectName(QStringLiteral("save"));
  QObject::connect(b, &QPushButton::clicked, w, [w, value] { NavStack::of(w)->pop(value); });
  return w;
}

TEST(DockPanelHost, OpensNarrowsClosesAndReportsResults) {
  DockFixture f(1100);
  EXPECT_EQ(f.host->hostWidth(), 1100);
  auto slot = openAppSheet(f.content, [] { return closingForm(QStringLiteral("saved")); });
  ASSERT_TRUE(f.host->isOpen());
  EXPECT_EQ(f.host->panelWidth(), 460);
  // The content gives up the panel's width and 20 pixels more, which leaves 620.
  EXPECT_EQ(f.content->width(), 1100 - 460 - 20);
  // Were it to report the remaining 620 instead, placeSheet would see less than the 1040 a form
  // needs and answer floating while a panel is open.
  EXPECT_EQ(f.host->hostWidth(), 1100);  // the full width, whatever the panel takes
  QWidget* panelContent = f.host->panelStack()->top();
  EXPECT_TRUE(f.host->ownsContext(panelContent));
  EXPECT_FALSE(f.host->ownsContext(f.content));

  // Popping the panel's only page ends the panel: the slot gets the value and the content takes
  // back the full width within the click.
  QTest::mouseClick(panelContent->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
  ASSERT_TRUE(slot->isDone());
  EXPECT_EQ(slot->result().value, QVariant(QStringLiteral("saved")));
  EXPECT_FALSE(f.host->hasPanel());
  EXPECT_EQ(f.content->width(), 1100);
  // Closing with nothing open is allowed and gives an empty optional.
  EXPECT_FALSE(f.host->close().has_value());
}

// Being replaced counts as an ordinary close without a value, not as a cancellation. The first
// slot is settled by the time the second open returns.
TEST(DockPanelHost, ASecondOpenReplacesTheFirstWithNoValue) {
  DockFixture f(1100);
  auto first = f.host->open([] { return new QWidget; }, 460);
  auto second = f.host->open([] { return new QWidget; }, 380);
  ASSERT_TRUE(first->isDone());
  EXPECT_FALSE(first->result().hasValue());
  EXPECT_FALSE(first->result().cancelled);
  EXPECT_FALSE(second->isDone());
  EXPECT_TRUE(f.host->isOpen());  // the old panel's exit request is ignored
  EXPECT_EQ(f.host->panelWidth(), 380);
}

// A panel that replaces an open one cross-fades with it: the old one's picture fades
// out where it stood while the new one fades in from 3 % of its width to the right,
// and at the end only the new one stands, at its place.
TEST(DockPanelHost, AReplacingPanelCrossFadesWithTheOldOne) {
  DockFixture f(1100);
  // Opened while animations are still instant, so the card is already at rest when its geometry is
  // taken as the reference for both panels.
  f.host->open([] { return new QLabel(QStringLiteral("first")); }, 460);
  QApplication::processEvents();
  QWidget* slot = f.host->findChild<QWidget*>(QStringLiteral("dockSlot"));
  ASSERT_TRUE(slot);
  const QRect resting = slot->findChild<QWidget*>(QStringLiteral("panelCard"))->geometry();
  LiveAnimations live;
  f.host->open([] { return new QLabel(QStringLiteral("second")); }, 460);
  auto* leaving = slot->findChild<QLabel*>(QStringLiteral("dockLeaving"));
  ASSERT_TRUE(leaving) << "the old panel stays in sight while it fades";
  EXPECT_EQ(f.host->reveal(), 1.0) << "the slot stays open";
  EXPECT_EQ(leaving->geometry(), resting);
  auto* fade = slot->findChild<QVariantAnimation*>(QStringLiteral("dockCrossFade"));
  ASSERT_TRUE(fade);
  EXPECT_EQ(fade->duration(), DockPanelStyle{}.crossFadeMs);
  QWidget* incoming = nullptr;
  // The object name may match more than one card during the change, so the new card is told apart
  // by its label text.
  for (auto* card : slot->findChildren<QWidget*>(QStringLiteral("panelCard")))
    if (card->findChild<QLabel*>() && card->findChild<QLabel*>()->text() == QStringLiteral("second")) incoming = card;
  ASSERT_TRUE(incoming);
  // Setting the time by hand puts the fade at an exact point without depending on the clock. At
  // the start the new card stands 0.03 * 460 = 13.8, rounded to 14 pixels, right of its resting
  // place.
  fade->setCurrentTime(0);
  EXPECT_EQ(incoming->x(), resting.x() + int(std::lround(0.03 * 460)));
  // A widget without an opacity effect is drawn fully opaque, so it counts as 1.0.
  const auto opacityOf = [](QWidget* w) {
    auto* fx = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return fx ? fx->opacity() : 1.0;
  };
  EXPECT_DOUBLE_EQ(opacityOf(incoming), 0.0);
  EXPECT_DOUBLE_EQ(opacityOf(leaving), 1.0);
  fade->setCurrentTime(fade->duration() / 2);
  for (QWidget* w : {incoming, static_cast<QWidget*>(leaving)}) {
    EXPECT_GT(opacityOf(w), 0.0);
    EXPECT_LT(opacityOf(w), 1.0);
  }
  EXPECT_GT(incoming->x(), resting.x());
  EXPECT_LT(incoming->x(), resting.x() + int(std::lround(0.03 * 460)));
  // A QPointer turns null when its object is deleted, which makes the removal of the old picture
  // visible. Deletion through deleteLater waits for a DeferredDelete event, and as no event loop
  // runs here the test delivers those events itself.
  QPointer<QLabel> picture = leaving;
  fade->setCurrentTime(fade->duration());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(picture);
  EXPECT_EQ(incoming->geometry(), resting);
  // The effect has to be gone at the end, not merely left at full opacity.
  EXPECT_EQ(incoming->graphicsEffect(), nullptr);
}

// The click goes to the dimming layer, which closes the panel and keeps the click to itself. The
// second click, once the panel is gone, proves that the button does answer when nothing covers it,
// so the zero before it means something.
TEST(DockPanelHost, ClickOnDimmedContentClosesAndDoesNotReachIt) {
  DockFixture f(1100);
  auto* button = new QPushButton(QStringLiteral("content button"), f.content);
  button->setGeometry(10, 10, 100, 30);
  button->show();
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  auto slot = f.host->open([] { return new QWidget; }, 460);
  QTest::mouseClick(f.host->findChild<QWidget*>(QStringLiteral("dockDim")), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(slot->result().hasValue());
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
}

// Each close takes one page off the panel's stack: the first ends only the inner page and its
// slot, the second ends the root page and with it the panel.
TEST(DockPanelHost, PagesPushedInsideThePanelStayInIt) {
  DockFixture f(1100);
  auto slot = f.host->open([] { return new QWidget; }, 460);
  NavStack* nav = f.host->panelStack();
  auto inner = nav->pushPage(new QWidget, QStringLiteral("inner"));
  // A click beside it pops the inner page only.
  f.host->close();
  EXPECT_TRUE(inner->isDone());
  EXPECT_TRUE(f.host->isOpen());
  EXPECT_FALSE(slot->isDone());
  f.host->close();
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(f.host->hasPanel());
}

TEST(AppSheet, FromInsideADockedPanelFloatsOverIt) {
  DockFixture f(1400);
  f.host->open([] { return new QWidget; }, 460);
  QWidget* inPanel = f.host->panelStack()->top();
  // At 1400 the host is wide enough to dock a form, so only the opener's place inside the panel
  // makes this one float. The floating layer is then searched from the window, since it is not
  // part of the dock host.
  auto floating = openAppSheet(inPanel, [] { return new QWidget; });
  EXPECT_TRUE(f.host->isOpen());
  QWidget* overlay = f.window.findChild<QWidget*>(QStringLiteral("floatingPanel"));
  ASSERT_TRUE(overlay);
  // A click on the barrier closes the floating panel with no value; the docked one stays.
  QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 400));
  EXPECT_TRUE(floating->isDone());
  EXPECT_FALSE(floating->result().hasValue());
  EXPECT_TRUE(f.host->isOpen());
}

// Docked and floating panels stand raised: the theme's panel shadow darkens what lies
// right beside the card, and nothing further away.
TEST(AppSheet, PanelsCastTheThemesShadow) {
  DockFixture f(1400);
  f.host->open([] { return new QWidget; }, 460);
  QApplication::processEvents();
  QWidget* slot = f.host->findChild<QWidget*>(QStringLiteral("dockSlot"));
  QWidget* docked = slot->findChild<QWidget*>(QStringLiteral("panelCard"));
  ASSERT_TRUE(slot && docked);
  // Renders the widget and reads one pixel as a grey value. The image is in device pixels, so the
  // point is scaled: at a ratio of 2, (10, 20) is read at (20, 40).
  const auto grayAt = [](QWidget* w, QPoint at) {
    const QImage shot = w->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    return qGray(shot.pixel(int(at.x() * dpr), int(at.y() * dpr)));
  };
  const QPoint besideDocked(docked->x() - 2, docked->y() + 200);
  EXPECT_LT(grayAt(slot, besideDocked), slot->palette().color(QPalette::Window).lightness());

  QWidget* inPanel = f.host->panelStack()->top();
  openAppSheet(inPanel, [] { return new QWidget; });
  QApplication::processEvents();
  QWidget* overlay = f.window.findChild<QWidget*>(QStringLiteral("floatingPanel"));
  QWidget* floating = overlay->findChild<QWidget*>(QStringLiteral("panelCard"));
  ASSERT_TRUE(floating);
  // Three points on one line to the left of the card: 3 pixels away must be darker than 60, and 60
  // must equal 200, so the shadow has faded out by then. They are compared with each other because
  // the layer may tint the whole background.
  const int y = floating->y() + 300;
  EXPECT_LT(grayAt(overlay, QPoint(floating->x() - 3, y)), grayAt(overlay, QPoint(floating->x() - 60, y)));
  EXPECT_EQ(grayAt(overlay, QPoint(floating->x() - 60, y)), grayAt(overlay, QPoint(floating->x() - 200, y)));
}

// At 390 the window is below 600, so the same call that docks or floats elsewhere gives a bottom
// sheet, and the form's value comes back through the slot in the same way.
TEST(AppSheet, NarrowWindowsGetABottomSheet) {
  QWidget window;
  window.resize(390, 844);
  auto* opener = new QWidget(&window);
  window.show();
  auto slot = openAppSheet(opener, [] { return closingForm(7); });
  QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("bottomSheet"));
  ASSERT_TRUE(sheet);
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
  EXPECT_EQ(slot->result().value, QVariant(7));
}

TEST(AppSheet, BottomSheetsShowTheHandleAskedForAndRiseFromTheLowerEdge) {
  // Each pass has a window of its own, so the search for the handle cannot find one from the pass
  // before.
  for (const bool handle : {true, false}) {
    SCOPED_TRACE(handle ? "with a handle" : "without a handle");
    QWidget window;
    window.resize(390, 844);
    auto* opener = new QWidget(&window);
    window.show();
    SheetOptions options;
    options.showDragHandle = handle;
    auto slot = openAppSheet(opener, [] { return closingForm(7); }, options);
    QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("bottomSheet"));
    ASSERT_TRUE(sheet);
    QApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("sheetDragHandle")) != nullptr, handle);
    // Rounded at the top corners, square at the bottom ones.
    auto* card = sheet->findChild<QWidget*>(QStringLiteral("panelCard"));
    ASSERT_TRUE(card);
    // The image starts transparent and the card is rendered without its window background, so a
    // pixel the card leaves unpainted keeps an alpha below 255. That is how the cut-away top
    // corner is told from the filled bottom ones.
    QImage shot(card->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    card->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const auto at = [&](int x, int y) { return shot.pixelColor(x, y); };
    EXPECT_LT(at(1, 1).alpha(), 255);
    EXPECT_EQ(at(1, card->height() - 2).alpha(), 255);
    EXPECT_EQ(at(card->width() - 2, card->height() - 2).alpha(), 255);
  }
}

// A bottom sheet grows with its content up to the share of the window its opener
// allows (90 % unless it asks for less), and no further.
TEST(AppSheet, BottomSheetsStopAtTheOpenersHeightShare) {
  // The cap is the share of the 844 pixel window, cut down to whole pixels: 0.9 gives 759, 0.86
  // gives 725 and 0.88 gives 742.
  struct Case {
    std::optional<double> share;
    int contentHeight;
    int wantHeight;  // 0: its own height, below the cap
  };
  const Case cases[] = {
      {std::nullopt, 2000, int(844 * 0.9)},
      {0.86, 2000, int(844 * 0.86)},
      {0.88, 2000, int(844 * 0.88)},
      {0.86, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.share ? c.share.value() : 0.0);
    QWidget window;
    window.resize(390, 844);
    auto* opener = new QWidget(&window);
    window.show();
    SheetOptions options;
    // Left untouched when the case has no share, so that the first row tests the default.
    if (c.share) options.maxHeight = *c.share;
    const int tall = c.contentHeight;
    auto slot = openAppSheet(
        opener,
        [tall] {
          auto* w = new QWidget;
          auto* column = new QVBoxLayout(w);
          column->setContentsMargins(0, 0, 0, 0);
          // Plain spacing gives the form its wanted height without any child widgets.
          column->addSpacing(tall);
          return w;
        },
        options);
    QWidget* sheet = window.findChild<QWidget*>(QStringLiteral("bottomSheet"));
    ASSERT_TRUE(sheet);
    auto* card = sheet->findChild<QWidget*>(QStringLiteral("panelCard"));
    ASSERT_TRUE(card);
    if (c.wantHeight > 0) {
      EXPECT_EQ(card->height(), c.wantHeight);
    } else {
      // Only a range is checked, as the card may add some height around the content. The share can
      // be dereferenced because the row that takes this branch sets one.
      EXPECT_GE(card->height(), c.contentHeight);
      EXPECT_LT(card->height(), int(844 * *c.share));
    }
  }
}

// Floating panels and bottom sheets leave as they came, in reverse: the card slides
// away and fades with the dim, clicks reach the screen below at once, and the layer is
// gone when the movement ends.
TEST(AppSheet, SheetsLeaveWithTheirOpeningInReverse) {
  struct Case {
    const char* layer;
    int width;
  };
  // The width picks the container: with no dock host, 1200 gives a floating panel and 390 a bottom
  // sheet.
  for (const Case& c : {Case{"floatingPanel", 1200}, Case{"bottomSheet", 390}}) {
    SCOPED_TRACE(c.layer);
    QWidget window;
    window.resize(c.width, 800);
    auto* opener = new QWidget(&window);
    window.show();
    auto slot = openAppSheet(opener, [] { return closingForm(3); });
    QPointer<QWidget> layer = window.findChild<QWidget*>(QLatin1String(c.layer));
    ASSERT_TRUE(layer);
    const QRect resting = layer->findChild<QWidget*>(QStringLiteral("panelCard"))->geometry();
    // Starts after the sheet has opened at once and its resting place is known, so that only the
    // exit is animated. It ends with the loop body, and the next pass opens instantly again.
    LiveAnimations live;
    QTest::mouseClick(layer->findChild<QPushButton*>(QStringLiteral("save")), Qt::LeftButton);
    // The result is delivered on the click, without waiting for the exit to finish.
    ASSERT_TRUE(slot->isDone());
    EXPECT_EQ(slot->result().value, QVariant(3));
    // Delivers pending deletions now, so a layer already marked for deletion would vanish and fail
    // the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(layer) << "the layer stays while it leaves";
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* leaving = layer->findChild<QLabel*>(QStringLiteral("sheetLeaving"));
    auto* exit = layer->findChild<QVariantAnimation*>(QStringLiteral("sheetExit"));
    ASSERT_TRUE(leaving && exit);
    EXPECT_EQ(exit->easingCurve(), emphasizedAccelerate());
    EXPECT_EQ(exit->duration(), FloatingPanelStyle{}.transitionMs);
    // One millisecond short of the end, because the end itself removes the layer. By then the card
    // must have moved down by more than half its height, or sideways by more than a fifth of its
    // width.
    exit->setCurrentTime(exit->duration() - 1);
    if (c.width < 600) {
      EXPECT_GT(leaving->y(), resting.y() + resting.height() / 2);  // down towards the lower edge
    } else {
      EXPECT_GT(leaving->x(), resting.x() + resting.width() / 5);  // towards the end side
    }
    exit->setCurrentTime(exit->duration());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(layer);
  }
}

TEST(AppSheet, AwaitersOfADestroyedSheetGetCancelled) {
  // Created on the heap so that the test can destroy it while the sheet is open. The slot is held
  // separately and outlives the window.
  auto* window = new QWidget;
  window->resize(390, 844);
  window->show();
  auto slot = openAppSheet(window, [] { return new QWidget; });
  delete window;
  // The awaiter is told in a later event, so its code never runs while the widgets are half
  // destroyed. Unlike a replaced panel, this result is marked as cancelled.
  EXPECT_FALSE(slot->isDone());  // never inside the destruction
  QCoreApplication::processEvents();
  ASSERT_TRUE(slot->isDone());
  EXPECT_TRUE(slot->result().cancelled);
}

TEST(MasterDetailHost, SelectionSurvivesTheSplitTurningOff) {
  QWidget window;
  window.resize(1200, 700);
  // Counts how often a detail pane is built, which shows whether opening the same route again
  // reuses the pane.
  int builds = 0;
  auto* host = new MasterDetailHost(new QWidget, [&](const std::optional<QString>& r) {
    ++builds;
    return new QLabel(r.value_or(QStringLiteral("none")));
  }, &window);
  host->setGeometry(0, 0, 1200, 700);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(inSplit(host->master()));
  EXPECT_EQ(host->detail()->property("detailKey").toString(), QStringLiteral("__empty__"));
  openDetail(host->master(), QStringLiteral("/ledger/k1"));
  EXPECT_EQ(selectedDetailRoute(host->master()), QStringLiteral("/ledger/k1"));
  const int afterFirst = builds;
  openDetail(host->master(), QStringLiteral("/ledger/k1"));  // the same route keeps its pane
  EXPECT_EQ(builds, afterFirst);
  // 700 is below the 772 needed for a split, so the detail side goes away, but the selected route
  // must be kept for the return to 1200.
  host->resize(700, 700);
  EXPECT_FALSE(inSplit(host->master()));
  host->resize(1200, 700);
  EXPECT_EQ(host->selectedRoute(), QStringLiteral("/ledger/k1"));
  EXPECT_TRUE(host->detail()->isVisible());
}

TEST(DeskPage, CompactWindowsAddNoInsets) {
  QWidget window;
  window.resize(500, 600);
  auto* child = new QWidget;
  auto* page = new DeskPage(child, 720, &window);
  page->setGeometry(0, 0, 500, 600);
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 500, 600));
  window.resize(1400, 600);
  // The page is in no layout, so it has to be resized along with the window. At 1400 the child
  // stops at 720 wide and is centred, with 340 on each side.
  page->setGeometry(0, 0, 1400, 600);
  QApplication::processEvents();
  EXPECT_EQ(child->width(), 720);
  EXPECT_EQ(child->x(), (1400 - 720) / 2);
}

}  // namespace

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "features/common/kit/highlight_pulse.h"

namespace {

TEST(DockPanelHost, EscapeInsideThePanelClosesIt) {
  DockFixture f(1100);
  auto slot = f.host->open([] {
    auto* w = new QWidget;
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
  }, 460);
  QWidget* content = f.host->panelStack()->top();
  // The key goes to the widget inside the panel, so the panel must handle Escape coming from its
  // content. With a single page on the stack, that closes the whole panel.
  QTest::keyClick(content, Qt::Key_Escape);
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(f.host->hasPanel());
}

TEST(ScrollToFocus, BringsALateRowIntoView) {
  QWidget window;
  window.resize(400, 300);
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 400, 300);
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  QPointer<QWidget> target;
  // Row 45 starts at least 45 * 40 = 1800 pixels down, far outside the 300 pixel viewport, so it
  // cannot be seen without scrolling.
  for (int i = 0; i < 60; ++i) {
    auto* row = new QLabel(QStringLiteral("row %1").arg(i));
    row->setFixedHeight(40);
    if (i == 45) target = row;
    l->addWidget(row);
  }
  area->setWidget(list);
  window.show();
  bool asked = false;
  // The target is handed over as a function to be asked for it, not as a widget, which allows for
  // rows that appear late. The QPointer makes the answer null if the row is deleted.
  scrollToFocus([&]() -> QWidget* {
    asked = true;
    return target;
  });
  EXPECT_TRUE(test::waitFor([&] { return area->verticalScrollBar()->value() > 0; }, 2000));
  EXPECT_TRUE(asked);
  const int y = target->mapTo(area->viewport(), QPoint(0, 0)).y();
  // The expected place is 0.3 * 260 = 78, and the wide tolerance accepts 18 to 138.
  EXPECT_NEAR(y, 0.3 * (300 - 40), 60);  // about 30 % down the viewport
}

}  // namespace
