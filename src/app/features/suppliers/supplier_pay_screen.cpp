/*
 * Runs the form that records a new supplier payment, in or out, or edits a stored one. The
 * constructor builds the widgets once, load() fills them, and later changes set a member and call
 * scheduleRender(), after which render() brings the widgets in line with the members. The
 * direction, the reason and the account split are tied together: reasons belong to money coming
 * in, and the reason "bonus_cut" needs no account, so the split is then neither shown, checked nor
 * saved. save() checks the input, resolves the split into account legs and writes through the
 * supplier repository, closing the page only on success.
 */
#include "features/suppliers/supplier_pay_screen.h"

#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/tables/money_supplier_rules.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/kit/user_write.h"
#include "core/nav/app_router.h"
#include "core/util/typed_text.h"

namespace qirvane {

namespace {
// Colour is set through the palette and has to be applied again after a theme change, which is why
// the render methods call this each time.
void payInk(QLabel* l, const QColor& c, qreal px, int weight = 500) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
}  // namespace

namespace {
// Runs an action when the watched label is clicked.
}  // namespace

SupplierPayScreen::SupplierPayScreen(ProviderContainer& container, SupplierPayArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("SupplierPayScreen"));
  // The starting values for a new payment: the receive route begins as money in with the reasons
  // open, other routes as money out. For an edit, load() replaces them with what is stored.
  direction_ = args_.receive ? QStringLiteral("in") : QStringLiteral("out");
  reasonRowShown_ = args_.receive;
  date_ = args_.date.value_or(Clock::current().now()).toLocalTime();
  // One blank leg rather than an empty list, because save() takes an empty list to mean that no
  // account was chosen.
  split_.legs = {PaymentLeg{}};
  paintCanvas(this);
  bar_ = new WalletAppBar(this);

  body_ = new QWidget;
  body_->setMaximumWidth(560);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(10);
  const Strings& words = *container.read(stringsProvider);
  switch_ = new MoneyDirectionSwitch(args_.receive, [this](bool in) { setDirection(in); }, words[Txt::received], words[Txt::gave],
                                     money().positive, Qt::white, body_);
  switch_->setObjectName(QStringLiteral("supPayDirection"));
  switch_->followLabels(Txt::received, Txt::gave);
  bl->addWidget(switch_);
  // Typing takes back the amount error at once, and the new render updates the account card, whose
  // total is this amount.
  amount_ = new WalletAmountField([this] {
    amountError_.reset();
    scheduleRender();
  }, body_);
  amount_->setObjectName(QStringLiteral("supPayAmount"));
  bl->addWidget(amount_);
  amountErrorLabel_ = new QLabel(body_);
  amountErrorLabel_->setObjectName(QStringLiteral("supPayAmountError"));
  bl->addWidget(amountErrorLabel_);
  payFull_ = new QPushButton(body_);
  payFull_->setObjectName(QStringLiteral("supPayFull"));
  payFull_->setFlat(true);
  payFull_->setCursor(Qt::PointingHandCursor);
  // The balance is read at the click, so the button fills in the figure of the supplier chosen
  // last.
  connect(payFull_, &QPushButton::clicked, this, [this] { amount_->setText(supplierRupeeText(owed_)); });
  bl->addWidget(payFull_, 0, Qt::AlignLeft);
  reasons_ = new QWidget(body_);
  reasonsLayout_ = new QVBoxLayout(reasons_);
  reasonsLayout_->setContentsMargins(0, 0, 0, 0);
  reasonsLayout_->setSpacing(6);
  bl->addWidget(reasons_);
  noAccount_ = new QLabel(body_);
  noAccount_->setObjectName(QStringLiteral("supPayNoAccount"));
  noAccount_->setWordWrap(true);
  bl->addWidget(noAccount_);
  cardHolder_ = new QWidget(body_);
  new QVBoxLayout(cardHolder_);
  cardHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(cardHolder_);
  supplierRow_ = new SupplierPickRow(body_);
  supplierRow_->setObjectName(QStringLiteral("supPaySupplier"));
  bl->addWidget(supplierRow_);
  dateTile_ = new WalletDateTile(
      [this] {
        // The form is passed as a parameter and not captured: parameters are copied into the
        // coroutine, whereas the captures of this temporary lambda would be gone after the first
        // wait.
        spawn([](QPointer<SupplierPayScreen> self) -> QCoro::Task<> {
          const QDate today = Clock::current().now().toLocalTime().date();
          // Days from 1 January 2000 to 1 January five years ahead can be picked; in 2025 the last
          // one is 1 January 2030.
          auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
          const std::optional<QDate> d = co_await picking;
          if (!self || !d) co_return;
          // Only the day changes. A payment at 14:20 on 5 March that is moved to 1 March stays at
          // 14:20.
          self->date_ = QDateTime(*d, self->date_.time());
          self->scheduleRender();
        }(this), this, QStringLiteral("supplier payment date"));
      },
      body_);
  dateTile_->setObjectName(QStringLiteral("supPayDate"));
  dateTile_->setShowToday(true);  // the current day reads "Today"
  bl->addWidget(dateTile_);
  method_ = new QLineEdit(body_);
  method_->setObjectName(QStringLiteral("supPayMethod"));
  note_ = new QLineEdit(body_);
  note_->setObjectName(QStringLiteral("supPayNote"));
  for (QLineEdit* e : {method_, note_}) {
    e->setMinimumHeight(44);
    bl->addWidget(e);
  }
  photoRow_ = new SupplierPhotoRow(container, QStringLiteral("supPay"), body_);
  photoRow_->onPick([this] { pickPhoto(); });
  photoRow_->onClear([this] { setPhoto(std::nullopt); });
  bl->addWidget(photoRow_);
  remaining_ = new QLabel(body_);
  remaining_->setObjectName(QStringLiteral("supPayRemaining"));
  bl->addWidget(remaining_);
  saveButton_ = new WalletSaveButton(body_);
  saveButton_->setObjectName(QStringLiteral("supPaySave"));
  saveButton_->setMinimumHeight(52);
  connect(saveButton_, &QPushButton::clicked, this, &SupplierPayScreen::save);
  bl->addWidget(saveButton_);
  bl->addStretch(1);

