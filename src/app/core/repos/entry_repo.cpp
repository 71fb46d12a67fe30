/*
 * Writes khata entries and keeps the rows that hang off them in step: sale lines, stock movements,
 * wallet legs, balances and installment plans. Adding, editing, trashing and restoring each run in
 * one database transaction, check rights and state first, and report a refusal as a LedgerResult.
 * After the entry row is written, its stock and legs are rebuilt from it, and then
 * afterMoneyChange carries the signed difference to the balance. Wallet legs are replaced, not
 * patched: the old ones are reversed before new ones are derived. Stock, approvals and alerts are
 * optional ports, so each use tests for a missing one. The free functions at the top hold the line
 * and rounding arithmetic that these writes share.
 */
#include "core/repos/entry_repo.h"

#include <algorithm>
#include <limits>
#include <QJsonDocument>

#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/format/amount_limit.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/repos/derived_set_ids.h"
#include "core/repos/member_rights.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/util/rounding.h"
#include "db/tables/parties.h"
#include "db/tables/sale_items.h"
#include "db/tables/stock_movements.h"
#include "db/tables/wallets.h"

namespace qirvane {

using namespace db;

namespace {

const QString kEntryTable = QStringLiteral("entries");
// Tags the wallet legs that belong to an entry. The query in healEntryLegsForWallet spells the
// same word out in its SQL, so the two have to change together.
const QString kEntryLegSource = QStringLiteral("entry");
const QString kEntryGave = QStringLiteral("gave");
const QString kEntryReceived = QStringLiteral("received");
// canRetype compares an entry's note with this exact text, so changing the wording here would let
// entries already stored with the old note be retyped.
const QString kEntryInstallmentProfit = QStringLiteral("Installment profit");

// Null, empty and whitespace-only text all count as blank, so a column holding "" is treated like
// one that was not set.
bool entryBlank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

}  // namespace

QString ledgerResultCode(LedgerResult r) {
  switch (r) {
    case LedgerResult::Written: return QStringLiteral("written");
    case LedgerResult::Missing: return QStringLiteral("missing");
    case LedgerResult::AlreadyRecorded: return QStringLiteral("already_recorded");
    case LedgerResult::KhataClosed: return QStringLiteral("khata_closed");
    case LedgerResult::WalletUnusable: return QStringLiteral("wallet_unusable");
    case LedgerResult::SettlementEntry: return QStringLiteral("settlement_entry");
    case LedgerResult::BalanceRule: return QStringLiteral("balance_rule");
    case LedgerResult::AlreadyTrashed: return QStringLiteral("already_trashed");
    case LedgerResult::NotTrashed: return QStringLiteral("not_trashed");
    case LedgerResult::NoPermission: return QStringLiteral("no_permission");
  }
  // Reached only by a value outside the enum; the caller then gets a null string instead of a
  // code.
  return {};
}

// ---- line arithmetic ----

ProductSaleLine ProductSaleLine::withLotCost(const LotQuote& cost) const {
  // Only the cost fields change. Quantity, price, discount and lot ids stay as the line had them;
  // clampToPieces is the one that adjusts those.
  ProductSaleLine q = *this;
  q.unitCostPaisa = cost.avgCostPaisa;
  q.costSource = QStringLiteral("unit");
  q.costValuePaisa = cost.totalCostPaisa;
  return q;
}

// NaN and infinity are refused along with zero and negative quantities, since they would spoil the
// amount arithmetic. A line without a name still passes if it carries a product id.
bool saleLineUsable(const ProductSaleLine& line) {
  return std::isfinite(line.qty) && line.qty > 0 && (!line.name.trimmed().isEmpty() || line.productId.has_value());
}

// The product is taken in floating point because quantities can be fractional, then rounded to a
// whole paisa: 333 paisa times 1.5 is 499.5, which rounds away from zero to 500.
qint64 saleLineGrossPaisa(const ProductSaleLine& line) { return roundHalfAwayPaisa(double(line.unitPricePaisa) * line.qty); }

qint64 saleLineAmountPaisa(const ProductSaleLine& line) {
  const qint64 gross = saleLineGrossPaisa(line);
  // The discount is held between zero and the gross. With a gross of 1000, a discount of 1500
  // counts as 1000 and the line comes to 0, while a discount of -200 counts as 0 and leaves 1000.
  const qint64 discount = std::clamp<qint64>(line.discountPaisa, 0, std::max<qint64>(gross, 0));
  return gross - discount;
}

// Fits a line to the pieces the quote really found. If three lots were named and two were found,
// the line becomes quantity 2 with those two lots and their cost.
ProductSaleLine clampToPieces(const ProductSaleLine& line, const LotQuote& cost) {
  ProductSaleLine q = line.withLotCost(cost);
  const qint64 found = cost.lotIds.size();
  // Quantity and discount survive only when every named lot was found and their number equals the
  // rounded quantity.
  if (found == line.lotIds.size() && found == roundHalfAwayPaisa(line.qty)) return q;
  q.qty = double(found);
  q.lotIds = cost.lotIds;
  // The discount was given for the quantity asked for, so it is dropped once the quantity is
  // replaced.
  q.discountPaisa = 0;
  return q;
}

// Names are joined with commas, and a quantity is added unless it is exactly one. Nameless lines
// are skipped, and null comes back when no name is left, so the entry's note is then empty instead
// of "".
std::optional<QString> itemNoteFor(const QList<ProductSaleLine>& lines) {
  QStringList parts;
  for (const auto& l : lines) {
    const QString name = l.name.trimmed();
    if (name.isEmpty()) continue;
    parts << (l.qty == 1.0 ? name : name + QStringLiteral(" ×") + formatQty(l.qty));
  }
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(", "));
}

// This is the row id that avgCostFor looks up in product_costs, so the order and the separators
// must match the ids stored there. Without a variant the id ends in a bare separator, the same as
// for an empty variant.
QString costPoolId(const QString& businessId, const QString& productId, const std::optional<QString>& variantId) {
  return businessId + QLatin1Char('|') + productId + QLatin1Char('|') + variantId.value_or(QString());
}

bool namesProduct(const std::optional<QString>& productId) { return productId && !productId->isEmpty(); }

// Splits total in proportion to the weights by largest remainder. Weights 500, 300 and 200 with
// total 999 give 499, 299 and 199 with remainders 500, 700 and 800; the two missing units go to
// the third and second shares, making 499, 300 and 200. With non-negative weights the shares add
// up to total exactly.
QList<qint64> spreadProportional(const QList<qint64>& weights, qint64 total) {
  qint64 sum = 0;
  for (qint64 w : weights) sum += w;
  // Without a positive sum there is no proportion to follow, so the weights come back unchanged
  // and total is ignored.
  if (weights.isEmpty() || sum <= 0) return weights;
  total = std::max<qint64>(total, 0);
  QList<qint64> shares;
  QList<std::pair<qint64, int>> remainders;  // remainder, index
  __int128 given = 0;
  constexpr __int128 kMax = std::numeric_limits<qint64>::max();
  constexpr __int128 kMin = std::numeric_limits<qint64>::min();
  for (int i = 0; i < weights.size(); ++i) {
    // The product of two 64-bit amounts can need up to 127 bits, so it is formed in 128 bits
    // before the division brings it down again.
    const __int128 product = __int128(weights[i]) * total;
    // A negative weight can make one share larger than any 64-bit amount: it saturates.
    const __int128 base = product / sum;
    shares << qint64(std::clamp(base, kMin, kMax));
    // The remainder counted from 0 up (a negative product leaves a negative C++ remainder).
    __int128 rest = product % sum;
    if (rest < 0) rest += sum;
    remainders << std::pair<qint64, int>(qint64(rest), i);
    given += shares.last();
  }
  // The stable sort settles ties by position: weights 1, 1, 1 with total 100 give 34, 33, 33, the
  // same way on each run.
  std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Rounding down leaves fewer units over than there are shares when no weight is negative, so one
  // pass that hands out one unit each is enough.
  for (int k = 0; given < total && k < remainders.size(); ++k, ++given) {
    qint64& share = shares[remainders[k].second];
    if (share < std::numeric_limits<qint64>::max()) ++share;
  }
  return shares;
}

