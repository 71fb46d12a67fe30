/*
 * Draws and drives the parts of a filter sheet: chips, a chip holding a number field, tiles that
 * wrap controls, a pulse around a tile, an undo pill and the shell that stacks them with a header
 * and footer. Most parts paint themselves from a shared style object and a few blend values
 * between 0 and 1, which animations move and paint code reads. A setter stores the new state,
 * starts an animation from the current blend value and asks for a repaint. Sizes are computed in
 * the size hints and repeated in the resize and paint code, so these must change together.
 */
#include "features/common/kit/filter_kit.h"
#include "core/l10n/count_text.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/layout_aids.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

// The colour roles of the filter sheets, from the theme's tokens.
namespace filter_roles {
// The roles read sky() at the moment of the call, so paint code that asks for them follows the
// theme. A colour copied into a palette or a style sheet stays as it was when it was set.
QColor accent() { return sky().brand; }
QColor brightAccent() { return sky().accent; }
QColor accentInk() { return sky().primary; }
QColor cardSurface() { return sky().card; }
QColor tintedSurface() { return sky().selected; }
QColor softFill() { return sky().fill; }
QColor border() { return sky().line; }
QColor primaryText() { return sky().ink; }
QColor secondaryText() { return sky().muted; }
}  // namespace filter_roles

namespace fr = filter_roles;

// ---- Chip -----------------------------------------------------------------------

FilterChipStyle& FilterChip::style() {
  // One style object is shared by all chips, and FilterChipField measures and paints with it too.
  // A changed value shows at the next paint or layout, except the fade time, which a chip takes
  // when it is built.
  static FilterChipStyle s;
  return s;
}

FilterChip::FilterChip(QString label, bool selected, std::function<void()> onTap, QString icon, QString key,
                       QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)), selected_(selected), t_(selected ? 1 : 0),
      onTap_(std::move(onTap)) {
  // t_ already stands at its end value here, so a chip built as selected appears filled at once,
  // without a fade.
  setObjectName(key.isEmpty() ? QStringLiteral("filterChip") : key);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(style().fadeMs);
  anim_->setEasingCurve(controls::easeOut());
  // t_ is the one value behind the fill, border, ink and shadow, which keeps them in step through
  // the fade.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toReal();
    updateShadow();
    update();
  });
  updateShadow();
  // The label came read in the language of the moment; it follows a change while the
  // chip stands.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) { label_ = inNew(label_); });
}

void FilterChip::updateShadow() {
  const auto& st = style();
  auto* fx = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  // A fully unselected chip carries no effect at all. setGraphicsEffect(nullptr) also deletes the
  // old one, so fx must not be used after it.
  if (t_ <= 0) {
    if (fx) setGraphicsEffect(nullptr);
    return;
  }
  if (!fx) {
    fx = new QGraphicsDropShadowEffect(this);
    fx->setOffset(0, st.shadowY);
    fx->setBlurRadius(st.shadowBlur);
    setGraphicsEffect(fx);
  }
  // Offset and blur are set once, when the effect is made; only the strength follows t_. Halfway
  // through the fade the shadow has half of its full opacity.
  fx->setColor(withAlpha(fr::accent(), st.shadowOpacity * t_));
}

void FilterChip::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  anim_->stop();
  // The fade starts from where the chip stands, so a change of mind midway does not jump: a chip
  // at 0.4 that is deselected runs from 0.4 down to 0.
  anim_->setStartValue(t_);
  anim_->setEndValue(selected ? 1.0 : 0.0);
  AnimationSpeed::start(anim_);
  // With instant animations the end value is set here directly, so the shadow and the repaint
  // below already use it.
  if (AnimationSpeed::instant()) t_ = selected ? 1 : 0;
  updateShadow();
  update();
}

QColor FilterChip::currentFill() const { return lerpColor(fr::softFill(), fr::accent(), t_); }

void FilterChip::setTail(const QString& tail) {
  tail_ = tail;
  // The tail counts in sizeHint(), so the layout has to ask for the size again. Centring, in
  // contrast, only moves the content and needs just a repaint.
  updateGeometry();
  update();
}

void FilterChip::setContentCentred(bool centred) {
  if (centred == centred_) return;
  centred_ = centred;
  update();
}

QSize FilterChip::sizeHint() const {
  const auto& st = style();
  const QFont f = fontPx(st.labelSize, st.labelWeight);
  // The icon's gap is counted only together with an icon, and the tail is measured with the space
  // that paintEvent() puts before it. Both methods must use the same parts, or a chip at its
  // natural size would cut its text.
  const int icon = icon_.isEmpty() ? 0 : st.iconSize + st.iconGap;
  const int tail = tail_.isEmpty() ? 0 : int(std::ceil(controls::textWidth(QLatin1Char(' ') + tail_, f)));
  // A chip given a maximum width cuts its label with an ellipsis.
  return QSize(int(controls::textWidth(label_, f)) + tail + icon + 2 * st.paddingH,
               int(std::ceil(QFontMetricsF(f).height())) + 2 * st.paddingV)
      .boundedTo(maximumSize());
}

