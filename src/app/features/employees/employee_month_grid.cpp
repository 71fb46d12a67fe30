/*
 * Paints one employee's month of attendance as a calendar with a card of totals under it, and
 * steps between months with two chevrons. The month shown decides which rows are watched; each
 * result replaces the map of days, and the totals, hours and pay figure are worked out from that
 * map whenever they are needed. Measuring and painting share the same sizes and the same list of
 * card lines, so a change to one has to be made in the other. Any change of month or employee has
 * to go through watchMonth, which ends the old watch before it starts the next. The counting and
 * the pay sum are free functions that need no widget.
 */
#include "features/employees/employee_month_grid.h"
#include "core/l10n/count_text.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/employees/salary_periods.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/employees/attendance_screen.h"
#include "features/common/people/employee_doors.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employee_punches.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

using db::Employee;
using db::EmployeeAttendance;

namespace {
// Pixel sizes used for both measuring and painting. A size changed in only one of the two would
// cut off the card or leave a gap.
constexpr int kGridBarH = 48;
constexpr int kGridGap = 6;
constexpr int kGridMaxCell = 52;
constexpr int kGridCardPad = 14;
constexpr int kGridStatsH = 46;
constexpr int kGridLineH = 24;
constexpr int kGridRuleH = 13;

QColor gridAlpha(QColor c, qreal a) {
  c.setAlphaF(float(a));
  return c;
}
// Read from the theme at each call, so a theme change shows at the next paint or restyle.
QColor gridAccent() { return ThemeController::instance().theme().scheme.primary; }
}  // namespace

QString formatMonthYear(const QDate& date) {
  static const QString pattern = QStringLiteral("MMMM yyyy");
  // The C locale gives English month names whatever the system's language is.
  return QLocale::c().toString(date, pattern);
}

QHash<QDate, EmployeeAttendance> employeeMonthDays(const QList<EmployeeAttendance>& rows) {
  QHash<QDate, EmployeeAttendance> out;
  // Keyed by the local date, not the stored instant: at UTC+5, a row stored as 31 March 19:00 UTC
  // belongs to 1 April. If two rows fall on one day, the later one in the list wins.
  for (const EmployeeAttendance& a : rows) out.insert(a.day().toLocalTime().date(), a);
  return out;
}

EmployeeMonthTally employeeMonthTally(const QHash<QDate, EmployeeAttendance>& days) {
  EmployeeMonthTally t;
  for (const EmployeeAttendance& a : days) {
    const QString& st = a.status();
    // A status outside these four adds to no count, but its minutes are still summed below.
    if (st == u"present") ++t.present;
    else if (st == u"half") ++t.half;
    else if (st == u"absent") ++t.absent;
    else if (st == u"leave") ++t.leave;
    // Missing minutes count as zero. A day with 480 normal and 60 overtime minutes adds to both
    // sums and counts once in daysWithHours; a day with neither is not counted there.
    const qint64 worked = a.minutes().value_or(0);
    const qint64 over = a.overtimeMinutes().value_or(0);
    t.workedMinutes += worked;
    t.overtimeMinutes += over;
    if (worked + over > 0) ++t.daysWithHours;
  }
  return t;
}

// Gives the pay for the whole calendar month that holds `first`, even while that month is still
// running. There is no figure when pay does not follow attendance or the rate is zero or less, and
// callers must handle that.
std::optional<SalaryComputation> employeeMonthWorth(const Employee& e, const EmployeeMonthTally& tally,
                                                    const QDate& first) {
  if (!e.attendanceBased() || e.salaryPaisa() <= 0) return std::nullopt;
  // Brought back to the 1st, so any day of the month may be passed in.
  const QDate month(first.year(), first.month(), 1);
  const int days = month.daysInMonth();
  SalaryTerms terms;
  terms.kind = salaryKindOf(e.salaryKind());
  terms.ratePaisa = e.salaryPaisa();
  if (terms.kind == SalaryKind::weekly) {
    // A week's rate taken to the month, so the figure is a month's pay.
    terms.kind = SalaryKind::monthly;
    // A weekly rate of 700000 paisa in a 30-day month becomes 700000 * 30 / 7 = 3000000. The kind
    // is switched along with the rate; left as weekly, the month's figure would be taken for one
    // week's.
    terms.ratePaisa = mulDiv(e.salaryPaisa(), days, 7);
  }
  terms.attendanceBased = true;
  terms.absentDeduct = e.absentDeduct();
  terms.freeLeaves = int(e.freeLeaves());
  terms.halfDayBp = int(e.halfDayBp());
  terms.dailyMinutes = int(e.dailyMinutes());
  terms.overtimeBp = int(e.overtimeBp());
  AttendanceTally at;
  at.present = tally.present;
  at.half = tally.half;
  at.absent = tally.absent;
  at.leave = tally.leave;
  at.workedMinutes = tally.workedMinutes;
  at.overtimeMinutes = tally.overtimeMinutes;
  const QDate last(month.year(), month.month(), days);
  const SalaryPeriod period{month, last, last};
  // A weekOff that is not set stays empty, so it is not mistaken for day 0.
  const std::optional<int> legacy = e.weekOff() ? std::optional<int>(int(*e.weekOff())) : std::nullopt;
  const int working = workingDaysIn(period, parseWeekOffs(e.weekOffs(), legacy));
  return salaryForPeriod(days, at, terms, working);
}

