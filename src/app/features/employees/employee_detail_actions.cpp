// What an employee's page does on request: a line's menu and its removal, the app
// bar's menu (the slip, the correction, leaving and coming back, delete), the balance
// sheet, the pay-record buttons and the login card.
#include "core/pdf/pdf_present.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/employees/employee_detail_screen.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/auth/team_logins.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/team_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/outside_links.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_month_grid.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employees_screen.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/people/employee_form_logic.h"
#include "features/common/people/quick_employee_login.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

#include "features/employees/employee_detail_cards.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

// Turns requests on the page into coroutines started with spawn, from the menu rows and the pay
// buttons to the login card. The usual path is to read rights and data from container_ and
// employee_, ask in a sheet or dialog, write through the employee repo, then call requestSync and
// show a snack. The page can close while a question or a login call is awaited, so the coroutines
// hold it through a QPointer and test it again before they use it. Ending or restoring a login is
// a backend call of its own, and leftJob orders it around the local write.
void EmployeeDetailScreen::openMenu() {
  if (!container_ || !employee_) return;
  const Strings& s = *container_->read(stringsProvider);
  const Employee e = *employee_;
  // The slip rows capture this list by value, so a slip made from the menu counts the khata as it
  // stood when the menu opened. The employee himself is read again when the slip runs.
  const QList<EmployeeTxn> records = container_->read(employeeRepoProvider).liveTxnsOf(id_);
  const EmployeeDoors& doors = container_->read(employeeDoorsProvider);
  EmployeeMenuRights r;
  r.money = perm(canSeeEmployeeMoneyProvider);
  // Permission alone is not enough: with no slip maker set in the doors, papers is false, so
  // employeeMenuRows is not told that a slip can be made.
  r.papers = perm(canMakeEmployeePapersProvider) && bool(doors.slip);
  r.pay = perm(canPayEmployeeProvider);
  r.manage = perm(canManageEmployeesProvider);
  r.remove = perm(canDeleteEmployeeProvider);
  QPointer<EmployeeDetailScreen> self(this);
  QList<SheetAction> rows;
  for (const EmployeeMenuRow row : employeeMenuRows(r, e)) {
    switch (row) {
      case EmployeeMenuRow::slip: {
        SheetAction a{QStringLiteral("outlined/description"), keyedText(s, "empSlip", "Salary slip"), std::nullopt,
                      [self, records] {
                        // The sheet can outlive the page, so the row holds a QPointer and a tap
                        // after the page is gone does nothing. The last argument picks the form of
                        // the slip: false here and for the PDF button, true for the picture.
                        if (self) spawn(slip(self, records, false), self, QStringLiteral("salary slip"));
                      }};
        a.key = QStringLiteral("empMenuSlip");
        // The shortcut to the document settings needs the right to manage employees, not just the
        // right to make papers.
        if (r.manage)
          a.trailing.append({QStringLiteral("round/tune"), [] {
                               AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_person"));
                             }, QStringLiteral("Customize")});
        a.trailing.append({QStringLiteral("outlined/picture_as_pdf"), [self, records] {
                             if (self) spawn(slip(self, records, false), self, QStringLiteral("salary slip"));
                           }, s[Txt::sendAsPdf]});
        // The picture button appears only where this build can render a document to PNG; the row
        // itself and its PDF button do not depend on it.
        if (pdf::docPngSupported())
          a.trailing.append({QStringLiteral("outlined/image"), [self, records] {
                               if (self) spawn(slip(self, records, true), self, QStringLiteral("salary slip image"));
                             }, s[Txt::sendAsImage]});
        rows.append(a);
        break;
      }
      case EmployeeMenuRow::correct:
        rows.append({QStringLiteral("round/tune"), keyedText(s, "balFixTitle", "Correct balance"), std::nullopt,
                     [self] {
                       if (self) spawn(correctBalance(self), self, QStringLiteral("employee correction"));
                     },
                     {}, false, QStringLiteral("empMenuCorrect")});
        break;
      case EmployeeMenuRow::edit:
        rows.append({QStringLiteral("round/edit"), keyedText(s, "empEdit", "Edit employee"), std::nullopt,
                     [id = id_] { AppRouter::instance().pushLocation(QStringLiteral("/employee/") + id + QStringLiteral("/edit")); },
                     {}, false, QStringLiteral("empMenuEdit")});
        break;
      // Coming back and leaving both start leftJob, which picks its direction from the employee's
      // status at the time it runs and not from the row that was tapped.
      case EmployeeMenuRow::back:
        rows.append({QStringLiteral("outlined/undo"), keyedText(s, "empIsBack", "He is back"), std::nullopt,
                     [self] {
                       if (self) spawn(leftJob(self), self, QStringLiteral("employee back"));
                     },
                     {}, false, QStringLiteral("empMenuBack")});
        break;
      case EmployeeMenuRow::left:
        rows.append({QStringLiteral("outlined/logout"), keyedText(s, "empHasLeft", "He has left the job"), std::nullopt,
                     [self] {
                       if (self) spawn(leftJob(self), self, QStringLiteral("employee left"));
                     },
                     {}, true, QStringLiteral("empMenuLeft")});
        break;
      case EmployeeMenuRow::remove:
        rows.append({QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt,
                     [self] {
                       if (self) spawn(deleteEmployee(self), self, QStringLiteral("employee delete"));
                     },
                     {}, true, QStringLiteral("empMenuDelete")});
        break;
    }
  }
  spawn(showActionSheet(this, rows), this, QStringLiteral("employee menu"));
}