  auto* scroll = scroll_ = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(centredBody(scroll, body_));
  // The scroll area and its content paint no background of their own, so the canvas painted on the
  // screen shows through.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->widget()->setAutoFillBackground(false);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll, 1);
  lock_ = productLockView(this, l, QStringLiteral("supPayLockIcon"), QStringLiteral("supPayLock"));

  // These listeners only ask for a render and do not call load() again, so a change made elsewhere
  // leaves typed text, date and chosen accounts as they are.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(suppliersEnabledProvider, this, [this](auto&) { scheduleRender(); });
  // The shop's row: a currency changed elsewhere shows on the amounts at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // The account card lists the business's accounts: one added, renamed or archived
  // elsewhere shows while the form is open.
  container.listen(walletsProvider, this, [this](AsyncCell<QList<db::Wallet>>&) { scheduleRender(); });
  // Loading comes before the first render is asked for, so that render already has the stored
  // payment, the supplier's name and the balance.
  load();
  scheduleRender();
}

SupplierPayScreen::~SupplierPayScreen() = default;

// Needs both the suppliers feature and the pay_suppliers permission. render() and save() each ask
// again, so access withdrawn while the form is open locks the page and blocks the write.
bool SupplierPayScreen::allowed() const {
  return container_ && suppliersAllowed(*container_) && container_->read(hasPermProvider(QStringLiteral("pay_suppliers")));
}

// The fixed code is used only when the container is already gone; otherwise the active business
// decides.
QString SupplierPayScreen::currency() const {
  return container_ ? walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value()) : QStringLiteral("PKR");
}

