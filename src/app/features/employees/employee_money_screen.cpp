/*
 * Runs the form for one staff pay record on top of the shared person money form. The constructor
 * hands the base its words, layout and any stored record; the base then works through the
 * overrides for permission, colour, typed amount and saving. A save reads the employee again, adds
 * or edits the row through the repository, asks for a sync and closes the page, or shows in the
 * form why nothing was written. The last function puts openers into the shared doors object, which
 * is how the employee page reaches this form and the record page.
 */
#include "features/employees/employee_money_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/money/correction_sheet.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/money_form_base.h"
#include "features/common/people/person_money_kit.h"
#include "features/common/people/person_money_screen.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employee_txn_detail_screen.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
// Built once and handed out by reference. The shared form carries a kind as a plain int, so the
// lambdas turn it back into the enum. The entries are functions that take the strings at call
// time, so a change of language needs no new table.
const PersonMoneyWords& employeeMoneyWords() {
  static const PersonMoneyWords words{
      "emp", [](int k) { return employeeTxnKindText(EmployeeTxnKind(k)); }, &employeeWalletDirectionOf,
      &employeeKindLabel, &employeeKindSub, &employeeKindIcon,
      [](const Strings& s, int k) { return employeeCategoryLabel(s, EmployeeTxnKind(k)); },
      [](bool in) { return personMoneyKinds(employeeMoneyCategories(in)); }};
  return words;
}
}  // namespace

// The same four kinds are listed again in the constructor's call to build, so the two lists need
// to stay in step.
QList<EmployeeTxnKind> employeeMoneyCategories(bool in) {
  if (in) return {EmployeeTxnKind::received};
  return {EmployeeTxnKind::salaryPaid, EmployeeTxnKind::bonusPaid, EmployeeTxnKind::advance};
}

// Having a direction, in or out, is the whole test. It uses the same lookup the shared form gets
// in its words, so both agree on which kinds touch an account.
bool employeeKindMovesMoney(EmployeeTxnKind kind) {
  return employeeWalletDirectionOf(employeeTxnKindText(kind)).has_value();
}

std::optional<qint64> employeeTypedAmount(const QString& text, EmployeeTxnKind kind) {
  // Trimmed first, so a minus typed after a space still counts as leading.
  const QString t = text.trimmed();
  const auto paisa = moneyTypedPaisa(t);
  if (!paisa) return std::nullopt;
  const bool signedKind = kind == EmployeeTxnKind::opening || kind == EmployeeTxnKind::adjust;
  // The sign is put back here, which relies on moneyTypedPaisa giving the bare figure. If "-250"
  // parses to 25000 paisa, a correction gets -25000 and a bonus gets 25000.
  return signedKind && t.startsWith(QLatin1Char('-')) ? -*paisa : *paisa;
}

// An edited record opens with its stored kind; the kind passed in is used for a new record or when
// the stored text is not recognised. The base is built before the members, so existing is still
// whole when its kind is read and is moved only afterwards.
EmployeeMoneyScreen::EmployeeMoneyScreen(ProviderContainer& container, Employee employee, EmployeeTxnKind kind,
                                         std::optional<EmployeeTxn> existing, QWidget* parent)
    : PersonMoneyForm(container, QStringLiteral("EmployeeMoneyScreen"),
                        int(existing ? employeeTxnKindOf(existing->kind()).value_or(kind) : kind), existing.has_value(),
                        employeeMoneyWords(), parent),
      employee_(std::move(employee)), existing_(std::move(existing)) {
  const Strings& words = *container.read(stringsProvider);
  QToolButton* help = bar_->addAction(QStringLiteral("emp-money-help"), QStringLiteral("outlined/info"),
                                      keyedText(words, "empMoneyHelp", "What is an expense here?"));
  connect(help, &QToolButton::clicked, this, [this] {
    if (container_) showEmployeeMoneyHelp(this, *container_->read(stringsProvider));
  });
  // Has to exist before build, which takes it. Its text is set in renderLock, so it follows the
  // language.
  lockText_ = new QLabel(this);
  lockText_->setObjectName(QStringLiteral("empMoneyLock"));
  lockText_->setAlignment(Qt::AlignCenter);
  lockText_->setWordWrap(true);

  build(lockText_, {employee_.name(), QStringLiteral("employee record date"), MoneyRefusalPlace::underSplit,
                    QStringLiteral("employee.lastWalletId"),
                    {int(EmployeeTxnKind::salaryPaid), int(EmployeeTxnKind::bonusPaid), int(EmployeeTxnKind::advance),
                     int(EmployeeTxnKind::received)},
                    {.height = 54, .thumbHeight = 46, .receivedFirst = true, .inkMs = 180}});

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The permission can change while the form is open; state() reads it again on the next render.
  container.listen(canPayEmployeeProvider, this, [this](bool&) { scheduleRender(); });

  std::optional<PersonMoneyStored> stored;
  if (existing_) stored = PersonMoneyStored{existing_->txDate(), existing_->note().value_or(QString()), existing_->amountPaisa()};
  // The callback reads existing_ without testing it, so it may run only when a stored record was
  // passed.
  start(stored, [this] {
    // A record whose money went through its expense long ago keeps its legs there.
    const auto& expense = existing_->expenseId();
    // A null and an empty expense id both mean there is no linked expense.
    const bool linked = expense && !expense->isEmpty();
    // For a linked record the first try passes no wallet. A leg filled in from the wallet could
    // make the split look found, and the expense's own legs below would not be looked up.
    form_->hydrate(linked ? std::nullopt : std::optional<QString>(existing_->walletId()), QStringLiteral("employee"),
                   existing_->id());
    if (form_->split().legs.isEmpty() && linked) form_->hydrate(existing_->walletId(), QStringLiteral("expense"), *expense);
  });
}

