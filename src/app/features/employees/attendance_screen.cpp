/*
 * Runs the attendance register: a pager of days, each a painted list of employee cards, with the
 * menus, sheets and writes behind them. The page number fixes the day, the day and its neighbours
 * are followed through the feeds, and refreshRows joins employees and marks into the rows that the
 * delegate paints. A tap is matched against the same layout as the painting, queued by tapPart and
 * handed to one operation. Each write goes through guard, which checks the right, holds the busy
 * flag and redraws. Operations that wait on a sheet or dialog keep the day they need and check
 * that the screen still exists afterwards.
 */
#include "features/employees/attendance_screen.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/employees/employee_ledger.h"
#include "core/employees/salary_periods.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/employees/attendance_card_keys.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_punch_sheets.h"
#include "features/common/people/employee_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeAttendance;

namespace {

// The day strip's title: each page's label slides 90 px per page of distance and fades
// as it goes; one line, made smaller when it does not fit.
class AttendanceDayLabel : public PageTurnLabel {
 public:
  AttendanceDayLabel(std::function<QString(int)> labelFor, std::function<void()> onTap, QWidget* parent)
      : PageTurnLabel(AttendanceScreen::kLastPage, std::move(labelFor), {}, parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(rect());
    for (const auto& [title, shift] : shown()) {
      // A label half a page away is drawn 45 px aside at opacity 0.5. From a full page away it is
      // fully clear, and the clamp keeps the value within the 0..1 that a painter takes.
      p.setOpacity(std::clamp(1.0 - std::abs(shift), 0.0, 1.0));
      // The size falls from 15 px in steps of 0.5 until the title leaves 8 px of the width free,
      // and stops at 10 px even when it still does not fit.
      qreal px = 15;
      while (px > 10 && controls::textWidth(title, controls::fontPx(px, 800)) > width() - 8) px -= 0.5;
      controls::drawText(&p, QRectF(rect()).translated(90 * shift, 0), title, controls::fontPx(px, 800), sky().ink, 1,
                         Qt::AlignHCenter);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A press dragged off the label and let go elsewhere does not open the date picker.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

AttendanceScreen::AttendanceScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("AttendanceScreen"));
  // The local date, because pages are counted back from the user's own today. It is kept in a
  // field so that page numbers hold still until onNewDay moves it.
  today_ = Clock::current().now().toLocalTime().date();
  day_ = today_;
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  bulk_ = bar_->addAction(QStringLiteral("attBulkMenu"), QStringLiteral("outlined/check_circle"), QString());
  connect(bulk_, &QToolButton::clicked, this, [this] { spawn(bulkMenu(), this, QStringLiteral("attendance bulk menu")); });

  body_ = new QWidget(this);
  body_->setMaximumWidth(1360);
  dayBar_ = new QWidget(body_);
  dayBar_->setObjectName(QStringLiteral("attDayBar"));
  dayBar_->setAttribute(Qt::WA_StyledBackground, true);
  prev_ = new QToolButton(dayBar_);
  prev_->setObjectName(QStringLiteral("attPrevDay"));
  next_ = new QToolButton(dayBar_);
  next_->setObjectName(QStringLiteral("attNextDay"));
  for (QToolButton* b : {prev_, next_}) {
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    b->setCursor(Qt::PointingHandCursor);
  }
  connect(prev_, &QToolButton::clicked, this, [this] { goToPage(page_ - 1); });
  connect(next_, &QToolButton::clicked, this, [this] { goToPage(page_ + 1); });
  // The label's callbacks go through a guarded pointer, as the label is a child widget and may ask
  // after the screen is gone.
  QPointer<AttendanceScreen> self(this);
  label_ = new AttendanceDayLabel([self](int page) { return self ? self->dayLabel(page) : QString(); },
                                  [self] {
                                    if (self) spawn(self->pickDay(), self, QStringLiteral("attendance day"));
                                  },
                                  dayBar_);
  label_->setObjectName(QStringLiteral("attDayLabel"));
  label_->setFixedHeight(44);
  auto* dl = new QHBoxLayout(dayBar_);
  dl->setContentsMargins(6, 0, 6, 0);
  dl->setSpacing(4);
  dl->addWidget(prev_);
  dl->addWidget(label_, 1);
  dl->addWidget(next_);

  search_ = new QLineEdit(body_);
  search_->setObjectName(QStringLiteral("attSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  search_->hide();
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setQuery(t); });

  notice_ = new AutoText(controls::labelContent(QString(), controls::fontPx(15, 600), sky().muted, 4), body_);
  notice_->setObjectName(QStringLiteral("attNotice"));
  notice_->setMinimumHeight(160);
  notice_->hide();

  list_ = newPaintedList(nullptr, false, true);
  list_->setObjectName(QStringLiteral("attList"));
  // Rows are keyed by employee id, which is how partRect finds a card again after the list has
  // been filtered or refilled.
  model_ = new WatchedListModel<AttendanceDayRow>(
      nullptr, [](const AttendanceDayRow& r) { return r.employee.id(); },
      [](const AttendanceDayRow& r, int role) -> QVariant {
        // The cards are painted by the delegate, so the model gives words for the display and
        // accessible roles alone: the name, a dash and the status line.
        if (role != Qt::AccessibleTextRole && role != Qt::DisplayRole) return {};
        return r.employee.name() + QStringLiteral(" \u2014 ") + attendanceStatusLine(currentStrings(), r.employee, r.mark);
      },
      this);
  list_->setModel(model_);
  // The delegate holds a pointer to listState_ rather than a copy. refreshRows changes the fields
  // in place, and the next paint reads them.
  delegate_ = new AttendanceRowDelegate(model_, &listState_, list_);
  list_->setItemDelegate(delegate_);
  // A scroll area gets its mouse and paint events on its viewport, so the filter has to sit there
  // and not on the list.
  list_->viewport()->installEventFilter(this);
  // The keyboard ends in tapPart as the mouse does, so both meet the same checks.
  new AttendanceCardKeys(list_, model_, &listState_, [this](const QString& id, const AttHit& hit) { tapPart(id, hit); });
  turn_ = new PageTurn(0, 0, list_, body_);
  turn_->setObjectName(QStringLiteral("attPager"));

  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(8);
  auto* top = new QVBoxLayout;
  top->setContentsMargins(kAttSide, 8, kAttSide, 0);
  top->setSpacing(8);
  top->addWidget(dayBar_);
  top->addWidget(search_);
  bl->addLayout(top);
  bl->addWidget(notice_);
  bl->addWidget(turn_, 1);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(body_, 1);
  centre->addStretch(0);
  l->addLayout(centre, 1);

  fab_ = new QPushButton(this);
  fab_->setObjectName(QStringLiteral("attAllPresent"));
  fab_->setMinimumHeight(48);
  connect(fab_, &QPushButton::clicked, this, [this] { markEveryone(QStringLiteral("present")); });

  anim_ = new QVariantAnimation(this);
  anim_->setDuration(340);
  anim_->setEasingCurve(controls::easeOutCubic());
  // pos_ is the fractional page in sight, while page_ is already the target. The label takes the
  // position itself and the pager its distance from page_: a slide from 366 to 365 runs the pager
  // from 1 to 0.
  connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    pos_ = v.toDouble();
    label_->setPage(pos_);
    turn_->setPage(pos_ - page_);
  });
  // Touching the pager stops a running slide, so the drag and the animation do not both set pos_.
  // A drag let go settles from where it is; a wheel step goes through goToPage as the arrows do.
  swipe_.setHooks({.width = [this] { return double(list_->viewport()->width()); },
                   .took = [this] { anim_->stop(); },
                   .follow =
                       [this](double offset) {
                         // Held to 0..366, so a drag on today's page cannot pull a day after it
                         // into view.
                         pos_ = std::clamp(page_ + offset, 0.0, double(kLastPage));
                         label_->setPage(pos_);
                         turn_->setPage(pos_ - page_);
                       },
                   .settle = [this](int step) { settleTo(page_ + step); },
                   .wheel = [this](int step) { goToPage(page_ + step); }});
  // Ends exactly on the page and asks again for the drawing ahead, which does not run during a
  // slide.
  connect(anim_, &QVariantAnimation::finished, this, [this] {
    pos_ = page_;
    label_->setPage(pos_);
    turn_->setPage(0.0);
    wantAhead();
  });
  // The cards of the days either side are drawn ahead while the pager stands still, a
  // few at a time, so the step to one of them copies its cards rather than draws them.
  ahead_ = new QTimer(this);
  // A single shot with no delay runs when control returns to the event loop, so waiting input and
  // paints come between two batches of cards.
  ahead_->setSingleShot(true);
  ahead_->setInterval(0);
  connect(ahead_, &QTimer::timeout, this, [this] { drawAhead(); });

