#pragma once
// The edits the layout editor makes to a home layout: each returns the new layout and
// whether it goes through the layout's healing reader.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "features/common/home/home_layout.h"

namespace qirvane {

// The block the block edit page returns to ask that the block be deleted.
HomeBlock homeDeletedMarker();
bool isHomeDeletedMarker(const HomeBlock& b);

// Written and read back with all catalogue door ids and no shortcut ids.
HomeLayout healHomeLayout(const HomeLayout& layout);

QString homeBlockName(const HomeBlock& b, const Strings& s);
QString homeGroupName(const HomeBlock& b, const Strings& s);
// "kind_ref" of a block's control keys (ref: the live card's name, else the id).
QString homeBlockKeyPart(const HomeBlock& b);

struct HomeEdit {
  HomeLayout layout;
  bool healed = false;
};

namespace homeedit {
HomeLayout setOn(const HomeLayout& l, int index, bool on);
// Drop from old position o to new position n (positions before the move).
HomeLayout moveBlock(const HomeLayout& l, int from, int to);
// Where a dragged block lands: the position of the first shown row whose middle lies
// below `y`, else the end. Rows are (block index, top, bottom), top to bottom.
struct ShownRow {
  int index = 0;
  int top = 0;
  int bottom = 0;
};
int dropPosition(const QList<ShownRow>& rows, int y, int blockCount);
HomeEdit removeDoor(const HomeLayout& l, int index, const QString& doorId);
HomeLayout addDoors(const HomeLayout& l, int index, const QStringList& ids);
// A door of group `fromGroup` at `from` moves to `to` in group `toGroup`; none when nothing changes.
std::optional<HomeLayout> moveDoor(const HomeLayout& l, const QString& fromGroup, int from, const QString& doorId,
                                   const QString& toGroup, int to);
bool widgetCollides(const HomeLayout& l, const HomeBlock& b, std::optional<int> at);
// Result of the block edit page for the block at `index`; none when nothing changes.
std::optional<HomeLayout> replaceFromPage(const HomeLayout& l, int index, const HomeBlock& result);
// A new group from the block edit page, given the id "g" + n.
std::optional<HomeLayout> addGroup(const HomeLayout& l, const HomeBlock& result);
// Chips of the "Not showing" section: hidden blocks (by index), then absent kinds.
struct HiddenChip {
  int index = -1;  // -1 for an absent kind
  HomeBlockKind kind = HomeBlockKind::balances;
};
QList<HiddenChip> hiddenChips(const HomeLayout& l);
HomeLayout bringBack(const HomeLayout& l, const HiddenChip& chip);
}  // namespace homeedit

}  // namespace qirvane
