#pragma once
// The products board: the active business's product folders and products, one folder
// level at a time; searching or filtering flattens it to every matching product of the
// scope. Lists and grids are painted by one delegate over a keyed model; the rows, the
// count and the summary are read off the UI thread.
#include <QHash>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/stock/product_board_query.h"
#include "core/stock/product_view_prefs.h"
#include "features/common/kit/delayed_input.h"
#include "features/common/kit/action_sheet.h"
#include "db/tables/product_folders.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/products/product_view_providers.h"

class QAbstractButton;
class QConcatenateTablesProxyModel;
class QLabel;
class QLineEdit;
class QListView;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class ActiveFilterChips;
class AppDb;
class AutoText;
class BoardDoor;
class FolderRepo;
class InFeedAdSource;
class ProductFolderSection;
class ProductFolderConvertBanner;
struct FolderSuggestion;
class ProviderContainer;
class TurningRing;
class WalletFilterButton;

// The table's header row: the four column titles over the rows' own columns.
class ProductTableHeader : public QWidget {
 public:
  ProductTableHeader(const ProductEntryLook* look, QWidget* parent);
  static QStringList titles();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const ProductEntryLook* look_;
};

// The sum of what a narrowed board shows: "What you are seeing" with the number of
// products, then the cells In stock, Low stock, Out of stock and, when a value is given,
// Stock value (twice as wide). Painted; it reads nothing itself.
class ProductsSummaryCard : public QWidget {
  Q_OBJECT
 public:
  struct Cell {
    QString label;
    QString figure;
    bool warn = false;
    int span = 1;
  };
  explicit ProductsSummaryCard(QWidget* parent);
  void setFigures(const ProductBoardSummary& sum, const std::optional<QString>& valueText);
  const QString& headText() const { return head_; }
  const QString& countText() const { return count_; }
  const QList<Cell>& cells() const { return cells_; }
  QSize sizeHint() const override { return {360, kHeight}; }
  QSize minimumSizeHint() const override { return {120, kHeight}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  static constexpr int kHeight = 88;
  QString head_, count_;
  QList<Cell> cells_;
};

struct ProductsScreenArgs {
  std::optional<QString> folderId;
  bool standalone = false;
};

// The permissions any one of which opens the board.
bool mayOpenProducts(const std::function<bool(const QString&)>& has);

class ProductsScreen : public Screen {
  Q_OBJECT
 public:
  ProductsScreen(ProviderContainer& container, ProductsScreenArgs args, QWidget* parent = nullptr);
  ~ProductsScreen() override;

  // ---- state read by tests ----
  const ProductFilter& filter() const { return filter_; }
  ProductBoardModel* model() const { return model_; }
  QListView* list() const { return list_; }
  // The one scrolling view under the header: folders, heading, rows and messages.
  QScrollArea* boardScroll() const { return boardScroll_; }
  QLineEdit* searchField() const { return search_; }
  const ProductEntryLook& look() const { return look_; }
  const std::optional<ProductBoardQuery>& listQuery() const { return listKey_; }
  qint64 count() const { return count_.value_or(model_ ? model_->rowCount() : 0); }
  std::optional<ProductBoardSummary> summary() const { return summary_; }
  const QList<db::ProductFolder>& foldersShown() const { return scope_.foldersShown; }
  QStringList chipLabels() const;
  QString titleText() const;
  bool folderGone() const;  // a folder route whose folder is not among the live ones
  QString subtitleText() const;
  bool hasAccess() const;
  int deliveries() const { return deliveries_; }
  bool selecting() const { return selecting_; }
  QSet<QString> selectedProducts() const { return look_.selected.toSet(); }
  // The selected product ids in the order the user picked them.
  const QStringList& selectedProductIds() const { return look_.selected.ids(); }
  const QSet<QString>& selectedFolders() const { return selectedFolders_; }
  QWidget* bulkBar() const { return bulkBar_; }
  bool searchOpen() const { return searchOpen_; }
  // Where the level's folders stand against the products, as last drawn.
  BoardFolderPlace folderPlace() const { return folderPlace_; }
  // The entries the list draws, in order ("folder:" or "product:" and the id, "ad" for
  // an ad slot): the merged list holds folders and products.
  QStringList listEntries() const;
  // Whether the tools row's Alerts tool carries its dot.
  bool alertsDot() const;
  // The board's menu entries, as offered now.
  QList<SheetAction> menuActions();

