/*
 * Drives the page that records a new expense or edits a stored one. Two watches feed it: the
 * business's categories, and for an edit the expense row, whose first usable answer fills the
 * fields. Field callbacks, pickers and watches change members and then ask for a draw, and
 * render() pushes those members back into the widgets. save() checks the input, resolves the
 * payment split into wallet legs, writes through the expense repo, remembers the account and
 * category for the next form and closes the page. The flags saving_, saved_, prefilled_ and
 * missing_ decide which of these steps may still run.
 */
#include "features/expenses/expense_form_screen.h"
#include "core/nav/page_in_focus.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/expense_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_controls.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/expenses/expense_template_screens.h"
#include "features/common/money/account_picker_sheet.h"
#include "features/common/money/payment_split_card.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using db::Expense;
using db::ExpenseCategory;

namespace {
// Settings keys that tie one form to the next: save() writes them after a stored expense, and
// prefillAccount() and stickyPrefill() read them when a new form opens.
const QString kLastWallet = QStringLiteral("expense.lastWalletId");
const QString kLastCategory = QStringLiteral("expense.lastCategoryId");

// Starts hidden, so an untouched form shows no error; render() gives the label its colour and text
// and shows it while the matching entry in errors_ is set.
QLabel* errorLabel(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setFont(walletFont(12.5, 600));
  l->hide();
  return l;
}
}  // namespace

// An id wins over everything else: the remaining arguments are ignored for an edit, because the
// stored row supplies the values.
ExpenseFormArgs expenseFormArgsFrom(const QString& id, const RouteArgs& args) {
  ExpenseFormArgs a;
  if (!id.isEmpty()) {
    a.id = id;
    return a;
  }
  const auto amount = args.integer(QStringLiteral("amount"));
  // Only a positive amount is taken over. With amount=0 or amount=-500 the field starts empty,
  // just as if no amount had been passed.
  if (amount && *amount > 0) a.amountPaisa = amount;
  a.categoryId = args.optStr(QStringLiteral("cat"));
  a.walletId = args.optStr(QStringLiteral("wallet"));
  a.date = args.date(QStringLiteral("date"));
  a.note = args.optStr(QStringLiteral("note"));
  return a;
}

