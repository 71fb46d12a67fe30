/*
 * Finds numbers that several live rows of one business share and gives the later rows fresh ones,
 * with a history line for each change. sharedNumbers only reads and yields one SharedNumber per
 * clash. renumberSharedNumber takes such a value, reads the rows again and hands those to change
 * to renumber, which updates the row and calls writeMeetingLine. Table and column names come from
 * one fixed list, so both tables go through the same SQL.
 */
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

// These names are pasted into the SQL with arg(), so they must stay fixed identifiers; row values
// are bound instead. A further table also needs its own branch in renumber, whose else takes
// whatever is not khatas for products.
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

// Null means a table without such numbers, for which renumberSharedNumber writes nothing.
const NumberKind* kindOf(const QString& table) {
  for (const NumberKind& k : numberKinds())
    if (k.table == table) return &k;
  return nullptr;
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
  // For row r7 of khatas going from 5 to 10 the key is khatas:r7:5:10. A later move from 10 to 12
  // has another key, so it adds a line instead of replacing this one.
  const QString id = derivedId(QStringLiteral("renumbered"), k.table + QLatin1Char(':') + r.id + QLatin1Char(':') +
                                                                 QString::number(r.number) + QLatin1Char(':') + QString::number(to));
  writeMeetingLine(db, {id, r.businessId, k.table, r.id, std::nullopt, actor, before, after, at});
}

}  // namespace

void writeMeetingLine(AppDb& db, const MeetingLine& l) {
  db.connection().run(QStringLiteral("INSERT OR REPLACE INTO edit_logs (id, business_id, table_name, row_id, entry_id, actor_user_id, action, "
                                     "before_json, after_json, at, client_created_at) VALUES (?, ?, ?, ?, ?, ?, 'edit', ?, ?, ?, ?)"),
                      l.id, l.businessId, l.table, l.rowId, l.entryId, l.actor, l.before.toString(), l.after.toString(), l.at, l.at);
  // The push carries the same line in wire form, with times as ISO strings in UTC where the table
  // holds seconds, and with entry_id left out when there is none.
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
    // GROUP BY puts nulls together, so rows without a prefix form one series, apart from rows
    // whose prefix is an empty string. The order decides who gets which number: with 5, 5, 7, 7 in
    // one series, the later 5 becomes 8 and then the later 7 becomes 9.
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
    // One read of the series' rows (neither number has an index: each read walks every row
    // of the business) answers both the highest number taken in it, trashed rows too, and
    // the live rows that share this one; those are then read by their ids, earliest first.
    const QString series = QStringLiteral(
                               "SELECT MAX(%4), json_group_array(id) FILTER (WHERE deleted_at IS NULL AND %4 = ?) FROM %3 "
                               "WHERE business_id = ? AND %4 IS NOT NULL "
                               "AND ((%1 IS NULL AND ? IS NULL) OR UPPER(%1) = ?) AND ((%2 IS NULL AND ? IS NULL) OR UPPER(%2) = ?)")
                               .arg(k->prefix, k->suffix, k->table, k->number);
    qint64 highest = 0;
    QString ids;
    {
      auto st = db.connection().prepare(series);
      // The binds follow the question marks in the text, so the number in the FILTER comes first.
      // Prefix and suffix are bound twice, for the null test and for the comparison, because an
      // equals sign never matches null.
      st->bindAll(g.number, g.businessId, g.prefix, g.prefix, g.suffix, g.suffix);
      if (st->step()) {
        highest = st->i64(0);
        ids = st->text(1);
      }
      st->reset();
    }
    const QString rows = QStringLiteral("SELECT id, %1, %2, updated_at FROM %3 WHERE id IN (SELECT value FROM json_each(?)) "
                                        "ORDER BY created_at, id")
                             .arg(k->prefix, k->suffix, k->table);
    const QList<Later> twins = query::queryMapped<Later>(
        db.connection(), rows,
        [&](const sqlite::Statement& s) { return Later{s.text(0), g.businessId, g.number, s.optText(1), s.optText(2), s.i64(3)}; },
        ids);
    // Each later one takes the next number of the series, as it stands after the one before.
    for (qsizetype i = 1; i < twins.size(); ++i) {
      // The loop starts at 1, so the earliest row keeps its number. With live rows 5, 5, 5 and a
      // trashed 9, the later two become 10 and 11.
      renumber(db, *k, twins[i], ++highest, actorUserId);
      wrote = {k->table, QStringLiteral("edit_logs")};
    }
  });
  return wrote;
}

QStringList renumberSharedNumbers(AppDb& db, const QString& actorUserId) {
  QStringList wrote;
  db.transaction([&] {
    // The actor is also the owner searched for, so a user who owns no business changes nothing
    // here.
    for (const SharedNumber& g : sharedNumbers(db.connection(), actorUserId)) wrote += renumberSharedNumber(db, actorUserId, g);
  });
  wrote.removeDuplicates();
  return wrote;
}

}  // namespace qirvane::sync
