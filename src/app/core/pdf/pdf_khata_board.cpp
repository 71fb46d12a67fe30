/*
 * Draws the khata list as a PDF in which each table row and banner is a separate block of fixed
 * width. khataBoardGeometry settles page, column widths and margins first, and khataBoardPdfBytes
 * then builds the cells, rows, banners and page headers from those numbers and renders them.
 * drawKhataBoardPdf completes the chrome before it hands the drawing to a worker thread, and
 * shareKhataBoardPdf presents or shares the result. Calling khataBoardPdfBytes directly skips that
 * completion and draws with the chrome as given.
 */
#include "core/pdf/pdf_khata_board.h"

#include "core/pdf/pdf_images.h"

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_text.h"

namespace qirvane::pdf {

namespace {

constexpr double kKbA4W = 595.2756;
constexpr double kKbA4H = 841.8898;
constexpr double kKbEdge = 24;
constexpr double kKbCellFont = 7.5;
constexpr double kKbHeadFont = 8;
const QColor kKbLine(0x2E, 0x3A, 0x42);
const QColor kKbBoldFill(0xDD, 0xEA, 0xF3);
const QColor kKbZebra(0xF2, 0xF7, 0xFA);

// A block drawn at a fixed width, moved in from the left of what it is given, and
// reported `trim` shorter so that the bottom rule of one table row lies on the top
// rule of the next.
class KbPlacedBlock : public Block {
 public:
  KbPlacedBlock(BlockPtr inner, double left, double width, double trim = 0)
      : inner_(std::move(inner)), left_(left), width_(width), trim_(trim) {}
  double naturalWidth() const override { return left_ + width_; }
  // The offered width is ignored, as the inner block is always measured at its own fixed width.
  // The floor at zero keeps a block thinner than its trim from reporting a negative height.
  double heightFor(double) const override { return std::max(0.0, inner_->heightFor(width_) - trim_); }
  void paint(QPainter& p, const QRectF& r) const override {
    // Paints at the full, untrimmed height, so the last `trim` points run past the reported height
    // into the next block's space.
    inner_->paint(p, QRectF(r.left() + left_, r.top(), width_, inner_->heightFor(width_)));
  }

