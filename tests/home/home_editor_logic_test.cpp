// The block edits of the home editor, without its pages.
#include <gtest/gtest.h>

#include "features/home/home_editor_logic.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The id and the title are the same in each block, so a test can tell what an edit kept from what
// it replaced.
HomeBlock groupOf(HomeTileStyle style, int cols, const QStringList& items) {
  return HomeBlock::group(u"g1"_s, u"Mine"_s, style, cols, items);
}

// Changing the look keeps the column count where the new look allows it and otherwise moves it to
// the nearest allowed one. Five circles to a row become four tiles, a list's single column becomes
// two for circles or blocks, and three tiles stay three blocks.
TEST(HomeBlockEdits, LookSetsTheColumnsItAllows) {
  struct Case {
    HomeTileStyle from;
    int cols;
    HomeTileStyle to;
    int expected;
  };
  const QList<Case> cases = {
      {HomeTileStyle::tile, 4, HomeTileStyle::big, 2},    {HomeTileStyle::tile, 4, HomeTileStyle::list, 1},
      {HomeTileStyle::list, 1, HomeTileStyle::circle, 2}, {HomeTileStyle::tile, 4, HomeTileStyle::circle, 4},
      {HomeTileStyle::circle, 5, HomeTileStyle::circle, 5}, {HomeTileStyle::circle, 5, HomeTileStyle::tile, 4},
      {HomeTileStyle::list, 1, HomeTileStyle::block, 2},  {HomeTileStyle::tile, 3, HomeTileStyle::block, 3},
  };
  for (const Case& c : cases) {
    const HomeBlock b = homeBlockWithStyle(groupOf(c.from, c.cols, {u"cash"_s}), c.to);
    EXPECT_EQ(b.style, c.to);
    // The styles are cast to int because a scoped enum can't be streamed into the failure message.
    EXPECT_EQ(b.cols, c.expected) << int(c.from) << " " << c.cols << " -> " << int(c.to);
  }
}

TEST(HomeBlockEdits, NameAndDoors) {
  const HomeBlock b = groupOf(HomeTileStyle::tile, 4, {u"cash"_s, u"logs"_s, u"trash"_s});
  EXPECT_EQ(homeBlockWithName(b, u"  Daily  "_s).title, u"Daily"_s);
  // A name of spaces alone counts as no name, so the title is absent and not an empty string.
  EXPECT_FALSE(homeBlockWithName(b, u" "_s).title.has_value());

  EXPECT_EQ(homeBlockWithoutDoor(b, u"logs"_s)->items, (QStringList{u"cash"_s, u"trash"_s}));
  // Taking out the last door gives no block back, so an edit can't leave a group empty.
  EXPECT_FALSE(homeBlockWithoutDoor(groupOf(HomeTileStyle::tile, 4, {u"cash"_s}), u"cash"_s));

  struct Move {
    int from, to;
    std::optional<QStringList> expected;
  };
  // The target is the door's final position: moving 0 to 2 puts "cash" last. A target out of range
  // is clamped, but a source out of range, such as 3 in a list of three, names no door and gives
  // nothing.
  const QList<Move> moves = {
      {0, 2, QStringList{u"logs"_s, u"trash"_s, u"cash"_s}},
      {2, -4, QStringList{u"trash"_s, u"cash"_s, u"logs"_s}},  // clamped to the front
      {0, 99, QStringList{u"logs"_s, u"trash"_s, u"cash"_s}},  // clamped to the end
      {3, 0, std::nullopt},
      {-1, 0, std::nullopt},
  };
  for (const Move& m : moves) {
    const auto moved = homeBlockWithDoorMoved(b, m.from, m.to);
    // This has to stop the test on a mismatch, because the expected list is dereferenced below
    // whenever a move succeeded.
    ASSERT_EQ(moved.has_value(), m.expected.has_value()) << m.from << " " << m.to;
    if (moved) {
      EXPECT_EQ(moved->items, *m.expected) << m.from << " " << m.to;
    }
  }

  // Filling a block from a ready group takes over its doors but keeps the block's own id and its
  // hidden state, so it neither moves nor reappears.
  HomeBlock hidden = b;
  hidden.on = false;
  const HomeBlock ready = homeBlockFromReady(hidden, homeReadyGroups().at(0));
  EXPECT_EQ(ready.id, u"g1"_s);
  EXPECT_FALSE(ready.on);
  EXPECT_EQ(ready.items, homeReadyGroups().at(0).items);
}

}  // namespace
}  // namespace qirvane
