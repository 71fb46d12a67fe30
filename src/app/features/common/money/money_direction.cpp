/*
 * Draws the controls for choosing between money in and money out: a switch with a sliding thumb, a
 * pair of buttons, and a header of fixed height that centres a child widget. Input does not change
 * the chosen side by itself: a click, key or fling calls the owner's callback, and the shown state
 * moves when setReceived or setOn is called. Those setters start an animation from the value now
 * on screen, and its steps write pos_, ink_ or t_ and ask for a repaint. Sizes and timings come
 * from style structs, while colours of the theme are read again at each paint.
 */
#include "features/common/money/money_direction.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
const QString kArrowIn = QStringLiteral("round/south_west");
const QString kArrowOut = QStringLiteral("round/north_east");

// An arrow and a label as one centred row inside rect.
void paintArrowLabel(QPainter& p, const QRectF& rect, const QString& arrow, qreal arrowSize, qreal gap,
                     const QString& label, const QFont& font, const QColor& color) {
  const qreal natural = controls::textWidth(label, font);
  // The arrow and gap keep their size and the text gives way, down to zero width. In a rect 140
  // wide with an arrow of 16, a gap of 6 and a text of 60, the row is 82 wide and starts 29 from
  // the left.
  const qreal textW = std::min(natural, std::max<qreal>(0, rect.width() - arrowSize - gap));
  const qreal total = arrowSize + gap + textW;
  const qreal x = rect.left() + (rect.width() - total) / 2;
  IconRegistry::paint(&p, QRectF(x, rect.top(), arrowSize, rect.height()), arrow, arrowSize, color);
  controls::drawText(&p, QRectF(x + arrowSize + gap, rect.top(), textW + 1, rect.height()), label, font, color, 1);
}
}  // namespace

// One style shared by all switches and open to change. The constructor copies the heights and the
// slide time, so a later change of those does not reach a switch already built; values read in
// painting do take effect at its next paint.
MoneyDirectionSwitchStyle& MoneyDirectionSwitch::style() {
  static MoneyDirectionSwitchStyle s;
  return s;
}

// The thumb and ink start at rest on the given side, so nothing moves when the switch first
// appears. onChanged may be empty; ask() tests it.
MoneyDirectionSwitch::MoneyDirectionSwitch(bool received, std::function<void(bool)> onChanged, QString receivedLabel,
                                           QString gaveLabel, QColor thumbColor, QColor thumbInk, QWidget* parent)
    : QWidget(parent), received_(received), onChanged_(std::move(onChanged)), receivedLabel_(std::move(receivedLabel)),
      gaveLabel_(std::move(gaveLabel)), thumbColor_(thumbColor), thumbInk_(thumbInk), ink_(received ? 1 : 0) {
  shape_.height = style().height;
  shape_.thumbHeight = style().thumbHeight;
  pos_ = restingPos(received);
  setObjectName(QStringLiteral("moneyDirectionSwitch"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(style().height);
  // Carries the thumb's position. The ink has an animation of its own below, because its duration
  // comes from the shape and may be zero.
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(style().slideMs);
  anim_->setEasingCurve(controls::easeOutCubic());
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    pos_ = v.toReal();
    update();
  });
  inkAnim_ = new QVariantAnimation(this);
  connect(inkAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    ink_ = v.toReal();
    update();
  });
  // The words came read in the language of the moment; they follow a change.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    receivedLabel_ = inNew(receivedLabel_);
    gaveLabel_ = inNew(gaveLabel_);
  });
}

// Ties the labels to text ids, so they are looked up afresh from the current strings when the
// language callback runs, instead of being carried over from the held words.
void MoneyDirectionSwitch::followLabels(Txt received, Txt gave) {
  kit::followLanguage(this, [this, received, gave] {
    receivedLabel_ = currentStrings()[received];
    gaveLabel_ = currentStrings()[gave];
    update();
  });
}

void MoneyDirectionSwitch::setShape(const MoneyDirectionShape& shape) {
  shape_ = shape;
  // Both animations stop before the values are set, otherwise a running slide would overwrite them
  // with positions meant for the old shape. The new shape therefore appears at rest.
  anim_->stop();
  inkAnim_->stop();
  pos_ = restingPos(received_);
  ink_ = received_ ? 1 : 0;
  setFixedHeight(shape_.height);
  updateGeometry();
  update();
}

QSize MoneyDirectionSwitch::sizeHint() const { return {280, shape_.height}; }

