/*
 * Turns one home layout into another for the layout editor. The edits take a layout by const
 * reference and return a changed copy, so the caller's layout stays as it was until it adopts the
 * result. A refused edit comes back as the unchanged layout or as no value. Edits that drop a
 * block, move a door or take in a finished block end in healHomeLayout; switching, reordering,
 * adding doors and bringing back do not. Block indexes and hidden chips hold only for the layout
 * they were read from.
 */
#include "features/home/home_layout_edit.h"

#include <QMap>
#include <QSet>

#include <algorithm>

#include "features/common/home/home_catalog.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_group_card.h"

namespace qirvane {

namespace {
const QString kDeleted = QStringLiteral("__deleted__");
}

HomeBlock homeDeletedMarker() { return HomeBlock::group(kDeleted, std::nullopt, HomeTileStyle::tile, 4, {kDeleted}); }
// Only the kind and id are compared, so no real group may carry this id: replaceFromPage would
// delete its block.
bool isHomeDeletedMarker(const HomeBlock& b) { return b.kind == HomeBlockKind::group && b.id == kDeleted; }

// Writes the layout out and parses it back against the current door ids, so an edited layout meets
// the same parser as JSON text. Don't carry block or door indexes across this call.
HomeLayout healHomeLayout(const HomeLayout& layout) {
  const QStringList ids = homeDoorIdsInOrder();
  return HomeLayout::parse(layout.toJsonString(), {}, QSet<QString>(ids.begin(), ids.end()));
}

QString homeBlockName(const HomeBlock& b, const Strings& s) {
  const Strings::TextMap& x = s.extraTexts();
  switch (b.kind) {
    case HomeBlockKind::balances: return textOr(x, QStringLiteral("hlBlockBalances"), QStringLiteral("Money cards"));
    case HomeBlockKind::group: return textOr(x, QStringLiteral("hlBlockGroup"), QStringLiteral("Buttons"));
    case HomeBlockKind::calls: return textOr(x, QStringLiteral("hlBlockCalls"), QStringLiteral("Calling list"));
    case HomeBlockKind::learn: return textOr(x, QStringLiteral("hlBlockLearn"), QStringLiteral("Learn Qirvane"));
    case HomeBlockKind::widget: return homeWidgetName(b.w, s);
  }
  return {};
}

// A blank title counts as none. Without one, the first door names the group and the rest are
// counted: three doors starting with "Sales" give "Sales +2".
QString homeGroupName(const HomeBlock& b, const Strings& s) {
  const std::optional<QString> t = homeGroupTitle(b.title, s);
  if (t && !t->trimmed().isEmpty()) return *t;
  if (b.items.isEmpty()) return homeBlockName(b, s);
  const QMap<QString, HomeDoor> doors = homeDoorsById();
  const auto it = doors.find(b.items.first());
  // An id with no known door is shown as it stands.
  QString name = it == doors.end() ? b.items.first() : it->label(s);
  if (b.items.size() >= 2) name += QStringLiteral(" +") + QString::number(b.items.size() - 1);
  return name;
}

QString homeBlockKeyPart(const HomeBlock& b) {
  const QString ref = b.kind == HomeBlockKind::widget ? b.w : b.id;
  return homeBlockKindName(b.kind) + u'_' + ref;
}

namespace homeedit {

HomeLayout setOn(const HomeLayout& l, int index, bool on) {
  if (index < 0 || index >= l.blocks.size()) return l;
  HomeLayout out = l;
  out.blocks[index].on = on;
  return out;
}

HomeLayout moveBlock(const HomeLayout& l, int from, int to) {
  if (from < 0 || from >= l.blocks.size()) return l;
  HomeLayout out = l;
  const HomeBlock b = out.blocks.takeAt(from);
  // `to` counts positions before the removal, so a move down shifts by one: in A B C D, from 0 to
  // 2 inserts at 1 and gives B A C D.
  const int at = from < to ? to - 1 : to;
  out.blocks.insert(std::clamp(at, 0, int(out.blocks.size())), b);
  return out;
}

// Rows must run from top to bottom, as the first middle below `y` wins. For a row from 0 to 100,
// 49 drops before it and 50 after it. The result suits moveBlock's `to`.
int dropPosition(const QList<ShownRow>& rows, int y, int blockCount) {
  for (const ShownRow& r : rows)
    if (y < (r.top + r.bottom) / 2) return r.index;
  return blockCount;
}

HomeEdit removeDoor(const HomeLayout& l, int index, const QString& doorId) {
  if (index < 0 || index >= l.blocks.size()) return {l, false};
  HomeLayout out = l;
  QStringList items = out.blocks[index].items;
  items.removeOne(doorId);
  if (!items.isEmpty()) {
    out.blocks[index].items = items;
    return {out, false};
  }
  // A group left without doors goes altogether, and the true flag tells the caller that later
  // block indexes have shifted.
  out.blocks.removeAt(index);
  return {healHomeLayout(out), true};
}

// Nothing here filters duplicates, so callers pass doors the group doesn't hold yet.
HomeLayout addDoors(const HomeLayout& l, int index, const QStringList& ids) {
  if (index < 0 || index >= l.blocks.size() || ids.isEmpty()) return l;
  HomeLayout out = l;
  out.blocks[index].items += ids;
  return out;
}

// The door must still stand at `from`; a drag begun on an older layout is refused.
std::optional<HomeLayout> moveDoor(const HomeLayout& l, const QString& fromGroup, int from, const QString& doorId,
                                   const QString& toGroup, int to) {
  HomeLayout out = l;
  int src = -1, dst = -1;
  for (int i = 0; i < out.blocks.size(); ++i) {
    if (out.blocks[i].kind != HomeBlockKind::group) continue;
    if (out.blocks[i].id == fromGroup && src < 0) src = i;
    if (out.blocks[i].id == toGroup && dst < 0) dst = i;
  }
  if (src < 0 || dst < 0) return std::nullopt;
  QStringList& s = out.blocks[src].items;
  if (from < 0 || from >= s.size() || s[from] != doorId) return std::nullopt;
  if (src == dst) {
    // Unlike in moveBlock, `to` is the final index: in A B C, from 0 to 2 gives B C A.
    s.removeAt(from);
    s.insert(std::clamp(to, 0, int(s.size())), doorId);
  } else {
    QStringList& d = out.blocks[dst].items;
    if (d.contains(doorId)) return std::nullopt;
    s.removeAt(from);
    d.insert(std::clamp(to, 0, int(d.size())), doorId);
  }
  return healHomeLayout(out);
}

// Switched-off widgets count too. `at` exempts the slot being replaced, so a widget can return to
// its own place.
bool widgetCollides(const HomeLayout& l, const HomeBlock& b, std::optional<int> at) {
  if (b.kind != HomeBlockKind::widget) return false;
  for (int i = 0; i < l.blocks.size(); ++i)
    if ((!at || i != *at) && l.blocks[i].kind == HomeBlockKind::widget && l.blocks[i].w == b.w) return true;
  return false;
}

std::optional<HomeLayout> replaceFromPage(const HomeLayout& l, int index, const HomeBlock& result) {
  if (index < 0 || index >= l.blocks.size()) return std::nullopt;
  HomeLayout out = l;
  if (isHomeDeletedMarker(result)) {
    out.blocks.removeAt(index);
  } else {
    if (widgetCollides(l, result, index)) return std::nullopt;
    out.blocks[index] = result;
  }
  return healHomeLayout(out);
}

std::optional<HomeLayout> addGroup(const HomeLayout& l, const HomeBlock& result) {
  if (widgetCollides(l, result, std::nullopt)) return std::nullopt;
  // Starts at the block count and climbs past taken ids: with g0, g1 and g3 present, n goes from 3
  // to 4.
  int n = int(l.blocks.size());
  auto taken = [&l](const QString& id) {
    return std::any_of(l.blocks.begin(), l.blocks.end(), [&id](const HomeBlock& b) { return b.id == id; });
  };
  while (taken(QStringLiteral("g") + QString::number(n))) ++n;
  HomeLayout out = l;
  HomeBlock b = result;
  b.id = QStringLiteral("g") + QString::number(n);
  out.blocks << b;
  return healHomeLayout(out);
}

QList<HiddenChip> hiddenChips(const HomeLayout& l) {
  QList<HiddenChip> out;
  for (int i = 0; i < l.blocks.size(); ++i)
    if (!l.blocks[i].on) out << HiddenChip{i, l.blocks[i].kind};
  // A kind that is present but off already has its chip above; -1 marks one with no block at all.
  for (HomeBlockKind k : {HomeBlockKind::balances, HomeBlockKind::learn, HomeBlockKind::calls}) {
    const bool present = std::any_of(l.blocks.begin(), l.blocks.end(), [k](const HomeBlock& b) { return b.kind == k; });
    if (!present) out << HiddenChip{-1, k};
  }
  return out;
}

// A chip with index -1 appends a new block at the end; kinds without a case here leave the layout
// unchanged.
HomeLayout bringBack(const HomeLayout& l, const HiddenChip& chip) {
  if (chip.index >= 0) return setOn(l, chip.index, true);
  HomeLayout out = l;
  switch (chip.kind) {
    case HomeBlockKind::balances:
      out.blocks << HomeBlock::balancesBlock({QStringLiteral("sales"), QStringLiteral("received"), QStringLiteral("remaining"),
                                              QStringLiteral("cashinhand")});
      break;
    case HomeBlockKind::learn: out.blocks << HomeBlock::learnBlock(); break;
    case HomeBlockKind::calls: out.blocks << HomeBlock::callsBlock(); break;
    default: break;
  }
  return out;
}

}  // namespace homeedit
}  // namespace qirvane
