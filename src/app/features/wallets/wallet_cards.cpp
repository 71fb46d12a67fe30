/*
 * Paints the wallet screens' cards, rows and filter button by hand and builds their section label.
 * The tappable rows share a base that handles the click and draws the rounded box; each subclass
 * fixes its height, paints that box first and then lays its content over it. Where a row has an
 * amount, it is measured and drawn from the right edge first, and the texts on the left get what
 * remains. Colours and strings are fetched anew on each paint, while the figures are those handed
 * in at construction, apart from the filter count, which can be changed later.
 */
#include "features/wallets/wallet_cards.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/control_support.h"
#include "features/wallets/wallet_providers.h"
#include "features/wallets/wallet_screen_logic.h"

namespace qirvane {

using namespace controls;

// One shared instance, built on first use, gives the cards the same measures, so the wallet card
// and the add-drawer tile line up in height, padding and icon box.
const WalletCardStyle& walletCardStyle() {
  static const WalletCardStyle style;
  return style;
}

namespace {
QString elided(const QString& text, const QFont& f, qreal width) {
  // A wide amount on a narrow row can leave a negative width for the text; it is raised to 0
  // before the font metrics see it.
  return QFontMetricsF(f).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}
}  // namespace

WalletTapRow::WalletTapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  // The width follows the layout while the height stays with the row, which is why each subclass
  // sets a fixed height of its own.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WalletTapRow::mouseReleaseEvent(QMouseEvent* e) {
  // The tap counts on release and only inside the row, so dragging off before letting go cancels
  // it. An empty callback makes the row inert.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void WalletTapRow::paintBox(QPainter& p, bool selected) const {
  const SkyTokens& t = sky();
  // Antialiasing stays on for whatever the subclass paints afterwards with the same painter, as do
  // the pen and brush set here; callers set their own before drawing shapes.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(selected ? t.accent : t.line, selected ? 1.4 : 1.0));
  p.setBrush(selected ? t.selected : t.card);
  const qreal r = walletCardStyle().radius;
  // A pen is centred on its outline, so the half-pixel inset puts the 1.0 line exactly on the
  // outermost pixel row instead of having half of it cut off at the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- Account card ----------------------------------------------------------------------

WalletCard::WalletCard(db::Wallet wallet, QString currency, bool balanceShown, std::function<void()> onTap,
                       QWidget* parent)
    : WalletTapRow(std::move(onTap), parent), wallet_(std::move(wallet)), currency_(std::move(currency)),
      balanceShown_(balanceShown) {
  // Reads the member, since the parameter of nearly the same name has already been moved from.
  setObjectName(QStringLiteral("walletCard_") + wallet_.id());
  setFixedHeight(walletCardStyle().height);
}

QSize WalletCard::sizeHint() const { return {360, walletCardStyle().height}; }

void WalletCard::paintEvent(QPaintEvent*) {
  const auto& st = walletCardStyle();
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const Strings& s = currentStrings();
  QPainter p(this);
  paintBox(p);
  const QRectF icon(st.padding, (height() - st.iconBox) / 2.0, st.iconBox, st.iconBox);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(t.accent, 0.14));
  p.drawRoundedRect(icon, 12, 12);
  IconRegistry::paint(&p, icon, walletIconPath(wallet_), st.iconSize, t.accent);
  // The right limit for the texts. A balance 90 wide takes 94 with its slack, and 12 more as a
  // gap, so the limit moves 106 to the left; with the balance hidden the name may run up to the
  // padding.
  qreal right = width() - st.padding;
  if (balanceShown_) {
    const QString bal = formatPaisa(wallet_.balancePaisa(), currency_);
    const QFont bf = fontPx(st.balanceSize, 700);
    const qreal bw = textWidth(bal, bf) + 4;
    drawText(&p, QRectF(right - bw, 0, bw, height()), bal, bf, m.forAmount(wallet_.balancePaisa()));
    right -= bw + 12;
  }
  const qreal x = icon.right() + 12;
  const QFont nf = fontPx(st.nameSize, 600);
  const QString provider = wallet_.providerName().value_or(QString()).trimmed();
  const QString last4 = wallet_.accountNoLast4().value_or(QString()).trimmed();
  // Without a provider or last digits the name gets the whole height. With either, it takes a 22
  // high line ending 1 below the middle, and the second line starts 3 below it, leaving a gap of
  // 2.
  const bool second = !provider.isEmpty() || !last4.isEmpty();
  const qreal nameTop = second ? height() / 2.0 - 21 : 0;
  const qreal nameH = second ? 22 : height();
  drawText(&p, QRectF(x, nameTop, right - x, nameH), elided(walletDisplayName(s, wallet_), nf, right - x), nf, t.ink);
  if (second) {
    const QFont sf = fontPx(st.subSize, 600);
    qreal cx = x;
    if (!provider.isEmpty()) {
      // The chip may take at most 60 % of the room so that the account digits keep a place. With
      // 200 free, a provider text 150 wide asks for 164 but gets 120, and is shortened to the 106
      // left between the 7 wide side margins.
      const qreal cw = std::min(textWidth(provider, sf) + 14, (right - x) * 0.6);
      const QRectF chip(cx, height() / 2.0 + 3, cw, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(t.fill);
      p.drawRoundedRect(chip, 9, 9);
      drawText(&p, chip.adjusted(7, 0, -7, 0), elided(provider, sf, cw - 14), sf, t.muted);
      // Moves the digits past the chip; with no provider they start at the name's left edge.
      cx = chip.right() + 8;
    }
    if (!last4.isEmpty())
      drawText(&p, QRectF(cx, height() / 2.0 + 3, right - cx, 18), QStringLiteral("\u2022\u2022\u2022\u2022 ") + last4,
               sf, t.muted);
  }
}

// ---- Total card ------------------------------------------------------------------------

WalletTotalCard::WalletTotalCard(qint64 total, std::optional<std::pair<qint64, qint64>> inOut, bool filterActive,
                                 QString currency, QWidget* parent)
    : QWidget(parent), total_(total), inOut_(inOut), filterActive_(filterActive), currency_(std::move(currency)) {
  setObjectName(QStringLiteral("walletTotalCard"));
  setFixedHeight(walletCardStyle().heroHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize WalletTotalCard::sizeHint() const { return {360, walletCardStyle().heroHeight}; }

QString WalletTotalCard::inText() const {
  // The dash stands for figures that were not given; a sum of zero is still shown as an amount.
  return inOut_ ? formatPaisa(inOut_->first, currency_) : QStringLiteral("\u2014");
}
QString WalletTotalCard::outText() const {
  return inOut_ ? formatPaisa(inOut_->second, currency_) : QStringLiteral("\u2014");
}

void WalletTotalCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The gradient runs corner to corner of the current size, so it is rebuilt on each paint to
  // follow a resize.
  QLinearGradient g(0, 0, width(), height());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(rect()), 20, 20);
  const QColor ink = t.onBrand;
  drawText(&p, QRectF(20, 14, width() - 40, 20), s[Txt::totalEverywhere], fontPx(13, 600), withAlpha(ink, 0.85));
  drawText(&p, QRectF(20, 36, width() - 40, 40), formatPaisa(total_, currency_), fontPx(28, 800), ink);
  // Each figure gets half the width inside the 20 wide margins. At a width of 360 a half is 160:
  // the first starts at 20 and its text ends at 176, the second starts at 180 and ends at 336, so
  // they never touch.
  const qreal half = (width() - 40) / 2.0;
  const auto figure = [&](qreal x, const QString& label, const QString& value, const QString& arrow) {
    IconRegistry::paint(&p, QRectF(x, 92, 18, 18), arrow, 16, withAlpha(ink, 0.85));
    drawText(&p, QRectF(x + 22, 86, half - 26, 16), label, fontPx(11.5, 600), withAlpha(ink, 0.8));
    drawText(&p, QRectF(x + 22, 104, half - 26, 22), value, fontPx(15, 700), ink);
  };
  figure(20, s[Txt::moneyIn], inText(), QStringLiteral("round/south_west"));
  figure(20 + half, s[Txt::moneyOut], outText(), QStringLiteral("round/north_east"));
  // The mark shares the caption's row and is placed from the right edge, so it follows the card's
  // width.
  if (filterActive_) {
    IconRegistry::paint(&p, QRectF(width() - 96, 16, 14, 14), QStringLiteral("round/tune"), 14, withAlpha(ink, 0.85));
    drawText(&p, QRectF(width() - 78, 14, 60, 18), s[Txt::filters], fontPx(12, 600), withAlpha(ink, 0.85));
  }
}

// ---- Entry hit -------------------------------------------------------------------------

WalletResultRow::WalletResultRow(QString title, QString subLine, bool in, std::optional<QString> amount,
                                 std::function<void()> onTap, QWidget* parent)
    : WalletTapRow(std::move(onTap), parent), title_(std::move(title)), sub_(std::move(subLine)), in_(in),
      amount_(std::move(amount)) {
  setFixedHeight(64);
}

QSize WalletResultRow::sizeHint() const { return {360, 64}; }

void WalletResultRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  // One colour by direction serves the circle, the arrow and the amount, so they can't disagree.
  // The arrows are the ones the total card uses for money in and out.
  const QColor c = in_ ? m.positive : m.negative;
  QPainter p(this);
  paintBox(p);
  const QRectF icon(12, (height() - 36) / 2.0, 36, 36);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(c, 0.14));
  p.drawEllipse(icon);
  IconRegistry::paint(&p, icon, in_ ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), 18, c);
  qreal right = width() - 14;
  // Without an amount, title and sub line run up to 14 from the edge; with one, they stop 10
  // before it.
  if (amount_) {
    const QFont af = fontPx(14.5, 700);
    const qreal aw = textWidth(*amount_, af) + 4;
    drawText(&p, QRectF(right - aw, 0, aw, height()), *amount_, af, c);
    right -= aw + 10;
  }
  const qreal x = icon.right() + 12;
  const QFont tf = fontPx(14.5, 600);
  const QFont sf = fontPx(12, 500);
  drawText(&p, QRectF(x, 10, right - x, 22), elided(title_, tf, right - x), tf, t.ink);
  drawText(&p, QRectF(x, 34, right - x, 18), elided(sub_, sf, right - x), sf, t.muted);
}