  container.listen(employeesProvider, this, [this](AsyncCell<QList<Employee>>& cell) {
    // A list built anew (a right or the shop's members read again) keeps the people shown
    // until its first read comes in; those of another shop go at once.
    if (!cell.value().hasValue()) {
      const std::optional<QString> biz = container_ ? container_->read(activeBusinessIdProvider).value() : std::nullopt;
      if (!employees_.isEmpty() && employees_.first().businessId() != biz) {
        employees_.clear();
        scheduleRender();
      }
      return;
    }
    // Employees who left are dropped here once, so the rows, the bulk actions and the lookups by
    // id all work without them.
    QList<Employee> live;
    for (const Employee& e : cell.value().value())
      if (e.status() != u"left") live << e;
    employees_ = live;
    scheduleRender();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { scheduleRender(); });
  for (const Provider<bool>* p : {&canSeeEmployeesProvider, &canMarkAttendanceProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  // The marks of a neighbouring day only ask for its cards to be drawn ahead. The rows are rebuilt
  // for the shown day alone.
  feeds_ = new AttendanceDayFeeds(container, [this](const QDate& d) {
    wantAhead();
    if (d != day_) return;
    refreshRows();
    scheduleRender();
  }, this);
  // Left open over midnight, today's page moves on to the new day (otherwise the new
  // today could not be reached); a day looked back at stays the one shown.
  onNewDay(container, this, [this](const QDate& now) {
    if (now == today_) return;
    // Both are read before today_ changes, because the same page number means another day
    // afterwards.
    const bool onToday = page_ == kLastPage;
    const QDate shown = day_;
    today_ = now;
    anim_->stop();
    // A day 5 back is page 361 before midnight and page 360 after it. showPage is used because
    // goToPage returns early on an equal page, and today's page keeps the number 366 while its
    // date changes.
    showPage(onToday ? kLastPage : attendancePageFor(today_, shown));
  });
  label_->setPage(pos_);
  // Comes after the feeds, the model and the pager are built, since it follows the first days and
  // fills the rows at once.
  pointFeeds();
  scheduleRender();
}

AttendanceScreen::~AttendanceScreen() {
  // A running slide calls back into the label and the pager, so it stops before anything is taken
  // down.
  anim_->stop();
  // The day reads end before the rest of the screen goes.
  delete feeds_;
  // shownMarks tests this pointer, so a late call finds no marks instead of a deleted object.
  feeds_ = nullptr;
}

// The id passed as the author of each write; without a signed-in user it is the word "offline".
QString AttendanceScreen::actor() const { return currentUserId().value_or(QStringLiteral("offline")); }

// Read afresh at each call and not cached, so a right taken away counts at the next check.
bool AttendanceScreen::canMark() const { return container_ && container_->read(canMarkAttendanceProvider); }

// Follows the shown day and its neighbours within 0..366, so today's page follows two days and a
// middle page three. A step to a neighbour whose marks have come in therefore has its rows at
// once.
void AttendanceScreen::pointFeeds() {
  QList<QDate> days;
  for (const int p : {page_, page_ - 1, page_ + 1})
    if (p >= 0 && p <= kLastPage) days << attendanceDayFor(today_, p);
  feeds_->follow(days);
  refreshRows();
}

const AttendanceDayMap* AttendanceScreen::shownMarks() const { return feeds_ ? feeds_->marksOf(day_) : nullptr; }

// A day on which nobody is marked has an empty map, not a null one, and so counts as ready. Null
// means that the read has not come in.
bool AttendanceScreen::dayReady() const { return shownMarks() != nullptr; }

QList<QDate> AttendanceScreen::daysRead() const { return feeds_->days(); }

// One row per employee who passes the search, with or without marks. While the marks are still on
// their way the names show unmarked, and the ready flag keeps the controls disabled.
QList<AttendanceDayRow> AttendanceScreen::rowsOf(const AttendanceDayMap* marks) const {
  QList<AttendanceDayRow> rows;
  for (const Employee& e : shownEmployees()) {
    std::optional<EmployeeAttendance> mark;
    if (marks)
      if (const auto it = marks->constFind(e.id()); it != marks->constEnd()) mark = *it;
    rows.append({e, mark});
  }
  return rows;
}

// The wish is remembered even when the timer cannot start, so the end of the slide or the list's
// next paint can take it up.
void AttendanceScreen::wantAhead() {
  aheadWanted_ = true;
  if (!animating() && ahead_) ahead_->start();
}

// Draws the neighbours' cards in short batches. An early return leaves aheadWanted_ set, and the
// wish ends only after both sides have been gone through.
void AttendanceScreen::drawAhead() {
  if (!aheadWanted_ || !feeds_ || !delegate_) return;
  // Never while the pager moves or a write runs: the slide's frames keep the thread.
  if (animating() || busy_ || pos_ != page_ || !list_->isVisible()) return;
  if (!delegate_->hasPainted()) return;  // the list's next paint asks again
  QElapsedTimer spent;
  spent.start();
  // The state a neighbour will have once it is stepped to: no write running and its marks read. A
  // picture drawn with another state would not match and would be drawn again.
  const AttendanceListState state{canMark(), false, true};
  const int height = list_->viewport()->height();
  for (const int p : {page_ - 1, page_ + 1}) {
    if (p < 0 || p > kLastPage) continue;
    const AttendanceDayMap* marks = feeds_->marksOf(attendanceDayFor(today_, p));
    if (!marks) continue;  // its arrival asks again
    // The budget is shared by both neighbours: what the first one used is taken from the second.
    // When it runs out, the timer is started again and the work goes on in the next turn.
    const int left = kAheadBudgetMs - int(spent.elapsed());
    if (left <= 0 || !delegate_->drawAhead(rowsOf(marks), state, height, left)) {
      ahead_->start();
      return;
    }
  }
  aheadWanted_ = false;
}

// Rebuilds the rows and the control state from the employees, the search, the rights, the busy
// flag and the shown day's marks. It may be called at any time after a change, and does nothing
// before the model exists.
void AttendanceScreen::refreshRows() {
  if (!model_) return;
  const AttendanceDayMap* marks = shownMarks();
  const QList<AttendanceDayRow> rows = rowsOf(marks);
  // Kept to tell at the end whether the controls changed, as the pager's picture has to be
  // refreshed by hand in that case.
  const AttendanceListState before = listState_;
  listState_.mayMark = canMark();
  listState_.busy = busy_;
  listState_.ready = marks != nullptr;
  // A mark changed on the day in sight blends its chips; a day stepped to does not.
  if (marks && rowsDay_ == day_) {
    // This map hides the state copy of the same name inside the block. It holds the status each
    // card showed until now, with an empty string for no mark, and has to be filled before setRows
    // replaces the rows.
    QHash<QString, QString> before;
    for (const AttendanceDayRow& r : model_->rows()) before.insert(r.employee.id(), r.mark ? r.mark->status() : QString());
    for (const AttendanceDayRow& r : rows) {
      const auto was = before.constFind(r.employee.id());
      // An employee who was not in the list before, for instance one just let in by the search,
      // has no earlier status to blend from.
      if (was != before.cend()) delegate_->fadeChip(r.employee.id(), *was, r.mark ? r.mark->status() : QString());
    }
  }
  // Set only once marks are there. On a day stepped to before its marks arrive, rowsDay_ still
  // names the old day, so the first marks appear without a blend.
  if (marks) rowsDay_ = day_;
  model_->setRows(rows);
  list_->doItemsLayout();
  list_->viewport()->update();
  // The pager's moving picture follows the rows by itself, the state of the controls not.
  if (turn_ && listState_ != before) turn_->refresh();
}

// The page, its day and its reads change at once; only the picture slides after them. An operation
// started during the slide therefore works on the new day.
void AttendanceScreen::goToPage(int page) {
  page = std::clamp(page, 0, kLastPage);
  if (page == page_) return;
  // From 366 to 364 slides, while 366 to 363 jumps straight there.
  const bool slide = std::abs(page - page_) <= 2;
  // Taken before showPage, which sets pos_ to the target. It may be a fraction when a drag or a
  // slide is under way.
  const double from = pos_;
  anim_->stop();
  showPage(page);
  if (slide) {
    // Goes back to where the eye is, so the slide carries on from the visible position.
    pos_ = from;
    anim_->setStartValue(from);
    anim_->setEndValue(double(page));
    AnimationSpeed::start(anim_);
  }
}

// Shows a page without a slide. day_ has to be set before pointFeeds, because the refresh inside
// it looks up the marks of day_.
void AttendanceScreen::showPage(int page) {
  page_ = page;
  pos_ = page;
  day_ = attendanceDayFor(today_, page);
  label_->setPage(pos_);
  turn_->setPage(0.0);
  pointFeeds();
  list_->scrollToTop();
  scheduleRender();
}

// Ends a drag. Let go at 365.4 with a step of -1 from 366, it slides on to 365. A step past either
// end is held to the page already shown, which only slides back into place.
void AttendanceScreen::settleTo(int page) {
  page = std::clamp(page, 0, kLastPage);
  if (page != page_) {
    goToPage(page);
    return;
  }
  anim_->stop();
  // goToPage would return at once for the page already shown, so the way back is animated here.
  anim_->setStartValue(pos_);
  anim_->setEndValue(double(page_));
  AnimationSpeed::start(anim_);
}

bool AttendanceScreen::swipeEvent(QEvent* e) { return swipe_.handle(e, layoutDirection() == Qt::RightToLeft); }

// Any date is accepted: one before the pager's range opens the oldest page, one after today opens
// today.
void AttendanceScreen::goTo(const QDate& day) { goToPage(attendancePageFor(today_, day)); }

bool AttendanceScreen::animating() const { return anim_->state() == QAbstractAnimation::Running; }

// Also asked for pages other than the shown one, since two labels are in sight during a slide. It
// has to go by its argument and not by day_.
QString AttendanceScreen::dayLabel(int page) const {
  const QDate d = attendanceDayFor(today_, page);
  const QString date = formatDate(QDateTime(d, QTime(0, 0)));
  if (d != today_) return date;
  return keyedText(currentStrings(), "empToday", "Today") + QStringLiteral(" \u00B7 ") + date;
}

void AttendanceScreen::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  refreshRows();
  scheduleRender();
}

// The search narrows more than the picture: the bulk actions take their employees from here too,
// so they reach only those who match it.
QList<Employee> AttendanceScreen::shownEmployees() const { return filterEmployees(employees_, query_); }

// The mark as the feed last gave it, which is what the cards show. storedRowOf asks the repository
// instead.
std::optional<EmployeeAttendance> AttendanceScreen::rowOf(const QString& employeeId) const {
  const AttendanceDayMap* marks = shownMarks();
  if (!marks) return std::nullopt;
  const auto it = marks->constFind(employeeId);
  if (it == marks->constEnd()) return std::nullopt;
  return *it;
}

// Reads the shown day's mark from the repository at the time of the call, so a menu or a write
// does not depend on the feed having caught up.
std::optional<EmployeeAttendance> AttendanceScreen::storedRowOf(const QString& employeeId) const {
  if (!container_) return std::nullopt;
  return container_->read(employeeRepoProvider).dayFor(employeeId, QDateTime(day_, QTime(0, 0)));
}

// The one way to a write. It refuses while another write runs, so the screen's writes do not nest,
// and returns true only when runUserWrite reports success. An action that decides to change
// nothing still counts as success.
bool AttendanceScreen::guard(const std::function<void()>& action) {
  if (busy_ || !container_) return false;
  // Every write here is the right to mark attendance's, asked when it is made: one taken
  // away while a picker, sheet or question stood writes nothing and says so.
  if (!canMark()) {
    SnackOptions o;
    o.error = true;
    showSnack(this, container_->read(stringsProvider)[Txt::noAccessToThis], o);
    return false;
  }
  busy_ = true;
  refreshRows();
  // Drawn at once and not scheduled, so the disabled controls are set before the write takes the
  // thread.
  renderNow();
  QPointer<AttendanceScreen> self(this);
  const bool ok = runUserWrite(this, action, QStringLiteral("attendance"));
  // The screen may have been closed during the write, so no member is touched before this check.
  if (!self) return false;
  if (ok) requestSync(*container_, this);
  // Cleared after a failed write as well, otherwise the controls would stay disabled.
  busy_ = false;
  refreshRows();
  scheduleRender();
  return ok;
}

// Works as a switch: the status the day already holds clears the mark, and another one replaces it
// while keeping the times, minutes and note. The menu passes the day it was opened on; a chip
// passes none and gets the shown day.
bool AttendanceScreen::mark(const QString& employeeId, const QString& status, std::optional<QDate> on) {
  std::optional<Employee> who;
  for (const Employee& e : employees_)
    if (e.id() == employeeId) who = e;
  // An employee who has left the register since the tap is no longer in the list, and nothing is
  // written for him.
  if (!who || !container_) return false;
  const QDateTime day(on.value_or(day_), QTime(0, 0));
  const std::optional<EmployeeAttendance> row = container_->read(employeeRepoProvider).dayFor(employeeId, day);
  const Employee e = *who;
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  return guard([&] {
    if (row && row->status() == status) repo.clearDay(by, day, e);
    else repo.markDay(by, day, e, attendanceMarkKeeping(status, row));
  });
}

bool AttendanceScreen::clearMark(const QString& employeeId, std::optional<QDate> on) {
  std::optional<Employee> who;
  for (const Employee& e : employees_)
    if (e.id() == employeeId) who = e;
  if (!who) return false;
  const QDateTime day(on.value_or(day_), QTime(0, 0));
  const Employee e = *who;
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  // Clears whatever the day holds now, even when the mark changed while the menu was open.
  return guard([&] { repo.clearDay(by, day, e); });
}

// Gives one status to the employees the search shows. Those who already have it are left out,
// because for them there is nothing to write: with 10 shown and 4 already present, 6 are written
// and the message says 6.
void AttendanceScreen::markEveryone(const QString& status) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QList<Employee> targets;
  QHash<QString, EmployeeAttendance> before;
  for (const Employee& e : shownEmployees()) {
    const auto row = storedRowOf(e.id());
    // The stored mark is kept so that the new status can carry over its times, minutes and note.
    if (row) before.insert(e.id(), *row);
    if (!row || row->status() != status) targets << e;
  }
  const QString word = attendanceStatusLabel(s, status);
  if (targets.isEmpty()) {
    showSnack(this, keyedText(s, "empAllAlready", "Everyone is already {w}").replace(QStringLiteral("{w}"), word.toLower()));
    return;
  }
  const QDateTime day(day_, QTime(0, 0));
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  const bool ok = guard([&] {
    for (const Employee& e : targets) {
      const auto it = before.constFind(e.id());
      // An employee without an earlier mark gets one holding the status alone.
      const std::optional<EmployeeAttendance> row = it == before.constEnd() ? std::nullopt : std::optional(*it);
      repo.markDay(by, day, e, attendanceMarkKeeping(status, row));
    }
  });
  if (ok)
    showSnack(this, keyedText(s, "empMarkedNAs", "{n} marked \u00B7 {w}")
                        .replace(QStringLiteral("{n}"), QString::number(targets.size()))
                        .replace(QStringLiteral("{w}"), word));
}

QCoro::Task<> AttendanceScreen::clearEveryone() {
  QPointer<AttendanceScreen> self(this);
  if (!container_) co_return;
  const Strings& s = *container_->read(stringsProvider);
  // The day the question counts is the one cleared, even when today's page moved on at
  // midnight while it stood.
  const QDateTime day(day_, QTime(0, 0));
  // Fixed before the question, so the number asked about is the number cleared; a mark made for
  // someone else meanwhile stays.
  QList<Employee> targets;
  for (const Employee& e : shownEmployees())
    if (storedRowOf(e.id())) targets << e;
  if (targets.isEmpty()) co_return;
  auto asking = confirmDialog(this,
                              countKeyed(s, targets.size(), "empClearDayBody", "{n} mark for this day goes. Nothing else changes.",
                                         "{n} marks for this day go. Nothing else changes."),
                              keyedText(s, "empClearDay", "Clear the whole day"), s[Txt::deleteAction]);
  const bool yes = co_await asking;
  // Yes alone is not enough: the screen or its container can go while the dialog stands.
  if (!yes || !self || !self->container_) co_return;
  const QString by = self->actor();
  EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
  self->guard([&] {
    for (const Employee& e : targets) repo.clearDay(by, day, e);
  });
}

// Changes a setting of the employees and not a day's marks. The sheet starts from the days they
// all share, and the answer replaces each one's own days.
QCoro::Task<> AttendanceScreen::weekOffForAll() {
  QPointer<AttendanceScreen> self(this);
  if (!container_) co_return;
  const QList<Employee> shown = shownEmployees();
  if (shown.isEmpty()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  auto picking = showEmployeeWeekOffSheet(this, s, sharedWeekOffs(shown), keyedText(s, "empSetWeekOffAll", "Weekly off for everyone"),
                                          keyedText(s, "empSetWeekOffAllSub2",
                                                    "Every employee gets these days off. You can change one person later on "
                                                    "his own page."));
  const std::optional<QList<int>> days = co_await picking;
  if (!days || !self || !self->container_) co_return;
  const QString by = self->actor();
  EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
  AppDb& db = self->container_->read(dbProvider);
  const QList<int> chosen = *days;
  int set = 0;
  const bool ok = self->guard([&] {
    set = 0;
    // One action over the employees as they stand: one trashed while the sheet stood (on
    // another page, by a pull) is off the register and gets no setting; the rest do.
    db.asOneAction([&] {
      for (const Employee& e : shown) {
        const std::optional<Employee> now = repo.getEmployee(e.id());
        // The fresh copy is also the one handed to setWeekOffs, so a change made to the employee
        // while the sheet stood is not worked from an old copy.
        if (!now || now->deletedAt()) continue;
        const WriteResult w = repo.setWeekOffs(by, chosen, *now);
        // A refusal is thrown so that it leaves the loop at once, and no later employee is set
        // after it.
        if (!w.ok()) throw std::runtime_error(w.refusal().toStdString());
        ++set;
      }
    });
  });
  if (!ok || !self) co_return;
  // The write went through but found nobody left to set, which needs its own message instead of a
  // count of zero.
  if (set == 0) {
    showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{.error = true});
    co_return;
  }
  showSnack(self, keyedText(s, "empWeekOffSetN", "Weekly off set for {n}").replace(QStringLiteral("{n}"), QString::number(set)));
}

// Builds the menu from what is stored for the shown day. The row that clears the day, and the
// count of marks that will change, appear only when at least one shown employee is marked.
QCoro::Task<> AttendanceScreen::bulkMenu() {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark() || shownEmployees().isEmpty()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  int marked = 0;
  for (const Employee& e : shownEmployees())
    if (storedRowOf(e.id())) ++marked;
  const QString noCut = keyedText(s, "empNoCutNote", "Nobody loses any salary");
  QList<SheetAction> rows;
  // A chosen row does not act inside the sheet's own callback: the call is queued, and the screen
  // is checked both when it is queued and when it runs.
  const auto later = [self](std::function<void(AttendanceScreen*)> f) {
    return [self, f] {
      if (self) QMetaObject::invokeMethod(self, [self, f] { if (self) f(self); }, Qt::QueuedConnection);
    };
  };
  std::optional<QString> changes;
  if (marked > 0) changes = keyedText(s, "empBulkChanges", "{n} already marked will change").replace(QStringLiteral("{n}"), QString::number(marked));
  rows.append({QStringLiteral("round/done_all"), keyedText(s, "empAllPresent", "Everyone present"), changes,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("present")); }), {}, false, QStringLiteral("attAllPresentRow")});
  rows.append({QStringLiteral("outlined/celebration"), keyedText(s, "empAllHoliday", "Holiday for everyone"), noCut,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("holiday")); }), {}, false, QStringLiteral("attAllHoliday")});
  rows.append({QStringLiteral("outlined/person_off"), keyedText(s, "empAllAbsent", "Everyone absent"), std::nullopt,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("absent")); }), {}, false, QStringLiteral("attAllAbsent")});
  if (marked > 0)
    rows.append({QStringLiteral("outlined/backspace"), keyedText(s, "empClearDay", "Clear the whole day"),
                 keyedText(s, "empBulkMarked", "{n} marked").replace(QStringLiteral("{n}"), QString::number(marked)),
                 later([](AttendanceScreen* a) { spawn(a->clearEveryone(), a, QStringLiteral("attendance clear day")); }), {}, true,
                 QStringLiteral("attClearDay")});
  rows.append({QStringLiteral("outlined/weekend"), keyedText(s, "empSetWeekOffAll", "Weekly off for everyone"),
               keyedText(s, "empSetWeekOffAllSub", "A setting, not just today \u2014 change it per person later"),
               later([](AttendanceScreen* a) { spawn(a->weekOffForAll(), a, QStringLiteral("attendance week offs")); }), {}, false,
               QStringLiteral("attWeekOffAll")});
  co_await showActionSheet(this, rows);
}

