#include "features/employees/attendance_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/employees/employee_ledger.h"
#include "core/employees/salary_periods.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/action_sheet.h"
#include "features/common/control_support.h"
#include "features/common/correction_sheet.h"
#include "features/common/date_pick.h"
#include "features/common/form_aids.h"
#include "features/common/snack_bar.h"
#include "features/employees/employee_day_pickers.h"
#include "features/employees/employee_punch_sheets.h"
#include "features/employees/employee_providers.h"
#include "features/wallets/wallet_screen_kit.h"
#include "features/wallets/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeAttendance;

QString attendanceStatusLabel(const Strings& s, const QString& status) {
  if (status == u"present") return keyedText(s, "empPresent", "Present");
  if (status == u"half") return keyedText(s, "empHalf", "Half day");
  if (status == u"absent") return keyedText(s, "empAbsent", "Absent");
  if (status == u"leave") return keyedText(s, "empLeave", "Leave");
  if (status == u"off") return keyedText(s, "empOff", "Weekly off");
  if (status == u"holiday") return keyedText(s, "empHoliday", "Holiday");
  return status;
}

QColor attendanceStatusColor(const QString& status) {
  if (status == u"present") return money().positive;
  if (status == u"half") return sky().warn;
  if (status == u"absent") return money().negative;
  if (status == u"leave") return ThemeController::instance().theme().scheme.primary;
  return sky().muted;
}

QString attendanceStatusLine(const Strings& s, const Employee& e, const std::optional<EmployeeAttendance>& row) {
  if (!row) {
    const QString work = e.designation().value_or(QString()).trimmed();
    return work.isEmpty() ? keyedText(s, "empNotMarked", "Not marked") : work;
  }
  QStringList parts{attendanceStatusLabel(s, row->status())};
  const QList<PunchSession> sessions = parsePunches(row->punches(), row->inAt(), row->outAt());
  if (sessions.size() == 1) {
    const PunchSession& p = sessions.first();
    parts << punchHhmm(p.in) + QStringLiteral(" \u2192 ") + (p.out ? punchHhmm(*p.out) : QStringLiteral("\u2026"));
  } else if (sessions.size() > 1) {
    QString times = keyedText(s, "empNTimes", "{n} in/out").replace(QStringLiteral("{n}"), QString::number(sessions.size()));
    if (!sessions.last().out)
      times += QStringLiteral(" \u00B7 ") + keyedText(s, "empStillIn", "still inside") + QLatin1Char(' ') + punchHhmm(sessions.last().in);
    parts << times;
  }
  const qint64 worked = row->minutes().value_or(0) + row->overtimeMinutes().value_or(0);
  if (worked > 0) parts << employeeHoursWord(s, worked);
  return parts.join(QStringLiteral(" \u00B7 "));
}

QList<int> sharedWeekOffs(const QList<Employee>& employees) {
  if (employees.isEmpty()) return {};
  QList<int> shared;
  bool first = true;
  for (const Employee& e : employees) {
    const auto legacy = e.weekOff() ? std::optional<int>(int(*e.weekOff())) : std::nullopt;
    const QList<int> days = parseWeekOffs(e.weekOffs(), legacy);
    if (first) {
      shared = days;
      first = false;
      continue;
    }
    QList<int> keep;
    for (int d : shared)
      if (days.contains(d)) keep << d;
    shared = keep;
  }
  std::sort(shared.begin(), shared.end());
  return shared;
}

namespace {

// One status chip: selected in the status colour, otherwise plain.
QPushButton* attChip(const QString& label, const QString& status, bool selected, bool enabled, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(QStringLiteral("attChip_") + status);
  b->setCheckable(true);
  b->setChecked(selected);
  b->setEnabled(enabled);
  b->setMinimumHeight(36);
  b->setCursor(Qt::PointingHandCursor);
  const QColor c = attendanceStatusColor(status);
  QColor fill = c;
  fill.setAlphaF(0.14);
  const QString look =
      selected ? QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); border: 1.4px solid %5; color: %5; border-radius: 10px; "
                                "font-weight: 700; font-size: 12.5px; padding: 0 4px; }")
                     .arg(fill.red()).arg(fill.green()).arg(fill.blue()).arg(fill.alphaF()).arg(c.name())
               : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; border-radius: 10px; "
                                "font-weight: 700; font-size: 12.5px; padding: 0 4px; }")
                     .arg(sky().card.name(), sky().line.name(), sky().muted.name());
  b->setStyleSheet(look);
  return b;
}

}  // namespace

