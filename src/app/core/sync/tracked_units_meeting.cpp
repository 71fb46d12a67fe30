#include "core/sync/tracked_units_meeting.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/sync/unique_numbers.h"
#include "core/util/payload.h"
#include "core/util/rounding.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/edit_logs.h"
#include "db/tables/sale_items.h"
#include "db/tables/stock_lots.h"
#include "db/tables/stock_movements.h"

namespace qirvane::sync {

namespace units_meeting {
namespace {

const QString kTable = QStringLiteral("units_taken_over");
// The units and sales named by the history lines of staff devices, with the line.
const QString kToldTable = QStringLiteral("units_told");
// The meetings a line waits for the sale it names.
constexpr qint64 kToldWaits = 10;

bool tableExists(sqlite::Connection& c, const QString& name = kTable) {
  return query::scalar<qint64>(c, QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"), name) == 1;
}

bool pendingInOutbox(AppDb& db, const QString& table, const QString& id) {
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM outbox WHERE table_name = ? AND row_id = ?)"),
                               table, id) == 1;
}

// The unit's notes go; a line whose sale has not reached this device yet keeps its note.
void forget(AppDb& db, const QString& unitId, const QStringList& toldWaiting = {}) {
  if (tableExists(db.connection())) db.connection().run(QStringLiteral("DELETE FROM units_taken_over WHERE unit_id = ?"), unitId);
  if (!tableExists(db.connection(), kToldTable)) return;
  const QStringList told = query::queryMapped<QString>(
      db.connection(), QStringLiteral("SELECT DISTINCT movement_id FROM units_told WHERE unit_id = ?"),
      [](const sqlite::Statement& s) { return s.text(0); }, unitId);
  for (const QString& movementId : told)
    if (!toldWaiting.contains(movementId))
      db.connection().run(QStringLiteral("DELETE FROM units_told WHERE unit_id = ? AND movement_id = ?"), unitId, movementId);
}

struct Unit {
  QString businessId, productId, code, status;
  std::optional<QString> consumedBy;
  double qtyRemaining = 0;
  bool trashed = false;
  qint64 updated = 0;
};

struct Sale {
  QString id;
  std::optional<QString> entryId;
  qint64 stamp = 0, updated = 0;
  QString madeBy;  // the user who wrote its entry
};

QString soldFirstLineId(const QString& unitId, const QString& movementId) {
  return derivedId(QStringLiteral("unit-sold-first-elsewhere"), unitId + QLatin1Char(':') + movementId);
}
// The line of a staff device's sale whose unit went to the trash on another device (its
// bill deleted there): the sale keeps it.
QString keptFromTheTrashLineId(const QString& unitId, const QString& movementId) {
  return derivedId(QStringLiteral("unit-kept-from-the-trash"), unitId + QLatin1Char(':') + movementId);
}

// What a staff device's line says of the sale it names: that it gave the unit up to
// another sale, or that it keeps the unit another device put in the trash.
enum class LineSays { soldFirstElsewhere, keptFromTheTrash };

void ensureTable(sqlite::Connection& c) {
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS units_taken_over (unit_id TEXT NOT NULL, movement_id TEXT NOT NULL, "
                        "PRIMARY KEY (unit_id, movement_id)) WITHOUT ROWID"));
}

// The history line of the sale whose movement gave the unit up (or, written by a staff
// device only, kept a unit another device put in the trash): one per unit and movement,
// alike on every device. A staff device, which may not take the sale's stock back, writes
// it with the unit and the sale it found holding the unit (`claimedBy`, the one the unit's
// row does not name): the owner's device that pulls it meets the unit. The line's id is
// the one the owner's device would give it, so the backend keeps one of the two (the
// owner's write stands over the staff member's; the staff member's is refused over the
// owner's, or over another staff device's). A staff device writes its line once
// (`units_told_written`, device-local): one the backend refused is not written again.
// Answers whether it wrote.
bool writeUnitLine(AppDb& db, const Unit& u, const QString& unitId, const QString& movementId, const QString& entryId, const QString& actor,
                   qint64 at, const std::optional<QString>& claimedBy = std::nullopt, LineSays says = LineSays::soldFirstElsewhere) {
  const bool kept = says == LineSays::keptFromTheTrash;
  const QString id = kept ? keptFromTheTrashLineId(unitId, movementId) : soldFirstLineId(unitId, movementId);
  if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM edit_logs WHERE id = ?)"), id) == 1) return false;
  if (claimedBy) {
    db.connection().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS units_told_written (line_id TEXT PRIMARY KEY) WITHOUT ROWID"));
    if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM units_told_written WHERE line_id = ?)"), id) == 1)
      return false;
    db.connection().run(QStringLiteral("INSERT INTO units_told_written (line_id) VALUES (?)"), id);
  }
  Payload before, after;
  before.set(QStringLiteral("lot_code"), u.code);
  after.set(QStringLiteral("lot_code"), u.code).set(kept ? QStringLiteral("kept_from_the_trash") : QStringLiteral("sold_first_elsewhere"), true);
  if (claimedBy)
    for (Payload* side : {&before, &after}) side->set(QStringLiteral("lot_id"), unitId).set(QStringLiteral("claimed_by"), *claimedBy);
  writeMeetingLine(db, {id, u.businessId, QStringLiteral("entries"), entryId, entryId, actor, before, after, at});
  return true;
}

