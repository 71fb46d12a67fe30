/*
 * Turns strings into PDF blocks, with separate paths for text that holds right-to-left letters and
 * text that does not. Plain text is reduced to Latin-1 and drawn as text; right-to-left text is
 * laid out by QTextLayout, painted at four pixels per point and placed as an image. Those pictures
 * sit in a process-wide cache behind a mutex, and each table build empties it before making its
 * cells. The fitting and shrinking helpers at the end work from measured text widths instead of
 * pictures.
 */
#include "core/pdf/pdf_text.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "core/text/text_direction.h"

namespace qirvane::pdf {

// The font files are registered once, on the first call; C++ makes that initialisation
// thread-safe. QFontDatabase needs the Qt GUI application to exist by then. If neither file loads,
// the built-in family name is returned and Qt picks the closest font it has.
QString nastaliqFamily() {
  static const QString family = [] {
    QString found;
    for (const char* file : {"/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Regular.ttf",
                             "/usr/share/fonts/truetype/noto/NotoNastaliqUrdu-Bold.ttf"}) {
      // A missing or unreadable file gives -1, which becomes an empty family list here.
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
      const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
      // The first family found is kept, but the loop goes on so that the bold file is registered
      // too.
      if (found.isEmpty() && !families.isEmpty()) found = families.first();
    }
    return found.isEmpty() ? QString::fromLatin1(kNastaliqFamily) : found;
  }();
  return family;
}

// Covers the Hebrew and Arabic blocks, the Arabic supplements and the presentation forms. Whole
// blocks are tested, so Arabic-Indic digits and Arabic punctuation count as right-to-left too,
// while spaces and Western digits do not.
bool isRtlCodePoint(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x05FF) || (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) ||
         (cp >= 0x08A0 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool pdfHasRtl(const QString& text) {
  for (char32_t cp : text.toUcs4())
    if (isRtlCodePoint(cp)) return true;
  return false;
}

namespace {
// A null result means there is no replacement, and pdfSafeText goes on to its right-to-left check.
// The empty string is a real replacement that removes the character.
const char* replacementFor(char32_t cp) {
  switch (cp) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: return "\"";
    case 0x2026: return "...";
    case 0x2022: case 0x2023: case 0x25CF: case 0x25AA: return "*";
    case 0x2190: return "<-";
    case 0x2192: return "->";
    case 0x21D2: return "=>";
    case 0x2260: return "!=";
    case 0x2264: return "<=";
    case 0x2265: return ">=";
    case 0x20A8: case 0x20B9: return "Rs";
    case 0x2713: case 0x2714: return "OK";
    case 0x2717: case 0x2718: return "x";
    case 0x2007: case 0x2009: case 0x202F: return " ";
    case 0x200B: return "";
    default: return nullptr;
  }
}
}  // namespace

// Latin-1 text comes back unchanged. Otherwise each code point is kept, replaced, or dropped
// without a trace if it is neither replaceable nor right-to-left: "5 ≤ 7 – ok" becomes "5 <= 7 -
// ok", and an emoji disappears. The length can change, so measure the result and not the input.
QString pdfSafeText(const QString& text) {
  bool safe = true;
  for (QChar c : text)
    if (c.unicode() > 0xFF) {
      safe = false;
      break;
    }
  if (safe) return text;
  QString out;
  out.reserve(text.size());
  for (char32_t cp : text.toUcs4()) {
    if (cp <= 0xFF) out += QChar(char16_t(cp));
    else if (const char* r = replacementFor(cp)) out += QLatin1String(r);
    else if (isRtlCodePoint(cp)) out += QString::fromUcs4(&cp, 1);
  }
  return out;
}

// A null image cannot be saved, and the returned array is then empty.
QByteArray RtlRaster::png() const {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// ---- Pictures of right-to-left text -------------------------------------------------------

namespace {

// Documents are drawn on the UI thread and on worker threads (previews, reports, table
// exports) at the same time: the picture cache is only touched under this lock, and the
// pictures are drawn outside it. A table emptying the cache while another document is
// being drawn only costs that document a redraw of its next pictures.
QMutex& rasterCacheLock() {
  static QMutex m;
  return m;
}
// Hold rasterCacheLock for as long as the returned reference, or an iterator into it, is in use.
QHash<QString, RtlRaster>& rasterCache() {
  static QHash<QString, RtlRaster> cache;
  return cache;
}

QFont rasterFont(bool rtl, int px, bool bold) {
  QFont f(rtl ? nastaliqFamily() : QStringLiteral("Nimbus Sans"));
  // QFont rejects a pixel size of zero or less, which a tiny font size could round down to.
  f.setPixelSize(std::max(1, px));
  f.setBold(bold);
  return f;
}

// Runs of right-to-left and other code points, as format ranges over the text.
QList<QTextLayout::FormatRange> spans(const QString& text, int px, bool bold, QColor color) {
  QList<QTextLayout::FormatRange> out;
  int start = 0;
  int i = 0;
  // -1 means that no character has been seen yet, so the first one does not close a range.
  int cls = -1;
  auto flush = [&](int end) {
    if (end <= start) return;
    QTextLayout::FormatRange r;
    r.start = start;
    r.length = end - start;
    r.format.setFont(rasterFont(cls == 1, px, bold));
    r.format.setForeground(color);
    out << r;
    start = end;
  };
  while (i < text.size()) {
    char32_t cp = text[i].unicode();
    int len = 1;
    // A surrogate pair is taken as one code point but advances by two, because format ranges count
    // UTF-16 units. No range can then split a pair.
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
      len = 2;
    }
    const int c = isRtlCodePoint(cp) ? 1 : 0;
    // Flush before cls changes, since flush picks the font from the class of the run that just
    // ended. Two Urdu words with a space between them give three ranges, the space being a run of
    // its own.
    if (cls != -1 && c != cls) flush(i);
    cls = c;
    i += len;
  }
  flush(text.size());
  return out;
}

// Sizes are in picture pixels. When layOut stops early, lines is one more than the limit and
// height includes that extra line.
struct RtlLaid {
  double width = 0;
  double height = 0;
  int lines = 0;
};

// Breaks the text into lines at a fixed step, whatever height the fonts ask for. A maxLines of 200
// or more means no limit.
RtlLaid layOut(QTextLayout& layout, double maxWidth, int maxLines, double lineStep) {
  RtlLaid out;
  layout.beginLayout();
  double y = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(maxWidth);
    out.width = std::max(out.width, line.naturalTextWidth());
    line.setPosition(QPointF(0, y + (lineStep - line.height()) / 2));
    y += lineStep;
    ++out.lines;
    // Stops one line past the limit, which is enough for the caller to see that the text does not
    // fit.
    if (maxLines < 200 && out.lines > maxLines) break;
  }
  layout.endLayout();
  out.height = y;
  return out;
}

// Widths and sizes are already in picture pixels. The text is laid out first without a width limit
// to find its natural width, then at the final width, and is shortened only if that gives too many
// lines.
RtlRaster renderRaster(const QString& source, QColor color, int maxLines, bool tight, bool bold, double widthPx, double sizePx) {
  // The font needs whole pixels, while the line step keeps the exact size. A 7.5 point text
  // arrives as 30 and gets a step of 45, or 35.4 when tight.
  const int px = static_cast<int>(std::lround(sizePx));
  const double lineStep = sizePx * (tight ? 1.18 : 1.5);
  QTextOption opt;
  opt.setTextDirection(Qt::RightToLeft);
  opt.setAlignment(Qt::AlignRight);
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QString text = source;
  auto build = [&](const QString& t, QTextLayout& layout) {
    layout.setText(t);
    layout.setFont(rasterFont(false, px, bold));
    layout.setTextOption(opt);
    layout.setFormats(spans(t, px, bold, color));
  };
  QTextLayout natural;
  build(text, natural);
  RtlLaid one = layOut(natural, 1e7, 200, lineStep);
  // Rounded up, because losing a fraction of a pixel could push the last word onto a new line.
  double lineWidth = std::min(widthPx, std::ceil(one.width));
  QTextLayout layout;
  build(text, layout);
  RtlLaid laid = layOut(layout, lineWidth, maxLines, lineStep);
  if (maxLines < 200 && laid.lines > maxLines) {
    // Cut to the allowed lines; a one- or two-line limit ends in "..".
    const QString suffix = maxLines <= 2 ? QStringLiteral("..") : QString();
    // Removes one UTF-16 unit at a time and lays the text out again each time, so the cost grows
    // with the length cut off. At least one unit is left, even if the result still has too many
    // lines.
    while (text.size() > 1) {
      text.chop(1);
      const QString t = text.trimmed() + suffix;
      QTextLayout trial;
      build(t, trial);
      RtlLaid l = layOut(trial, lineWidth, maxLines, lineStep);
      if (l.lines <= maxLines) break;
    }
    text = text.trimmed() + suffix;
    // The trial layouts are gone, so the shortened text goes into the layout that is painted
    // below.
    build(text, layout);
    laid = layOut(layout, lineWidth, maxLines, lineStep);
  }
  // Transparent room above and below for strokes that reach outside their line step. At 30 pixels
  // the tight padding is 7.2, rounded up to 8.
  const int pad = static_cast<int>(std::ceil(sizePx * (tight ? 0.24 : 0.6)));
  // As wide as the text on one line, at most the given width (wrapped text keeps that width).
  const int w = std::clamp(static_cast<int>(std::ceil(std::max(1.0, lineWidth))), 1, 8000);
  // At most 8000 pixels, which is 2000 points on the page; anything laid out lower is cut off.
  const int h = std::clamp(static_cast<int>(2 * pad + std::ceil(laid.height)), 1, 8000);
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be filled before painting.
  img.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the image is copied into the result.
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Lines were laid out in lineWidth; right-aligned text ends at the image's right edge.
    layout.draw(&p, QPointF(w - lineWidth, pad));
  }
  // Height comes before width. Both are whole numbers, so swapping them would still compile.
  return RtlRaster{h, w, img};
}

}  // namespace