  // ---- operations ----
  void setFilter(const ProductFilter& f);
  void searchNow(const QString& text);
  // Takes the text typed in the search box now.
  void searchTyped();
  // The root board's search box: opens it (focused), or closes it and clears the search.
  void toggleSearch();
  void clearAllFilters();
  void openFilters();
  void toggleSelect(const QString& productId);
  void exitSelect();
  void openProduct(const QString& productId);
  void openFolder(const QString& folderId);
  // Scan to find (the search box's scan button) and scan to fill (the empty board's door).
  void scanFind();
  void scanFill();
  // Selection: "Select" from the menu, a folder of the folder row, the bar's box.
  void enterSelect();
  void toggleFolderSelect(const QString& folderId);
  bool allVisibleSelected() const;
  void toggleSelectAll();
  // A long press on a product (a right click): that product alone, with its sheet.
  void rowLongPress(const QString& productId);
  // The action sheet's entries for the selection; a long press adds "Select more items"
  // and marks the press as acted on whichever entry is picked.
  QList<SheetAction> bulkSheetActions(const QList<db::Product>& products, bool longPress);
  QCoro::Task<> openBulkSheet();
  QCoro::Task<> bulkDelete();
  void bulkShowcase(bool visible);
  QCoro::Task<> bulkMoveToFolder();
  QCoro::Task<> bulkLabels(QList<db::Product> products);
  void bulkCopy(const QList<db::Product>& products);
  void bulkHistory(const QList<db::Product>& products);
  void openStockReport();

 signals:
  void boardChanged();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  // A press on the board outside the search field drops its keyboard focus; one on the
  // search box's own padding or icon puts the cursor in the field.
  void mousePressEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildUi();
  void placeFabs();
  void businessChanged(const std::optional<QString>& biz);
  void watchPrefs();
  void watchFolderWorth();
  void watchAlerts();
  // A right was given or taken: the sources and the page follow.
  void rightsChanged();
  void renderTools();
  void restartQueries();
  void onRows(const QList<db::Product>& rows);
  // The listed products' cost facts, read while the buying rate is shown.
  void watchCostFacts();
  void renderBar();
  void renderChips();
  void renderFolders();
  void openFolderMenu(const QString& folderId);
  // The crumbs of an open folder: home, each ancestor, the folder itself.
  void renderCrumbs();
  void upLevels(int count, const std::optional<QString>& folderId);
  void addSuggestedFolder(const FolderSuggestion& suggestion);
  void renderBulkBar();
  void clearSelection();
  QStringList selectedIds() const;
  void layoutGrid();
  void placeFolders(BoardFolderPlace place);
  // The folder (first) or product (second) an entry of the list's model stands for.
  std::pair<QString, QString> entryAt(const QModelIndex& idx) const;
  bool perm(const QString& key) const;
  AppDb* db() const;

  QPointer<ProviderContainer> container_;
  ProductsScreenArgs args_;
  ProductFilter filter_;
  bool selecting_ = false;
  bool pressActed_ = false;
  QSet<QString> selectedFolders_;
  std::optional<QString> biz_;
  QString currency_ = QStringLiteral("PKR");
  ProductEntryLook look_;
  ProductsViewPrefs prefs_;  // the watched view preferences, at their defaults until they come
  QList<db::ProductFolder> folders_;
  bool foldersLoaded_ = false;
  QHash<QString, qint64> folderCounts_;
  std::optional<QHash<QString, FolderWorthRecord>> folderWorth_;
  std::optional<QSet<QString>> pendingIds_;
  std::optional<QStringList> topIds_;
  ProductBoardScope scope_;
  std::optional<ProductBoardQuery> listKey_;
  std::optional<ProductBoardQuery> scopeKey_;
  std::optional<qint64> count_;
  std::optional<ProductBoardSummary> summary_;
  int deliveries_ = 0;
  bool rowsMoved_ = false;  // the rows changed shape since the list was last laid out
  bool searchOpen_ = false;
  // What the Alerts tool's dot reads: the alert counts and the buy list's count.
  std::optional<ProductAlertCounts> alertCounts_;
  qint64 buyCount_ = 0;
  QStringList buyHiddenIds_;
  bool buyWatched_ = false;
  std::shared_ptr<BackgroundWatch<ProductAlertCounts>> alertsWatch_;
  std::shared_ptr<Watch<qint64>> buyWatch_;
  QPointer<QObject> alertsScope_;
  QString foldersSig_;
  QString layoutSig_;

