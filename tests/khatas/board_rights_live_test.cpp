// The khatas board follows a change of the member's rights while it is open: the owner
// switching a right on or off shows or hides what it gates without reopening the tab.
#include <gtest/gtest.h>

#include <QWidget>

#include "board_fixture.h"
#include "core/account/app_mode.h"
#include "core/util/clock.h"
#include "features/khatas/khatas_screen.h"

namespace qirvane {
namespace {

using test::BoardFixture;

TEST(KhataBoardRightsLive, TheNewKhataButtonFollowsTheRowWhileOpen) {
  ScopedVirtualTime time(QDateTime::currentMSecsSinceEpoch());
  BoardFixture f(2, QStringLiteral("board_rights_live"));
  // The row grants only "view_customers"; with no "add_khata" key the button has to start hidden.
  f.db->connection().run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, "
                                        "is_active, created_at, updated_at) VALUES ('bm-s', 'biz', 'staff-1', 'employee', "
                                        "'{\"view_customers\":\"all\"}', 1, 0, 0)"));
  // The old container goes first, so the new one holds no provider values read before the member
  // row existed.
  f.container.reset();
  f.makeContainer();
  setLastKnownUserId(QStringLiteral("staff-1"));
  f.container->read(appModeProvider).set(appmode::kEmployee);
  BoardFixture::settle();

  KhatasScreen board(*f.container, {});
  board.resize(420, 800);
  board.show();
  BoardFixture::settle();
  board.renderNow();
  // The button is looked up once and this pointer is reused below, so the same widget must change
  // its visibility in place.
  QWidget* button = board.findChild<QWidget*>(QStringLiteral("newKhataButton"));
  ASSERT_TRUE(button);
  EXPECT_FALSE(button->isVisibleTo(&board));

  // Granting comes first because the button starts hidden: hidden, shown, hidden makes both passes
  // a real change.
  for (const bool granted : {true, false}) {
    SCOPED_TRACE(granted);
    // The whole JSON is replaced, so "view_customers" is repeated to leave "add_khata" as the only
    // difference.
    f.db->connection().run(QStringLiteral("UPDATE business_members SET permissions_json = ?, updated_at = updated_at + 1 WHERE id = 'bm-s'"),
                           granted ? QStringLiteral("{\"view_customers\":\"all\",\"add_khata\":\"true\"}")
                                   : QStringLiteral("{\"view_customers\":\"all\",\"add_khata\":\"false\"}"));
    f.db->announce({QStringLiteral("business_members")});
    BoardFixture::settle();
    // Virtual time moves only when told to; the settle after it handles what the 50 ms released.
    time.advance(50);
    BoardFixture::settle();
    EXPECT_EQ(button->isVisibleTo(&board), granted);
  }
  forgetLastKnownUserId();
}

}  // namespace
}  // namespace qirvane
