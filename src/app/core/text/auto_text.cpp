/*
 * Lays out, measures and paints text that may mix Latin and Urdu script. Content and surroundings
 * are first turned into a font, direction, alignment and format ranges, then broken into lines for
 * a width, with a separate one-line layout standing in for a last line that is cut. Setters only
 * mark the item stale, so it must be laid out again before it can be drawn. The label widget hands
 * its current font and direction to the item ahead of each measurement or paint, and the row with
 * a tail is built from two such labels.
 */
#include "core/text/auto_text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/text_direction.h"

namespace qirvane {

namespace auto_text_detail {

constexpr qreal kDefaultUrduPointSize = 14.0;
constexpr qreal kUnbounded = 1e6;
const QString kEllipsis = QStringLiteral("\u2026");

// A point is 1/72 inch, so 12 points at 96 dpi are 12 * 96 / 72 = 16 pixels. With no screen 96 dpi
// is assumed.
qreal pointsToPixels(qreal points) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
  return points * dpi / 72.0;
}

// A font's size in points, also when it was given in pixels; none when it has neither.
std::optional<qreal> fontPoints(const QFont& font) {
  if (font.pointSizeF() > 0) return font.pointSizeF();
  // QFont reports -1 for the unit it was not set in, so a pixel size is converted back: 16 pixels
  // at 96 dpi give 12 points.
  if (font.pixelSize() > 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return font.pixelSize() * 72.0 / dpi;
  }
  return std::nullopt;
}

}  // namespace auto_text_detail

void AutoTextItem::setContent(AutoTextContent look) {
  content_ = std::move(look);
  // Only marks the item stale: draw() paints nothing until layout() has prepared the new content.
  prepared_ = false;
}

void AutoTextItem::setSurrounding(std::optional<QFont> font, Qt::LayoutDirection direction) {
  // The widget calls this before every measurement and paint; without the early return each call
  // would throw away the cached layout.
  if (surroundingFont_ == font && surroundingDirection_ == direction) return;
  surroundingFont_ = std::move(font);
  surroundingDirection_ = direction;
  prepared_ = false;
}

void AutoTextItem::prepare() {
  prepared_ = true;
  // -1 stands for "no lines yet", so the next layout() cannot answer with the size of the old
  // content.
  laidOutWidth_ = -1;
  natural_.reset();
  font_ = surroundingFont_.value_or(QFont());
  // Attributes set in the style font win; those it leaves unset are filled from the surrounding
  // font.
  if (content_.style.font) font_ = content_.style.font->resolve(font_);

  plain_ = !hasRtl(content_.text);
  QList<QTextLayout::FormatRange> ranges;
  if (plain_) {
    direction_ = content_.textDirection.value_or(surroundingDirection_);
    alignment_ = content_.align.value_or(Qt::Alignment(Qt::AlignLeading));
  } else {
    // An explicit direction wins over the text. Otherwise the first deciding letter counts, so a
    // text that opens with a Latin word and goes on in Urdu runs left to right.
    direction_ = content_.textDirection ? *content_.textDirection
                                     : autoTextDirection(content_.text).value_or(surroundingDirection_);
    alignment_ = content_.align.value_or(direction_ == Qt::RightToLeft ? Qt::Alignment(Qt::AlignRight)
                                                                    : Qt::Alignment(Qt::AlignLeading));
    // Urdu runs: the Nastaliq family; with a scale, an explicit size and tighter words.
    urduFont_ = font_;
    urduFont_.setFamilies({QString::fromLatin1(kNastaliqFamily)});
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QString::fromLatin1(kNastaliqFamily)});
    // At exactly 1.0 the ranges carry only the family, and the Urdu runs keep the size of font_.
    if (content_.urduScale != 1.0) {
      qreal base = auto_text_detail::kDefaultUrduPointSize;
      // A QFont reports a size even when nobody chose one, so the resolve mask tells whether the
      // caller did. Failing that, the surrounding font gives the base, then the default. A
      // 10-point style with scale 1.2 gives 12-point Urdu.
      const std::optional<qreal> styleSize =
          content_.style.font && (content_.style.font->resolveMask() & QFont::SizeResolved)
              ? auto_text_detail::fontPoints(*content_.style.font)
              : std::nullopt;
      const std::optional<qreal> surroundingSize =
          surroundingFont_ ? auto_text_detail::fontPoints(*surroundingFont_) : std::nullopt;
      if (styleSize) base = *styleSize;
      else if (surroundingSize) base = *surroundingSize;
      const qreal size = base * content_.urduScale;
      urduFont_.setPointSizeF(size);
      urduFont_.setWordSpacing(-3.0);
      format.setFontPointSize(size);
      format.setFontWordSpacing(-3.0);
    }
    // The least height of a line with Urdu: at 96 dpi a 12-point font is 16 pixels, so 32 pixels
    // unscaled (factor 2.0) or 20 with a scale (factor 1.25).
    urduLinePx_ = auto_text_detail::pointsToPixels(
                      auto_text_detail::fontPoints(urduFont_).value_or(auto_text_detail::kDefaultUrduPointSize)) *
                  urduLineFactor();
    for (const ScriptRun& run : splitScriptRuns(content_.text))
      if (run.rtl) ranges.append({int(run.start), int(run.length), format});
  }
  QString shown = content_.text;
  // QTextLayout breaks at the line separator, not at a newline character. One UTF-16 unit replaces
  // one, so the run offsets taken from the original text still fit.
  shown.replace(u'\n', QChar::LineSeparator);
  layout_.clearLayout();
  layout_.setText(shown);
  layout_.setFont(font_);
  layout_.setFormats(ranges);
  QTextOption option(alignment_);
  option.setTextDirection(direction_);
  option.setWrapMode(content_.softWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout_.setTextOption(option);
}

