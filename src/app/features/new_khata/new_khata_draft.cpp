// The new-khata form's draft: what is kept of an unsaved form, and offering it back.
#include "core/account/resume_session.h"
#include "core/text/decimal_cap_formatter.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/stock/save_to_products.h"
#include "core/auth/permission_providers.h"

#include <QCheckBox>
#include <QSignalBlocker>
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
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/widget_tint.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/form_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/confirm_choice.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/money/payment_split_card.h"
#include "features/new_khata/installment_planner_screen.h"
#include "features/common/khata/nk_support.h"
#include "features/common/khata/nk_texts.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_repo.h"
#include "features/new_khata/planner_form.h"
#include "features/new_khata/new_khata_screen_logic.h"

namespace qirvane {

using namespace khata;

// Copies the form into a KhataDraft and back, so that an unsaved new khata survives leaving the
// form. saveDraft writes the snapshot, offerDraft reads it when it suits the user, party and
// business at hand, and the answer leads to restoreDraft or clearDraft. Amounts are kept as the
// text typed, people as ids that are looked up again, and photos by key without their bytes. A
// field added to the snapshot has to be added to restoreDraft too, or it is lost on the way back.
// offeringDraft_ holds back writing while the question is open.
KhataDraft NewKhataScreen::snapshotDraft() const {
  KhataDraft d;
  d.savedAt = now();
  d.userId = currentUserId();
  d.businessId = businessId();
  d.type = int(mode_);
  d.presetPartyId = args_.party;
  if (party_) d.partyId = party_->id();
  for (const auto& g : guarantors_) d.guarantorIds << g.id();
  d.name = name_;
  d.description = desc_->text();
  d.privateNote = privateNote_->text();
  d.khataNoText = khataNo_->text();
  d.totalText = total_->text();
  d.advanceText = advance_->text();
  d.discountAllText = bulkText_->text();
  d.discountAllPct = bulkPct_;
  d.discountAllOpen = bulkOpen_;
  d.openedOn = openedAt_;
  d.dueDate = dueDate_;
  for (const auto& l : lines_) {
    KhataDraftLine x;
    x.productId = l.productId;
    x.variantId = l.variantId;
    x.nameText = l.name;
    x.qtyText = l.qty;
    x.rateText = l.rate;
    x.costText = l.cost;
    x.costOpen = l.costOpen;
    x.discountText = l.discount;
    x.discountKind = l.discountKind;
    x.discountOpen = l.discountOpen;
    x.trackUnits = l.trackUnits;
    x.lotIds = l.lotIds;
    x.hiddenCostPaisa = l.hiddenCostPaisa;
    x.minPricePaisa = l.minPricePaisa;
    d.lines << x;
  }
  for (const auto& x : extras_) {
    KhataDraftExtra e;
    e.label = x.data.label;
    e.type = x.data.type;
    e.defId = x.data.defId;
    e.autoAdd = x.data.autoAdd;
    e.valueText = x.data.text;
    e.photoKey = x.data.photoKey;
    d.extras << e;
  }
  d.legs = nk::draftLegsOf(advanceSplit_);
  if (d.legs.isEmpty()) d.legs = {DraftLeg{}};
  d.plan = planDraft_;
  return d;
}

// Editing a stored khata never leaves a draft. While an older draft is being offered nothing is
// written either, or the newly opened form could replace the very draft the question is about.
void NewKhataScreen::saveDraft() {
  if (isEdit() || offeringDraft_ || !container_) return;
  const KhataDraft d = snapshotDraft();
  // A form without content leaves whatever draft is stored untouched instead of clearing it.
  if (!d.hasContent()) return;
  KhataDraftStore::write(container_->read(dbProvider), d);
  draftSaved_ = true;
  newKhataDraftFresh() = true;
}

void NewKhataScreen::clearDraft() {
  if (container_) KhataDraftStore::clear(container_->read(dbProvider));
  newKhataDraftFresh() = false;
}

// Without a split the caller keeps the one it has: loading a stored khata marks the advance's legs
// as loaded only when this gives a value.
std::optional<PaymentSplit> NewKhataScreen::splitOfLegs(const QList<DraftLeg>& legs) const {
  if (!container_) return std::nullopt;
  return nk::storedSplitOf(*container_, legs);
}

void NewKhataScreen::restoreDraft(const KhataDraft& d) {
  if (!container_) return;
  AppDb& db = container_->read(dbProvider);
  // Emptied first, so that a party no longer found leaves the form without one rather than with
  // the party chosen before. Guarantors no longer found are dropped the same way.
  party_.reset();
  if (d.partyId)
    if (auto p = Phase1Queries(db).getParty(*d.partyId)) party_ = *p;
  guarantors_.clear();
  for (const auto& id : d.guarantorIds)
    if (auto p = Phase1Queries(db).getParty(id)) guarantors_ << *p;
  lines_.clear();
  for (const auto& x : d.lines) {
    ItemLine l;
    l.productId = x.productId;
    l.variantId = x.variantId;
    l.trackUnits = x.trackUnits;
    l.lotIds = x.lotIds;
    l.hiddenCostPaisa = x.hiddenCostPaisa;
    l.minPricePaisa = x.minPricePaisa;
    l.name = x.nameText;
    l.qty = x.qtyText;
    l.rate = x.rateText;
    l.cost = x.costText;
    l.costOpen = x.costOpen;
    l.discount = x.discountText;
    l.discountKind = x.discountKind;
    l.discountOpen = x.discountOpen;
    lines_ << l;
  }
  draftSaved_ = true;
  // Holds a stored number within the three kinds: 7 becomes 2 and -1 becomes 0.
  mode_ = KhataKind(std::clamp(d.type, 0, 2));
  name_ = d.name.isEmpty() ? QStringLiteral("Khata") : d.name;
  desc_->setText(d.description);
  privateNote_->setText(d.privateNote);
  khataNo_->setText(d.khataNoText);
  total_->setText(d.totalText);
  advance_->setText(d.advanceText);
  bulkPct_ = d.discountAllPct;
  bulkOpen_ = d.discountAllOpen;
  // The percent flag is set above because it decides the digit limit. The old validator goes
  // before the new cap is put on, and the text follows last, so it stands under the limit of its
  // own unit.
  delete bulkText_->validator();
  capMoneyInput(bulkText_, bulkPct_ ? DecimalCapFormatter::kPercentDigits : DecimalCapFormatter::kMoneyDigits);
  bulkText_->setText(d.discountAllText);
  openedAt_ = d.openedOn;
  dueDate_ = d.dueDate;
  showDates();
  planDraft_ = d.plan;
  // The advance's split; an account no longer here takes the cash chip for the whole amount.
  advanceSplit_ = nk::paymentSplitOf(*container_, d.legs);
  QList<KhataExtra> extras;
  for (const auto& e : d.extras) {
    KhataExtra x;
    x.label = e.label;
    x.type = e.type;
    x.defId = e.defId;
    x.autoAdd = e.autoAdd;
    x.text = e.valueText;
    x.photoKey = e.photoKey;
    extras << x;
  }
  // This gives the fields new uids and draws their rows; their photos show by key, as the draft
  // has no bytes.
  setExtras(extras);
  // Lines and totals are drawn only after the kind, discount, plan and split above are set, so
  // they are worked out from the restored values and not from a mix with the old ones.
  rebuildLines();
  refreshTotals();
  scheduleRender();
}

QCoro::Task<> NewKhataScreen::offerDraft() {
  QPointer<NewKhataScreen> self(this);
  if (isEdit() || !container_) co_return;
  const auto draft = KhataDraftStore::read(container_->read(dbProvider), currentUserId(), now());
  // A draft comes back only where it was begun: one started from a party's page is not offered on
  // a form opened without a party, nor the other way round. It is not deleted for that.
  if (!draft || draft->presetPartyId != args_.party) co_return;
  // A draft that names no business is offered in whichever one is current; one from another
  // business stays stored and is not offered.
  if (draft->businessId && draft->businessId != businessId()) co_return;
  const Strings& s = currentStrings();
  // Set before the question appears and taken back only after the answer, so a saveDraft in
  // between does nothing.
  offeringDraft_ = true;
  auto ask = confirmChoice(this,
                           nk::keyed(s, "nkhDraftBody", QStringLiteral("A khata you were making was not saved. Everything you typed is still here.")),
                           nk::keyed(s, "nkhDraftTitle", QStringLiteral("Continue your unsaved khata?")),
                           nk::keyed(s, "nkhDraftContinue", QStringLiteral("Continue")),
                           nk::keyed(s, "nkhDraftFresh", QStringLiteral("Start fresh")));
  const std::optional<bool> answer = co_await ask;
  if (!self) co_return;
  // Taken back before the answer is acted on, so the form can save drafts again whichever way it
  // went.
  self->offeringDraft_ = false;
  // Without an answer the draft stays for the next time the form opens.
  if (answer == true)
    self->restoreDraft(*draft);
  else if (answer == false)
    self->clearDraft();
}

}  // namespace qirvane
