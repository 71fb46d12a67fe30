/*
 * Paints one customer's balance from a live summary. The watch replaces summary_, and the caption,
 * amount, colours and figures are worked out from it again on each call, so nothing derived is
 * cached. The height and the painting both depend on how many figures figures() returns, three,
 * one or none, so a change to that list or to the spacing has to be made in contentHeight() and
 * paintEvent() together.
 */
#include "features/common/people/party_balance_card.h"

#include <QPainter>

#include <cstdlib>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;

PartyBalanceCardStyle& PartyBalanceCard::style() {
  static PartyBalanceCardStyle s;
  return s;
}

PartyBalanceCard::PartyBalanceCard(ProviderContainer& container, QString partyId, QString currency, bool showAmounts,
                                   std::shared_ptr<Watch<CustomerHomeSummary>> summary, bool shopView, QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), showAmounts_(showAmounts), shopView_(shopView) {
  setObjectName(QStringLiteral("partyBalanceCard"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFixedHeight(contentHeight());
  // A summary passed in is used as it is and partyId is then not looked at; otherwise the card
  // opens its own query. The id is not kept, so a card stays with one customer.
  watch_ = summary ? std::move(summary)
                   : CustomerHomeQueries(container.read(dbProvider)).watchCustomerHomeSummary(partyId);
  watch_->listen(this, [this](const CustomerHomeSummary& s) {
    summary_ = s;
    // A new summary can add or remove the figures row, so the height is set again before the
    // repaint.
    setFixedHeight(contentHeight());
    update();
  });
}

QString PartyBalanceCard::caption() const {
  const Strings& s = currentStrings();
  const qint64 b = summary_.balancePaisa;
  return b == 0 ? s[Txt::navSettled] : b > 0 ? s[Txt::remaining] : s[Txt::youWillGive];
}

QString PartyBalanceCard::countText() const {
  if (summary_.khataCount <= 0) return {};
  const Strings& s = currentStrings();
  return QString::number(summary_.khataCount) + QLatin1Char(' ') + (summary_.khataCount == 1 ? s[Txt::accountOne] : s[Txt::accounts]);
}

QString PartyBalanceCard::amountText() const {
  // The sign is dropped because the caption already tells who owes whom.
  return showAmounts_ ? formatPaisa(std::llabs(summary_.balancePaisa), currency_) : QStringLiteral("—");
}

QColor PartyBalanceCard::amountColor() const {
  const qint64 b = summary_.balancePaisa;
  if (!showAmounts_) return sky().muted;
  if (b == 0) return money().zero;
  // The same balance has opposite colours for the two sides: +500 is positive in the shop view and
  // negative in the other, while -500 is the reverse.
  return (b > 0) == shopView_ ? money().positive : money().negative;
}

QList<PartyBalanceCard::Figure> PartyBalanceCard::figures() const {
  if (!showAmounts_) return {};
  const qint64 b = summary_.balancePaisa, p = summary_.receivedPaisa, l = summary_.overduePaisa;
  const QString paid = currentStrings()[Txt::paid];
  if (b > 0) {
    // The sale is what is left plus what was paid: 300 left and 200 received show a sale of 500.
    // Late turns to the negative colour from 1 paisa.
    return {{QStringLiteral("outlined/wallet"), QStringLiteral("Sale"), b + p, sky().ink},
            {QStringLiteral("round/check"), paid, p, money().positive},
            {QStringLiteral("outlined/info"), QStringLiteral("Late"), l, l >= 1 ? money().negative : money().zero}};
  }
  // With nothing left to pay, only a received amount is worth a row; without one the card ends
  // below the balance.
  if (p > 0) return {{QStringLiteral("round/check"), paid, p, money().positive}};
  return {};
}

int PartyBalanceCard::contentHeight() const {
  const auto& st = style();
  // 20 and 40 are the heights of the caption and amount lines in paintEvent(). With the default
  // style the card is 108 high without figures, 165 with one and 169 with three.
  int h = st.padding + 20 + st.amountGap + 40;
  const auto f = figures();
  if (f.size() == 3) h += st.figuresGapAbove + 1 + st.figuresGapBelow + st.ruleHeight;
  else if (f.size() == 1) h += st.paidGapAbove + 1 + st.paidGapBelow + st.ruleHeight;
  return h + st.padding + 8;  // 8: room for the shadow around the card
}

QSize PartyBalanceCard::sizeHint() const { return {360, contentHeight()}; }

void PartyBalanceCard::paintEvent(QPaintEvent*) {
  const auto& st = style();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The 2 above and 6 below are the 8 that contentHeight() adds; the larger part is below because
  // the shadow is shifted down by 3.
  const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -6);
  if (sky().brightness == Brightness::light)
    controls::paintShadow(&p, card, st.radius, controls::withAlpha(sky().shadow, st.shadowOpacity), QPointF(0, 3),
                          st.shadowBlur);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().card);
  // Half a pixel inwards keeps the one-pixel outline sharp and inside the card.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), st.radius, st.radius);

  const qreal x = card.left() + st.padding, w = card.width() - 2 * st.padding;
  qreal y = card.top() + st.padding;
  const QString count = countText();
  const qreal countW = count.isEmpty() ? 0 : controls::textWidth(count, fontPx(st.countSize)) + 2;
  controls::drawText(&p, QRectF(x, y, w - countW - 8, 20), caption(), fontPx(st.captionSize), sky().muted);
  if (!count.isEmpty())
    controls::drawText(&p, QRectF(x + w - countW, y, countW, 20), count, fontPx(st.countSize), sky().muted, 1,
                       Qt::AlignTrailing);
  y += 20 + st.amountGap;
  QFont amountFont = fontPx(st.amountSize, st.amountWeight);
  const QString amount = amountText();
  const qreal natural = controls::textWidth(amount, amountFont);
  // A long amount is shrunk to the width instead of cut: 400 wide at size 30 in a space of 300
  // gives size 22. It never goes below 8.
  if (natural > w) amountFont.setPixelSize(std::max(8, int(st.amountSize * w / natural)));
  controls::drawText(&p, QRectF(x, y, w, 40), amount, amountFont, amountColor());
  y += 40;

  const auto f = figures();
  if (f.isEmpty()) return;
  y += f.size() == 3 ? st.figuresGapAbove : st.paidGapAbove;
  p.setPen(QPen(sky().line, 1));
  p.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
  y += 1 + (f.size() == 3 ? st.figuresGapBelow : st.paidGapBelow);
  const qreal cellW = f.size() == 3 ? w / 3 : w;
  for (int i = 0; i < f.size(); ++i) {
    // Cells after the first start further in to leave room for their divider. With w at 300 and an
    // indent of 12, the first cell has 96 for its text and the others 84.
    const qreal cx = x + i * cellW + (i > 0 ? st.figureIndent : 0);
    const qreal cw = cellW - (i > 0 ? st.figureIndent : 0) - 4;
    if (i > 0) {
      p.setPen(QPen(sky().line, 1));
      p.drawLine(QPointF(x + i * cellW + 0.5, y), QPointF(x + i * cellW + 0.5, y + st.ruleHeight));
    }
    IconRegistry::paint(&p, QRectF(cx, y, st.iconSize, 16), f[i].icon, st.iconSize, f[i].color);
    controls::drawText(&p, QRectF(cx + st.iconSize + 4, y, cw - st.iconSize - 4, 16), f[i].caption,
                       fontPx(st.figureCaptionSize), sky().muted);
    QFont valueFont = fontPx(st.figureAmountSize, st.figureAmountWeight);
    const QString value = formatPaisa(f[i].paisa, currency_);
    const qreal vw = controls::textWidth(value, valueFont);
    // Each value shrinks by itself, so the figures in one row can differ in size.
    if (vw > cw) valueFont.setPixelSize(std::max(7, int(st.figureAmountSize * cw / vw)));
    controls::drawText(&p, QRectF(cx, y + 16, cw, 18), value, valueFont, f[i].color);
  }
}

}  // namespace qirvane