// The lock is released while drawing, so two threads may draw the same text at once; the later
// insert then replaces an equivalent picture. The caller gets its own RtlRaster, which stays valid
// after the cache is cleared.
RtlRaster rtlRaster(const QString& text, bool bold, QColor color, int maxLines, bool tight, double maxWidth, double fontSize) {
  QColor c = color;
  // Pictures are drawn opaque, and colours that differ only in alpha share one cache entry.
  c.setAlpha(255);
  // Everything that affects the picture must be part of the key. The width goes in rounded to
  // whole points, so 100.2 and 100.4 share whichever picture was drawn first.
  const QString key = QStringList{text, QString::number(fontSize), QString::number(c.rgba()), bold ? "true" : "false",
                                  QString::number(std::lround(maxWidth)), QString::number(maxLines), tight ? "true" : "false"}
                          .join(QLatin1Char('|'));
  {
    const QMutexLocker lock(&rasterCacheLock());
    const auto& cache = rasterCache();
    if (auto it = cache.constFind(key); it != cache.cend()) return *it;
  }
  // Four pixels per point, or 288 per inch. Code that places the picture must divide by the same
  // 4.
  RtlRaster r = renderRaster(text, c, maxLines, tight, bold, maxWidth * 4, fontSize * 4);
  const QMutexLocker lock(&rasterCacheLock());
  rasterCache().insert(key, r);
  return r;
}

