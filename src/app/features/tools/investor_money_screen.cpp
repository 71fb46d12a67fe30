#include "features/tools/investor_money_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_directions.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/date_pick.h"
#include "features/common/form_aids.h"
#include "features/common/money_direction.h"
#include "features/common/money_form_base.h"
#include "features/common/person_money_kit.h"
#include "features/common/snack_bar.h"
#include "features/common/investor_doors.h"
#include "features/tools/investor_kind_words.h"
#include "features/common/tools_support.h"
#include "features/common/wallet_controls.h"
#include "features/common/money_screen_kit.h"

namespace qirvane {

using db::Investor;
using db::InvestorTxn;

const Provider<InvestorDoors> investorDoorsProvider{QStringLiteral("investorDoorsProvider"),
                                                    [](Ref&) { return std::make_shared<InvestorDoors>(); }};

InvestorMoneyScreen::InvestorMoneyScreen(ProviderContainer& container, Investor investor, InvestorTxnKind kind,
                                         std::optional<InvestorTxn> existing, QWidget* parent)
    : Screen(parent), container_(&container), investor_(std::move(investor)), kind_(kind), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("InvestorMoneyScreen"));
  if (existing_) kind_ = investorTxnKindOf(existing_->kind()).value_or(InvestorTxnKind::adjust);
  paintCanvas(this);
  const Strings& words = *container.read(stringsProvider);
  bar_ = new WalletAppBar(this);
  lock_ = new QWidget(this);
  lock_->setObjectName(QStringLiteral("invMoneyLock"));
  new QVBoxLayout(lock_);

  body_ = new QWidget;
  auto* bl = personMoneyColumn(body_, 14);

  switch_ = new MoneyDirectionSwitch(false, [this](bool in) { setDirection(in); }, keyedText(words, "invBtnReceived", "Received"),
                                     keyedText(words, "invBtnGave", "Gave"), money().negative, Qt::white, body_);
  switch_->setObjectName(QStringLiteral("invMoneyDirection"));
  bl->addWidget(switch_);

  QList<std::pair<int, QString>> kinds;
  for (const InvestorTxnKind k : {InvestorTxnKind::investIn, InvestorTxnKind::profitPay, InvestorTxnKind::investOut})
    kinds.append({int(k), investorTxnKindText(k)});
  chips_ = new PersonKindChips(QStringLiteral("invChip_"), kinds, [this](int k) { setKind(InvestorTxnKind(k)); }, body_);
  bl->addWidget(chips_);

  who_ = new PersonNoAccountCard(investor_.name(), QStringLiteral("invMoney"), body_);
  bl->addWidget(who_);

  dateTile_ = new WalletDateTile(
      [this] {
        pickPersonMoneyDay(this, date_.date(), [this](QDate d) { setDate(QDateTime(d, date_.time())); },
                           QStringLiteral("investor line date"));
      },
      body_);
  dateTile_->setObjectName(QStringLiteral("invMoneyDate"));
  bl->addWidget(dateTile_);

  MoneyFormRules rules;
  rules.tie = MoneyTieRule::earlierLeg;
  rules.refusal = MoneyRefusalPlace::underAmount;
  rules.lastWalletSetting = QStringLiteral("investor.lastWalletId");
  rules.namePrefix = QStringLiteral("invMoney");
  form_ = new MoneyFormBase(container, rules, body_, bl, [this] { scheduleRender(); });
  note_ = addPersonMoneyNote(body_, bl, QStringLiteral("invMoneyNote"), [this] { scheduleRender(); });

  const PersonMoneyPage page = buildPersonMoneyPage(this, bar_, lock_, body_, QStringLiteral("invMoneySave"));
  scroll_ = page.scroll;
  save_ = page.save;
  connect(save_, &QPushButton::clicked, this, &InvestorMoneyScreen::save);

  redrawOnToolsInputs(this, container);

  if (existing_) {
    date_ = existing_->txDate().toLocalTime();
    note_->setText(existing_->note().value_or(QString()));
    form_->setAmountText(personSignedAmountText(existing_->amountPaisa()));
    form_->hydrate(existing_->walletId(), QStringLiteral("investor"), existing_->id());
  } else {
    date_ = Clock::current().now().toLocalTime();
    if (isMoney()) form_->prefillAccount();
  }
  switch_->setReceived(isIn());
  scheduleRender();
}