AttendanceScreen::AttendanceScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("AttendanceScreen"));
  today_ = Clock::current().now().toLocalTime().date();
  day_ = today_;
  paintCanvas(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  bar_ = new WalletAppBar(this);
  bulk_ = bar_->addAction(QStringLiteral("attBulkMenu"), QStringLiteral("outlined/check_circle"), QString());
  connect(bulk_, &QToolButton::clicked, this, [this] { spawn(bulkMenu(), this, QStringLiteral("attendance bulk menu")); });
  l->addWidget(bar_);
  auto* body = new QWidget;
  body->setMaximumWidth(1360);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(14, 8, 14, 96);
  column_->setSpacing(8);
  scroll_ = centredScroll(this, body, QStringLiteral("attScroll"));
  l->addWidget(scroll_, 1);
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("attSearch"));
  search_->setClearButtonEnabled(true);
  search_->hide();
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { setQuery(t); });
  fab_ = new QPushButton(this);
  fab_->setObjectName(QStringLiteral("attAllPresent"));
  fab_->setMinimumHeight(48);
  connect(fab_, &QPushButton::clicked, this, [this] { markEveryone(QStringLiteral("present")); });
  container.listen(employeesProvider, this, [this](AsyncCell<QList<Employee>>& cell) {
    QList<Employee> live;
    if (cell.value().hasValue())
      for (const Employee& e : cell.value().value())
        if (e.status() != u"left") live << e;
    employees_ = live;
    scheduleRender();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) {
    watchDay();
    scheduleRender();
  });
  for (const Provider<bool>* p : {&canSeeEmployeesProvider, &canMarkAttendanceProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  watchDay();
  scheduleRender();
}

QString AttendanceScreen::actor() const { return currentUserId().value_or(QStringLiteral("offline")); }

bool AttendanceScreen::canMark() const { return container_ && container_->read(canMarkAttendanceProvider); }

void AttendanceScreen::watchDay() {
  if (dayWatch_ && dayListen_) dayWatch_->unlisten(dayListen_);
  dayWatch_.reset();
  dayListen_ = 0;
  rows_.clear();
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  dayWatch_ = container_->read(employeeRepoProvider).watchDay(*biz, QDateTime(day_, QTime(0, 0)));
  dayListen_ = dayWatch_->listen(this, [this](const QList<EmployeeAttendance>& list) {
    rows_.clear();
    for (const EmployeeAttendance& a : list) rows_.insert(a.employeeId(), a);  // a later row wins
    scheduleRender();
  });
}

void AttendanceScreen::goTo(const QDate& day) {
  const QDate d = std::clamp(day, today_.addDays(-kDaysBack), today_);
  if (d == day_) return;
  day_ = d;
  watchDay();
  scheduleRender();
}

void AttendanceScreen::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  scheduleRender();
}

QList<Employee> AttendanceScreen::shownEmployees() const { return filterEmployees(employees_, query_); }

std::optional<EmployeeAttendance> AttendanceScreen::rowOf(const QString& employeeId) const {
  const auto it = rows_.constFind(employeeId);
  if (it == rows_.constEnd()) return std::nullopt;
  return *it;
}

