#pragma once
// The party screens registered over a PartiesFixture, on a routed page stack in a shown
// window of the size the test asks for, with the program's clock standing still.
#include <gtest/gtest.h>

#include <QSize>
#include <QWidget>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/util/clock.h"
#include "db/tables/businesses.h"
#include "features/parties/parties_register.h"
#include "parties/parties_fixture.h"
#include "support/routed_stack.h"

namespace qirvane::test {

class PartyScreensTest : public ::testing::Test {
 protected:
  explicit PartyScreensTest(QSize size = {1280, 800}) : size_(size) {}
  void SetUp() override {
    registerPartyScreens(*f.container);
    stack = routedStack(window, *f.container, size_);
    settle();
  }
  void TearDown() override { AppRouter::instance().setView(nullptr); }
  db::Business business() {
    return *query::queryOne<db::BusinessesTable>(f.db->connection(), "SELECT * FROM businesses WHERE id = 'b1'");
  }

  ScopedVirtualTime time;
  PartiesFixture f;
  QWidget window;
  NavStack* stack = nullptr;

 private:
  QSize size_;
};

}  // namespace qirvane::test
