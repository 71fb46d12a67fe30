#pragma once
// "/suppliers/bazaar": buying without a supplier as one account: what is still owed on
// it, the buttons to buy, pay, return and take money back, and its bills and payments
// in two tabs, searched and read in pages.
#include <QAction>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/supplier_queries.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;

namespace qirvane {

class CalcSegmented;
class ProviderContainer;
class WalletAppBar;

class BazaarPurchasesScreen : public Screen {
  Q_OBJECT
 public:
  BazaarPurchasesScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~BazaarPurchasesScreen() override;

  int tab() const { return tab_; }
  void setTab(int tab);
  int rowLimit() const { return limit_; }
  QList<SupplierTimelineRow> shownRows() const { return rows_->rows(); }
  void scrolledTo(int remaining);
  void tapRow(int row);
  // A long press or right click: the row's menu (open, delete), behind the tap's right.
  void openRowMenu(int row);

 protected:
  void render() override;

 private:
  bool perm(const char* key) const;
  QString businessId() const;
  void rebuildWatches();
  void rebuildRows();
  void applySearch();

  QPointer<ProviderContainer> container_;
  int tab_ = 0;
  int limit_ = 50;
  QString query_;
  std::optional<SupplierTotals> totals_;
  std::optional<QList<db::SupplierPurchase>> bills_;
  std::optional<QList<db::SupplierPayment>> payments_;
  QList<SupplierEntry> entries_;
  QString key_;
  QString lastBiz_;
  QString buttonsShown_;
  QString tabsShown_;
  QString noFocus_;
  QPointer<QObject> scope_;
  std::shared_ptr<BackgroundWatch<SupplierTotals>> totalsWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::SupplierPurchase>>> billsWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::SupplierPayment>>> paymentsWatch_;

  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* scrollStage_;  // the scroll with its back-to-top corner
  SupplierBalanceCard* card_;
  QWidget* buttons_;
  QLineEdit* search_;
  QWidget* tabsHolder_;
  CalcSegmented* tabs_ = nullptr;  // two equal segments, remade when the language changes
  QListView* list_;
  WatchedListModel<SupplierTimelineRow>* rows_;
  QLabel* emptyIcon_;
  QLabel* empty_;
  QLabel* lockIcon_;
  QLabel* lock_;
  QAction* searchIcon_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

void registerBazaarPurchasesScreen(ProviderContainer& container);

}  // namespace qirvane
