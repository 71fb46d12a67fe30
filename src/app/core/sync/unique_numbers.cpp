#include "core/sync/unique_numbers.h"

#include <optional>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/khatas.h"
#include "db/tables/products.h"

namespace qirvane::sync {

namespace {

struct NumberKind {
  QString table, number, prefix, suffix;
};

const QList<NumberKind>& numberKinds() {
  static const QList<NumberKind> kinds{
      {QStringLiteral("khatas"), QStringLiteral("khata_no"), QStringLiteral("khata_no_prefix"), QStringLiteral("khata_no_suffix")},
      {QStringLiteral("products"), QStringLiteral("product_no"), QStringLiteral("product_no_prefix"), QStringLiteral("product_no_suffix")},
  };
  return kinds;
}

struct Later {
  QString id, businessId;
  qint64 number = 0;
  std::optional<QString> prefix, suffix;
  qint64 updatedAt = 0;
};

const NumberKind* kindOf(const QString& table) {
  for (const NumberKind& k : numberKinds())
    if (k.table == table) return &k;
  return nullptr;
}

// The next number of the row's series: the highest taken (trashed rows too), plus one.
qint64 nextFree(AppDb& db, const NumberKind& k, const Later& r) {
  const QString sql = QStringLiteral(
                          "SELECT COALESCE(MAX(%1), 0) FROM %2 WHERE business_id = ? AND %1 IS NOT NULL "
                          "AND ((%3 IS NULL AND ? IS NULL) OR UPPER(%3) = UPPER(?)) AND ((%4 IS NULL AND ? IS NULL) OR UPPER(%4) = UPPER(?))")
                          .arg(k.number, k.table, k.prefix, k.suffix);
  return query::scalar<qint64>(db.connection(), sql, r.businessId, r.prefix, r.prefix, r.suffix, r.suffix) + 1;
}

void renumber(AppDb& db, const NumberKind& k, const Later& r, qint64 to, const QString& actor) {
  // A stamp every device derives alike: a second after the version it renumbers.
  const qint64 at = r.updatedAt + 1;
  if (k.table == QLatin1String("khatas")) {
    db::KhatasCompanion c;
    c.id = r.id;
    c.khataNo = to;
    c.updatedAt = fromUnixSeconds(at);
    OutboxTx(db).update<db::KhatasTable>(c);
  } else {
    db::ProductsCompanion c;
    c.id = r.id;
    c.productNo = std::optional<qint64>(to);
    c.updatedAt = fromUnixSeconds(at);
    OutboxTx(db).update<db::ProductsTable>(c);
  }
  Payload before, after;
  before.set(k.number, r.number);
  after.set(k.number, to).set(QStringLiteral("renumbered"), true);
  const QString id = derivedId(QStringLiteral("renumbered"), k.table + QLatin1Char(':') + r.id + QLatin1Char(':') +
                                                                 QString::number(r.number) + QLatin1Char(':') + QString::number(to));
  writeMeetingLine(db, {id, r.businessId, k.table, r.id, std::nullopt, actor, before, after, at});
}

}  // namespace

void writeMeetingLine(AppDb& db, const MeetingLine& l) {
  db.connection().run(QStringLiteral("INSERT OR REPLACE INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, "
                                     "before_json, after_json, at, client_created_at) VALUES (?, ?, ?, ?, ?, ?, 'edit', ?, ?, ?, ?)"),
                      l.id, l.businessId, l.table, l.rowId, l.entryId, l.actor, l.before.toString(), l.after.toString(), l.at, l.at);
  Payload p;
  p.set(QStringLiteral("id"), l.id)
      .set(QStringLiteral("business_id"), l.businessId)
      .set(QStringLiteral("table_name"), l.table)
      .set(QStringLiteral("row_id"), l.rowId)
      .set(QStringLiteral("actor_user_id"), l.actor)
      .set(QStringLiteral("action"), QStringLiteral("edit"))
      .set(QStringLiteral("before"), l.before)
      .set(QStringLiteral("after"), l.after)
      .set(QStringLiteral("at"), isoUtc(fromUnixSeconds(l.at)))
      .set(QStringLiteral("client_created_at"), isoUtc(fromUnixSeconds(l.at)));
  if (l.entryId) p.set(QStringLiteral("entry_id"), *l.entryId);
  OutboxTx(db).queueOutbox(QStringLiteral("edit_logs"), l.id, p);
}

QList<SharedNumber> sharedNumbers(sqlite::Connection& c, const QString& ownerUserId) {
  QList<SharedNumber> out;
  for (const NumberKind& k : numberKinds()) {
    const QString groups =
        QStringLiteral(
            "SELECT r.business_id, r.%1, UPPER(r.%2), UPPER(r.%3) FROM %4 r JOIN businesses b ON b.id = r.business_id AND b.owner_id = ? "
            "WHERE r.deleted_at IS NULL AND r.%1 > 0 GROUP BY r.business_id, r.%1, UPPER(r.%2), UPPER(r.%3) HAVING COUNT(*) > 1 "
            "ORDER BY r.business_id, r.%1, UPPER(r.%2), UPPER(r.%3)")
            .arg(k.number, k.prefix, k.suffix, k.table);
    out += query::queryMapped<SharedNumber>(
        c, groups, [&](const sqlite::Statement& s) { return SharedNumber{k.table, s.text(0), s.i64(1), s.optText(2), s.optText(3)}; },
        ownerUserId);
  }
  return out;
}

QStringList renumberSharedNumber(AppDb& db, const QString& actorUserId, const SharedNumber& g) {
  QStringList wrote;
  const NumberKind* k = kindOf(g.table);
  if (!k) return wrote;
  db.transaction([&] {
    // The live rows of the number as they stand now, earliest first.
    const QString rows = QStringLiteral(
                             "SELECT id, %1, %2, updated_at FROM %3 WHERE business_id = ? AND deleted_at IS NULL AND %4 = ? "
                             "AND ((%1 IS NULL AND ? IS NULL) OR UPPER(%1) = ?) AND ((%2 IS NULL AND ? IS NULL) OR UPPER(%2) = ?) "
                             "ORDER BY created_at, id")
                             .arg(k->prefix, k->suffix, k->table, k->number);
    const QList<Later> twins = query::queryMapped<Later>(
        db.connection(), rows,
        [&](const sqlite::Statement& s) { return Later{s.text(0), g.businessId, g.number, s.optText(1), s.optText(2), s.i64(3)}; },
        g.businessId, g.number, g.prefix, g.prefix, g.suffix, g.suffix);
    for (qsizetype i = 1; i < twins.size(); ++i) {
      renumber(db, *k, twins[i], nextFree(db, *k, twins[i]), actorUserId);
      wrote = {k->table, QStringLiteral("edit_logs")};
    }
  });
  return wrote;
}

QStringList renumberSharedNumbers(AppDb& db, const QString& actorUserId) {
  QStringList wrote;
  db.transaction([&] {
    for (const SharedNumber& g : sharedNumbers(db.connection(), actorUserId)) wrote += renumberSharedNumber(db, actorUserId, g);
  });
  wrote.removeDuplicates();
  return wrote;
}

}  // namespace qirvane::sync
