/*
 * Runs the page that records money in or out of one wallet by hand, or edits such a record.
 * Listeners on the providers and on the edited row change fields and schedule a render; render()
 * then derives the title, colours, visibility and warning from those fields. When editing, the
 * stored row fills the form once. Saving reads the typed values and the stored wallet afresh,
 * checks them, and leaves the write and the closing to runWalletSave. The registered route wraps
 * the page in a guard that asks before typed values are lost.
 */
#include "features/common/kit/date_pick.h"
#include "features/wallets/wallet_move_screen.h"

#include <QLineEdit>
#include <QShowEvent>

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_field.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/nav/app_router.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/money_direction.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_money_form.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/nav/page_in_focus.h"

namespace qirvane {

using db::Wallet;
using db::WalletTransaction;

// A direction other than "out", an empty one included, becomes "in". Without a given date the
// record starts at the present local time.
WalletMoveScreen::WalletMoveScreen(ProviderContainer& container, QString walletId, QString dir,
                                   std::optional<QString> txId, std::optional<QDateTime> date, QWidget* parent)
    : Screen(parent), container_(&container), walletId_(std::move(walletId)),
      dir_(dir == u"out" ? QStringLiteral("out") : QStringLiteral("in")), txId_(std::move(txId)),
      date_(date ? *date : Clock::current().now().toLocalTime()) {
  setObjectName(QStringLiteral("WalletMoveScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletMoveMessage"));
  message_->setAlignment(Qt::AlignCenter);
  const MoneyColors& m = money();
  switch_ = new MoneyDirectionSwitch(
      dir_ == u"in", [this](bool received) { setDirection(received ? QStringLiteral("in") : QStringLiteral("out")); },
      (*container.read(stringsProvider))[Txt::moneyIn], (*container.read(stringsProvider))[Txt::moneyOut], m.positive,
      m.onPositive);
  switch_->setObjectName(QStringLiteral("walletMoveSwitch"));
  switch_->setFittedLabels(15, 700);
  // Bar, message and switch must exist by now, as the builder places them in the layout; the
  // switch gets its parent there. A changed amount schedules a render, which is what keeps the
  // warning in step with the typing.
  const WalletMoneyForm form = buildWalletMoneyForm(
      this, bar_, message_, switch_, QStringLiteral("walletMove"),
      [this] { spawn(pickDateTask(this), this, QStringLiteral("wallet move date")); }, [this] { scheduleRender(); });
  scroll_ = form.scroll;
  dateTile_ = form.dateTile;
  amount_ = form.amount;
  warning_ = form.warning;
  note_ = form.note;
  saveButton_ = form.save;
  connect(saveButton_, &QPushButton::clicked, this, &WalletMoveScreen::save);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) { scheduleRender(); });
  container.listen(
      walletProvider(walletId_), this,
      [this](AsyncCell<std::optional<Wallet>>& cell) {
        // A cell without a value leaves the last known wallet in place, so the title and the
        // warning do not blink away. A cell holding an empty optional does clear it.
        if (!cell.value().hasValue()) return;
        wallet_ = cell.value().value();
        scheduleRender();
      },
      true);
  if (txId_) {
    // Watched until it is here (a pull may bring it after the screen opened), then filled
    // once: later changes of the stored row never overwrite what was typed.
    QPointer<ProviderContainer> cp(&container);
    // The query captures the id and a guarded container instead of the screen, so it depends on
    // neither being alive when it runs.
    const QString id = *txId_;
    auto watch = container.read(dbProvider).watch<std::optional<WalletTransaction>>(
        [cp, id]() -> std::optional<WalletTransaction> {
          if (!cp) return std::nullopt;
          return cp->read(walletRepoProvider).getTransaction(id);
        });
    editWatch_ = watch;
    watch->listen(this, [this](const std::optional<WalletTransaction>& row) {
      if (filled_) return;
      txAnswered_ = true;
      // A row marked deleted is treated like an absent one. filled_ stays false here, so a row
      // that turns up later still replaces the message with the filled form.
      if (!row || row->deletedAt()) {
        txMissing_ = true;
        scheduleRender();
        return;
      }
      txMissing_ = false;
      filled_ = true;
      // Kept as first read: dirty() compares the typed values with it, and render() uses it for
      // the available balance and the transfer check.
      loaded_ = row;
      dir_ = row->direction();
      amount_->setText(rupeesFromPaisa(row->amountPaisa()));
      note_->setPlainText(row->note().value_or(QString()));
      date_ = row->txDate();
      switch_->setReceived(dir_ == u"in");
      scheduleRender();
    });
  }
  scheduleRender();
}

