/*
 * Paints the balance card by hand and handles clicks on its two header icons. contentHeight adds
 * up the header, amount, figures and footnote to fix the widget's height, and paintEvent walks
 * down the same parts with the same gaps, so a change of spacing must be made in both. The icon
 * areas come from eyeRect and infoRect, which painting, cursor and clicks share. The texts come
 * from amountText and statValueText, so what these return is what is drawn.
 */
#include "features/common/money/balance_hero_card.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "core/format/money_format.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;
using controls::withAlpha;

namespace {
const QString kHiddenAmount = QStringLiteral("\u2022  \u2022  \u2022");
const QString kNoAmount = QStringLiteral("\u2014");
constexpr int kHeaderHeight = 38;
constexpr int kAmountLine = 40;
constexpr int kStatLabel = 30;  // up to two lines
constexpr int kStatValue = 22;
constexpr int kFootLine = 28;   // up to two lines
}  // namespace

QString heroResolvedSign(const QString& sign, qint64 amountPaisa) {
  if (sign.isEmpty()) return {};
  QString s = sign;
  // A zero amount keeps the sign it was given.
  if (amountPaisa < 0) s = sign == u"+" ? QStringLiteral("-") : QStringLiteral("+");
  return s + QStringLiteral("  ");
}

BalanceHeroStyle& BalanceHeroCard::style() {
  // One instance serves all cards and can be changed through the reference. A card takes new sizes
  // at its next paint, but its fixed height is worked out again only in setOptions.
  static BalanceHeroStyle s;
  return s;
}

