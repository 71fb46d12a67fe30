/*
 * Two forms that change what stands between the user and one person without touching Cash & Bank:
 * one corrects the balance to a wanted figure, the other writes off part or all of it. Both share
 * a base that builds the widgets, follows the person and their loan lines through providers, and
 * schedules a render on each change. Amounts are signed paisa: above zero the user will get money,
 * below zero the user will give it. A save validates, sets saving_, writes through the loan repo,
 * and then either closes the page with true or stays open with a message.
 */
#include "features/loans/loan_adjust_screens.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/l10n/language_notifier.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/route_table.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_form_base.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/loan_kit.h"
#include "features/common/money/loan_providers.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/people/person_money_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
const QColor kLoanFixBlue(0x03, 0x69, 0xA1);
// The colour goes in through the palette and is set again on each render, so a theme change
// reaches labels that already exist.
void loanAdjustInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
}  // namespace

// Explains why a correction would come to zero. For a new one the wanted figure is already the
// balance. For an edited one the balance without that row already equals the figure, so the row
// has no work left to do. The amount is printed without its sign, and the side word carries the
// direction: -50000 paisa shows as 500 rupees with the word for the giving side.
QString loanFixZeroMessage(const Strings& s, qint64 balance, const QString& currency, bool editing) {
  if (!editing) return loanText(s, "loanNothingToFix", "That is already the balance.");
  const QString m = balance == 0 ? loanText(s, "loanSettled", "Settled")
                                 : formatPaisa(balance < 0 ? -balance : balance, currency) + QStringLiteral(" (") +
                                       loanSideWord(s, balance) + QLatin1Char(')');
  return fill(loanText(s, "loanFixRemoveInstead",
                       "Delete this correction instead \u2014 without it the balance is already {m}."),
              {{QStringLiteral("{m}"), m}});
}