EmployeeMonthGrid::EmployeeMonthGrid(ProviderContainer& container, Employee employee, QWidget* parent)
    : QWidget(parent), container_(&container), employee_(std::move(employee)) {
  setObjectName(QStringLiteral("employeeMonthGrid"));
  const QDate now = today();
  // month_ is kept on the 1st. The comparison in canGoForward, the blanks before the first day and
  // the start of the watched range all depend on it.
  month_ = QDate(now.year(), now.month(), 1);
  const auto chevron = [this](const QString& name) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    return b;
  };
  // Both buttons must exist before watchMonth runs at the end, since their icons are set by the
  // restyle it calls.
  back_ = chevron(QStringLiteral("empMonthBack"));
  forward_ = chevron(QStringLiteral("empMonthForward"));
  connect(back_, &QToolButton::clicked, this, &EmployeeMonthGrid::stepBack);
  connect(forward_, &QToolButton::clicked, this, &EmployeeMonthGrid::stepForward);
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The height depends on the width, the number of weeks and the card's lines, so a layout has to
  // ask heightForWidth.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  container.listen(stringsProvider, this, [this](AppStrings&) {
    updateGeometry();
    update();
  });
  // The pay lines come and go with this permission, so the height can change as well as the
  // picture.
  container.listen(canSeeEmployeeMoneyProvider, this, [this](bool&) {
    updateGeometry();
    update();
  });
  // The chevrons are coloured pixmaps, so a repaint alone would keep the old theme's colour.
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] {
    restyle();
    update();
  });
  // A new month while the grid is open: the month shown stays, and stepping forward is
  // allowed up to the month it is now.
  onNewDay(container, this, [this](const QDate&) {
    restyle();
    update();
  });
  watchMonth();
}

EmployeeMonthGrid::~EmployeeMonthGrid() {
  // The callback holds a pointer to this widget, so it is taken off before the widget goes.
  if (watch_ && listen_) watch_->unlisten(listen_);
}

QDate EmployeeMonthGrid::today() const { return Clock::current().now().toLocalTime().date(); }

void EmployeeMonthGrid::setEmployee(Employee employee) {
  // Compared before the move overwrites the old employee. The same employee keeps the running
  // watch, but the pay terms may have changed, so the card is measured and painted again. Another
  // employee is shown in the same month.
  const bool other = employee.id() != employee_.id();
  employee_ = std::move(employee);
  if (other) watchMonth();
  updateGeometry();
  update();
}

bool EmployeeMonthGrid::canGoForward() const {
  const QDate now = today();
  // Compares first days of months: on 15 March, 1 February is less than 1 March and may go
  // forward, while 1 March may not.
  return month_ < QDate(now.year(), now.month(), 1);
}

void EmployeeMonthGrid::stepBack() {
  // There is no earliest month; one without rows just shows unmarked days.
  month_ = month_.addMonths(-1);
  watchMonth();
}

void EmployeeMonthGrid::stepForward() {
  // Tested here too, because the button's enabled state is refreshed only by restyle.
  if (!canGoForward()) return;
  month_ = month_.addMonths(1);
  watchMonth();
}

QString EmployeeMonthGrid::title() const { return formatMonthYear(month_); }

