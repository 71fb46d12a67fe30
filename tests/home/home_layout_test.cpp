// The home layout value: stored text, the healing reader, the classic layout and the designs.
#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QStringList>

#include "features/common/home/home_catalog.h"
#include "features/common/home/home_layout.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

QSet<QString> doorIds() {
  const QStringList ids = homeDoorIdsInOrder();
  return QSet<QString>(ids.begin(), ids.end());
}

// These differ from what classic gives for an empty list (new_khata alone), so a reader that lost
// the shortcuts would fail the comparisons with classic.
const QStringList kShortcuts = {u"new_khata"_s, u"receive"_s, u"logs"_s};

HomeLayout read(const QString& text) { return HomeLayout::parse(text, kShortcuts, doorIds()); }
// extra goes in front of the blocks key, so it must end with its own comma.
HomeLayout readBlocks(const QString& blocks, const QString& extra = {}) {
  return read(u"{"_s + extra + u"\"blocks\":["_s + blocks + u"]}"_s);
}

TEST(HomeLayoutRead, UnusableTextGivesTheClassicLayout) {
  const HomeLayout classic = HomeLayout::classic(kShortcuts);
  // Besides text that isn't a JSON object with a blocks array, a layout with nothing to show falls
  // back too: one whose only block is off, and one whose entries are all unreadable.
  for (const QString& text : {u""_s, u"   "_s, u"null"_s, u"[]"_s, u"{}"_s, u"not json"_s, u"{\"blocks\":{}}"_s,
                              u"{\"blocks\":[{\"t\":\"learn\",\"on\":false}]}"_s,
                              u"{\"blocks\":[{\"t\":\"nope\"},5]}"_s})
    EXPECT_EQ(read(text), classic) << text.toStdString();
  EXPECT_EQ(HomeLayout::parse(std::nullopt, kShortcuts, doorIds()), classic);
}

TEST(HomeLayoutRead, ClassicLayout) {
  const HomeLayout c = HomeLayout::classic({});
  EXPECT_EQ(c.preset, u"classic"_s);
  ASSERT_EQ(c.blocks.size(), 5);
  EXPECT_EQ(c.blocks[0].cards, (QStringList{u"sales"_s, u"received"_s, u"remaining"_s}));
  EXPECT_EQ(c.blocks[1].items.size(), 8);
  EXPECT_EQ(c.blocks[2].id, u"shortcuts"_s);
  EXPECT_EQ(c.blocks[2].style, HomeTileStyle::circle);
  EXPECT_EQ(c.blocks[2].items, QStringList{u"new_khata"_s});
  const QStringList ten = homeActionDefaultOrder().mid(0, 10);
  EXPECT_EQ(HomeLayout::classic(ten).blocks[2].items, ten.mid(0, 7));
  EXPECT_EQ(c.blocks[4].kind, HomeBlockKind::calls);
}

TEST(HomeLayoutRead, BlockLimitsAndRepeats) {
  QStringList many;
  for (int i = 0; i < 20; ++i) many << u"{\"t\":\"group\",\"id\":\"g%1\",\"items\":[\"cash\"]}"_s.arg(i);
  EXPECT_EQ(readBlocks(many.join(u',')).blocks.size(), 12);

  // The calls block may stand once and the first wins, even when it is off: limit 3 stays and the
  // entry with 9 is dropped whole. With learn that makes two.
  const HomeLayout calls = readBlocks(u"{\"t\":\"calls\",\"on\":false,\"limit\":3},{\"t\":\"calls\",\"limit\":9},{\"t\":\"learn\"}"_s);
  ASSERT_EQ(calls.blocks.size(), 2);
  EXPECT_FALSE(calls.blocks[0].on);
  EXPECT_EQ(calls.blocks[0].limit, 3);

  // A group with an empty or absent id is named g plus its first door. Both groups here become
  // gcash, so the second is dropped as a repeat, as is the second flow; pie isn't a known widget.
  const HomeLayout ids = readBlocks(
      u"{\"t\":\"group\",\"id\":\"\",\"items\":[\"cash\",\"khatas\"]},{\"t\":\"group\",\"items\":[\"cash\"]},"
      "{\"t\":\"widget\",\"w\":\"flow\"},{\"t\":\"widget\",\"w\":\"flow\"},{\"t\":\"widget\",\"w\":\"pie\"}"_s);
  ASSERT_EQ(ids.blocks.size(), 2);
  EXPECT_EQ(ids.blocks[0].id, u"gcash"_s);
  EXPECT_EQ(ids.blocks[1].w, u"flow"_s);
}

