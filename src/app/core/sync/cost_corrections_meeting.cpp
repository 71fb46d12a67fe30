#include "core/sync/cost_corrections_meeting.h"

#include <QHash>
#include <QStringList>

#include <optional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/bill_stock_ids.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "db/tables/cost_corrections.h"

namespace qirvane::sync::meet {

namespace {

struct Move {
  QString id, item;
  double qty = 0;
  std::optional<qint64> unitCost, costValue;
  bool live = false;
};

// The movement among moves that m replaced: the one its id's tag was written from (not
// told by the ids' times: the devices' clocks may differ). Empty for a line's first
// movement; none when its id tells nothing (a movement of another writer).
std::optional<QString> replacedBy(const Move& m, const QList<Move>& moves) {
  if (billMoveFrom(m.id, m.item, QString(), m.qty, m.unitCost, m.costValue)) return QString();
  for (const Move& p : moves)
    if (p.id != m.id && billMoveFrom(m.id, m.item, p.id, m.qty, m.unitCost, m.costValue)) return p.id;
  return std::nullopt;
}

bool pendingOf(AppDb& db, const QString& sql, const QString& billId) {
  return query::scalar<qint64>(db.connection(), sql, billId) == 1;
}

}  // namespace

QSet<QString> reconcileRateFixes(AppDb& db, const QString& itemId, const QString& actor) {
  QSet<QString> wrote;
  const auto billId = query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT purchase_id FROM purchase_items WHERE id = ?"), itemId);
  if (!billId || billId->isEmpty()) return wrote;
  std::optional<qint64> billUpdated;
  bool billTrashed = true;
  {
    auto st = db.connection().prepare(QStringLiteral("SELECT updated_at, deleted_at IS NOT NULL FROM supplier_purchases WHERE id = ?"));
    st->bindAll(*billId);
    if (st->step()) {
      billUpdated = st->i64(0);
      billTrashed = st->i64(1) != 0;
    }
    st->reset();
  }
  // A bill in the trash keeps what it booked; one whose rows this device has still to
  // send meets once they are there.
  if (!billUpdated || billTrashed) return wrote;
  const QString items = QStringLiteral("SELECT id FROM purchase_items WHERE purchase_id = ?1");
  if (pendingOf(db,
                QStringLiteral("SELECT EXISTS(SELECT 1 FROM outbox o WHERE (o.table_name = 'supplier_purchases' AND o.row_id = ?1) OR "
                               "(o.table_name = 'purchase_items' AND o.row_id IN (%1)) OR (o.table_name = 'stock_movements' AND o.row_id IN "
                               "(SELECT id FROM stock_movements WHERE purchase_item_id IN (%1))) OR (o.table_name = 'cost_corrections' AND "
                               "o.row_id IN (SELECT id FROM cost_corrections WHERE source_row_id IN (%1))))")
                    .arg(items),
                *billId))
    return wrote;
  struct Fix {
    QString id, product;
    std::optional<QString> variant;
  };
  QList<Fix> fixes;
  {
    auto st = db.connection().prepare(QStringLiteral("SELECT id, product_id, variant_id FROM cost_corrections WHERE deleted_at IS NULL AND "
                                                     "product_id IS NOT NULL AND source_row_id IN (%1) ORDER BY id")
                                          .arg(items));
    st->bindAll(*billId);
    while (st->step()) fixes.append({st->text(0), st->text(1), st->optText(2)});
    st->reset();
  }
  if (fixes.isEmpty()) return wrote;
  // Every correction booked under the bill's lines, in the trash too.
  QSet<QString> bookedIds;
  for (const QString& id : query::queryMapped<QString>(db.connection(),
                                                       QStringLiteral("SELECT id FROM cost_corrections WHERE source_row_id IN (%1)").arg(items),
                                                       [](const sqlite::Statement& st) { return st.text(0); }, *billId))
    bookedIds.insert(id);
  QHash<QString, QList<Move>> movesOf;  // pool -> the bill's movements of it, in the trash too
  QStringList lost;
  for (const Fix& f : fixes) {
    const QString pool = f.product + QLatin1Char('|') + f.variant.value_or(QString());
    if (!movesOf.contains(pool)) {
      QList<Move>& moves = movesOf[pool];
      auto st = db.connection().prepare(QStringLiteral("SELECT id, purchase_item_id, qty, unit_cost_paisa, cost_value_paisa, deleted_at IS NULL "
                                                       "FROM stock_movements WHERE purchase_item_id IN (%1) AND product_id = ?2 AND "
                                                       "variant_id IS ?3 ORDER BY id")
                                            .arg(items));
      st->bindAll(*billId, f.product, f.variant);
      while (st->step()) moves.append({st->text(0), st->text(1), st->dbl(2), st->optI64(3), st->optI64(4), st->i64(5) != 0});
      st->reset();
    }
    const QList<Move>& moves = movesOf[pool];
    // The movements of the version that stands and of every version it was built on.
    QHash<QString, std::optional<QString>> replaced;
    for (const Move& m : moves) replaced.insert(m.id, replacedBy(m, moves));
    QSet<QString> standing;
    for (const Move& m : moves) {
      if (!m.live) continue;
      for (std::optional<QString> at = m.id; at && !at->isEmpty() && !standing.contains(*at); at = replaced.value(*at)) standing.insert(*at);
    }
    // Whether the line of versions through the movement branched off the versions that
    // stand: a version it was built on stands, the movement itself does not.
    const auto branchedOff = [&](const QString& id) {
      QSet<QString> seen;
      for (std::optional<QString> at = id; at && !at->isEmpty() && !seen.contains(*at); at = replaced.value(*at)) {
        seen.insert(*at);
        const auto before = replaced.value(*at);
        if (before && standing.contains(*before)) return true;
      }
      return false;
    };
    // A version that took the pool's stock off the bill booked under the movement it took
    // off; it lost when the stock it took off stands or its line branched off the versions
    // that stand. The versions that led to one that did not lose were not lost, whether or
    // not one stands after.
    QSet<QString> ledOn;
    for (const Move& m : moves) {
      if (!bookedIds.contains(rateFixId(*billId, f.product, f.variant, rateFixGoneFrom(m.id)))) continue;
      if (standing.contains(m.id) || branchedOff(m.id)) continue;
      for (std::optional<QString> at = m.id; at && !at->isEmpty() && !ledOn.contains(*at); at = replaced.value(*at)) ledOn.insert(*at);
    }
    // The movement the correction was booked for; it lost when it is off the versions
    // that stand and its line of versions branched off them, or began apart from them (a
    // line new to the bill on both devices), or when no version that stands holds the
    // pool's stock and none took it off after it (a line new to the bill on one device,
    // the other's version standing).
    for (const Move& m : moves) {
      // A version that took the pool's stock off lost as told above.
      if (rateFixId(*billId, f.product, f.variant, rateFixGoneFrom(m.id)) == f.id) {
        if (standing.contains(m.id) || branchedOff(m.id)) lost << f.id;
        break;
      }
      if (rateFixId(*billId, f.product, f.variant, m.id) != f.id) continue;
      if (standing.contains(m.id) || ledOn.contains(m.id)) break;
      bool branched = false, told = false;
      QSet<QString> seen;
      for (std::optional<QString> at = m.id; at && !seen.contains(*at); at = replaced.value(*at)) {
        if (at->isEmpty()) {
          told = true;
          break;
        }
        seen.insert(*at);
        const auto before = replaced.value(*at);
        if (before && standing.contains(*before)) {
          branched = true;
          break;
        }
      }
      if (branched || told) lost << f.id;
      break;
    }
  }
  if (lost.isEmpty()) return wrote;
  OutboxTx tx(db);
  const QDateTime when = fromUnixSeconds(*billUpdated);
  for (const QString& id : lost) {
    db::CostCorrectionsCompanion c;
    c.id = id;
    c.deletedAt = std::optional<QDateTime>(when);
    c.deletedBy = std::optional<QString>(actor);
    c.updatedAt = when;
    tx.update<db::CostCorrectionsTable>(c);
  }
  wrote << QStringLiteral("cost_corrections");
  return wrote;
}

}  // namespace qirvane::sync::meet
