/*
 * Turns a staff record into one with an app login, as a coroutine that pauses at each dialog,
 * sheet and backend call. Control runs from the yes/no question to the entry sheet, then to the
 * login service, the record link, a sync request and the credential sheet. The calling widget or
 * the container can vanish during a pause, so guarded pointers are tested again after the awaits.
 * One program-wide flag spans the entry sheet through to the last message, so a second run started
 * meanwhile returns at once.
 */
#include "features/common/people/quick_employee_login.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include "core/auth/team_logins.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "core/sync/request_sync.h"
#include "features/common/account/credential_sheet.h"
#include "core/text/auto_text.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/employee_form_logic.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

namespace {
// Shared by every caller in the process, so a run started from one page also blocks one started
// from another.
bool gQuickBusy = false;

// Held as a local of the coroutine, so it lives in the frame across each co_await. Its destructor
// clears the flag on every way out: an early co_return, a cancelled sheet or an exception that is
// not caught here.
struct BusyScope {
  BusyScope() { gQuickBusy = true; }
  ~BusyScope() { gQuickBusy = false; }
};

// Takes the text by value because QString::replace edits in place; the caller's string stays as it
// was.
QString withName(QString text, const QString& name) { return text.replace(QStringLiteral("{name}"), name); }
}  // namespace

bool quickAddEmployeeBusy() { return gQuickBusy; }

AddEmployeeSheet::AddEmployeeSheet(const QString& name, const std::optional<QString>& phone, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("addEmployeeSheet"));
  const Strings& s = currentStrings();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(18, 14, 18, 14);
  v->setSpacing(8);
  auto* title = new QLabel(s[Txt::addEmployee], this);
  QFont f = title->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.2);
  title->setFont(f);
  v->addWidget(title);
  v->addWidget(new QLabel(s[Txt::onbFullName], this));
  name_ = new QLineEdit(name, this);
  name_->setObjectName(QStringLiteral("quickName"));
  capitaliseWords(name_);
  v->addWidget(name_);
  v->addWidget(new QLabel(s[Txt::phone], this));
  phone_ = new QLineEdit(phone.value_or(QString()), this);
  phone_->setObjectName(QStringLiteral("quickPhone"));
  // A hint for on-screen keyboards only. It does not filter typed or pasted text, so submit()
  // still checks the number.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  v->addWidget(phone_);
  // The help line under the phone: at most two lines, a longer one cut with an ellipsis.
  auto* help = new AutoText(
      controls::labelContent(teamText(s, QStringLiteral("teamPhoneHelpNew"), QStringLiteral("This is also their app-login username")),
                             font(), palette().color(QPalette::WindowText), 2),
      this);
  help->setObjectName(QStringLiteral("quickPhoneHelp"));
  v->addWidget(help);
  auto* note = new QLabel(teamText(s, QStringLiteral("teamQuickNote"),
                                   QStringLiteral("A login is created right away. You can set what they can do afterwards by "
                                                  "tapping their name.")),
                          this);
  note->setWordWrap(true);
  note->setEnabled(false);
  v->addWidget(note);
  auto* done = new QPushButton(s[Txt::expDone], this);
  done->setObjectName(QStringLiteral("quickDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  done->setMinimumHeight(44);
  v->addWidget(done);
  v->addStretch(1);
  // Enter in the name moves on to the phone, and only Enter in the phone submits, so the sheet
  // isn't sent half filled.
  connect(name_, &QLineEdit::returnPressed, phone_, [this] { phone_->setFocus(); });
  connect(phone_, &QLineEdit::returnPressed, this, [this] { submit(); });
  connect(done, &QPushButton::clicked, this, [this] { submit(); });
  focusWhenPageIn(name_);
}

// Reached from Enter in the phone field and from the button. A refused entry shows a snack and
// leaves the sheet open with the text untouched, so the user can correct it and try again.
void AddEmployeeSheet::submit() {
  if (submitted_) return;
  const Strings& s = currentStrings();
  const QString name = name_->text().trimmed();
  const QString phone = phone_->text().trimmed();
  if (name.isEmpty()) {
    showSnack(this, s[Txt::nameRequired]);
    return;
  }
  // Counts what phoneDigits keeps, not the characters typed: six digits with dashes between them
  // are still refused, seven pass.
  if (phoneDigits(phone).size() < 7) {
    showSnack(this, teamText(s, QStringLiteral("teamValidPhone"), QStringLiteral("Enter a valid phone number")));
    return;
  }
  // Set before the pop, so a second click or Enter while the sheet is closing can't pop the stack
  // twice.
  submitted_ = true;
  result_ = QuickEmployee{name, phone};
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant::fromValue(*result_));
}