// Whether a sale movement takes out of stock more units than the rows that name it: one
// that lost a unit to another sale. A movement that holds all it takes out took none of
// the unit's (a history line naming it can't hand its unit away).
bool holdsFewerThanItTakes(AppDb& db, const QString& movementId) {
  auto st = db.connection().prepareUncached(
      QStringLiteral("SELECT m.qty, (SELECT COUNT(*) FROM stock_lots l WHERE l.consumed_by_movement_id = m.id AND l.deleted_at IS NULL AND "
                     "l.status = 'sold') FROM stock_movements m WHERE m.id = ?"));
  st.bindAll(movementId);
  if (!st.step()) return false;
  return double(st.i64(1)) < -st.dbl(0) - 0.0005;
}

enum class Told { holds, waits, standsBy, fails };

// Whether a staff device's line of the unit (lineId) brings the sale it names (claimed)
// to the unit's meeting on this device: the sale named is a live sale of the unit's
// product, of an entry the line's writer made, that takes out more units than the rows
// naming it; and the line is one a meeting writes on that sale's entry. A line that the
// sale gave the unit up holds while the unit is sold to another live sale, and there the
// sale gives it up: such a line can only make its writer's own sale lose. While no live
// sale holds the unit (back in stock, or in the trash, here) it stands by: the staff
// device sells it to its sale again, or says that its sale keeps it from the trash, and
// a sale here that takes it first brings the line to hold. A line that the sale keeps a
// unit another device put in the trash holds while the unit is in the trash here, where
// it comes back sold to that sale (the staff device may not bring it out of the trash
// itself), or sold to another live sale, where the line's sale gives it up; a unit back
// in stock the staff device sells to its sale itself. The sale named must be priced from
// its units, as one that sold a unit is (one that named none can't claim one). A line that
// names anything else brings nothing (a member may write history lines of his own). It
// waits while the sale, its entry or its line has not reached this device.
Told toldClaim(AppDb& db, const Unit& u, const QString& unitId, const QString& claimed, const QString& lineId) {
  const bool keptLine = lineId == keptFromTheTrashLineId(unitId, claimed);
  const auto claim = query::queryOne<db::StockMovementsTable>(db.connection(), QStringLiteral("SELECT * FROM stock_movements WHERE id = ?"), claimed);
  const auto entry = claim && claim->entryId() ? query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT created_by FROM entries WHERE id = ?"),
                                                                          *claim->entryId())
                                                : std::nullopt;
  if (!claim || (claim->entryId() && !entry)) return Told::waits;
  // Its line, which says whether it was priced from its units, not here yet either.
  if (claim->saleItemId() && !claim->saleItemId()->isEmpty() &&
      query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM sale_items WHERE id = ?)"), *claim->saleItemId()) != 1)
    return Told::waits;
  // The sale the unit's row names, when it is a live one.
  const bool soldToASale =
      !u.trashed && u.status == QLatin1String("sold") && u.consumedBy && !u.consumedBy->isEmpty() &&
      query::scalar<qint64>(db.connection(),
                            QStringLiteral("SELECT EXISTS(SELECT 1 FROM stock_movements WHERE id = ? AND deleted_at IS NULL AND reason = 'sale')"),
                            *u.consumedBy) == 1;
  if (soldToASale && *u.consumedBy == claimed) return Told::fails;  // settled
  if (keptLine && !u.trashed && !soldToASale) return Told::fails;
  if (claim->deletedAt() || claim->reason() != QLatin1String("sale") || claim->productId() != u.productId || claim->businessId() != u.businessId ||
      !entry || !holdsFewerThanItTakes(db, claimed) || !claim->saleItemId() ||
      query::scalar<qint64>(db.connection(), QStringLiteral("SELECT EXISTS(SELECT 1 FROM sale_items WHERE id = ? AND cost_source = 'unit')"),
                            *claim->saleItemId()) != 1)
    return Told::fails;
  const auto line = query::queryOne<db::EditLogsTable>(db.connection(), QStringLiteral("SELECT * FROM edit_logs WHERE id = ?"), lineId);
  if (!line || line->businessId() != u.businessId || line->actorUserId() != *entry || line->entryId() != claim->entryId() ||
      (!keptLine && lineId != soldFirstLineId(unitId, claimed)))
    return Told::fails;
  return soldToASale || keptLine ? Told::holds : Told::standsBy;
}

