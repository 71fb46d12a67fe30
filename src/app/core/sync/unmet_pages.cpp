// What a pull noted for the meeting lives in memory until the meeting's first step writes
// it into the file. The pages themselves are committed long before: a program that ends
// in between (killed, crashed, the power gone) would come back with the pages stored and
// nothing left to say that their records never met. So each page of a watched table marks
// its table in the page's own transaction (`derived_rows_unmet`: the earliest backend
// second of its rows, and the page's generation), and its notes carry that generation. A
// page's notes follow its commit a moment later, so a meeting that begins in between
// does not hold them: it takes off only the marks whose generation its own notes reached,
// once those notes are in the file, and the page's mark waits for the notes of the meeting
// after it. An engine that starts on a file with marks notes the rows stamped since again,
// and the meeting after its next pull meets them.
#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <limits>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/sync/derived_rows.h"
#include "core/sync/derived_rows_parts.h"
#include "core/sync/sync_catalogue.h"
#include "core/util/time_util.h"

namespace qirvane::sync {

namespace {

const QString kUnmet = QStringLiteral("derived_rows_unmet");
// The rows read again at a time.
constexpr int kNoteChunk = 500;

bool unmetTableExists(sqlite::Connection& c) {
  return query::scalar<qint64>(c, QStringLiteral("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?)"), kUnmet) == 1;
}

// The generations the notes of the meeting under way reached, by database and table (UI
// thread only).
QHash<const AppDb*, QHash<QString, qint64>>& takenAt() {
  static QHash<const AppDb*, QHash<QString, qint64>> map;
  return map;
}

// The second of a wire time, or none when it cannot be read.
std::optional<qint64> wireSeconds(const std::optional<QString>& stamp) {
  if (!stamp) return std::nullopt;
  std::optional<qint64> ms = isoZonedMillis(toStd(*stamp));
  if (!ms) {
    const auto t = parseIsoLenient(*stamp);
    if (!t) return std::nullopt;
    ms = t->toMSecsSinceEpoch();
  }
  return toUnixSeconds(QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()));
}

}  // namespace

// A cost pool's stored checkpoint resumes its fold after the movement it last folded, and
// notices only the earlier movements edited since on this device's clock. A movement that
// another device wrote or changed carries that device's times, which may lie before the
// checkpoint (its clock behind, or written while this device was on): a fold that resumes
// would skip it for good when the pull ends before it folds what it brought. So a page
// takes back, in its own transaction and before it writes, the checkpoint of each pool
// into which it brings a movement this file does not hold as it comes, when the movement
// lies at or before the checkpoint: that pool is folded from its start the next time.
void forgetPassedCostCheckpoints(sqlite::Connection& c, const QString& table, const QList<Payload>& rows) {
  if (table != QLatin1String("stock_movements")) return;
  struct Pool {
    QString business, product;
    std::optional<QString> variant;
    qint64 at;
  };
  QHash<QString, Pool> earliest;  // by pool, its earliest movement the page changes
  const auto touch = [&](const QString& business, const QString& product, const std::optional<QString>& variant, qint64 at) {
    const QString key = business + QLatin1Char('|') + product + QLatin1Char('|') + variant.value_or(QString());
    auto it = earliest.find(key);
    if (it == earliest.end())
      earliest.insert(key, Pool{business, product, variant, at});
    else
      it->at = std::min(it->at, at);
  };
  for (const Payload& row : rows) {
    const auto id = row.optStr(QStringLiteral("id"));
    const auto business = row.optStr(QStringLiteral("business_id"));
    const auto product = row.optStr(QStringLiteral("product_id"));
    if (!id || !business || !product) continue;
    const auto variant = row.optStr(QStringLiteral("variant_id"));
    // A movement without a readable time may lie anywhere.
    const qint64 at = wireSeconds(row.optStr(QStringLiteral("created_at"))).value_or(std::numeric_limits<qint64>::min());
    const bool live = !row.optStr(QStringLiteral("deleted_at")).has_value();
    auto st = c.prepare(QStringLiteral("SELECT business_id, product_id, variant_id, created_at, qty, unit_cost_paisa, cost_value_paisa, "
                                       "deleted_at IS NULL FROM stock_movements WHERE id = ?"));
    st->bindAll(*id);
    if (st->step()) {
      const QString heldBusiness = st->text(0), heldProduct = st->text(1);
      const std::optional<QString> heldVariant = st->optText(2);
      const qint64 heldAt = st->i64(3);
      const bool same = heldBusiness == *business && heldProduct == *product && heldVariant == variant && heldAt == at &&
                        st->dbl(4) == row.dbl(QStringLiteral("qty")) && st->optI64(5) == row.optI64(QStringLiteral("unit_cost_paisa")) &&
                        st->optI64(6) == row.optI64(QStringLiteral("cost_value_paisa")) && (st->i64(7) != 0) == live;
      st->reset();
      if (same) continue;
      touch(heldBusiness, heldProduct, heldVariant, std::min(heldAt, at));
    } else {
      st->reset();
      if (!live) continue;  // a movement in the trash, never folded here, folds nothing
    }
    touch(*business, *product, variant, at);
  }
  for (const Pool& p : std::as_const(earliest))
    c.run(QStringLiteral("UPDATE product_costs SET watermark_created_at = NULL, watermark_id = NULL WHERE business_id = ? AND "
                         "product_id = ? AND variant_id IS ? AND watermark_created_at IS NOT NULL AND watermark_created_at >= ?"),
          p.business, p.product, p.variant, p.at);
}

