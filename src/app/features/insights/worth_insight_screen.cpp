/*
 * Shows a shop's worth as a total, a breakdown into parts with their shares, a band for the
 * investors' capital and a growth line over a chosen period. Taps on the day picker, the chips or
 * the chart change the chosen day or period and lead to follow(), which renews the data listeners
 * when its keys have changed. The listeners write what arrives into state_ and schedule a render,
 * and render() copies state_ into the widgets. Rows and band measure their texts with the same
 * helper that paints them, so the height they ask for matches what is drawn.
 */
#include "features/insights/worth_insight_screen.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/home/home_charts.h"
#include "features/insights/insight_rows.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
// These strings serve as the chip's property, the series provider's argument and the tail of a
// text key: "7d" looks up "nwP7d". A new period needs a text under that key, and render() decides
// by name which periods carry month labels.
const QStringList kWorthPeriods{QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("6m"), QStringLiteral("1y")};

// Builds the sheet's content without a parent. The labels are created as children of the root
// widget, so they go when it goes.
QWidget* worthExplainerSheet(const Strings& s) {
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("worthExplainer"));
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(20, 14, 20, 20);
  l->setSpacing(12);
  auto* title = new QLabel(insightKeyed(s, "nwExplainTitle"), w);
  title->setFont(walletFont(16, 800));
  l->addWidget(title);
  auto* formula = new QLabel(insightKeyed(s, "nwFormula"), w);
  formula->setWordWrap(true);
  formula->setFont(walletFont(12.5));
  l->addWidget(formula);
  // One line of the sheet: an icon tile beside a bold heading and its wrapped body. The same
  // colour is used twice, in full for the icon and at 14 % for the tile behind it.
  auto row = [&](const QString& icon, const QColor& color, const QString& head, const QString& body) {
    auto* r = new QHBoxLayout;
    r->setSpacing(12);
    auto* tile = new QLabel(w);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(IconRegistry::pixmap(icon, 18, color, w->devicePixelRatioF()));
    QColor tint = color;
    tint.setAlphaF(0.14);
    // HexArgb writes the alpha into the style sheet; the plain form of name() would leave it out
    // and paint the tile in the solid colour, hiding the icon.
    tile->setStyleSheet(QStringLiteral("background:%1;border-radius:10px;").arg(tint.name(QColor::HexArgb)));
    r->addWidget(tile, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    auto* h = new QLabel(head, w);
    h->setFont(walletFont(13.5, 800));
    auto* b = new QLabel(body, w);
    b->setWordWrap(true);
    b->setFont(walletFont(12));
    col->addWidget(h);
    col->addWidget(b);
    r->addLayout(col, 1);
    l->addLayout(r);
  };
  row(QStringLiteral("round/add"), money().positive, insightKeyed(s, "nwExplainPlus"), insightKeyed(s, "nwExplainPlusSub"));
  row(QStringLiteral("round/remove"), money().negative, insightKeyed(s, "nwExplainMinus"), insightKeyed(s, "nwExplainMinusSub"));
  row(QStringLiteral("outlined/savings"), sky().brand, insightKeyed(s, "nwExplainInvestor"), insightKeyed(s, "nwExplainInvestorSub"));
  return w;
}

// Asks for a day between 1 January 2015 and today, then hands it to chooseDay(). The screen is
// held by a weak pointer and checked again after the wait, because it can be closed while the
// picker is open. A cancelled pick changes nothing.
QCoro::Task<> pickWorthDay(QPointer<WorthInsightScreen> self) {
  if (!self) co_return;
  auto ask = pickDate(self, self->day(), QDate(2015, 1, 1), insightToday());
  const std::optional<QDate> picked = co_await ask;
  if (!self || !picked) co_return;
  self->chooseDay(*picked);
}

// A text of a worth row or band laid out in `width`: two lines at most, cut with an
// ellipsis; with `shrink`, at the size it fits at, down to 62 % of its own.
struct RowText {
  // Does the whole measurement in the constructor: the size is settled first, then the font built
  // from it, then the text laid out. Callers read `box` and `fit` or draw `item` straight
  // afterwards.
  RowText(const QString& text, qreal base, int weight, qreal width, bool shrink = true) {
    const QFont probe = controls::fontPx(base, weight);
    fit.size = shrink ? shrinkTextSize(text, probe, base, width, controls::textScale()) : base;
    QFont f = probe;
    // `fit.size` stays free of the user's text scale, which is applied here along with the step
    // from pixels to points: 12 at a scale of 1 becomes 9 points, and at a scale of 1.5 it becomes
    // 13.5.
    f.setPointSizeF(fit.size * controls::textScale() * 0.75);
    AutoTextContent look = controls::labelContent(text, f, Qt::black, 2);
    look.overflow = TextOverflow::ellipsis;
    item.setContent(std::move(look));
    item.setSurrounding(f, Qt::LeftToRight);
    // The layout has to come before the line count, which depends on the width the text wraps in.
    // A width below 1 is raised to 1, so a very narrow row still gets a layout.
    box = item.layout(std::max<qreal>(1, width));
    fit.lines = item.lineCount();
  }
  AutoTextItem item;
  WorthPartRow::Fit fit;
  QSizeF box;
};