bool AttendanceScreen::guard(const std::function<void()>& action) {
  if (busy_ || !container_) return false;
  busy_ = true;
  renderNow();
  bool ok = false;
  try {
    action();
    requestSync(*container_, this);
    ok = true;
  } catch (const std::exception& e) {
    const Strings& s = *container_->read(stringsProvider);
    showSnack(this, s[Txt::somethingWentWrong] + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
  busy_ = false;
  scheduleRender();
  return ok;
}

namespace {
AttendanceMark markKeeping(const QString& status, const std::optional<EmployeeAttendance>& row) {
  AttendanceMark m;
  m.status = status;
  if (row) {
    m.inAt = row->inAt();
    m.outAt = row->outAt();
    m.punches = row->punches();
    m.minutes = row->minutes();
    m.overtimeMinutes = row->overtimeMinutes();
    m.note = row->note();
  }
  return m;
}
}  // namespace

bool AttendanceScreen::mark(const QString& employeeId, const QString& status) {
  std::optional<Employee> who;
  for (const Employee& e : employees_)
    if (e.id() == employeeId) who = e;
  if (!who) return false;
  const std::optional<EmployeeAttendance> row = rowOf(employeeId);
  const QDateTime day(day_, QTime(0, 0));
  const Employee e = *who;
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  return guard([&] {
    if (row && row->status() == status) repo.clearDay(by, day, e);
    else repo.markDay(by, day, e, markKeeping(status, row));
  });
}

void AttendanceScreen::markEveryone(const QString& status) {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QList<Employee> targets;
  for (const Employee& e : shownEmployees()) {
    const auto row = rowOf(e.id());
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
  QHash<QString, EmployeeAttendance> before = rows_;
  const bool ok = guard([&] {
    for (const Employee& e : targets) {
      const auto it = before.constFind(e.id());
      const std::optional<EmployeeAttendance> row = it == before.constEnd() ? std::nullopt : std::optional(*it);
      repo.markDay(by, day, e, markKeeping(status, row));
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
  QList<Employee> targets;
  for (const Employee& e : shownEmployees())
    if (rowOf(e.id())) targets << e;
  if (targets.isEmpty()) co_return;
  auto asking = confirmDialog(this,
                              keyedText(s, "empClearDayBody", "{n} marks for this day go. Nothing else changes.")
                                  .replace(QStringLiteral("{n}"), QString::number(targets.size())),
                              keyedText(s, "empClearDay", "Clear the whole day"), s[Txt::deleteAction]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const QDateTime day(self->day_, QTime(0, 0));
  const QString by = self->actor();
  EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
  self->guard([&] {
    for (const Employee& e : targets) repo.clearDay(by, day, e);
  });
}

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
  const QList<int> chosen = *days;
  const bool ok = self->guard([&] {
    for (const Employee& e : shown) {
      const WriteResult w = repo.setWeekOffs(by, chosen, e);
      if (!w.ok()) throw std::runtime_error(w.refusal().toStdString());
    }
  });
  if (ok && self)
    showSnack(self, keyedText(s, "empWeekOffSetN", "Weekly off set for {n}").replace(QStringLiteral("{n}"), QString::number(shown.size())));
}

QCoro::Task<> AttendanceScreen::bulkMenu() {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark() || shownEmployees().isEmpty()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  int marked = 0;
  for (const Employee& e : shownEmployees())
    if (rowOf(e.id())) ++marked;
  const QString noCut = keyedText(s, "empNoCutNote", "Nobody loses any salary");
  QList<SheetAction> rows;
  const auto later = [self](std::function<void(AttendanceScreen*)> f) {
    return [self, f] {
      if (self) QMetaObject::invokeMethod(self, [self, f] { if (self) f(self); }, Qt::QueuedConnection);
    };
  };
  std::optional<QString> changes;
  if (marked > 0) changes = keyedText(s, "empBulkChanges", "{n} already marked will change").replace(QStringLiteral("{n}"), QString::number(marked));
  rows.append({QStringLiteral("outlined/check_circle"), keyedText(s, "empAllPresent", "Everyone present"), changes,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("present")); }), {}, false, QStringLiteral("attAllPresentRow")});
  rows.append({QStringLiteral("outlined/celebration"), keyedText(s, "empAllHoliday", "Holiday for everyone"), noCut,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("holiday")); }), {}, false, QStringLiteral("attAllHoliday")});
  rows.append({QStringLiteral("outlined/person_outline"), keyedText(s, "empAllAbsent", "Everyone absent"), std::nullopt,
               later([](AttendanceScreen* a) { a->markEveryone(QStringLiteral("absent")); }), {}, false, QStringLiteral("attAllAbsent")});
  if (marked > 0)
    rows.append({QStringLiteral("round/delete"), keyedText(s, "empClearDay", "Clear the whole day"),
                 keyedText(s, "empBulkMarked", "{n} marked").replace(QStringLiteral("{n}"), QString::number(marked)),
                 later([](AttendanceScreen* a) { spawn(a->clearEveryone(), a, QStringLiteral("attendance clear day")); }), {}, true,
                 QStringLiteral("attClearDay")});
  rows.append({QStringLiteral("outlined/weekend"), keyedText(s, "empSetWeekOffAll", "Weekly off for everyone"),
               keyedText(s, "empSetWeekOffAllSub", "A setting, not just today \u2014 change it per person later"),
               later([](AttendanceScreen* a) { spawn(a->weekOffForAll(), a, QStringLiteral("attendance week offs")); }), {}, false,
               QStringLiteral("attWeekOffAll")});
  co_await showActionSheet(this, rows);
}

