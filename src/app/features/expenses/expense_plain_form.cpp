/*
 * Builds the input rows that two expense forms share and holds what was chosen in them. A setter
 * or a field callback stores its value and asks the screen for a render; render() then pushes
 * captions, errors, colours and the chosen category and account to the widgets. The owner puts its
 * validation messages in the public error fields before it renders. Categories come through a
 * watch and can arrive after the first render, so a chosen id is kept even while it cannot be
 * resolved. The accounts card is made late, once there is an amount to pay.
 */
#include "features/expenses/expense_plain_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

using db::ExpenseCategory;

// The form is a child of the screen and goes with it, while the widgets belong to the page body.
ExpensePlainForm::ExpensePlainForm(Screen* screen, ProviderContainer& container, std::optional<QString> businessId,
                                   QVBoxLayout* into, const QString& prefix)
    : QObject(screen), screen_(screen), container_(&container), biz_(std::move(businessId)) {
  // The layout must already be installed on a widget, because that widget becomes the parent of
  // the rows.
  QWidget* host = into->parentWidget();
  name_ = new WalletTextBox(host);
  name_->setObjectName(prefix + QStringLiteral("Name"));
  connect(name_->edit(), &QLineEdit::textEdited, this, [this] {
    // Typing clears a shown error; without one there is nothing to redraw, so plain keystrokes
    // cost no render.
    if (!nameError) return;
    nameError.reset();
    if (screen_) screen_->scheduleRender();
  });
  // Enter in the name goes on to the next field, as the keyboard's "next" does.
  connect(name_->edit(), &QLineEdit::returnPressed, this, [this] {
    QWidget* from = name_->edit();
    // The focus chain is a ring, so the walk ends when it is back at the name. Hidden, disabled
    // and click-only widgets are passed over.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain())
      if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
        w->setFocus(Qt::TabFocusReason);
        return;
      }
  });
  into->addWidget(name_);
  // The amount decides whether the accounts card shows and what total it holds, so a change asks
  // for a render.
  amount_ = new WalletAmountField([this] {
    if (screen_) screen_->scheduleRender();
  }, host);
  amount_->setObjectName(prefix + QStringLiteral("Amount"));
  into->addWidget(amount_);
  amountError_ = new QLabel(host);
  amountError_->setObjectName(prefix + QStringLiteral("AmountError"));
  amountError_->setFont(walletFont(12.5, 600));
  amountError_->hide();
  into->addWidget(amountError_);
  slot_ = new QVBoxLayout;
  slot_->setContentsMargins(0, 0, 0, 0);
  slot_->setSpacing(12);
  into->addLayout(slot_);
  categoryTile_ = new ExpenseFormTile([this] { spawn(pickCategory(this), this, QStringLiteral("form category")); },
                                      host);
  categoryTile_->setObjectName(prefix + QStringLiteral("Category"));
  into->addWidget(categoryTile_);
  // An empty holder keeps the card's place between category and note until render() creates the
  // card.
  cardHolder_ = new QWidget(host);
  auto* cl = new QVBoxLayout(cardHolder_);
  cl->setContentsMargins(0, 0, 0, 0);
  into->addWidget(cardHolder_);
  note_ = new AutoDirectionField(host);
  note_->setObjectName(prefix + QStringLiteral("Note"));
  into->addWidget(new ExpenseNoteBox(note_, host));

  // Without a business no categories are watched and render() keeps the card hidden.
  if (biz_) {
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    // The whole list is replaced here, so a pointer got from category() must not be kept past an
    // update.
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      categories_ = cats;
      categoriesLoaded_ = true;
      if (screen_) screen_->scheduleRender();
    });
  }
}

ExpensePlainForm::~ExpensePlainForm() = default;

// A negative reading becomes 0, so callers have one value that means no usable amount.
qint64 ExpensePlainForm::amountPaisa() const { return qMax<qint64>(0, paisaFromText(amount_->text())); }

QString ExpensePlainForm::nameText() const { return name_->edit()->text().trimmed(); }