BalanceHeroCard::BalanceHeroCard(Options options, QWidget* parent) : QWidget(parent), o_(std::move(options)) {
  setObjectName(QStringLiteral("balanceHeroCard"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without tracking, moves arrive only while a button is held, and the cursor would not change on
  // hover.
  setMouseTracking(true);
  setFixedHeight(contentHeight());
}

void BalanceHeroCard::setOptions(Options options) {
  o_ = std::move(options);
  setFixedHeight(contentHeight());
  update();
}

QString BalanceHeroCard::amountText() const {
  // The order decides: hiding covers a status text as well, and a status text replaces the amount
  // even when there is one.
  if (o_.hidden) return kHiddenAmount;
  if (!o_.statusText.isEmpty()) return o_.statusText;
  if (!o_.amountPaisa) return kNoAmount;
  return formatPaisa(*o_.amountPaisa, o_.currency);
}

QString BalanceHeroCard::statValueText(int index) const {
  if (index < 0 || index >= o_.stats.size()) return {};
  const BalanceHeroStat& st = o_.stats[index];
  // Tested before hiding, unlike in amountText: a missing figure shows the dash even on a hidden
  // card.
  if (!st.amountPaisa) return kNoAmount;
  if (o_.hidden) return kHiddenAmount;
  // The prefix carries the direction, so only the size of the amount is formatted: sign "+" with
  // -500 gives "-", two spaces, then 500 formatted.
  return heroResolvedSign(st.sign, *st.amountPaisa) + formatPaisa(std::llabs(*st.amountPaisa), o_.currency);
}

int BalanceHeroCard::statsHeight() const {
  if (o_.stats.isEmpty()) return 0;
  // Gap, 1-pixel rule, gap, label, 4, value: with the default style 24 + 1 + 30 + 4 + 22 = 81.
  return 2 * style().ruleGap + 1 + kStatLabel + 4 + kStatValue;
}

int BalanceHeroCard::contentHeight() const {
  const auto& st = style();
  // With the default style a bare card is 18 + 38 + 8 + 40 + 18 + 10 = 132 high; figures add 81,
  // and a footnote adds 36 below figures or 40 without them.
  int h = st.padding + kHeaderHeight + st.amountGap + kAmountLine + statsHeight();
  if (!o_.footText.isEmpty()) h += (o_.stats.isEmpty() ? 4 : 0) + 8 + kFootLine;
  return h + st.padding + 10;  // 10: room for the shadow
}

QSize BalanceHeroCard::sizeHint() const { return {380, contentHeight()}; }

QRectF BalanceHeroCard::eyeRect() const {
  if (!o_.onToggleHidden) return {};
  const auto& st = style();
  // 5 is the card's side inset in paintEvent, and 8 lets the area reach into the padding. At width
  // 380 the eye spans 325 to 365.
  const qreal right = width() - 5 - st.padding + 8;
  return QRectF(right - st.eyeTarget, 2 + st.padding + (kHeaderHeight - st.eyeTarget) / 2.0, st.eyeTarget,
                st.eyeTarget);
}

QRectF BalanceHeroCard::infoRect() const {
  if (!o_.onInfo) return {};
  const auto& st = style();
  // The info icon ends where the eye begins, or takes the corner itself when there is no eye: 277
  // to 325 or 321 to 369 at width 380.
  const qreal right = o_.onToggleHidden ? eyeRect().left() : width() - 5 - st.padding + 12;
  return QRectF(right - st.tapTarget, 2 + st.padding + (kHeaderHeight - st.tapTarget) / 2.0, st.tapTarget,
                st.tapTarget);
}

void BalanceHeroCard::mouseMoveEvent(QMouseEvent* e) {
  const QPointF at = e->position();
  setCursor(eyeRect().contains(at) || infoRect().contains(at) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BalanceHeroCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPointF at = e->position();
  // Copies: a handler may replace the options.
  if (eyeRect().contains(at)) {
    if (auto fn = o_.onToggleHidden) fn();
  } else if (infoRect().contains(at)) {
    if (auto fn = o_.onInfo) fn();
  }
}

void BalanceHeroCard::paintEvent(QPaintEvent*) {
  const auto& st = style();
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The margins leave room for the shadow: 2 above and 8 below make the 10 in contentHeight. The 5
  // and 2 are repeated in eyeRect and infoRect, which must move with them.
  const QRectF card = QRectF(rect()).adjusted(5, 2, -5, -8);
  controls::paintShadow(&p, card, st.radius, withAlpha(t.brand, 0.22), QPointF(0, 4), 12);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(card, st.radius, st.radius);

  const QColor on = t.onBrand;
  const qreal x = card.left() + st.padding, w = card.width() - 2 * st.padding;
  qreal y = card.top() + st.padding;

  // Header: icon box, title, info and eye.
  p.setBrush(withAlpha(on, 0.16));
  p.drawRoundedRect(QRectF(x, y, st.iconBox, st.iconBox), 10, 10);
  if (!o_.icon.isEmpty())
    IconRegistry::paint(&p, QRectF(x, y, st.iconBox, st.iconBox), o_.icon, st.iconSize, on);
  // Ends up at the left edge of the leftmost icon. The info icon lies left of the eye, so it is
  // handled last.
  qreal titleRight = x + w;
  if (o_.onToggleHidden) {
    const QRectF r = eyeRect();
    IconRegistry::paint(&p, r, o_.hidden ? QStringLiteral("outlined/visibility_off")
                                         : QStringLiteral("outlined/visibility"),
                        20, on);
    titleRight = r.left();
  }
  if (o_.onInfo) {
    const QRectF r = infoRect();
    IconRegistry::paint(&p, r, QStringLiteral("outlined/info"), 20, on);
    titleRight = r.left();
  }
  controls::drawText(&p, QRectF(x + st.iconBox + 10, y, titleRight - x - st.iconBox - 14, st.iconBox), o_.title,
                     fontPx(st.titleSize, 700), on);
  y += kHeaderHeight + st.amountGap;

  // The amount, scaled down to fit beside the side text.
  QFont amountFont = fontPx(amountFontSize(), 800);
  amountFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
  const QString amount = amountText();
  const QFont sideFont = fontPx(st.sideSize, 600);
  const qreal sideW = showsSideText() ? controls::textWidth(o_.sideText, sideFont) + 2 : 0;
  const qreal room = w - (sideW > 0 ? sideW + 8 : 0);
  const qreal natural = controls::textWidth(amount, amountFont);
  // Shrinks in proportion, to no less than 8 pixels: a text 400 wide at size 30 in a room of 300
  // gets size 22. Without room the size is left alone.
  if (natural > room && room > 0)
    amountFont.setPixelSize(std::max(8, int(amountFontSize() * room / natural)));
  const QSizeF used = controls::drawText(&p, QRectF(x, y, room, kAmountLine), amount, amountFont, on);
  if (sideW > 0)
    controls::drawText(&p, QRectF(x + std::min(room, used.width()) + 8, y + 4, sideW, kAmountLine - 4), o_.sideText,
                       sideFont, on);
  y += kAmountLine;

  // Figures in equal cells between thin rules.
  if (!o_.stats.isEmpty()) {
    y += st.ruleGap;
    p.setPen(QPen(withAlpha(on, 0.18), 1));
    p.drawLine(QPointF(x, y + 0.5), QPointF(x + w, y + 0.5));
    y += 1 + st.ruleGap;
    const int n = int(o_.stats.size());
    const qreal gap = n <= 2 ? 12 : 8;
    // Between two cells lie a gap, a 1-pixel rule and a gap. At width 380 w is 334, so three cells
    // get (334 - 2 * 17) / 3 = 100 each, starting at 0, 117 and 234 from x.
    const qreal cellW = (w - (n - 1) * (2 * gap + 1)) / n;
    const qreal cellH = kStatLabel + 4 + kStatValue;
    for (int i = 0; i < n; ++i) {
      const qreal cx = x + i * (cellW + 2 * gap + 1);
      if (i > 0) {
        p.setPen(QPen(withAlpha(on, 0.18), 1));
        p.drawLine(QPointF(cx - gap - 0.5, y), QPointF(cx - gap - 0.5, y + cellH));
      }
      const BalanceHeroStat& s = o_.stats[i];
      if (!s.icon.isEmpty()) IconRegistry::paint(&p, QRectF(cx, y + 1, st.statIcon, 14), s.icon, st.statIcon, on);
      controls::drawText(&p, QRectF(cx + st.statIcon + 5, y, cellW - st.statIcon - 5, kStatLabel), s.label,
                         fontPx(st.statLabelSize), withAlpha(on, 0.8), 2, Qt::AlignLeading, 1.2);
      QFont valueFont = fontPx(st.statValueSize, 800);
      const QString value = statValueText(i);
      const qreal vw = controls::textWidth(value, valueFont);
      // Each figure shrinks on its own, to no less than 7 pixels, so neighbours can differ in
      // size.
      if (vw > cellW) valueFont.setPixelSize(std::max(7, int(st.statValueSize * cellW / vw)));
      controls::drawText(&p, QRectF(cx, y + kStatLabel + 4, cellW, kStatValue), value, valueFont, on);
    }
    y += cellH;
  }

  if (!o_.footText.isEmpty()) {
    // The same 4 and 8 as in contentHeight; without figures the footnote stands a little further
    // from the amount.
    y += (o_.stats.isEmpty() ? 4 : 0) + 8;
    const QString icon = o_.footIcon.isEmpty() ? QStringLiteral("round/tune") : o_.footIcon;
    IconRegistry::paint(&p, QRectF(x, y + 1, 12, 12), icon, 12, withAlpha(on, 0.85));
    controls::drawText(&p, QRectF(x + 17, y, w - 17, kFootLine), o_.footText, fontPx(st.footSize), on, 2,
                       Qt::AlignLeading, 1.25);
  }
}

}  // namespace qirvane
