/*
 * Shows the instalment form for a khata and writes its result, or, with no khata given, only hands
 * the draft back to the page that opened it. For a khata, a watch on its plan drives showPlan,
 * which seeds a form from the database; submitting that form runs saveKhataPlan, which writes the
 * date, the opening amounts and the plan as one action. plan_ holds the plan the form was built
 * from, and it decides between creating and replacing, the title and whether the cancel button
 * shows. Callbacks that may outlive the screen hold it by QPointer and test it before use.
 */
#include "features/new_khata/installment_planner_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/entry_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/sync/request_sync.h"
#include "core/providers/shared_providers.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/new_khata/planner_form.h"
#include "features/common/khata/back_mark.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace khata;

// Collects what the form starts from. The goods amount comes from the opening entries, and the
// date from the caller, else the khata, else the clock. With no plan, draft stays empty; with one,
// the draft is worked back from the stored plan and its rows.
KhataPlanSeed seedKhataPlan(AppDb& db, const QString& khataId, const std::optional<db::InstallmentPlan>& plan,
                            const std::optional<QDateTime>& date) {
  KhataPlanSeed seed;
  const OpeningAmounts amounts = openingAmountsOf(db, khataId);
  const auto khata = Phase1Queries(db).getKhata(khataId);
  const OpeningEntries open = openingEntriesOf(db, khataId);
  const int lineCount = open.gave ? int(RedesignHomeQueries(db).entrySaleItems(open.gave->id()).size()) : 0;
  seed.principalPaisa = amounts.totalPaisa;
  seed.advancePaisa = amounts.advancePaisa;
  seed.spread = lineCount > 0;
  seed.businessId = khata ? khata->businessId() : (plan ? plan->businessId() : QString());
  seed.khataDate = date ? *date : (khata ? khata->openedAt() : Clock::current().now());
  if (!plan) return seed;
  // The plan's own down payment takes the place of the opening advance read above, so the seed and
  // its draft carry the same figure.
  seed.advancePaisa = plan->downPaymentPaisa();
  const QList<db::Installment> rows = Phase3Queries(db).installmentsOfPlan(plan->id());
  InstallmentDraft d;
  // A plan's total includes the markup, so the markup is what exceeds the goods. With goods of
  // 1,000,000 paisa and a plan total of 1,100,000 it is 100,000. A plan total below the goods
  // gives 0, not a negative markup.
  d.markupPaisa = std::max<qint64>(0, plan->totalPaisa() - amounts.totalPaisa);
  const qint64 base = amounts.totalPaisa - plan->downPaymentPaisa();
  // Percent of the amount left after the down payment, rounded to two decimals. A markup of
  // 100,000 on 1,000,000 less 200,000 down is 12.5; on a base of 300,000 it is 33.33. A base below
  // 1 gives 0 and avoids dividing by zero.
  d.profitPct = base >= 1 ? std::round(double(d.markupPaisa) * 100.0 / double(base) * 100.0) / 100.0 : 0.0;
  d.frequency = plan->frequency() == kWeekly ? kWeekly : kMonthly;
  // The plan's own day: the largest day its rows fall on (a short month clamps the day of
  // one row, never raises it), so planning again from the first row reproduces the rows.
  if (d.frequency == kMonthly && !rows.isEmpty()) {
    // Rows due on 31 January, 28 February and 31 March give 31, even if the February row comes
    // first.
    int day = 0;
    for (const auto& r : rows) day = std::max(day, r.dueDate().date().day());
    d.dueDay = day;
  }
  // A plan without rows still needs a count for the form, and gets 3.
  d.count = rows.isEmpty() ? 3 : int(rows.size());
  // khata::ScheduleRow is the form's row and carries what was paid; saveKhataPlan fills the
  // separate qirvane::ScheduleRow for the repo. Both names are in reach here, so each is written
  // with its namespace.
  for (const auto& r : rows) d.rows << khata::ScheduleRow{r.seq(), r.dueDate(), r.amountPaisa(), r.paidPaisa()};
  d.totalPaisa = amounts.totalPaisa;
  d.downPaymentPaisa = plan->downPaymentPaisa();
  d.khataDate = seed.khataDate;
  seed.draft = d;
  return seed;
}

