#pragma once
// The home editor's rules without widgets: the doors the add page lists, and the edits of
// one block (its look and columns, its name, its doors, a ready-made group taken).
#include <QString>
#include <QStringList>

#include <optional>

#include "features/common/home/home_catalog.h"
#include "features/common/home/home_layout.h"

namespace qirvane {

class Strings;

// The door ids the add page lists: in section order, those the user may open, and
// when `query` is not blank only those whose label holds it (any case).
QStringList homeDoorsListed(const Strings& s, const HomeAccess& access, const QString& query);

// The block with another look; the columns follow it (big 2, list 1, circle 2 to 5,
// the others 2 to 4).
HomeBlock homeBlockWithStyle(const HomeBlock& b, HomeTileStyle style);
// The block with the name typed; a blank name clears it.
HomeBlock homeBlockWithName(const HomeBlock& b, const QString& name);
// The block without the door; none when it would leave the group empty.
std::optional<HomeBlock> homeBlockWithoutDoor(const HomeBlock& b, const QString& id);
// The block with the door at `from` moved to `to` (clamped); none for a `from` outside.
std::optional<HomeBlock> homeBlockWithDoorMoved(const HomeBlock& b, int from, int to);
// A ready-made group in the place of the block: its id and whether it is shown stay.
HomeBlock homeBlockFromReady(const HomeBlock& b, const HomeBlock& ready);

// The ten ready-made door groups offered for a block.
QList<HomeBlock> homeReadyGroups();

}  // namespace qirvane
