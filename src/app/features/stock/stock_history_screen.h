#pragma once
// "/products/stock-in/history": every stock movement of the business in two tabs, In
// and Out, with a search box, a filter page and paging by 60 rows. Without a product
// the movements of one bill, one khata entry or one counter sale fold into one row;
// for one product each movement is its own row. A tap opens where the row came from.
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/stock/stock_history_filter.h"
#include "features/common/kit/delayed_input.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;

namespace qirvane {

class ScrollTopFab;

class ProviderContainer;
class WalletAppBar;

enum class StockDirection { inward, outward };

// What one tab's feed is read by; equal keys read the same rows.
struct StockHistoryFeedKey {
  QString businessId;
  QString direction;  // "in", "out"
  std::optional<QDate> from;
  StockHistoryGroup group = StockHistoryGroup::all;
  int limit = 60;
  std::optional<QString> productId;
  QString query;
  std::optional<QDate> to;
  QString sort = QStringLiteral("newest");  // the order the rows are handed over in
  StockHistoryArgs args() const;
  friend bool operator==(const StockHistoryFeedKey&, const StockHistoryFeedKey&) = default;
};

// What the painted rows read besides the row itself.
struct StockHistoryRowContext {
  bool productBound = false;
  bool showRates = false;
  bool showSupplierNames = false;
  QString currency = QStringLiteral("PKR");
  friend bool operator==(const StockHistoryRowContext&, const StockHistoryRowContext&) = default;
};

// The texts of one row, worked out once for painting and for tests.
struct StockHistoryRowTexts {
  QString reason;
  QString title;  // the product, "{n} items", or empty on a product's own history
  QString date;
  QString billNo;  // "#12", or empty
  QString who;
  QString whoIcon;
  QString note;
  QString rate;
  QString qty;  // "+5" / "−2", or empty for a folded row (an arrow instead)
};
StockHistoryRowTexts stockHistoryRowTexts(const Strings& s, const StockHistoryRow& row, const StockHistoryRowContext& ctx);

// Where a tap on a row leads: a location to push, the movement detail, or nothing.
struct StockHistoryTap {
  enum class Kind { nothing, location, detail } kind = Kind::nothing;
  QString location;
};
StockHistoryTap stockHistoryTap(const StockHistoryRow& row, bool mayRecordPurchases);

class StockHistoryRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  StockHistoryRowDelegate(const StockHistoryRowContext* ctx, const WatchedListModel<StockHistoryRow>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // Row heights by row key, kept while the width, the context and the language stay: a
  // list lays out every row again on each new page, and working out a row's texts is
  // the dearest part of that.
  struct Height {
    int width = 0;
    int height = 0;
  };
  void forget(int first, int last) const;

  const StockHistoryRowContext* ctx_;
  const WatchedListModel<StockHistoryRow>* model_;
  mutable QHash<QString, Height> heights_;
  mutable StockHistoryRowContext heightsCtx_;
  mutable std::optional<AppLanguage> heightsLanguage_;
};

// The filter page: dates, what happened, the sort. None when closed without "Done".
QCoro::Task<std::optional<StockHistoryFilter>> openStockHistoryFilter(QWidget* context, StockHistoryFilter filter);

class StockHistoryScreen : public Screen {
  Q_OBJECT
 public:
  StockHistoryScreen(ProviderContainer& container, std::optional<QString> productId = std::nullopt, QWidget* parent = nullptr);
  ~StockHistoryScreen() override;

  const StockHistoryFilter& filter() const { return filter_; }
  void setFilter(const StockHistoryFilter& filter);
  int limit(int tab) const { return limits_[tab]; }
  int currentTab() const { return tab_; }
  // To a tab: the pager slides there (280 ms), the tab buttons blending as it moves.
  void goTab(int tab);
  // Where the pager stands (a fractional page while it moves) and how strongly a tab's
  // button shows as current there.
  double pagerAt() const { return pagerAt_; }
  double tabWeight(int tab) const;
  QList<StockHistoryRow> shownRows(int tab) const;
  // How many answers of a tab's read have arrived (for waiting on the next one).
  int deliveries(int tab) const { return deliveries_[tab]; }
  QLineEdit* searchField() const { return search_; }
  QListView* list(int tab) const { return lists_[tab]; }
  QLabel* emptyText(int tab) const { return empties_[tab]; }
  ScrollTopFab* backToTop(int tab) const { return tops_[tab]; }
  QToolButton* funnel() const { return funnel_; }
  QPushButton* tabButton(int tab) const { return tabs_[tab]; }
  QLabel* subtitle() const { return subtitle_; }
  QLabel* lockText() const { return lock_; }
  const StockHistoryRowContext& rowContext() const { return ctx_; }
  bool allowed() const;
  // Takes the typed search text now (the 250 ms wait cut short).
  void applySearch();
  // What a scroll leaving `remaining` pixels to the end of a tab's list does.
  void scrolledTo(int tab, int remaining);
  void openRow(int tab, int row);
  // The movement card; after a take-back, "Transfer taken back" with "Undo".
  void openDetail(const StockHistoryRow& row);
  void openFilter();

 protected:
  void render() override;

 private:
  StockHistoryFeedKey keyFor(int tab) const;
  void rebuildWatches();
  void onRows(int tab, const QList<StockHistoryRow>& rows);

  QPointer<ProviderContainer> container_;
  std::optional<QString> productId_;
  StockHistoryFilter filter_;
  std::array<int, 2> limits_{60, 60};
  std::array<int, 2> loaded_{0, 0};
  std::array<bool, 2> answered_{false, false};
  std::array<int, 2> deliveries_{0, 0};
  std::array<std::optional<StockHistoryFeedKey>, 2> keys_;
  std::array<std::shared_ptr<BackgroundWatch<QList<StockHistoryRow>>>, 2> watches_;
  std::array<QPointer<QObject>, 2> scopes_;
  std::optional<QString> lastBiz_;
  // The business's currency, read off the UI thread and kept for the rows' rates.
  std::shared_ptr<BackgroundWatch<QString>> currencyWatch_;
  QPointer<QObject> currencyScope_;
  std::optional<QString> currencyBiz_;
  std::shared_ptr<Watch<std::optional<db::Product>>> productWatch_;
  std::optional<db::Product> product_;
  int tab_ = 0;
  void pagerMoved(double page);
  double pagerAt_ = 0;
  QVariantAnimation* pager_ = nullptr;
  QPointer<QWidget> slide_;
  StockHistoryRowContext ctx_;

  WalletAppBar* bar_;
  QLabel* subtitle_;
  QToolButton* funnel_;
  QLabel* badge_;
  std::array<QPushButton*, 2> tabs_{};
  QLineEdit* search_;
  QStackedWidget* pages_;
  std::array<QListView*, 2> lists_{};
  std::array<QLabel*, 2> empties_{};
  std::array<ScrollTopFab*, 2> tops_{};
  std::array<WatchedListModel<StockHistoryRow>*, 2> models_{};
  QWidget* body_;
  QLabel* lockIcon_;
  QLabel* lock_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

void registerStockHistoryScreen(ProviderContainer& container);

}  // namespace qirvane