QSizeF AutoTextItem::layout(qreal width) {
  // This must come before the width test: prepare() resets laidOutWidth_, which keeps a stale size
  // from being returned for an unchanged width.
  if (!prepared_) prepare();
  if (width == laidOutWidth_) return size_;
  laidOutWidth_ = width;
  elided_.reset();
  lineHeights_.clear();

  // Which lines hold Urdu: those get the tall Nastaliq line height.
  const QList<QTextLayout::FormatRange> ranges = layout_.formats();
  // Tests half-open ranges for overlap: a run [5, 9) does not touch a line [0, 5) but does touch
  // [5, 12).
  auto touchesUrdu = [&](int start, int length) {
    for (const auto& r : ranges)
      if (r.start < start + length && start < r.start + r.length) return true;
    return false;
  };

  // A line height the caller asks for, in pixels of the laid-out font.
  std::optional<qreal> wantedLinePx;
  if (content_.style.lineHeight && *content_.style.lineHeight > 0) {
    const qreal px = font_.pixelSize() > 0 ? font_.pixelSize()
                                           : auto_text_detail::pointsToPixels(font_.pointSizeF() > 0 ? font_.pointSizeF() : 12.0);
    wantedLinePx = *content_.style.lineHeight * px;
  }

  // Zero or a negative limit counts as one line, which keeps the index maxLines - 1 below valid.
  const int maxLines = std::max(1, content_.maxLines.value_or(std::numeric_limits<int>::max()));
  const qsizetype textLength = layout_.text().size();
  qreal y = 0;
  qreal widest = 0;
  bool cut = false;
  layout_.beginLayout();
  for (;;) {
    if (int(lineHeights_.size()) == maxLines) {
      // The limit is reached before another line is made; the text is cut when the last allowed
      // line ends short of it, say at 40 of 55 units.
      cut = layout_.lineAt(maxLines - 1).textStart() + layout_.lineAt(maxLines - 1).textLength() < textLength;
      break;
    }
    QTextLine line = layout_.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    const bool urduLine = !plain_ && touchesUrdu(line.textStart(), line.textLength());
    qreal h = wantedLinePx ? *wantedLinePx : line.height();
    // A height asked for may squeeze a Latin line, but a line with Urdu takes the largest of the
    // three values.
    if (urduLine) h = std::max({h, line.height(), urduLinePx_});
    // Half the difference goes above the glyphs: a 20-pixel line in a height of 32 starts 6 pixels
    // down. A height below the natural one gives a negative shift, which still centres them.
    line.setPosition(QPointF(0, y + (h - line.height()) / 2));
    y += h;
    widest = std::max(widest, line.naturalTextWidth());
    lineHeights_.push_back(h);
  }
  layout_.endLayout();
  // Without wrapping, a line can be too wide though no line is missing. The half pixel absorbs
  // rounding, so text that just fits is not elided.
  if (!content_.softWrap && widest > width + 0.5) cut = true;
  if (cut && content_.overflow == TextOverflow::ellipsis && !lineHeights_.empty())
    elideLastLine(width, int(lineHeights_.size()) - 1);
  size_ = QSizeF(std::min(std::ceil(widest), width), std::ceil(y));
  return size_;
}

