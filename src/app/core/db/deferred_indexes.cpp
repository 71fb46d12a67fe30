#include "core/db/deferred_indexes.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>

#include "core/db/long_job.h"
#include "core/db/transaction.h"

namespace qirvane::deferred {

namespace {

const char* kCreateList =
    "CREATE TABLE IF NOT EXISTS index_build_pending (name TEXT NOT NULL PRIMARY KEY, tbl TEXT NOT NULL, "
    "sql TEXT NOT NULL, seq INTEGER NOT NULL) WITHOUT ROWID";

bool listExists(sqlite::Connection& c) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'index_build_pending'"));
  return s->step();
}

// The key's columns of a CREATE INDEX text, and the row id every entry carries.
int columnsOf(const QString& sql) {
  const qsizetype open = sql.indexOf(QLatin1Char('('));
  const qsizetype close = sql.indexOf(QLatin1Char(')'), open);
  if (open < 0 || close < 0) return 2;
  return int(sql.mid(open, close - open).count(QLatin1Char(','))) + 2;
}

// Whether a pull's pages land all over the index: not one led by the row's id (the
// app's ids follow the order rows are made in, and the pull brings them so), nor a
// partial one (it holds a few rows).
bool scatters(const QString& sql) {
  if (sql.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive)) return false;
  const qsizetype open = sql.indexOf(QLatin1Char('('));
  if (open < 0) return true;
  QString first = sql.mid(open + 1).section(QLatin1Char(','), 0, 0).section(QLatin1Char(')'), 0, 0).trimmed();
  first.remove(QLatin1Char('"'));
  return first != QLatin1String("id");
}

qint64 steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Stops the statement running on the connection once giveWay answers true.
struct GiveWay {
  const std::function<bool()>* ask;
  longjob::LogSync* log;
  bool gave = false;
  qint64 lastNs = 0, longestQuietNs = 0, gaveNs = 0;
  static int handler(void* p) {
    auto* self = static_cast<GiveWay*>(p);
    const qint64 now = steadyNs();
    if (self->lastNs > 0) self->longestQuietNs = std::max(self->longestQuietNs, now - self->lastNs);
    self->lastNs = now;
    if (!self->gave && (*self->ask)()) {
      self->gave = true;
      self->gaveNs = now;
    }
    if (!self->gave) self->log->step();
    return self->gave ? 1 : 0;
  }
};

}  // namespace

const QStringList& tables() {
  static const QStringList t{QStringLiteral("entries"), QStringLiteral("wallet_transactions")};
  return t;
}

void dropForBulk(sqlite::Connection& c) {
  c.exec(QString::fromLatin1(kCreateList));
  struct Found {
    QString name, table, sql;
  };
  QList<Found> found;
  {
    auto s = c.prepareUncached(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                              "AND tbl_name IN (") +
                               QStringLiteral("?,").repeated(int(tables().size()) - 1) + QStringLiteral("?) ORDER BY rowid"));
    for (int i = 0; i < tables().size(); ++i) s.bind(i + 1, tables()[i]);
    while (s.step()) found << Found{s.text(0), s.text(1), s.text(2)};
  }
  for (const Found& f : found) {
    if (!scatters(f.sql)) continue;
    c.run(QStringLiteral("INSERT OR IGNORE INTO index_build_pending (name, tbl, sql, seq) "
                         "VALUES (?, ?, ?, (SELECT COUNT(*) FROM index_build_pending))"),
          f.name, f.table, f.sql);
    c.exec(QStringLiteral("DROP INDEX \"%1\"").arg(f.name));
  }
}

QList<PendingIndex> pending(sqlite::Connection& c) {
  QList<PendingIndex> out;
  if (!listExists(c)) return out;
  auto s = c.prepare(QStringLiteral("SELECT name, tbl, sql FROM index_build_pending ORDER BY seq"));
  while (s->step()) {
    const QString sql = s->text(2);
    out << PendingIndex{s->text(0), s->text(1), sql, columnsOf(sql)};
  }
  return out;
}

qint64 rowsOf(sqlite::Connection& c, const QString& table) {
  auto s = c.prepare(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM \"%1\"").arg(table));
  return s->step() ? s->i64(0) : 0;
}

Built buildOne(sqlite::Connection& c, const PendingIndex& index, const std::function<bool()>& giveWay, BuildTimes* times) {
  const bool syncs = [&] {
    auto s = c.prepareUncached(QStringLiteral("PRAGMA synchronous"));
    return s.step() && s.i64(0) > 0;
  }();
  // Without giveWay (the input held) only the end of each build syncs: the user's first
  // commits after the notice would otherwise write out every build's log.
  longjob::LogSync log(c.handle(), syncs);
  GiveWay state{&giveWay, &log};
  qint64 bodyEndNs = 0;
  if (giveWay) sqlite3_progress_handler(c.handle(), 2000, &GiveWay::handler, &state);
  const auto off = [&] {
    if (giveWay) sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
  };
  try {
    runInTransaction(c, [&] {
      // A file that has the index already (made by hand, or by a step meanwhile) only
      // loses its record.
      const bool there = [&] {
        auto s = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
        s->bind(1, index.name);
        return s->step();
      }();
      // A write that waits already goes first.
      if (giveWay && giveWay()) {
        state.gave = true;
        state.gaveNs = steadyNs();
        throw sqlite::SqliteError(SQLITE_INTERRUPT, QStringLiteral("interrupted"));
      }
      if (!there) c.exec(index.sql);
      c.run(QStringLiteral("DELETE FROM index_build_pending WHERE name = ?"), index.name);
      auto left = c.prepare(QStringLiteral("SELECT 1 FROM index_build_pending LIMIT 1"));
      if (!left->step()) {
        left->reset();
        c.exec(QStringLiteral("DROP TABLE index_build_pending"));
      }
      bodyEndNs = steadyNs();
    });
  } catch (...) {
    off();
    if (times) {
      times->longestQuietNs = state.longestQuietNs;
      if (state.gave) times->unwindNs = steadyNs() - state.gaveNs;
    }
    if (state.gave) return Built::gaveWay;
    throw;
  }
  off();
  if (times) {
    times->longestQuietNs = state.longestQuietNs;
    times->commitNs = steadyNs() - bodyEndNs;
  }
  // The commit's own frames too, before the user's next commit would sync them.
  log.step(true);
  return Built::built;
}

void buildAll(sqlite::Connection& c) {
  for (const PendingIndex& index : pending(c)) buildOne(c, index);
}

}  // namespace qirvane::deferred
