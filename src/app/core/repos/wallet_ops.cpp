/*
 * Writes money legs and keeps the cached balance of the touched wallets in step with them. Both
 * split writers and transfer() put their rows down through addInTx(), while trashing and restoring
 * end in setDeleted(). Split writers hold back the per-leg cache push and call pushCache() once
 * per wallet after the last leg. When a record comes back or heals, splitToRevive() works out the
 * split from the legs on file and deriveLegsInTx() adds the legs that are missing.
 */
#include "core/repos/wallet_ops.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_fields.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::WalletTransaction;
using db::WalletTransactionsTable;

namespace {
const QString kLegTable = QStringLiteral("wallet_transactions");

}  // namespace

Payload WalletOps::legPayload(const WalletTransaction& row) { return Payload(row.toWire()); }

// The row passed in is left alone: the new stamp goes onto a copy. Custom fields are rebuilt from
// the decoded list and replace what toWire() put there; a column holding "[]" keeps the plain wire
// form.
Payload WalletOps::walletPayload(const db::Wallet& wallet, const QDateTime& at) {
  Payload p(wallet.copyWith({.updatedAt = at}).toWire());
  const QString& fields = wallet.customFieldsJson();
  if (fields != QLatin1String("[]")) p.json()["custom_fields"] = walletFieldsJson(decodeWalletFields(fields));
  return p;
}

// The test for "[]" has to match the one in walletPayload(), or one wallet could be queued in two
// different shapes depending on which method was called.
QByteArray WalletOps::walletPayloadText(const db::Wallet& wallet, const QDateTime& at) {
  // Nearly every wallet has no custom fields: its wire form is the row's own.
  if (wallet.customFieldsJson() == QLatin1String("[]")) return wallet.copyWith({.updatedAt = at}).toWireText();
  return walletPayload(wallet, at).toUtf8();
}

bool WalletOps::walletUsable(const QString& walletId) {
  // A missing wallet and a trashed one both match no row, so callers get the same false for
  // either.
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM wallets WHERE id = ? AND deleted_at IS NULL"), walletId) == 1;
}

void WalletOps::requireWalletsLive(const QList<WalletLeg>& legs) {
  // Stops at the first wallet that fails, so it belongs before the first leg is written. An empty
  // list passes.
  for (const WalletLeg& leg : legs)
    if (!walletUsable(leg.walletId)) throw RowGone(QStringLiteral("wallets"), leg.walletId);
}

QList<WalletTransaction> WalletOps::liveLegsFor(const QString& source, const QString& sourceId) {
  // The legs of one payment share their second and their ids are derived (they tell
  // nothing of order): they come in the order they were written, the split's own.
  return query::queryList<WalletTransactionsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM wallet_transactions WHERE source = ? AND source_id = ? AND deleted_at IS NULL "
                     "ORDER BY created_at, rowid"),
      source, sourceId);
}