void AutoTextItem::elideLastLine(qreal width, int lastLine) {
  const QTextLine line = layout_.lineAt(lastLine);
  // Runs to the end of the text, not of the line, so that part of a word wrapped onto the next
  // line can still fill the room before the ellipsis.
  const QString rest = layout_.text().mid(line.textStart());
  const QList<QTextLayout::FormatRange> all = layout_.formats();
  // Builds a one-line candidate from the first units of the rest. A cut inside a surrogate pair
  // moves back by one, and white space before the ellipsis is dropped.
  auto makeTrial = [&](qsizetype keep) {
    while (keep > 0 && rest.at(keep - 1).isHighSurrogate()) --keep;
    QString text = rest.left(keep);
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    auto trial = std::make_unique<QTextLayout>(text + auto_text_detail::kEllipsis, layout_.font());
    QList<QTextLayout::FormatRange> shifted;
    for (auto r : all) {
      // Moves each range from offsets in the whole text to offsets in the candidate: [10, 20) with
      // a line starting at 12 and 5 units kept becomes [0, 5). The ellipsis lies outside the
      // ranges and takes the base font.
      const int s = std::max(r.start - line.textStart(), 0);
      const int e = std::min(r.start + r.length - line.textStart(), int(text.size()));
      if (e > s) shifted.append({s, e - s, r.format});
    }
    trial->setFormats(shifted);
    QTextOption option = layout_.textOption();
    option.setWrapMode(QTextOption::NoWrap);
    trial->setTextOption(option);
    trial->beginLayout();
    QTextLine l = trial->createLine();
    l.setLineWidth(width);
    trial->endLayout();
    return trial;
  };
  // The longest start of the rest that fits on the line with the ellipsis.
  qsizetype lo = 0;
  qsizetype hi = rest.size();
  while (lo < hi) {
    // Rounding up makes the search end: with lo 3 and hi 4 it tries 4, while rounding down would
    // try 3 forever. If nothing fits, lo stays 0 and the ellipsis stands alone.
    const qsizetype mid = (lo + hi + 1) / 2;
    if (makeTrial(mid)->lineAt(0).naturalTextWidth() <= width) lo = mid;
    else hi = mid - 1;
  }
  elided_ = makeTrial(lo);
  // The candidate has its own origin, so this offset centres it on the place of the line it
  // replaces.
  elidedY_ = line.position().y() + (line.height() - elided_->lineAt(0).height()) / 2;
}

QSizeF AutoTextItem::naturalSize() {
  if (!prepared_) prepare();
  if (natural_) return *natural_;
  // A separate item does the measuring, so the lines held here for the real width stay as they
  // are.
  AutoTextItem probe;
  probe.content_ = content_;
  probe.content_.softWrap = false;
  probe.surroundingFont_ = surroundingFont_;
  probe.surroundingDirection_ = surroundingDirection_;
  const QSizeF s = probe.layout(auto_text_detail::kUnbounded);
  qreal widest = 0;
  for (int i = 0; i < probe.layout_.lineCount(); ++i) widest = std::max(widest, probe.layout_.lineAt(i).naturalTextWidth());
  natural_ = QSizeF(std::ceil(widest), s.height());
  return *natural_;
}

