#pragma once
// "Choose supplier": one of the business's suppliers, a new one made on the spot, or
// the open market ("From the bazaar — no supplier"), which is a choice of its own and
// not a dismissal.
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/parties.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class ListSheetKeys;

class StockSupplierPicker : public QWidget {
  Q_OBJECT
 public:
  explicit StockSupplierPicker(ProviderContainer& container, QWidget* parent = nullptr);
  QLineEdit* searchField() const { return search_; }
  const QString& query() const { return query_; }
  int queries() const { return queries_; }
  // The rows shown, by object name.
  QStringList rowNames() const;
  void applySearch();
  void choose(const StockSupplierChoice& choice);
  void addSupplier();
  // The current row the keys move and pick (the open market, then the suppliers).
  ListSheetKeys* keys() const { return keys_; }

 private:
  void applyRights();
  void fillRows(const QList<db::Party>& suppliers);
  QPointer<ProviderContainer> container_;
  QString query_;
  QString shownQuery_;  // the search whose rows are shown
  int queries_ = 0;
  bool mayPick_ = false;
  bool phones_ = false;
  std::shared_ptr<Watch<QList<db::Party>>> watch_;
  QPointer<QObject> scope_;
  QLineEdit* search_;
  QPushButton* add_;
  QPushButton* market_;
  ListSheetKeys* keys_ = nullptr;
  QWidget* rule_;
  QWidget* scroll_;
  QVBoxLayout* rows_;
  QLabel* none_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

// Opens the picker; the choice, or nothing when dismissed.
QCoro::Task<std::optional<StockSupplierChoice>> showStockSupplierPicker(QWidget* context, ProviderContainer& container);

}  // namespace qirvane