// A note of blanks alone counts as no note.
std::optional<QString> ExpensePlainForm::noteText() const {
  const QString t = note_->toPlainText().trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The id is not checked against the list, which may not have arrived yet; none clears the choice.
void ExpensePlainForm::setCategory(const std::optional<QString>& id) {
  categoryId_ = id;
  if (screen_) screen_->scheduleRender();
}

// This marks the split as the user's choice, after which showStoredAccount() leaves it alone.
// presetSplit() sets the same value without that mark.
void ExpensePlainForm::setSplit(const PaymentSplit& split) {
  split_ = split;
  splitTouched_ = true;
  accountError.reset();
  if (screen_) screen_->scheduleRender();
}

// Gives null for no id, for an unknown id and before the list has arrived. The result points into
// categories_.
const ExpenseCategory* ExpensePlainForm::category(const std::optional<QString>& id) const {
  if (!id) return nullptr;
  for (const auto& c : categories_)
    if (c.id() == *id) return &c;
  return nullptr;
}

QString ExpensePlainForm::currency() const {
  return container_ ? walletCurrencyOf(container_->read(dbProvider), biz_) : QStringLiteral("PKR");
}

void ExpensePlainForm::showStoredAccount(const std::optional<QString>& walletId, bool onlyWhenEmpty) {
  if (!walletId || !container_) return;
  const auto wallet = container_->read(walletRepoProvider).getWallet(*walletId);
  // With a preset leg, onlyWhenEmpty = true leaves the split as it is, and false replaces that leg
  // with the stored wallet's.
  if (!wallet || splitTouched_ || (onlyWhenEmpty && !split_.legs.isEmpty())) return;
  // Assigned directly and not through setSplit(), which would count the stored account as the
  // user's choice.
  split_.legs = {legForWallet(*wallet, cashChipIdOnce(*container_, wallet->businessId()))};
  if (screen_) screen_->scheduleRender();
}

void ExpensePlainForm::focusName() {
  // Once the page has slid in; a page taken away on its way gives no caret.
  focusWhenPageIn(name_->edit());
}

// Static with a guarded pointer, because the form can be destroyed while the picker is open.
QCoro::Task<> ExpensePlainForm::pickCategory(QPointer<ExpensePlainForm> self) {
  if (!self || !self->container_ || !self->screen_) co_return;
  auto picking = showExpenseCategoryPicker(self->screen_, expensePerm(self->container_, "view_personal_expenses"),
                                           self->categories_, self->categoryId_,
                                           expensePerm(self->container_, "manage_expense_categories"));
  const auto id = co_await picking;
  // Without an answer the earlier category stays.
  if (!self || !id) co_return;
  self->setCategory(*id);
}

// Can run at any time and repeatedly: it does not set the text of the name, amount or note, so
// typing is left undisturbed.
void ExpensePlainForm::render(const Strings& s, bool saving, PaymentDefault mode) {
  if (!container_) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  name_->setCaption(s[Txt::reName]);
  name_->setError(nameError);
  // A tall page squeezes nothing: the box keeps its own height.
  name_->setMinimumHeight(name_->sizeHint().height());
  name_->setEnabled(!saving);
  amount_->retranslate();
  amount_->setCurrency(currency());
  amount_->setColor(m.negative);
  QPalette ep = amountError_->palette();
  ep.setColor(QPalette::WindowText, m.negative);
  amountError_->setPalette(ep);
  amountError_->setText(amountErrorText.value_or(QString()));
  amountError_->setVisible(amountErrorText.has_value());
  const ExpenseCategory* cat = category(categoryId_);
  const ExpenseCategory* parent = cat && cat->parentId() ? category(cat->parentId()) : nullptr;
  const QString caption = textOr(s.extraTexts(), QStringLiteral("category"), QStringLiteral("Category"));
  // An id that is not in the list draws like no category, but categoryId_ keeps it and a later
  // list can still resolve it.
  if (cat)
    categoryTile_->setContent(expCatIconOf(cat->icon()), expCatColor(*cat), caption, expCatPathLabel(s, *cat, parent), false);
  else
    categoryTile_->setContent(QStringLiteral("outlined/category"), t.muted, caption, std::nullopt);
  // The card shows while there is an amount; the split chosen stays when it hides.
  const qint64 total = amountPaisa();
  cardHolder_->setVisible(total > 0 && biz_);
  if (total > 0 && biz_) {
    PaymentSplitCardInputs in;
    in.businessId = *biz_;
    // The shared inputs go in first, so the values set below win where both fill the same field.
    fillPaymentInputsFrom(*container_, in);
    in.currency = currency();
    in.title = s[Txt::paidFrom];
    in.totalPaisa = total;
    in.value = split_;
    // The card belongs to its holder and not to this object, so its callback has to check that the
    // form still exists.
    QPointer<ExpensePlainForm> self(this);
    in.onChanged = [self](const PaymentSplit& split) {
      if (self) self->setSplit(split);
    };
    in.enabled = !saving;
    in.allowSplit = false;
    in.paymentDefault = mode;
    in.errorText = accountError;
    in.picker = walletAccountPicker(*container_);
    // Created once and then updated in place, so the same card widget stays while the amount is
    // being typed.
    if (!card_) {
      card_ = new PaymentSplitCard(in, cardHolder_);
      card_->setObjectName(objectName() + QStringLiteral("Split"));
      cardHolder_->layout()->addWidget(card_);
    } else {
      card_->setInputs(in);
    }
  }
  note_->setPlaceholderText(s[Txt::addNote]);
  note_->setEnabled(!saving);
}

}  // namespace qirvane
