/*
 * Sends stock out of a shop and later trashes or restores that transfer, each as one database
 * transaction whose movement rows are written by the stock port. The sending pool's cost is read
 * first, then the outgoing leg is written, then an approval is queued if that port is present, and
 * for a paired transfer the incoming leg follows with the same cost and pair id. Trashing marks
 * the legs with a deletion second that no earlier trashing of them used, and restoring finds them
 * again by that exact second. The three writing methods throw when there is no stock port, before
 * they open a transaction.
 */
#include "core/repos/transfer_repo.h"

#include <algorithm>
#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/product_variants.h"
#include "db/tables/products.h"

namespace qirvane {

using namespace db;

namespace {

// Blank parts leave no stray separator: "Shop B" with an empty second part gives "Shop B" alone,
// and two empty parts give no note at all rather than an empty string.
std::optional<QString> transferNote(const QString& a, const QString& b) {
  QStringList parts;
  if (!a.isEmpty()) parts << a;
  if (!b.isEmpty()) parts << b;
  if (parts.isEmpty()) return std::nullopt;
  return parts.join(QStringLiteral(" · "));
}

}  // namespace

bool hasLivePieces(AppDb& db, const QString& businessId, const QString& productId) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COUNT(*) FROM stock_lots WHERE business_id = ? AND product_id = ? "
                                              "AND status = 'in_stock' AND deleted_at IS NULL"),
                               businessId, productId) > 0;
}

TransferRepo::TransferRepo(AppDb& db, LedgerPorts ports) : db_(db), ports_(ports) {}

std::optional<QString> TransferRepo::businessName(const QString& businessId) {
  return query::scalarOpt<QString>(db_.connection(), QStringLiteral("SELECT name FROM businesses WHERE id = ?"), businessId);
}

// Callers judge deletedAt() themselves: trashLeg turns away a row that is already trashed, while
// restoreLeg depends on a trashed row being found here.
std::optional<StockMovement> TransferRepo::movement(const QString& movementId) {
  return money::rowById<StockMovementsTable>(db_, movementId);
}

