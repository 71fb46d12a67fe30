// What the customer page does on request: the reminder, the group and alert sheets,
// the app login, trashing, moving or copying, the statement and the menu.
#include "features/parties/customer_detail_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include "core/db/queries/phase1_queries.h"
#include "core/text/auto_text.h"
#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/customer_transfer.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/pdf/pdf_khata_docs.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_records.h"
#include "core/pdf/pdf_share.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/approval_gate.h"
#include "features/common/documents/doc_ready_dialog.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/outside_links.h"
#include "features/common/people/party_balance_card.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/khata/khata_calls.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/customer_quick_view.h"
#include "features/common/people/party_alerts.h"
#include "features/parties/customer_khata_row.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/product_page_aids.h"

#include "features/parties/customer_detail_logic.h"
#include "features/parties/customer_detail_widgets.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

// Sends an in-app reminder about what this customer owes. The checks run from cheapest refusal to
// the write: a linked login must exist, the cooldown must be over, and there must be something
// owed to put in the text. Each refusal ends with its own snack bar, and the reminder row is
// written only after all three pass.
QCoro::Task<> CustomerDetailScreen::remind() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const db::Party p = *party_;
  const Strings& s = currentStrings();
  QPointer<ProviderContainer> cp(&c);
  // Used in two places: when the party has no linked user, and when the send reached nobody. It
  // holds weak pointers because the snack bar's button can be pressed after this method has
  // returned, when the page may be closed.
  std::function<void()> noLogin = [self, cp] {
    if (!self || !cp) return;
    SnackOptions o;
    // The button to create a login is offered only when the user holds the permission and the
    // login service reports itself available; otherwise the snack bar is plain text.
    if (partyHasPerm(*cp, QStringLiteral("create_customer_login")) && cp->read(customerLoginSeamProvider).available()) {
      o.actionLabel = currentStrings()[Txt::createAppLogin];
      o.onAction = [self] {
        if (self) spawn(self->promptCreateLogin(), self, QStringLiteral("create login"));
      };
    }
    showSnack(self, currentStrings()[Txt::noAppLoginYet], o);
  };
  // A null link and a stored empty one count the same: no login to remind.
  if (p.linkedUserId().value_or(QString()).isEmpty()) {
    noLogin();
    co_return;
  }
  ReminderRepo& reminders = c.read(reminderRepoProvider);
  // A value here means the wait since the last reminder is still running, and the remaining time
  // goes into the message; no value means a reminder may go out now.
  if (const auto left = reminders.reminderCooldownLeft(p.id())) {
    showSnack(this, s[Txt::remindAgainIn] + QLatin1Char(' ') + ReminderRepo::formatCooldown(*left));
    co_return;
  }
  // The summary is read once for its current value, so the amount in the text is the one stored at
  // this moment and not one cached on the page.
  const CustomerHomeSummary summary = CustomerHomeQueries(c.read(dbProvider)).watchCustomerHomeSummary(p.id())->value();
  const std::optional<QString> body = reminderBody(s, summary, currency());
  if (!body) {
    // Nothing is owed: a reminder would ask the customer for money they do not owe.
    showSnack(this, s[Txt::ptyNothingToRemind]);
    co_return;
  }
  const std::optional<int> sent =
      userWriteValue(this, [&] { return reminders.blast(*body, p.businessId(), {p}, s[Txt::navReminders]); },
                     QStringLiteral("customer reminder"));
  // No value means the write itself did not go through, which differs from a count of 0: that is a
  // completed write that reached nobody, and it falls through to the no-login message below.
  if (!sent) co_return;
  requestSync(c, &c);
  if (!self) co_return;
  if (*sent < 1) noLogin();
  else showSnack(this, s[Txt::reminderSent]);
}

