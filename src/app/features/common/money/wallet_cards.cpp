/*
 * Paints the wallet screens' cards and rows by hand, without child labels. Setters store a value
 * and call update(), and the next paintEvent works the layout out again from that state and the
 * current theme. Most rows get their tap handling from WalletTapRow, and several their box too.
 * The usual order of drawing is from both edges inward: the icon fixes the left side, the amount
 * is measured and takes its width on the right, and the name is cut to what remains between them.
 */
#include "features/common/money/wallet_cards.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/pressed_by_keys.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using namespace controls;

// Built on the first call and shared from then on, so painting and size code read the same
// measures.
const WalletCardStyle& walletCardStyle() {
  static const WalletCardStyle style;
  return style;
}

namespace {
QString elided(const QString& text, const QFont& f, qreal width) {
  // On a narrow card the space left for the text can come out negative, so it is held at 0 before
  // eliding.
  return QFontMetricsF(f).elidedText(text, Qt::ElideRight, std::max<qreal>(0, width));
}
}  // namespace

// The mask is the same for every amount, so its width does not tell how large the hidden figure
// is.
QString walletMaskedAmount() { return QStringLiteral("\u2022  \u2022  \u2022"); }

WalletTapRow::WalletTapRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WalletTapRow::mouseReleaseEvent(QMouseEvent* e) {
  // The tap fires on release and only inside the row, so pressing and then sliding off cancels it.
  // An empty callback makes the row inert.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void WalletTapRow::paintBox(QPainter& p, bool selected) const {
  const SkyTokens& t = sky();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(selected ? t.accent : t.line, selected ? 1.4 : 1.0));
  p.setBrush(selected ? t.selected : t.card);
  const qreal r = walletCardStyle().radius;
  // The half-pixel inset puts a 1 px border wholly inside the widget; drawn on the edge itself,
  // its outer half would be clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

// ---- Account card ----------------------------------------------------------------------

WalletCard::WalletCard(db::Wallet wallet, QString currency, bool balanceShown, std::function<void()> onTap,
                       QWidget* parent)
    : WalletTapRow(std::move(onTap), parent), wallet_(std::move(wallet)), currency_(std::move(currency)),
      balanceShown_(balanceShown) {
  setObjectName(QStringLiteral("walletCard_") + wallet_.id());
  setFixedHeight(walletCardStyle().height);
}

QSize WalletCard::sizeHint() const { return {360, walletCardStyle().height}; }

QString WalletCard::balanceText() const {
  // A balance the viewer may not see gives an empty text, whether or not balances are hidden; the
  // mask is only for a balance that could be shown.
  if (!balanceShown_) return QString();
  return hidden_ ? walletMaskedAmount() : formatPaisa(wallet_.balancePaisa(), currency_);
}

void WalletCard::setBalancesHidden(bool hidden) {
  hidden_ = hidden;
  update();
}

void WalletCard::setSelectedLook(bool on) {
  selected_ = on;
  update();
}

void WalletCard::setPickerLook(bool on) {
  // Changes drawing only: a round icon of 38, the second line made of sub-head and mask, and the
  // picker's balance colours. The card's height stays the same.
  picker_ = on;
  update();
}

QColor WalletCard::balanceColor() const {
  const MoneyColors& m = money();
  // Hidden comes first, because a red or green mask would still give away the sign. In the picker
  // zero counts as positive; elsewhere forAmount decides.
  if (hidden_) return sky().muted;
  if (picker_) return wallet_.balancePaisa() < 0 ? m.negative : m.positive;
  return m.forAmount(wallet_.balancePaisa());
}

