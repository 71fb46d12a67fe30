/*
 * Builds the widgets that form and result pages are put together from: cards, chips, a segmented
 * switch, labelled fields, a gradient block for the main amount, and buttons. The self-drawn ones
 * take measures from calcStyle() and colours from sky() at paint time, while their size hints
 * repeat the same fonts and offsets, so a change on one side needs the matching change on the
 * other. Buttons and tappable cards send mouse releases and key presses through tapOnRelease and
 * tapOnKey, which run the stored callback. The free functions assemble such parts and return the
 * finished widget. CalcField and CalcHeroInput wrap a line edit handed in by the caller and pass
 * its changes on.
 */
#include "features/common/kit/calc_kit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QValidator>
#include <QVariantAnimation>

#include <cmath>
#include <limits>

#include "core/format/money_format.h"
#include "core/nav/screen.h"
#include "core/text/auto_field.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/language_follow.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/calc_formatters.h"
#include "features/common/kit/calc_lines.h"
#include "features/common/kit/pressed_by_keys.h"

namespace qirvane {

using controls::drawText;
using controls::fontPx;
using controls::textWidth;
using controls::withAlpha;

// One constant set of measures, built on the first call and shared from then on. The reference
// stays valid for the life of the program, so callers may hold on to it.
const CalcStyle& calcStyle() {
  static const CalcStyle s;
  return s;
}

namespace {

// Qt keeps sending mouse events to the widget that took the press, so a release can arrive from
// outside it. The rect test turns that into a way to cancel: press, drag off, let go, and nothing
// runs. The test takes the whole widget, so a CalcCard's outer margin and a soft button's gap
// count as part of the tap area. An empty callback is skipped.
void tapOnRelease(QMouseEvent* e, QWidget* w, const std::function<void()>& onTap) {
  if (e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint()) && onTap) onTap();
}

// Returns true when the callback ran. On false the callers hand the key to QWidget::keyPressEvent,
// which ignores it so that a parent can still use it; without a callback Space and Enter therefore
// pass through too.
bool tapOnKey(QKeyEvent* e, const std::function<void()>& onTap) {
  if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap) {
    onTap();
    return true;
  }
  return false;
}

// The colour is fixed when the label is made, unlike the colours read from sky() inside the paint
// events here. A label keeps its old colour until it is given new content or built again.
AutoText* label(const QString& text, const QFont& font, const QColor& color, int lines, QWidget* parent) {
  auto* t = new AutoText(controls::labelContent(text, font, color, lines), parent);
  return t;
}

// A small painted button on the soft fill: an icon, and a label when given.
class CalcSoftButton : public QWidget {
 public:
  CalcSoftButton(QString label, QString icon, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label_);
  }
  // The width includes smallBtnGap, an empty strip to the right that paintEvent leaves undrawn, so
  // neighbouring buttons stand apart without layout spacing. A label 50 wide gives 50 + 18 + 4 +
  // 20 = 92 plus the gap. In painting, the text then starts at 32 and has 92 - 38 = 54 to itself,
  // 4 more than it needs.
  QSize sizeHint() const override {
    const int gap = calcStyle().smallBtnGap;
    if (label_.isEmpty()) return {32 + gap, 32};
    return {int(std::ceil(textWidth(label_, fontPx(12.5, 700)))) + 18 + 4 + 20 + gap, 32};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, width() - calcStyle().smallBtnGap, height());
    p.setPen(Qt::NoPen);
    p.setBrush(sky().selected);
    // Without a label the drawn area is 32 by 32, so half the height as radius makes it a circle;
    // with a label it is a rounded bar.
    const qreal radius = label_.isEmpty() ? r.height() / 2 : 10;
    p.drawRoundedRect(r, radius, radius);
    if (label_.isEmpty()) {
      IconRegistry::paint(&p, r, icon_, 18, sky().primary);
      return;
    }
    IconRegistry::paint(&p, QRectF(r.left() + 10, 0, 18, r.height()), icon_, 16, sky().primary);
    drawText(&p, QRectF(r.left() + 32, 0, r.width() - 38, r.height()), label_, fontPx(12.5, 700), sky().primary);
  }
  void mouseReleaseEvent(QMouseEvent* e) override { tapOnRelease(e, this, onTap_); }
  void keyPressEvent(QKeyEvent* e) override {
    if (!tapOnKey(e, onTap_)) QWidget::keyPressEvent(e);
  }

 private:
  QString label_, icon_;
  std::function<void()> onTap_;
};

}  // namespace

// ---- Card ----------------------------------------------------------------------------

CalcCard::CalcCard(QWidget* child, QMargins padding, std::function<void()> onTap, QMargins margin, QWidget* parent)
    : QWidget(parent), child_(child), margin_(margin), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("calcCard"));
  auto* lay = new QVBoxLayout(this);
  // QMargins add side by side. Padding (20, 26, 20, 22) with margin (0, 0, 0, 12) gives (20, 26,
  // 20, 34). paintEvent takes only the margin off again, so the child stands exactly the padding
  // away from the drawn edge.
  lay->setContentsMargins(padding + margin);
  if (child) lay->addWidget(child);
  // A card without a callback gets no focus policy, so it is not a stop when tabbing through the
  // page.
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
}

void CalcCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset puts the centre of the one pixel pen inside the rect; without it the
  // outer half of the line would be clipped at the widget's edge.
  const QRectF r = QRectF(rect().marginsRemoved(margin_)).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().card);
  p.drawRoundedRect(r, calcStyle().cardRadius, calcStyle().cardRadius);
  // The focus ring is a second outline over the normal one, with no brush so the card's fill is
  // not painted again.
  if (hasFocus() && onTap_) {
    p.setPen(QPen(withAlpha(sky().accent, 0.6), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, calcStyle().cardRadius, calcStyle().cardRadius);
  }
}

void CalcCard::mouseReleaseEvent(QMouseEvent* e) { tapOnRelease(e, this, onTap_); }

void CalcCard::keyPressEvent(QKeyEvent* e) {
  if (!tapOnKey(e, onTap_)) QWidget::keyPressEvent(e);
}