std::optional<QList<WalletLeg>> WalletOps::witnessLegsFor(const QString& source, const QString& sourceId,
                                                          qint64 amountPaisa) {
  // Trashed rows are read too: they are what the split can be topped up from.
  const auto rows = query::queryList<WalletTransactionsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM wallet_transactions WHERE source = ? AND source_id = ? ORDER BY created_at, rowid"),
      source, sourceId);
  if (rows.isEmpty()) return std::nullopt;
  QList<WalletLeg> legs;
  QSet<QString> wallets;
  qint64 sum = 0;
  std::optional<QDate> day;
  std::optional<QString> direction;
  for (const auto& r : rows) {
    if (r.deletedAt()) continue;
    // Two live legs on one wallet cannot be told as one leg per wallet, so there is no split to
    // report.
    if (wallets.contains(r.walletId())) return std::nullopt;
    wallets.insert(r.walletId());
    legs.append({r.walletId(), r.amountPaisa()});
    sum += r.amountPaisa();
    // Day and direction end up as those of the last live leg. With no live leg they stay unset,
    // and the first trashed leg taken below fixes them instead.
    day = r.txDate().toLocalTime().date();
    direction = r.direction();
  }
  // Live legs that already make up the amount are the answer, and the trash is not looked at.
  if (sum == amountPaisa) return legs;
  // The legs of one split may have gone to the trash at different times (each wallet
  // with its own cascade): take each other wallet's latest trashed leg, latest first,
  // until the split is whole. A leg of another day or direction belongs to a split
  // written before an edit and is never taken.
  QList<WalletTransaction> trashed;
  for (const auto& r : rows)
    if (r.deletedAt()) trashed.append(r);
  // The sort is stable, so legs trashed in the same second keep the order they were written in.
  std::stable_sort(trashed.begin(), trashed.end(),
                   [](const WalletTransaction& a, const WalletTransaction& b) { return *a.deletedAt() > *b.deletedAt(); });
  // For an amount of 1000 with a live leg of 600 on A, and trashed legs of 500 on B (latest) and
  // 400 on C: B would make 1100 and is passed over, C makes 1000, and the split is A 600, C 400.
  for (const auto& r : trashed) {
    if (sum >= amountPaisa) break;
    if (wallets.contains(r.walletId())) continue;
    wallets.insert(r.walletId());  // only its latest leg speaks for a wallet
    const QDate legDay = r.txDate().toLocalTime().date();
    if ((day && legDay != *day) || (direction && r.direction() != *direction)) continue;
    // A leg that would overshoot is left out, and legs taken before it are not given back to make
    // room.
    if (sum + r.amountPaisa() > amountPaisa) continue;
    day = legDay;
    direction = r.direction();
    legs.append({r.walletId(), r.amountPaisa()});
    sum += r.amountPaisa();
  }
  if (sum == amountPaisa) return legs;
  return std::nullopt;
}

std::optional<QList<WalletLeg>> WalletOps::splitToRevive(const QString& source, const QString& sourceId,
                                                         qint64 amountPaisa, const std::optional<QString>& scalarWallet) {
  // What the legs themselves show comes first; the record's own wallet column is only the
  // fallback.
  if (auto legs = witnessLegsFor(source, sourceId, amountPaisa)) return legs;
  if (!scalarWallet || scalarWallet->isEmpty()) return std::nullopt;
  // A leg waiting in the trash with its wallet comes back with that wallet: the whole
  // amount on the row's own wallet would take its share away from it.
  const bool waiting =
      query::scalar<qint64>(db_.connection(),
                            QStringLiteral("SELECT 1 FROM wallet_transactions t JOIN wallets w ON w.id = t.wallet_id "
                                           "WHERE t.source = ? AND t.source_id = ? AND t.deleted_at IS NOT NULL AND "
                                           "t.wallet_id != ? AND w.deleted_at IS NOT NULL LIMIT 1"),
                            source, sourceId, *scalarWallet) == 1;
  if (waiting) return std::nullopt;
  return QList<WalletLeg>{{*scalarWallet, amountPaisa}};
}