QCoro::Task<> AttendanceScreen::rowMenu(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const QString noCut = keyedText(s, "empNoCutNote", "No salary is cut");
  const auto markLater = [self, employeeId](const QString& status) {
    return [self, employeeId, status] {
      if (self)
        QMetaObject::invokeMethod(self, [self, employeeId, status] { if (self) self->mark(employeeId, status); }, Qt::QueuedConnection);
    };
  };
  const auto who = employeeOf(employeeId);
  const bool hourly = who && salaryKindOf(who->salaryKind()) == SalaryKind::hourly;
  QList<SheetAction> rows;
  rows.append({QStringLiteral("outlined/weekend"), attendanceStatusLabel(s, QStringLiteral("off")), noCut,
               markLater(QStringLiteral("off")), {}, false, QStringLiteral("attRowOff")});
  rows.append({QStringLiteral("outlined/celebration"), attendanceStatusLabel(s, QStringLiteral("holiday")), noCut,
               markLater(QStringLiteral("holiday")), {}, false, QStringLiteral("attRowHoliday")});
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
  if (const auto row = rowOf(employeeId))
    rows.append({QStringLiteral("round/delete"), hourly ? keyedText(s, "empResetTimes", "Reset the time") : keyedText(s, "empClearMark", "Clear the mark"), std::nullopt,
                 markLater(row->status()), {}, true, QStringLiteral("attRowClear")});
  co_await showActionSheet(this, rows);
}

QCoro::Task<> AttendanceScreen::pickDay() {
  QPointer<AttendanceScreen> self(this);
  auto picking = pickDate(this, day_, today_.addDays(-kDaysBack), today_);
  const std::optional<QDate> d = co_await picking;
  if (self && d) self->goTo(*d);
}

// ---- an hourly employee's times ------------------------------------------------------

std::optional<Employee> AttendanceScreen::employeeOf(const QString& id) const {
  for (const Employee& e : employees_)
    if (e.id() == id) return e;
  return std::nullopt;
}

QDateTime AttendanceScreen::stampOn(const QTime& time) const { return QDateTime(day_, QTime(time.hour(), time.minute())); }

QList<PunchSession> AttendanceScreen::sessionsOf(const QString& employeeId) const {
  const auto row = rowOf(employeeId);
  if (!row) return {};
  return parsePunches(row->punches(), row->inAt(), row->outAt());
}

bool AttendanceScreen::applySessions(const QString& employeeId, const QList<PunchSession>& sessions) {
  const auto who = employeeOf(employeeId);
  if (!who || !container_) return false;
  const Employee e = *who;
  const QDateTime day(day_, QTime(0, 0));
  const QString by = actor();
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  if (sessions.isEmpty()) return guard([&] { repo.clearDay(by, day, e); });
  const auto row = rowOf(employeeId);
  AttendanceMark m;
  m.status = QStringLiteral("present");
  m.inAt = sessions.first().in;
  for (auto it = sessions.crbegin(); it != sessions.crend(); ++it)
    if (it->out) {
      m.outAt = it->out;
      break;
    }
  m.punches = encodePunches(sessions);
  const PunchTotal total = totalOfPunches(sessions, e.dailyMinutes());
  m.minutes = total.minutes;
  m.overtimeMinutes = total.overtimeMinutes;
  if (row) m.note = row->note();
  return guard([&] { repo.markDay(by, day, e, m); });
}

bool AttendanceScreen::punch(const QString& employeeId) {
  QList<PunchSession> sessions = sessionsOf(employeeId);
  const QDateTime stamp = stampOn(Clock::current().now().toLocalTime().time());
  if (!sessions.isEmpty() && !sessions.last().out) {
    sessions.last().out = closePunchAt(sessions.last().in, stamp);
  } else {
    QDateTime in = stamp;
    if (!sessions.isEmpty() && stamp < *sessions.last().out) in = *sessions.last().out;
    sessions.append({in, std::nullopt});
  }
  return applySessions(employeeId, sessions);
}

QCoro::Task<> AttendanceScreen::addSession(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  QList<PunchSession> sessions = sessionsOf(employeeId);
  QDateTime start(day_, QTime(9, 0));
  if (!sessions.isEmpty()) start = sessions.last().out.value_or(sessions.last().in);
  auto pickingIn = pickPunchTime(this, day_, keyedText(s, "empPunchIn", "In"), start);
  const auto in = co_await pickingIn;
  if (!in || !self) co_return;
  auto pickingOut = pickPunchTime(self, self->day_, keyedText(s, "empPunchOut", "Out"), *in);
  const auto out = co_await pickingOut;
  if (!self) co_return;
  sessions.append({*in, out ? std::optional<QDateTime>(closePunchAt(*in, *out)) : std::nullopt});
  self->applySessions(employeeId, sessions);
}