// For an edit the stored payment overrides the defaults from the constructor and the supplier from
// the route. refreshSupplier() has to follow, as it looks up the supplier id set here.
void SupplierPayScreen::load() {
  if (!container_) return;
  if (args_.paymentId) {
    if (const auto p = Phase1Queries(container_->read(dbProvider)).getSupplierPayment(*args_.paymentId)) {
      args_.supplierId = p->supplierPartyId();
      photo_ = p->photoUrl();
      amount_->setText(supplierRupeeText(p->amountPaisa()));
      // Method and reference share one field: "Cheque" and "1021" show as "Cheque 1021". Empty
      // parts are skipped so that no stray space is left.
      QStringList method;
      if (p->method() && !p->method()->isEmpty()) method << *p->method();
      if (p->refNo() && !p->refNo()->isEmpty()) method << *p->refNo();
      method_->setText(method.join(QLatin1Char(' ')));
      note_->setText(p->note().value_or(QString()));
      date_ = p->paymentDate().toLocalTime();
      direction_ = p->direction();
      reason_ = p->reason();
      // The prefix covers both "bonus" and "bonus_cut". Either one opens the reasons whatever
      // direction was stored, and hides the direction switch so the payment cannot be turned into
      // an ordinary one by flipping it.
      const bool bonus = reason_.value_or(QString()).startsWith(u"bonus");
      reasonRowShown_ = direction_ == u"in" || bonus;
      directionHidden_ = bonus;
      switch_->setReceived(direction_ == u"in");
      split_ = hydrateSplit(*container_, p->walletId(), QStringLiteral("supplier_payment"), p->id());
      // Noted before the blank leg is put in below, which would hide that the payment had none. A
      // "bonus_cut" is left out because having no account is normal for it.
      legsMissing_ = split_.legs.isEmpty() && reason_ != u"bonus_cut";
      if (split_.legs.isEmpty()) split_.legs = {PaymentLeg{}};
    }
  }
  refreshSupplier();
  loaded_ = true;
}

// Reads the name and the balance again for the current supplier id. The name is cleared first so
// that the previous supplier's name cannot stay behind when the new one has none or is not found.
void SupplierPayScreen::refreshSupplier() {
  if (!container_) return;
  supplierName_.reset();
  if (!args_.supplierId || args_.supplierId->isEmpty()) {
    owed_ = 0;
    return;
  }
  AppDb& db = container_->read(dbProvider);
  if (const auto party = Phase1Queries(db).getParty(*args_.supplierId)) supplierName_ = party->name();
  if (const auto biz = container_->read(activeBusinessIdProvider).value()) {
    // The account's id is derived from the business and the supplier, so no search is needed; a
    // supplier without an account counts as owing nothing either way.
    const auto account = Phase1Queries(db).getSupplierAccount(supplierAccountIdFor(*biz, *args_.supplierId));
    owed_ = account ? account->owedPaisa() : 0;
  }
}

// Choosing the direction already set changes nothing and so keeps the reason. Going to "out" drops
// the reason, since refund and bonus only explain money that came in.
void SupplierPayScreen::setDirection(bool in) {
  const QString next = in ? QStringLiteral("in") : QStringLiteral("out");
  if (next == direction_) return;
  direction_ = next;
  reasonRowShown_ = in;
  if (!in) reason_.reset();
  splitError_.reset();
  switch_->setReceived(in);
  scheduleRender();
}

void SupplierPayScreen::setReason(const std::optional<QString>& reason) {
  reason_ = reason;
  // A message about the accounts may no longer apply, as "bonus_cut" needs none, so it is dropped
  // with any change of reason.
  splitError_.reset();
  scheduleRender();
}

void SupplierPayScreen::setSplit(const PaymentSplit& split) {
  split_ = split;
  splitError_.reset();
  // Once accounts are chosen by hand, the note that the payment had none saved is no longer true.
  legsMissing_ = false;
  scheduleRender();
}

QString SupplierPayScreen::amountError() const { return amountError_.value_or(QString()); }

