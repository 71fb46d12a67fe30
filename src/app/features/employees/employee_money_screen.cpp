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
#include "features/common/correction_sheet.h"
#include "features/common/date_pick.h"
#include "features/common/form_aids.h"
#include "features/common/money_direction.h"
#include "features/common/money_form_base.h"
#include "features/common/person_money_kit.h"
#include "features/common/snack_bar.h"
#include "features/common/employee_doors.h"
#include "features/employees/employee_kind_words.h"
#include "features/common/employee_providers.h"
#include "features/employees/employee_txn_detail_screen.h"
#include "features/common/wallet_controls.h"
#include "features/common/money_screen_kit.h"
#include "features/common/wallet_screen_logic.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
QString moneyActor() { return currentUserId().value_or(QStringLiteral("offline")); }
}  // namespace

QList<EmployeeTxnKind> employeeMoneyCategories(bool in) {
  if (in) return {EmployeeTxnKind::received};
  return {EmployeeTxnKind::salaryPaid, EmployeeTxnKind::bonusPaid, EmployeeTxnKind::advance};
}

bool employeeKindMovesMoney(EmployeeTxnKind kind) {
  return employeeWalletDirectionOf(employeeTxnKindText(kind)).has_value();
}

std::optional<qint64> employeeTypedAmount(const QString& text, EmployeeTxnKind kind) {
  const QString t = text.trimmed();
  const auto paisa = moneyTypedPaisa(t);
  if (!paisa) return std::nullopt;
  const bool signedKind = kind == EmployeeTxnKind::opening || kind == EmployeeTxnKind::adjust;
  return signedKind && t.startsWith(QLatin1Char('-')) ? -*paisa : *paisa;
}

EmployeeMoneyScreen::EmployeeMoneyScreen(ProviderContainer& container, Employee employee, EmployeeTxnKind kind,
                                         std::optional<EmployeeTxn> existing, QWidget* parent)
    : Screen(parent), container_(&container), employee_(std::move(employee)), kind_(kind), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("EmployeeMoneyScreen"));
  if (existing_)
    if (const auto stored = employeeTxnKindOf(existing_->kind())) kind_ = *stored;
  paintCanvas(this);
  const Strings& words = *container.read(stringsProvider);
  bar_ = new WalletAppBar(this);
  QToolButton* help = bar_->addAction(QStringLiteral("emp-money-help"), QStringLiteral("outlined/info"),
                                      keyedText(words, "empMoneyHelp", "What is an expense here?"));
  connect(help, &QToolButton::clicked, this, [this] {
    if (container_) showEmployeeMoneyHelp(this, *container_->read(stringsProvider));
  });
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("empMoneyLock"));
  lock_->setAlignment(Qt::AlignCenter);
  lock_->setWordWrap(true);

  body_ = new QWidget;
  auto* bl = personMoneyColumn(body_, 14);

  switch_ = new MoneyDirectionSwitch(false, [this](bool in) { setDirection(in); }, keyedText(words, "empBtnReceived", "Received"),
                                     keyedText(words, "empBtnGave", "Gave"), money().negative, Qt::white, body_);
  switch_->setObjectName(QStringLiteral("empMoneyDirection"));
  bl->addWidget(switch_);

  QList<std::pair<int, QString>> kinds;
  for (const EmployeeTxnKind k : {EmployeeTxnKind::salaryPaid, EmployeeTxnKind::bonusPaid, EmployeeTxnKind::advance,
                                  EmployeeTxnKind::received})
    kinds.append({int(k), employeeTxnKindText(k)});
  chips_ = new PersonKindChips(QStringLiteral("empChip_"), kinds, [this](int k) { setKind(EmployeeTxnKind(k)); }, body_);
  bl->addWidget(chips_);

  who_ = new PersonNoAccountCard(employee_.name(), QStringLiteral("empMoney"), body_);
  bl->addWidget(who_);

  dateTile_ = new WalletDateTile(
      [this] {
        pickPersonMoneyDay(this, date_.date(), [this](QDate d) { setDate(QDateTime(d, date_.time())); },
                           QStringLiteral("employee record date"));
      },
      body_);
  dateTile_->setObjectName(QStringLiteral("empMoneyDate"));
  bl->addWidget(dateTile_);

  MoneyFormRules rules;
  rules.tie = MoneyTieRule::earlierLeg;
  rules.refusal = MoneyRefusalPlace::underSplit;
  rules.lastWalletSetting = QStringLiteral("employee.lastWalletId");
  rules.namePrefix = QStringLiteral("empMoney");
  form_ = new MoneyFormBase(container, rules, body_, bl, [this] { scheduleRender(); });
  note_ = addPersonMoneyNote(body_, bl, QStringLiteral("empMoneyNote"), [this] { scheduleRender(); });

  const PersonMoneyPage page = buildPersonMoneyPage(this, bar_, lock_, body_, QStringLiteral("empMoneySave"));
  scroll_ = page.scroll;
  save_ = page.save;
  connect(save_, &QPushButton::clicked, this, &EmployeeMoneyScreen::save);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(canPayEmployeeProvider, this, [this](bool&) { scheduleRender(); });

  if (existing_) {
    date_ = existing_->txDate().toLocalTime();
    note_->setText(existing_->note().value_or(QString()));
    form_->setAmountText(personSignedAmountText(existing_->amountPaisa()));
    // A record whose money went through its expense long ago keeps its legs there.
    const auto& expense = existing_->expenseId();
    const bool linked = expense && !expense->isEmpty();
    form_->hydrate(linked ? std::nullopt : std::optional<QString>(existing_->walletId()), QStringLiteral("employee"),
                   existing_->id());
    if (form_->split().legs.isEmpty() && linked) form_->hydrate(existing_->walletId(), QStringLiteral("expense"), *expense);
  } else {
    date_ = Clock::current().now().toLocalTime();
    if (isMoney()) form_->prefillAccount();
  }
  switch_->setReceived(isIn());
  scheduleRender();
}