void EmployeeMonthGrid::watchMonth() {
  // The old listener goes first, while its watch and id are still known. Otherwise a late result
  // for the previous month could replace the new one's days.
  if (watch_ && listen_) watch_->unlisten(listen_);
  watch_.reset();
  listen_ = 0;
  // The squares look days up by full date, but the tallies count the whole map, so rows left over
  // from the old month would be added to the new month's totals.
  days_.clear();  // until the month's first result the days show unmarked
  restyle();
  if (container_) {
    // Both ends of the range are local midnights, in line with the local dates that
    // employeeMonthDays uses as keys.
    const QDate last(month_.year(), month_.month(), month_.daysInMonth());
    watch_ = container_->read(employeeRepoProvider)
                 .watchRange(employee_.id(), QDateTime(month_, QTime(0, 0)), QDateTime(last, QTime(0, 0)));
    listen_ = watch_->listen(this, [this](const QList<EmployeeAttendance>& rows) {
      // The map is replaced, not merged, so a row that is no longer in the result loses its mark.
      // Hours may appear or vanish with it, hence the new measuring.
      days_ = employeeMonthDays(rows);
      updateGeometry();
      update();
    });
  }
  updateGeometry();
  update();
}

void EmployeeMonthGrid::restyle() {
  // A palette or style change can arrive before the constructor has made the buttons.
  if (!back_ || !forward_) return;
  const SkyTokens& t = sky();
  QPixmap right = IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, gridAccent());
  // The back chevron is the right one mirrored, so the two match exactly.
  back_->setIcon(QIcon(QPixmap::fromImage(right.toImage().mirrored(true, false))));
  const bool forward = canGoForward();
  forward_->setEnabled(forward);
  forward_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, forward ? gridAccent() : t.line)));
}

void EmployeeMonthGrid::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) restyle();
}

// Builds the lines under the four counts, from top to bottom. Measuring, painting and cardTexts
// each call it, so a line added here is given room, drawn and listed without further changes. The
// values of a line run: left text, right text, their colours, their weights, text size, rule flag,
// icon.
QList<EmployeeMonthGrid::CardLine> EmployeeMonthGrid::cardLines() const {
  QList<CardLine> out;
  if (!container_) return out;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const EmployeeMonthTally tally = employeeMonthTally(days_);
  const bool hourly = salaryKindOf(employee_.salaryKind()) == SalaryKind::hourly;
  const qint64 all = tally.workedMinutes + tally.overtimeMinutes;
  // An hourly employee sees the total even at zero; others see it once some hours are recorded.
  if (hourly || all > 0) {
    out << CardLine{keyedText(s, "empMonthHours", "Total hours this month"), employeeHoursWord(s, all), t.ink, gridAccent(),
                    600, 800, 13, false, QStringLiteral("outlined/schedule")};
    if (tally.overtimeMinutes > 0)
      out << CardLine{keyedText(s, "empMonthHoursParts", "{n} normal + {o} overtime")
                          .replace(QLatin1String("{n}"), employeeHoursWord(s, tally.workedMinutes))
                          .replace(QLatin1String("{o}"), employeeHoursWord(s, tally.overtimeMinutes)),
                      {}, t.muted, t.muted, 400, 400, 12};
    if (hourly && tally.daysWithHours > 0)
      out << CardLine{countKeyed(s, tally.daysWithHours, "empMonthHoursDays", "over {n} day", "over {n} days"),
                      {}, t.muted, t.muted, 400, 400, 12};
  }
  // Hours are shown to everyone who sees the grid. The lines from here on are money and need the
  // permission.
  if (!container_->read(canSeeEmployeeMoneyProvider)) return out;
  const auto worth = employeeMonthWorth(employee_, tally, month_);
  // Left before the rule is added, so no divider stands above an empty part.
  if (!worth) return out;
  const QString currency = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  const auto money = [&currency](qint64 p) { return formatPaisa(p, currency); };
  CardLine rule;
  rule.rule = true;
  out << rule;
  out << CardLine{keyedText(s, "empMonthWorth", "This month comes to"), money(worth->amountPaisa), t.ink, gridAccent(), 700, 800, 14};
  if (worth->deductedPaisa >= 1)
    out << CardLine{countKeyed(s, worth->unpaidDays, "empMonthCut", "Cut for {n} day: {a}", "Cut for {n} days: {a}")
                        .replace(QLatin1String("{a}"), money(worth->deductedPaisa)),
                    {}, sky().bad, t.muted, 500, 400, 12};
  if (worth->overtimePaisa > 0)
    out << CardLine{keyedText(s, "empOvertime", "overtime") + QStringLiteral(": ") + money(worth->overtimePaisa), {}, t.muted,
                    t.muted, 500, 400, 12};
  out << CardLine{keyedText(s, "empMonthWorthSub", "Nothing is written until you write it."), {}, t.muted, t.muted, 400, 400, 11};
  return out;
}