// Moves the switch without calling onChanged_, so an owner can call it from that callback without
// a loop. The same value returns early and leaves a running slide undisturbed.
void MoneyDirectionSwitch::setReceived(bool received) {
  if (received == received_) return;
  received_ = received;
  anim_->stop();
  // Starts from the current position, not from the old resting place: a change of mind halfway
  // turns the thumb round at 0.5 instead of making it jump.
  anim_->setStartValue(pos_);
  anim_->setEndValue(restingPos(received));
  AnimationSpeed::start(anim_);
  // With instant animations the end position is set here directly, so thumbRect() is right as soon
  // as this call returns.
  if (AnimationSpeed::instant()) pos_ = restingPos(received);
  inkAnim_->stop();
  // A shape with inkMs of zero switches the label colours at once while the thumb still slides.
  if (shape_.inkMs > 0 && !AnimationSpeed::instant()) {
    inkAnim_->setDuration(shape_.inkMs);
    inkAnim_->setStartValue(ink_);
    inkAnim_->setEndValue(received ? 1.0 : 0.0);
    AnimationSpeed::start(inkAnim_);
  } else {
    ink_ = received ? 1 : 0;
  }
  update();
}

void MoneyDirectionSwitch::setColors(QColor thumbColor, QColor thumbInk) {
  thumbColor_ = thumbColor;
  thumbInk_ = thumbInk;
  update();
}

// pos_ runs from 0 at the left to 1 at the right, and the thumb is half of the width inside the
// insets. With a width of 280 and an inset of 4 it is 136 wide, and its left edge goes from 4 to
// 140.
QRectF MoneyDirectionSwitch::thumbRect() const {
  const auto& st = style();
  const qreal w = (width() - 2.0 * st.inset) / 2;
  return {st.inset + pos_ * w, (height() - shape_.thumbHeight) / 2.0, w, qreal(shape_.thumbHeight)};
}

void MoneyDirectionSwitch::paintEvent(QPaintEvent*) {
  const auto& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.fill);
  const qreal radius = shape_.height / 2.0;
  const qreal thumbRadius = shape_.thumbHeight / 2.0;
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  const QRectF thumb = thumbRect();
  // The layers go from back to front: track, shadow, thumb, focus ring, labels. The labels must
  // come last or the thumb would cover the chosen one.
  controls::paintShadow(&p, thumb, thumbRadius, withAlpha(thumbColor_, st.thumbShadowOpacity),
                        QPointF(0, st.thumbShadowY), st.thumbShadowBlur);
  p.setPen(Qt::NoPen);
  p.setBrush(thumbColor_);
  p.drawRoundedRect(thumb, thumbRadius, thumbRadius);
  if (hasFocus()) {
    p.setPen(QPen(withAlpha(t.primary, 0.5), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  }
  const qreal half = width() / 2.0;
  // A label's font: the style's, or the fitted size shrunk until the label fits its half.
  auto labelFont = [&](const QString& label) {
    if (!fittedLabels_) return fontPx(st.labelSize, st.labelWeight);
    const auto [size, weight] = *fittedLabels_;
    // The room left for text in one half once the insets, the arrow, its gap and 12 spare pixels
    // are taken off; never negative.
    const qreal room = std::max<qreal>(0, half - 2 * st.inset - 12 - st.arrowSize - st.arrowGap);
    const qreal natural = controls::textWidth(label, fontPx(size, weight));
    // Scales the size by room over natural width: size 14 with a text of 100 in a room of 80 gives
    // 11.2. The size stops at 8, so a very long label can still be too wide, and paintArrowLabel
    // then limits its width.
    return fontPx(natural > room && natural > 0 ? std::max<qreal>(8, size * room / natural) : size, weight);
  };
  const QRectF gaveHalf(shape_.receivedFirst ? half : 0, 0, half, height());
  const QRectF receivedHalf(shape_.receivedFirst ? 0 : half, 0, half, height());
  // The two labels cross-fade in opposite directions: at ink_ 0 the gave label has the thumb's ink
  // and the received one is muted, at 1 it is the reverse, and at 0.5 both are halfway.
  paintArrowLabel(p, gaveHalf, kArrowOut, st.arrowSize, st.arrowGap, gaveLabel_, labelFont(gaveLabel_),
                  lerpColor(thumbInk_, t.muted, ink_));
  paintArrowLabel(p, receivedHalf, kArrowIn, st.arrowSize, st.arrowGap, receivedLabel_, labelFont(receivedLabel_),
                  lerpColor(t.muted, thumbInk_, ink_));
}

// The one way out for mouse and keyboard input. Choosing the side that is already on reports
// nothing, and received_ is left as it is until setReceived is called.
void MoneyDirectionSwitch::ask(bool value) {
  if (value != received_ && onChanged_) onChanged_(value);
}

// Only remembers where and when the press began; the choice is made at release, when a tap can be
// told from a drag.
void MoneyDirectionSwitch::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressAt_ = e->position();
  pressTime_ = e->timestamp();
}