// The investors' capital: a tinted band, tappable on today. Its two texts take up to
// two lines each, so the band is as tall as they need.
class WorthInvestorBand : public QWidget {
 public:
  explicit WorthInvestorBand(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("worthGo_/tools/investors"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // The amount and the arrow take their room from the two texts, so a longer amount can wrap a
  // text and make the band taller. That is why the geometry is renewed along with the picture.
  void set(const QString& title, const QString& sub, qint64 capital, const QString& currency, bool tappable) {
    title_ = title;
    sub_ = sub;
    amount_ = formatPaisa(capital, currency);
    tappable_ = tappable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
  }
  bool hasHeightForWidth() const override { return true; }
  // Adds 14 above and below the texts and 2 between them, with a floor of 64. Texts 17 and 14 high
  // come to 61 and give 64; if the title wraps to 34, the band becomes 78 high.
  int heightForWidth(int width) const override {
    const qreal w = textWidth(width);
    const qreal texts = RowText(title_, 13, 700, w, false).box.height() + 2 + RowText(sub_, 11, 400, w, false).box.height();
    return int(std::ceil(std::max<qreal>(64, texts + 28)));
  }
  // Answers for the width the band has now, so that the hint already counts wrapped lines; 360
  // stands in while the width is zero.
  QSize sizeHint() const override {
    const int w = width() > 0 ? width() : 360;
    return {w, heightForWidth(w)};
  }

 protected:
  // The tap counts on release inside the band, so a press dragged off it is dropped.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (tappable_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      AppRouter::instance().pushLocation(QStringLiteral("/tools/investors"));
  }
  void paintEvent(QPaintEvent*) override {
    const SkyTokens& t = sky();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(QRectF(rect()), 20, 20);
    const QRectF tile(14, (height() - 34) / 2.0, 34, 34);
    p.setBrush(controls::withAlpha(t.brand, 0.12));
    p.drawRoundedRect(tile, 10, 10);
    p.drawPixmap(QPointF(tile.left() + 8, tile.top() + 8), IconRegistry::pixmap(QStringLiteral("outlined/savings"), 18, t.brand, devicePixelRatioF()));
    // The amount is placed from the right edge inwards, after the margin and the arrow.
    // textWidth() subtracts the same pieces, so a change to one needs the same change in the
    // other.
    const qreal right = width() - 14 - arrowWidth();
    const qreal aw = amountWidth();
    controls::drawText(&p, QRectF(right - aw, 0, aw, height()), amount_, amountFont(), t.brand, 1, Qt::AlignRight);
    if (tappable_)
      p.drawPixmap(QPointF(width() - 14 - 18, (height() - 18) / 2.0),
                   IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, devicePixelRatioF()));
    const qreal w = textWidth(width());
    RowText title(title_, 13, 700, w, false);
    RowText sub(sub_, 11, 400, w, false);
    const qreal y = (height() - title.box.height() - 2 - sub.box.height()) / 2;
    title.item.draw(&p, QPointF(tile.right() + 12, y), t.ink);
    sub.item.draw(&p, QPointF(tile.right() + 12, y + title.box.height() + 2), t.muted);
  }

 private:
  static QFont amountFont() { return controls::fontPx(13.5, 800); }
  // The 18-wide arrow and a gap of 4 before it. Without a tap the room goes back to the texts.
  qreal arrowWidth() const { return tappable_ ? 22 : 0; }
  qreal amountWidth() const { return controls::textWidth(amount_, amountFont()) + 4; }
  // What is left for the texts once the margins, tile, gaps, arrow and amount are taken off. A
  // tappable band 360 wide with an amount of 90 leaves 360 - 14 - 22 - 90 - 8 - 60 = 166. Both
  // heightForWidth() and paintEvent() use it, which keeps the wrapping the same in both.
  qreal textWidth(int width) const { return std::max<qreal>(1, width - 14 - arrowWidth() - amountWidth() - 8 - (14 + 34 + 12)); }

  QString title_, sub_, amount_;
  bool tappable_ = false;
};
}  // namespace

// ---- growth line ----

namespace {
// A period chip's word on one line, its 12-point bold type made smaller as far as the
// chip's width asks (a long word in a narrow row), again on every resize.
void fitChipText(QPushButton* chip) {
  // Each call starts again from the full size, so a chip that grows wider gets its larger type
  // back.
  QFont f = walletFont(12, 700);
  // Takes off the 6 of padding on each side, which render() sets in the style sheet, and 6 to
  // spare. A chip 60 wide has 42 for its word; a word needing 56 is scaled by 42 / 56 = 0.75,
  // though not below 7 points.
  const qreal room = chip->width() - 12 - 6;
  const qreal need = QFontMetricsF(f).horizontalAdvance(chip->text());
  if (room > 0 && need > room) f.setPointSizeF(std::max(7.0, f.pointSizeF() * room / need));
  chip->setFont(f);
}
// The cast below relies on this filter being installed on push buttons alone, as the screen's
// constructor does. The event is passed on, so the button still handles its own resize.
class ChipTextFit : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) fitChipText(static_cast<QPushButton*>(watched));
    return QObject::eventFilter(watched, e);
  }
};
}  // namespace

WorthChart::WorthChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("worthChart"));
  setFixedHeight(172);
  // Without tracking, move events would arrive only while a button is held, and the bubble would
  // not follow a hovering pointer.
  setMouseTracking(true);
}

// Takes a new series, comparing days and amounts with the present one first. render() calls this
// each time it draws the figures, and an unchanged series must leave a running glide and the
// marked point alone.
void WorthChart::setSeries(QList<WorthPoint> points, bool monthly, const QString& currency) {
  const bool sameShape = points.size() == points_.size() &&
                         std::equal(points.begin(), points.end(), points_.begin(), [](const WorthPoint& a, const WorthPoint& b) {
                           return a.day == b.day && a.paisa == b.paisa;
                         });
  if (!sameShape) {
    // The line moves from where it is drawn to the new figures over 150 ms, evenly; a
    // series of another length (a new period) is drawn at once.
    const bool glide = !points_.isEmpty() && points.size() == points_.size() && !insightReducedMotion();
    // The start values are read through shownPoints() before points_ is replaced. If a glide is
    // still under way, the new one therefore begins at the heights on screen and the line does not
    // jump.
    from_.clear();
    if (glide)
      for (const WorthPoint& p : shownPoints()) from_ << p.paisa;
    points_ = std::move(points);
    // The mark is an index into the former series and may lie past the end of the new one.
    marked_ = -1;
    // The animation is made once, on the first change of series, and used again for later ones.
    if (!move_) {
      move_ = new QVariantAnimation(this);
      move_->setStartValue(0.0);
      move_->setEndValue(1.0);
      move_->setDuration(150);
      move_->setEasingCurve(QEasingCurve::Linear);
      connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
      });
    }
    // The old run is stopped before progress_ is set, so it cannot write over the new value. At 1
    // the line stands on its final figures; at 0 it is drawn from `from_`.
    move_->stop();
    progress_ = glide ? 0.0 : 1.0;
    if (glide) move_->start();
  }
  // These two stay outside the comparison, since the label style or the currency can change while
  // the figures do not.
  monthly_ = monthly;
  currency_ = currency;
  update();
}

