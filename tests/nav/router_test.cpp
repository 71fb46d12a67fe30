#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "../shell/qt_print.h"
#include "core/nav/app_router.h"
#include "core/nav/route_guard.h"
#include "support/await.h"

using namespace qirvane;

namespace {

// A window with the router's root stack, on a given width.
struct RouterFixture {
  QWidget window;
  NavStack* stack;
  explicit RouterFixture(int width = 1280) {
    window.resize(width, 800);
    stack = new NavStack(&window);
    stack->setGeometry(0, 0, width, 800);
    AppRouter::instance().setView(stack);
    window.show();
    AppRouter::instance().go(QStringLiteral("/login"));
  }
  ~RouterFixture() { AppRouter::instance().setView(nullptr); }
};

QCoro::Task<QString> pushAndDescribe(QString location) {
  auto pushed = AppRouter::instance().push(location);
  NavResult r = co_await pushed;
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
  EXPECT_EQ(f.stack->count(), 1);
}

TEST(AppRouter, PushReturnsThePoppedValue) {
  RouterFixture f;
  AppRouter::instance().registerScreen(QStringLiteral("ReminderFormScreen"), [](const RouteMatch& m) {
    auto* w = new QLabel(m.args.has(QStringLiteral("id")) ? QStringLiteral("edit") : QStringLiteral("new"));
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
  AppRouter::instance().unregisterScreen(QStringLiteral("ReminderFormScreen"));
}

TEST(AppRouter, AwaitersGetCancelledWhenThePageOrItsOwnerGoes) {
  auto f = std::make_unique<RouterFixture>();
  auto first = pushAndDescribe(QStringLiteral("/trash"));
  delete f->stack->top();  // the page itself is destroyed
  EXPECT_EQ(test::await(std::move(first)), QStringLiteral("cancelled"));
  auto second = pushAndDescribe(QStringLiteral("/trash"));
  f.reset();  // the whole stack goes
  EXPECT_EQ(test::await(std::move(second)), QStringLiteral("cancelled"));
}

TEST(AppRouter, BackOnThePageRefusesOrPops) {
  RouterFixture f;
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/trash"));
  EXPECT_TRUE(AppRouter::instance().back());
  EXPECT_TRUE(slot->isDone());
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
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(slot->isDone());
  EXPECT_FALSE(slot->result().hasValue());
  EXPECT_EQ(f.stack->top(), beneath);
  EXPECT_EQ(f.stack->count(), 1);
}

TEST(AppRouter, ResizingAcrossTheBreakpointTurnsAPanelIntoAPage) {
  RouterFixture f(1000);
  AppRouter::instance().pushLocation(QStringLiteral("/product/new"));
  EXPECT_TRUE(f.stack->isPanel(1));
  f.window.resize(500, 800);
  f.stack->setGeometry(0, 0, 500, 800);
  QApplication::processEvents();
  EXPECT_FALSE(f.stack->isPanel(1));
  EXPECT_EQ(f.stack->top()->geometry(), QRect(0, 0, 500, 800));
}

TEST(AppRouter, GuardRedirectsEveryNavigation) {
  RouterFixture f;
  setDesktopVerdictSource([] { return DesktopRouteVerdict::toBlocked; });
  AppRouter::instance().go(QStringLiteral("/settings"));
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/access-blocked"));
  // A redirected push replaces the stack and its awaiter is cancelled.
  auto slot = AppRouter::instance().pushLocation(QStringLiteral("/customer-pay"));
  EXPECT_TRUE(slot->result().cancelled);
  EXPECT_EQ(AppRouter::instance().locations(), QStringList{QStringLiteral("/access-blocked")});
  AppRouter::instance().go(QStringLiteral("/login"));
  EXPECT_EQ(AppRouter::instance().currentPath(), QStringLiteral("/login"));
  setDesktopVerdictSource({});
}

}  // namespace
