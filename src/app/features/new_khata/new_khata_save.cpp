// Saving the new-khata form: its values, the refusals shown, the confirmations, the
// pickers of customer and guarantor and the installment planner.
#include <QDialog>
#include "core/util/animation_speed.h"
#include <QVariantAnimation>
#include <QScrollBar>
#include <QTimer>
#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/stock/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/member_rights.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/khata_opening.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/form_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/payment_split_card.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "features/new_khata/planner_form.h"
#include "features/new_khata/new_khata_screen_logic.h"

namespace qirvane {

using namespace khata;

namespace {

// The entry form's words for a cash choice that has no wallet on this device yet.
QString nkhCashMissingText(const Strings& s) {
  return nk::keyed(s, "entCashNotReady",
                   QStringLiteral("The cash account isn't on this device yet — sync once, then save again"));
}

// Puts `location` in the place of `page` when it is the top page of the router's
// stack: the pages beneath stay, so back leads to where the form was opened from.
// A page that is the whole stack (or not in it) is replaced with the stack.
void nkhReplacePage(QWidget* page, const QString& location) {
  AppRouter& router = AppRouter::instance();
  NavStack* stack = router.view();
  // The tests run left to right, so pop() is tried last and nothing is taken off the stack unless
  // the first three hold. With home, list and form on the stack, pop() leaves home and list and
  // the location is pushed on top of them; if pop() answers false, the road below is taken.
  if (stack && stack->count() > 1 && stack->isInTopPage(page) && router.pop()) {
    router.pushLocation(location);
    return;
  }
  router.go(location);
}

}  // namespace

// Copies the form into plain values at this moment, the texts just as typed. The checks, the
// write, the planner and editSignature() read the form through this copy, so a new field has to be
// added here to be checked, written or noticed as a change.
KhataForm NewKhataScreen::formValues() const {
  KhataForm f;
  f.kind = mode_;
  f.actorUserId = currentActorId();
  f.businessId = businessId().value_or(QString());
  if (container_) f.deviceId = nk::deviceId(*container_);
  if (party_) f.partyId = party_->id();
  for (const auto& g : guarantors_) f.guarantorIds << g.id();
  f.name = name_;
  f.description = desc_->text();
  f.privateNote = privateNote_->text();
  f.khataNoText = khataNo_->text();
  f.openedAt = openedAt_;
  f.dueDate = dueDate_;
  f.lines = lines_;
  f.totalText = total_->text();
  f.advanceText = advance_->text();
  f.itemNameText = itemName_->text();
  f.plan = planDraft_;
  for (const auto& x : extras_) f.extras << x.data;
  // A planner draft that carries its own split wins over the payment card's. Otherwise the card's
  // legs are used, and when it has none a default leg stands in, so that branch hands over at
  // least one.
  if (planDraft_ && planDraft_->split) {
    f.split = *planDraft_->split;
  } else {
    f.split = nk::draftLegsOf(advanceSplit_);
    if (f.split.isEmpty()) f.split << DraftLeg{};
  }
  return f;
}

// A refusal is said in one of three places: a snack, the strip of the items section, or the
// payment card. It changes what the form shows and writes nothing to the database.
void NewKhataScreen::showRefusal(FormRefusal r) {
  const Strings& s = currentStrings();
  const auto strip = [&](const QString& text) {
    itemsError_ = text;
    refreshTotals();
    scrollItemsIntoView();
  };
  switch (r) {
    // save() answers a future date with a question of its own before coming here, so there is
    // nothing left to say.
    case FormRefusal::None:
    case FormRefusal::FutureDate: return;
    case FormRefusal::NoPermission:
      nk::refuseSnack(this, isEdit() ? nk::keyed(s, "nkhNoEditRight", QStringLiteral("You may not change khatas"))
                               : nk::keyed(s, "nkhNoAddRight", QStringLiteral("You may not open khatas")));
      return;
    case FormRefusal::NoCustomer: nk::refuseSnack(this, s[Txt::selectCustomer]); return;
    case FormRefusal::NoPlan: nk::refuseSnack(this, s[Txt::setUpInstallments]); return;
    // The draft is dropped before the message: the next formValues() then carries no plan and
    // takes its split from the payment card again, until the planner gives a new draft.
    case FormRefusal::ItemsChanged:
      planDraft_.reset();
      recalcLines();
      nk::refuseSnack(this, nk::keyed(s, "nkhItemsChanged", QStringLiteral("Items changed — set up the installments again.")));
      return;
    case FormRefusal::NumberTaken: nk::refuseSnack(this, s[Txt::khataNoUsed]); return;
    case FormRefusal::LineNeedsName: strip(nk::keyed(s, "khLineNeedsName", QStringLiteral("Give this item a name"))); return;
    case FormRefusal::ItemsRequired: strip(nk::keyed(s, "khItemsRequired", s[Txt::addAtLeastOneItem])); return;
    case FormRefusal::AmountTooLarge: strip(nk::keyed(s, "amountTooLarge", QStringLiteral("Amount too large"))); return;
    case FormRefusal::AdvanceOverTotal: {
      const QString text =
          nk::keyed(s, "nkhReceivedOverTotal", QStringLiteral("Received is more than the total — lower it, or add more items."));
      // Said by the payment card when it is shown, else by a snack.
      if (splitCard_ && splitCard_->isVisibleTo(this)) {
        splitError_ = text;
        refreshSplitCard();
      } else {
        nk::refuseSnack(this, text);
      }
      return;
    }
    case FormRefusal::SplitMismatch:
      splitError_ = fill(s[Txt::partsMustAddUp], {{QStringLiteral("{r}"), formatPaisa(receivedPaisa(formValues()),
                                                                                     nk::currencyOf(*container_, businessId()))}});
      refreshSplitCard();
      return;
  }
}

// After the next frame, the items section slides into view (250 ms), a tenth of the
// way down the visible height.
void NewKhataScreen::scrollItemsIntoView() {
  QPointer<NewKhataScreen> self(this);
  // Layout changes are handled as events, so the positions are measured once the event loop has
  // had a turn. Qt drops the timer if this page is destroyed first.
  QTimer::singleShot(0, this, [self] {
    if (!self || !self->formViewport_ || !self->itemsLabel_ || !self->linesBox_) return;
    auto* scroll = qobject_cast<QScrollArea*>(self->formViewport_->parentWidget());
    if (!scroll || !scroll->widget()) return;
    QScrollBar* bar = scroll->verticalScrollBar();
    const int top = self->itemsLabel_->mapTo(scroll->widget(), QPoint(0, 0)).y();
    const int bottom = self->linesBox_->mapTo(scroll->widget(), QPoint(0, self->linesBox_->height())).y();
    // For a section from 800 to 1000 in a viewport 600 high, room is 400, a tenth of it 40, and
    // the target 760. A section taller than the viewport has negative room, which counts as 0, so
    // its label goes to the very top.
    const int room = scroll->viewport()->height() - (bottom - top);
    const int target = std::clamp(top - int(std::lround(0.1 * std::max(0, room))), bar->minimum(), bar->maximum());
    auto* slide = new QVariantAnimation(bar);
    slide->setObjectName(QStringLiteral("khItemsScroll"));
    slide->setStartValue(bar->value());
    slide->setEndValue(target);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::InOutCubic);
    QObject::connect(slide, &QVariantAnimation::valueChanged, bar, [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    AnimationSpeed::start(slide, true);
  });
}

// Returns true when the user keeps the future date. The dialog is opened first and awaited last;
// in between the date label is put into it, and if no fitting dialog is found the question simply
// stands without the date.
QCoro::Task<bool> NewKhataScreen::confirmFutureDate() {
  const Strings& s = currentStrings();
  auto ask = confirmDialog(this, s[Txt::khataDatedFuture], s[Txt::checkKhataDate], s[Txt::keepIt], s[Txt::changeDate]);
  // The question is up: the date goes above its text, large and bold.
  QDialog* shown = nullptr;
  for (QDialog* d : window()->findChildren<QDialog*>(QStringLiteral("confirmDialog")))
    if (d->isVisible() && !d->findChild<QLabel*>(QStringLiteral("khFutureDate"))) shown = d;
  if (shown) {
    auto* date = new QLabel(openedAt_.toString(QStringLiteral("dd/MM/yyyy")), shown);
    date->setObjectName(QStringLiteral("khFutureDate"));
    QFont f = date->font();
    f.setPixelSize(24);
    f.setBold(true);
    date->setFont(f);
    tint(date, QPalette::WindowText, sky().ink);
    if (auto* col = qobject_cast<QBoxLayout*>(shown->layout())) {
      QWidget* body = shown->findChild<QWidget*>(QStringLiteral("confirmMessage"));
      // A message that is not directly in this column gives index -1, which becomes 0 and puts the
      // date first; without a message widget the date goes to place 1, after the first item.
      const int at = body ? col->indexOf(body) : 1;
      col->insertWidget(std::max(0, at), date);
      // The centre is noted before the dialog grows and restored after. A dialog 200 high with a
      // label of 30 and a spacing of 10 becomes 240 high and moves up by 20, instead of growing
      // downwards.
      const QPoint centre = shown->geometry().center();
      shown->resize(shown->width(), shown->height() + date->sizeHint().height() + std::max(0, col->spacing()));
      shown->move(centre - shown->rect().center());
    }
  }
  const bool keep = co_await ask;
  co_return keep;
}

QCoro::Task<bool> NewKhataScreen::confirmNoAmount() {
  const Strings& s = currentStrings();
  auto ask = confirmDialog(
      this,
      nk::keyed(s, "nkhNoAmountBody",
                QStringLiteral("This khata has no amount yet. It is saved with nothing owed; add the amount later with an entry.")),
      nk::keyed(s, "nkhNoAmountTitle", QStringLiteral("Save without an amount?")),
      nk::keyed(s, "nkhNoAmountSave", QStringLiteral("Save anyway")), nk::keyed(s, "nkhNoAmountBack", QStringLiteral("Add amount")));
  const bool save = co_await ask;
  co_return save;
}

// Settles the typed total, checks the form, asks what has to be asked, writes, and leaves the
// page. It returns true once the khata is written, false when it was refused or the user turned
// back; an unforeseen exception is passed on after saving_ is cleared.
QCoro::Task<bool> NewKhataScreen::save() {
  QPointer<NewKhataScreen> self(this);
  if (saving_ || !container_) co_return false;
  if (!businessId()) co_return false;
  readPrivateNote();
  if (!amountsLocked()) {
    // The same three steps as when the total field is finished, so a figure still being typed when
    // Save is pressed reaches the lines before the form is copied.
    applyTypedTotal(lines_, typedPaisa(total_->text()));
    rebuildLines();
    recalcLines();
  }
  const QDate today = now().date();
  AppDb& db = container_->read(dbProvider);
  // One copy is checked and then written. Both questions below may stay open for a while, and
  // whatever the widgets hold by then does not change f.
  KhataForm f = formValues();
  FormRefusal r = isEdit() ? checkUpdate(db, f, loaded_, perms(), today) : checkCreate(db, f, perms(), today);
  // A future date is a question and not a refusal: keeping the date turns it into None and the run
  // goes on with the same f, while any other answer leaves the form as it is.
  if (r == FormRefusal::FutureDate) {
    auto ask = confirmFutureDate();
    const bool keep = co_await ask;
    if (!self || !keep || !self->container_) co_return false;
    r = FormRefusal::None;
  }
  if (r != FormRefusal::None) {
    showRefusal(r);
    co_return false;
  }
  // Asked for a new credit or installment khata whose principal comes to less than 1 paisa. A
  // member without the right to add entries is not asked, since render() shows him no amount
  // fields to fill in.
  if (!isEdit() && mode_ != KhataKind::FullPayment && perms().has(permkey::addEntry) &&
      plannedPrincipalPaisa(f, perms()) < 1) {
    auto ask = confirmNoAmount();
    const bool go = co_await ask;
    // saving_ is not yet set while the question is open, so another run may have started
    // meanwhile; it is tested again here for that reason.
    if (!self || !go || !self->container_ || self->saving_) co_return false;
  }
  // Set after the questions, so turning back leaves nothing to undo. From here a second call
  // returns at once, dirty() answers false, and the next render() disables the button and shows
  // the ring.
  saving_ = true;
  scheduleRender();
  ProviderContainer& c = *container_;
  const QString business = f.businessId;
  // Turns an amount into payment legs with one of three results: empty when wallets are off, the
  // third value true when the legs can't be resolved, else the legs with their payment type. The
  // split is copied in, the container is held by reference and must outlive the call.
  const LegsResolver legs = [&c, business, split = f.split](qint64 amount) {
    if (!nk::khataWalletsOn(c)) return ResolvedLegs{};
    const auto resolved = nk::legsFor(c, business, split, amount);
    if (!resolved) return ResolvedLegs{std::nullopt, std::nullopt, true};
    return ResolvedLegs{*resolved, openingPaymentType(*resolved, business)};
  };
  KhataRepos repos{db, c.read(entryRepoProvider), c.read(khataRepoProvider), c.read(partyRepoProvider),
                   c.read(installmentRepoProvider)};
  try {
    if (isEdit()) {
      const UpdateOutcome out = updateKhataFromForm(repos, f, loaded_, perms(), legs, mayTakePayment());
      saving_ = false;
      scheduleRender();
      if (out != UpdateOutcome::Written) {
        const Strings& s = currentStrings();
        nk::refuseSnack(this, out == UpdateOutcome::Gone ? s[Txt::deletedFindInTrash]
                        : out == UpdateOutcome::KhataClosed
                            ? nk::keyed(s, "khClosedNoMoney", QStringLiteral("This khata is closed — reopen it first"))
                        : out == UpdateOutcome::CashWalletMissing ? nkhCashMissingText(s)
                                                                  : s[Txt::entryIntoDeletedAccount]);
        co_return false;
      }
      requestSync(c, &c);
      // The saved state becomes the baseline before the page is popped, so dirty() finds no
      // difference and the form does not count as changed.
      editBaseline_ = editSignature();
      AppRouter::instance().pop();
      co_return true;
    }
    QString id;
    try {
      id = createKhataFromForm(repos, f, perms(), legs);
    } catch (const RowGone&) {
      // The customer went to the trash while the form was open: nothing was written.
      saving_ = false;
      scheduleRender();
      nk::refuseSnack(this, currentStrings()[Txt::deletedFindInTrash]);
      co_return false;
    } catch (const AppError& e) {
      // Any other code is thrown on to the outer handlers, which clear saving_ before they refuse
      // or pass it on.
      if (e.code() != kCashWalletMissing) throw;
      saving_ = false;
      scheduleRender();
      nk::refuseSnack(this, nkhCashMissingText(currentStrings()));
      co_return false;
    }
    saving_ = false;
    draftSaved_ = false;  // the kept draft went in the khata's own commit
    requestSync(c, &c);
    // Captured before the form goes: the offer outlives it.
    const auto offer = saveToProductsOffer(lines_, business, id, c.read(hasPermProvider(QStringLiteral("view_buy_rate"))));
    // This page may be gone after the call, so what follows uses locals and the container and
    // touches no member of the form.
    nkhReplacePage(this, QStringLiteral("/ledger/") + id);
    if (offer) armSaveToProductsOffer(c, *offer);
    co_return true;
  } catch (const NoAccess&) {
    // The member's right went as Save was pressed: nothing was written, the form stays.
    saving_ = false;
    scheduleRender();
    showRefusal(FormRefusal::NoPermission);
    co_return false;
  } catch (...) {
    // The exception may arrive after the page was replaced, so the members are touched only while
    // it still exists.
    if (self) {
      self->saving_ = false;
      self->scheduleRender();
    }
    throw;
  }
}

QCoro::Task<> NewKhataScreen::pickCustomer() {
  QPointer<NewKhataScreen> self(this);
  // On a new khata opened for a given party the customer is fixed, and the picker does not open;
  // an edited khata may change its customer.
  if (!container_ || (!isEdit() && args_.party) || !businessId()) co_return;
  // A party already standing as this khata's guarantor is not offered as its customer.
  QSet<QString> exclude;
  for (const auto& g : guarantors_) exclude << g.id();
  auto pick = showPartyPicker(this, *container_, *businessId(), QStringLiteral("customer"), exclude);
  const std::optional<db::Party> p = co_await pick;
  if (self && p) self->setParty(*p);
}

QCoro::Task<> NewKhataScreen::pickGuarantor() {
  QPointer<NewKhataScreen> self(this);
  if (!container_ || !businessId()) co_return;
  QSet<QString> exclude;
  if (party_) exclude << party_->id();
  for (const auto& g : guarantors_) exclude << g.id();
  auto pick = showPartyPicker(this, *container_, *businessId(), QStringLiteral("guarantor"), exclude);
  const std::optional<db::Party> p = co_await pick;
  if (self && p) self->addGuarantor(*p);
}

void NewKhataScreen::applyPlannerResult(const InstallmentDraft& d) {
  planDraft_ = d;
  if (d.khataDate) {
    openedAt_ = *d.khataDate;
    showDates();
  }
  // With usable lines the planner's total is spread over them and they are built and reckoned
  // again; with none, the total field alone takes the figure. spreading_ is up just while the
  // lines and the field are being written.
  if (!usableLines(lines_).isEmpty()) {
    spreading_ = true;
    spreadOntoLines(lines_, d.totalPaisa);
    total_->setText(paisaToRupees(d.totalPaisa));
    spreading_ = false;
    rebuildLines();
    recalcLines();
  } else {
    total_->setText(paisaToRupees(d.totalPaisa));
  }
  advance_->setText(paisaToRupees(d.downPaymentPaisa));
  if (d.split && container_) setAdvanceSplit(nk::paymentSplitOf(*container_, *d.split));
  scheduleRender();
}

// Takes one of two roads. An edited khata opens the planner by its route and id, and the form
// rereads the stored khata afterwards. A new one has nothing stored, so the planner gets the
// form's values and hands back a draft.
QCoro::Task<> NewKhataScreen::openPlanner() {
  QPointer<NewKhataScreen> self(this);
  if (!container_) co_return;
  if (isEdit()) {
    auto push = AppRouter::instance().push(QStringLiteral("/installment-builder/") + loaded_.khataId +
                                           QStringLiteral("?date=") + openedAt_.date().toString(Qt::ISODate));
    co_await push;
    // The planner may have moved the khata's date or made its plan: the form takes both,
    // so a later save does not write the old date back.
    if (!self || !self->container_) co_return;
    AppDb& db = self->container_->read(dbProvider);
    if (const auto k = Phase1Queries(db).getKhata(self->loaded_.khataId)) {
      // Measured before the fields change. A form that was clean gets a new baseline, so the
      // planner's own changes don't count as the user's; a form with edits keeps the old baseline
      // and stays dirty.
      const bool wasDirty = self->dirty();
      self->openedAt_ = k->openedAt();
      self->showDates();
      self->hasStoredPlan_ = Phase3Queries(db).planForKhata(self->loaded_.khataId).has_value();
      if (!wasDirty) self->editBaseline_ = self->editSignature();
      self->scheduleRender();
    }
    co_return;
  }
  const KhataForm f = formValues();
  const qint64 total = effectiveTotalPaisa(f);
  if (total <= 0) {
    nk::refuseSnack(this, currentStrings()[Txt::pickProductOrAmount]);
    co_return;
  }
  PlannerScreenArgs a;
  a.goodsPaisa = total;
  const qint64 adv = typedPaisa(advance_->text());
  // An earlier draft's down payment comes first. Without one, the typed advance is taken if it
  // lies between 1 and the total: with a total of 50000, an advance of 60000 becomes 0.
  a.downPaymentPaisa = planDraft_ ? planDraft_->downPaymentPaisa : (adv >= 1 && adv <= total ? adv : 0);
  a.currency = nk::currencyOf(*container_, businessId());
  a.date = openedAt_;
  a.draft = planDraft_;
  a.hasLines = !usableLines(lines_).isEmpty();
  a.businessId = businessId();
  a.split = planDraft_ && planDraft_->split ? *planDraft_->split : nk::draftLegsOf(advanceSplit_);
  NavStack* stack = NavStack::of(this);
  if (!stack) co_return;
  auto* page = guardedPlanner(new InstallmentPlannerScreen(*container_, a, stack), stack);
  auto push = stack->push(page, QStringLiteral("InstallmentPlannerScreen"));
  const NavResult result = co_await push;
  // Leaving the planner without a draft gives no value, or one of another type; the form then
  // keeps the plan it had.
  if (!self || !result.value || !result.value->canConvert<InstallmentDraft>()) co_return;
  self->applyPlannerResult(result.value->value<InstallmentDraft>());
}

}  // namespace qirvane
