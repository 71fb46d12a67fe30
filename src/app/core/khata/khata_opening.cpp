/*
 * Picks a khata's principal and advance out of its entries and edits or adds them to match new
 * amounts and payment accounts. The picking rule sits in openingEntriesOf; the amounts, the check
 * for later entries and the apply step all go through it, so a change there shifts all three.
 * Applying runs in one transaction, where a refused edit is thrown to undo earlier writes and
 * turned into false at the outer function.
 */
#include "core/khata/khata_opening.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/entry_repo.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"

namespace qirvane::khata {

namespace {

// Newest first, and openingEntriesOf depends on that order. Creation time and then id settle
// entries sharing a date, so the pick is stable between calls.
QList<db::Entry> newestEntries(AppDb& db, const QString& khataId) {
  return query::queryList<db::EntriesTable>(db.connection(),
                                            QStringLiteral("SELECT * FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                                           "ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT 1000"),
                                            khataId);
}

bool isOpeningDay(const QDateTime& day, const std::optional<db::Khata>& khata, const std::optional<db::Entry>& gave) {
  // The opened day counts, and so does the principal's own day: a khata re-dated without moving its principal
  // (or synced from a device that did not align them) still finds the advance paid beside the sale.
  if (khata && khata->openedAt().isValid() && khata->openedAt().date() == day.date()) return true;
  return gave && gave->entryDate().date() == day.date();
}

// None matches an entry with no live legs, and so does an empty list. Otherwise the counts must
// agree and each wallet must carry the same amount; the order of the legs does not matter.
bool sameLegs(AppDb& db, const QString& entryId, const std::optional<QList<WalletLeg>>& legs) {
  const QList<db::WalletTransaction> live = WalletOps(db).liveLegsFor(QStringLiteral("entry"), entryId);
  if (!legs) return live.isEmpty();
  if (live.size() != legs->size()) return false;
  QHash<QString, qint64> byWallet;
  for (const auto& l : live) byWallet.insert(l.walletId(), l.amountPaisa());
  for (const auto& l : *legs)
    if (!byWallet.contains(l.walletId) || byWallet.value(l.walletId) != l.amountPaisa) return false;
  return true;
}

}  // namespace

// The loop runs from newest to oldest and overwrites its pick, so the oldest match wins: with
// payments on day 1 and day 9, the one of day 1 stays. Settlements and notes starting with
// "Installment" are passed over, since they are not an advance.
OpeningEntries openingEntriesOf(AppDb& db, const QString& khataId) {
  OpeningEntries out;
  const QList<db::Entry> rows = newestEntries(db, khataId);
  const auto khata = Phase1Queries(db).getKhata(khataId);
  for (const db::Entry& e : rows) {
    if (e.type() == QLatin1String("gave") && e.note() != std::optional<QString>(kInstallmentProfitNote)) out.gave = e;
    if (e.type() == QLatin1String("received") && !e.settlement() &&
        (!e.note() || !e.note()->startsWith(QLatin1String("Installment"))))
      out.received = e;
  }
  // The oldest payment may still be a later one. If the khata opened on day 1 and its first
  // payment came on day 9, there is no advance.
  if (out.received && !isOpeningDay(out.received->entryDate(), khata, out.gave)) out.received.reset();
  return out;
}

OpeningIds openingIdsOf(const OpeningEntries& e) {
  return {e.gave ? std::optional<QString>(e.gave->id()) : std::nullopt,
          e.received ? std::optional<QString>(e.received->id()) : std::nullopt};
}

// Profit entries come back as an empty id and are skipped. The first placeholder in the SQL is the
// profit note and the second the khata id, so the bound values must keep that order.
bool hasLaterEntries(AppDb& db, const QString& khataId) {
  const OpeningEntries open = openingEntriesOf(db, khataId);
  const QStringList newest = query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT CASE WHEN type = 'gave' AND note IS ? THEN '' ELSE id END FROM entries "
                     "WHERE khata_id = ? AND deleted_at IS NULL ORDER BY entry_date DESC, client_created_at DESC, id DESC LIMIT 5"),
      [](const sqlite::Statement& st) { return st.text(0); }, kInstallmentProfitNote, khataId);
  return std::any_of(newest.begin(), newest.end(), [&](const QString& e) {
    return !e.isEmpty() && !(open.gave && open.gave->id() == e) && !(open.received && open.received->id() == e);
  });
}

// A missing opening entry reads as 0, which the result does not tell apart from a stored amount of
// 0.
OpeningAmounts openingAmountsOf(AppDb& db, const QString& khataId) {
  const OpeningEntries e = openingEntriesOf(db, khataId);
  return {e.received ? e.received->amountPaisa() : 0, e.gave ? e.gave->amountPaisa() : 0};
}