void WalletCard::paintEvent(QPaintEvent*) {
  const auto& st = walletCardStyle();
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  paintBox(p, selected_);
  const qreal box = picker_ ? 38 : st.iconBox;
  const QRectF icon(st.padding, (height() - box) / 2.0, box, box);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(t.accent, 0.14));
  if (picker_) p.drawEllipse(icon);
  else p.drawRoundedRect(icon, 12, 12);
  IconRegistry::paint(&p, icon, walletIconPath(wallet_), st.iconSize, t.accent);
  // `right` is the edge still free for text and moves left with each thing drawn. The check mark
  // takes 30 (22 and a gap of 8). A balance text 80 wide then takes 84, and `right` moves by 96,
  // so the order of these blocks sets the order on the card.
  qreal right = width() - st.padding;
  if (selected_) {
    IconRegistry::paint(&p, QRectF(right - 22, (height() - 22) / 2.0, 22, 22), QStringLiteral("filled/check_circle"), 22,
                        t.accent);
    right -= 30;
  }
  if (balanceShown_) {
    const QString bal = balanceText();
    const QFont bf = fontPx(st.balanceSize, 700);
    const qreal bw = textWidth(bal, bf) + 4;
    drawText(&p, QRectF(right - bw, 0, bw, height()), bal, bf, balanceColor());
    right -= bw + 12;
  }
  const qreal x = icon.right() + 12;
  const QFont nf = fontPx(st.nameSize, 600);
  if (picker_) {
    // The sub-head, cut when too long, then the masked number, always whole.
    const std::optional<QString> head = walletSubHead(s, wallet_);
    const std::optional<QString> mask = walletMaskOf(wallet_);
    const bool second = head || mask;
    // With a second line, the name runs from 21 above the middle to 1 below it and the second line
    // from 3 to 21 below, so the pair is centred. Alone, the name takes the full height.
    drawText(&p, QRectF(x, second ? height() / 2.0 - 21 : 0, right - x, second ? 22 : height()),
             elided(walletDisplayName(s, wallet_), nf, right - x), nf, t.ink);
    if (!second) return;
    const QFont sf = fontPx(12, 400);
    const QRectF line(x, height() / 2.0 + 3, right - x, 18);
    const qreal maskW = mask ? textWidth(*mask, sf) + 2 : 0;
    // The mask's width is set aside first and the head gets the rest. On a line of 200 with a mask
    // measuring 58, maskW is 60 and the head may take 136.
    const qreal headW = head ? std::max<qreal>(0, line.width() - (mask ? maskW + 4 : 0)) : 0;
    QString headText = head ? elided(*head, sf, headW) : QString();
    if (head) drawText(&p, QRectF(line.left(), line.top(), headW, line.height()), headText, sf, t.muted);
    if (mask) {
      // The mask follows the text as drawn, not the room reserved for it: a head only 90 wide puts
      // the mask at 94, without a gap in between. The min keeps it from starting beyond the
      // reserved room.
      const qreal mx = head ? line.left() + std::min(headW, textWidth(headText, sf)) + 4 : line.left();
      drawText(&p, QRectF(mx, line.top(), maskW, line.height()), *mask, sf, t.muted);
    }
    return;
  }
  const QString provider = wallet_.providerName().value_or(QString()).trimmed();
  const QString last4 = wallet_.accountNoLast4().value_or(QString()).trimmed();
  // Both values are trimmed first, so one holding only spaces does not open an empty second line.
  const bool second = !provider.isEmpty() || !last4.isEmpty();
  const qreal nameTop = second ? height() / 2.0 - 21 : 0;
  const qreal nameH = second ? 22 : height();
  drawText(&p, QRectF(x, nameTop, right - x, nameH), elided(walletDisplayName(s, wallet_), nf, right - x), nf, t.ink);
  if (second) {
    const QFont sf = fontPx(st.subSize, 600);
    qreal cx = x;
    if (!provider.isEmpty()) {
      // The chip is its text plus 7 on each side, but at most 60% of the room, so a long provider
      // name leaves space for the number. With 200 free and a text of 150, the chip is 120, its
      // text is cut to 106, and after the gap of 8 the number has 72.
      const qreal cw = std::min(textWidth(provider, sf) + 14, (right - x) * 0.6);
      const QRectF chip(cx, height() / 2.0 + 3, cw, 18);
      p.setPen(Qt::NoPen);
      p.setBrush(t.fill);
      p.drawRoundedRect(chip, 9, 9);
      drawText(&p, chip.adjusted(7, 0, -7, 0), elided(provider, sf, cw - 14), sf, t.muted);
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

QString WalletTotalCard::totalText() const { return hidden_ ? walletMaskedAmount() : formatPaisa(total_, currency_); }
QString WalletTotalCard::inText() const {
  // Missing totals show a dash even while balances are hidden, so the mask stands only for a
  // figure that exists.
  if (!inOut_) return QStringLiteral("\u2014");
  return hidden_ ? walletMaskedAmount() : formatPaisa(inOut_->first, currency_);
}
QString WalletTotalCard::outText() const {
  if (!inOut_) return QStringLiteral("\u2014");
  return hidden_ ? walletMaskedAmount() : formatPaisa(inOut_->second, currency_);
}

void WalletTotalCard::setBalancesHidden(bool hidden, std::function<void()> onEye) {
  hidden_ = hidden;
  onEye_ = std::move(onEye);
  setCursor(onEye_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The eye is pressed by the keys too, while there is one.
  if (onEye_ && !findChild<QObject*>(QStringLiteral("eyeKeys"), Qt::FindDirectChildrenOnly))
    (new PlacesByKeys(this, [this] { return onEye_ ? QList<QRectF>{eyeRect()} : QList<QRectF>{}; }))
        ->setObjectName(QStringLiteral("eyeKeys"));
  // Without an eye there is nothing to press, so the card also leaves the tab order.
  setFocusPolicy(onEye_ ? Qt::TabFocus : Qt::NoFocus);
  update();
}

QRectF WalletTotalCard::eyeRect() const {
  // The empty rectangle contains no point, so without a callback the eye can never be hit and the
  // release goes on to QWidget.
  if (!onEye_) return {};
  return QRectF(width() - 52, 6, 40, 40);
}

void WalletTotalCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && eyeRect().contains(e->position())) {
    // A copy is called because the callback may itself call setBalancesHidden, which replaces
    // onEye_ while it is still running.
    if (auto fn = onEye_) fn();
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void WalletTotalCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, width(), height());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(rect()), 20, 20);
  const QColor ink = t.onBrand;
  IconRegistry::paint(&p, QRectF(20, 16, 16, 16), QStringLiteral("outlined/savings"), 16, withAlpha(ink, 0.85));
  drawText(&p, QRectF(42, 14, width() - 62, 20), s[Txt::totalEverywhere], fontPx(13, 600), withAlpha(ink, 0.85));
  drawText(&p, QRectF(20, 36, width() - 40, 40), totalText(), fontPx(28, 800), ink);
  // The icon shows the present state, not what a press will do: the crossed-out eye means hidden.
  if (onEye_)
    IconRegistry::paint(&p, eyeRect(), hidden_ ? QStringLiteral("outlined/visibility_off") : QStringLiteral("outlined/visibility"),
                        18, withAlpha(ink, 0.9));
  // Two equal columns between margins of 20. At a width of 360 each is 160, so money in starts at
  // 20 and money out at 180; the texts are 134 wide and end 4 before their column does.
  const qreal half = (width() - 40) / 2.0;
  const auto figure = [&](qreal x, const QString& label, const QString& value, const QString& arrow) {
    IconRegistry::paint(&p, QRectF(x, 92, 18, 18), arrow, 16, withAlpha(ink, 0.85));
    drawText(&p, QRectF(x + 22, 86, half - 26, 16), label, fontPx(11.5, 600), withAlpha(ink, 0.8));
    drawText(&p, QRectF(x + 22, 104, half - 26, 22), value, fontPx(15, 700), ink);
  };
  figure(20, s[Txt::moneyIn], inText(), QStringLiteral("round/south_west"));
  figure(20 + half, s[Txt::moneyOut], outText(), QStringLiteral("round/north_east"));
  if (filterActive_) {
    // The filter mark moves left by 44 when there is an eye. Its label then ends 62 from the right
    // edge, clear of the eye, which starts 52 from it; without an eye the label ends at 18.
    const qreal shift = onEye_ ? 44 : 0;
    IconRegistry::paint(&p, QRectF(width() - 96 - shift, 16, 14, 14), QStringLiteral("round/tune"), 14, withAlpha(ink, 0.85));
    drawText(&p, QRectF(width() - 78 - shift, 14, 60, 18), s[Txt::filters], fontPx(12, 600), withAlpha(ink, 0.85));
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

void WalletResultRow::setTitleTail(const QString& tail) {
  // The tail is kept apart from the title so that paintEvent can cut the title and leave the tail
  // whole.
  tail_ = tail;
  update();
}

void WalletResultRow::setBalanceLine(std::optional<QString> balance) {
  balance_ = std::move(balance);
  update();
}

void WalletResultRow::setHighlighted(bool on) {
  highlighted_ = on;
  update();
}

void WalletResultRow::contextMenuEvent(QContextMenuEvent* e) {
  // With no hold action the event goes to the base class, which ignores it, so a parent widget may
  // still handle it. Otherwise it is accepted here and goes no further.
  if (!onHold_) return QWidget::contextMenuEvent(e);
  e->accept();
  onHold_();
}

void WalletResultRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const QColor c = in_ ? m.positive : m.negative;
  QPainter p(this);
  paintBox(p, highlighted_);
  const QRectF icon(12, (height() - 36) / 2.0, 36, 36);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(c, 0.14));
  p.drawEllipse(icon);
  IconRegistry::paint(&p, icon, in_ ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), 18, c);
  qreal right = width() - 14;
  if (amount_) {
    const QFont af = fontPx(14.5, 700);
    const QFont bf = fontPx(11.5, 500);
    // The column is as wide as the wider of the two texts, so both can end at the same right edge.
    // An amount of 70 over a balance of 90 gives 94, and the title's room shrinks by 104.
    const qreal aw = std::max(textWidth(*amount_, af), balance_ ? textWidth(*balance_, bf) : 0.0) + 4;
    if (balance_) {
      drawText(&p, QRectF(right - aw, 10, aw, 22), *amount_, af, c, 1, Qt::AlignRight);
      drawText(&p, QRectF(right - aw, 34, aw, 18), *balance_, bf, t.muted, 1, Qt::AlignRight);
    } else {
      drawText(&p, QRectF(right - aw, 0, aw, height()), *amount_, af, c, 1, Qt::AlignRight);
    }
    right -= aw + 10;
  }
  const qreal x = icon.right() + 12;
  const QFont tf = fontPx(14.5, 600);
  const QFont sf = fontPx(12, 500);
  // The tail's width and its gap of 6 are taken off before the title is cut. With 200 free and a
  // tail of 30, the title may take 164; a title that needs only 100 has its tail right behind it,
  // at 106.
  const qreal tailW = tail_.isEmpty() ? 0 : textWidth(tail_, tf) + 6;
  const QString shown = elided(title_, tf, right - x - tailW);
  drawText(&p, QRectF(x, 10, right - x - tailW, 22), shown, tf, t.ink);
  if (!tail_.isEmpty())
    drawText(&p, QRectF(x + textWidth(shown, tf) + 6, 10, tailW, 22), tail_, tf, t.muted);
  drawText(&p, QRectF(x, 34, right - x, 18), elided(sub_, sf, right - x), sf, t.muted);
}

