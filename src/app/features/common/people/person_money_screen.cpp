/*
 * Runs the add and edit form of one ledger line, from first fill to handing the finished line to
 * `write`. The order is construct, `build`, then `start`: the first makes just the bar, the second
 * the remaining controls, the third fills them. The current kind is the centre of the state:
 * direction, title, visible controls and the way the amount is checked are worked out from it.
 * Controls change the state and schedule a render, which reads `state()` afresh and updates them.
 * `saving_` locks direction, kind and a second save while a line is being written.
 */
#include "features/common/people/person_money_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/l10n/strings.h"
#include "core/providers/provider_container.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/money/money_form_base.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/wallet_controls.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

namespace {
// Joins the two parts into one text key: prefix "staff" with "BtnGave" looks up "staffBtnGave".
// The joined bytes live until the call returns, which is as long as the pointer is used.
QString prefixed(const Strings& s, const char* prefix, const char* key, const char* fallback) {
  return keyedText(s, (QByteArray(prefix) + key).constData(), fallback);
}
}  // namespace

PersonMoneyScreen::PersonMoneyScreen(ProviderContainer& container, const QString& objectName, int kind, bool editing,
                                     PersonMoneyWords words, QWidget* parent)
    : Screen(parent), container_(&container), words_(std::move(words)), kind_(kind), editing_(editing) {
  setObjectName(objectName);
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
}

PersonMoneyScreen::~PersonMoneyScreen() = default;