QCoro::Task<> AttendanceScreen::editSessionTime(QString employeeId, int index, bool in) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  QList<PunchSession> sessions = sessionsOf(employeeId);
  if (index < 0 || index >= sessions.size()) co_return;
  const PunchSession p = sessions[index];
  auto picking = pickPunchTime(this, day_, in ? keyedText(s, "empPunchIn", "In") : keyedText(s, "empPunchOut", "Out"),
                               in ? p.in : p.out.value_or(p.in));
  const auto at = co_await picking;
  if (!at || !self) co_return;
  PunchSession changed = p;
  if (in) {
    changed.in = *at;
    if (p.out) changed.out = closePunchAt(*at, *p.out);
  } else {
    changed.out = closePunchAt(p.in, *at);
  }
  sessions[index] = changed;
  self->applySessions(employeeId, sessions);
}

void AttendanceScreen::removeSession(const QString& employeeId, int index) {
  if (!container_ || busy_ || !canMark()) return;
  const QList<PunchSession> before = sessionsOf(employeeId);
  if (index < 0 || index >= before.size()) return;
  QList<PunchSession> after = before;
  after.removeAt(index);
  if (!applySessions(employeeId, after)) return;
  const Strings& s = *container_->read(stringsProvider);
  QPointer<AttendanceScreen> self(this);
  SnackOptions undo;
  undo.actionLabel = s[Txt::undo];
  undo.onAction = [self, employeeId, before] {
    if (self) self->applySessions(employeeId, before);
  };
  showSnack(this, keyedText(s, "empTimeRemoved", "Time removed"), undo);
}

QCoro::Task<> AttendanceScreen::hours(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  const auto who = employeeOf(employeeId);
  if (!container_ || busy_ || !canMark() || !who) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const auto row = rowOf(employeeId);
  const qint64 start = row ? row->minutes().value_or(0) + row->overtimeMinutes().value_or(0) : 0;
  const QString currency = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  auto asking = showEmployeeHoursSheet(this, currency, day_, *who, start, s, container_->read(canSeeEmployeeMoneyProvider));
  const auto total = co_await asking;
  if (!total || !self || !self->container_) co_return;
  const auto now = self->rowOf(employeeId);
  AttendanceMark m = markKeeping(QStringLiteral("present"), now);
  m.minutes = total->minutes;
  m.overtimeMinutes = total->overtimeMinutes;
  const QDateTime day(self->day_, QTime(0, 0));
  const QString by = self->actor();
  const Employee e = *who;
  EmployeeRepo& repo = self->container_->read(employeeRepoProvider);
  self->guard([&] { repo.markDay(by, day, e, m); });
}

QCoro::Task<> AttendanceScreen::editTimes(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  const auto who = employeeOf(employeeId);
  if (!container_ || busy_ || !canMark() || !who) co_return;
  const Strings& s = *container_->read(stringsProvider);
  auto asking = showPunchSessionsSheet(this, day_, *who, s, sessionsOf(employeeId));
  const auto sessions = co_await asking;
  if (!sessions || !self) co_return;
  self->applySessions(employeeId, *sessions);
}

QCoro::Task<> AttendanceScreen::copyYesterday(QString employeeId) {
  QPointer<AttendanceScreen> self(this);
  if (!container_ || busy_ || !canMark()) co_return;
  const Strings& s = *container_->read(stringsProvider);
  const auto before = container_->read(employeeRepoProvider).dayFor(employeeId, QDateTime(day_.addDays(-1), QTime(0, 0)));
  QList<PunchSession> copied;
  if (before && !before->deletedAt())
    for (const PunchSession& p : parsePunches(before->punches(), before->inAt(), before->outAt())) {
      if (!p.out) continue;
      const QDateTime in = stampOn(p.in.toLocalTime().time());
      copied.append({in, closePunchAt(in, stampOn(p.out->toLocalTime().time()))});
    }
  if (copied.isEmpty()) {
    showSnack(this, keyedText(s, "empNoYesterdayTimes", "Yesterday has no in and out to copy"));
    co_return;
  }
  const int now = sessionsOf(employeeId).size();
  if (now > 0) {
    auto asking = confirmDialog(this,
                                keyedText(s, "empSameAsYesterdayQ", "Today's {n} times go, and yesterday's come in their place.")
                                    .replace(QStringLiteral("{n}"), QString::number(now)),
                                keyedText(s, "empSameAsYesterday", "Same as yesterday"), s[Txt::ok], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self) co_return;
  }
  self->applySessions(employeeId, copied);
}

