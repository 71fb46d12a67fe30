/*
 * Sizes a plain-text field to its own wrapped text and paints the frame around it. Text, width,
 * font and style changes all lead to fit(), which asks wrappedLines() for a count and fixes the
 * height from it. Setting the height causes a resize and so another fit(), which settles because
 * the height then already matches.
 */
#include "features/products/product_note_box.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
constexpr int kIconBox = 40;  // room the leading mark takes at the start
constexpr int kPadV = 10;
constexpr int kPadH = 12;
}  // namespace

// The least count is held to 1 and the most is raised to the least, so 3 and 2 give 3 and 3.
// maxLines_ reads minLines_, which must stay declared before it.
ProductNoteBox::ProductNoteBox(QWidget* parent, int minLines, int maxLines)
    : AutoDirectionField(parent), minLines_(std::max(1, minLines)), maxLines_(std::max(minLines_, maxLines)) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The box draws the rounded field every input shares; the text sits on it.
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  pad_ = QMargins(kPadH, kPadV, kPadH, kPadV);
  setViewportMargins(pad_);
  connect(document(), &QTextDocument::contentsChanged, this, [this] { fit(); });
  fit();
}

void ProductNoteBox::setLeadingIcon(const QPixmap& icon) {
  if (!icon_) {
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("pfIcon"));
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pad_.setLeft(kIconBox);
    setViewportMargins(pad_);
  }
  icon_->setPixmap(icon);
  icon_->show();
  fit();
}

// Counts by laying paragraphs out again at the viewport's width less the document margins. An
// empty paragraph counts as 1, and the walk stops once the count passes maxLines_, since fit()
// clamps it anyway.
int ProductNoteBox::wrappedLines() const {
  const qreal width = std::max(8.0, qreal(viewport()->width()) - 2 * document()->documentMargin());
  int lines = 0;
  for (QTextBlock block = document()->begin(); block.isValid() && lines <= maxLines_; block = block.next()) {
    QTextLayout layout(block.text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int inBlock = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      ++inBlock;
    }
    layout.endLayout();
    lines += std::max(1, inBlock);
  }
  return lines;
}

void ProductNoteBox::fit() {
  shown_ = std::clamp(wrappedLines(), minLines_, maxLines_);
  // With 2 lines of 18 px, a document margin of 4 and pads of 10, this is 36 + 8 + 20 + 2 = 66.
  const int h = shown_ * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + pad_.top() + pad_.bottom() + 2;
  if (height() != h || minimumHeight() != h) setFixedHeight(h);
  if (icon_) {
    // Level with the first line, as the one-line boxes carry theirs.
    const int line = pad_.top() + int(document()->documentMargin());
    icon_->setGeometry(4, line + (fontMetrics().lineSpacing() - 22) / 2, 22, 22);
  }
}

bool ProductNoteBox::event(QEvent* e) {
  if (e->type() == QEvent::Paint) {
    const QirvaneTheme& t = ThemeController::instance().theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal w = focused ? t.metrics.focusedBorderWidth : 1.0;
    // Inset by half the pen so the stroke stays inside the box: a 2 px pen moves the edge in by 1.
    const QRectF r = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    const qreal radius = std::min<qreal>(t.metrics.inputRadius, 22);
    p.setBrush(t.sky.fill);
    p.setPen(focused ? QPen(t.sky.primary, w) : isEnabled() ? QPen(t.sky.line, 1) : QPen(Qt::NoPen));
    p.drawRoundedRect(r, radius, radius);
    // Stops here so the base class does not paint over this frame; the text is painted through the
    // viewport's own event.
    return true;
  }
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) update();
  return AutoDirectionField::event(e);
}

void ProductNoteBox::resizeEvent(QResizeEvent* e) {
  AutoDirectionField::resizeEvent(e);
  fit();
}

void ProductNoteBox::changeEvent(QEvent* e) {
  AutoDirectionField::changeEvent(e);
  if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) fit();
}

}  // namespace qirvane
