#pragma once
// The folders of one level above the products: a heading, then the folders as a grid
// of drawn folder tiles or as rows, each with its count, stock and worth as the view
// settings ask; with no folders, ready-made folders to add with one tap. One painted
// widget; the board decides what a tap, a long press and a suggestion do.
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "db/tables/product_folders.h"
#include "features/common/stock/product_folder_providers.h"

class QPainter;
class QTimer;

namespace qirvane {

struct FolderSuggestion {
  QString labelKey;
  QString iconKey;
};
// The six ready-made folders, in order.
const QList<FolderSuggestion>& readyFolderSuggestions();
// The label in the current language; the key itself when the table has none.
QString folderSuggestionLabel(const FolderSuggestion& s);
// What the board offers: only at its top level, only to a user who may edit products,
// only while the business has no live folder; less any whose label matches an
// existing folder's name.
QList<FolderSuggestion> boardFolderSuggestions(bool topLevel, bool mayEdit, const QList<db::ProductFolder>& allFolders);

// A grid cell's height: the square, a gap and the name (and worth) lines, the extra
// line when asked, at the clamped text scale; the same metrics as product tiles.
double folderGridCellHeight(double width, int cols, bool reserveLine, double textScale);

struct FolderSectionLook {
  bool grid = false;
  int cols = 3;  // resolved columns (tileGridCols)
  bool showWorth = false;
  bool showStock = false;
  bool showCount = true;
  bool showBuy = false;  // costs may be shown (the worth's buy part)
  double rowScale = 1.0;
  bool reserveLine = false;
  bool selecting = false;
  QSet<QString> selectedIds;
  QString currency = QStringLiteral("PKR");
  double textScale = 1.0;
  bool canManage = false;
  bool operator==(const FolderSectionLook&) const = default;
};

// A row's second line: the count and the stock joined by " · ", as the look asks.
QString folderRowSubline(qint64 count, double stockQty, const FolderSectionLook& look);
// One folder entry drawn into a rect: a tile (the glyph square over the name and worth
// lines) or a row. The folder section and the board's merged list both draw with it.
// `highlight` (0..1) is the hover or press tint in the soft accent background.
void paintFolderEntry(QPainter* p, const QRectF& r, bool tile, const db::ProductFolder& f, qint64 count,
                      const std::optional<FolderWorthRecord>& worth, const FolderSectionLook& look, bool rtl,
                      qreal highlight = 0);
// The selected look of a tile's square (a product's picture or a folder's glyph): the
// soft accent over it and a 2-point accent border.
void paintSelectedTileFace(QPainter* p, const QRectF& face);
// A folder row's height at a list size and text scale.
double folderRowHeight(double rowScale, double textScale);

class ProductFolderSection : public QWidget {
  Q_OBJECT
 public:
  explicit ProductFolderSection(QWidget* parent = nullptr);

  void setContent(QList<db::ProductFolder> folders, QHash<QString, qint64> counts,
                  std::optional<QHash<QString, FolderWorthRecord>> worth, QList<FolderSuggestion> suggestions,
                  FolderSectionLook look);
  std::function<void(const QString& folderId)> onOpen;
  std::function<void(const QString& folderId)> onMenu;  // long press / right click; unset: none
  std::function<void(const FolderSuggestion&)> onSuggest;

  // Nothing at all: no folders and nothing to offer.
  bool isEmptySection() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // Where each thing is drawn at a width (keys "folderTile_<id>", "folderRow_<id>",
  // "folderSuggest_<labelKey>", "folderSectionHead").
  QList<std::pair<QString, QRectF>> placed(int width) const;
  // The second line of a row: count and stock joined by " · ".
  QString rowSubline(const QString& folderId) const;
  void tap(const QString& key);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  struct Layout;
  Layout layoutFor(int width) const;
  QString keyAt(const QPointF& pos) const;

  QList<db::ProductFolder> folders_;
  QHash<QString, qint64> counts_;
  std::optional<QHash<QString, FolderWorthRecord>> worth_;
  QList<FolderSuggestion> suggestions_;
  FolderSectionLook look_;
  QTimer* hold_ = nullptr;
  QString pressed_;
  QString hovered_;  // the entry under the mouse: drawn with the hover tint
  bool held_ = false;
};

}  // namespace qirvane