qint64 markPulledPageUnmet(sqlite::Connection& c, const QString& table, const QList<Payload>& rows) {
  if (rows.isEmpty() || !meet::noteWorthy(table)) return 0;
  // The backend's second of the earliest row (the page is in the backend's order, but a
  // page is not trusted to be): a row without a readable stamp marks the whole table.
  qint64 since = std::numeric_limits<qint64>::max();
  for (const Payload& row : rows) {
    const auto stamp = row.optStr(QStringLiteral("server_updated_at"));
    const auto ms = stamp ? isoZonedMillis(toStd(*stamp)) : std::nullopt;
    since = std::min(since, ms ? *ms / 1000 : qint64(0));
  }
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS derived_rows_unmet (tbl TEXT PRIMARY KEY, since INTEGER NOT NULL, gen INTEGER NOT NULL) "
                        "WITHOUT ROWID"));
  // The generations only grow, in the file: a table's latest page holds the highest of it,
  // above the generation of any page whose notes are still on their way. Taken from the
  // marks standing, they would start again from 1 once a failed meeting dropped them all,
  // below the notes of a page stored meanwhile, and the meeting that takes those notes
  // would take off the mark of a later page whose own notes it never held.
  c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS derived_rows_unmet_gen (one INTEGER PRIMARY KEY CHECK (one = 1), gen INTEGER NOT NULL)"));
  c.exec(QStringLiteral("INSERT INTO derived_rows_unmet_gen (one, gen) SELECT 1, COALESCE(MAX(gen), 0) + 1 FROM derived_rows_unmet WHERE true "
                        "ON CONFLICT (one) DO UPDATE SET gen = MAX(derived_rows_unmet_gen.gen + 1, excluded.gen)"));
  const qint64 gen = query::scalar<qint64>(c, QStringLiteral("SELECT gen FROM derived_rows_unmet_gen"));
  c.run(QStringLiteral("INSERT INTO derived_rows_unmet (tbl, since, gen) VALUES (?, ?, ?) "
                       "ON CONFLICT (tbl) DO UPDATE SET since = MIN(since, excluded.since), gen = excluded.gen"),
        table, since, gen);
  return gen;
}

void noteUnmetPagesAgain(AppDb& db) {
  // A new engine: what an earlier meeting on a database at this address took is not this one's.
  takenAt().remove(&db);
  sqlite::Connection& c = db.connection();
  if (!unmetTableExists(c)) return;
  struct Mark {
    QString table;
    qint64 since, gen;
  };
  const QList<Mark> marks = query::queryMapped<Mark>(c, QStringLiteral("SELECT tbl, since, gen FROM derived_rows_unmet ORDER BY tbl"),
                                                     [](const sqlite::Statement& s) { return Mark{s.text(0), s.i64(1), s.i64(2)}; });
  for (const Mark& m : marks) {
    const SyncTableEntry* tbl = findSyncTable(m.table);
    if (!tbl || !tbl->def) continue;
    auto st = c.prepareUncached(QStringLiteral("SELECT * FROM \"%1\" WHERE server_updated_at >= ? ORDER BY server_updated_at").arg(m.table));
    st.bindAll(m.since);
    QList<Payload> rows;
    while (st.step()) {
      rows.append(Payload(tbl->def->ops->rowWire(st)));
      if (rows.size() == kNoteChunk) {
        notePulledRows(db, m.table, rows, m.gen);
        rows.clear();
      }
    }
    notePulledRows(db, m.table, rows, m.gen);
  }
}

namespace {
std::function<void(const QString&)>& pageStoredObserver() {
  static std::function<void(const QString&)> observer;
  return observer;
}
}  // namespace

void setPageStoredObserver(std::function<void(const QString& table)> observer) { pageStoredObserver() = std::move(observer); }

void pageStoredBeforeItsNotes(const QString& table) {
  if (pageStoredObserver()) pageStoredObserver()(table);
}

namespace meet {

void takeUnmetMarks(AppDb& db, const Pulled& pulled) {
  if (pulled.unmet.isEmpty())
    takenAt().remove(&db);
  else
    takenAt()[&db] = pulled.unmet;
}

void clearTakenUnmetMarks(AppDb& db) {
  const auto it = takenAt().constFind(&db);
  if (it == takenAt().constEnd()) return;
  const QHash<QString, qint64> upTo = it.value();
  takenAt().remove(&db);
  if (!unmetTableExists(db.connection())) return;
  // A table's mark holds the generation of its latest page: a page whose notes were not
  // taken (stored since, or its notes still on their way) keeps it, and they meet next.
  for (auto t = upTo.constBegin(); t != upTo.constEnd(); ++t)
    db.connection().run(QStringLiteral("DELETE FROM derived_rows_unmet WHERE tbl = ? AND gen <= ?"), t.key(), t.value());
}

void clearAllUnmetMarks(AppDb& db) {
  takenAt().remove(&db);
  if (unmetTableExists(db.connection())) db.connection().exec(QStringLiteral("DELETE FROM derived_rows_unmet"));
}

}  // namespace meet

}  // namespace qirvane::sync