// Asks whether the form would show if the screen did, so the answer holds even before the screen
// itself is on display.
bool WalletMoveScreen::formShown() const { return scroll_->isVisibleTo(const_cast<WalletMoveScreen*>(this)); }

void WalletMoveScreen::setDirection(const QString& dir) {
  dir_ = dir;
  switch_->setReceived(dir_ == u"in");
  scheduleRender();
}

// Replaces the whole date and time; the tile picks it up at the next render.
void WalletMoveScreen::setDate(const QDateTime& date) {
  date_ = date;
  scheduleRender();
}

bool WalletMoveScreen::dirty() const {
  return walletMoveDirty(WalletMoveForm{amount_->text(), note_->toPlainText(), dir_, date_}, loaded_, txId_.has_value(),
                         saving_);
}

// Static with a guarded pointer, because the page can be destroyed while the picker is open and a
// member coroutine would resume on a dead object.
QCoro::Task<> WalletMoveScreen::pickDateTask(QPointer<WalletMoveScreen> self) {
  const QDate today = Clock::current().now().toLocalTime().date();
  // The range runs to 1 January five years ahead: in 2025 the last day offered is 2030-01-01.
  auto picking = pickDate(self, self->date_.date(), QDate(2000, 1, 1), QDate(today.year() + 5, 1, 1));
  const auto day = co_await picking;
  // No day means the picker was left without a choice; the old date stays.
  if (!self || !day) co_return;
  self->setDate(withDay(self->date_, *day));
}

void WalletMoveScreen::save() { doSave(); }