// The employee's id comes by value, because the coroutine goes on after the caller's string may be
// gone. The menu also offers the two statuses that have no chip here, weekly off and holiday.
QCoro::Task<> AttendanceScreen::rowMenu(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QString noCut = keyedText(s, "empNoCutNote", "No salary is cut");
  // The menu acts on the day it was opened on, even when today's page moved on at
  // midnight while it stood.
  const QDate day = day_;
  // Goes through mark, so choosing the status the day already holds clears it.
  const auto markLater = [self, employeeId, day](const QString& status) {
    return [self, employeeId, status, day] {
      if (self)
        QMetaObject::invokeMethod(self, [self, employeeId, status, day] { if (self) self->mark(employeeId, status, day); },
                                  Qt::QueuedConnection);
    };
  };
  const auto who = employeeOf(employeeId);
  // An employee who is no longer listed counts as not hourly, so the rows for times are left out.
  const bool hourly = who && salaryKindOf(who->salaryKind()) == SalaryKind::hourly;
  QList<SheetAction> rows;
  rows.append({QStringLiteral("outlined/weekend"), attendanceStatusLabel(s, QStringLiteral("off")), noCut,
               markLater(QStringLiteral("off")), {}, false, QStringLiteral("attRowOff")});
  rows.append({QStringLiteral("outlined/celebration"), attendanceStatusLabel(s, QStringLiteral("holiday")), noCut,
               markLater(QStringLiteral("holiday")), {}, false, QStringLiteral("attRowHoliday")});
  // Takes a member function that starts a coroutine, so one helper serves both the sheet of times
  // and the copy of yesterday.
  const auto later = [self, employeeId](QCoro::Task<> (AttendanceScreen::*op)(QString)) {
    return [self, employeeId, op] {
      if (self)
        QMetaObject::invokeMethod(self, [self, employeeId, op] {
          if (self) spawn((self.data()->*op)(employeeId), self, QStringLiteral("attendance times"));
        }, Qt::QueuedConnection);
    };
  };
  if (hourly) {
    rows.append({QStringLiteral("outlined/schedule"), keyedText(s, "empTimesTitle", "In and out"),
                 keyedText(s, "empTimesSub", "Fix a time, delete one, or add a spell nobody punched"),
                 later(&AttendanceScreen::editTimes), {}, false, QStringLiteral("attRowTimes")});
    rows.append({QStringLiteral("round/content_copy"), keyedText(s, "empSameAsYesterday", "Same as yesterday"),
                 keyedText(s, "empSameAsYesterdaySub", "Copy yesterday's in and out onto this day"),
                 later(&AttendanceScreen::copyYesterday), {}, false, QStringLiteral("attRowYesterday")});
  }
  // Offered only when the day holds a mark. For an hourly employee the same action is worded as
  // resetting his time.
  if (const auto row = storedRowOf(employeeId))
    rows.append({QStringLiteral("outlined/backspace"), hourly ? keyedText(s, "empResetTimes", "Reset the time") : keyedText(s, "empClearMark", "Clear the mark"), std::nullopt,
                 [self, employeeId, day] {
                   if (self)
                     QMetaObject::invokeMethod(self, [self, employeeId, day] { if (self) self->clearMark(employeeId, day); },
                                               Qt::QueuedConnection);
                 },
                 {}, true, QStringLiteral("attRowClear")});
  co_await showActionSheet(this, rows);
}

