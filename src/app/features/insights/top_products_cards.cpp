/*
 * Draws the widgets of a product ranking by hand with QPainter: a metric pill, a gradient card of
 * profit leaders, a three-column podium, a legend of share chips and a long ranked list. Data
 * enters through each widget's set(), which stores it and schedules a repaint; paintEvent then
 * derives geometry, shares and texts afresh. Geometry that matters twice sits in one helper, so
 * clicks land on what was painted and heights match the layout. In the card, podium and list, a
 * left release goes through productAt() to onOpen, and a row without a product id opens nothing.
 * Their growth comes from TopGrow objects started by the first showEvent.
 */
#include "features/insights/top_products_cards.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/insights/top_products_logic.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
const QColor kPaleGold(0xFD, 0xE6, 0x8A);

// The colour is taken by value, so changing its alpha leaves the caller's theme colour as it was.
QColor topAlpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

// Text too wide for the rectangle is cut with an ellipsis instead of spilling into its neighbours.
// The width is floored at 0 because callers subtract paddings and can arrive at a negative one on
// a narrow widget.
void topText(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& f, const QColor& c) {
  p.setFont(f);
  p.setPen(c);
  p.drawText(r, flags, QFontMetricsF(f).elidedText(text, Qt::ElideRight, std::max<qreal>(0, r.width())));
}

// Up to two lines of a name, the second cut with an ellipsis.
void topTwoLines(QPainter& p, const QRectF& r, int align, const QString& text, const QFont& f, const QColor& c) {
  const QFontMetricsF fm(f);
  p.setFont(f);
  p.setPen(c);
  // A name that fits, and also an empty one, is drawn as a single line centred in the whole
  // rectangle; the code below can therefore count on text that is too wide.
  if (fm.horizontalAdvance(text) <= r.width()) {
    p.drawText(r, align | Qt::AlignVCenter, text);
    return;
  }
  // Finds the longest prefix that fits by dropping one character at a time, and stops at one
  // character so that the loop ends even at zero width.
  int cut = int(text.size());
  while (cut > 1 && fm.horizontalAdvance(text.left(cut)) > r.width()) --cut;
  // Breaks at the last space inside the fitting prefix. The test is > 0, not >= 0, because a space
  // at index 0 would leave the first line empty. A single long word has no such space and is split
  // at the character where it stops fitting.
  const int space = int(text.left(cut).lastIndexOf(QLatin1Char(' ')));
  if (space > 0) cut = space;
  const qreal lh = fm.height();
  // The two lines meet at the rectangle's vertical centre: one line height above it, one below. A
  // rectangle lower than two lines is overdrawn at top and bottom equally.
  const qreal top = r.center().y() - lh;
  p.drawText(QRectF(r.left(), top, r.width(), lh), align | Qt::AlignVCenter, text.left(cut).trimmed());
  p.drawText(QRectF(r.left(), top + lh, r.width(), lh), align | Qt::AlignVCenter,
             fm.elidedText(text.mid(cut).trimmed(), Qt::ElideRight, r.width()));
}

// The explicit template argument lets the integer bounds 0 and 1 convert to qreal; without it
// std::clamp could not deduce one type.
qreal topClamp01(qreal v) { return std::clamp<qreal>(v, 0, 1); }
}  // namespace

// ---- pill ----

TopMetricPill::TopMetricPill(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setObjectName(QStringLiteral("topMetricPill"));
  // Fixed in both directions, so a layout gives the pill exactly its sizeHint().
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TopMetricPill::sizeHint() const {
  // The 20 extra pixels are the 8 of padding on each side in paintEvent plus 4 spare, which also
  // absorb the fraction lost in the int conversion. Without the spare the text could be elided
  // inside its own pill. The height of 22 is twice the corner radius of 11, which makes the ends
  // round.
  return {int(QFontMetricsF(walletFont(11, 700)).horizontalAdvance(text_)) + 20, 22};
}

void TopMetricPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(topAlpha(sky().primary, 0.12));
  p.drawRoundedRect(QRectF(rect()), 11, 11);
  topText(p, QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter, text_, walletFont(11, 700), sky().primary);
}

// ---- one growth animation ----