void clearPdfUrduCache() {
  const QMutexLocker lock(&rasterCacheLock());
  rasterCache().clear();
}
int pdfUrduCacheSize() {
  const QMutexLocker lock(&rasterCacheLock());
  return static_cast<int>(rasterCache().size());
}

// A limit of 200 or more, which means unlimited in the picture code, is handed to TextBlock as 0.
BlockPtr pdfPlainText(const QString& text, bool bold, QColor color, int maxLines, double fontSize, Qt::Alignment align) {
  return std::make_shared<TextBlock>(pdfSafeText(text), TextStyle{fontSize, bold, color, 0}, align,
                                     maxLines >= 200 ? 0 : maxLines);
}

// A single right-to-left letter turns the whole string into a picture. In that case o.align is not
// used, and the placement is up to whatever holds the block.
BlockPtr pdfUrduText(const QString& text, double maxWidth, double fontSize, const UrduTextOptions& o) {
  if (!pdfHasRtl(text)) return pdfPlainText(text, o.bold, o.color, o.maxLines, fontSize, o.align);
  const RtlRaster r = rtlRaster(text, o.bold, o.color, o.maxLines, o.tight, maxWidth, fontSize);
  auto img = std::make_shared<ImageBlock>(r.img, r.w / 4.0, r.h / 4.0);
  img->scaleDown = true;
  return img;
}

// Sizes each column by its longest text in characters, not by measured width. Right-to-left text
// counts 1.3 times, so 10 letters weigh 13. Columns missing from maxCharsByColumn are capped at
// 22, so one long cell cannot squeeze out the others.
QList<ColumnWidth> pdfAutoColumnWidths(const QStringList& headers, const QList<QStringList>& rows,
                                       const QHash<int, double>& maxCharsByColumn, double headerScale, double minChars) {
  QList<ColumnWidth> out;
  for (int i = 0; i < headers.size(); ++i) {
    double best = headers[i].size() * headerScale;
    for (const QStringList& r : rows) {
      if (r.size() <= i) continue;
      double len = r[i].size();
      if (pdfHasRtl(r[i])) len *= 1.3;
      best = std::max(best, len);
    }
    double cap = maxCharsByColumn.value(i, 22);
    // std::clamp requires its lower bound not to exceed the upper one.
    if (cap < minChars) cap = minChars;
    out << ColumnWidth::flexible(std::clamp(best, minChars, cap));
  }
  return out;
}

