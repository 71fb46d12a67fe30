#include "features/common/home/insight_widgets.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/format/money_format.h"
#include "core/util/animation_speed.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

QStringList wrapTextIntoLines(const QString& text, const QFont& font, qreal width, int max) {
  QStringList out;
  if (text.isEmpty() || width <= 0) return out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (out.size() == max - 1) {
      out << QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    out << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return out;
}

namespace {
std::optional<bool> gForcedReducedMotion;

// A font of `px` logical pixels, halves kept (12.5 is not drawn as 13).
QFont pxFont(const QWidget* w, qreal px, QFont::Weight weight, qreal spacing = 0) {
  QFont f = w->font();
  f.setPointSizeF(std::max<qreal>(1, px) * 0.75);
  f.setWeight(weight);
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// Smaller by a pixel at a time until the text fits the width, down to `minPx`.
void shrinkToFit(QFont& f, const QString& text, qreal width, qreal minPx) {
  while (f.pointSizeF() > minPx * 0.75 && QFontMetricsF(f).horizontalAdvance(text) > width)
    f.setPointSizeF(std::max(minPx * 0.75, f.pointSizeF() - 0.75));
}

QVariantAnimation* newAnim(QObject* parent, int ms, const QEasingCurve& curve) {
  auto* a = new QVariantAnimation(parent);
  a->setStartValue(0.0);
  a->setEndValue(1.0);
  a->setDuration(ms);
  a->setEasingCurve(curve);
  return a;
}

bool insightDark() { return sky().brightness == Brightness::dark; }

// A small arrow pointing right, drawn in the given colour.
void drawForwardArrow(QPainter& p, const QPointF& tip, const QColor& color) {
  p.save();
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(tip - QPointF(11, 0), tip);
  p.drawLine(tip, tip + QPointF(-4.5, -4.5));
  p.drawLine(tip, tip + QPointF(-4.5, 4.5));
  p.restore();
}

}  // namespace

bool insightReducedMotion() {
  if (gForcedReducedMotion) return *gForcedReducedMotion;
  // The program's one speed, which the user's wish for less motion sets at start.
  return AnimationSpeed::instant();
}

void setInsightReducedMotion(std::optional<bool> forced) { gForcedReducedMotion = forced; }

// ---- trend line ----

bool sparkDrawable(const QList<qint64>& values) {
  return values.size() >= 2 && std::any_of(values.cbegin(), values.cend(), [](qint64 v) { return v != 0; });
}

SparkGeometry sparkGeometry(const QList<qint64>& values, const QRectF& area) {
  SparkGeometry g;
  if (!sparkDrawable(values)) return g;
  const auto [lo, hi] = std::minmax_element(values.cbegin(), values.cend());
  const double span = *hi == *lo ? 1.0 : double(*hi - *lo);
  const int n = int(values.size());
  for (int i = 0; i < n; ++i) {
    const double x = area.left() + double(i) * area.width() / double(n - 1);
    const double y = area.top() + (1.0 - double(values[i] - *lo) / span) * (area.height() - 6) + 3;
    g.points << QPointF(x, y);
  }
  return g;
}

void paintSparkline(QPainter& p, const QList<qint64>& values, const QRectF& area, const QColor& color, qreal stroke, qreal reveal) {
  const SparkGeometry g = sparkGeometry(values, area);
  if (!g.drawable() || reveal <= 0) return;
  QPainterPath line;
  line.moveTo(g.points[0]);
  for (int i = 1; i < g.points.size(); ++i) {
    const QPointF a = g.points[i - 1];
    const QPointF b = g.points[i];
    const qreal midX = a.x() + (b.x() - a.x()) / 2;
    line.quadTo(QPointF(midX, a.y()), QPointF(midX, (a.y() + b.y()) / 2));
    line.quadTo(QPointF(midX, b.y()), b);
  }
  QPainterPath fill = line;
  fill.lineTo(area.right(), area.bottom());
  fill.lineTo(area.left(), area.bottom());
  fill.closeSubpath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setClipRect(QRectF(area.left() - stroke, area.top() - stroke, area.width() * std::min<qreal>(1, reveal) + stroke * 2,
                       area.height() + stroke * 2));
  QLinearGradient grad(area.topLeft(), area.bottomLeft());
  QColor top = color;
  top.setAlphaF(0.28 * color.alphaF());
  QColor bottom = color;
  bottom.setAlpha(0);
  grad.setColorAt(0, top);
  grad.setColorAt(1, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(grad);
  p.drawPath(fill);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(line);
  p.restore();
}

InsightSparkline::InsightSparkline(QWidget* parent) : QWidget(parent), anim_(newAnim(this, 900, QEasingCurve::OutCubic)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(0);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    reveal_ = v.toReal();
    update();
  });
}

void InsightSparkline::setValues(QList<qint64> values, const QColor& color) {
  // Element by element: QList's own == hands an empty list's null data to memcmp when
  // the other empty list has storage.
  const bool same = std::equal(values.cbegin(), values.cend(), values_.cbegin(), values_.cend()) && color == color_;
  values_ = std::move(values);
  color_ = color;
  setFixedHeight(sparkDrawable(values_) ? 42 : 0);
  if (!same) update();
  if (isVisible() && sparkDrawable(values_) && !started_) showEvent(nullptr);
}

QSize InsightSparkline::sizeHint() const { return QSize(120, sparkDrawable(values_) ? 42 : 0); }

void InsightSparkline::showEvent(QShowEvent* e) {
  if (e) QWidget::showEvent(e);
  if (started_ || !sparkDrawable(values_)) return;
  started_ = true;  // revealed once, when first shown with something to draw
  if (insightReducedMotion()) {
    reveal_ = 1;
    update();
    return;
  }
  anim_->start();
}

void InsightSparkline::setBottomCorners(qreal radius) {
  corners_ = radius;
  update();
}

void InsightSparkline::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const qreal reveal = started_ ? reveal_ : 1;
  if (corners_ <= 0) {
    paintSparkline(p, values_, QRectF(rect()), color_, 2, reveal);
    return;
  }
  // The line is drawn apart, then cut to the card's rounded bottom corners.
  const qreal dpr = devicePixelRatioF();
  QImage layer((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(dpr);
  layer.fill(Qt::transparent);
  {
    QPainter lp(&layer);
    paintSparkline(lp, values_, QRectF(rect()), color_, 2, reveal);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, -corners_, 0, 0), corners_, corners_);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    lp.setRenderHint(QPainter::Antialiasing);
    lp.setCompositionMode(QPainter::CompositionMode_Clear);
    lp.fillPath(outside.subtracted(shape), Qt::black);
  }
  p.drawImage(QPointF(0, 0), layer);
}