// Works out how the advance was paid, in the shape the form edits. The wallet legs of the received
// entry come first; without any, the entry's own account stands in. Returns nullopt when there is
// no received entry, no leg or account, or when a wallet of the split can't be found.
std::optional<QList<DraftLeg>> openingPaySplit(ProviderContainer& c, const QString& khataId, const QString& businessId) {
  const OpeningEntries open = openingEntriesOf(c.read(dbProvider), khataId);
  if (!open.received) return std::nullopt;
  WalletRepo& wallets = c.read(walletRepoProvider);
  QList<DraftLeg> legs;
  for (const auto& l : wallets.ops().liveLegsFor(QStringLiteral("entry"), open.received->id()))
    legs << DraftLeg{l.walletId(), l.amountPaisa()};
  if (legs.isEmpty() && open.received->accountId()) legs << DraftLeg{*open.received->accountId(), 0};
  if (legs.isEmpty()) return std::nullopt;
  for (const DraftLeg& l : legs)
    if (!wallets.getWallet(*l.walletId)) return std::nullopt;
  const QString cash = cashChipIdOnce(c, businessId);
  // A single leg drops its amount: 50,000 paisa from one wallet becomes that wallet with 0, so the
  // leg doesn't hold on to an old figure when the advance is edited. Two legs of 30,000 and 20,000
  // are returned with their amounts.
  if (legs.size() == 1) {
    // One account takes the whole advance; the built-in cash wallet is the cash choice.
    if (legs.first().walletId == cash) return QList<DraftLeg>{DraftLeg{std::nullopt, 0}};
    return QList<DraftLeg>{DraftLeg{legs.first().walletId, 0}};
  }
  return legs;
}

namespace {
// Thrown to leave the action in saveKhataPlan when the opening amounts are refused, so that no
// later step runs. It carries no reason; the catch works that out from the khata.
struct OpeningRefused {};
}  // namespace

