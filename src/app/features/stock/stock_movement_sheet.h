#pragma once
// The one sheet through which one product's stock is moved by hand: stock that came
// in (from a supplier or the open market, paid at once or not), stock that went out,
// stock that broke or spoiled, and stock sent to another shop of the owner. It
// writes on "save", closes with true and starts a sync.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"
#include "db/tables/businesses.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "features/common/stock/stock_sheet_kit.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/common/money/payment_leg_resolver.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace qirvane {

class AutoText;

class ChipFlow;
class PaymentSplitCard;
class ProviderContainer;
class StockChip;
class WalletSaveButton;
class WalletTextBox;

class StockMovementSheet : public StockSheet {
  Q_OBJECT
 public:
  StockMovementSheet(ProviderContainer& container, db::Product product, StockMoveDoor door, QWidget* parent = nullptr);

  StockMoveDoor door() const { return door_; }
  void setDoor(StockMoveDoor door);
  QList<StockChip*> doorChips() const;
  QLineEdit* looseField() const;
  QLineEdit* packField() const;
  QLineEdit* rateField() const;
  QLineEdit* noteField() const;
  QLineEdit* destinationField() const;
  QLabel* sumLine() const { return sum_; }
  QLabel* lastRateLine() const { return lastRate_; }
  QLabel* lossLine() const { return loss_; }
  QLabel* errorLine() const { return error_; }
  QLabel* trackedHint() const { return tracked_; }
  QLabel* matchedHint() const { return matched_; }
  QWidget* supplierRow() const { return supplierBtn_; }
  QCheckBox* paidSwitch() const { return paid_; }
  WalletSaveButton* saveButton() const { return save_; }
  std::optional<QString> paymentError() const { return payError_; }
  const PaymentSplit& split() const { return split_; }
  double enteredQuantity() const;
  double liveStock() const;
  bool transferBlocked() const;
  const QList<db::Business>& targets() const { return targets_; }

  void setSupplier(const StockSupplierChoice& choice);
  void setPaidNow(bool on);
  void setSplit(const PaymentSplit& split);
  void setOutKind(const QString& kind);
  void setDamageKind(const QString& kind);
  void setTargetShop(std::optional<db::Business> shop);
  void setDestination(std::optional<db::Product> product, std::optional<db::ProductVariant> variant, bool byBarcode);
  // The save as the button runs it; done when `saving()` turns false or the sheet closes.
  void save();
  void pickDestination();
  void pickSupplier();
  void pickVariant();
  void takePhoto();

 protected:
  void render() override;

 private:
  void renderCard();
  void rebuildTargets();
  QString kindLabel() const;
  static QCoro::Task<> saveTask(QPointer<StockMovementSheet> self);
  static QCoro::Task<> destinationTask(QPointer<StockMovementSheet> self);

  StockMoveDoor door_;
  QString damageKind_ = QStringLiteral("broken");
  QString outKind_ = QStringLiteral("returned");
  StockSupplierChoice supplier_;
  QList<db::Business> targets_;
  std::shared_ptr<Watch<QList<db::Business>>> targetsWatch_;
  std::optional<db::Business> target_;
  std::optional<db::Product> destProduct_;
  std::optional<db::ProductVariant> destVariant_;
  bool matchedByBarcode_ = false;
  PaymentSplit split_;
  bool paidNow_ = false;
  std::optional<QString> payError_;
  bool livePieces_ = false;

  AutoText* name_;
  QLabel* stock_;
  ChipFlow* doors_;
  QList<StockChip*> doorChips_;
  QPushButton* variantBtn_;
  WalletTextBox* packs_;
  WalletTextBox* loose_;
  QLabel* sum_;
  WalletTextBox* rate_;
  QLabel* lastRate_;
  QPushButton* supplierBtn_;
  QCheckBox* paid_;
  QLabel* paidHint_;
  QWidget* cardHolder_;
  PaymentSplitCard* card_ = nullptr;
  ChipFlow* outKinds_;
  QList<StockChip*> outChips_;
  QLabel* outCostNote_;
  ChipFlow* dmgKinds_;
  QList<StockChip*> dmgChips_;
  QPushButton* photoBtn_;
  QLabel* loss_;
  QLabel* tracked_;
  QLabel* where_;
  ChipFlow* targetChips_;
  WalletTextBox* dest_;
  QLabel* itemThere_;
  QPushButton* itemBtn_;
  QLabel* matched_;
  WalletTextBox* note_;
  QLabel* error_;
  WalletSaveButton* save_;
};

// Opens the sheet on one door; true after a save, false when dismissed.
QCoro::Task<bool> showStockMovementSheet(QWidget* context, ProviderContainer& container, db::Product product,
                                         StockMoveDoor door);

}  // namespace qirvane
