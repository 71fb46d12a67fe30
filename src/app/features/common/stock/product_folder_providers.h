#pragma once
// The folder reads the board, the pickers, the folder form and the convert banner
// share, each keyed by the business id so that screens asking for the same business
// share one watched read: the live folders, the product counts and the worth of each
// folder rolled up over the folders soundly below it, the categories that could
// become folders and whether the offer was dismissed. An empty business id yields the
// empty value at once without touching the database.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "db/tables/product_folders.h"

namespace qirvane {

// One folder's worth over its subtree; buyPaisa is none when the viewer may not see costs.
struct FolderWorthRecord {
  std::optional<qint64> buyPaisa;
  qint64 salePaisa = 0;
  double stockQty = 0;
  friend bool operator==(const FolderWorthRecord&, const FolderWorthRecord&) = default;
};

extern const Family<AsyncCell<QList<db::ProductFolder>>, QString> productFoldersProvider;
// Folder id -> live products in it and in every folder soundly below it; no entry = 0.
extern const Family<AsyncCell<QHash<QString, qint64>>, QString> productFolderCountsProvider;
// One record for every folder of the current list.
extern const Family<AsyncCell<QHash<QString, FolderWorthRecord>>, QString> productFolderWorthProvider;
extern const Family<AsyncCell<QStringList>, QString> productConvertibleCategoriesProvider;
extern const Family<AsyncCell<bool>, QString> folderConvertDismissedProvider;

// Worth rolled up from the direct values: sale and quantity always, buy only when
// costs may be seen; one record per folder of the list, in list order.
QHash<QString, FolderWorthRecord> rollUpFolderWorth(const QList<db::ProductFolder>& folders,
                                                    const QHash<QString, qint64>& directBuy,
                                                    const QHash<QString, qint64>& directSale,
                                                    const QHash<QString, double>& directQty, bool mayViewCost);

void dismissFolderConvertBanner(ProviderContainer& container, const QString& businessId);

}  // namespace qirvane
