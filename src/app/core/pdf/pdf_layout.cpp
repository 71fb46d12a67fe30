/*
 * Turns trees of blocks into PDF bytes by measuring, paginating and then painting them. Text is
 * measured from cached glyph advances, and containers ask their children for a natural width and
 * for a height at a given width. paginate() spreads the top-level blocks over pages, splitting
 * tables between rows, and renderPdf() paints the placements through one QPainter at one unit a
 * point. Parents work out each child's rectangle again while painting, so the heightFor and paint
 * of a block must follow the same width rules. Tables also keep row heights and cut rows for the
 * last width asked, which pagination fills and painting reads.
 */
#include "core/pdf/pdf_layout.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace qirvane::pdf {

namespace {

// Feeds both the measuring fonts and drawFont: with two different families, lines would be wrapped
// at widths they are not painted at.
constexpr auto kFamily = "Nimbus Sans";

struct Metrics {
  QRawFont regular;
  QRawFont bold;
  QHash<char16_t, double> regularAdvance;  // per 1 pt
  QHash<char16_t, double> boldAdvance;
  // Fractions of the font size, kept when the regular font cannot be loaded so that a line still
  // has a height: 10 pt text gets 9.53 + 2.85 = 12.38 pt.
  double ascent = 0.953;
  double descent = 0.285;
};

// Documents are measured on worker threads too: each thread keeps its own fonts and
// advance tables, so no thread writes a table another is reading.
Metrics& metrics() {
  thread_local Metrics m = [] {
    Metrics out;
    QFont f(QString::fromLatin1(kFamily));
    // At 1000 pixels, a measure divided by 1000 is its value for 1 pt of text: an advance of 556
    // is stored as 0.556.
    f.setPixelSize(1000);
    f.setHintingPreference(QFont::PreferNoHinting);
    out.regular = QRawFont::fromFont(f);
    f.setBold(true);
    out.bold = QRawFont::fromFont(f);
    if (out.regular.isValid()) {
      // Bold text uses the regular font's values too, so bold and regular lines of one size are
      // equally tall and share a baseline in a row.
      out.ascent = out.regular.ascent() / 1000.0;
      out.descent = out.regular.descent() / 1000.0;
    }
    return out;
  }();
  return m;
}

// Gives the advance of one UTF-16 unit at 1 pt and fills the table on first use. A character the
// font has no glyph for, or a font that did not load, counts as half the font size, and that
// fallback is cached like a real advance.
double advanceOf(char16_t c, bool bold) {
  Metrics& m = metrics();
  auto& cache = bold ? m.boldAdvance : m.regularAdvance;
  auto it = cache.constFind(c);
  if (it != cache.cend()) return *it;
  const QRawFont& f = bold ? m.bold : m.regular;
  double adv = 0.5;
  if (f.isValid()) {
    const QString s{QChar(c)};
    const QList<quint32> glyphs = f.glyphIndexesForString(s);
    if (!glyphs.isEmpty() && glyphs.first() != 0) {
      const QList<QPointF> a = f.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
      if (!a.isEmpty()) adv = a.first().x() / 1000.0;
    }
  }
  cache.insert(c, adv);
  return adv;
}

// The font system sets a font at a whole number of pixels, and the PDF writer and the
// pictures work at one pixel a point: 6.5 pt text would print at 7 pt, wider than it was
// measured. Text is set ten times larger and drawn scaled back, at its exact size.
constexpr double kTextScale = 10;

// Kerning and hinting are off because measured widths are plain sums of glyph advances, and either
// would shift letters away from them. The floor of 0.5 pt keeps the size above zero, which Qt
// requires.
QFont drawFont(const TextStyle& st) {
  QFont f(QString::fromLatin1(kFamily));
  f.setPointSizeF(std::max(0.5, st.size) * kTextScale);
  f.setBold(st.bold);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// One line of text, its baseline starting at `at`, in the font of drawFont. The font
// system also leaves out letter spacing there, so a spaced line is set letter by letter
// at the advances it was measured with.
void drawLine(QPainter& p, QPointF at, const QString& line, const TextStyle& st) {
  // Sets neither font nor pen: the caller must have given the painter both.
  p.save();
  // Moving before scaling keeps `at` in page points, while everything drawn after it is in tenths
  // of a point.
  p.translate(at);
  p.scale(1 / kTextScale, 1 / kTextScale);
  // A line with surrogate pairs is drawn whole, because going through it one QChar at a time would
  // tear a pair into two halves that mean nothing alone.
  if (st.letterSpacing == 0 || std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSurrogate(); })) {
    p.drawText(QPointF(0, 0), line);
  } else {
    double x = 0;
    for (const QChar c : line) {
      const QString letter(c);
      p.drawText(QPointF(x * kTextScale, 0), letter);
      x += textWidth(letter, st.size, st.bold) + st.letterSpacing;
    }
  }
  p.restore();
}

}  // namespace

// Letter spacing is in points, does not grow with the size, and is counted after the last letter
// too: three letters spaced by 1 add 3 pt. drawLine steps by the same sum.
double textWidth(const QString& text, double size, bool bold, double letterSpacing) {
  double w = 0;
  for (QChar c : text) w += advanceOf(c.unicode(), bold);
  return w * size + letterSpacing * text.size();
}