// ---- counting amount ----

AnimatedAmount::AnimatedAmount(qint64 amount, int pixelSize, const QColor& color, QWidget* parent)
    : QWidget(parent), pixelSize_(pixelSize), color_(color), anim_(new QVariantAnimation(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  anim_->setDuration(650);
  anim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = qint64(std::llround(v.toDouble()));
    update();
  });
  setMinimumHeight(int(pixelSize * 1.3));
  runTo(amount);
}

void AnimatedAmount::runTo(qint64 target) {
  target_ = target;
  anim_->stop();
  if (insightReducedMotion() || shown_ == target) {
    shown_ = target;
    update();
    return;
  }
  anim_->setStartValue(double(shown_));
  anim_->setEndValue(double(target));
  anim_->start();
}

void AnimatedAmount::setAmount(qint64 amount) {
  if (amount == target_) return;
  runTo(amount);
}

void AnimatedAmount::setCurrency(const QString& currency) {
  currency_ = currency.isEmpty() ? QStringLiteral("PKR") : currency;
  update();
}

void AnimatedAmount::setColor(const QColor& color) {
  color_ = color;
  update();
}

void AnimatedAmount::setLetterSpacing(qreal spacing) {
  spacing_ = spacing;
  updateGeometry();
  update();
}

QString AnimatedAmount::text() const { return formatPaisa(shown_, currency_); }

QSize AnimatedAmount::sizeHint() const {
  const QFontMetricsF fm(pxFont(this, pixelSize_, QFont::ExtraBold, spacing_));
  return QSize(int(fm.horizontalAdvance(formatPaisa(target_, currency_))) + 4, int(pixelSize_ * 1.3));
}