InvestorMoneyScreen::~InvestorMoneyScreen() = default;

bool InvestorMoneyScreen::isMoney() const { return investorKindMovesMoney(kind_); }

bool InvestorMoneyScreen::isIn() const { return investorWalletDirectionOf(investorTxnKindText(kind_)) == u"in"; }

bool InvestorMoneyScreen::negativeAllowed() const {
  return investorNegativeAllowed(kind_, existing_ ? std::optional<qint64>(existing_->amountPaisa()) : std::nullopt);
}

std::optional<qint64> InvestorMoneyScreen::typedAmount() const {
  return investorTypedAmount(form_->amountText(), negativeAllowed());
}

QColor InvestorMoneyScreen::fillColour() const {
  switch (investorFillOf(kind_)) {
    case InvestorFill::moneyIn: return money().positive;
    case InvestorFill::moneyOut: return money().negative;
    case InvestorFill::primary: break;
  }
  return sky().brand;
}

QString InvestorMoneyScreen::currency() const { return container_ ? toolsCurrency(*container_) : QStringLiteral("PKR"); }

void InvestorMoneyScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

void InvestorMoneyScreen::setDirection(bool in) {
  if (saving_ || !isMoney() || in == isIn()) return;
  kind_ = investorMoneyCategories(in).first();
  form_->setSplitError(std::nullopt);
  switch_->setReceived(in);
  scheduleRender();
}

void InvestorMoneyScreen::setKind(InvestorTxnKind kind) {
  if (saving_ || !isMoney() || !investorKindMovesMoney(kind)) return;
  kind_ = kind;
  form_->setSplitError(std::nullopt);
  switch_->setReceived(isIn());
  scheduleRender();
}

void InvestorMoneyScreen::setNote(const QString& text) { note_->setText(text); }

bool InvestorMoneyScreen::dirty() const {
  if (existing_ || saving_) return false;
  return !form_->amountText().trimmed().isEmpty() || !note_->text().trimmed().isEmpty();
}