TopGrow::TopGrow(int ms, QWidget* owner) : QObject(owner), anim_(new QVariantAnimation(this)) {
  // Runs t_ from 0 to 1 over ms milliseconds, fast at first and slowing at the end. The owner is
  // also the QObject parent, so this object and its connection go away with the widget that the
  // lambda repaints; it must not be null.
  anim_->setDuration(ms);
  anim_->setStartValue(0.0);
  anim_->setEndValue(1.0);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this, owner](const QVariant& v) {
    t_ = v.toReal();
    owner->update();
  });
}

void TopGrow::startOnce() {
  // showEvent comes again whenever the widget is hidden and shown, so the flag keeps the growth
  // from replaying.
  if (started_) return;
  started_ = true;
  if (insightReducedMotion()) {
    // With reduced motion the final value is set at once. No update() is asked for, because the
    // callers here are showEvent handlers and a paint follows them.
    t_ = 1;
    return;
  }
  anim_->start();
}

// ---- profit leaders ----

namespace {
// Vertical measures shared by heightForWidth(), the row rectangles and paintEvent. kEarnRail
// covers everything under the first row: a gap of 8, then the caption 10 below the rail's top and
// 18 high, 36 of the 40 pixels. Change a value here, not in one of the users, or rows and clicks
// drift apart.
constexpr qreal kEarnPad = 16;
constexpr qreal kEarnHead = 28;
constexpr qreal kEarnFirst = 64;
constexpr qreal kEarnRail = 40;
constexpr qreal kEarnRow = 42;
}  // namespace

TopEarnerCard::TopEarnerCard(QWidget* parent)
    : QWidget(parent), amount_(new AnimatedAmount(0, 17, Qt::white, this)), ring_(new TopGrow(900, this)), rail_(new TopGrow(750, this)) {
  setObjectName(QStringLiteral("topEarnerCard"));
  setMouseTracking(true);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask for heightForWidth() only when the size policy carries this flag.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void TopEarnerCard::set(const QList<TopProduct>& leaders, qint64 totalProfit, const QString& currency) {
  leaders_ = leaders;
  total_ = totalProfit;
  currency_ = currency;
  amount_->setCurrency(currency);
  amount_->setColor(Qt::white);
  // The first leader's profit is shown by a child widget that paints itself over the card;
  // paintEvent draws the other leaders' amounts and keeps this one's place free.
  amount_->setAmount(leaders.isEmpty() ? 0 : leaders.first().profitPaisa);
  // The height depends on the number of leaders, so the layout has to ask again.
  updateGeometry();
  // The amount's width and the room for the chevron depend on the new data, and no real resize
  // need follow, so the child is placed here by hand. This works with a null event only as long as
  // resizeEvent() leaves its argument unused.
  resizeEvent(nullptr);
  update();
}

QList<int> TopEarnerCard::shares() const {
  QList<int> out;
  // Uses the same topLeaderShare() call as paintEvent, so these are the percentages printed on the
  // card, in leader order.
  for (const TopProduct& l : leaders_) out << topLeaderShare(l.profitPaisa, total_);
  return out;
}

int TopEarnerCard::heightForWidth(int) const {
  // One leader gives 32 + 28 + 12 + 64 + 40 = 176 pixels, and so does an empty list. Three leaders
  // add 11 for the divider gap and 2 rows of 42, which makes 271.
  qreal h = kEarnPad * 2 + kEarnHead + 12 + kEarnFirst + kEarnRail;
  if (leaders_.size() > 1) h += 11 + kEarnRow * (leaders_.size() - 1);
  return int(std::ceil(h));
}

QRectF TopEarnerCard::firstRowRect() const { return QRectF(kEarnPad, kEarnPad + kEarnHead + 12, width() - 2 * kEarnPad, kEarnFirst); }

QRectF TopEarnerCard::furtherRowRect(int i) const {
  // Index 0 is the tall first row, so i starts at 1 here. The first further row begins at 16 + 28
  // + 12 + 64 + 40 + 11 = 171 and the next at 213, which ends at 255 and leaves the bottom padding
  // of 16.
  const qreal top = kEarnPad + kEarnHead + 12 + kEarnFirst + kEarnRail + 11;
  return QRectF(kEarnPad, top + kEarnRow * (i - 1), width() - 2 * kEarnPad, kEarnRow);
}

std::optional<QString> TopEarnerCard::productAt(const QPoint& pos) const {
  for (int i = 0; i < leaders_.size(); ++i) {
    const QRectF r = i == 0 ? firstRowRect() : furtherRowRect(i);
    // An empty result has two causes: the point hit no row, or it hit a row whose product id is
    // itself empty. Callers treat both as nothing to open.
    if (r.contains(pos)) return leaders_[i].productId;
  }
  return std::nullopt;
}

void TopEarnerCard::resizeEvent(QResizeEvent*) {
  const QRectF r = firstRowRect();
  // Must agree with the chevron width in paintEvent, which draws the arrow under the same
  // condition.
  const int chevron = !leaders_.isEmpty() && leaders_.first().productId ? 20 : 0;
  // The amount may take at most a 2.6th of the row, so a very large profit cannot squeeze out the
  // name. On a card 360 wide the row is 328 and the limit 126.
  const int w = std::min(amount_->sizeHint().width() + 6, int(r.width() / 2.6));
  amount_->setGeometry(int(r.right()) - chevron - w, int(r.top()) + 6, w, 26);
  amount_->setLayoutDirection(Qt::RightToLeft);
}

void TopEarnerCard::showEvent(QShowEvent*) {
  ring_->startOnce();
  rail_->startOnce();
}

void TopEarnerCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The place of release decides, not that of the press, so letting go outside the rows cancels
  // the tap.
  if (const auto id = productAt(e->position().toPoint()); id && onOpen) onOpen(*id);
}