void AnimatedAmount::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont f = pxFont(this, pixelSize_, QFont::ExtraBold, spacing_);
  const QString t = text();
  // Scaled down to fit, never up.
  shrinkToFit(f, t, width(), 10);
  p.setFont(f);
  p.setPen(color_);
  const Qt::Alignment align = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
  p.drawText(rect(), int(align), QFontMetricsF(f).elidedText(t, Qt::ElideRight, width()));
}

// ---- headline card ----

namespace {
constexpr int kHeroPadH = 20;
constexpr int kHeroTop = 18;
constexpr int kHeroTitleRow = 22;
constexpr int kHeroAmount = 40;
constexpr int kHeroCompare = 20;
constexpr int kHeroExtra = 18;
constexpr int kHeroShadow = 12;  // room under the card for its shadow
}  // namespace

InsightHeroCard::InsightHeroCard(QWidget* parent)
    : QWidget(parent),
      amountView_(new AnimatedAmount(0, 34, Qt::white, this)),
      spark_(new InsightSparkline(this)),
      sheen_(newAnim(this, 1100, QEasingCurve::InOutCubic)) {
  setObjectName(QStringLiteral("insightHeroCard"));
  spark_->setBottomCorners(20);  // the card is clipped to its rounded shape
  amountView_->setLetterSpacing(-0.5);
  // The shadow: the accent (a deep red at a loss) under the card, 10 down, blurred 22.
  setGraphicsEffect(new InsightCardEffect(
      [this] {
        QColor c = amount_ < 0 ? QColor(0x99, 0x1B, 0x1B) : sky().accent;
        c.setAlphaF(insightDark() ? 0.35 : 0.30);
        return CardShadow{c, QPointF(0, 10), 22, 20, QMarginsF(0, 0, 0, kHeroShadow)};
      },
      this));
  QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  setCursor(Qt::PointingHandCursor);
  connect(sheen_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    sheenT_ = v.toReal();
    update();
  });
  relayout();
}

void InsightHeroCard::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  relayout();  // a title that now takes two lines moves what is under it
  update();
}
void InsightHeroCard::setLabel(const QString& label) {
  if (label == label_) return;
  label_ = label;
  relayout();
  update();
}
void InsightHeroCard::setCurrency(const QString& currency) { amountView_->setCurrency(currency); }

void InsightHeroCard::setAmount(qint64 amount) {
  const bool changed = !amountSet_ || amount != amount_;
  amountSet_ = true;
  amount_ = amount;
  amountView_->setAmount(amount);
  if (changed && shown_) startSheen();
  update();
}

void InsightHeroCard::setComparison(std::optional<InsightComparison> comparison) {
  if (comparison == comparison_) return;
  comparison_ = std::move(comparison);
  relayout();
  update();
}

void InsightHeroCard::setExtra(const QString& text, bool spacer) {
  if (text == extra_ && spacer == extraSpacer_) return;
  extra_ = text;
  extraSpacer_ = spacer;
  relayout();
  update();
}

void InsightHeroCard::setExtraWidget(QWidget* widget, int height) {
  extraWidget_ = widget;
  if (widget) {
    widget->setParent(this);
    widget->setFixedHeight(height);
    widget->show();
  }
  relayout();
}

void InsightHeroCard::setSparkline(QList<qint64> values, const QColor& color) {
  const bool had = sparkDrawable(spark_->values()), hadGiven = sparkGiven_;
  sparkGiven_ = !values.isEmpty();
  spark_->setValues(std::move(values), color);
  if (had != sparkDrawable(spark_->values()) || hadGiven != sparkGiven_) relayout();
}

QStringList InsightHeroCard::titleLines() const {
  const QFont lf = pxFont(this, 11.5, QFont::Bold);
  const qreal pillW = label_.isEmpty() ? 0 : QFontMetricsF(lf).horizontalAdvance(label_) + 20;
  const qreal titleW = std::max<qreal>(0, width() - 2 * kHeroPadH - pillW - 8);
  return wrapTextIntoLines(title_, pxFont(this, 13.5, QFont::Bold, 0.2), titleW, 2);
}