// Writes the form's draft in a fixed order: khata date, opening amounts, sale items, plan. A
// refused opening comes back as a PlanSave value, while a refused date or plan leaves as an
// AppError that this function doesn't catch, so callers must handle both.
PlanSave saveKhataPlan(ProviderContainer& c, const QString& khataId, const std::optional<db::InstallmentPlan>& current,
                       const InstallmentDraft& draft, bool spread) {
  AppDb& db = c.read(dbProvider);
  EntryRepo& entries = c.read(entryRepoProvider);
  const LedgerPermissions& perms = c.read(ledgerPermissionsProvider);
  const QString actor = currentActorId();
  const auto device = nk::deviceId(c);
  try {
    return db.asOneAction([&]() -> PlanSave {
      const auto k = Phase1Queries(db).getKhata(khataId);
      if (!k) return PlanSave::Missing;
      const QString business = current ? current->businessId() : k->businessId();
      // Only a change of day rewrites the details. KhataDetails is filled whole, with the name,
      // description and due date copied from the khata, so that moving the date doesn't hand over
      // blanks for them.
      if (draft.khataDate && !sameDay(*draft.khataDate, k->openedAt())) {
        KhataDetails d;
        d.actorUserId = actor;
        d.description = k->description();
        d.dueDate = k->dueDate();
        d.name = k->name();
        d.openedAt = *draft.khataDate;
        if (const LedgerResult r = c.read(khataRepoProvider).updateDetails(perms, khataId, d); r != LedgerResult::Written)
          throw AppError::withCode(QStringLiteral("plan_refused"), ledgerResultCode(r));
        entries.alignPrincipalDate(khataId, *draft.khataDate);
      }
      // k was read before the date was updated and still holds the old one, so the draft's date
      // goes first.
      const QDateTime opened = draft.khataDate.value_or(k->openedAt());
      // KeepLegs stands unless the draft has a split that resolves to at least one leg. An empty
      // or unresolved split therefore doesn't replace it with an empty list.
      OpeningLegs legs = KeepLegs{};
      if (draft.split && !draft.split->isEmpty()) {
        const auto resolved = nk::legsFor(c, business, *draft.split, draft.downPaymentPaisa);
        if (resolved && !resolved->isEmpty()) legs = resolved;
      }
      ApplyOpening a{actor, draft.downPaymentPaisa, business, khataId, legs, opened, draft.totalPaisa, device};
      if (!applyOpeningAmounts(db, entries, a)) throw OpeningRefused{};
      if (spread) {
        // Read after the opening amounts are applied, so the sale items are spread against the
        // opening entry as it is now.
        const OpeningEntries open = openingEntriesOf(db, khataId);
        entries.spreadPrincipalSaleItems(open.gave ? std::optional<QString>(open.gave->id()) : std::nullopt, khataId,
                                         draft.totalPaisa);
      }
      PlanArgs p;
      p.actorUserId = actor;
      p.businessId = business;
      p.deviceId = device;
      p.downPaymentPaisa = draft.downPaymentPaisa;
      p.frequency = draft.frequency;
      p.khataId = khataId;
      p.markupPaisa = draft.markupPaisa;
      for (const auto& r : draft.rows) p.rows << qirvane::ScheduleRow{r.seq, r.dueDate, r.amountPaisa, 0};
      // The stored total is goods plus markup: 1,000,000 and 100,000 give 1,100,000. seedKhataPlan
      // subtracts the goods again to recover the markup, so the two must change together.
      p.totalPaisa = draft.totalPaisa + draft.markupPaisa;
      InstallmentRepo& repo = c.read(installmentRepoProvider);
      const PlanResult res = current ? repo.replacePlan(perms, *current, p) : repo.createPlan(perms, p);
      if (res.result != LedgerResult::Written)
        throw AppError::withCode(QStringLiteral("plan_refused"), ledgerResultCode(res.result));
      return PlanSave::Saved;
    });
  } catch (const OpeningRefused&) {
    // The action has ended, so the khata is read afresh to tell the two refusals apart: status
    // "closed" gives KhataClosed, anything else DeletedAccount.
    const auto k = Phase1Queries(db).getKhata(khataId);
    return k && k->status() == QLatin1String("closed") ? PlanSave::KhataClosed : PlanSave::DeletedAccount;
  }
}

PlannerForm* InstallmentPlannerScreen::form() const { return form_; }