// Writes one leg, as an update when the given id already has a row and as an insert otherwise. Use
// the returned id, not the one passed in: they differ when the given id is tombstoned.
QString WalletOps::addInTx(const LegArgs& a) {
  const QDateTime at = money::nowSeconds();
  const QDateTime day = localMidnight(a.txDate);
  QString id = a.id.value_or(QString());
  // A leg of a record (an entry, an expense, a payment) follows its record, which its own
  // write checked: it is rebuilt and healed under trashed wallets on purpose. A move the
  // user makes on the wallet itself is checked as any write.
  static const QStringList kOwnMoves = {QStringLiteral("manual"), QStringLiteral("adjust"), QStringLiteral("transfer")};
  OutboxTx out(db_, kOwnMoves.contains(a.source) ? OutboxTx::Checks::basis : OutboxTx::Checks::program);
  if (a.id) {
    // The lookup does not ask for deleted_at, so a trashed row with this id is found and revived
    // rather than inserted a second time.
    const bool exists = query::scalar<qint64>(db_.connection(),
                                              QStringLiteral("SELECT 1 FROM wallet_transactions WHERE id = ?"), id) == 1;
    if (exists) {
      db::WalletTransactionsCompanion changes;
      changes.id = id;
      changes.walletId = a.walletId;
      changes.direction = a.direction;
      changes.amountPaisa = a.amountPaisa;
      changes.txDate = day;
      changes.note = a.note;
      // Empty optionals are assigned on purpose: they clear the deletion columns, which brings a
      // trashed leg back. Source, source id and pair id are not touched by this branch.
      changes.deletedAt = std::optional<QDateTime>();
      changes.deletedBy = std::optional<QString>();
      changes.updatedAt = at;
      out.update<WalletTransactionsTable>(changes);
      if (!a.skipCachePush) pushCache(a.walletId, at);
      return id;
    }
    // An id whose row was removed for good is not used again; the leg gets a fresh one.
    if (money::isTombstoned(db_, a.businessId, kLegTable, id)) id = uuidV7();
  } else {
    id = uuidV7();
  }
  out.insert<WalletTransactionsTable>(db::WalletTransactionsCompanion::insert(
      id, a.businessId, a.walletId, a.direction, a.amountPaisa, day, a.source,
      {.createdAt = at, .createdBy = a.actorUserId, .updatedAt = at, .sourceId = a.sourceId,
       .transferPairId = a.transferPairId, .note = a.note}));
  if (!a.skipCachePush) pushCache(a.walletId, at);
  return id;
}

QStringList WalletOps::addSplitInTx(const SplitArgs& a) {
  // Checked before the first write, so a split that is refused leaves no leg behind.
  assertLegs(a.legs, a.totalPaisa);
  const QString gen = legGenFor(a.txDate, a.direction, a.legs);
  QStringList ids;
  QStringList wallets;
  for (const auto& leg : a.legs) {
    // The id is derived from source, record, generation and wallet, so writing the same split
    // again lands on the same rows through the update branch of addInTx(). The closing true holds
    // back the cache push until all legs are in.
    LegArgs l{a.actorUserId, leg.amountPaisa, a.businessId, a.direction, a.note, a.source, a.txDate, leg.walletId,
              derivedLegId(a.source, a.sourceId, gen, leg.walletId), a.sourceId, std::nullopt, true};
    ids.append(addInTx(l));
    money::appendOnce(wallets, leg.walletId);
  }
  const QDateTime at = money::nowSeconds();
  for (const auto& w : wallets) pushCache(w, at);
  return ids;
}

// Adds the legs of a split that have no live row yet. False means nothing was written: a missing
// leg's wallet is not usable, or live and missing legs together do not make the total.
bool WalletOps::deriveLegsInTx(const SplitArgs& a) {
  assertLegs(a.legs, a.totalPaisa);
  // Taken over the whole split and not just the missing legs, so the ids match those
  // addSplitInTx() gives for the same split.
  const QString gen = legGenFor(a.txDate, a.direction, a.legs);
  const auto live = liveLegsFor(a.source, a.sourceId);
  QSet<QString> liveWallets;
  qint64 sum = 0;
  for (const auto& r : live) {
    liveWallets.insert(r.walletId());
    sum += r.amountPaisa();
  }
  QList<WalletLeg> missing;
  for (const auto& leg : a.legs)
    if (!liveWallets.contains(leg.walletId)) missing.append(leg);
  // A live leg on each wallet of the split is enough here; the amounts are not compared.
  if (missing.isEmpty()) return true;
  for (const auto& leg : missing) {
    sum += leg.amountPaisa;
    if (!walletUsable(leg.walletId)) return false;
  }
  // With a total of 1000 and a live leg of 600 on A, a missing 400 on B fits. Were the live leg
  // 700, the sum would be 1100 and B's leg would not be written.
  if (sum != a.totalPaisa) return false;
  QStringList wallets;
  for (const auto& leg : missing) {
    addInTx({a.actorUserId, leg.amountPaisa, a.businessId, a.direction, a.note, a.source, a.txDate, leg.walletId,
             derivedLegId(a.source, a.sourceId, gen, leg.walletId), a.sourceId, std::nullopt, true});
    money::appendOnce(wallets, leg.walletId);
  }
  const QDateTime at = money::nowSeconds();
  for (const auto& w : wallets) pushCache(w, at);
  return true;
}