// Builds the part both forms share. Subclasses connect save_, fill or hide sideRow_, and set the
// captions and colours in their own render.
LoanAdjustBase::LoanAdjustBase(ProviderContainer& container, QString personId, QWidget* parent)
    : Screen(parent), container_(&container), personId_(std::move(personId)) {
  date_ = Clock::current().now().toLocalTime();
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  lock_ = loanLockLabel(this, QStringLiteral("loanAdjustLock"));
  body_ = new QWidget;
  body_->setMaximumWidth(720);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 8, 16, 16);
  bodyLayout_->setSpacing(10);
  card_ = new LoanPersonCard(body_);
  bodyLayout_->addWidget(card_);
  sideRow_ = new QWidget(body_);
  new QHBoxLayout(sideRow_);
  sideRow_->layout()->setContentsMargins(0, 0, 0, 0);
  bodyLayout_->addWidget(sideRow_);
  dateTile_ = new WalletDateTile([this] {
    // The page can close while the picker is open, so the coroutine holds a QPointer and checks it
    // after the wait. It comes in as a parameter because parameters are copied into the
    // coroutine's frame, while a lambda's captures are not.
    spawn([](QPointer<LoanAdjustBase> self) -> QCoro::Task<> {
      const QDate today = Clock::current().now().toLocalTime().date();
      auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
      const std::optional<QDate> d = co_await picking;
      // Only the day is replaced; the time of day stays as it was, so a line of 14:30 moved to
      // another date is still at 14:30.
      if (self && d) self->setDate(QDateTime(*d, self->date_.time()));
    }(this), this, QStringLiteral("loan adjust date"));
  }, body_);
  dateTile_->setObjectName(QStringLiteral("loanAdjustDate"));
  bodyLayout_->addWidget(dateTile_);
  amount_ = new WalletAmountField([this] {
    // A message speaks about the amount as it was at the last save, so typing takes it away.
    message_.reset();
    scheduleRender();
  }, body_);
  amount_->setObjectName(QStringLiteral("loanAdjustAmount"));
  bodyLayout_->addWidget(amount_);
  messageLabel_ = new QLabel(body_);
  messageLabel_->setObjectName(QStringLiteral("loanAdjustMessage"));
  messageLabel_->setWordWrap(true);
  bodyLayout_->addWidget(messageLabel_);
  auto* helpRow = new QHBoxLayout;
  helpRow->setContentsMargins(0, 0, 0, 0);
  helpRow->setSpacing(8);
  helpIcon_ = new QLabel(body_);
  helpIcon_->setObjectName(QStringLiteral("loanAdjustHelpIcon"));
  helpIcon_->setFixedSize(20, 20);
  helpIcon_->hide();
  help_ = new QLabel(body_);
  help_->setObjectName(QStringLiteral("loanAdjustHelp"));
  help_->setWordWrap(true);
  helpRow->addWidget(helpIcon_, 0, Qt::AlignTop);
  helpRow->addWidget(help_, 1);
  bodyLayout_->addLayout(helpRow);
  // One line, growing to a second for a longer reason (then it scrolls).
  note_ = newPersonNoteBox(body_);
  note_->setObjectName(QStringLiteral("loanAdjustNote"));
  bodyLayout_->addWidget(note_);
  bodyLayout_->addStretch(1);
  scroll_ = centredScroll(this, body_, QString());
  save_ = new WalletSaveButton(this);
  save_->setMinimumHeight(52);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The lock label and the form both stretch, but renderFrame shows just one of them at a time,
  // and that one fills the page.
  l->addWidget(lock_, 1);
  l->addWidget(scroll_, 1);
  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(16, 8, 16, 16);
  foot->addWidget(save_);
  l->addLayout(foot);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // A right given or withdrawn while the page is open switches it between the form and the lock
  // text.
  for (const Provider<bool>* p : {&canMoveLoanMoneyProvider, &canEditLoanMoneyProvider, &canWriteOffLoanProvider})
    container.listen(*p, this, [this](bool&) { scheduleRender(); });
  followLoanShopAndDay(container, this, [this] { scheduleRender(); }, {});  // the shop's currency
  container.listen(
      loanPersonProvider(personId_), this,
      [this](AsyncCell<std::optional<db::LoanPerson>>& cell) {
        // Without a value the last known person stays. personKnown_ tells "no answer yet" from
        // "answered, and there is no such person", which the lock text depends on.
        if (!cell.value().hasValue()) return;
        personKnown_ = true;
        person_ = cell.value().valueOr(std::nullopt);
        scheduleRender();
      },
      true);
  container.listen(
      loanTxnsOfProvider(personId_), this,
      [this](AsyncCell<QList<db::LoanTxn>>& cell) {
        // No value counts as no lines here, which makes the balance zero until the lines arrive.
        lines_ = cell.value().valueOr({});
        scheduleRender();
      },
      true);
}

void LoanAdjustBase::setDate(const QDateTime& d) {
  date_ = d;
  scheduleRender();
}

// Summed from lines_ on each call, so it follows the watched lines and needs no refresh of its
// own.
qint64 LoanAdjustBase::liveBalance() const { return loanBalanceOf(loanLinesOf(lines_)); }

// Draws the shared widgets; subclasses call it first in render and add their own parts after it.
// shown may be true only while person_ holds a value, because the card dereferences it. Both
// callers make sure of that by testing person_ in the condition they pass.
void LoanAdjustBase::renderFrame(const QString& title, bool shown, const QString& lockText) {
  const Strings& s = *container_->read(stringsProvider);
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(title);
  lock_->setVisible(!shown);
  scroll_->setVisible(shown);
  save_->setVisible(shown);
  loanAdjustInk(lock_, sky().muted, 15);
  lock_->setText(lockText);
  if (!shown) return;
  card_->show(s, loanCurrency(*container_), *person_, lines_, loanText(s, "loanNoAccountWhy", "This does not touch Cash & Bank"));
  dateTile_->setLabel(s[Txt::date]);
  dateTile_->setDate(date_);
  amount_->retranslate();
  amount_->setCurrency(loanCurrency(*container_));
  messageLabel_->setVisible(message_.has_value());
  messageLabel_->setText(message_.value_or(QString()));
  loanAdjustInk(messageLabel_, money().negative, 12.5, 600);
  paintPersonNoteBox(note_);
  note_->setPlaceholderText(s[Txt::addNote]);
  // Note and save button are locked during a write, so one form cannot send two.
  note_->setEnabled(!saving_);
  save_->setBusy(saving_);
  save_->setEnabled(!saving_);
}