void InvestorMoneyScreen::save() {
  if (saving_ || !container_ || !toolsAllowed(*container_)) return;
  ProviderContainer& c = *container_;
  const Strings& s = *c.read(stringsProvider);
  const auto biz = toolsBusinessOf(c);
  if (!biz) return;
  const QString cur = currency();
  std::optional<qint64> amount;
  if (isMoney()) {
    // The checks go by the figure's size; the sign is put back after them.
    if (const auto size = form_->checkedAmount(s, cur)) {
      amount = negativeAllowed() && form_->amountText().trimmed().startsWith(QLatin1Char('-')) ? -*size : *size;
    }
  } else {
    form_->clearErrors();
    amount = typedAmount();
    if (amount == 0) amount.reset();
    if (!amount) form_->setAmountError(s[Txt::writeTheAmount]);
  }
  if (!amount) return scheduleRender();
  saving_ = true;
  renderNow();
  QPointer<InvestorMoneyScreen> self(this);
  bool written = false;
  try {
    const QString actor = toolsActor();
    QList<WalletLeg> legs;
    if (isMoney()) {
      const auto resolved = form_->resolveAndRemember(s, actor, *biz, *amount < 0 ? -*amount : *amount);
      if (!resolved) {
        saving_ = false;
        return scheduleRender();
      }
      legs = *resolved;
    }
    InvestorRepo& repo = c.read(investorRepoProvider);
    const Investor person = repo.getInvestor(investor_.id()).value_or(investor_);
    const QString note = note_->text().trimmed();
    const std::optional<QString> noteOpt = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    if (!existing_) {
      repo.addTxn(actor, *amount, *biz, person, kind_, date_, legs, noteOpt);
      written = true;
    } else {
      written = repo.updateTxn(actor, *amount, person, kind_, legs, noteOpt, date_, *existing_);
    }
    if (written) requestSync(c, this);
  } catch (const InvestorCapitalNegative& e) {
    if (!self) return;
    saving_ = false;
    form_->setAmountError(fill(keyedText(s, "invTooMuchBack", "He has only {m} in the shop."),
                               {{QStringLiteral("{m}"), formatPaisa(e.availablePaisa(), cur)}}));
    return scheduleRender();
  } catch (const std::exception& e) {
    if (!self) return;
    saving_ = false;
    scheduleRender();
    showSnack(this, s[Txt::somethingWentWrong] + QStringLiteral(": ") + errorText(e), SnackOptions{});
    return;
  }
  if (!self) return;
  if (!written) {
    saving_ = false;
    scheduleRender();
    showSnack(this, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    return;
  }
  closeWalletPage(this, QVariant(true));
}

void InvestorMoneyScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  const bool shown = toolsAllowed(*container_);
  lock_->setVisible(!shown);
  scroll_->setVisible(shown);
  save_->setVisible(shown);
  const QString kindKey = investorTxnKindText(kind_);
  const bool moneyKind = isMoney();
  const bool in = isIn();
  if (moneyKind)
    bar_->setTitle(in ? keyedText(s, "invBtnReceived", "Received") : keyedText(s, "invBtnGave", "Gave"));
  else
    bar_->setTitle(investorKindLabel(s, kindKey));
  if (!shown) {
    clearColumn(static_cast<QVBoxLayout*>(lock_->layout()));
    lock_->layout()->addWidget(toolsNotAllowedBody(s, lock_));
    return;
  }
  const QColor colour = fillColour();
  const QColor onColour = investorFillOf(kind_) == InvestorFill::primary ? t.onBrand : QColor(Qt::white);
  const QString cur = currency();

  switch_->setVisible(moneyKind);
  switch_->setColors(colour, onColour);
  chips_->setVisible(moneyKind);
  who_->setVisible(!moneyKind);
  if (moneyKind) {
    PersonKindChips::Look look;
    look.caption = keyedText(s, "invWhatFor", "What for?");
    look.sub = investorKindSub(s, kindKey);
    for (const InvestorTxnKind k : investorMoneyCategories(in)) look.offered << int(k);
    look.current = int(kind_);
    look.colour = colour;
    look.enabled = !saving_;
    look.label = [&s](int k) { return investorCategoryLabel(s, InvestorTxnKind(k)); };
    look.icon = [](int k) { return investorKindIcon(investorTxnKindText(InvestorTxnKind(k))); };
    chips_->render(look);
  } else {
    who_->render(investorKindSub(s, kindKey), keyedText(s, "invNoAccountWhy", "This does not touch Cash & Bank"), colour,
                 investorKindIcon(kindKey));
  }
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  form_->render(in ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom], cur, colour, !saving_, PaymentDefault::sticky);
  form_->amountField()->edit()->setInputMethodHints(negativeAllowed() ? Qt::ImhFormattedNumbersOnly
                                                                      : Qt::ImhPreferNumbers);
  // The account card stands only for kinds that move money.
  if (!moneyKind) form_->cardHolder()->setVisible(false);
  renderPersonMoneyFoot(note_, save_, s[Txt::addNote], colour, saving_);
}

QCoro::Task<bool> openInvestorMoney(QPointer<QWidget> context, Investor investor, InvestorTxnKind kind,
                                    std::optional<InvestorTxn> existing) {
  if (!context) co_return false;
  ProviderContainer* c = providerContainerOf(context);
  NavStack* stack = NavStack::of(context);
  if (!c || !stack) co_return false;
  const bool isNew = !existing.has_value();
  auto* screen = new InvestorMoneyScreen(*c, std::move(investor), kind, std::move(existing), stack);
  QPointer<InvestorMoneyScreen> guarded(screen);
  // The investor line form words its discard question in its own texts.
  const Strings& s = *c->read(stringsProvider);
  auto* page = new DiscardGuard(isNew, [guarded] { return guarded && guarded->dirty(); }, screen,
                                keyedText(s, "invDiscardQ", "Discard?"),
                                keyedText(s, "invLoseEntered", "You'll lose what you entered here."),
                                keyedText(s, "invDiscard", "Discard"), s[Txt::cancel], stack);
  page->setObjectName(QStringLiteral("InvestorMoneyGuard"));
  auto pushing = pushPersonMoneyPage(stack, page, QStringLiteral("InvestorMoneyScreen"));
  co_return co_await pushing;
}

void registerInvestorMoneyScreen(ProviderContainer& container) {
  InvestorDoors& doors = container.read(investorDoorsProvider);
  doors.money = [](QPointer<QWidget> context, Investor investor, InvestorTxnKind kind,
                   std::optional<InvestorTxn> existing) -> QCoro::Task<bool> {
    auto run = openInvestorMoney(context, std::move(investor), kind, std::move(existing));
    co_return co_await run;
  };
}

}  // namespace qirvane