TEST(HomeLayoutRead, GroupFieldsAreClamped) {
  // The upper bound on columns depends on the style: 5 becomes 2 for big, 4 becomes 1 for list and
  // 99 becomes 8 for circle. Zero rises to 1, an unknown style reads as tile, and a count written
  // as a string gives way to 4.
  struct Case {
    QString style;
    QString cols;
    HomeTileStyle wantStyle;
    int wantCols;
  } cases[] = {
      {u"big"_s, u"5"_s, HomeTileStyle::big, 2},      {u"list"_s, u"4"_s, HomeTileStyle::list, 1},
      {u"stars"_s, u"3"_s, HomeTileStyle::tile, 3},   {u"tile"_s, u"0"_s, HomeTileStyle::tile, 1},
      {u"circle"_s, u"99"_s, HomeTileStyle::circle, 8}, {u"block"_s, u"\"6\""_s, HomeTileStyle::block, 4},
  };
  for (const Case& c : cases) {
    const HomeLayout l = readBlocks(u"{\"t\":\"group\",\"id\":\"a\",\"style\":\"%1\",\"cols\":%2,\"items\":[\"cash\"]}"_s
                                        .arg(c.style, c.cols));
    ASSERT_EQ(l.blocks.size(), 1) << c.style.toStdString();
    EXPECT_EQ(l.blocks[0].style, c.wantStyle) << c.style.toStdString();
    EXPECT_EQ(l.blocks[0].cols, c.wantCols) << c.style.toStdString();
  }
  // Unknown ids go before counting, repeats are dropped, 24 at most.
  QStringList items = {u"\"x\""_s, u"\"cash\""_s, u"\"cash\""_s};
  const QStringList known = homeDoorIdsInOrder();
  for (int i = 0; i < 30; ++i) items << u"\"%1\""_s.arg(known[i]);
  const HomeLayout l = readBlocks(u"{\"t\":\"group\",\"id\":\"a\",\"items\":[%1]}"_s.arg(items.join(u',')));
  // The first 24 are kept; with the bottom menu on, healing then takes "more" out.
  QStringList want = known.mid(0, 24);
  want.removeAll(u"more"_s);
  EXPECT_EQ(l.blocks[0].items, want);

  // The repeated, unknown and non-text cards are dropped one by one and the block stays; a
  // balances block with no usable card left, as in the last check, goes as a whole.
  const HomeLayout cards = readBlocks(u"{\"t\":\"balances\",\"cards\":[\"sales\",\"sales\",\"x\",1]},{\"t\":\"calls\",\"limit\":500}"_s);
  EXPECT_EQ(cards.blocks[0].cards, QStringList{u"sales"_s});
  EXPECT_EQ(cards.blocks[1].limit, 200);
  EXPECT_EQ(readBlocks(u"{\"t\":\"calls\",\"limit\":-3}"_s).blocks[0].limit, 0);
  EXPECT_EQ(readBlocks(u"{\"t\":\"balances\",\"cards\":[\"x\"]},{\"t\":\"learn\"}"_s).blocks.size(), 1);
}