namespace {
// Blank text gives an empty cell. Right-to-left text is aligned right even in a column that is
// otherwise aligned left.
TableCell urduCell(const QString& t, bool bold, QColor color, bool right, double font, double maxWidth) {
  if (t.trimmed().isEmpty()) return TableCell{};
  if (pdfHasRtl(t)) {
    UrduTextOptions o;
    o.bold = bold;
    o.color = color;
    return TableCell{pdfUrduText(t, maxWidth, font, o), Qt::AlignRight | Qt::AlignVCenter};
  }
  return TableCell{std::make_shared<TextBlock>(pdfSafeText(t), TextStyle{font, bold, color, 0}, right ? Qt::AlignRight : Qt::AlignLeft),
                   (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter};
}
}  // namespace

// Widths are settled before any cell is made, because a right-to-left picture has to be wrapped
// for its column. All pictures are drawn during this call, not when the table is painted.
BlockPtr pdfUrduTable(QColor headerColor, const QStringList& headers, const QSet<int>& rightAligned,
                      const QList<QStringList>& rows, double width, const UrduTableOptions& o) {
  // Each table starts the picture cache afresh, which bounds it by one table's texts.
  clearPdfUrduCache();
  const QList<ColumnWidth> widths = o.columnWidths ? *o.columnWidths : pdfAutoColumnWidths(headers, rows);
  TableStyle st;
  st.cellPadding = o.cellPadding;
  st.repeatHeader = o.repeatHeader;
  // A table without rows, used only to turn the column widths into actual sizes for the given
  // total width.
  TableBlock probe(widths, std::nullopt, {}, st);
  const QList<double> cw = probe.columnWidths(width);
  // Takes off the padding on both sides and 2 more as slack: a column of 100 with padding 4 leaves
  // 90 for text. The floor of 24 keeps very narrow columns from asking for a zero or negative
  // width.
  auto textWidthOf = [&](int j) { return std::max(24.0, (j < cw.size() ? cw[j] : 24) - (2 * o.cellPadding + 2)); };
  std::optional<TableRow> header;
  if (o.showHeader) {
    TableRow h;
    h.fill = headerColor;
    for (int i = 0; i < headers.size(); ++i)
      h.cells << urduCell(headers[i], true, Qt::white, rightAligned.contains(i), o.headerFont, textWidthOf(i));
    header = h;
  }
  QList<TableRow> body;
  body.reserve(rows.size());
  for (int r = 0; r < rows.size(); ++r) {
    TableRow tr;
    // The headers set the number of cells: a short row is filled up with empty cells, and surplus
    // values are ignored.
    for (int j = 0; j < headers.size(); ++j) {
      const QString t = j < rows[r].size() ? rows[r][j] : QString();
      tr.cells << urduCell(t, o.boldRows.contains(r), Qt::black, rightAligned.contains(j), o.cellFont, textWidthOf(j));
    }
    // A row's own colour wins over the stripes. With an offset of 0 the stripes fall on rows 1, 3
    // and 5, counted from 0 without the header; an offset of 1 moves them to 0, 2 and 4.
    if (o.rowColors.contains(r)) tr.fill = o.rowColors.value(r);
    else if ((r + o.zebraOffset) % 2 == 1) tr.fill = o.zebra;
    body << tr;
  }
  return std::make_shared<TableBlock>(widths, header, body, st);
}

// Measures at a fixed 7.5 points, so pdfFitText, which relies on it, expects its width to be meant
// for that size.
double pdfTextWidth(const QString& text, bool bold) {
  if (text.isEmpty()) return 0;
  return textWidth(pdfSafeText(text), 7.5, bold);
}

namespace {
// Fills each line with as many words as fit and breaks a word only when it is too wide for a line
// of its own. With room for five equal characters, "ab cdefghij k" gives "ab", "cdefg" and "hij
// k".
QStringList greedyLines(const QString& text, bool bold, double width) {
  QStringList lines;
  QString line;
  auto fits = [&](const QString& s) { return pdfTextWidth(s, bold) <= width; };
  const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString& word : words) {
    const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
    if (fits(candidate)) {
      line = candidate;
      continue;
    }
    if (!line.isEmpty()) lines << line;
    QString chunk;
    for (QChar c : word) {
      // The first character of a chunk is accepted even if it is too wide, so no empty line is
      // produced.
      if (!chunk.isEmpty() && !fits(chunk + c)) {
        lines << chunk;
        chunk.clear();
      }
      chunk += c;
    }
    // The rest of a broken word stays open, so the next word can still join it.
    line = chunk;
  }
  if (!line.isEmpty()) lines << line;
  return lines;
}
}  // namespace