// ---- Section label, chip, pill, check, stat line --------------------------------------

QWidget* calcSectionLabel(const QString& text, QWidget* trailing, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* lay = new QHBoxLayout(w);
  lay->setContentsMargins(4, 6, 4, 6);
  // The label takes the whole stretch, which pushes the trailing widget to the far end of the row.
  lay->addWidget(label(text.toUpper(), fontPx(11.5, 800), sky().muted, 1, w), 1);
  if (trailing) lay->addWidget(trailing);
  return w;
}

CalcChip::CalcChip(QString label, std::optional<QColor> color, QString icon, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), icon_(std::move(icon)), color_(std::move(color)) {
  // Maximum lets a layout squeeze the chip but not stretch it past its size hint, so the rounded
  // shape stays close around the text.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

// Adds 10 on the left and 10 on the right, plus 14 for the icon and 3 after it. A text 40 wide
// with an icon gives 77. paintEvent then starts the text at 27 and leaves it 77 - 27 - 9 = 41, one
// pixel more than needed, so rounding does not cut the last letter.
QSize CalcChip::sizeHint() const {
  const int w = int(std::ceil(textWidth(label_, fontPx(11.5, 700)))) + 20 + (icon_.isEmpty() ? 0 : 17);
  return {w, 24};
}

void CalcChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // With no colour given, the accent is looked up at each paint and not stored, so the chip
  // follows the current theme.
  const QColor c = color_.value_or(sky().accent);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(c, calcStyle().chipFillOpacity));
  p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  qreal x = 10;
  if (!icon_.isEmpty()) {
    IconRegistry::paint(&p, QRectF(x, 0, 14, height()), icon_, 14, c);
    x += 17;
  }
  drawText(&p, QRectF(x, 0, width() - x - 9, height()), label_, fontPx(11.5, 700), c);
}

CalcPill::CalcPill(QString label, QString value, QString icon, std::optional<QColor> valueColor,
                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)), icon_(std::move(icon)),
      valueColor_(std::move(valueColor)), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The 60 covers the icon column, the space between label and value, and the right edge. Label 50
// and value 40 give 150. In painting, the inner width is 149, the value takes 42, and 149 - 34 -
// 42 - 20 = 53 is left for the label, so both fit unshortened at the hinted size.
QSize CalcPill::sizeHint() const {
  return {int(textWidth(label_, fontPx(12)) + textWidth(value_, fontPx(13, 800))) + 60, 38};
}

void CalcPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().fill);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  IconRegistry::paint(&p, QRectF(12, 0, 16, height()), icon_, 16, sky().accent);
  // The value keeps every digit: past six tenths of the pill it is scaled down.
  const QFont vf = fontPx(13, 800);
  const qreal vw = std::min(textWidth(value_, vf) + 2, r.width() * 0.6);
  const qreal labelX = 34;
  // The label gets what the value leaves over, so in a narrow pill it is the label that loses room
  // first.
  drawText(&p, QRectF(labelX, 0, r.width() - labelX - vw - 20, height()), label_, fontPx(12), sky().muted);
  paintShrunkLine(&p, QRectF(r.right() - 12 - vw, 0, vw, height()), value_, vf, valueColor_.value_or(sky().ink),
                  Qt::AlignRight);
}

// A pressed pill with a callback keeps the press to itself. Without one the press is ignored, and
// Qt offers it to the parent widget.
void CalcPill::mousePressEvent(QMouseEvent* e) {
  if (onTap_) e->accept();
  else e->ignore();
}

void CalcPill::mouseReleaseEvent(QMouseEvent* e) { tapOnRelease(e, this, onTap_); }

// t_ is the painted state, from 0 for empty to 1 for filled, and checked_ is the logical one.
// Starting t_ at its end value shows a box that begins checked without playing the animation.
CalcCheck::CalcCheck(bool checked, QWidget* parent) : QWidget(parent), checked_(checked), t_(checked ? 1 : 0) {
  setFixedSize(calcStyle().checkSize, calcStyle().checkSize);
  // The box takes no mouse input: clicks fall through to the widget beneath, whose owner has to
  // call setChecked().
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// An unchanged value returns early, so a page that sets the same state again starts no new
// animation. Otherwise checked_ changes at once and t_ follows over checkMs.
void CalcCheck::setChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  auto* anim = new QVariantAnimation(this);
  anim->setDuration(calcStyle().checkMs);
  // Starts from what is painted now rather than from 0 or 1. A box unchecked while t_ is 0.4
  // begins at 0.4 and does not jump to full first.
  anim->setStartValue(t_);
  anim->setEndValue(checked ? 1.0 : 0.0);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    t_ = v.toReal();
    update();
  });
  AnimationSpeed::start(anim, true);
}

QSize CalcCheck::sizeHint() const { return {calcStyle().checkSize, calcStyle().checkSize}; }

void CalcCheck::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The pen is two pixels wide, so an inset of one keeps its outer half inside the widget.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(lerpColor(sky().line, sky().brand, t_), 2));
  p.setBrush(withAlpha(sky().brand, t_));
  p.drawRoundedRect(r, 7, 7);
  // Below 0.01 the tick would be practically invisible, so drawing the icon is skipped.
  if (t_ > 0.01) IconRegistry::paint(&p, r, QStringLiteral("round/check"), 16, withAlpha(Qt::white, t_));
}

QWidget* calcStatLine(const QString& text, const QString& value, bool strong, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* lay = new QHBoxLayout(w);
  lay->setContentsMargins(0, 4, 0, 4);
  lay->setSpacing(10);
  // The text takes the stretch and may wrap to two lines, while the value beside it is held to the
  // right. The strong form, larger and darker, suits a sum line.
  lay->addWidget(strong ? label(text, fontPx(13.5, 800), sky().ink, 2, w) : label(text, fontPx(13, 500), sky().muted, 2, w),
                 1);
  AutoTextContent vc = controls::labelContent(value, fontPx(strong ? 15 : 13.5, 800), sky().ink, 2);
  vc.align = Qt::AlignRight | Qt::AlignVCenter;
  auto* v = new AutoText(vc, w);
  v->setObjectName(QStringLiteral("calcStatValue"));
  lay->addWidget(v, 0, Qt::AlignRight);
  return w;
}