// The initialisers for date_ and categoryId_ read args_, into which the parameter has already been
// moved, so args_ must stay declared before both of them in the class. Without a date argument the
// form starts at the current local time.
ExpenseFormScreen::ExpenseFormScreen(ProviderContainer& container, ExpenseFormArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)),
      biz_(container.read(activeBusinessIdProvider).value()),
      date_(args_.date ? args_.date->toLocalTime() : Clock::current().now().toLocalTime()),
      categoryId_(args_.categoryId) {
  setObjectName(QStringLiteral("ExpenseFormScreen"));
  const Strings& s = *container.read(stringsProvider);
  saveButton_ = new WalletSaveButton;
  saveButton_->setObjectName(QStringLiteral("expenseFormSave"));
  const ExpensePage page = buildExpensePage(this, QStringLiteral("expenseForm"), expenseFoot(this, saveButton_));
  bar_ = page.bar;
  message_ = page.message;
  scroll_ = page.scroll;
  templateButton_ = bar_->addAction(QStringLiteral("expenseFormTemplates"), QStringLiteral("outlined/bookmark_border"),
                                    s[Txt::usePrefilled]);
  connect(templateButton_, &QToolButton::clicked, this,
          [this] { spawn(pickTemplate(this), this, QStringLiteral("expense template")); });
  auto* body = new QWidget;
  body->setMaximumWidth(720);
  auto* bl = new QVBoxLayout(body);
  bl->setContentsMargins(16, 8, 16, 16);
  bl->setSpacing(12);
  // The pickers run as spawned coroutines, so the click returns at once and the page stays alive
  // to events while a sheet is open.
  dateTile_ = new WalletDateTile([this] { spawn(pickDateTask(this), this, QStringLiteral("expense date")); }, body);
  dateTile_->setObjectName(QStringLiteral("expenseFormDate"));
  bl->addWidget(dateTile_);
  amount_ = new WalletAmountField([this] { scheduleRender(); }, body);
  amount_->setObjectName(QStringLiteral("expenseFormAmount"));
  if (args_.amountPaisa) amount_->setText(expenseAmountText(*args_.amountPaisa));
  bl->addWidget(amount_);
  amountError_ = errorLabel(body, QStringLiteral("expenseFormAmountError"));
  bl->addWidget(amountError_);
  categoryTile_ = new ExpenseFormTile([this] { spawn(pickCategory(this), this, QStringLiteral("expense category")); },
                                      body);
  categoryTile_->setObjectName(QStringLiteral("expenseFormCategory"));
  bl->addWidget(categoryTile_);
  categoryError_ = errorLabel(body, QStringLiteral("expenseFormCategoryError"));
  bl->addWidget(categoryError_);
  // Stays empty until renderCard() first sees a positive amount and puts the split card into this
  // layout.
  cardHolder_ = new QWidget(body);
  auto* cl = new QVBoxLayout(cardHolder_);
  cl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(cardHolder_);
  note_ = new AutoDirectionField(body);
  note_->setObjectName(QStringLiteral("expenseFormNote"));
  if (args_.note) note_->setPlainText(*args_.note);
  connect(note_, &QPlainTextEdit::textChanged, this, [this] { scheduleRender(); });
  bl->addWidget(new ExpenseNoteBox(note_, body));
  bl->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body));
  connect(saveButton_, &QPushButton::clicked, this, &ExpenseFormScreen::save);

  redrawOnTextsAndRights(this, container);
  redrawOnExpensesSwitch(this, container);

  // Without an active business there is no category list to watch, and save() refuses to write as
  // well.
  if (biz_) {
    catWatch_ = container.read(expenseCategoryRepoProvider).watchCategories(*biz_);
    catWatch_->listen(this, [this](const QList<ExpenseCategory>& cats) {
      // The list has to be stored before stickyPrefill() runs, since that looks the remembered id
      // up in categories_. Only the first answer may preselect a category; a later one would
      // otherwise fill in a choice while the user is working on the form.
      categories_ = cats;
      const bool first = !categoriesLoaded_;
      categoriesLoaded_ = true;
      if (first && !args_.id) stickyPrefill();
      scheduleRender();
    });
  }
  if (args_.id) {
    rowWatch_ = container.read(expenseRepoProvider).watchExpense(*args_.id);
    rowWatch_->listen(this, [this](const std::optional<Expense>& row) {
      loaded_ = true;
      // Judged again on each answer, so an expense that is trashed while the form is open turns
      // the page to its deleted message, and one that comes back shows the form again.
      missing_ = !row || row->deletedAt().has_value();
      // The row fills the fields once. Later answers from the watch leave them alone, or a change
      // made elsewhere would overwrite what is being typed.
      if (!missing_ && !prefilled_) prefill(*row);
      scheduleRender();
    });
  } else {
    // Only a new expense takes defaults, offers templates and puts the cursor in the amount; an
    // edit gets its values from prefill().
    prefillAccount();
    loadTemplates();
    focusWhenPageIn(amount_->edit());
  }
  scheduleRender();
}

ExpenseFormScreen::~ExpenseFormScreen() = default;

bool ExpenseFormScreen::perm(const char* key) const { return expensePerm(container_, key); }

// The expenses switch and both rights are needed. It is evaluated afresh on each call, so render()
// and save() notice a right that was withdrawn while the page was open.
bool ExpenseFormScreen::allowed() const {
  return expensesOn(container_) && perm("view_expenses") && perm("manage_expenses");
}

QString ExpenseFormScreen::currency() const {
  return container_ ? walletCurrencyOf(container_->read(dbProvider), biz_) : QStringLiteral("PKR");
}

// Returns a pointer into categories_, valid only until the watch replaces that list, so use it at
// once and don't store it or carry it across a co_await. Null means no id was given or the list
// has no such category, which includes the time before the first answer.
const ExpenseCategory* ExpenseFormScreen::category(const std::optional<QString>& id) const {
  if (!id) return nullptr;
  for (const auto& c : categories_)
    if (c.id() == *id) return &c;
  return nullptr;
}

// The DiscardGuard asks this before the page is left. It is judged from the amount and note texts,
// together with whether the expense is new and whether a save is running or done.
bool ExpenseFormScreen::dirty() const {
  return expenseFormDirty(!args_.id, saving_ || saved_, amount_->text(), note_->toPlainText());
}