double fontAscent(double size) { return metrics().ascent * size; }
double lineHeightFor(double size) { return (metrics().ascent + metrics().descent) * size; }

// Wraps greedily: a word joins the line while it fits, otherwise it starts the next one, and a
// word wider than the whole width is broken between characters. Runs of spaces shrink to one, and
// an empty paragraph gives an empty line, so blank lines in the text keep their height.
QStringList wrapLines(const QString& text, double width, const TextStyle& st) {
  QStringList out;
  // The slack of 0.01 pt absorbs rounding in the sums, so that text given exactly its own width
  // does not wrap.
  const auto fits = [&](const QString& s) { return textWidth(s, st.size, st.bold, st.letterSpacing) <= width + 0.01; };
  const QStringList paragraphs = text.split(QLatin1Char('\n'));
  for (const QString& para : paragraphs) {
    const QStringList words = para.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
      out << QString();
      continue;
    }
    QString line;
    for (const QString& word : words) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (fits(candidate)) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) out << line;
      line.clear();
      if (fits(word)) {
        line = word;
        continue;
      }
      QString chunk;
      for (QChar c : word) {
        // The test for an empty chunk lets a character wider than the line stand alone; without it
        // an empty line would come out before that character.
        if (!chunk.isEmpty() && !fits(chunk + c)) {
          out << chunk;
          chunk.clear();
        }
        chunk += c;
      }
      // The tail of a broken word stays open, so the next word can still join it.
      line = chunk;
    }
    if (!line.isEmpty()) out << line;
  }
  return out;
}

// ---- TextBlock ----------------------------------------------------------------------

TextBlock::TextBlock(QString text, TextStyle st, Qt::Alignment align, int maxLines, bool ellipsis)
    : text_(std::move(text)), st_(st), align_(align), maxLines_(maxLines), ellipsis_(ellipsis) {}

// Width of the longest paragraph without wrapping. It is rounded up to a hundredth and 0.01 is
// added, so that the block stays on one line when a parent hands this width back: 41.234 becomes
// 41.25.
double TextBlock::naturalWidth() const {
  double w = 0;
  for (const QString& para : text_.split(QLatin1Char('\n')))
    w = std::max(w, textWidth(para, st_.size, st_.bold, st_.letterSpacing));
  return std::ceil(w * 100) / 100 + 0.01;
}

// Keeps the lines of the last width, as measuring and painting normally ask for the same one. A
// maxLines_ of 0 or less means no limit.
QStringList TextBlock::linesFor(double width) const {
  if (width == cachedWidth_) return cachedLines_;
  QStringList lines = wrapLines(text_, std::max(1.0, width), st_);
  if (maxLines_ > 0 && lines.size() > maxLines_) {
    lines = lines.mid(0, maxLines_);
    if (ellipsis_) {
      QString last = lines.last();
      // Shortens the last kept line until it fits with the dots. They are added even if that line
      // had room to spare, because they stand for the lines dropped after it.
      while (!last.isEmpty() && textWidth(last + QStringLiteral(".."), st_.size, st_.bold, st_.letterSpacing) > width)
        last.chop(1);
      lines.last() = last.trimmed() + QStringLiteral("..");
    }
  }
  cachedWidth_ = width;
  cachedLines_ = lines;
  return lines;
}

// Gives a copy limited to the whole lines that fit, at least one: with lines of 12.38 pt, 40 pt
// holds 3. Null means that the block's own limit is already as strict, so the caller should keep
// the block as it is.
BlockPtr TextBlock::cutTo(double width, double maxHeight) const {
  const int fit = std::max(1, int(maxHeight / lineHeightFor(st_.size)));
  if (maxLines_ > 0 && maxLines_ <= fit) return nullptr;
  return std::make_shared<TextBlock>(text_, st_, align_, fit, true);
}

double TextBlock::heightFor(double width) const {
  // Needed because wrapLines returns one empty line for an empty text, which would otherwise take
  // up a line's height.
  if (text_.isEmpty()) return 0;
  return linesFor(width).size() * lineHeightFor(st_.size);
}

void TextBlock::paint(QPainter& p, const QRectF& r) const {
  if (text_.isEmpty()) return;
  p.save();
  p.setFont(drawFont(st_));
  p.setPen(st_.color);
  const double lh = lineHeightFor(st_.size);
  // y is a baseline, not the top of a line, so the first one lies an ascent below the top of the
  // rectangle.
  double y = r.top() + fontAscent(st_.size);
  for (const QString& line : linesFor(r.width())) {
    const double w = textWidth(line, st_.size, st_.bold, st_.letterSpacing);
    double x = r.left();
    if (align_ & Qt::AlignRight) x = r.right() - w;
    else if (align_ & Qt::AlignHCenter) x = r.left() + (r.width() - w) / 2;
    drawLine(p, QPointF(x, y), line, st_);
    y += lh;
  }
  p.restore();
}

// ---- ImageBlock ---------------------------------------------------------------------

ImageBlock::ImageBlock(QImage image, double width, double height, Fit fit, bool circle, double radius)
    : image_(std::move(image)), w_(width), h_(height), fit_(fit), circle_(circle), radius_(radius) {}