// ---- Segmented switch -------------------------------------------------------------------

CalcSegmented::CalcSegmented(QList<SegmentOption> options, QVariant selected,
                             std::function<void(const QVariant&)> onChanged, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selected_(std::move(selected)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("calcSegmented"));
  setCursor(Qt::PointingHandCursor);
  // The keys stand on the chosen segment first and pick another where the pointer would.
  new PlacesByKeys(
      this,
      [this] {
        QList<QRectF> out;
        for (int i = 0; i < options_.size(); ++i) out << segmentRect(i);
        return out;
      },
      [this] {
        for (int i = 0; i < options_.size(); ++i)
          if (options_.at(i).value == selected_) return i;
        // When no option equals selected_, the keys start from the first segment.
        return 0;
      });
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Without this flag a layout never asks heightForWidth(), and the row would not grow when its
  // segments change to icon above label.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

// Changes the look and does not call onChanged_, so an owner can call it from within that callback
// without starting a loop.
void CalcSegmented::setSelected(const QVariant& selected) {
  selected_ = selected;
  update();
}

// Takes the count - 1 gaps off the row and shares the rest evenly: were the gap 10, three options
// in 320 would get (320 - 20) / 3 = 100 each. No options give 0, which also avoids dividing by
// zero. A width that is not finite gives infinity, which compares as wide enough for one line.
qreal CalcSegmented::segmentWidth(qreal rowWidth, int count) {
  if (count <= 0) return 0;
  if (!std::isfinite(rowWidth)) return std::numeric_limits<qreal>::infinity();
  return (rowWidth - calcStyle().segmentGap * (count - 1)) / count;
}

// Uses the same threshold as heightForWidth(), but on the real width. The two must agree, or the
// stacked drawing would be squeezed into a height meant for one line.
bool CalcSegmented::compact() const {
  return segmentWidth(width(), int(options_.size())) < calcStyle().segmentCompactBelow;
}

QRectF CalcSegmented::segmentRect(int i) const {
  const qreal w = segmentWidth(width(), int(options_.size()));
  return {i * (w + calcStyle().segmentGap), 0, w, qreal(height())};
}

// Stacked, the content is 20 for the icon, 4 of space and 34 for a label of up to two lines, 58 in
// all; side by side it is 24. The padding comes on top and below in both cases. paintEvent uses
// the same numbers when it places the label 24 below the icon's top.
int CalcSegmented::heightForWidth(int w) const {
  const bool stacked = segmentWidth(w, int(options_.size())) < calcStyle().segmentCompactBelow;
  return stacked ? 2 * calcStyle().segmentPadV + 20 + 4 + 34 : 2 * calcStyle().segmentPadV + 24;
}

QSize CalcSegmented::sizeHint() const { return {int(options_.size()) * 120, heightForWidth(int(options_.size()) * 120)}; }
// Width 0 is the narrowest case heightForWidth() can be asked about, so the minimum height belongs
// to the tightest form of the row.
QSize CalcSegmented::minimumSizeHint() const { return {int(options_.size()) * 50, heightForWidth(0)}; }

void CalcSegmented::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Crossing the threshold changes the wanted height, so the layout is asked to measure again. The
  // comparison ends the exchange: once the height fits the width, no further request is made.
  if (height() != heightForWidth(width())) updateGeometry();
}

void CalcSegmented::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& st = calcStyle();
  const bool stacked = compact();
  const QFont f = fontPx(12.5, 700);
  for (int i = 0; i < options_.size(); ++i) {
    const auto& o = options_.at(i);
    const bool on = o.value == selected_;
    const QRectF r = segmentRect(i).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(on ? sky().brand : sky().line, 1));
    p.setBrush(on ? sky().brand : sky().fill);
    p.drawRoundedRect(r, st.segmentRadius, st.segmentRadius);
    const QColor iconInk = on ? sky().onBrand : sky().accent;
    const QColor ink = on ? sky().onBrand : sky().ink;
    if (stacked) {
      IconRegistry::paint(&p, QRectF(r.left(), r.top() + st.segmentPadV, r.width(), 20), o.icon, 18, iconInk);
      drawText(&p, QRectF(r.left() + 4, r.top() + st.segmentPadV + 24, r.width() - 8, r.height() - st.segmentPadV * 2 - 24),
               o.label, f, ink, 2, Qt::AlignHCenter);
    } else {
      // The label is capped at the segment width less 30, which keeps room for the 24 of the icon
      // column. Icon and label are then centred as one group. In a segment 120 wide with a text of
      // 50, lw is 52 and the group 76, so the icon starts 22 from the left and the text at 46.
      const qreal lw = std::min(textWidth(o.label, f) + 2, r.width() - 30);
      const qreal total = (o.icon.isEmpty() ? 0 : 24) + lw;
      qreal x = r.left() + (r.width() - total) / 2;
      if (!o.icon.isEmpty()) {
        IconRegistry::paint(&p, QRectF(x, r.top(), 18, r.height()), o.icon, 18, iconInk);
        x += 24;
      }
      drawText(&p, QRectF(x, r.top(), lw, r.height()), o.label, f, ink, 2, Qt::AlignHCenter);
    }
  }
}

// Goes by where the button is let go. A release in the gap between two segments matches none and
// does nothing. Releasing on the chosen segment still calls onChanged_. selected_ is not touched
// here: the owner has to answer with setSelected() for the highlight to move.
void CalcSegmented::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  for (int i = 0; i < options_.size(); ++i)
    if (segmentRect(i).contains(e->position())) {
      if (onChanged_) onChanged_(options_.at(i).value);
      return;
    }
}

// ---- Empty card, bottom bar -------------------------------------------------------------