// The sign convention for balances: a received 500 counts as -500, and each other type adds its
// amount. afterMoneyChange expects differences built from this function.
qint64 balanceEffect(const QString& type, qint64 amountPaisa) { return type == kEntryReceived ? -amountPaisa : amountPaisa; }

// The direction is seen from the wallet: money received goes in, money given goes out. Null means
// the type moves no wallet money, and callers then derive no legs.
std::optional<QString> entryDirection(const QString& type) {
  if (type == kEntryReceived) return QStringLiteral("in");
  if (type == kEntryGave) return QStringLiteral("out");
  return std::nullopt;
}

// ---- the repository ----

EntryRepo::EntryRepo(AppDb& db, LedgerPorts ports) : db_(db), ports_(ports), wallets_(db) {}

void EntryRepo::offer(const QString& actor, const QString& business, const QString& action, const QString& rowId,
                      const QString& summary, const std::optional<Payload>& undo) {
  // Without an approvals port nothing is queued and the write stands as it is. Only editEntry
  // passes an undo snapshot; adding and deleting pass none.
  if (ports_.approvals) ports_.approvals->maybeQueueApproval({actor, business, action, kEntryTable, rowId, summary, undo});
}

// Gate for deriving wallet legs on edit, restore and heal. An entry whose khata or party is
// missing or in the trash keeps its row but gets no new legs.
bool EntryRepo::khataAndPartyLive(const QString& khataId) {
  Phase1Queries q(db_);
  const auto khata = q.getKhata(khataId);
  if (!khata || khata->deletedAt()) return false;
  const auto party = q.getParty(khata->partyId());
  return party && !party->deletedAt();
}

// All or nothing: one unusable wallet rejects the whole split, because the remaining legs would no
// longer add up to the entry's amount. Missing and empty lists also give null, so a caller cannot
// tell these cases apart from the result.
std::optional<QList<WalletLeg>> EntryRepo::usableLegs(const std::optional<QList<WalletLeg>>& legs) {
  if (!legs || legs->isEmpty()) return std::nullopt;
  for (const auto& leg : *legs)
    if (!wallets_.walletUsable(leg.walletId)) return std::nullopt;
  return legs;
}

std::optional<QString> EntryRepo::legNoteFor(const Entry& entry) {
  Phase1Queries q(db_);
  const auto khata = q.getKhata(entry.khataId());
  return legNoteFrom(entry, khata, khata ? q.getParty(khata->partyId()) : std::nullopt);
}

// Builds the text shown on a wallet leg. Party "Asha", khata label 12 and note "advance" give
// "Asha · #12 — advance". Without a khata the party is left out as well, and the trimmed note
// stands alone or, if blank, gives null.
std::optional<QString> EntryRepo::legNoteFrom(const Entry& entry, const std::optional<Khata>& khata,
                                              const std::optional<Party>& party) {
  QStringList parts;
  if (khata) {
    if (party) {
      const QString name = party->name().trimmed();
      if (!name.isEmpty()) parts << name;
    }
    parts << QStringLiteral("#") + noLabel(*khata);
  }
  const QString note = entry.note().value_or(QString()).trimmed();
  if (parts.isEmpty()) return note.isEmpty() ? std::nullopt : std::optional<QString>(note);
  QString text = parts.join(QStringLiteral(" · "));
  if (!note.isEmpty()) text += QStringLiteral(" — ") + note;
  return text;
}

void EntryRepo::notifyKhataCustomer(const QString& actor, const QString& body, const QString& businessId,
                                    const QString& khataId, const QString& kind) {
  Phase1Queries q(db_);
  const auto khata = q.getKhata(khataId);
  if (!khata) return;
  const auto party = q.getParty(khata->partyId());
  // Stays silent when the party has no linked login, and also when the linked login is the person
  // making the change, who would otherwise be told of their own action.
  if (!party || !party->linkedUserId() || party->linkedUserId()->isEmpty() || *party->linkedUserId() == actor) return;
  // The alerts port can only veto. When there is none, the notification goes out.
  if (ports_.alerts && !ports_.alerts->allowed(businessId, *party, kind)) return;
  const auto business = q.getBusiness(businessId);
  Payload data;
  data.set("khata_id", khataId);
  OutboxTx(db_).queueNotification({businessId, data, kind,
                                   business ? business->name() : QStringLiteral("Khata update"),
                                   *party->linkedUserId(), body});
}

// Callers pass the signed change in balance, not the new amount, and call this after the entry row
// is written and inside the same transaction, so entry, balance and plan change together.
void EntryRepo::afterMoneyChange(const QString& khataId, qint64 delta) {
  Phase1Queries(db_).recomputeBalancesForKhata(khataId, delta);
  Phase3Queries(db_).reconcileInstallmentsForKhata(khataId);
}

// ---- adding ----