// Builds the frame and then takes one of two ways. Without a khata id the form is made here from
// the arguments; with one, the form waits for the watch to call showPlan, so code that uses form_
// must allow for its absence.
InstallmentPlannerScreen::InstallmentPlannerScreen(ProviderContainer& container, PlannerScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("InstallmentPlannerScreen"));
  setAutoFillBackground(true);
  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("plannerBack"));
  // Asked like every other way back (Escape, Alt+Left): changes not used are not lost unasked.
  connect(back_, &QToolButton::clicked, this, [this] {
    if (NavStack* s = NavStack::of(this)) s->maybePop();
  });
  title_ = new QLabel(this);
  QFont f = title_->font();
  f.setPixelSize(20);
  f.setBold(true);
  title_->setFont(f);
  cancelPlan_ = new QToolButton(this);
  cancelPlan_->setObjectName(QStringLiteral("plannerCancelPlan"));
  cancelPlan_->setAutoRaise(true);
  cancelPlan_->setIconSize(QSize(22, 22));
  cancelPlan_->setVisible(false);
  connect(cancelPlan_, &QToolButton::clicked, this, [this] { spawn(cancelPlan(), this, QStringLiteral("cancel plan")); });
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(cancelPlan_);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  body_ = new QVBoxLayout(holder);
  scroll->setWidget(holder);
  auto* l = new QVBoxLayout(this);
  l->addLayout(bar);
  l->addWidget(scroll, 1);

  if (!args_.khataId) {
    PlannerForm::Inputs in;
    in.model.principalPaisa = args_.goodsPaisa;
    in.model.advancePaisa = args_.downPaymentPaisa;
    in.model.draft = args_.draft;
    in.model.khataDate = args_.date;
    in.model.spread = args_.hasLines;
    in.model.split = args_.split;
    in.businessId = args_.businessId;
    in.currency = args_.currency;
    in.submitLabel = Txt::useThisPlan;
    QPointer<InstallmentPlannerScreen> self(this);
    in.onSubmit = [self](const InstallmentDraft& d) {
      if (!self) return;
      // The draft travels back as the result of the pop; nothing is written to the database on
      // this way.
      if (NavStack* s = NavStack::of(self)) s->pop(QVariant::fromValue(d));
    };
    form_ = new PlannerForm(container, in, holder);
    form_->setMaximumWidth(720);
    body_->addWidget(form_, 0, Qt::AlignHCenter);
  } else {
    planWatch_ = Phase3Queries(container.read(dbProvider)).watchPlanForKhata(*args_.khataId);
    planWatch_->listen(this, [this](const std::optional<db::InstallmentPlan>& plan) { showPlan(plan); });
  }
  // A currency changed on the shop's row while the page is open shows on its amounts.
  if (!args_.khataId) businessId_ = args_.businessId;
  // The shop's id is asked for through a lambda because showPlan sets businessId_ later when the
  // page is opened for a khata.
  nk::followCurrency(
      container, this, [this] { return businessId_; },
      [this](const QString& currency) {
        if (form_) form_->setCurrency(currency);
      });
  scheduleRender();
}

void InstallmentPlannerScreen::showPlan(const std::optional<db::InstallmentPlan>& plan) {
  if (!container_) return;
  // The body changes only when a plan comes into being or goes.
  if (shown_ && plan.has_value() == plan_.has_value() && (!plan || plan->id() == plan_->id())) return;
  shown_ = true;
  plan_ = plan;
  // Deleted later, not at once, because one of the old form's own handlers may still be running
  // when the plan changes.
  if (form_) form_->deleteLater();
  const KhataPlanSeed seed = seedKhataPlan(container_->read(dbProvider), *args_.khataId, plan, args_.date);
  PlannerForm::Inputs in;
  in.model.principalPaisa = seed.principalPaisa;
  in.model.advancePaisa = seed.advancePaisa;
  in.model.draft = seed.draft;
  in.model.khataDate = seed.khataDate;
  in.model.spread = seed.spread;
  in.model.split = openingPaySplit(*container_, *args_.khataId, seed.businessId);
  if (!seed.businessId.isEmpty()) in.businessId = seed.businessId;
  businessId_ = in.businessId;
  in.currency = nk::currencyOf(*container_, seed.businessId);
  in.submitLabel = Txt::savePlan;
  QPointer<InstallmentPlannerScreen> self(this);
  // Copied out of seed, which is gone by the time the form is submitted.
  const bool spread = seed.spread;
  in.onSubmit = [self, spread](const InstallmentDraft& d) {
    if (!self || !self->container_) return;
    // A write the database refuses keeps the form as it was typed, with the error said.
    const std::optional<PlanSave> saved = userWriteValue(
        self, [&] { return saveKhataPlan(*self->container_, *self->args_.khataId, self->plan_, d, spread); },
        QStringLiteral("installment plan"));
    if (!saved || !self) return;
    const PlanSave r = *saved;
    if (r == PlanSave::DeletedAccount || r == PlanSave::KhataClosed) {
      // The reason that applied: a closed khata, or money tied to a deleted account.
      const Strings& s = currentStrings();
      showSnack(self,
                r == PlanSave::KhataClosed ? nk::keyed(s, "khClosedNoMoney", QStringLiteral("This khata is closed — reopen it first"))
                                           : s[Txt::entryIntoDeletedAccount],
                SnackOptions{std::nullopt, true, {}});
      return;
    }
    if (r != PlanSave::Saved) return;
    requestSync(*self->container_, self->container_);
    if (NavStack* s = NavStack::of(self)) s->pop();
  };
  // body_ is the layout of the widget inside the scroll area, so its parent widget is the right
  // parent for the new form.
  form_ = new PlannerForm(*container_, in, body_->parentWidget());
  form_->setMaximumWidth(720);
  body_->addWidget(form_, 0, Qt::AlignHCenter);
  // The title and the cancel button depend on plan_, which has just changed; render brings them up
  // to date.
  scheduleRender();
}