// The sale line's cost follows the units it still takes out of stock: their costs' sum
// and average, as a line priced from its units (none when one of them has no cost); a
// line left with none cost nothing.
void costLineOn(AppDb& db, OutboxTx& tx, const QString& saleItemId, const QStringList& held, const QDateTime& when) {
  if (!query::scalarOpt<qint64>(db.connection(), QStringLiteral("SELECT 1 FROM sale_items WHERE id = ? AND deleted_at IS NULL"), saleItemId))
    return;
  qint64 total = 0;
  bool known = true;
  for (const QString& id : held) {
    const auto cost = query::scalarOpt<qint64>(db.connection(), QStringLiteral("SELECT unit_cost_paisa FROM stock_lots WHERE id = ? AND unit_cost_paisa IS NOT NULL"), id);
    if (!cost) known = false;
    total += cost.value_or(0);
  }
  db::SaleItemsCompanion c;
  c.id = saleItemId;
  c.costSource = std::optional<QString>(QStringLiteral("unit"));
  c.unitCostPaisa = !known ? std::nullopt : std::optional<qint64>(held.isEmpty() ? 0 : roundHalfUpPaisa(double(total) / double(held.size())));
  c.costValuePaisa = known ? std::optional<qint64>(total) : std::nullopt;
  c.updatedAt = when;
  tx.update<db::SaleItemsTable>(c);
}

// The unit sold to the movement, a second after what it meets (out of the trash when in it).
void sellUnitTo(AppDb& db, const QString& unitId, const QString& movementId, qint64 at, bool outOfTheTrash) {
  db::StockLotsCompanion c;
  c.id = unitId;
  c.status = QStringLiteral("sold");
  c.qtyRemaining = 0.0;
  c.consumedByMovementId = std::optional<QString>(movementId);
  c.updatedAt = fromUnixSeconds(at);
  if (outOfTheTrash) {
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
  }
  OutboxTx(db, OutboxTx::Checks::program).update<db::StockLotsTable>(c);
}

// Takes the movement back for the unit: trashed, and when it sold other units as well, a
// movement of its own (an id derived from it and the unit) goes on taking those out.
void giveUnitUp(AppDb& db, const QString& unitId, const QString& movementId, const QString& actor, qint64 at) {
  const auto m = query::queryOne<db::StockMovementsTable>(db.connection(), QStringLiteral("SELECT * FROM stock_movements WHERE id = ?"), movementId);
  if (!m) return;
  const QDateTime when = fromUnixSeconds(at);
  OutboxTx tx(db);
  db::StockMovementsCompanion gone;
  gone.id = movementId;
  gone.deletedAt = std::optional<QDateTime>(when);
  gone.deletedBy = std::optional<QString>(actor);
  gone.updatedAt = when;
  tx.update<db::StockMovementsTable>(gone);
  const QStringList others = query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT id FROM stock_lots WHERE consumed_by_movement_id = ? AND id != ? AND deleted_at IS NULL AND status = 'sold' ORDER BY id"),
      [](const sqlite::Statement& s) { return s.text(0); }, movementId, unitId);
  if (m->saleItemId() && !m->saleItemId()->isEmpty()) costLineOn(db, tx, *m->saleItemId(), others, when);
  if (others.isEmpty()) return;
  const QString id = derivedId(QStringLiteral("unit-sold-first-elsewhere-move"), movementId + QLatin1Char(':') + unitId);
  db::StockMovementsCompanion rest;
  rest.createdAt = m->createdAt();
  rest.createdBy = m->createdBy();
  rest.updatedAt = when;
  rest.entryId = m->entryId();
  rest.note = m->note();
  rest.variantId = m->variantId();
  rest.saleItemId = m->saleItemId();
  rest.counterSaleId = m->counterSaleId();
  rest.billId = m->billId();
  rest.locationId = m->locationId();
  tx.insert<db::StockMovementsTable>(
      db::StockMovementsCompanion::insert(id, m->businessId(), m->productId(), -double(others.size()), m->reason(), rest));
  for (const QString& other : others) {
    db::StockLotsCompanion c;
    c.id = other;
    c.consumedByMovementId = std::optional<QString>(id);
    c.updatedAt = when;
    tx.update<db::StockLotsTable>(c);
  }
}

}  // namespace
}  // namespace units_meeting