void ImageBlock::paint(QPainter& p, const QRectF& r) const {
  if (image_.isNull()) return;
  QRectF box(r.topLeft(), QSizeF(std::min(w_, r.width()), h_));
  // Keeps the proportions when the width was squeezed: a 200 x 100 box given 150 pt becomes 75 pt
  // high.
  if (scaleDown && w_ > r.width()) box.setHeight(h_ * r.width() / w_);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (circle_ || radius_ > 0) {
    QPainterPath path;
    if (circle_) path.addEllipse(box);
    else path.addRoundedRect(box, radius_, radius_);
    p.setClipPath(path);
  }
  const double iw = image_.width(), ih = image_.height();
  // Contain takes the smaller scale to show the whole picture, Cover the larger one to fill the
  // box. A 200 x 100 picture in a 50 x 50 box is drawn at 50 x 25 or at 100 x 50.
  double s = fit_ == Fit::Contain ? std::min(box.width() / iw, box.height() / ih) : std::max(box.width() / iw, box.height() / ih);
  QSizeF drawn(iw * s, ih * s);
  QRectF target(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2, drawn.width(), drawn.height());
  // Cover overflows the box on one axis. Intersecting keeps the circle or rounded clip set above,
  // which a plain setClipRect would replace.
  if (fit_ == Fit::Cover) p.setClipRect(box, Qt::IntersectClip);
  p.drawImage(target, image_);
  p.restore();
}

void SpaceBlock::paint(QPainter& p, const QRectF& r) const {
  // Takes the larger of the two heights, so a filled space that was stretched by flex colours its
  // whole share.
  if (fill_.isValid()) p.fillRect(QRectF(r.left(), r.top(), r.width(), std::max(h_, r.height())), fill_);
}

// ---- BoxBlock -------------------------------------------------------------------------

double BoxBlock::naturalWidth() const {
  // A fixed width includes the padding but not the margin; heightFor and paint count it the same
  // way.
  if (st_.width) return *st_.width + st_.margin.left() + st_.margin.right();
  const double inner = child_ ? child_->naturalWidth() : 0;
  return inner + st_.padding.left() + st_.padding.right() + st_.margin.left() + st_.margin.right();
}

// Takes off margin, then padding, before measuring the child, just as paint does: 200 pt with
// margins of 5 and paddings of 10 on both sides leaves the child 170. A fixed height includes the
// padding, and the child is then not measured at all.
double BoxBlock::heightFor(double width) const {
  if (st_.height) return *st_.height + st_.margin.top() + st_.margin.bottom();
  double outerW = st_.width ? *st_.width : width - st_.margin.left() - st_.margin.right();
  const double innerW = std::max(0.0, outerW - st_.padding.left() - st_.padding.right());
  double childW = innerW;
  if (!st_.stretchChild && child_) childW = std::min(innerW, child_->naturalWidth());
  const double ch = child_ ? child_->heightFor(childW) : 0;
  return ch + st_.padding.top() + st_.padding.bottom() + st_.margin.top() + st_.margin.bottom();
}

void BoxBlock::paint(QPainter& p, const QRectF& r) const {
  QRectF outer = r.marginsRemoved(st_.margin);
  if (st_.width) outer.setWidth(*st_.width);
  // The height comes from the box and not from r, so a box handed a taller rectangle by a
  // stretching row or a flexed column still draws at its own height.
  outer.setHeight(st_.height ? *st_.height : heightFor(r.width()) - st_.margin.top() - st_.margin.bottom());
  p.save();
  if (st_.opacity < 1) p.setOpacity(st_.opacity);
  if (st_.fill.isValid() || (st_.border.isValid() && st_.borderWidth > 0)) {
    p.setRenderHint(QPainter::Antialiasing);
    const double bw = st_.border.isValid() ? st_.borderWidth : 0;
    // A pen is centred on its path, so the path moves in by half the border: a 2 pt border on a
    // 100 pt wide box follows a 98 pt shape and ends flush with the box.
    QRectF shape = outer.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(bw > 0 ? QPen(st_.border, bw) : QPen(Qt::NoPen));
    p.setBrush(st_.fill.isValid() ? QBrush(st_.fill) : QBrush(Qt::NoBrush));
    if (st_.radius > 0) p.drawRoundedRect(shape, st_.radius, st_.radius);
    else p.drawRect(shape);
  }
  if (child_) {
    QRectF inner = outer.marginsRemoved(st_.padding);
    if (st_.clip) p.setClipRect(outer, Qt::IntersectClip);
    double cw = inner.width();
    if (!st_.stretchChild) cw = std::min(cw, child_->naturalWidth());
    const double ch = child_->heightFor(cw);
    double x = inner.left(), y = inner.top();
    if (st_.childAlign & Qt::AlignRight) x = inner.right() - cw;
    else if (st_.childAlign & Qt::AlignHCenter) x = inner.left() + (inner.width() - cw) / 2;
    // Bottom and centre make a difference with a fixed height; without one the box is exactly as
    // tall as its child and padding.
    if (st_.childAlign & Qt::AlignBottom) y = inner.bottom() - ch;
    else if (st_.childAlign & Qt::AlignVCenter) y = inner.top() + (inner.height() - ch) / 2;
    child_->paint(p, QRectF(x, y, cw, ch));
  }
  p.restore();
}

// ---- ColumnBlock --------------------------------------------------------------------

double ColumnBlock::naturalWidth() const {
  double w = 0;
  for (const auto& c : children_) w = std::max(w, c->naturalWidth());
  return w;
}

