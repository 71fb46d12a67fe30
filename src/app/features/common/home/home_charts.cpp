/*
 * Draws the home's charts with QPainter and puts them in cards that follow the active business.
 * DesktopChartCard::follow() opens a database watch, its listener passes the rows to the chart's
 * setter, and the setter stores them and asks for a repaint. The month bars, the daily flow and
 * the ring handle a change alike: the setter keeps the figures now on screen as the start, stores
 * the new ones as the goal and runs an animation from 0 to 1, and painting mixes the two by that
 * share. That start must be taken before the new figures are stored and the animation is stopped.
 * makeHomeWidgetBlock() builds one block by name, or none if the user may not see it.
 */
#include "features/common/home/home_charts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/pressed_by_keys.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/home_live_cards.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

// `px` logical pixels, halves kept (10.5 is not drawn as 11).
QFont sized(const QFont& base, qreal px, QFont::Weight w = QFont::Normal) {
  QFont f = base;
  // Three quarters of a point per pixel is the 96 dpi ratio, so 10.5 pixels become 7.875 points.
  // The point size is used because setPixelSize() takes whole numbers only.
  f.setPointSizeF(px * 0.75);
  f.setWeight(w);
  return f;
}

// Shrinks a font a pixel at a time until the text fits the width, down to 7.
QFont fitted(QFont f, const QString& text, qreal width) {
  // 0.75 point is one pixel, and the inner max stops the last step at 5.25 points: a 9.5 pixel
  // font goes 7.125, 6.375, 5.625, 5.25. At that floor the text may still be wider than the width,
  // so callers can't count on a fit.
  while (f.pointSizeF() > 7 * 0.75 && QFontMetricsF(f).horizontalAdvance(text) > width)
    f.setPointSizeF(std::max(7 * 0.75, f.pointSizeF() - 0.75));
  return f;
}

}  // namespace

// Takes paisa and gives rupees. The unit is chosen by the absolute value, so a loss is shortened
// as well: 150,000 paisa gives 1.5K and -250,000,000 paisa gives -2.5M. Below 1,000 rupees the
// amount is rounded to a whole number.
QString compactRupees(qint64 paisa) {
  const double r = paisa / 100.0;
  const double a = std::fabs(r);
  if (a >= 1'000'000) return oneDecimal(r / 1'000'000) + u'M';
  if (a >= 1'000) return oneDecimal(r / 1'000) + u'K';
  return QString::number(qint64(std::llround(r)));
}