void AutoTextItem::draw(QPainter* painter, const QPointF& topLeft, const QColor& color) {
  if (!prepared_ || laidOutWidth_ < 0) return;
  painter->save();
  painter->setPen(content_.style.color.value_or(color));
  const int lines = lineCount();
  // The elided line takes the place of the last one: of three lines, the first two come from
  // layout_ and the third from elided_.
  const int plainLines = elided_ ? lines - 1 : lines;
  for (int i = 0; i < plainLines; ++i) layout_.lineAt(i).draw(painter, topLeft);
  if (elided_) elided_->lineAt(0).draw(painter, topLeft + QPointF(0, elidedY_));
  painter->restore();
}

// --- AutoText -------------------------------------------------------------------

AutoText::AutoText(QWidget* parent) : AutoText(AutoTextContent{}, parent) {}

AutoText::AutoText(AutoTextContent look, QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Read before look is moved into setContent() below.
  policy.setHeightForWidth(look.softWrap);
  setSizePolicy(policy);
  setContent(std::move(look));
}

void AutoText::setContent(AutoTextContent look) {
  setAccessibleName(look.text);
  item_.setContent(std::move(look));
  updateGeometry();
  update();
}

void AutoText::setText(const QString& text) {
  AutoTextContent s = item_.content();
  s.text = text;
  setContent(std::move(s));
}

// Const because the size hints are; item_ is mutable so that they can fill its caches.
void AutoText::syncSurrounding() const { item_.setSurrounding(font(), layoutDirection()); }

const AutoTextItem& AutoText::item() {
  syncSurrounding();
  item_.layout(width());
  return item_;
}

QSize AutoText::sizeHint() const {
  syncSurrounding();
  const QSizeF natural = item_.naturalSize();
  return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
}

QSize AutoText::minimumSizeHint() const {
  syncSurrounding();
  // Zero width lets a layout squeeze the label below its natural width, where it wraps or is cut.
  return QSize(0, int(std::ceil(item_.naturalSize().height())));
}

int AutoText::heightForWidth(int width) const {
  syncSurrounding();
  // A layout may ask about widths it then does not give, and each call leaves the lines set for
  // the width asked; paintEvent() therefore lays out again for the real one.
  return int(std::ceil(item_.layout(width).height()));
}

void AutoText::paintEvent(QPaintEvent*) {
  syncSurrounding();
  item_.layout(width());
  QPainter painter(this);
  item_.draw(&painter, QPointF(0, 0), palette().color(QPalette::WindowText));
}

void AutoText::changeEvent(QEvent* event) {
  // The item needs no reset here, since syncSurrounding() notices the change at the next use.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
    updateGeometry();
    update();
  }
  QWidget::changeEvent(event);
}

// --- TailSafeLine -----------------------------------------------------------------

TailSafeLine::TailSafeLine(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  text_ = new AutoText(this);
  text_->setObjectName(QStringLiteral("tailSafeText"));
  tail_ = new AutoText(this);
  tail_->setObjectName(QStringLiteral("tailSafeTail"));
  QSizePolicy give(QSizePolicy::Preferred, QSizePolicy::Preferred);
  text_->setSizePolicy(give);
  // Fixed holds the tail at the width of its size hint, so a narrow row takes the room from the
  // text.
  tail_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  row->addWidget(text_);
  row->addWidget(tail_);
  // Takes the spare width, which keeps the tail right beside a short text.
  row->addStretch(1);
}

void TailSafeLine::set(const QString& text, const QString& tail, AutoTextStyle style,
                       std::optional<AutoTextStyle> tailStyle) {
  const QString t = text.trimmed();
  const QString k = tail.trimmed();
  AutoTextContent textContent{t, style};
  textContent.maxLines = 1;
  textContent.softWrap = false;
  textContent.overflow = TextOverflow::ellipsis;
  AutoTextContent tailContent{k, tailStyle.value_or(style)};
  tailContent.maxLines = 1;
  tailContent.softWrap = false;
  text_->setContent(textContent);
  tail_->setContent(tailContent);
  // With both strings empty the text part stays visible, so the row keeps one shown part;
  // otherwise an empty part is hidden and takes no room.
  text_->setVisible(!t.isEmpty() || k.isEmpty());
  tail_->setVisible(!k.isEmpty());
}

}  // namespace qirvane
