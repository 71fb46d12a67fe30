#pragma once
// How the item picker draws its products: list rows with the picked lines under each,
// or the board's tiles with a picked mark; and the boxes a picked line is edited with.
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>

#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/stock_in_picker_logic.h"

class QLineEdit;
class QToolButton;

namespace qirvane {

class PickEntryDelegate : public QStyledItemDelegate {
 public:
  PickEntryDelegate(const ProductBoardModel* model, const ProductEntryLook* look, const ItemPickerLogic* logic, QObject* parent);

  // The cost figures the rate lines show when buying rates are (none: the product's own rate).
  qreal scale() const { return look_->scale; }
  int topHeight() const;
  int stripHeight() const;
  QSize tileSize(int width) const { return tiles_.tileSize(width); }
  // Set when folders lead the list: the view's model is then the folders' model
  // followed by the products'; folder entries are drawn as the board draws them.
  void setMerged(const BoardMergedFolders* merged) { tiles_.setMerged(merged); }
  // What the entry at an index of the view's model stands for.
  BoardEntry entryOf(const QModelIndex& index) const { return tiles_.entryOf(index); }
  // The row's box inside its item rectangle.
  static QRect box(const QRect& item) { return item.adjusted(12, 4, -12, -4); }
  // Where the i-th picked line of a row sits, and its remove button and quantity box.
  QRect stripRect(const QRect& item, int i) const;
  QRect removeRect(const QRect& strip) const;
  QRect qtyRect(const QRect& strip) const;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Where the rows' and tiles' photos come from; without it they show their placeholders.
  void setThumbs(ProductThumbCache* thumbs) {
    thumbs_ = thumbs;
    tiles_.setThumbs(thumbs);
  }

 private:
  void paintThumb(QPainter* p, const QRectF& box, const db::Product& product) const;
  void paintTileMark(QPainter* p, const QRectF& r, const db::Product& product) const;
  void paintRow(QPainter* p, const QRect& item, const db::Product& product) const;
  void paintStrip(QPainter* p, const QRect& strip, const PickLine& line) const;

  const ProductBoardModel* model_;
  const ProductEntryLook* look_;
  const ItemPickerLogic* logic_;
  ProductEntryDelegate tiles_;
  QPointer<ProductThumbCache> thumbs_;
};

// A line's quantity box (digits and one point) and its remove button.
QLineEdit* newPickQtyField(QWidget* parent, const PickLine& line);
QToolButton* newPickRemoveButton(QWidget* parent, const PickLine& line);

}  // namespace qirvane