void TopEarnerCard::paintEvent(QPaintEvent*) {
  // Needed before leaders_.first() below, which must not be called on an empty list.
  if (leaders_.isEmpty()) return;
  const Strings& s = currentStrings();
  const bool dark = sky().brightness == Brightness::dark;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = money().positive;
  QLinearGradient g(0, 0, width(), height());
  // The darker() factors are percentages: 125 divides the brightness by 1.25, 300 by 3. The dark
  // theme starts deeper, and white text sits on the gradient in both.
  g.setColorAt(0, dark ? base.darker(190) : base.darker(125));
  g.setColorAt(1, dark ? base.darker(300) : base.darker(185));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(rect()), 20, 20);

  // Head: badge and "Top n".
  const QFont badgeFont = walletFont(12, 800);
  const QString earns = keyedText(s, "tpEarnsMost", "");
  // The 40 pixels are 30 for the icon side, 8 at the right and 2 spare. The badge stops at 70% of
  // the card so that the "Top n" text keeps some room beside it.
  const qreal bw = QFontMetricsF(badgeFont).horizontalAdvance(earns) + 40;
  const QRectF badge(kEarnPad, kEarnPad, std::min<qreal>(bw, width() * 0.7), kEarnHead);
  p.setBrush(topAlpha(Qt::white, 0.16));
  p.drawRoundedRect(badge, 14, 14);
  p.drawPixmap(QPointF(badge.left() + 8, badge.center().y() - 8),
               IconRegistry::pixmap(QStringLiteral("outlined/workspace_premium"), 16, kPaleGold, devicePixelRatioF()));
  topText(p, badge.adjusted(30, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, earns, badgeFont, Qt::white);
  if (leaders_.size() > 1) {
    const QString topN = keyedText(s, "tpTopN", "{n}").replace(QStringLiteral("{n}"), QString::number(leaders_.size()));
    topText(p, QRectF(badge.right() + 8, kEarnPad, width() - kEarnPad - badge.right() - 8, kEarnHead), Qt::AlignRight | Qt::AlignVCenter,
            topN, walletFont(12, 700), topAlpha(Qt::white, 0.85));
  }

  // The first leader: ring, name and sold line, profit.
  const TopProduct& first = leaders_.first();
  const int share = topLeaderShare(first.profitPaisa, total_);
  const QRectF row = firstRowRect();
  const QRectF ring(row.left() + 4, row.center().y() - 26, 52, 52);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(topAlpha(Qt::white, 0.18), 5));
  p.drawEllipse(ring);
  // The clamp keeps a loss from sweeping backwards and a share above 100 from passing a full
  // circle. A share of 25 at the end of the animation gives 90 degrees.
  const qreal sweep = topClamp01(share / 100.0) * ring_->value() * 360.0;
  if (sweep > 0) {
    p.setPen(QPen(kPaleGold, 5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. Starting at
    // 90 * 16 with a negative span makes the ring fill clockwise from the top; 90 degrees become
    // -1440.
    p.drawArc(ring, 90 * 16, -int(sweep * 16));
  }
  topText(p, ring, Qt::AlignCenter, QString::number(share) + QLatin1Char('%'), walletFont(12.5, 800), Qt::white);
  const qreal chevron = first.productId ? 20 : 0;
  // Read from the child's actual geometry, so the name column ends before the amount wherever
  // resizeEvent() has put it.
  const qreal amountW = amount_->width() + 8;
  const QRectF mid(ring.right() + 12, row.top(), std::max<qreal>(0, row.right() - chevron - amountW - ring.right() - 16), row.height());
  QString sold = formatQty(first.qty);
  if (first.unit && !first.unit->isEmpty()) sold += QLatin1Char(' ') + *first.unit;
  sold += QStringLiteral(" \u00B7 ") + keyedText(s, "tpSold", "") + QLatin1Char(' ') + formatPaisa(first.revenuePaisa, currency_);
  // The lowest 22 pixels of the column are held back for the sold line, so a two-line name does
  // not run into it.
  topTwoLines(p, QRectF(mid.left(), mid.top() + 2, mid.width(), mid.height() - 22), Qt::AlignLeft, first.name, walletFont(14.5, 800),
              Qt::white);
  topText(p, QRectF(mid.left(), mid.bottom() - 20, mid.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, sold, walletFont(11.5, 500),
          topAlpha(Qt::white, 0.82));
  // The amount ends 32 pixels below the row's top, so the caption starts at 34. It reaches 40
  // pixels further left because the translated word can be wider than a short amount.
  topText(p, QRectF(row.right() - chevron - amountW - 40, row.top() + 34, amountW + 40, 18), Qt::AlignRight | Qt::AlignVCenter,
          keyedText(s, "tpRankProfit", ""), walletFont(11, 600), topAlpha(Qt::white, 0.8));
  if (chevron > 0)
    p.drawPixmap(QPointF(row.right() - 16, row.center().y() - 8),
                 IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 16, topAlpha(Qt::white, 0.85), devicePixelRatioF()));

  // The rail and "{pct}% of your profit".
  const qreal railTop = row.bottom() + 8;
  const QRectF rail(kEarnPad, railTop, width() - 2 * kEarnPad, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(topAlpha(Qt::white, 0.18));
  p.drawRoundedRect(rail, 3, 3);
  // Share times animation progress: 25% of a 300 pixel rail is 75, and 37.5 when the value is at
  // one half. Zero or a loss draws only the empty rail.
  const qreal fillW = rail.width() * topClamp01(share / 100.0) * rail_->value();
  if (fillW > 0) {
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rail.left(), rail.top(), fillW, rail.height()), 3, 3);
  }
  const QString of = keyedText(s, "tpOfProfit", "{pct}%").replace(QStringLiteral("{pct}"), QString::number(share));
  topText(p, QRectF(kEarnPad, railTop + 10, rail.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, of, walletFont(12, 600),
          topAlpha(Qt::white, 0.9));

  // A single leader has neither divider nor further rows, matching the height computed in
  // heightForWidth().
  if (leaders_.size() < 2) return;
  const qreal divider = row.bottom() + kEarnRail + 5;
  p.setPen(QPen(topAlpha(Qt::white, 0.2), 1));
  p.drawLine(QPointF(kEarnPad, divider), QPointF(width() - kEarnPad, divider));
  for (int i = 1; i < leaders_.size(); ++i) {
    const TopProduct& l = leaders_[i];
    const QRectF r = furtherRowRect(i);
    const int sh = topLeaderShare(l.profitPaisa, total_);
    const QRectF num(r.left(), r.center().y() - 11, 22, 22);
    // The divider's pen is still set on the first pass, and without this reset the circle would
    // get an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(topAlpha(Qt::white, 0.18));
    p.drawEllipse(num);
    topText(p, num, Qt::AlignCenter, QString::number(i + 1), walletFont(11, 800), Qt::white);
    const qreal chev = l.productId ? 20 : 0;
    const QFont af = walletFont(13, 800);
    const QString amount = formatPaisa(l.profitPaisa, currency_);
    // The same limit as for the first leader's amount; a longer one is elided by topText().
    const qreal aw = std::min<qreal>(QFontMetricsF(af).horizontalAdvance(amount) + 4, r.width() / 2.6);
    const QRectF right(r.right() - chev - aw, r.top() + 3, aw, r.height() - 6);
    topText(p, QRectF(right.left(), right.top(), aw, 19), Qt::AlignRight | Qt::AlignVCenter, amount, af, Qt::white);
    topText(p, QRectF(right.left(), right.top() + 19, aw, 16), Qt::AlignRight | Qt::AlignVCenter, QString::number(sh) + QLatin1Char('%'),
            walletFont(11, 600), topAlpha(Qt::white, 0.8));
    const QRectF name(num.right() + 10, r.top() + 4, std::max<qreal>(0, right.left() - num.right() - 20), 18);
    topText(p, name, Qt::AlignLeft | Qt::AlignVCenter, l.name, walletFont(13, 700), Qt::white);
    const QRectF bar(name.left(), name.bottom() + 7, name.width(), 4);
    p.setPen(Qt::NoPen);
    p.setBrush(topAlpha(Qt::white, 0.14));
    p.drawRoundedRect(bar, 2, 2);
    // Further rows share the rail's animation, so all bars of the card grow together.
    const qreal bw2 = bar.width() * topClamp01(sh / 100.0) * rail_->value();
    if (bw2 > 0) {
      p.setBrush(topAlpha(Qt::white, 0.8));
      p.drawRoundedRect(QRectF(bar.left(), bar.top(), bw2, bar.height()), 2, 2);
    }
    if (chev > 0)
      p.drawPixmap(QPointF(r.right() - 16, r.center().y() - 8),
                   IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 16, topAlpha(Qt::white, 0.8), devicePixelRatioF()));
  }
}

