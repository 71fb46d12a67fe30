// The alerts bell: its badge follows the unread notifications, it says "Alerts" and it
// opens the notification centre; the customer home carries it.
#include "portal/payform_fixture.h"

#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "features/common/home/notification_bell.h"
#include "features/portal/customer_home_screen.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Checks the badge text as a plain function of a count, then the live bell against rows in the
// notifications table, and last that the customer home holds a bell. The live test writes rows,
// waits until the bell has counted them and then clicks it, so the data, the widget and the router
// are covered in one run.
TEST(ShopBellBadge, TextByCount) {
  // Zero and negative counts give an empty text. Nothing is capped: 100 and 150 stay written in
  // full.
  for (const auto& [n, text] : std::vector<std::pair<qint64, QString>>{{0, u""_s}, {-3, u""_s}, {1, u"1"_s}, {99, u"99"_s}, {100, u"100"_s}, {150, u"150"_s}})
    EXPECT_EQ(NotificationBell::badgeText(n), text) << n;
}

class ShopBellTest : public test::PayformFixture {
 protected:
  void unread(const QString& id) {
    run(u"INSERT INTO notifications (id, business_id, user_id, kind, title, body, created_at) "
        "VALUES ('%1', 'biz', 'cu', 'payment_confirmed', 'Paid', 'ok', 0)"_s.arg(id));
  }
};

TEST_F(ShopBellTest, BadgeFollowsUnreadAndPressOpensTheCentre) {
  QWidget window;
  window.resize(390, 600);
  auto* l = new QVBoxLayout(&window);
  auto* stack = new NavStack(&window);
  l->addWidget(stack);
  setProviderContainer(&window, container.get());
  AppRouter::instance().setView(stack);
  auto* bell = new NotificationBell(*container);
  stack->replaceAll(bell, u"home"_s);
  window.show();
  EXPECT_EQ(bell->toolTip(), u"Alerts"_s);
  EXPECT_EQ(bell->unread(), 0);
  unread(u"n1"_s);
  unread(u"n2"_s);
  ASSERT_TRUE(test::waitFor([&] { return bell->unread() == 2; }));
  test::savePng(bell, u"shop_bell_badge"_s);
  bell->click();
  ASSERT_TRUE(test::waitFor([&] { return AppRouter::instance().currentLocation() == u"/notifications"_s; }));
  // The router is a singleton and outlives this window, so it must let go of the stack before the
  // stack is destroyed.
  AppRouter::instance().setView(nullptr);
}

TEST_F(ShopBellTest, CustomerHomeCarriesTheBell) {
  CustomerHomeScreen home(*container);
  home.resize(390, 844);
  home.show();
  settle();
  EXPECT_TRUE(home.findChild<NotificationBell*>());
}

}  // namespace
}  // namespace qirvane
