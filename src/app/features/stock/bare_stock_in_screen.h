#pragma once
// "/products/stock-in/movement/:mid": goods that came in without a bill, read only,
// with the two ways on from there: delete the stock-in, or make it an open-market bill.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/products.h"
#include "db/tables/stock_movements.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class R2Image;
class WalletAppBar;

// The paper card: "No bill", the date, the quantity, who saved it and the note.
class BareStockInPaper : public QWidget {
  Q_OBJECT
 public:
  explicit BareStockInPaper(QWidget* parent = nullptr);
  void setValues(const QString& date, const QString& qty, const QString& person, const QString& note);
  const QString& person() const { return person_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString date_, qty_, person_, note_;
};

// The item card: what came in, how much, at what buying rate and for how much.
class BareStockInItem : public QWidget {
  Q_OBJECT
 public:
  explicit BareStockInItem(QWidget* parent = nullptr);
  void setValues(const QString& name, const QString& line, const QString& value);
  QString line() const { return line_; }
  QString value() const { return value_; }
  QSize sizeHint() const override { return {360, 96}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_, line_, value_;
};

class BareStockInScreen : public Screen {
  Q_OBJECT
 public:
  enum class View { locked, gone, becameBill, page };
  BareStockInScreen(ProviderContainer& container, QString movementId, QWidget* parent = nullptr);

  View view() const { return view_; }
  QToolButton* editButton() const { return edit_; }
  QToolButton* deleteButton() const { return delete_; }
  QPushButton* openBillButton() const { return openBill_; }
  BareStockInPaper* paper() const { return paper_; }
  BareStockInItem* item() const { return item_; }
  R2Image* photo() const { return photo_; }
  QLabel* message() const { return message_; }

  // The app bar's two actions: each asks first.
  void deleteStockIn();
  void makeBill();

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void watchProduct(const QString& productId);
  void watchNames();
  void readPurchase();
  QString currency() const;

  QPointer<ProviderContainer> container_;
  QString movementId_;
  View view_ = View::gone;
  bool moveKnown_ = false;
  std::optional<db::StockMovement> move_;
  std::optional<db::Product> product_;
  QString productId_;
  std::optional<QString> purchaseId_;
  std::optional<QString> supplierId_;
  QHash<QString, QString> actorNames_;
  std::shared_ptr<Watch<std::optional<db::StockMovement>>> moveWatch_;
  std::shared_ptr<Watch<std::optional<db::Product>>> productWatch_;
  std::shared_ptr<Watch<QHash<QString, QString>>> namesWatch_;

  WalletAppBar* bar_;
  QToolButton* edit_;
  QToolButton* delete_;
  QScrollArea* scroll_;
  QWidget* body_;
  BareStockInPaper* paper_;
  R2Image* photo_;
  BareStockInItem* item_;
  QWidget* empty_;
  QLabel* icon_;
  QLabel* message_;
  QPushButton* openBill_;
};

// The location of a stored bill's read-only view, with or without its supplier.
QString purchaseViewLocation(const QString& purchaseId, const std::optional<QString>& supplierPartyId);
// Opens the stored bill's page through the movement hooks, else its route.
void openStockPurchase(ProviderContainer* container, const QString& purchaseId, const std::optional<QString>& supplierPartyId);

void registerBareStockInScreen(ProviderContainer& container);

}  // namespace qirvane