std::optional<QString> openingPaymentType(const std::optional<QList<WalletLeg>>& legs, const QString& businessId) {
  if (!legs || legs->isEmpty()) return std::nullopt;
  const QStringList ids = builtInCashIdsFor(businessId);
  const QSet<QString> cash(ids.begin(), ids.end());
  return paymentWordFor(*legs, cash);
}

namespace {
// A change of the advance or of the gave entry refused: thrown so that the step's
// transaction takes back what it had already written, then answered as false.
struct OpeningStepRefused {};

// The steps, as one transaction.
bool applyOpeningSteps(AppDb& db, EntryRepo& entries, const ApplyOpening& a) {
  // Zero amounts change nothing here: an advance or total of 0 leaves the stored entry as it is
  // and adds none. With 10000 and 2000 stored, a call with total 10000 and advance 2500 edits the
  // advance alone.
  return db.transaction([&]() -> bool {
    const OpeningEntries open = openingEntriesOf(db, a.khataId);
    const bool legsGiven = !std::holds_alternative<KeepLegs>(a.legs);
    const std::optional<QList<WalletLeg>> legs =
        legsGiven ? std::get<std::optional<QList<WalletLeg>>>(a.legs) : std::nullopt;
    const std::optional<QString> payType = openingPaymentType(legs, a.businessId);

    if (open.received) {
      const db::Entry& r = *open.received;
      const bool amountChanges = a.advancePaisa >= 1 && a.advancePaisa != r.amountPaisa();
      const bool accountsChange = legsGiven && !sameLegs(db, r.id(), legs);
      if (amountChanges || accountsChange) {
        // The entry's own date, note and photo are passed back, so an edit of the amount or
        // accounts does not move or strip it.
        EditEntryArgs e;
        e.actorUserId = a.actorUserId;
        e.amountPaisa = amountChanges ? a.advancePaisa : r.amountPaisa();
        e.date = r.entryDate();
        e.entryId = r.id();
        e.note = r.note();
        e.photoUrl = r.photoUrl();
        // With KeepLegs both fields stay unset. Otherwise the outer optional is set, and its inner
        // value is none when no accounts were given, which differs from not mentioning the
        // accounts at all.
        if (legsGiven) {
          e.paymentType = std::optional<std::optional<QString>>(payType);
          e.legs = std::optional<std::optional<QList<WalletLeg>>>(legs && !legs->isEmpty() ? legs : std::nullopt);
        }
        e.notify = false;
        if (entries.editEntry(e) != LedgerResult::Written) throw OpeningStepRefused{};
      }
    }
    if (!open.gave && a.totalPaisa > 0) {
      AddEntryArgs g;
      g.actorUserId = a.actorUserId;
      g.amountPaisa = a.totalPaisa;
      g.businessId = a.businessId;
      g.sourceDeviceId = a.deviceId;
      g.date = a.khataDate;
      g.khataId = a.khataId;
      g.type = QStringLiteral("gave");
      g.notify = false;
      requireEntryStep(entries.addEntry(g).result);
    } else if (open.gave && a.totalPaisa > 0 && a.totalPaisa != open.gave->amountPaisa()) {
      EditEntryArgs e;
      e.actorUserId = a.actorUserId;
      e.amountPaisa = a.totalPaisa;
      e.date = open.gave->entryDate();
      e.entryId = open.gave->id();
      e.note = open.gave->note();
      e.photoUrl = open.gave->photoUrl();
      e.notify = false;
      if (entries.editEntry(e) != LedgerResult::Written) throw OpeningStepRefused{};
    }
    if (!open.received && a.advancePaisa > 0) {
      // open.received is also empty when the first payment came after the opening day. Any
      // received entry, even a settlement or an installment, therefore stops a new advance from
      // being added, or the money would be counted twice.
      bool anyPayment = false;
      for (const auto& e : newestEntries(db, a.khataId)) anyPayment = anyPayment || e.type() == QLatin1String("received");
      if (!anyPayment) {
        AddEntryArgs r;
        r.actorUserId = a.actorUserId;
        r.amountPaisa = a.advancePaisa;
        r.businessId = a.businessId;
        r.sourceDeviceId = a.deviceId;
        r.date = a.khataDate;
        r.khataId = a.khataId;
        r.type = QStringLiteral("received");
        if (legsGiven) {
          r.paymentType = payType;
          r.legs = legs && !legs->isEmpty() ? legs : std::nullopt;
        }
        r.notify = false;
        requireEntryStep(entries.addEntry(r).result);
      }
    }
    return true;
  });
}
}  // namespace

bool applyOpeningAmounts(AppDb& db, EntryRepo& entries, const ApplyOpening& a) {
  try {
    return applyOpeningSteps(db, entries, a);
  } catch (const OpeningStepRefused&) {
    // Other exceptions, such as an AppError, are not caught here and reach the caller.
    return false;
  }
}

}  // namespace qirvane::khata
