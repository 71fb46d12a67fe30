// What an account's page does on request: copying its details, the filter page, the
// statement, the menu, trashing the account or one entry, and the starting balance.
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/wallets/wallet_detail_screen.h"
#include "features/wallets/wallet_opening_sheet.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_fields.h"
#include "core/repos/wallet_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/control_seams.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_details.h"
#include "features/wallets/wallet_filter_page.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/platform/facades.h"
#include "core/repos/app_config_repo.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/user_write.h"
namespace qirvane {

using namespace controls;
using db::Wallet;
using db::WalletTransaction;

namespace {

// Looks up texts by a string key in extraTexts(), for wording reached by key and not through Txt;
// an empty string is handed over as the fallback.
QString keyed(const Strings& s, const char* key) { return textOr(s.extraTexts(), QString::fromLatin1(key), QString()); }

SnackOptions errorSnack() { return SnackOptions{std::nullopt, true, {}}; }

// The code is checked by the same service that sent it.
QCoro::Task<> verifyBulkDelete(QPointer<ProviderContainer> container, QString code) {
  // Throws and doesn't return quietly, because a verify task that ended normally would look like
  // an accepted code.
  if (!container) throw AppError::withCode(QStringLiteral("cancelled"));
  // Held by value in the coroutine's own frame, so the seam is still there after the wait below
  // even if the container has gone by then.
  const EmailCodeSeam seam = container->read(emailCodeSeamProvider);
  auto checking = seam.verify(QStringLiteral("bulk_delete"), code);
  co_await checking;
}

}  // namespace

// Builds the text that render() hands to the details card for copying and also puts in its rebuild
// key. It therefore runs on each render while the details are open, and a changed shop name or
// document setting shows up as a new key. Without a container or an account it returns an empty
// string.
QString WalletDetailScreen::detailsText() const {
  if (!container_ || !wallet_) return {};
  AppDb& db = container_->read(dbProvider);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // With no active business both values keep their empty state, and the text is built without a
  // shop name.
  std::optional<QString> bizName;
  QString settings;
  if (biz) {
    bizName = query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT name FROM businesses WHERE id = ?"), *biz);
    settings = query::scalar<QString>(db.connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = ?"), *biz);
  }
  return walletDetailsText(pdf::pdfDocConfig(settings, QStringLiteral("wallet_details")), *container_->read(stringsProvider),
                           bizName, {*wallet_}, QString::fromLatin1(AppConfigRepo::kProductSite));
}

// Opens the filter page on a copy of filter_. Nothing is read back when it closes: changes come
// through onChanged into setFilter, which stores them and restarts the queries while the filter
// page may still be open.
void WalletDetailScreen::openFilters() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  WalletFilterPageArgs args;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  args.currency = walletCurrencyOf(container_->read(dbProvider), biz);
  args.filter = filter_;
  // The filter page holds callbacks into this screen, so they go through a guarded pointer and do
  // nothing once the screen is destroyed.
  QPointer<WalletDetailScreen> self = this;
  args.onChanged = [self](const WalletTxFilter& f) {
    if (self) self->setFilter(f);
  };
  // Reads the current strings when it is called, so a label asked for after a language change
  // comes in the new language.
  args.labelOf = [](const QString& source) { return walletSourceLabel(currentStrings(), source); };
  QSet<QString> sources;
  for (const WalletTransaction& tx : rows_) sources.insert(tx.source());
  // The source already chosen is added even when no loaded row carries it; otherwise a filter that
  // matches nothing would be missing from its own list of choices.
  if (filter_.source) sources.insert(*filter_.source);
  args.sources = QStringList(sources.begin(), sources.end());
  // A QSet has no dependable order, so without the sort the choices could change places between
  // two openings.
  args.sources.sort();
  // The direction belongs to the received / spent switch on this screen. A filter that comes back
  // without one gets the current side in setFilter.
  args.showDirection = false;
  args.currentUserId = currentUserId();
  if (biz) args.employees = walletStaffWatch(container_->read(dbProvider), *biz);
  Q_UNUSED(s);
  openWalletFilterPage(this, std::move(args));
}

// Shares what the page is narrowed to, typed search included. live() drops the direction, so the
// statement covers both received and spent whichever side is on show.
void WalletDetailScreen::statement(bool asPng) {
  if (!container_ || !wallet_) return;
  WalletTxFilter f = live();
  // The name behind createdBy is looked up only when the filter has one; otherwise the statement
  // gets no "added by" value.
  std::optional<QString> by;
  if (f.createdBy)
    by = walletAddedByLabel(container_->read(dbProvider), *container_->read(stringsProvider),
                            container_->read(activeBusinessIdProvider).value(), *f.createdBy);
  spawn(shareWalletStatement(this, container_, *wallet_, f, by, asPng), this, QStringLiteral("wallet statement"));
}

// Gives the labels of the rows openMenu() would show, in the same order. The permission tests are
// written out in both methods, so a change to one has to be made in the other too.
QStringList WalletDetailScreen::menuLabels() const {
  QStringList out;
  if (!container_ || !wallet_) return out;
  const Strings& s = *container_->read(stringsProvider);
  const WalletViewer& v = walletViewerOf(*container_);
  // A statement lists entries with their amounts, so the right to make statements is not enough:
  // the viewer must also be allowed to see both.
  if (v.hasPerm(QStringLiteral("wallet_statements")) && v.hasPerm(QStringLiteral("view_wallet_entries")) &&
      v.hasPerm(QStringLiteral("view_wallet_entry_amounts")))
    out << s[Txt::statement];
  if (v.hasPerm(QStringLiteral("wallet_manual_txn"))) out << s[Txt::transfer];
  if (v.hasPerm(QStringLiteral("manage_wallets"))) out << s[Txt::editAccount];
  // Deleting hangs on no permission key: it is closed to employee mode as a whole, and the
  // built-in cash account does not offer it to the owner either.
  if (!v.employeeMode && !wallet_->isCashDefault()) out << s[Txt::deleteAction];
  return out;
}

// Builds the menu from the viewer's permissions at the moment of the tap. The rows that act on
// this screen go through the guarded pointer, and those that only navigate carry a copy of the
// account id.
void WalletDetailScreen::openMenu() {
  if (!container_ || !wallet_) return;
  const Strings& s = *container_->read(stringsProvider);
  const WalletViewer& v = walletViewerOf(*container_);
  QList<SheetAction> actions;
  QPointer<WalletDetailScreen> self = this;
  const QString id = id_;
  if (v.hasPerm(QStringLiteral("wallet_statements")) && v.hasPerm(QStringLiteral("view_wallet_entries")) &&
      v.hasPerm(QStringLiteral("view_wallet_entry_amounts"))) {
    // One starter serves the row itself and its trailing buttons: false shares a PDF, true an
    // image. A tap on the row does the same as its PDF button.
    const auto run = [self](bool asPng) {
      if (self) self->statement(asPng);
    };
    SheetAction st{QStringLiteral("outlined/description"), s[Txt::statement], std::nullopt, [run] { run(false); }};
    st.key = QStringLiteral("walletMenuStatement");
    if (!v.employeeMode || v.hasPerm(QStringLiteral("edit_business")))
      st.trailing << SheetTrailing{QStringLiteral("round/tune"), [] {
                                     AppRouter::instance().pushLocation(
                                         QStringLiteral("/document-settings?type=statement_wallet"));
                                   }, s[Txt::customize]};
    st.trailing << SheetTrailing{QStringLiteral("outlined/description"), [run] { run(false); }, s[Txt::sendAsPdf]};
    // The image button is added only where the build or platform can make one, so the row can end
    // with one trailing button fewer.
    if (pdf::docPngSupported())
      st.trailing << SheetTrailing{QStringLiteral("round/add_photo_alternate"), [run] { run(true); }, s[Txt::sendAsImage]};
    actions.append(st);
  }
  if (v.hasPerm(QStringLiteral("wallet_manual_txn")))
    actions.append(SheetAction{QStringLiteral("outlined/swap_horiz"), s[Txt::transfer], std::nullopt, [id] {
                                 AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id + QStringLiteral("/transfer"));
                               }});
  if (v.hasPerm(QStringLiteral("manage_wallets")))
    actions.append(SheetAction{QStringLiteral("round/edit"), s[Txt::editAccount], std::nullopt, [id] {
                                 AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id + QStringLiteral("/edit"));
                               }});
  // The same test as in menuLabels(). trashTask() does not repeat it as a permission check, so
  // this row is what keeps the action from employees.
  if (!v.employeeMode && !wallet_->isCashDefault()) {
    SheetAction del{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self] {
                      if (self) self->trash();
                    }};
    del.danger = true;
    del.key = QStringLiteral("walletMenuDelete");
    actions.append(del);
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("wallet menu"));
}

