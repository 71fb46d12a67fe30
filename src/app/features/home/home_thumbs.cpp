/*
 * Draws a home layout as a small phone picture in two stages. HomeLayoutThumb builds a hidden page
 * at phone width with real group cards and a painted ghost for every other kind of block, then
 * renders that page, scaled down, into a cached pixmap. Later paints reuse the pixmap until the
 * palette or the language changes. The rounded clip, the canvas colour and the menu strip are
 * painted each time around the cached picture.
 */
#include "features/home/home_thumbs.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "features/home/home_group_card.h"

namespace qirvane {

namespace {

// The sizes are in the page's own units, before the thumbnail scales them. ghostHeight and
// paintEvent both rely on them, and the painting also repeats some offsets as plain numbers: the
// calls height of 105 is a 9 high title and two rows of 40 at y 17 and y 65. Change the two places
// together.
struct HomeThumbGhostStyle {
  int largeHeight = 62;
  int largeGap = 10;
  int pairHeight = 11 + 6 + 7 + 10 + 11 + 2;  // inner space, two bars and the border
  int pairGap = 11;
  int liveHeight = 78;
  int learnHeight = 34;
  int callsHeight = 9 + 8 + 40 + 8 + 40;
};
const HomeThumbGhostStyle& homeThumbGhostStyle() {
  static const HomeThumbGhostStyle s;
  return s;
}

// Every id other than these two counts as a large card, including one this code has never seen.
bool homeThumbIsPaired(const QString& id) { return id == u"received" || id == u"remaining"; }

void homeThumbBar(QPainter& p, const QRectF& r, const QColor& c, qreal radius) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRoundedRect(r, radius, radius);
}

QColor homeThumbAlpha(QColor c, qreal a) {
  c.setAlphaF(a);
  return c;
}

}  // namespace

// ---- ghost ----

