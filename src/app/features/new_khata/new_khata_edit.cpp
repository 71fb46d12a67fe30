// The form over a stored khata: what it loads, the amounts its later entries or plan
// hold, the kind cards, and the removal of a stored plan that another kind asks for.
#include "core/account/resume_session.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/stock/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <QAction>
#include <QCheckBox>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QGraphicsDropShadowEffect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/money_format.h"
#include "core/khata/khata_lines_load.h"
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
#include "core/theme/icons.h"
#include "features/common/kit/turning_spinner.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/form_aids.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/stock/item_scan_hook.h"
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

bool NewKhataScreen::amountsLocked() const {
  return planDraft_.has_value() || (hasStoredPlan_ && !loaded_.planRemoved) || hasLaterEntries_;
}

QString NewKhataScreen::amountLockMessage() const {
  const Strings& s = currentStrings();
  return planDraft_ || hasStoredPlan_ ? s[Txt::changeFromPlan] : s[Txt::addChangeFromLedger];
}

void NewKhataScreen::showAmountLock() {
  if (amountsLocked()) showSnack(this, amountLockMessage());
}

void NewKhataScreen::readPrivateNote() {
  // The note is read only for a user who may see it. One given the right while the form
  // is open gets the note then, so a save never writes an empty note over one never shown.
  if (!isEdit() || noteRead_ || !container_ || !perms().has(permkey::viewPrivateNotes)) return;
  noteRead_ = true;
  const bool unchanged = !editBaseline_.isEmpty() && editSignature() == editBaseline_;
  if (auto note = container_->read(khataRepoProvider).privateNote(*args_.id)) privateNote_->setText(note->note().value_or(QString()));
  if (unchanged) editBaseline_ = editSignature();
}

void NewKhataScreen::load() {
  AppDb& db = container_->read(dbProvider);
  const QString id = *args_.id;
  const auto k = Phase1Queries(db).getKhata(id);
  if (!k) return;
  if (k->status() == QStringLiteral("closed")) {
    // A closed khata is never loaded into the form: it is reopened first.
    QTimer::singleShot(0, this, [this] {
      nk::refuseSnack(this, nk::keyed(currentStrings(), "khClosedNoMoney",
                                      QStringLiteral("This khata is closed — reopen it first")));
      if (NavStack* stack = NavStack::of(this)) stack->pop();
    });
    return;
  }
  loaded_.khataId = id;
  loaded_.khataNo = k->khataNo();
  loaded_.noPrefix = k->khataNoPrefix();
  loaded_.noSuffix = k->khataNoSuffix();
  loaded_.partyId = k->partyId();
  name_ = k->name();
  if (auto p = Phase1Queries(db).getParty(k->partyId())) party_ = *p;
  khataNo_->setText(k->khataNoPrefix().value_or(QString()) + QString::number(k->khataNo()) +
                    k->khataNoSuffix().value_or(QString()));
  // Fields of the khata, including "Label: value" lines of an older description.
  const RebuiltExtras rx = rebuildKhataExtras(db, id, k->businessId(), k->description().value_or(QString()));
  desc_->setText(rx.description);
  loaded_.knownFieldIds = rx.placed;
  setExtras(rx.extras);
  openedAt_ = k->openedAt();
  dueDate_ = k->dueDate();
  showDates();
  readPrivateNote();
  const QStringList gIds = query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT guarantor_party_id FROM khata_guarantors WHERE khata_id = ? AND deleted_at IS NULL "
                     "ORDER BY created_at"),
      [](const sqlite::Statement& s) { return s.text(0); }, id);
  for (const auto& g : gIds)
    if (auto p = Phase1Queries(db).getParty(g)) guarantors_ << *p;
  const OpeningEntries open = openingEntriesOf(db, id);
  const OpeningAmounts amounts{open.received ? open.received->amountPaisa() : 0, open.gave ? open.gave->amountPaisa() : 0};
  const auto plan = Phase3Queries(db).planForKhata(id);
  hasStoredPlan_ = plan.has_value();
  hasLaterEntries_ = hasLaterEntries(db, id);
  // The save holds the amounts exactly as the form shows them held.
  loaded_.amountsLocked = hasLaterEntries_;
  loaded_.openingIds = openingIdsOf(open);
  // How the advance was paid, when every account it went into is still here.
  if (open.received)
    if (const auto legs = openingPaySplit(*container_, id, k->businessId()))
      if (const auto split = splitOfLegs(*legs)) {
        advanceSplit_ = *split;
        advanceLegsLoaded_ = true;
      }
  mode_ = plan ? KhataKind::Installments
               : (amounts.totalPaisa > 0 && amounts.advancePaisa == amounts.totalPaisa ? KhataKind::FullPayment
                                                                                       : KhataKind::Credit);
  openingTotalPaisa_ = amounts.totalPaisa;
  openingAdvancePaisa_ = amounts.advancePaisa;
  if (plan) {
    // A plan's khata shows what the plan sells for (its markup included) and its down payment.
    total_->setText(plan->totalPaisa() > 0 ? paisaToRupees(plan->totalPaisa()) : QString());
    advance_->setText(plan->downPaymentPaisa() > 0 ? paisaToRupees(plan->downPaymentPaisa()) : QString());
  } else {
    total_->setText(amounts.totalPaisa > 0 ? paisaToRupees(amounts.totalPaisa) : QString());
    advance_->setText(mode_ == KhataKind::Credit && amounts.advancePaisa > 0 ? paisaToRupees(amounts.advancePaisa) : QString());
  }
  if (open.gave) {
    // The lines come back only while nothing but the opening entries stands on the khata.
    if (!hasLaterEntries_) lines_ = openingSaleLines(db, *open.gave, perms().has(permkey::viewBuyRate));
    // "Fridge × 2" names the item Fridge, and " ×2" stays after whatever name it is given.
    static const QRegularExpression quantity(QStringLiteral("^(.*?)\\s*\u00D7\\s*([0-9.]+)$"));
    const QString note = open.gave->note().value_or(QString()).trimmed();
    const QRegularExpressionMatch m = quantity.match(note);
    loaded_.itemName = m.hasMatch() ? m.captured(1).trimmed() : note;
    loaded_.itemNameSuffix = m.hasMatch() ? QStringLiteral(" \u00D7") + m.captured(2) : QString();
    itemName_->setText(loaded_.itemName);
  }
}