// Asks for the days, fills in the open ends and hands the range to the slip door. It returns
// without a slip when the door is not set, when the date sheet is dismissed, or when the page or
// its employee is gone by the time the sheet closes.
QCoro::Task<> EmployeeDetailScreen::slip(QPointer<EmployeeDetailScreen> self, QList<EmployeeTxn> records, bool asPicture) {
  if (!self || !self->container_ || !self->employee_) co_return;
  const auto& door = self->container_->read(employeeDoorsProvider).slip;
  if (!door) co_return;
  // Which days: this month to start with; an open end takes his joining day (else his
  // first record, else the month's first day) and today.
  const QDate today = Clock::current().now().toLocalTime().date();
  const QDate monthStart(today.year(), today.month(), 1);
  const Strings& s = *self->container_->read(stringsProvider);
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  // The limit is the first day of next year, so the month preset below fits even in December, when
  // it ends on the 31st.
  a.lastDate = QDate(today.year() + 1, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = keyedText(s, "empSlipPeriod", "Which days?");
  a.hint = keyedText(s, "empSlipPeriodSub", "The slip counts only these days");
  a.initialFrom = monthStart;
  // The last day of the month is found by stepping to the next month's first day and one day back:
  // for 14 February 2024 that is 1 March less a day, 29 February. It can lie after today.
  a.initialTo = monthStart.addMonths(1).addDays(-1);
  const auto period = co_await showFilterDateSheet(self, a);
  if (!period || !self || !self->container_ || !self->employee_) co_return;
  // An invalid QDate stands for an open start, and each step below fills it only while it is still
  // invalid. With no start picked and a joining date of 12 March, the slip starts on 12 March and
  // the records are not searched.
  QDate start = period->from.value_or(QDate());
  if (!start.isValid() && self->employee_->joiningDate()) start = self->employee_->joiningDate()->toLocalTime().date();
  // The records are scanned for their earliest local day without relying on their order; the first
  // one seen fills the invalid date and later ones replace it only when they are earlier.
  if (!start.isValid())
    for (const EmployeeTxn& t : records)
      if (!start.isValid() || t.txDate().toLocalTime().date() < start) start = t.txDate().toLocalTime().date();
  if (!start.isValid()) start = monthStart;
  const QDate end = period->to.value_or(today);
  auto run = door(self.data(), *self->employee_, start, end, records, asPicture);
  co_await run;
}

// Asks for the balance that should stand and writes the difference as one adjust line, so the
// earlier lines stay as they are. The commit callback does the write while the sheet is open and
// leaves its result in outcome, and the messages and the sync follow after the sheet has closed.
QCoro::Task<> EmployeeDetailScreen::correctBalance(QPointer<EmployeeDetailScreen> self) {
  if (!self || !self->container_ || !self->employee_) co_return;
  ProviderContainer& c = *self->container_;
  const Strings& s = *c.read(stringsProvider);
  const Employee employee = *self->employee_;
  const qint64 present = employeeFigures(c.read(employeeRepoProvider).liveTxnsOf(employee.id())).totals.balancePaisa;
  // The write runs from the sheet's Save: a failed one keeps the sheet with what was typed.
  enum class Outcome { none, same, written, refused };
  // Shared by the commit callback, which sets it, and by this coroutine, which reads it after the
  // sheet closes.
  auto outcome = std::make_shared<Outcome>(Outcome::none);
  QPointer<ProviderContainer> container(&c);
  CorrectionCommit commit = [container, present, employee, outcome](QWidget* sheet, const CorrectionResult& r) {
    if (!container) return true;
    // A target equal to the figure shown means nothing was corrected. Going on to the difference
    // below would, if another line had arrived meanwhile, write a correction that cancels that
    // line.
    if (r.targetPaisa == present) {
      *outcome = Outcome::same;
      return true;
    }
    const auto biz = container->read(activeBusinessIdProvider).value();
    if (!biz) return true;
    // Against the balance now, so a line that arrived while the sheet was open is counted.
    EmployeeRepo& repo = container->read(employeeRepoProvider);
    // Example: the sheet opened at 50,000 paisa and the user asks for 80,000, but a line of 10,000
    // came in meanwhile. The balance is now 60,000, so change is 20,000 and not 30,000.
    const qint64 change = r.targetPaisa - employeeFigures(repo.liveTxnsOf(employee.id())).totals.balancePaisa;
    // The lines that arrived may have brought the balance to the target already; an adjust line of
    // zero is not written.
    if (change == 0) {
      *outcome = Outcome::same;
      return true;
    }
    AddTxnArgs args;
    args.note = r.note;
    const auto id = userWriteValue(sheet, [&] {
      return repo.addTxn(emp_ui::actor(), change, *biz, employee, EmployeeTxnKind::adjust, r.when, args);
    }, QStringLiteral("balance correction"));
    // There are two levels of emptiness here. No outer value means the write failed, and false
    // keeps the sheet open; an outer value with nothing inside means the repo declined the line,
    // which is told after the sheet closes.
    if (!id) return false;
    // Refused without a throw: the employee gone meanwhile.
    *outcome = *id ? Outcome::written : Outcome::refused;
    return true;
  };
  auto asking = showCorrectBalanceSheet(self, self->currency(), present, s,
                                        keyedDirectionLabels("empHeOwes", "Advance", "empWeOwe", "To pay"),
                                        std::nullopt, std::nullopt, {}, {}, commit);
  co_await asking;
  if (!self || !self->container_) co_return;
  switch (*outcome) {
    // Stays none when the sheet is closed without a save, so nothing is said and no sync is asked
    // for.
    case Outcome::none: break;
    case Outcome::same: showSnack(self, textOr(s.extraTexts(), QStringLiteral("balFixNothing"), QString())); break;
    case Outcome::refused: showSnack(self, s[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}}); break;
    case Outcome::written:
      showSnack(self, keyedText(s, "balFixSaved", "Balance corrected"));
      requestSync(c, self);
      break;
  }
}