void WalletDetailScreen::trash() { spawn(trashTask(this), this, QStringLiteral("wallet delete")); }

// Deletes the account in steps: block a drawer that still holds cash, count the entries, ask in a
// way that fits the count, check again, then write. It is static and takes a guarded pointer
// because the page can close while a question is open; self must be tested after every co_await
// before it is used.
QCoro::Task<> WalletDetailScreen::trashTask(QPointer<WalletDetailScreen> self) {
  if (!self || !self->container_) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  ProviderContainer& c = *self->container_;
  const Strings& s = *c.read(stringsProvider);
  WalletRepo& repo = c.read(walletRepoProvider);
  // The stored row is preferred to wallet_, which may be behind, since the balance decides whether
  // the drawer is blocked. wallet_ serves only when the repo returns none.
  std::optional<Wallet> fresh = repo.getWallet(self->id_);
  if (!fresh) fresh = self->wallet_;
  if (!fresh) co_return;
  const QString currency = walletCurrencyOf(c.read(dbProvider), c.read(activeBusinessIdProvider).value());
  // Deleting stops here whatever the answer is. The dialog names the amount and its main button
  // leads to the transfer page, from where the cash can be moved before another try.
  if (drawerDeleteBlocked(*fresh)) {
    auto asking = confirmDialog(self,
                                fill(keyed(s, "walDelMoveCashBody"), {{QStringLiteral("{amount}"),
                                                                       formatPaisa(fresh->balancePaisa(), currency)}}),
                                keyed(s, "walDelMoveCashTitle"), s[Txt::transfer], s[Txt::cancel]);
    const bool go = co_await asking;
    if (go && self)
      AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + self->id_ + QStringLiteral("/transfer"));
    co_return;
  }
  // This is the number the user agrees to. It picks the wording, the kind of question and the
  // delete method, and is compared with a new count after the answer.
  const qint64 count = repo.countLiveTransactions(self->id_);
  const QString oneLine = walletOneLine(s, *fresh);
  QString message = oneLine;
  if (count != 0)
    message = fill(s[Txt::deleteAccountWarn], {{QStringLiteral("{name}"), oneLine}, {QStringLiteral("{n}"), QString::number(count)}});
  bool yes = false;
  // Up to five entries a plain dialog is enough; from six on the user must also enter a code sent
  // by email. An account with 5 entries asks once, one with 6 needs the code.
  if (count > 5) {
    // The code may be typed long after the dialog opened, so the callback keeps a guarded pointer,
    // and verifyBulkDelete throws when the container is gone.
    QPointer<ProviderContainer> cp = &c;
    std::function<QCoro::Task<>(QString)> verify = [cp](QString code) { return verifyBulkDelete(cp, std::move(code)); };
    auto asking = confirmWithEmailOtp(self, c, verify, s[Txt::deleteAction],
                                      message + QStringLiteral("\n\n") + keyed(s, "walDelOtpNote"),
                                      QStringLiteral("bulk_delete"), s[Txt::deleteAccountQ]);
    yes = co_await asking;
  } else {
    auto asking = confirmDialog(self, message, s[Txt::deleteAccountQ], s[Txt::deleteAction], s[Txt::cancel]);
    yes = co_await asking;
  }
  // Both the answer and the page are checked here: the wait may have ended because the page was
  // closed.
  if (!yes || !self || !self->container_) co_return;
  // The repo is read again from the container, as the reference taken before the question is not
  // relied on across the wait.
  WalletRepo& again = self->container_->read(walletRepoProvider);
  // Rows that arrived while the question stood (a pull, another page) were never in the
  // count the user agreed to: nothing is deleted, and the screen says why. The count and
  // the delete below run in one turn of the event loop, so no row comes between them.
  if (count != 0 && again.countLiveTransactions(self->id_) > count) {
    showSnack(self, keyed(s, "walDelRefusedEntries"), errorSnack());
    co_return;
  }
  const std::optional<bool> done = userWriteValue(self, [&] {
    // The method follows the count the user saw. With a count of 0 the comparison above is skipped
    // and trashWallet is called, not the cascade; if it returns false, the reason is worked out
    // below.
    return count != 0 ? again.deleteWalletCascade(self->id_, *user) : again.trashWallet(self->id_, *user);
  }, QStringLiteral("wallet delete"));
  // No value is a different outcome from false: it ends the task here, while false goes on to
  // explain why the account still stands.
  if (!done) co_return;
  if (*done) {
    requestSync(*self->container_, self);
    NavStack* nav = NavStack::of(self);
    // Closing the page needs another one beneath it. When this is the only page on the stack, the
    // app goes to the account list instead.
    if (nav && nav->count() > 1) closeWalletPage(self);
    else if (nav) AppRouter::instance().go(QStringLiteral("/wallets"));
    co_return;
  }
  // Say why: gone, the drawer's cash, the built-in cash account, or entries added meanwhile.
  const auto now = again.getWallet(self->id_);
  QString why = s[Txt::accountWasDeleted];
  if (now && !now->deletedAt()) {
    // The order matters: the drawer's cash is named first, then the built-in account, and what is
    // left over is put down to entries.
    if (drawerDeleteBlocked(*now)) why = keyed(s, "walDrawerHasCashBody");
    else if (now->isCashDefault()) why = keyed(s, "walDelRefusedCash");
    else why = keyed(s, "walDelRefusedEntries");
  }
  showSnack(self, why, errorSnack());
}