void MoneyDirectionSwitch::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressAt_) return;
  const QPointF start = *pressAt_;
  // Cleared before any callback runs, so each press is answered once and a release without a left
  // press before it is ignored.
  pressAt_.reset();
  const qreal dx = e->position().x() - start.x();
  if (std::abs(dx) >= style().flingDistance) {
    // A drag too slow for a fling, or on a locked switch, chooses nothing.
    const quint64 ms = e->timestamp() > pressTime_ ? e->timestamp() - pressTime_ : 0;
    // Speed is in pixels per second: 60 pixels in 100 ms is 600. A time of 0 ms counts as fast,
    // which also avoids dividing by zero.
    const bool fast = ms == 0 || std::abs(dx) * 1000.0 / qreal(ms) > style().flingSpeed;
    if (flingOn_ && fast) ask(dx < 0);
    return;
  }
  // A short move that ends outside the switch cancels the tap. Drags are handled above and may end
  // outside.
  if (!rect().contains(e->position().toPoint())) return;
  ask(valueOfHalf(e->position().x() < width() / 2.0));
}

void MoneyDirectionSwitch::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    // The arrow keys name a side of the screen, so what they choose depends on which label stands
    // there; Space flips the value wherever the labels are.
    case Qt::Key_Left: ask(valueOfHalf(true)); return;
    case Qt::Key_Right: ask(valueOfHalf(false)); return;
    case Qt::Key_Space: ask(!received_); return;
    default: QWidget::keyPressEvent(e);
  }
}

// ---- In / out pair ---------------------------------------------------------------

InOutButton::InOutButton(bool in, QString label, std::optional<QString> sub, bool on, std::function<void()> onTap,
                         QWidget* parent)
    : QWidget(parent), in_(in), label_(std::move(label)), sub_(std::move(sub)), on_(on), t_(on ? 1 : 0),
      onTap_(std::move(onTap)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(style_.fadeMs);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toReal();
    update();
  });
}

QColor InOutButton::tone() const { return in_ ? money().positive : money().negative; }

// Blends the card colour into a thin wash of the tone as t_ goes from 0 to 1, so it also gives the
// right colour in the middle of a fade.
QColor InOutButton::currentFill() const {
  return lerpColor(sky().card, withAlpha(tone(), style_.onFillOpacity), t_);
}

// Called with the state the button should show; it does not run onTap_. The fade starts from the
// present t_, so a quick on and off does not flash.
void InOutButton::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  anim_->stop();
  anim_->setStartValue(t_);
  anim_->setEndValue(on ? 1.0 : 0.0);
  AnimationSpeed::start(anim_);
  if (AnimationSpeed::instant()) t_ = on ? 1 : 0;
  update();
}

// The height follows the fonts, with the second line counted only when there is one, and is
// rounded up so that no fraction of a line is lost.
QSize InOutButton::sizeHint() const {
  const qreal h = QFontMetricsF(fontPx(style_.labelSize, style_.labelWeight)).height() +
                  (sub_ ? QFontMetricsF(fontPx(style_.subSize, style_.subWeight)).height() : 0) + 2 * style_.padding;
  return {160, int(std::ceil(h))};
}

void InOutButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  // Ink and outline follow on_ and change at once; only the fill fades with t_.
  const QColor ink = on_ ? tone() : t.muted;
  p.setPen(QPen(on_ ? tone() : t.line, 1));
  p.setBrush(currentFill());
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
  const QFont lf = fontPx(style_.labelSize, style_.labelWeight);
  const QFont sf = fontPx(style_.subSize, style_.subWeight);
  const qreal lh = QFontMetricsF(lf).height();
  const qreal sh = sub_ ? QFontMetricsF(sf).height() : 0;
  const qreal avail = width() - 2.0 * style_.padding - style_.arrowSize - style_.arrowGap;
  // Both lines share one width, that of the wider line but no more than the room beside the arrow.
  // They start at the same x, and the arrow and text block is centred as a whole.
  const qreal textW = std::min(avail, std::max(controls::textWidth(label_, lf), sub_ ? controls::textWidth(*sub_, sf) : 0));
  const qreal x = (width() - (style_.arrowSize + style_.arrowGap + textW)) / 2;
  IconRegistry::paint(&p, QRectF(x, 0, style_.arrowSize, height()), in_ ? kArrowIn : kArrowOut, style_.arrowSize, ink);
  const qreal tx = x + style_.arrowSize + style_.arrowGap;
  const qreal top = (height() - lh - sh) / 2;
  controls::drawText(&p, QRectF(tx, top, textW + 1, lh), label_, lf, ink, 1);
  if (sub_) {
    // The second line shrinks to fit rather than being cut.
    QFont f = sf;
    const qreal natural = controls::textWidth(*sub_, sf);
    if (natural > textW + 1 && natural > 0) f.setPointSizeF(sf.pointSizeF() * (textW + 1) / natural);
    controls::drawText(&p, QRectF(tx, top + lh, textW + 1, sh), *sub_, f, ink, 1);
  }
}