void SupplierPayScreen::save() {
  // A second click during a save ends here, and permission is checked again rather than relying on
  // the button being hidden.
  if (saving_ || !container_ || !allowed()) return;
  const Strings& s = *container_->read(stringsProvider);
  const qint64 amount = paisaFromText(amount_->text());
  amountError_.reset();
  splitError_.reset();
  if (amount <= 0) {
    amountError_ = s[Txt::enterAmount];
    return scheduleRender();
  }
  const bool cut = reason_ == u"bonus_cut";
  // A bonus cut from the balance skips both account checks, and its legs stay none further down.
  if (!cut) {
    if (split_.legs.isEmpty()) {
      splitError_ = s[Txt::choosePaidFrom];
      return scheduleRender();
    }
    // Only a split has to add up; a single account simply takes the whole amount. For 50000 paisa,
    // parts of 30000 and 15000 make 45000 and are refused, with the full amount named in the
    // message.
    if (split_.isSplit() && split_.sumPaisa() != amount) {
      splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(amount, currency())}});
      return scheduleRender();
    }
  }
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz || !user) return;
  // Set only after the checks that return early. Each failing path below must clear it again, or
  // the button would stay busy and disabled; success leaves it set while the page closes.
  saving_ = true;
  std::optional<QList<WalletLeg>> legs;
  const SnackOptions error{std::nullopt, true, {}};
  try {
    if (!cut) {
      // Two different failures come back: none when the cash account cannot be found on this
      // device, and an empty list when no account was chosen. Each gets its own message, and
      // nothing has been written at that point.
      legs = resolveSplitLegs(*container_, *user, *biz, split_, amount);
      if (!legs) {
        // The cash chip has no wallet on this device yet: nothing is written.
        saving_ = false;
        splitError_ = keyedText(s, "entCashNotReady", "The cash account isn't on this device yet \u2014 sync once, then save again");
        return scheduleRender();
      }
      if (legs->isEmpty()) {
        saving_ = false;
        splitError_ = s[Txt::choosePaidFrom];
        return scheduleRender();
      }
    }
    const QString legNote = supplierName_.value_or(keyedText(s, "bazaar", "Bazaar"));
    // One leg is also named as the payment's main account; a bonus cut has neither legs nor a main
    // account.
    const std::optional<QString> walletId = legs ? primaryLegId(*legs) : std::nullopt;
    SupplierRepo& repo = container_->read(supplierRepoProvider);
    bool ok = false;
    if (!args_.paymentId) {
      // Turns the direction and reason chosen on the form into the pair that is stored, so the
      // form's own values are not written directly for a new payment.
      const SupplierPayKind kind = supplierPayKind(direction_, reason_);
      NewPayment p;
      p.actorUserId = *user;
      p.amountPaisa = amount;
      p.businessId = *biz;
      p.legNote = legNote;
      p.legs = legs;
      p.date = date_;
      p.purchaseId = args_.billId;
      // A blank supplier id is stored as none, which is how a payment for the bazaar is kept.
      p.supplierPartyId = args_.supplierId && !args_.supplierId->isEmpty() ? args_.supplierId : std::nullopt;
      p.walletId = walletId;
      p.direction = kind.direction;
      p.method = trimmedOrNone(method_->text());
      p.note = trimmedOrNone(note_->text());
      p.photoUrl = resolveSupplierPhoto(photo_);
      p.reason = kind.reason;
      ok = repo.addPayment(p).has_value();
    } else {
      SupplierRepo::PaymentEdit e;
      e.paymentId = *args_.paymentId;
      e.actorUserId = *user;
      e.amountPaisa = amount;
      e.legs = legs;
      e.method = trimmedOrNone(method_->text());
      e.note = trimmedOrNone(note_->text());
      e.date = date_;
      e.photoUrl = resolveSupplierPhoto(photo_);
      e.walletId = walletId;
      e.legNote = legNote;
      e.supplierPartyId = std::optional<QString>(args_.supplierId);
      // When the reasons are on show the kind is worked out as for money in, even if a stored
      // bonus was loaded with another direction. Without them the direction on the form is stored
      // as it is.
      if (reasonRowShown_) {
        const SupplierPayKind kind = supplierPayKind(QStringLiteral("in"), reason_);
        e.direction = kind.direction;
        e.reason = kind.reason;
      } else {
        e.direction = direction_;
      }
      ok = repo.editPayment(e);
    }
    // The repository refuses by its answer and not by throwing. The cause is looked up afterwards
    // from the payment, the supplier and the accounts involved, so the message can name it, and
    // the form stays open with its input.
    if (!ok) {
      saving_ = false;
      scheduleRender();
      AppDb& db = container_->read(dbProvider);
      QStringList walletIds;
      if (legs)
        for (const WalletLeg& leg : *legs) walletIds << leg.walletId;
      showSnack(this, supplierPayRefusalText(s, supplierPayRefusal(db, args_.paymentId, args_.supplierId, walletIds)), error);
      return;
    }
  } catch (const std::exception& e) {
    saving_ = false;
    scheduleRender();
    showRefusalOrFailure(this, e, QStringLiteral("supplier payment save"));  // the form stays as it was
    return;
  }
  // The page closes with true as its result, which tells whoever opened it that a payment was
  // saved.
  closeWalletPage(this, QVariant(true));
}