// The card is painted and has no labels to read, so this gives its words in painted order: the
// four counts, then each line as "left: right", or the left text alone.
QStringList EmployeeMonthGrid::cardTexts() const {
  QStringList out;
  if (!container_) return out;
  const Strings& s = *container_->read(stringsProvider);
  const EmployeeMonthTally tally = employeeMonthTally(days_);
  const std::pair<const char*, int> stats[] = {{"present", tally.present}, {"half", tally.half}, {"absent", tally.absent},
                                              {"leave", tally.leave}};
  for (const auto& st : stats)
    out << attendanceStatusLabel(s, QString::fromLatin1(st.first)) + QStringLiteral(": ") + QString::number(st.second);
  for (const CardLine& l : cardLines()) {
    if (l.rule) continue;
    out << (l.right.isEmpty() ? l.left : l.left + QStringLiteral(": ") + l.right);
  }
  return out;
}

int EmployeeMonthGrid::gridHeight(int w) const {
  // Seven squares and six gaps share the width: at 360 px, (360 - 36) / 7 gives 46. A square stays
  // between 24 and 52 px.
  const int cell = std::min(kGridMaxCell, std::max(24, (w - 6 * kGridGap) / 7));
  // The blanks before the 1st take places too. A 31-day month that starts on Wednesday fills 3 +
  // 31 = 34 places, and (34 + 6) / 7 rounds up to 5 rows; at 46 px that is 5 * 46 + 4 * 6 = 254.
  const int places = weekdayIndex(month_) + month_.daysInMonth();
  const int rows = (places + 6) / 7;
  return rows * cell + (rows - 1) * kGridGap;
}

int EmployeeMonthGrid::heightForWidth(int w) const {
  int card = kGridCardPad * 2 + kGridStatsH;
  for (const CardLine& l : cardLines()) card += l.rule ? kGridRuleH : kGridLineH;
  // The width is capped at 400, seven full squares with their gaps, just as in painting. With the
  // 254 px grid and no extra lines the sum is 48 + 254 + 14 + 74 = 390; each line of text adds 24.
  return kGridBarH + gridHeight(std::min(w, 7 * kGridMaxCell + 6 * kGridGap)) + 14 + card;
}

QSize EmployeeMonthGrid::sizeHint() const { return QSize(360, heightForWidth(360)); }

void EmployeeMonthGrid::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // No layout holds the chevrons, so they are placed by hand at each resize.
  back_->move(0, (kGridBarH - back_->height()) / 2);
  forward_->move(width() - forward_->width(), (kGridBarH - forward_->height()) / 2);
}