// Gives the series as it stands at this moment of the glide: the new days with amounts between old
// and new. Going from 1000 to 2000, a progress of 0.25 shows 1250. A finished glide, or start
// values of another length, gives the real figures untouched.
QList<WorthPoint> WorthChart::shownPoints() const {
  if (progress_ >= 1.0 || from_.size() != points_.size()) return points_;
  QList<WorthPoint> shown = points_;
  for (int i = 0; i < shown.size(); ++i)
    shown[i].paisa = from_[i] + qint64(std::llround(double(points_[i].paisa - from_[i]) * progress_));
  return shown;
}

// The lowest and highest amounts widened by 15 % of their distance, so the line keeps clear of the
// plot's edges. Amounts from 1,000,000 to 2,000,000 give 850,000 to 2,150,000. An empty list is
// read as a single default point.
std::pair<qint64, qint64> WorthChart::paddedSpan(const QList<WorthPoint>& points) {
  qint64 lo = points.value(0).paisa, hi = lo;
  for (const WorthPoint& p : points) {
    lo = std::min(lo, p.paisa);
    hi = std::max(hi, p.paisa);
  }
  qint64 pad = qint64(std::llround(double(hi - lo) * 0.15));
  // A flat line, or one whose 15 % rounds to nothing, would have no height to draw in. A steady
  // 500,000 gets a pad of 50,000 + 10,000 and spans 440,000 to 560,000; the fixed part keeps a
  // steady zero from collapsing.
  if (pad == 0) pad = std::abs(hi) / 10 + 10000;
  return {lo - pad, hi + pad};
}

// Writes 5 March as "5/3", or as the month's short name for a monthly series. An index outside the
// series gives an empty text.
QString WorthChart::dayLabel(int i) const {
  if (i < 0 || i >= points_.size()) return {};
  const QDate d = points_[i].day;
  if (monthly_) return insightMonthAbbr(d.month());
  return QString::number(d.day()) + QLatin1Char('/') + QString::number(d.month());
}

// Leaves 48 on the left for the money labels, 8 on the right and above, and 24 below for the day
// labels. In the fixed height of 172 the plot is 140 high.
QRectF WorthChart::plot() const { return QRectF(48, 8, std::max(1, width() - 56), height() - 8 - 24); }

// Spaces the points evenly by index, not by the days between them. In a chart 456 wide the plot is
// 400, so five points stand 100 apart and the third is at x = 248. The index must lie inside the
// series; the divisors are held at 1 or more for a single point or a flat span.
QPointF WorthChart::pointAt(int i) const {
  const QList<WorthPoint> shown = shownPoints();
  const auto [lo, hi] = paddedSpan(shown);
  const QRectF r = plot();
  const int n = int(shown.size());
  const double span = std::max<double>(1, double(hi - lo));
  return QPointF(r.left() + r.width() * i / std::max(1, n - 1), r.bottom() - r.height() * double(shown[i].paisa - lo) / span);
}

// A point answers within 10 to either side and 40 above or below. Where two such areas overlap,
// the earlier point is taken. It uses the drawn positions, so during a glide the target moves with
// the line.
int WorthChart::hit(const QPointF& pos) const {
  for (int i = 0; i < points_.size(); ++i)
    if (std::abs(pointAt(i).x() - pos.x()) <= 10 && std::abs(pointAt(i).y() - pos.y()) <= 40) return i;
  return -1;
}

void WorthChart::mouseMoveEvent(QMouseEvent* e) {
  // With fewer than two points nothing is painted, so nothing may be marked either.
  const int h = points_.size() >= 2 ? hit(e->position()) : -1;
  if (h != marked_) {
    marked_ = h;
    update();
  }
}

void WorthChart::leaveEvent(QEvent*) {
  marked_ = -1;
  update();
}

void WorthChart::mouseReleaseEvent(QMouseEvent* e) {
  if (points_.size() < 2 || e->button() != Qt::LeftButton) return;
  const int i = hit(e->position());
  // Sends the point's own day, which the screen passes to chooseDay(); a point on today's date
  // therefore leads back to the today view.
  if (i >= 0) emit tappedDay(points_[i].day);
}