// ---- podium ----

TopPodium::TopPodium(QWidget* parent) : QWidget(parent), grow_(new TopGrow(650, this)) {
  setObjectName(QStringLiteral("topPodium"));
  // Room for the tallest column: block 58, value 24, name 38, gap 6 and disc 36 make 162, which
  // leaves 34 above.
  setMinimumHeight(196);
}

void TopPodium::set(const QList<TopProduct>& rows, TopRank rank, const QString& currency) {
  // mid() accepts a shorter list, so one or two products pass through unchanged. The limit of
  // three also bounds the indexing of heights and medals in paintEvent.
  rows_ = rows.mid(0, 3);
  rank_ = rank;
  currency_ = currency;
  update();
}

QList<int> TopPodium::columnOrder() const {
  QList<int> order;
  // Gives row positions from left to right: 1, 0, 2 for three products, which puts the winner in
  // the middle; 1, 0 for two; 0 for one.
  if (rows_.size() >= 2) order << 1;
  if (!rows_.isEmpty()) order << 0;
  if (rows_.size() >= 3) order << 2;
  return order;
}

std::optional<QString> TopPodium::productAt(const QPoint& pos) const {
  const QList<int> order = columnOrder();
  if (order.isEmpty() || !rect().contains(pos)) return std::nullopt;
  // Maps the x position to a column: at width 300 with three columns, x = 150 gives 1, and
  // order[1] is row 0, the winner. The max() avoids a division by zero and the clamp keeps the
  // index valid. The full column height counts as a hit, not just the block.
  const int col = std::clamp(int(pos.x() * order.size() / std::max(1, width())), 0, int(order.size()) - 1);
  return rows_[order[col]].productId;
}