  std::unique_ptr<FolderRepo> folderRepo_;
  std::shared_ptr<Watch<QList<db::ProductFolder>>> foldersWatch_;
  std::shared_ptr<Watch<QHash<QString, qint64>>> countsWatch_;
  std::shared_ptr<Watch<QSet<QString>>> pendingWatch_;
  std::shared_ptr<Watch<QStringList>> topWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> rowsWatch_;
  std::shared_ptr<BackgroundWatch<qint64>> countWatch_;
  std::shared_ptr<BackgroundWatch<QHash<QString, ProductCostFacts>>> costWatch_;
  QString costKey_;
  QPointer<QObject> costScope_;
  std::shared_ptr<BackgroundWatch<ProductBoardSummary>> summaryWatch_;
  QPointer<QObject> bizScope_;
  QPointer<QObject> worthScope_;  // while the folder worth is followed
  QPointer<QObject> rowsScope_;
  QPointer<QObject> figuresScope_;

  QWidget* bar_ = nullptr;
  QHBoxLayout* barRow_ = nullptr;
  QWidget* folderMark_ = nullptr;
  AutoText* title_ = nullptr;
  AutoText* subtitle_ = nullptr;
  WalletFilterButton* filterBtn_ = nullptr;
  QPushButton* moreBtn_ = nullptr;
  QWidget* leading_ = nullptr;
  QWidget* toolsRow_ = nullptr;
  QList<QAbstractButton*> tools_;  // Search, Scan, Stock in, Alerts, Variations
  QWidget* alertsDot_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* scanBtn_ = nullptr;
  QWidget* doors_ = nullptr;
  QWidget* doorsTail_ = nullptr;
  BoardDoor* scanDoor_ = nullptr;
  BoardDoor* typeDoor_ = nullptr;
  BoardDoor* folderProductDoor_ = nullptr;
  BoardDoor* folderFolderDoor_ = nullptr;
  ProductsSummaryCard* summaryCard_ = nullptr;
  ActiveFilterChips* chips_ = nullptr;
  QScrollArea* boardScroll_ = nullptr;
  QVBoxLayout* bodyCol_ = nullptr;  // what the scrolling view carries, top to bottom
  QWidget* foldersRow_ = nullptr;
  ProductFolderSection* folderSection_ = nullptr;
  QScrollArea* crumbs_ = nullptr;
  QString crumbKey_;
  QWidget* bannerHolder_ = nullptr;
  QPointer<ProductFolderConvertBanner> convertBanner_;
  QWidget* productsLabel_ = nullptr;
  ProductTableHeader* tableHeader_ = nullptr;
  QListView* list_ = nullptr;
  ProductBoardModel* model_ = nullptr;
  BoardFolderModel* folderModel_ = nullptr;  // the merged list's folders; empty otherwise
  QConcatenateTablesProxyModel* mergedModel_ = nullptr;
  ProductAdSlotsModel* adSlots_ = nullptr;              // the products with their ad slots
  QConcatenateTablesProxyModel* mergedAdModel_ = nullptr;  // the folders, then those
  InFeedAdSource* ads_ = nullptr;
  BoardMergedFolders merged_;
  BoardFolderPlace folderPlace_ = BoardFolderPlace::above;
  ProductEntryDelegate* delegate_ = nullptr;
  QLabel* message_ = nullptr;  // no access, a gone folder, an empty board's title
  QLabel* messageSub_ = nullptr;  // the empty board's line under its title
  QLabel* lockIcon_ = nullptr;
  TurningRing* folderWait_ = nullptr;  // the turning ring while a folder route's folders load
  QLabel* emptyArt_ = nullptr;  // the empty board's picture
  QPushButton* addBtn_ = nullptr;
  QPushButton* folderBtn_ = nullptr;
  QWidget* bulkBar_ = nullptr;
  QWidget* bulkLine_ = nullptr;
  QPushButton* selectAllBtn_ = nullptr;
  QPushButton* bulkActionsBtn_ = nullptr;
  // The typed search, applied 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { searchTyped(); }};
};

// Registers the board's routes and its home tab.
void registerProductScreens(ProviderContainer& container);

}  // namespace qirvane
