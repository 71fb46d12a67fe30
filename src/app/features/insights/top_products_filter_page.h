#pragma once
// The top products filter page: which days count, what ranks a product, one folder
// (with everything beneath it), one supplier or the bazaar, and how many products the
// list holds. It edits a working copy and hands it back on "Done"; closing it any
// other way gives nothing back.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/insights/top_products_filter.h"
#include "db/tables/product_folders.h"
#include "features/common/kit/filter_kit.h"

class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Strings;

class TopProductsFilterBody : public QWidget {
  Q_OBJECT
 public:
  TopProductsFilterBody(ProviderContainer& container, TopSalesFilter filter, QWidget* parent = nullptr);
  const TopSalesFilter& filter() const { return f_; }
  FilterShell* shell() const { return shell_; }
  // Replaces the working filter and shows it.
  void set(const TopSalesFilter& f);
  std::function<void(const TopSalesFilter&)> onChange;
  // What the date badge and custom chip say.
  QString dateSummary() const;
  QString customWord() const;
  bool showsFolders() const { return folders_.has_value() && !folders_->isEmpty(); }
  bool showsSuppliers() const;
  // The answers of the three pickers, as the page applies them.
  void applyDates(const std::optional<QDate>& from, const std::optional<QDate>& to);
  void applyFolder(const std::optional<QString>& folderId);
  void applySupplier(const std::optional<QString>& partyId, const std::optional<QString>& name);
  void pickDates();
  void pickFolder();
  void pickSupplier();

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  TopSalesFilter f_;
  std::optional<QList<db::ProductFolder>> folders_;
  QHash<QString, qint64> counts_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
  QPointer<QObject> folderScope_;
};

// Opens the page as a sheet (a side panel on a wide window); the filter applied with
// "Done", or none.
QCoro::Task<std::optional<TopSalesFilter>> openTopProductsFilter(QWidget* context, ProviderContainer& container,
                                                                 TopSalesFilter current);

}  // namespace qirvane