// Serves both directions: an employee whose status is left is made active again, anyone else is
// marked as left. Both ask first, and an exception that is not handled closer by ends in the catch
// at the bottom, which shows it if the page is still there.
QCoro::Task<> EmployeeDetailScreen::leftJob(QPointer<EmployeeDetailScreen> self) {
  if (!self || !self->container_ || !self->employee_) co_return;
  ProviderContainer& c = *self->container_;
  const Strings& s = *c.read(stringsProvider);
  const Employee employee = *self->employee_;
  const bool owner = self->ownerView();
  const QPair<QString, QString> name{QStringLiteral("{name}"), employee.name()};
  try {
    if (employee.status() == u"left") {
      auto asking = confirmDialog(self, fill(keyedText(s, "empIsBackBody", "{name} works here again. His khata and his old days are exactly as he left them."), {name}),
                                  keyedText(s, "empIsBack", "He is back"), keyedText(s, "empIsBack", "He is back"), s[Txt::cancel]);
      const bool yes = co_await asking;
      if (!yes || !self) co_return;
      db::EmployeesCompanion back;
      back.status = QStringLiteral("active");
      // The empty date clears the day he left. The leaving branch keeps a date that is already on
      // the row, so without this a second leaving would carry the day of the first.
      back.leftAt = std::optional<QDateTime>();
      const WriteResult w = c.read(employeeRepoProvider).updateEmployee(emp_ui::actor(), back, employee);
      requestSync(c, self);
      if (!self) co_return;
      // The repo reports a refusal in its result and not by throwing, so it has to be tested here;
      // otherwise the done message would follow a write that was turned down.
      if (!w.ok()) {
        showRefusal(self, w);
        co_return;
      }
      showSnack(self, s[Txt::done]);
      // When the owner removed his login on leaving, the row lost its userId, so he comes back
      // without one and the owner is offered a new one. A row that still has its userId skips the
      // offer.
      if (owner && !employee.userId()) {
        // The local copy still carries the old status and leaving date, so the row is read again
        // before it goes to the login offer.
        const auto again = c.read(employeeRepoProvider).getEmployee(employee.id());
        if (again && self) {
          auto offer = offerEmployeeLogin(self.data(), self->container_, *again);
          co_await offer;
        }
      }
      co_return;
    }
    // Marking that he has left: his login goes too, but only the owner may take it.
    std::optional<db::BusinessMember> member;
    const auto members = Phase4Queries(c.read(dbProvider)).watchEmployees(employee.businessId());
    if (employee.userId())
      for (const db::BusinessMember& m : members->value())
        if (m.userId() == *employee.userId() && !m.deletedAt()) {
          member = m;
          break;
        }
    // Someone who is not the owner can still mark him as left, but then the login, the member row
    // and the userId stay. The message gets both facts, so it can tell a login that goes from one
    // that exists and remains.
    const bool removeLogin = owner && member.has_value();
    auto asking = confirmDialog(self, employeeLeaveMessage(s, removeLogin, member.has_value()),
                                fill(keyedText(s, "empLeftQ", "Has {name} left the job?"), {name}),
                                keyedText(s, "empHasLeft", "He has left the job"), s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self) co_return;
    // His login ends at the backend first: when it cannot be ended now (no connection, a
    // refusal) nothing is written and he is not said to be removed.
    if (removeLogin) {
      try {
        auto ending = c.read(employeeLoginServiceProvider).deactivate(employee.businessId(), *employee.userId());
        (void)co_await ending;
      } catch (const EmployeeLoginException& e) {
        if (self) showSnack(self, employeeLoginErrorText(s, e.code()), SnackOptions{.error = true});
        co_return;
      }
      if (!self) co_return;
    }
    db::EmployeesCompanion left;
    left.status = QStringLiteral("left");
    // A leaving date already on the row is kept; the current time is used only when there is none.
    left.leftAt = std::optional<QDateTime>(employee.leftAt() ? *employee.leftAt() : Clock::current().now());
    // The link to the login is cleared only when that login was ended above; otherwise it stays on
    // his row.
    if (removeLogin) left.userId = std::optional<QString>();
    // His row and his member row change together. When this device refuses them (a full
    // disk, a refusing trigger) his login, ended above, is switched on again if it was on:
    // he stays as he was on both sides and the refusal is what the owner sees.
    std::optional<WriteResult> w;
    std::exception_ptr refused;
    try {
      w = c.read(dbProvider).asOneAction([&] {
        const WriteResult r = c.read(employeeRepoProvider).updateEmployee(emp_ui::actor(), left, employee);
        // A refused update comes back as a result without an exception, so the member row is
        // deleted only after the update has been accepted.
        if (r.ok() && removeLogin) c.read(teamRepoProvider).deleteEmployee(emp_ui::actor(), *member);
        return r;
      });
    } catch (const std::exception&) {
      // The exception is stored and dealt with below because C++ does not allow co_await inside a
      // catch handler, and switching the login on again has to be awaited.
      refused = std::current_exception();
    }
    // The order of the test matters: when the action threw, w was never filled, and refused being
    // set keeps it from being read.
    if (refused || !w->ok()) {
      bool loginOff = false;
      // member was copied before the login was ended, so isActive still tells how it stood then. A
      // login that was already off is not switched on.
      if (removeLogin && member->isActive()) {
        try {
          auto back = c.read(employeeLoginServiceProvider).reactivate(employee.businessId(), *employee.userId());
          (void)co_await back;
        } catch (const std::exception& e) {
          qWarning("employee left: his login could not be switched on again: %s", e.what());
          loginOff = true;
        }
      }
      if (!self) co_return;
      // His login stays off at the backend: that is what the owner must know first.
      if (loginOff) {
        showSnack(self, keyedText(s, "empLoginStillOff", ""), SnackOptions{.error = true});
        co_return;
      }
      // Thrown again outside the handler, the stored exception reaches the outer catch, which
      // shows it like other failures of this action.
      if (refused) std::rethrow_exception(refused);
      showRefusal(self, *w);
      co_return;
    }
    requestSync(c, self);
    if (self) showSnack(self, s[Txt::done]);
  } catch (const std::exception& e) {
    if (self) showFailure(self, e, QStringLiteral("employee status"));
  }
}