// Started by holding a row in renderList(). The entry is taken by value, so it stays intact in the
// coroutine while the list behind the dialog is rebuilt or rows_ is replaced.
QCoro::Task<> WalletDetailScreen::deleteTxTask(QPointer<WalletDetailScreen> self, WalletTransaction tx) {
  if (!self || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  const QString currency =
      walletCurrencyOf(self->container_->read(dbProvider), self->container_->read(activeBusinessIdProvider).value());
  // The question shows amount, source and date, joined by dots, so that the user can tell the
  // entry from its neighbours.
  const QString text = formatPaisa(tx.amountPaisa(), currency) + QStringLiteral(" \u00B7 ") +
                       walletSourceLabel(s, tx.source()) + QStringLiteral(" \u00B7 ") + formatDate(tx.txDate());
  auto asking = confirmDialog(self, text, s[Txt::deleteEntryQ], s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  // The user is read after the answer, so the delete is recorded for whoever is signed in at that
  // moment; with nobody signed in nothing is written.
  const auto user = currentUserId();
  if (!yes || !self || !self->container_ || !user) co_return;
  // A sync is asked for only when the delete did not throw. A refusal or an error lands in the
  // catch and is shown on the page.
  try {
    self->container_->read(walletRepoProvider).deleteTransaction(tx.id(), *user);
    requestSync(*self->container_, self);
  } catch (const std::exception& e) {
    showRefusalOrFailure(self, e, QStringLiteral("wallet delete entry"));
  }
}

// ---- Starting balance ------------------------------------------------------------------

void WalletDetailScreen::openOpeningMenu() { spawn(openingMenuTask(this), this, QStringLiteral("wallet opening menu")); }

// Offers three actions on the starting balance. The tapped row spawns its own task, and that task
// takes its own snapshot of wallet_ when it starts, not the copy used here for the labels.
QCoro::Task<> WalletDetailScreen::openingMenuTask(QPointer<WalletDetailScreen> self) {
  if (!self || !self->container_ || !self->wallet_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  const Wallet w = *self->wallet_;
  QList<SheetAction> actions;
  actions.append(SheetAction{QStringLiteral("outlined/payments"), keyed(s, "walOpenEdit"), std::nullopt, [self] {
                               if (self) spawn(openingSheetTask(self), self, QStringLiteral("wallet opening sheet"));
                             }, {}, false, QStringLiteral("walOpenEditRow")});
  // The second line shows the present date, or a text saying there is none, so the user sees the
  // state before opening the picker.
  actions.append(SheetAction{QStringLiteral("outlined/calendar_month"), keyed(s, "walOpenDate"),
                             w.openingAsOf() ? formatDate(*w.openingAsOf()) : keyed(s, "walOpenNoDate"), [self] {
                               if (self) spawn(pickOpeningDateTask(self), self, QStringLiteral("wallet opening date"));
                             }, {}, false, QStringLiteral("walOpenDateRow")});
  actions.append(SheetAction{QStringLiteral("round/delete"), keyed(s, "walOpenDelete"), std::nullopt, [self] {
                               if (self) spawn(removeOpeningTask(self), self, QStringLiteral("wallet opening remove"));
                             }, {}, true, QStringLiteral("walOpenDeleteRow")});
  auto sheet = showActionSheet(self, actions);
  co_await sheet;
}

// Only the starting balance is this action's, set against `shown`, the account as the
// action showed it: the rest goes onto the account as it stands in the write's own
// transaction, so a change made elsewhere after it showed (a pull, another window) stays.
// A figure and day left as shown write nothing; a figure changed here and elsewhere
// meanwhile is refused, and the screen reads the account again.
void WalletDetailScreen::writeOpening(const Wallet& shown, const QString& message, std::optional<QDateTime> asOf,
                                      qint64 paisa) {
  if (!container_) return;
  const auto user = currentUserId();
  if (!user) return;
  // Compares calendar days in local time: 09:30 and 00:00 on one local day are equal. A missing
  // date becomes an invalid QDate, so "no date" equals "no date" and differs from any real day.
  const auto dayOf = [](const std::optional<QDateTime>& t) { return t ? t->toLocalTime().date() : QDate(); };
  // Copied out first because both paths below use it: the unchanged figure on a vanished account
  // and an update that wrote nothing.
  const QString gone = (*container_->read(stringsProvider))[Txt::accountWasDeleted];
  try {
    WalletRepo& repo = container_->read(walletRepoProvider);
    // Nothing to write, but the account is still looked up: the user must not be told "saved" for
    // one that was deleted in the meantime. This path asks for no sync.
    if (paisa == shown.openingPaisa() && dayOf(asOf) == dayOf(shown.openingAsOf())) {
      const auto now = repo.getWallet(id_);
      if (!now || now->deletedAt()) throw AppError::withMessage(gone);
      showSnack(this, message);
      return;
    }
    // Carries the whole account, not just two fields. Everything but the opening values is copied
    // from `shown`, which also goes along as asLoaded, so the repo can tell what this action
    // changed from what it merely passes back.
    WalletUpdate u;
    u.asLoaded = shown;
    u.walletId = shown.id();
    u.actorUserId = *user;
    u.kind = shown.kind();
    u.name = shown.name();
    u.providerName = shown.providerName();
    u.accountNo = shown.accountNo();
    u.accountNoLast4 = shown.accountNoLast4();
    u.accountTitle = shown.accountTitle();
    u.iban = shown.iban();
    u.branchCode = shown.branchCode();
    u.branchName = shown.branchName();
    // The update takes the fields as a decoded list, while the account holds them as JSON text.
    // Left out, the list would go in empty.
    u.customFields = decodeWalletFields(shown.customFieldsJson());
    u.openingPaisa = paisa;
    u.openingAsOf = asOf;
    bool written = false;
    try {
      written = repo.updateWallet(u);
    } catch (const ChangedMeanwhile&) {
      // The newer row replaces wallet_ so that the next try starts from the figures now stored.
      // Without this the same outdated snapshot would be refused again.
      if (const auto now = repo.getWallet(id_); now && !now->deletedAt()) wallet_ = now;
      scheduleRender();
      // Passed on to the outer catch, which tells the user; this inner catch only refreshes the
      // page.
      throw;
    }
    // False means that no account was updated. It is turned into an exception so that it takes the
    // same way to the user as other refusals.
    if (!written) throw AppError::withMessage(gone);
    requestSync(*container_, this);
    showSnack(this, message);
  } catch (const std::exception& e) {
    showRefusalOrFailure(this, e, QStringLiteral("wallet opening"));
  }
}

QCoro::Task<> WalletDetailScreen::pickOpeningDateTask(QPointer<WalletDetailScreen> self) {
  if (!self || !self->wallet_) co_return;
  // The snapshot is taken before the picker opens, so writeOpening compares with the date the user
  // was looking at, not with one that arrived during the choice.
  const Wallet shown = *self->wallet_;
  const QDate today = Clock::current().now().toLocalTime().date();
  const QDate start = shown.openingAsOf() ? shown.openingAsOf()->date() : today;
  // The starting date may lie between 1 January 2000 and today; later days cannot be picked.
  auto picking = pickDate(self, start, QDate(2000, 1, 1), today);
  const auto day = co_await picking;
  if (!self || !day || !self->wallet_ || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  // The day is stored as its local midnight. The amount goes back as it was shown, so only the
  // date can differ.
  self->writeOpening(shown, keyed(s, "walOpenSaved"), QDateTime(*day, QTime(0, 0)), shown.openingPaisa());
}

// Removing the start is an ordinary write of amount 0 and no date. If the account already has
// both, writeOpening takes its unchanged path and just shows the message.
QCoro::Task<> WalletDetailScreen::removeOpeningTask(QPointer<WalletDetailScreen> self) {
  if (!self || !self->container_ || !self->wallet_) co_return;
  const Wallet shown = *self->wallet_;
  const Strings& s = *self->container_->read(stringsProvider);
  auto asking = confirmDialog(self, keyed(s, "walOpenDeleteBody"), keyed(s, "walOpenDelete"), s[Txt::deleteAction],
                              s[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  self->writeOpening(shown, keyed(*self->container_->read(stringsProvider), "walOpenRemoved"), std::nullopt, 0);
}

QCoro::Task<> WalletDetailScreen::openingSheetTask(QPointer<WalletDetailScreen> self) {
  if (!self || !self->container_ || !self->wallet_) co_return;
  const Wallet w = *self->wallet_;
  const QString currency =
      walletCurrencyOf(self->container_->read(dbProvider), self->container_->read(activeBusinessIdProvider).value());
  const AppStrings texts = self->container_->read(stringsProvider);
  // The builder captures copies of the account, the currency and the strings handle, so the sheet
  // does not depend on the page's fields while it is built.
  SheetBuilder build = [w, currency, texts]() -> QWidget* { return new WalletOpeningSheet(w, currency, *texts); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto showing = showAppSheet(self, build, options);
  const NavResult r = co_await showing;
  // Only "Save" closes the sheet with a choice; a drag down or Escape writes nothing.
  if (!r.value || !self || !self->container_) co_return;
  const WalletOpeningSheet::Choice choice = WalletOpeningSheet::choiceOf(*r.value);
  // The typed figure is read as a size and the sign comes from the account: with a start of -50000
  // paisa, a typed 70000 paisa is written as -70000. A start of 0 counts as positive.
  qint64 paisa = paisaFromText(choice.amount);
  if (w.openingPaisa() < 0) paisa = -paisa;  // the sheet keeps a negative start negative
  self->writeOpening(w, keyed(*self->container_->read(stringsProvider), "walOpenSaved"), choice.date, paisa);
}

}  // namespace qirvane
