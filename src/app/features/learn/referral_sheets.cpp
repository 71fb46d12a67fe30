/*
 * Lays out both sheets once, in their constructors; after that the payout sheet changes through
 * kind_, error_ and saving_, which relayout() carries into the widgets. A chip click goes to
 * chooseKind() and the save button spawns save(), and both show their outcome by calling
 * relayout() again. A sheet answers its opener by popping itself off the NavStack with a bool. The
 * withdrawal sheet keeps no state but the texts it shows and sends nothing itself.
 */
#include "features/learn/referral_sheets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/engage/referral_providers.h"
#include "core/engage/referral_view.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/home/referral_widgets.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {

AutoField* payoutField(QWidget* parent, const char* name) {
  auto* f = new AutoField(parent);
  f->setObjectName(QString::fromLatin1(name));
  f->setCallerFont(walletFont(15, 500));
  f->setMinimumHeight(44);
  return f;
}

}  // namespace

PayoutAccountSheet::PayoutAccountSheet(ProviderContainer& container, std::optional<ReferralPayoutAccount> saved, QWidget* parent)
    : QWidget(parent), container_(&container), hadSaved_(saved.has_value()) {
  setObjectName(QStringLiteral("payoutAccountSheet"));
  const Strings& s = *container.read(stringsProvider);
  const SkyTokens& t = sky();
  static const QStringList kinds{QStringLiteral("bank"), QStringLiteral("easypaisa"), QStringLiteral("jazzcash")};
  // A saved kind outside the three known ones falls back to "bank", as does having no saved
  // account. Without this no chip would match kind_, and save() would send a kind that the sheet
  // does not offer.
  kind_ = saved && kinds.contains(saved->kind) ? saved->kind : QStringLiteral("bank");
  col_ = new QVBoxLayout(this);
  col_->setContentsMargins(16, 16, 16, 16);
  col_->setSpacing(10);
  col_->addWidget(refLabel(this, keyedText(s, "refPayoutAccount", "Bank or wallet account"), 18, 800, t.ink, "refPayoutTitle"));
  chips_ = new QWidget(this);
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  for (const QString& k : kinds) {
    auto* chip = new QPushButton(payoutKindLabel(k), chips_);
    // The kind is part of the object name because relayout() finds the chip to check by that name;
    // a change to the prefix has to be made in both places.
    chip->setObjectName(QStringLiteral("refPayoutKind_") + k);
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QPushButton::clicked, this, [this, k] { chooseKind(k); });
    chipRow->addWidget(chip);
  }
  chipRow->addStretch(1);
  col_->addWidget(chips_);
  providerRow_ = new QWidget(this);
  auto* pr = new QVBoxLayout(providerRow_);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->setSpacing(4);
  pr->addWidget(refLabel(providerRow_, keyedText(s, "refBankName", "Bank name"), 13, 600, t.muted, "refBankNameLabel"));
  provider_ = payoutField(providerRow_, "refPayoutProviderField");
  pr->addWidget(provider_);
  col_->addWidget(providerRow_);
  col_->addWidget(refLabel(this, keyedText(s, "refAccountName", "Account name"), 13, 600, t.muted, "refAccountNameLabel"));
  name_ = payoutField(this, "refPayoutNameField");
  col_->addWidget(name_);
  numberLabel_ = refLabel(this, QString(), 13, 600, t.muted, "refAccountNumberLabel");
  col_->addWidget(numberLabel_);
  number_ = payoutField(this, "refPayoutNumberField");
  col_->addWidget(number_);
  // Only the bank name and the account name are filled in again; a missing bank name becomes an
  // empty field.
  if (saved) {
    provider_->setText(saved->provider.value_or(QString()));
    name_->setText(saved->name);
  }
  // The saved number is known only masked: it is typed again.
  retype_ = refLabel(this, keyedText(s, "refAccountRetype", "Type the account number again."), 12, 500, t.muted, "refAccountRetype");
  retype_->setVisible(hadSaved_);
  col_->addWidget(retype_);
  errorLabel_ = refLabel(this, QString(), 13, 600, t.bad, "refPayoutError");
  col_->addWidget(errorLabel_);
  col_->addWidget(refLabel(this, keyedText(s, "refPayoutNameNote", "The name must be the same as on your ID."), 12, 500, t.muted,
                           "refPayoutNameNote"));
  saveBtn_ = new WalletSaveButton(this);
  saveBtn_->setObjectName(QStringLiteral("refPayoutSaveBtn"));
  saveBtn_->setLabel(keyedText(s, "refSave", "Save"));
  saveBtn_->setMinimumHeight(48);
  connect(saveBtn_, &QPushButton::clicked, this, [this] { spawn(save(), this); });
  col_->addWidget(saveBtn_);
  col_->addStretch(1);
  // Comes last because relayout() writes to the chips, the provider row, the labels and the save
  // button, which must all exist by then.
  relayout();
}

