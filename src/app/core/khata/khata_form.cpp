/*
 * Checks the khata form and saves it, as a new khata or as an edit of a loaded one. The two checks
 * write nothing and answer the first refusal they meet; the saves do not call them, so a caller
 * that wants those refusals runs the check first. Each save does its writes inside one
 * asOneAction, where a refused step throws so that the steps before it are undone with it. Money
 * is in whole paisa, read from typed text by one helper that answers 0 for anything that is not a
 * positive amount.
 */
#include "core/khata/khata_form.h"

#include <QRegularExpression>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/amount_limit.h"
#include "core/format/khata_phone.h"
#include "core/khata/khata_draft.h"
#include "core/khata/khata_lines_load.h"
#include "core/repos/entry_repo.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/errors.h"
#include "core/util/rounding.h"

namespace qirvane::khata {

// Only usable lines become sale lines, so both saves build their lines here. Callers set withCost
// from the viewBuyRate permission.
QList<ProductSaleLine> formSaleLines(const QList<ItemLine>& lines, bool withCost) {
  QList<ProductSaleLine> out;
  for (const auto& l : usableLines(lines)) out << l.toSaleLine(withCost);
  return out;
}

// With fewer than two legs there is nothing to add up, so the split passes without comparing its
// amount. For 5000 received, legs of 3000 and 2000 pass, 3000 and 1999 fail, and 5000 and 0 fail
// because each leg needs at least 1 paisa.
bool splitAddsUp(const QList<DraftLeg>& split, qint64 received) {
  if (split.size() < 2) return true;
  qint64 sum = 0;
  for (const auto& l : split) {
    if (l.amountPaisa < 1) return false;
    sum += l.amountPaisa;
  }
  return sum == received;
}

namespace {

// The repositories report a refusal as a return value. Throwing here is what stops the surrounding
// action; an unchecked refusal would let the other writes be kept without this one.
void mustWrite(LedgerResult r, const char* what) {
  if (r != LedgerResult::Written) throw AppError::withCode(QString::fromLatin1(what), ledgerResultCode(r));
}


// Thrown inside an edit to undo it whole when the opening money cannot be moved.
struct OpeningRefused {};
// Thrown inside an edit to undo it whole when the cash choice has no wallet.
struct EditCashMissing {};

}  // namespace

// "12.50" gives 1250. Empty or unreadable text, zero, negative and non-finite numbers all give 0,
// which callers take as no amount. Grouped digits such as "1,200" do not parse and also give 0.
qint64 typedPaisa(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v) || v <= 0) return 0;
  return roundHalfAwayPaisa(v * 100.0);
}

// The lines win over the typed total as soon as they are worth anything: lines of 90000 paisa with
// "1000" typed give 90000, and the typed 100000 counts only when the lines sum to 0.
qint64 effectiveTotalPaisa(const KhataForm& f) {
  const qint64 lines = linesTotalPaisa(f.lines);
  return lines > 0 ? lines : typedPaisa(f.totalText);
}

// Zero for a user without addEntry, because createKhataFromForm writes no money for that user;
// checkCreate then asks for no items either.
qint64 plannedPrincipalPaisa(const KhataForm& f, const LedgerPermissions& perms) {
  if (!perms.has(permkey::addEntry)) return 0;
  if (f.kind == KhataKind::Installments) return f.plan ? f.plan->totalPaisa : 0;
  return effectiveTotalPaisa(f);
}

// The amount that the checks require a split to add up to. An instalment form without a plan
// receives 0.
qint64 receivedPaisa(const KhataForm& f) {
  switch (f.kind) {
    case KhataKind::Installments: return f.plan ? f.plan->downPaymentPaisa : 0;
    case KhataKind::Credit: return typedPaisa(f.advanceText);
    case KhataKind::FullPayment: return typedPaisa(f.totalText);
  }
  return 0;
}

