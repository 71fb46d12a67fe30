#pragma once
// The product filter page: a ProductFilter edited facet by facet. Every tap makes a new
// filter and hands it to the caller at once, so the list behind the sheet follows while
// the sheet is open; closing it changes nothing more.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/stock/product_filter.h"
#include "db/tables/product_folders.h"
#include "features/common/kit/product_page_aids.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

// A chosen supplier: (name, party id), both empty for no supplier (the open market).
using PickedSupplier = std::pair<QString, QString>;

struct ProductFilterPageOptions {
  QHash<QString, qint64> folderCounts;
  // Lets the user choose a supplier; no answer when dismissed. Without it the
  // supplier tile is not shown.
  std::function<QCoro::Task<std::optional<PickedSupplier>>(QWidget*)> onPickSupplier;
  bool showFolderGroup = true;
  bool showRootGroups = true;
  bool showStuckValueSort = false;
};

class ProductFilterPage : public QWidget {
  Q_OBJECT
 public:
  ProductFilterPage(ProductFilter filter, QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> onChange,
                    ProductFilterPageOptions options, QWidget* parent = nullptr);

  static constexpr int kChipLabelMax = kFilterChipLabelMax;

  // As tall as the tiles want, within 86 % of the window.
  QSize sizeHint() const override;
  int heightForWidth(int width) const override;

  const ProductFilter& filter() const { return filter_; }
  // The tiles shown, by their keys ("stock", "folder", "goods", ...), in order.
  QStringList tileKeys() const { return tileKeys_; }
  QString footerText() const;
  bool clearShown() const;
  // One change: store, redraw, tell the caller.
  void set(const ProductFilter& f);
  void clear();
  QCoro::Task<> chooseFolder();
  QCoro::Task<> chooseSupplier();

 private:
  void rebuild();
  int tallest() const;

  ProductFilter filter_;
  QList<db::ProductFolder> folders_;
  std::function<void(const ProductFilter&)> onChange_;
  ProductFilterPageOptions options_;
  QStringList tileKeys_;

  QWidget* tilesHost_ = nullptr;
  QVBoxLayout* tiles_ = nullptr;
  QPushButton* clear_ = nullptr;
  QLabel* footer_ = nullptr;
};

// The label of the folder facet: the folder's name, or "No folder" when it is not listed.
QString productFilterFolderLabel(const std::optional<QString>& folderId, const QList<db::ProductFolder>& folders);

// Opens the page as a sheet; completes with false once it has closed, however closed.
QCoro::Task<bool> showProductFilterPage(QWidget* context, ProductFilter filter, QList<db::ProductFolder> folders,
                                        std::function<void(const ProductFilter&)> onChange, ProductFilterPageOptions options = {});

}  // namespace qirvane
