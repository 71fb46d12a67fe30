/*
 * Builds the khata menu from the loaded khata, its party and the user's rights, and runs what a
 * tapped row starts. Work that waits on a dialog, sheet or document is a coroutine holding the
 * screen through a QPointer, tested again after a wait before the screen is used. Statement and
 * close receipt share one path: approval, then data read from the database, then sharing under a
 * progress display. The call rows reopen the menu when their sheet ends. The schedule sheet hands
 * a chosen installment to payInstallment, which opens the entry screen with the amount and note
 * filled in.
 */
#include "features/ledger/ledger_screen.h"

// The khata menu of the ledger and what its rows run: the statement, the receipt of a
// closed khata, the trash, the calls and the settlements; and the installment schedule
// with its payments.
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QListView>
#include <QPoint>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/ledger_page_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/widget_tint.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/icons.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/khata_calls.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_details.h"
#include "features/common/documents/ledger_docs.h"
#include "core/pdf/pdf_share.h"
#include "core/repos/repo_base.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/payload.h"
#include "features/common/account/approval_gate.h"
#include "features/ledger/ledger_plan_items.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "features/common/khata/ledger_texts.h"
#include "features/ledger/tone_button.h"
#include "features/common/khata/settlement_sheets.h"

namespace qirvane {

namespace {

// Asks first, then moves the khata to the trash and leaves its page. Both pointers are taken by
// value, so they live in the coroutine's frame for as long as the dialog stays open.
QCoro::Task<> trashKhata(QPointer<LedgerScreen> self, QPointer<ProviderContainer> container, QString khataId) {
  const Strings& s = currentStrings();
  auto ask = confirmDialog(self, s[Txt::moveToTrashQ], s[Txt::moveToTrash], s[Txt::moveToTrash], s[Txt::cancel]);
  const bool ok = co_await ask;
  // The dialog can outlast the screen or the container, so an accepted answer counts only while
  // both still exist. Nothing has been written up to this point.
  if (!ok || !self || !container) co_return;
  LedgerResult r = LedgerResult::Written;
  try {
    r = container->read(khataRepoProvider).moveToTrash(khataId, currentActorId(), true);
  } catch (const std::exception& e) {
    // A write the database refuses: the khata stays, and the user is told.
    logLine("ledger", QStringLiteral("trash failed: ") + QString::fromUtf8(e.what()));
    if (self) showSnack(self, s[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // The repository can refuse without throwing. Any result but Written leaves the screen where it
  // is with a message, and neither the sync nor the navigation below happens.
  if (r != LedgerResult::Written) {
    // The khata went meanwhile (a pull trashed it, say): said of the khata, not of an entry.
    const bool gone = r == LedgerResult::Missing || r == LedgerResult::AlreadyTrashed;
    showSnack(self, gone ? s[Txt::deletedFindInTrash] : ledgerRefusalText(s, r, false), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  // Asked for only after a successful write, so a refusal or a failed write causes no sync.
  requestSync(*container);
  // A page is popped only if another lies beneath it. With this page alone on the stack, or with
  // no stack at all, the app goes to the home route instead.
  if (auto* stack = NavStack::of(self); stack && stack->count() > 1) {
    // The screen may sit several widgets deep inside its page. The loop climbs until the parent is
    // the stack itself, because popPage has to get the widget the stack holds, not one nested in
    // it.
    QWidget* page = self;
    while (page->parentWidget() && page->parentWidget() != stack) page = page->parentWidget();
    stack->popPage(page);
  } else {
    AppRouter::instance().go(QStringLiteral("/"));
  }
}

// The schedule's sheet opens at 70 % of the window's height however few its lines; it
// grows with them up to 95 %.
class ScheduleSheet : public QWidget {
 public:
  explicit ScheduleSheet(int openHeight) : openHeight_(openHeight) {}
  // expandedTo takes the larger value for width and height separately. With an open height of 520,
  // a content hint of 300 x 400 becomes 300 x 520, while 300 x 700 stays as it is. The 0 leaves
  // the width to the content.
  QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(QSize(0, openHeight_)); }

 private:
  int openHeight_;
};
constexpr double kScheduleOpenShare = 0.7;
constexpr double kScheduleTallestShare = 0.95;

}  // namespace

// Two waits split the work: the approval and the sharing. The khata and party are copied before
// the first, because the screen's state may change or the screen may go while the user decides.
QCoro::Task<> LedgerScreen::makeStatement(QPointer<LedgerScreen> self, bool asPng) {
  if (!self || !self->container_ || !self->state_.khata || !self->state_.party) co_return;
  ProviderContainer& c = *self->container_;
  const db::Khata khata = *self->state_.khata;
  const db::Party party = *self->state_.party;
  // The gate is given the document kind, a readable title and the khata's id. A refusal ends the
  // coroutine before any document data is read.
  auto gate = docGenApprovalOk(self, c, QStringLiteral("statement_khata"), QStringLiteral("Statement for ") + party.name(),
                               khata.id());
  const bool allowed = co_await gate;
  if (!allowed || !self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  // Read after the approval, not before it, so the document carries the khata as it stands once
  // the wait is over.
  const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata.id(), now());
  // The customer's card reads the phone, address and CNIC the document settings ask for.
  const pdf::DocParty docParty =
      pdf::loadDocParty(db.connection(), party.id()).value_or(pdf::DocParty{party.id(), party.name(), {}, {}, {}});
  const pdf::PresentContext ctx = ledgerPresentContext(self);
  const auto env = ledgerDocEnv(db, khata.businessId(), self->currency());
  // Captures copies and no screen pointer, so making the document does not depend on the screen
  // staying open.
  std::function<QCoro::Task<>()> work = [ctx, env, data, docParty, asPng]() {
    return pdf::shareStatementPdf(ctx, env, data, docParty, asPng);
  };
  auto run = runWithProgressVoid(self, work, currentStrings()[Txt::creatingStatement], true, QStringList{});
  co_await run;
  // The screen may have closed while the document was being shared. The container is reached
  // through it, so the history line and the sync below are then skipped.
  if (!self || !self->container_) co_return;
  // The khata's history records each statement and the balance it showed.
  EditLogArgs log;
  // The line is filed as a created row of "statement" under the khata's own id, and the payload
  // repeats the khata and party ids with the balance in paisa.
  log.action = QStringLiteral("create");
  log.actorUserId = currentActorId();
  log.businessId = khata.businessId();
  log.rowId = khata.id();
  log.tableName = QStringLiteral("statement");
  log.after = Payload()
                  .set(QStringLiteral("khata_id"), khata.id())
                  .set(QStringLiteral("party_id"), party.id())
                  .set(QStringLiteral("amount_paisa"), khata.balancePaisa());
  writeHistoryLineAfterDocument(self->container_->read(dbProvider), log, QStringLiteral("khata statement"));
  // Comes after the history line is written, so that the line is already there when the sync is
  // asked for.
  requestSync(*self->container_);
}

// Follows the same path as makeStatement, but in one format only, and it writes no history line
// and asks for no sync itself. It is started from the menu of a closed khata and from the close
// sheet's callback.
QCoro::Task<> LedgerScreen::makeCloseReceipt(QPointer<LedgerScreen> self) {
  if (!self || !self->container_ || !self->state_.khata || !self->state_.party) co_return;
  ProviderContainer& c = *self->container_;
  const db::Khata khata = *self->state_.khata;
  const db::Party party = *self->state_.party;
  // The approval is asked under the "entry_invoice" kind, so the close receipt shares that kind's
  // approval rule and has none of its own here.
  auto gate = docGenApprovalOk(self, c, QStringLiteral("entry_invoice"), QStringLiteral("Close receipt for ") + party.name(),
                               khata.id());
  const bool allowed = co_await gate;
  if (!allowed || !self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  // The customer's card reads the phone, address and CNIC the document settings ask for.
  const pdf::DocParty docParty =
      pdf::loadDocParty(db.connection(), party.id()).value_or(pdf::DocParty{party.id(), party.name(), {}, {}, {}});
  const pdf::PresentContext ctx = ledgerPresentContext(self);
  const auto env = ledgerDocEnv(db, khata.businessId(), self->currency());
  const pdf::KhataDocData data = pdf::loadKhataDocData(db.connection(), khata.id(), now());
  std::function<QCoro::Task<>()> work = [ctx, env, data, docParty]() {
    return pdf::shareKhataCloseReceiptPdf(ctx, env, data, docParty);
  };
  const QString title = ledgerText(currentStrings(), QStringLiteral("creatingReceipt"), QStringLiteral("Creating receipt"));
  auto run = runWithProgressVoid(self, work, title, true, QStringList{});
  co_await run;
}

// Rows are added in display order, and a row the user has no right to is left out, not greyed. The
// khata and party are copied, so the whole menu describes one moment; a change made later shows
// when the menu is opened again.
void LedgerScreen::openKhataMenu() {
  if (!container_ || !state_.khata || !state_.party || state_.menuBusy) return;
  state_.menuBusy = true;
  ProviderContainer& c = *container_;
  const AppStrings& s = c.read(stringsProvider);
  // Looks up one right by its key. It holds the container by reference, so it is used only while
  // the rows are built and is not captured by their handlers.
  const auto perm = [&c](const char* key) { return c.read(hasPermProvider(QString::fromLatin1(key))); };
  const db::Khata k = *state_.khata;
  const db::Party party = *state_.party;
  const QString partyId = party.id();
  // The next call the khata's latest call set, if any.
  const auto lastCall = CustomerHomeQueries(c.read(dbProvider)).watchLastCallOfKhata(k.id())->value();
  // Two things can be absent: the khata may have no call yet, or its last call may have set no
  // next one. Either way the row label simply goes without a date.
  const std::optional<QDateTime> nextCallAt = lastCall ? lastCall->nextCallAt() : std::nullopt;
  // Cleared before the sheet opens, not when it closes. menuNextCall and menuCallHistory call
  // openKhataMenu again, and a flag still set would make it return at once.
  state_.menuBusy = false;
  const bool logCalls = perm("log_calls"), viewCalls = perm("view_calls"), closeKhata = perm("close_khata");
  const bool closed = k.status() == QStringLiteral("closed");
  QPointer<LedgerScreen> self(this);
  QList<SheetAction> rows;
  rows << SheetAction{QStringLiteral("outlined/account_circle"), QStringLiteral("Profile"), std::nullopt,
                      [self, partyId] {
                        if (self) self->openLocation(QStringLiteral("/customer/") + partyId);
                      },
                      {}, false, QStringLiteral("menuProfile")};
  // A next call is offered only for a customer with a balance above zero. At 0 or below the row is
  // dropped, and a user who may view calls gets the plain call history row instead.
  const bool showNextCall = party.kind() == QStringLiteral("customer") && logCalls && k.balancePaisa() > 0;
  // One handler serves both places where call history can appear: the button at the end of the
  // next call row, or a row of its own.
  const auto callHistory = [self] {
    if (self) spawn(menuCallHistory(self), self, QStringLiteral("call history"));
  };
  if (showNextCall) {
    QList<SheetTrailing> trailing;
    // With the next call row shown, the history has no separate row, so it is reached through this
    // button and only by users who may view calls.
    if (viewCalls) trailing << SheetTrailing{QStringLiteral("outlined/phone_callback"), callHistory, s[Txt::callHistory]};
    QString label = s[Txt::nextCall];
    if (nextCallAt) label += QStringLiteral(" \u00B7 ") + formatDateShort(*nextCallAt);
    rows << SheetAction{QStringLiteral("outlined/update"), label, std::nullopt,
                        [self] {
                          if (self) spawn(menuNextCall(self), self, QStringLiteral("next call"));
                        },
                        trailing, false, QStringLiteral("menuNextCall")};
  } else if (viewCalls) {
    rows << SheetAction{QStringLiteral("outlined/phone_callback"), s[Txt::callHistory], std::nullopt, callHistory, {}, false,
                        QStringLiteral("menuCallHistory")};
  }
  if (perm("edit_khata"))
    rows << SheetAction{QStringLiteral("round/edit"), s[Txt::editKhata], std::nullopt,
                        [self, id = k.id()] {
                          if (self) self->openLocation(QStringLiteral("/khata/") + id + QStringLiteral("/edit"));
                        },
                        {}, false, QStringLiteral("menuEdit")};
  if (perm("khata_statement")) {
    // The trailing buttons offer other forms of the same action. PDF is always among them, the
    // image only where PNG documents are supported, and the settings only for users who may edit
    // the business.
    QList<SheetTrailing> trailing;
    trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"),
                              [self] {
                                if (self) spawn(makeStatement(self, false), self, QStringLiteral("statement"));
                              },
                              QStringLiteral("Send as PDF")};
    if (pdf::docPngSupported())
      trailing << SheetTrailing{QStringLiteral("outlined/image"),
                                [self] {
                                  if (self) spawn(makeStatement(self, true), self, QStringLiteral("statement"));
                                },
                                QStringLiteral("Send as image")};
    if (perm("edit_business"))
      trailing << SheetTrailing{QStringLiteral("round/tune"),
                                [self] {
                                  if (self) self->openLocation(QStringLiteral("/document-settings?type=statement_khata"));
                                },
                                QStringLiteral("Customize")};
    // Tapping the row itself does the same as its PDF button.
    rows << SheetAction{QStringLiteral("outlined/description"), QStringLiteral("Statement"), std::nullopt,
                        [self] {
                          if (self) spawn(makeStatement(self, false), self, QStringLiteral("statement"));
                        },
                        trailing, false, QStringLiteral("menuStatement")};
  }
  if (perm("view_logs"))
    rows << SheetAction{QStringLiteral("outlined/history"), QStringLiteral("Khata ") + s[Txt::history], std::nullopt,
                        [self, id = k.id()] {
                          if (self) self->openLocation(QStringLiteral("/khata-history/") + id);
                        },
                        {}, false, QStringLiteral("menuHistory")};
  // Needs the same right as the statement, and a closed khata.
  if (closed && perm("khata_statement"))
    rows << SheetAction{QStringLiteral("outlined/receipt_long"),
                        ledgerText(*s, QStringLiteral("khCloseReceipt"), QStringLiteral("Close receipt")), std::nullopt,
                        [self] {
                          if (self) spawn(makeCloseReceipt(self), self, QStringLiteral("close receipt"));
                        },
                        {}, false, QStringLiteral("menuCloseReceipt")};
  // Makes the handler for one settlement action, so the three rows below differ only in the value
  // they pass.
  const auto settle = [self](SettleAction a) {
    return [self, a] {
      if (self) spawn(menuSettle(self, a), self, QStringLiteral("settle khata"));
    };
  };
  // One right, close_khata, governs three rows, and the khata's status picks among them: discount
  // and close while it is open, reopen once it is closed.
  if (closeKhata && !closed)
    rows << SheetAction{QStringLiteral("outlined/percent"),
                        ledgerText(*s, QStringLiteral("khDiscTitle"), QStringLiteral("Give discount")), std::nullopt,
                        settle(SettleAction::discount), {}, false, QStringLiteral("menuDiscount")};
  if (closeKhata && closed)
    rows << SheetAction{QStringLiteral("outlined/lock_open"), ledgerText(*s, QStringLiteral("khReopen"), QStringLiteral("Reopen khata")),
                        std::nullopt, settle(SettleAction::reopen), {}, false, QStringLiteral("menuReopen")};
  if (closeKhata && !closed)
    rows << SheetAction{QStringLiteral("outlined/lock"), ledgerText(*s, QStringLiteral("khCloseTitle"), QStringLiteral("Close khata")),
                        std::nullopt, settle(SettleAction::close), {}, false, QStringLiteral("menuClose")};
  if (perm("delete_khata"))
    rows << SheetAction{QStringLiteral("outlined/delete"), s[Txt::moveToTrash], std::nullopt,
                        [self, c = QPointer<ProviderContainer>(&c), id = k.id()] {
                          // The container is passed on as its own guarded pointer, so trashKhata
                          // can test it apart from the screen after the dialog.
                          if (self) spawn(trashKhata(self, c, id), self, QStringLiteral("khata trash"));
                        },
                        {}, true, QStringLiteral("menuTrash")};
  // Returns at once and leaves the sheet to run by itself. A row can therefore be tapped much
  // later, which is why the handlers test their screen pointer first.
  spawn(showActionSheet(this, rows), this, QStringLiteral("khata menu"));
}

// The ids are read from the current state when the row is tapped, not from the menu's copies.
// After a save the menu stays closed.
QCoro::Task<> LedgerScreen::menuNextCall(QPointer<LedgerScreen> self) {
  if (!self || !self->container_ || !self->state_.khata) co_return;
  auto sheet = openNextCallForKhata(self, *self->container_, self->state_.khata->id(), self->state_.khata->partyId());
  const bool saved = co_await sheet;
  // Nothing saved: back to the menu.
  if (!saved && self) self->openKhataMenu();
}

QCoro::Task<> LedgerScreen::menuCallHistory(QPointer<LedgerScreen> self) {
  if (!self || !self->container_ || !self->state_.khata) co_return;
  auto sheet = showCallHistory(self, *self->container_, self->state_.khata->partyId());
  co_await sheet;
  // The history sheet returns no answer, so the menu comes back however it was closed.
  if (self) self->openKhataMenu();
}

// Works from khataId_ and not from the loaded khata, so it needs only the screen and its
// container.
QCoro::Task<> LedgerScreen::menuSettle(QPointer<LedgerScreen> self, SettleAction action) {
  if (!self || !self->container_) co_return;
  if (action == SettleAction::discount) {
    auto run = showKhataDiscountSheet(self, *self->container_, self->khataId_);
    co_await run;
  } else if (action == SettleAction::close) {
    QPointer<LedgerScreen> screen = self;
    // The close sheet gets the receipt as a callback and decides when to run it. The callback
    // holds its own screen pointer and does nothing if the screen has gone by then.
    auto run = showCloseKhataSheet(self, *self->container_, self->khataId_, [screen] {
      if (screen) spawn(makeCloseReceipt(screen), screen, QStringLiteral("close receipt"));
    });
    co_await run;
  } else {
    // Whatever is neither discount nor close ends here; the menu sends only reopen this way.
    auto run = reopenKhataAsked(self, *self->container_, self->khataId_);
    co_await run;
  }
}

// Writes nothing itself: it opens the entry screen with a received entry prepared, and saving is
// left to that screen. The closed check comes before the rights, so a closed khata is refused
// first.
void LedgerScreen::payInstallment(const db::Installment& installment) {
  if (!container_ || !state_.khata || refuseIfClosed()) return;
  // Paying writes an entry: both rights are needed.
  if (!container_->read(hasPermProvider(QStringLiteral("add_entry"))) ||
      !container_->read(hasPermProvider(QStringLiteral("manage_installments"))))
    return;
  EntryScreenArgs a;
  a.businessId = state_.khata->businessId();
  a.khataId = khataId_;
  a.currency = currency();
  a.type = QStringLiteral("received");
  // The prefill comes from the installment row, which is why callers pass the full database row
  // and not just an id.
  a.prefillPaisa = installmentPayPaisa(installment);
  // The number is the installment's place in its plan: seq 3 gives "Installment #3".
  a.prefillNote = QStringLiteral("Installment #") + QString::number(installment.seq());
  pushEntryScreen(this, *container_, a);
}

// Does nothing without a plan. The rights are read once here and decide which buttons the sheet
// gets; payInstallment checks its own again at the tap.
void LedgerScreen::openSchedule() {
  if (!container_ || !state_.plan) return;
  ProviderContainer& c = *container_;
  const bool manage = c.read(hasPermProvider(QStringLiteral("manage_installments")));
  const bool mayPay = manage && c.read(hasPermProvider(QStringLiteral("add_entry")));
  const QString cur = currency();
  const QString planId = state_.plan->id();
  QPointer<LedgerScreen> self(this);
  QPointer<ProviderContainer> container(container_);
  // The plan's live schedule, with a pay button on each installment still owed and the
  // planner behind "Edit"; both close the sheet first.
  // The sheet adds 40 of its own around its page.
  const int openHeight = std::max(0, int(window()->height() * kScheduleOpenShare) - 40);
  // The builder captures guarded pointers and plain values, since the sheet's page may be built,
  // and its buttons pressed, after this method has returned.
  const SheetBuilder build = [self, container, cur, manage, mayPay, planId, openHeight]() -> QWidget* {
    auto* w = new ScheduleSheet(openHeight);
    w->setObjectName(QStringLiteral("scheduleSheet"));
    auto* l = new QVBoxLayout(w);
    // If the screen or container has gone by the time the sheet is built, an empty page is
    // returned, because the caller still expects a widget.
    if (!self || !container) return w;
    InstallmentScheduleView::Options o;
    o.khataId = self->khataId_;
    o.currency = cur;
    o.big = true;
    if (mayPay)
      o.onPay = [self, w, container, planId](const khata::ScheduleInstallment& si) {
        // The sheet is popped before the entry screen is pushed, so coming back from the payment
        // leads to the ledger and not to the schedule.
        if (auto* stack = NavStack::of(w)) stack->pop();
        if (!self || !container) return;
        // The plan shown now: the schedule follows a plan replaced while it is open.
        const QString shown = self->state_.plan ? self->state_.plan->id() : planId;
        // The schedule hands over its own light installment type, while payInstallment takes the
        // database row. The row is looked up by id in the plan; if it is no longer there, nothing
        // opens.
        for (const auto& i : Phase3Queries(container->read(dbProvider)).installmentsOfPlan(shown))
          if (i.id() == si.id) self->payInstallment(i);
      };
    if (manage)
      o.onEdit = [self, w] {
        if (auto* stack = NavStack::of(w)) stack->pop();
        if (self) self->openLocation(QStringLiteral("/installment-builder/") + self->khataId_);
      };
    // Stretch 1 gives the view whatever height the page has, including the extra from the minimum
    // open height.
    l->addWidget(new InstallmentScheduleView(*container, o, w), 1);
    return w;
  };
  openAppSheet(this, build, SheetOptions{SheetIntent::form, {}, true, kScheduleTallestShare});
}

}  // namespace qirvane