std::optional<QString> TransferRepo::send(const TransferArgsOut& a) {
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // quantities.
  if (!(a.qty > 0)) return std::nullopt;
  // A destination label alone leaves the transfer one-sided; either destination id makes it
  // paired, and then both are needed.
  const bool paired = a.destBusinessId.has_value() || a.destProductId.has_value();
  if (paired && (!a.destBusinessId || !a.destProductId))
    throw ArgumentError(QStringLiteral("TransferRepo.send: a destination shop needs a destination product"));
  if (a.destBusinessId && *a.destBusinessId == a.businessId)
    throw ArgumentError(QStringLiteral("TransferRepo.send: a shop cannot send to itself"));
  if (!ports_.stock) throw AppError::withCode(QStringLiteral("no_stock_port"), QStringLiteral("transfer"));
  // Made once, ahead of both legs, because this shared id is what later lets trashLeg and
  // restoreLeg treat them as one unit.
  const std::optional<QString> pairId = paired ? std::optional<QString>(uuidV7()) : std::nullopt;
  const QString note = a.note.trimmed();
  const QString label = a.destLabel.trimmed();
  db_.transaction([&] {
    // A product (or piece) gone while the sheet was open, here or in the shop it goes to,
    // sends nothing: the movements themselves are the program's steps and check nothing.
    OutboxTx tx(db_);
    tx.requireLive<ProductsTable>(a.productId);
    if (a.variantId) tx.requireLive<ProductVariantsTable>(*a.variantId);
    if (a.destProductId) tx.requireLive<ProductsTable>(*a.destProductId);
    if (a.destVariantId) tx.requireLive<ProductVariantsTable>(*a.destVariantId);
    // The id of a product_costs row is shop, product and variant joined by bars. Without a variant
    // the last bar stays, as in "b1|p1|".
    const QString pool = a.businessId + QLatin1Char('|') + a.productId + QLatin1Char('|') + a.variantId.value_or(QString());
    struct Cost {
      std::optional<qint64> avg;
      qint64 onHand = 0;
    };
    // Cost and quantity must both be read before the outgoing movement is written, since that
    // movement changes the sum taken below.
    const auto cost = query::queryMapped<Cost>(
        db_.connection(), QStringLiteral("SELECT avg_cost_paisa, on_hand_value_paisa FROM product_costs WHERE id = ?"),
        [](const sqlite::Statement& s) {
          return Cost{s.isNull(0) ? std::nullopt : std::optional<qint64>(s.i64(0)), s.i64(1)};
        },
        pool);
    const std::optional<qint64> avg = cost.isEmpty() ? std::nullopt : cost.first().avg;
    const qint64 onHand = cost.isEmpty() ? 0 : cost.first().onHand;
    // Rounding to three decimals removes floating-point residue: 0.1 + 0.2 sums to slightly more
    // than 0.3, and sending 0.3 would then look like a partial send. "IS ?" is used because a null
    // variant has to match null, which "=" never does.
    const double live = query::scalar<double>(
        db_.connection(),
        QStringLiteral("SELECT COALESCE(ROUND(SUM(qty), 3), 0) FROM stock_movements WHERE business_id = ? AND product_id = ? "
                       "AND variant_id IS ? AND deleted_at IS NULL"),
        a.businessId, a.productId, a.variantId);
    // The value that travels with the goods. It stays unset when the average is unknown, and is 0
    // when the pool has no quantity or no value. A partial send takes quantity times average,
    // while sending everything or more takes the whole remaining value, so no rounding remainder
    // stays behind. With 3 on hand worth 1000 at an average of 333, sending 1 carries 333, and
    // sending all 3 carries 1000, not 999.
    std::optional<qint64> carried;
    if (avg) {
      if (live > 0 && onHand > 0) carried = a.qty < live ? roundHalfUpPaisa(a.qty * double(*avg)) : onHand;
      else carried = 0;
    }
    const auto outId = ports_.stock->addMovementInTx({a.actorUserId, a.businessId, a.productId,
                                                      QStringLiteral("transfer_out"), -a.qty, a.variantId, avg, carried,
                                                      std::nullopt, std::nullopt, pairId, transferNote(label, note)});
    if (outId && ports_.approvals) {
      // A typed label wins over the destination shop's name; with neither, the summary ends at the
      // product.
      QString dest = label;
      if (dest.isEmpty() && a.destBusinessId) dest = businessName(*a.destBusinessId).value_or(QString());
      const QString product =
          query::scalarOpt<QString>(db_.connection(), QStringLiteral("SELECT name FROM products WHERE id = ?"), a.productId)
              .value_or(QStringLiteral("item"));
      QString summary = QStringLiteral("Transfer — ") + formatQty(a.qty) + QStringLiteral(" × ") + product;
      if (!dest.isEmpty()) summary += QStringLiteral(" → ") + dest;
      // The incoming leg is not written yet, so only the outgoing row can be listed by id; the
      // pair id is the link to the other leg.
      Payload undo;
      undo.json()["movement_ids"] = Payload::Json::array({outId->toStdString()});
      if (pairId) undo.set("transfer_pair_id", *pairId);
      ports_.approvals->maybeQueueApproval({a.actorUserId, a.businessId, QStringLiteral("stock_transfer"),
                                            QStringLiteral("stock_movements"), *outId, summary, undo});
    }
    // The same average and carried value go in as went out, so the transfer itself neither creates
    // nor loses stock value. The note names the sending shop here, where the outgoing leg's note
    // has the destination label.
    if (paired)
      ports_.stock->addMovementInTx({a.actorUserId, *a.destBusinessId, *a.destProductId, QStringLiteral("transfer_in"), a.qty,
                                     a.destVariantId, avg, carried, std::nullopt, std::nullopt, pairId,
                                     transferNote(businessName(a.businessId).value_or(QString()), note)});
  });
  return pairId;
}

