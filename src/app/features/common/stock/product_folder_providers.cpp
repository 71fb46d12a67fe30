/*
 * Supplies a business's product folder list, its per-folder counts and worth, its convertible
 * categories and the dismissed state of the conversion banner, each as a cell keyed by business
 * id. An empty id gets a fixed, ready value and starts no watch. Counts and worth both take their
 * tree shape from the folder list provider and roll direct figures up through a parent index.
 * Worth reads the database in the background and also depends on the cost permission, while the
 * other watches go through the folder repo.
 */
#include "features/common/stock/product_folder_providers.h"

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/stock/folder_tree.h"

namespace qirvane {

namespace {
template <typename T>
std::shared_ptr<AsyncCell<T>> readyCell(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}

// Watches the list on the caller's own ref, so the caller depends on it. While the list has no
// value yet, this gives an empty list, and figures are worked out against a tree with no folders.
QList<db::ProductFolder> currentFolders(Ref& ref, const QString& businessId) {
  return ref.watch(productFoldersProvider(businessId)).value().valueOr({});
}
}  // namespace

const Family<AsyncCell<QList<db::ProductFolder>>, QString> productFoldersProvider{
    QStringLiteral("productFoldersProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyCell(QList<db::ProductFolder>{});
      return watchCell(ref, ref.watch(folderRepoProvider).watchFolders(businessId));
    }};

const Family<AsyncCell<QHash<QString, qint64>>, QString> productFolderCountsProvider{
    QStringLiteral("productFolderCountsProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyCell(QHash<QString, qint64>{});
      // The index is copied into the mapping below, so each new set of direct counts is rolled up
      // against the folders as they stood when this cell was built.
      const FolderParentIndex index = folderParentIndex(currentFolders(ref, businessId));
      return watchCell(ref, ref.watch(folderRepoProvider).watchFolderCounts(businessId),
                       [index](const QHash<QString, qint64>& direct) { return rollUpFolderCounts(direct, index); });
    }};

// Returns one record for each distinct folder id in the list; a figure keyed by an id outside the
// list gets no record of its own. A folder missing from a rolled-up hash reads as 0. Buy worth
// keeps "not allowed" apart from zero: with no buy entry it is 0 when mayViewCost is true, and no
// value when it is false.
QHash<QString, FolderWorthRecord> rollUpFolderWorth(const QList<db::ProductFolder>& folders,
                                                    const QHash<QString, qint64>& directBuy,
                                                    const QHash<QString, qint64>& directSale,
                                                    const QHash<QString, double>& directQty, bool mayViewCost) {
  const FolderParentIndex index = folderParentIndex(folders);
  const auto sale = rollUpFolderCounts(directSale, index);
  const auto buy = mayViewCost ? rollUpFolderCounts(directBuy, index) : QHash<QString, qint64>{};
  const auto qty = rollUpFolderQty(directQty, index);
  QHash<QString, FolderWorthRecord> out;
  for (const auto& f : folders)
    out.insert(f.id(), FolderWorthRecord{mayViewCost ? std::optional<qint64>(buy.value(f.id())) : std::nullopt,
                                         sale.value(f.id()), qty.value(f.id())});
  return out;
}

const Family<AsyncCell<QHash<QString, FolderWorthRecord>>, QString> productFolderWorthProvider{
    QStringLiteral("productFolderWorthProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyCell(QHash<QString, FolderWorthRecord>{});
      const bool mayViewCost = ref.watch(hasPermProvider(QStringLiteral("view_cost")));
      const QList<db::ProductFolder> folders = currentFolders(ref, businessId);
      // A pass over every product of the business: read off the UI thread.
      auto watch = ref.watch(dbProvider).watchInBackground<QHash<QString, FolderRepo::FolderWorth>>(
          [businessId](sqlite::Connection& c) { return FolderRepo::folderWorthOn(c, businessId); });
      // Holds no data until the first background read reports.
      auto cell = std::make_shared<AsyncCell<QHash<QString, FolderWorthRecord>>>();
      AsyncCell<QHash<QString, FolderWorthRecord>>* raw = cell.get();
      watch->listen(ref.lifetime(), [raw, folders, mayViewCost](const QHash<QString, FolderRepo::FolderWorth>& direct) {
        QHash<QString, qint64> buy, sale;
        QHash<QString, double> qty;
        // Splits each record into one hash per figure, since the roll-up takes them separately.
        for (auto it = direct.cbegin(); it != direct.cend(); ++it) {
          buy.insert(it.key(), it->buyPaisa);
          sale.insert(it.key(), it->salePaisa);
          qty.insert(it.key(), it->stockQty);
        }
        raw->setData(rollUpFolderWorth(folders, buy, sale, qty, mayViewCost));
      });
      // The empty callback matters for its capture, which keeps a reference to the watch after
      // this function returns.
      ref.onDispose([watch] {});  // the read lives as long as the value
      return cell;
    }};

const Family<AsyncCell<QStringList>, QString> productConvertibleCategoriesProvider{
    QStringLiteral("productConvertibleCategoriesProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyCell(QStringList{});
      return watchCell(ref, ref.watch(folderRepoProvider).watchConvertibleCategories(businessId));
    }};

const Family<AsyncCell<bool>, QString> folderConvertDismissedProvider{
    QStringLiteral("folderConvertDismissedProvider"), [](Ref& ref, const QString& businessId) {
      // With no business the banner counts as dismissed.
      if (businessId.isEmpty()) return readyCell(true);
      return watchCell(ref, ref.watch(folderRepoProvider).watchConversionDismissed(businessId));
    }};

void dismissFolderConvertBanner(ProviderContainer& container, const QString& businessId) {
  container.read(folderRepoProvider).dismissConversion(businessId);
}

}  // namespace qirvane
