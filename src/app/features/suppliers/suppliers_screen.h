#pragma once
// "/suppliers": the business's suppliers with their balances, the balance card of all
// suppliers and the bazaar, a search, the bazaar bucket, and the bonus view (who gave
// how much bonus in a range) that "/suppliers?bonusFrom=…&bonusTo=…" opens.
#include <QAction>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/supplier_queries.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "features/common/kit/watched_list_model.h"
#include "features/suppliers/supplier_filter.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

class QVBoxLayout;

namespace qirvane {

class ActiveFilterChips;
class ProductThumbCache;
class WalletFilterButton;
struct ActiveFilterChip;
class BalanceHeroCard;
class ProviderContainer;
class ScrollTopFab;
class WalletAppBar;
class WalletSaveButton;

// What one supplier row says.
struct SupplierRowTexts {
  QString name;
  QString shop;
  QString last;    // "Last purchase {n} days ago" or "No purchase yet"
  QString amount;  // empty without the balances right
  QString word;    // "To pay", "Advance", "Settled"; empty without the balances right
  int tone = 0;    // 1 to pay, -1 advance, 0 settled
};
SupplierRowTexts supplierRowTexts(const Strings& s, const SupplierListItem& row, const QDateTime& now, const QString& currency,
                                  bool showBalances);

// Whole days from a purchase to now, rounded down (0 for a purchase today).
int daysSincePurchase(const QDateTime& purchase, const QDateTime& now);

// The bazaar bucket on the suppliers list: all open-market buying as one account.
class BazaarBucketCard : public QWidget {
  Q_OBJECT
 public:
  explicit BazaarBucketCard(QWidget* parent = nullptr);
  // net: none until the totals arrive; showAmount: the balances right.
  void setValues(const QString& currency, std::optional<qint64> net, bool showAmount);
  QString amountText() const;
  QString statusText() const;
  QSize sizeHint() const override { return {360, 76}; }
  QSize minimumSizeHint() const override { return {200, 76}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  QString currency_ = QStringLiteral("PKR");
  std::optional<qint64> net_;
  bool showAmount_ = true;
  bool hover_ = false;
};

struct SupplierRowContext {
  QString currency = QStringLiteral("PKR");
  bool showBalances = true;
  QDateTime now;
  QPointer<ProductThumbCache> photos;  // the suppliers' photos, fetched as rows are drawn
};

class SupplierRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  SupplierRowDelegate(const SupplierRowContext* ctx, const WatchedListModel<SupplierListItem>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const SupplierRowContext* ctx_;
  const WatchedListModel<SupplierListItem>* model_;
};

class SupplierBonusRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  SupplierBonusRowDelegate(const SupplierRowContext* ctx, const WatchedListModel<SupplierBonus>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const SupplierRowContext* ctx_;
  const WatchedListModel<SupplierBonus>* model_;
};

class SuppliersScreen : public Screen {
  Q_OBJECT
 public:
  SuppliersScreen(ProviderContainer& container, std::optional<QDateTime> bonusFrom, std::optional<QDateTime> bonusTo,
                  QWidget* parent = nullptr);
  ~SuppliersScreen() override;

  const SupplierFilter& filter() const { return filter_; }
  void setFilter(const SupplierFilter& filter);
  void openFilters();
  int rowLimit() const { return limit_; }
  QList<SupplierListItem> shownRows() const { return rows_->rows(); }
  QList<SupplierBonus> shownBonusRows() const { return bonusRows_->rows(); }
  qint64 bonusTotal() const { return bonusTotal_; }
  // Near the end of the list: one more page when the last read came back full.
  void scrolledTo(int remaining);
  // The search applied at once, without the typing delay.
  void searchNow(const QString& text);
  // Row lists delivered so far; whether the balance card's figures are in.
  int deliveries() const { return deliveries_; }
  bool hasTotals() const { return totals_.has_value() && bazaar_.has_value(); }
  QListView* list() const { return list_; }

 protected:
  void render() override;

 private:
  bool allowed() const;
  bool perm(const char* key) const;
  QString businessId() const;
  void rebuildWatches();
  void applySearch();
  void applyBonusRows();
  void openRow(int row);
  void openBonusRow(int row);
  QList<ActiveFilterChip> activeChips();

  QPointer<ProviderContainer> container_;
  SupplierFilter filter_;
  QString query_;
  int limit_ = 50;
  int shown_ = 0;
  bool listAnswered_ = false;
  int deliveries_ = 0;
  qint64 bonusTotal_ = 0;
  std::optional<SupplierTotals> totals_;
  std::optional<SupplierTotals> bazaar_;
  QList<SupplierBonus> allBonus_;
  std::optional<QString> lastBiz_;
  std::optional<std::pair<QString, SupplierListArgs>> listKey_;
  std::optional<QString> bonusKey_;
  std::optional<QString> totalsKey_;
  QPointer<QObject> listScope_, bonusScope_, totalsScope_;
  std::shared_ptr<BackgroundWatch<QList<SupplierListItem>>> listWatch_;
  std::shared_ptr<BackgroundWatch<QList<SupplierBonus>>> bonusWatch_;
  std::shared_ptr<BackgroundWatch<std::pair<SupplierTotals, SupplierTotals>>> totalsWatch_;
  SupplierRowContext ctx_;

  WalletAppBar* bar_;
  BalanceHeroCard* totalsCard_;
  QLineEdit* search_;
  QAction* searchIcon_ = nullptr;
  ActiveFilterChips* chips_;
  WalletFilterButton* filterButton_ = nullptr;
  BazaarBucketCard* bazaarCard_;
  QLabel* count_;
  QLabel* emptyIcon_;
  QLabel* empty_;
  QStackedWidget* lists_;
  QWidget* listsStage_;  // the lists with their back-to-top corner
  ScrollTopFab* listsTop_;
  QListView* list_;
  QListView* bonusList_;
  WatchedListModel<SupplierListItem>* rows_;
  WatchedListModel<SupplierBonus>* bonusRows_;
  QWidget* body_;
  QWidget* foot_;
  QWidget* bodyStage_;      // the page's body with the floating add button over its corner
  QVBoxLayout* listsCorner_;  // the back-to-top arrow's corner, raised above the add button
  WalletSaveButton* add_;
  QLabel* lockIcon_;
  QLabel* lock_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

void registerSuppliersScreen(ProviderContainer& container);

}  // namespace qirvane