 private:
  BlockPtr inner_;
  double left_, width_, trim_;
};

// Padding of a cell: 3 left and right, 2.5 top and bottom (the table adds the rule).
BlockPtr kbCellPad(BlockPtr b) { return padded(std::move(b), QMarginsF(3, 2.5, 3, 2.5)); }

TableCell kbBodyCell(const KbExportColumn& c, double width, const QString& text, bool bold) {
  // Urdu script sets fewer words a line than Latin text, so it gets twice the lines.
  const int lines = c.wrap ? 2 : 1;
  // Right-to-left text goes to the right edge whatever the column's alignRight says; that flag
  // steers only the other texts.
  if (pdfHasRtl(text)) {
    UrduTextOptions o;
    o.align = Qt::AlignRight;
    o.bold = bold;
    o.color = colors::ink;
    o.maxLines = 2 * lines;
    o.tight = true;
    return {kbCellPad(aligned(pdfUrduText(text, width - 6, kKbCellFont, o), Qt::AlignRight)), Qt::AlignLeft | Qt::AlignTop};
  }
  // The 6 taken off is the cell's left and right padding: a column 44 wide leaves 38 for text. The
  // text is fitted to the same number of lines that the block below may take.
  const QString fitted = pdfFitText(pdfSafeText(text), bold, lines, width - 6);
  const Qt::Alignment a = c.alignRight ? Qt::AlignRight : Qt::AlignLeft;
  auto t = std::make_shared<TextBlock>(fitted, TextStyle{kKbCellFont, bold, colors::ink, 0}, a, lines);
  return {kbCellPad(t), Qt::AlignLeft | Qt::AlignTop};
}

// Unlike a body cell, a heading may take two lines whatever the column's wrap flag says, and a
// right-to-left heading follows the column's alignment.
TableCell kbHeadingCell(const KbExportColumn& c, double width) {
  const Qt::Alignment a = c.alignRight ? Qt::AlignRight : Qt::AlignLeft;
  if (pdfHasRtl(c.heading)) {
    UrduTextOptions o;
    o.align = a;
    o.bold = true;
    o.color = Qt::white;
    o.maxLines = 2;
    o.tight = true;
    return {kbCellPad(aligned(pdfUrduText(c.heading, width - 6, kKbHeadFont, o), a)), Qt::AlignLeft | Qt::AlignTop};
  }
  auto t = std::make_shared<TextBlock>(pdfSafeText(c.heading), TextStyle{kKbHeadFont, true, Qt::white, 0}, a, 2);
  return {kbCellPad(t), Qt::AlignLeft | Qt::AlignTop};
}

std::shared_ptr<TableBlock> kbOneRowTable(const QList<double>& widths, TableRow row) {
  QList<ColumnWidth> cw;
  for (double w : widths) cw << ColumnWidth::points(w);
  TableStyle st;
  st.borderColor = kKbLine;
  st.borderWidth = 1;
  // Zero because kbCellPad has already padded each cell; padding here would add to it and break
  // the width - 6 sums.
  st.cellPadding = 0;
  // The row is passed as a body row with no table header, since headings are repeated by the page
  // header and not by the table.
  return std::make_shared<TableBlock>(cw, std::nullopt, QList<TableRow>{std::move(row)}, st);
}

BlockPtr kbBanner(const QString& text, double tableWidth) {
  BlockPtr inner;
  if (pdfHasRtl(text)) {
    UrduTextOptions o;
    o.align = Qt::AlignRight;
    o.bold = true;
    o.color = colors::ink;
    o.maxLines = 12;
    o.tight = true;
    inner = aligned(pdfUrduText(text, tableWidth - 12, kKbCellFont, o), Qt::AlignRight);
  } else {
    // Long bold lines print a little wider than the font's advance table says; wrapping
    // a few per cent short keeps the heading inside its box.
    inner = padded(std::make_shared<TextBlock>(text, TextStyle{kKbCellFont, true, colors::ink, 0}, Qt::AlignLeft, 12),
                   QMarginsF(0, 0, tableWidth * 0.04, 0));
  }
  BoxStyle st;
  st.fill = kKbBoldFill;
  st.border = kKbLine;
  st.borderWidth = 1;
  st.padding = QMarginsF(4, 2.5, 4, 2.5);
  st.width = tableWidth;
  return box(inner, st);
}

}  // namespace

KhataBoardGeometry khataBoardGeometry(const QList<KbExportColumn>& columns) {
  KhataBoardGeometry g;
  double sum = 0;
  for (const auto& c : columns) sum += c.width;
  const double portraitUsable = kKbA4W - 2 * kKbEdge;
  // Portrait leaves 595.28 - 48 = 547.28 points. Columns that add up to 600 turn the page, and
  // then fit unscaled in the 793.89 points of landscape.
  g.landscape = sum > portraitUsable;
  g.pageWidth = g.landscape ? kKbA4H : kKbA4W;
  g.pageHeight = g.landscape ? kKbA4W : kKbA4H;
  g.usableWidth = g.pageWidth - 2 * kKbEdge;
  // Columns adding up to 1000 get the scale 793.89 / 1000, about 0.794, so a column of 44 becomes
  // about 34.9. With no columns the sum is 0 and the division is not reached.
  const double scale = sum > g.usableWidth ? g.usableWidth / sum : 1.0;
  for (const auto& c : columns) {
    g.widths << c.width * scale;
    g.tableWidth += c.width * scale;
  }
  // Centres the table, but counts it as at least 360 wide so that titles above a narrow table keep
  // room. A 600 point table on landscape gets (841.89 - 600) / 2 = 120.94; one of 200 on portrait
  // gets (595.28 - 360) / 2 = 117.64. A table as wide as the usable width gets the plain edge.
  g.sideMargin = std::clamp((g.pageWidth - std::max(g.tableWidth, 360.0)) / 2, kKbEdge, g.pageWidth / 2 - 40);
  return g;
}

QByteArray khataBoardPdfBytes(const ChromeInputs& chromeIn, const KhataBoardTable& t,
                              const std::optional<PdfDocConfig>& configOverride) {
  ChromeOptions co;
  co.configOverride = configOverride;
  const PdfChrome chrome = loadPdfChrome(chromeIn, QStringLiteral("khatas_export"), co);
  const KhataBoardGeometry g = khataBoardGeometry(t.columns);
  // The flow keeps a 24 pt edge; the rest of each side margin moves every block in.
  const double inset = g.sideMargin - kKbEdge;
  const double inner = g.pageWidth - 2 * g.sideMargin;
  auto place = [inset, inner](BlockPtr b, double trim = 0) -> BlockPtr {
    return std::make_shared<KbPlacedBlock>(std::move(b), inset, inner, trim);
  };
  clearPdfUrduCache();

  TableRow headRow;
  headRow.fill = chrome.config.accent();
  for (int i = 0; i < t.columns.size(); ++i) headRow.cells << kbHeadingCell(t.columns[i], g.widths[i]);
  const BlockPtr headingRow = place(kbOneRowTable(g.widths, headRow), 1);

  QList<BlockPtr> body;
  // Runs one step past the last row so that a banner keyed with rows.size() still prints: with 3
  // rows, key 3 comes after the third. The break must stay between the banner and the row access.
  for (int r = 0; r <= t.rows.size(); ++r) {
    if (t.banners.contains(r)) body << place(kbBanner(t.banners.value(r), g.tableWidth), 1);
    if (r == t.rows.size()) break;
    const bool bold = t.boldRows.contains(r);
    TableRow tr;
    // Shading goes by the row's index, and banners do not count: rows 1, 3, 5 are tinted unless
    // they are bold.
    tr.fill = bold ? kKbBoldFill : (r % 2 == 1 ? kKbZebra : QColor());
    const QStringList& cells = t.rows[r];
    // The columns set the number of cells. A short row is filled up with empty cells, and surplus
    // texts are not drawn.
    for (int i = 0; i < t.columns.size(); ++i)
      tr.cells << kbBodyCell(t.columns[i], g.widths[i], i < cells.size() ? cells[i] : QString(), bold);
    body << place(kbOneRowTable(g.widths, tr), 1);
  }

  QList<BlockPtr> titleBlock;
  {
    UrduTextOptions o;
    o.bold = true;
    o.color = colors::ink;
    titleBlock << pdfUrduText(t.title, inner, 14, o);
    if (t.subtitle && !t.subtitle->isEmpty()) {
      UrduTextOptions so;
      so.color = colors::grey;
      titleBlock << pdfUrduText(*t.subtitle, inner, 9, so);
    }
  }
  BlockPtr center;
  if (t.centerHeading && !t.centerHeading->trimmed().isEmpty()) {
    const QString c = t.centerHeading->trimmed();
    if (pdfHasRtl(c)) {
      UrduTextOptions o;
      o.align = Qt::AlignHCenter;
      o.bold = true;
      o.color = colors::ink;
      o.maxLines = 2;
      center = aligned(pdfUrduText(c, g.usableWidth, 16, o), Qt::AlignHCenter);
    } else {
      center = text(c, 16, true, colors::ink, Qt::AlignHCenter);
    }
  }
  const bool repeat = chrome.config.exportRepeatHeaders;
  const BlockPtr firstHeader = [&] {
    QList<BlockPtr> parts;
    // Each gap is added together with its part, so a missing chrome header or centre heading
    // leaves no blank space.
    if (chrome.header) parts << chrome.header << vspace(10);
    if (center) parts << center << vspace(8);
    parts << column(titleBlock, Align::Start) << vspace(8);
    return place(column(parts));
  }();

  MultiPage doc;
  doc.format = PageFormat{g.pageWidth, g.pageHeight, kKbEdge};
  doc.header = [firstHeader, headingRow, repeat](const PageContext& p) -> BlockPtr {
    // The first page shows the column headings whatever the repeat setting; the setting decides
    // only for later pages.
    if (p.index == 0) return column({firstHeader, headingRow});
    return repeat ? headingRow : nullptr;
  };
  doc.footer = [chrome, place](const PageContext& p) -> BlockPtr {
    BlockPtr f = chrome.footerFor(p);
    return f ? place(f) : nullptr;
  };
  doc.content = body;
  return renderPdf(doc, t.title);
}

QCoro::Task<QByteArray> drawKhataBoardPdf(ChromeInputs chrome, KhataBoardTable table, std::optional<PdfDocConfig> config) {
  // The business's logo, promotional footer and stored signature, as on every document.
  auto completing = completeChrome(chrome);
  chrome = co_await completing;
  // The pages of a large shop's list take seconds: drawn on a worker, the window goes on.
  QFuture<QByteArray> drawing = QtConcurrent::run([chrome, table = std::move(table), config] { return khataBoardPdfBytes(chrome, table, config); });
  co_return co_await drawing;
}

QCoro::Task<> shareKhataBoardPdf(PresentContext ctx, ChromeInputs chrome, KhataBoardTable table,
                                 std::optional<PdfDocConfig> config) {
  auto drawing = drawKhataBoardPdf(std::move(chrome), std::move(table), std::move(config));
  const QByteArray bytes = co_await drawing;
  // Asked only after the drawing, because the screen can close while the worker is busy.
  if (!ctx.mounted()) {
    auto shared = shareDocBytes(bytes, kKhataBoardPdfName, ctx.registry);
    co_await shared;
    co_return;
  }
  auto shown = presentPdf(std::move(ctx), bytes, kKhataBoardPdfName, false);
  co_await shown;
}

}  // namespace qirvane::pdf