QHash<QString, QString> unitsSoldHere(sqlite::Connection& c, const QStringList& ids) {
  QHash<QString, QString> out;
  for (qsizetype from = 0; from < ids.size(); from += 400) {
    const QStringList some = ids.mid(from, 400);
    auto st = c.prepareUncached(QStringLiteral("SELECT id, consumed_by_movement_id FROM stock_lots WHERE id IN (%1) AND deleted_at IS NULL "
                                               "AND status = 'sold' AND coalesce(consumed_by_movement_id, '') != ''")
                                    .arg(query::placeholders(some.size())));
    query::bindList(st, 1, some);
    while (st.step()) out.insert(st.text(0), st.text(1));
  }
  return out;
}

void noteUnitsTakenOver(sqlite::Connection& c, const QHash<QString, QString>& soldHere) {
  bool made = false;
  for (auto it = soldHere.constBegin(); it != soldHere.constEnd(); ++it) {
    // A version in the trash (its bill deleted on another device while it was in stock
    // there) is noted as well: the sale that stands keeps it.
    const auto now = query::scalarOpt<QString>(
        c, QStringLiteral("SELECT CASE WHEN deleted_at IS NULL THEN coalesce(consumed_by_movement_id, '') END FROM stock_lots WHERE id = ?"),
        it.key());
    if (now && *now == it.value()) continue;
    if (!made) {
      units_meeting::ensureTable(c);
      made = true;
    }
    c.run(QStringLiteral("INSERT OR IGNORE INTO units_taken_over (unit_id, movement_id) VALUES (?, ?)"), it.key(), it.value());
  }
}

void noteUnitsToldTakenOver(sqlite::Connection& c, const QList<Payload>& rows) {
  bool made = false;
  for (const Payload& row : rows) {
    const Payload::Json& j = row.json();
    const auto after = j.find("after");
    if (after == j.end() || !after->is_object()) continue;
    const auto flagged = [&](const char* key) {
      const auto flag = after->find(key);
      return flag != after->end() && *flag == Payload::Json(true);
    };
    const auto unit = after->find("lot_id");
    const auto claimed = after->find("claimed_by");
    if (!(flagged("sold_first_elsewhere") || flagged("kept_from_the_trash")) || unit == after->end() || !unit->is_string() ||
        claimed == after->end() || !claimed->is_string())
      continue;
    const QString unitId = QString::fromStdString(unit->get<std::string>());
    const QString movementId = QString::fromStdString(claimed->get<std::string>());
    // The line says what its id says (the meeting goes by the id).
    const QString lineId = row.str(QStringLiteral("id"));
    if (lineId != (flagged("kept_from_the_trash") ? units_meeting::keptFromTheTrashLineId(unitId, movementId)
                                                  : units_meeting::soldFirstLineId(unitId, movementId)))
      continue;
    // Only a staff device's line of a sale's unit names them so; the meeting checks it.
    if (unitId.isEmpty() || movementId.isEmpty() || row.optStr(QStringLiteral("entry_id")).value_or(QString()).isEmpty()) continue;
    if (!made) {
      c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS units_told (unit_id TEXT NOT NULL, movement_id TEXT NOT NULL, line_id TEXT NOT NULL, "
                            "waited INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (unit_id, movement_id, line_id)) WITHOUT ROWID"));
      made = true;
    }
    c.run(QStringLiteral("INSERT OR IGNORE INTO units_told (unit_id, movement_id, line_id) VALUES (?, ?, ?)"), unitId, movementId, lineId);
  }
}