std::optional<QDateTime> TransferRepo::trashLeg(const QString& actor, const QString& movementId) {
  if (!ports_.stock) throw AppError::withCode(QStringLiteral("no_stock_port"), QStringLiteral("transfer"));
  return db_.transaction([&]() -> std::optional<QDateTime> {
    const auto m = movement(movementId);
    if (!m || m->deletedAt()) return std::nullopt;
    // An empty pair id counts as none; otherwise unrelated rows that merely share an empty id
    // would be handled as one group.
    const std::optional<QString> pair = m->transferPairId() && !m->transferPairId()->isEmpty() ? m->transferPairId() : std::nullopt;
    const QList<qint64> taken = query::queryMapped<qint64>(
        db_.connection(),
        pair ? QStringLiteral("SELECT DISTINCT deleted_at FROM stock_movements WHERE transfer_pair_id = ? AND deleted_at IS NOT NULL")
             : QStringLiteral("SELECT DISTINCT deleted_at FROM stock_movements WHERE id = ? AND deleted_at IS NOT NULL"),
        [](const sqlite::Statement& s) { return s.i64(0); }, pair.value_or(movementId));
    // Moves on to the first second not yet used by this pair's trashed rows. With rows trashed at
    // 100 and 101 and the clock at 100, the stamp becomes 102. Sharing a second would make
    // restoreLeg bring back the earlier rows too.
    qint64 s = toUnixSeconds(now());
    while (taken.contains(s)) ++s;
    const QDateTime stamp = fromUnixSeconds(s);
    if (pair) ports_.stock->reverseMovementGroup(actor, QStringLiteral("transfer_pair_id"), false, stamp, *pair);
    else ports_.stock->reverseMovementsByIds(actor, {movementId}, false, stamp);
    Payload before;
    before.set("qty", m->qty()).set("product_id", m->productId()).set("note", m->note());
    // The log entry is filed under the pair id when there is one, but its quantity, product and
    // note are those of the leg that was passed in.
    OutboxTx(db_).writeEditLog({QStringLiteral("delete"), actor, m->businessId(), pair.value_or(movementId),
                                QStringLiteral("stock_movements"), before, std::nullopt});
    return stamp;
  });
}

bool TransferRepo::restoreLeg(const QString& actor, const QString& movementId, const QDateTime& stamp) {
  if (!ports_.stock) throw AppError::withCode(QStringLiteral("no_stock_port"), QStringLiteral("transfer"));
  return db_.transaction([&]() -> bool {
    const auto m = movement(movementId);
    if (!m) return false;
    const std::optional<QString> pair = m->transferPairId() && !m->transferPairId()->isEmpty() ? m->transferPairId() : std::nullopt;
    // Counted before anything is written, so a stamp that no longer matches leaves neither a
    // movement change nor a "restore" entry in the edit log.
    const qint64 taken = query::scalar<qint64>(
        db_.connection(),
        pair ? QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE transfer_pair_id = ? AND deleted_at = ?")
             : QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE id = ? AND deleted_at = ?"),
        pair.value_or(movementId), toUnixSeconds(stamp));
    if (taken == 0) return false;
    if (pair) ports_.stock->reverseMovementGroup(actor, QStringLiteral("transfer_pair_id"), true, stamp, *pair);
    else ports_.stock->reverseMovementsByIds(actor, {movementId}, true, stamp);
    Payload after;
    after.set("qty", m->qty()).set("product_id", m->productId()).set("note", m->note());
    OutboxTx(db_).writeEditLog({QStringLiteral("restore"), actor, m->businessId(), pair.value_or(movementId),
                                QStringLiteral("stock_movements"), std::nullopt, after});
    return true;
  });
}

}  // namespace qirvane
