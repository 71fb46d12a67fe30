/*
 * Keeps the state of one money form and checks it before a save. The amount lives only in the text
 * field, while the split and the two messages are members. The setters change that state and then
 * call changed_; nothing here calls render by itself, so the widgets follow only when the owner
 * calls it. A save goes through checkedAmount, then resolveAndRemember with the amount it
 * returned, and showRefusal if the write is turned down.
 */
#include "features/common/money/money_form_base.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/qirvane_theme.h"
#include "core/l10n/strings.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Looks for a digit before parsing, so that checkedAmount can tell an empty field from a typed 0.
// Only the digits 0 to 9 count: "0" goes on to paisaFromText, while "-" or digits of another
// script alone give none.
std::optional<qint64> moneyTypedPaisa(const QString& text) {
  bool digit = false;
  for (QChar c : text)
    if (c >= u'0' && c <= u'9') digit = true;
  if (!digit) return std::nullopt;
  return paisaFromText(text);
}

std::optional<QString> rememberedWalletOf(const QList<WalletLeg>& legs, MoneyTieRule tie) {
  if (legs.isEmpty()) return std::nullopt;
  if (tie == MoneyTieRule::smallerWalletId) return primaryLegId(legs);
  const WalletLeg* best = &legs.front();
  // The strict comparison keeps the earlier of equal legs: for 300, 700 and 700 paisa the second
  // leg wins. With >= the last one would, against MoneyTieRule::earlierLeg.
  for (const auto& l : legs)
    if (l.amountPaisa > best->amountPaisa) best = &l;
  return best->walletId;
}

MoneyFormBase::MoneyFormBase(ProviderContainer& container, MoneyFormRules rules, QWidget* body, QVBoxLayout* layout,
                             std::function<void()> changed)
    : QObject(body), container_(&container), rules_(std::move(rules)), changed_(std::move(changed)) {
  // An edit makes the amount's message stale, so it is dropped before the owner is told. The
  // split's message stays until the split changes or the next check.
  amount_ = new WalletAmountField([this] {
    amountError_.reset();
    if (changed_) changed_();
  }, body);
  amount_->setObjectName(rules_.namePrefix + QStringLiteral("Amount"));
  // The message starts hidden; render gives it its text, colour and font and shows it while
  // amountError_ is set.
  amountErrorLabel_ = new QLabel(body);
  amountErrorLabel_->setObjectName(rules_.namePrefix + QStringLiteral("AmountError"));
  amountErrorLabel_->setWordWrap(true);
  amountErrorLabel_->hide();
  cardHolder_ = new QWidget(body);
  cardHolder_->setObjectName(rules_.namePrefix + QStringLiteral("SplitHolder"));
  auto* cl = new QVBoxLayout(cardHolder_);
  cl->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(amount_);
  layout->addWidget(amountErrorLabel_);
  layout->addWidget(cardHolder_);
}

QString MoneyFormBase::amountText() const { return amount_->text(); }
void MoneyFormBase::setAmountText(const QString& text) { amount_->setText(text); }
qint64 MoneyFormBase::amountPaisa() const { return moneyTypedPaisa(amount_->text().trimmed()).value_or(0); }

// A new split drops the message about the old one. The state is complete before changed_ runs,
// since the owner may render from inside that call.
void MoneyFormBase::setSplit(const PaymentSplit& split) {
  split_ = split;
  splitError_.reset();
  if (changed_) changed_();
}

void MoneyFormBase::setAmountError(std::optional<QString> text) {
  amountError_ = std::move(text);
  if (changed_) changed_();
}

void MoneyFormBase::setSplitError(std::optional<QString> text) {
  splitError_ = std::move(text);
  if (changed_) changed_();
}

// Does not call changed_, unlike the setters, so a caller that wants the messages gone from the
// screen has to render.
void MoneyFormBase::clearErrors() {
  amountError_.reset();
  splitError_.reset();
}

void MoneyFormBase::prefillAccount() {
  // Running this again, or after hydrate has found legs, changes nothing and does not call
  // changed_.
  if (!container_ || !split_.legs.isEmpty()) return;
  AppDb& db = container_->read(dbProvider);
  std::optional<db::Wallet> wallet;
  if (!rules_.lastWalletSetting.isEmpty())
    if (const auto id = db.getSetting(rules_.lastWalletSetting)) wallet = container_->read(walletRepoProvider).getWallet(*id);
  // A remembered id can point to a wallet that has since been archived or deleted; such a wallet
  // is passed over in favour of the cash chip.
  if (wallet && !wallet->isArchived() && !wallet->deletedAt()) {
    // An empty id means there is no cash wallet to compare with. It is passed on as none, and
    // legForWallet then keeps the wallet as an ordinary account.
    const QString cashId = cashChipIdOnce(*container_, wallet->businessId());
    split_.legs = {legForWallet(*wallet, cashId.isEmpty() ? std::nullopt : std::optional<QString>(cashId))};
  } else {
    // A leg without an account stands for the cash chip. No wallet is made here; that waits until
    // resolveSplitLegs needs one for a save.
    split_.legs = {PaymentLeg{}};
  }
  if (changed_) changed_();
}

void MoneyFormBase::hydrate(const std::optional<QString>& fallbackWalletId, const QString& source,
                            const QString& sourceId) {
  if (!container_) return;
  // Replaces the split whatever it held, and leaves the amount text alone, which the owner sets
  // with setAmountText. When neither live legs nor the fallback wallet are found the split ends up
  // empty, and checkedAmount will ask for an account.
  split_ = hydrateSplit(*container_, fallbackWalletId, source, sourceId);
  if (changed_) changed_();
}

