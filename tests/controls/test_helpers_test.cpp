#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "controls/controls_test_util.h"
#include "core/nav/nav_stack.h"
#include "support/await.h"

// The test helpers themselves: a started task frees its record once it ends and
// the test lets go, and an await that gives up leaves its task nothing dead to write to.
namespace qirvane {
namespace {

QCoro::Task<int> answerWhenDone(std::shared_ptr<NavResultSlot> slot, std::shared_ptr<int> held) {
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r.cancelled ? -1 : *held;
}

TEST(TestHelpers, AStartedTaskFreesItsRecordWhenItEnds) {
  auto slot = std::make_shared<NavResultSlot>();
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> heldWatch = held;
  auto run = test::start(answerWhenDone(slot, held));
  held.reset();
  EXPECT_FALSE(run->done);
  slot->complete(NavResult{false, std::nullopt});
  test::settle();
  ASSERT_TRUE(run->done);
  EXPECT_EQ(run->value, 7);
  std::weak_ptr<test::Started<int>> record = run;
  run.reset();
  EXPECT_TRUE(record.expired()) << "the record and its finished task kept each other alive";
  EXPECT_TRUE(heldWatch.expired());
}

TEST(TestHelpers, AnAwaitThatGivesUpLeavesTheTaskSafeToFinish) {
  auto slot = std::make_shared<NavResultSlot>();
  auto held = std::make_shared<int>(3);
  std::weak_ptr<int> heldWatch = held;
  EXPECT_THROW(test::await(answerWhenDone(slot, std::move(held)), 20), std::runtime_error);
  // The task ends after await returned: it writes into the shared state, never
  // into await's dead locals (the sanitizer run checks the memory), and frees itself.
  slot->complete(NavResult{false, std::nullopt});
  test::settle();
  EXPECT_TRUE(heldWatch.expired());
  EXPECT_EQ(test::await(answerWhenDone(slot, std::make_shared<int>(4))), 4);
}

}  // namespace
}  // namespace qirvane