// An advance equal to the total is allowed: with a total of 100000, 100000 passes and 100001 is
// over. When either amount is 0 there is nothing to compare and the answer is false.
bool advanceOverTotal(const KhataForm& f) {
  if (f.kind != KhataKind::Credit) return false;
  const qint64 adv = typedPaisa(f.advanceText);
  const qint64 total = effectiveTotalPaisa(f);
  return adv > 0 && total > 0 && total < adv;
}

namespace {
// typedPaisa has no upper bound of its own, so the typed number is tested before it is turned into
// paisa. Text that typedPaisa reads as 0 is not over the limit.
bool typedOverLimit(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok && std::isfinite(v) && v > 0 && !productWithinAmountLimit(100, v);
}
}  // namespace

bool amountsOverLimit(const KhataForm& f) {
  if (linesOverLimit(f.lines) || typedOverLimit(f.totalText) || typedOverLimit(f.advanceText)) return true;
  // Total and markup are added into one sum because createKhataFromForm stores the plan with both
  // together; two amounts that each fit can still exceed the limit as a pair.
  if (f.plan) {
    qint64 whole = 0;
    if (!addWithinAmountLimit(&whole, f.plan->totalPaisa) || !addWithinAmountLimit(&whole, f.plan->markupPaisa))
      return true;
  }
  return false;
}

std::optional<QString> composedDescription(const KhataForm& f) {
  const QString d = f.description.trimmed();
  return d.isEmpty() ? std::nullopt : std::optional<QString>(d);
}

// The order decides which refusal is shown when several apply. The amount limit comes before the
// totals are compared, so the later tests work on amounts within it.
FormRefusal checkCreate(AppDb& db, const KhataForm& f, const LedgerPermissions& perms, const QDate& today) {
  if (!perms.has(permkey::addKhata)) return FormRefusal::NoPermission;
  if (!f.partyId || f.partyId->isEmpty()) return FormRefusal::NoCustomer;
  if (amountsOverLimit(f)) return FormRefusal::AmountTooLarge;
  if (f.kind == KhataKind::Installments) {
    if (!f.plan) return FormRefusal::NoPlan;
    // The plan must still match the items it is for: a plan of 500000 with lines now worth 450000
    // is refused. Without usable lines this test is skipped, and the ItemsRequired test below
    // covers a plan of at least 1 paisa.
    if (!usableLines(f.lines).isEmpty() && linesTotalPaisa(f.lines) != f.plan->totalPaisa)
      return FormRefusal::ItemsChanged;
  }
  const KhataNoInput no = parseKhataNoInput(f.khataNoText);
  if (no.number && Phase1Queries(db).khataNoExists(f.businessId, *no.number, no.prefix, no.suffix))
    return FormRefusal::NumberTaken;
  // A blank row worth nothing passes; from 1 paisa on, a line must have content.
  for (const auto& l : f.lines)
    if (!l.hasContent() && l.netPaisa() >= 1) return FormRefusal::LineNeedsName;
  if (plannedPrincipalPaisa(f, perms) >= 1 && usableLines(f.lines).isEmpty()) return FormRefusal::ItemsRequired;
  if (advanceOverTotal(f)) return FormRefusal::AdvanceOverTotal;
  if (!splitAddsUp(f.split, receivedPaisa(f))) return FormRefusal::SplitMismatch;
  // Only the dates are compared, so a later time on the same day passes.
  if (f.openedAt.date() > today) return FormRefusal::FutureDate;
  return FormRefusal::None;
}