TEST(HomeLayoutRead, TheMoreDoorFollowsTheFooter) {
  // footer is absent and so counts as on. Group a loses its only door and goes with it; b loses
  // more from the middle and keeps its order.
  const HomeLayout on = readBlocks(
      u"{\"t\":\"group\",\"id\":\"a\",\"items\":[\"more\"]},{\"t\":\"group\",\"id\":\"b\",\"items\":[\"cash\",\"more\",\"daybook\"]}"_s);
  ASSERT_EQ(on.blocks.size(), 1);
  EXPECT_EQ(on.blocks[0].items, (QStringList{u"cash"_s, u"daybook"_s}));
  // Only a "more" group: nothing left, so the classic layout.
  EXPECT_EQ(readBlocks(u"{\"t\":\"group\",\"id\":\"a\",\"items\":[\"more\"]}"_s), HomeLayout::classic(kShortcuts));

  const HomeLayout off = readBlocks(
      u"{\"t\":\"group\",\"id\":\"a\",\"items\":[\"cash\"]},{\"t\":\"group\",\"id\":\"b\",\"items\":[\"khatas\"]},"
      "{\"t\":\"group\",\"id\":\"c\",\"on\":false,\"items\":[\"loans\"]}"_s,
      u"\"footer\":false,"_s);
  // With the bottom menu off, the more door is appended to the last group that is on: b, since c
  // is hidden.
  EXPECT_EQ(off.blocks[1].items, (QStringList{u"khatas"_s, u"more"_s}));
  EXPECT_EQ(off.blocks[2].items, QStringList{u"loans"_s});

  const HomeLayout hiddenOnly = readBlocks(
      u"{\"t\":\"group\",\"id\":\"a\",\"on\":false,\"items\":[\"cash\"]},{\"t\":\"learn\"}"_s, u"\"footer\":false,"_s);
  ASSERT_EQ(hiddenOnly.blocks.size(), 3);
  // With no visible group to take it, the door gets a group of its own at the end.
  EXPECT_EQ(hiddenOnly.blocks[2], HomeBlock::group(u"more"_s, std::nullopt, HomeTileStyle::tile, 4, {u"more"_s}));

  const HomeLayout money = read(homePreset(u"money"_s, {}).toJsonString());
  EXPECT_FALSE(money.placedIds().contains(u"more"_s));
}

TEST(HomeLayoutRead, TopLevelFields) {
  // A value of the wrong type isn't converted but replaced by its default: the footer stays on,
  // the preset becomes custom and v stays 1.
  const HomeLayout l = readBlocks(u"{\"t\":\"learn\"}"_s, u"\"footer\":\"no\",\"preset\":5,\"v\":\"2\","_s);
  EXPECT_TRUE(l.footer);
  EXPECT_EQ(l.preset, u"custom"_s);
  EXPECT_EQ(l.v, 1);
}

TEST(HomeLayoutWrite, EveryPresetRoundTripsAfterHealing) {
  for (const QString& name : homePresetNames()) {
    const HomeLayout healed = read(homePreset(name, kShortcuts).toJsonString());
    // The healed layout is compared with a second reading of itself, not with the raw preset: the
    // first pass may change the preset's doors, but a second one must change nothing.
    EXPECT_EQ(read(healed.toJsonString()), healed) << name.toStdString();
    EXPECT_EQ(healed.preset, name);
  }
  EXPECT_EQ(homePreset(u"classic"_s, kShortcuts), HomeLayout::classic(kShortcuts));
  EXPECT_EQ(homePreset(u"whatever"_s, kShortcuts), HomeLayout::classic(kShortcuts));
  EXPECT_FALSE(homePreset(u"allinone"_s, {}).footer);
  EXPECT_EQ(homePreset(u"allinone"_s, {}).blocks[1].items.last(), u"more"_s);
  // Keys in written order.
  EXPECT_EQ(HomeLayout::classic({}).toJsonString().left(40), u"{\"v\":1,\"preset\":\"classic\",\"footer\":true,"_s);
  EXPECT_EQ(HomeBlock::group(u"a"_s, std::nullopt, HomeTileStyle::big, 2, {u"cash"_s}).toJson(),
            u"{\"t\":\"group\",\"on\":true,\"id\":\"a\",\"title\":null,\"style\":\"big\",\"cols\":2,\"items\":[\"cash\"]}"_s);
}

TEST(HomeLayoutWrite, CopyWithAndPlacedIds) {
  const HomeBlock g = HomeBlock::group(u"a"_s, u"T"_s, HomeTileStyle::tile, 4, {u"cash"_s});
  // An absent argument means keep the old value, so removing a title takes a flag of its own; the
  // flag wins over the X passed with it.
  EXPECT_FALSE(g.copyWith(std::nullopt, std::nullopt, u"X"_s, /*clearTitle=*/true).title.has_value());
  // copyWith doesn't clamp; the limits on columns are applied by the reader.
  EXPECT_EQ(g.copyWith(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 99).cols, 99);
  HomeLayout l = HomeLayout::classic({u"cash"_s});
  l.blocks[1].on = false;
  EXPECT_EQ(l.placedIds().first(), u"cash"_s);
  // Hidden groups count, and a door placed twice counts once: the eight doors of the switched-off
  // group already include cash, so the shortcut to it adds nothing.
  EXPECT_EQ(l.placedIds().size(), 8);
  EXPECT_EQ(l.visible().size(), 4);
}

}  // namespace
}  // namespace qirvane
