#pragma once
// The suppliers list's filter page: bonus view, balance, hide zero, last purchase date,
// amount bounds and order. Every change reaches the list at once; "Done" only closes.
#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include "features/common/kit/filter_kit.h"
#include "features/suppliers/supplier_filter.h"

class QLineEdit;
class QVBoxLayout;

namespace qirvane {


// "All time", "Today", "This month", or the custom bounds ("d MMM") joined by " → ".
QString supplierBonusSummary(const Strings& s, const SupplierFilter& filter);

class SupplierFilterBody : public QWidget {
  Q_OBJECT
 public:
  SupplierFilterBody(QString currency, SupplierFilter filter, std::function<void(const SupplierFilter&)> onChanged, QWidget* parent = nullptr);
  const SupplierFilter& filter() const { return filter_; }
  FilterShell* shell() const { return shell_; }
  QLineEdit* minField() const { return min_; }
  QLineEdit* maxField() const { return max_; }
  // Stores the working filter, redraws the page and reports it at once.
  void set(const SupplierFilter& f, bool rebuildPage = true);

 private:
  void rebuild();
  void applyAmounts();
  static QCoro::Task<> chooseDates(QPointer<SupplierFilterBody> self);
  static QCoro::Task<> chooseBonusDates(QPointer<SupplierFilterBody> self);
  QString currency_;
  SupplierFilter filter_;
  std::function<void(const SupplierFilter&)> onChanged_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
  QLineEdit* min_;
  QLineEdit* max_;
};

QCoro::Task<> showSupplierFilterPage(QWidget* context, QString currency, SupplierFilter filter, std::function<void(const SupplierFilter&)> onChanged);

}  // namespace qirvane
