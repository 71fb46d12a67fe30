#pragma once
// The buy list's filter page: what to show, items without an alert, one supplier,
// the sort and the hidden items. Nothing reaches the list before "Done".
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/l10n/strings.h"
#include "core/stock/buy_list.h"

class QVBoxLayout;

namespace qirvane {

class FilterShell;

QString buyArmLabel(const Strings& s, BuyArm a);
QString buySortLabel(const Strings& s, BuySort sort);

// A supplier choice the page offers: a supplier party, or (no id) the open market.
struct BuySupplierEntry {
  std::optional<QString> id;
  QString title;
};
// "All", or the title of the chosen entry ("All" again when it is gone).
QString buySupplierSummary(const Strings& s, const BuyListFilter& f, const QList<BuySupplierEntry>& entries);

class BuyListFilterPage : public QWidget {
  Q_OBJECT
 public:
  BuyListFilterPage(BuyListFilter filter, QList<BuySupplierEntry> entries, bool suppliersShown, int hiddenCount,
                    std::shared_ptr<std::optional<BuyListFilter>> out, QWidget* parent = nullptr);
  const BuyListFilter& working() const { return f_; }
  void set(const BuyListFilter& f);
  FilterShell* shell() const;

 private:
  void rebuild();
  BuyListFilter f_;
  QList<BuySupplierEntry> entries_;
  bool suppliersShown_;
  int hiddenCount_;
  std::shared_ptr<std::optional<BuyListFilter>> out_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
};

// The page as a panel over `context`; the edited filter on "Done", none otherwise.
QCoro::Task<std::optional<BuyListFilter>> openBuyListFilter(QWidget* context, BuyListFilter filter,
                                                            QList<BuySupplierEntry> entries, bool suppliersShown,
                                                            int hiddenCount);

}  // namespace qirvane
