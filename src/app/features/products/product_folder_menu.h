#pragma once
// The long-press menu of a folder on the products board: select, rename, change look,
// move, labels for its products, delete. The board adds it with one call; selecting
// and printing labels are the board's and the label area's, handed in as hooks (an
// unset hook leaves its entry out).
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"
#include "db/tables/product_folders.h"

namespace qirvane {

// What the label area offers the folder menu: a label sheet for these products,
// completing when the sheet is closed. Unset until that area binds it.
struct ProductFolderLabelHooks {
  std::function<QCoro::Task<>(QWidget* context, QStringList productIds)> labelsForProducts;
};
extern const Provider<ProductFolderLabelHooks> productFolderLabelHooksProvider;

struct ProductFolderMenuArgs {
  db::ProductFolder folder;
  QList<db::ProductFolder> folders;  // every live folder of the business
  QString businessId;
  std::function<void()> onSelect;  // the board starts selecting with this folder
};

// The menu's entries in order, by key: select, rename, look, move, labels, delete.
QStringList productFolderMenuKeys(const ProductFolderMenuArgs& args, bool labelsBound);
// The folders a folder may move under: all but itself and those soundly below it.
QList<db::ProductFolder> folderMoveTargets(const QList<db::ProductFolder>& folders, const QString& folderId);

QCoro::Task<> showProductFolderMenu(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                    ProductFolderMenuArgs args);
// The menu's actions, one by one (the board's tests reach them directly).
QCoro::Task<> deleteProductFolder(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                  db::ProductFolder folder);
QCoro::Task<> moveProductFolder(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                ProductFolderMenuArgs args);
// Moves and reports: a refusal shows "You cannot put a folder inside itself."
bool applyFolderMove(QWidget* board, ProviderContainer& container, const QString& folderId,
                     const std::optional<QString>& parentId);

// Puts the menu on a folder control of the board: a right click or a long press opens
// it, for a user who may edit products, when `args` gives something (the board gives
// nothing while it is selecting).
void attachProductFolderMenu(QWidget* control, QWidget* board, ProviderContainer& container,
                             std::function<std::optional<ProductFolderMenuArgs>()> args);

}  // namespace qirvane