QWidget* calcEmpty(const QString& icon, const QString& title, const QString& message, const QString& actionLabel,
                   std::function<void()> onAction, QWidget* parent) {
  // Made without a parent; CalcCard adds it to its own layout below, which makes the card its
  // owner.
  auto* inner = new QWidget;
  auto* lay = new QVBoxLayout(inner);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(8);
  class IconBox : public QWidget {
   public:
    explicit IconBox(QString icon) : icon_(std::move(icon)) {
      setFixedSize(calcStyle().emptyIconBox, calcStyle().emptyIconBox);
    }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(sky().selected);
      p.drawRoundedRect(QRectF(rect()), 18, 18);
      IconRegistry::paint(&p, QRectF(rect()), icon_, 30, sky().accent);
    }
    QString icon_;
  };
  lay->addWidget(new IconBox(icon), 0, Qt::AlignHCenter);
  auto tc = controls::labelContent(title, fontPx(15, 800), sky().ink, 2);
  tc.align = Qt::AlignHCenter;
  lay->addWidget(new AutoText(tc, inner));
  auto mc = controls::labelContent(message, fontPx(12.5), sky().muted, 4);
  mc.align = Qt::AlignHCenter;
  lay->addWidget(new AutoText(mc, inner));
  // The label decides whether there is a button: an onAction given without an actionLabel is never
  // reachable.
  if (!actionLabel.isEmpty()) {
    // The icon is rendered to a pixmap here, so its colour is that of the moment the button is
    // built.
    auto* b = new QPushButton(IconRegistry::pixmap(QStringLiteral("round/add"), 18, sky().onBrand), actionLabel, inner);
    b->setObjectName(QStringLiteral("calcEmptyAction"));
    b->setProperty("qirvaneButton", QStringLiteral("filled"));
    b->setCursor(Qt::PointingHandCursor);
    // The callback is copied into the connection, and inner as context ends the connection
    // together with the card's content.
    QObject::connect(b, &QPushButton::clicked, inner, [onAction] {
      if (onAction) onAction();
    });
    lay->addSpacing(4);
    lay->addWidget(b, 0, Qt::AlignHCenter);
  }
  // The empty callback makes this a plain card, so a click beside the button does nothing. The 12
  // at the bottom is outer margin that separates it from what follows.
  auto* card = new CalcCard(inner, QMargins(20, 26, 20, 22), {}, QMargins(0, 0, 0, 12), parent);
  card->setObjectName(QStringLiteral("calcEmpty"));
  return card;
}

QWidget* calcBottomBar(const QList<QWidget*>& children, QWidget* parent) {
  class Bar : public QWidget {
   public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), sky().card);
      p.fillRect(QRect(0, 0, width(), 1), sky().line);
    }
  };
  auto* bar = new Bar(parent);
  bar->setObjectName(QStringLiteral("calcBottomBar"));
  auto* outer = new QHBoxLayout(bar);
  outer->setContentsMargins(12, 10, 12, 10);
  auto* row = new QWidget(bar);
  row->setMaximumWidth(calcStyle().maxBodyWidth);
  auto* lay = new QHBoxLayout(row);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(10);
  // Equal stretch shares the row evenly among the children, and the layout makes row their parent.
  for (QWidget* c : children) lay->addWidget(c, 1);
  // Full width up to the cap, centred beyond it.
  outer->addStretch(0);
  // The row holds the whole stretch, so the spacers at both sides get width only after it has
  // reached maxBodyWidth.
  outer->addWidget(row, 1);
  outer->addStretch(0);
  return bar;
}

// ---- Field -------------------------------------------------------------------------------

CalcField::CalcField(AutoFormField* field, CalcFieldSpec spec, QWidget* parent)
    : QWidget(parent), field_(field), spec_(std::move(spec)) {
  if (!spec_.objectName.isEmpty()) setObjectName(spec_.objectName);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, calcStyle().fieldGapBelow);
  col->setSpacing(4);
  if (!spec_.label.isEmpty()) {
    label_ = label(spec_.label, fontPx(12, 700), sky().muted, 1, this);
    col->addWidget(label_);
  }
  box_ = new QWidget(this);
  box_->setObjectName(QStringLiteral("calcFieldBox"));
  box_->setMinimumHeight(calcStyle().fieldHeight);
  box_->installEventFilter(this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (spec_.formatter) {
    // QLineEdit does not take ownership of its validator. Making the formatter a child of the
    // field ties its life to the field that uses it, even if that field outlives this widget.
    spec_.formatter->setParent(field_);
    field_->setValidator(spec_.formatter);
  }
  if (spec_.validator) field_->setFieldValidator(spec_.validator);
  CalcLinesBox* lines = nullptr;
  // In the branch for several lines prefix, leading, prefixText and suffix are not used; the hint
  // and the icon go to the CalcLinesBox instead.
  if (spec_.maxLines > 1) {
    // A note of several lines: the text area holds the typing, the field the value.
    lines = new CalcLinesBox(field_, spec_.maxLines, spec_.hint, spec_.icon, box_);
    row->addWidget(lines, 1);
    box_->setMinimumHeight(lines->height());
  } else {
    // One of these three can stand at the front, in this order: a prefix widget, a ready icon, an
    // icon by name. If more than one is set, the later ones are left out. prefixText is separate
    // and is added after whichever was chosen.
    if (spec_.prefix) {
      spec_.prefix->setParent(box_);
      row->addWidget(spec_.prefix);
    } else if (!spec_.leading.isNull()) {
      field_->addAction(spec_.leading, QLineEdit::LeadingPosition);
    } else if (!spec_.icon.isEmpty()) {
      field_->addAction(QIcon(IconRegistry::pixmap(spec_.icon, 18, sky().muted, 2)), QLineEdit::LeadingPosition);
    }
    if (!spec_.prefixText.isEmpty()) row->addWidget(label(spec_.prefixText, fontPx(14, 800), sky().ink, 1, box_));
    field_->setParent(box_);
    field_->setPlaceholderText(spec_.hint);
    field_->setMinimumHeight(calcStyle().fieldHeight - 4);
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    if (spec_.suffix) {
      spec_.suffix->setParent(box_);
      row->addWidget(spec_.suffix);
    }
  }
  // The tap area's size follows the box only when it is first laid out: a field shown
  // later (a page rebuilt while open) must still get the box's height.
  auto* tap = new FieldTapArea(box_, this);
  tap->setMinimumHeight(box_->minimumHeight());
  col->addWidget(tap);
  if (lines) {
    // The box grows line by line with the note's text.
    connect(lines, &CalcLinesBox::heightChanged, tap, [box = box_, tap](int h) {
      box->setMinimumHeight(h);
      tap->setFixedHeight(h);
    });
    tap->setFixedHeight(lines->height());
  }
  error_ = label(QString(), fontPx(11.5, 600), money().negative, 2, this);
  error_->setObjectName(QStringLiteral("calcFieldError"));
  // Being hidden also serves as a flag: it tells the text handler below that no error is on show.
  error_->hide();
  col->addWidget(error_);
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // While an error is showing, each change checks again, so the message goes as soon as the
    // input is right. A field without an error is not checked while typing and waits for the next
    // validate() call. isHidden() is used because isVisible() would also be false whenever a
    // parent is not shown. The check runs before onChanged, so a listener that reads errorText()
    // finds it up to date.
    if (!error_->isHidden()) validate();
    if (spec_.onChanged) spec_.onChanged(t);
  });
  // Covers errors that are set on the field by other means than this widget's validate().
  connect(field_, &AutoFormField::errorChanged, this, [this](const QString& e) { showError(e); });
}