void PersonMoneyScreen::build(QWidget* lock, const PersonMoneySetup& setup) {
  const Strings& s = *container_->read(stringsProvider);
  const QString prefix = QString::fromLatin1(words_.prefix);
  lock_ = lock;
  body_ = new QWidget;
  // Controls stand in the order they are added to this column, and the form base adds its own when
  // constructed, so moving a block below moves it on the page. The note goes last because it
  // brings the stretch.
  auto* bl = personMoneyColumn(body_, 14);

  switch_ = new MoneyDirectionSwitch(
      isIn(), [this](bool in) { setDirection(in); }, prefixed(s, words_.prefix, "BtnReceived", "Received"),
      prefixed(s, words_.prefix, "BtnGave", "Gave"), money().negative, Qt::white, body_);
  switch_->setObjectName(prefix + QStringLiteral("MoneyDirection"));
  switch_->setShape(setup.switchShape);
  bl->addWidget(switch_);

  QList<std::pair<int, QString>> kinds;
  for (const int k : setup.kinds) kinds.append({k, words_.key(k)});
  chips_ = new PersonKindChips(prefix + QStringLiteral("Chip_"), kinds, [this](int k) { pickKind(k); }, body_);
  bl->addWidget(chips_);

  const QString money = prefix + QStringLiteral("Money");
  who_ = new PersonNoAccountCard(setup.personName, money, body_);
  bl->addWidget(who_);

  dateTile_ = new WalletDateTile(
      [this, what = setup.dayWhat] {
        // Only the day is replaced and the time of day is kept: a line at 14:30 on the 3rd moved
        // to the 1st stands at 14:30 on the 1st.
        pickPersonMoneyDay(this, date_.date(), [this](QDate d) { setDate(QDateTime(d, date_.time())); }, what);
      },
      body_);
  dateTile_->setObjectName(money + QStringLiteral("Date"));
  bl->addWidget(dateTile_);

  MoneyFormRules rules;
  rules.tie = MoneyTieRule::earlierLeg;
  rules.refusal = setup.refusal;
  rules.lastWalletSetting = setup.lastWalletSetting;
  rules.namePrefix = money;
  form_ = new MoneyFormBase(*container_, rules, body_, bl, [this] { scheduleRender(); });
  note_ = addPersonMoneyNote(body_, bl, money + QStringLiteral("Note"), [this] { scheduleRender(); });

  const PersonMoneyPage page = buildPersonMoneyPage(this, bar_, lock_, body_, money + QStringLiteral("Save"));
  scroll_ = page.scroll;
  save_ = page.save;
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

// Call after `build`, since it writes into the controls. `hydrate` runs when the stored date, note
// and amount are already in place, and must be callable when `stored` is given.
void PersonMoneyScreen::start(const std::optional<PersonMoneyStored>& stored, const std::function<void()>& hydrate) {
  if (stored) {
    date_ = stored->date.toLocalTime();
    note_->setText(stored->note);
    form_->setAmountText(personSignedAmountText(stored->amountPaisa));
    hydrate();
  } else {
    date_ = Clock::current().now().toLocalTime();
    // A kind that moves no money has no account to fill in beforehand.
    if (isMoney()) form_->prefillAccount();
    focusWhenPageIn(form_->amountField()->edit());
  }
  // Set after both branches, so the switch follows the kind as it stands once `hydrate` has run.
  switch_->setReceived(isIn());
  scheduleRender();
}

void PersonMoneyScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

void PersonMoneyScreen::setNote(const QString& text) { note_->setText(text); }

// Decides whether leaving should ask first. Editing an existing line never counts, nor does a form
// being saved, so closing after a save raises no question. On a new line only the amount and the
// note count; spaces alone, or a changed date, kind or account, do not.
bool PersonMoneyScreen::dirty() const {
  if (editing_ || saving_) return false;
  return !form_->amountText().trimmed().isEmpty() || !note_->text().trimmed().isEmpty();
}

bool PersonMoneyScreen::isMoney() const { return words_.direction(words_.key(kind_)).has_value(); }

// A kind without a direction compares unequal to "in", so it counts as not incoming; check
// `isMoney` first where that difference matters.
bool PersonMoneyScreen::isIn() const { return words_.direction(words_.key(kind_)) == u"in"; }

void PersonMoneyScreen::setDirection(bool in) {
  if (saving_ || !isMoney() || in == isIn()) return;
  // The old kind belongs to the other direction, so the first one offered for the new direction
  // takes over. `offered` must therefore give at least one kind for each direction.
  kind_ = words_.offered(in).first();
  form_->setSplitError(std::nullopt);
  switch_->setReceived(in);
  scheduleRender();
}

// Both the current and the new kind must have a direction, so a tap cannot turn a money line into
// one without an account or the reverse. Picking a kind may also change the direction, hence the
// switch is set again.
void PersonMoneyScreen::pickKind(int kind) {
  if (saving_ || !isMoney() || !words_.direction(words_.key(kind))) return;
  kind_ = kind;
  // The split message was about the choice just left, so it is cleared with it.
  form_->setSplitError(std::nullopt);
  switch_->setReceived(isIn());
  scheduleRender();
}

void PersonMoneyScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  const PersonMoneyState st = state();
  lock_->setVisible(!st.shown);
  scroll_->setVisible(st.shown);
  save_->setVisible(st.shown);
  const QString kindKey = words_.key(kind_);
  const bool moneyKind = isMoney();
  const bool in = isIn();
  const char* p = words_.prefix;
  if (moneyKind)
    bar_->setTitle(in ? prefixed(s, p, "BtnReceived", "Received") : prefixed(s, p, "BtnGave", "Gave"));
  else
    bar_->setTitle(words_.label(s, kindKey));
  // The title is already set by now, so the locked page still names itself; the hidden controls
  // below are not updated.
  if (!st.shown) return renderLock(s);

  switch_->setVisible(moneyKind);
  switch_->setColors(st.fill, st.onFill);
  chips_->setVisible(moneyKind);
  who_->setVisible(!moneyKind);
  if (moneyKind) {
    PersonKindChips::Look look;
    look.caption = prefixed(s, p, "WhatFor", "What for?");
    look.sub = words_.sub(s, kindKey);
    look.offered = words_.offered(in);
    look.current = kind_;
    look.colour = st.fill;
    look.enabled = !saving_;
    // Holding the strings by reference is fine here because `look` is used within this render and
    // is not kept by the chips.
    look.label = [this, &s](int k) { return words_.category(s, k); };
    look.icon = [this](int k) { return words_.icon(words_.key(k)); };
    chips_->render(look);
  } else {
    who_->render(words_.sub(s, kindKey), prefixed(s, p, "NoAccountWhy", "This does not touch Cash & Bank"), st.fill,
                 words_.icon(kindKey));
  }
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  form_->render(in ? s[Txt::moneyReceivedIn] : s[Txt::paidFrom], st.currency, st.fill, !saving_,
                PaymentDefault::sticky);
  renderAmountHints();
  // The account card stands only for kinds that move money.
  if (!moneyKind) form_->cardHolder()->setVisible(false);
  renderPersonMoneyFoot(note_, save_, s[Txt::addNote], st.fill, saving_);
}

