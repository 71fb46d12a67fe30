#pragma once
// The item picker every screen picks catalogue products with: the business's folders
// and products as the board shows them (rows or tiles, the same view settings), a
// search by name, barcode or item code, each tap picking the product (after its
// variant, when it has any) into a line, "Done" handing the lines back. Reads run off
// the UI thread; products are painted.
#include <QHash>
#include <QSet>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/watch.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/util/clock.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_in_picker_logic.h"
#include "features/common/kit/delayed_input.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class QAction;
class QConcatenateTablesProxyModel;

namespace qirvane {

class ChipFlow;
class ListSheetKeys;
class PickEntryDelegate;
class ProductFolderSection;
class ProviderContainer;
class WalletAppBar;

class ItemPickerPage : public Screen, public PopGuard {
  Q_OBJECT
 public:
  ItemPickerPage(ProviderContainer& container, ItemPickConfig config, QWidget* parent = nullptr);
  ~ItemPickerPage() override;

  const ItemPickerLogic& logic() const { return logic_; }
  const ProductEntryLook& look() const { return look_; }
  QListView* list() const { return list_; }
  ProductFolderSection* folderSection() const { return folderSection_; }
  int deliveries() const { return deliveries_; }
  // The current entry of the list the keys move; Enter does what a click on it does.
  ListSheetKeys* keys() const { return keys_; }
  // The products of the quick-add chips shown now (none while they are hidden).
  const QList<db::Product>& quickAdd() const { return quickShown_; }
  // The folders lead the list itself ("mixed" order with folders to show).
  bool foldersMerged() const { return foldersMerged_; }
  // The cost figures of the listed products' rate lines (empty while buying rates are hidden).
  const QHash<QString, ProductCostFacts>& costFacts() const { return look_.costFacts; }

  // A tap on a product: its variant is asked for when it has live variants.
  QCoro::Task<> tapProduct(db::Product product);
  void add(const db::Product& product, const std::optional<db::ProductVariant>& variant);
  void removeLine(const QString& key);
  void setLineQty(const QString& key, const QString& text);
  void openFolder(const QString& folderId);
  void searchNow(const QString& text);
  // Takes the text typed in the search box now.
  void applyTypedSearch();
  // The filter page's answer (its search text is not used: the box owns it).
  void applyFilter(const ProductFilter& f);
  // The bar's back: leaves the open folder, or closes the page with nothing at the top.
  void back();
  void done();
  // The doors that make things on the spot (none with an allowed list, or without the right).
  bool canAdd() const;
  bool canMakeFolders() const;
  // The product form for a new product in the open folder, or for a copy; the saved
  // product is picked at once.
  QCoro::Task<> createProduct(std::optional<QString> copyOf = std::nullopt);
  void newFolder();
  // A long press (a right click) on a product: "Make a copy" when allowed.
  void rowLongPress(const db::Product& product);
  bool canPop() override;

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildUi();
  void restartQueries();
  void onRows(const QList<db::Product>& rows);
  void renderCrumbs();
  void renderFolders();
  // The folder section above the products, or below them.
  void placeFolderSection(bool below);
  // The list's index of a product row.
  QModelIndex viewIndexOf(int productRow) const;
  void renderQuickAdd();
  void watchCostFacts();
  void renderPanel();
  void renderFooter();
  void placeRowEditors();
  void layoutGrid();
  void placeFabs();
  void openFilters();
  bool perm(const QString& key) const;
  QString currency() const;

  QPointer<ProviderContainer> container_;
  ItemPickerLogic logic_;
  ProductEntryLook look_;
  QList<db::ProductFolder> folders_;
  QHash<QString, qint64> folderCounts_;
  QHash<QString, std::optional<QString>> prefs_;
  QList<std::shared_ptr<Watch<std::optional<QString>>>> prefWatches_;
  PickerScope scope_;
  std::optional<ProductBoardFilter> listKey_;
  std::optional<ProductBoardFilter> codeKey_;
  std::optional<ProductBoardFilter> shownKey_;  // the question of the rows on show
  QList<db::Product> textRows_;
  QList<db::Product> codeRows_;
  QStringList codeIds_;
  std::optional<QSet<QString>> pendingIds_;
  std::optional<QStringList> topIds_;
  std::shared_ptr<Watch<QSet<QString>>> pendingWatch_;
  std::shared_ptr<Watch<QStringList>> topWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> rowsWatch_;
  std::shared_ptr<BackgroundWatch<QStringList>> codeIdsWatch_;
  std::shared_ptr<BackgroundWatch<QList<db::Product>>> codeRowsWatch_;
  std::shared_ptr<BackgroundWatch<QList<ReorderRow>>> quickWatch_;
  QList<ReorderRow> quickRows_;
  QList<db::Product> quickShown_;
  QString quickSig_;
  std::shared_ptr<BackgroundWatch<QHash<QString, ProductCostFacts>>> costWatch_;
  QPointer<QObject> costScope_;
  QString costKey_;
  QString codeQuery_;
  QPointer<QObject> rowsScope_;
  QPointer<QObject> codeScope_;
  int deliveries_ = 0;
  bool closing_ = false;
  QString crumbsSig_;
  QString panelSig_;
  QString layoutSig_;

  WalletAppBar* bar_ = nullptr;
  QToolButton* filterBtn_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* searchMark_ = nullptr;
  QToolButton* clear_ = nullptr;
  QWidget* crumbs_ = nullptr;
  QWidget* quick_ = nullptr;
  QLabel* quickLabel_ = nullptr;
  ChipFlow* quickChips_ = nullptr;
  QScrollArea* foldersArea_ = nullptr;
  ProductFolderSection* folderSection_ = nullptr;
  QLabel* productsLabel_ = nullptr;
  QLabel* productsMark_ = nullptr;
  QListView* list_ = nullptr;
  ProductBoardModel* model_ = nullptr;
  BoardFolderModel* folderModel_ = nullptr;      // the folders leading the list when merged, else none
  QConcatenateTablesProxyModel* joined_ = nullptr;  // the list's model: those folders, then the products
  BoardMergedFolders merged_;
  bool foldersMerged_ = false;
  PickEntryDelegate* delegate_ = nullptr;
  ListSheetKeys* keys_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptySub_ = nullptr;
  QScrollArea* panel_ = nullptr;
  QWidget* panelBody_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  QWidget* footer_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* total_ = nullptr;
  QPushButton* done_ = nullptr;
  QPushButton* create_ = nullptr;
  QPushButton* folderFab_ = nullptr;
  QPushButton* productFab_ = nullptr;
  QHash<QString, QLineEdit*> rowQty_;        // list view: the quantity box of each line
  QHash<QString, QToolButton*> rowRemove_;  // list view: the remove button of each line
  // The typed search, read 250 ms after the last key.
  DelayedInput searchWait_{250, [this] { applyTypedSearch(); }};
};

// The picks, in the order first tapped; none when the page was backed out.
QCoro::Task<std::optional<QList<PickedItem>>> openItemPicker(QWidget* context, ProviderContainer& container,
                                                              ItemPickConfig config);

}  // namespace qirvane