// Rebuilds the chips only when something they show has changed. Visibility, reason, language and
// brightness form the key, such as 1, "bonus_cut", the language and the theme joined by bars;
// typing an amount leaves it equal and the chips in place. Anything new that the chips depend on
// must be added to the key.
void SupplierPayScreen::renderReasons(const Strings& s) {
  const bool show = reasonRowShown_ || direction_ == u"in" || reason_ == u"bonus_cut";
  reasons_->setVisible(show);
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(show).arg(reason_.value_or(QStringLiteral("-"))).arg(appLanguageName(s.language())).arg(int(sky().brightness));
  if (key == reasonsShown_) return;
  reasonsShown_ = key;
  while (QLayoutItem* item = reasonsLayout_->takeAt(0)) {
    // Deleted later and not at once, because a rebuild can follow from a click on one of these
    // chips.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  if (!show) return;
  // The chips' callbacks hold a guarded pointer and do nothing once the screen is gone.
  QPointer<SupplierPayScreen> self(this);
  const auto heading = [&](const QString& text) {
    auto* l = new QLabel(text, reasons_);
    payInk(l, sky().ink, 13.5, 700);
    reasonsLayout_->addWidget(l);
  };
  const QString reason = reason_.value_or(QString());
  const bool bonus = reason.startsWith(u"bonus");
  heading(keyedText(s, "supReceiveWhy", "Why did money come?"));
  auto* flow = new ChipFlow(reasons_);
  // A refund is kept as no reason at all, so this chip is the selected one whenever the reason is
  // none.
  flow->add(new FilterChip(s[Txt::refund], !reason_, [self] {
    if (self) self->setReason(std::nullopt);
  }, {}, QStringLiteral("supReason_refund")));
  flow->add(new FilterChip(keyedText(s, "supBonus", "Bonus"), bonus, [self] {
    // Acts only when no reason is set. With "bonus_cut" already chosen, tapping Bonus again keeps
    // that answer instead of putting it back to plain "bonus".
    if (self && !self->reason_) self->setReason(QStringLiteral("bonus"));
  }, {}, QStringLiteral("supReason_bonus")));
  reasonsLayout_->addWidget(flow);
  // The second question, whether to cut the bonus from the balance, is asked only for a bonus; its
  // chips switch between "bonus" and "bonus_cut".
  if (!bonus) return;
  heading(keyedText(s, "supBonusCutQ", "Cut this from what you have to pay?"));
  auto* cut = new ChipFlow(reasons_);
  cut->add(new FilterChip(keyedText(s, "supBonusCutNo", "No \u2014 pay the same"), reason == u"bonus", [self] {
    if (self) self->setReason(QStringLiteral("bonus"));
  }, {}, QStringLiteral("supBonusCut_no")));
  cut->add(new FilterChip(keyedText(s, "supBonusCutYes", "Yes \u2014 pay less"), reason == u"bonus_cut", [self] {
    if (self) self->setReason(QStringLiteral("bonus_cut"));
  }, {}, QStringLiteral("supBonusCut_yes")));
  reasonsLayout_->addWidget(cut);
  auto* hint = new QLabel(reason == u"bonus_cut" ? keyedText(s, "supBonusCutHint", "You will pay this much less")
                                                 : keyedText(s, "supBonusHint", "A bonus does not change what you have to pay"),
                          reasons_);
  hint->setObjectName(QStringLiteral("supBonusHintText"));
  hint->setWordWrap(true);
  payInk(hint, sky().muted, 12.5);
  reasonsLayout_->addWidget(hint);
}

// The card appears once the amount is above 0, as there is nothing to divide before that, and
// stays hidden for a bonus cut. The note about a missing account follows the same rule, so it does
// not show alone.
void SupplierPayScreen::renderCard(const Strings& s) {
  const qint64 amount = paisaFromText(amount_->text());
  const bool show = amount > 0 && reason_ != u"bonus_cut";
  cardHolder_->setVisible(show);
  noAccount_->setVisible(show && legsMissing_);
  noAccount_->setText(keyedText(s, "payNotRecorded", "This payment has no account saved \u2014 choose one."));
  payInk(noAccount_, money().negative, 13, 600);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // A card built earlier is only hidden here and keeps its last inputs; it receives fresh ones
  // when it is shown again.
  if (!show || !biz) return;
  PaymentSplitCardInputs in;
  in.businessId = *biz;
  fillPaymentInputsFrom(*container_, in);
  in.currency = currency();
  in.title = direction_ == u"in" ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom];
  in.totalPaisa = amount;
  in.value = split_;
  QPointer<SupplierPayScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = !saving_;
  in.paymentDefault = PaymentDefault::cash;
  in.errorText = splitError_;
  // The card can ask for a larger total. The answer is written to the amount field, which stays
  // the one source of the total, and the next render hands it back to the card.
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    self->amount_->setText(supplierRupeeText(paisa));
    self->amountError_.reset();
    self->scheduleRender();
  };
  in.picker = walletAccountPicker(*container_);
  // The card is made on first need and then only given new inputs, so it is not torn down on each
  // render while the user works in it.
  if (!card_) {
    card_ = new PaymentSplitCard(in, cardHolder_);
    card_->setObjectName(QStringLiteral("supPaySplit"));
    cardHolder_->layout()->addWidget(card_);
  } else {
    card_->setInputs(in);
  }
}