void EmployeeMonthGrid::paintEvent(QPaintEvent*) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The month's name between the chevrons.
  p.setPen(t.ink);
  p.setFont(walletFont(16, 800));
  // 44 px on each side keeps the title clear of the 40 px chevrons.
  p.drawText(QRect(44, 0, width() - 88, kGridBarH), Qt::AlignCenter, title());

  // The days, weeks from Sunday.
  const int gw = std::min(width(), 7 * kGridMaxCell + 6 * kGridGap);
  // Must stay the same sum as in gridHeight, or the card would start over the last week or too far
  // below it.
  const int cell = std::min(kGridMaxCell, std::max(24, (gw - 6 * kGridGap) / 7));
  // Centres the grid once the squares reach full size: at 500 px the days take 400 and start at
  // 50.
  const int left = (width() - (7 * cell + 6 * kGridGap)) / 2;
  const int blanks = weekdayIndex(month_);
  const int count = month_.daysInMonth();
  for (int d = 1; d <= count; ++d) {
    // With three blanks, the 5th gets place 3 + 5 - 1 = 7, which is column 0 of the second row.
    const int place = blanks + d - 1;
    const QRectF box(left + (place % 7) * (cell + kGridGap), kGridBarH + (place / 7) * (cell + kGridGap), cell, cell);
    const auto it = days_.constFind(QDate(month_.year(), month_.month(), d));
    QPainterPath path;
    // Pulled in by half a pixel, so the 1 px border falls on whole pixels and not across two.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor textColour = t.muted;
    int weight = 400;
    if (it != days_.constEnd()) {
      const QColor c = attendanceStatusColor(it->status());
      p.fillPath(path, gridAlpha(c, 0.14));
      p.setPen(QPen(gridAlpha(c, 0.5), 1));
      p.drawPath(path);
      textColour = c;
      weight = 800;
    } else {
      p.fillPath(path, t.card);
      p.setPen(QPen(t.line, 1));
      p.drawPath(path);
    }
    p.setPen(textColour);
    p.setFont(walletFont(14, weight));
    p.drawText(box, Qt::AlignCenter, QString::number(d));
  }

  // The tally card.
  const int top = kGridBarH + gridHeight(gw) + 14;
  // Reaches down to the widget's lower edge, so it fits its lines when the widget has the height
  // that heightForWidth gave.
  const QRectF card(0.5, top + 0.5, width() - 1, height() - top - 1);
  QPainterPath cp;
  cp.addRoundedRect(card, 14, 14);
  p.fillPath(cp, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(cp);
  const EmployeeMonthTally tally = employeeMonthTally(days_);
  const std::pair<const char*, int> stats[] = {{"present", tally.present}, {"half", tally.half}, {"absent", tally.absent},
                                              {"leave", tally.leave}};
  const qreal inner = card.width() - 2 * kGridCardPad;
  for (int i = 0; i < 4; ++i) {
    const QString status = QString::fromLatin1(stats[i].first);
    // Four equal columns, each with the label in its upper half and the count in its lower half.
    const QRectF col(card.left() + kGridCardPad + i * inner / 4, top + kGridCardPad, inner / 4, kGridStatsH);
    p.setPen(t.muted);
    p.setFont(walletFont(12, 500));
    p.drawText(col.adjusted(0, 0, 0, -kGridStatsH / 2), Qt::AlignHCenter | Qt::AlignVCenter,
               p.fontMetrics().elidedText(attendanceStatusLabel(s, status), Qt::ElideRight, int(col.width()) - 4));
    p.setPen(attendanceStatusColor(status));
    p.setFont(walletFont(17, 800));
    p.drawText(col.adjusted(0, kGridStatsH / 2, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter, QString::number(stats[i].second));
  }
  qreal y = top + kGridCardPad + kGridStatsH;
  // y has to grow by the same steps that heightForWidth adds, 13 for a rule and 24 for a line.
  for (const CardLine& l : cardLines()) {
    if (l.rule) {
      p.fillRect(QRectF(card.left() + kGridCardPad, y + kGridRuleH / 2.0, inner, 1), t.line);
      y += kGridRuleH;
      continue;
    }
    const QRectF r(card.left() + kGridCardPad, y, inner, kGridLineH);
    int rightW = 0;
    // The right text goes first because its width decides what is left for the other. In a 300 px
    // line, a right side of 80 with its gap and an icon of 22 leave 198 px, and the left text is
    // shortened to that.
    if (!l.right.isEmpty()) {
      p.setFont(walletFont(l.px, l.rightWeight));
      rightW = p.fontMetrics().horizontalAdvance(l.right) + 8;
      p.setPen(l.rightColour);
      p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, l.right);
    }
    int iconW = 0;
    if (!l.icon.isEmpty()) {
      const int px = 16;
      // Made for the screen's pixel ratio, so the icon stays sharp on dense displays.
      const QPixmap pm = IconRegistry::pixmap(l.icon, px, l.leftColour, devicePixelRatioF());
      p.drawPixmap(QPointF(r.left(), r.center().y() - px / 2.0), pm);
      iconW = px + 6;
    }
    p.setFont(walletFont(l.px, l.leftWeight));
    p.setPen(l.leftColour);
    p.drawText(r.adjusted(iconW, 0, -rightW, 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(l.left, Qt::ElideRight, int(r.width()) - rightW - iconW));
    y += kGridLineH;
  }
}

void registerEmployeeMonthGrid(ProviderContainer& container) {
  container.read(employeeDoorsProvider).monthGrid = [](ProviderContainer& c, Employee e, QWidget* parent) -> QWidget* {
    // The parent owns the new grid; a caller that passes none has to delete it.
    return new EmployeeMonthGrid(c, std::move(e), parent);
  };
}

}  // namespace qirvane