QCoro::Task<> AttendanceScreen::pickDay() {
  QPointer<AttendanceScreen> self(this);
  auto picking = pickDate(this, day_, today_.addDays(-kDaysBack), today_);
  // No date comes back when the picker is cancelled, and the page stays where it is.
  const std::optional<QDate> d = co_await picking;
  if (self && d) self->goTo(*d);
}

// ---- an hourly employee's times ------------------------------------------------------

std::optional<Employee> AttendanceScreen::employeeOf(const QString& id) const {
  for (const Employee& e : employees_)
    if (e.id() == id) return e;
  return std::nullopt;
}

// Puts a clock time on the shown day and drops its seconds. A punch made while looking at last
// Monday is thus stored under that Monday with the present hour and minute.
QDateTime AttendanceScreen::stampOn(const QTime& time) const { return QDateTime(day_, QTime(time.hour(), time.minute())); }

QList<PunchSession> AttendanceScreen::sessionsOf(const QString& employeeId) const {
  const auto row = storedRowOf(employeeId);
  if (!row) return {};
  return parsePunches(row->punches(), row->inAt(), row->outAt());
}

// Changes a day's times in one action. The change gets the times stored at that moment, not those
// on screen. What it returns decides the rest: nothing means no write, an empty list clears the
// day, and any other list is stored as present.
bool AttendanceScreen::writeSessions(const QString& employeeId, const QDate& day, const SessionChange& change) {
  const auto who = employeeOf(employeeId);
  if (!who || !container_) return false;
  const Employee e = *who;
  const QDateTime at(day, QTime(0, 0));
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  AppDb& db = container_->read(dbProvider);
  return guard([&] {
    db.asOneAction([&] {
      // Read inside the action, so nothing can come between reading the times and writing them
      // back. The row also supplies the note that the new mark keeps.
      const auto row = repo.dayFor(employeeId, at);
      const auto sessions = change(row ? parsePunches(row->punches(), row->inAt(), row->outAt()) : QList<PunchSession>());
      if (!sessions) return;
      if (sessions->isEmpty()) repo.clearDay(by, at, e);
      else repo.markDay(by, at, e, attendanceMarkOfSessions(*sessions, e.dailyMinutes(), row));
    });
  });
}