// Changes widgets from the members and does not write to the members that save() stores, so it can
// run any number of times. It is meant to be reached through scheduleRender() after a change.
void SupplierPayScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  const bool ok = allowed();
  scroll_->setVisible(ok);
  bar_->setTitle(args_.paymentId ? s[Txt::editPayment] : args_.receive ? s[Txt::moneyCameBack] : s[Txt::newPayment]);
  // Without permission the form is hidden, not emptied: what was typed is there again if access
  // returns while the page is open.
  if (!ok) {
    lock_.show(s[Txt::noAccessToThis]);
    return;
  }
  lock_.hide();
  const bool in = direction_ == u"in";
  // One colour for the direction, shared by the switch, the amount and the save button, so all
  // three turn together.
  const QColor ink = in ? money().positive : money().negative;
  const QString cur = currency();
  switch_->setVisible(!directionHidden_);
  switch_->setColors(ink, Qt::white);
  amount_->setCurrency(cur);
  amount_->setColor(ink);
  amountErrorLabel_->setVisible(amountError_.has_value());
  amountErrorLabel_->setText(amountError());
  payInk(amountErrorLabel_, money().negative, 12.5, 600);
  const qint64 amount = paisaFromText(amount_->text());
  // Only a new payment going out offers to pay the full balance and foretells what will be left;
  // an edit and money coming in show neither.
  const bool fresh = !args_.paymentId && !in;
  payFull_->setVisible(fresh && owed_ > 0);
  payFull_->setText(fill(s[Txt::payFullX], {{QStringLiteral("{x}"), formatPaisa(owed_, cur)}}));
  renderReasons(s);
  renderCard(s);
  const QString name = supplierName_.value_or(QString()).trimmed();
  supplierRow_->setSupplier(name);
  // While saving, the row gets an empty function, which makes it inert; pickSupplier() checks the
  // same flag itself.
  supplierRow_->setOnTap(saving_ ? std::function<void()>() : [this] { pickSupplier(); });
  dateTile_->setDate(date_);
  method_->setPlaceholderText(s[Txt::methodRefNo]);
  note_->setPlaceholderText(s[Txt::note]);
  supplierFieldMark(method_, QStringLiteral("round/tag"));
  supplierFieldMark(note_, QStringLiteral("outlined/edit_note"));
  photoRow_->setValues(keyedText(s, "payProofPhoto", "Proof photo"), keyedText(s, "movePhotoAdded", "Photo added"), photo_, !saving_);
  const bool hint = fresh && amount > 0 && owed_ > 0;
  remaining_->setVisible(hint);
  if (hint) {
    // With 500000 owed, paying 600000 leaves -100000, shown as an advance of 100000. Paying
    // exactly 500000 leaves 0 and uses the still owed wording, since only a negative rest is an
    // advance.
    const qint64 left = owed_ - amount;
    remaining_->setText(left < 0 ? fill(s[Txt::becomesXAdvance], {{QStringLiteral("{x}"), formatPaisa(-left, cur)}})
                                 : fill(s[Txt::xWillStillBeOwed], {{QStringLiteral("{x}"), formatPaisa(left, cur)}}));
    payInk(remaining_, t.muted, 13);
  }
  saveButton_->setFill(ink);
  saveButton_->setBusy(saving_);
  saveButton_->setEnabled(!saving_);
}

