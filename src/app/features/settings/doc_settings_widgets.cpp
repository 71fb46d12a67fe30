/*
 * Draws the small controls of a settings form by hand with QPainter instead of using the platform
 * style. The three buttons are checkable QAbstractButtons, so Qt handles clicks, keys and toggled
 * signals, while the code here supplies only size and look. Each sizeHint reserves the space that
 * its paintEvent later divides up, so the numbers in the two must change together. Colours come
 * from sky() at paint time, except for muted labels, which copy theirs into a palette.
 */
#include "features/settings/doc_settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
// Pixel sizes shared by layout, size hints and painting. cardRadius and iconBox serve the card,
// switchW, switchH and rowH the switch row, and chipH the chip.
struct DocWidgetStyle {
  int cardRadius = 16;
  int iconBox = 34;
  int switchW = 40;
  int switchH = 22;
  int rowH = 38;
  int chipH = 34;
};
const DocWidgetStyle kDw;

// The colour is copied into the label's own palette at the moment of the call, so a label takes a
// later value of sky().muted only when this runs on it again.
void muteDocLabel(QLabel* l) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
}
}  // namespace

QLabel* docNoteLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(fontPx(12));
  l->setContentsMargins(0, 4, 0, 4);
  // Plain text keeps Qt from detecting markup, so a note containing angle brackets is shown
  // literally.
  l->setTextFormat(Qt::PlainText);
  muteDocLabel(l);
  return l;
}

// Builds only the heading and an empty rows_ layout. Callers add their controls through rows(),
// below the title block. The icon is not a widget: paintEvent draws it in the space left free by
// the margins set here.
DocCardFrame::DocCardFrame(const QString& title, const QString& subtitle, const QString& icon, QColor tint, QWidget* parent)
    : QWidget(parent), title_(title), icon_(icon), tint_(tint) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(14, 12, 14, 10);
  l->setSpacing(2);
  auto* head = new QHBoxLayout;
  // The left margin leaves room for the painted icon. The box covers x 14 to 48, and the text
  // starts at 14 + 34 + 12 = 60, which gives a 12 pixel gap.
  head->setContentsMargins(kDw.iconBox + 12, 0, 0, 6);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  titleLabel_ = new QLabel(title, this);
  titleLabel_->setFont(fontPx(14, 700));
  titleLabel_->setWordWrap(true);
  subtitleLabel_ = new QLabel(subtitle, this);
  subtitleLabel_->setFont(fontPx(12));
  subtitleLabel_->setWordWrap(true);
  // An empty subtitle is hidden so that the layout does not reserve a blank line for it.
  subtitleLabel_->setVisible(!subtitle.isEmpty());
  muteDocLabel(subtitleLabel_);
  texts->addWidget(titleLabel_);
  texts->addWidget(subtitleLabel_);
  head->addLayout(texts, 1);
  l->addLayout(head);
  rows_ = new QVBoxLayout;
  rows_->setSpacing(0);
  l->addLayout(rows_);
}

void DocCardFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  // The half pixel inset puts the centre of the 1 pixel border on pixel centres, so the line stays
  // sharp and is not cut off at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kDw.cardRadius, kDw.cardRadius);
  // The origin 14, 12 repeats the left and top margins of the constructor's layout. If one changes
  // without the other, the icon and title no longer line up.
  const QRectF box(14, 12, kDw.iconBox, kDw.iconBox);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(tint_, 0.14));
  p.drawRoundedRect(box, 10, 10);
  IconRegistry::paint(&p, box, icon_, 20, tint_);
}

DocSwitch::DocSwitch(const QString& label, bool inset, QWidget* parent) : QAbstractButton(parent), inset_(inset) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(fontPx(inset ? 12.5 : 13.5));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// For an inset row with text 100 wide this gives 20 + 100 + 40 + 16 = 176. paintEvent then has 176
// - 20 - 40 - 12 = 104 for the text, so it is not elided at this width.
QSize DocSwitch::sizeHint() const {
  const int textW = fontMetrics().horizontalAdvance(text());
  return {(inset_ ? 20 : 0) + textW + kDw.switchW + 16, kDw.rowH};
}