void FilterChip::paintEvent(QPaintEvent*) {
  const auto& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the outline, so the rectangle is drawn in by half the border to keep the
  // whole stroke inside the widget.
  const QRectF r = QRectF(rect()).adjusted(st.border / 2, st.border / 2, -st.border / 2, -st.border / 2);
  const QColor borderColor = lerpColor(fr::border(), fr::accent(), t_);
  const QColor ink = lerpColor(fr::primaryText(), Qt::white, t_);
  const QColor iconInk = lerpColor(fr::accentInk(), Qt::white, t_);
  p.setPen(QPen(borderColor, st.border));
  p.setBrush(currentFill());
  p.drawRoundedRect(r, st.radius, st.radius);
  const QFont f = fontPx(st.labelSize, st.labelWeight);
  qreal x = st.paddingH;
  if (centred_) {
    const qreal icon = icon_.isEmpty() ? 0 : st.iconSize + st.iconGap;
    const qreal tail = tail_.isEmpty() ? 0 : std::ceil(controls::textWidth(QLatin1Char(' ') + tail_, f));
    const qreal content = icon + std::ceil(controls::textWidth(label_, f)) + tail;
    // Content of 80 in a chip 200 wide starts at 60. Content too wide for the chip would give a
    // small or negative start, so the normal padding is the least it can be.
    x = std::max<qreal>(st.paddingH, (width() - content) / 2);
  }
  if (!icon_.isEmpty()) {
    IconRegistry::paint(&p, QRectF(x, 0, st.iconSize, height()), icon_, st.iconSize, iconInk);
    x += st.iconSize + st.iconGap;
  }
  // sizeHint() cuts the label's width to a whole pixel, and the extra pixel here makes up for it:
  // a label 41.6 wide counts as 41 in the hint and gets 42 to draw in.
  const qreal room = width() - x - st.paddingH + 1;
  if (tail_.isEmpty()) {
    controls::drawText(&p, QRectF(x, 0, room, height()), label_, f, ink, 1);
    return;
  }
  const QString tail = QLatin1Char(' ') + tail_;
  // The tail takes its room first and the label gets what is left. With room for 60, a tail of 20
  // and a label of 55, the label is held to 40 and the tail follows right after it. A tail that
  // fills all the room leaves 0, and the label is not drawn.
  const qreal tailW = std::min(room, std::ceil(controls::textWidth(tail, f)));
  const qreal labelW = std::min(room - tailW, std::ceil(controls::textWidth(label_, f)));
  if (labelW > 0) controls::drawText(&p, QRectF(x, 0, labelW, height()), label_, f, ink, 1);
  controls::drawText(&p, QRectF(x + std::max<qreal>(0, labelW), 0, tailW, height()), tail, f, ink, 1);
}

void FilterChip::mouseReleaseEvent(QMouseEvent* e) {
  // A release outside the chip does nothing, so a press can be called off by dragging away before
  // letting go.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void FilterChip::keyPressEvent(QKeyEvent* e) {
  // Keys that are not handled go to the base class, which lets them travel on to the parent.
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap_) return onTap_();
  QWidget::keyPressEvent(e);
}

QWidget* filterChip(const QString& label, bool selected, std::function<void()> onTap, const QString& icon,
                    const QString& key) {
  // The chip is returned without a parent, so the caller owns it until it is put into a layout or
  // given a parent.
  return new FilterChip(label, selected, std::move(onTap), icon, key);
}

namespace {
// The prefix label: it keeps to the field's left edge and height as the field resizes.
class FieldPrefix : public QLabel {
 public:
  explicit FieldPrefix(QLineEdit* field) : QLabel(field), field_(field) {
    setObjectName(QStringLiteral("fieldPrefix"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label watches its own parent, so the filter needs no removal: both go together.
    field->installEventFilter(this);
  }
  // Copies the field's font, measures the text with it and then pushes the field's text to the
  // right of the label. A label 14 wide gives a left text margin of 16. The font has to be set
  // before the size hint is read. All four text margins are replaced, so the field cannot keep
  // others of its own.
  void place() {
    setFont(field_->font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, fr::secondaryText());
    setPalette(p);
    const int w = sizeHint().width();
    setGeometry(10, 0, w, field_->height());
    field_->setTextMargins(w + 2, 0, 0, 0);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // A new prefix text is not seen here; setFieldPrefix() calls place() itself for that. The
    // event still reaches the field, because the base filter does not consume it.
    if (o == field_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) place();
    return QLabel::eventFilter(o, e);
  }

 private:
  QLineEdit* field_;
};
}  // namespace

void setFieldPrefix(QLineEdit* field, const QString& prefix) {
  if (!field) return;
  // The label is looked up by its object name among the field's direct children, so a second call
  // changes the existing prefix instead of laying another one over it.
  auto* label = field->findChild<FieldPrefix*>(QStringLiteral("fieldPrefix"), Qt::FindDirectChildrenOnly);
  if (!label) label = new FieldPrefix(field);
  label->setText(prefix);
  label->place();
}

// ---- Chip with a number field ----------------------------------------------------

FilterChipField::FilterChipField(QLineEdit* field, std::function<void(const QString&)> onChanged, QString suffix,
                                 QWidget* parent)
    : QWidget(parent), field_(field), suffix_(std::move(suffix)) {
  const auto& st = FilterChip::style();
  setObjectName(QStringLiteral("custNotBoughtCustom"));
  setCursor(Qt::PointingHandCursor);
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("filterChipFieldBox"));
  // The field is taken over from the caller: it becomes a child of the box, is given a new object
  // name and look, and is deleted with this chip.
  field->setParent(box_);
  field->setObjectName(QStringLiteral("custNotBoughtDays"));
  // The pattern also accepts an empty text, so the field can be cleared while typing; onChanged
  // then gets an empty string. The length limit of the style applies on top of the four digits
  // allowed here.
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), field));
  field->setMaxLength(st.maxDigits);
  field->setAlignment(Qt::AlignCenter);
  field->setInputMethodHints(Qt::ImhDigitsOnly);
  field->setFrame(false);
  field->setTextMargins(0, 0, 0, 0);
  field->setFont(fontPx(st.labelSize, int(st.fieldWeight)));
  QPalette pal = field->palette();
  pal.setColor(QPalette::Text, fr::accent());
  pal.setColor(QPalette::Base, Qt::white);
  field->setPalette(pal);
  field->setStyleSheet(QStringLiteral("QLineEdit{border:none;padding:0;background:white;}"));
  // The filter lets a click on the digits do the same as a click on the rest of the chip.
  field->installEventFilter(this);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setOffset(0, st.shadowY);
  shadow->setBlurRadius(st.shadowBlur);
  shadow->setColor(withAlpha(fr::accent(), st.shadowOpacity));
  setGraphicsEffect(shadow);
  // textEdited is sent for edits by the user and not for setText(), so a value set from code does
  // not come back through onChanged.
  connect(field, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& s) {
    if (onChanged) onChanged(s);
  });
}