void forgetRefusalsTheMeetingHolds(AppDb& db, const QString& table, const QStringList& ids, const QString& actor) {
  if (ids.isEmpty() || table != QLatin1String("stock_lots") || !units_meeting::tableExists(db.connection())) return;
  // A unit the backend holds sold to another sale, noted here; or one it holds in the
  // trash (put there on another device) that one live sale here took, the user's own:
  // that sale keeps it, and the meeting says so.
  for (qsizetype from = 0; from < ids.size(); from += 400) {
    const QStringList some = ids.mid(from, 400);
    auto st = db.connection().prepareUncached(
        QStringLiteral("DELETE FROM sync_refusals WHERE table_name = 'stock_lots' AND row_id IN (%1) AND row_id IN (SELECT t.unit_id FROM "
                       "units_taken_over t JOIN stock_lots l ON l.id = t.unit_id WHERE (l.deleted_at IS NULL AND l.status = 'sold' AND "
                       "coalesce(l.consumed_by_movement_id, '') NOT IN ('', t.movement_id)) OR (l.deleted_at IS NOT NULL AND EXISTS (SELECT 1 "
                       "FROM stock_movements m JOIN entries e ON e.id = m.entry_id WHERE m.id = t.movement_id AND m.deleted_at IS NULL AND "
                       "m.reason = 'sale' AND e.created_by = ?) AND (SELECT COUNT(*) FROM units_taken_over o JOIN stock_movements om ON "
                       "om.id = o.movement_id AND om.deleted_at IS NULL AND om.reason = 'sale' WHERE o.unit_id = t.unit_id) = 1))")
            .arg(query::placeholders(some.size())));
    query::bindList(st, 1, some);
    st.bind(int(some.size()) + 1, actor);
    st.step();
  }
}

bool anyUnitTakenOver(AppDb& db) {
  sqlite::Connection& c = db.connection();
  return (units_meeting::tableExists(c) && query::scalar<qint64>(c, QStringLiteral("SELECT EXISTS(SELECT 1 FROM units_taken_over)")) == 1) ||
         (units_meeting::tableExists(c, units_meeting::kToldTable) &&
          query::scalar<qint64>(c, QStringLiteral("SELECT EXISTS(SELECT 1 FROM units_told)")) == 1);
}

QString unitsTakenOverSelect(AppDb& db) {
  QStringList parts;
  if (units_meeting::tableExists(db.connection())) parts << QStringLiteral("SELECT unit_id AS id FROM units_taken_over");
  if (units_meeting::tableExists(db.connection(), units_meeting::kToldTable)) parts << QStringLiteral("SELECT unit_id AS id FROM units_told");
  return parts.join(QStringLiteral(" UNION "));
}