// Paints from back to front: grid and money labels, tinted area, line, dots, day labels, and the
// bubble last so that it covers what lies beneath it.
void WorthChart::paintEvent(QPaintEvent*) {
  const int n = int(points_.size());
  if (n < 2) return;
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The span comes from the moving points, the same as in pointAt(). Grid labels and line thus
  // share one scale in each frame of a glide.
  const auto [lo, hi] = paddedSpan(shownPoints());
  const QRectF r = plot();
  QFont lf = walletFont(9);
  p.setFont(lf);
  QColor grid = t.line;
  grid.setAlphaF(0.5);
  // Four lines cut the span into thirds. From 850,000 to 2,150,000 the second line stands for
  // 1,283,333 paisa.
  for (int k = 0; k <= 3; ++k) {
    const double v = double(lo) + double(hi - lo) * k / 3.0;
    const qreal y = r.bottom() - r.height() * k / 3.0;
    p.setPen(QPen(grid, 0.6));
    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    p.setPen(t.muted);
    p.drawText(QRectF(0, y - 8, 44, 16), Qt::AlignRight | Qt::AlignVCenter, compactRupees(qint64(std::llround(v))));
  }
  QPainterPath line;
  for (int i = 0; i < n; ++i) i == 0 ? line.moveTo(pointAt(i)) : line.lineTo(pointAt(i));
  // The area follows the line, then drops to the plot's bottom edge at both ends and closes there.
  QPainterPath area = line;
  area.lineTo(pointAt(n - 1).x(), r.bottom());
  area.lineTo(pointAt(0).x(), r.bottom());
  area.closeSubpath();
  QColor fill = t.brand;
  fill.setAlphaF(0.10);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(area);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(t.brand, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(line);
  if (n <= 12) {
    p.setBrush(t.brand);
    p.setPen(QPen(t.card, 1.5));
    for (int i = 0; i < n; ++i) p.drawEllipse(pointAt(i), 3.2, 3.2);
  }
  // Keeps the day labels to five or fewer. 30 points give a step of 6 and labels at 0, 6, 12, 18
  // and 24; 7 points give a step of 2 and four labels.
  const int step = std::max(1, int(std::ceil(n / 5.0)));
  p.setPen(t.muted);
  p.setFont(lf);
  for (int i = 0; i < n; i += step) {
    const qreal x = pointAt(i).x();
    // The first and last labels would reach past the widget if centred on their points, so they
    // are pushed inwards.
    p.drawText(QRectF(std::clamp<qreal>(x - 24, 0, width() - 48), r.bottom() + 4, 48, 16), Qt::AlignCenter, dayLabel(i));
  }
  if (marked_ >= 0 && marked_ < n) {
    const QPointF pt = pointAt(marked_);
    const QString a = dayLabel(marked_);
    // The bubble names the final amount, even while its place follows a line that is still
    // gliding.
    const QString b = formatPaisa(points_[marked_].paisa, currency_);
    const QFont af = walletFont(10.5, 600), bf = walletFont(12.5, 700);
    // The text's share is capped at 120, the same limit at which the amount is cut below, so the
    // bubble is at most 152 wide.
    const qreal w = std::min<qreal>(120, std::max(QFontMetricsF(af).horizontalAdvance(a), QFontMetricsF(bf).horizontalAdvance(b))) + 32;
    QRectF box(pt.x() - w / 2, pt.y() - 16 - 44, w, 44);
    box.moveLeft(std::clamp<qreal>(box.left(), 0, width() - w));
    // Near the top there is no room above the point. For a point at y = 40 the bubble would begin
    // at -20, so it is put below, beginning at 52.
    if (box.top() < 0) box.moveTop(pt.y() + 12);
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    p.drawRoundedRect(box, 8, 8);
    p.setFont(af);
    p.setPen(t.muted);
    p.drawText(QRectF(box.left(), box.top() + 6, w, 16), Qt::AlignCenter, a);
    p.setFont(bf);
    p.setPen(t.brand);
    p.drawText(QRectF(box.left(), box.top() + 22, w, 18), Qt::AlignCenter, QFontMetricsF(bf).elidedText(b, Qt::ElideRight, 120));
  }
}

// ---- screen ----

// ---- breakdown rows ----

namespace {
constexpr qreal kRowTile = 28;        // the icon tile, rounded 9
constexpr qreal kRowGap = 8;          // between the texts, the amount and the share
constexpr qreal kRowShareW = 42;      // the share's cell
constexpr qreal kRowArrowW = 20;      // the arrow of a row that leads somewhere
constexpr qreal kRowPadding = 10;     // above and below the row's content
constexpr qreal kRowLabelSize = 13.5;
constexpr qreal kRowSubSize = 11;

QFont worthRowAmountFont() { return controls::fontPx(13.5, 800); }

}  // namespace

// A part with an empty route is a plain row: no hand cursor, no arrow, no answer to a tap, and
// more room for its texts.
WorthPartRow::WorthPartRow(const WorthPart& part, int share, const QString& currency, QWidget* parent)
    : QWidget(parent), part_(part), share_(share), currency_(currency) {
  setObjectName(QStringLiteral("worthGo_") + part_.key);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  if (!part_.route.isEmpty()) setCursor(Qt::PointingHandCursor);
}

// The room between the tile and the amount. In a row 360 wide with an amount of 90, a part with a
// route leaves 154 and one without leaves 174. Measuring and painting both call this, so the texts
// wrap alike.
qreal WorthPartRow::textWidth(int width) const {
  const qreal amount = controls::textWidth(formatPaisa(part_.paisa, currency_), worthRowAmountFont()) + 2;
  const qreal arrow = part_.route.isEmpty() ? 0 : kRowArrowW;
  return std::max<qreal>(1, width - kRowTile - 10 - kRowGap - amount - kRowGap - kRowShareW - arrow);
}

// Builds the label with the same size, weight and width as paintEvent(), so it reports the type
// size and line count that are drawn.
WorthPartRow::Fit WorthPartRow::labelFit(int width) const {
  return RowText(part_.label, kRowLabelSize, 600, textWidth(width)).fit;
}

WorthPartRow::Fit WorthPartRow::subFit(int width) const {
  // No sub-line means nothing to measure, so a default Fit is returned.
  if (part_.sub.isEmpty()) return {};
  return RowText(part_.sub, kRowSubSize, 400, textWidth(width)).fit;
}

// The texts, with 1 between label and sub-line, or the tile if that is taller, plus 10 above and
// below. A row with short texts is therefore 28 + 20 = 48 high.
int WorthPartRow::heightForWidth(int width) const {
  const qreal w = textWidth(width);
  qreal texts = RowText(part_.label, kRowLabelSize, 600, w).box.height();
  if (!part_.sub.isEmpty()) texts += 1 + RowText(part_.sub, kRowSubSize, 400, w).box.height();
  return int(std::ceil(std::max(kRowTile, texts) + 2 * kRowPadding));
}

QSize WorthPartRow::sizeHint() const {
  const int w = width() > 0 ? width() : 360;
  return {w, heightForWidth(w)};
}

void WorthPartRow::mouseReleaseEvent(QMouseEvent* e) {
  // `onTap` is set by the owner of the row after construction and may be empty, so it is checked
  // before the call.
  if (!part_.route.isEmpty() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
    onTap(part_.route);
}

void WorthPartRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A part worth nothing is greyed throughout: icon, tile and amount lose their colours but keep
  // their places.
  const bool zero = part_.paisa == 0;
  const QColor ink = zero ? t.muted : part_.color;
  const QColor tint = zero ? t.fill : controls::withAlpha(part_.color, 0.16);
  const qreal mid = height() / 2.0;
  const QRectF tile(0, mid - kRowTile / 2, kRowTile, kRowTile);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(tile, 9, 9);
  p.drawPixmap(QPointF(tile.left() + 6, tile.top() + 6), IconRegistry::pixmap(part_.icon, 16, ink, devicePixelRatioF()));
  // From the end: the arrow, the share, the amount.
  qreal right = width();
  if (!part_.route.isEmpty()) {
    p.drawPixmap(QPointF(right - 16, mid - 8), IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 16, t.muted, devicePixelRatioF()));
    right -= kRowArrowW;
  }
  // The share has a cell of fixed width, so its number of digits does not move the amount beside
  // it.
  controls::drawText(&p, QRectF(right - kRowShareW, 0, kRowShareW, height()), QString::number(share_) + QLatin1Char('%'),
                     controls::fontPx(12, 600), t.muted, 1, Qt::AlignRight);
  right -= kRowShareW + kRowGap;
  const QString amount = formatPaisa(part_.paisa, currency_);
  const qreal aw = controls::textWidth(amount, worthRowAmountFont()) + 2;
  const QColor amountInk = zero ? t.muted : (part_.adds ? money().positive : money().negative);
  controls::drawText(&p, QRectF(right - aw, 0, aw, height()), amount, worthRowAmountFont(), amountInk, 1, Qt::AlignRight);
  // The label over its sub-line, the pair centred in height.
  const qreal w = textWidth(width());
  RowText label(part_.label, kRowLabelSize, 600, w);
  // Made only when there is a sub-line; otherwise neither its height nor the gap of 1 counts, and
  // the label is centred alone.
  std::unique_ptr<RowText> sub;
  if (!part_.sub.isEmpty()) sub = std::make_unique<RowText>(part_.sub, kRowSubSize, 400, w);
  const qreal texts = label.box.height() + (sub ? 1 + sub->box.height() : 0);
  const qreal x = kRowTile + 10;
  qreal y = mid - texts / 2;
  label.item.draw(&p, QPointF(x, y), t.ink);
  if (sub) sub->item.draw(&p, QPointF(x, y + label.box.height() + 1), t.muted);
}