// ---- correction -------------------------------------------------------------------------

LoanFixBalanceScreen::LoanFixBalanceScreen(ProviderContainer& container, QString personId, std::optional<QString> txnId,
                                           QWidget* parent)
    : LoanAdjustBase(container, std::move(personId), parent), txnId_(std::move(txnId)) {
  setObjectName(QStringLiteral("LoanFixBalanceScreen"));
  save_->setObjectName(QStringLiteral("loanFixSave"));
  connect(save_, &QPushButton::clicked, this, &LoanFixBalanceScreen::save);
  getTile_ = new QPushButton(sideRow_);
  getTile_->setObjectName(QStringLiteral("loanFixGet"));
  giveTile_ = new QPushButton(sideRow_);
  giveTile_->setObjectName(QStringLiteral("loanFixGive"));
  for (QPushButton* b : {getTile_, giveTile_}) {
    b->setMinimumHeight(48);
    sideRow_->layout()->addWidget(b);
  }
  connect(getTile_, &QPushButton::clicked, this, [this] { setSide(true); });
  connect(giveTile_, &QPushButton::clicked, this, [this] { setSide(false); });
  // With a txnId the form opens on an existing row, and its date, note and figure are filled in
  // from that row.
  if (txnId_) {
    LoanRepo& repo = container.read(loanRepoProvider);
    const auto row = repo.getTxn(*txnId_);
    if (row && !row->deletedAt()) {
      editing_ = row;
      date_ = row->txDate().toLocalTime();
      note_->setText(row->note().value_or(QString()));
      const qint64 b = row->kind() == u"opening" ? row->amountPaisa() : repo.balanceOf(row->loanPersonId());
      get_ = b >= 0;
      amount_->setText(rupeesFromPaisa(b < 0 ? -b : b));
    }
  }
  scheduleRender();
}

// Changing an existing row and adding a new one are separate rights; having txnId_ decides which
// one is asked for.
bool LoanFixBalanceScreen::allowed() const {
  return container_ && (txnId_ ? container_->read(canEditLoanMoneyProvider) : container_->read(canMoveLoanMoneyProvider));
}

void LoanFixBalanceScreen::setSide(bool get) {
  if (saving_) return;
  get_ = get;
  scheduleRender();
}

// Read by the leave guard. Only a new correction with an amount typed in holds the user back; an
// edit does not, nor does a save under way.
bool LoanFixBalanceScreen::dirty() const { return !editing_ && !saving_ && !amount_->text().trimmed().isEmpty(); }

// The balance as if the edited row did not exist. For a new correction nothing is left out, so
// this is the current balance. save subtracts it from the wanted figure.
qint64 LoanFixBalanceScreen::balanceWithout() const {
  QList<LoanLine> kept;
  for (const auto& t : lines_)
    if (!editing_ || t.id() != editing_->id()) kept.append({t.kind(), t.amountPaisa()});
  return loanBalanceOf(kept);
}