int InsightHeroCard::titleExtra() const {
  return titleLines().size() > 1 ? int(std::ceil(QFontMetricsF(pxFont(this, 13.5, QFont::Bold, 0.2)).height())) : 0;
}

int InsightHeroCard::contentHeight() const {
  int h = kHeroTop + kHeroTitleRow + titleExtra() + 14 + kHeroAmount;
  if (comparison_) h += 10 + kHeroCompare;
  if (!extra_.isEmpty()) h += 12 + kHeroExtra;
  if (extraWidget_) h += 12 + extraWidget_->height();
  // The gap of 12 stays above a trend line that draws nothing; 18 at the bottom without one.
  h += sparkDrawable(spark_->values()) ? 12 + 42 : sparkGiven_ ? 12 : 18;
  return h;
}

int InsightHeroCard::heightForWidth(int) const { return contentHeight() + kHeroShadow; }
QSize InsightHeroCard::sizeHint() const { return QSize(360, heightForWidth(360)); }

void InsightHeroCard::relayout() {
  setFixedHeight(heightForWidth(width()));
  const QRect card = rect().adjusted(0, 0, 0, -kHeroShadow);
  const int top = kHeroTop + kHeroTitleRow + titleExtra() + 14;
  amountView_->setGeometry(kHeroPadH, top, std::max(0, card.width() - 2 * kHeroPadH), kHeroAmount);
  if (sparkDrawable(spark_->values()))
    spark_->setGeometry(0, card.bottom() + 1 - 42, card.width(), 42);
  else
    spark_->setGeometry(0, card.bottom(), card.width(), 0);
  if (extraWidget_) {
    int y = top + kHeroAmount + (comparison_ ? 10 + kHeroCompare : 0) + (extra_.isEmpty() ? 0 : 12 + kHeroExtra) + 12;
    extraWidget_->setGeometry(kHeroPadH, y, std::max(0, card.width() - 2 * kHeroPadH), extraWidget_->height());
  }
  updateGeometry();
}

void InsightHeroCard::resizeEvent(QResizeEvent*) { relayout(); }

void InsightHeroCard::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  startSheen();
}

void InsightHeroCard::startSheen() {
  ++sheenRuns_;
  if (insightReducedMotion()) {
    sheenT_ = 1;
    return;
  }
  sheen_->stop();
  sheen_->start();
}

void InsightHeroCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
}

void InsightHeroCard::changeEvent(QEvent* e) {
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::LanguageChange) update();
  QWidget::changeEvent(e);
}

void InsightHeroCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0, 0, 0, -kHeroShadow);
  const bool loss = amount_ < 0;
  QPainterPath shape;
  shape.addRoundedRect(card, 20, 20);
  p.setClipPath(shape);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  if (loss) {
    g.setColorAt(0, QColor(0x6B, 0x12, 0x12));
    g.setColorAt(0.5, QColor(0x8C, 0x1A, 0x1A));
    g.setColorAt(1, QColor(0xA4, 0x33, 0x33));
  } else {
    g.setColorAt(0, t.heroStart);
    g.setColorAt(0.5, lerpColor(t.heroStart, t.heroEnd, 0.5));
    g.setColorAt(1, t.heroEnd);
  }
  p.fillRect(card, g);
  QLinearGradient shade(card.topLeft(), card.bottomLeft());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  shade.setColorAt(1, QColor(0, 0, 0, 36));
  p.fillRect(card, shade);
  // The sheen: a turned band sweeping from 1.4 widths left of the card to 1.4 right.
  if (sheenT_ < 1) {
    const qreal x = (2.8 * sheenT_ - 1.4) * card.width();
    p.save();
    p.translate(card.center() + QPointF(x, 0));
    p.rotate(0.35 * 180.0 / M_PI);
    const QRectF band(-card.width() / 2, -card.height(), card.width(), card.height() * 2);
    QLinearGradient sg(band.topLeft(), band.topRight());
    sg.setColorAt(0, QColor(255, 255, 255, 0));
    sg.setColorAt(0.5, QColor(255, 255, 255, 20));
    sg.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(band, sg);
    p.restore();
  }
  // Title and the label pill.
  const qreal w = card.width();
  const QFont lf = pxFont(this, 11.5, QFont::Bold);
  const qreal pillW = label_.isEmpty() ? 0 : QFontMetricsF(lf).horizontalAdvance(label_) + 20;
  const QRectF pill(w - kHeroPadH - pillW, kHeroTop, pillW, kHeroTitleRow);
  if (!label_.isEmpty()) {
    p.setPen(QPen(QColor(255, 255, 255, 56), 1));
    p.setBrush(QColor(255, 255, 255, 41));
    p.drawRoundedRect(pill, kHeroTitleRow / 2.0, kHeroTitleRow / 2.0);
    p.setFont(lf);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, label_);
  }
  const QFont tf = pxFont(this, 13.5, QFont::Bold, 0.2);
  p.setFont(tf);
  p.setPen(QColor(255, 255, 255, 235));
  const qreal titleW = std::max<qreal>(0, w - 2 * kHeroPadH - pillW - 8);
  // Up to two lines: the first level with the pill, the second under it.
  const QStringList lines = titleLines();
  const int extra = titleExtra();
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QRectF(kHeroPadH, kHeroTop + (i == 0 ? 0 : kHeroTitleRow), titleW, i == 0 ? kHeroTitleRow : extra),
               Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  qreal y = kHeroTop + kHeroTitleRow + extra + 14 + kHeroAmount;
  // The comparison: a pill with the arrow and percent, then the caption.
  if (comparison_) {
    y += 10;
    qreal x = kHeroPadH;
    const QFont cf = pxFont(this, 11.5, QFont::ExtraBold);
    if (comparison_->percent) {
      const int pc = *comparison_->percent;
      const QString pt = QString::number(std::abs(pc)) + QLatin1Char('%');
      const qreal pw = 8 + 13 + 3 + QFontMetricsF(cf).horizontalAdvance(pt) + 8;
      const QRectF cp(x, y, pw, kHeroCompare);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 36));
      p.drawRoundedRect(cp, kHeroCompare / 2.0, kHeroCompare / 2.0);
      const bool up = pc >= 0;
      p.drawPixmap(QPointF(cp.left() + 8, cp.top() + (kHeroCompare - 13) / 2.0),
                   IconRegistry::pixmap(up ? QStringLiteral("round/north_east") : QStringLiteral("round/south_east"), 13,
                                        up ? QColor(0x86, 0xEF, 0xAC) : QColor(0xFC, 0xA5, 0xA5), devicePixelRatioF()));
      p.setFont(cf);
      p.setPen(QColor(255, 255, 255, 242));
      p.drawText(QRectF(cp.left() + 24, cp.top(), pw - 24, kHeroCompare), Qt::AlignLeft | Qt::AlignVCenter, pt);
      x += pw + 8;
    }
    const QFont capf = pxFont(this, 11.5, QFont::DemiBold);
    p.setFont(capf);
    p.setPen(QColor(255, 255, 255, 199));
    const qreal capW = std::max<qreal>(0, w - kHeroPadH - x);
    p.drawText(QRectF(x, y, capW, kHeroCompare), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(capf).elidedText(comparison_->caption, Qt::ElideRight, capW));
    y += kHeroCompare;
  }
  if (!extra_.isEmpty()) {
    y += 12;
    const QFont ef = pxFont(this, 12, QFont::DemiBold);
    p.setFont(ef);
    p.setPen(QColor(255, 255, 255, 217));
    const qreal ew = std::max<qreal>(0, w - 2 * kHeroPadH - 24);
    const QString text = QFontMetricsF(ef).elidedText(extra_, Qt::ElideRight, ew);
    p.drawText(QRectF(kHeroPadH, y, ew, kHeroExtra), Qt::AlignLeft | Qt::AlignVCenter, text);
    const qreal arrowX = extraSpacer_ ? w - kHeroPadH : kHeroPadH + QFontMetricsF(ef).horizontalAdvance(text) + 20;
    drawForwardArrow(p, QPointF(arrowX, y + kHeroExtra / 2.0), QColor(255, 255, 255, 230));
  }
}

// The shadow reads the card's figure: it goes first, while the card is still whole.
InsightHeroCard::~InsightHeroCard() { setGraphicsEffect(nullptr); }

// ---- row card ----