QCoro::Task<> offerEmployeeLogin(QPointer<QWidget> context, QPointer<ProviderContainer> container, db::Employee employee) {
  if (!context || !container) co_return;
  const Strings& s = currentStrings();
  if (employee.status() == u"left") {
    showSnack(context, withName(teamText(s, QStringLiteral("empLeftNoLogin"), QStringLiteral("{name} has left the job. Bring him back first.")),
                            employee.name()));
    co_return;
  }
  auto ask = confirmDialog(
      context,
      withName(teamText(s, QStringLiteral("empMakeLoginBody"),
                    QStringLiteral("{name} has no login yet. Make one and he can sign in to the app — you decide what he may do "
                                   "afterwards.")),
           employee.name()),
      teamText(s, QStringLiteral("empMakeLoginQ"), QStringLiteral("Create a login for him?")),
      teamText(s, QStringLiteral("empMakeLogin"), QStringLiteral("Create login")),
      teamText(s, QStringLiteral("empSkipForNow"), QStringLiteral("Skip for now")));
  const bool yes = co_await ask;
  // The context may have gone while the question was open. The container is not tested here
  // because showQuickAddEmployee tests both at its start; the employee was passed by value and
  // outlives the wait.
  if (!yes || !context) co_return;
  auto run = showQuickAddEmployee(context, container, employee.id(), employee.name(), employee.phone());
  co_await run;
}

QCoro::Task<> showQuickAddEmployee(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString employeeId,
                                   QString name, std::optional<QString> phone) {
  if (gQuickBusy || !context || !container) co_return;
  // Nothing suspends between the test of the flag and this line, so two runs on the GUI thread
  // can't both get past the test.
  BusyScope busy;
  // Once the backend makes the login, the rest belongs to the program: the record is
  // linked and the password shown on the window even when the calling page has gone.
  const QPointer<QWidget> window(context->window());
  const std::optional<QString> biz = container->read(activeBusinessIdProvider).value();
  if (!biz || biz->isEmpty()) co_return;
  SheetOptions options;
  options.showDragHandle = true;
  auto sheet = showAppSheet(context, [name, phone] { return new AddEmployeeSheet(name, phone); }, options);
  const NavResult result = co_await sheet;
  // A sheet closed without a result ends the run here, before any login has been requested.
  if (!result.value || !context || !container) co_return;
  const QuickEmployee entered = result.value->value<QuickEmployee>();
  const Strings& s = currentStrings();
  // The starting permissions, with the entered name and phone carried in the same payload under
  // underscored keys.
  Payload perms;
  perms.set(QStringLiteral("view_customers"), QStringLiteral("assigned"));
  perms.set(QStringLiteral("_name"), entered.name);
  perms.set(QStringLiteral("_phone"), entered.phone);
  EmployeeLoginService& svc = container->read(employeeLoginServiceProvider);
  std::optional<EmployeeLogin> login;
  try {
    std::function<QCoro::Task<EmployeeLogin>()> call = [&svc, b = *biz, entered, perms] {
      return svc.create(b, entered.name, perms, entered.phone);
    };
    auto create = runWithLoginProgress<EmployeeLogin>(context, call);
    login = co_await create;
  } catch (const EmployeeLoginException& e) {
    showSnack(context ? context.data() : window.data(), employeeLoginErrorText(s, e.code()), SnackOptions{.error = true});
    co_return;
  }
  if (!container) co_return;
  // Worked out anew at each call, since the page can disappear between two awaits. It falls back
  // to the window and gives null when both are gone.
  const auto shownOn = [&]() -> QWidget* { return context ? context.data() : window.data(); };
  // Why the record does not show the login, said when it is known and again once the
  // password has been seen: the record went while the backend made the login (trashed
  // or removed on another device), or its write was refused.
  std::function<void(QWidget*)> unlinked;
  // Without a user id there is nothing to link; the credentials are still shown.
  if (login->userId && !login->userId->isEmpty()) {
    EmployeeRepo& repo = container->read(employeeRepoProvider);
    // Read again now rather than taken from before the waits, so a record deleted in the meantime
    // is noticed and not written to.
    const std::optional<db::Employee> record = repo.getEmployee(employeeId);
    if (!record || record->deletedAt()) {
      unlinked = [gone = s[Txt::deletedFindInTrash]](QWidget* on) { showSnack(on, gone, SnackOptions{.error = true}); };
    } else {
      // Only the user id is set in the changes. The write can fail in two ways, a refusal in the
      // result or an exception, and both end up in `unlinked`.
      db::EmployeesCompanion changes;
      changes.userId = std::optional<QString>(*login->userId);
      // The login exists either way: its password is still shown below.
      try {
        const WriteResult linked = repo.updateEmployee(currentActorId(), changes, *record, std::nullopt, false);
        if (!linked.ok()) unlinked = [linked](QWidget* on) { showRefusal(on, linked); };
      } catch (const std::exception& e) {
        showFailure(shownOn(), e, QStringLiteral("link employee login"));
        const auto* own = dynamic_cast<const AppError*>(&e);
        const QString words = own && own->code() == QLatin1String(kRowGoneCode) ? s[Txt::deletedFindInTrash] : s[Txt::somethingWentWrong];
        unlinked = [words](QWidget* on) { showSnack(on, words, SnackOptions{.error = true}); };
      }
    }
    if (unlinked && shownOn()) unlinked(shownOn());
  }
  // Requested whether or not the link worked.
  requestSync(*container, shownOn());
  if (!shownOn()) co_return;
  auto cred = showCredentialSheet(shownOn(), *container, login->username, login->password.value_or(QString()));
  co_await cred;
  if (!shownOn()) co_return;
  // A failed link takes the place of the success message, so the user isn't told to tap a name
  // that has no login attached.
  if (unlinked) unlinked(shownOn());
  else showSnack(shownOn(), teamText(s, QStringLiteral("teamLoginCreated"), QStringLiteral("Login created. Tap their name to set what they can do.")));
}

}  // namespace qirvane