// A blank reference becomes none here. load() stores the photo text as it was read, so save()
// cleans it once more.
void SupplierPayScreen::setPhoto(const std::optional<QString>& photo) {
  photo_ = resolveSupplierPhoto(photo);
  scheduleRender();
}

// The balance is read again before rendering, so the button for the full amount and the line on
// what remains match the new supplier. None or a blank id puts the form back to the bazaar.
void SupplierPayScreen::chooseSupplier(const std::optional<QString>& partyId) {
  args_.supplierId = partyId && !partyId->trimmed().isEmpty() ? partyId : std::nullopt;
  refreshSupplier();
  scheduleRender();
}

void SupplierPayScreen::pickSupplier() {
  if (!container_ || saving_) return;
  spawn(
      [](QPointer<SupplierPayScreen> self, QPointer<ProviderContainer> c) -> QCoro::Task<> {
        if (!self || !c) co_return;
        auto picking = showStockSupplierPicker(self.data(), *c);
        const auto choice = co_await picking;
        // Closing the picker without choosing leaves the supplier alone. That differs from a
        // choice that carries no id, which chooseSupplier() takes as the bazaar.
        if (choice && self) self->chooseSupplier(choice->partyId);
      }(this, container_),
      this, QStringLiteral("supplier pay picker"));
}

// Staging needs a business to belong to, so nothing opens without an active one. The key is
// applied only if the form is still there when the photo is ready; an abandoned choice keeps the
// present photo.
void SupplierPayScreen::pickPhoto() {
  if (!container_ || saving_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  spawn(
      [](QPointer<SupplierPayScreen> self, QPointer<ProviderContainer> c, QString business) -> QCoro::Task<> {
        auto picking = pickSupplierPhoto(self.data(), c, business);
        const auto key = co_await picking;
        if (key && self) self->setPhoto(key);
      }(this, container_, *biz),
      this, QStringLiteral("supplier proof photo"));
}

void registerSupplierPayScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("SupplierPayScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    SupplierPayArgs a;
    const QString id = m.args.str(QStringLiteral("id"));
    // The bazaar can arrive as the id "bazaar" or as a flag. Both leave the supplier unset, so the
    // word is not looked up as a party id.
    if (!id.isEmpty() && id != u"bazaar" && !m.args.flag(QStringLiteral("bazaar"))) a.supplierId = id;
    a.paymentId = m.args.optStr(QStringLiteral("pid"));
    // The path's ending decides whether the form opens as money in; without a route it opens as
    // money out.
    a.receive = m.route && m.route->path.endsWith(u"/receive");
    a.billId = m.args.optStr(QStringLiteral("bill"));
    a.date = m.args.date(QStringLiteral("date"));
    auto* screen = new SupplierPayScreen(c, a, parent);
    const Strings& s = *c.read(stringsProvider);
    // The guard's question runs later than this function, so it holds a guarded pointer and asks
    // nothing once the screen is gone.
    QPointer<SupplierPayScreen> guarded = screen;
    // A new payment asks before a typed amount is lost; an edit leaves without asking.
    auto* guard = new DiscardGuard(
        !a.paymentId.has_value(), [guarded] { return guarded && !guarded->amountField()->text().trimmed().isEmpty(); }, screen, s[Txt::discardQ],
        s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
    guard->setObjectName(QStringLiteral("SupplierPayGuard"));
    // The guard wraps the screen and is what the router gets as the page, so leaving passes
    // through its question first.
    return guard;
  });
}

}  // namespace qirvane