InsightRowCard::InsightRowCard(const QString& icon, bool live, QWidget* parent)
    : QWidget(parent), icon_(icon), live_(live), amount_(new AnimatedAmount(0, 15, money().positive, this)),
      press_(newAnim(this, 110, controls::easeOut())) {
  setFixedHeight(78);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  // A soft shadow in the light theme only.
  setGraphicsEffect(new InsightCardEffect(
      [] {
        return CardShadow{insightDark() ? QColor(Qt::transparent) : QColor(0x08, 0x10, 0x0E, 13), QPointF(0, 5), 14, 20,
                          QMarginsF(1, 1, 1, 4)};
      },
      this));
  amount_->hide();
  connect(press_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    scale_ = v.toReal();
    update();
  });
}

void InsightRowCard::setTitle(const QString& title) {
  title_ = title;
  update();
}
void InsightRowCard::setSubtitle(const QString& subtitle) {
  subtitle_ = subtitle;
  update();
}
void InsightRowCard::setBadge(const QString& badge) {
  badge_ = badge;
  update();
}

void InsightRowCard::setAmount(std::optional<qint64> amount, const QColor& color, const QString& currency) {
  const bool show = live_ && amount.has_value();
  if (show) {
    amount_->setCurrency(currency);
    amount_->setColor(color);
    if (amount_->isHidden()) {
      // Counts up from 0 when it first arrives.
      amount_->setAmount(0);
      amount_->show();
    }
    amount_->setAmount(*amount);
  }
  amount_->setVisible(show);
  resizeEvent(nullptr);
  update();
}

void InsightRowCard::resizeEvent(QResizeEvent*) {
  const int aw = std::min(amount_->sizeHint().width() + 8, width() / 3);
  amount_->setGeometry(width() - 16 - 22 - 2 - aw, (height() - 24) / 2, aw, 24);
}

void InsightRowCard::setPressed(bool pressed) {
  const qreal target = pressed ? 0.97 : 1.0;
  if (insightReducedMotion()) {
    scale_ = target;
    update();
    return;
  }
  press_->stop();
  press_->setStartValue(scale_);
  press_->setEndValue(target);
  press_->start();
}

void InsightRowCard::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) setPressed(true);
}

void InsightRowCard::mouseReleaseEvent(QMouseEvent* e) {
  setPressed(false);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit tapped();
}

void InsightRowCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF full = QRectF(rect()).adjusted(1, 1, -1, -4);
  p.translate(full.center());
  p.scale(scale_, scale_);
  p.translate(-full.center());
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  p.drawRoundedRect(full, 20, 20);
  const QRectF tile(full.left() + 15, full.center().y() - 23, 46, 46);
  if (live_) {
    QColor glow = t.accent;
    glow.setAlphaF(0.28);
    paintSoftShadow(p, tile.translated(0, 4), 14, glow, 10);
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, t.heroStart);
    g.setColorAt(1, t.heroEnd);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
  }
  p.drawRoundedRect(tile, 14, 14);
  const qreal dpr = devicePixelRatioF();
  p.drawPixmap(QPointF(tile.center().x() - 11.5, tile.center().y() - 11.5), IconRegistry::pixmap(icon_, 23, live_ ? Qt::white : t.brand, dpr));
  // Right side: amount and chevron, or the badge.
  qreal right = full.right() - 15;
  if (live_) {
    p.drawPixmap(QPointF(right - 22, full.center().y() - 11), IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, dpr));
    right -= 22 + 2;
    if (amount_->isVisible()) right = amount_->geometry().left() - 10;
  } else if (!badge_.isEmpty()) {
    const QFont bf = pxFont(this, 10, QFont::ExtraBold);
    const qreal bw = QFontMetricsF(bf).horizontalAdvance(badge_) + 18;
    const QRectF pill(right - bw, full.center().y() - 10, bw, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(t.accent);
    p.drawRoundedRect(pill, 10, 10);
    p.setFont(bf);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, badge_);
    right = pill.left() - 10;
  }
  const qreal x = tile.right() + 13;
  const qreal tw = std::max<qreal>(0, right - x);
  const QFont tf = pxFont(this, 15, QFont::ExtraBold);
  const QFont sf = pxFont(this, 12, QFont::Normal);
  const bool hasSub = !subtitle_.isEmpty();
  // The title takes at most two lines, the second cut with an ellipsis.
  const QStringList titleLines = wrapTextIntoLines(title_, tf, tw, 2);
  const qreal lineH = QFontMetricsF(tf).height();
  const qreal titleH = lineH * std::max<qsizetype>(1, titleLines.size());
  const qreal blockH = titleH + (hasSub ? 3 + QFontMetricsF(sf).height() : 0);
  qreal y = full.center().y() - blockH / 2;
  p.setFont(tf);
  p.setPen(live_ ? t.ink : t.muted);
  for (int i = 0; i < titleLines.size(); ++i)
    p.drawText(QRectF(x, y + i * lineH, tw, lineH), Qt::AlignLeft | Qt::AlignVCenter, titleLines[i]);
  if (hasSub) {
    y += titleH + 3;
    p.setFont(sf);
    p.setPen(t.muted);
    p.drawText(QRectF(x, y, tw, QFontMetricsF(sf).height()), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(sf).elidedText(subtitle_, Qt::ElideRight, tw));
  }
}