AddEntryResult EntryRepo::addEntry(const AddEntryArgs& a) {
  // An amount past the largest that typed input makes is refused here, whoever asks.
  if (!withinAmountLimit(a.amountPaisa)) throw AppError::withCode(QString::fromLatin1(kAmountTooLarge));
  if (a.legs) assertLegs(*a.legs, a.amountPaisa);
  // A caller that may retry has to supply the id, because the check for an earlier write works on
  // it. With a fresh id for each call, a repeated call looks like a new entry.
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  const QDateTime day = localMidnight(a.date);
  return db_.transaction([&]() -> AddEntryResult {
    Phase1Queries q(db_);
    // A retry of a write that went through finds it and writes nothing again.
    if (a.id && q.getEntry(*a.id)) return {*a.id, LedgerResult::AlreadyRecorded};
    // The right as it stands now, not as the form read it when it opened.
    if (!memberMayWrite(db_, a.businessId, a.actorUserId, perm::addEntry)) return {std::nullopt, LedgerResult::NoPermission};
    const auto khata = q.getKhata(a.khataId);
    const auto party = khata ? q.getParty(khata->partyId()) : std::nullopt;
    // One payment submission yields one live entry, and a second attempt gets the first entry's id
    // back. An entry in the trash does not count, so the submission can be recorded again after
    // its entry was deleted.
    if (a.paymentSubmissionId) {
      const auto done = query::scalarOpt<QString>(
          db_.connection(),
          QStringLiteral("SELECT id FROM entries WHERE payment_submission_id = ? AND deleted_at IS NULL LIMIT 1"),
          *a.paymentSubmissionId);
      if (done) return {*done, LedgerResult::AlreadyRecorded};
    }
    const auto direction = entryDirection(a.type);
    // An unusable wallet does not refuse the entry here: legs and account both become null and the
    // entry is stored without a wallet. editEntry differs and returns WalletUnusable.
    const auto legs = direction ? usableLegs(a.legs) : std::nullopt;
    // The entry row holds only the primary leg's wallet; the full split lives in the wallet
    // transactions. This is why healEntryLegsForWallet has to search both places.
    const std::optional<QString> account =
        legs ? std::optional<QString>(primaryLegOf(*legs).walletId) : std::nullopt;

    Payload after;
    after.set("type", a.type).set("amount_paisa", a.amountPaisa).set("entry_date", dateOnly(day));
    if (a.note) after.set("note", *a.note);
    if (a.settlement) after.set("settlement", *a.settlement);
    OutboxTx tx(db_);
    const Entry row = tx.insert<EntriesTable>(
        EntriesCompanion::insert(id, a.businessId, a.khataId, a.type, a.amountPaisa, day,
                                 {.createdAt = at, .createdBy = a.actorUserId, .updatedAt = at, .note = a.note,
                                  .photoUrl = a.photoUrl, .paymentSubmissionId = a.paymentSubmissionId,
                                  .sourceDeviceId = a.sourceDeviceId, .paymentType = a.paymentType,
                                  .accountId = account, .settlement = a.settlement, .clientCreatedAt = at}),
        ChangeLog{a.actorUserId, a.businessId, std::nullopt, after, id, std::nullopt});

    // Only goods given out are a sale; product lines passed with any other type are ignored. The
    // entry row comes first because items and movements refer to its id.
    if (a.type == kEntryGave && !a.productLines.isEmpty()) writeSaleLines(a.actorUserId, a.businessId, id, a.productLines, at, day);
    if (account && khata && !khata->deletedAt() && party && !party->deletedAt())
      deriveLegs(row, a.actorUserId, legs, legNoteFrom(row, khata, party));
    // A new entry has no earlier effect to subtract, so the whole signed amount is the change.
    afterMoneyChange(a.khataId, balanceEffect(a.type, a.amountPaisa));

    // Only a party with a login of its own can be told.
    if (a.notify && !a.paymentSubmissionId && party && party->linkedUserId() && !party->linkedUserId()->isEmpty()) {
      const QString amount = formatPaisa(a.amountPaisa);
      const QString body = a.type == kEntryReceived
                               ? QStringLiteral("We received your payment of ") + amount + QStringLiteral(". Thank you!")
                               : amount + QStringLiteral(" was added to your khata. Tap to view details.");
      notifyKhataCustomer(a.actorUserId, body, a.businessId, a.khataId, QStringLiteral("entry_added"));
    }
    // The khata and its party move up the recent lists; caches only, never queued.
    db_.connection().run(QStringLiteral("UPDATE khatas SET updated_at = ? WHERE id = ?"), toUnixSeconds(at), a.khataId);
    if (khata)
      db_.connection().run(QStringLiteral("UPDATE parties SET updated_at = ? WHERE id = ?"), toUnixSeconds(at),
                           khata->partyId());

    // The summary names the settlement kind. Discount and loss have wording of their own, and any
    // other kind is put before the amount just as it is stored.
    if (a.gateApproval) {
      const QString x = formatPaisa(a.amountPaisa);
      QString summary;
      if (!a.settlement) summary = (a.type == kEntryReceived ? QStringLiteral("Added payment received ") : QStringLiteral("Added entry given ")) + x;
      else if (*a.settlement == QLatin1String("discount")) summary = QStringLiteral("Gave discount ") + x;
      else if (*a.settlement == QLatin1String("loss")) summary = QStringLiteral("Wrote off ") + x;
      else summary = *a.settlement + QLatin1Char(' ') + x;
      offer(a.actorUserId, a.businessId, QStringLiteral("entry_add"), id, summary);
    }
    return {id, LedgerResult::Written};
  });
}

// Writes the items of a sale, then takes their stock. The givenUp map is passed by value and used
// as a running allowance: units the sale had already lost to another sale stay in the line's
// quantity but are not taken from stock again. It must be read by unitsGivenUp before the old
// movements are reversed.
void EntryRepo::writeSaleLines(const QString& actor, const QString& businessId, const QString& entryId,
                               const QList<ProductSaleLine>& lines, const QDateTime& at, const QDateTime& day,
                               QHash<QString, double> givenUp) {
  QList<ProductSaleLine> quoted;
  QList<double> untaken;  // of each line, the units given up that it leaves out of stock
  for (const ProductSaleLine& l : lines) {
    const double g = namesProduct(l.productId) ? givenUp.value(givenUpKey(*l.productId, l.variantId), 0.0) : 0.0;
    // Quantities are doubles, so anything under half a thousandth counts as zero here and in the
    // tests below; otherwise rounding noise would pass for a unit.
    if (g < 0.0005) {
      quoted += quoteLotLines(businessId, {l});
      untaken << 0.0;
      continue;
    }
    // A line that gave units up keeps its quantity and amount: it takes out of stock the
    // units it holds and, for the rest, no more than it took before.
    ProductSaleLine q = l;
    qsizetype held = 0;
    if (!l.lotIds.isEmpty() && ports_.stock) {
      const LotQuote cost = ports_.stock->quoteUnits(businessId, l.lotIds, *l.productId, l.variantId);
      held = cost.lotIds.size();
      // The lots that were found plus the units given up must cover the quantity. If they do, the
      // line keeps its quantity and takes only the cost from the lots; if not, it is fitted to the
      // pieces found.
      if (held == l.lotIds.size() && l.qty <= double(held) + g + 0.0005) q = l.withLotCost(cost);
      else q = clampToPieces(l, cost);
    }
    // The part of the line to leave out of stock. For quantity 3 with two lots held and one unit
    // given up, left is 1, so the movement below takes 2 while the sale item still says 3.
    const double left = std::clamp(q.qty - double(held), 0.0, g);
    // With no piece held there is no cost to carry. An explicit zero with source "unit" keeps
    // writeSaleItems from filling in the pool's average, and "unit" is also the source
    // unitsGivenUp looks for when the sale is rewritten.
    if (left > 0.0005 && held == 0) {
      q.unitCostPaisa = 0;
      q.costValuePaisa = 0;
      q.costSource = QStringLiteral("unit");
    }
    // Lines with the same product and variant share one allowance. If 3 units were given up and
    // this line leaves out 1, the next such line starts with 2.
    givenUp[givenUpKey(*l.productId, l.variantId)] = g - left;
    quoted << q;
    untaken << left;
  }
  // Items go before movements because each movement carries the id of its sale item. The result
  // has one slot per line, so ids[i] belongs to quoted[i].
  const auto ids = writeSaleItems(actor, businessId, entryId, quoted, at, day);
  for (int i = 0; i < quoted.size(); ++i) {
    const ProductSaleLine& line = quoted[i];
    // An empty product id names no product: such a line moves no stock.
    if (!namesProduct(line.productId) || !(line.qty > 0)) continue;
    const double takes = line.qty - untaken[i];
    if (!(takes > 0.0005)) continue;
    // A product line cannot be recorded without its stock movement, so the missing port throws
    // instead of leaving a sale that took nothing out.
    if (!ports_.stock) throw AppError::withCode(QStringLiteral("no_stock_port"), QStringLiteral("sale line of ") + *line.productId);
    const QString name = line.name.trimmed();
    const auto movement = ports_.stock->addMovementInTx(
        {actor, businessId, *line.productId, QStringLiteral("sale"), -takes, line.variantId, std::nullopt, std::nullopt,
         entryId, ids[i], std::nullopt, name.isEmpty() ? std::nullopt : std::optional<QString>(name)});
    // The pieces are marked sold against the movement just written, so this has to follow
    // addMovementInTx.
    sellLotLine(line, businessId, movement);
  }
}

// Built alike by writer and reader of the given-up map. A null variant and an empty one produce
// the same key and therefore share one allowance.
QString givenUpKey(const QString& productId, const std::optional<QString>& variantId) {
  return productId + QLatin1Char('|') + variantId.value_or(QString());
}

