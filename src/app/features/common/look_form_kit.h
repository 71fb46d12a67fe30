#pragma once
// Pieces of the forms that give a thing a name, an icon and a colour with a live
// preview (expense categories, product folders): the painted preview, the grid of
// colour swatches ("none" first, then the palette), the bold captions and the form's
// column.
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace qirvane {

// A box of a fixed height that `paint` draws.
class PaintedBox : public QWidget {
 public:
  PaintedBox(std::function<void(QPainter&, const QRect&)> paint, int height, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
};

// `count` round swatches wrapping onto more rows, cell 0 being "no colour". A click
// picks the cell; the subclass names what a cell holds and paints it.
class SwatchGrid : public QWidget {
 public:
  struct Cells {
    int count = 11;
    int width = 38;   // a cell's width and the grid's step with the gap
    int height = 38;  // a cell's height; the rows are `width` + gap apart
    int gap = 10;
  };
  SwatchGrid(const QString& objectName, Cells cells, std::function<void(int cell)> pick, QWidget* parent);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  QRectF rectOf(int i) const;
  int count() const { return cells_.count; }
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  Cells cells_;
  std::function<void(int)> pick_;
};

// A bold 14-point caption named `name`.
QLabel* lookFormCaption(QWidget* parent, const QString& name);

// The form's column: at most 720 wide, its widgets 10 apart.
struct LookFormBody {
  QWidget* body;
  QVBoxLayout* layout;
};
LookFormBody newLookFormBody();

}  // namespace qirvane