// Adds the customer to a group or takes them out, and returns true only when the write went
// through, so a caller can keep its tick as it was on false. The two directions work differently:
// adding touches one membership, removing stores the whole remaining list.
bool CustomerDetailScreen::toggleGroup(const QString& tagId, bool add) {
  if (!container_ || !party_) return false;
  ProviderContainer& c = *container_;
  TagRepo& tags = c.read(tagRepoProvider);
  const QString business = party_->businessId();
  const bool written = runUserWrite(this, [&] {
    if (add) {
      tags.addMember(business, tagId, party_->id(), currentActorId());
    } else {
      // Removal hands over every member except this one. With members A, B and C and this customer
      // as B, the list stored is A and C; if the customer was not a member, the same list is
      // stored again. The list is read inside the write step, right before it is replaced.
      QStringList keep;
      for (const db::PartyTag& m : Phase4Queries(c.read(dbProvider)).partyTagsForTag(tagId))
        if (m.partyId() != party_->id()) keep << m.partyId();
      tags.setMembers(business, tagId, currentActorId(), keep);
    }
  }, QStringLiteral("customer group"));
  if (!written) return false;
  requestSync(c, &c);
  // The page is redrawn here because the group shown on it has changed; after a failed write
  // nothing is redrawn.
  rebuild();
  return true;
}

QCoro::Task<> CustomerDetailScreen::openAlertsSheet() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const db::Party p = *party_;
  // One shared map for all the switches of the sheet, so a change made with one is seen by the
  // next. The handlers hold it by shared pointer, as they run from the widgets and not from this
  // method.
  auto own = std::make_shared<QMap<QString, bool>>(decodePartyAlertPrefs(p.alertPrefs()));
  const PartyAlertRules rules = loadPartyAlertRules(container_->read(dbProvider), p.businessId());
  SheetBuilder builder = [self, own, rules, p]() -> QWidget* {
    QWidget* parent = nullptr;
    const Strings& s = currentStrings();
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("custAlertsSheet"));
    auto* l = new QVBoxLayout(w);
    l->addWidget(cust_ui::label(w, s[Txt::customerAlerts], 18, true));
    l->addWidget(cust_ui::label(w, s[Txt::customerAlertsHelp], 13, false, sky().muted));
    for (const QString& kind : partyAlertKinds()) {
      auto* sw = new ProductSwitch(partyAlertLabel(s, kind), w);
      sw->setObjectName(QStringLiteral("custAlert_") + kind);
      // The state shown combines the business rules with the customer's own choices. It is set
      // before the signal is connected, so opening the sheet does not count as a toggle and writes
      // nothing.
      sw->setChecked(effectiveAlert(rules, *own, p.id(), kind));
      QObject::connect(sw, &QCheckBox::toggled, w, [self, own, rules, p, kind, sw](bool on) {
        if (!self || !self->container_) return;
        // The customer's own choices as stored now: another device's choice for another
        // alert, arrived while the sheet is open, is kept.
        if (const auto stored = Phase1Queries(self->container_->read(dbProvider)).getParty(p.id()))
          *own = decodePartyAlertPrefs(stored->alertPrefs());
        // The new choice is worked out into a separate map and becomes the shared one only after
        // the write succeeds, so a failed write leaves no unsaved choice behind in memory.
        const QMap<QString, bool> chosen = withAlertChoice(*own, rules, p.id(), kind, on);
        QList<std::pair<QString, bool>> prefs;
        for (auto it = chosen.constBegin(); it != chosen.constEnd(); ++it) prefs.append({it.key(), it.value()});
        PartyRepo& parties = self->container_->read(partyRepoProvider);
        if (!runUserWrite(sw, [&] { parties.setAlertPrefs(p.id(), prefs); }, QStringLiteral("customer alerts"))) {
          // The switch shows what is stored.
          const QSignalBlocker quiet(sw);
          // The signals are blocked for this call because setChecked would otherwise emit toggled
          // and run this handler a second time. Example: a failed switch to on is put back to off
          // without trying to store off.
          sw->setChecked(!on);
          return;
        }
        *own = chosen;
        requestSync(*self->container_, self->container_);
      });
      l->addWidget(sw);
    }
    l->addStretch(1);
    return w;
  };
  SheetOptions opts;
  opts.showDragHandle = true;
  auto sheet = showAppSheet(this, builder, opts);
  co_await sheet;
}

