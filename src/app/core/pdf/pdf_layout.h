#pragma once
// The document-layout engine every document is built with: a tree of blocks (text,
// images, boxes, rows, columns, wraps, tables) measured in PDF points and painted with
// QPainter on QPdfWriter. A multi-page document flows its content over pages with a
// header and a footer per page ("Page X of Y" comes from a counting pass); tables split
// between rows and may repeat their heading row; a trial layout only counts pages; a
// roll page takes the height of its content.
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace qirvane::pdf {

// Page size and one margin on every side, in points.
struct PageFormat {
  double width = 595.28;
  double height = 841.89;
  double margin = 24;
  double contentWidth() const { return width - 2 * margin; }
  PageFormat landscape() const { return {height, width, margin}; }
};

class Block;
using BlockPtr = std::shared_ptr<Block>;

// The base of every block: its height at a given width, its natural (content) width,
// and painting into a rectangle of that width.
class Block {
 public:
  virtual ~Block() = default;
  virtual double naturalWidth() const = 0;
  virtual double heightFor(double width) const = 0;
  virtual void paint(QPainter& p, const QRectF& r) const = 0;
  // Weight in a row or a column that shares out free space; 0 = not flexible.
  double flex = 0;
};

enum class Align { Start, Center, End, Stretch };
enum class MainAlign { Start, Center, End, SpaceBetween };

// ---- Fonts and text ---------------------------------------------------------------
// Latin text is set in URW Nimbus Sans (Helvetica metrics); widths come from the font's
// design advances without kerning, so measuring and drawing agree.
double textWidth(const QString& text, double size, bool bold, double letterSpacing = 0);
double fontAscent(double size);
double lineHeightFor(double size);

struct TextStyle {
  double size = 9;
  bool bold = false;
  QColor color = QColor(0, 0, 0);
  double letterSpacing = 0;
};

// Words broken greedily to width (a word wider than the width is broken inside).
QStringList wrapLines(const QString& text, double width, const TextStyle& st);

class TextBlock : public Block {
 public:
  TextBlock(QString text, TextStyle st, Qt::Alignment align = Qt::AlignLeft, int maxLines = 0, bool ellipsis = false);
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;
  const QString& text() const { return text_; }
  QStringList linesFor(double width) const;
  // The same text in as many whole lines as fit in maxHeight at this width (one at least),
  // the last ending in the cut mark.
  BlockPtr cutTo(double width, double maxHeight) const;

 private:
  QString text_;
  TextStyle st_;
  Qt::Alignment align_;
  int maxLines_;
  bool ellipsis_;
  mutable double cachedWidth_ = -1;
  mutable QStringList cachedLines_;
};

class ImageBlock : public Block {
 public:
  enum class Fit { Contain, Cover };
  ImageBlock(QImage image, double width, double height, Fit fit = Fit::Contain, bool circle = false, double radius = 0);
  double naturalWidth() const override { return w_; }
  double heightFor(double) const override { return h_; }
  void paint(QPainter& p, const QRectF& r) const override;
  // Keeps the width and height but shrinks to fit the width it is given (never grows).
  bool scaleDown = false;

 private:
  QImage image_;
  double w_, h_;
  Fit fit_;
  bool circle_;
  double radius_;
};

// Fixed space (either direction), optionally filled.
class SpaceBlock : public Block {
 public:
  SpaceBlock(double w, double h, QColor fill = {}) : w_(w), h_(h), fill_(fill) {}
  double naturalWidth() const override { return w_; }
  double heightFor(double) const override { return h_; }
  void paint(QPainter& p, const QRectF& r) const override;

 private:
  double w_, h_;
  QColor fill_;
};

struct BoxStyle {
  QColor fill;
  QColor border;
  double borderWidth = 0;
  double radius = 0;
  QMarginsF padding;
  QMarginsF margin;
  std::optional<double> width;
  std::optional<double> height;
  Qt::Alignment childAlign = Qt::AlignLeft | Qt::AlignTop;
  bool stretchChild = true;  // child takes the inner width
  bool clip = false;
  double opacity = 1;
};

class BoxBlock : public Block {
 public:
  BoxBlock(BlockPtr child, BoxStyle st) : child_(std::move(child)), st_(std::move(st)) {}
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;

 private:
  BlockPtr child_;
  BoxStyle st_;
};

class ColumnBlock : public Block {
 public:
  explicit ColumnBlock(QList<BlockPtr> children, Align cross = Align::Stretch)
      : children_(std::move(children)), cross_(cross) {}
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;
  // When painted taller than its content, flexible children share the spare height.
  const QList<BlockPtr>& children() const { return children_; }

 private:
  QList<BlockPtr> children_;
  Align cross_;
};

class RowBlock : public Block {
 public:
  RowBlock(QList<BlockPtr> children, Align cross = Align::Start, MainAlign main = MainAlign::Start, bool shrinkWrap = false)
      : children_(std::move(children)), cross_(cross), main_(main), shrinkWrap_(shrinkWrap) {}
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;
  QList<double> widthsFor(double width) const;

 private:
  QList<BlockPtr> children_;
  Align cross_;
  MainAlign main_;
  bool shrinkWrap_;
};

class WrapBlock : public Block {
 public:
  WrapBlock(QList<BlockPtr> children, double spacing, double runSpacing, Qt::Alignment align = Qt::AlignLeft)
      : children_(std::move(children)), spacing_(spacing), runSpacing_(runSpacing), align_(align) {}
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;

 private:
  struct Run {
    QList<int> items;
    double width = 0, height = 0;
  };
  QList<Run> runs(double width) const;
  QList<BlockPtr> children_;
  double spacing_, runSpacing_;
  Qt::Alignment align_;
};

// A block painted by a function over a fixed size (marks, rules, stacks).
class CustomBlock : public Block {
 public:
  using Painter = std::function<void(QPainter&, const QRectF&)>;
  CustomBlock(double w, double h, Painter fn, bool stretch = false) : w_(w), h_(h), fn_(std::move(fn)), stretch_(stretch) {}
  double naturalWidth() const override { return w_; }
  double heightFor(double) const override { return h_; }
  void paint(QPainter& p, const QRectF& r) const override;

 private:
  double w_, h_;
  Painter fn_;
  bool stretch_;
};

// Column width of a table: a fixed width in points or a share of what is left.
struct ColumnWidth {
  bool fixed = false;
  double value = 1;
  static ColumnWidth flexible(double w) { return {false, w}; }
  static ColumnWidth points(double w) { return {true, w}; }
};

struct TableCell {
  BlockPtr block;  // null = empty
  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

struct TableRow {
  QList<TableCell> cells;
  QColor fill;
};

struct TableStyle {
  QColor borderColor = QColor(0xBD, 0xBD, 0xBD);
  double borderWidth = 0.5;
  double cellPadding = 4;
  bool repeatHeader = false;
};

class TableBlock : public Block {
 public:
  TableBlock(QList<ColumnWidth> widths, std::optional<TableRow> header, QList<TableRow> rows, TableStyle st);
  double naturalWidth() const override;
  double heightFor(double width) const override;
  void paint(QPainter& p, const QRectF& r) const override;
  QList<double> columnWidths(double width) const;
  double rowHeight(const TableRow& row, double width) const;
  double headerHeight(double width) const;
  void paintRows(QPainter& p, const QRectF& r, int from, int to, bool withHeader) const;
  const QList<TableRow>& rows() const { return rows_; }
  // The height row i takes at this width (after a cut, the cut row's).
  double rowHeightAt(int i, double width) const;
  // Row i is laid at most maxHeight tall: a cell taller than that keeps what fits, with a
  // cut mark; the other cells (a date, an amount, a balance) print whole.
  void cutRow(int i, double width, double maxHeight) const;
  bool hasHeader() const { return header_.has_value(); }
  bool repeatsHeader() const { return st_.repeatHeader; }

 private:
  void paintRow(QPainter& p, const TableRow& row, double x, double y, double h, const QList<double>& cw) const;
  double cellWidth(const TableCell& c, double columnWidth) const;
  const TableRow& rowAt(int i) const;
  QList<ColumnWidth> widths_;
  std::optional<TableRow> header_;
  QList<TableRow> rows_;
  TableStyle st_;
  mutable double cachedWidth_ = -1;
  mutable QList<double> cachedRowHeights_;
  mutable double cachedHeader_ = 0;
  mutable QHash<int, TableRow> cutRows_;  // at cachedWidth_
  void ensureHeights(double width) const;
};

// ---- Convenience constructors -----------------------------------------------------
BlockPtr text(const QString& s, double size, bool bold = false, QColor color = QColor(0, 0, 0),
              Qt::Alignment align = Qt::AlignLeft, int maxLines = 0);
BlockPtr vspace(double h);
BlockPtr hspace(double w);
BlockPtr rule(double h, QColor color);  // full width
BlockPtr box(BlockPtr child, BoxStyle st);
BlockPtr column(QList<BlockPtr> children, Align cross = Align::Stretch);
BlockPtr row(QList<BlockPtr> children, Align cross = Align::Start, MainAlign main = MainAlign::Start);
BlockPtr flexed(BlockPtr b, double weight = 1);
BlockPtr padded(BlockPtr b, QMarginsF padding);
BlockPtr sized(BlockPtr b, std::optional<double> w, std::optional<double> h, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop);
BlockPtr aligned(BlockPtr b, Qt::Alignment align);  // as small as content, placed in the width
BlockPtr empty();

// ---- Documents ----------------------------------------------------------------------
struct PageContext {
  int index = 0;  // 0 = first page
  int count = 1;
};
using PageCallback = std::function<BlockPtr(const PageContext&)>;

struct MultiPage {
  PageFormat format;
  PageCallback header;
  PageCallback footer;
  QList<BlockPtr> content;
};

// Where the flow put each piece: used by painting and by the trial count.
struct FlowResult {
  int pages = 0;
};

// Lays the flow out and counts its pages without drawing.
int countPages(const MultiPage& doc);
// The finished PDF bytes of a flowing document.
QByteArray renderPdf(const MultiPage& doc, const QString& title = {});

// One page holding body: a column that fills the page (flexible children share spare
// height); height 0 = the page is as tall as the body plus margins and extra.
struct SinglePage {
  PageFormat format;
  BlockPtr body;
};
QByteArray renderSinglePage(const SinglePage& page, const QString& title = {});
// Content height of a block laid out at the page's content width.
double contentHeight(const PageFormat& format, const BlockPtr& body);

// Largest page side a PDF viewer accepts (200 inches).
inline constexpr double kMaxPagePt = 14400;

}  // namespace qirvane::pdf