// ---- One account's header -------------------------------------------------------------

WalletDetailHeader::WalletDetailHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("walletDetailHeader"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WalletDetailHeader::setInputs(db::Wallet wallet, QString name, QString currency,
                                   std::optional<std::pair<qint64, qint64>> totals, bool filtered, bool balanceAllowed,
                                   bool balancesHidden) {
  hidden_ = balancesHidden;
  wallet_ = std::move(wallet);
  name_ = std::move(name);
  currency_ = std::move(currency);
  totals_ = totals;
  filtered_ = filtered;
  balanceAllowed_ = balanceAllowed;
  // The heights match what paintEvent draws at fixed positions: the heading alone ends within 76,
  // the two totals end at 182 within 194, and the filter line from 188 to 206 needs 214. Moving
  // something there means changing these numbers too.
  setFixedHeight(balanceAllowed_ ? (filtered_ ? 214 : 194) : 76);
  update();
}

QString WalletDetailHeader::balanceText() const {
  // Empty until setInputs has supplied a wallet, and also when the viewer may not see the balance.
  if (!wallet_ || !balanceAllowed_) return QString();
  return hidden_ ? walletMaskedAmount() : formatPaisa(wallet_->balancePaisa(), currency_);
}

// height() is the fixed height last set by setInputs, so the hint follows the chosen form of the
// header.
QSize WalletDetailHeader::sizeHint() const { return {360, height()}; }

void WalletDetailHeader::paintEvent(QPaintEvent*) {
  if (!wallet_) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  const QRectF icon(18, 18, 38, 38);
  p.setPen(Qt::NoPen);
  p.setBrush(withAlpha(t.accent, 0.14));
  p.drawRoundedRect(icon, 11, 11);
  IconRegistry::paint(&p, icon, walletIconPath(*wallet_), 20, t.accent);
  const qreal x = icon.right() + 12;
  const auto sub = walletSubLine(s, *wallet_);
  const QFont nf = fontPx(17, 700);
  drawText(&p, QRectF(x, sub ? 16 : 18, width() - x - 18, 24), elided(name_, nf, width() - x - 18), nf, t.ink);
  if (sub) drawText(&p, QRectF(x, 40, width() - x - 18, 18), *sub, fontPx(12, 500), t.muted);
  // Without the right to the balance the header is only 76 high, so everything below the heading
  // is left out, the totals and the filter line included.
  if (!balanceAllowed_) return;
  drawText(&p, QRectF(18, 70, width() - 36, 18), s[Txt::cbBalance], fontPx(12, 600), t.muted);
  drawText(&p, QRectF(18, 88, width() - 36, 38), balanceText(), fontPx(28, 800),
           hidden_ ? t.muted : m.forAmount(wallet_->balancePaisa()));
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(18, 134), QPointF(width() - 18, 134));
  p.drawLine(QPointF(width() / 2.0, 142), QPointF(width() / 2.0, 182));
  // At a width of 360 `half` is 162: money in starts at 18 and its texts end at 172, 8 before the
  // line at 180; money out starts at 188 and ends at 342, on the right margin.
  const qreal half = (width() - 36) / 2.0;
  const auto stat = [&](qreal sx, const QString& label, std::optional<qint64> value, bool in) {
    const QColor c = in ? m.positive : m.negative;
    IconRegistry::paint(&p, QRectF(sx, 146, 18, 18), in ? QStringLiteral("round/south_west") : QStringLiteral("round/north_east"), 16, c);
    drawText(&p, QRectF(sx + 22, 142, half - 30, 16), label, fontPx(11.5, 600), t.muted);
    drawText(&p, QRectF(sx + 22, 160, half - 30, 22), value ? formatPaisa(*value, currency_) : QStringLiteral("\u2014"),
             fontPx(15, 700), c);
  };
  // Totals that are absent are passed on as no value and drawn as a dash, which keeps them apart
  // from a true zero.
  stat(18, s[Txt::moneyIn], totals_ ? std::optional<qint64>(totals_->first) : std::nullopt, true);
  stat(18 + half + 8, s[Txt::moneyOut], totals_ ? std::optional<qint64>(totals_->second) : std::nullopt, false);
  if (filtered_) {
    IconRegistry::paint(&p, QRectF(18, 190, 14, 14), QStringLiteral("round/tune"), 14, t.muted);
    drawText(&p, QRectF(36, 188, 120, 18), s[Txt::filters], fontPx(12, 600), t.muted);
  }
}

