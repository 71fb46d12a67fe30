#pragma once
// One showcase product for a customer: photos (a pager and the full-screen viewer), name,
// price and unit, the offer it was opened with, category and stock status, its types
// with their prices and the details the shop lets customers read. From it the customer
// contacts the shop (phone, WhatsApp or the chat tab) or reports the product.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "db/tables/offers.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class ChipFlow;
class R2Image;

// The square picture pager: one page per key, dots under it with more than one key; a
// tap opens the full-screen viewer at that picture.
class ProductPhotoPager : public QWidget {
  Q_OBJECT
 public:
  ProductPhotoPager(ProviderContainer& container, QStringList keys, QWidget* parent = nullptr);
  int page() const { return page_; }
  void setPage(int page);
  bool showsDots() const { return keys_.size() > 1; }
  void openFull();
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void resizeEvent(QResizeEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  // One page on in the reading direction (forward) or back.
  void turn(bool forward);
  QRect pictureRect() const;
  QRectF dotRect(int i) const;
  QStringList keys_;
  int page_ = 0;
  R2Image* picture_;
  std::optional<QPointF> pressAt_;
  int sideways_ = 0;  // a touchpad's sideways scroll not yet turned into a page
};

class CustomerProductSheet : public QWidget {
  Q_OBJECT
 public:
  CustomerProductSheet(ProviderContainer& container, db::Product product, std::optional<db::Offer> offer,
                       QString businessId, QString currency, QWidget* parent = nullptr);
  const db::Product& product() const { return product_; }
  ProductPhotoPager* pager() const { return pager_; }
  QString priceText() const;
  QStringList tagTexts() const;
  QList<std::pair<QString, QString>> detailRows() const { return details_; }
  QStringList typeTexts() const;
  bool showsOffer() const;
  QPushButton* contactButton() const { return contact_; }
  QPushButton* reportButton() const { return report_; }

  // The shop's first phone, or none.
  std::optional<QString> contactPhone() const;
  // Opens the contact picker over the sheet.
  void contact();
  // Files the report with the reason (trimmed); nothing without a reason or without a
  // signed-in user. True when a report was written.
  bool sendReport(const QString& reason);
  // Asks for the reason, then sends it.
  void report();
  // Closes the picker (when open) and the sheet, and shows the shell's messages tab.
  void chatWithShop();

 private:
  void rebuildTypes(const QList<db::ProductVariant>& variants);
  static QCoro::Task<> reportTask(QPointer<CustomerProductSheet> self);

  QPointer<ProviderContainer> container_;
  db::Product product_;
  std::optional<db::Offer> offer_;
  QString businessId_;
  QString currency_;
  QList<std::pair<QString, QString>> details_;
  std::shared_ptr<Watch<QList<db::ProductVariant>>> variants_;
  ProductPhotoPager* pager_ = nullptr;
  QLabel* price_;
  QWidget* offerBox_ = nullptr;
  ChipFlow* tags_;
  QWidget* typesHost_;
  QVBoxLayout* typesLayout_;
  QPushButton* contact_;
  QPushButton* report_;
  QPointer<QWidget> picker_;
};

// Opens the sheet over `context`; completes when it closes.
void openCustomerProductSheet(QWidget* context, ProviderContainer& container, const db::Product& product,
                              const std::optional<db::Offer>& offer, const QString& businessId, const QString& currency);

}  // namespace qirvane