// Text that fits is returned exactly as given; once cut, its runs of whitespace become single
// spaces. With two lines of five equal characters, "ab cdefghij k" becomes "ab cde..".
QString pdfFitText(const QString& text, bool bold, int maxLines, double width) {
  // Written as a negation so that a NaN width is caught as well.
  if (text.isEmpty() || !(width > 0)) return text;
  const int n = std::max(1, maxLines);
  const QStringList lines = greedyLines(text, bold, width);
  if (lines.size() <= n) return text;
  const QString kept = lines.mid(0, n - 1).join(QLatin1Char(' '));
  QString tail = lines[n - 1];
  while (!tail.isEmpty() && pdfTextWidth(tail + QStringLiteral(".."), bold) > width) tail.chop(1);
  while (!tail.isEmpty() && tail.back().isSpace()) tail.chop(1);
  // Added even if the tail has been cut to nothing, so the result may be just the two dots.
  tail += QStringLiteral("..");
  return n == 1 ? tail : kept + QLatin1Char(' ') + tail;
}

namespace {
// A single line that gets smaller instead of wrapping. The font size is worked out afresh from the
// width in both heightFor and paint, so the two agree as long as they are given the same width.
class PdfTextShrinkBlock : public Block {
 public:
  PdfTextShrinkBlock(QString text, double size, bool bold, QColor color, Qt::Alignment align)
      : text_(std::move(text)), size_(size), bold_(bold), color_(color), align_(align) {}
  // Must match the rounding in pdfShrunkFontSize, so that a block given its natural width keeps
  // its full size. A width of 41.234 is reported as 41.25.
  double naturalWidth() const override { return std::ceil(textWidth(text_, size_, bold_) * 100) / 100 + 0.01; }
  double heightFor(double width) const override {
    return text_.isEmpty() ? 0 : lineHeightFor(pdfShrunkFontSize(text_, size_, bold_, width));
  }
  // Drawn sixteen times larger under a painter scaled down as much: at the few device units
  // of a small point size the font engine rounds its advances, and the line would no longer
  // match its measured width.
  void paint(QPainter& p, const QRectF& r) const override {
    constexpr double kUp = 16;
    const double size = pdfShrunkFontSize(text_, size_, bold_, r.width());
    p.save();
    // Move first, then scale, so that the offset is not divided by 16 as well.
    p.translate(r.topLeft());
    p.scale(1 / kUp, 1 / kUp);
    TextBlock(text_, TextStyle{size * kUp, bold_, color_, 0}, align_, 1).paint(p, QRectF(0, 0, r.width() * kUp, r.height() * kUp));
    p.restore();
  }

 private:
  QString text_;
  double size_;
  bool bold_;
  QColor color_;
  Qt::Alignment align_;
};
}  // namespace

// Scales the size in proportion to the width: 10 points with a natural width of 80 in a space of
// 60 gives 7.5. There is no smallest readable size, and a negative width gives 0.
double pdfShrunkFontSize(const QString& text, double fontSize, bool bold, double width) {
  const double natural = std::ceil(textWidth(text, fontSize, bold) * 100) / 100 + 0.01;
  if (text.isEmpty() || natural <= width) return fontSize;
  return fontSize * std::max(0.0, width) / natural;
}

BlockPtr pdfShrinkToFitText(const QString& text, double fontSize, bool bold, QColor color, Qt::Alignment align) {
  // Characters are replaced once here, so the block measures the same string that it draws.
  return std::make_shared<PdfTextShrinkBlock>(pdfSafeText(text), fontSize, bold, color, align);
}

// No value means the text has no right-to-left letters and the caller has to draw it as text.
// Otherwise the picture is limited to one line, with its size in points and its PNG at four pixels
// per point.
std::optional<UrduRasterPt> pdfUrduRaster(const QString& text, bool bold, QColor color, double width, double fontSize) {
  if (!pdfHasRtl(text)) return std::nullopt;
  const RtlRaster r = rtlRaster(text, bold, color, 1, false, width, fontSize);
  return UrduRasterPt{r.h / 4.0, r.png(), r.w / 4.0};
}

}  // namespace qirvane::pdf