bool AttendanceScreen::applySessions(const QString& employeeId, const QList<PunchSession>& sessions) {
  // The list given replaces whatever the day holds; the stored times are not looked at.
  return writeSessions(employeeId, day_, [&](const QList<PunchSession>&) { return std::optional(sessions); });
}

bool AttendanceScreen::punch(const QString& employeeId) {
  // The time is taken once, before the write starts. Whether it closes a stretch or opens one is
  // decided from the stored times inside the write.
  const QDateTime stamp = stampOn(Clock::current().now().toLocalTime().time());
  return writeSessions(employeeId, day_, [&](const QList<PunchSession>& now) { return std::optional(punchedSessions(now, stamp)); });
}

namespace {
// The times a sheet gave for the day, and after them those that reached the day while the
// sheet was open (a punch from another device): the sheet replaces only what it showed.
QList<PunchSession> keepingArrived(QList<PunchSession> given, const QList<PunchSession>& shown, const QList<PunchSession>& now) {
  // If the sheet showed A and gave back A2 while B arrived, the day now holds A and B and the
  // result is A2 and B. A is left out because it was shown, so its absence from the answer was a
  // choice.
  for (const PunchSession& p : now)
    if (!shown.contains(p) && !given.contains(p)) given.append(p);
  return given;
}
}  // namespace