// Flex plays no part in the measured height. It only shares out what a taller rectangle leaves
// over in paint.
double ColumnBlock::heightFor(double width) const {
  double h = 0;
  for (const auto& c : children_) {
    const double cw = cross_ == Align::Stretch ? width : std::min(width, c->naturalWidth());
    h += c->heightFor(cw);
  }
  return h;
}

void ColumnBlock::paint(QPainter& p, const QRectF& r) const {
  QList<double> heights;
  double used = 0, flexSum = 0;
  QList<double> widths;
  for (const auto& c : children_) {
    const double cw = cross_ == Align::Stretch ? r.width() : std::min(r.width(), c->naturalWidth());
    widths << cw;
    const double h = c->heightFor(cw);
    heights << h;
    used += h;
    flexSum += c->flex;
  }
  const double spare = r.height() - used;
  double y = r.top();
  for (int i = 0; i < children_.size(); ++i) {
    double h = heights[i];
    // With 60 pt spare, weights 1 and 2 add 20 and 40 pt to their children. When the rectangle is
    // too short, no child is shrunk.
    if (flexSum > 0 && spare > 0 && children_[i]->flex > 0) h += spare * children_[i]->flex / flexSum;
    double x = r.left();
    if (cross_ == Align::Center) x = r.left() + (r.width() - widths[i]) / 2;
    else if (cross_ == Align::End) x = r.right() - widths[i];
    children_[i]->paint(p, QRectF(x, y, widths[i], h));
    y += h;
  }
}

// ---- RowBlock -------------------------------------------------------------------------

double RowBlock::naturalWidth() const {
  double w = 0;
  for (const auto& c : children_) w += c->naturalWidth();
  return w;
}

// Children without flex take their natural width first, then the flexible ones share the rest by
// weight: in 300 pt beside a 100 pt child, weights 1 and 3 get 50 and 150. heightFor and paint
// both use this, so text wraps the same in each.
QList<double> RowBlock::widthsFor(double width) const {
  QList<double> w(children_.size(), 0);
  double used = 0, flexSum = 0;
  for (int i = 0; i < children_.size(); ++i) {
    if (children_[i]->flex > 0) {
      flexSum += children_[i]->flex;
      continue;
    }
    w[i] = children_[i]->naturalWidth();
    used += w[i];
  }
  double free = width - used;
  if (flexSum > 0) {
    for (int i = 0; i < children_.size(); ++i)
      if (children_[i]->flex > 0) w[i] = std::max(0.0, free * children_[i]->flex / flexSum);
  } else if (free < 0) {
    // Too wide: the widest natural children give way first.
    double over = -free;
    // Each round cuts the child that is widest at that moment by at most 90 %, so none drops to
    // zero. Widths 300 and 100 in 250 pt are 150 over, and the first round leaves 150 and 100.
    for (int guard = 0; guard < 4 && over > 0.01; ++guard) {
      int widest = 0;
      for (int i = 1; i < w.size(); ++i)
        if (w[i] > w[widest]) widest = i;
      const double cut = std::min(over, w[widest] * 0.9);
      w[widest] -= cut;
      over -= cut;
    }
  }
  return w;
}

double RowBlock::heightFor(double width) const {
  const QList<double> w = widthsFor(width);
  double h = 0;
  for (int i = 0; i < children_.size(); ++i) h = std::max(h, children_[i]->heightFor(w[i]));
  return h;
}

void RowBlock::paint(QPainter& p, const QRectF& r) const {
  const QList<double> w = widthsFor(r.width());
  double total = 0;
  for (double x : w) total += x;
  // Flexible children use up the whole free width, so this is above zero, and main_ matters, only
  // in rows without them.
  const double free = std::max(0.0, r.width() - total);
  double x = r.left();
  double gap = 0;
  // SpaceBetween puts the free width between the children: three of them totalling 240 in 300 pt
  // get two gaps of 30. A single child stays at the left.
  if (main_ == MainAlign::End) x += free;
  else if (main_ == MainAlign::Center) x += free / 2;
  else if (main_ == MainAlign::SpaceBetween && children_.size() > 1) gap = free / (children_.size() - 1);
  const double rowH = std::max(r.height(), heightFor(r.width()));
  for (int i = 0; i < children_.size(); ++i) {
    const double h = cross_ == Align::Stretch ? rowH : children_[i]->heightFor(w[i]);
    double y = r.top();
    if (cross_ == Align::Center) y = r.top() + (rowH - h) / 2;
    else if (cross_ == Align::End) y = r.top() + rowH - h;
    children_[i]->paint(p, QRectF(x, y, w[i], h));
    x += w[i] + gap;
  }
}

// ---- WrapBlock -------------------------------------------------------------------------

QList<WrapBlock::Run> WrapBlock::runs(double width) const {
  // Fills lines greedily and records child indexes. With 100 pt and a spacing of 10, widths 40, 40
  // and 30 give a run of 90 and a run of 30, as 90 + 10 + 30 does not fit.
  QList<Run> out;
  Run cur;
  for (int i = 0; i < children_.size(); ++i) {
    const double cw = std::min(width, children_[i]->naturalWidth());
    const double add = cur.items.isEmpty() ? cw : cur.width + spacing_ + cw;
    if (!cur.items.isEmpty() && add > width + 0.01) {
      out << cur;
      cur = Run{};
    }
    // Worked out again instead of reusing `add`, because cur may just have been restarted, and
    // then no spacing comes first.
    cur.width = cur.items.isEmpty() ? cw : cur.width + spacing_ + cw;
    cur.items << i;
    cur.height = std::max(cur.height, children_[i]->heightFor(cw));
  }
  if (!cur.items.isEmpty()) out << cur;
  return out;
}

