// The layout editor's edits.
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "features/common/home/home_catalog.h"
#include "features/home/home_layout_edit.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using S = HomeTileStyle;

// The tests address blocks by position: 0 balances, 1 group a, 2 group b, 3 the flow widget. Group
// b holds a single door, so taking it away shows what becomes of an emptied group.
HomeLayout twoGroups() {
  HomeLayout l;
  l.preset = u"custom"_s;
  l.blocks = {HomeBlock::balancesBlock({u"sales"_s}), HomeBlock::group(u"a"_s, std::nullopt, S::tile, 4, {u"cash"_s, u"daybook"_s}),
              HomeBlock::group(u"b"_s, std::nullopt, S::tile, 4, {u"loans"_s}), HomeBlock::widgetBlock(u"flow"_s)};
  return l;
}

TEST(HomeLayoutEdit, DoorsBetweenGroups) {
  const HomeLayout l = twoGroups();
  // The last door of b moves into a: b disappears.
  auto moved = homeedit::moveDoor(l, u"b"_s, 0, u"loans"_s, u"a"_s, 1);
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->blocks.size(), 3);
  EXPECT_EQ(moved->blocks[1].items, (QStringList{u"cash"_s, u"loans"_s, u"daybook"_s}));
  // Into a group that already holds it, or a stale drag: nothing.
  HomeLayout dup = l;
  dup.blocks[2].items << u"cash"_s;
  EXPECT_FALSE(homeedit::moveDoor(dup, u"a"_s, 0, u"cash"_s, u"b"_s, 0));
  // The source position must still hold the named door: position 1 of a is daybook, not cash, so
  // the drag is refused.
  EXPECT_FALSE(homeedit::moveDoor(l, u"a"_s, 1, u"cash"_s, u"b"_s, 0));
  // Within a group.
  EXPECT_EQ(homeedit::moveDoor(l, u"a"_s, 0, u"cash"_s, u"a"_s, 5)->blocks[1].items, (QStringList{u"daybook"_s, u"cash"_s}));

  // healed tells that the edit went beyond the door itself: b had only loans, so its block goes
  // too and four blocks become three. Group a below keeps daybook, so healed stays false.
  const HomeEdit removed = homeedit::removeDoor(l, 2, u"loans"_s);
  EXPECT_TRUE(removed.healed);
  EXPECT_EQ(removed.layout.blocks.size(), 3);
  const HomeEdit fewer = homeedit::removeDoor(l, 1, u"cash"_s);
  EXPECT_FALSE(fewer.healed);
  EXPECT_EQ(fewer.layout.blocks[1].items, QStringList{u"daybook"_s});
  EXPECT_EQ(homeedit::addDoors(l, 2, {u"trash"_s, u"logs"_s}).blocks[2].items, (QStringList{u"loans"_s, u"trash"_s, u"logs"_s}));
}

TEST(HomeLayoutEdit, BlocksGroupsAndChips) {
  const HomeLayout l = twoGroups();
  // The target counts positions before the block is lifted out. Moving 0 to 3 means in front of
  // flow, which is place 2 once balances has left the front; moving backwards needs no such shift.
  EXPECT_EQ(homeedit::moveBlock(l, 0, 3).blocks[2].kind, HomeBlockKind::balances);
  EXPECT_EQ(homeedit::moveBlock(l, 3, 0).blocks[0].kind, HomeBlockKind::widget);
  // New groups are named g + the block count, skipping a taken id.
  const HomeBlock fresh = HomeBlock::group(QString(), std::nullopt, S::tile, 4, {u"new_khata"_s});
  HomeLayout five = l;
  five.blocks << HomeBlock::learnBlock();
  const HomeLayout g5 = *homeedit::addGroup(five, fresh);
  EXPECT_EQ(g5.blocks.last().id, u"g5"_s);
  EXPECT_EQ(homeedit::addGroup(g5, fresh)->blocks.last().id, u"g6"_s);
  // A deleted marker coming back for a new group adds nothing.
  EXPECT_EQ(homeedit::addGroup(five, homeDeletedMarker())->blocks.size(), 5);
  // The same live card twice is refused.
  EXPECT_TRUE(homeedit::widgetCollides(l, HomeBlock::widgetBlock(u"flow"_s), std::nullopt));
  // The last argument leaves one position out of the comparison, so the widget at 3 doesn't
  // collide with itself.
  EXPECT_FALSE(homeedit::widgetCollides(l, HomeBlock::widgetBlock(u"flow"_s), 3));
  EXPECT_FALSE(homeedit::replaceFromPage(l, 1, HomeBlock::widgetBlock(u"flow"_s)));
  EXPECT_EQ(homeedit::replaceFromPage(l, 1, homeDeletedMarker())->blocks.size(), 3);

  HomeLayout hidden = homeedit::setOn(l, 1, false);
  const QList<homeedit::HiddenChip> chips = homeedit::hiddenChips(hidden);
  ASSERT_EQ(chips.size(), 3);  // the hidden group, then learn and calls (absent)
  EXPECT_EQ(chips[0].index, 1);
  EXPECT_EQ(chips[2].kind, HomeBlockKind::calls);
  // A chip with an index switches the existing block back on where it stands; a chip for an absent
  // kind appends a default block at the end.
  EXPECT_TRUE(homeedit::bringBack(hidden, chips[0]).blocks[1].on);
  EXPECT_EQ(homeedit::bringBack(hidden, chips[2]).blocks.last(), HomeBlock::callsBlock());
}

TEST(HomeLayoutEdit, Names) {
  const Strings& en = stringsFor(AppLanguage::en);
  // A title of blanks counts as no title, so the name is made from the first door's label and the
  // number of the others: two doors give +1.
  const HomeBlock g = HomeBlock::group(u"x"_s, u"  "_s, S::tile, 4, {u"new_khata"_s, u"receive"_s});
  EXPECT_EQ(homeGroupName(g, en), homeDoorsById().value(u"new_khata"_s).label(en) + u" +1"_s);
  EXPECT_EQ(homeGroupName(g.copyWith(std::nullopt, std::nullopt, u"@money"_s), en), u"Money"_s);
  EXPECT_EQ(homeBlockName(HomeBlock::callsBlock(), en), u"Calling list"_s);
  EXPECT_EQ(homeBlockKeyPart(HomeBlock::widgetBlock(u"flow"_s)), u"widget_flow"_s);
  EXPECT_EQ(homeBlockKeyPart(HomeBlock::learnBlock()), u"learn_"_s);
}

}  // namespace
}  // namespace qirvane