int FilterChipField::fieldWidth() const {
  // The width is that of four wide digits plus 4, whatever the field holds, so the chip does not
  // change size while someone types.
  QFont f = field_->font();
  return int(std::ceil(QFontMetricsF(f).horizontalAdvance(QStringLiteral("8888")))) + 4;
}

QSize FilterChipField::sizeHint() const {
  const auto& st = FilterChip::style();
  const QFont sf = fontPx(st.labelSize, st.labelWeight);
  const int h = int(std::ceil(QFontMetricsF(sf).height())) + 2 * st.paddingV;
  // The 8 is the box's own margin around the field, 4 on each side: a field 36 wide sits in a box
  // of 44. resizeEvent() uses the same sum.
  return {st.paddingH + fieldWidth() + 8 + st.boxGap + int(controls::textWidth(suffix_, sf)) + st.paddingH, h};
}

void FilterChipField::resizeEvent(QResizeEvent*) {
  const auto& st = FilterChip::style();
  const int bw = fieldWidth() + 8;
  const int bh = height() - 8;
  // The box starts 4 before the padding and the field 4 inside the box, so the field itself begins
  // exactly at paddingH.
  box_->setGeometry(st.paddingH - 4, 4, bw, bh);
  field_->setGeometry(4, 0, fieldWidth(), bh);
}

void FilterChipField::paintEvent(QPaintEvent*) {
  const auto& st = FilterChip::style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(fr::accent(), st.border));
  p.setBrush(fr::accent());
  p.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), st.radius, st.radius);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The white behind the digits is painted by the chip, from the geometry that resizeEvent() gave
  // the box.
  p.drawRoundedRect(QRectF(box_->geometry()), st.boxRadius, st.boxRadius);
  // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach its edge: a box
  // at 8 with a width of 44 has right() 51 and ends at 52.
  const qreal x = box_->geometry().right() + 1 + st.boxGap;
  controls::drawText(&p, QRectF(x, 0, width() - x, height()), suffix_, fontPx(st.labelSize, st.labelWeight),
                     Qt::white, 1);
}

void FilterChipField::takeFocus() {
  field_->setSelection(0, int(field_->text().size()));
  field_->setFocus(Qt::MouseFocusReason);
  // The selection is made again once the focus is there, so a change to it during the focus switch
  // does not last. With all digits selected, the next key replaces the old number.
  field_->setSelection(0, int(field_->text().size()));
}

void FilterChipField::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) takeFocus();
}

bool FilterChipField::eventFilter(QObject* o, QEvent* e) {
  // Press and release are both kept from the field. Its own handling would place the cursor at the
  // click and so undo the selection of the whole number.
  if (o == field_ && e->type() == QEvent::MouseButtonRelease) {
    takeFocus();
    return true;
  }
  if (o == field_ && e->type() == QEvent::MouseButtonPress) {
    takeFocus();
    return true;
  }
  return false;
}

// ---- Tile ---------------------------------------------------------------------------

FilterTileStyle& FilterTile::style() {
  // Shared by all tiles; FilterPulse also reads the corner radius from it so that its veil fits
  // the card.
  static FilterTileStyle s;
  return s;
}

namespace {
// Lies over a tile's controls: dims them by painting the card's own surface over
// them, and swallows input while the tile is veiled. The dimming is painted rather
// than done with a graphics effect: controls that carry an effect of their own (a
// selected chip's shadow) stop painting inside another effect.
class FilterTileVeilShield : public QWidget {
 public:
  // The painting comes in as a callback because the surface, the opacity and the position all
  // belong to the tile.
  FilterTileVeilShield(QWidget* parent, std::function<void(QPainter*)> paint)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(&p);
  }
  // Accepting the mouse events keeps them from travelling on to the tile. Wheel events are not
  // handled here, so they pass to the parents and a sheet can still be scrolled over a veiled
  // tile.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

 private:
  std::function<void(QPainter*)> paint_;
};
}  // namespace

FilterTile::FilterTile(QString icon, QString title, QString subtitle, bool active, QString summary, bool money,
                       bool veiled, std::optional<QString> veilNote, QWidget* child, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)), subtitle_(std::move(subtitle)),
      state_{active, std::move(summary), money, veiled, std::move(veilNote)}, child_(child) {
  setObjectName(QStringLiteral("filterTile"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // The layout must ask heightForWidth(), because the controls inside may wrap and need more
  // height in a narrow sheet.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // The blend values start at the ends that fit the first state, so a new tile shows its state
  // without animating into it.
  look_ = state_.active ? 1 : 0;
  veil_ = state_.veiled ? 1 : 0;
  note_ = showsVeilNote() ? 1 : 0;
  shownNote_ = state_.veilNote;
  // The words came read in the language of the moment; they follow a change while the
  // tile stands.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    title_ = inNew(title_);
    subtitle_ = inNew(subtitle_);
    state_.summary = inNew(state_.summary);
    if (state_.veilNote) state_.veilNote = inNew(*state_.veilNote);
    if (shownNote_) shownNote_ = inNew(*shownNote_);
  });
  const auto& st = style();
  // Builds an animation that writes into one of the tile's own blend values. The pointer stays
  // valid because the animation is a child of the tile. relayout is set only for the note, the one
  // value that changes the header's height.
  auto makeAnim = [this](int ms, qreal* target, bool relayout) {
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(ms);
    anim->setEasingCurve(controls::easeOut());
    connect(anim, &QVariantAnimation::valueChanged, this, [this, target, relayout](const QVariant& v) {
      *target = v.toReal();
      // The shield follows the look as well as the veil: it paints the card's surface, whose tint
      // moves with look_.
      if (shield_) {
        updateShield();
        shield_->update();
      }
      if (relayout) {
        updateGeometry();
        // Called directly because the note moves the controls even while the tile's own size is
        // still unchanged. resizeEvent() does not use its argument, so null is fine here and must
        // remain so.
        resizeEvent(nullptr);
      }
      update();
    });
    return anim;
  };
  lookAnim_ = makeAnim(st.changeMs, &look_, false);
  veilAnim_ = makeAnim(st.veilMs, &veil_, false);
  noteAnim_ = makeAnim(st.veilMs, &note_, true);
  if (child_) {
    child_->setParent(this);
    shield_ = new FilterTileVeilShield(this, [this](QPainter* p) {
      const qreal a = 1 - controlsOpacity();
      if (a <= 0) return;
      // The painter is moved to the tile's coordinates, so that the gradient falls on the same
      // points as in the card below. Without the shift it would start at the shield's corner and
      // the veil would show as a patch.
      p->translate(-shield_->pos());
      p->fillRect(shield_->geometry(), surface(a));
    });
    shield_->setObjectName(QStringLiteral("filterVeil"));
    updateShield();
    shield_->raise();
  }
}

