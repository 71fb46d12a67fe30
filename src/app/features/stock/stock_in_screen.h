#pragma once
// "/products/stock-in", "/products/stock-in/edit/:pid", "/supplier/:id/return/new" and
// "/suppliers/bazaar/return/new": the stock-in bill. A purchase or a return, from a
// supplier or the bazaar, new or stored; items are picked and filled in one product at
// a time, and the save writes the bill, its payment over wallets and the sale prices
// as one action (StockInBill).
#include <QHash>
#include <QSet>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/nav/screen.h"
#include "core/stock/stock_facts.h"
#include "features/common/stock/stock_in_bill.h"

class QCheckBox;
class QHBoxLayout;
class QToolButton;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class PaymentSplitCard;
class ItemPickDoors;
class StockInBillCards;
class ProviderContainer;
class WalletAppBar;
template <typename T>
class Watch;

class StockInScreen : public Screen {
  Q_OBJECT
 public:
  enum class View { locked, loading, bill };
  StockInScreen(ProviderContainer& container, StockInArgs args, QWidget* parent = nullptr);

  View view() const { return view_; }
  StockInBill& bill() { return bill_; }
  QString pageTitle() const;
  // Whether leaving would lose what was entered.
  bool dirty() const;

  // The save bar: checks, the edit's questions, then the one-action write.
  QCoro::Task<> save();
  QCoro::Task<> pickItems();
  QCoro::Task<> addPickedItems(QList<PickedItem> picks);
  // Opens the item form for one product's lines; true when it handed a result back.
  QCoro::Task<bool> openItem(QList<StockInLinePtr> lines, bool seeded, bool allowAnother);
  void setAlreadyHere(bool on);
  // One scan into the bill (a new line or one more on its line); the line.
  StockInLinePtr addScanned(const db::Product& product, const std::optional<db::ProductVariant>& variant);
  // The chips the scanner shows over its camera view; they follow the bill's lines.
  QWidget* scanStripWidget(QWidget* parent);
  // One code of the bill's scanner run, answered for the scanner page.
  static QCoro::Task<ScanAck> scanAnswer(QPointer<StockInScreen> self, QPointer<QWidget> scanner,
                                         std::optional<QSet<QString>> allowed, QString businessId, QString code);
  QCoro::Task<> scan();
  QCoro::Task<> newItem();

  void receiveAll();

  QPushButton* saveButton() const { return save_; }
  QLineEdit* paidField() const { return paid_; }
  QLabel* owedLine() const { return owed_; }
  QLabel* totalLabel() const { return total_; }
  QLabel* subtitle() const { return sub_; }
  PaymentSplitCard* splitCard() const { return splitCard_; }

 signals:
  void scannedLinesChanged();

 protected:
  void render() override;

 private:
  static QCoro::Task<> boot(QPointer<StockInScreen> self);
  QCoro::Task<> pickSupplier();
  QCoro::Task<> pickDate();
  QCoro::Task<> pickPhoto();
  QCoro::Task<> removeGroup(QList<StockInLinePtr> lines);
  void refuse(const QString& text);
  bool perm(const char* key) const;
  bool stockRight() const;
  bool supplierRight() const;
  QString itemsWord(int n) const;
  void buildGroups();
  // Scrolls (over 250 ms) so that an item's group stands 30 % down the free room.
  void showGroup(QWidget* anchor);
  void renderTotals();
  void refreshNet();
  void touchHeader();
  // The business's stock-in statuses, watched (another device may change them).
  void followStatuses();

  QPointer<ProviderContainer> container_;
  StockInBill bill_;
  View view_ = View::loading;
  bool booted_ = false;
  bool requestedOpened_ = false;
  QHash<QString, double> net_;
  // What was bought from the return's supplier, re-read as purchases change.
  std::shared_ptr<Watch<QHash<QString, double>>> netWatch_;
  std::optional<QString> netParty_;
  QString statusesBiz_;
  std::shared_ptr<Watch<std::optional<QString>>> statusesWatch_;
  QList<StockInStatus> statuses_;

  WalletAppBar* bar_;
  QLabel* sub_;
  QWidget* lock_;
  QLabel* lockText_;
  QWidget* loading_;
  QScrollArea* scroll_;
  QWidget* column_;
  QPushButton* supplierRow_;
  QPushButton* dateBox_;
  QPushButton* photoBox_;
  QWidget* photoCell_;
  QHBoxLayout* photoThumbSlot_;
  QWidget* photoThumb_ = nullptr;
  std::optional<QString> photoShown_;
  QToolButton* photoClear_;
  QLineEdit* billNo_;
  QLabel* pickFirst_;
  QWidget* itemsSection_;
  QLabel* itemsLabel_;
  QPushButton* receiveAll_;
  StockInBillCards* cards_;
  QLabel* empty_;
  ItemPickDoors* doors_;
  QWidget* totals_;
  QLabel* count_;
  QLabel* fromBill_;
  QLabel* totalCaption_;
  QLabel* total_;
  QLabel* alreadyNote_;
  QLabel* mismatch_;
  QCheckBox* already_;
  QLabel* alreadySub_;
  QWidget* payArea_;
  QLabel* paidLabel_;
  QLineEdit* paid_;
  QLabel* refundHint_;
  QLabel* editHelp_;
  QPushButton* payFull_;
  PaymentSplitCard* splitCard_ = nullptr;
  QLabel* owed_;
  QLabel* payMany_;
  QPlainTextEdit* note_;
  QFrame* noteBox_ = nullptr;
  QLabel* noteIcon_ = nullptr;
  QLabel* noteLabel_ = nullptr;
  QPushButton* save_;
};

void registerStockInScreen(ProviderContainer& container);
// The bill page with its leave-without-saving question.
QWidget* newGuardedStockIn(ProviderContainer& container, StockInArgs args, QWidget* parent = nullptr);
// A return bill to the supplier (none: the open market) with one line of the product,
// its item form opened at once, pushed as a page over `context`.
void openReturnBill(QWidget* context, ProviderContainer& container, std::optional<QString> supplierPartyId,
                    const QString& productId);

// A new purchase bill (not a return, not from the bazaar) with one line of the product
// at 1, its item form opened at once, pushed as a page over `context`.
void openProductStockIn(QWidget* context, ProviderContainer& container, const QString& productId);

}  // namespace qirvane