void DocSwitch::setQuietly(bool on) {
  // The blocker holds until the method returns, so handlers of toggled do not run when the form
  // loads a stored value. update() is a plain call and still schedules the repaint.
  const QSignalBlocker block(this);
  setChecked(on);
  update();
}

void DocSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const int left = inset_ ? 20 : 0;
  const QRect textRect(left, 0, width() - left - kDw.switchW - 12, height());
  p.setPen(isEnabled() ? t.ink : t.muted);
  p.setFont(font());
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  const QRectF track(width() - kDw.switchW - 2, (height() - kDw.switchH) / 2.0, kDw.switchW, kDw.switchH);
  p.setPen(Qt::NoPen);
  p.setBrush(isChecked() ? t.accent : withAlpha(t.muted, 0.35));
  p.drawRoundedRect(track, kDw.switchH / 2.0, kDw.switchH / 2.0);
  // The knob is 22 - 6 = 16 across, with 3 pixels free around it. On a row of width w it starts at
  // w - 39 when off and at w - 21 when on.
  const double d = kDw.switchH - 6;
  const double x = isChecked() ? track.right() - d - 3 : track.left() + 3;
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(x, track.top() + 3, d, d));
  if (hasFocus()) {
    p.setPen(QPen(t.accent, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

DocChip::DocChip(const QString& label, const QString& icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
  setText(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(fontPx(13, 600));
}

QSize DocChip::sizeHint() const {
  return {fontMetrics().horizontalAdvance(text()) + 28 + (icon_.isEmpty() ? 0 : 24), kDw.chipH};
}

void DocChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(isChecked() ? t.accent : t.line, 1));
  p.setBrush(isChecked() ? t.accent : t.card);
  p.drawRoundedRect(r, 10, 10);
  const QColor ink = isChecked() ? QColor(Qt::white) : t.ink;
  const QFontMetrics fm(font());
  const int iconW = icon_.isEmpty() ? 0 : 24;
  // The text gives way first when the chip is narrow. With an icon and text 60 wide, the hint is
  // 112, textW is 62 and x0 is 13. At width 80, textW shrinks to 40 and the label is elided.
  const int textW = std::min(fm.horizontalAdvance(text()) + 2, width() - 16 - iconW);  // + 2: rounding of the advance
  const int x0 = (width() - textW - iconW) / 2;
  if (!icon_.isEmpty()) IconRegistry::paint(&p, QRectF(x0, 0, 20, height()), icon_, 18, ink);
  p.setPen(ink);
  p.setFont(font());
  p.drawText(QRect(x0 + iconW, 0, textW, height()), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(text(), Qt::ElideRight, textW));
}

DocSwatch::DocSwatch(QColor color, const QString& caption, int diameter, QWidget* parent)
    : QAbstractButton(parent), color_(color), diameter_(diameter) {
  setText(caption);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFont(fontPx(11));
  setToolTip(caption);
}

QSize DocSwatch::sizeHint() const {
  const int textW = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
  return {std::max(diameter_ + 8, textW + 4), diameter_ + 8 + (text().isEmpty() ? 0 : fontMetrics().height() + 2)};
}

void DocSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF circle((width() - diameter_) / 2.0, 4, diameter_, diameter_);
  p.setPen(isChecked() ? QPen(t.ink, 2.5) : QPen(t.line, 1));
  p.setBrush(color_);
  p.drawEllipse(circle);
  if (isChecked()) IconRegistry::paint(&p, circle, QStringLiteral("round/check"), diameter_ * 0.55, Qt::white);
  if (!text().isEmpty()) {
    p.setPen(t.muted);
    p.setFont(font());
    p.drawText(QRect(0, int(circle.bottom()) + 2, width(), fontMetrics().height() + 2), Qt::AlignHCenter | Qt::AlignTop,
               text());
  }
}

}  // namespace qirvane
