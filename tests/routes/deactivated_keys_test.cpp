// A member whose access was turned off sees only the turned-off screen: the program's
// own keys (N for a new record, Control+K for the command palette) reach none of the
// shop's screens from it, on a narrow window and a wide one; once his access is back
// they work again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "core/auth/permissions.h"
#include "route_fixture.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class DeactivatedKeysTest : public test::RouteFixture {
 protected:
  void setActive(bool active) {
    db->connection().run(u"UPDATE business_members SET is_active = ?, updated_at = updated_at + 1 WHERE id = 'bm-off'"_s,
                         qint64(active ? 1 : 0));
    db->announce({u"business_members"_s});
  }
  // The key goes where the window system sends it: the focused control, else the window.
  static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_TRUE(target);
    QTest::keyClick(target, Qt::Key(key), mods);
  }
};

TEST_F(DeactivatedKeysTest, TheProgramsOwnKeysReachNothingFromTheTurnedOffScreen) {
  db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                       "created_at, updated_at) VALUES ('bm-off', ?, 'staff-off', 'employee', ?, 0, 0, 0)"_s,
                       biz.businessId, u"{\"add_khata\":\"true\",\"add_customer\":\"true\",\"view_customers\":\"all\"}"_s);
  for (const QSize size : {QSize(1280, 800), QSize(480, 800)}) {
    SCOPED_TRACE(size.width());
    setActive(false);
    boot(size, u"staff-off"_s, appmode::kEmployee, u"/"_s);
    QWidget* off = test::findShown(u"deactivatedScreen"_s);
    ASSERT_TRUE(off) << "the turned-off screen shows";
    window->activateWindow();
    QApplication::setActiveWindow(window.get());
    for (const bool back : {false, true}) {
      SCOPED_TRACE(back ? "access back" : "access off");
      if (back) {
        setActive(true);
        ASSERT_TRUE(settle());
        ASSERT_FALSE(test::findShown(u"deactivatedScreen"_s));
      }
      press(Qt::Key_K, Qt::ControlModifier);
      ASSERT_TRUE(settle());
      EXPECT_EQ(bool(test::findShown(u"commandPalette"_s)), back) << "the command palette";
      if (QWidget* palette = test::findShown(u"commandPalette"_s)) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : palette, Qt::Key_Escape);
        ASSERT_TRUE(settle());
      }
      ASSERT_FALSE(test::findShown(u"commandPalette"_s));
      press(Qt::Key_N);
      ASSERT_TRUE(settle());
      EXPECT_EQ(AppRouter::instance().currentLocation() != u"/"_s, back)
          << "N opened " << AppRouter::instance().currentLocation().toStdString();
    }
  }
}

}  // namespace
}  // namespace qirvane
