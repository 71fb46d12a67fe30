#pragma once
// "/supplier/:id/purchase/new", "/supplier/:id/purchase/:pid" and the bazaar's two:
// a supplier bill (or a stored return) with its amount, supplier, date, number, note,
// photo, optional item rows with rates and stock intake, and what was paid at once.
#include <QDateTime>
#include <QFrame>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/stock/stock_facts.h"
#include "features/common/kit/product_page_aids.h"
#include "features/suppliers/purchase_editor_logic.h"
#include "features/common/money/payment_leg_resolver.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class PaymentSplitCard;
class ProviderContainer;
class SupplierPhotoRow;
class SupplierPickRow;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;
class PurchaseRowWidget;
struct PickedItem;

struct SupplierPurchaseArgs {
  std::optional<QString> supplierId;  // none: the bazaar
  std::optional<QString> billId;      // none: a new bill
};

class SupplierPurchaseScreen : public Screen {
  Q_OBJECT
 public:
  SupplierPurchaseScreen(ProviderContainer& container, SupplierPurchaseArgs args, QWidget* parent = nullptr);
  ~SupplierPurchaseScreen() override;

  bool loaded() const { return loaded_; }
  bool busy() const { return busy_; }
  bool returnMode() const { return returnMode_; }
  bool itemised() const { return itemised_; }
  bool paidNow() const { return paidNow_; }
  int bornPayments() const { return int(born_.size()); }
  const std::optional<QString>& supplierId() const { return supplierId_; }
  const std::optional<QString>& photo() const { return photo_; }
  QString amountError() const { return amountError_.value_or(QString()); }
  QString splitError() const { return splitError_.value_or(QString()); }
  WalletAmountField* amountField() const { return amount_; }
  QLineEdit* billNoField() const { return billNo_; }
  QLineEdit* noteField() const { return note_; }
  QLineEdit* paidField() const { return paid_; }
  QString title() const;
  // Something typed that leaving would lose: the amount or the note.
  bool dirty() const;

  // ---- the item rows ----
  const QList<std::shared_ptr<PurchaseEditorRow>>& rows() const { return rows_; }
  PurchaseRowWidget* rowWidget(int i) const;
  void openItems();
  void addRow();
  void removeRow(int i);
  void flipRow(int i);
  void receiveAll();
  void unlinkRow(int i);
  // A product (and type) picked for the row: name, unit and a missing rate follow it.
  void applyPick(int i, const PickedItem& pick);

  // ---- payment, supplier, photo ----
  void setPaidNow(bool on);
  void setSplit(const PaymentSplit& split);
  const PaymentSplit& split() const { return split_; }
  void chooseSupplier(const std::optional<QString>& partyId, const std::optional<QString>& name);
  void setPhoto(const std::optional<QString>& photo);
  void setDate(const QDateTime& date) { date_ = date; scheduleRender(); }

  void save();

 protected:
  void render() override;

 private:
  friend class PurchaseRowWidget;
  bool allowed() const;
  bool mayPay() const;
  bool seesRates() const;
  QString currency() const;
  std::optional<QString> businessId() const;
  void load();
  // After a save refused because the bill changed meanwhile: the form shows it afresh.
  void reread();
  void hydrate(PurchaseEditorRow& row);
  void rebuildRows();
  void renderItems(const Strings& s);
  void renderPaid(const Strings& s);
  void pickSupplier();
  void pickPhoto();
  void pickProductFor(int i);
  void offerSaveToProducts(int i);
  static QCoro::Task<> saveTask(QPointer<SupplierPurchaseScreen> self);
  static QCoro::Task<> pickSupplierTask(QPointer<SupplierPurchaseScreen> self);
  std::optional<db::SupplierPayment> billPayment() const;