// The khata row comes first because every later write needs its id. The sale entry, the payment
// and the plan follow in that order, and the last two sit under principal > 0: a khata without a
// principal gets neither.
QString createKhataFromForm(KhataRepos r, const KhataForm& f, const LedgerPermissions& perms,
                            const LegsResolver& legsFor) {
  return r.db.asOneAction([&]() -> QString {
    const KhataNoInput no = parseKhataNoInput(f.khataNoText);
    CreateKhataArgs c;
    c.actorUserId = f.actorUserId;
    c.businessId = f.businessId;
    c.description = composedDescription(f);
    // Only a credit khata takes the form's due date here; an instalment khata has its dates in the
    // plan rows.
    if (f.kind == KhataKind::Credit) c.dueDate = f.dueDate;
    c.khataNo = no.number;
    c.prefix = no.prefix;
    c.suffix = no.suffix;
    const QString name = f.name.trimmed();
    c.name = name.isEmpty() ? QStringLiteral("Khata") : name;
    c.openedAt = f.openedAt;
    c.partyId = f.partyId.value_or(QString());
    c.gateApproval = true;
    const CreateKhataResult made = r.khatas.createKhata(perms, c);
    // AlreadyTrashed is about the customer here, since the khata is only being made, so it is
    // reported as a missing parties row instead of a general refusal.
    if (made.result == LedgerResult::AlreadyTrashed) throw RowGone(QStringLiteral("parties"), c.partyId);
    mustWrite(made.result, "khata_refused");
    const QString id = made.id.value_or(QString());

    // A copy, because resolveExtraValues writes new definition ids into its list. If the action is
    // undone, the form must not keep ids of definitions that were undone with it.
    QList<KhataExtra> extras = f.extras;
    r.khatas.saveKhataFieldValues(f.actorUserId, f.businessId, id,
                                  resolveExtraValues(r.parties, f.actorUserId, f.businessId, extras));
    if (perms.has(permkey::viewPrivateNotes)) r.khatas.setPrivateNote(f.businessId, id, f.actorUserId, f.privateNote);
    if (!f.guarantorIds.isEmpty() && f.kind != KhataKind::FullPayment && perms.has(permkey::manageGuarantors))
      r.parties.setKhataGuarantors(f.actorUserId, f.businessId, f.guarantorIds, id);

    const bool money = perms.has(permkey::addEntry);
    const std::optional<InstallmentDraft> plan =
        f.kind == KhataKind::Installments && money ? f.plan : std::nullopt;
    qint64 principal = 0, received = 0;
    if (money && plan) {
      received = plan->downPaymentPaisa;
      principal = plan->totalPaisa;
    } else if (money) {
      principal = plannedPrincipalPaisa(f, perms);
      if (f.kind == KhataKind::FullPayment) received = principal;
      if (f.kind == KhataKind::Credit) {
        received = typedPaisa(f.advanceText);
        // An advance counts from 1 paisa up to the whole principal and otherwise becomes 0: for a
        // principal of 100000, 100000 is kept and 100001 is not.
        if (received < 1 || received > principal) received = 0;
      }
    }
    if (principal > 0) {
      const QList<ProductSaleLine> lines = formSaleLines(f.lines, perms.has(permkey::viewBuyRate));
      AddEntryArgs g;
      g.actorUserId = f.actorUserId;
      g.amountPaisa = principal;
      g.businessId = f.businessId;
      g.sourceDeviceId = f.deviceId;
      g.date = f.openedAt;
      g.khataId = id;
      g.type = QStringLiteral("gave");
      g.note = itemNoteFor(lines);
      g.productLines = lines;
      g.notify = false;
      const AddEntryResult gave = r.entries.addEntry(g);
      mustWrite(gave.result, "entry_refused");
      if (received > 0) {
        // The legs are resolved for the exact amount received. Without a resolver the payment is
        // written with no legs, and an empty list of legs is passed on as none.
        const ResolvedLegs legs = legsFor ? legsFor(received) : ResolvedLegs{};
        // Without its wallet the payment would reach no balance: undo the whole create.
        if (legs.cashMissing) throw AppError::withCode(kCashWalletMissing);
        AddEntryArgs p;
        p.actorUserId = f.actorUserId;
        p.amountPaisa = received;
        p.businessId = f.businessId;
        p.sourceDeviceId = f.deviceId;
        p.date = f.openedAt;
        p.khataId = id;
        p.type = QStringLiteral("received");
        p.paymentType = legs.paymentType;
        p.legs = legs.legs && !legs.legs->isEmpty() ? legs.legs : std::nullopt;
        p.notify = false;
        mustWrite(r.entries.addEntry(p).result, "entry_refused");
      }
      if (plan && perms.has(permkey::manageInstallments)) {
        PlanArgs pa;
        pa.actorUserId = f.actorUserId;
        pa.businessId = f.businessId;
        pa.deviceId = f.deviceId;
        pa.downPaymentPaisa = received;
        pa.frequency = plan->frequency;
        pa.khataId = id;
        pa.markupPaisa = plan->markupPaisa;
        for (const auto& row : plan->rows) pa.rows << qirvane::ScheduleRow{row.seq, row.dueDate, row.amountPaisa, 0};
        // The markup is in the plan but not in the sale entry: a principal of 500000 with a markup
        // of 50000 gives an entry of 500000 and a plan total of 550000.
        pa.totalPaisa = principal + plan->markupPaisa;
        mustWrite(r.installments.createPlan(perms, pa).result, "plan_refused");
      }
    }
    // The form's kept draft goes in the khata's own commit: a khata that is saved is never
    // offered again as unsaved work, and one that is not keeps its draft.
    KhataDraftStore::clear(r.db);
    return id;
  });
}