// ---- Add-drawer tile -------------------------------------------------------------------

WalletAddDrawerTile::WalletAddDrawerTile(std::function<void()> onTap, QWidget* parent)
    : WalletTapRow(std::move(onTap), parent) {
  setObjectName(QStringLiteral("walletAddDrawer"));
  setFixedHeight(walletCardStyle().height);
}

QSize WalletAddDrawerTile::sizeHint() const { return {360, walletCardStyle().height}; }

void WalletAddDrawerTile::paintEvent(QPaintEvent*) {
  const auto& st = walletCardStyle();
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  paintBox(p);
  const QRectF icon(st.padding, (height() - st.iconBox) / 2.0, st.iconBox, st.iconBox);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(t.accent, 0.14));
  p.drawRoundedRect(icon, 12, 12);
  IconRegistry::paint(&p, icon, QStringLiteral("outlined/storefront"), st.iconSize, t.accent);
  const qreal x = icon.right() + 12;
  // Holds back 28 for the plus sign: its 22 wide circle and a gap of 6. A change to the circle's
  // size must be made here too.
  const qreal right = width() - st.padding - 28;
  drawText(&p, QRectF(x, height() / 2.0 - 21, right - x, 22), s[Txt::addCashInDrawer], fontPx(15, 600), t.ink);
  const QFont sf = fontPx(12, 500);
  drawText(&p, QRectF(x, height() / 2.0 + 2, right - x, 18), elided(s[Txt::cashInDrawerHelp], sf, right - x), sf,
           t.muted);
  p.setPen(QPen(t.accent, 1.8));
  p.setBrush(Qt::NoBrush);
  const QRectF plus(width() - st.padding - 22, height() / 2.0 - 11, 22, 22);
  p.drawEllipse(plus);
  // Two strokes of 10 crossing at the circle's centre; they are drawn rather than taken from the
  // icon set, with the pen used for the ring.
  p.drawLine(QPointF(plus.center().x() - 5, plus.center().y()), QPointF(plus.center().x() + 5, plus.center().y()));
  p.drawLine(QPointF(plus.center().x(), plus.center().y() - 5), QPointF(plus.center().x(), plus.center().y() + 5));
}