// Shows or clears the message as well as returning the result, so calling it on several fields in
// turn marks each one that fails.
bool CalcField::validate() {
  const bool ok = field_->validate();
  showError(field_->errorText());
  return ok;
}

QString CalcField::errorText() const { return field_->errorText(); }

// An empty error hides the line, and hidden widgets take no space in a layout, so the column
// closes up again. It leaves the field's own state alone and can therefore be called from
// errorChanged without a loop.
void CalcField::showError(const QString& error) {
  error_->setContent(controls::labelContent(error, fontPx(11.5, 600), money().negative, 2));
  error_->setVisible(!error.isEmpty());
  box_->update();
}

// The field draws its own rounded panel (the theme's input look): the box around it
// only lays out the prefix, the field and the suffix.
bool CalcField::eventFilter(QObject* o, QEvent* e) { return QWidget::eventFilter(o, e); }

void CalcField::paintEvent(QPaintEvent*) {}

QWidget* calcMiniBtn(const QString& text, const QString& icon, std::function<void()> onTap, QWidget* parent) {
  auto* b = new CalcSoftButton(text, icon, std::move(onTap), parent);
  b->setObjectName(QStringLiteral("calcMiniBtn"));
  return b;
}

QWidget* calcIconBtn(const QString& icon, std::function<void()> onTap, QWidget* parent) {
  // The empty label is what makes CalcSoftButton draw its round form with the icon alone.
  auto* b = new CalcSoftButton(QString(), icon, std::move(onTap), parent);
  b->setObjectName(QStringLiteral("calcIconBtn"));
  return b;
}

// ---- Dashed add tile ------------------------------------------------------------------------

CalcDashedAdd::CalcDashedAdd(QString label, std::function<void()> onTap, QString hint, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), hint_(std::move(hint)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("calcDashedAdd"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(label_);
  // The texts are stored as plain strings, so they are replaced by what inNew returns for them.
  // The accessible name is a separate copy and has to be set again as well.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    label_ = inNew(label_);
    hint_ = inNew(hint_);
    setAccessibleName(label_);
  });
}

// Returns the dashes as straight pieces one unit long at most, so they bend with the rounded
// corners. With length 20, dash 6 and period 10, dashes run from 0 to 6 and from 10 to 16, six
// pieces each, 12 lines in all. period is measured from start to start, so the space between two
// dashes is period - dash.
QList<QLineF> CalcDashedAdd::dashesAlong(const QPainterPath& outline, qreal dash, qreal period) {
  QList<QLineF> out;
  const qreal length = outline.length();
  // An empty outline has nothing to follow, and with a period of zero or less start would never
  // reach the end of the loop.
  if (length <= 0 || period <= 0) return out;
  // Short straight pieces following the curve: each dash is drawn as a chain of lines.
  const qreal stepLen = 1.0;
  for (qreal start = 0; start < length; start += period) {
    // The last dash is cut at the end of the outline. With length 13.5 in the example above, the
    // second dash runs from 10 to 13.5.
    const qreal end = std::min(start + dash, length);
    QPointF prev = outline.pointAtPercent(outline.percentAtLength(start));
    // The bound lies one step past the end so that a rest shorter than a step is still drawn: from
    // 10 to 13.5 the points are 11, 12, 13 and then 13.5, held there by the min. The break stops
    // once the end is reached.
    for (qreal s = start + stepLen; s < end + stepLen; s += stepLen) {
      const qreal at = std::min(s, end);
      const QPointF pt = outline.pointAtPercent(outline.percentAtLength(at));
      out.append(QLineF(prev, pt));
      prev = pt;
      if (at >= end) break;
    }
  }
  return out;
}

QSize CalcDashedAdd::sizeHint() const { return {240, calcStyle().dashedMinHeight}; }
QSize CalcDashedAdd::minimumSizeHint() const { return {120, calcStyle().dashedMinHeight}; }

