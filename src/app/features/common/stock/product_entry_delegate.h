#pragma once
// Draws the products of the board: a card per row in the list view, a tile per cell in
// the grid view, a banner in an ad slot of the list. No widget per product; the board's
// flags are read at paint time.
#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <functional>
#include <optional>

#include "core/engage/ads_service.h"
#include "db/tables/products.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_bulk.h"
#include "features/common/stock/product_folder_section.h"

class QAbstractItemView;
class QPainter;

namespace qirvane {

class InFeedAdSource;
class ProviderContainer;

// Which stored picture a photo box drawn `drawnSide` logical pixels square needs on a
// device of the given pixel ratio: the thumbnail while it is sharp at that size, else
// the full photo; either decoded with its shorter side no longer than `decodeSide`
// (the box's device pixels rounded up to a step of 64, so near sizes share a decode).
struct ProductPhotoPick {
  bool full = false;
  int decodeSide = 64;
  friend bool operator==(const ProductPhotoPick&, const ProductPhotoPick&) = default;
};
ProductPhotoPick productPhotoPick(double drawnSide, double devicePixelRatio);

// The products' photos as the board paints them: for each stored key the picture its
// box needs (the thumbnail or the full photo), taken from the memory cache at once or
// fetched once through the image seam, kept decoded within a bounded cache; `arrived`
// asks for a repaint. While a larger picture is on its way the smaller one stands in.
class ProductThumbCache : public QObject {
  Q_OBJECT
 public:
  explicit ProductThumbCache(ProviderContainer& container, QObject* parent = nullptr);
  // The picture of a key for a box; a null image while it is fetched or when it cannot be had.
  QImage imageOf(const QString& ref, const ProductPhotoPick& pick = {});

 signals:
  void arrived();

 private:
  static QString keyOf(const QString& ref, const ProductPhotoPick& pick);
  bool keep(const QString& ref, const ProductPhotoPick& pick, const std::optional<QByteArray>& bytes);
  QImage standIn(const QString& ref) const;
  QPointer<ProviderContainer> container_;
  QCache<QString, QImage> images_;
  QHash<QString, QStringList> keysOfRef_;  // the decodes held of each key, newest last
  QSet<QString> fetching_;
  QSet<QString> missing_;  // fetched and not had
};

using ProductBoardModel = WatchedListModel<db::Product>;

// The list of cards with its ad slots: one slot after every nine products while ads
// are on, the products' rows one to one otherwise. A change of the products' rows lays
// the slots out again.
class ProductAdSlotsModel : public QAbstractListModel {
 public:
  ProductAdSlotsModel(const ProductBoardModel* products, QObject* parent = nullptr);
  void setAdsOn(bool on);
  bool adsOn() const { return adsOn_; }
  AdSlots positions() const { return {products_ ? products_->rowCount() : 0, 9, adsOn_}; }
  // The product row at a position, none where an ad slot stands.
  std::optional<int> productAt(int position) const;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void beginChange();
  void endChange();
  QPointer<const ProductBoardModel> products_;
  bool adsOn_ = false;
  bool changing_ = false;
};

// What one entry of the board's view stands for: a folder or a product (its row in
// its own model), or an ad slot.
struct BoardEntry {
  enum class Kind { none, folder, product, ad };
  Kind kind = Kind::none;
  int row = -1;
};

// What the entries show, set by the board on every render.
struct ProductEntryLook {
  bool grid = false;
  bool table = false;  // a wide window: rows of a table in place of cards and tiles
  int columns = 3;
  bool selecting = false;
  OrderedIdSet selected;  // in the order picked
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
// The model of the folders a board or picker merges ahead of its products: keyed by id,
// named by the folder's name.
BoardFolderModel* makeBoardFolderModel(QObject* parent);

// The folders merged ahead of the products: the view's model is then the folders'
// model followed by the products' (rows below the folder count are folders).
struct BoardMergedFolders {
  const BoardFolderModel* folders = nullptr;
  QHash<QString, qint64> counts;
  std::optional<QHash<QString, FolderWorthRecord>> worth;
  FolderSectionLook look;
};

// The heights of a card's text column, each with the gap above it (0 when the line is
// not shown), and the room inside the card's margins that holds it.
struct ProductCardParts {
  qreal name = 0;
  qreal category = 0;
  qreal chip = 0;
  qreal badge = 0;
  qreal inner = 0;
  qreal top = 0;  // where the column starts, centred in the room
};

class ProductEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ProductEntryDelegate(const ProductBoardModel* model, const ProductEntryLook* look, QObject* parent = nullptr);
  // Set when the board merges folders into its list: the view's model is then the
  // folders' model followed by the products' (or their ad slots').
  void setMerged(const BoardMergedFolders* merged) { merged_ = merged; }
  // The list's ad slots and the banner drawn in them.
  void setAdSlots(const ProductAdSlotsModel* positions, const InFeedAdSource* ads);
  // Where the products' photos come from; without it every product shows the placeholder.
  void setThumbs(ProductThumbCache* thumbs) { thumbs_ = thumbs; }
  // Table rows take the selected tint under the mouse, fading in and out over 200 ms.
  void trackHover(QAbstractItemView* view);
  // What the entry at an index of the view's model stands for.
  BoardEntry entryOf(const QModelIndex& index) const;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // A grid cell's size for a view of the given width.
  QSize tileSize(int viewWidth) const;
  // The height of a product's card with the gap under it: its lines as the card shows
  // them; without a product, a card with a category line.
  int cardHeight(const db::Product& product) const;
  int cardHeight() const;
  ProductCardParts cardParts(const db::Product& product) const;
  // What the rate line of a product shows: its cost figures when known, else its rates.
  ProductRateAmounts rateAmountsOf(const db::Product& product) const;

 private:
  std::optional<ProductCostFacts> costFactsOf(const QString& productId) const;
  // The product's photo in the box, or the placeholder.
  void paintThumb(QPainter* p, const QRectF& box, const db::Product& product, qreal radius) const;
  void paintCard(QPainter* p, const QRectF& r, const db::Product& product) const;
  void paintTile(QPainter* p, const QRectF& r, const db::Product& product) const;
  void paintRow(QPainter* p, const QRectF& r, const db::Product& product) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hoverOn(const QString& productId);
  void hoverStep(qreal step);
  // How far each row's hover tint has come in, 0 to 1.
  qreal hoverOf(const QString& productId) const { return hoverShown_.value(productId, 0); }
  const ProductBoardModel* model_;
  const ProductEntryLook* look_;
  QPointer<QAbstractItemView> hoverView_;
  QPointer<QWidget> hoverViewport_;
  QString hovered_;
  QHash<QString, qreal> hoverShown_;
  QVariantAnimation* hoverFade_ = nullptr;
  const BoardMergedFolders* merged_ = nullptr;
  const ProductAdSlotsModel* adSlots_ = nullptr;
  QPointer<const InFeedAdSource> ads_;
  QPointer<ProductThumbCache> thumbs_;
};

}  // namespace qirvane