// ---- Starting balance row --------------------------------------------------------------

WalletOpeningRow::WalletOpeningRow(db::Wallet wallet, QString currency, std::function<void()> onTap, QWidget* parent)
    : WalletTapRow(onTap, parent), wallet_(std::move(wallet)), currency_(std::move(currency)), tappable_(bool(onTap)) {
  setObjectName(QStringLiteral("walletOpeningRow"));
  setFixedHeight(68);
  // The base class sets the hand cursor for every row, so a row without an action puts the arrow
  // back. onTap is copied to the base, not moved, because tappable_ is read from it afterwards.
  if (!tappable_) setCursor(Qt::ArrowCursor);
}

QSize WalletOpeningRow::sizeHint() const { return {360, 68}; }

void WalletOpeningRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(t.accent, 1.2));
  p.setBrush(t.card);
  const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
  p.drawRoundedRect(box, 16, 16);
  p.setPen(Qt::NoPen);
  p.setBrush(t.accent);
  p.drawRoundedRect(QRectF(box.left(), box.top() + 10, 4, box.height() - 20), 2, 2);
  const QRectF icon(16, (height() - 34) / 2.0, 34, 34);
  p.setBrush(withAlpha(t.accent, 0.14));
  p.drawRoundedRect(icon, 10, 10);
  drawText(&p, icon.adjusted(9, 0, 0, 0), QStringLiteral("\u2691"), fontPx(16, 700), t.accent);
  const QString amount = formatPaisa(wallet_.openingPaisa(), currency_);
  const QFont af = fontPx(15, 700);
  // The menu icon runs from 36 to 16 before the right edge. Keeping 26 free for it ends the amount
  // at 40, 4 clear of the icon; without an action the amount moves out to 14.
  qreal right = width() - 14 - (tappable_ ? 26 : 0);
  const qreal aw = textWidth(amount, af) + 4;
  drawText(&p, QRectF(right - aw, 0, aw, height()), amount, af, t.ink);
  if (tappable_) IconRegistry::paint(&p, QRectF(width() - 36, (height() - 20) / 2.0, 20, 20), QStringLiteral("round/more_vert"), 20, t.muted);
  right -= aw + 10;
  const qreal x = icon.right() + 12;
  const QString sub = wallet_.openingAsOf()
                          ? textOr(s.extraTexts(), QStringLiteral("walOpenStartsFrom"), QString()) + QLatin1Char(' ') +
                                wallet_.openingAsOf()->toString(QStringLiteral("dd/MM/yyyy"))
                          : textOr(s.extraTexts(), QStringLiteral("walOpenNoDate"), QString());
  const QFont sf = fontPx(12, 500);
  // The second line takes up to two lines; the title moves up to make room.
  const bool twoLines = textWidth(sub, sf) > right - x;
  drawText(&p, QRectF(x, twoLines ? 5 : 12, right - x, 22), textOr(s.extraTexts(), QStringLiteral("walOpenLine"), s[Txt::startingBalance]),
           fontPx(14.5, 700), t.ink);
  // In the two-line form the title runs from 5 to 27 and this text from 29 to 63, which just fits
  // the fixed height of 68.
  drawText(&p, twoLines ? QRectF(x, 29, right - x, 34) : QRectF(x, 36, right - x, 18), sub, sf, t.muted, 2);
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
  // 28 is kept for the plus sign: its circle of 22 and a gap of 6.
  const qreal right = width() - st.padding - 28;
  // The help line takes up to two lines; the title moves up to make room for a second.
  const QFont sf = fontPx(12, 500);
  const bool twoLines = textWidth(s[Txt::cashInDrawerHelp], sf) > right - x;
  drawText(&p, QRectF(x, height() / 2.0 - (twoLines ? 28 : 21), right - x, 22), s[Txt::addCashInDrawer], fontPx(15, 600), t.ink);
  // Measured from the middle, two help lines run from 5 above to 27 below, under a title that ends
  // 6 above. One line runs from 2 to 20 below, under a title that ends 1 below.
  drawText(&p, twoLines ? QRectF(x, height() / 2.0 - 5, right - x, 32) : QRectF(x, height() / 2.0 + 2, right - x, 18),
           s[Txt::cashInDrawerHelp], sf, t.muted, 2);
  p.setPen(QPen(t.accent, 1.8));
  p.setBrush(Qt::NoBrush);
  const QRectF plus(width() - st.padding - 22, height() / 2.0 - 11, 22, 22);
  p.drawEllipse(plus);
  p.drawLine(QPointF(plus.center().x() - 5, plus.center().y()), QPointF(plus.center().x() + 5, plus.center().y()));
  p.drawLine(QPointF(plus.center().x(), plus.center().y() - 5), QPointF(plus.center().x(), plus.center().y() + 5));
}