// ---- drawing ---------------------------------------------------------------------------

QWidget* AttendanceScreen::punchRow(const Employee& e, QWidget* parent) {
  const Strings& s = *container_->read(stringsProvider);
  const auto row = rowOf(e.id());
  const QList<PunchSession> sessions = sessionsOf(e.id());
  const bool inside = !sessions.isEmpty() && !sessions.last().out;
  const bool enabled = canMark() && !busy_;
  const QString id = e.id();
  auto* w = new QWidget(parent);
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  auto* punchBtn = new QPushButton(inside ? keyedText(s, "empPunchOut", "Out") : keyedText(s, "empPunchIn", "In"), w);
  punchBtn->setObjectName(QStringLiteral("attPunch_") + id);
  punchBtn->setMinimumHeight(40);
  punchBtn->setEnabled(enabled);
  punchBtn->setCursor(Qt::PointingHandCursor);
  punchBtn->setIcon(QIcon(IconRegistry::pixmap(inside ? QStringLiteral("outlined/logout") : QStringLiteral("round/south_west"), 18, Qt::white, 2.0)));
  const QColor fill = inside ? money().negative : money().positive;
  punchBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; font-weight: 800; }"
                                         "QPushButton:disabled { background: %2; color: %3; }")
                              .arg(fill.name(), sky().line.name(), sky().muted.name()));
  connect(punchBtn, &QPushButton::clicked, this, [this, id] {
    QMetaObject::invokeMethod(this, [this, id] { punch(id); }, Qt::QueuedConnection);
  });
  h->addWidget(punchBtn, 3);
  h->addSpacing(1);
  const qint64 worked = row ? row->minutes().value_or(0) + row->overtimeMinutes().value_or(0) : 0;
  auto* hoursBtn = new QPushButton(worked < 1 ? keyedText(s, "empHoursWord", "Hours") : employeeHoursWord(s, worked), w);
  hoursBtn->setObjectName(QStringLiteral("empHoursBtn_") + id);
  hoursBtn->setMinimumHeight(40);
  hoursBtn->setEnabled(enabled);
  hoursBtn->setCursor(Qt::PointingHandCursor);
  const QColor blue = correctionInk();
  hoursBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/schedule"), 16, worked < 1 ? sky().muted : blue, 2.0)));
  hoursBtn->setStyleSheet(worked < 1 ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; font-weight: 700; }")
                                           .arg(sky().card.name(), sky().ink.name(), sky().line.name())
                                     : QStringLiteral("QPushButton { background: %1; color: %2; border: 1.4px solid %2; border-radius: 10px; font-weight: 800; }")
                                           .arg(sky().card.name(), blue.name()));
  connect(hoursBtn, &QPushButton::clicked, this, [this, id] { spawn(hours(id), this, QStringLiteral("attendance hours")); });
  h->addWidget(hoursBtn, 3);
  for (const QString st : {QStringLiteral("absent"), QStringLiteral("leave")}) {
    QPushButton* chip = attChip(attendanceStatusLabel(s, st), st, row && row->status() == st, enabled, w);
    connect(chip, &QPushButton::clicked, this, [this, id, st] {
      QMetaObject::invokeMethod(this, [this, id, st] { mark(id, st); }, Qt::QueuedConnection);
    });
    h->addWidget(chip, 2);
  }
  return w;
}