void NewKhataScreen::setKind(KhataKind kind) {
  if (kind != mode_ && isEdit() && mode_ == KhataKind::Installments && hasStoredPlan_ && !loaded_.planRemoved &&
      kind != KhataKind::Installments) {
    // Another type for a khata with a stored plan: the plan goes first, or nothing changes.
    if (hasLaterEntries_)
      nk::refuseSnack(this, currentStrings()[Txt::addChangeFromLedger]);
    else
      spawn(leaveStoredPlan(kind), this, QStringLiteral("remove installment plan"));
  } else {
    applyKind(kind);
  }
  showKindOnCards();
}

void NewKhataScreen::showKindOnCards() {
  typeFull_->setChecked(mode_ == KhataKind::FullPayment);
  typeCredit_->setChecked(mode_ == KhataKind::Credit);
  typeInst_->setChecked(mode_ == KhataKind::Installments);
}

QCoro::Task<> NewKhataScreen::leaveStoredPlan(KhataKind kind) {
  QPointer<NewKhataScreen> self(this);
  auto asking = confirmRemovePlan(false);
  const bool removed = co_await asking;
  if (!self) co_return;
  if (removed) self->applyKind(kind);
  self->showKindOnCards();
}

QCoro::Task<bool> NewKhataScreen::confirmRemovePlan(bool resetType) {
  QPointer<NewKhataScreen> self(this);
  if (!hasStoredPlan_ || loaded_.planRemoved) co_return true;
  const Strings& s = currentStrings();
  if (!perms().has(permkey::manageInstallments)) {
    nk::refuseSnack(this, s[Txt::changeFromPlan]);
    co_return false;
  }
  auto ask = confirmDialog(
      this,
      nk::keyed(s, "removePlanBody",
                QStringLiteral("To change the product, amount or type, this khata's installment plan and its schedule "
                               "will be deleted. Any payments already recorded stay. You can set up a new plan afterwards.")),
      nk::keyed(s, "removePlanTitle", QStringLiteral("Remove installment plan?")),
      nk::keyed(s, "removePlanConfirm", QStringLiteral("Remove plan")), s[Txt::cancel]);
  const bool yes = co_await ask;
  if (!self || !yes) co_return false;
  // The save removes the plan; the amounts are the form's again, starting from the opening
  // entries (the plan's markup goes with the plan, never into the sale).
  self->loaded_.planRemoved = true;
  self->total_->setText(self->openingTotalPaisa_ > 0 ? paisaToRupees(self->openingTotalPaisa_) : QString());
  self->advance_->setText(self->openingAdvancePaisa_ > 0 ? paisaToRupees(self->openingAdvancePaisa_) : QString());
  if (resetType) self->applyKind(KhataKind::FullPayment);
  self->showKindOnCards();
  self->recalcLines();
  self->scheduleRender();
  co_return true;
}

QStringList NewKhataScreen::lockedItemChips(int* itemCount) {
  QStringList chips;
  *itemCount = 0;
  if (!container_ || !args_.id) return chips;
  // The form's loaded lines, else the khata's sold products.
  QList<std::pair<QString, double>> items;
  for (const ItemLine& line : lines_)
    if (!line.name.trimmed().isEmpty()) items.append({line.name.trimmed(), std::max(1.0, line.qty.toDouble())});
  // Both are watched while the form is open: a sale changed meanwhile shows in the chips.
  if (!soldWatch_) {
    RedesignHomeQueries q(container_->read(dbProvider));
    soldWatch_ = q.watchKhataProductLines(*args_.id);
    soldWatch_->listen(this, [this](const QList<KhataProductLine>&) { scheduleRender(); });
    itemNoteWatch_ = q.watchKhataPrincipalItemNote(*args_.id);
    itemNoteWatch_->listen(this, [this](const std::optional<QString>&) { scheduleRender(); });
  }
  if (items.isEmpty()) {
    const QList<KhataProductLine> sold = soldWatch_->value();
    for (const KhataProductLine& p : sold) items.append({p.name, p.qty});
  }
  *itemCount = int(items.size());
  for (const auto& [name, qty] : items) chips << name + QStringLiteral("  \u00D7") + formatQty(qty);
  if (items.isEmpty()) {
    const QString trimmed = itemNoteWatch_->value().value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) chips << trimmed;
  }
  return chips;
}

void NewKhataScreen::applyKind(KhataKind kind) {
  if (kind == mode_) return;
  if (kind != KhataKind::Installments && planDraft_) {
    planDraft_.reset();
    total_->clear();
  }
  if (mode_ != KhataKind::Installments) advance_->clear();
  mode_ = kind;
  recalcLines();
  scheduleRender();
}

}  // namespace qirvane