void FilterTile::animate(QVariantAnimation* anim, qreal from, qreal to) {
  anim->stop();
  anim->setStartValue(from);
  anim->setEndValue(to);
  AnimationSpeed::start(anim);
}

void FilterTile::setState(const FilterTileState& state) {
  // The old state is copied before it is replaced, since the comparisons below decide which
  // animations run. Calling again with an equal state starts neither the look nor the veil
  // animation anew.
  const FilterTileState old = state_;
  state_ = state;
  if (old.active != state.active) animate(lookAnim_, look_, state.active ? 1.0 : 0.0);
  if (old.veiled != state.veiled) animate(veilAnim_, veil_, state.veiled ? 1.0 : 0.0);
  // The last note text is kept when the new state has none, so the words stay readable while the
  // row folds away.
  if (state.veilNote) shownNote_ = state.veilNote;
  const qreal noteTarget = showsVeilNote() ? 1.0 : 0.0;
  // The comparison is with the current height of the note, not with the old target, so a call in
  // the middle of a fold continues from there.
  if (noteTarget != note_) animate(noteAnim_, note_, noteTarget);
  if (shield_) {
    // The lock changes at once, while the dimming takes its time: a tile just veiled no longer
    // accepts input during the fade.
    updateShield();
    shield_->update();
  }
  updateGeometry();
  update();
}

void FilterTile::updateShield() {
  // Shown while any dimming is left to paint; input is swallowed only while veiled:
  // the mouse by the shield, Tab and the keys by the controls' own lock.
  shield_->setAttribute(Qt::WA_TransparentForMouseEvents, !state_.veiled);
  // When a veil is lifted the shield stays visible until veil_ reaches 0, but by then it lets the
  // mouse through.
  shield_->setVisible(state_.veiled || veil_ > 0);
  // The tile owns the enabled state of its child. A child disabled by someone else would be
  // enabled again by the next call on an unveiled tile, so single controls have to be disabled
  // inside the child instead.
  if (child_ && child_->isEnabled() == state_.veiled) child_->setEnabled(!state_.veiled);
}

// With a veilOpacity of 0.4 the controls go from 1 through 0.7 at half the veil to 0.4 at the full
// one. The shield paints the remainder, so 0.3 of surface at the halfway point.
qreal FilterTile::controlsOpacity() const { return child_ ? 1 - (1 - style().veilOpacity) * veil_ : 1.0; }

QRectF FilterTile::cardRect() const {
  const auto& st = style();
  // The gap below belongs to the widget's height but not to the card, so tiles stacked without
  // layout spacing still stand apart.
  return QRectF(0, 0, width(), height() - st.gapBelow).adjusted(st.border / 2, st.border / 2, -st.border / 2,
                                                                 -st.border / 2);
}

QBrush FilterTile::surface(qreal alpha) const {
  const auto& st = style();
  const QRectF card = cardRect();
  // A money tile keeps the full tint whether or not it is active; the others gain it with look_.
  // The card and the shield both take their brush from here, with different alpha, which keeps
  // their colours equal.
  const qreal tint = state_.money ? 1.0 : look_;
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0, withAlpha(lerpColor(fr::cardSurface(), fr::tintedSurface(), tint), alpha));
  g.setColorAt(st.gradientStop, withAlpha(fr::cardSurface(), alpha));
  g.setColorAt(1, withAlpha(fr::cardSurface(), alpha));
  return QBrush(g);
}

QRectF FilterTile::badgeRect() const {
  // An empty rectangle means there is no badge, and paintEvent() checks isNull() to give its room
  // to the title.
  if (!showsBadge()) return {};
  const auto& st = style();
  const QFont f = fontPx(st.badgeSize, st.badgeWeight);
  // The 16 is the 8 left and right of the text that paintEvent() takes off again: a text of 50
  // makes a badge of 66. A summary too long for the maximum width is held to it.
  const qreal w = std::min<qreal>(st.badgeMaxWidth, controls::textWidth(state_.summary, f) + 16);
  const qreal h = QFontMetricsF(f).height() + 6;
  const qreal top = st.padding + (st.iconBox - h) / 2;
  QRectF r(width() - st.padding - w, top, w, h);
  if (layoutDirection() == Qt::RightToLeft) r.moveLeft(st.padding);
  return r;
}

qreal FilterTile::headerHeight(int) const {
  const auto& st = style();
  qreal text = QFontMetricsF(fontPx(st.titleSize, st.titleWeight)).height();
  if (!subtitle_.isEmpty()) text += QFontMetricsF(fontPx(st.subtitleSize)).height() * 1.1;
  // The text block and the icon box stand side by side, so the taller one counts. With an icon box
  // of 40, a text of 34 and a note line of 14, a half open note gives 40 + 0.5 * 20 = 50.
  qreal h = std::max<qreal>(st.iconBox, text);
  // The note row grows and shrinks from its top.
  h += note_ * (6 + QFontMetricsF(fontPx(st.noteSize)).height());
  return h;
}