bool EmployeeMoneyScreen::allowed() const { return container_ && container_->read(canPayEmployeeProvider); }

QColor EmployeeMoneyScreen::ink() const {
  if (!isMoney()) return correctionInk();
  return isIn() ? money().positive : money().negative;
}

QString EmployeeMoneyScreen::currency() const {
  if (!container_) return QStringLiteral("PKR");
  return walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
}

void EmployeeMoneyScreen::refuse(const Strings& s) {
  // Say why the record was not written: the employee or the record gone, else the account.
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  QString why;
  const auto person = repo.getEmployee(employee_.id());
  // A missing row and a row marked as deleted are treated alike. The rows are read again because a
  // failed write gives back no id and no reason.
  if (!person || person->deletedAt()) {
    why = keyedText(s, "empGoneNotSaved", "This employee was deleted, so the line was not saved.");
  } else if (existing_) {
    const auto row = repo.getTxn(existing_->id());
    if (!row || row->deletedAt()) why = s[Txt::entryWasDeleted];
  }
  if (why.isEmpty()) why = isMoney() ? s[Txt::choosePaidFrom] : s[Txt::somethingWentWrong];
  // Kinds that touch no account show the reason at the amount instead of at the split.
  if (isMoney()) form_->setSplitError(why);
  else form_->setAmountError(why);
}

PersonMoneyState EmployeeMoneyScreen::state() const {
  // Also covers a missing container, since allowed() is false then and the reads below are not
  // reached.
  if (!allowed()) return {};
  return {true, ink(), Qt::white, currency(), false, currentUserId().value_or(QStringLiteral("offline")),
          container_->read(activeBusinessIdProvider).value()};
}

std::optional<qint64> EmployeeMoneyScreen::typedAmount() const {
  return employeeTypedAmount(form_->amountText(), kind());
}

void EmployeeMoneyScreen::write(const Strings& s, const PersonMoneyWrite& line) {
  QPointer<EmployeeMoneyScreen> self(this);
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  Employee person = employee_;
  // The employee may have changed since the form opened, so the fresh row is used for the check
  // and the write. If no row is found, the copy from opening goes on to the repository.
  if (const auto fresh = repo.getEmployee(employee_.id())) person = *fresh;
  if (person.deletedAt()) {
    // A trashed employee takes no new lines.
    saving_ = false;
    refuse(s);
    return scheduleRender();
  }
  // Stays empty when nothing was written, whichever of the two calls ran.
  std::optional<QString> id;
  if (!existing_) {
    AddTxnArgs a;
    a.legs = line.legs;
    a.note = line.note;
    id = repo.addTxn(line.actor, line.amount, line.businessId, person, kind(), date_, a);
  } else {
    id = repo.editTxn(line.actor, line.amount, person, line.note, date_, *existing_, kind(), line.legs);
  }
  requestSync(*container_, this);
  // Tested right after the sync request and before any member is touched, in case the form was
  // destroyed during that call.
  if (!self) return;
  if (!id) {
    saving_ = false;
    refuse(s);
    return scheduleRender();
  }
  // saving_ is left as it is on success, because the page is closing. The true tells the opener
  // that a record was saved.
  closeWalletPage(this, QVariant(true));
}

void EmployeeMoneyScreen::renderLock(const Strings& s) {
  personMoneyInk(lockText_, sky().muted, 15);
  lockText_->setText(keyedText(s, "empPayNotAllowed", "You do not have permission to pay employees."));
}

QCoro::Task<bool> openEmployeeMoney(QPointer<QWidget> context, Employee employee, EmployeeTxnKind kind,
                                    std::optional<EmployeeTxn> existing) {
  return pushPersonMoneyFormOf<EmployeeMoneyScreen>(context, QStringLiteral("EmployeeMoney"), std::move(employee), kind, std::move(existing));
}

void registerEmployeeMoneyScreen(ProviderContainer& container) {
  EmployeeDoors& doors = container.read(employeeDoorsProvider);
  // A coroutine lambda without captures: its parameters live in the coroutine's frame, while
  // captures would be lost with the lambda object. The saved or not saved answer is dropped, as
  // this door returns nothing.
  doors.money = [](QPointer<QWidget> context, Employee employee, EmployeeTxnKind kind,
                   std::optional<EmployeeTxn> existing) -> QCoro::Task<> {
    auto run = openEmployeeMoney(context, std::move(employee), kind, std::move(existing));
    co_await run;
  };
  // Not a coroutine itself: it hands the task to spawn and does not wait for the record page.
  doors.record = [](QWidget* context, Employee employee, QString id) {
    spawn(openEmployeeTxnDetail(context, std::move(employee), std::move(id)), context,
          QStringLiteral("employee record"));
  };
}

}  // namespace qirvane
