// What a pull noted for the meeting lives in memory until the meeting's first step writes
// it into the file. The pages themselves are committed long before: a program that ends
// in between (killed, crashed, the power gone) would come back with the pages stored and
// nothing left to say that their records never met. So each page of a watched table marks
// its table in the page's own transaction (`derived_rows_unmet`: the earliest backend
// second of its rows, and a generation), and the meeting takes the marks off once what
// was noted up to them is in the file. An engine that starts on a file with marks notes
// the rows stamped since again, and the meeting after its next pull meets them.
#include <QHash>

#include <algorithm>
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

// The generation the meeting under way took its notes at, by database (UI thread only).
QHash<const AppDb*, qint64>& takenAt() {
  static QHash<const AppDb*, qint64> map;
  return map;
}

}  // namespace

void markPulledPageUnmet(sqlite::Connection& c, const QString& table, const QList<Payload>& rows) {
  if (rows.isEmpty() || !meet::noteWorthy(table)) return;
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
  c.run(QStringLiteral("INSERT INTO derived_rows_unmet (tbl, since, gen) VALUES (?, ?, (SELECT COALESCE(MAX(gen), 0) + 1 FROM derived_rows_unmet)) "
                       "ON CONFLICT (tbl) DO UPDATE SET since = MIN(since, excluded.since), gen = excluded.gen"),
        table, since);
}

void noteUnmetPagesAgain(AppDb& db) {
  sqlite::Connection& c = db.connection();
  if (!unmetTableExists(c)) return;
  struct Mark {
    QString table;
    qint64 since;
  };
  const QList<Mark> marks = query::queryMapped<Mark>(c, QStringLiteral("SELECT tbl, since FROM derived_rows_unmet ORDER BY tbl"),
                                                     [](const sqlite::Statement& s) { return Mark{s.text(0), s.i64(1)}; });
  for (const Mark& m : marks) {
    const SyncTableEntry* tbl = findSyncTable(m.table);
    if (!tbl || !tbl->def) continue;
    auto st = c.prepareUncached(QStringLiteral("SELECT * FROM \"%1\" WHERE server_updated_at >= ? ORDER BY server_updated_at").arg(m.table));
    st.bindAll(m.since);
    QList<Payload> rows;
    while (st.step()) {
      rows.append(Payload(tbl->def->ops->rowWire(st)));
      if (rows.size() == kNoteChunk) {
        notePulledRows(db, m.table, rows);
        rows.clear();
      }
    }
    notePulledRows(db, m.table, rows);
  }
}

namespace meet {

void takeUnmetMarks(AppDb& db) {
  sqlite::Connection& c = db.connection();
  if (!unmetTableExists(c)) {
    takenAt().remove(&db);
    return;
  }
  takenAt()[&db] = query::scalar<qint64>(c, QStringLiteral("SELECT COALESCE(MAX(gen), 0) FROM derived_rows_unmet"));
}

void clearTakenUnmetMarks(AppDb& db) {
  const auto it = takenAt().constFind(&db);
  if (it == takenAt().constEnd()) return;
  const qint64 upTo = it.value();
  takenAt().remove(&db);
  // Pages stored since the notes were taken keep their marks: their notes meet next.
  if (unmetTableExists(db.connection())) db.connection().run(QStringLiteral("DELETE FROM derived_rows_unmet WHERE gen <= ?"), upTo);
}

void clearAllUnmetMarks(AppDb& db) {
  takenAt().remove(&db);
  if (unmetTableExists(db.connection())) db.connection().exec(QStringLiteral("DELETE FROM derived_rows_unmet"));
}

}  // namespace meet

}  // namespace qirvane::sync