void PersonMoneyScreen::save() {
  if (saving_ || !container_) return;
  const PersonMoneyState st = state();
  if (!st.shown) return;
  const Strings& s = *container_->read(stringsProvider);
  const std::optional<QString> biz = st.businessId;
  if (!biz) return;
  std::optional<qint64> amount;
  if (isMoney()) {
    // The checks go by the figure's size; the sign is put back after them.
    if (const auto size = form_->checkedAmount(s, st.currency))
      amount = st.keepSign && form_->amountText().trimmed().startsWith(QLatin1Char('-')) ? -*size : *size;
  } else {
    // Without an account the form's full check is passed over: earlier errors are cleared by hand,
    // and a zero is treated like an empty field and gets the same message.
    form_->clearErrors();
    amount = typedAmount();
    if (amount == 0) amount.reset();
    if (!amount) form_->setAmountError(s[Txt::writeTheAmount]);
  }
  if (!amount) return scheduleRender();
  // Set before anything is written and drawn at once, so the controls are already disabled when
  // the write begins.
  saving_ = true;
  renderNow();
  QPointer<PersonMoneyScreen> self(this);
  try {
    PersonMoneyWrite line{st.actor, *biz, *amount, {}, std::nullopt};
    if (isMoney()) {
      // The legs are resolved against the amount's size, while the line itself keeps the signed
      // figure. With no legs the save stops here and the form opens for input again.
      const auto legs = form_->resolveAndRemember(s, line.actor, *biz, *amount < 0 ? -*amount : *amount);
      if (!legs) {
        saving_ = false;
        return scheduleRender();
      }
      line.legs = *legs;
    }
    const QString note = note_->text().trimmed();
    // A note of spaces alone leaves the line's note unset instead of storing an empty text.
    if (!note.isEmpty()) line.note = note;
    // After a normal return `saving_` stays as `write` left it; the code here clears it just for
    // missing legs and for an exception.
    write(s, line);
  } catch (const std::exception& e) {
    // The screen may be gone by the time the failure arrives, so the guard is checked before any
    // member is touched.
    if (!self) return;
    saving_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("money line"));
  }
}

QWidget* PersonMoneyScreen::guarded(NavStack* stack, const QString& name) {
  const Strings& s = *container_->read(stringsProvider);
  const char* p = words_.prefix;
  const bool own = words_.ownDiscardTexts;
  QPointer<PersonMoneyScreen> self(this);
  auto* page = new DiscardGuard(
      !editing_, [self] { return self && self->dirty(); }, this,
      own ? prefixed(s, p, "DiscardQ", "Discard?") : s[Txt::discardQ],
      own ? prefixed(s, p, "LoseEntered", "You'll lose what you entered here.") : s[Txt::loseWhatEntered],
      own ? prefixed(s, p, "Discard", "Discard") : s[Txt::discard], s[Txt::cancel], stack);
  page->setObjectName(name);
  return page;
}

// The arguments are taken by value because the coroutine goes on after its caller has returned.
// Without a living context, a container or a navigation stack it answers false and `make` is not
// called.
QCoro::Task<bool> pushPersonMoneyForm(QPointer<QWidget> context, QString name,
                                      std::function<PersonMoneyScreen*(ProviderContainer&, NavStack*)> make) {
  if (!context) co_return false;
  ProviderContainer* c = providerContainerOf(context);
  NavStack* stack = NavStack::of(context);
  if (!c || !stack) co_return false;
  // For the name "Loan" the guard widget is called "LoanGuard" and the page is pushed as
  // "LoanScreen".
  QWidget* page = make(*c, stack)->guarded(stack, name + QStringLiteral("Guard"));
  auto pushing = pushPersonMoneyPage(stack, page, name + QStringLiteral("Screen"));
  co_return co_await pushing;
}

}  // namespace qirvane
