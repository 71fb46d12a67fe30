// The small painted pieces the customer page is built from: labels, cards, the round
// quick-action buttons and the icon rows of the details tab.
#include "features/parties/customer_detail_widgets.h"
#include "features/common/kit/form_aids.h"

#include <QPainter>

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/strings.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane::cust_ui {

// The button is named through the same newKhata string, prefixed with "+ ", so the sentence
// follows that string if it is reworded.
QString noEntriesText(const Strings& s) {
  return fill(textOr(s.extraTexts(), QStringLiteral("deskNoEntriesCustomer"), s[Txt::noEntriesTapButton]),
              {{QStringLiteral("{new}"), QStringLiteral("+ ") + s[Txt::newKhata]}});
}

// Text is drawn in the palette's WindowText role, so the colour is set there and the label's other
// roles stay as they were. Bold is set either way: a bold inherited from the parent is switched
// off unless asked for.
QLabel* label(QWidget* parent, const QString& text, int px, bool bold, QColor color) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QFont f = l->font();
  // A pixel size of 0 is not valid for QFont, so 0 skips the call and keeps the inherited size.
  if (px) f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  if (color.isValid()) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
  }
  return l;
}

namespace {
// Rounded like the page's other cards (the balance card, the hero's highlight), filled
// with the palette's window colour so that a card may be tinted (the hidden notice).
class CardFrame : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(palette().color(QPalette::Window));
    // The 1 px pen is centred on the path, so half a pixel is taken off each side to keep the
    // border whole: in a frame 100 wide the path runs from 0.5 to 99.5 and the stroke from 0 to
    // 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }

 private:
  static constexpr qreal kRadius = 18;
};
}  // namespace

// The fill is stored in the palette once, here, while CardFrame reads the border colour from sky()
// at each paint. A caller tints a card by setting its Window colour afterwards.
QWidget* card(QWidget* parent) {
  auto* w = new CardFrame(parent);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, sky().card);
  w->setPalette(p);
  return w;
}

namespace {
// Translucent, so it mixes with whatever lies beneath. Button painters start from this 0.14 and
// raise the alpha for hover and press.
QColor softAccent() {
  QColor c = sky().accent;
  c.setAlphaF(0.14);
  return c;
}
}  // namespace

// The label is kept as the button's own text, which the size hints and paintEvent read back
// through text().
ActionTile::ActionTile(QWidget* parent, const QString& icon, const QString& text, QColor iconColor)
    : QToolButton(parent), icon_(icon), iconColor_(iconColor) {
  setText(text);
  setAccessibleName(text);
  setToolTip(text);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMouseTracking(true);
  // Makes Qt repaint on enter and leave; paintEvent only asks underMouse() and keeps no hover
  // state.
  setAttribute(Qt::WA_Hover);
}

void ActionTile::setDot(const QColor& dot) {
  dot_ = dot;
  // A repaint is enough: the dot lies over the tile and takes no part in the size hints.
  update();
}

// Measured in labelFont(), the font paintEvent draws with, so the row under the tile is tall
// enough. A label 60 wide and 15 high gives 68 × 67: 60 + 8 across, 46 + 6 + 15 down.
QSize ActionTile::sizeHint() const {
  const QFontMetrics fm(labelFont());
  return {std::max(kTile, fm.horizontalAdvance(text()) + 8), kTile + kGap + fm.height()};
}

// The width may shrink to the bare tile, where paintEvent elides the label; the height may not, or
// the label would be cut off.
QSize ActionTile::minimumSizeHint() const { return {kTile, sizeHint().height()}; }

// Centred across and flush with the top. Dividing by 2.0 keeps the half pixel of odd widths: 81
// gives a left edge of 17.5.
QRectF ActionTile::tileRect() const { return {(width() - kTile) / 2.0, 0, qreal(kTile), qreal(kTile)}; }

QFont ActionTile::labelFont() const {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::DemiBold);
  return f;
}

void ActionTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile = tileRect();
  QColor fill = softAccent();
  // Press is tested before hover, because a pressed button is usually under the pointer too and
  // the stronger tint has to win.
  if (isDown()) fill.setAlphaF(0.28);
  else if (underMouse()) fill.setAlphaF(0.2);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(tile, kRadius, kRadius);
  if (hasFocus()) {
    p.setPen(QPen(sky().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    // Inset by half of the 1.5 pen, so the focus ring stays inside the tile's edge.
    p.drawRoundedRect(tile.adjusted(0.75, 0.75, -0.75, -0.75), kRadius - 1, kRadius - 1);
  }
  const QColor ic = iconColor_.isValid() ? iconColor_ : sky().accent;
  const QRectF mark(tile.center() - QPointF(11, 11), QSizeF(22, 22));
  // "whatsapp" names the brand's own mark in its green; any other name an icon.
  if (icon_ == u"whatsapp" && isEnabled()) p.drawPixmap(mark.toRect(), WhatsAppIcon::mark(22, devicePixelRatioF()));
  else IconRegistry::paint(&p, mark, icon_ == u"whatsapp" ? QStringLiteral("outlined/chat_bubble") : icon_, 22, isEnabled() ? ic : sky().muted);
  if (dot_.isValid()) {
    // Ringed in the card colour, its centre on the tile's top-right corner, pulled in
    // just enough to stay whole inside the tile's own column.
    const QRectF dot(tile.right() - 9, tile.top() - 1, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(sky().card);
    p.drawEllipse(dot.adjusted(-2, -2, 2, 2));
    p.setBrush(dot_);
    p.drawEllipse(dot);
  }
  p.setFont(labelFont());
  p.setPen(isEnabled() ? sky().ink : sky().muted);
  // The label may use the widget's full width, not just the 46 of the tile; past that it ends in
  // an ellipsis.
  const QRect below(0, kTile + kGap, width(), height() - kTile - kGap);
  p.drawText(below, Qt::AlignHCenter | Qt::AlignTop, QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, width()));
}

// Whether the tab is current is fixed here, together with the font weight. There is no setter, so
// moving the mark to another tab means building the tabs anew.
PageTab::PageTab(const QString& text, bool current, QWidget* parent) : QPushButton(text, parent), current_(current) {
  setCursor(Qt::PointingHandCursor);
  // Ignored makes a layout disregard the hinted width, so a tab with a long label claims no more
  // of the bar than its neighbours.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  setAccessibleName(text);
  setToolTip(text);
  QFont f = font();
  f.setPixelSize(14);
  f.setWeight(current ? QFont::Bold : QFont::Medium);
  setFont(f);
}

// At least 40 high, more for large fonts: a font height of 17 gives 40, one of 30 gives 46.
QSize PageTab::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + 24, std::max(40, fontMetrics().height() + 16)}; }

QSize PageTab::minimumSizeHint() const { return {24, sizeHint().height()}; }

// The 16 is the 8 px margin paintEvent leaves on each side, and the two must change together. A
// tab 100 wide has 84 for its text; below 16 the room is held at 0.
QString PageTab::shownText() const { return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - 16)); }

void PageTab::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  // The current tab is tested first, so it keeps its brand fill and shows no hover or press tint.
  if (current_) {
    p.setPen(Qt::NoPen);
    p.setBrush(sky().brand);
    p.drawRoundedRect(r, 12, 12);
  } else if (underMouse() || isDown()) {
    p.setPen(Qt::NoPen);
    p.setBrush(softAccent());
    p.drawRoundedRect(r, 12, 12);
  }
  if (hasFocus()) {
    // On the filled tab the ring takes the text's colour, to stand out from the brand fill.
    p.setPen(QPen(current_ ? sky().onBrand : sky().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 10, 10);
  }
  p.setPen(current_ ? sky().onBrand : sky().muted);
  p.setFont(font());
  p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, shownText());
}