double WrapBlock::naturalWidth() const {
  double w = 0;
  for (int i = 0; i < children_.size(); ++i) w += children_[i]->naturalWidth() + (i ? spacing_ : 0);
  return w;
}

double WrapBlock::heightFor(double width) const {
  const auto rs = runs(width);
  double h = 0;
  for (int i = 0; i < rs.size(); ++i) h += rs[i].height + (i ? runSpacing_ : 0);
  return h;
}

void WrapBlock::paint(QPainter& p, const QRectF& r) const {
  double y = r.top();
  for (const Run& run : runs(r.width())) {
    double x = r.left();
    if (align_ & Qt::AlignHCenter) x += (r.width() - run.width) / 2;
    else if (align_ & Qt::AlignRight) x += r.width() - run.width;
    for (int i : run.items) {
      // Must be the same capped width as in runs(), or the children would drift from the run width
      // used to align them.
      const double cw = std::min(r.width(), children_[i]->naturalWidth());
      const double ch = children_[i]->heightFor(cw);
      children_[i]->paint(p, QRectF(x, y + (run.height - ch) / 2, cw, ch));
      x += cw + spacing_;
    }
    y += run.height + runSpacing_;
  }
}

void CustomBlock::paint(QPainter& p, const QRectF& r) const {
  p.save();
  QRectF area(r.left(), r.top(), stretch_ ? r.width() : w_, h_);
  if (!stretch_ && r.width() < w_) {
    // Scaled down (never up) to fit the width it is given, centred in the height it keeps.
    const double s = r.width() / w_;
    // The callback still draws in its full w_ x h_ area, from the origin, and the transform
    // shrinks it. A 200 x 40 drawing in a 100 x 40 rectangle prints at 100 x 20, starting 10 pt
    // down.
    p.translate(r.left(), r.top() + std::max(0.0, (r.height() - h_ * s) / 2));
    p.scale(s, s);
    area = QRectF(0, 0, w_, h_);
  }
  fn_(p, area);
  p.restore();
}

// ---- TableBlock -----------------------------------------------------------------------

namespace {

constexpr double kCutMarkSize = 7;

// What of a block (a picture of text, say) fits in a height, clipped there, with the cut
// mark under it.
class CutBlock : public Block {
 public:
  CutBlock(BlockPtr child, double height) : child_(std::move(child)), h_(height) {}
  double naturalWidth() const override { return child_->naturalWidth(); }
  // The same for any width: the height was chosen for the one cell width the row was cut at.
  double heightFor(double) const override { return h_; }
  void paint(QPainter& p, const QRectF& r) const override {
    const double markH = lineHeightFor(kCutMarkSize);
    // The strip for the mark comes out of the block's own height. With the default metrics it is 7
    // x 1.238 = 8.67 pt, so a 100 pt cut shows 91.33 pt of the child.
    const double keep = std::max(0.0, h_ - markH);
    p.save();
    p.setClipRect(QRectF(r.left(), r.top(), r.width(), keep));
    // The child gets its full height so that its layout does not change; the clip hides the lower
    // part.
    child_->paint(p, QRectF(r.left(), r.top(), r.width(), child_->heightFor(r.width())));
    p.restore();
    TextBlock(QStringLiteral(".."), TextStyle{kCutMarkSize, true, QColor(0, 0, 0), 0}).paint(p, QRectF(r.left(), r.top() + keep, r.width(), markH));
  }

 private:
  BlockPtr child_;
  double h_;
};

// Text loses whole lines, while other blocks are clipped by CutBlock. The height of a CutBlock is
// at least that of its mark, even if maxHeight is smaller.
BlockPtr cutBlock(const BlockPtr& b, double width, double maxHeight) {
  if (auto* t = dynamic_cast<const TextBlock*>(b.get())) {
    if (BlockPtr cut = t->cutTo(width, maxHeight)) return cut;
    return b;
  }
  return std::make_shared<CutBlock>(b, std::max(maxHeight, lineHeightFor(kCutMarkSize)));
}

}  // namespace

TableBlock::TableBlock(QList<ColumnWidth> widths, std::optional<TableRow> header, QList<TableRow> rows, TableStyle st)
    : widths_(std::move(widths)), header_(std::move(header)), rows_(std::move(rows)), st_(st) {}

// Far wider than a page, so a parent that takes the smaller of this and its own width gives the
// table all it has.
double TableBlock::naturalWidth() const { return 1e6; }

// Fixed columns keep their value and the others share the rest by weight: 500 pt with a fixed 100
// and weights 1 and 3 gives 100, 100 and 300.
QList<double> TableBlock::columnWidths(double width) const {
  QList<double> out(widths_.size(), 0);
  double fixedTotal = 0, weights = 0;
  for (const auto& c : widths_) {
    if (c.fixed) fixedTotal += c.value;
    else weights += c.value;
  }
  // Flexible columns share at least 24 pt, even if the fixed ones already fill the width, and the
  // table is then wider than asked. The upper bound is held at 24 as well because std::clamp needs
  // low <= high.
  const double flexSpace = std::clamp(width - fixedTotal, 24.0, std::max(24.0, width));
  for (int i = 0; i < widths_.size(); ++i) {
    if (widths_[i].fixed) out[i] = widths_[i].value;
    else out[i] = weights > 0 ? widths_[i].value * flexSpace / weights : flexSpace;
  }
  return out;
}