QWidget* AttendanceScreen::timesList(const Employee& e, QWidget* parent) {
  const QList<PunchSession> sessions = sessionsOf(e.id());
  const bool may = canMark();
  if (sessions.isEmpty() && !may) return nullptr;
  const Strings& s = *container_->read(stringsProvider);
  const QString id = e.id();
  auto* w = new QWidget(parent);
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(2);
  if (!sessions.isEmpty()) {
    auto* line = new QWidget(w);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, sky().line);
    line->setPalette(lp);
    col->addSpacing(8);
    col->addWidget(line);
    col->addSpacing(8);
  }
  const QString open = keyedText(s, "empStillIn", "still inside");
  const bool live = may && !busy_;
  for (int i = 0; i < sessions.size(); ++i) {
    const PunchSession& p = sessions[i];
    std::optional<QString> length;
    if (p.out) length = employeeHoursWord(s, qMax<qint64>(0, p.in.secsTo(*p.out) / 60));
    const auto tap = [this, id, i, live](int what) {
      return [this, id, i, live, what] {
        if (!live) return;
        QMetaObject::invokeMethod(this, [this, id, i, what] {
          if (what == 2) removeSession(id, i);
          else spawn(editSessionTime(id, i, what == 0), this, QStringLiteral("attendance time"));
        }, Qt::QueuedConnection);
      };
    };
    auto* r = new PunchSessionRow(i, p, open, tap(0), tap(1), tap(2), length, true, w);
    r->setObjectName(QStringLiteral("attTimeRow_%1_%2").arg(id).arg(i));
    col->addWidget(r);
  }
  if (may) {
    auto* add = new QPushButton(QStringLiteral("+  ") + keyedText(s, "empAddTime", "Add a time"), w);
    add->setObjectName(QStringLiteral("attAddTime_") + id);
    add->setFlat(true);
    add->setEnabled(!busy_);
    add->setCursor(Qt::PointingHandCursor);
    add->setFont(controls::fontPx(12.5, 700));
    QPalette ap = add->palette();
    ap.setColor(QPalette::ButtonText, ThemeController::instance().theme().scheme.primary);
    add->setPalette(ap);
    connect(add, &QPushButton::clicked, this, [this, id] { spawn(addSession(id), this, QStringLiteral("attendance add time")); });
    col->addWidget(add, 0, Qt::AlignLeft);
  }
  return w;
}


QWidget* AttendanceScreen::dayBar(QWidget* parent) {
  const Strings& s = *container_->read(stringsProvider);
  auto* strip = new QWidget(parent);
  strip->setObjectName(QStringLiteral("attDayBar"));
  strip->setAutoFillBackground(true);
  QPalette p = strip->palette();
  p.setColor(QPalette::Window, sky().card);
  strip->setPalette(p);
  auto* h = new QHBoxLayout(strip);
  h->setContentsMargins(6, 2, 6, 2);
  const auto chevron = [&](const QString& name, const QString& icon, bool enabled, int step) {
    auto* b = new QToolButton(strip);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setEnabled(enabled);
    QPixmap pm = IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, enabled ? sky().ink : sky().line);
    if (icon == u"left") pm = QPixmap::fromImage(pm.toImage().mirrored(true, false));
    b->setIcon(QIcon(pm));
    b->setIconSize(QSize(22, 22));
    connect(b, &QToolButton::clicked, this, [this, step] { goTo(day_.addDays(step)); });
    return b;
  };
  h->addWidget(chevron(QStringLiteral("attPrevDay"), QStringLiteral("left"), true, -1));
  const QString date = formatDate(QDateTime(day_, QTime(0, 0)));
  const QString label = day_ == today_ ? keyedText(s, "empToday", "Today") + QStringLiteral(" \u00B7 ") + date : date;
  auto* title = new QPushButton(label, strip);
  title->setObjectName(QStringLiteral("attDayLabel"));
  title->setFlat(true);
  title->setMinimumHeight(44);
  title->setFont(controls::fontPx(15, 800));
  connect(title, &QPushButton::clicked, this, [this] { spawn(pickDay(), this, QStringLiteral("attendance day")); });
  h->addWidget(title, 1);
  h->addWidget(chevron(QStringLiteral("attNextDay"), QStringLiteral("right"), day_ < today_, 1));
  return strip;
}