int FilterTile::heightForWidth(int w) const {
  const auto& st = style();
  // Must add up to what resizeEvent() takes apart. A header of 40, padding 12, controls gap 10,
  // controls 30 and gap below 8 make 40 + 24 + 10 + 30 + 8 = 112. In resizeEvent() the controls
  // then start at 62 and get 112 - 8 - 12 - 62 = 30.
  int h = int(std::ceil(headerHeight(w))) + 2 * st.padding;
  if (child_) {
    const int cw = w - 2 * st.padding;
    // Controls that wrap are asked for their height at the width they will really get, inside the
    // padding; the others give their fixed hint.
    const int ch = child_->hasHeightForWidth() ? child_->heightForWidth(cw) : child_->sizeHint().height();
    h += st.controlsGap + ch;
  }
  return h + st.gapBelow;
}

QSize FilterTile::sizeHint() const { return {360, heightForWidth(360)}; }

bool FilterTile::event(QEvent* e) {
  // The controls asked for another size (a part grew or went): the tile asks too.
  if (e->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(e);
}

void FilterTile::resizeEvent(QResizeEvent*) {
  const auto& st = style();
  if (!child_) return;
  const int top = st.padding + int(std::ceil(headerHeight(width()))) + st.controlsGap;
  // A tile squeezed below its wanted height would give the controls a negative height, so it stops
  // at 0.
  const QRect r(st.padding, top, width() - 2 * st.padding, std::max(0, height() - st.gapBelow - st.padding - top));
  child_->setGeometry(r);
  // The shield is the child's sibling, not its parent, so it has to be given the same rectangle
  // each time.
  if (shield_) shield_->setGeometry(r);
}

void FilterTile::paintEvent(QPaintEvent*) {
  const auto& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = cardRect();
  if (look_ > 0)
    controls::paintShadow(&p, card, st.radius, withAlpha(fr::accentInk(), st.glowOpacity * look_), {}, st.glowBlur,
                          st.glowSpread);
  p.setPen(QPen(lerpColor(fr::border(), withAlpha(fr::accentInk(), st.activeBorderOpacity), look_), st.border));
  p.setBrush(surface(1));
  p.drawRoundedRect(card, st.radius, st.radius);

  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // In a right-to-left layout the icon box moves to the right edge and the badge to the left; the
  // title's limits below are swapped to match.
  const QRectF box(rtl ? width() - st.padding - st.iconBox : st.padding, st.padding, st.iconBox, st.iconBox);
  p.setPen(Qt::NoPen);
  p.setBrush(lerpColor(fr::softFill(), withAlpha(fr::accentInk(), st.iconBoxActiveOpacity), look_));
  p.drawRoundedRect(box, st.iconBoxRadius, st.iconBoxRadius);
  IconRegistry::paint(&p, box, icon_, st.iconSize, fr::accentInk());

  const QRectF badge = badgeRect();
  const qreal textLeft = rtl ? (badge.isNull() ? st.padding : badge.right() + st.badgeGap) : box.right() + st.iconGap;
  const qreal textRight = rtl ? box.left() - st.iconGap : (badge.isNull() ? width() - st.padding : badge.left() - st.badgeGap);
  const QFont tf = fontPx(st.titleSize, st.titleWeight);
  const qreal th = QFontMetricsF(tf).height();
  const QFont sf = fontPx(st.subtitleSize);
  const qreal sh = subtitle_.isEmpty() ? 0 : QFontMetricsF(sf).height() * 1.1;
  // Title and subtitle are centred against the icon box. When they are taller than the box the
  // offset stops at 0 and they start at the padding.
  const qreal top = st.padding + std::max<qreal>(0, (st.iconBox - th - sh) / 2);
  controls::drawText(&p, QRectF(textLeft, top, textRight - textLeft, th), title_, tf, fr::primaryText(), 1);
  if (!subtitle_.isEmpty())
    controls::drawText(&p, QRectF(textLeft, top + th, textRight - textLeft, sh), subtitle_, sf, fr::secondaryText(), 1);
  if (!badge.isNull()) {
    p.setPen(QPen(withAlpha(fr::accentInk(), st.badgeBorderOpacity), 1));
    p.setBrush(withAlpha(fr::accentInk(), st.badgeFillOpacity));
    p.drawRoundedRect(badge, st.badgeRadius, st.badgeRadius);
    controls::drawText(&p, badge.adjusted(8, 0, -8, 0), state_.summary, fontPx(st.badgeSize, st.badgeWeight),
                       fr::accentInk(), 1, Qt::AlignHCenter);
  }
  if (note_ > 0 && shownNote_) {
    const QFont nf = fontPx(st.noteSize);
    // The note starts below the taller of icon box and text, the same choice as in headerHeight().
    const qreal y = st.padding + std::max<qreal>(st.iconBox, th + sh) + 6;
    const qreal nh = QFontMetricsF(nf).height();
    const qreal x = rtl ? width() - st.padding - st.noteIconSize : st.padding;
    p.save();
    // The row is uncovered from its top by the clip instead of being squeezed: at half of note_
    // with a line of 14, 10 pixels are visible, the gap of 6 among them.
    p.setClipRect(QRectF(0, y - 6, width(), note_ * (nh + 6)));
    IconRegistry::paint(&p, QRectF(x, y, st.noteIconSize, nh), QStringLiteral("outlined/info"), st.noteIconSize,
                        fr::secondaryText());
    const qreal tx = rtl ? st.padding : x + st.noteIconSize + 6;
    controls::drawText(&p, QRectF(tx, y, width() - 2 * st.padding - st.noteIconSize - 6, nh), *shownNote_, nf,
                       fr::secondaryText(), 1);
    p.restore();
  }
}

// ---- Pulse ----------------------------------------------------------------------------

// The pulse lays a fading veil in the page colour over its child instead of a
// graphics effect around it, so that effects inside the child keep painting.
FilterPulse::FilterPulse(int trigger, QWidget* child, QWidget* parent)
    : QWidget(parent), trigger_(trigger), child_(child) {
  setObjectName(QStringLiteral("filterPulse"));
  child->setParent(this);
  veil_ = new QWidget(this);
  veil_->setObjectName(QStringLiteral("filterPulseVeil"));
  veil_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The veil is a plain widget, and its painting is done in eventFilter() below.
  veil_->installEventFilter(this);
  veil_->hide();
  setSizePolicy(child->sizePolicy());
}

double FilterPulse::strength(double t) {
  // Rises quickly and falls slowly: 0.15 gives 0.5, 0.3 gives the peak of 1, 0.65 gives 0.5 again.
  // Both ends give 0, so the veil is hidden and the child has its full size before and after a
  // pulse.
  if (t <= 0 || t >= 1) return 0;
  return t < 0.3 ? t / 0.3 : 1 - (t - 0.3) / 0.7;
}

void FilterPulse::setTrigger(int trigger) {
  const int previous = trigger_;
  trigger_ = trigger;
  // Only a new number other than 0 starts a pulse. The value is stored first in any case, so going
  // from 3 to 0 is silent and a later 3 pulses again.
  if (trigger == 0 || trigger == previous) return;
  ++pulses_;
  if (!anim_) {
    anim_ = new QVariantAnimation(this);
    anim_->setDuration(kMs);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toDouble();
      veil_->setVisible(strength(t_) > 0);
      // The size of the pulse widget does not change, so no resize event would come; the call
      // moves the child and the veil for the new t_.
      resizeEvent(nullptr);
      veil_->update();
    });
  }
  // Stopping first makes a trigger that comes during a pulse start over from 0.
  anim_->stop();
  AnimationSpeed::start(anim_);
}