QCoro::Task<> InstallmentPlannerScreen::cancelPlan() {
  QPointer<InstallmentPlannerScreen> self(this);
  if (!plan_ || !container_) co_return;
  // A copy, since showPlan can replace or clear plan_ while the question is open. The plan removed
  // is the one the user was asked about.
  const db::InstallmentPlan plan = *plan_;
  const Strings& s = currentStrings();
  auto ask = confirmDialog(this, nk::keyed(s, "nkhCancelPlanBody", QStringLiteral("Cancel this plan? The record is kept.")),
                           s[Txt::cancelPlan], s[Txt::cancelPlan], QStringLiteral("Cancel"));
  const bool yes = co_await ask;
  // The screen or the container may have gone while the dialog was open, so both are tested before
  // anything is read through them.
  if (!self || !yes || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  const std::optional<LedgerResult> removed = userWriteValue(
      self, [&] { return c.read(installmentRepoProvider).removePlan(c.read(ledgerPermissionsProvider), currentActorId(), plan); },
      QStringLiteral("cancel plan"));
  if (!removed || !self) co_return;
  const LedgerResult r = *removed;
  if (r != LedgerResult::Written) {  // the plan stays, and the screen says why
    // The plan went meanwhile (cancelled or replaced on another device): said of it, not of an entry.
    const bool gone = r == LedgerResult::Missing || r == LedgerResult::AlreadyTrashed;
    showSnack(self, gone ? s[Txt::deletedFindInTrash] : ledgerRefusalText(s, r, false), SnackOptions{std::nullopt, true, {}});
    co_return;
  }
  if (NavStack* st = NavStack::of(self)) st->pop();
}

void InstallmentPlannerScreen::render() {
  showBackMark(back_);
  const Strings& s = currentStrings();
  QPalette p = palette();
  // The window colour shows because the constructor turned on autoFillBackground.
  p.setColor(QPalette::Window, sky().canvas);
  setPalette(p);
  title_->setText(plan_ ? s[Txt::editPlan] : s[Txt::installmentPlan]);
  cancelPlan_->setVisible(plan_.has_value());
  cancelPlan_->setToolTip(s[Txt::cancelPlan]);
  // The cancel icon in the late (red) money colour.
  cancelPlan_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/cancel"), 22, money().negative, devicePixelRatioF())));
  if (form_) form_->retranslate();
}

// False while there is no form yet, so a page still waiting for its plan counts as unchanged.
bool InstallmentPlannerScreen::dirty() const { return form_ && form_->model().dirty(); }

QWidget* guardedPlanner(InstallmentPlannerScreen* screen, QWidget* parent) {
  const Strings& s = currentStrings();
  // The check runs when the guard calls it and sees the form as it is then. A screen already
  // destroyed reads as having nothing to lose.
  QPointer<InstallmentPlannerScreen> guarded(screen);
  return new DiscardGuard(
      true, [guarded] { return guarded && guarded->dirty(); }, screen, s[Txt::discardQ], s[Txt::loseWhatEntered],
      s[Txt::discard], s[Txt::cancel], parent);
}

void registerInstallmentPlannerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("InstallmentPlannerScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // Only the khata id and the date come from the route; the amounts, the lines
                   // flag and the split keep the defaults of PlannerScreenArgs.
                   PlannerScreenArgs a;
                   a.khataId = match.args.str(QStringLiteral("khataId"));
                   a.date = match.args.date(QStringLiteral("date"));
                   return guardedPlanner(new InstallmentPlannerScreen(c, a, parent), parent);
                 });
}

}  // namespace qirvane
