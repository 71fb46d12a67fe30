#pragma once
// "/low-stock", "What to buy": every product out of stock or at its alert level, with
// a suggested quantity, grouped by the supplier it was last bought from; products
// added by hand, quantities changed, products hidden for a while, the list shared
// as text, a chat message or a PDF, and picked rows carried into a new stock-in bill.
// The screen writes no product or stock record.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/product_queries.h"
#include "core/db/sqlite/sqlite.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/pdf/pdf_stock.h"
#include "core/stock/buy_list.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace qirvane {

class ItemPickDoors;

class ProviderContainer;
class WalletAppBar;

// One line of the painted list: a group's header or one of its rows.
struct BuyEntry {
  int group = 0;
  std::optional<ReorderRow> row;  // none: the header
  friend bool operator==(const BuyEntry&, const BuyEntry&) = default;
};

// What the list shows for one key, worked out in one read off the UI thread: the ids of
// the list's own rows, the rows shown (with the hand-added ones), their groups and the
// painted lines.
struct BuyListKey {
  ReorderQuery main;
  ExtraReorderQuery extra;
  QString search;
  bool mayViewCost = false;
  bool bySupplier = false;
  QString openMarketTitle;
  friend bool operator==(const BuyListKey&, const BuyListKey&) = default;
};
struct BuyListView {
  QSet<QString> mainIds;
  QList<ReorderRow> shown;
  QList<BuyGroup> groups;
  QList<BuyEntry> entries;
  friend bool operator==(const BuyListView&, const BuyListView&) = default;
};
BuyListView readBuyListView(sqlite::Connection& c, const QString& businessId, const BuyListKey& key);

// Shares the buy list as the screen shows it (its rows, quantities and supplier) through the
// document gate and a progress dialog, as a PDF or a picture. Nothing happens once the
// screen or the account is gone.
QCoro::Task<> shareBuyListDoc(QPointer<QWidget> screen, QPointer<ProviderContainer> c, QString businessId,
                              pdf::BuyListInput in, bool asPng);

// Where a click on a painted line landed.
enum class BuyHit { none, open, minus, plus, pick, selectGroup, whatsapp, sharePdf };

class LowStockScreen;
class BuyListDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  BuyListDelegate(const LowStockScreen* screen, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  BuyHit hitAt(const QRect& rect, const BuyEntry& entry, const QPoint& pos) const;
  // The words of a painted button under the pointer; empty elsewhere.
  QString tipAt(const QRect& rect, const BuyEntry& entry, const QPoint& pos) const;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

 private:
  const LowStockScreen* screen_;
};

class LowStockScreen : public Screen {
  Q_OBJECT
 public:
  explicit LowStockScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~LowStockScreen() override;

  bool allowed() const;
  const BuyListFilter& filter() const { return filter_; }
  void setFilter(const BuyListFilter& f);
  QLineEdit* searchField() const { return search_; }
  void applySearch();
  const QList<ReorderRow>& shownRows() const { return shown_; }
  // The rows of the whole list's document: the list as filtered and searched, of every
  // supplier and the open market even while the filter names one.
  QList<ReorderRow> wholeListRows() const;
  const QList<BuyGroup>& groups() const { return groups_; }
  const QSet<QString>& picked() const { return picked_; }
  const QStringList& extraIds() const { return extraIds_; }
  const QHash<QString, double>& overrides() const { return overrides_; }
  const QMap<QString, qint64>& hides() const { return hides_; }
  bool mainLoaded() const { return mainLoaded_; }
  bool costShown() const { return costShown_; }
  bool stockInAllowed() const { return stockInAllowed_; }
  bool docsAllowed() const { return docsAllowed_; }
  QString currency() const { return currency_; }
  std::optional<qint64> listTotal() const;
  QListView* list() const { return list_; }
  // A row's photo as this device holds it, kept for the screen's life once read.
  std::optional<QImage> photoFor(const QString& ref) const;
  QLabel* countLabel() const { return count_; }
  QLabel* valueLabel() const { return value_; }
  QLabel* emptyText() const { return empty_; }
  QPushButton* clearFilters() const { return clearFilters_; }
  QPushButton* selectAll() const { return selectAll_; }
  QLabel* selectedLabel() const { return selected_; }
  QPushButton* stockInBar() const { return stockInBar_; }
  QToolButton* funnel() const { return funnel_; }
  QToolButton* shareButton() const { return share_; }
  QLabel* lockText() const { return lock_; }

  void step(const QString& productId, int delta);
  void togglePick(const QString& productId);
  // Picks every row of a group (or of the whole list for -1), or clears them when all are picked.
  void toggleAll(int group);
  void addPicks(const QList<BuyPick>& picks);
  // The row menu's actions for a product (as the long press offers them).
  void rowMenu(const QString& productId);
  // Hide until a moment (0: for good) or, without one, show again; the snack follows.
  void hide(const QString& productId, std::optional<qint64> until);
  void removeExtra(const QString& productId);
  QString shareTextOf(const QList<int>& groupIndexes) const;
  void shareAll();
  void stockIn();
  void openFilter();
  void clicked(int entryRow, BuyHit hit);

 protected:
  void render() override;

 private:
  void rebuildWatches();
  // Applies a search still in its pause and shows its rows at once; true when it did.
  bool settleSearch();
  void showView(const BuyListView& view);
  void pickExtra(bool scan);
  QList<ReorderRow> pickedRows() const;
  void shareDoc(std::optional<int> group, bool asPng = false);

  QPointer<ProviderContainer> container_;
  BuyListFilter filter_;
  QString searchText_;
  QHash<QString, double> overrides_;
  QStringList extraIds_;
  QSet<QString> picked_;
  QMap<QString, qint64> hides_;
  QSet<QString> mainIds_;
  bool mainLoaded_ = false;
  QList<ReorderRow> shown_;
  QList<BuyGroup> groups_;
  bool costShown_ = false;
  bool stockInAllowed_ = false;
  bool docsAllowed_ = false;
  bool suppliersShown_ = false;
  QString currency_ = QStringLiteral("PKR");
  std::optional<BuyListKey> mainKey_;
  std::optional<QString> biz_;
  std::shared_ptr<BackgroundWatch<BuyListView>> mainWatch_;
  ProviderSubscription hidesSub_;
  QPointer<QObject> mainScope_;

  WalletAppBar* bar_;
  QToolButton* funnel_;
  QLabel* badge_;
  QToolButton* share_;
  QWidget* body_;
  QLineEdit* search_;
  ItemPickDoors* pickDoors_;
  QWidget* summary_;
  QLabel* count_;
  QLabel* value_;
  QPushButton* selectAll_;
  QLabel* selected_;
  QListView* list_;
  WatchedListModel<BuyEntry>* model_;
  mutable QHash<QString, QImage> photos_;
  QLabel* empty_;
  QPushButton* clearFilters_;
  QPushButton* stockInBar_;
  QLabel* lockIcon_;
  QLabel* lock_;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applySearch(); }};
};

void registerLowStockScreen(ProviderContainer& container);

}  // namespace qirvane