// Creates the widgets first and starts listening last, because a render touches nearly all of
// them. The closing follow() makes the first subscriptions and schedules the first render.
WorthInsightScreen::WorthInsightScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("WorthInsightScreen"));
  page_ = buildInsightPage(this, QStringLiteral("worth"));
  explain_ = page_.bar->addAction(QStringLiteral("worthExplainDoor"), QStringLiteral("outlined/info"), QString());
  pick_ = page_.bar->addAction(QStringLiteral("worthFilterDoor"), QStringLiteral("outlined/event"), QString());
  customize_ = page_.bar->addAction(QStringLiteral("worthCustomizeDoor"), QStringLiteral("outlined/settings"), QString());
  for (QToolButton* b : {explain_, pick_, customize_}) b->setProperty("insightAction", true);
  connect(explain_, &QToolButton::clicked, this, [this] {
    const Strings& s = currentStrings();
    SheetOptions o;
    o.intent = SheetIntent::menu;
    o.showDragHandle = true;
    openAppSheet(this, [&s] { return worthExplainerSheet(s); }, o);
  });
  connect(pick_, &QToolButton::clicked, this, [this] { spawn(pickWorthDay(QPointer<WorthInsightScreen>(this)), this, QStringLiteral("worth day")); });
  connect(customize_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/insights/worth/customize")); });

  hero_ = new InsightHeroCard(page_.body);
  hero_->setObjectName(QStringLiteral("worthHero"));
  hero_->setCursor(Qt::ArrowCursor);
  back_ = new QPushButton(page_.body);
  back_->setObjectName(QStringLiteral("worthBackToToday"));
  back_->setMinimumHeight(48);
  back_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(back_, &QPushButton::clicked, this, [this] { chooseDay(std::nullopt); });
  breakdown_ = new InsightCard(page_.body);
  breakdown_->setObjectName(QStringLiteral("worthBreakdown"));
  donut_ = new InsightDonut(breakdown_);
  breakdown_->content()->addWidget(donut_, 0, Qt::AlignHCenter);
  rows_ = new QWidget(breakdown_);
  auto* rl = new QVBoxLayout(rows_);
  rl->setContentsMargins(0, 10, 0, 0);
  rl->setSpacing(2);
  breakdown_->content()->addWidget(rows_);
  investor_ = new WorthInvestorBand(page_.body);
  growth_ = new InsightCard(page_.body);
  growth_->setObjectName(QStringLiteral("worthGrowth"));
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(6);
  for (const QString& period : kWorthPeriods) {
    auto* chip = new QPushButton(growth_);
    chip->setObjectName(QStringLiteral("worthPeriod_") + period);
    chip->setFixedHeight(48);  // the tap target; the pill is drawn inside it
    chip->setMinimumWidth(0);
    chip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);  // four share the row at any width
    chip->setFont(walletFont(12, 700));
    // The filter is a child of its chip and is deleted with it.
    chip->installEventFilter(new ChipTextFit(chip));
    chip->setProperty("period", period);
    connect(chip, &QPushButton::clicked, this, [this, period] { setPeriod(period); });
    chipRow->addWidget(chip, 1);
    chips_ << chip;
  }
  growth_->content()->addLayout(chipRow);
  // Until the series arrives: the chart's room with a small ring in its middle.
  seriesLoading_ = new QWidget(growth_);
  seriesLoading_->setObjectName(QStringLiteral("worthGrowthLoading"));
  // The same height as the chart, so the card keeps its size when one takes the other's place.
  seriesLoading_->setFixedHeight(172);
  {
    auto* ll = new QVBoxLayout(seriesLoading_);
    ll->setContentsMargins(0, 0, 0, 0);
    auto* ring = new TurningRing(seriesLoading_, 22);
    ring->setObjectName(QStringLiteral("worthGrowthRing"));
    ll->addWidget(ring, 0, Qt::AlignCenter);
  }
  growth_->content()->addWidget(seriesLoading_);
  summary_ = new QWidget(growth_);
  summary_->setObjectName(QStringLiteral("worthGrowthSummary"));
  // Lets the background from the style sheet set in render() be painted on this bare container.
  summary_->setAttribute(Qt::WA_StyledBackground);
  {
    auto* sl = new QHBoxLayout(summary_);
    sl->setContentsMargins(12, 8, 12, 8);
    sl->setSpacing(8);
    trendIcon_ = new QLabel(summary_);
    trendIcon_->setObjectName(QStringLiteral("worthGrowthTrend"));
    trendIcon_->setFixedSize(18, 18);
    sentence_ = new QLabel(summary_);
    sentence_->setObjectName(QStringLiteral("worthGrowthSentence"));
    sentence_->setWordWrap(true);
    sentence_->setFont(walletFont(12.5, 700));
    percent_ = new QLabel(summary_);
    percent_->setObjectName(QStringLiteral("worthGrowthPercent"));
    percent_->setFont(walletFont(12.5, 800));
    sl->addWidget(trendIcon_, 0, Qt::AlignVCenter);
    sl->addWidget(sentence_, 1);
    sl->addWidget(percent_, 0, Qt::AlignVCenter);
  }
  growth_->content()->addWidget(summary_);
  chart_ = new WorthChart(growth_);
  growth_->content()->addWidget(chart_);
  connect(chart_, &WorthChart::tappedDay, this, [this](const QDate& d) { chooseDay(d); });
  noRate_ = new InsightNote(page_.body);
  noRate_->setObjectName(QStringLiteral("worthNoBuyRate"));
  oldDay_ = new InsightNote(page_.body);
  oldDay_->setObjectName(QStringLiteral("worthOldDayStock"));
  downloading_ = new InsightNote(page_.body);
  downloading_->setObjectName(QStringLiteral("worthHistoryDownloading"));
  page_.column->addWidget(hero_);
  page_.column->addWidget(back_, 0, Qt::AlignHCenter);
  page_.column->addWidget(breakdown_);
  page_.column->addWidget(investor_);
  page_.column->addWidget(growth_);
  for (InsightNote* n : {noRate_, oldDay_, downloading_}) page_.column->addWidget(n, 0, Qt::AlignHCenter);
  page_.column->addStretch(1);
  enter_ = new StaggerIn(900, this);
  enter_->add(hero_, 0);
  enter_->add(breakdown_, 0.16);
  enter_->add(investor_, 0.26);
  enter_->add(growth_, 0.32);
  // The back pill and the notes take their own slices; shown later, they stand at once.
  enter_->add(back_, 0.1);
  enter_->add(noRate_, 0.42);
  enter_->add(oldDay_, 0.46);
  enter_->add(downloading_, 0.5);

  // New strings need just a redraw, while a change of owner rights or business goes through
  // follow(), as it makes the figures held so far invalid.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(insightsOwnerProvider, this, [this](bool&) { follow(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  followInsightBasics(this, container, &state_.owner, &state_.currency);
  follow();
  enter_->start();
}