void LoanFixBalanceScreen::save() {
  if (saving_ || !container_ || !allowed() || !person_ || person_->deletedAt()) return;
  const Strings& s = *container_->read(stringsProvider);
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  const QString writeIt = s[Txt::writeTheAmount];
  // Text without any digit ("abc") is no amount: it never zeroes the balance.
  const auto typed = moneyTypedPaisa(amount_->text().trimmed());
  if (!typed) {
    message_ = writeIt;
    return scheduleRender();
  }
  const bool opening = editing_ && editing_->kind() == u"opening";
  qint64 a = get_ ? *typed : -*typed;
  if (!opening) a -= balanceWithout();
  // A typed 0 is a valid target for a correction: it settles the balance by writing its opposite.
  // Zero is refused only when the resulting line would be zero, and an opening row of zero is
  // answered by asking for an amount.
  if (a == 0) {
    message_ = opening ? writeIt : loanFixZeroMessage(s, balanceWithout(), loanCurrency(*container_), editing_.has_value());
    return scheduleRender();
  }
  saving_ = true;
  message_.reset();
  // The write follows in this same call, so the busy state is rendered now and not merely
  // scheduled.
  renderNow();
  try {
    const QString note = note_->text().trimmed();
    const std::optional<QString> n = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    LoanRepo& repo = container_->read(loanRepoProvider);
    std::optional<QString> id;
    if (!editing_) {
      LoanTxnArgs args;
      args.note = n;
      id = repo.addTxn(loanActor(), a, *biz, QStringLiteral("adjust"), *person_, date_, args);
    } else {
      id = repo.editTxn(loanActor(), a, n, *person_, date_, *editing_);
    }
    requestSync(*container_, this);
    // Without an id the page stays open with everything typed still in place. loanGoneText is
    // asked first for a reason, with the edited row's id when there is one; the plain request for
    // an amount is the fallback.
    if (!id) {
      saving_ = false;
      message_ = loanGoneText(*container_, s, personId_, editing_ ? std::optional<QString>(editing_->id()) : std::nullopt)
                     .value_or(writeIt);
      return scheduleRender();
    }
  } catch (const std::exception& e) {
    // saving_ has to be cleared before the failure is shown, or the button would stay disabled and
    // the user could not try again.
    saving_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("loan adjustment"));
    return;
  }
  closeWalletPage(this, QVariant(true));
}

void LoanFixBalanceScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const bool opening = editing_ && editing_->kind() == u"opening";
  const bool shown = allowed() && person_ && !person_->deletedAt();
  QString title = loanText(s, "loanTitle", "Loans");
  // "Set balance" is for a person without any lines, where there is nothing yet to fix. While the
  // form is locked the title stays the general one.
  if (shown)
    title = opening ? loanText(s, "loanKindOpening", "Old balance")
            : (!editing_ && lines_.isEmpty()) ? loanText(s, "loanSetBalance", "Set balance")
                                              : loanText(s, "loanFix", "Fix balance");
  // The lock text stays blank until the person's first answer, so a page still loading does not
  // claim that access is denied.
  renderFrame(title, shown,
              personKnown_ ? loanText(s, "loanNotAllowed", "You do not have permission to see loans.") : QString());
  if (!shown) return;
  const SkyTokens& t = sky();
  // The style sheet is rebuilt on each render because it spells out theme colours by name and
  // would otherwise keep those of the previous theme.
  const auto tileLook = [&](QPushButton* b, bool selected, const QColor& fillColor, const QColor& onFill, const QString& text) {
    b->setText(text);
    b->setEnabled(!saving_);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 12px; font-weight: 700; }")
                         .arg((selected ? fillColor : t.card).name(), (selected ? onFill : t.muted).name(),
                              (selected ? fillColor : t.line).name()));
  };
  tileLook(getTile_, get_, money().positive, money().onPositive, loanText(s, "loanOpeningTheyOwe", "I will get"));
  tileLook(giveTile_, !get_, money().negative, money().onNegative, loanText(s, "loanOpeningIOwe", "I will give"));
  // The figure is the balance wanted, not the difference: only an opening line takes a plain amount.
  amount_->setCaption(opening ? std::nullopt : std::optional<QString>(loanText(s, "loanFixTo", "Balance should be")));
  amount_->setColor(kLoanFixBlue);
  help_->setVisible(!opening);
  help_->setText(loanText(s, "loanFixHelp",
                          "The app writes the difference as \"Balance corrected\". Nothing moves in Cash & Bank."));
  loanAdjustInk(help_, t.muted, 12);
  save_->setFill(kLoanFixBlue);
}

// ---- write-off --------------------------------------------------------------------------