  QPointer<ProviderContainer> container_;
  SupplierPurchaseArgs args_;
  std::optional<QString> supplierId_;
  std::optional<QString> loadedSupplierId_;
  // The bill, its line rows and its lines as the editor loaded them: the save writes only
  // what was changed against them.
  std::optional<db::SupplierPurchase> loadedBill_;
  QList<db::PurchaseItem> loadedItems_;
  QList<PurchaseLine> loadedLines_;
  std::optional<QString> supplierName_;
  std::optional<QString> photo_;
  QDateTime date_;
  QList<std::shared_ptr<PurchaseEditorRow>> rows_;
  bool itemised_ = false;
  bool paidNow_ = false;
  PaymentSplit split_;
  QList<db::SupplierPayment> born_;
  qint64 paidBefore_ = 0;
  std::optional<PaymentSplit> splitBefore_;
  bool busy_ = false;
  bool loaded_ = false;
  bool returnMode_ = false;
  std::optional<QString> amountError_;
  std::optional<QString> splitError_;
  bool rowsDirty_ = true;
  // The business's stock-in statuses, followed while the bill is open.
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;
  QList<StockInStatus> statuses_ = builtInStockInStatuses();

  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* body_;
  ProductLockView lock_;
  QWidget* spinner_;  // the turning ring while the bill loads
  WalletAmountField* amount_;
  QLabel* amountErrorLabel_;
  SupplierPickRow* supplierRow_;
  WalletDateTile* dateTile_;
  QLineEdit* billNo_;
  QLineEdit* note_;
  SupplierPhotoRow* photoRow_;
  QWidget* items_;
  QPushButton* openItems_;
  QLabel* itemsHeading_;
  QPushButton* receiveAll_;
  QVBoxLayout* rowsLayout_;
  QList<PurchaseRowWidget*> rowWidgets_;
  QPushButton* addItems_;
  QLabel* itemsNote_;
  QWidget* paidSection_;
  QCheckBox* paidSwitch_;
  QLineEdit* paid_;
  QWidget* cardHolder_;
  PaymentSplitCard* card_ = nullptr;
  QLabel* manyNote_;
  WalletSaveButton* saveButton_;
};

// One item row's fields and strips; its texts write straight into the row.
class PurchaseRowWidget : public QFrame {
  Q_OBJECT
 public:
  PurchaseRowWidget(SupplierPurchaseScreen* screen, std::shared_ptr<PurchaseEditorRow> row, QWidget* parent = nullptr);
  QLineEdit* item() const { return item_; }
  QLineEdit* qty() const { return qty_; }
  QLineEdit* unit() const { return unit_; }
  QLineEdit* rate() const { return rate_; }
  QToolButton* pickButton() const { return pick_; }
  QToolButton* removeButton() const { return remove_; }
  QLabel* linkLabel() const { return link_; }
  QLabel* intakeLabel() const { return intake_; }
  QPushButton* saveToProducts() const { return saveProduct_; }
  QPushButton* markReceived() const { return mark_; }
  QLabel* receivedLabel() const { return received_; }
  QLabel* receivedIcon() const { return receivedIcon_; }
  QLabel* statusChip() const { return status_; }
  const std::shared_ptr<PurchaseEditorRow>& row() const { return row_; }
  void refresh(const Strings& s, int index, const QList<StockInStatus>& statuses);

 private:
  QPointer<SupplierPurchaseScreen> screen_;
  std::shared_ptr<PurchaseEditorRow> row_;
  QLineEdit* item_;
  QLineEdit* qty_;
  QLineEdit* unit_;
  QLineEdit* rate_;
  QToolButton* pick_;
  QToolButton* remove_;
  QWidget* linkLine_;
  QLabel* link_;
  QPushButton* unlink_;
  QLabel* intake_;
  QPushButton* saveProduct_;
  QWidget* held_;
  QLabel* status_;
  QLabel* heldNote_;
  QPushButton* mark_;
  QWidget* receivedStrip_;
  QLabel* receivedIcon_;
  QLabel* received_;
  QList<QLabel*> captions_;
};

void registerSupplierPurchaseScreen(ProviderContainer& container);

}  // namespace qirvane