// Asks whether the form part would be visible if the screen were, so the answer also holds before
// the page itself is on display.
bool ExpenseFormScreen::formShown() const { return scroll_->isVisibleTo(const_cast<ExpenseFormScreen*>(this)); }

QString ExpenseFormScreen::title() const { return bar_->title(); }

// Fills the form from a stored expense and keeps that row and its legs as the baseline that save()
// hands to the repo for comparison. Runs on the first row answer, and again when a save finds that
// the expense changed meanwhile; that second run replaces typed values and baseline together.
void ExpenseFormScreen::prefill(const Expense& e) {
  prefilled_ = true;
  amount_->setText(expenseAmountText(e.amountPaisa()));
  note_->setPlainText(e.note().value_or(QString()));
  date_ = e.expenseDate().toLocalTime();
  categoryId_ = e.categoryId();
  paidBy_ = e.paidBy();
  photoUrl_ = e.photoUrl();
  status_ = e.status();
  dueDate_ = e.dueDate();
  loadedRow_ = e;
  // Cleared before the early return, so a due expense never carries legs from an earlier fill.
  loadedLegs_ = std::nullopt;
  if (status_ == u"due" || !container_) return;
  loadedLegs_ = container_->read(expenseRepoProvider).paidLegs(e.id());
  const PaymentSplit legs = hydrateSplit(*container_, e.walletId(), QStringLiteral("expense"), e.id());
  // An expense for which no legs can be restored keeps the split the form already has.
  if (!legs.legs.isEmpty()) split_ = legs;
}

// Picks the account a new expense starts with. The route's wallet takes precedence over the
// remembered one, and if it turns out unusable the remembered one is not tried instead.
void ExpenseFormScreen::prefillAccount() {
  if (!container_ || !biz_) return;
  AppDb& db = container_->read(dbProvider);
  const std::optional<QString> walletId = args_.walletId ? args_.walletId : db.getSetting(kLastWallet);
  std::optional<db::Wallet> wallet;
  if (walletId) wallet = container_->read(walletRepoProvider).getWallet(*walletId);
  if (!split_.legs.isEmpty()) return;
  // A remembered wallet may since have been archived, deleted or belong to another business. In
  // those cases the split gets one blank leg, so the user has to choose an account.
  if (wallet && !wallet->isArchived() && !wallet->deletedAt() && wallet->businessId() == *biz_) {
    split_.legs = {legForWallet(*wallet, cashChipIdOnce(*container_, *biz_))};
  } else {
    split_.legs = {PaymentLeg{}};
  }
}

// Needs the category list, hence the call from the first watch answer and not from the
// constructor. A category that came with the route or was already picked stays, and a remembered
// one that is now hidden or gone leaves the field empty.
void ExpenseFormScreen::stickyPrefill() {
  if (categoryId_ || !container_) return;
  const auto last = container_->read(dbProvider).getSetting(kLastCategory);
  if (!last) return;
  const ExpenseCategory* c = category(*last);
  if (c && !c->hidden()) categoryId_ = c->id();
}

// Called once, from the constructor, so the templates are those that existed when the form opened.
void ExpenseFormScreen::loadTemplates() {
  if (!container_) return;
  templates_ = loadExpenseTemplates(container_->read(dbProvider), container_->read(userPrefsProvider), biz_);
}

void ExpenseFormScreen::setCategory(const std::optional<QString>& id) {
  categoryId_ = id;
  scheduleRender();
}

void ExpenseFormScreen::setSplit(const PaymentSplit& split) {
  split_ = split;
  // The message belonged to the old split; the new one is judged at the next save.
  errors_.split.reset();
  scheduleRender();
}

void ExpenseFormScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

// Applies only what the template really holds. One with amount 0, no note and a category fills in
// the category and leaves the typed amount and note as they are; the date is never touched.
void ExpenseFormScreen::useTemplate(const ExpenseTemplate& t) {
  if (!container_) return;
  if (t.amountPaisa > 0) amount_->setText(expenseAmountText(t.amountPaisa));
  if (t.categoryId) {
    const ExpenseCategory* c = category(t.categoryId);
    if (c && !c->hidden()) categoryId_ = c->id();
  }
  if (t.walletId && biz_) {
    // While the wallets are still loading or have failed, the list is empty and the current split
    // stays.
    const QList<db::Wallet> wallets = container_->read(walletsProvider).value().valueOr({});
    for (const auto& w : wallets)
      if (w.id() == *t.walletId && !w.isArchived()) {
        // Replaces the whole split with a single leg, even if several accounts had been chosen
        // before.
        split_.legs = {legForWallet(w, cashChipIdOnce(*container_, *biz_))};
        break;
      }
  }
  if (t.note && !t.note->trimmed().isEmpty()) note_->setPlainText(t.note->trimmed());
  scheduleRender();
}