void TopPodium::showEvent(QShowEvent*) { grow_->startOnce(); }

void TopPodium::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (const auto id = productAt(e->position().toPoint()); id && onOpen) onOpen(*id);
}

void TopPodium::paintEvent(QPaintEvent*) {
  const QList<int> order = columnOrder();
  if (order.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal colW = qreal(width()) / order.size();
  static const qreal heights[] = {58, 42, 32};
  // At least 8% of the height is painted from the first frame, so the tallest block begins at
  // about 4.6 pixels instead of nothing.
  const qreal growth = std::max<qreal>(0.08, grow_->value());
  for (int c = 0; c < order.size(); ++c) {
    // c is the place on screen and pos the rank. Heights, medal, disc size and number go by pos;
    // only x goes by c.
    const int pos = order[c];
    const TopProduct& row = rows_[pos];
    // Dereferenced without a check, so this relies on a medal colour for positions 0 to 2. The
    // longer list uses value_or() instead.
    const QColor medal = *topMedalColor(pos);
    const qreal x = c * colW + 6;
    const qreal w = colW - 12;
    const qreal blockH = heights[pos] * growth;
    const QRectF block(x, height() - blockH, w, blockH);
    QLinearGradient g(block.topLeft(), block.bottomLeft());
    g.setColorAt(0, topAlpha(medal, 0.85));
    g.setColorAt(1, topAlpha(medal, 0.25));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    QPainterPath path;
    path.addRoundedRect(block, 10, 10);
    p.drawPath(path);
    // Value, name and disc, upwards from the block.
    const qreal valueTop = block.top() - 24;
    const QString value = topValueWord(rank_, topValueOf(rank_, row), currency_, row.unit);
    QFont vf = walletFont(13, 800);
    const qreal vw = QFontMetricsF(vf).horizontalAdvance(value);
    // Shrinks the font in proportion before anything is cut: a value 130 wide in a column of 104
    // is scaled by 0.8. Below 9 pixels it shrinks no further and topText() elides the rest.
    if (vw > w) vf.setPixelSize(std::max(9, int(vf.pixelSize() * w / vw)));
    topText(p, QRectF(x, valueTop, w, 20), Qt::AlignCenter, value, vf, topValueColor(rank_, topValueOf(rank_, row)));
    const QRectF name(x, valueTop - 38, w, 36);
    topTwoLines(p, name, Qt::AlignHCenter, row.name, walletFont(12.5, 700), sky().ink);
    const qreal d = pos == 0 ? 36 : 28;
    const QRectF disc(x + w / 2 - d / 2, name.top() - d - 6, d, d);
    p.setPen(Qt::NoPen);
    p.setBrush(medal);
    p.drawEllipse(disc);
    topText(p, disc, Qt::AlignCenter, QString::number(pos + 1), walletFont(pos == 0 ? 16 : 13, 800), Qt::white);
  }
}

// ---- share legend ----

TopShareLegend::TopShareLegend(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("topShareLegend"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void TopShareLegend::set(const QList<InsightSlice>& slices, qint64 total) {
  slices_ = slices;
  total_ = total;
  // Other labels can wrap into a different number of lines, so the height has to be asked for
  // again.
  updateGeometry();
  update();
}

QStringList TopShareLegend::chipTexts() const {
  QStringList out;
  for (const InsightSlice& sl : slices_) out << sl.label + QLatin1Char(' ') + QString::number(topSlicePercent(sl.paisa, total_)) + QLatin1Char('%');
  return out;
}

// Flows the chips from left to right and returns one rectangle per slice, in slice order. Both
// heightForWidth() and paintEvent use it, so the reserved height fits the painted wrapping.
QList<QRectF> TopShareLegend::place(int width) const {
  QList<QRectF> out;
  const QFontMetricsF fm(walletFont(11.5, 600));
  qreal x = 0, y = 0;
  for (const InsightSlice& sl : slices_) {
    const QString pct = QString::number(topSlicePercent(sl.paisa, total_)) + QLatin1Char('%');
    const qreal labelW = std::min<qreal>(fm.horizontalAdvance(sl.label), 120);
    // The parts are 22 for the dot, the label up to 120, a gap of 6, the percentage and 10 at the
    // end. No chip gets wider than the legend itself.
    const qreal w = std::min<qreal>(22 + labelW + 6 + fm.horizontalAdvance(pct) + 10, width);
    // The x > 0 test keeps a chip that starts a line on that line, so no empty line arises. At
    // width 200, chips of 110 and 100 wrap: the second would span 116 to 216, so it moves to y =
    // 32.
    if (x > 0 && x + w > width) {
      x = 0;
      y += 32;
    }
    out << QRectF(x, y, w, 26);
    x += w + 6;
  }
  return out;
}

int TopShareLegend::heightForWidth(int w) const {
  const QList<QRectF> r = place(w);
  // Lines only move downwards, so the last chip has the lowest edge. Two lines give 32 + 26 + 2 =
  // 60; no slices give 0.
  return r.isEmpty() ? 0 : int(r.last().bottom()) + 2;
}

void TopShareLegend::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QList<QRectF> rects = place(width());
  const QFont f = walletFont(11.5, 600);
  const QFontMetricsF fm(f);
  for (int i = 0; i < slices_.size(); ++i) {
    // Indexing by slice is valid because place() emits exactly one rectangle for each.
    const QRectF r = rects[i];
    p.setPen(Qt::NoPen);
    p.setBrush(sky().fill);
    p.drawRoundedRect(r, 13, 13);
    p.setBrush(slices_[i].color);
    p.drawEllipse(QPointF(r.left() + 12, r.center().y()), 4.5, 4.5);
    const QString pct = QString::number(topSlicePercent(slices_[i].paisa, total_)) + QLatin1Char('%');
    const qreal pw = fm.horizontalAdvance(pct);
    topText(p, QRectF(r.right() - 8 - pw, r.top(), pw, r.height()), Qt::AlignRight | Qt::AlignVCenter, pct, walletFont(11.5, 800), sky().ink);
    // After the paddings and the percentage are taken off, an uncapped chip leaves the label its
    // measured width plus 2. Longer labels are elided.
    topText(p, QRectF(r.left() + 22, r.top(), r.width() - 22 - pw - 14, r.height()), Qt::AlignLeft | Qt::AlignVCenter, slices_[i].label, f,
            sky().muted);
  }
}

// ---- every product ----

TopRankList::TopRankList(QWidget* parent) : QWidget(parent), grow_(new TopGrow(600, this)) {
  setObjectName(QStringLiteral("topRankList"));
  // Move events must arrive without a pressed button for the hand cursor in mouseMoveEvent to
  // work.
  setMouseTracking(true);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void TopRankList::set(const QList<TopProduct>& rows, TopRank rank, const QString& currency) {
  rows_ = rows;
  rank_ = rank;
  currency_ = currency;
  // Starting from 0 means that a list with nothing but losses keeps max_ at 0, which fill() treats
  // as no bar at all.
  max_ = 0;
  for (const TopProduct& r : rows_) max_ = std::max(max_, topValueOf(rank_, r));
  // Rows are painted, not child widgets, so the height must be set again whenever the data
  // changes.
  setFixedHeight(heightForWidth(width()));
  update();
}

QString TopRankList::subLine(int i) const {
  const Strings& s = currentStrings();
  const TopProduct& r = rows_[i];
  QStringList parts;
  // The figure the list is ranked by already stands large at the right, so each test leaves out
  // that one and the line shows the other two. Ranked by quantity, it reads revenue, then profit.
  if (rank_ != TopRank::money) parts << formatPaisa(r.revenuePaisa, currency_);
  if (rank_ != TopRank::qty) {
    QString q = formatQty(r.qty);
    if (r.unit && !r.unit->isEmpty()) q += QLatin1Char(' ') + *r.unit;
    parts << q;
  }
  if (rank_ != TopRank::profit) parts << keyedText(s, "tpRankProfit", "") + QLatin1Char(' ') + formatPaisa(r.profitPaisa, currency_);
  return parts.join(QStringLiteral(" \u00B7 "));
}

qreal TopRankList::fill(int i) const {
  if (max_ <= 0) return 0;
  // A loss is drawn by its size: with a best value of 200, -50 fills a quarter. A loss larger than
  // the best value stops at a full bar.
  return topClamp01(std::abs(double(topValueOf(rank_, rows_[i]))) / double(max_));
}

std::optional<QString> TopRankList::productAt(const QPoint& pos) const {
  // Rules out negative y first, since integer division rounds towards zero and a point just above
  // the list would otherwise count as row 0.
  if (!rect().contains(pos)) return std::nullopt;
  const int i = pos.y() / kRowHeight;
  if (i < 0 || i >= rows_.size()) return std::nullopt;
  return rows_[i].productId;
}

void TopRankList::showEvent(QShowEvent*) { grow_->startOnce(); }

void TopRankList::mouseMoveEvent(QMouseEvent* e) {
  setCursor(productAt(e->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TopRankList::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (const auto id = productAt(e->position().toPoint()); id && onOpen) onOpen(*id);
}

void TopRankList::paintEvent(QPaintEvent* e) {
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  // Only rows touching the exposed area are painted, which keeps scrolling a long list cheap. For
  // an empty list last is -1 and the loop does not run.
  const int first = std::max(0, e->rect().top() / kRowHeight);
  const int last = std::min(int(rows_.size()) - 1, e->rect().bottom() / kRowHeight);
  const QFont nameFont = walletFont(13.5, 700);
  const QFont subFont = walletFont(11.5);
  for (int i = first; i <= last; ++i) {
    const TopProduct& r = rows_[i];
    const QRectF row(0, i * kRowHeight, width(), kRowHeight);
    // Ranks without a medal colour fall back to the muted one.
    const QColor c = topMedalColor(i).value_or(t.muted);
    const QRectF badge(row.left(), row.top() + 10, 26, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(topAlpha(c, 0.16));
    p.drawRoundedRect(badge, 8, 8);
    topText(p, badge, Qt::AlignCenter, QString::number(i + 1), walletFont(12, 800), c);
    const qint64 v = topValueOf(rank_, r);
    const QString value = topValueWord(rank_, v, currency_, r.unit);
    const QFont vf = walletFont(13.5, 800);
    const qreal vw = std::min<qreal>(QFontMetricsF(vf).horizontalAdvance(value) + 4, row.width() / 2.5);
    topText(p, QRectF(row.right() - vw, row.top() + 10, vw, 22), Qt::AlignRight | Qt::AlignVCenter, value, vf, topValueColor(rank_, v));
    const qreal x = badge.right() + 10;
    const qreal textW = std::max<qreal>(0, row.right() - vw - 10 - x);
    QString manual;
    qreal manualW = 0;
    // Rows without a product id carry a chip after the name; these are also the rows that do not
    // react to a tap.
    if (!r.productId) {
      manual = keyedText(s, "tpManual", "");
      manualW = QFontMetricsF(walletFont(10, 700)).horizontalAdvance(manual) + 12;
    }
    // The name takes its natural width so that the chip follows it directly, but leaves space for
    // the chip. With textW 200 and a chip of 50 it gets at most 144, and the chip then ends
    // exactly at 200.
    const qreal nameW = std::min(QFontMetricsF(nameFont).horizontalAdvance(r.name) + 2, std::max<qreal>(0, textW - manualW - 6));
    topText(p, QRectF(x, row.top() + 8, nameW, 22), Qt::AlignLeft | Qt::AlignVCenter, r.name, nameFont, t.ink);
    // On a row too narrow for it the chip is dropped instead of running into the value.
    if (!manual.isEmpty() && textW > manualW) {
      const QRectF chip(x + nameW + 6, row.top() + 11, manualW, 16);
      p.setPen(Qt::NoPen);
      p.setBrush(t.fill);
      p.drawRoundedRect(chip, 8, 8);
      topText(p, chip, Qt::AlignCenter, manual, walletFont(10, 700), t.muted);
    }
    topText(p, QRectF(x, row.top() + 30, textW, 16), Qt::AlignLeft | Qt::AlignVCenter, subLine(i), subFont, t.muted);
    // The bar lies below all text, so it may run on to the right edge under the value.
    const QRectF bar(x, row.top() + 50, row.right() - x, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(bar, 2, 2);
    const qreal bw = bar.width() * fill(i) * grow_->value();
    if (bw > 0) {
      p.setBrush(topMedalColor(i).value_or(t.primary));
      p.drawRoundedRect(QRectF(bar.left(), bar.top(), bw, bar.height()), 2, 2);
    }
  }
}

}  // namespace qirvane
