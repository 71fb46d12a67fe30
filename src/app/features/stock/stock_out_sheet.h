#pragma once
// "Where is it going?": the doors by which one product's stock leaves the shop (sold
// on a khata, returned to its supplier, the stock-out and transfer forms, spread over
// its variants) and the write-off of a loss (broken, lost, thrown away), which is
// saved here: one movement at the average cost and, for a user who manages expenses,
// its paid expense, written together.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/product_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/watch.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "features/common/stock/stock_sheet_kit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletSaveButton;
class WalletTextBox;

enum class StockLoss { broken, lost, waste };
QString stockLossReason(StockLoss kind);
QString stockLossLabel(StockLoss kind);

// The return picker's rows that match a search (display name, lower-cased).
QList<ProductSupplierQty> matchingSoldRows(const QList<ProductSupplierQty>& rows, const QString& search);
QString soldRowName(const ProductSupplierQty& row);

class StockOutSheet : public StockSheet {
  Q_OBJECT
 public:
  // `caller`: where the hand-offs open their screens once this sheet has closed.
  StockOutSheet(ProviderContainer& container, QWidget* caller, db::Product product, QWidget* parent = nullptr);

  std::optional<StockLoss> lossKind() const { return kind_; }
  // The doors shown, by object name, in order.
  QStringList doorNames() const;
  QPushButton* door(const QString& name) const;
  QLabel* noAccess() const { return noAccess_; }
  QLineEdit* looseField() const;
  QLineEdit* packField() const;
  QLineEdit* noteField() const;
  QLabel* errorLine() const { return error_; }
  QLabel* lossLine() const { return loss_; }
  QLabel* expenseHint() const { return kharcha_; }
  QLabel* sumLine() const { return sum_; }
  WalletSaveButton* saveButton() const { return save_; }

  void openLoss(StockLoss kind);
  void backToChooser();
  void saveLoss();

 protected:
  void render() override;

 private:
  void rebuildDoors();
  void handOff(std::function<void(QWidget* caller)> action);
  void toSupplier();
  static QCoro::Task<> saveTask(QPointer<StockOutSheet> self);

  QPointer<QWidget> caller_;
  std::optional<StockLoss> kind_;
  double looseStock_ = 0;
  QList<ProductSupplierQty> soldMe_;
  std::shared_ptr<Watch<QList<ProductSupplierQty>>> soldWatch_;

  QToolButton* back_;
  QLabel* name_;
  QLabel* stock_;
  QLabel* title_;
  QWidget* doorsBox_;
  QVBoxLayout* doorsLayout_;
  QList<QPushButton*> doors_;
  QLabel* noAccess_;
  QWidget* form_;
  QLabel* kindTitle_;
  QPushButton* variantBtn_;
  WalletTextBox* packs_;
  WalletTextBox* loose_;
  QLabel* sum_;
  QPushButton* photoBtn_;
  WalletTextBox* note_;
  QLabel* loss_;
  QLabel* kharcha_;
  QLabel* error_;
  WalletSaveButton* save_;
};

// Opens the sheet; true after a loss was saved, false otherwise.
QCoro::Task<bool> showProductStockOut(QWidget* context, ProviderContainer& container, db::Product product);

}  // namespace qirvane