// ---- Filter button ---------------------------------------------------------------------

WalletFilterButton::WalletFilterButton(int count, std::function<void()> onPressed, QWidget* parent)
    : QToolButton(parent), count_(count) {
  setObjectName(QStringLiteral("walletFilterButton"));
  setAutoRaise(true);
  setFixedSize(40, 40);
  // clicked also comes from the keyboard, so the filter opens without a mouse. The callback is
  // kept inside the connection and goes with the button.
  connect(this, &QToolButton::clicked, this, [onPressed] {
    if (onPressed) onPressed();
  });
}

void WalletFilterButton::setCount(int count) {
  count_ = count;
  update();
}

// The base paintEvent is not called, so the icon and the badge are all that is drawn of the
// button.
void WalletFilterButton::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF icon(9, 9, 22, 22);
  IconRegistry::paint(&p, icon, QStringLiteral("round/tune"), 22, t.ink);
  if (count_ <= 0) return;
  const QString n = QString::number(count_);
  const QFont f = fontPx(9, 700);
  // The smallest width equals the badge's height of 14, which makes a short count a circle. A
  // count 12 wide gives 20. The right edge stays at 36, so the badge grows to the left, over the
  // icon, and does not run out of the 40 px button.
  const qreal w = std::max<qreal>(14, textWidth(n, f) + 8);
  const QRectF badge(icon.right() + 5 - w, icon.top() - 4, w, 14);
  p.setPen(Qt::NoPen);
  p.setBrush(t.accent);
  p.drawRoundedRect(badge, 7, 7);
  const qreal tw = textWidth(n, f);
  drawText(&p, QRectF(badge.center().x() - tw / 2 - 1, badge.top(), tw + 2, badge.height()), n, f, Qt::white);
}