HomeBlockGhost::HomeBlockGhost(HomeBlockKind kind, QStringList cards, QWidget* parent)
    : QWidget(parent), kind_(kind), cards_(std::move(cards)) {
  setObjectName(QStringLiteral("HomeBlockGhost"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The height is fixed once here, from the kind and the cards that the ghost keeps unchanged
  // afterwards.
  setFixedHeight(ghostHeight(kind_, cards_));
}

QStringList HomeBlockGhost::largeCards(const QStringList& cards) {
  QStringList out;
  for (const QString& c : cards)
    if (!homeThumbIsPaired(c)) out << c;
  return out;
}

QStringList HomeBlockGhost::pairedCards(const QStringList& cards) {
  QStringList out;
  for (const QString& c : cards)
    if (homeThumbIsPaired(c)) out << c;
  return out;
}

// Every large card brings its gap, even the last one. Two large cards with "received" and
// "remaining" take 2 * 72 + 47 = 191; without the paired ones the height is 144, with 10 empty at
// the bottom. One paired card needs the same height as two, as they share a row.
int HomeBlockGhost::ghostHeight(HomeBlockKind kind, const QStringList& cards) {
  const HomeThumbGhostStyle& st = homeThumbGhostStyle();
  switch (kind) {
    case HomeBlockKind::widget: return st.liveHeight;
    case HomeBlockKind::learn: return st.learnHeight;
    case HomeBlockKind::group: return 0;
    case HomeBlockKind::calls: return st.callsHeight;
    case HomeBlockKind::balances: {
      const int large = int(largeCards(cards).size()) * (st.largeHeight + st.largeGap);
      return large + (pairedCards(cards).isEmpty() ? 0 : st.pairHeight);
    }
  }
  return 0;
}

void HomeBlockGhost::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const HomeThumbGhostStyle& st = homeThumbGhostStyle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal W = width();
  switch (kind_) {
    case HomeBlockKind::group: return;
    case HomeBlockKind::widget: homeThumbBar(p, QRectF(0, 0, W, st.liveHeight), t.card, 14); return;
    case HomeBlockKind::learn: homeThumbBar(p, QRectF(0, 0, W, st.learnHeight), t.fill, 14); return;
    case HomeBlockKind::calls:
      homeThumbBar(p, QRectF(0, 0, std::min<qreal>(90, W), 9), t.line, 3);
      homeThumbBar(p, QRectF(0, 17, W, 40), t.card, 14);
      homeThumbBar(p, QRectF(0, 65, W, 40), t.card, 14);
      return;
    case HomeBlockKind::balances: break;
  }
  qreal y = 0;
  for (int i = 0; i < largeCards(cards_).size(); ++i) {
    const QRectF card(0, y, W, st.largeHeight);
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(card, 20, 20);
    // The bars shrink on a narrow ghost so that 14 stays free on both sides.
    homeThumbBar(p, QRectF(14, y + 12, std::min<qreal>(70, W - 28), 7), homeThumbAlpha(t.onBrand, 0.30), 3);
    homeThumbBar(p, QRectF(14, y + 12 + 7 + 9, std::min<qreal>(150, W - 28), 15), homeThumbAlpha(t.onBrand, 0.72), 4);
    y += st.largeHeight + st.largeGap;
  }
  const QStringList paired = pairedCards(cards_);
  if (paired.isEmpty()) return;
  // The early return above keeps this from dividing by zero. The cards share the width left by the
  // gaps: two cards in 328 get 158.5 each and the second starts at 169.5, while a single card
  // takes the whole row.
  const qreal w = (W - (paired.size() - 1) * st.pairGap) / paired.size();
  for (int i = 0; i < paired.size(); ++i) {
    // The half-pixel inset puts the 1 px border on whole pixels and inside the ghost.
    const QRectF card(i * (w + st.pairGap) + 0.5, y + 0.5, w - 1, st.pairHeight - 1);
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    p.drawRoundedRect(card, 20, 20);
    homeThumbBar(p, QRectF(card.left() + 11, card.top() + 11, std::min<qreal>(54, w - 22), 6), t.line, 3);
    homeThumbBar(p, QRectF(card.left() + 11, card.top() + 11 + 6 + 7, std::min<qreal>(74, w - 22), 10), t.fill, 3);
  }
}

// ---- thumbnail ----

HomeLayoutThumb::HomeLayoutThumb(ProviderContainer& container, HomeLayout layout, int width, int height, QWidget* parent)
    : QWidget(parent), container_(&container), layout_(std::move(layout)) {
  setObjectName(QStringLiteral("HomeLayoutThumb"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(width, height);
}

// The page is built on the first call, which normally comes from the first paint, and is returned
// unchanged after that. The result is null when the container went away before the page was built.
// As a child of the thumbnail it is deleted with it.
QWidget* HomeLayoutThumb::page() {
  if (page_ || !container_) return page_;
  // A window of its own, so that everything inside sees a phone-sized window.
  page_ = new QWidget(this, Qt::Window);
  page_->setObjectName(QStringLiteral("HomeLayoutThumbPage"));
  // Qt treats the page as a window but never puts it on the screen.
  page_->setAttribute(Qt::WA_DontShowOnScreen);
  auto* col = new QVBoxLayout(page_);
  col->setContentsMargins(16, 8, 16, 0);
  col->setSpacing(0);
  for (const HomeBlock& b : layout_.visible()) {
    if (b.kind == HomeBlockKind::group) {
      col->addWidget(new HomeGroupCard(*container_, HomeGroupCard::Config::of(b, 12), page_));
    } else {
      col->addWidget(new HomeBlockGhost(b.kind, b.cards, page_));
    }
  }
  // The stretch takes the spare height, so a short layout stays at the top.
  col->addStretch(1);
  // Laid out at the phone width and at least the phone height; the picture cuts it.
  page_->resize(kPhoneWidth, 800);
  // The page is not shown, so its layout has to be run by hand. The first pass settles the
  // children at phone width, the height is then measured, and the second pass places them in the
  // final size. Without it the render could use old positions.
  col->activate();
  const int h = std::max(800, col->totalHeightForWidth(kPhoneWidth));
  page_->resize(kPhoneWidth, h);
  col->activate();
  return page_;
}

void HomeLayoutThumb::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LanguageChange) {
    // Only the picture is dropped; the page is kept and rendered again at the next paint.
    picture_ = QPixmap();
    update();
  }
  QWidget::changeEvent(e);
}

void HomeLayoutThumb::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 11, 11);
  p.setClipPath(clip);
  p.fillRect(rect(), t.canvas);
  if (QWidget* pg = page()) {
    const qreal dpr = devicePixelRatioF();
    if (picture_.isNull()) {
      // The page drawn once at the picture's resolution.
      picture_ = QPixmap(QSize(int(width() * dpr), int(height() * dpr)));
      picture_.setDevicePixelRatio(dpr);
      picture_.fill(Qt::transparent);
      QPainter pp(&picture_);
      pp.setRenderHint(QPainter::Antialiasing);
      pp.scale(scale(), scale());
      // The region is the part of the page that fits the picture, rounded up so that the last
      // pixel row is covered. At 140 by 219 the scale is about 0.389 and 564 page units are drawn.
      // DrawChildren alone leaves out the page's own background, so the canvas colour shows
      // between the blocks.
      pg->render(&pp, QPoint(), QRegion(0, 0, kPhoneWidth, int(height() / scale()) + 1), QWidget::DrawChildren);
    }
    p.drawPixmap(0, 0, picture_);
  }
  if (!layout_.footer) return;
  // The bottom menu strip.
  const QRectF strip(0, height() - 15, width(), 15);
  p.setPen(Qt::NoPen);
  p.setBrush(t.card);
  p.drawRect(strip);
  p.setPen(QPen(t.line, 0.5));
  p.drawLine(strip.topLeft(), strip.topRight());
  // Five equal cells each hold a centred 12 by 4 mark; at a width of 140 a cell is 28 and its mark
  // starts 8 in. The first is in the accent colour, as the open tab.
  const qreal step = strip.width() / 5;
  for (int i = 0; i < 5; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(i == 0 ? t.accent : t.line);
    p.drawRoundedRect(QRectF(strip.left() + step * i + (step - 12) / 2, strip.top() + (15 - 4) / 2.0, 12, 4), 2, 2);
  }
}

}  // namespace qirvane