QHash<QString, double> EntryRepo::unitsGivenUp(const QString& entryId) {
  // A live line priced from its units whose live stock takes fewer than its quantity gave
  // the rest up (tracked_units_meeting.h); any other line takes its quantity.
  QHash<QString, double> out;
  // Sale movements are negative, so quantity plus their sum is what stock did not supply: quantity
  // 3 with live movements of -2 leaves 1. The EXISTS test also accepts trashed movements, so a
  // line whose movements were all taken back counts in full, while a line that has had none is
  // left out.
  auto st = db_.connection().prepare(QStringLiteral(
      "SELECT s.product_id, s.variant_id, s.qty + coalesce((SELECT SUM(m.qty) FROM stock_movements m WHERE m.sale_item_id = s.id AND "
      "m.deleted_at IS NULL AND m.reason = 'sale'), 0) FROM sale_items s JOIN products p ON p.id = s.product_id AND p.track_units = 1 "
      "WHERE s.entry_id = ? AND s.deleted_at IS NULL AND s.cost_source = 'unit' AND EXISTS (SELECT 1 FROM stock_movements m WHERE "
      "m.sale_item_id = s.id)"));
  st->bindAll(entryId);
  while (st->step())
    if (st->dbl(2) > 0.0005) out[givenUpKey(st->text(0), st->optText(1))] += st->dbl(2);
  st->reset();
  // A unit this device sold by a live line of the sale whose row now names another live
  // sale, noted by the meeting and not yet taken back (a staff device waits for the owner's
  // device to do that): given up as well, so the line written again does not take it out.
  if (query::scalar<qint64>(db_.connection(),
                            QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'units_taken_over')")) != 1)
    return out;
  // SQLite cannot prepare a statement that names a missing table, hence the check before it. Units
  // are counted distinct so that one noted twice counts once, and a unit counts only while it is
  // sold by a live sale movement other than the one it was taken from.
  auto noted = db_.connection().prepareUncached(QStringLiteral(
      "SELECT m.product_id, m.variant_id, COUNT(DISTINCT t.unit_id) FROM units_taken_over t JOIN stock_movements m ON m.id = t.movement_id AND "
      "m.entry_id = ? AND m.deleted_at IS NULL AND m.reason = 'sale' JOIN sale_items s ON s.id = m.sale_item_id AND s.deleted_at IS NULL AND "
      "s.cost_source = 'unit' JOIN stock_lots l ON l.id = t.unit_id AND l.deleted_at IS NULL AND l.status = 'sold' JOIN stock_movements o ON "
      "o.id = l.consumed_by_movement_id AND o.id != m.id AND o.deleted_at IS NULL AND o.reason = 'sale' GROUP BY m.product_id, m.variant_id"));
  noted.bindAll(entryId);
  while (noted.step()) out[givenUpKey(noted.text(0), noted.optText(1))] += double(noted.i64(2));
  return out;
}

// ---- sale lines ----

QList<ProductSaleLine> EntryRepo::quoteLotLines(const QString& businessId, const QList<ProductSaleLine>& lines) {
  const bool anyLots = std::any_of(lines.begin(), lines.end(),
                                   [](const ProductSaleLine& l) { return !l.lotIds.isEmpty() && namesProduct(l.productId); });
  // Lines without lots pass through untouched, and the stock port is needed only once a line with
  // lots and a product turns up.
  if (!anyLots) return lines;
  if (!ports_.stock) throw AppError::withCode(QStringLiteral("no_stock_port"), QStringLiteral("lot quote"));
  QList<ProductSaleLine> out;
  out.reserve(lines.size());
  for (const auto& l : lines) {
    if (!l.lotIds.isEmpty() && namesProduct(l.productId))
      out << clampToPieces(l, ports_.stock->quoteUnits(businessId, l.lotIds, *l.productId, l.variantId));
    else
      out << l;
  }
  return out;
}

// Null means the product has no cost pool yet. writeSaleItems then stores the line without a cost,
// which differs from a cost of zero.
std::optional<qint64> EntryRepo::avgCostFor(const QString& businessId, const QString& productId,
                                            const std::optional<QString>& variantId) {
  return query::scalarOpt<qint64>(db_.connection(), QStringLiteral("SELECT avg_cost_paisa FROM product_costs WHERE id = ?"),
                                  costPoolId(businessId, productId, variantId));
}

// Stores the usable lines and returns one id slot per input line, null for a line that was
// skipped, so the caller can pair ids with lines by index. Amounts and costs are settled here,
// once per line.
QList<std::optional<QString>> EntryRepo::writeSaleItems(const QString& actor, const QString& businessId,
                                                        const QString& entryId, const QList<ProductSaleLine>& lines,
                                                        const QDateTime& at, const QDateTime& saleDay) {
  QList<std::optional<QString>> ids;
  ids.reserve(lines.size());
  OutboxTx tx(db_);
  // The lines' ids follow from the entry and the set of lines, so that one set written
  // on two devices is one set of rows (derived_set_ids.h).
  QStringList keys;
  for (const auto& line : lines)
    if (saleLineUsable(line)) keys << saleLineSetKey(line.name, line.productId.value_or(QString()), line.variantId.value_or(QString()));
  const QStringList setIds = derivedSetIds(kSaleLineSetKind, entryId, keys);
  // Counts usable lines only, as setIds does. Using the loop index instead would shift the ids
  // after the first skipped line.
  int position = 0;
  for (const auto& line : lines) {
    if (!saleLineUsable(line)) {
      ids << std::nullopt;
      continue;
    }
    // Cost: a typed one, the pool's average, or the pieces' own.
    std::optional<qint64> unitCost = line.unitCostPaisa;
    std::optional<QString> source = line.costSource;
    // A line marked "unit" without a cost stays without one. Any other uncosted line drops its
    // source and tries the pool's average, and the source becomes "avg" only if an average was
    // found.
    if (!unitCost && source != QStringLiteral("unit")) {
      source.reset();
      if (namesProduct(line.productId)) {
        unitCost = avgCostFor(businessId, *line.productId, line.variantId);
        if (unitCost) source = QStringLiteral("avg");
      }
    } else if (unitCost && !source) {
      // A cost that came without a source is labelled by whether there is a product behind it.
      source = namesProduct(line.productId) ? QStringLiteral("avg") : QStringLiteral("manual");
    }
    std::optional<qint64> costValue = line.costValuePaisa;
    // A total supplied with the line, such as the sum from its lots, stands as given. Otherwise it
    // is computed: unit cost 250 times 1.5 gives 375.
    if (!costValue && unitCost) costValue = roundHalfAwayPaisa(double(*unitCost) * line.qty);
    const QString id = setIds[position];
    // The id is derived, so it can name a row that clearSaleItems trashed moments ago. Setting
    // deletedAt and deletedBy to null explicitly brings that row back to life with the new values.
    tx.upsert<SaleItemsTable>(SaleItemsCompanion::insert(
        id, businessId, saleDay, line.name.trimmed(), line.qty,
        {.createdAt = at, .createdBy = actor, .updatedAt = at, .deletedAt = std::optional<QDateTime>(),
         .deletedBy = std::optional<QString>(), .entryId = entryId, .productId = line.productId, .variantId = line.variantId,
         .unitPricePaisa = line.unitPricePaisa, .amountPaisa = saleLineAmountPaisa(line), .unitCostPaisa = unitCost,
         .costValuePaisa = costValue, .costSource = source, .position = position}));
    ++position;
    ids << id;
  }
  return ids;
}

void EntryRepo::sellLotLine(const ProductSaleLine& line, const QString& businessId,
                            const std::optional<QString>& movementId) {
  // Without a movement there is nothing to tie the sold pieces to, so the lots are left as they
  // are. Lines that name no lots have no pieces to mark.
  if (!movementId || line.lotIds.isEmpty() || !namesProduct(line.productId) || !ports_.stock) return;
  ports_.stock->sellUnits(businessId, *movementId, line.lotIds, *line.productId, line.variantId);
}

// ---- wallet legs ----

void EntryRepo::deriveLegFor(const Entry& entry, const QString& actor, const std::optional<QList<WalletLeg>>& legs) {
  deriveLegs(entry, actor, legs, std::nullopt);
}

// The note is doubly optional: an absent outer value means work the text out from khata and party,
// while a present outer value holding null means write the legs with no note.
void EntryRepo::deriveLegs(const Entry& entry, const QString& actor, const std::optional<QList<WalletLeg>>& legs,
                           const std::optional<std::optional<QString>>& note) {
  const auto direction = entryDirection(entry.type());
  // Trashed entries, types without a direction and entries without an account get no legs. The
  // caller has to reverse old legs itself; this method only adds.
  if (entry.deletedAt() || !direction || entryBlank(entry.accountId())) return;
  std::optional<QList<WalletLeg>> use = legs;
  // No legs given means rebuild the split the entry had. This is the route taken by restore and by
  // the wallet heal.
  if (!use) use = wallets_.splitToRevive(kEntryLegSource, entry.id(), entry.amountPaisa(), entry.accountId());
  if (!use) return;  // a leg waits in the trash with its wallet: the wallet's heal brings it back
  wallets_.deriveLegsInTx({actor, entry.businessId(), *direction, *use, note ? *note : legNoteFor(entry), kEntryLegSource,
                           entry.id(), entry.amountPaisa(), entry.entryDate()});
}

void EntryRepo::reverseLegsFor(const QString& entryId, const QString& actor) {
  wallets_.reverseSourceTransactions(entryId, actor, false);
}

void EntryRepo::healEntryLegsForWallet(const QString& walletId, const QString& actor) {
  // Finds entries whose primary wallet is this one. Split entries that used the wallet for a
  // secondary leg do not match here and come from the next query.
  QStringList ids = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT id FROM entries WHERE account_id = ? AND deleted_at IS NULL AND type IN ('received', 'gave') "
                     "ORDER BY created_at, id"),
      [](const sqlite::Statement& s) { return s.text(0); }, walletId);
  // Finds entries through their old transactions on this wallet. Trashed transactions are included
  // on purpose of the query's shape: it filters only on the entry being live.
  const QStringList witnessed = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT DISTINCT e.id FROM wallet_transactions t JOIN entries e ON e.id = t.source_id "
                     "WHERE t.wallet_id = ? AND t.source = 'entry' AND e.deleted_at IS NULL "
                     "AND e.type IN ('received', 'gave') ORDER BY e.created_at, e.id"),
      [](const sqlite::Statement& s) { return s.text(0); }, walletId);
  // An entry usually turns up in both lists; adding it once keeps its legs from being derived
  // twice.
  for (const auto& id : witnessed) money::appendOnce(ids, id);
  Phase1Queries q(db_);
  for (const auto& id : ids) {
    const auto entry = q.getEntry(id);
    if (entry && khataAndPartyLive(entry->khataId())) deriveLegFor(*entry, actor);
  }
}