// An empty answer means the text asks for no new number. Letters alone count as a request only
// when they differ, ignoring case, from the loaded prefix and suffix: on a khata with prefix "A",
// leaving just "a" changes nothing, while "B" takes the next number for "B". checkUpdate and
// updateKhataFromForm both use this, so they read the same text alike.
EditNumber editNumberFor(AppDb& db, const QString& businessId, const QString& text, const LoadedKhata& loaded) {
  const KhataNoInput no = parseKhataNoInput(text);
  if (no.number) return {no.number, no.prefix, no.suffix};
  if (!no.prefix || no.prefix->trimmed().isEmpty()) return {};
  const QString letters = no.prefix->toUpper();
  if ((loaded.noPrefix && loaded.noPrefix->toUpper() == letters) ||
      (loaded.noSuffix && loaded.noSuffix->toUpper() == letters))
    return {};
  if (text.contains(QRegularExpression(QStringLiteral("[0-9]")))) return {};  // digits too many to read
  return {Phase1Queries(db).nextKhataNo(businessId, no.prefix), no.prefix, std::nullopt};
}

FormRefusal checkUpdate(AppDb& db, const KhataForm& f, const LoadedKhata& loaded, const LedgerPermissions& perms,
                        const QDate& today) {
  if (!perms.has(permkey::editKhata)) return FormRefusal::NoPermission;
  if (amountsOverLimit(f)) return FormRefusal::AmountTooLarge;
  const EditNumber n = editNumberFor(db, f.businessId, f.khataNoText, loaded);
  // The lookup runs only when number, prefix or suffix differs from what was loaded, so saving
  // with the number untouched is never refused for it.
  if (n.number && (n.number != loaded.khataNo || n.prefix != loaded.noPrefix || n.suffix != loaded.noSuffix) &&
      Phase1Queries(db).khataNoExists(f.businessId, *n.number, n.prefix, n.suffix, loaded.khataId))
    return FormRefusal::NumberTaken;
  if (f.kind == KhataKind::Installments) {
    // The edit path has no step that makes a plan, so the instalment kind needs one that is stored
    // now and that the form has not removed.
    const auto plan = Phase3Queries(db).planForKhata(loaded.khataId);
    if (!plan || loaded.planRemoved) return FormRefusal::NoPlan;
  }
  if (advanceOverTotal(f)) return FormRefusal::AdvanceOverTotal;
  if (!splitAddsUp(f.split, receivedPaisa(f))) return FormRefusal::SplitMismatch;
  if (f.openedAt.date() > today) return FormRefusal::FutureDate;
  return FormRefusal::None;
}