// Static with a QPointer because the screen can be destroyed while the sheet is open: after the
// co_await, self must be tested again before any member is used. The other two pickers follow the
// same pattern.
QCoro::Task<> ExpenseFormScreen::pickCategory(QPointer<ExpenseFormScreen> self) {
  if (!self || !self->container_) co_return;
  auto picking = showExpenseCategoryPicker(self, self->perm("view_personal_expenses"), self->categories_,
                                           self->categoryId_, self->perm("manage_expense_categories"));
  const auto id = co_await picking;
  if (!self || !id) co_return;
  self->setCategory(*id);
}

QCoro::Task<> ExpenseFormScreen::pickDateTask(QPointer<ExpenseFormScreen> self) {
  const QDate today = Clock::current().now().toLocalTime().date();
  // The range runs from 1 January 2000 to 1 January five years ahead; on any day in 2024 the last
  // choice is 1 January 2029.
  auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
  const auto day = co_await picking;
  if (!self || !day) co_return;
  self->setDate(withDay(self->date_, *day));
}

QCoro::Task<> ExpenseFormScreen::pickTemplate(QPointer<ExpenseFormScreen> self) {
  // With no templates nothing opens; render() hides the button in that case too.
  if (!self || self->templates_.isEmpty()) co_return;
  auto picking = showExpenseTemplatePicker(self, self->currency(), self->templates_);
  const std::optional<ExpenseTemplate> t = co_await picking;
  if (self && t) self->useTemplate(*t);
}

// Scheduling first makes sure a draw is pending when renderNow() runs. save() relies on this to
// bring saving_ and errors_ into the widgets before it goes on.
void ExpenseFormScreen::redraw() {
  scheduleRender();
  renderNow();
}