// ---- editing ----

bool EntryRepo::canRetype(const Entry& e) {
  // An entry that came from a payment submission, a bill, a settlement or installment profit is
  // tied to that origin, so its side is fixed. Only plain gave and received entries can switch.
  return (e.type() == kEntryGave || e.type() == kEntryReceived) && entryBlank(e.paymentSubmissionId()) && entryBlank(e.billId()) &&
         entryBlank(e.settlement()) && e.note() != kEntryInstallmentProfit;
}

// Null means the side may be changed; otherwise the text says why not. The checks go from the
// entry's own fields to the khata's sale, the plan and the stock, and a settlement ends in a
// refusal on each path.
std::optional<QString> EntryRepo::retypeBlockedReason(const Entry& e) {
  if (entryBlank(e.settlement())) {
    if (!canRetype(e)) return QStringLiteral("This entry cannot be changed to the other side.");
    const auto principal = RedesignHomeQueries(db_).principalGaveEntry(e.khataId());
    if (principal && principal->id() == e.id()) return QStringLiteral("This is the khata's sale entry — edit it from the khata.");
    const auto plan = Phase3Queries(db_).planForKhata(e.khataId());
    // The advance is recognised by type and amount together: with a down payment of 5000, a
    // received entry of 5000 on that khata is held to its side.
    if (plan && plan->downPaymentPaisa() > 0 && e.type() == kEntryReceived && e.amountPaisa() == plan->downPaymentPaisa())
      return QStringLiteral("This is the advance on the installment plan, so its side is fixed. Change it from the plan.");
    // Sale lines exist only for gave entries, so switching the side would leave live sale
    // movements under money received.
    if (query::scalar<qint64>(db_.connection(),
                              QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE entry_id = ? AND reason = 'sale' "
                                             "AND deleted_at IS NULL"),
                              e.id()) > 0)
      return QStringLiteral("This entry sold products, so its side can't be changed.");
    return std::nullopt;
  }
  if (*e.settlement() == QLatin1String("discount")) {
    const auto khata = Phase1Queries(db_).getKhata(e.khataId());
    // An open khata gets the message about discounts. Once it is closed, or cannot be found, the
    // message about closing entries applies instead.
    if (khata && khata->status() != QLatin1String("closed")) return QStringLiteral("A discount cannot be changed to the other side.");
  }
  return QStringLiteral("This is a closing entry — reopen the khata to change it.");
}

std::optional<QString> EntryRepo::accountLogNameFor(const QString& type, const std::optional<QString>& accountId,
                                                    const std::optional<QString>& paymentType,
                                                    const QList<WalletLeg>& legs) {
  if (type != kEntryReceived && type != kEntryGave) return std::nullopt;
  if (legs.size() >= 2) {
    // Up to three wallets are named and joined with a plus sign. From four on, the log says only
    // "4 accounts" to keep the line short.
    if (legs.size() > 3) return QString::number(legs.size()) + QStringLiteral(" accounts");
    QStringList names;
    // Each leg is named by calling this method again for a single wallet. The received type merely
    // passes the type check, and the empty leg list ends the recursion.
    for (const auto& leg : legs)
      names << accountLogNameFor(kEntryReceived, leg.walletId, std::nullopt, {}).value_or(QStringLiteral("Account"));
    return names.join(QStringLiteral(" + "));
  }
  if (entryBlank(accountId)) {
    if (paymentType == QStringLiteral("cash")) return QStringLiteral("Cash");
    return std::nullopt;
  }
  const auto wallet = money::rowById<WalletsTable>(db_, *accountId);
  if (!wallet) return std::nullopt;
  if (wallet->isCashDefault()) return QStringLiteral("Cash");
  // The provider's name wins over the wallet's own, and "Account" stands in when both are blank.
  // Last digits 1234 are appended as " **1234".
  QString name = wallet->providerName().value_or(QString()).trimmed();
  if (name.isEmpty()) name = wallet->name().trimmed();
  if (name.isEmpty()) name = QStringLiteral("Account");
  const QString last4 = wallet->accountNoLast4().value_or(QString()).trimmed();
  if (!last4.isEmpty()) name += QStringLiteral(" **") + last4;
  return name;
}