bool FilterPulse::event(QEvent* e) {
  // The tile asked for another size; the panel's layout hears it from here.
  if (e->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::event(e);
}

void FilterPulse::resizeEvent(QResizeEvent*) {
  // The child shrinks by 1.5 % of its size at the pulse's height, about its centre.
  const double shrink = 0.015 * strength(t_);
  // A child 400 wide is 394 at the peak, with 3 free on either side. The result is rounded to
  // whole pixels by toRect().
  const QRectF whole(rect());
  const QRectF pulsed(whole.center().x() - whole.width() * (1 - shrink) / 2, whole.center().y() - whole.height() * (1 - shrink) / 2,
                      whole.width() * (1 - shrink), whole.height() * (1 - shrink));
  child_->setGeometry(pulsed.toRect());
  veil_->setGeometry(pulsed.toRect());
  veil_->raise();
}

bool FilterPulse::eventFilter(QObject* o, QEvent* e) {
  if (o == veil_ && e->type() == QEvent::Paint) {
    // The veil is in the page's colour and reaches 65 % at the peak, which looks like the tile
    // fading into the page. Its corners follow the tile's radius.
    QPainter p(veil_);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = FilterTile::style().radius;
    path.addRoundedRect(QRectF(veil_->rect()), r, r);
    p.fillPath(path, withAlpha(sky().canvas, std::clamp(0.65 * strength(t_), 0.0, 1.0)));
    // The paint event is consumed, so the veil's own paint handler does not run after this.
    return true;
  }
  return QWidget::eventFilter(o, e);
}

// ---- Undo pill ----------------------------------------------------------------------

namespace {
// Black at 35 %, 12 px down, blurred over 30 px, faded with the pill. It lives beside the
// pill in the owner (the pill's own effect is its fade) and goes with the pill.
class PillShadow : public QWidget {
 public:
  explicit PillShadow(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("filterUndoPillShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The room needed around the pill for the blurred and shifted shadow: a blur of 30 and a shift
  // of 12 give 42. place() makes the widget larger by this much and paintEvent() takes it off
  // again.
  static int margin() { return FilterUndoPill::style().shadowBlur + FilterUndoPill::style().shadowY; }
  qreal opacity = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& st = FilterUndoPill::style();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = margin();
    controls::paintShadow(&p, QRectF(rect()).adjusted(m, m, -m, -m), st.radius,
                          withAlpha(Qt::black, st.shadowOpacity * opacity), QPointF(0, st.shadowY), st.shadowBlur);
  }
};
}  // namespace

FilterUndoPillStyle& FilterUndoPill::style() {
  static FilterUndoPillStyle s;
  return s;
}

FilterUndoPill::FilterUndoPill(QString title, std::optional<QString> subtitle, QString actionLabel,
                               std::function<void()> onAction, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), subtitle_(std::move(subtitle)), startMs_(nowMs()) {
  // The countdown has already begun: startMs_ is taken when the pill is made, not when it is first
  // seen.
  const auto& st = style();
  setObjectName(QStringLiteral("filterUndoPill"));
  button_ = new QPushButton(actionLabel, this);
  button_->setObjectName(QStringLiteral("filterUndoAction"));
  button_->setProperty("qirvaneButton", QStringLiteral("filled"));
  button_->setFont(fontPx(st.buttonSize, st.buttonWeight));
  button_->setProperty("qirvaneOwnFont", true);
  button_->setMinimumHeight(st.buttonMinHeight);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:%2px;padding:0 14px;}")
                             .arg(fr::accent().name())
                             .arg(st.buttonMinHeight / 2));
  connect(button_, &QPushButton::clicked, this, [onAction = std::move(onAction)] {
    if (onAction) onAction();
  });
  // Repaint the countdown while it runs.
  auto* tick = new QTimer(this);
  tick->setInterval(50);
  // An empty bar only ends the repainting. The pill does not hide itself here; that takes a call
  // of setShown(false).
  connect(tick, &QTimer::timeout, this, [this, tick] {
    update();
    if (barFraction() <= 0) tick->stop();
  });
  if (!AnimationSpeed::instant()) tick->start();
  // The slide and the fade run side by side, each with its own time: the slide
  // 350 ms with a slight overshoot, the fade 250 ms, both ways.
  anim_ = new QVariantAnimation(this);
  anim_->setDuration(st.slideMs);
  anim_->setEasingCurve(controls::easeOutBack());
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    slide_ = v.toReal();
    place();
  });
  fadeAnim_ = new QVariantAnimation(this);
  fadeAnim_->setDuration(st.fadeMs);
  connect(fadeAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fade_ = v.toReal();
    place();
  });
  if (parent) {
    // The pill is not in a layout, so it watches its owner's size to keep its place at the bottom.
    parent->installEventFilter(this);
    shadow_ = new PillShadow(parent);
    // The shadow is a child of the owner, so it would be left behind if the pill were deleted
    // alone.
    connect(this, &QObject::destroyed, shadow_, &QObject::deleteLater);
  }
  // Each new pill (one per "Clear") fades and slides in; a pill made before its page
  // shows takes its place when the page is sized.
  shown_ = false;
  // Everything starts from hidden, because setShown() only places the pill when the value is
  // already the same, and no animation would run.
  slide_ = fade_ = 0;
  setShown(true);
}