QSet<QString> settleUnitTakenOver(AppDb& db, const QString& unitId, const QString& actor, QSet<QString>& productsMoved) {
  QSet<QString> wrote;
  if (!units_meeting::tableExists(db.connection()) && !units_meeting::tableExists(db.connection(), units_meeting::kToldTable)) return wrote;
  std::optional<units_meeting::Unit> unit;
  {
    auto st = db.connection().prepareUncached(
        QStringLiteral("SELECT business_id, product_id, lot_code, status, consumed_by_movement_id, qty_remaining, deleted_at IS NOT NULL, "
                       "updated_at FROM stock_lots WHERE id = ?"));
    st.bindAll(unitId);
    if (st.step()) unit = units_meeting::Unit{st.text(0), st.text(1), st.text(2), st.text(3), st.optText(4), st.dbl(5), st.i64(6) != 0, st.i64(7)};
  }
  if (!unit) {
    units_meeting::forget(db, unitId);
    return wrote;
  }
  // What waits to be pushed is settled once the backend holds it.
  if (units_meeting::pendingInOutbox(db, QStringLiteral("stock_lots"), unitId)) return wrote;
  QStringList movements;
  if (units_meeting::tableExists(db.connection()))
    movements = query::queryMapped<QString>(
        db.connection(), QStringLiteral("SELECT movement_id FROM units_taken_over WHERE unit_id = ? ORDER BY movement_id"),
        [](const sqlite::Statement& s) { return s.text(0); }, unitId);
  bool met = !movements.isEmpty();  // whether this device noted the unit, or a line holds a sale that took it
  if (unit->consumedBy && !unit->consumedBy->isEmpty() && !movements.contains(*unit->consumedBy)) movements << *unit->consumedBy;
  // The sales staff devices' lines name, each as its line holds; one not here yet waits
  // for the pull that brings it.
  QStringList toldWaiting;
  QSet<QString> toldClaims;
  if (units_meeting::tableExists(db.connection(), units_meeting::kToldTable)) {
    const QList<std::pair<QString, QString>> told = query::queryMapped<std::pair<QString, QString>>(
        db.connection(), QStringLiteral("SELECT movement_id, line_id FROM units_told WHERE unit_id = ? ORDER BY movement_id, line_id"),
        [](const sqlite::Statement& s) { return std::pair(s.text(0), s.text(1)); }, unitId);
    for (const auto& [claimed, line] : told) {
      switch (units_meeting::toldClaim(db, *unit, unitId, claimed, line)) {
        case units_meeting::Told::waits:
          // A few meetings at most: a sale that never comes (a line naming none) is let go.
          db.connection().run(QStringLiteral("UPDATE units_told SET waited = waited + 1 WHERE unit_id = ? AND movement_id = ? AND line_id = ?"), unitId,
                              claimed, line);
          if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT waited FROM units_told WHERE unit_id = ? AND movement_id = ? AND line_id = ?"),
                                    unitId, claimed, line) <= units_meeting::kToldWaits)
            toldWaiting << claimed;
          break;
        case units_meeting::Told::standsBy: toldWaiting << claimed; break;
        case units_meeting::Told::holds:
          met = true;
          toldClaims << claimed;
          if (!movements.contains(claimed)) movements << claimed;
          break;
        case units_meeting::Told::fails: break;
      }
    }
  }
  // Only lines that hold nothing (a device new to the file pulls every line ever written):
  // the unit stands as it is.
  if (!met) {
    units_meeting::forget(db, unitId, toldWaiting);
    return wrote;
  }
  // The live sales of the unit's product that took it.
  QList<units_meeting::Sale> sales;
  bool unstamped = false;
  for (const QString& id : std::as_const(movements)) {
    // A movement noted beside the one the row names lost a unit: one that holds all it
    // takes out is not a claim on this unit.
    if (id != unit->consumedBy && !units_meeting::holdsFewerThanItTakes(db, id)) continue;
    auto st = db.connection().prepareUncached(
        QStringLiteral("SELECT entry_id, server_updated_at, updated_at, (SELECT created_by FROM entries WHERE id = stock_movements.entry_id) "
                       "FROM stock_movements WHERE id = ? AND deleted_at IS NULL "
                       "AND reason = 'sale' AND product_id = ?"));
    st.bindAll(id, unit->productId);
    if (!st.step()) continue;
    if (units_meeting::pendingInOutbox(db, QStringLiteral("stock_movements"), id)) return wrote;
    // Whose sale it is, from its entry: one not here yet is waited for, not taken for a
    // staff member's.
    if (st.isNull(1) || (!st.optText(0).value_or(QString()).isEmpty() && st.isNull(3))) unstamped = true;
    sales.append({id, st.optText(0), st.isNull(1) ? 0 : st.i64(1), st.i64(2), st.optText(3).value_or(QString())});
  }
  if (sales.isEmpty()) {
    units_meeting::forget(db, unitId, toldWaiting);
    return wrote;
  }
  if (unstamped) return wrote;  // the backend's order of them, or whose they are, is not known here yet
  // A sale a staff device's line names gives the unit up: the unit's row names the sale the
  // backend holds it sold to, and the line can make only its writer's own sale lose. A
  // staff member's sale gives it up to the owner's, as the backend keeps the owner's copy
  // of the unit whatever the order (a device of the owner's that meets the two sales from
  // its own copy decides as the line does).
  const auto owner = query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT owner_id FROM businesses WHERE id = ?"), unit->businessId);
  std::sort(sales.begin(), sales.end(), [&](const units_meeting::Sale& a, const units_meeting::Sale& b) {
    const bool toldA = toldClaims.contains(a.id), toldB = toldClaims.contains(b.id);
    if (toldA != toldB) return toldB;
    const bool staffA = a.madeBy != owner, staffB = b.madeBy != owner;
    if (staffA != staffB) return staffB;
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.id < b.id;
  });
  const units_meeting::Sale& kept = sales.first();
  // A unit in the trash comes back sold to the sale that stands, as a bill deleted after
  // its unit sold leaves that unit sold.
  const bool handOver =
      unit->trashed || unit->consumedBy != kept.id || unit->status != QLatin1String("sold") || std::abs(unit->qtyRemaining) > 0.0005;
  if (sales.size() == 1 && !handOver) {
    // Settled already (here, or by the device that pulled it first).
    units_meeting::forget(db, unitId, toldWaiting);
    return wrote;
  }
  qint64 at = 0;
  for (const units_meeting::Sale& s : std::as_const(sales)) at = std::max(at, s.updated);
  if (unit->trashed) at = std::max(at, unit->updated);  // and after the trash
  ++at;  // a second after the latest of them
  // Only the owner's device takes a sale's stock back. A staff device whose own sale lost
  // the unit's row to another live sale says so in its sale's history, naming it: the
  // owner's device may never see that claim otherwise (its own copy of the unit is the one
  // the backend kept), and meets the unit once it pulls the line, where that sale gives the
  // unit up. A unit in stock here (its other sale gone) is sold to the staff member's own
  // sale, as the sale would sell it.
  if (!owner || *owner != actor) {
    const auto mine = [&](const units_meeting::Sale& s) {
      return s.entryId && query::scalarOpt<QString>(db.connection(), QStringLiteral("SELECT created_by FROM entries WHERE id = ?"), *s.entryId) == actor;
    };
    const bool held = std::any_of(sales.cbegin(), sales.cend(), [&](const units_meeting::Sale& s) { return s.id == unit->consumedBy; });
    if (!held && unit->trashed && sales.size() == 1 && mine(kept) && kept.entryId && !kept.entryId->isEmpty()) {
      // Put in the trash on another device (its bill deleted there): the owner's device
      // brings it back sold to this sale once it pulls the sale's line. The unit stays
      // noted until it comes back sold to this sale, back in stock (sold to it here), or
      // to another sale (this sale's line of that).
      if (units_meeting::writeUnitLine(db, *unit, unitId, kept.id, *kept.entryId, actor, at, kept.id, units_meeting::LineSays::keptFromTheTrash))
        wrote << QStringLiteral("edit_logs");
      return wrote;
    }
    if (!held) {
      if (sales.size() != 1 || unit->trashed || unit->status != QLatin1String("in_stock") || !mine(kept)) return wrote;
      units_meeting::sellUnitTo(db, unitId, kept.id, at, false);
      productsMoved.insert(unit->productId);
      wrote << QStringLiteral("stock_lots") << QStringLiteral("products");
      units_meeting::forget(db, unitId, toldWaiting);
      return wrote;
    }
    for (const units_meeting::Sale& s : std::as_const(sales))
      if (s.id != unit->consumedBy && s.entryId && !s.entryId->isEmpty() && mine(s) &&
          units_meeting::writeUnitLine(db, *unit, unitId, s.id, *s.entryId, actor, at, s.id))
        wrote << QStringLiteral("edit_logs");
    return wrote;
  }
  for (qsizetype i = 1; i < sales.size(); ++i) {
    units_meeting::giveUnitUp(db, unitId, sales[i].id, actor, at);
    wrote << QStringLiteral("stock_movements");
    if (sales[i].entryId && !sales[i].entryId->isEmpty() &&
        units_meeting::writeUnitLine(db, *unit, unitId, sales[i].id, *sales[i].entryId, actor, at))
      wrote << QStringLiteral("edit_logs");
  }
  if (handOver) {
    units_meeting::sellUnitTo(db, unitId, kept.id, at, unit->trashed);
    wrote << QStringLiteral("stock_lots");
  }
  if (!wrote.isEmpty()) {
    productsMoved.insert(unit->productId);
    wrote << QStringLiteral("products");
  }
  units_meeting::forget(db, unitId, toldWaiting);
  return wrote;
}

}  // namespace qirvane::sync