// ---- Filter button ---------------------------------------------------------------------

WalletFilterButton::WalletFilterButton(int count, std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent), count_(count) {
  setObjectName(QStringLiteral("walletFilterButton"));
  setAutoRaise(true);
  setFixedSize(40, 40);
  // The callback is copied into the handler and tested at each click, so a button made without one
  // does nothing.
  connect(this, &QToolButton::clicked, this, [onPressed] {
    if (onPressed) onPressed();
  });
}

void WalletFilterButton::setCount(int count) {
  count_ = count;
  // The button's size is fixed, so a new count needs a repaint but no new layout.
  update();
}

void WalletFilterButton::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF icon(9, 9, 22, 22);
  IconRegistry::paint(&p, icon, QStringLiteral("round/tune"), 22, t.ink);
  // A count of zero or less shows the bare icon.
  if (count_ <= 0) return;
  const QString n = QString::number(count_);
  const QFont f = fontPx(9, 700);
  // At least as wide as it is high, so one digit gives a circle of 14; a number 11 wide gives a
  // pill of 19. The badge grows to the left, since its right edge is pinned at 36 and must stay
  // inside the 40 wide button.
  const qreal w = std::max<qreal>(14, textWidth(n, f) + 8);
  const QRectF badge(icon.right() + 5 - w, icon.top() - 4, w, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(t.accent);
  p.drawRoundedRect(badge, 7, 7);
  const qreal tw = textWidth(n, f);
  // The box is centred on the badge and one pixel wider than the number on each side, which keeps
  // rounding of the measured width from clipping it.
  drawText(&p, QRectF(badge.center().x() - tw / 2 - 1, badge.top(), tw + 2, badge.height()), n, f, Qt::white);
}

// The label belongs to the given parent; without one the caller must take care of it. Its colour
// is read once, here, unlike that of the painted cards.
QWidget* walletSectionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(13, 700));
  l->setContentsMargins(4, 10, 0, 2);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

}  // namespace qirvane