double FilterUndoPill::barFraction() const {
  // With a barMs of 6000, 1500 ms after the start gives 0.75. The clamp keeps the bar empty once
  // the time is over and full if the clock has moved backwards.
  const double f = 1.0 - double(nowMs() - startMs_) / double(style().barMs);
  return std::clamp(f, 0.0, 1.0);
}

QSize FilterUndoPill::sizeHint() const {
  const auto& st = style();
  const qreal th = QFontMetricsF(fontPx(st.titleSize, st.titleWeight)).height();
  const qreal sh = subtitle_ ? QFontMetricsF(fontPx(st.subtitleSize)).height() : 0;
  const int row = std::max<int>(int(std::ceil(th + sh)), button_->sizeHint().height());
  // The 320 is only a nominal width; place() takes the real one from the owner and uses just the
  // height from here.
  return {320, row + 2 * st.padding + st.barHeight};
}

void FilterUndoPill::resizeEvent(QResizeEvent*) {
  const auto& st = style();
  const QSize b = button_->sizeHint().expandedTo(QSize(0, st.buttonMinHeight));
  const int rowH = height() - st.barHeight;
  const int x = layoutDirection() == Qt::RightToLeft ? st.padding : width() - st.padding - b.width();
  button_->setGeometry(x, (rowH - b.height()) / 2, b.width(), b.height());
}

void FilterUndoPill::setShown(bool shown) {
  if (shown == shown_) return place();
  shown_ = shown;
  // A pill on its way out lets clicks through and its button is off from the first moment, so the
  // action cannot be used during the fade.
  setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  button_->setEnabled(shown);
  // Both animations leave from their current values, so a pill shown again while going away turns
  // round where it is.
  for (auto [anim, from] : {std::pair{anim_, slide_}, std::pair{fadeAnim_, fade_}}) {
    anim->stop();
    anim->setStartValue(from);
    anim->setEndValue(shown ? 1.0 : 0.0);
    AnimationSpeed::start(anim);
  }
  if (AnimationSpeed::instant()) slide_ = fade_ = shown ? 1 : 0;
  place();
}

void FilterUndoPill::place() {
  QWidget* owner = parentWidget();
  if (!owner) return;
  const auto& st = style();
  const int w = owner->width() - 2 * st.sideInset;
  const int h = sizeHint().height();
  // With a hiddenDrop of 1.5 and a height of 60, a slide_ of 0.5 puts the pill 45 below its place.
  // The overshoot takes slide_ past 1, and then the drop is negative: 1.1 lifts the pill by 9.
  const qreal drop = (1 - slide_) * st.hiddenDrop * h;
  setGeometry(st.sideInset, int(owner->height() - st.bottomInset - h + drop), w, h);
  // The effect is made once and reused. The cast below relies on the pill never carrying another
  // kind of effect, which is why its shadow is a separate widget.
  if (!graphicsEffect()) setGraphicsEffect(new QGraphicsOpacityEffect(this));
  static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(std::clamp<qreal>(fade_, 0, 1));
  // A fully faded pill is really hidden, and the next step of the fade animation brings it back.
  setVisible(fade_ > 0.001);
  if (auto* shadow = static_cast<PillShadow*>(shadow_)) {
    const int m = PillShadow::margin();
    shadow->setGeometry(geometry().adjusted(-m, -m, m, m));
    shadow->opacity = std::clamp<qreal>(fade_, 0, 1);
    shadow->setVisible(isVisible());
    // stackUnder() works between siblings, and the shadow must lie directly below the pill to
    // cover nothing of it.
    shadow->stackUnder(this);
    shadow->update();
  }
}

bool FilterUndoPill::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) place();
  // The filter only looks on; the owner still gets its events.
  return false;
}

void FilterUndoPill::paintEvent(QPaintEvent*) {
  const auto& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = sky().brightness == Brightness::dark;
  const QColor bg = dark ? st.darkBackground : st.lightBackground;
  const QColor ink = dark ? st.darkText : st.lightText;
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), st.radius, st.radius);
  // The clip rounds the corners of the background and also of the countdown bar at the lower edge.
  p.setClipPath(clip);
  p.fillRect(rect(), bg);
  const int rowH = height() - st.barHeight;
  const QRect b = button_->geometry();
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const qreal left = rtl ? b.right() + 1 + st.gap : st.padding;
  const qreal right = rtl ? width() - st.padding : b.left() - st.gap;
  const QFont tf = fontPx(st.titleSize, st.titleWeight);
  const QFont sf = fontPx(st.subtitleSize);
  const qreal th = QFontMetricsF(tf).height();
  const qreal sh = subtitle_ ? QFontMetricsF(sf).height() : 0;
  const qreal top = (rowH - th - sh) / 2;
  controls::drawText(&p, QRectF(left, top, right - left, th), title_, tf, ink, 1);
  if (subtitle_) controls::drawText(&p, QRectF(left, top + th, right - left, sh), *subtitle_, sf, withAlpha(ink, st.subtitleOpacity), 1);
  // The bar shrinks toward the side where reading starts: its left end stays in place, or its
  // right end in a right-to-left layout.
  const qreal bw = width() * barFraction();
  p.fillRect(QRectF(rtl ? width() - bw : 0, rowH, bw, st.barHeight), fr::brightAccent());
}

