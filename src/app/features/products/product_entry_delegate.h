#pragma once
// Draws the products of the board: a card per row in the list view, a tile per cell in
// the grid view. No widget per product; the board's flags are read at paint time.
#include <QHash>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

#include "db/tables/products.h"
#include "features/common/watched_list_model.h"
#include "features/products/product_board_logic.h"
#include "features/products/product_folder_section.h"

class QPainter;

namespace qirvane {

using ProductBoardModel = WatchedListModel<db::Product>;

// What the entries show, set by the board on every render.
struct ProductEntryLook {
  bool grid = false;
  bool table = false;  // a wide window: rows of a table in place of cards and tiles
  int columns = 3;
  bool selecting = false;
  QSet<QString> selected;
  bool showBuy = true;     // the preference and "view_buy_rate" both hold
  bool showSale = true;
  bool showStock = true;
  bool showCode = false;
  double scale = 1.0;      // the list size
  double textScale = 1.0;  // the user's text size, clamped to 1.0..1.7
  QString currency = QStringLiteral("PKR");
  std::optional<QString> routeFolderId;
  QString query;
  int viewWidth = 360;  // the list's width, for the grid's cells
  // The listed products' cost facts: the buying rate shows the last cost, else the
  // average cost, else the product's own buying rate.
  QHash<QString, ProductCostFacts> costFacts;
};

// The placeholder where a product has no photo: a soft box with a picture mark.
void paintProductPhotoFace(QPainter* p, const QRectF& rect, qreal radius);

// The table's room: at most 1100 wide with 16 on each side, centred.
QRectF productTableBand(const QRectF& full);
// Its columns' shares: name 5, category 3, stock 3, price 2.
constexpr int kProductTableFlex[4] = {5, 3, 3, 2};
constexpr int kProductTableRowHeight = 64;

using BoardFolderModel = WatchedListModel<db::ProductFolder>;

// The folders merged ahead of the products: the view's model is then the folders'
// model followed by the products' (rows below the folder count are folders).
struct BoardMergedFolders {
  const BoardFolderModel* folders = nullptr;
  QHash<QString, qint64> counts;
  std::optional<QHash<QString, FolderWorthRecord>> worth;
  FolderSectionLook look;
};

class ProductEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ProductEntryDelegate(const ProductBoardModel* model, const ProductEntryLook* look, QObject* parent = nullptr);
  // Set when the board merges folders into its list; an index of another model than
  // the products' then counts the folders first.
  void setMerged(const BoardMergedFolders* merged) { merged_ = merged; }
  // The folders ahead of the products in the view showing this index.
  int leadingFolders(const QModelIndex& index) const;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A grid cell's size for a view of the given width.
  QSize tileSize(int viewWidth) const;
  int cardHeight() const;
  // What the rate line of a product shows: its cost figures when known, else its rates.
  ProductRateAmounts rateAmountsOf(const db::Product& product) const;

 private:
  std::optional<ProductCostFacts> costFactsOf(const QString& productId) const;
  void paintCard(QPainter* p, const QRectF& r, const db::Product& product) const;
  void paintTile(QPainter* p, const QRectF& r, const db::Product& product) const;
  void paintRow(QPainter* p, const QRectF& r, const db::Product& product) const;
  const ProductBoardModel* model_;
  const ProductEntryLook* look_;
  const BoardMergedFolders* merged_ = nullptr;
};

}  // namespace qirvane