void CalcDashedAdd::paintEvent(QPaintEvent*) {
  const auto& st = calcStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Half the stroke is taken off each side so the line lies wholly within the widget.
  const QRectF r = QRectF(rect()).adjusted(st.dashedStroke / 2, st.dashedStroke / 2, -st.dashedStroke / 2,
                                           -st.dashedStroke / 2);
  path.addRoundedRect(r, st.fieldRadius, st.fieldRadius);
  QPen pen(hasFocus() ? sky().accent : sky().line, st.dashedStroke);
  // Each dash is a chain of short lines, and caps that reach past the ends would lengthen it into
  // the space that follows.
  pen.setCapStyle(Qt::FlatCap);
  p.setPen(pen);
  p.drawLines(dashesAlong(path, st.dashLength, st.dashPeriod));
  const QFont f = fontPx(13.5, 800);
  IconRegistry::paint(&p, QRectF(14, 0, 20, height()), QStringLiteral("round/add"), 20, sky().primary);
  const QFont hf = fontPx(11);
  // The hint may take up to four tenths of the width, and the label ends 8 before it. At 240 wide
  // a long hint gets 96, which leaves the label 240 - 40 - 14 - 96 - 8 = 82.
  const qreal hintW = hint_.isEmpty() ? 0 : std::min(textWidth(hint_, hf) + 2, width() * 0.4);
  drawText(&p, QRectF(40, 0, width() - 40 - 14 - hintW - 8, height()), label_, f, sky().primary);
  if (!hint_.isEmpty())
    drawText(&p, QRectF(width() - 14 - hintW, 0, hintW, height()), hint_, hf, sky().muted, 1, Qt::AlignRight);
}

void CalcDashedAdd::mouseReleaseEvent(QMouseEvent* e) { tapOnRelease(e, this, onTap_); }

void CalcDashedAdd::keyPressEvent(QKeyEvent* e) {
  if (!tapOnKey(e, onTap_)) QWidget::keyPressEvent(e);
}

// ---- Save button ---------------------------------------------------------------------------

CalcSaveButton::CalcSaveButton(QString label, std::function<void()> onPressed, bool busy, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onPressed_(std::move(onPressed)) {
  setObjectName(QStringLiteral("calcSaveButton"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(label_);
  setBusy(busy);
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) { setLabel(inNew(label_)); });
}

// Can be called repeatedly: spinTimer_ is 0 when no timer runs, so a second setBusy(true) does not
// start another. Busy also disables the widget, and Qt then delivers no mouse or key input to it.
// The caller has to switch it back when the work is done, on failure too, or the button stays
// dead.
void CalcSaveButton::setBusy(bool busy) {
  busy_ = busy;
  setEnabled(!busy);
  if (busy && !spinTimer_) spinTimer_ = startTimer(40);
  if (!busy && spinTimer_) {
    killTimer(spinTimer_);
    spinTimer_ = 0;
  }
  update();
}

void CalcSaveButton::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label_);
  update();
}

QSize CalcSaveButton::sizeHint() const { return {240, calcStyle().saveHeight}; }

void CalcSaveButton::timerEvent(QTimerEvent* e) {
  // Timer events of other origin belong to the base class.
  if (e->timerId() != spinTimer_) return QWidget::timerEvent(e);
  // 30 degrees every 40 ms is a full turn in 12 ticks, a little under half a second. The remainder
  // keeps the angle between 0 and 330.
  spinAngle_ = (spinAngle_ + 30) % 360;
  update();
}

void CalcSaveButton::paintEvent(QPaintEvent*) {
  const auto& st = calcStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(busy_ ? withAlpha(sky().brand, 0.6) : sky().brand);
  p.drawRoundedRect(QRectF(rect()), st.saveRadius, st.saveRadius);
  const QFont f = fontPx(15, 800);
  // The label may take the width less 70, which leaves room for the icon and its space. Icon and
  // text are centred together: at 240 wide with a text of 98, lw is 100 and the total 132, so the
  // icon starts at 54 and the text at 86.
  const qreal lw = std::min(textWidth(label_, f) + 2, width() - 70.0);
  const qreal total = 22 + 10 + lw;
  const qreal x = (width() - total) / 2;
  const QRectF iconRect(x, (height() - 22) / 2.0, 22, 22);
  if (busy_) {
    p.setPen(QPen(sky().onBrand, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, with positive angles running counter-clockwise.
    // The negated start makes the arc turn clockwise, and 270 degrees leave a quarter of the ring
    // open so the turning can be seen.
    p.drawArc(iconRect.adjusted(2, 2, -2, -2), -spinAngle_ * 16, 270 * 16);
  } else {
    IconRegistry::paint(&p, iconRect, QStringLiteral("round/check"), 22, sky().onBrand);
  }
  drawText(&p, QRectF(x + 32, 0, lw, height()), label_, f, sky().onBrand);
}

void CalcSaveButton::mouseReleaseEvent(QMouseEvent* e) {
  if (!busy_) tapOnRelease(e, this, onPressed_);
}

void CalcSaveButton::keyPressEvent(QKeyEvent* e) {
  // While busy the key goes to the base class like any other unused key, and the callback is not
  // run.
  if (busy_ || !tapOnKey(e, onPressed_)) QWidget::keyPressEvent(e);
}

// ---- Tool card -----------------------------------------------------------------------------

QWidget* toolCard(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
                  std::function<void()> onTap, bool comingSoon, QWidget* parent) {
  const auto& st = calcStyle();
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  // The given colour is kept, while the muted one is read from the theme at each paint.
  class IconBox : public QWidget {
   public:
    IconBox(QString icon, QColor c, bool muted) : icon_(std::move(icon)), c_(c), muted_(muted) {
      setFixedSize(calcStyle().toolIconBox, calcStyle().toolIconBox);
    }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QColor c = muted_ ? sky().muted : c_;
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(c, calcStyle().toolTintOpacity));
      p.drawRoundedRect(QRectF(rect()), 14, 14);
      IconRegistry::paint(&p, QRectF(rect()), icon_, 24, c);
    }
    QString icon_;
    QColor c_;
    bool muted_;
  };
  row->addWidget(new IconBox(icon, color, comingSoon));
  auto* col = new QVBoxLayout;
  col->setSpacing(2);
  // This stretch and the one after the texts centre them vertically beside the icon, whether there
  // is a subtitle or not.
  col->addStretch(1);
  col->addWidget(label(title, fontPx(15, 800), comingSoon ? sky().muted : sky().ink, 2, inner));
  if (!subtitle.isEmpty()) col->addWidget(label(subtitle, fontPx(12), sky().muted, 2, inner));
  col->addStretch(1);
  row->addLayout(col, 1);
  // comingSoon changes the look alone: muted icon and title, no chevron. The callback goes to the
  // card in either case, so a caller who wants a card that does not react must pass an empty one.
  if (!comingSoon) {
    class Chevron : public QWidget {
     public:
      Chevron() { setFixedSize(20, 20); }
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        IconRegistry::paint(&p, QRectF(rect()), QStringLiteral("round/chevron_right"), 20, sky().muted);
      }
    };
    auto* chevron = new Chevron;
    chevron->setObjectName(QStringLiteral("toolCardChevron"));
    row->addWidget(chevron);
  }
  auto* card = new CalcCard(inner, QMargins(16, 16, 16, 16), std::move(onTap), QMargins(0, 0, 0, 12), parent);
  card->setObjectName(QStringLiteral("toolCard"));
  (void)st;
  return card;
}