// Each operation that waits takes its day when it starts (a page left on today moves on
// at midnight meanwhile) and changes the day's times as they are stored when it writes.
QCoro::Task<> AttendanceScreen::addSession(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QDate day = day_;
  const QList<PunchSession> sessions = sessionsOf(employeeId);
  QDateTime start(day, QTime(9, 0));
  // The picker opens at 09:00 on an empty day, else at the last out, or at the last in when that
  // stretch is open.
  if (!sessions.isEmpty()) start = sessions.last().out.value_or(sessions.last().in);
  auto pickingIn = pickPunchTime(this, day, keyedText(s, "empPunchIn", "In"), start);
  const auto in = co_await pickingIn;
  if (!in || !self) co_return;
  auto pickingOut = pickPunchTime(self, day, keyedText(s, "empPunchOut", "Out"), *in);
  const auto out = co_await pickingOut;
  if (!self) co_return;
  // Cancelling the second picker still adds the stretch and leaves it open, while cancelling the
  // first adds nothing. An in at 22:00 with an out at 02:00 relies on closePunchAt for the next
  // day.
  const PunchSession added{*in, out ? std::optional<QDateTime>(closePunchAt(*in, *out)) : std::nullopt};
  self->writeSessions(employeeId, day, [&](QList<PunchSession> now) {
    now.append(added);
    return std::optional(now);
  });
}

QCoro::Task<> AttendanceScreen::editSessionTime(QString employeeId, int index, bool in) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QDate day = day_;
  const QList<PunchSession> sessions = sessionsOf(employeeId);
  // The list may have become shorter since the card was drawn, so the index from the tap is
  // checked against the stored times.
  if (index < 0 || index >= sessions.size()) co_return;
  const PunchSession p = sessions[index];
  auto picking = pickPunchTime(this, day, in ? keyedText(s, "empPunchIn", "In") : keyedText(s, "empPunchOut", "Out"),
                               in ? p.in : p.out.value_or(p.in));
  const auto at = co_await picking;
  if (!at || !self) co_return;
  // The stretch is found again by its times; one removed meanwhile is left removed.
  self->writeSessions(employeeId, day, [&](QList<PunchSession> now) -> std::optional<QList<PunchSession>> {
    // The old place is tried first, which matters when two stretches have equal times. Otherwise
    // the first equal one is taken, and -1 means it is gone.
    const qsizetype i = index < now.size() && now[index] == p ? index : now.indexOf(p);
    if (i < 0) return std::nullopt;
    now[i] = movedSessionTime(p, in, *at);
    return now;
  });
}