// With no chosen day the screen stays on the current date, even past midnight. A stored day that
// is not in the past counts as today as well.
bool WorthInsightScreen::isToday() const { return !state_.chosen || *state_.chosen >= insightToday(); }
// Reading `chosen` here is sound because isToday() is true whenever it is empty.
QDate WorthInsightScreen::day() const { return isToday() ? insightToday() : *state_.chosen; }

// Until the chosen set of parts has arrived, the total counts each known part. The result can be
// empty; render() then shows zero and comparison() gives nothing.
std::optional<qint64> WorthInsightScreen::total() const {
  const QSet<QString> on = state_.enabled.value_or(QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend()));
  return worthTotalOf(on, state_.components);
}

// Sets today's total against the first point of the series, so the comparison reaches back as far
// as the chosen period. A past day, a missing total or fewer than two points gives none.
std::optional<InsightComparison> WorthInsightScreen::comparison() const {
  const std::optional<qint64> t = total();
  if (!isToday() || !t || !state_.series || state_.series->size() < 2) return std::nullopt;
  const WorthPoint& earlier = state_.series->first();
  return InsightComparison{formatDateShort(QDateTime(earlier.day, QTime(0, 0))) + QStringLiteral(" \u00B7 ") +
                               formatPaisa(earlier.paisa, state_.currency),
                           percentChange(*t, earlier.paisa)};
}

// Describes the way from the first to the last point of the series; both texts stay empty below
// two points, which makes render() hide the summary. From 200,000 to 250,000 it names 50,000 and
// "+25%".
std::pair<QString, QString> WorthInsightScreen::growthSummary(const Strings& s) const {
  if (!state_.series || state_.series->size() < 2) return {};
  const qint64 first = state_.series->first().paisa;
  const qint64 diff = state_.series->last().paisa - first;
  const char* key = diff > 0 ? "nwGrew" : diff < 0 ? "nwFell" : "nwFlat";
  const QString periodWord = insightKeyed(s, ("nwP" + state_.period.toStdString()).c_str());
  const QString sentence =
      insightKeyed(s, key).replace(QStringLiteral("{amount}"), formatPaisa(std::abs(diff), state_.currency)).replace(QStringLiteral("{period}"), periodWord);
  QString percent;
  // A start of zero has no percentage, so that text stays empty. Dividing by the absolute value
  // keeps the sign of the change when the start is negative: from -200,000 to -150,000 is "+25%".
  // A change that rounds to zero gets no plus sign.
  if (first != 0) {
    const int p = int(std::round(double(diff) * 100.0 / std::abs(double(first))));
    percent = (p >= 1 ? QStringLiteral("+") : QString()) + QString::number(p) + QLatin1Char('%');
  }
  return {sentence, percent};
}

// Keeps only a past day. Today, a later day or no day clears the choice, so the screen goes on
// following the current date and not a fixed one.
void WorthInsightScreen::chooseDay(const std::optional<QDate>& d) {
  if (d && *d < insightToday()) state_.chosen = *d;
  else state_.chosen.reset();
  follow();
}

void WorthInsightScreen::setPeriod(const QString& period) {
  // The present period and any word outside the list are ignored, so the rest of the code can
  // build text keys from the period.
  if (period == state_.period || !kWorthPeriods.contains(period)) return;
  state_.period = period;
  follow();
}