EmployeeMoneyScreen::~EmployeeMoneyScreen() = default;

bool EmployeeMoneyScreen::allowed() const { return container_ && container_->read(canPayEmployeeProvider); }

bool EmployeeMoneyScreen::isIn() const { return employeeWalletDirectionOf(employeeTxnKindText(kind_)) == u"in"; }

QColor EmployeeMoneyScreen::ink() const {
  if (!isMoney()) return correctionInk();
  return isIn() ? money().positive : money().negative;
}

QString EmployeeMoneyScreen::currency() const {
  if (!container_) return QStringLiteral("PKR");
  return walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
}

void EmployeeMoneyScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

void EmployeeMoneyScreen::setDirection(bool in) {
  if (saving_ || !isMoney() || in == isIn()) return;
  kind_ = employeeMoneyCategories(in).first();
  form_->setSplitError(std::nullopt);
  switch_->setReceived(in);
  scheduleRender();
}

void EmployeeMoneyScreen::setKind(EmployeeTxnKind kind) {
  if (saving_ || !isMoney() || !employeeKindMovesMoney(kind)) return;
  kind_ = kind;
  form_->setSplitError(std::nullopt);
  switch_->setReceived(isIn());
  scheduleRender();
}

void EmployeeMoneyScreen::setNote(const QString& text) { note_->setText(text); }

bool EmployeeMoneyScreen::dirty() const {
  if (existing_ || saving_) return false;
  return !form_->amountText().trimmed().isEmpty() || !note_->text().trimmed().isEmpty();
}

void EmployeeMoneyScreen::refuse(const Strings& s) {
  // Say why the record was not written: the employee or the record gone, else the account.
  EmployeeRepo& repo = container_->read(employeeRepoProvider);
  QString why;
  const auto person = repo.getEmployee(employee_.id());
  if (!person || person->deletedAt()) {
    why = keyedText(s, "empGoneNotSaved", "This employee was deleted, so the line was not saved.");
  } else if (existing_) {
    const auto row = repo.getTxn(existing_->id());
    if (!row || row->deletedAt()) why = s[Txt::entryWasDeleted];
  }
  if (why.isEmpty()) why = isMoney() ? s[Txt::choosePaidFrom] : s[Txt::somethingWentWrong];
  if (isMoney()) form_->setSplitError(why);
  else form_->setAmountError(why);
}

void EmployeeMoneyScreen::save() {
  if (saving_ || !container_ || !allowed()) return;
  ProviderContainer& c = *container_;
  const Strings& s = *c.read(stringsProvider);
  const auto biz = c.read(activeBusinessIdProvider).value();
  if (!biz) return;
  const QString cur = currency();
  std::optional<qint64> amount;
  if (isMoney()) {
    amount = form_->checkedAmount(s, cur);
  } else {
    form_->clearErrors();
    amount = employeeTypedAmount(form_->amountText(), kind_);
    if (amount == 0) amount.reset();
    if (!amount) form_->setAmountError(s[Txt::writeTheAmount]);
  }
  if (!amount) return scheduleRender();
  saving_ = true;
  renderNow();
  QPointer<EmployeeMoneyScreen> self(this);
  std::optional<QString> id;
  try {
    const QString actor = moneyActor();
    QList<WalletLeg> legs;
    if (isMoney()) {
      const auto resolved = form_->resolveAndRemember(s, actor, *biz, *amount);
      if (!resolved) {
        saving_ = false;
        return scheduleRender();
      }
      legs = *resolved;
    }
    EmployeeRepo& repo = c.read(employeeRepoProvider);
    Employee person = employee_;
    if (const auto fresh = repo.getEmployee(employee_.id())) person = *fresh;
    if (person.deletedAt()) {
      // A trashed employee takes no new lines.
      saving_ = false;
      refuse(s);
      return scheduleRender();
    }
    const QString note = note_->text().trimmed();
    const std::optional<QString> noteOpt = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    if (!existing_) {
      AddTxnArgs a;
      a.legs = legs;
      a.note = noteOpt;
      id = repo.addTxn(actor, *amount, *biz, person, kind_, date_, a);
    } else {
      id = repo.editTxn(actor, *amount, person, noteOpt, date_, *existing_, kind_, legs);
    }
    requestSync(c, this);
  } catch (const std::exception& e) {
    if (!self) return;
    saving_ = false;
    scheduleRender();
    showSnack(this, s[Txt::somethingWentWrong] + QStringLiteral(": ") + errorText(e), SnackOptions{});
    return;
  }
  if (!self) return;
  if (!id) {
    saving_ = false;
    refuse(s);
    return scheduleRender();
  }
  closeWalletPage(this, QVariant(true));
}

void EmployeeMoneyScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  const bool shown = allowed();
  lock_->setVisible(!shown);
  scroll_->setVisible(shown);
  save_->setVisible(shown);
  const QString kindKey = employeeTxnKindText(kind_);
  const bool moneyKind = isMoney();
  const bool in = isIn();
  if (moneyKind)
    bar_->setTitle(in ? keyedText(s, "empBtnReceived", "Received") : keyedText(s, "empBtnGave", "Gave"));
  else
    bar_->setTitle(employeeKindLabel(s, kindKey));
  if (!shown) {
    personMoneyInk(lock_, t.muted, 15);
    lock_->setText(keyedText(s, "empPayNotAllowed", "You do not have permission to pay employees."));
    return;
  }
  const QColor colour = ink();
  const QString cur = currency();

  switch_->setVisible(moneyKind);
  switch_->setColors(colour, Qt::white);
  chips_->setVisible(moneyKind);
  who_->setVisible(!moneyKind);
  if (moneyKind) {
    PersonKindChips::Look look;
    look.caption = keyedText(s, "empWhatFor", "What for?");
    look.sub = employeeKindSub(s, kindKey);
    for (const EmployeeTxnKind k : employeeMoneyCategories(in)) look.offered << int(k);
    look.current = int(kind_);
    look.colour = colour;
    look.enabled = !saving_;
    look.label = [&s](int k) { return employeeCategoryLabel(s, EmployeeTxnKind(k)); };
    look.icon = [](int k) { return employeeKindIcon(employeeTxnKindText(EmployeeTxnKind(k))); };
    chips_->render(look);
  } else {
    who_->render(employeeKindSub(s, kindKey), keyedText(s, "empNoAccountWhy", "This does not touch Cash & Bank"), colour,
                 employeeKindIcon(kindKey));
  }
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  form_->render(in ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom], cur, colour, !saving_, PaymentDefault::sticky);
  // The account card stands only for kinds that move money.
  if (!moneyKind) form_->cardHolder()->setVisible(false);
  renderPersonMoneyFoot(note_, save_, s[Txt::addNote], colour, saving_);
}

QCoro::Task<bool> openEmployeeMoney(QPointer<QWidget> context, Employee employee, EmployeeTxnKind kind,
                                    std::optional<EmployeeTxn> existing) {
  if (!context) co_return false;
  ProviderContainer* c = providerContainerOf(context);
  NavStack* stack = NavStack::of(context);
  if (!c || !stack) co_return false;
  const bool isNew = !existing.has_value();
  auto* screen = new EmployeeMoneyScreen(*c, std::move(employee), kind, std::move(existing), stack);
  QPointer<EmployeeMoneyScreen> guarded(screen);
  QWidget* page = MoneyFormBase::guard(*c, screen, [guarded] { return guarded && guarded->dirty(); }, stack,
                                       QStringLiteral("EmployeeMoneyGuard"));
  if (!isNew)
    if (auto* g = qobject_cast<DiscardGuard*>(page)) g->setEnabledGuard(false);
  auto pushing = pushPersonMoneyPage(stack, page, QStringLiteral("EmployeeMoneyScreen"));
  co_return co_await pushing;
}

void registerEmployeeMoneyScreen(ProviderContainer& container) {
  EmployeeDoors& doors = container.read(employeeDoorsProvider);
  doors.money = [](QPointer<QWidget> context, Employee employee, EmployeeTxnKind kind,
                   std::optional<EmployeeTxn> existing) -> QCoro::Task<> {
    auto run = openEmployeeMoney(context, std::move(employee), kind, std::move(existing));
    co_await run;
  };
  doors.record = [](QWidget* context, Employee employee, QString id) {
    spawn(openEmployeeTxnDetail(context, std::move(employee), std::move(id)), context,
          QStringLiteral("employee record"));
  };
}

}  // namespace qirvane