// Changes the kind and drops what belonged to the former one: an IBAN is of no use as a mobile
// number, and the old error spoke of the old input. The account name and the bank name stay as
// typed.
void PayoutAccountSheet::chooseKind(const QString& kind) {
  if (kind == kind_) {
    // Clicking a checkable button flips its mark, so a click on the chosen chip would leave no
    // chip checked. relayout() checks it again, and the number typed so far is kept.
    relayout();
    return;
  }
  kind_ = kind;
  number_->clear();
  error_.clear();
  relayout();
}

// Sets every widget that depends on the state, so callers change the members first and then call
// this. It may be called any number of times, since it adds nothing and only sets texts, marks and
// visibility.
void PayoutAccountSheet::relayout() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const bool bank = kind_ == u"bank";
  for (auto* chip : chips_->findChildren<QPushButton*>())
    chip->setChecked(chip->objectName() == QStringLiteral("refPayoutKind_") + kind_);
  providerRow_->setVisible(bank);
  numberLabel_->setText(bank ? keyedText(s, "refAccountIban", "IBAN (PK…)") : keyedText(s, "refAccountMobile", "Mobile number (03…)"));
  errorLabel_->setText(error_);
  errorLabel_->setVisible(!error_.isEmpty());
  saveBtn_->setBusy(saving_);
  // While saving a small ring stands in place of the label.
  saveBtn_->setLabel(saving_ ? QString() : keyedText(s, "refSave", "Save"));
  showButtonRing(saveBtn_, saving_, Qt::white);
}

// Sends the typed values and waits for the verdict. saving_ is set before the first wait, so a
// second click while the answer is pending returns at once instead of sending the account twice.
QCoro::Task<> PayoutAccountSheet::save() {
  if (saving_ || !container_) co_return;
  saving_ = true;
  error_.clear();
  relayout();
  const bool bank = kind_ == u"bank";
  // A bank name typed before switching to a wallet is not sent.
  const QString provider = bank ? provider_->text().trimmed() : QString();
  ReferralService& service = container_->read(referralServiceProvider);
  QPointer<PayoutAccountSheet> self(this);
  // The values are copied into locals before the wait: they live in the coroutine's frame and stay
  // valid even if the sheet and its fields are destroyed meanwhile.
  const QString kind = kind_;
  const QString name = name_->text().trimmed();
  const QString number = number_->text().trimmed();
  QCoro::Task<std::optional<QString>> sent = service.setPayoutAccount(kind, provider, name, number);
  const std::optional<QString> reason = co_await std::move(sent);
  // The sheet may have been closed during the wait; from here on its members are touched only if
  // it still exists.
  if (!self || !container_) co_return;
  // No reason means the account was taken. saving_ is left true, so a further click on the closing
  // sheet sends nothing.
  if (!reason) {
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(true));
    co_return;
  }
  // Refused: the sheet stays open with the typed values, the button works again, and the reason is
  // shown as a translated text with an English fallback.
  saving_ = false;
  const Strings& s = *container_->read(stringsProvider);
  const ReferralText text = payoutReasonText(*reason);
  error_ = keyedText(s, text.key, text.english);
  relayout();
}

// Asks for a yes or no: the confirm button pops the sheet with true, the cancel button with false.
// The withdrawal itself is left to whoever opened the sheet.
WithdrawConfirmSheet::WithdrawConfirmSheet(ProviderContainer& container, qint64 amountPaisa, std::optional<ReferralPayoutAccount> account,
                                           QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("withdrawConfirmSheet"));
  const Strings& s = *container.read(stringsProvider);
  const SkyTokens& t = sky();
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(10);
  // Adds a label and records the same text in lines_, so lines() matches what is shown, from top
  // to bottom. It captures by reference and is therefore used only inside this constructor.
  const auto line = [&](const QString& text, qreal px, int weight, const QColor& color, const char* name) {
    col->addWidget(refLabel(this, text, px, weight, color, name));
    lines_ << text;
  };
  line(keyedText(s, "refWithdrawAsk", "Take out {amount}?").replace(QStringLiteral("{amount}"), formatPaisa(amountPaisa)), 18, 800, t.ink,
       "refWithdrawAskText");
  // Without an account the line is left out, so lines_ then holds two texts instead of three.
  if (account) line(payoutAccountLine(*account, true), 14, 600, t.ink, "refWithdrawAccount");
  line(keyedText(s, "refWithdrawNote", "We check it by hand and send the money ourselves."), 13, 500, t.muted, "refWithdrawNoteText");
  auto* confirm = new WalletSaveButton(this);
  confirm->setObjectName(QStringLiteral("refWithdrawConfirmBtn"));
  confirm->setLabel(keyedText(s, "refWithdraw", "Withdraw"));
  confirm->setMinimumHeight(48);
  connect(confirm, &QPushButton::clicked, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(true));
  });
  col->addWidget(confirm);
  auto* cancel = refTextButton(this, QStringLiteral("Cancel"), "refWithdrawCancelBtn");
  connect(cancel, &QPushButton::clicked, this, [this] {
    if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(false));
  });
  col->addWidget(cancel);
}

}  // namespace qirvane