// All checks and the old values are gathered before the first write, so a refusal leaves the
// entry, its legs and the balance untouched. Only a change that touches money rebuilds the legs;
// note and photo edits leave them alone.
LedgerResult EntryRepo::editEntry(const EditEntryArgs& a) {
  if (a.legs && *a.legs) assertLegs(**a.legs, a.amountPaisa);
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto old = q.getEntry(a.entryId);
    if (!old) return LedgerResult::Missing;
    if (!OutboxTx(db_).isLive<EntriesTable>(a.entryId)) return LedgerResult::AlreadyTrashed;
    if (!memberMayWrite(db_, old->businessId(), a.actorUserId, perm::editEntry)) return LedgerResult::NoPermission;
    const QString oldType = old->type();
    // A requested change of side that is not allowed is dropped without an error: the other edits
    // still go through under the old type. allowRetypeAlways skips the reasons in
    // retypeBlockedReason.
    QString newType = oldType;
    if (a.type && *a.type != oldType && (*a.type == kEntryGave || *a.type == kEntryReceived) &&
        (a.allowRetypeAlways || !retypeBlockedReason(*old)))
      newType = *a.type;
    const bool retyped = newType != oldType;
    // Legs and account are doubly optional: an absent outer value leaves the account as it is, and
    // a present outer value holding null clears it. Legs win over accountId when both are given.
    const bool accountGiven = a.legs.has_value() || a.accountId.has_value();
    std::optional<QString> newAccount = old->accountId();
    if (a.legs) newAccount = *a.legs ? std::optional<QString>(primaryLegOf(**a.legs).walletId) : std::nullopt;
    else if (a.accountId) newAccount = *a.accountId;
    // A settlement entry keeps its own date, whatever date the form sent.
    const QDateTime newDay = localMidnight(old->settlement() ? old->entryDate() : a.date);
    const QList<WalletTransaction> liveLegs = wallets_.liveLegsFor(kEntryLegSource, a.entryId);
    // Catches a changed split that leaves the primary wallet the same, which the comparison of
    // account ids would miss.
    const bool legsChanged = a.legs && *a.legs && !sameComposition(**a.legs, liveLegs);
    const bool accountDiffers = accountGiven && newAccount != old->accountId();
    const bool moneyChanged = a.amountPaisa != old->amountPaisa() ||
                              newDay.date() != old->entryDate().toLocalTime().date() || accountDiffers || legsChanged ||
                              retyped;
    // The new effect minus the old one. Changing gave 500 to received 300 gives -300 - 500 = -800,
    // which removes the old debt and books the payment in one step.
    const qint64 delta = balanceEffect(newType, a.amountPaisa) - balanceEffect(oldType, old->amountPaisa());
    if (moneyChanged) {
      if (const auto khata = q.getKhata(old->khataId())) {
        // A closed khata refuses only changes to money; a new note or photo is still accepted.
        if (khata->status() == QLatin1String("closed")) return LedgerResult::KhataClosed;
        // Raising a settlement may not push the balance below zero. A received settlement raised
        // from 200 to 250 has a delta of -50 and is refused when the balance is 30.
        if (old->settlement() && a.amountPaisa > old->amountPaisa() && khata->balancePaisa() + delta < 0)
          return LedgerResult::BalanceRule;
      }
    }
    // The split to write, in order of preference: the legs given, the whole amount on a newly
    // chosen account, or the split witnessed by the existing legs. If none of these yields one,
    // the whole amount goes to the entry's account.
    std::optional<QList<WalletLeg>> toDerive;
    if ((newType == kEntryGave || newType == kEntryReceived) && !entryBlank(newAccount)) {
      if (a.legs && *a.legs) toDerive = **a.legs;
      else if (accountGiven && newAccount != old->accountId()) toDerive = std::nullopt;
      else toDerive = wallets_.witnessLegsFor(kEntryLegSource, a.entryId, a.amountPaisa);
      if (!toDerive) toDerive = QList<WalletLeg>{{*newAccount, a.amountPaisa}};
      // Wallets are tested only when legs will be rewritten, so the note of an entry whose wallet
      // is gone can still be edited.
      if (moneyChanged && !usableLegs(toDerive)) return LedgerResult::WalletUnusable;
    }
    // Taken from the old row before the update, so an approver who says no has the earlier values
    // to go back to.
    const std::optional<Payload> undo = a.gateApproval ? std::optional<Payload>(approvalSnapshot(QStringLiteral("entries"), old->toWire())) : std::nullopt;
    const bool accountLogged = legsChanged || accountDiffers;
    std::optional<QString> oldName, newName;
    if (accountLogged) {
      oldName = accountLogNameFor(oldType, old->accountId(), old->paymentType(), legsOfRows(liveLegs));
      const auto newPayment = a.paymentType ? *a.paymentType : old->paymentType();
      newName = accountLogNameFor(newType, newAccount, newPayment, a.legs && *a.legs ? **a.legs : QList<WalletLeg>{});
    }

    OutboxTx tx(db_);
    Payload before, after;
    before.set("type", oldType).set("amount_paisa", old->amountPaisa()).set("entry_date", dateOnly(old->entryDate()))
        .set("note", old->note()).set("photo_url", old->photoUrl());
    after.set("type", newType).set("amount_paisa", a.amountPaisa).set("entry_date", dateOnly(newDay))
        .set("note", a.note).set("photo_url", a.photoUrl);
    if (accountLogged) {
      before.set("account", oldName);
      after.set("account", newName);
    }
    // The before and after values are logged here, which is why the update further down passes no
    // ChangeLog.
    tx.writeEditLog({QStringLiteral("edit"), a.actorUserId, old->businessId(), a.entryId, kEntryTable, before, after, a.entryId});
    EntriesCompanion c;
    c.id = a.entryId;
    c.amountPaisa = a.amountPaisa;
    c.entryDate = newDay;
    c.note = a.note;
    c.photoUrl = a.photoUrl;
    c.isEdited = true;
    c.updatedAt = at;
    // Type, payment type and account are set only when they change or were given, unlike the
    // fields above, which are written on each edit.
    if (retyped) c.type = newType;
    if (a.paymentType) c.paymentType = *a.paymentType;
    if (accountGiven) c.accountId = newAccount;
    const Entry row = tx.update<EntriesTable>(c);
    if (moneyChanged) {
      // The old legs go first, or the entry would be counted twice in its wallet. If the account
      // was cleared, deriveLegs returns early and only this reversal remains.
      reverseLegsFor(a.entryId, a.actorUserId);
      if (khataAndPartyLive(row.khataId())) deriveLegFor(row, a.actorUserId, toDerive);
    }
    afterMoneyChange(row.khataId(), delta);
    if (a.notify)
      notifyKhataCustomer(a.actorUserId, QStringLiteral("An entry in your khata was updated. Tap to view details."),
                          row.businessId(), row.khataId(), QStringLiteral("entry_edited"));
    if (a.gateApproval) {
      QString summary = QStringLiteral("Edited entry ") + formatPaisa(a.amountPaisa);
      if (retyped) summary += QStringLiteral(" · changed to ") + (newType == kEntryReceived ? QStringLiteral("received") : QStringLiteral("given"));
      offer(a.actorUserId, row.businessId(), QStringLiteral("entry_edit"), a.entryId, summary, undo);
    }
    return LedgerResult::Written;
  });
}

// ---- trash and restore ----

LedgerResult EntryRepo::moveToTrash(const QString& entryId, const QString& actor, bool gateApproval, bool notify) {
  // allowSettlement is false, so closed khatas and closing entries are refused on this route.
  return setDeleted(entryId, actor, true, false, gateApproval, notify);
}

LedgerResult EntryRepo::restoreFromTrash(const QString& entryId, const QString& actor) {
  return setDeleted(entryId, actor, false);
}

QDateTime EntryRepo::entryStamp(const QDateTime& start, const QString& entryId) {
  // The first second from start on that no movement of the entry carries as deleted_at.
  const QList<qint64> taken = query::queryMapped<qint64>(
      db_.connection(),
      QStringLiteral("SELECT DISTINCT deleted_at FROM stock_movements WHERE entry_id = ? AND deleted_at IS NOT NULL"),
      [](const sqlite::Statement& s) { return s.i64(0); }, entryId);
  // If movements of this entry already carry 1000 and 1001, a start of 1000 gives 1002. A restore
  // hands this stamp to reverseEntryMovements, so it has to tell the movements trashed now from
  // those that setKhataProducts trashed earlier.
  qint64 s = toUnixSeconds(start);
  while (taken.contains(s)) ++s;
  return fromUnixSeconds(s);
}

