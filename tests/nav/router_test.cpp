/*
 * Drives the shared AppRouter against real widgets and checks what ends up on the stack, how it is
 * laid out and what the code awaiting a page receives. A RouterFixture starts each router test on
 * /login, so index 0 is the root page and a push lands at index 1. Results are read in two ways:
 * from the slot that pushLocation returns, or through a coroutine that awaits push. Screens are
 * registered on the fixture's container before they are navigated to; paths without one show a
 * title page. Router view, guard verdict and animation speed outlive a single test, so whatever
 * changes them puts them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QToolButton>

#include "../shell/qt_print.h"
#include "core/nav/app_router.h"
#include "core/util/animation_speed.h"
#include "core/nav/route_guard.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/common/kit/form_aids.h"
#include "support/await.h"

using namespace qirvane;

namespace {

// A window of one boot (its container set on the window) with the router's root
// stack, on a given width.
struct RouterFixture {
  // Declared before the window so that it is destroyed after it: pages are built with a reference
  // to this container and die with the window.
  ProviderContainer container;
  QWidget window;
  // Owned by the window through Qt parenting, hence no delete here.
  NavStack* stack;
  explicit RouterFixture(int width = 1280) {
    // The container goes on the window before any page exists, because a screen may look it up
    // through its parents while it is being constructed.
    setProviderContainer(&window, &container);
    window.resize(width, 800);
    stack = new NavStack(&window);
    stack->setGeometry(0, 0, width, 800);
    AppRouter::instance().setView(stack);
    window.show();
    AppRouter::instance().go(QStringLiteral("/login"));
  }
  // The router outlives the fixture. This body runs before the members are destroyed, so the
  // router lets go of the stack while it still exists.
  ~RouterFixture() { AppRouter::instance().setView(nullptr); }
};

// Takes the location by value so the coroutine frame owns it across the suspension. A QCoro task
// starts running when called, so the page is already on the stack when the caller gets the task
// back.
QCoro::Task<QString> pushAndDescribe(QString location) {
  auto pushed = AppRouter::instance().push(location);
  NavResult r = co_await pushed;
  // Cancellation is tested first, which keeps it apart from a page that closed normally without a
  // value: pop("r42") gives "r42", a plain close gives "none".
  co_return r.cancelled ? QStringLiteral("cancelled") : r.value ? r.value->toString() : QStringLiteral("none");
}

TEST(AppRouter, UnbuiltScreensShowTheirTitleAndUnknownPathsTheNotFoundPage) {
  RouterFixture f;
  AppRouter::instance().go(QStringLiteral("/trash"));
  auto* title = f.stack->top()->findChild<QLabel*>(QStringLiteral("pageTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("TrashScreen"));
  AppRouter::instance().go(QStringLiteral("/no/such/place"));
  EXPECT_EQ(f.stack->top()->objectName(), QStringLiteral("notFoundPage"));
  // Three go calls, /login included, still leave one page, since go replaces the stack instead of
  // adding to it.
  EXPECT_EQ(f.stack->count(), 1);
}

// A pushed page of a screen not built yet (or an unknown path) has a way back; the
// root page has none.
TEST(AppRouter, PushedTitlePagesHaveABackControl) {
  RouterFixture f;
  AppRouter::instance().go(QStringLiteral("/trash"));
  auto* rootBack = f.stack->top()->findChild<QToolButton*>(QStringLiteral("pageBack"));
  ASSERT_TRUE(rootBack);
  // isHidden reads the button's own flag, so the answer doesn't depend on whether its ancestors
  // are shown.
  EXPECT_TRUE(rootBack->isHidden());
  for (const QString& location : {QStringLiteral("/learn"), QStringLiteral("/no/such/place")}) {
    AppRouter::instance().pushLocation(location);
    ASSERT_EQ(f.stack->count(), 2) << location.toStdString();
    auto* back = f.stack->top()->findChild<QToolButton*>(QStringLiteral("pageBack"));
    ASSERT_TRUE(back) << location.toStdString();
    EXPECT_FALSE(back->isHidden());
    back->click();
    // Waits through the event loop for the page to leave. The next round expects a count of
    // exactly 2 and so needs this one back at 1.
    QTRY_COMPARE(f.stack->count(), 1);
  }
}

TEST(AppRouter, PushReturnsThePoppedValue) {
  RouterFixture f;
  registerScreen(f.container, QStringLiteral("ReminderFormScreen"), [](const RouteMatch& m, ProviderContainer&, QWidget* parent) {
    // The label's text reports whether the route carried an id: /reminder/new has none, so it
    // reads "new".
    auto* w = new QLabel(m.args.has(QStringLiteral("id")) ? QStringLiteral("edit") : QStringLiteral("new"), parent);
    w->setObjectName(QStringLiteral("reminderForm"));
    return w;
  });
  auto task = pushAndDescribe(QStringLiteral("/reminder/new"));
  ASSERT_EQ(f.stack->count(), 2);
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/reminder/new"));
  EXPECT_EQ(static_cast<QLabel*>(f.stack->top())->text(), QStringLiteral("new"));
  AppRouter::instance().pop(QStringLiteral("r42"));
  EXPECT_EQ(test::await(std::move(task)), QStringLiteral("r42"));
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
}

// A screen that records what it could reach while it was being built.
class ProbeScreen : public QLabel {
 public:
  // Passing the parent to QLabel first is what lets the two lookups in the body work; without a
  // parent there would be nothing to search upwards from.
  ProbeScreen(ProviderContainer& given, QWidget* parent) : QLabel(parent) {
    reached = providerContainerOf(this);
    handed = &given;
    stack = NavStack::of(this);
  }
  ProviderContainer* reached = nullptr;
  ProviderContainer* handed = nullptr;
  NavStack* stack = nullptr;
};

TEST(AppRouter, ScreensAreBuiltWithTheirBootsContainerInsideTheStack) {
  ScreenFactory probe = [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ProbeScreen(c, parent);
  };
  {
    // The inner scope ends the first boot before the next begins. If they overlapped, this
    // fixture's destructor would clear the view that the second one had just set.
    RouterFixture f;
    registerScreen(f.container, QStringLiteral("TrashScreen"), probe);
    AppRouter::instance().pushLocation(QStringLiteral("/trash"));
    auto* page = dynamic_cast<ProbeScreen*>(f.stack->top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->handed, &f.container);
    EXPECT_EQ(page->reached, &f.container);  // parented while it was built
    EXPECT_EQ(page->stack, f.stack);
  }
  // The next boot starts without the old boot's screens.
  RouterFixture next;
  EXPECT_FALSE(hasScreen(next.container, QStringLiteral("TrashScreen")));
  AppRouter::instance().pushLocation(QStringLiteral("/trash"));
  EXPECT_FALSE(dynamic_cast<ProbeScreen*>(next.stack->top()));
  EXPECT_EQ(next.stack->top()->objectName(), QStringLiteral("titlePage"));
}

TEST(AppRouter, AwaitersGetCancelledWhenThePageOrItsOwnerGoes) {
  // Held by pointer so that the test can destroy the whole fixture midway, while an awaiter is
  // still pending.
  auto f = std::make_unique<RouterFixture>();
  auto first = pushAndDescribe(QStringLiteral("/trash"));
  delete f->stack->top();  // the page itself is destroyed
  EXPECT_EQ(test::await(std::move(first)), QStringLiteral("cancelled"));
  auto second = pushAndDescribe(QStringLiteral("/trash"));
  f.reset();  // the whole stack goes
  EXPECT_EQ(test::await(std::move(second)), QStringLiteral("cancelled"));
}

// Awaits the top page of a stack and records whether the stack was still whole
// when the awaiting code went on.
QCoro::Task<> awaitTopPage(QPointer<NavStack> stack, std::shared_ptr<NavResultSlot> slot, QStringList* log) {
  auto waiting = awaitNavResult(slot);
  // The stack is looked at only after this await, so the second log entry describes the moment of
  // resumption. The QPointer turns null once the stack is destroyed.
  NavResult r = co_await waiting;
  *log << (r.cancelled ? QStringLiteral("cancelled") : QStringLiteral("done"));
  *log << (stack ? QStringLiteral("stack alive") : QStringLiteral("stack gone"));
}

TEST(NavStack, AwaitersResumeAfterTheDestructionOnALaterTurn) {
  QStringList log;
  auto* stack = new NavStack;
  stack->pushPage(new QLabel(QStringLiteral("first")), QStringLiteral("first"));
  auto slot = stack->pushPage(new QLabel(QStringLiteral("second")), QStringLiteral("second"));
  auto run = awaitTopPage(stack, slot, &log);
  bool destroying = true;
  bool completedInside = false;
  // Notes whether the slot finished while the delete below was still running; the flag is lowered
  // right after it.
  QObject::connect(slot.get(), &NavResultSlot::finished, [&] { completedInside = destroying; });
  delete stack;
  destroying = false;
  EXPECT_FALSE(completedInside) << "completed inside the destructor";
  // The slot outlives its stack through the shared pointer and is still open here: completion
  // waits for the event loop, so awaiting code never runs against a half-destroyed stack.
  EXPECT_FALSE(slot->isDone());
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(log, (QStringList{QStringLiteral("cancelled"), QStringLiteral("stack gone")}));
}

TEST(AppRouter, BackOnThePageRefusesOrPops) {
  RouterFixture f;
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/trash"));
  EXPECT_TRUE(AppRouter::instance().back());
  EXPECT_TRUE(slot->isDone());
  // Going back yields no value, yet it doesn't count as cancelled; that is kept for pages that are
  // destroyed or redirected.
  EXPECT_FALSE(slot->result().hasValue());
  EXPECT_FALSE(slot->result().cancelled);
  EXPECT_FALSE(AppRouter::instance().back());  // the first page is never popped
}

TEST(AppRouter, PanelRoutesSlideInAsPanelsOnWideWindowsOnly) {
  struct Case {
    int width;
    const char* location;
    bool panel;
    int panelWidth;
  };
  // The 600 and 599 rows pin the breakpoint from both sides. /ledger/k1 at 1280 shows that width
  // alone doesn't make a panel; the route has to be one too.
  const Case cases[] = {
      {600, "/party/new", true, 560}, {599, "/party/new", false, 0},   {1280, "/notifications", true, 480},
      {1280, "/alerts", true, 480},   {1280, "/loan/l1/line/t1", true, 560}, {1280, "/ledger/k1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    RouterFixture f(c.width);
    AppRouter::instance().pushLocation(QString::fromUtf8(c.location));
    EXPECT_EQ(f.stack->isPanel(1), c.panel);
    QWidget* page = f.stack->top();
    if (c.panel) {
      // Panels sit against the right edge at full height: 1280 - 480 puts /notifications at x =
      // 800, and 600 - 560 leaves 40 pixels beside /party/new.
      EXPECT_EQ(page->geometry(), QRect(c.width - c.panelWidth, 0, c.panelWidth, 800));
      EXPECT_TRUE(f.stack->pageAt(0)->isVisible());  // the page beneath stays drawn
    } else {
      EXPECT_EQ(page->geometry(), QRect(0, 0, c.width, 800));
    }
  }
}

TEST(AppRouter, ClickOnTheDimmedAreaClosesThePanel) {
  RouterFixture f(1280);
  QWidget* beneath = f.stack->top();
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=customer"));
  QWidget* barrier = f.stack->findChild<QWidget*>(QStringLiteral("panelBarrier"));
  ASSERT_TRUE(barrier && barrier->isVisible());
  // The panel covers x from 1280 - 560 = 720 onwards, so a click at 100 lands on the barrier.
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(slot->result().hasValue());
  EXPECT_EQ(f.stack->top(), beneath);
  EXPECT_EQ(f.stack->count(), 1);
}

// The panel stands raised over the dimmed page (a shadow darkens the dim along its
// edge), and it leaves with the opening's movement in reverse: slow first, fast last.
TEST(AppRouter, APanelIsLiftedAndLeavesAsItCame) {
  RouterFixture f(1280);
  AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=customer"));
  QApplication::processEvents();
  QWidget* panel = f.stack->top();
  QWidget* barrier = f.stack->findChild<QWidget*>(QStringLiteral("panelBarrier"));
  ASSERT_TRUE(barrier && barrier->isVisible());
  ASSERT_EQ(panel->width(), 560);
  const QImage dim = barrier->grab().toImage();
  const qreal dpr = dim.devicePixelRatio();
  // Image pixels are device pixels, so logical positions are scaled by the ratio first. A lower
  // grey value means darker.
  const auto shade = [&](int x) { return qGray(dim.pixel(int(x * dpr), int(400 * dpr))); };
  const int edge = panel->x();
  // With the edge at 720 this compares x = 718 with x = 660; the next check compares 680 with 520,
  // where the shadow must have faded out entirely.
  EXPECT_LT(shade(edge - 2), shade(edge - 60));    // darker right beside the panel
  EXPECT_EQ(shade(edge - 40), shade(edge - 200));  // the plain dim further away
  // Switched off only after the panel has opened, so that closing is the movement that really runs
  // and can be inspected.
  AnimationSpeed::setInstant(false);
  AppRouter::instance().back();
  QPropertyAnimation* leaving = nullptr;
  for (auto* a : panel->findChildren<QPropertyAnimation*>())
    if (a->state() == QAbstractAnimation::Running) leaving = a;
  ASSERT_TRUE(leaving);
  EXPECT_EQ(leaving->easingCurve().type(), QEasingCurve::InCubic);
  AnimationSpeed::setInstant(true);
  // Jumps to the end so the closing completes without waiting out its duration.
  leaving->setCurrentTime(leaving->duration());
}

// A half-filled form in a panel asks before a click beside it throws the input away,
// as Escape and the back arrow do.
TEST(AppRouter, ClickBesideAHalfFilledFormAsksBeforeClosing) {
  RouterFixture f(1280);
  bool dirty = true;
  // dirty is captured by reference: changing the local later changes what the guard sees, with no
  // need to register again.
  registerScreen(f.container, QStringLiteral("PartyFormScreen"), [&dirty](const RouteMatch&, ProviderContainer&, QWidget* parent) {
    return new DiscardGuard(true, [&dirty] { return dirty; }, new QLabel(QStringLiteral("form")),
                            QStringLiteral("Discard?"), QStringLiteral("You'll lose what you entered here."),
                            QStringLiteral("Discard"), QStringLiteral("Keep editing"), parent);
  });
  QWidget* beneath = f.stack->top();
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=customer"));
  ASSERT_TRUE(qobject_cast<DiscardGuard*>(f.stack->top()));
  // A lambda returning nothing, as ASSERT_TRUE requires. It picks the visible barrier because more
  // than one may carry the name.
  auto clickBeside = [&] {
    QWidget* barrier = nullptr;
    for (QWidget* b : f.stack->findChildren<QWidget*>(QStringLiteral("panelBarrier")))
      if (b->isVisible()) barrier = b;
    ASSERT_TRUE(barrier);
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(100, 100));
    QApplication::processEvents();
  };
  auto answer = [&](const char* button) {
    auto* dialog = f.window.findChild<QDialog*>(QStringLiteral("confirmDialog"));
    ASSERT_TRUE(dialog && dialog->isVisible());
    dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    QApplication::processEvents();
  };
  clickBeside();
  EXPECT_FALSE(slot->isDone()) << "closed without asking";
  answer("confirmNo");  // keep editing
  EXPECT_FALSE(slot->isDone());
  EXPECT_EQ(f.stack->count(), 2);
  clickBeside();
  answer("confirmYes");
  // Closing may go on after the dialog's answer, so this polls instead of checking once.
  QTRY_VERIFY(slot->isDone());
  EXPECT_EQ(f.stack->top(), beneath);
  // A clean form closes at once.
  dirty = false;
  auto clean = AppRouter::instance().pushLocation(QStringLiteral("/party/new?kind=customer"));
  clickBeside();
  EXPECT_TRUE(clean->isDone());
  EXPECT_EQ(f.stack->count(), 1);
}

TEST(AppRouter, ResizingAcrossTheBreakpointTurnsAPanelIntoAPage) {
  RouterFixture f(1000);
  AppRouter::instance().pushLocation(QStringLiteral("/product/new"));
  EXPECT_TRUE(f.stack->isPanel(1));
  f.window.resize(500, 800);
  // No layout ties the stack to the window, so the test resizes both. 500 lies below the 600
  // breakpoint.
  f.stack->setGeometry(0, 0, 500, 800);
  QApplication::processEvents();
  EXPECT_FALSE(f.stack->isPanel(1));
  EXPECT_EQ(f.stack->top()->geometry(), QRect(0, 0, 500, 800));
}

TEST(AppRouter, GuardRedirectsEveryNavigation) {
  RouterFixture f;
  // Set after the fixture has reached /login, so only the navigations below meet the blocking
  // verdict.
  setDesktopVerdictSource([] { return DesktopRouteVerdict::toBlocked; });
  AppRouter::instance().go(QStringLiteral("/settings"));
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/access-blocked"));
  // A redirected push replaces the stack and its awaiter is cancelled.
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/customer-pay"));
  EXPECT_TRUE(slot->result().cancelled);
  EXPECT_EQ(AppRouter::instance().locations(), QStringList{QStringLiteral("/access-blocked")});
  // /login still gets through under the same verdict, so a blocked user isn't shut out of it.
  AppRouter::instance().go(QStringLiteral("/login"));
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
  // The source is shared beyond this fixture; an empty one takes the blocking verdict away for the
  // tests that follow.
  setDesktopVerdictSource({});
}

}  // namespace