// Asks, deletes through the repo and leaves the page, since the employee it shows is gone. A
// cancelled question or a failed write returns early, so the page stays open and no sync is asked
// for.
QCoro::Task<> EmployeeDetailScreen::deleteEmployee(QPointer<EmployeeDetailScreen> self) {
  if (!self || !self->container_ || !self->employee_) co_return;
  ProviderContainer& c = *self->container_;
  const Strings& s = *c.read(stringsProvider);
  const Employee employee = *self->employee_;
  auto asking = confirmDialog(self, keyedText(s, "empDeleteBody", "His khata and his attendance go with him, and every rupee they moved comes back. His login is not touched."),
                              keyedText(s, "empDeleteQ", "Delete this employee?"), s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  if (!runUserWrite(self, [&] { c.read(employeeRepoProvider).deleteEmployee(employee, emp_ui::actor()); },
                    QStringLiteral("employee delete")))
    co_return;
  requestSync(c, self);
  if (!self) co_return;
  showSnack(self, s[Txt::apDeleted]);
  AppRouter::instance().pop();
}

// Explains the balance row by row in a sheet. The figures are computed once from the page's
// records and captured by value, so the sheet keeps its numbers when the khata changes behind it.
void EmployeeDetailScreen::openBalanceHelp() {
  if (!container_) return;
  const Strings* s = &*container_->read(stringsProvider);
  const EmployeeFigures f = employeeFigures(records_);
  const QString cur = currency_;
  SheetBuilder build = [s, f, cur]() -> QWidget* {
    const SkyTokens& t = sky();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("empMathSheet"));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(18, 16, 18, 20);
    l->setSpacing(12);
    auto* title = new QLabel(keyedText(*s, "empMathTitle", "How this number is made"), w);
    title->setObjectName(QStringLiteral("empMathTitle"));
    emp_ui::ink(title, t.ink, 17, 800);
    l->addWidget(title);
    for (const EmployeeMathRow& r : employeeMathRows(*s, f, cur)) {
      auto* row = new QWidget(w);
      auto* rl = new QHBoxLayout(row);
      rl->setContentsMargins(0, 0, 0, 0);
      rl->setSpacing(12);
      auto* tile = new QLabel(row);
      tile->setFixedSize(36, 36);
      tile->setAlignment(Qt::AlignCenter);
      tile->setPixmap(IconRegistry::pixmap(r.icon, 20, r.colour, 2.0));
      tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(emp_ui::tint(r.colour, 0.14).name(QColor::HexArgb)));
      rl->addWidget(tile, 0, Qt::AlignTop);
      auto* col = new QVBoxLayout;
      col->setSpacing(2);
      auto* head = new QHBoxLayout;
      auto* label = new QLabel(r.label, row);
      emp_ui::ink(label, t.ink, 14, 700);
      auto* amount = new QLabel(r.amount, row);
      emp_ui::ink(amount, r.colour, 14, 800);
      head->addWidget(label, 1);
      head->addWidget(amount);
      col->addLayout(head);
      auto* why = new QLabel(r.explanation, row);
      why->setWordWrap(true);
      emp_ui::ink(why, t.muted, 12, 500);
      col->addWidget(why);
      rl->addLayout(col, 1);
      l->addWidget(row);
    }
    auto* answer = new QWidget(w);
    answer->setObjectName(QStringLiteral("empMathAnswer"));
    answer->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name so that the background and the round corners apply to
    // this box and are not inherited by the two labels inside it.
    answer->setStyleSheet(QStringLiteral("#empMathAnswer { background: %1; border-radius: 12px; }").arg(t.selected.name()));
    auto* al = new QHBoxLayout(answer);
    al->setContentsMargins(14, 12, 14, 12);
    const qint64 b = f.totals.balancePaisa;
    auto* word = new QLabel(employeeBalanceTitle(*s, b), answer);
    word->setObjectName(QStringLiteral("empMathAnswerWord"));
    word->setWordWrap(true);
    emp_ui::ink(word, t.ink, 14, 700);
    // The amount is shown without its sign, because the title beside it gets the signed balance
    // and puts the direction in words: -150,000 paisa is formatted as 150,000.
    auto* value = new QLabel(formatPaisa(b < 0 ? -b : b, cur), answer);
    value->setObjectName(QStringLiteral("empMathAnswerAmount"));
    emp_ui::ink(value, t.ink, 20, 800);
    al->addWidget(word, 1);
    al->addWidget(value);
    l->addWidget(answer);
    return w;
  };
  SheetOptions options;
  options.intent = SheetIntent::menu;
  options.showDragHandle = true;
  openAppSheet(this, build, options);
}