// ---- ring chart ----

QList<std::pair<QColor, qreal>> donutSweeps(const QList<InsightSlice>& slices) {
  double total = 0;
  for (const InsightSlice& s : slices) total += std::abs(double(s.paisa));
  QList<std::pair<QColor, qreal>> out;
  if (total <= 0) return out;
  for (const InsightSlice& s : slices)
    if (s.paisa != 0) out.append({s.color, 360.0 * std::abs(double(s.paisa)) / total});
  return out;
}

InsightDonut::InsightDonut(QWidget* parent)
    : QWidget(parent), enterAnim_(newAnim(this, 950, QEasingCurve::OutCubic)), blendAnim_(newAnim(this, 150, QEasingCurve::Linear)) {
  setFixedSize(196, 196);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(enterAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    enter_ = v.toReal();
    update();
  });
  connect(blendAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    blend_ = v.toReal();
    update();
  });
}

void InsightDonut::setSlices(const QList<InsightSlice>& slices, const QString& centre, const QString& sub) {
  centre_ = centre;
  sub_ = sub;
  auto next = donutSweeps(slices);
  if (next != to_) {
    from_ = to_;
    to_ = next;
    if (started_ && !insightReducedMotion() && !from_.isEmpty()) {
      blend_ = 0;
      blendAnim_->stop();
      blendAnim_->start();
    } else {
      blend_ = 1;
    }
  }
  update();
}

void InsightDonut::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (started_) return;
  started_ = true;
  if (insightReducedMotion()) {
    enter_ = 1;
    return;
  }
  enterAnim_->start();
}

QList<std::pair<QColor, qreal>> InsightDonut::shownSweeps() const {
  if (blend_ >= 1) return to_;
  // A slice that comes or goes grows from (or shrinks to) nothing at its place.
  QList<std::pair<QColor, qreal>> sweeps;
  for (qsizetype i = 0; i < std::max(from_.size(), to_.size()); ++i) {
    const qreal a = i < from_.size() ? from_[i].second : 0;
    const qreal b = i < to_.size() ? to_[i].second : 0;
    const qreal sweep = a + (b - a) * blend_;
    if (sweep > 0) sweeps.append({i < to_.size() ? to_[i].first : from_[i].first, sweep});
  }
  return sweeps;
}