// A right-aligned or centred cell shrinks to its content, which leaves paintRow room to move it; a
// left-aligned one takes the whole inner width.
double TableBlock::cellWidth(const TableCell& c, double columnWidth) const {
  const double inner = std::max(1.0, columnWidth - 2 * st_.cellPadding);
  return (c.align & (Qt::AlignRight | Qt::AlignHCenter)) ? std::min(inner, c.block->naturalWidth()) : inner;
}

// The tallest cell sets the height: 12 pt of text with a padding of 4 and a border of 1 makes 21.
// Cells beyond the last column are ignored, and cells without a block add nothing.
double TableBlock::rowHeight(const TableRow& row, double width) const {
  const QList<double> cw = columnWidths(width);
  double h = 0;
  for (int i = 0; i < row.cells.size() && i < cw.size(); ++i) {
    if (!row.cells[i].block) continue;
    h = std::max(h, row.cells[i].block->heightFor(cellWidth(row.cells[i], cw[i])));
  }
  return h + 2 * st_.cellPadding + st_.borderWidth;
}

// Gives the shortened height after cutRow, which is how paginate goes on with a row it has just
// cut.
double TableBlock::rowHeightAt(int i, double width) const {
  ensureHeights(width);
  return cachedRowHeights_[i];
}

const TableRow& TableBlock::rowAt(int i) const {
  auto it = cutRows_.constFind(i);
  return it != cutRows_.constEnd() ? *it : rows_[i];
}

// Leaves rows_ untouched: the cut row is a copy in cutRows_, found by rowAt, and its height
// replaces the cached one. ensureHeights must run first, since on a change of width it would throw
// the cut away.
void TableBlock::cutRow(int i, double width, double maxHeight) const {
  ensureHeights(width);
  const QList<double> cw = columnWidths(width);
  const double inner = maxHeight - 2 * st_.cellPadding - st_.borderWidth;
  TableRow cut = rows_[i];
  for (int c = 0; c < cut.cells.size() && c < cw.size(); ++c) {
    TableCell& cell = cut.cells[c];
    if (!cell.block) continue;
    const double w = cellWidth(cell, cw[c]);
    if (cell.block->heightFor(w) > inner) cell.block = cutBlock(cell.block, w, inner);
  }
  // Measured again rather than set to maxHeight, because text cut to whole lines can come out
  // shorter.
  cachedRowHeights_[i] = rowHeight(cut, width);
  cutRows_.insert(i, std::move(cut));
}

// Holds one width at a time, and asking for another drops the heights and the cuts with them. A
// table must therefore be painted at the width it was paginated at; renderPdf uses contentWidth()
// for both.
void TableBlock::ensureHeights(double width) const {
  if (width == cachedWidth_) return;
  cutRows_.clear();
  cachedRowHeights_.clear();
  cachedRowHeights_.reserve(rows_.size());
  for (const auto& r : rows_) cachedRowHeights_ << rowHeight(r, width);
  cachedHeader_ = header_ ? rowHeight(*header_, width) : 0;
  cachedWidth_ = width;
}

double TableBlock::headerHeight(double width) const {
  ensureHeights(width);
  return cachedHeader_;
}

double TableBlock::heightFor(double width) const {
  ensureHeights(width);
  // Each row height includes one border line, and a grid has one more line than it has rows.
  double h = cachedHeader_ + st_.borderWidth;
  for (double rh : cachedRowHeights_) h += rh;
  return h;
}

void TableBlock::paintRow(QPainter& p, const TableRow& row, double x, double y, double h, const QList<double>& cw) const {
  double cx = x;
  double total = 0;
  for (double w : cw) total += w;
  if (row.fill.isValid()) p.fillRect(QRectF(x, y, total, h), row.fill);
  for (int i = 0; i < cw.size(); ++i) {
    if (i < row.cells.size() && row.cells[i].block) {
      const TableCell& c = row.cells[i];
      const double inner = std::max(1.0, cw[i] - 2 * st_.cellPadding);
      // The same rule as cellWidth, on which the row heights rest; the two have to change
      // together.
      const double w = (c.align & (Qt::AlignRight | Qt::AlignHCenter)) ? std::min(inner, c.block->naturalWidth()) : inner;
      const double bh = c.block->heightFor(w);
      double bx = cx + st_.cellPadding;
      if (c.align & Qt::AlignRight) bx = cx + cw[i] - st_.cellPadding - w;
      else if (c.align & Qt::AlignHCenter) bx = cx + (cw[i] - w) / 2;
      // Grid lines are centred on the row edges, so half a line reaches into the row.
      double by = y + st_.cellPadding + st_.borderWidth / 2;
      if (c.align & Qt::AlignVCenter) by = y + (h - bh) / 2;
      c.block->paint(p, QRectF(bx, by, w, bh));
    }
    cx += cw[i];
  }
}