// ---- Hero -----------------------------------------------------------------------------------

CalcHero::CalcHero(QString label, std::optional<qint64> amountPaisa, QWidget* valueView, QString currency,
                   QList<HeroStat> stats, QString footnote, bool negative, QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), amount_(amountPaisa) {
  setObjectName(QStringLiteral("calcHero"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 18, 20, 18);
  col->setSpacing(8);
  // The constructor's parameter is also called label and hides the helper function, hence the
  // qualified name.
  col->addWidget(qirvane::label(label.toUpper(), fontPx(11.5, 800), withAlpha(Qt::white, 0.85), 1, this));
  // A given view takes the place of the amount and becomes a child of this block. amountLabel_ is
  // then not created, so code that uses it has to allow for that.
  if (valueView) {
    valueView->setParent(this);
    col->addWidget(valueView);
  } else {
    // negative selects a light red ink and nothing more; the text itself comes from amountText().
    const QColor ink = negative ? QColor(0xFF, 0xC9, 0xC9) : QColor(Qt::white);
    // Scaled down to the block's width rather than cut, so no digit is lost.
    amountLabel_ = new ShrinkTitle(amountText(), this);
    amountLabel_->setObjectName(QStringLiteral("calcHeroAmount"));
    amountLabel_->setFont(fontPx(30, 800));
    QPalette pal = amountLabel_->palette();
    pal.setColor(QPalette::WindowText, ink);
    amountLabel_->setPalette(pal);
    col->addWidget(amountLabel_);
  }
  if (!stats.isEmpty()) {
    auto* flow = new ChipFlow(this, 6);
    flow->setObjectName(QStringLiteral("calcHeroStats"));
    for (const auto& s : stats) {
      // The label and the value on one line, each cut on its own: the label gives way
      // first, so a narrow pill still shows the figure.
      class StatPill : public QWidget {
       public:
        StatPill(QString label, QString value, QColor fill)
            : label_(std::move(label) + QStringLiteral(": ")), value_(std::move(value)), fill_(std::move(fill)) {
          setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        }
        QSize sizeHint() const override {
          // The 24 is the 10 kept free at each end plus a little spare, which covers the fractions
          // dropped by the cast and the extra pixel paintEvent adds to each text.
          return {int(textWidth(label_, labelFont()) + textWidth(value_, valueFont())) + 24, 26};
        }
        QSize minimumSizeHint() const override { return {40, 26}; }
        void paintEvent(QPaintEvent*) override {
          QPainter p(this);
          p.setRenderHint(QPainter::Antialiasing);
          p.setPen(Qt::NoPen);
          p.setBrush(fill_.isValid() ? fill_ : withAlpha(Qt::white, 0.16));
          p.drawRoundedRect(QRectF(rect()), 13, 13);
          const qreal room = width() - 20;
          // The value may take up to seven tenths of the room and the label gets the rest. In a
          // pill 100 wide the room is 80: a value needing 41 leaves the label 39, and a value
          // longer than 56 is cut as well.
          const qreal vw = std::min(textWidth(value_, valueFont()) + 1, room * 0.7);
          const qreal lw = std::min(textWidth(label_, labelFont()) + 1, room - vw);
          // Painter coordinates are not mirrored by Qt, so for right-to-left layouts both boxes
          // are counted from the right edge, the label first and the value to its left.
          const bool rtl = layoutDirection() == Qt::RightToLeft;
          const QRectF labelBox(rtl ? width() - 10 - lw : 10, 0, lw, height());
          const QRectF valueBox(rtl ? width() - 10 - lw - vw : 10 + lw, 0, vw, height());
          drawText(&p, labelBox, label_, labelFont(), withAlpha(Qt::white, 0.9));
          drawText(&p, valueBox, value_, valueFont(), Qt::white);
        }
        static QFont labelFont() { return fontPx(11.5, 600); }
        static QFont valueFont() { return fontPx(11.5, 800); }
        QString label_, value_;
        QColor fill_;
      };
      auto* pill = new StatPill(s.label, s.value, s.fill);
      pill->setObjectName(QStringLiteral("calcHeroStat"));
      // Puts the fill within reach of code that knows the pill merely as a QWidget, since StatPill
      // is a local type.
      pill->setProperty("statFill", s.fill);
      flow->add(pill);
    }
    col->addWidget(flow);
  }
  if (!footnote.isEmpty()) col->addWidget(qirvane::label(footnote, fontPx(11.5), withAlpha(Qt::white, 0.9), 3, this));
}

// A missing amount reads as zero.
QString CalcHero::amountText() const { return formatPaisa(amount_.value_or(0), currency_); }

void CalcHero::setTinted(bool tinted) {
  if (tinted_ == tinted) return;
  tinted_ = tinted;
  update();
}

void CalcHero::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The block is drawn smaller than the widget to leave room for the shadow, most of it at the
  // bottom because the shadow is moved 4 down.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -6);
  const QColor shadow = tinted_ ? sky().brand : sky().muted;
  controls::paintShadow(&p, r, calcStyle().heroRadius, withAlpha(shadow, 0.25), QPointF(0, 4), 12);
  QLinearGradient g(r.topLeft(), r.bottomRight());
  // Without the tint the gradient runs from the muted colour to a darker shade of it; a factor of
  // 130 divides the brightness by 1.3.
  g.setColorAt(0, tinted_ ? sky().heroStart : sky().muted);
  g.setColorAt(1, tinted_ ? sky().heroEnd : sky().muted.darker(130));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(r, calcStyle().heroRadius, calcStyle().heroRadius);
}