// Trash and restore share this path with opposite signs. The row changes first, then stock, legs
// and balance follow it. Asking for the state the entry is already in is refused, which keeps the
// balance from moving twice.
LedgerResult EntryRepo::setDeleted(const QString& entryId, const QString& actor, bool trashing, bool allowSettlement,
                                   bool gateApproval, bool notify) {
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> LedgerResult {
    Phase1Queries q(db_);
    const auto entry = q.getEntry(entryId);
    if (!entry) return LedgerResult::Missing;
    if (trashing && entry->deletedAt()) return LedgerResult::AlreadyTrashed;
    if (!trashing && !entry->deletedAt()) return LedgerResult::NotTrashed;
    const auto khata = q.getKhata(entry->khataId());
    if (!allowSettlement) {
      if (khata && khata->status() == QLatin1String("closed")) return LedgerResult::KhataClosed;
      // Closing entries can't be trashed or restored alone. A discount can, as long as its khata
      // still exists and is not closed.
      if (entry->settlement() && *entry->settlement() != QLatin1String("discount")) return LedgerResult::SettlementEntry;
      if (entry->settlement() && !khata) return LedgerResult::SettlementEntry;
    }
    const bool moneySide = entryDirection(entry->type()).has_value() && !entryBlank(entry->accountId());
    // A restore needs its wallets back before anything is written. Both the entry's account and
    // each wallet of the split are checked, since the split may not include the account itself.
    if (!trashing && moneySide) {
      QStringList wallets{*entry->accountId()};
      const auto split = wallets_.splitToRevive(kEntryLegSource, entryId, entry->amountPaisa(), entry->accountId());
      if (!split) return LedgerResult::WalletUnusable;
      for (const auto& leg : *split) money::appendOnce(wallets, leg.walletId);
      for (const auto& id : wallets) {
        const auto wallet = money::rowById<WalletsTable>(db_, id);
        // A wallet in the trash blocks the restore, because it may still come back. A wallet with
        // no row blocks it too, unless a tombstone shows that it was removed for good.
        if (wallet ? wallet->deletedAt().has_value()
                   : !money::isTombstoned(db_, entry->businessId(), QStringLiteral("wallets"), id))
          return LedgerResult::WalletUnusable;
      }
    }
    const std::optional<QDateTime> stamp = trashing ? std::optional<QDateTime>(entryStamp(at, entryId)) : std::nullopt;
    // Kept from before the update clears it, because the stock reversal needs the stamp the entry
    // was trashed with.
    const std::optional<QDateTime> oldStamp = entry->deletedAt();
    OutboxTx tx(db_);
    EntriesCompanion c;
    c.id = entryId;
    c.deletedAt = stamp;
    c.deletedBy = trashing ? std::optional<QString>(actor) : std::nullopt;
    c.updatedAt = at;
    Payload after;
    after.set("type", entry->type()).set("amount_paisa", entry->amountPaisa());
    if (entry->settlement()) after.set("settlement", *entry->settlement());
    tx.update<EntriesTable>(c, ChangeLog{actor, entry->businessId(), std::nullopt, after, entryId,
                                         trashing ? QStringLiteral("delete") : QStringLiteral("restore")});
    if (ports_.stock) ports_.stock->reverseEntryMovements(entryId, actor, !trashing, trashing ? stamp : oldStamp);
    // Runs on restore as well, so that the derivation below starts from an entry without live
    // legs.
    reverseLegsFor(entryId, actor);
    if (!trashing && khataAndPartyLive(entry->khataId())) {
      // The row is read again because the copy from the start still has deletedAt set, and
      // deriveLegs would return without writing.
      if (const auto row = q.getEntry(entryId)) deriveLegFor(*row, actor);
    }
    // Trashing a gave of 500 moves the balance by -500, and restoring it moves it by +500.
    const qint64 effect = balanceEffect(entry->type(), entry->amountPaisa());
    afterMoneyChange(entry->khataId(), trashing ? -effect : effect);
    if (trashing && notify)
      notifyKhataCustomer(actor, QStringLiteral("An entry of ") + formatPaisa(entry->amountPaisa()) +
                                     QStringLiteral(" was removed from your khata."),
                          entry->businessId(), entry->khataId(), QStringLiteral("entry_deleted"));
    if (trashing && gateApproval)
      offer(actor, entry->businessId(), QStringLiteral("entry_delete"), entryId,
            QStringLiteral("Deleted entry ") + formatPaisa(entry->amountPaisa()));
    return LedgerResult::Written;
  });
}

// ---- duplicate marks ----

void EntryRepo::setDuplicateFlag(const Entry& entry) {
  db_.transaction([&] {
    EntriesCompanion c;
    c.id = entry.id();
    // Only the flag is written. updatedAt keeps its value, whereas clearDuplicateFlag sets it
    // along with the time of the decision.
    c.duplicateFlag = true;
    OutboxTx(db_).update<EntriesTable>(c);
  });
}

void EntryRepo::clearDuplicateFlag(const QString& entryId) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // Removed for good meanwhile: refused as one in the trash is, never taken as done.
    if (!Phase1Queries(db_).getEntry(entryId)) throw RowGone(QStringLiteral("entries"), entryId);
    EntriesCompanion c;
    c.id = entryId;
    c.duplicateFlag = false;
    c.dupResolvedAt = std::optional<QDateTime>(at);
    c.updatedAt = at;
    OutboxTx(db_).update<EntriesTable>(c);
  });
}

// ---- reworking a khata's first sale ----

void EntryRepo::clearSaleItems(const QString& actor, const QString& entryId, const QDateTime& at) {
  // Items are marked as deleted, not removed. A rewrite with the same set of lines derives the
  // same ids and revives these rows.
  OutboxTx tx(db_);
  for (const auto& item : RedesignHomeQueries(db_).entrySaleItems(entryId)) {
    SaleItemsCompanion c;
    c.id = item.id();
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actor);
    c.updatedAt = at;
    tx.update<SaleItemsTable>(c);
  }
}

// Replaces the products of the khata's principal sale. The order matters: read what was given up,
// take back stock, trash the old items, then write the new lines. The entry's amount stays the
// same; only items, stock and note change.
void EntryRepo::setKhataProducts(const QString& actor, const QString& khataId, const QList<ProductSaleLine>& lines) {
  const QDateTime at = money::nowSeconds();
  const std::optional<QString> note = itemNoteFor(lines);
  db_.transaction([&] {
    const auto principal = RedesignHomeQueries(db_).principalGaveEntry(khataId);
    // The sale these lines belong to went meanwhile (trashed, or removed for good): refused,
    // never taken as done. With no lines there is nothing to write.
    if (!principal && !lines.isEmpty()) throw RowGone(QStringLiteral("entries"), khataId);
    if (!principal) return;
    // Has to come before the reversal, since it compares live items with live movements, and both
    // are gone two steps later.
    const QHash<QString, double> givenUp = unitsGivenUp(principal->id());
    // Uses a stamp no earlier movement of the entry carries, so this batch stays apart from one
    // trashed when the entry itself is deleted.
    if (ports_.stock) ports_.stock->reverseEntryMovements(principal->id(), actor, false, entryStamp(at, principal->id()));
    // Old items are trashed before new ones are written. The other way round, it would trash the
    // new rows as well.
    clearSaleItems(actor, principal->id(), at);
    // The sale keeps the entry's own date; only the bookkeeping times are those of the edit.
    writeSaleLines(actor, principal->businessId(), principal->id(), lines, at, principal->entryDate(), givenUp);
    EntriesCompanion c;
    c.id = principal->id();
    c.note = note;
    c.isEdited = true;
    c.updatedAt = at;
    Payload after;
    after.set("items", qint64(lines.size()));
    OutboxTx(db_).update<EntriesTable>(c, ChangeLog{actor, principal->businessId(), std::nullopt, after, principal->id()});
    // No delta is passed, because the entry's amount did not change.
    Phase1Queries(db_).recomputeBalancesForKhata(khataId);
  });
}

