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

namespace {
void investorInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
}  // namespace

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
  body_->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(14);

  switch_ = new MoneyDirectionSwitch(false, [this](bool in) { setDirection(in); }, keyedText(words, "invBtnReceived", "Received"),
                                     keyedText(words, "invBtnGave", "Gave"), money().negative, Qt::white, body_);
  switch_->setObjectName(QStringLiteral("invMoneyDirection"));
  bl->addWidget(switch_);

  chipBox_ = new QWidget(body_);
  auto* cl = new QVBoxLayout(chipBox_);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->setSpacing(8);
  chipCaption_ = new QLabel(chipBox_);
  cl->addWidget(chipCaption_);
  auto* chipRow = new QHBoxLayout;
  chipRow->setSpacing(8);
  for (const InvestorTxnKind k : {InvestorTxnKind::investIn, InvestorTxnKind::profitPay, InvestorTxnKind::investOut}) {
    auto* chip = new QPushButton(chipBox_);
    chip->setObjectName(QStringLiteral("invChip_") + investorTxnKindText(k));
    chip->setMinimumHeight(44);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("kind", int(k));
    connect(chip, &QPushButton::clicked, this, [this, k] { setKind(k); });
    chipRow->addWidget(chip, 1);
    chips_ << chip;
  }
  cl->addLayout(chipRow);
  chipSub_ = new QLabel(chipBox_);
  chipSub_->setWordWrap(true);
  cl->addWidget(chipSub_);
  bl->addWidget(chipBox_);

  who_ = new QWidget(body_);
  who_->setObjectName(QStringLiteral("invMoneyWho"));
  who_->setAttribute(Qt::WA_StyledBackground, true);
  auto* wl = new QHBoxLayout(who_);
  wl->setContentsMargins(14, 12, 14, 12);
  wl->setSpacing(12);
  avatar_ = new AvatarCircle(investor_.name(), 22, std::nullopt, who_);
  wl->addWidget(avatar_, 0, Qt::AlignTop);
  auto* wt = new QVBoxLayout;
  wt->setSpacing(3);
  whoName_ = new QLabel(who_);
  whoName_->setObjectName(QStringLiteral("invMoneyWhoName"));
  whoName_->setMinimumWidth(40);
  whoSub_ = new QLabel(who_);
  whoSub_->setWordWrap(true);
  whoWhy_ = new QLabel(who_);
  whoWhy_->setObjectName(QStringLiteral("invMoneyNoAccount"));
  whoWhy_->setWordWrap(true);
  wt->addWidget(whoName_);
  wt->addWidget(whoSub_);
  wt->addWidget(whoWhy_);
  wl->addLayout(wt, 1);
  whoTile_ = new QLabel(who_);
  whoTile_->setFixedSize(36, 36);
  whoTile_->setAlignment(Qt::AlignCenter);
  wl->addWidget(whoTile_, 0, Qt::AlignTop);
  bl->addWidget(who_);

  dateTile_ = new WalletDateTile(
      [this] {
        spawn([](QPointer<InvestorMoneyScreen> self) -> QCoro::Task<> {
          const QDate today = Clock::current().now().toLocalTime().date();
          auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
          const std::optional<QDate> d = co_await picking;
          if (self && d) self->setDate(QDateTime(*d, self->date_.time()));
        }(this), this, QStringLiteral("investor line date"));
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

  note_ = new QLineEdit(body_);
  note_->setObjectName(QStringLiteral("invMoneyNote"));
  note_->setMinimumHeight(44);
  connect(note_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  bl->addWidget(note_);
  bl->addStretch(1);

  scroll_ = centredScroll(this, body_, QString());
  save_ = new WalletSaveButton(this);
  save_->setObjectName(QStringLiteral("invMoneySave"));
  save_->setMinimumHeight(52);
  connect(save_, &QPushButton::clicked, this, &InvestorMoneyScreen::save);

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(lock_, 1);
  l->addWidget(scroll_, 1);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(save_);
  l->addLayout(foot);

  redrawOnToolsInputs(this, container);

  if (existing_) {
    date_ = existing_->txDate().toLocalTime();
    note_->setText(existing_->note().value_or(QString()));
    const qint64 a = existing_->amountPaisa();
    form_->setAmountText(a == 0 ? QString() : (a < 0 ? QStringLiteral("-") : QString()) + rupeesFromPaisa(a < 0 ? -a : a));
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
  chipBox_->setVisible(moneyKind);
  who_->setVisible(!moneyKind);
  if (moneyKind) {
    investorInk(chipCaption_, t.muted, 12.5, 700);
    chipCaption_->setText(keyedText(s, "invWhatFor", "What for?"));
    const QList<InvestorTxnKind> offered = investorMoneyCategories(in);
    for (QPushButton* chip : chips_) {
      const auto k = InvestorTxnKind(chip->property("kind").toInt());
      chip->setVisible(offered.contains(k));
      const bool on = k == kind_;
      chip->setText(investorCategoryLabel(s, k));
      chip->setIcon(QIcon(IconRegistry::pixmap(investorKindIcon(investorTxnKindText(k)), 18, on ? colour : t.muted, 2.0)));
      chip->setEnabled(!saving_);
      QColor tint = colour;
      tint.setAlphaF(0.10f);
      chip->setStyleSheet(
          on ? QStringLiteral("QPushButton { background: %1; border: 1.4px solid %2; border-radius: 12px; color: %2; "
                              "font-weight: 700; padding: 6px; }")
                   .arg(tint.name(QColor::HexArgb), colour.name())
             : QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; "
                              "font-weight: 600; padding: 6px; }")
                   .arg(t.card.name(), t.line.name(), t.ink.name()));
    }
    const QString sub = investorKindSub(s, kindKey);
    investorInk(chipSub_, t.muted, 12.5);
    chipSub_->setText(sub);
    chipSub_->setVisible(!sub.isEmpty());
  } else {
    who_->setStyleSheet(QStringLiteral("#invMoneyWho { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(t.card.name(), t.line.name()));
    investorInk(whoName_, t.ink, 15, 700);
    whoName_->setText(whoName_->fontMetrics().elidedText(investor_.name(), Qt::ElideRight, qMax(40, whoName_->width())));
    whoName_->setToolTip(investor_.name());
    const QString sub = investorKindSub(s, kindKey);
    investorInk(whoSub_, t.muted, 12.5);
    whoSub_->setText(sub);
    whoSub_->setVisible(!sub.isEmpty());
    investorInk(whoWhy_, t.muted, 12, 600);
    whoWhy_->setText(QStringLiteral("\u24D8  ") + keyedText(s, "invNoAccountWhy", "This does not touch Cash & Bank"));
    QColor tile = colour;
    tile.setAlphaF(0.12f);
    whoTile_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tile.name(QColor::HexArgb)));
    whoTile_->setPixmap(IconRegistry::pixmap(investorKindIcon(kindKey), 20, colour, 2.0));
  }
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  form_->render(in ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom], cur, colour, !saving_, PaymentDefault::sticky);
  form_->amountField()->edit()->setInputMethodHints(negativeAllowed() ? Qt::ImhFormattedNumbersOnly
                                                                      : Qt::ImhPreferNumbers);
  // The account card stands only for kinds that move money.
  if (!moneyKind) form_->cardHolder()->setVisible(false);
  note_->setPlaceholderText(s[Txt::addNote]);
  note_->setEnabled(!saving_);
  save_->setFill(colour);
  save_->setBusy(saving_);
  save_->setEnabled(!saving_);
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
  auto slot = stack->pushPage(page, QStringLiteral("InvestorMoneyScreen"));
  auto waiting = awaitNavResult(slot);
  const NavResult r = co_await waiting;
  co_return !r.cancelled && r.value && r.value->toBool();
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