// Paints rows from `from` up to but not including `to`, so that one table can be painted in slices
// on several pages. `lines` gathers the row edges for the grid.
void TableBlock::paintRows(QPainter& p, const QRectF& r, int from, int to, bool withHeader) const {
  ensureHeights(r.width());
  const QList<double> cw = columnWidths(r.width());
  double y = r.top();
  QList<double> lines{y};
  if (withHeader && header_) {
    paintRow(p, *header_, r.left(), y, cachedHeader_, cw);
    y += cachedHeader_;
    lines << y;
  }
  for (int i = from; i < to; ++i) {
    paintRow(p, rowAt(i), r.left(), y, cachedRowHeights_[i], cw);
    y += cachedRowHeights_[i];
    lines << y;
  }
  if (st_.borderWidth <= 0) return;
  p.save();
  p.setPen(QPen(st_.borderColor, st_.borderWidth));
  double total = 0;
  for (double w : cw) total += w;
  // The grid comes after all rows, because a row's fill would cover half of the line above it.
  for (double ly : lines) p.drawLine(QPointF(r.left(), ly), QPointF(r.left() + total, ly));
  double x = r.left();
  p.drawLine(QPointF(x, r.top()), QPointF(x, y));
  for (double w : cw) {
    x += w;
    p.drawLine(QPointF(x, r.top()), QPointF(x, y));
  }
  p.restore();
}

void TableBlock::paint(QPainter& p, const QRectF& r) const { paintRows(p, r, 0, rows_.size(), true); }

// ---- Convenience ------------------------------------------------------------------------

BlockPtr text(const QString& s, double size, bool bold, QColor color, Qt::Alignment align, int maxLines) {
  return std::make_shared<TextBlock>(s, TextStyle{size, bold, color, 0}, align, maxLines);
}
BlockPtr vspace(double h) { return std::make_shared<SpaceBlock>(0, h); }
BlockPtr hspace(double w) { return std::make_shared<SpaceBlock>(w, 0); }
BlockPtr rule(double h, QColor color) {
  // The width of 0 plays no part in painting: a stretched CustomBlock fills the width of its
  // rectangle.
  return std::make_shared<CustomBlock>(0, h, [color](QPainter& p, const QRectF& r) { p.fillRect(r, color); }, true);
}
BlockPtr box(BlockPtr child, BoxStyle st) { return std::make_shared<BoxBlock>(std::move(child), std::move(st)); }
BlockPtr column(QList<BlockPtr> children, Align cross) { return std::make_shared<ColumnBlock>(std::move(children), cross); }
BlockPtr row(QList<BlockPtr> children, Align cross, MainAlign main) {
  return std::make_shared<RowBlock>(std::move(children), cross, main);
}
// Sets the weight on the block itself and returns the same block, so a block shared by two parents
// has that weight in both.
BlockPtr flexed(BlockPtr b, double weight) {
  b->flex = weight;
  return b;
}
BlockPtr padded(BlockPtr b, QMarginsF padding) {
  BoxStyle st;
  st.padding = padding;
  return box(std::move(b), st);
}
BlockPtr sized(BlockPtr b, std::optional<double> w, std::optional<double> h, Qt::Alignment align) {
  BoxStyle st;
  st.width = w;
  st.height = h;
  st.childAlign = align;
  // A stretched child fills the box and leaves nothing to align, so right and centre let it keep
  // its natural width.
  st.stretchChild = !(align & (Qt::AlignRight | Qt::AlignHCenter));
  return box(std::move(b), st);
}
BlockPtr aligned(BlockPtr b, Qt::Alignment align) {
  BoxStyle st;
  st.childAlign = align;
  st.stretchChild = false;
  auto out = box(std::move(b), st);
  return out;
}
BlockPtr empty() { return std::make_shared<SpaceBlock>(0, 0); }

// ---- Pages --------------------------------------------------------------------------------

