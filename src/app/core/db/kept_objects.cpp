/*
 * Makes the local cache tables and their triggers, and fills them again when they can't be relied
 * on. ensureAll looks objects up by their stored text, makes what is missing or changed and
 * rebuilds a cache if anything was made. Around a bulk write, suspendAll drops the triggers and
 * marks each cache in kept_fill_pending; resumeAll then rebuilds them at once, or resumeEach in
 * short transactions. The marks are in the file, so a fill cut short is found by the next
 * ensureAll. Caches are handled in the order of allCaches, since some read others.
 */
#include "core/db/kept_objects.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QStringList>

#include "core/db/attention_parties.h"
#include "core/db/board_totals.h"
#include "core/db/counted_sale_lines.h"
#include "core/db/entry_balance_cache.h"
#include "core/db/flow_quarters.h"
#include "core/db/khata_cache.h"
#include "core/db/khata_status_counts.h"
#include "core/db/party_khata_figures.h"
#include "core/db/transaction.h"

namespace qirvane::kept {

namespace {

// ensureTriggers compares this text with the stored one character by character, so even a changed
// space here makes every trigger again and refills its cache.
QString createTrigger(const TriggerDef& tr) {
  return QStringLiteral("CREATE TRIGGER %1 %2 BEGIN %3 END").arg(QLatin1String(tr.name), tr.event, tr.body);
}

}  // namespace

namespace {

// While ensureAll runs on a connection: the file's schema texts, read at once and again
// only when the schema has changed since (its version moved), instead of one walk of
// sqlite_master for each object a cache looks up (every open looks up hundreds).
struct SchemaTexts {
  sqlite::Connection* c = nullptr;
  // No version read yet, so the first lookup loads the map.
  qint64 version = -1;
  QHash<QString, QString> byKey;  // type + ':' + name
};
// Points at a local of ensureAll while that runs, and is null otherwise; storedSql then asks
// sqlite_master itself.
thread_local SchemaTexts* tSchemaTexts = nullptr;

// The type is part of the key because SQLite lets a trigger and a table share a name.
QString textKey(const QString& type, const QString& name) { return type + QLatin1Char(':') + name; }

// A CREATE or DROP moves schema_version, so a lookup right after one loads the map again. The
// reference is to that map, which the next load clears: copy a value out before changing the
// schema.
const QHash<QString, QString>& schemaTextsOf(SchemaTexts& texts) {
  sqlite::Connection& c = *texts.c;
  auto v = c.prepare(QStringLiteral("PRAGMA schema_version"));
  const qint64 version = v->step() ? v->i64(0) : -1;
  v->reset();
  if (version == texts.version) return texts.byKey;
  texts.byKey.clear();
  auto s = c.prepare(QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
  while (s->step()) texts.byKey.insert(textKey(s->text(0), s->text(1)), s->text(2));
  s->reset();
  // Set after the map is full, so a load that throws midway is not taken for a complete one.
  texts.version = version;
  return texts.byKey;
}

}  // namespace

// Empty when the file has no such object, which the callers read as missing. The map serves only
// the connection it was read from.
QString storedSql(sqlite::Connection& c, const char* type, const QString& name) {
  if (tSchemaTexts && tSchemaTexts->c == &c) return schemaTextsOf(*tSchemaTexts).value(textKey(QString::fromLatin1(type), name));
  auto s = c.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = ? AND name = ?"));
  s->bind(1, QString::fromLatin1(type));
  s->bind(2, name);
  const QString text = s->step() ? s->text(0) : QString();
  s->reset();
  return text;
}

// Goes by the name alone: a table already there keeps its columns even if createSql differs. True
// means a new, empty table that the caller has to fill.
bool ensureTable(sqlite::Connection& c, const QString& name, const QString& createSql) {
  if (!storedSql(c, "table", name).isEmpty()) return false;
  c.exec(createSql);
  return true;
}

// True when any trigger was made: writes under a missing or different trigger may not be in the
// cache's rows, so ensureCache rebuilds them.
bool ensureTriggers(sqlite::Connection& c, const QList<TriggerDef>& triggers) {
  bool made = false;
  for (const TriggerDef& tr : triggers) {
    const QString name = QString::fromLatin1(tr.name), want = createTrigger(tr);
    const QString have = storedSql(c, "trigger", name);
    if (have == want) continue;
    // The CREATE has no IF NOT EXISTS and would fail on a name still in use.
    if (!have.isEmpty()) c.exec(QStringLiteral("DROP TRIGGER ") + name);
    c.exec(want);
    made = true;
  }
  return made;
}

QStringList namesOf(const QList<TriggerDef>& triggers) {
  QStringList out;
  for (const TriggerDef& tr : triggers) out << QString::fromLatin1(tr.name);
  return out;
}

// SQLite fires BEFORE INSERT even for an upsert that ends up updating a stored row. The WHEN keeps
// such a write from being taken for a new row.
QString beforeNewRow(const char* table) {
  return QStringLiteral("BEFORE INSERT ON %1 WHEN NOT EXISTS (SELECT 1 FROM %1 WHERE id = NEW.id)").arg(QLatin1String(table));
}

// Does nothing while a table the cache reads is absent, as its triggers and rebuild would have
// nothing to work on.
void ensureCache(sqlite::Connection& c, const CacheDef& cache, bool refill, void (*rebuild)(sqlite::Connection&)) {
  for (const QString& table : cache.needs)
    if (storedSql(c, "table", table).isEmpty()) return;
  bool made = false;
  // The call stands before `|| made` on purpose: the other way round, the first table made would
  // keep the rest from being created.
  for (const auto& [name, createSql] : cache.tables) made = ensureTable(c, name, createSql) || made;
  for (const QString& index : cache.indexes) c.exec(index);
  made = ensureTriggers(c, cache.triggers) || made;
  // A retired trigger that is still there may have written to the rows until now, so dropping it
  // also asks for a rebuild.
  for (const QString& name : cache.retired) {
    if (storedSql(c, "trigger", name).isEmpty()) continue;
    c.exec(QStringLiteral("DROP TRIGGER ") + name);
    made = true;
  }
  if (made || refill) rebuild(c);
}

// A cache that reads another's table must come after it, as ensuring and filling follow this
// order. The name is also the key of the cache's mark in kept_fill_pending.
const QList<KeptCache>& allCaches() {
  static const QList<KeptCache> caches = {
      {"khata_cache", &khata_cache::triggerNames, &khata_cache::ensure, &khata_cache::rebuildAll,
       {QStringLiteral("khata_cache"), QStringLiteral("business_khata_totals"), QStringLiteral("business_hour_totals")},
       &khata_cache::startFill, &khata_cache::fillStep},
      {"khata_entry_balances", &entry_balance_cache::triggerNames, &entry_balance_cache::ensure, &entry_balance_cache::rebuildAll,
       {QStringLiteral("khata_entry_balances")}, &entry_balance_cache::startFill, &entry_balance_cache::fillStep},
      {"counted_sale_lines", &counted_sale_lines::triggerNames, &counted_sale_lines::ensure, &counted_sale_lines::rebuildAll,
       {QStringLiteral("counted_sale_lines")}, &counted_sale_lines::startFill, &counted_sale_lines::fillStep},
      // These read khata_cache: after it.
      {"board_totals", &board_totals::triggerNames, &board_totals::ensure, &board_totals::rebuildAll,
       {QStringLiteral("board_totals"), QStringLiteral("board_installment_totals")}, &board_totals::startFill, &board_totals::fillStep},
      {"attention_parties", &attention_parties::triggerNames, &attention_parties::ensure, &attention_parties::rebuildAll,
       {QStringLiteral("attention_parties")}, &attention_parties::startFill, &attention_parties::fillStep},
      {"party_khata_figures", &party_khata_figures::triggerNames, &party_khata_figures::ensure,
       &party_khata_figures::rebuildAll, {QStringLiteral("party_khata_figures")}, &party_khata_figures::startFill,
       &party_khata_figures::fillStep},
      {"business_flow_quarters", &flow_quarters::triggerNames, &flow_quarters::ensure, &flow_quarters::rebuildAll,
       {QStringLiteral("business_flow_quarters")}, &flow_quarters::startFill, &flow_quarters::fillStep},
      {"khata_status_counts", &khata_status_counts::triggerNames, &khata_status_counts::ensure,
       &khata_status_counts::rebuildAll, {QStringLiteral("khata_status_counts")}, &khata_status_counts::startFill,
       &khata_status_counts::fillStep},
  };
  return caches;
}

namespace {

const char* kCreatePending = "CREATE TABLE IF NOT EXISTS kept_fill_pending (cache TEXT NOT NULL PRIMARY KEY) WITHOUT ROWID";

// Runs in the transaction that writes the last rows, so the mark never goes without them.
void markFilled(sqlite::Connection& c, const KeptCache& k) {
  c.run(QStringLiteral("DELETE FROM kept_fill_pending WHERE cache = ?"), QString::fromLatin1(k.name));
}

// The caches marked half built.
QSet<QString> pendingCaches(sqlite::Connection& c) {
  QSet<QString> out;
  auto s = c.prepare(QStringLiteral("SELECT cache FROM kept_fill_pending"));
  while (s->step()) out.insert(s->text(0));
  s->reset();
  return out;
}

}  // namespace

// SQLite sorts a blob after all text, so `key < upper` holds for every text key in the last range.
// A null would match no row.
QVariant upperBound(const std::optional<QString>& key) {
  return key ? QVariant(*key) : QVariant(QByteArray(1, char(0xff)));
}

// The key `rows` places after the first one at or past `from`: with keys a, b, c, d, from a and
// rows 2 it is c, and the range [a, c) holds two. None when `rows` or fewer remain. The column's
// values must be unique, or the range might not advance.
std::optional<QString> keyAfter(sqlite::Connection& c, const QString& table, const QString& column, const QString& from, int rows) {
  auto s = c.prepare(QStringLiteral("SELECT %2 FROM %1 WHERE %2 >= ? ORDER BY %2 LIMIT 1 OFFSET ?").arg(table, column));
  s->bind(1, from);
  s->bind(2, rows);
  std::optional<QString> out;
  if (s->step()) out = s->text(0);
  s->reset();
  return out;
}

// Ranges are half open and each starts where the last ended, so no key is missed or done twice.
// With 1000 ids and 400 a step, they hold 400, 400 and 200, and the third returns false.
bool stepOverKey(sqlite::Connection& c, FillCursor& at, const QString& table, const QString& column, int rows,
                 const std::function<void(const QString& from, const QVariant& upper)>& replace) {
  const auto to = keyAfter(c, table, column, at.text, at.rowsOf(rows));
  replace(at.text, upperBound(to));
  if (!to) return false;
  at.text = *to;
  return true;
}

std::pair<QString, QString> fillUptoTable() {
  return {QStringLiteral("kept_fill_upto"),
          QStringLiteral("CREATE TABLE IF NOT EXISTS kept_fill_upto (cache TEXT NOT NULL PRIMARY KEY, upto TEXT NOT NULL) WITHOUT ROWID")};
}

// A condition for triggers, true when no adding fill is under way or the key lies below its edge.
// With the edge at 'm', a write for 'c' is counted at once, while one for 'p' is left to the fill,
// which has yet to read it.
QString notAheadOfFill(const char* cache, const QString& key) {
  return QStringLiteral("NOT EXISTS (SELECT 1 FROM kept_fill_upto fu WHERE fu.cache = '%1' AND %2 >= fu.upto)").arg(QLatin1String(cache), key);
}

// REPLACE lets a fill that starts over take the edge from one that never finished.
void startAdding(sqlite::Connection& c, const char* cache) {
  c.run(QStringLiteral("INSERT OR REPLACE INTO kept_fill_upto (cache, upto) VALUES (?1, '')"), QString::fromLatin1(cache));
}

void endAdding(sqlite::Connection& c, const char* cache) {
  c.run(QStringLiteral("DELETE FROM kept_fill_upto WHERE cache = ?1"), QString::fromLatin1(cache));
}

// For a fill that adds to rows instead of replacing them, where doing a range twice would count it
// twice. The stored edge must therefore equal the cursor; if it has moved or is gone, the step
// adds nothing and sets overtaken.
bool stepAdding(sqlite::Connection& c, const char* cache, FillCursor& at, const QString& table, const QString& column, int rows,
                const std::function<void(const QString& from, const QVariant& upper)>& add) {
  auto edge = c.prepare(QStringLiteral("SELECT upto FROM kept_fill_upto WHERE cache = ?1"));
  edge->bind(1, QString::fromLatin1(cache));
  const std::optional<QString> upto = edge->step() ? std::optional<QString>(edge->text(0)) : std::nullopt;
  edge->reset();
  if (upto != at.text) {
    at.overtaken = true;
    return false;
  }
  // The edge and the added rows have to commit together, or triggers and fill would disagree on
  // who counts the range.
  return stepOverKey(c, at, table, column, rows, [&](const QString& from, const QVariant& upper) {
    if (upper.typeId() == QMetaType::QString)
      c.run(QStringLiteral("UPDATE kept_fill_upto SET upto = ?2 WHERE cache = ?1"), QString::fromLatin1(cache), upper);
    else  // the last range
      endAdding(c, cache);
    add(from, upper);
  });
}

void ensureAll(sqlite::Connection& c, bool refill) {
  SchemaTexts texts;
  texts.c = &c;
  SchemaTexts* const outer = tSchemaTexts;
  tSchemaTexts = &texts;
  // Runs on an exception too, so the pointer never outlives `texts`.
  const auto restore = qScopeGuard([outer] { tSchemaTexts = outer; });
  c.exec(QString::fromLatin1(kCreatePending));
  const QSet<QString> pending = pendingCaches(c);
  // A half-filled cache can have its table and triggers all in place, so only its mark tells that
  // it needs the refill.
  for (const KeptCache& k : allCaches()) k.ensure(c, refill || pending.contains(QString::fromLatin1(k.name)));
  c.exec(QStringLiteral("DELETE FROM kept_fill_pending"));
}

// Opens no transaction of its own. From here the caches miss every write until they are resumed.
void suspendAll(sqlite::Connection& c) {
  c.exec(QString::fromLatin1(kCreatePending));
  for (const KeptCache& k : allCaches()) {
    for (const QString& name : k.triggerNames()) c.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
    c.run(QStringLiteral("INSERT OR IGNORE INTO kept_fill_pending (cache) VALUES (?)"), QString::fromLatin1(k.name));
  }
}

void resumeAll(sqlite::Connection& c) {
  for (const KeptCache& k : allCaches()) k.ensure(c, true);
  c.exec(QStringLiteral("DELETE FROM kept_fill_pending"));
}

void resumeEach(sqlite::Connection& c, const std::function<void(const KeptCache&, bool filled)>& between, int rowsPerStep) {
  for (const KeptCache& k : allCaches()) {
    // Asked again for each cache, as its mark may have gone while earlier ones were filled.
    if (!pendingCaches(c).contains(QString::fromLatin1(k.name))) continue;
    if (!k.fillStep) {
      runInTransaction(c, [&] {
        k.ensure(c, true);
        markFilled(c, k);
      });
      if (between) between(k, true);
      continue;
    }
    // The triggers come back with the emptied table, before the first step, so writes made between
    // steps are not lost.
    runInTransaction(c, [&] { k.startFill(c); });
    if (between) between(k, false);
    FillCursor at;
    at.rowsPerStep = rowsPerStep;
    QElapsedTimer step;
    for (bool more = true; more;) {
      step.start();
      runInTransaction(c, [&] {
        more = k.fillStep(c, at);
        // An overtaken fill did not finish the rows itself, so it leaves the mark.
        if (!more && !at.overtaken) markFilled(c, k);
      });
      // The step's time with its commit: the next one's size follows it.
      const qint64 took = step.elapsed();
      // Slow steps take share from 1 to 2, 4 and at most 64, and quick ones halve it back. Between
      // a quarter of kFillStepMs and the whole it stays, so the size does not swing at each step.
      if (took > kFillStepMs && at.share < 64) at.share *= 2;
      else if (took < kFillStepMs / 4 && at.share > 1) at.share /= 2;
      if (between) between(k, !more);
    }
  }
}

// True if a table in `reads` belongs to a cache still marked, whose rows may be incomplete.
bool anyPendingAmong(sqlite::Connection& c, const QSet<QString>& reads) {
  const QSet<QString> pending = pendingCaches(c);
  if (pending.isEmpty()) return false;
  for (const KeptCache& k : allCaches()) {
    if (!pending.contains(QString::fromLatin1(k.name))) continue;
    for (const QString& t : k.tables)
      if (reads.contains(t)) return true;
  }
  return false;
}

// Both tests are needed: during a stepped fill the triggers are back but the mark remains, and a
// trigger can be missing without a mark.
bool anySuspended(sqlite::Connection& c) {
  if (!pendingCaches(c).isEmpty()) return true;
  for (const KeptCache& k : allCaches())
    for (const QString& name : k.triggerNames())
      if (storedSql(c, "trigger", name).isEmpty()) return true;
  return false;
}

}  // namespace qirvane::kept
