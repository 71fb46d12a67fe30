#pragma once
// The read-only page of one supplier bill or return (of a supplier or of the bazaar),
// pushed as a plain page: the paper card (supplier, date, number, total, note, photo),
// the items with their stock facts, barcodes and extra fields, the payments written with
// the bill and the accounts they moved, and for a return the way to record the money
// that came back. Edit and delete for those who may record purchases.
#include <QHash>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/stock/stock_facts.h"
#include "db/tables/parties.h"
#include "db/tables/purchase_items.h"
#include "db/tables/supplier_payments.h"
#include "db/tables/supplier_purchases.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class ProviderContainer;
class WalletAppBar;

// Everything the page shows of one bill, read together.
struct PurchaseViewData {
  std::optional<db::SupplierPurchase> bill;  // none: missing or in the trash
  QList<db::PurchaseItem> items;             // live, by id
  QHash<QString, QString> barcodes;          // line id -> barcode
  QList<db::SupplierPayment> payments;       // live payments written with the bill, by date
};
PurchaseViewData readPurchaseView(AppDb& db, const QString& billId);

// The texts of one bill line as the page shows them.
struct PurchaseLineTexts {
  QStringList tags;
  QString qty;                  // "12 kg", with "  × rate" for those who may see rates
  QStringList extras;           // "Label: value"
};
PurchaseLineTexts purchaseLineTexts(const Strings& s, const db::PurchaseItem& item, const QList<StockInStatus>& statuses, bool rates,
                                    const QString& currency);

class PurchaseViewScreen : public Screen {
  Q_OBJECT
 public:
  PurchaseViewScreen(ProviderContainer& container, QString billId, std::optional<QString> partyId = std::nullopt, QWidget* parent = nullptr);
  ~PurchaseViewScreen() override;

  QString title() const;
  bool showsBill() const { return data_.bill.has_value(); }
  QLabel* message() const { return message_; }
  QToolButton* editAction() const { return edit_; }
  QToolButton* deleteAction() const { return delete_; }
  // The named part of the built page, or none.
  QWidget* part(const QString& objectName) const;
  QString partText(const QString& objectName) const;
  // Lines' texts in order, as shown.
  QStringList lineTexts() const;
  void openSupplier();
  void receiveRefund();
  // Asks, then moves the bill with its items, stock and payments to the trash.
  void deleteBill();

 protected:
  void render() override;

 private:
  void buildBody();
  static QCoro::Task<> deleteTask(QPointer<PurchaseViewScreen> self);

  QPointer<ProviderContainer> container_;
  QString statusesFor_;  // the business whose stock-in statuses are followed
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;
  QString billId_;
  std::optional<QString> partyId_;
  PurchaseViewData data_;
  std::optional<db::Party> supplier_;
  bool dirty_ = true;

  std::shared_ptr<Watch<PurchaseViewData>> watch_;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  QString partyWatched_;
  WalletAppBar* bar_;
  QToolButton* edit_;
  QToolButton* delete_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  QLabel* message_;
};

}  // namespace qirvane
