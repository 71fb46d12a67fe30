#pragma once
// The product folders of a business as a tree made safe: the stored parent links come
// from sync and other devices and may point at a trashed or unknown folder, loop, or run
// absurdly deep. Every walk up is bounded (64 steps) and stops at a loop; a folder whose
// chain upwards does not end at a true root is shown at the top level with no
// ancestors. The board, the pickers, the counts and the folder move check all go
// through these functions, so they agree everywhere. Pure; never fails.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/product_folders.h"

namespace qirvane {

// Each folder's parent (none at the top level), one entry per folder in list order.
// QHash does not keep order, so the order lives in `order`.
struct FolderParentIndex {
  QHash<QString, std::optional<QString>> parents;
  QStringList order;

  bool contains(const QString& id) const { return parents.contains(id); }
  std::optional<QString> value(const QString& id) const { return parents.value(id); }
  qsizetype size() const { return order.size(); }
  bool isEmpty() const { return order.isEmpty(); }
  void insert(const QString& id, const std::optional<QString>& parent);
};

inline constexpr int kFolderWalkSteps = 64;

FolderParentIndex folderParentIndex(const QList<db::ProductFolder>& folders);

struct FolderWalk {
  QStringList chain;  // the start folder first, then each ancestor found, nearest first
  bool reachedRoot = false;
};
FolderWalk folderWalkUp(const QString& folderId, const FolderParentIndex& index);
// The walk's chain, whether or not it reached a root.
QStringList folderChain(const QString& folderId, const FolderParentIndex& index);
// The parent the folder is shown under, or none for the top level.
std::optional<QString> folderRenderParent(const QString& folderId, const FolderParentIndex& index);
// The folder itself, then every folder shown below it at any depth, in index order.
QStringList folderSubtreeIds(const QString& folderId, const FolderParentIndex& index);
// True when putting the folder under the new parent would close a loop.
bool folderWouldCycle(const QString& folderId, const QString& newParentId, const FolderParentIndex& index);

// Each folder's own value plus the values of every folder soundly below it. Values of
// folders missing from the index are dropped; a folder whose chain is not sound keeps
// its own value and passes nothing up.
QHash<QString, qint64> rollUpFolderCounts(const QHash<QString, qint64>& direct, const FolderParentIndex& index);
QHash<QString, double> rollUpFolderQty(const QHash<QString, double>& direct, const FolderParentIndex& index);

}  // namespace qirvane