// Missing cash wallets and refused opening amounts leave the action by exception, because a plain
// return would keep the details, fields and customer already written. They are turned into
// outcomes at the end; the AppError thrown by mustWrite is not caught here and reaches the caller.
UpdateOutcome updateKhataFromForm(KhataRepos r, const KhataForm& f, const LoadedKhata& loaded,
                                  const LedgerPermissions& perms, const LegsResolver& legsFor, bool mayTakePayment) {
  try {
    return r.db.asOneAction([&]() -> UpdateOutcome {
      const QString id = loaded.khataId;
      const EditNumber n = editNumberFor(r.db, f.businessId, f.khataNoText, loaded);
      KhataDetails d;
      d.actorUserId = f.actorUserId;
      d.description = composedDescription(f);
      d.dueDate = f.dueDate;
      d.khataNo = n.number;
      const QString name = f.name.trimmed();
      d.name = name.isEmpty() ? QStringLiteral("Khata") : name;
      d.openedAt = f.openedAt;
      d.gateApproval = true;
      if (n.number) {
        d.khataNoPrefix = n.prefix;
        d.khataNoSuffix = n.suffix;
      }
      // The first write: a khata trashed (or removed) since the form loaded stops the edit here.
      const LedgerResult details = r.khatas.updateDetails(perms, id, d);
      if (details == LedgerResult::AlreadyTrashed || details == LedgerResult::Missing) return UpdateOutcome::Gone;
      mustWrite(details, "khata_refused");
      // Called before the lock is worked out, so it also runs for a khata whose amounts are
      // locked.
      r.entries.alignPrincipalDate(id, f.openedAt);
      if (perms.has(permkey::viewPrivateNotes)) r.khatas.setPrivateNote(f.businessId, id, f.actorUserId, f.privateNote);
      QList<KhataExtra> extras = f.extras;
      r.khatas.saveKhataFieldValues(f.actorUserId, f.businessId, id,
                                    resolveExtraValues(r.parties, f.actorUserId, f.businessId, extras),
                                    loaded.knownFieldIds);
      if (f.partyId && loaded.partyId && *f.partyId != *loaded.partyId)
        mustWrite(r.khatas.reassignParty(perms, id, *f.partyId, f.actorUserId), "khata_refused");
      // Read before the removal below and not again, so it still holds the plan after removePlan.
      // The lock therefore tests planRemoved as well: a plan removed in this edit does not lock
      // the amounts.
      const auto plan = Phase3Queries(r.db).planForKhata(id);
      if (loaded.planRemoved && plan && perms.has(permkey::manageInstallments))
        mustWrite(r.installments.removePlan(perms, f.actorUserId, *plan), "plan_refused");
      // Held as the form showed them, or by an entry recorded since it loaded: a later one,
      // or one that now stands as an opening entry the form did not show.
      const bool openingMoved = loaded.openingIds && *loaded.openingIds != openingIdsOf(openingEntriesOf(r.db, id));
      // One reason is enough to lock the amounts. The state is read again inside the action
      // because entries may have been added while the form was open. When the loaded khata carries
      // no opening ids, the moved test is skipped.
      const bool locked = loaded.amountsLocked || (plan && !loaded.planRemoved) || hasLaterEntries(r.db, id) || openingMoved;
      if (!locked && f.kind != KhataKind::Installments && perms.has(permkey::editEntry)) {
        const qint64 principal = typedPaisa(f.totalText);
        qint64 received = 0;
        if (f.kind == KhataKind::FullPayment) received = principal;
        if (f.kind == KhataKind::Credit) {
          const qint64 adv = typedPaisa(f.advanceText);
          if (adv > 0 && principal > 0 && adv <= principal) received = adv;
        }
        // The stored legs stay unless the resolver returns at least one new leg. A user who may
        // not take payments, or an edit with nothing received, therefore leaves them as they were.
        OpeningLegs legs = KeepLegs{};
        if (received >= 1 && mayTakePayment && legsFor) {
          const ResolvedLegs resolved = legsFor(received);
          if (resolved.cashMissing) throw EditCashMissing{};
          if (resolved.legs && !resolved.legs->isEmpty()) legs = resolved.legs;
        }
        ApplyOpening a;
        a.actorUserId = f.actorUserId;
        a.advancePaisa = received;
        a.businessId = f.businessId;
        a.khataId = id;
        a.legs = legs;
        a.khataDate = f.openedAt;
        a.totalPaisa = principal;
        a.deviceId = f.deviceId;
        if (!applyOpeningAmounts(r.db, r.entries, a)) throw OpeningRefused{};
        // The lines are written again only when they changed: rewriting them reverses the
        // sale's stock and sells it again, and marks the sale edited. A sale whose lines
        // load kept as stored is never written again.
        const QList<ProductSaleLine> lines = formSaleLines(f.lines, perms.has(permkey::viewBuyRate));
        const auto sale = RedesignHomeQueries(r.db).principalGaveEntry(id);
        const bool kept = sale && openingSaleKeptAsStored(r.db, sale->id());
        // Without loaded lines to compare with, the lines are written unless the sale is kept as
        // stored.
        if (!kept && (!loaded.saleLines || lines != *loaded.saleLines)) r.entries.setKhataProducts(f.actorUserId, id, lines);
      }
      // Unlike the create, this passes an empty list on too, so that clearing all guarantors on
      // the form reaches the repository.
      if (perms.has(permkey::manageGuarantors))
        r.parties.setKhataGuarantors(f.actorUserId, f.businessId, f.guarantorIds, id);
      // With the amounts locked, only the item name can still change. The entry is edited with its
      // own amount, date and photo, read after the date alignment above so that the edit does not
      // bring back an old date.
      if (locked && perms.has(permkey::editEntry)) {
        const QString itemName = f.itemNameText.trimmed();
        const auto principalEntry = RedesignHomeQueries(r.db).principalGaveEntry(id);
        if (principalEntry && itemName != loaded.itemName) {
          EditEntryArgs e;
          e.actorUserId = f.actorUserId;
          e.amountPaisa = principalEntry->amountPaisa();
          e.date = principalEntry->entryDate();
          e.entryId = principalEntry->id();
          // The loaded suffix is put back behind the name: "Fan" with a suffix of " (2)" is stored
          // as "Fan (2)". An empty name clears the note, suffix included. The sale lines below get
          // the bare name.
          e.note = itemName.isEmpty() ? std::nullopt : std::optional<QString>(itemName + loaded.itemNameSuffix);
          e.photoUrl = principalEntry->photoUrl();
          e.notify = false;
          mustWrite(r.entries.editEntry(e), "entry_refused");
          if (perms.has(permkey::addEntry) || perms.has(QStringLiteral("manage_stock")))
            r.entries.renameSaleLines(principalEntry->id(),
                                      itemName.isEmpty() ? std::nullopt : std::optional<QString>(itemName));
        }
      }
      return UpdateOutcome::Written;
    });
  } catch (const EditCashMissing&) {
    return UpdateOutcome::CashWalletMissing;
  } catch (const OpeningRefused&) {
    // The edit has been undone by now, so the khata is read again to tell the reason: a closed
    // khata answers KhataClosed, and anything else DeletedAccount.
    const auto k = Phase1Queries(r.db).getKhata(loaded.khataId);
    return k && k->status() == QLatin1String("closed") ? UpdateOutcome::KhataClosed : UpdateOutcome::DeletedAccount;
  }
}

}  // namespace qirvane::khata