// Differs from compactRupees() in dropping the decimal from 100,000 rupees up, to keep the text
// narrow over a bar: 12,345 rupees give 12.3K, but 123,456 give 123K. The tests use the signed
// value, so a negative amount is written out in full.
QString monthBarCompact(qint64 paisa) {
  const double r = paisa / 100.0;
  if (r >= 1'000'000) return oneDecimal(r / 1'000'000) + u'M';
  if (r < 1'000) return QString::number(qint64(std::llround(r)));
  if (r < 100'000) return oneDecimal(r / 1'000) + u'K';
  return QString::number(qint64(std::llround(r / 1'000))) + u'K';
}

// ---- month bars ----

qreal monthBarHeight(qint64 paisa, qint64 top) {
  // Zero and negative amounts keep a stub of 4 pixels so that the month still shows a bar.
  // Otherwise the height is a share of 86: 5,000 paisa under a top of 10,000 gives 43. The lower
  // bound of 1 on top prevents a division by zero.
  if (paisa <= 0) return 4;
  return std::clamp(double(paisa) * 86.0 / double(std::max<qint64>(top, 1)), 4.0, 86.0);
}

namespace {

// Whether a chart's new figures are its old ones moved: the same keys in the same order,
// at least one value changed (only then do the bars or sections move to them).
template <class T, class Key, class Value>
bool chartFiguresMoved(const QList<T>& was, const QList<T>& now, Key key, Value value) {
  // A first load or a changed number of entries has no old figure for each new one, so the chart
  // jumps to the new data instead of moving.
  if (was.isEmpty() || was.size() != now.size()) return false;
  bool changed = false;
  for (int i = 0; i < now.size(); ++i) {
    if (key(was[i]) != key(now[i])) return false;
    changed = changed || value(was[i]) != value(now[i]);
  }
  return changed;
}

// A chart's move from the old data to the new, eased out; repaints the chart.
QVariantAnimation* chartMove(QWidget* chart, QVariantAnimation*& anim, int ms = 150,
                             const QEasingCurve& curve = QEasingCurve(QEasingCurve::OutCubic)) {
  // The animation is made on the first call, stored through the reference and owned by the chart.
  // Duration and curve therefore count on that first call only; later calls get the same object
  // back whatever they pass.
  if (!anim) {
    anim = new QVariantAnimation(chart);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    QObject::connect(anim, &QVariantAnimation::valueChanged, chart, [chart] { chart->update(); });
  }
  return anim;
}

// How far a chart's move has come: 1 when none runs.
qreal chartMoveShare(const QVariantAnimation* anim) {
  // A stopped or finished animation counts as 1, which means the goal figures. So calling stop()
  // is enough to make the drawn figures snap to the new data.
  return anim && anim->state() == QAbstractAnimation::Running ? anim->currentValue().toReal() : 1.0;
}

qint64 chartLerp(qint64 from, qint64 to, qreal t) { return from + qint64(std::llround(double(to - from) * t)); }

}  // namespace

MonthBars::MonthBars(QList<MonthBar> bars, QWidget* parent) : QWidget(parent), bars_(std::move(bars)) {
  setMinimumHeight(132);
  setCursor(Qt::PointingHandCursor);
  // The keys walk the months, the chosen one first.
  new PlacesByKeys(
      this,
      [this] {
        // One place per month over the full height, 2 pixels in from each side of its slot. The
        // max avoids a division by zero while there are no bars.
        QList<QRectF> out;
        const qreal slot = width() / qreal(std::max<qsizetype>(1, bars_.size()));
        for (int i = 0; i < bars_.size(); ++i) out << QRectF(i * slot + 2, 0, slot - 4, height());
        return out;
      },
      [this] {
        for (int i = 0; i < bars_.size(); ++i)
          if (selected_ && selected_->year() == bars_[i].month.year() && selected_->month() == bars_[i].month.month() &&
              (!byDay_ || selected_->day() == bars_[i].month.day()))
            return i;
        // With no chosen month among the bars the keys begin at the last one. An empty chart gives
        // -1.
        return int(bars_.size()) - 1;
      });
}

// Heights are relative to the largest bar of the present list, so that bar gets the full 86 pixels
// and a new maximum rescales all the others. Starting top at 1 covers a list of zeros.
QList<qreal> MonthBars::targetHeights() const {
  qint64 top = 1;
  for (const MonthBar& b : bars_) top = std::max(top, b.paisa);
  QList<qreal> out;
  for (const MonthBar& b : bars_) out << monthBarHeight(b.paisa, top);
  return out;
}

// The heights to paint now: the goal when nothing moves, otherwise each bar's place between from_
// and the goal. The size check guards the index into from_, which setBars() leaves empty when
// there is no move.
QList<qreal> MonthBars::drawnHeights() const {
  QList<qreal> to = targetHeights();
  const qreal t = chartMoveShare(anim_);
  if (t >= 1.0 || from_.size() != to.size()) return to;
  for (int i = 0; i < to.size(); ++i) to[i] = from_[i] + (to[i] - from_[i]) * t;
  return to;
}

void MonthBars::setBars(QList<MonthBar> bars) {
  // Compares by month and amount, and must run before bars_ is replaced, since it needs both
  // lists.
  const bool moves =
      chartFiguresMoved(bars_, bars, [](const MonthBar& b) { return b.month; }, [](const MonthBar& b) { return b.paisa; });
  // The start is what is on screen, not the old goal. If new data comes halfway through a move,
  // the bars go on from where they stand without a jump. drawnHeights() reads bars_, from_ and the
  // running animation, so this has to come before the next two steps.
  from_ = moves ? drawnHeights() : QList<qreal>{};
  bars_ = std::move(bars);
  QVariantAnimation* a = chartMove(this, anim_, 250, controls::easeOut());
  // Stopping first makes the move begin again at 0. It also ends a former move when the new data
  // is not to be animated.
  a->stop();
  if (moves) AnimationSpeed::start(a);
  update();
}

// With byDay the bars stand for single days and the day must match as well; without it any date in
// the month selects that month's bar.
void MonthBars::setSelected(std::optional<QDate> selected, bool byDay) {
  selected_ = selected;
  byDay_ = byDay;
  update();
}

void MonthBars::mouseReleaseEvent(QMouseEvent* e) {
  if (bars_.isEmpty()) return;
  // Finds the slot under the pointer: at a width of 300 with six bars a slot is 50 wide, so x =
  // 120 gives bar 2. At x = 300 the division gives 6, which the clamp brings back to the last
  // index, 5.
  const int i = std::clamp(int(e->position().x() / (width() / qreal(bars_.size()))), 0, int(bars_.size()) - 1);
  emit tapped(bars_[i].month);
}

void MonthBars::paintEvent(QPaintEvent*) {
  if (bars_.isEmpty()) return;
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QList<qreal> heights = drawnHeights();
  const qreal slot = width() / qreal(bars_.size());
  // The bars stand on this line, which leaves 14 pixels for the month label and a gap of 5. At the
  // minimum height of 132 it is at 113, so the tallest bar begins at 27 and its amount still fits
  // above it.
  const qreal base = height() - 14 - 5;
  for (int i = 0; i < bars_.size(); ++i) {
    const MonthBar& b = bars_[i];
    const QRectF col(i * slot + 4, 0, slot - 8, height());
    p.setPen(t.muted);
    p.setFont(fitted(sized(font(), 10.5), b.label, col.width()));
    p.drawText(QRectF(col.left(), height() - 14, col.width(), 14), Qt::AlignCenter, b.label);
    const qreal h = heights[i];
    const bool sel = selected_ && selected_->year() == b.month.year() && selected_->month() == b.month.month() &&
                     (!byDay_ || selected_->day() == b.month.day());
    // Selection wins over the amount, so a chosen month without money is coloured too. Other
    // months take the chart's colour if they have an amount and the pale fill if not.
    const QColor c = sel ? t.selected : (b.paisa > 0 ? color_.value_or(money().negative) : t.fill);
    QPainterPath path;
    const QRectF bar(col.left(), base - h, col.width(), h);
    path.addRoundedRect(bar, 5, 5);
    // The plain rectangle covers the rounded shape from below the top corners down, leaving only
    // the top rounded. Half the height is used for short bars: a 4 pixel stub starts the rectangle
    // at 2.
    path.addRect(bar.adjusted(0, std::min<qreal>(5, h / 2), 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The two shapes overlap, and under the path's default odd-even fill the overlap would be left
    // empty. simplified() joins them into one outline.
    p.drawPath(path.simplified());
    if (b.paisa >= 1) {
      // The text shows the final amount from the first frame, while its position follows the
      // moving top of the bar. valueLabel_ replaces the short form when it is set.
      const QString v = valueLabel_ ? valueLabel_(b.paisa) : monthBarCompact(b.paisa);
      p.setPen(t.ink);
      // The amount may be 8 pixels wider than the bar, reaching 4 into the gap on each side, which
      // is the space between a bar and the edge of its slot.
      p.setFont(fitted(sized(font(), 9.5, QFont::Bold), v, col.width() + 8));
      p.drawText(QRectF(col.left() - 4, bar.top() - 3 - 13, col.width() + 8, 13), Qt::AlignCenter, v);
    }
  }
}

// ---- daily flow ----

QList<int> dailyFlowLabelRows(int rows) {
  QList<int> out;
  if (rows <= 0) return out;
  // The rows divided by five, rounded up, so that at most five labels come from the loop. 30 rows
  // give a step of 6 and the rows 0, 6, 12, 18 and 24.
  const int step = std::max(1, (rows + 4) / 5);
  for (int i = 0; i < rows; i += step) out << i;
  // The last day always gets a label: 30 rows add row 29. With 7 rows the loop already ends at 6
  // and nothing is doubled.
  if (out.last() != rows - 1) out << rows - 1;
  return out;
}

// The top of the axis in rupees, 15 percent above the largest amount in either direction so that a
// peak doesn't touch the edge: 100,000 paisa give 1,150. Starting at 1 paisa keeps the result
// above zero, and painting divides by it.
double dailyFlowAxisTop(const QList<DailyFlow>& rows) {
  qint64 top = 1;
  for (const DailyFlow& r : rows) top = std::max({top, r.inPaisa, r.outPaisa});
  return top / 100.0 * 1.15;
}

QList<double> dailyFlowAxisValues(const QList<DailyFlow>& rows) {
  const bool any = std::any_of(rows.begin(), rows.end(), [](const DailyFlow& r) { return r.inPaisa > 0 || r.outPaisa > 0; });
  if (!any) return {0.0};
  const double top = dailyFlowAxisTop(rows);
  return {0.0, top / 2.0, top};
}

QRectF dailyFlowLabelBox(qreal x, qreal width, qreal chartWidth, qreal top, qreal height) {
  // Centres the box on x but keeps it inside the chart. At x = 10 a box 40 wide would start at -10
  // and is moved to 0. The max keeps the upper bound from falling below the lower one in a very
  // narrow chart, which std::clamp doesn't allow.
  const qreal left = std::clamp(x - width / 2, 0.0, std::max<qreal>(0.0, chartWidth - width));
  return QRectF(left, top, width, height);
}

DailyFlowChart::DailyFlowChart(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt sends move events only while a button is held, and the hover box would
  // not appear.
  setMouseTracking(true);
  setMinimumHeight(168);
}


void DailyFlowChart::setRows(QList<DailyFlow> rows) {
  // Rows are paired by position and their days are not compared, unlike the months in setBars().
  // When the range moves on by a day and keeps its length, the lines still glide to the new
  // figures.
  const bool moves = !rows_.isEmpty() && rows_.size() == rows.size() && rows_ != rows;
  from_ = moves ? drawnRows() : QList<DailyFlow>{};
  rows_ = std::move(rows);
  QVariantAnimation* a = chartMove(this, anim_);
  a->stop();
  if (moves) AnimationSpeed::start(a);
  update();
}

QList<DailyFlow> DailyFlowChart::drawnRows() const {
  const qreal t = chartMoveShare(anim_);
  if (t >= 1.0 || from_.size() != rows_.size()) return rows_;
  // The copy takes its days from the new rows, so only the two amounts are mixed. The result has
  // as many rows as rows_ in either case, which painting relies on when it uses one index for
  // both.
  QList<DailyFlow> out = rows_;
  for (int i = 0; i < out.size(); ++i) {
    out[i].inPaisa = chartLerp(from_[i].inPaisa, rows_[i].inPaisa, t);
    out[i].outPaisa = chartLerp(from_[i].outPaisa, rows_[i].outPaisa, t);
  }
  return out;
}

// Shared by the measuring of the left axis and the drawing of its labels; with two different fonts
// the labels could outgrow their column.
QFont DailyFlowChart::axisFont() const { return sized(font(), 9); }

namespace {
// The width of the left axis: its widest label and a gap of 4, at least 42.
qreal axisGutter(const QFont& f, const QList<DailyFlow>& rows) {
  const QFontMetricsF fm(f);
  // 38 plus the gap makes the minimum of 42. The axis values are in rupees, so they are turned
  // back into paisa for compactRupees().
  qreal widest = 38;
  for (const double value : dailyFlowAxisValues(rows))
    widest = std::max(widest, std::ceil(fm.horizontalAdvance(compactRupees(std::llround(value * 100)))));
  return widest + 4;
}
}  // namespace

// The area of the lines without the axis column, the day labels below and 6 pixels at the top and
// right. It depends on the drawn rows, so it can change with each frame of a move. The lower
// bounds of 1 keep the sizes positive in a tiny widget.
QRectF DailyFlowChart::plotRect() const {
  const qreal left = axisGutter(axisFont(), drawnRows());
  return QRectF(left, 6, std::max<qreal>(1, width() - left - 6), std::max(1, height() - 20 - 6));
}

QRectF DailyFlowChart::axisLabelRect(double value) const {
  const QRectF r = plotRect();
  const double top = dailyFlowAxisTop(drawnRows());
  const qreal yy = r.bottom() - (top > 0 ? value / top : 0) * r.height();
  return QRectF(0, yy - 7, r.left() - 4, 14);
}

void DailyFlowChart::mouseMoveEvent(QMouseEvent* e) {
  // The step between rows needs at least two of them; a single row would divide by zero.
  if (rows_.size() < 2) return;
  const QRectF r = plotRect();
  const qreal step = r.width() / (rows_.size() - 1);
  // Rounds to the nearest row: with a step of 50 and the pointer 120 to the right of the plot's
  // edge, 2.4 gives row 2. Further out than half a step beyond the first or last row the index is
  // out of range and nothing is marked.
  const int i = int(std::lround((e->position().x() - r.left()) / step));
  const int next = (i >= 0 && i < rows_.size() && std::fabs(r.left() + i * step - e->position().x()) <= std::max<qreal>(10, step / 2)) ? i : -1;
  // Repaints only when another row is reached, as move events come far more often than that.
  if (next != hover_) {
    hover_ = next;
    update();
  }
}

void DailyFlowChart::leaveEvent(QEvent*) {
  hover_ = -1;
  update();
}

void DailyFlowChart::paintEvent(QPaintEvent*) {
  if (rows_.isEmpty()) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = plotRect();
  const QList<DailyFlow> drawn = drawnRows();
  const double top = dailyFlowAxisTop(drawn);
  // The axis top is in rupees and the rows are in paisa, hence the division by 100 before taking
  // the share of the height.
  auto yOf = [&](qint64 paisa) { return r.bottom() - (paisa / 100.0) / top * r.height(); };
  const qreal step = rows_.size() > 1 ? r.width() / (rows_.size() - 1) : 0;
  auto xOf = [&](int i) { return r.left() + i * step; };
  QColor grid = t.line;
  grid.setAlphaF(0.5);
  p.setPen(QPen(grid, 0.6));
  p.setFont(axisFont());
  for (int k = 1; k <= 2; ++k) {
    // Two lines, at half and at full height, the same places as the upper two axis values.
    const qreal yy = r.bottom() - k / 2.0 * r.height();
    p.drawLine(QPointF(r.left(), yy), QPointF(r.right(), yy));
  }
  for (const double value : dailyFlowAxisValues(drawn)) {
    p.save();
    p.setPen(t.muted);
    p.drawText(axisLabelRect(value), Qt::AlignRight | Qt::AlignVCenter, compactRupees(std::llround(value * 100)));
    p.restore();
  }
  p.setPen(t.muted);
  for (int i : dailyFlowLabelRows(int(rows_.size()))) {
    const QDate d = rows_[i].day.date();
    const QString label = QString::number(d.day()) + u'/' + QString::number(d.month());
    p.drawText(dailyFlowLabelBox(xOf(i), 40, width(), r.bottom() + 4, 14), Qt::AlignCenter, label);
  }
  QPainterPath in, out;
  for (int i = 0; i < rows_.size(); ++i) {
    const QPointF a(xOf(i), yOf(drawn[i].inPaisa)), b(xOf(i), yOf(drawn[i].outPaisa));
    if (i == 0) {
      in.moveTo(a);
      out.moveTo(b);
    } else {
      in.lineTo(a);
      out.lineTo(b);
    }
  }
  // Copied from the finished line and then closed along the bottom edge. The copy matters: closing
  // the line itself would draw its outline along the bottom too.
  QPainterPath area = in;
  area.lineTo(xOf(int(rows_.size()) - 1), r.bottom());
  area.lineTo(xOf(0), r.bottom());
  area.closeSubpath();
  QColor fill = m.positive;
  fill.setAlphaF(0.08);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawPath(area);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(m.positive, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(in);
  p.setPen(QPen(m.negative, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(out);
  // setRows() doesn't reset hover_, so after a shorter list the index may lie past the end.
  if (hover_ >= 0 && hover_ < rows_.size()) {
    // Reads the final figures, not the moving ones, so the box shows true amounts during a move.
    const DailyFlow& row = rows_[hover_];
    const QString day = QString::number(row.day.date().day()) + u'/' + QString::number(row.day.date().month());
    const QString a = formatPaisa(row.inPaisa), b = formatPaisa(row.outPaisa);
    const QFont bold = sized(font(), 12.5, QFont::Bold);
    // The box is centred over the row and pushed back inside at the edges. Its three lines take
    // the heights 4 to 20, 20 to 38 and 38 to 56 of the 58.
    const QRectF tip(std::clamp<qreal>(xOf(hover_) - 60, 0, width() - 120), r.top(), 120, 58);
    p.setPen(QPen(t.line, 1));
    p.setBrush(t.card);
    p.drawRoundedRect(tip, 16, 16);
    p.setFont(bold);
    p.setPen(t.muted);
    p.drawText(tip.adjusted(8, 4, -8, -38), Qt::AlignCenter, day);
    p.setPen(m.positive);
    p.drawText(tip.adjusted(8, 20, -8, -20), Qt::AlignCenter, a);
    p.setPen(m.negative);
    p.drawText(tip.adjusted(8, 38, -8, -2), Qt::AlignCenter, b);
  }
}

// ---- status ring ----

QList<DonutSlice> donutSlices(const QList<DonutSection>& sections, double gap) {
  QList<DonutSlice> out;
  qint64 total = 0;
  int shown = 0;
  for (const DonutSection& s : sections)
    if (s.value > 0) {
      total += s.value;
      ++shown;
    }
  if (total <= 0) return out;
  // Each visible slice is followed by a gap, the last one too, since it meets the first again. A
  // lone slice gets no gap and closes the circle. With a gap of 2 and the values 1, 1 and 2, 354
  // degrees are left: spans of 88.5, 88.5 and 177, starting at 0, 90.5 and 181.
  const double usable = 360.0 - (shown > 1 ? gap * shown : 0);
  double at = 0;
  for (int i = 0; i < sections.size(); ++i) {
    if (sections[i].value <= 0) continue;
    const double span = usable * double(sections[i].value) / double(total);
    // Keeps the index in the full list, zero sections included, because painting looks up the
    // colour by it.
    out << DonutSlice{i, at, span};
    at += span + (shown > 1 ? gap : 0);
  }
  return out;
}

StatusDonut::StatusDonut(Look look, QWidget* parent) : QWidget(parent), look_(look) { setMinimumHeight(look.size); }

void StatusDonut::setData(QList<DonutSection> sections, const QString& caption, std::optional<QString> center) {
  // The label is the key, so a change of language, which renames a section, shows the new data at
  // once without a move.
  const bool moves = chartFiguresMoved(sections_, sections, [](const DonutSection& d) { return d.label; },
                                       [](const DonutSection& d) { return d.value; });
  from_ = moves ? drawnSections() : QList<DonutSection>{};
  sections_ = std::move(sections);
  QVariantAnimation* a = chartMove(this, anim_);
  a->stop();
  if (moves) AnimationSpeed::start(a);
  caption_ = caption;
  center_ = std::move(center);
  update();
}

QString StatusDonut::centerText() const {
  // A given text wins; otherwise the middle shows the sum of the final values and doesn't count up
  // during a move.
  if (center_) return *center_;
  qint64 total = 0;
  for (const DonutSection& s : sections_) total += s.value;
  return QString::number(total);
}

QList<DonutSection> StatusDonut::drawnSections() const {
  const qreal t = chartMoveShare(anim_);
  if (t >= 1.0 || from_.size() != sections_.size()) return sections_;
  // Labels and colours come from the new sections at once; only the values are mixed.
  QList<DonutSection> out = sections_;
  for (int i = 0; i < out.size(); ++i) out[i].value = chartLerp(from_[i].value, sections_[i].value, t);
  return out;
}

QSize StatusDonut::sizeHint() const { return QSize(look_.legend ? look_.size + 18 + 160 : look_.size, look_.size); }

void StatusDonut::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal x0 = look_.legend ? 0 : (width() - look_.size) / 2.0;
  const QRectF box(x0, (height() - look_.size) / 2.0, look_.size, look_.size);
  // A pen is centred on its path, so the path runs through the middle of the ring. With a hole of
  // 40 and a ring of 10 the radius is 45 and the stroke covers 40 to 50.
  const qreal radius = look_.hole + look_.ring / 2.0;
  const QRectF ring(box.center().x() - radius, box.center().y() - radius, 2 * radius, 2 * radius);
  const QList<DonutSlice> slices = donutSlices(drawnSections(), 2);
  if (slices.isEmpty()) {
    // With nothing to show a full pale ring is drawn, and the loop below has no slices to run
    // through.
    p.setPen(QPen(t.fill, look_.ring, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
  }
  for (const DonutSlice& s : slices) {
    // Flat caps end exactly at the slice's angle; round or square ones would run into the small
    // gaps.
    p.setPen(QPen(sections_[s.section].color, look_.ring, Qt::SolidLine, Qt::FlatCap));
    // Qt counts counter-clockwise from three o'clock in sixteenths of a degree.
    p.drawArc(ring, int(std::lround((90 - s.start) * 16)), int(std::lround(-s.span * 16)));
  }
  // The width of the hole less 5 pixels on each side, so that the number and the caption stay
  // clear of the ring.
  const qreal inner = 2 * look_.hole - 10;
  const QString c = centerText();
  p.setPen(t.ink);
  const QFont cf = fitted(sized(font(), look_.centerFont, QFont::Bold), c, inner);
  p.setFont(cf);
  const qreal ch = QFontMetricsF(cf).height();
  const bool cap = !caption_.isEmpty();
  p.drawText(QRectF(box.center().x() - inner / 2, box.center().y() - ch / 2 - (cap ? 7 : 0), inner, ch), Qt::AlignCenter, c);
  if (cap) {
    p.setPen(t.muted);
    const QFont capf = fitted(sized(font(), 11), caption_, inner);
    p.setFont(capf);
    p.drawText(QRectF(box.center().x() - inner / 2, box.center().y() + ch / 2 - 6, inner, 14), Qt::AlignCenter, caption_);
  }
  if (!look_.legend) return;
  const qreal lx = box.right() + 18;
  const qreal rowH = 24;
  // The legend lists all sections, also those at zero that have no slice, with their final values.
  // It is centred on the ring: three rows of 24 start 36 above its middle.
  qreal y = box.center().y() - sections_.size() * rowH / 2.0;
  for (const DonutSection& s : sections_) {
    p.setPen(Qt::NoPen);
    p.setBrush(s.color);
    p.drawEllipse(QRectF(lx, y + rowH / 2 - 5.5, 11, 11));
    const QFont vf = sized(font(), 14, QFont::Bold);
    const QString v = QString::number(s.value);
    const qreal vw = QFontMetricsF(vf).horizontalAdvance(v);
    p.setFont(vf);
    p.setPen(t.ink);
    p.drawText(QRectF(width() - vw - 2, y, vw + 2, rowH), Qt::AlignRight | Qt::AlignVCenter, v);
    const QFont lf = sized(font(), 13.5);
    p.setFont(lf);
    p.setPen(t.muted);
    // The label gets what lies between the dot and the number, and is cut with an ellipsis if it
    // is longer. Measuring the number first keeps amounts whole in a narrow card.
    const qreal lw = std::max<qreal>(0, width() - vw - 10 - (lx + 19));
    p.drawText(QRectF(lx + 19, y, lw, rowH), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(lf).elidedText(s.label, Qt::ElideRight, lw));
    y += rowH;
  }
}

// ---- debt bars ----

double debtBarFraction(qint64 owed, qint64 top) {
  // Even the smallest debt shows 2 percent of the track. 2,500 against a top of 10,000 gives 0.25;
  // a zero or negative amount gives 0.02.
  return std::clamp(double(owed) / double(std::max<qint64>(top, 1)), 0.02, 1.0);
}

TopDebtorsBars::TopDebtorsBars(QWidget* parent) : QWidget(parent) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts ask heightForWidth() only if the size policy says so.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void TopDebtorsBars::setData(QList<PartyListItem> debtors, const QString& currency, const QString& emptyText) {
  debtors_ = std::move(debtors);
  currency_ = currency;
  emptyText_ = emptyText;
  // The height depends on the number of debtors, so the layout must be told before the repaint.
  updateGeometry();
  update();
}

// 32 pixels a row, six debtors make 192. This has to agree with rowH in paintEvent(), or rows are
// cut off or leave a gap.
int TopDebtorsBars::heightForWidth(int) const { return debtors_.isEmpty() ? 20 + 18 + 20 : int(debtors_.size()) * (18 + 10 + 4); }

void TopDebtorsBars::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (debtors_.isEmpty()) {
    p.setPen(t.muted);
    p.setFont(sized(font(), 13));
    p.drawText(rect(), Qt::AlignCenter, emptyText_);
    return;
  }
  qint64 top = 1;
  // What is owed is the balance less the hidden part. The same difference is used for the scale,
  // the column width, the bar and the text, and has to stay the same in all of them.
  for (const PartyListItem& d : debtors_) top = std::max(top, d.party.balancePaisa() - d.hiddenPaisa);
  const QFont nf = sized(font(), 13);
  const QFont af = sized(font(), 12.5, QFont::Bold);
  // The widest amount sets the column for all rows, so that the tracks end at one line and their
  // bars can be compared.
  qreal amountW = 0;
  for (const PartyListItem& d : debtors_)
    amountW = std::max(amountW, QFontMetricsF(af).horizontalAdvance(formatPaisa(d.party.balancePaisa() - d.hiddenPaisa, currency_.isEmpty() ? u"PKR" : QStringView(currency_))));
  qreal y = 0;
  for (const PartyListItem& d : debtors_) {
    const qint64 owed = d.party.balancePaisa() - d.hiddenPaisa;
    const qreal rowH = 18 + 10 + 4;
    const QRectF row(0, y, width(), rowH);
    // The name on one line; Urdu-script names at three quarters of the Urdu size.
    AutoTextContent look = controls::labelContent(d.party.name(), nf, t.ink, 1);
    look.urduScale = 0.75;
    AutoTextItem name(look);
    name.setSurrounding(nf, layoutDirection());
    const QSizeF nameSize = name.layout(96);
    name.draw(&p, QPointF(0, row.center().y() - nameSize.height() / 2), t.ink);
    // The name gets 96 pixels and a gap of 10, so the track starts at 106. In a width of 400 with
    // amounts 80 wide it is 204 long.
    const QRectF track(106, row.center().y() - 9, std::max<qreal>(10, width() - 106 - 10 - amountW), 18);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawRoundedRect(track, 5, 5);
    p.setBrush(money().positive);
    p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * debtBarFraction(owed, top), track.height()), 5, 5);
    p.setFont(af);
    p.setPen(money().positive);
    p.drawText(QRectF(track.right() + 10, row.top(), amountW, rowH), Qt::AlignRight | Qt::AlignVCenter,
               formatPaisa(owed, currency_.isEmpty() ? u"PKR" : QStringView(currency_)));
    y += rowH;
  }
}

// ---- cards ----

DesktopChartCard::DesktopChartCard(ProviderContainer& container, Kind kind, bool fill, QWidget* parent)
    : QWidget(parent), container_(&container), kind_(kind), fill_(fill) {
  setObjectName(kind == Kind::flow ? QStringLiteral("DesktopFlowCard")
                : kind == Kind::khatas ? QStringLiteral("DesktopKhataDonutCard")
                                       : QStringLiteral("DesktopTopDebtorsCard"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 14);
  col->setSpacing(0);
  if (kind == Kind::flow) {
    // The legend: a 10-point dot, 6 points, the muted text; 16 points between the two.
    auto* legend = new QHBoxLayout;
    legend->setSpacing(0);
    // Walks the addresses of the two label members, so the loop both creates the labels and fills
    // the members. The dots are found again by their object names in applyTexts(), which must
    // match these.
    for (QLabel** text : {&legendIn_, &legendOut_}) {
      if (text == &legendOut_) legend->addSpacing(16);
      auto* dot = new QLabel(this);
      dot->setObjectName(text == &legendIn_ ? QStringLiteral("flowLegendDotIn") : QStringLiteral("flowLegendDotOut"));
      dot->setFixedSize(10, 10);
      legend->addWidget(dot, 0, Qt::AlignVCenter);
      legend->addSpacing(6);
      *text = new QLabel(this);
      legend->addWidget(*text, 0, Qt::AlignVCenter);
    }
    legend->addStretch(1);
    col->addLayout(legend);
    auto* chart = new DailyFlowChart(this);
    if (!fill) chart->setFixedHeight(168);
    chart_ = chart;
  } else {
    title_ = new QLabel(this);
    QFont tf = title_->font();
    tf.setPixelSize(15);
    tf.setWeight(QFont::ExtraBold);
    title_->setFont(tf);
    col->addWidget(title_);
    if (kind == Kind::khatas)
      chart_ = new StatusDonut(StatusDonut::Look{}, this);
    else
      chart_ = new TopDebtorsBars(this);
  }
  col->addSpacing(12);
  // With fill the chart takes the spare height; without it the stretch below does and the chart
  // keeps its own height.
  col->addWidget(chart_, fill ? 1 : 0);
  if (!fill) col->addStretch(1);
  applyTexts();
  // Covers later changes of business; the direct call below loads the present one. The chart must
  // exist by then, as follow() casts chart_ by kind.
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  follow();
}

void DesktopChartCard::applyTexts() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  auto dot = [&](QLabel* l, const char* dotKey, const QColor& c, const QString& text) {
    if (auto* mark = findChild<QLabel*>(QString::fromLatin1(dotKey))) {
      const qreal dpr = devicePixelRatioF();
      // Drawn at the screen's real resolution to keep the circle sharp: at a ratio of 2 the pixmap
      // has 20 by 20 pixels and still shows as 10 by 10.
      QPixmap pm(QSize(10, 10) * dpr);
      pm.setDevicePixelRatio(dpr);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      p.drawEllipse(QRectF(0, 0, 10, 10));
      // The painter has to let go of the pixmap before the label takes it.
      p.end();
      mark->setPixmap(pm);
      mark->setProperty("dotColor", c);
    }
    l->setFont(sized(font(), 12.5));
    // The palette is set on the label and not on the card, so it doesn't send the card another
    // PaletteChange and lead back here.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, t.muted);
    l->setPalette(pal);
    l->setText(text);
  };
  if (legendIn_) dot(legendIn_, "flowLegendDotIn", money().positive, s[Txt::totalReceived]);
  if (legendOut_) dot(legendOut_, "flowLegendDotOut", money().negative, s[Txt::totalSales]);
  if (title_) title_->setText(kind_ == Kind::khatas ? s[Txt::khatas] : s[Txt::topDebtors]);
}

void DesktopChartCard::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) {
    applyTexts();
    // Texts and colours are also held in the data given to the charts, such as the ring's section
    // labels, so the watch is set up anew to hand them over again.
    follow();
  }
  QWidget::changeEvent(e);
}

void DesktopChartCard::follow() {
  if (!container_) return;
  // The old context goes before a new one is made, so each context belongs to one run of follow().
  // Deleting a null pointer does nothing, which covers the first run.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  watch_.reset();
  const std::optional<QString> biz = container_->read(activeBusinessIdProvider).value();
  // Without an active business the card hides itself and leaves no watch behind.
  setVisible(biz.has_value());
  if (!biz) return;
  AppDb& db = container_->read(dbProvider);
  Phase1Queries q(db);
  // The fallback when the business has no row or its currency is empty.
  currency_ = QStringLiteral("PKR");
  if (const std::optional<db::Business> b = q.getBusiness(*biz); b && !b->currency().isEmpty()) currency_ = b->currency();
  const Strings& s = *container_->read(stringsProvider);
  switch (kind_) {
    case Kind::flow: {
      auto w = q.watchDailyFlow(*biz);
      // The cast holds because the constructor chose the chart class by the same kind; a new kind
      // needs a branch in both places.
      auto* chart = static_cast<DailyFlowChart*>(chart_);
      w->listen(watchContext_, [chart](const QList<DailyFlow>& rows) { chart->setRows(rows); });
      // The one member keeps whichever watch is in use after this function returns.
      watch_ = w;
      break;
    }
    case Kind::khatas: {
      auto w = q.watchKhataStatusBreakdown(*biz);
      auto* chart = static_cast<StatusDonut*>(chart_);
      const QString active = QStringLiteral("Active"), late = QStringLiteral("Late"), settled = s[Txt::navSettled],
                    caption = s[Txt::khatas].toLower();
      // Zeros replace the figures of the former business until the watch reports. The labels match
      // those in the listener, so the first report counts as a move of the same sections.
      chart->setData({{active, 0, sky().accent}, {late, 0, money().negative}, {settled, 0, money().positive}}, caption);
      w->listen(watchContext_, [chart, active, late, settled, caption](const KhataStatusBreakdown& k) {
        chart->setData({{active, k.current, sky().accent}, {late, k.overdue, money().negative}, {settled, k.settled, money().positive}},
                       caption);
      });
      watch_ = w;
      break;
    }
    case Kind::debtors: {
      auto w = q.watchTopDebtors(*biz);
      auto* chart = static_cast<TopDebtorsBars*>(chart_);
      const QString currency = currency_, empty = s[Txt::noResults];
      // Clears the former business's rows; until the watch reports, the empty text shows.
      chart->setData({}, currency, empty);
      // Takes the first six in the order the query gives them; mid() returns a shorter list
      // unchanged.
      w->listen(watchContext_, [chart, currency, empty](const QList<PartyListItem>& rows) { chart->setData(rows.mid(0, 6), currency, empty); });
      watch_ = w;
      break;
    }
  }
}

void DesktopChartCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().card);
  // Half a pixel inwards, so that the 1 pixel border lies within the widget and isn't clipped at
  // the edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

QWidget* makeDesktopCharts(ProviderContainer& container, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QStringLiteral("DesktopCharts"));
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(16);
  col->addWidget(new DesktopChartCard(container, DesktopChartCard::Kind::flow, false, w));
  col->addWidget(new DesktopChartCard(container, DesktopChartCard::Kind::khatas, false, w));
  col->addWidget(new DesktopChartCard(container, DesktopChartCard::Kind::debtors, false, w));
  return w;
}

QString homeWidgetName(const QString& name, const Strings& s) {
  const Strings::TextMap& x = s.extraTexts();
  if (name == u"flow") return textOr(x, QStringLiteral("hwFlow"), QStringLiteral("Money in and out"));
  if (name == u"khatas") return textOr(x, QStringLiteral("hwKhatas"), QStringLiteral("Khata split"));
  if (name == u"debtors") return textOr(x, QStringLiteral("hwDebtors"), QStringLiteral("Who owes the most"));
  if (name == u"profit") return s[Txt::profit];
  if (name == u"staff") return textOr(x, QStringLiteral("empTotalToPay"), QStringLiteral("Salary to pay"));
  // An unknown name comes back as it is, so there is always something to show. The names here are
  // the same ones that homeWidgetIcon() and makeHomeWidgetBlock() test.
  return name;
}

QString homeWidgetIcon(const QString& name) {
  if (name == u"flow") return QStringLiteral("outlined/show_chart");
  if (name == u"profit") return QStringLiteral("round/trending_up");
  if (name == u"khatas") return QStringLiteral("outlined/pie_chart_outline");
  if (name == u"debtors") return QStringLiteral("outlined/bar_chart");
  if (name == u"staff") return QStringLiteral("outlined/badge");
  return QStringLiteral("outlined/widgets");
}

bool homeShowsOwnerCards(ProviderContainer& container) {
  const std::optional<QString> mode = container.read(appModeProvider).value();
  // False also while no mode is set, so the owner's figures stay out until the mode is known.
  return mode && *mode == appmode::kShopkeeper;
}

// Returns null for an unknown name or when the user may not see the block, so callers must check.
// Mode and permissions are read once, as the block is built; nothing here follows later changes to
// them.
QWidget* makeHomeWidgetBlock(ProviderContainer& container, const QString& name, bool preview, QWidget* parent) {
  const bool owner = homeShowsOwnerCards(container);
  if (name == u"staff") {
    // This block goes by permissions and not by mode: both are needed, and a user who isn't the
    // shopkeeper can get it with them.
    if (!container.read(hasPermProvider(QStringLiteral("view_employees"))) ||
        !container.read(hasPermProvider(QStringLiteral("view_employee_money"))))
      return nullptr;
    // Takes no space while the business has no employees.
    return new HomeStaffCard(container, preview, parent);
  }
  if (name == u"profit") {
    if (!owner) return nullptr;
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("HomeWidgetBlock_profit"));
    auto* col = new QVBoxLayout(holder);
    // The space above belongs to the holder, so a block that isn't built leaves no gap.
    col->setContentsMargins(0, 12, 0, 0);
    col->addWidget(new HomeProfitCard(container, preview, holder));
    return holder;
  }
  DesktopChartCard::Kind kind;
  if (name == u"flow")
    kind = DesktopChartCard::Kind::flow;
  else if (name == u"khatas")
    kind = DesktopChartCard::Kind::khatas;
  else if (name == u"debtors")
    kind = DesktopChartCard::Kind::debtors;
  else
    return nullptr;
  // Reached only with a known name, so kind is set from here on.
  if (!owner) return nullptr;
  auto* holder = new QWidget(parent);
  holder->setObjectName(QStringLiteral("HomeWidgetBlock_") + name);
  auto* col = new QVBoxLayout(holder);
  col->setContentsMargins(0, 12, 0, 0);
  auto* card = new DesktopChartCard(container, kind, false, holder);
  // In a preview the mouse passes through the card and its chart to what lies beneath, so no hover
  // box appears.
  if (preview) card->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(card);
  return holder;
}

}  // namespace qirvane