WalletDetailLine::WalletDetailLine(QString label, QString value, std::function<void()> onTap, QWidget* parent)
    : WalletTapRow(onTap, parent), label_(std::move(label)), value_(std::move(value)), tappable_(bool(onTap)) {
  setFixedHeight(50);
  if (!tappable_) setCursor(Qt::ArrowCursor);
}

QSize WalletDetailLine::sizeHint() const { return {360, 50}; }

void WalletDetailLine::setIcon(QString icon) {
  icon_ = std::move(icon);
  update();
}

void WalletDetailLine::setDivider(bool on) {
  divider_ = on;
  update();
}

void WalletDetailLine::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The divider to the next line starts 46 in, past the icon.
  if (divider_) {
    // The half pixel puts the 1 px line on the last row of pixels; at height() its lower half
    // would be clipped.
    p.setPen(QPen(t.line, 1));
    p.drawLine(QPointF(46, height() - 0.5), QPointF(width(), height() - 0.5));
  }
  const QFont lf = fontPx(13, 500);
  const QFont vf = fontPx(14.5, 700);
  qreal left = 16;
  if (!icon_.isEmpty()) {
    p.drawPixmap(QPointF(left, (height() - 19) / 2.0), IconRegistry::pixmap(icon_, 19, t.accent, devicePixelRatioF()));
    // The label moves right only when there is an icon, by its 19 and a gap of 12, from 16 to 47.
    left += 19 + 12;
  }
  // The label takes what it needs up to 45% of the row, 162 at a width of 360, so a long one
  // cannot push the value out.
  const qreal lw = std::min(textWidth(label_, lf) + 8, width() * 0.45);
  drawText(&p, QRectF(left, 0, lw, height()), elided(label_, lf, lw), lf, t.muted);
  qreal right = width() - 16;
  if (tappable_) {
    drawText(&p, QRectF(right - 12, 0, 12, height()), QStringLiteral("\u203A"), fontPx(18, 600), t.muted);
    right -= 20;
  }
  // The value gets the rest. In a tappable row of 360 with an icon and a label of 80, it starts at
  // 139 and is 185 wide, ending at 324, before the arrow.
  const qreal vw = right - left - lw - 12;
  drawText(&p, QRectF(left + lw + 12, 0, vw, height()), elided(value_, vf, vw), vf, tappable_ ? t.accent : t.ink, 1,
           Qt::AlignRight);
}

QWidget* walletSectionLabel(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(fontPx(13, 700));
  l->setContentsMargins(4, 10, 0, 2);
  QPalette p = l->palette();
  // The colour is copied into the palette when the label is built, unlike in the painted cards,
  // which read the theme at each paint.
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  return l;
}

}  // namespace qirvane