// Each failing path after saving_ is set must lower it again, or the form stays busy and refuses
// further saves. saved_ is never lowered, so one form stores its expense at most once.
void ExpenseFormScreen::save() {
  if (saving_ || saved_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  // The right went while the form was open: nothing is written and what was typed stays.
  if (!allowed()) return showSnack(this, s[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
  const qint64 paisa = paisaFromText(amount_->text());
  const QString cur = currency();
  // Only an edit can be due. Such an expense has not been paid from an account, so the split is
  // neither resolved nor written below.
  const bool due = args_.id && status_ == u"due";
  errors_ = checkExpenseForm(s, paisa, categoryId_.has_value(), due, split_, cur);
  if (errors_.any()) return redraw();
  const auto user = currentUserId();
  if (!biz_ || !user) return redraw();
  // Raised before the repo is touched: a second call returns at the top, and the redraw disables
  // the note and the split card and marks the button busy.
  saving_ = true;
  redraw();
  // Declared outside the try because the primary leg is still needed after the write, when the
  // last account is remembered.
  std::optional<QList<WalletLeg>> legs;
  const SnackOptions error{std::nullopt, true, {}};
  try {
    if (!due) {
      legs = resolveSplitLegs(*container_, *user, *biz_, split_, paisa);
      // The split can pass the form check and still not resolve to a leg; this is then shown at
      // the split card and nothing is written.
      if (!legs || legs->isEmpty()) {
        saving_ = false;
        errors_.split = s[Txt::choosePaidFrom];
        return redraw();
      }
    }
    const ExpenseCategory* cat = category(categoryId_);
    const std::optional<QString> label = cat ? std::optional<QString>(expCatLabel(s, *cat)) : std::nullopt;
    const QString noteText = note_->toPlainText().trimmed();
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    // The wallet legs always get the best text there is. With an empty note and a category
    // labelled Fuel the legs carry "Fuel", while the expense's own note stays unset.
    const std::optional<QString> legNote = note ? note : label;
    // The approval request reads in the business's own currency.
    const QString summary = expenseApprovalSummary(paisa, cur, label);
    ExpenseRepo& repo = container_->read(expenseRepoProvider);
    bool ok = false;
    if (!args_.id) {
      ok = repo.add(*user, paisa, *biz_, categoryId_, date_, legNote, legs, note, std::nullopt, summary).has_value();
    } else {
      ExpenseEdit e;
      e.amountPaisa = paisa;
      e.categoryId = categoryId_;
      // A due expense keeps its due date and goes without legs; a paid one is the reverse. paidBy_
      // and photoUrl_ have no field on this page and go back exactly as they were loaded.
      e.dueDate = due ? dueDate_ : std::nullopt;
      e.expenseDate = date_;
      e.legs = due ? std::nullopt : legs;
      e.note = note;
      e.paidBy = paidBy_;
      e.photoUrl = photoUrl_;
      e.status = due ? QStringLiteral("due") : QStringLiteral("paid");
      e.legNote = legNote;
      e.summary = summary;
      // Only what was changed here is written; a field changed here and elsewhere meanwhile
      // is not saved, and the form shows the expense as it now stands.
      e.asLoaded = loadedRow_;
      e.legsAsLoaded = loadedLegs_;
      try {
        ok = repo.edit(*args_.id, *user, e);
      } catch (const ChangedMeanwhile&) {
        // Refilling also renews loadedRow_ and loadedLegs_, so the next save is compared with the
        // current row and not refused again for the same change. The rethrow lets the outer
        // handler lower saving_ and tell the user.
        if (const auto now = repo.get(*args_.id); now && !now->deletedAt()) prefill(*now);
        throw;
      }
    }
    if (!ok) {
      saving_ = false;
      redraw();
      // An edited expense that went meanwhile is named as such; otherwise an account of
      // the split is gone.
      bool gone = false;
      if (args_.id) {
        const auto row = repo.get(*args_.id);
        gone = !row || row->deletedAt().has_value();
      }
      showSnack(this, gone ? s[Txt::expenseWasDeleted] : s[Txt::expPaidFromDeletedAccount], error);
      return;
    }
  } catch (const std::exception& e) {
    saving_ = false;
    redraw();
    showRefusalOrFailure(this, e, QStringLiteral("expense save"));
    return;
  }
  // The expense is stored: a device that cannot remember its last account and category
  // only starts the next form empty.
  AppDb& db = container_->read(dbProvider);
  try {
    // A due expense has no legs, so saving one leaves the remembered account unchanged.
    if (legs) {
      if (const auto primary = primaryLegId(*legs)) db.setSetting(kLastWallet, *primary);
    }
    if (categoryId_) db.setSetting(kLastCategory, *categoryId_);
  } catch (const std::exception& e) {
    qWarning().noquote() << "expense form: last account and category not remembered:" << e.what();
  }
  // Set before the page closes, because the guard's callback asks dirty(), which takes saved_ into
  // account.
  saved_ = true;
  requestSync(*container_, this);
  closeWalletPage(this);
}

// Shows the split card once the amount is above zero, since there is nothing to divide before
// that. Clearing the amount only hides the card: split_ survives and is back when an amount is
// typed again.
void ExpenseFormScreen::renderCard() {
  const Strings& s = *container_->read(stringsProvider);
  const bool show = paisaFromText(amount_->text()) > 0;
  cardHolder_->setVisible(show);
  if (!show || !biz_) return;
  PaymentSplitCardInputs in;
  in.businessId = *biz_;
  fillPaymentInputsFrom(*container_, in);
  in.currency = currency();
  in.title = s[Txt::paidFrom];
  in.totalPaisa = paisaFromText(amount_->text());
  in.value = split_;
  QPointer<ExpenseFormScreen> self(this);
  in.onChanged = [self](const PaymentSplit& split) {
    if (self) self->setSplit(split);
  };
  in.enabled = !saving_;
  in.allowSplit = true;
  in.paymentDefault = PaymentDefault::sticky;
  in.errorText = errors_.split;
  // Lets the card raise the expense's total. The amount field is rewritten and its error dropped,
  // and the next draw passes the new total back to the card through totalPaisa.
  in.onRaiseTotal = [self](qint64 paisa) {
    if (!self) return;
    self->amount_->setText(rupeesFromPaisa(paisa));
    self->errors_.amount.reset();
    self->scheduleRender();
  };
  in.picker = walletAccountPicker(*container_);
  // Created once and afterwards only given new inputs, so the same widget lives on through the
  // redraws that each typed digit causes.
  if (!card_) {
    card_ = new PaymentSplitCard(in, cardHolder_);
    card_->setObjectName(QStringLiteral("expenseFormSplit"));
    cardHolder_->layout()->addWidget(card_);
  } else {
    card_->setInputs(in);
  }
}

// Chooses between three pages: no access, an edit that is still loading or whose expense is gone,
// and the form itself. Everything is derived from the members, so it can run at any time and in
// any number.
void ExpenseFormScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  paintCanvas(this);
  bar_->retheme();
  setMutedText(message_);
  bool showForm = false;
  setExpenseLocked(message_, !allowed());
  // Loading means an allowed edit whose row watch has not answered yet; a new expense never waits
  // here.
  setExpenseLoading(message_, allowed() && args_.id && !prefilled_ && !loaded_ && !missing_);
  if (!allowed()) {
    bar_->setTitle(s[Txt::newExpense]);
    message_->setText(s[Txt::noAccessToThis]);
  } else if (args_.id && ((!prefilled_ && !loaded_) || missing_)) {
    // Also after the prefill: an expense trashed meanwhile turns the page to its deleted
    // body, and what was typed stays in the fields.
    bar_->setTitle(s[Txt::editExpense]);
    message_->setText(missing_ ? s[Txt::expenseWasDeleted] : QString());
  } else {
    showForm = true;
    bar_->setTitle(args_.id ? s[Txt::editExpense] : s[Txt::newExpense]);
  }
  message_->setVisible(!showForm);
  scroll_->setVisible(showForm);
  saveButton_->setVisible(showForm);
  templateButton_->setVisible(showForm && !args_.id && !templates_.isEmpty());
  // The fields are left as they are behind the message, so typed text reappears if the form is
  // shown again.
  if (!showForm) return;

  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  dateTile_->setShowToday(true);
  amount_->retranslate();
  amount_->setCurrency(currency());
  amount_->setColor(m.negative);
  // An unset error hides its label, so resetting an entry in errors_ and drawing again is enough
  // to remove the message.
  for (auto [label, text] : {std::pair{amountError_, errors_.amount}, std::pair{categoryError_, errors_.category}}) {
    QPalette ep = label->palette();
    ep.setColor(QPalette::WindowText, m.negative);
    label->setPalette(ep);
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
  }
  // A categoryId_ that is not in categories_, for instance before the list has arrived, draws like
  // no choice at all, though the id itself is kept.
  const ExpenseCategory* cat = category(categoryId_);
  const ExpenseCategory* parent = cat && cat->parentId() ? category(cat->parentId()) : nullptr;
  const QString caption = textOr(s.extraTexts(), QStringLiteral("category"), QStringLiteral("Category"));
  if (cat)
    categoryTile_->setContent(expCatIconOf(cat->icon()), expCatColor(*cat), caption,
                              expCatPathLabel(s, *cat, parent));
  else
    categoryTile_->setContent(QStringLiteral("outlined/category"), t.muted, caption, std::nullopt);
  renderCard();
  note_->setPlaceholderText(s[Txt::addNote]);
  note_->setEnabled(!saving_);
  saveButton_->setLabel(std::nullopt);
  saveButton_->setFill(t.brand);
  saveButton_->setBusy(saving_);
}

// The route yields the DiscardGuard, not the screen, so leaving with unsaved input asks first. The
// guard's callback holds the screen through a QPointer and reports nothing to lose once the screen
// is gone.
void registerExpenseFormScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ExpenseFormScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   auto* screen = new ExpenseFormScreen(c, expenseFormArgsFrom(m.args.str(QStringLiteral("id")), m.args),
                                                        parent);
                   const Strings& s = *c.read(stringsProvider);
                   QPointer<ExpenseFormScreen> guarded = screen;
                   auto* guard = new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], s[Txt::cancel], parent);
                   guard->setObjectName(QStringLiteral("ExpenseFormGuard"));
                   return guard;
                 });
}

}  // namespace qirvane