// Opens the money form for one kind of pay record, and does nothing when no form is set in the
// doors.
void EmployeeDetailScreen::door(EmployeeTxnKind kind) {
  if (!container_ || !employee_) return;
  const auto& money = container_->read(employeeDoorsProvider).money;
  if (!money) return;
  QPointer<EmployeeDetailScreen> self(this);
  // The lambda captures nothing and takes the page and the form as parameters. Parameters live in
  // the coroutine's own frame, while captures would be gone once this function returns and its
  // local lambda is destroyed.
  auto run = [](QPointer<EmployeeDetailScreen> self, QCoro::Task<> form) -> QCoro::Task<> {
    co_await form;
    // Saved or not, the sync starts once the form is closed.
    if (self && self->container_) requestSync(*self->container_, self);
  };
  spawn(run(self, money(this, *employee_, kind, std::nullopt)), this, QStringLiteral("employee money"));
}

// Reacts only for the owner. When the employee's user is found among the loaded members, that
// member's edit page opens with the member passed along; otherwise the offer to make a login
// starts.
void EmployeeDetailScreen::tapLogin() {
  if (!container_ || !employee_ || !ownerView()) return;
  std::optional<db::BusinessMember> member;
  if (employee_->userId() && members_)
    for (const db::BusinessMember& m : *members_)
      if (m.userId() == *employee_->userId()) {
        member = m;
        break;
      }
  if (member) {
    AppRouter::instance().pushLocation(QStringLiteral("/team/edit"), QVariant::fromValue(TeamMemberExtra{member}));
    return;
  }
  spawn(offerEmployeeLogin(this, container_, *employee_), this, QStringLiteral("employee login offer"));
}

}  // namespace qirvane