void WalletMoveScreen::doSave() {
  // Stops a second click from writing twice: saving_ covers the running write, saved_ the time
  // until the page is gone.
  if (saving_ || saved_ || !container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SnackOptions error{std::nullopt, true, {}};
  const qint64 paisa = paisaFromText(amount_->text());
  // Only positive amounts are stored, as the direction alone tells in from out.
  if (paisa <= 0) return showSnack(this, s[Txt::enterAmount], error);
  WalletRepo& repo = container_->read(walletRepoProvider);
  // Read from the store, not from wallet_, so a wallet deleted since the last render is noticed
  // before the write.
  const auto w = repo.getWallet(walletId_);
  if (!w || w->deletedAt()) return showSnack(this, s[Txt::accountWasDeleted], error);
  // A staff member limited to some accounts may not move money in or out of a hidden one.
  const WalletViewer& viewer = walletViewerOf(*container_);
  if (!walletVisible(*w, w->businessId(), viewer.allowedWalletIds(), walletGroupPermsOf(viewer)))
    return showSnack(this, s[Txt::noAccessToThis], error);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  const QString actor = currentActorId();
  const std::optional<QString> note = WalletMoneyForm{.note = note_}.noteText();
  // Capturing by reference is fine because runWalletSave calls the write before it returns.
  runWalletSave(this, *container_, saving_, saved_, [&] {
    // The update's answer decides between closing the page and reporting a deleted entry. Adding
    // has no such answer, so it counts as written unless it throws.
    if (txId_) return repo.updateTransaction(actor, paisa, dir_, note, date_, *txId_);
    repo.addManual(actor, paisa, *biz, dir_, note, date_, walletId_);
    return true;
  });
}

void WalletMoveScreen::showEvent(QShowEvent* e) {
  Screen::showEvent(e);
  // The amount is what the user came to type: it takes the focus the first time.
  if (focusedOnce_ || !amount_) return;
  focusedOnce_ = true;
  focusWhenPageIn(amount_->edit());
}

// Missing permission comes before a missing record, and both replace the form with the message.
// Until the watched row has answered, an edit shows the form still unfilled.
void WalletMoveScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  // Canvas, bar and palettes are set again on each render, since the theme's colours are read here
  // and may have changed.
  paintCanvas(this);
  bar_->retheme();
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  bool showForm = false;
  if (!walletScreenAllowed(*container_, QStringLiteral("wallet_manual_txn"))) {
    bar_->setTitle(QString());
    message_->setText(s[Txt::noAccessToThis]);
  } else if (txId_ && txMissing_) {
    bar_->setTitle(s[Txt::entryDetails]);
    message_->setText(s[Txt::entryWasDeleted]);
  } else {
    showForm = true;
    // A new record carries the wallet's name as title, left blank until the wallet has loaded.
    bar_->setTitle(txId_ ? s[Txt::cbEditEntry] : wallet_ ? walletDisplayName(s, *wallet_) : QString());
  }
  message_->setVisible(!showForm);
  scroll_->setVisible(showForm);
  saveButton_->setVisible(showForm);
  if (!showForm) return;
  const bool in = dir_ == u"in";
  const QColor color = in ? m.positive : m.negative;
  // A record with a transfer pair id has a counterpart, so its direction cannot be switched here.
  switch_->setVisible(!(loaded_ && loaded_->transferPairId()));
  switch_->setColors(color, in ? m.onPositive : m.onNegative);
  dateTile_->setDate(date_);
  dateTile_->setShowToday(false);
  amount_->setColor(color);
  amount_->retranslate();
  amount_->setCurrency(walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value()));
  note_->setPlaceholderText(s[Txt::addNote]);
  // The warning: what the wallet holds, without the record being edited.
  warning_->hide();
  // The warning only informs: doSave makes no balance check of its own. It waits for the wallet,
  // as there is no balance to compare with before that.
  if (wallet_) {
    const qint64 available = walletAvailableForEdit(wallet_->balancePaisa(), loaded_);
    const auto result = walletBelowZero(available, paisaFromText(amount_->text()), !in);
    if (result) {
      const WalletViewer& v = walletViewerOf(*container_);
      // The text is told whether this viewer may see the balance, since a shortfall would give it
      // away.
      const bool allowed = walletBalanceAllowed(*wallet_, wallet_->businessId(), walletBalancePermsOf(v));
      warning_->setText(walletBelowZeroText(
          s, *result, allowed,
          walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value())));
      QPalette wp = warning_->palette();
      wp.setColor(QPalette::WindowText, m.negative);
      warning_->setPalette(wp);
      warning_->show();
    }
  }
  saveButton_->setFill(color);
  // This is how the busy state set by runWalletSave reaches the button.
  saveButton_->setBusy(saving_);
}

void registerWalletMoveScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WalletMoveScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   std::optional<QString> tx;
                   const QString t = match.args.str(QStringLiteral("tx"));
                   // An absent or empty "tx" argument opens the page for a new record.
                   if (!t.isEmpty()) tx = t;
                   auto* screen = new WalletMoveScreen(c, match.args.str(QStringLiteral("id")),
                                                       match.args.str(QStringLiteral("dir")), tx,
                                                       match.args.date(QStringLiteral("date")), parent);
                   const Strings& s = *c.read(stringsProvider);
                   // The guard's question can come after the screen has gone; it then answers that
                   // nothing would be lost.
                   QPointer<WalletMoveScreen> guarded = screen;
                   return new DiscardGuard(
                       true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ],
                       s[Txt::loseWhatEntered], s[Txt::discard], QStringLiteral("Cancel"), parent);
                 });
}

}  // namespace qirvane