CalcHeroInput::CalcHeroInput(QLineEdit* field, const QString& hint, const QString& currency,
                             std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), field_(field) {
  setObjectName(QStringLiteral("calcHeroInput"));
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  // Formats a zero amount and takes what stands before the first space: were the result "Rs 0",
  // the symbol would be "Rs". Without a space the whole text would be used.
  const QString symbol = formatPaisa(0, currency).section(u' ', 0, 0);
  row->addWidget(label(symbol, fontPx(22, 800), Qt::white, 1, inner));
  field_->setParent(inner);
  field_->setPlaceholderText(hint);
  // The figures stand on the hero's gradient: a plain style without the input panel.
  static QStyle* plain = QStyleFactory::create(QStringLiteral("Fusion"));
  field_->setStyle(plain);
  field_->setFrame(false);
  field_->setFont(fontPx(30, 800));
  // The cast gives null for a field without a validator or with another kind. A formatter already
  // set for this currency is kept; otherwise a new one is installed and owned by the field.
  auto* current = qobject_cast<const MoneyGroupFormatter*>(field_->validator());
  if (!current || current->currency() != currency) field_->setValidator(new MoneyGroupFormatter(currency, field_));
  QPalette pal = field_->palette();
  pal.setColor(QPalette::Text, Qt::white);
  // A transparent base lets the hero's gradient show behind the figures.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::PlaceholderText, withAlpha(Qt::white, 0.45));
  field_->setPalette(pal);
  field_->setMinimumHeight(48);
  connect(field_, &QLineEdit::textChanged, this, [onChanged](const QString& t) {
    if (onChanged) onChanged(t);
  });
  row->addWidget(field_, 1);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(new FieldTapArea(inner, this));
  class Underline : public QWidget {
   public:
    explicit Underline(QLineEdit* f) : f_(f) { setFixedHeight(2); }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.fillRect(rect(), withAlpha(Qt::white, f_->hasFocus() ? 0.8 : 0.35));
    }
    QLineEdit* f_;
  };
  auto* underline = new Underline(field_);
  lay->addWidget(underline);
  connect(field_, &QLineEdit::cursorPositionChanged, underline, [underline] { underline->update(); });
}

// ---- Date badge, text button --------------------------------------------------------------

QWidget* calcDateBadge(const QDate& date, QWidget* parent) {
  class Badge : public QWidget {
   public:
    Badge(QDate d, QWidget* p) : QWidget(p), d_(d) { setFixedSize(44, 48); }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(sky().line, 1));
      p.setBrush(sky().fill);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      drawText(&p, QRectF(0, 4, width(), 24), QString::number(d_.day()), fontPx(18, 800), sky().brand, 1,
               Qt::AlignHCenter);
      // The month is written in English whatever the application's language, so 5 March shows "5"
      // over "MAR". The day box ends at 28, where the month begins.
      drawText(&p, QRectF(0, 28, width(), 14), QLocale(QLocale::English).toString(d_, QStringLiteral("MMM")).toUpper(),
               fontPx(9.5, 700), sky().muted, 1, Qt::AlignHCenter);
    }
    QDate d_;
  };
  auto* b = new Badge(date, parent);
  b->setObjectName(QStringLiteral("calcDateBadge"));
  return b;
}

QLineEdit* calcSearchBox(Screen* owner, const QString& objectName) {
  auto* box = new QLineEdit(owner);
  box->setObjectName(objectName);
  box->setClearButtonEnabled(true);
  box->setMinimumHeight(44);
  box->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 18, sky().muted, 2)), QLineEdit::LeadingPosition);
  // Starts hidden; the owner decides when to show it.
  box->hide();
  // The box does no filtering. It asks the owner to render again, and the owner has to read the
  // text when it does. With the owner as parent and context, box and connection end together with
  // it.
  QObject::connect(box, &QLineEdit::textChanged, owner, [owner] { owner->scheduleRender(); });
  return box;
}

QWidget* calcTextButton(const QString& icon, const QString& text, std::function<void()> onTap, QWidget* parent) {
  class Btn : public QWidget {
   public:
    Btn(QString icon, QString text, std::function<void()> onTap, QWidget* p)
        : QWidget(p), icon_(std::move(icon)), text_(std::move(text)), onTap_(std::move(onTap)) {
      setFixedHeight(38);
      setCursor(Qt::PointingHandCursor);
      setFocusPolicy(Qt::StrongFocus);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      setAccessibleName(text_);
    }
    QSize sizeHint() const override { return {int(textWidth(text_, fontPx(12.5, 800))) + 50, 38}; }
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(sky().line, 1));
      p.setBrush(sky().fill);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      const QFont f = fontPx(12.5, 800);
      // The group of an 18 wide icon, 6 of space and the text is centred. A text of 80 gives a
      // hinted width of 130; lw is 82, the icon starts at (130 - 82 - 24) / 2 = 12 and the text
      // runs from 36 to 118. In a narrower button the text is capped at the width less 40.
      const qreal lw = std::min(textWidth(text_, f) + 2, width() - 40.0);
      const qreal x = (width() - lw - 24) / 2;
      IconRegistry::paint(&p, QRectF(x, 0, 18, height()), icon_, 18, sky().accent);
      drawText(&p, QRectF(x + 24, 0, lw, height()), text_, f, sky().ink);
    }
    void mouseReleaseEvent(QMouseEvent* e) override { tapOnRelease(e, this, onTap_); }
    void keyPressEvent(QKeyEvent* e) override {
      if (!tapOnKey(e, onTap_)) QWidget::keyPressEvent(e);
    }
    QString icon_, text_;
    std::function<void()> onTap_;
  };
  auto* b = new Btn(icon, text, std::move(onTap), parent);
  b->setObjectName(QStringLiteral("calcTextButton"));
  return b;
}

}  // namespace qirvane
