/*
 * Adapts the shared person money form to investors: it supplies the words, the kinds, the colour
 * and sign rules, and the write to the investor repository. The constructor builds the form and
 * then starts it, with the stored values when a line is being edited. From then on the base class
 * works through the overrides here, which read the current kind and the line being edited. Other
 * screens reach the form through a function held in a provider, which the register function at the
 * end fills in.
 */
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
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/money_form_base.h"
#include "features/common/people/person_money_kit.h"
#include "features/common/people/person_money_screen.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/investor_doors.h"
#include "features/tools/investor_kind_words.h"
#include "features/common/money/tools_support.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Investor;
using db::InvestorTxn;

// One shared holder of the door functions. Its money member leads to this form only after
// registerInvestorMoneyScreen has run.
const Provider<InvestorDoors> investorDoorsProvider{QStringLiteral("investorDoorsProvider"),
                                                    [](Ref&) { return std::make_shared<InvestorDoors>(); }};

namespace {
// The shared form knows kinds only as int, so the lambdas cast back to InvestorTxnKind. The object
// is static because a reference to it is handed to the base class.
const PersonMoneyWords& investorMoneyWords() {
  static const PersonMoneyWords words{"inv",
                                      [](int k) { return investorTxnKindText(InvestorTxnKind(k)); },
                                      &investorWalletDirectionOf,
                                      &investorKindLabel,
                                      &investorKindSub,
                                      &investorKindIcon,
                                      [](const Strings& s, int k) { return investorCategoryLabel(s, InvestorTxnKind(k)); },
                                      [](bool in) { return personMoneyKinds(investorMoneyCategories(in)); },
                                      true};
  return words;
}
}  // namespace

// For an edited line the stored kind wins over the `kind` argument. The base class is initialised
// before the members, so existing->kind() is still readable there although existing is moved into
// existing_ afterwards.
InvestorMoneyScreen::InvestorMoneyScreen(ProviderContainer& container, Investor investor, InvestorTxnKind kind,
                                         std::optional<InvestorTxn> existing, QWidget* parent)
    : PersonMoneyForm(
          container, QStringLiteral("InvestorMoneyScreen"),
          int(existing ? investorTxnKindOf(existing->kind()).value_or(InvestorTxnKind::adjust) : kind),
          existing.has_value(), investorMoneyWords(), parent),
      investor_(std::move(investor)),
      existing_(std::move(existing)) {
  // The lock panel starts with an empty layout because renderLock clears and refills that layout
  // and does not create one.
  auto* lock = new QWidget(this);
  lock->setObjectName(QStringLiteral("invMoneyLock"));
  new QVBoxLayout(lock);

  build(lock, {investor_.name(), QStringLiteral("investor line date"), MoneyRefusalPlace::underAmount,
               QStringLiteral("investor.lastWalletId"),
               {int(InvestorTxnKind::investIn), int(InvestorTxnKind::profitPay), int(InvestorTxnKind::investOut)},
               {.height = 60, .thumbHeight = 52, .receivedFirst = true}});

  redrawOnToolsInputs(this, container);

  std::optional<PersonMoneyStored> stored;
  if (existing_) stored = PersonMoneyStored{existing_->txDate(), existing_->note().value_or(QString()), existing_->amountPaisa()};
  // The callback dereferences existing_ unchecked, so it may run only for an edited line. It loads
  // the line's account and its legs by the line's id.
  start(stored, [this] { form_->hydrate(existing_->walletId(), QStringLiteral("investor"), existing_->id()); });
}

// The stored amount is passed along so a line saved below zero keeps its minus, even for a kind
// that otherwise ignores it.
bool InvestorMoneyScreen::negativeAllowed() const {
  return investorNegativeAllowed(kind(), existing_ ? std::optional<qint64>(existing_->amountPaisa()) : std::nullopt);
}

std::optional<qint64> InvestorMoneyScreen::typedAmount() const {
  return investorTypedAmount(form_->amountText(), negativeAllowed());
}