// Removes one time and offers to put it back. Taking the only time leaves an empty list, for which
// writeSessions clears the day's mark.
void AttendanceScreen::removeSession(const QString& employeeId, int index) {
  if (!container_ || busy_ || !canMark()) return;
  const QList<PunchSession> shown = sessionsOf(employeeId);
  if (index < 0 || index >= shown.size()) return;
  const PunchSession removed = shown[index];
  const QDate day = day_;
  bool gone = false;
  const bool ok = writeSessions(employeeId, day, [&](QList<PunchSession> now) -> std::optional<QList<PunchSession>> {
    // Removed by its value and not by its place, since the stored list may have changed order or
    // length.
    if (!now.removeOne(removed)) return std::nullopt;
    gone = true;
    return now;
  });
  // The write also succeeds when the time had already gone. The second flag keeps the undo from
  // being offered for something that was not removed here.
  if (!ok || !gone) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<AttendanceScreen> self(this);
  SnackOptions undo;
  undo.actionLabel = s[Txt::undo];
  // The stretch goes back where it was, among the day's times as they are then.
  undo.onAction = [self, employeeId, day, index, removed] {
    if (!self) return;
    self->writeSessions(employeeId, day, [&](QList<PunchSession> now) -> std::optional<QList<PunchSession>> {
      // Pressing undo after the same time has come back by another way does not add it twice.
      if (now.contains(removed)) return std::nullopt;
      // The place is held to the list's length: a time removed from place 2 goes in at place 1
      // when only one is left.
      now.insert(std::min<qsizetype>(index, now.size()), removed);
      return now;
    });
  };
  showSnack(this, keyedText(s, "empTimeRemoved", "Time removed"), undo);
}

// Sets the day's worked minutes by hand through the hours sheet. The mark becomes present and its
// in and out times stay as they are.
QCoro::Task<> AttendanceScreen::hours(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  const auto who = employeeOf(employeeId);
  if (!container_ || busy_ || !canMark() || !who) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QDate day = day_;
  const auto row = storedRowOf(employeeId);
  // The sheet starts from the whole day: 480 minutes and 60 of overtime open it at 540. A day
  // without a mark starts at 0.
  const qint64 start = row ? row->minutes().value_or(0) + row->overtimeMinutes().value_or(0) : 0;
  const QString currency = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  auto asking = showEmployeeHoursSheet(this, currency, day, *who, start, s, container_->read(canSeeEmployeeMoneyProvider));
  const auto total = co_await asking;
  if (!total || !self || !self->container_) co_return;
  const QDateTime at(day, QTime(0, 0));
  const QString by = self->actor();
  const Employee e = *who;
  EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
  AppDb& db = self->container_->read(dbProvider);
  self->guard([&] {
    db.asOneAction([&] {
      // The times, punches and note the day holds when the hours are written.
      AttendanceMark m = attendanceMarkKeeping(QStringLiteral("present"), repo.dayFor(employeeId, at));
      // Set after the copy, as attendanceMarkKeeping fills in the old minutes, which would
      // otherwise be written back.
      m.minutes = total->minutes;
      m.overtimeMinutes = total->overtimeMinutes;
      repo.markDay(by, at, e, m);
    });
  });
}

QCoro::Task<> AttendanceScreen::editTimes(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  const auto who = employeeOf(employeeId);
  if (!container_ || busy_ || !canMark() || !who) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QDate day = day_;
  // The times as shown are kept beside the sheet's answer. Comparing the two with the stored ones
  // tells what the user changed and what changed elsewhere.
  const QList<PunchSession> shown = sessionsOf(employeeId);
  auto asking = showPunchSessionsSheet(this, day, *who, s, shown);
  const auto sessions = co_await asking;
  if (!sessions || !self) co_return;
  self->writeSessions(employeeId, day, [&](const QList<PunchSession>& now) {
    // A time the sheet showed and gave back untouched that went meanwhile (removed on
    // another device, or the day cleared) stays gone: the sheet never brings it back.
    QList<PunchSession> given;
    // With A and B shown and both given back, but B removed elsewhere, only A is kept. A time the
    // user added or altered was not shown as such, so it passes.
    for (const PunchSession& p : *sessions)
      if (!shown.contains(p) || now.contains(p)) given.append(p);
    return std::optional(keepingArrived(given, shown, now));
  });
}

QCoro::Task<> AttendanceScreen::copyYesterday(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QDate day = day_;
  // The day before the shown one, not before today, so an older page copies from its own
  // yesterday.
  const auto before = container_->read(employeeRepoProvider).dayFor(employeeId, QDateTime(day.addDays(-1), QTime(0, 0)));
  const QList<PunchSession> copied = sessionsCopiedTo(day, before);
  // Open stretches are not copied, so a day with nothing but an open in also ends here with the
  // message.
  if (copied.isEmpty()) {
    showSnack(this, keyedText(s, "empNoYesterdayTimes", "Yesterday has no in and out to copy"));
    co_return;
  }
  const QList<PunchSession> shown = sessionsOf(employeeId);
  // The question comes only when there is something to replace; onto an empty day the times are
  // copied at once.
  if (!shown.isEmpty()) {
    const int n = int(shown.size());
    auto asking = confirmDialog(this,
                                countKeyed(s, n, "empSameAsYesterdayQ", "Today's {n} time goes, and yesterday's comes in its place.",
                                           "Today's {n} times go, and yesterday's come in their place."),
                                keyedText(s, "empSameAsYesterday", "Same as yesterday"), s[Txt::ok], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self) co_return;
  }
  self->writeSessions(employeeId, day, [&](const QList<PunchSession>& now) {
    // The times the question counted are replaced, and one that was punched while it stood is kept
    // after the copied ones.
    return std::optional(keepingArrived(copied, shown, now));
  });
}

// ---- drawing ---------------------------------------------------------------------------

std::optional<QRect> AttendanceScreen::partRect(const QString& employeeId, AttPart part, const QString& status, int index) {
  const int row = model_->indexOfKey(employeeId);
  if (row < 0) return std::nullopt;
  const QModelIndex at = model_->index(row);
  // Scrolled into sight before visualRect is asked, so the rectangle returned is where the part
  // can be reached, in the viewport's coordinates.
  list_->scrollTo(at);
  // The first and last flags have to match the painted ones, because the extra space above the
  // first card and under the last is part of their cells.
  const AttRowLayout l = attendanceRowLayout(model_->rowAt(row), list_->visualRect(at), listState_.mayMark, row == 0,
                                             row == model_->rowCount() - 1);
  const auto hit = l.find(part, status, index);
  // A part the card does not have now, such as a punch button on a card with chips, gives no
  // rectangle.
  if (!hit) return std::nullopt;
  return hit->rect;
}