// Opens the sheet for the customer's app login. The callback lets that flow mark the page busy
// while it works, and it does nothing once the page is gone.
QCoro::Task<> CustomerDetailScreen::openAppLoginSheet() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  LoginBusy busy = [self](bool on) {
    if (!self) return;
    self->busy_ = on;
    self->scheduleRender();
  };
  auto sheet = qirvane::openAppLoginSheet(this, *container_, *party_, busy);
  co_await sheet;
}

// Starts the creation of a login with the customer's first stored phone as the suggested number,
// or an empty text when no phone is stored. It is also what the button in the reminder's snack bar
// runs.
QCoro::Task<> CustomerDetailScreen::promptCreateLogin() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const QList<db::PartyPhone> phones = Phase1Queries(container_->read(dbProvider)).phonesOfParty(party_->id());
  LoginBusy busy = [self](bool on) {
    if (!self) return;
    self->busy_ = on;
    self->scheduleRender();
  };
  auto creating = createCustomerLogin(this, *container_, *party_, phones.isEmpty() ? QString() : phones.first().phone(), busy);
  co_await creating;
}

// Asks first, then moves the customer to the trash and leaves the page. Two outcomes keep the page
// open: a write that failed (no value) and a write that was refused (a result other than Written).
QCoro::Task<> CustomerDetailScreen::deleteParty() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const Strings& s = currentStrings();
  // The id is copied before the question is shown, so the customer trashed is the one the question
  // was about, even if the page's party is reloaded while the dialog stands.
  const QString id = party_->id();
  auto asking = confirmDialog(this, s[Txt::deleteCustomerQ], s[Txt::deleteCustomer], s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asking;
  // The page or its container can go away while the dialog is open, so both are checked again
  // before anything is read through them. The same check follows the other waits in this file.
  if (!yes || !self || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  PartyRepo& parties = c.read(partyRepoProvider);
  const std::optional<LedgerResult> r = userWriteValue(
      self, [&] { return parties.moveToTrash(id, currentActorId(), /*gateApproval=*/true); }, QStringLiteral("customer delete"));
  if (!r) co_return;
  if (*r != LedgerResult::Written) {  // the customer stays, and the page says why
    showSnack(self, partyRefusalText(s, *r), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  requestSync(c, &c);
  if (self) AppRouter::instance().go(QStringLiteral("/"));
}

// Moves or copies the customer into another business the user owns. The path is: pick a business,
// confirm, check access, run the transfer behind a progress display, then sync. Leaving either
// dialog without a choice ends it with nothing written.
QCoro::Task<> CustomerDetailScreen::moveOrCopy(bool move) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const std::optional<QString> user = currentUserId();
  const std::optional<QString> active = activeBusinessIdOf(c);
  // The transfer needs both who acts and which business the customer comes from; without either
  // one the method ends silently.
  if (!user || !active) co_return;
  const CustomerTransferSeam seam = c.read(customerTransferSeamProvider);
  if (!seam.transfer) co_return;
  QList<db::Business> others;
  const QList<db::Business> ownedRows = Phase2Queries(c.read(dbProvider)).watchOwnedBusinesses(*user)->value();  // a copy: the watch goes with this statement
  // The active business is left out, as the customer is already there. Owning just that one leaves
  // the list empty, and the user is told so instead of seeing an empty chooser.
  for (const db::Business& b : ownedRows)
    if (b.id() != *active) others << b;
  const Strings& s = currentStrings();
  if (others.isEmpty()) {
    showSnack(this, s[Txt::noOtherBusiness]);
    co_return;
  }
  auto* dlg = new QDialog(this);
  dlg->setObjectName(QStringLiteral("custChooseBusiness"));
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  auto* l = new QVBoxLayout(dlg);
  l->addWidget(cust_ui::label(dlg, s[Txt::chooseABusiness], 16, true));
  // The index into the list of other businesses, with -1 for none picked. It lives outside the
  // dialog because the dialog deletes itself on closing, so the answer must not be read from the
  // dialog afterwards.
  auto chosen = std::make_shared<int>(-1);
  for (int i = 0; i < others.size(); ++i) {
    auto* b = new QPushButton(others[i].name(), dlg);
    b->setObjectName(QStringLiteral("custBusiness_") + others[i].id());
    connect(b, &QPushButton::clicked, dlg, [dlg, chosen, i] {
      *chosen = i;
      // The index is stored before accept, since accept ends the wait and the code after it reads
      // the index.
      dlg->accept();
    });
    l->addWidget(b);
  }
  auto closed = runDialog(dlg);
  co_await closed;
  // Closing the dialog without pressing a business leaves the index at -1 and stops here.
  if (!self || *chosen < 0 || !self->container_) co_return;
  const db::Business target = others[*chosen];
  const QString title = move ? s[Txt::moveToAnotherBusiness] : s[Txt::copyToAnotherBusiness];
  auto asking = confirmDialog(self, self->party_->name() + QStringLiteral(" \u2192 ") + target.name(), title, currentStrings()[Txt::ok],
                              currentStrings()[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_ || !self->party_) co_return;
  // The chosen business must be one this user may write into, checked right before the write.
  if (!mayActInBusiness(self->container_->read(dbProvider), *user, target.id())) {
    showSnack(self, currentStrings()[Txt::ptyNoAccessToBusiness]);
    co_return;
  }
  const QString partyId = self->party_->id();
  std::function<QCoro::Task<>()> work = [seam, user, active, move, partyId, target]() -> QCoro::Task<> {
    // The inner lambda is the coroutine and takes its values as parameters, which are copied into
    // the coroutine's own frame. Captures would stay in the lambda object instead, and reading
    // them after that object is gone would be invalid.
    return [](CustomerTransferSeam sm, QString u, QString from, bool mv, QString pid, QString to) -> QCoro::Task<> {
      sm.transfer(u, from, mv, pid, to);
      co_return;
    }(seam, *user, *active, move, partyId, target.id());
  };
  auto running = runWithProgressVoid(self, work, title, false, QStringList{});
  co_await running;
  if (!self || !self->container_) co_return;
  requestSync(*self->container_, self->container_);
  showSnack(self, move ? currentStrings()[Txt::customerMoved] : currentStrings()[Txt::customerCopied]);
  // After a move the customer no longer belongs to the active business, so the page is closed.
  // After a copy the original is still here and the page stays.
  if (move) AppRouter::instance().pop();
}

// Makes a statement of all the customer's khatas, as a PDF or, with asPng, as a picture. Approval
// comes first, then everything is loaded from the database, then the document is made and offered,
// and a history line is written only when one was really made.
QCoro::Task<> CustomerDetailScreen::statement(bool asPng) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const db::Party p = *party_;
  auto gate = docGenApprovalOk(this, *container_, QStringLiteral("statement_person"), QStringLiteral("Statement for ") + p.name(), p.id());
  const bool ok = co_await gate;
  if (!ok || !self || !self->container_) co_return;
  AppDb& db = self->container_->read(dbProvider);
  // One reading of the clock serves the environment, the page chrome and each khata's data, so all
  // parts of the document agree on the same moment.
  const QDateTime now = Clock::current().now();
  pdf::DocEnv env;
  env.currency = self->currency();
  env.now = now;
  env.language = currentStrings().language();
  // The business details are optional: if the row is not found, the document is made without them.
  if (const auto b = query::queryOne<db::BusinessesTable>(db.connection(), QStringLiteral("SELECT * FROM businesses WHERE id = ?"), p.businessId())) {
    pdf::PdfBusinessInfo info;
    info.id = b->id();
    info.name = b->name();
    info.type = b->type().value_or(QString());
    info.address = b->address().value_or(QString());
    info.email = b->email().value_or(QString());
    info.taxNumber = b->taxNumber().value_or(QString());
    info.phonesJson = b->phonesJson();
    info.settingsJson = b->settingsJson();
    info.currency = b->currency();
    env.chrome.business = info;
  }
  env.chrome.now = now;
  env.chrome.signedIn = currentUserId().has_value();
  QList<pdf::KhataDocData> khatas;
  // The khatas are loaded in full before the work starts, so the work carries its own copies and
  // needs nothing more from the page's party.
  for (const QString& id : pdf::loadPartyKhataIds(db.connection(), p.id())) khatas << pdf::loadKhataDocData(db.connection(), id, now);
  const std::optional<pdf::DocParty> docParty = pdf::loadDocParty(db.connection(), p.id());
  if (!docParty) co_return;
  pdf::PresentContext ctx;
  ctx.strings = &currentStrings();
  // The presenting code outlives no guarantee about the page, so it asks through this whether the
  // page still exists; the callbacks next to it hold the same weak pointer.
  ctx.mounted = [self] { return !self.isNull(); };
  ctx.snack = [self](const QString& m) {
    if (self) showSnack(self, m);
  };
  ctx.choose = [self](const QString& fileName) -> QCoro::Task<pdf::DocChoice> {
    return docReadyDialog(self, fileName, currentStrings());
  };
  ctx.offered = [self] {
    if (self) stepAsideRunningProgress(self->window());
  };
  std::function<QCoro::Task<bool>()> work = [ctx, env, khatas, docParty, asPng]() {
    return pdf::sharePartyStatementPdf(ctx, env, khatas, *docParty, asPng);
  };
  auto running = runWithProgress<bool>(self, work, currentStrings()[Txt::creatingStatement], true, QStringList{});
  const bool made = co_await running;
  if (!self || !self->container_) co_return;
  if (made) {
    // The database is fetched again after the waits instead of reusing the earlier reference, once
    // the container is known to be there still.
    AppDb& db2 = self->container_->read(dbProvider);
    writeHistoryLineAfterDocument(db2,
                                  {QStringLiteral("create"), currentActorId(), p.businessId(), p.id(), QStringLiteral("statement"), std::nullopt,
                                   Payload().set("party_id", p.id()).set("amount_paisa", p.balancePaisa())},
                                  QStringLiteral("customer statement"));
    requestSync(*self->container_, self->container_);
  } else {
    showSnack(self, cust_ui::noEntriesText(currentStrings()));
  }
}

namespace {

// A call-note step of the menu: the next call for the customer's owed khatas, or the
// call history; the menu comes back when nothing was saved.
QCoro::Task<> custCallStep(QPointer<CustomerDetailScreen> self, QPointer<ProviderContainer> c, QString partyId, bool next) {
  // The pointers and the id are taken by value, so they live in the coroutine's frame for as long
  // as the step waits.
  if (!self || !c) co_return;
  bool done = false;
  if (next) {
    auto step = openNextCallForParty(self, *c, partyId);
    done = co_await step;
  } else {
    // The history returns no result, so done stays false and the menu reopens after it. The
    // next-call step reopens the menu only when it reports false.
    auto step = showCallHistory(self, *c, partyId);
    co_await step;
  }
  if (!done && self) {
    auto menu = self->openMenu();
    co_await menu;
  }
}

}  // namespace

// Builds the menu from the user's permissions, the party's kind and the app mode, then shows it.
// Each entry captures a weak pointer to the page and starts its own task, so an entry chosen after
// the page is gone does nothing.
QCoro::Task<> CustomerDetailScreen::openMenu() {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  ProviderContainer& c = *container_;
  const db::Party p = *party_;
  const Strings& s = currentStrings();
  QList<SheetAction> actions;
  if (partyHasPerm(c, QStringLiteral("customer_statement"))) {
    SheetAction st;
    st.icon = QStringLiteral("outlined/description");
    st.label = QStringLiteral("Statement");
    st.key = QStringLiteral("custMenuStatement");
    st.onSelect = [self] {
      if (self) spawn(self->statement(false), self, QStringLiteral("statement"));
    };
    st.trailing << SheetTrailing{QStringLiteral("outlined/description"), [self] {
                                   if (self) spawn(self->statement(false), self, QStringLiteral("statement"));
                                 },
                                 s[Txt::sendAsPdf]};
    // A picture of the statement only where this machine can make one.
    if (pdf::docPngSupported())
      st.trailing << SheetTrailing{QStringLiteral("round/share"), [self] {
                                     if (self) spawn(self->statement(true), self, QStringLiteral("statement image"));
                                   },
                                   s[Txt::sendAsImage]};
    if (partyHasPerm(c, QStringLiteral("edit_business")))
      st.trailing << SheetTrailing{QStringLiteral("outlined/settings"),
                                   [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_person")); },
                                   s[Txt::customize]};
    actions << st;
  }
  if (p.kind() == QStringLiteral("customer")) {
    const bool logCalls = partyHasPerm(c, QStringLiteral("log_calls"));
    const bool viewCalls = partyHasPerm(c, QStringLiteral("view_calls"));
    const QPointer<ProviderContainer> cp(&c);
    // Shared by two places below, the small button on the next-call row and the separate history
    // row, so both open the history in the same way.
    const std::function<void()> history = [self, cp, id = p.id()] {
      if (self) spawn(custCallStep(self, cp, id, false), self, QStringLiteral("call history"));
    };
    // With both permissions there is one row, the next call, with the history as its side button.
    // With logging alone the side button is missing, with viewing alone the history gets its own
    // row, and with neither there is no call row.
    if (logCalls) {
      SheetAction nc;
      // The next call reads as a clock with an arrow; the call history as a phone.
      nc.icon = QStringLiteral("outlined/history");
      nc.label = s[Txt::nextCall];
      nc.key = QStringLiteral("custMenuNextCall");
      nc.onSelect = [self, cp, id = p.id()] {
        if (self) spawn(custCallStep(self, cp, id, true), self, QStringLiteral("next call"));
      };
      if (viewCalls) nc.trailing << SheetTrailing{QStringLiteral("round/phone"), history, s[Txt::callHistory]};
      actions << nc;
    } else if (viewCalls) {
      SheetAction ch;
      ch.icon = QStringLiteral("round/phone");
      ch.label = s[Txt::callHistory];
      ch.key = QStringLiteral("custMenuCallHistory");
      ch.onSelect = history;
      actions << ch;
    }
  }
  if (partyHasPerm(c, QStringLiteral("edit_customer"))) {
    SheetAction a;
    a.icon = QStringLiteral("round/edit");
    a.label = QStringLiteral("Edit profile");
    a.key = QStringLiteral("custMenuEdit");
    // For id 42 and kind customer this gives /party/42/edit?kind=customer. The text is built now,
    // so the entry does not need the page's party when it is pressed.
    const QString url = QStringLiteral("/party/") + p.id() + QStringLiteral("/edit?kind=") + p.kind();
    a.onSelect = [url] { AppRouter::instance().pushLocation(url); };
    actions << a;
  }
  const std::optional<QString> mode = c.read(appModeProvider).value();
  // Both rows need the shopkeeper mode and a transfer function; moveOrCopy would end without a
  // word if that function were not set.
  if (mode == appmode::kShopkeeper && c.read(customerTransferSeamProvider).transfer) {
    SheetAction mv;
    mv.icon = QStringLiteral("outlined/swap_horiz");
    mv.label = s[Txt::moveToAnotherBusiness];
    mv.key = QStringLiteral("custMenuMove");
    mv.onSelect = [self] {
      if (self) spawn(self->moveOrCopy(true), self, QStringLiteral("move"));
    };
    actions << mv;
    SheetAction cp;
    cp.icon = QStringLiteral("round/content_copy");
    cp.label = s[Txt::copyToAnotherBusiness];
    cp.key = QStringLiteral("custMenuCopy");
    cp.onSelect = [self] {
      if (self) spawn(self->moveOrCopy(false), self, QStringLiteral("copy"));
    };
    actions << cp;
  }
  if (partyHasPerm(c, QStringLiteral("delete_customer"))) {
    SheetAction d;
    d.icon = QStringLiteral("round/delete");
    d.label = s[Txt::deleteCustomer];
    d.danger = true;
    d.key = QStringLiteral("custMenuDelete");
    d.onSelect = [self] {
      if (self) spawn(self->deleteParty(), self, QStringLiteral("delete"));
    };
    actions << d;
  }
  // A user without any of these rights gets no sheet at all, rather than an empty one.
  if (actions.isEmpty()) co_return;
  auto showing = showActionSheet(this, actions);
  co_await showing;
}

// Shows the stored picture of a slot, or goes straight to choosing one when the slot is empty and
// the user may edit. Slots are photo, cnic_front, and any other value, which is read as the back
// of the card.
QCoro::Task<> CustomerDetailScreen::openPartyImage(QString slot) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const bool canEdit = partyHasPerm(*container_, QStringLiteral("edit_customer"));
  const db::Party& p = *party_;
  const std::optional<QString> key = slot == u"photo" ? p.photoUrl() : slot == u"cnic_front" ? p.cnicPhotoUrl() : p.cnicPhotoBackUrl();
  if (!key) {
    if (canEdit) {
      auto changing = changePartyImage(slot);
      co_await changing;
    }
    co_return;
  }
  // These stay empty for a user who may not edit, and are passed on as they are to the preview.
  std::function<void()> change, remove;
  if (canEdit) {
    change = [self, slot] {
      if (self) spawn(self->changePartyImage(slot), self, QStringLiteral("change party image"));
    };
    remove = [self, slot] {
      if (self) spawn(self->removePartyImage(slot), self, QStringLiteral("remove party image"));
    };
  }
  auto preview = showImagePreview(this, std::nullopt, *key, change, remove);
  co_await preview;
}

QCoro::Task<> CustomerDetailScreen::changePartyImage(QString slot) {
  QPointer<CustomerDetailScreen> self(this);
  if (!container_ || !party_) co_return;
  const PartyImageSeam seam = container_->read(partyImageSeamProvider);
  if (!seam.pick) co_return;
  const QString partyId = party_->id();
  // Both sides of the card are picked under the same kind, cnic_photo; which side it is goes into
  // the write through the slot.
  auto picking = seam.pick(this, party_->businessId(), slot == u"photo" ? QStringLiteral("party_photo") : QStringLiteral("cnic_photo"));
  const std::optional<PartyImagePick> got = co_await picking;
  const std::optional<QString> user = currentUserId();
  // The user is read after the picker closes, so the change is recorded under whoever is signed in
  // by then. A picker closed without a picture also ends here.
  if (!self || !self->container_ || !got || !user) co_return;
  PartyRepo& parties = self->container_->read(partyRepoProvider);
  if (!runUserWrite(self, [&] { parties.setPartyImage(*user, got->key, partyId, slot); }, QStringLiteral("party image"))) co_return;
  requestSync(*self->container_, self);
}

QCoro::Task<> CustomerDetailScreen::removePartyImage(QString slot) {
  QPointer<CustomerDetailScreen> self(this);
  // With nobody signed in there is nobody to record the change under: nothing is asked.
  const std::optional<QString> user = currentUserId();
  if (!party_ || !user) co_return;
  const QString partyId = party_->id();
  const Strings& s = currentStrings();
  // The question is about the image shown; another device's new image stored while it
  // stood is not taken off unseen: the question is asked again over the image as it now
  // stands (none left: nothing to ask).
  const auto imageOf = [&slot](const db::Party& p) -> std::optional<QString> {
    return slot == u"photo" ? p.photoUrl() : slot == u"cnic_front" ? p.cnicPhotoUrl() : p.cnicPhotoBackUrl();
  };
  std::optional<db::Party> asked = party_;
  for (;;) {
    // On the first pass this is the page's copy of the party, on later passes the row just read. A
    // party that no longer exists gives no image and ends the loop.
    const std::optional<QString> shown = asked ? imageOf(*asked) : std::nullopt;
    if (!shown || shown->isEmpty()) co_return;
    auto asking = confirmDialog(self, s[Txt::removeThisPhoto], s[Txt::deleteAction], s[Txt::deleteAction], s[Txt::cancel]);
    const bool yes = co_await asking;
    if (!yes || !self || !self->container_) co_return;
    PartyRepo& parties = self->container_->read(partyRepoProvider);
    try {
      // The image the user was asked about goes along as the expected one. Example: the question
      // was about image A, but B is stored by now; the write throws ChangedMeanwhile, the party is
      // read again and the question is repeated for B.
      parties.setPartyImage(*user, std::nullopt, partyId, slot, shown);
      break;
    } catch (const ChangedMeanwhile&) {
      asked = Phase1Queries(self->container_->read(dbProvider)).getParty(partyId);
    } catch (const std::exception& e) {
      showFailure(self, e, QStringLiteral("party image"));
      co_return;
    }
  }
  // Reached only through the break after a successful write; every other way out of the loop
  // returns before it.
  requestSync(*self->container_, self);
}

}  // namespace qirvane