// Keeps the subscriptions in step with owner, business, day and period, by comparing two keys with
// those last followed. render() calls it too, so it has to leave things as they are when neither
// key has changed.
void WorthInsightScreen::follow() {
  if (!container_) return;
  ProviderContainer& c = *container_;
  const bool owner = c.read(insightsOwnerProvider);
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  const QDate shownDay = day();
  // Today's date is part of the key beside the shown day. After midnight the next render finds a
  // new key and subscribes afresh, even while a past day is shown.
  const QString key = QStringList{owner ? QStringLiteral("1") : QStringLiteral("0"), biz, shownDay.toString(Qt::ISODate),
                                  insightToday().toString(Qt::ISODate)}
                          .join(QLatin1Char('|'));
  const QString seriesKey = key + QLatin1Char('|') + state_.period;
  if (key != followedKey_) {
    followedKey_ = key;
    followedSeries_.clear();
    // The day's listeners hang on this object. Deleting it before making new ones keeps an answer
    // for the former day or business from being written into the new state.
    delete watchContext_.data();
    watchContext_ = new QObject(this);
    QObject* ctx = watchContext_;
    state_.owner = owner;
    // The old figures are cleared before the new listeners start. If the order were turned round,
    // an answer delivered during listen() would be wiped again.
    state_.enabled.reset();
    state_.components = {};
    state_.snapshot.reset();
    state_.capital.reset();
    state_.agrees = true;
    // Without owner rights nothing is subscribed, and the state stays at the cleared values.
    if (owner) {
      state_.currency = insightCurrency(c);
      const InsightRange r(shownDay, QStringLiteral("worth"), shownDay);
      c.listen(
          worthComponentsProvider, ctx,
          [this](AsyncCell<QSet<QString>>& cell) {
            // A cell that holds no value becomes an empty optional, which total() and render()
            // read as having the full set of parts. The other cells below are unpacked the same
            // way.
            state_.enabled = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
            scheduleRender();
          },
          true);
      c.listen(
          worthComponentsOfDayProvider(r), ctx,
          [this](WorthComponents& comps) {
            state_.components = comps;
            scheduleRender();
          },
          true);
      c.listen(
          worthMoneyProvider(r), ctx,
          [this](AsyncCell<WorthMoney>& cell) {
            state_.snapshot = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
            scheduleRender();
          },
          true);
      c.listen(
          worthInvestorCapitalProvider(r), ctx,
          [this](AsyncCell<qint64>& cell) {
            state_.capital = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
            scheduleRender();
          },
          true);
      c.listen(
          worthTodayMatchesCachesProvider, ctx,
          [this](bool& agrees) {
            state_.agrees = agrees;
            scheduleRender();
          },
          true);
    }
  }
  if (seriesKey != followedSeries_) {
    followedSeries_ = seriesKey;
    // The series has a context of its own, so a change of period reloads the line alone and leaves
    // the day's total and breakdown standing.
    delete seriesContext_.data();
    seriesContext_ = new QObject(this);
    state_.series.reset();
    if (owner)
      c.listen(
          worthSeriesProvider(state_.period), seriesContext_.data(),
          [this](AsyncCell<QList<WorthPoint>>& cell) {
            state_.series = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
            scheduleRender();
          },
          true);
  }
  scheduleRender();
}