QColor InvestorMoneyScreen::fillColour() const {
  switch (investorFillOf(kind())) {
    case InvestorFill::moneyIn: return money().positive;
    case InvestorFill::moneyOut: return money().negative;
    case InvestorFill::primary: break;
  }
  return sky().brand;
}

QString InvestorMoneyScreen::currency() const { return container_ ? toolsCurrency(*container_) : QStringLiteral("PKR"); }

PersonMoneyState InvestorMoneyScreen::state() const {
  PersonMoneyState st;
  st.shown = toolsAllowed(*container_);
  // When the tools are not allowed, only `shown` is set and the remaining fields keep their
  // defaults.
  if (!st.shown) return st;
  st.fill = fillColour();
  // Only the brand fill sets its own text colour here; the two money fills leave onFill at its
  // default.
  if (investorFillOf(kind()) == InvestorFill::primary) st.onFill = sky().onBrand;
  st.currency = currency();
  st.keepSign = negativeAllowed();
  st.actor = toolsActor();
  st.businessId = toolsBusinessOf(*container_);
  return st;
}

void InvestorMoneyScreen::write(const Strings& s, const PersonMoneyWrite& line) {
  // The form may be destroyed while the write runs, so `self` is tested before any member is used
  // again.
  QPointer<InvestorMoneyScreen> self(this);
  bool written = false;
  try {
    InvestorRepo& repo = container_->read(investorRepoProvider);
    // The investor is read again so the write uses his present record and not the one the form was
    // opened with.
    const Investor person = repo.getInvestor(investor_.id()).value_or(investor_);
    if (!existing_) {
      repo.addTxn(line.actor, line.amount, line.businessId, person, kind(), date_, line.legs, line.note);
      written = true;
    } else {
      // Adding signals failure only by throwing, while an update can also answer false. Both end
      // in `written`, which alone decides between closing the page and the error snack.
      written = repo.updateTxn(line.actor, line.amount, person, kind(), line.legs, line.note, date_, *existing_);
    }
    if (written) requestSync(*container_, this);
  } catch (const RowGone&) {
    written = false;  // the investor was trashed meanwhile: nothing was written
  } catch (const InvestorCapitalNegative& e) {
    // A refusal for too little capital goes under the amount field with the money still available,
    // and the form stays open. Resetting saving_ lets the user correct the amount and try again.
    if (!self) return;
    saving_ = false;
    form_->setAmountError(fill(keyedText(s, "invTooMuchBack", "He has only {m} in the shop."),
                               {{QStringLiteral("{m}"), formatPaisa(e.availablePaisa(), currency())}}));
    return scheduleRender();
  }
  if (!self) return;
  if (!written) {
    saving_ = false;
    scheduleRender();
    showSnack(this, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    return;
  }
  // The true value is what openInvestorMoney hands its caller as "saved".
  closeWalletPage(this, QVariant(true));
}

void InvestorMoneyScreen::renderLock(const Strings& s) {
  clearColumn(static_cast<QVBoxLayout*>(lock_->layout()));
  lock_->layout()->addWidget(toolsNotAllowedBody(s, lock_));
}

void InvestorMoneyScreen::renderAmountHints() {
  form_->amountField()->setCaption(keyedText(currentStrings(), "invAmount", "Amount"));
  // Formatted-numbers input includes the minus sign, so it is chosen where a negative amount
  // counts. This depends on the kind and must be set again when the kind changes.
  form_->amountField()->edit()->setInputMethodHints(negativeAllowed() ? Qt::ImhFormattedNumbersOnly
                                                                      : Qt::ImhPreferNumbers);
}

QCoro::Task<bool> openInvestorMoney(QPointer<QWidget> context, Investor investor, InvestorTxnKind kind,
                                    std::optional<InvestorTxn> existing) {
  return pushPersonMoneyFormOf<InvestorMoneyScreen>(context, QStringLiteral("InvestorMoney"), std::move(investor), kind, std::move(existing));
}

void registerInvestorMoneyScreen(ProviderContainer& container) {
  container.read(investorDoorsProvider).money = &openInvestorMoney;
}

}  // namespace qirvane