LoanWriteOffScreen::LoanWriteOffScreen(ProviderContainer& container, QString personId, QWidget* parent)
    : LoanAdjustBase(container, std::move(personId), parent) {
  setObjectName(QStringLiteral("LoanWriteOffScreen"));
  save_->setObjectName(QStringLiteral("loanDeadSave"));
  // No side to choose here: the sign of the balance decides whether this is a loss or a gain.
  sideRow_->hide();
  connect(save_, &QPushButton::clicked, this, &LoanWriteOffScreen::confirm);
  connect(amount_->edit(), &QLineEdit::textChanged, this, [this] {
    // textChanged is emitted inside setText, so filling_ is still set when render's own prefill
    // arrives here. Only a change made by the user marks the form as touched.
    if (!filling_) touched_ = true;
  });
  scheduleRender();
}

// The prefilled amount alone is no reason to hold the user back on leaving.
bool LoanWriteOffScreen::dirty() const { return !saving_ && (touched_ || !note_->text().trimmed().isEmpty()); }

// Asks before anything is checked or written. save runs afterwards and tests the person, the right
// and the amount again, since all of them may have changed during the question.
void LoanWriteOffScreen::confirm() {
  if (saving_ || !container_) return;
  spawn([](QPointer<LoanWriteOffScreen> self) -> QCoro::Task<> {
    const Strings& s = currentStrings();
    const QString title = loanText(s, "loanMarkDead", "Mark dead");
    auto asking = confirmDialog(self, loanText(s, "loanDeadAsk", "Write this money off? It will show in your profit."), title,
                                title);
    const bool yes = co_await asking;
    // The book as it stands now: a line that came, changed or went while the question
    // stood is in it, so no more is written off than is left.
    if (self && yes) self->save(self->liveBalance());
  }(this), this, QStringLiteral("loan write-off confirm"));
}

// balance is the signed figure read just after the user agreed. The typed amount has no sign and
// may not exceed its size.
void LoanWriteOffScreen::save(qint64 balance) {
  if (saving_ || !container_ || !person_ || person_->deletedAt()) return;
  const Strings& s = *container_->read(stringsProvider);
  // The right went while the form was open (or while it asked): nothing is written.
  if (!container_->read(canWriteOffLoanProvider))
    return showSnack(this, s[Txt::noAccessToThis], SnackOptions{std::nullopt, true, {}});
  const auto biz = loanBusinessId(*container_);
  if (!biz) return;
  const QString writeIt = s[Txt::writeTheAmount];
  // Unlike the correction form, text without an amount and a typed 0 are treated alike, because
  // writing off nothing has no meaning.
  const qint64 b = moneyTypedPaisa(amount_->text().trimmed()).value_or(0);
  if (b == 0) {
    message_ = writeIt;
    return scheduleRender();
  }
  const qint64 size = balance < 0 ? -balance : balance;
  // A balance settled while the question stood has size 0, so any amount above zero is refused
  // here.
  if (b > size) {
    message_ = fill(loanText(s, "loanDeadTooMuch", "Only {m} is left on this loan."),
                    {{QStringLiteral("{m}"), formatPaisa(size, loanCurrency(*container_))}});
    return scheduleRender();
  }
  saving_ = true;
  message_.reset();
  renderNow();
  try {
    const QString note = note_->text().trimmed();
    // The line takes the sign opposite to the balance and so moves it toward zero. With 50000
    // paisa to get, writing off 200 rupees adds -20000 and leaves 30000; with -50000 it adds 20000
    // and leaves -30000.
    const auto id = container_->read(loanRepoProvider)
                        .writeOff(loanActor(), *biz, note.isEmpty() ? std::nullopt : std::optional<QString>(note), *person_,
                                  balance > 0 ? -b : b, date_);
    requestSync(*container_, this);
    if (!id) {
      saving_ = false;
      message_ = loanGoneText(*container_, s, personId_, std::nullopt).value_or(writeIt);
      return scheduleRender();
    }
  } catch (const std::exception& e) {
    saving_ = false;
    scheduleRender();
    showFailure(this, e, QStringLiteral("loan adjustment"));
    return;
  }
  closeWalletPage(this, QVariant(true));
}

void LoanWriteOffScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const qint64 balance = liveBalance();
  const bool allowed = container_->read(canWriteOffLoanProvider) && person_ && !person_->deletedAt();
  // A settled balance locks the page just as a missing right does, but with its own text; the
  // missing right is named first.
  const bool open = allowed && balance != 0;
  QString lock;
  if (!allowed) lock = personKnown_ ? loanText(s, "loanNotAllowed", "You do not have permission to see loans.") : QString();
  else if (!open) lock = loanText(s, "loanNothingOpen", "Nothing is open to write off.");
  renderFrame(loanText(s, "loanMarkDead", "Mark dead"), open, lock);
  if (!open) return;
  // Offers the whole balance once. A user who clears the field has touched it, so it is not filled
  // again. The offer also does not follow later changes: if 500 was filled in and the balance
  // drops to 300, save refuses the 500 and names what is left.
  if (!touched_ && amount_->text().isEmpty()) {
    filling_ = true;
    amount_->setText(rupeesFromPaisa(balance < 0 ? -balance : balance));
    filling_ = false;
  }
  // A balance below zero is money the user owes, so letting it go is a gain.
  const bool gain = balance < 0;
  const QColor side = gain ? money().positive : money().negative;
  amount_->setCaption(loanText(s, "loanDeadHowMuch", "How much will never come back"));
  amount_->setColor(side);
  help_->setVisible(true);
  help_->setText(gain ? loanText(s, "loanDeadGainHelp", "He let you off. This is a gain, and it adds to your profit.")
                      : loanText(s, "loanDeadLossHelp", "You let him off. It becomes an expense and lowers your profit."));
  // A rising trend for a gain; the same mark turned over (falling) for a loss.
  const qreal dpr = devicePixelRatioF();
  QImage trend = IconRegistry::pixmap(QStringLiteral("round/trending_up"), 20, side, dpr).toImage();
  // Flips top to bottom only, so the line still runs left to right but now falls.
  if (!gain) trend = trend.mirrored(false, true);
  QPixmap mark = QPixmap::fromImage(trend);
  // The mark has passed through a QImage, so the ratio is set on the final pixmap to have Qt size
  // it in logical pixels.
  mark.setDevicePixelRatio(dpr);
  helpIcon_->setPixmap(mark);
  helpIcon_->setProperty("loanIcon", gain ? QStringLiteral("trending_up") : QStringLiteral("trending_down"));
  helpIcon_->show();
  loanAdjustInk(help_, side, 12.5, 600);
  save_->setLabel(loanText(s, "loanMarkDead", "Mark dead"));
  save_->setIconName(QStringLiteral("round/check"));
  save_->setFill(side);
}

// Each form is wrapped in a guard that calls dirty() to learn whether leaving would lose input.
// The guard's callback holds a QPointer, so once the screen is destroyed it answers false instead
// of reaching into it. A "txn" argument opens the correction form on that row, and without one it
// adds a new line.
void registerLoanAdjustScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LoanFixBalanceScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   auto* screen = new LoanFixBalanceScreen(c, m.args.str(QStringLiteral("id")),
                                                           m.args.optStr(QStringLiteral("txn")), parent);
                   QPointer<LoanFixBalanceScreen> g = screen;
                   return MoneyFormBase::guard(c, screen, [g] { return g && g->dirty(); }, parent,
                                               QStringLiteral("LoanFixGuard"));
                 });
  registerScreen(container, QStringLiteral("LoanWriteOffScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   auto* screen = new LoanWriteOffScreen(c, m.args.str(QStringLiteral("id")), parent);
                   QPointer<LoanWriteOffScreen> g = screen;
                   return MoneyFormBase::guard(c, screen, [g] { return g && g->dirty(); }, parent,
                                               QStringLiteral("LoanWriteOffGuard"));
                 });
}

}  // namespace qirvane