namespace {

// One block, or one slice of a table, on a page, with y counted from below the page header. The
// block is not owned: the document's content must outlive the layout.
struct Placement {
  const Block* block;
  double y;
  double h;
  // -1 marks a block that is painted whole. For tables this is the range passed to paintRows, with
  // `to` excluded.
  int from = -1, to = -1;  // table rows
  bool header = false;
};

struct PageLayout {
  BlockPtr header, footer;
  double headerH = 0, footerH = 0;
  QList<Placement> items;
};

// Flows the content down the pages. knownCount is just handed to the header and footer builders,
// as the total is not known until a first pass is done.
QList<PageLayout> paginate(const MultiPage& doc, int knownCount) {
  const PageFormat& f = doc.format;
  const double w = f.contentWidth();
  QList<PageLayout> pages;
  auto startPage = [&]() {
    PageLayout pl;
    // The size is read before the page is appended, so the index starts at 0.
    const PageContext ctx{static_cast<int>(pages.size()), knownCount};
    pl.header = doc.header ? doc.header(ctx) : nullptr;
    pl.footer = doc.footer ? doc.footer(ctx) : nullptr;
    pl.headerH = pl.header ? pl.header->heightFor(w) : 0;
    pl.footerH = pl.footer ? pl.footer->heightFor(w) : 0;
    pages << pl;
  };
  startPage();
  double y = 0;
  // Worked out on each call, as headers and footers can differ between pages: 842 pt with margins
  // of 30, a 60 pt header and a 20 pt footer leaves 702.
  auto avail = [&]() { return f.height - 2 * f.margin - pages.last().headerH - pages.last().footerH; };
  auto newPage = [&]() {
    startPage();
    y = 0;
  };
  for (const BlockPtr& b : doc.content) {
    if (auto* t = dynamic_cast<const TableBlock*>(b.get())) {
      const double hh = t->hasHeader() ? t->headerHeight(w) : 0;
      int i = 0;
      const int n = t->rows().size();
      bool first = true;
      if (n == 0) {
        if (y + hh > avail() && y > 0) newPage();
        // A table without rows is placed with the empty range 0 to 0, so that its header is still
        // painted.
        pages.last().items << Placement{t, y, hh, 0, 0, true};
        y += hh;
        continue;
      }
      while (i < n) {
        const bool withHeader = t->hasHeader() && (first || t->repeatsHeader());
        double used = withHeader ? hh : 0;
        const double firstRow = t->rowHeightAt(i, w);
        // Tests the header and first row together, so a header is not left alone at the foot of a
        // page. On the new page y is 0, so this cannot repeat without end.
        if (y > 0 && y + used + firstRow > avail()) {
          newPage();
          continue;
        }
        // A row taller than a whole page is cut to the page, so that none of it runs past
        // the footer.
        if (used + firstRow > avail()) t->cutRow(i, w, avail() - used);
        int j = i;
        while (j < n) {
          const double rh = t->rowHeightAt(j, w);
          // The first row of a slice is taken without a test, so i moves on each time round and
          // the loop ends.
          if (j > i && y + used + rh > avail()) break;
          used += rh;
          ++j;
        }
        pages.last().items << Placement{t, y, used, i, j, withHeader};
        y += used;
        i = j;
        first = false;
        // Only the rows left over force a page; after the last row the next block can follow on
        // the same one.
        if (i < n) newPage();
      }
      continue;
    }
    const double h = b->heightFor(w);
    // Blocks other than tables are not split but move whole to a new page. At y = 0 they stay, as
    // another page would offer no more room.
    if (h > 0 && y > 0 && y + h > avail()) newPage();
    pages.last().items << Placement{b.get(), y, h};
    y += h;
  }
  return pages;
}

QPdfWriter* makeWriter(QIODevice* out, double w, double h, const QString& title) {
  auto* writer = new QPdfWriter(out);
  // At 72 dpi a device unit is one point, so layout numbers are painted without conversion. The
  // caller owns the returned writer.
  writer->setResolution(72);
  writer->setCreator(QStringLiteral("Qirvane"));
  if (!title.isEmpty()) writer->setTitle(title);
  // ExactMatch keeps the given size, such as that of a receipt roll, from being swapped for a
  // standard one close to it. Margins are zero because the painting code adds its own.
  writer->setPageLayout(QPageLayout(QPageSize(QSizeF(w, h), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                    QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
  return writer;
}

}  // namespace

// Headers and footers are built with a total of 0 here, so the count holds only if their height
// does not depend on the total.
int countPages(const MultiPage& doc) { return paginate(doc, 0).size(); }

// Paginates twice: the first pass yields the count that the headers and footers of the second
// receive.
QByteArray renderPdf(const MultiPage& doc, const QString& title) {
  const int count = countPages(doc);
  const QList<PageLayout> pages = paginate(doc, count);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  std::unique_ptr<QPdfWriter> writer(makeWriter(&buf, doc.format.width, doc.format.height, title));
  QPainter p(writer.get());
  const PageFormat& f = doc.format;
  const double w = f.contentWidth();
  for (int i = 0; i < pages.size(); ++i) {
    // The writer starts with its first page open, so a new one is asked for only between pages.
    if (i > 0) writer->newPage();
    const PageLayout& pl = pages[i];
    if (pl.header) pl.header->paint(p, QRectF(f.margin, f.margin, w, pl.headerH));
    const double top = f.margin + pl.headerH;
    for (const Placement& it : pl.items) {
      const QRectF r(f.margin, top + it.y, w, it.h);
      // The cast holds because paginate sets `from` for tables alone.
      if (it.from >= 0) static_cast<const TableBlock*>(it.block)->paintRows(p, r, it.from, it.to, it.header);
      else it.block->paint(p, r);
    }
    if (pl.footer) pl.footer->paint(p, QRectF(f.margin, f.height - f.margin - pl.footerH, w, pl.footerH));
  }
  // The painter has to end while its writer still exists, and the bytes are complete only after
  // that, since the closing part of a PDF is written when painting ends.
  p.end();
  writer.reset();
  return bytes;
}

// Leaves out the page margins, which a caller sizing a page to its content has to add.
double contentHeight(const PageFormat& format, const BlockPtr& body) { return body->heightFor(format.contentWidth()); }

QByteArray renderSinglePage(const SinglePage& page, const QString& title) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  const PageFormat& f = page.format;
  std::unique_ptr<QPdfWriter> writer(makeWriter(&buf, f.width, std::min(f.height, kMaxPagePt), title));
  QPainter p(writer.get());
  const double w = f.contentWidth();
  // The body gets at least the room between the margins, so flexed children of a column can fill
  // the page; a taller body keeps its full height.
  const double h = std::max(f.height - 2 * f.margin, page.body->heightFor(w));
  page.body->paint(p, QRectF(f.margin, f.margin, w, h));
  p.end();
  writer.reset();
  return bytes;
}

}  // namespace qirvane::pdf