// The button shows no text, so the tip also serves as its accessible name.
RoundAction::RoundAction(QWidget* parent, const QString& icon, const QString& tip) : QToolButton(parent), icon_(icon) {
  setToolTip(tip);
  setAccessibleName(tip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedSize(kSize, kSize);
  setAttribute(Qt::WA_Hover);
}

void RoundAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = softAccent();
  if (isDown()) fill.setAlphaF(0.28);
  else if (underMouse()) fill.setAlphaF(0.2);
  // One ellipse draws both fill and focus ring: without focus the pen is NoPen and just the fill
  // appears.
  p.setPen(hasFocus() ? QPen(sky().accent, 1.5) : QPen(Qt::NoPen));
  p.setBrush(fill);
  p.drawEllipse(r);
  IconRegistry::paint(&p, QRectF(r.center() - QPointF(10, 10), QSizeF(20, 20)), icon_, 20, sky().accent);
}

// The icon comes by value, so painting on it leaves the caller's pixmap unchanged.
QPixmap withCornerDot(QPixmap icon, const QColor& dot, qreal diameter, const QColor& ring) {
  // QPixmap::width() counts device pixels while the painter works in logical ones: 48 at a ratio
  // of 2 is 24 here. Without the division the dot would land outside a high-density icon.
  const qreal width = icon.width() / icon.devicePixelRatio();
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(width - diameter, 0, diameter, diameter);
  if (ring.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    // The ring is a full disc and has to come first; the dot then covers its middle.
    p.drawEllipse(box.adjusted(-2, -2, 2, 2));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  p.drawEllipse(box);
  return icon;
}

namespace {
class GroupChipFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A radius of half the height turns the ends into half circles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  }
};
}  // namespace

// The id goes into the object names alone, which tell the chips apart. An empty onRemove gives a
// chip without a mark and with an even margin of 12 on both sides.
QWidget* groupChip(QWidget* parent, const QString& id, const QString& name, std::function<void()> onRemove) {
  auto* chip = new GroupChipFrame(parent);
  chip->setObjectName(QStringLiteral("custGroupChip_") + id);
  auto* l = new QHBoxLayout(chip);
  l->setContentsMargins(12, 4, onRemove ? 4 : 12, 4);
  l->setSpacing(4);
  auto* text = label(chip, name, 13, false, sky().ink);
  // label() turns wrapping on; a chip's name has to stay on one line.
  text->setWordWrap(false);
  text->setObjectName(QStringLiteral("custGroupChipName_") + id);
  l->addWidget(text);
  if (onRemove) {
    auto* mark = new QToolButton(chip);
    mark->setObjectName(QStringLiteral("custGroupChipRemove_") + id);
    mark->setAutoRaise(true);
    mark->setCursor(Qt::PointingHandCursor);
    mark->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    mark->setIconSize(QSize(16, 16));
    mark->setToolTip(name);
    // Moving onRemove empties the parameter, so this must stay its last use, after the margin and
    // the test above. The callback runs inside the mark's own click signal.
    QObject::connect(mark, &QToolButton::clicked, chip, [onRemove = std::move(onRemove)] { onRemove(); });
    l->addWidget(mark);
  }
  return chip;
}

// Icon and text colours are read from sky() once, while the row is built, not at each paint.
QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value, QWidget* trailing) {
  auto* w = card(parent);
  auto* l = new QHBoxLayout(w);
  auto* ic = new QLabel(w);
  // "whatsapp" names the WhatsApp mark in its own green; any other name an icon in the brand colour.
  ic->setPixmap(icon == u"whatsapp" ? WhatsAppIcon::mark(20, w->devicePixelRatioF()) : IconRegistry::pixmap(icon, 20, sky().brand));
  l->addWidget(ic);
  auto* col = new QVBoxLayout;
  col->addWidget(label(w, caption, 12, false, sky().muted));
  col->addWidget(label(w, value, 14, true, sky().ink));
  // The stretch of 1 gives the text column the spare width, which pushes a trailing control to the
  // row's end.
  l->addLayout(col, 1);
  if (trailing) {
    // The row becomes the control's parent and deletes it along with itself.
    trailing->setParent(w);
    l->addWidget(trailing);
  }
  return w;
}

}  // namespace qirvane::cust_ui
