#pragma once
// The tree of product folders of a business: create, rename, restyle, move and trash
// folders (a trashed folder takes its live subtree), put products in or take them
// out, and turn legacy category texts into folders. A product's folder and the
// category text mirroring the folder's name (its belt) are always written together.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/stock/folder_tree.h"

#include "db/tables/product_folders.h"
#include "db/tables/products.h"

namespace qirvane {

class AppDb;

class FolderRepo {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr int kSlice = 200;

  explicit FolderRepo(AppDb& db) : db_(db) {}

  std::optional<QString> create(const QString& actorUserId, const QString& businessId, const QString& name,
                                const std::optional<QString>& color = {}, const std::optional<QString>& icon = {},
                                const std::optional<QString>& parentId = {});
  std::optional<db::ProductFolder> get(const QString& folderId);
  bool rename(const QString& folderId, const QString& actorUserId, const QString& name);
  bool setLook(const QString& folderId, bool clearColor, const std::optional<QString>& color,
               const std::optional<QString>& icon);
  // False for a move that would close a loop; the folder or its new parent gone (in the
  // trash, or removed for good) throws RowGone and nothing moves.
  bool reparent(const QString& folderId, const std::optional<QString>& newParentId, const QString& actorUserId);
  // False when the folder is gone already.
  bool trash(const QString& folderId, const QString& actorUserId);
  // Files the live products named (those already there are not counted) and answers how
  // many moved; the folder gone, or every product gone, throws RowGone with nothing written.
  int assignProducts(const QStringList& productIds, const std::optional<QString>& folderId, const QString& actorUserId);
  // The folder that now holds the category's unfiled products; none when the text is
  // blank, folders were never pulled, or no live unfiled product carries it any more.
  std::optional<QString> convertLegacyCategory(const QString& businessId, const QString& actorUserId,
                                               const QString& category);
  QList<db::ProductFolder> liveFolders(const QString& businessId);

  struct FolderWorth {
    qint64 buyPaisa = 0;
    qint64 salePaisa = 0;
    double stockQty = 0;
    friend bool operator==(const FolderWorth&, const FolderWorth&) = default;
  };
  std::shared_ptr<Watch<QList<db::ProductFolder>>> watchFolders(const QString& businessId);
  std::shared_ptr<Watch<QHash<QString, qint64>>> watchFolderCounts(const QString& businessId);
  std::shared_ptr<Watch<QStringList>> watchConvertibleCategories(const QString& businessId);
  std::shared_ptr<Watch<QHash<QString, FolderWorth>>> watchFolderWorth(const QString& businessId);
  // The same read on a given connection (a worker's).
  static QHash<QString, FolderWorth> folderWorthOn(sqlite::Connection& c, const QString& businessId);
  void dismissConversion(const QString& businessId);
  std::shared_ptr<Watch<bool>> watchConversionDismissed(const QString& businessId);

  static QString legacyFolderIdFor(const QString& businessId, const QString& category);
  static QString legacyKeyOf(const QString& text);
  static QString convertFlagKey(const QString& businessId);

 private:
  qint64 nextPosition(const QString& businessId);
  bool canBeParent(const QString& businessId, const QString& parentId);
  QStringList liveSubtreeIds(const QString& rootId);
  QDateTime distinctFolderStamp(const QStringList& ids, const QDateTime& start);
  int stampBelt(const QString& businessId, const std::optional<QString>& name, const QDateTime& at,
                const QStringList& folderIds);
  int writeBelt(const std::optional<QString>& category, const std::optional<QString>& folderId, const QDateTime& at,
                const QList<db::Product>& products);

  AppDb& db_;
};

}  // namespace qirvane