// Two legs of the same amount share one pair id, which is how later edits, deletions and restores
// find the other half. Each addInTx() call pushes its own wallet's cache.
TransferIds WalletOps::transfer(const TransferArgs& a) {
  const QString pair = uuidV7();
  const QString outId = addInTx({a.actorUserId, a.amountPaisa, a.businessId, QStringLiteral("out"), a.note,
                                 QStringLiteral("transfer"), a.txDate, a.fromWalletId, std::nullopt, std::nullopt, pair});
  const QString inId = addInTx({a.actorUserId, a.amountPaisa, a.businessId, QStringLiteral("in"), a.note,
                                QStringLiteral("transfer"), a.txDate, a.toWalletId, std::nullopt, std::nullopt, pair});
  return {outId, inId, pair};
}

void WalletOps::reverseSourceTransactions(const QString& sourceId, const QString& actorUserId, bool restore) {
  // Matched by source id alone, in whatever state the rows are; setDeleted() then skips those
  // already where they should be.
  const auto rows = query::queryList<WalletTransactionsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM wallet_transactions WHERE source_id = ?"), sourceId);
  setDeleted(rows, actorUserId, restore);
}

void WalletOps::setTransactionsDeleted(const QStringList& txIds, const QString& actorUserId, bool restore) {
  if (txIds.isEmpty()) return;
  auto rows = query::queryList<WalletTransactionsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM wallet_transactions WHERE id IN (") + query::placeholders(txIds.size()) +
          QLatin1Char(')'),
      txIds);
  QStringList pairs;
  for (const auto& r : rows)
    if (r.transferPairId()) money::appendOnce(pairs, *r.transferPairId());
  if (!pairs.isEmpty()) {
    // Read again by pair id, so naming one half of a transfer moves both: a list holding just the
    // out leg comes back with the in leg as well.
    rows = query::queryList<WalletTransactionsTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM wallet_transactions WHERE id IN (") + query::placeholders(txIds.size()) +
            QStringLiteral(") OR transfer_pair_id IN (") + query::placeholders(pairs.size()) + QLatin1Char(')'),
        txIds, pairs);
  }
  setDeleted(rows, actorUserId, restore);
}

void WalletOps::setDeleted(const QList<WalletTransaction>& rows, const QString& actorUserId, bool restore,
                           std::optional<QDateTime> at) {
  // deleteWalletCascade() passes its own stamp, because restoreWallet() later finds a wallet's
  // legs by that exact second.
  const QDateTime stamp = at.value_or(money::nowSeconds());
  OutboxTx out(db_);
  QStringList wallets;
  for (const auto& r : rows) {
    const bool trashed = r.deletedAt().has_value();
    // A leg already in the wanted state is left alone. Stamping a trashed one again would lose the
    // second that ties it to its wallet's deletion.
    if (restore ? !trashed : trashed) continue;
    std::optional<QDateTime> deletedAt;
    std::optional<QString> deletedBy;
    if (!restore) {
      deletedAt = stamp;
      deletedBy = actorUserId;
    }
    db::WalletTransactionsCompanion changes;
    changes.id = r.id();
    changes.deletedAt = deletedAt;
    changes.deletedBy = deletedBy;
    changes.updatedAt = stamp;
    out.update<WalletTransactionsTable>(changes);
    money::appendOnce(wallets, r.walletId());
  }
  // Caches follow once all rows are written, one push per wallet, stamped with the current second
  // even when the legs carry a given one.
  const QDateTime pushAt = money::nowSeconds();
  for (const auto& w : wallets) pushCache(w, pushAt);
}

void WalletOps::pushCache(const QString& walletId, const QDateTime& at) {
  // The rebuild must come before the row is read, as the queued text carries the balance. A wallet
  // with no row queues nothing.
  money::rebuildWalletCache(db_, walletId);
  if (const auto w = money::rowById<db::WalletsTable>(db_, walletId))
    OutboxTx(db_).queueOutbox(QStringLiteral("wallets"), walletId, walletPayloadText(*w, at));
}

}  // namespace qirvane