std::optional<qint64> MoneyFormBase::checkedAmount(const Strings& s, const QString& currency) {
  // Old messages go first, so a failed check leaves exactly one message set.
  clearErrors();
  const auto typed = moneyTypedPaisa(amount_->text().trimmed());
  // None means no digit was typed and is refused under every rule; a typed 0 is refused only where
  // allowZero is off.
  if (!typed || (*typed == 0 && !rules_.allowZero)) {
    setAmountError(s[Txt::writeTheAmount]);
    return std::nullopt;
  }
  const qint64 a = *typed;
  // An allowed 0 skips both split checks, because no money moves and resolveSplitLegs gives an
  // empty list for it.
  if (a > 0 && split_.legs.isEmpty()) {
    setSplitError(s[Txt::choosePaidFrom]);
    return std::nullopt;
  }
  // A single leg passes here, as it takes the whole amount later. Two or more must match to the
  // paisa: 600 and 300 for an amount of 1000 are refused, and so is a part below 1.
  if (a > 0 && !split_.isCompleteFor(a)) {
    setSplitError(fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(a, currency)}}));
    return std::nullopt;
  }
  return a;
}

std::optional<QList<WalletLeg>> MoneyFormBase::resolveAndRemember(const Strings& s, const QString& actor,
                                                                  const QString& businessId, qint64 amountPaisa) {
  if (!container_) return std::nullopt;
  // May create the cash wallet, so call it only once checkedAmount has accepted the amount.
  const auto legs = resolveSplitLegs(*container_, actor, businessId, split_, amountPaisa);
  if (!legs) {
    setSplitError(s[Txt::choosePaidFrom]);
    return std::nullopt;
  }
  // For an amount of 0 the list is empty, rememberedWalletOf gives none and the earlier remembered
  // wallet is kept.
  if (!rules_.lastWalletSetting.isEmpty())
    if (const auto id = rememberedWalletOf(*legs, rules_.tie))
      container_->read(dbProvider).setSetting(rules_.lastWalletSetting, *id);
  return legs;
}

void MoneyFormBase::showRefusal(QWidget* screen, const QString& text) {
  // The two inline places go through the setters and so call changed_; the snack leaves the form's
  // state as it is.
  switch (rules_.refusal) {
    case MoneyRefusalPlace::underAmount: setAmountError(text); break;
    case MoneyRefusalPlace::underSplit: setSplitError(text); break;
    case MoneyRefusalPlace::snack: showSnack(screen, text, SnackOptions{std::nullopt, true, {}}); break;
  }
}

void MoneyFormBase::render(const QString& title, const QString& currency, const QColor& ink, bool enabled,
                           PaymentDefault paymentDefault) {
  if (!container_) return;
  amount_->retranslate();
  amount_->setCurrency(currency);
  amount_->setColor(ink);
  amount_->edit()->setEnabled(enabled);
  QPalette ep = amountErrorLabel_->palette();
  ep.setColor(QPalette::WindowText, money().negative);
  amountErrorLabel_->setPalette(ep);
  amountErrorLabel_->setFont(walletFont(12.5, 600));
  amountErrorLabel_->setText(amountError_.value_or(QString()));
  amountErrorLabel_->setVisible(amountError_.has_value());

  // The amount is read again from the field, so the card's total cannot drift from what is typed.
  const qint64 a = amountPaisa();
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // At 0 the holder is only hidden. The card and split_ stay, so clearing the amount and typing a
  // new one brings back the same accounts.
  cardHolder_->setVisible(a > 0);
  if (a <= 0) return;
  PaymentSplitCardInputs in;
  in.businessId = biz.value_or(QString());
  fillPaymentInputsFrom(*container_, in);
  in.currency = currency;
  in.title = title;
  in.totalPaisa = a;
  in.value = split_;
  // The card holds these callbacks and belongs to cardHolder_, not to this object, so each one
  // checks that the form still exists before touching it.
  QPointer<MoneyFormBase> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = enabled;
  in.allowSplit = true;
  in.paymentDefault = paymentDefault;
  in.optional = false;
  in.errorText = splitError_;
  // The card asks for a larger total by writing it into the amount field, where the amount is
  // kept. The split is not changed here.
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    self->amount_->setText(rupeesFromPaisa(paisa));
    self->amountError_.reset();
    if (self->changed_) self->changed_();
  };
  in.picker = walletAccountPicker(*container_);
  // The card is made at the first amount above 0 and then reused; later renders only hand it new
  // inputs.
  if (!card_) {
    card_ = new PaymentSplitCard(in, cardHolder_);
    card_->setObjectName(rules_.namePrefix + QStringLiteral("Split"));
    cardHolder_->layout()->addWidget(card_);
  } else {
    card_->setInputs(in);
  }
}

QWidget* MoneyFormBase::guard(ProviderContainer& container, Screen* screen, std::function<bool()> dirty,
                              QWidget* parent, const QString& objectName) {
  const Strings& s = *container.read(stringsProvider);
  // The texts are picked when the guard is built, in the language of that moment. The dirty check
  // is handed over as a function, so it can look at the form when the question comes up.
  auto* g = new DiscardGuard(true, std::move(dirty), screen, s[Txt::discardQ], s[Txt::loseWhatEntered], s[Txt::discard],
                             s[Txt::cancel], parent);
  g->setObjectName(objectName);
  return g;
}

}  // namespace qirvane
