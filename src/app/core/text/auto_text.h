#pragma once
#include <QColor>
#include <QFont>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>

namespace qirvane {

class AutoText;

// The caller's text style; unset parts come from the surrounding widget.
struct AutoTextStyle {
  std::optional<QFont> font;
  std::optional<QColor> color;
  // Each line as tall as this multiple of the font size (the glyphs centred in it);
  // unset, the font's own spacing. Urdu lines never shrink below their tall height.
  std::optional<qreal> lineHeight;
};

enum class TextOverflow { clip, ellipsis };

// What an AutoText shows and how.
struct AutoTextContent {
  QString text;
  AutoTextStyle style;
  qreal urduScale = 1.0;  // any other value scales the Urdu runs (line height 1.25, word spacing -3)
  std::optional<Qt::Alignment> align;
  std::optional<Qt::LayoutDirection> textDirection;
  std::optional<int> maxLines;
  TextOverflow overflow = TextOverflow::clip;
  bool softWrap = true;
};

// One laid-out text: a QTextLayout with the Urdu-script runs in the Nastaliq font,
// the direction taken from the text, tall lines for Urdu, and the last line elided
// when the line limit cuts the text. Used by labels, list delegates and documents.
// A text without right-to-left code points takes the plain path (no extra runs).
// The layout is kept until the text description, surrounding font or width changes.
class AutoTextItem {
 public:
  AutoTextItem() = default;
  explicit AutoTextItem(AutoTextContent look) { setContent(std::move(look)); }

  void setContent(AutoTextContent look);
  const AutoTextContent& content() const { return content_; }
  // The surrounding widget's font and direction; without a surrounding font Urdu
  // runs scale from 14 points.
  void setSurrounding(std::optional<QFont> font, Qt::LayoutDirection direction);

  // Lays the text out for a width (cached); returns the size it takes.
  QSizeF layout(qreal width);
  // The natural size on one unbounded line width (for size hints).
  QSizeF naturalSize();
  void draw(QPainter* painter, const QPointF& topLeft, const QColor& color);

  // What the last layout decided.
  bool isPlain() const { return plain_; }
  Qt::LayoutDirection direction() const { return direction_; }
  Qt::Alignment alignment() const { return alignment_; }
  int lineCount() const { return int(lineHeights_.size()); }
  bool isElided() const { return elided_ != nullptr; }
  QString elidedLineText() const { return elided_ ? elided_->text() : QString(); }
  qreal lineHeight(int line) const { return lineHeights_.at(std::size_t(line)); }
  QFont urduFont() const { return urduFont_; }
  qreal urduLineFactor() const { return content_.urduScale == 1.0 ? 2.0 : 1.25; }
  QList<QTextLayout::FormatRange> formats() const { return layout_.formats(); }
  QFont font() const { return font_; }

 private:
  void prepare();
  void elideLastLine(qreal width, int lastLine);

  AutoTextContent content_;
  std::optional<QFont> surroundingFont_;
  Qt::LayoutDirection surroundingDirection_ = Qt::LeftToRight;
  bool prepared_ = false;
  qreal laidOutWidth_ = -1;
  QSizeF size_;
  std::optional<QSizeF> natural_;

  bool plain_ = true;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  QFont font_;
  QFont urduFont_;
  qreal urduLinePx_ = 0;
  QTextLayout layout_;
  std::vector<qreal> lineHeights_;
  std::unique_ptr<QTextLayout> elided_;
  qreal elidedY_ = 0;
};

// A label that shows an AutoTextItem. The plain text is its accessible name, so a
// screen reader reads it once and not run by run.
class AutoText : public QWidget {
  Q_OBJECT
 public:
  explicit AutoText(QWidget* parent = nullptr);
  explicit AutoText(AutoTextContent look, QWidget* parent = nullptr);

  void setContent(AutoTextContent look);
  void setText(const QString& text);
  const AutoTextContent& content() const { return item_.content(); }
  QString text() const { return item_.content().text; }
  // The item as laid out for the current width.
  const AutoTextItem& item();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return item_.content().softWrap; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void syncSurrounding() const;
  mutable AutoTextItem item_;
};

// One line of text with a tail (an amount, a count, a short label) that is never
// cut: the text gives way and ends in an ellipsis, the tail always shows whole.
class TailSafeLine : public QWidget {
  Q_OBJECT
 public:
  explicit TailSafeLine(QWidget* parent = nullptr);
  void set(const QString& text, const QString& tail, AutoTextStyle style = {},
           std::optional<AutoTextStyle> tailStyle = std::nullopt);
  AutoText* textPart() const { return text_; }
  AutoText* tailPart() const { return tail_; }

 private:
  AutoText* text_;
  AutoText* tail_;
};

}  // namespace qirvane
