/*
 * Answers questions about the folder tree by walking parent links upwards through an index built
 * once from the folder list. folderWalkUp does the climbing for the chain, the shown parent, the
 * subtree and the roll-ups, which, except for the plain chain, trust its result only when it
 * reached a root. The cycle check climbs by itself, because it looks for one given folder rather
 * than a root.
 */
#include "core/stock/folder_tree.h"

#include <QSet>

namespace qirvane {

void FolderParentIndex::insert(const QString& id, const std::optional<QString>& parent) {
  // A repeated id keeps its first place in the order, while its parent is replaced by the later
  // one.
  if (!parents.contains(id)) order << id;
  parents.insert(id, parent);
}

FolderParentIndex folderParentIndex(const QList<db::ProductFolder>& folders) {
  FolderParentIndex index;
  for (const auto& f : folders) index.insert(f.id(), f.parentId());
  return index;
}

FolderWalk folderWalkUp(const QString& folderId, const FolderParentIndex& index) {
  FolderWalk walk;
  walk.chain << folderId;
  QSet<QString> visited{folderId};
  QString at = folderId;
  // Each step looks up one folder, the start included, so a root is found only in chains of up to
  // 64 folders.
  for (int step = 0; step < kFolderWalkSteps; ++step) {
    const auto it = index.parents.constFind(at);
    if (it == index.parents.cend()) return walk;
    if (!*it) {
      walk.reachedRoot = true;
      return walk;
    }
    const QString& p = **it;
    if (visited.contains(p)) return walk;  // a loop
    visited.insert(p);
    // Checked before the append, so each ancestor in the chain is in the index; only the start
    // folder may be unknown.
    if (!index.parents.contains(p)) return walk;  // a missing parent
    walk.chain << p;
    at = p;
  }
  return walk;  // too deep
}

QStringList folderChain(const QString& folderId, const FolderParentIndex& index) {
  return folderWalkUp(folderId, index).chain;
}

std::optional<QString> folderRenderParent(const QString& folderId, const FolderParentIndex& index) {
  const FolderWalk walk = folderWalkUp(folderId, index);
  if (walk.reachedRoot && walk.chain.size() >= 2) return walk.chain[1];
  return std::nullopt;
}

QStringList folderSubtreeIds(const QString& folderId, const FolderParentIndex& index) {
  QStringList out{folderId};
  for (const QString& k : index.order) {
    if (k == folderId) continue;
    const FolderWalk walk = folderWalkUp(k, index);
    // A folder in a loop or under a missing parent is left out even if its chain names this
    // folder, matching where it is shown.
    if (walk.reachedRoot && walk.chain.contains(folderId)) out << k;
  }
  return out;
}

bool folderWouldCycle(const QString& folderId, const QString& newParentId, const FolderParentIndex& index) {
  if (newParentId == folderId) return true;
  QSet<QString> visited{newParentId};
  QString at = newParentId;
  for (int step = 0; step < kFolderWalkSteps; ++step) {
    const auto it = index.parents.constFind(at);
    if (it == index.parents.cend() || !*it) return false;
    const QString& p = **it;
    if (p == folderId) return true;
    // This loop was there already and does not pass through the moved folder, so the move is not
    // what closes it.
    if (visited.contains(p)) return false;
    visited.insert(p);
    at = p;
  }
  return false;
}

namespace {
template <typename T, typename Entries>
QHash<QString, T> rollUp(const Entries& direct, const FolderParentIndex& index) {
  QHash<QString, T> out;
  for (auto it = direct.begin(); it != direct.end(); ++it) {
    const QString& f = it.key();
    const T v = it.value();
    if (!index.contains(f)) continue;
    out[f] += v;
    const FolderWalk walk = folderWalkUp(f, index);
    if (!walk.reachedRoot) continue;
    // Starts at 1 because the folder's own value is already added. With 2 on a root, 3 on its
    // child and 4 on the grandchild, the totals are 9, 7 and 4.
    for (qsizetype i = 1; i < walk.chain.size(); ++i) out[walk.chain[i]] += v;
  }
  return out;
}
}  // namespace

QHash<QString, qint64> rollUpFolderCounts(const QHash<QString, qint64>& direct, const FolderParentIndex& index) {
  return rollUp<qint64>(direct, index);
}

QHash<QString, double> rollUpFolderQty(const QHash<QString, double>& direct, const FolderParentIndex& index) {
  return rollUp<double>(direct, index);
}

}  // namespace qirvane