// The name opens the employee's page even without the right to mark and during a write. The other
// parts act only while the controls are enabled.
void AttendanceScreen::tapPart(const QString& employeeId, const AttHit& hit) {
  const QString id = employeeId;
  if (hit.part == AttPart::name) {
    AppRouter::instance().pushLocation(QStringLiteral("/employee/") + id);
    return;
  }
  // Everything else needs the right to mark, no write under way and the day's marks.
  if (!listState_.enabled()) return;
  // Copied because the hit belongs to the caller's event and is gone when the queued call runs.
  const AttHit h = hit;
  // Run after the tap's own event, so a sheet or dialog it opens starts on a quiet loop.
  QMetaObject::invokeMethod(this, [this, id, h] {
    switch (h.part) {
      case AttPart::name: break;
      case AttPart::more: spawn(rowMenu(id), this, QStringLiteral("attendance row menu")); break;
      case AttPart::chip: mark(id, h.status); break;
      case AttPart::punch: punch(id); break;
      case AttPart::hours: spawn(hours(id), this, QStringLiteral("attendance hours")); break;
      case AttPart::timeIn:
      case AttPart::timeOut:
        spawn(editSessionTime(id, h.index, h.part == AttPart::timeIn), this, QStringLiteral("attendance time"));
        break;
      case AttPart::timeRemove: removeSession(id, h.index); break;
      case AttPart::addTime: spawn(addSession(id), this, QStringLiteral("attendance add time")); break;
    }
  }, Qt::QueuedConnection);
}

// Sees the viewport's events before the list does. Order matters: the swipe has the first say, so
// a release that ends a swipe is not also taken as a tap on a card.
bool AttendanceScreen::eventFilter(QObject* watched, QEvent* e) {
  // This runs before the paint itself, but the timer fires only after it, when the delegate has
  // learned how the list is painted. That is what starts the drawing ahead on a newly opened
  // screen.
  if (watched == list_->viewport() && e->type() == QEvent::Paint && aheadWanted_ && !animating()) ahead_->start();
  if (watched == list_->viewport() && swipeEvent(e)) return true;
  if (watched == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return false;
    const QPoint at = m->position().toPoint();
    const QModelIndex index = list_->indexAt(at);
    if (!index.isValid()) return false;
    const AttendanceDayRow& row = model_->rowAt(index.row());
    // Worked out afresh from the row and its present rectangle, so no positions are stored that
    // scrolling could make stale.
    const AttRowLayout l = attendanceRowLayout(row, list_->visualRect(index), listState_.mayMark, index.row() == 0,
                                               index.row() == model_->rowCount() - 1);
    // A release in the gaps of a card hits no part and is left to the list.
    if (const auto hit = l.at(at)) {
      tapPart(row.employee.id(), *hit);
      return true;
    }
    return false;
  }
  return Screen::eventFilter(watched, e);
}

// Brings the words, colours and visibility in line with the present state. It can run any number
// of times, and the rows are refreshed first because the buttons and the notice depend on whether
// there are any.
void AttendanceScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(keyedText(s, "empAttendance", "Attendance"));
  bulk_->setToolTip(keyedText(s, "empBulkTitle", "Mark everyone"));
  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  const bool allowed = container_->read(canSeeEmployeesProvider);
  const bool may = canMark();
  refreshRows();
  wantAhead();  // the rows, the words or the look may have changed
  if (turn_) turn_->refresh();  // the look or the words may have changed
  const bool any = model_->rowCount() > 0;
  bulk_->setVisible(allowed && may);
  bulk_->setEnabled(any && !busy_);
  fab_->setVisible(allowed && may && any);
  fab_->setEnabled(!busy_);
  fab_->setText(keyedText(s, "empAllPresent", "Everyone present"));
  const auto& scheme = ThemeController::instance().theme().scheme;
  fab_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/done_all"), 20, scheme.onPrimary)));
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none; border-radius: 16px; "
                                     "font-weight: 700; padding: 0 20px; } QPushButton:disabled { background: %2; }")
                          .arg(scheme.primary.name(), t.line.name(), scheme.onPrimary.name()));
  // The button's width depends on its words, so it is sized before it is placed 18 px from the
  // bottom right corner, and then raised above the list.
  fab_->adjustSize();
  fab_->move(width() - fab_->width() - 18, height() - fab_->height() - 18);
  fab_->raise();

  // A rounded strip on the card colour.
  dayBar_->setStyleSheet(QStringLiteral("#attDayBar { background: %1; border-radius: 12px; }").arg(t.card.name()));
  const auto chevron = [&](QToolButton* b, bool back, bool enabled) {
    b->setEnabled(enabled);
    QPixmap pm = IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, enabled ? t.ink : t.line);
    // One icon serves both arrows: the back arrow is the same picture mirrored.
    if (back) pm = QPixmap::fromImage(pm.toImage().mirrored(true, false));
    b->setIcon(QIcon(pm));
  };
  // The back arrow stays enabled on each page. On page 0 the step is held to 0 and goToPage does
  // nothing.
  chevron(prev_, true, true);
  chevron(next_, false, page_ < kLastPage);
  label_->setPage(pos_);

  const auto say = [&](const QString& text, const QString& key) {
    auto c = controls::labelContent(text, controls::fontPx(15, 600), t.muted, 4);
    c.align = Qt::AlignCenter;
    notice_->setContent(c);
    // The notice takes the object name of what it says now, so a lookup by name has to use the
    // current key.
    notice_->setObjectName(key);
    notice_->show();
  };
  // Without the right to see employees only the notice remains. The bulk and floating buttons were
  // already hidden above, so the rest of the method can be left out.
  if (!allowed) {
    dayBar_->hide();
    search_->hide();
    turn_->hide();
    say(keyedText(s, "empNotAllowed", "You do not have permission to see employees."), QStringLiteral("attNotAllowed"));
    return;
  }
  dayBar_->show();
  // Counts all employees and not those the search leaves, otherwise typing a name could hide the
  // box being typed in. It appears from the seventh employee on.
  search_->setVisible(employees_.size() > 6);
  turn_->setVisible(any);
  // An empty list has two causes with different words: with a search typed nothing matched it,
  // without one there are no employees.
  if (any) notice_->hide();
  else say(query_.isEmpty() ? keyedText(s, "empNoneYet", "No employees yet") : s[Txt::noResults], QStringLiteral("attEmpty"));
}

void AttendanceScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The floating button keeps to the bottom corner however the window changes.
  if (fab_) fab_->move(width() - fab_->width() - 18, height() - fab_->height() - 18);
}

// The route's details are not used, so the screen opens on today however it was reached.
void registerAttendanceScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("AttendanceScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new AttendanceScreen(c, parent); });
}

}  // namespace qirvane