void InsightDonut::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal e = std::clamp<qreal>(started_ ? enter_ : 1, 0, 1);
  p.setOpacity(e);
  const QPointF c = QRectF(rect()).center();
  p.translate(c);
  p.scale(0.82 + 0.18 * e, 0.82 + 0.18 * e);
  p.rotate((1 - e) * -0.6 * 180.0 / M_PI);
  constexpr qreal hole = 68, ring = 26;
  const qreal r = hole + ring / 2;
  const QRectF arc(-r, -r, 2 * r, 2 * r);
  p.setBrush(Qt::NoBrush);
  // The shares on screen: a blend between the last and the new ones while they change.
  const QList<std::pair<QColor, qreal>> sweeps = shownSweeps();
  if (sweeps.isEmpty()) {
    p.setPen(QPen(t.fill, ring, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(arc);
  } else {
    const qreal gapDeg = sweeps.size() > 1 ? 3.0 / r * 180.0 / M_PI : 0;
    qreal start = 90;  // Qt counts counter-clockwise from three o'clock: 90 is the top
    for (const auto& [color, sweep] : sweeps) {
      const qreal drawn = std::max<qreal>(0.1, sweep - gapDeg);
      p.setPen(QPen(color, ring, Qt::SolidLine, Qt::FlatCap));
      p.drawArc(arc, int(std::lround((start - gapDeg / 2) * 16)), -int(std::lround(drawn * 16)));
      start -= sweep;
    }
  }
  // The figure in the hole.
  const QRectF box(-62, -30, 124, 60);
  QFont cf = pxFont(this, 24, QFont::ExtraBold, -0.4);
  shrinkToFit(cf, centre_, box.width(), 10);
  const qreal ch = QFontMetricsF(cf).height();
  QFont sf = pxFont(this, 11.5, QFont::Normal);
  shrinkToFit(sf, sub_, box.width(), 8);
  const qreal sh = sub_.isEmpty() ? 0 : 2 + QFontMetricsF(sf).height();
  const qreal top = -(ch + sh) / 2;
  p.setFont(cf);
  p.setPen(t.ink);
  p.drawText(QRectF(box.left(), top, box.width(), ch), Qt::AlignCenter, centre_);
  if (!sub_.isEmpty()) {
    p.setFont(sf);
    p.setPen(t.muted);
    p.drawText(QRectF(box.left(), top + ch + 2, box.width(), sh - 2), Qt::AlignCenter, sub_);
  }
}

// ---- entry animation ----

StaggerIn::StaggerIn(int durationMs, QObject* parent) : QObject(parent), anim_(newAnim(this, durationMs, QEasingCurve::Linear)) {
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toReal()); });
  connect(anim_, &QVariantAnimation::finished, this, [this] { apply(1); });
}

qreal StaggerIn::sliceProgress(qreal t, qreal start) {
  const qreal a = std::clamp<qreal>(start, 0, 0.8);
  const qreal b = std::clamp<qreal>(start + 0.45, 0, 1);
  if (t <= a) return 0;
  if (t >= b) return 1;
  return QEasingCurve(QEasingCurve::OutCubic).valueForProgress((t - a) / (b - a));
}

void StaggerIn::add(QWidget* block, qreal start) {
  blocks_.append({block, start});
  // A block added after the entry ran shows at once.
  if (started_ && anim_->state() != QAbstractAnimation::Running) return;
  if (started_) apply(anim_->currentValue().toReal());
}

void StaggerIn::setStart(QWidget* block, qreal start) {
  for (auto& [w, s] : blocks_)
    if (w == block) s = start;
  if (anim_->state() == QAbstractAnimation::Running) apply(anim_->currentValue().toReal());
}

qreal StaggerIn::startOf(QWidget* block) const {
  for (const auto& [w, s] : blocks_)
    if (w == block) return s;
  return 0;
}

void StaggerIn::start() {
  if (started_) return;
  started_ = true;
  if (insightReducedMotion()) {
    apply(1);
    return;
  }
  apply(0);
  anim_->start();
}

bool StaggerIn::finished() const { return started_ && anim_->state() != QAbstractAnimation::Running; }

void StaggerIn::apply(qreal t) {
  for (const auto& [w, start] : blocks_) {
    if (!w) continue;
    const qreal k = sliceProgress(t, start);
    // A card that draws its own shadow keeps its effect and takes the entrance in it.
    auto* fx = qobject_cast<InsightCardEffect*>(w->graphicsEffect());
    if (k >= 1) {
      if (fx && fx->hasShadow())
        fx->setEntrance(1, 0);
      else if (fx)
        w->setGraphicsEffect(nullptr);
      continue;
    }
    if (!fx) {
      fx = new InsightCardEffect({}, w);
      fx->setObjectName(QStringLiteral("staggerRise"));
      w->setGraphicsEffect(fx);
    }
    fx->setEntrance(k, riseAt(k));
  }
}

}  // namespace qirvane