std::optional<FiltersTurnedOffText> filtersTurnedOffText(const Strings& strings, const QStringList& labels) {
  // No labels mean there is nothing to tell. One label is named in the title and has no subtitle;
  // with two, such as Price and Size, the title gives the number 2 and the subtitle lists both
  // with a dot between them.
  if (labels.isEmpty()) return std::nullopt;
  if (labels.size() == 1)
    return FiltersTurnedOffText{fill(strings[Txt::nameTurnedOff], {{QStringLiteral("{name}"), labels.first()}}),
                                std::nullopt};
  return FiltersTurnedOffText{
      fill(strings[Txt::nFiltersTurnedOff], {{QStringLiteral("{n}"), QString::number(labels.size())}}),
      labels.join(QStringLiteral(" \u00B7 "))};
}

// ---- Shell ------------------------------------------------------------------------------

FilterShell::FilterShell(const Strings& strings, QList<QWidget*> children, int activeCount, bool active,
                         std::function<void()> onReset, std::optional<QString> applyLabel,
                         std::function<void()> onApply, QWidget* parent)
    : QWidget(parent), activeCount_(activeCount) {
  setObjectName(QStringLiteral("filterShell"));
  const auto& st = style_;
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QWidget(this);
  auto* hrow = new QHBoxLayout(header);
  hrow->setContentsMargins(8, 8, st.padding, 8);
  auto* back = new QPushButton(header);
  back->setObjectName(QStringLiteral("filterBack"));
  back->setProperty("qirvaneButton", QStringLiteral("text"));
  back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), st.backIconSize, fr::primaryText(), 2.0)));
  back->setIconSize(QSize(st.backIconSize, st.backIconSize));
  back->setFixedSize(40, 40);
  connect(back, &QPushButton::clicked, this, [this] {
    // Outside a navigation stack the button does nothing.
    if (NavStack* nav = NavStack::of(this)) nav->pop();
  });
  auto* title = new AutoText(controls::labelContent(strings[Txt::filters], fontPx(st.titleSize, st.titleWeight),
                                                 fr::primaryText()),
                             header);
  title->setObjectName(QStringLiteral("filterTitle"));
  hrow->addWidget(back);
  hrow->addWidget(title, 1);
  // The clear button exists only if a filter was active when the shell was built; otherwise reset_
  // is not made here and the title takes the whole row.
  if (active) {
    reset_ = new QPushButton(strings[Txt::clear], header);
    reset_->setObjectName(QStringLiteral("filterReset"));
    reset_->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(reset_, &QPushButton::clicked, this, [onReset = std::move(onReset)] {
      if (onReset) onReset();
    });
    hrow->addWidget(reset_);
  }
  col->addWidget(header);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("filterBody"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget;
  auto* sections = new QVBoxLayout(body_);
  sections->setContentsMargins(st.padding, 4, st.padding, 8);
  sections->setSpacing(0);
  // The layout gives the sections a new parent, so from here on they belong to the body and go
  // with it.
  for (QWidget* c : children) sections->addWidget(c);
  // The stretch takes up spare height, so a few short sections stay at the top instead of
  // spreading out.
  sections->addStretch(1);
  scroll->setWidget(body_);
  new SheetPullToClose(scroll);
  col->addWidget(scroll, 1);

  auto* footer = new QWidget(this);
  footer->setObjectName(QStringLiteral("filterFooter"));
  auto* frow = new QHBoxLayout(footer);
  frow->setContentsMargins(st.padding, 10, st.padding, 12);
  auto* count = new AutoText(controls::labelContent(countText(), fontPx(st.countSize), fr::secondaryText()), footer);
  count->setObjectName(QStringLiteral("filterCount"));
  apply_ = new QPushButton(applyLabel.value_or(strings[Txt::done]), footer);
  apply_->setObjectName(QStringLiteral("filterApply"));
  apply_->setProperty("qirvaneButton", QStringLiteral("filled"));
  apply_->setMinimumSize(st.applyMinWidth, st.applyMinHeight);
  const bool labelled = applyLabel.has_value();
  connect(apply_, &QPushButton::clicked, this, [this, labelled, onApply = std::move(onApply)] {
    // A given onApply replaces the default completely, so closing the sheet is then up to it.
    // Without one the sheet is popped with true when the owner gave its own label, and with false
    // for the plain "done" button.
    if (onApply) return onApply();
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(labelled));
  });
  frow->addWidget(count, 1);
  frow->addWidget(apply_);
  // Its words (and the owner's label) follow a change of language while it stands.
  for (QWidget* words : {static_cast<QWidget*>(title), static_cast<QWidget*>(reset_), static_cast<QWidget*>(apply_)})
    kit::followShownText(words);
  col->addWidget(footer);
}

QString FilterShell::countText() const {
  // English in every language.
  return activeCount_ == 0 ? QString() : qirvane::countText(activeCount_, QStringLiteral("{n} filter"), QStringLiteral("{n} filters"));
}

void FilterShell::showEvent(QShowEvent*) {
  // The limit is taken from the window at each showing: 800 high with a maxHeight of 0.9 allows
  // 720. A later resize of the window changes it only at the next show. A shell that is itself the
  // window has no limit.
  if (QWidget* w = window(); w && w != this) setMaximumHeight(int(w->height() * style_.maxHeight));
}

void FilterShell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (auto* footer = findChild<QWidget*>(QStringLiteral("filterFooter")))
    p.fillRect(QRect(0, footer->y(), width(), 1), fr::border());
}

}  // namespace qirvane