void InOutButton::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the button does nothing, so a press can be cancelled by moving away.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void InOutButton::keyPressEvent(QKeyEvent* e) {
  // Without a callback these keys go to the base class like any other key, so a parent can still
  // use them.
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) return onTap_();
  QWidget::keyPressEvent(e);
}

// Both buttons get their on state separately, so both or neither may be on; the pair does not make
// them exclude each other.
InOutPair::InOutPair(QString inLabel, QString outLabel, std::optional<QString> inSub, std::optional<QString> outSub,
                     bool inOn, bool outOn, std::function<void()> onIn, std::function<void()> onOut, QString inKey,
                     QString outKey, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("inOutPair"));
  in_ = new InOutButton(true, std::move(inLabel), std::move(inSub), inOn, std::move(onIn), this);
  out_ = new InOutButton(false, std::move(outLabel), std::move(outSub), outOn, std::move(onOut), this);
  in_->setObjectName(inKey);
  out_->setObjectName(outKey);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(InOutPairStyle{}.gap);
  // Equal stretch gives both buttons the same share of the width, whatever their labels ask for.
  row->addWidget(in_, 1);
  row->addWidget(out_, 1);
}

// ---- Sticky header ---------------------------------------------------------------

int inOutStickyExtent(double textScale, bool withSub) {
  // Line heights are 1.45 times the font size. At scale 1 with a second line the sum is 18.85 + 32
  // + 16.675 = 67.525, so the minimum of 76 applies; at scale 2 it is 103.05, which gives 104.
  const double s13 = 13 * textScale;
  const double s115 = 11.5 * textScale;
  double h = s13 * 1.45 + 32;
  if (withSub) h += s115 * 1.45;
  // The tiny subtraction keeps a rounding error just above a whole number from adding a pixel.
  return std::max(int(std::ceil(h - 1e-9)), 76);
}

int inOutStickyExtent(const QWidget*, bool withSub) { return inOutStickyExtent(controls::textScale(), withSub); }

StickyInOutHeader::StickyInOutHeader(QWidget* child, QColor background, int extent, QWidget* parent)
    : QWidget(parent), child_(child), background_(background), extent_(extent) {
  setObjectName(QStringLiteral("stickyInOutHeader"));
  rebuild();
}

// Takes over the child and returns whether anything differed. Equal arguments return false without
// a rebuild, so it can be called on every render.
bool StickyInOutHeader::set(QWidget* child, QColor background, int extent) {
  if (child == child_ && background == background_ && extent == extent_) return false;
  // A replaced child is deleted later, not here, so that it is not destroyed in the middle of its
  // own event handler when that led to the swap. A child passed in again is kept.
  if (child_ && child_ != child) child_->deleteLater();
  child_ = child;
  background_ = background;
  extent_ = extent;
  rebuild();
  return true;
}

void StickyInOutHeader::rebuild() {
  ++rebuilds_;
  setFixedHeight(extent_);
  if (child_) {
    child_->setParent(this);
    // Needed because setParent hides a widget.
    child_->show();
  }
  // Places the child by hand, since an unchanged height brings no resize event. The handler does
  // not use its argument, so null will do.
  resizeEvent(nullptr);
  update();
}

void StickyInOutHeader::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), background_); }

void StickyInOutHeader::resizeEvent(QResizeEvent*) {
  if (!child_) return;
  const QRect inner = rect().adjusted(12, 8, -12, -8);
  // The child gets its preferred or minimum height, whichever is larger, but no more than the room
  // inside. In a header 76 high that room is 60, so a child of 48 stands at y 8 + 6 = 14.
  const int h = std::min(inner.height(), std::max(child_->sizeHint().height(), child_->minimumHeight()));
  child_->setGeometry(inner.x(), inner.y() + (inner.height() - h) / 2, inner.width(), h);
}

}  // namespace qirvane
