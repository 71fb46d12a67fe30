#pragma once
// The card of one stock movement: what moved, when, who did it, the note, the buying
// rate and the loss, the photo; a link to the expense of a write-off, and "Take back"
// for a transfer between the owner's shops.
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class AutoText;

class ProviderContainer;

// What a take-back hands its caller for the undo.
struct TakeBackResult {
  QString movementId;
  QDateTime stamp;
};

// The expense a write-off of these reasons is given; none for every other reason.
std::optional<QString> lossExpenseIdOf(const db::StockMovement& m);
// "+5", "−2.5" (with the product's packs when known), "—" for 0.
QString movementQtyText(const db::StockMovement& m, const std::optional<db::Product>& product);

class StockMovementDetail : public QWidget {
  Q_OBJECT
 public:
  StockMovementDetail(ProviderContainer& container, std::optional<QString> billNo, db::StockMovement movement,
                      std::optional<db::Product> product, QWidget* parent = nullptr);

  // The label / value lines shown, in order.
  QList<std::pair<QString, QString>> lines() const;
  QLabel* qtyLabel() const { return qty_; }
  QLabel* reasonChip() const { return reason_; }
  QPushButton* expenseLink() const { return expense_; }
  QPushButton* takeBackButton() const { return takeBack_; }
  QLabel* errorLine() const { return error_; }
  bool expenseLive() const { return expenseLive_; }
  void takeBack();

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void render();
  static QCoro::Task<> takeBackTask(QPointer<StockMovementDetail> self);

  QPointer<ProviderContainer> container_;
  std::optional<QString> billNo_;
  db::StockMovement move_;
  std::optional<db::Product> product_;
  QHash<QString, QString> actorNames_;
  std::shared_ptr<Watch<bool>> expenseWatch_;
  std::shared_ptr<Watch<QHash<QString, QString>>> namesWatch_;
  bool expenseLive_ = false;
  std::optional<QString> error_text_;
  bool busy_ = false;

  AutoText* name_;
  QLabel* reason_;
  QLabel* qty_;
  QWidget* linesBox_;
  QVBoxLayout* linesLayout_;
  QWidget* photo_ = nullptr;
  QPushButton* expense_;
  QPushButton* takeBack_;
  QLabel* error_;
};

QCoro::Task<std::optional<TakeBackResult>> showStockMovementDetail(QWidget* context, ProviderContainer& container,
                                                                   std::optional<QString> billNo,
                                                                   db::StockMovement movement,
                                                                   std::optional<db::Product> product);

}  // namespace qirvane