QWidget* AttendanceScreen::dayRow(const Employee& e, QWidget* parent) {
  const Strings& s = *container_->read(stringsProvider);
  const std::optional<EmployeeAttendance> row = rowOf(e.id());
  const bool may = canMark();
  auto* card = new QWidget(parent);
  card->setObjectName(QStringLiteral("attRow_") + e.id());
  card->setAutoFillBackground(true);
  QPalette p = card->palette();
  p.setColor(QPalette::Window, sky().card);
  card->setPalette(p);
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(8);
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(new AvatarCircle(e.name(), 18, e.photoUrl(), card));
  auto* names = new QPushButton(card);
  names->setObjectName(QStringLiteral("attName_") + e.id());
  names->setFlat(true);
  names->setCursor(Qt::PointingHandCursor);
  auto* nl = new QVBoxLayout(names);
  nl->setContentsMargins(0, 0, 0, 0);
  nl->setSpacing(1);
  nl->addWidget(new AutoText(controls::labelContent(e.name(), controls::fontPx(15, 700), sky().ink, 1), names));
  auto* status = new AutoText(controls::labelContent(attendanceStatusLine(s, e, row), controls::fontPx(11.5, 600),
                                                     row ? attendanceStatusColor(row->status()) : sky().muted, 1),
                              names);
  status->setObjectName(QStringLiteral("attStatus"));
  nl->addWidget(status);
  names->setMinimumHeight(40);
  const QString id = e.id();
  connect(names, &QPushButton::clicked, this, [id] { AppRouter::instance().pushLocation(QStringLiteral("/employee/") + id); });
  top->addWidget(names, 1);
  if (may) {
    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("attMore_") + e.id());
    more->setAutoRaise(true);
    more->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, sky().muted)));
    connect(more, &QToolButton::clicked, this, [this, id] { spawn(rowMenu(id), this, QStringLiteral("attendance row menu")); });
    top->addWidget(more);
  }
  col->addLayout(top);
  if (salaryKindOf(e.salaryKind()) == SalaryKind::hourly) {
    col->addWidget(punchRow(e, card));
    if (QWidget* times = timesList(e, card)) col->addWidget(times);
    return card;
  }
  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  for (const QString st : {QStringLiteral("present"), QStringLiteral("half"), QStringLiteral("absent"), QStringLiteral("leave")}) {
    QPushButton* chip = attChip(attendanceStatusLabel(s, st), st, row && row->status() == st, may && !busy_, card);
    connect(chip, &QPushButton::clicked, this, [this, id, st] {
      QMetaObject::invokeMethod(this, [this, id, st] { mark(id, st); }, Qt::QueuedConnection);
    });
    chips->addWidget(chip, 1);
  }
  col->addLayout(chips);
  return card;
}

void AttendanceScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  bar_->retheme();
  bar_->setTitle(keyedText(s, "empAttendance", "Attendance"));
  bulk_->setToolTip(keyedText(s, "empBulkTitle", "Mark everyone"));
  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  search_->setParent(this);
  search_->hide();
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget(); w && w != search_) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  QWidget* body = column_->parentWidget();
  const bool allowed = container_->read(canSeeEmployeesProvider);
  const bool may = canMark();
  const QList<Employee> shown = shownEmployees();
  bulk_->setVisible(allowed && may);
  bulk_->setEnabled(!shown.isEmpty() && !busy_);
  fab_->setVisible(allowed && may && !shown.isEmpty());
  fab_->setEnabled(!busy_);
  fab_->setText(keyedText(s, "empAllPresent", "Everyone present"));
  const auto& scheme = ThemeController::instance().theme().scheme;
  fab_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/check_circle"), 20, scheme.onPrimary)));
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none; border-radius: 16px; "
                                     "font-weight: 700; padding: 0 20px; } QPushButton:disabled { background: %2; }")
                          .arg(scheme.primary.name(), sky().line.name(), scheme.onPrimary.name()));
  fab_->adjustSize();
  fab_->move(width() - fab_->width() - 18, height() - fab_->height() - 18);
  fab_->raise();
  const auto centred = [&](const QString& text, const QString& key) {
    auto c = controls::labelContent(text, controls::fontPx(15, 600), sky().muted, 4);
    c.align = Qt::AlignCenter;
    auto* t = new AutoText(c, body);
    t->setObjectName(key);
    t->setMinimumHeight(160);
    column_->addWidget(t);
  };
  if (!allowed) {
    centred(keyedText(s, "empNotAllowed", "You do not have permission to see employees."), QStringLiteral("attNotAllowed"));
    column_->addStretch(1);
    return;
  }
  column_->addWidget(dayBar(body));
  if (employees_.size() > 6) {
    search_->setParent(body);
    column_->addWidget(search_);
    search_->show();
  }
  if (shown.isEmpty()) {
    centred(query_.isEmpty() ? keyedText(s, "empNoneYet", "No employees yet") : s[Txt::noResults], QStringLiteral("attEmpty"));
  } else {
    for (const Employee& e : shown) column_->addWidget(dayRow(e, body));
  }
  column_->addStretch(1);
}

void AttendanceScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The floating button keeps to the bottom corner however the window changes.
  if (fab_) fab_->move(width() - fab_->width() - 18, height() - fab_->height() - 18);
}

void registerAttendanceScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("AttendanceScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new AttendanceScreen(c, parent); });
}

}  // namespace qirvane