// Renames only where there is exactly one sale movement or one item, since with several there is
// no telling which one the name is meant for. Each of the two is judged separately.
void EntryRepo::renameSaleLines(const QString& entryId, const std::optional<QString>& newName) {
  const QString trimmed = newName.value_or(QString()).trimmed();
  const std::optional<QString> name = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  db_.transaction([&] {
    const QList<StockMovement> moves = query::queryList<StockMovementsTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM stock_movements WHERE entry_id = ? AND reason = 'sale' AND deleted_at IS NULL"), entryId);
    const QList<SaleItem> items = RedesignHomeQueries(db_).entrySaleItems(entryId);
    OutboxTx tx(db_);
    // A blank name clears the movement's note. The item below keeps its old name in that case,
    // because it is written only when there is a name.
    if (moves.size() == 1 && moves.first().note() != name) {
      StockMovementsCompanion c;
      c.id = moves.first().id();
      c.note = name;
      tx.update<StockMovementsTable>(c);
    }
    if (items.size() == 1 && name && items.first().name() != *name) {
      SaleItemsCompanion c;
      c.id = items.first().id();
      c.name = *name;
      tx.update<SaleItemsTable>(c);
    }
  });
}

// Scales the items of a sale so that they add up to totalPaisa. Without an entry id the khata's
// principal sale is used. False means nothing was written: no sale, no items, or amounts that do
// not sum above zero.
bool EntryRepo::spreadPrincipalSaleItems(const std::optional<QString>& entryId, const QString& khataId, qint64 totalPaisa) {
  return db_.transaction([&] {
    RedesignHomeQueries q(db_);
    std::optional<QString> id = entryId;
    if (!id) {
      const auto principal = q.principalGaveEntry(khataId);
      if (!principal) return false;
      id = principal->id();
    }
    const QList<SaleItem> items = q.entrySaleItems(*id);
    QList<qint64> weights;
    qint64 sum = 0;
    for (const auto& i : items) {
      weights << i.amountPaisa();
      sum += i.amountPaisa();
    }
    if (items.isEmpty() || sum <= 0) return false;
    const QList<qint64> shares = spreadProportional(weights, totalPaisa);
    OutboxTx tx(db_);
    for (int k = 0; k < items.size(); ++k) {
      // Items whose share is unchanged are skipped, so no needless row goes to the outbox.
      if (items[k].amountPaisa() == shares[k]) continue;
      const double qty = items[k].qty() > 0 ? items[k].qty() : 1.0;
      SaleItemsCompanion c;
      c.id = items[k].id();
      c.amountPaisa = shares[k];
      // The unit price is rounded up so that price times quantity does not fall short of the
      // share: 1000 over 3 gives 334. The small subtraction stops floating-point noise just above
      // a whole number from adding a paisa.
      c.unitPricePaisa = qint64(std::ceil(double(shares[k]) / qty - 1e-9));
      tx.update<SaleItemsTable>(c);
    }
    return true;
  });
}

// Moves the principal sale and its items to the local day the khata was opened. Only rows on
// another day are written, so running it again changes nothing.
void EntryRepo::alignPrincipalDate(const QString& khataId, const QDateTime& openedAt) {
  const QDateTime day = localMidnight(openedAt);
  db_.transaction([&] {
    RedesignHomeQueries q(db_);
    const auto principal = q.principalGaveEntry(khataId);
    if (!principal) return;
    OutboxTx tx(db_);
    if (principal->entryDate().toLocalTime().date() != day.date()) {
      EntriesCompanion c;
      c.id = principal->id();
      c.entryDate = day;
      tx.update<EntriesTable>(c);
    }
    for (const auto& item : q.entrySaleItems(principal->id())) {
      if (item.saleDate().toLocalTime().date() == day.date()) continue;
      SaleItemsCompanion c;
      c.id = item.id();
      c.saleDate = day;
      tx.update<SaleItemsTable>(c);
    }
  });
}

void EntryRepo::healPrincipalDatesOnce(const QStringList& businessIds) {
  static const QString key = QStringLiteral("heal_sale_dates_v1");
  if (db_.getSetting(key)) return;
  // Written first, so that an interrupted repair never runs again.
  db_.setSetting(key, now().toLocalTime().toString(Qt::ISODate));
  // The marker is already stored here, so a first call with no businesses also uses up the single
  // run.
  if (businessIds.isEmpty()) return;
  struct Open {
    QString id;
    QDateTime openedAt;
  };
  const QList<Open> khatas = query::queryMapped<Open>(
      db_.connection(),
      QStringLiteral("SELECT id, opened_at FROM khatas WHERE deleted_at IS NULL AND business_id IN (") +
          query::placeholders(businessIds.size()) + QStringLiteral(") ORDER BY created_at, id"),
      [](const sqlite::Statement& s) { return Open{s.text(0), fromUnixSeconds(s.i64(1))}; }, businessIds);
  // Each khata is aligned in a transaction of its own call, after the list has been read in full.
  for (const auto& k : khatas) alignPrincipalDate(k.id, k.openedAt);
}

// ---- private notes ----

std::optional<EntryPrivateNote> EntryRepo::privateNote(const QString& entryId) {
  return query::queryOne<EntryPrivateNotesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM entry_private_notes WHERE entry_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC LIMIT 1"),
      entryId);
}

std::shared_ptr<Watch<std::optional<EntryPrivateNote>>> EntryRepo::watchPrivateNote(const QString& entryId) {
  // The watch gets the database pointer and a copy of the id, not this repository, so it may
  // outlive the EntryRepo but not the AppDb.
  AppDb* db = &db_;
  return db_.watch<std::optional<EntryPrivateNote>>([db, entryId] {
    return query::queryOne<EntryPrivateNotesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM entry_private_notes WHERE entry_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC LIMIT 1"),
        entryId);
  });
}

void EntryRepo::setPrivateNote(const QString& businessId, const QString& entryId, const QString& actor, const QString& note) {
  const QString text = note.trimmed();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // The note's row id is the entry's id, so writing again updates the same row. Trashed notes
    // are found here too, which keeps their creation fields from being overwritten.
    const auto existing = money::rowById<EntryPrivateNotesTable>(db_, entryId);
    // Clearing a note that was not there writes nothing.
    if (!existing && text.isEmpty()) return;
    const bool clear = text.isEmpty();
    EntryPrivateNotesCompanion c = EntryPrivateNotesCompanion::insert(entryId, businessId, entryId);
    c.note = clear ? std::nullopt : std::optional<QString>(text);
    c.updatedAt = at;
    // An empty text moves the note to the trash, and a later text sets deletedAt back to null and
    // so revives the row.
    c.deletedAt = clear ? std::optional<QDateTime>(at) : std::nullopt;
    c.deletedBy = clear ? std::optional<QString>(actor) : std::nullopt;
    if (!existing) {
      c.createdAt = at;
      c.createdBy = actor;
    }
    OutboxTx(db_).upsert<EntryPrivateNotesTable>(c);
  });
}

}  // namespace qirvane