void WorthInsightScreen::render() {
  if (!container_) return;
  // Runs before anything is read from state_, so a date that has changed since the last render is
  // taken up first.
  follow();
  const Strings& s = *container_->read(stringsProvider);
  page_.bar->setTitle(insightKeyed(s, "nwTitle"));
  explain_->setToolTip(insightKeyed(s, "nwExplainTitle"));
  pick_->setToolTip(insightKeyed(s, "nwPickDay"));
  customize_->setToolTip(insightKeyed(s, "nwCustomize"));
  showInsightRefusal(page_, state_.owner, s[Txt::noAccessToThis]);
  // Everything below shows figures, so a viewer without owner rights stops here with the refusal
  // already in place.
  if (!state_.owner) return;
  const bool today = isToday();
  // The day door carries a dot while a past day is shown.
  QPixmap pm = IconRegistry::pixmap(QStringLiteral("outlined/event"), 22, sky().ink, devicePixelRatioF());
  if (!today) {
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().card, 1));
    p.setBrush(sky().brand);
    // The painter works in logical units, so the pixel width is divided by the ratio: 44 pixels at
    // a ratio of 2 give 22. The dot is then centred at (18, 4) and just touches the top and right
    // edges.
    const qreal d = pm.width() / pm.devicePixelRatio();
    p.drawEllipse(QPointF(d - 4, 4), 4, 4);
  }
  pick_->setIcon(QIcon(pm));

  const qint64 shownTotal = total().value_or(0);
  hero_->setTitle(insightKeyed(s, "nwTotal"));
  hero_->setLabel(today ? s[Txt::perToday]
                        : insightKeyed(s, "nwOnDay").replace(QStringLiteral("{date}"), formatDateShortYear(QDateTime(day(), QTime(0, 0)))));
  hero_->setCurrency(state_.currency);
  hero_->setAmount(shownTotal);
  hero_->setComparison(comparison());
  back_->setVisible(!today);
  back_->setText(insightKeyed(s, "nwBackToToday"));
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/replay"), 18, sky().brand, devicePixelRatioF())));

  QSet<QString> enabled = state_.enabled.value_or(QSet<QString>(worthPartKeys().cbegin(), worthPartKeys().cend()));
  const QStringList offered = worthOfferedParts(container_->read(worthOutsideHooksProvider));
  for (const QString& k : worthPartKeys())
    if (!offered.contains(k)) enabled.remove(k);  // a part whose area is not bound is left out
  parts_ = buildWorthParts(state_.components, today, enabled, s);
  breakdown_->setTitle(QStringLiteral("Breakdown"));
  qint64 denominator = 0;
  // Shares are taken of the sum of absolute amounts, so a deducted part widens the base and does
  // not cancel an added one. With 300,000 added and 100,000 taken off, the base is 400,000.
  for (const WorthPart& p : parts_) denominator += std::abs(p.paisa);
  QList<InsightSlice> slices;
  for (const WorthPart& p : parts_) slices << InsightSlice{p.color, p.label, p.paisa};
  donut_->setSlices(slices, formatPaisa(shownTotal, state_.currency, false), insightKeyed(s, "nwTotal"));
  QStringList sig;
  // The rows are rebuilt only when this signature changes, which spares them on renders caused by
  // something else. A value a row should refresh on must be part of it; brightness is included
  // because rows keep their colours from when they were built.
  for (const WorthPart& p : parts_) sig << p.key + QString::number(p.paisa) + p.label + p.route + (p.adds ? "+" : "-");
  sig << state_.currency << QString::number(shownTotal) << (sky().brightness == Brightness::dark ? "d" : "l");
  const QString signature = sig.join(QLatin1Char('|'));
  if (rows_->property("sig").toString() != signature) {
    rows_->setProperty("sig", signature);
    auto* rl = static_cast<QVBoxLayout*>(rows_->layout());
    // takeAt() hands the item over, so both it and its widget are deleted here. For the spacer,
    // widget() is null and that delete does nothing.
    while (QLayoutItem* item = rl->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (const WorthPart& p : parts_) {
      auto* row = new WorthPartRow(p, sharePercent(p.paisa, denominator), state_.currency, rows_);
      row->onTap = [](const QString& route) { AppRouter::instance().pushLocation(route); };
      rl->addWidget(row);
    }
    rl->addSpacing(8);
    auto* band = new InsightNetBand(QStringLiteral("outlined/flag"), rows_);
    band->setObjectName(QStringLiteral("worthTotalBand"));
    rl->addWidget(band);
    // The band is rebuilt along with the rows, which is why the total and the currency belong to
    // the signature.
    band->set(insightKeyed(s, "nwTotal"), shownTotal, state_.currency);
  }

  // The band needs its part switched on and a capital other than zero. A capital not yet loaded
  // counts as zero, so the dereference below is reached only with a value.
  const bool hasInvestor = enabled.contains(QStringLiteral("investor")) && state_.capital.value_or(0) != 0;
  investor_->setVisible(hasInvestor);
  if (hasInvestor)
    static_cast<WorthInvestorBand*>(investor_)->set(insightKeyed(s, "nwInvestor"), insightKeyed(s, "nwInvestorSub"), *state_.capital, state_.currency, today);

  growth_->setTitle(insightKeyed(s, "nwGrowth"));
  for (QPushButton* chip : chips_) {
    const QString period = chip->property("period").toString();
    const bool current = period == state_.period;
    chip->setText(insightKeyed(s, ("nwP" + period.toStdString()).c_str()));
    // The current period's chip cannot be pressed again; the others stay active.
    chip->setEnabled(!current);
    // A fully rounded pill, 36 high inside its 48-high target: the current period on the
    // accent, the others on the soft fill with muted text.
    const QColor bg = current ? sky().primary : sky().fill;
    const QColor fg = current ? sky().onBrand : sky().muted;
    chip->setStyleSheet(QStringLiteral("QPushButton{margin:6px 0;padding:0 6px;border:none;border-radius:18px;background:%1;color:%2;}")
                            .arg(bg.name(QColor::HexArgb), fg.name(QColor::HexArgb)));
    fitChipText(chip);  // after the sheet, which sets the type again
  }
  // An empty series that has arrived still counts as known: the ring goes, and the chart stands
  // blank in its place.
  const bool seriesKnown = state_.series.has_value();
  seriesLoading_->setVisible(!seriesKnown);
  chart_->setVisible(seriesKnown);
  const auto [sentence, percent] = growthSummary(s);
  summary_->setVisible(!sentence.isEmpty());
  sentence_->setText(sentence);
  percent_->setText(percent);
  percent_->setVisible(!percent.isEmpty());
  {
    // The same difference growthSummary() uses, so icon, colours and sentence agree. With no
    // series or a single point it is zero, which gives the neutral look.
    const qint64 diff = state_.series && state_.series->size() >= 2 ? state_.series->last().paisa - state_.series->first().paisa : 0;
    const QColor fg = diff > 0 ? money().positive : diff < 0 ? money().negative : sky().muted;
    const QColor bg = diff > 0 ? money().positiveSoft : diff < 0 ? money().negativeSoft : sky().fill;
    const QString mark = diff > 0 ? QStringLiteral("round/trending_up") : diff < 0 ? QStringLiteral("round/trending_down") : QStringLiteral("round/trending_flat");
    trendIcon_->setPixmap(IconRegistry::pixmap(mark, 18, fg, trendIcon_->devicePixelRatioF()));
    trendIcon_->setProperty("mark", mark);
    summary_->setStyleSheet(QStringLiteral("#worthGrowthSummary{background:%1;border-radius:12px;} QLabel{color:%2;background:transparent;}")
                                .arg(bg.name(QColor::HexArgb), fg.name()));
    // The cast relies on the constructor giving this name to a TurningRing.
    if (auto* ring = seriesLoading_->findChild<QWidget*>(QStringLiteral("worthGrowthRing"))) static_cast<TurningRing*>(ring)->setColor(sky().primary);
  }
  // While the series is loading the chart is given an empty list. The line that follows is then
  // drawn at once; a glide needs one series to be replaced directly by another of the same length.
  chart_->setSeries(state_.series.value_or(QList<WorthPoint>{}), state_.period == u"6m" || state_.period == u"1y", state_.currency);

  const bool noRate = state_.snapshot && state_.snapshot->stockNoRateCount > 0;
  noRate_->setVisible(noRate);
  if (noRate) noRate_->setText(countKeyed(s, state_.snapshot->stockNoRateCount, "nwNoBuyRate", "{n} item has no buy rate — counted as 0",
                                      "{n} items have no buy rate — counted as 0"));
  oldDay_->setVisible(!today);
  oldDay_->setText(insightKeyed(s, "nwOldDayStock"));
  // Appears when the provider reports that today's figures do not match; the flag is reset to true
  // on each new key, so the note stays hidden until that answer arrives.
  downloading_->setVisible(!state_.agrees);
  downloading_->setText(insightKeyed(s, "nwHistoryDownloading"));
}

// Registers the builder under the screen's name. Each opening makes a new screen with the given
// parent, which owns it by Qt's rules.
void registerWorthInsightScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WorthInsightScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new WorthInsightScreen(c, parent); });
}

}  // namespace qirvane
